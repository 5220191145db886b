// The main window driven through a stand-in database: the commands by logon state, logon and
// logoff, the start-task dialog once per run, the child windows at logoff, and its look.
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "tests/ui/workbench/shell/FakeDBObjects.h"
#include "tests/support/EventCounter.h"
#include "core/base/URttiUtil.h"
#include "ui/workbench/logon/UConfigCliDlg.h"
#include "ui/workbench/logon/UDB2LogonForm.h"
#include "ui/workbench/pages/UPageClasses.h"
#include "ui/workbench/pages/session/ULogonBatchFileCreateDlg.h"
#include "ui/workbench/pages/session/USessionSaveDlg.h"
#include "ui/workbench/shell/UAboutBoxDialog.h"
#include "ui/workbench/shell/UDBInfoDlg.h"
#include "ui/workbench/shell/ULoadOptionDlg.h"
#include "ui/workbench/shell/UStartTaskDlg.h"
#include "ui/workbench/shell/UTabRenameDlg.h"
#include "ui/workbench/tables/UCreateTableDlg.h"
#include "data/memory/UVirtualTable.h"
#include "ui/editor/SxEditQtClipboard.h"
#include "ui/editor/data/SxEditClipboard.h"
#include "ui/workbench/sql/UPanDBGrid.h"
#include "platform/UScopeGuard.h"
#include "ui/base/UPrompter.h"
#include "ui/workbench/UMainForm.h"
#include "ui/workbench/run/data/URunController.h"
#include "ui/workbench/shell/UAppSettings.h"
#include "ui/workbench/shell/UDBConvertFormManager.h"
#include "ui/workbench/shell/UMainFormRules.h"
#include "ui/workbench/shell/USelectSourceFileTypeDlg.h"
#include "ui/workbench/shell/UWorkbenchClasses.h"
#include "ui/workbench/sql/USqlForm.h"
#include "ui/editor/SxEditView.h"
#include "core/app/UTolvane.h"
#include "core/base/ULog.h"
#include "core/model/UConvertTypeOptions.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTreeView>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <deque>
#include <optional>

namespace tolvane {
namespace {

// Answers logons from a queue (false when empty); a logon first closes the connection.
class TFakeFacade : public IDBFacade
{
public:
    bool Logon() override
    {
        ++Logons;
        Connected = false;
        if (!Results.empty()) {
            Connected = Results.front();
            Results.pop_front();
        }
        return Connected;
    }
    bool Logoff() override
    {
        if (!RefuseLogoff)
            Connected = false;
        return !Connected;
    }
    bool IsConnected() const override { return Connected; }
    TDBObjectFactory *Factory() const override { return TreeFactory; }

    std::deque<bool> Results;
    TDBObjectFactory *TreeFactory = nullptr;
    bool Connected = false;
    bool RefuseLogoff = false;
    int Logons = 0;
};

// What the stand-in windows were asked to do, in order.
QStringList &Calls()
{
    static QStringList calls;
    return calls;
}

// The window the last wizard made was to stay over.
QWidget *&WizardOwner()
{
    static QWidget *owner = nullptr;
    return owner;
}

class TFakeWizard : public IConvertWizard
{
public:
    TFakeWizard(std::unique_ptr<TConvertTypeOptions> options, QWidget *owner)
        : FWhat(options->ConvertType() + u'/' + options->SourceStoreType())
    {
        WizardOwner() = owner;
    }
    void ShowModal() override { Calls() << u"wizard "_qs + FWhat; }
    void LoadSessionFile(const QString &fileName) override
    {
        Calls() << u"wizard "_qs + FWhat + u" on "_qs + QFileInfo(fileName).fileName();
    }

private:
    QString FWhat;
};

class TFakeSqlForm : public QLineEdit, public ISqlForm
{
public:
    void SetDBObjectFactory(TDBObjectFactory *) override {}
    void LoadSqlFile(const QString &fileName) override
    {
        Calls() << u"load "_qs + QFileInfo(fileName).fileName();
    }
    void RunSqlStatement(const QString &sql) override { Calls() << u"run "_qs + sql; }
    bool MayDiscardScript() override { return true; }
    bool WouldAskBeforeClosing() override { return false; }
    void DiscardScript() override {}
    void SetCatalogChangedHandler(std::function<void()>) override {}
};

class TFakeLogViewer : public QDialog, public ILogViewer
{
public:
    using QDialog::QDialog;
    void SetLogText(const QString &text) override { Calls() << u"log "_qs + text; }
};

// The windows of the later parts, made known for the test's life.
class TKnownWindows
{
public:
    TKnownWindows()
    {
        Calls().clear();
        for (const QLatin1String &wizard :
             {TWorkbenchClasses::OneToOneWizard, TWorkbenchClasses::NToOneWizard}) {
            TWorkbenchClasses::KeepWizard(
                wizard, [](std::unique_ptr<TConvertTypeOptions> options, QWidget *owner) {
                    return std::make_unique<TFakeWizard>(std::move(options), owner);
                });
        }
        TWorkbenchClasses::KeepForm(TWorkbenchClasses::SqlForm,
                                    [](QWidget *) { return new TFakeSqlForm; });
        TWorkbenchClasses::KeepForm(TWorkbenchClasses::LogViewerForm,
                                    [](QWidget *parent) { return new TFakeLogViewer(parent); });
        TWorkbenchClasses::KeepForm(TWorkbenchClasses::TaskListForm, [](QWidget *parent) {
            auto *form = new QDialog(parent);
            form->setWindowTitle(u"Task Scheduler"_qs);
            return form;
        });
        TWorkbenchClasses::KeepForm(TWorkbenchClasses::BatchFileDialog,
                                    [](QWidget *parent) { return new QDialog(parent); });
    }
    ~TKnownWindows() { ForgetAll(); }
    // No window is known: what an earlier test made known (the real wizards, the SQL window)
    // goes too.
    static void ForgetAll()
    {
        for (const QLatin1String &name :
             {TWorkbenchClasses::OneToOneWizard, TWorkbenchClasses::NToOneWizard,
              TWorkbenchClasses::SqlForm, TWorkbenchClasses::LogViewerForm,
              TWorkbenchClasses::TaskListForm, TWorkbenchClasses::BatchFileDialog})
            TWorkbenchClasses::Forget(name);
    }
};

class MainForm : public testing::Test
{
protected:
    MainForm()
    {
        Previous = SetPrompter(std::unique_ptr<IPrompter>(Prompter));
        PreviousOpener = SetOpener(std::unique_ptr<IOpener>(Opener));
        Prompter->OnShowModal = [this](QDialog &dialog) {
            Shown << QString::fromLatin1(dialog.metaObject()->className());
            return mrCancel;
        };
        TAppSettings::SetShowLaunch(true);
        TKnownWindows::ForgetAll();
    }
    ~MainForm() override
    {
        SetOpener(std::move(PreviousOpener));
        SetPrompter(std::move(Previous));
    }

    bool Enabled(const char *name) const { return Form.Action(QLatin1String(name))->isEnabled(); }
    void OpenWindows(int count)
    {
        for (int i = 0; i < count; ++i)
            Form.FormManager().Pager().AddForm([] { return new QWidget; }, u" Query"_qs);
    }

    test::TPrivateStore Store;
    test::TScriptedPrompter *Prompter = new test::TScriptedPrompter;
    test::TRecordingOpener *Opener = new test::TRecordingOpener;
    std::unique_ptr<IPrompter> Previous;
    std::unique_ptr<IOpener> PreviousOpener;
    QStringList Shown;
    TFakeFacade *Facade = new TFakeFacade;
    TMainForm Form{std::unique_ptr<IDBFacade>(Facade)};
};

TEST_F(MainForm, CommandsFollowTheLogonStateAndTheirWindows)
{
    struct Case
    {
        const char *Name;
        bool AtStart, WhileConnected;
        bool NeedsWindow;
    };
    // A command whose window (wizard, SQL window, batch-file dialog, task list, log viewer) is
    // not known stays disabled; the homepage needs the web site's address, which is not set.
    const Case cases[] = {
        {"actLogon", true, false, false},      {"actLogoff", false, true, false},
        {"btnTaskList", false, true, false},   {"actExit", true, true, false},
        {"actQuery", false, true, true},       {"actOpenSql", false, true, true},
        {"act1To1", false, true, true},        {"actNTo1", false, true, true},
        {"actOpen1To1Session", false, true, true}, {"actOpenNTo1Session", false, true, true},
        {"actCreateBatchFile", false, true, true}, {"actViewTableData", false, false, false},
        {"DatabaseInformation1", true, true, false}, {"ScheduledTasks1", true, true, true},
        {"ShowLog1", true, true, true},        {"SupportEmail1", true, true, false},
        {"Home1", false, false, false},
    };
    for (const bool known : {false, true}) {
        std::optional<TKnownWindows> windows;
        if (known)
            windows.emplace();
        for (const bool connected : {false, true, false}) {
            Form.UpdateActions(connected);
            for (const Case &c : cases) {
                SCOPED_TRACE(testing::Message() << c.Name << (connected ? " connected" : "")
                                                << (known ? " known" : ""));
                const bool state = connected ? c.WhileConnected : c.AtStart;
                EXPECT_EQ(Enabled(c.Name), state && (known || !c.NeedsWindow));
            }
        }
    }
    EXPECT_EQ(Form.Action(u"actOpen1To1Session"_qs)->toolTip(), u"Open 1 To 1 Session"_qs);
    EXPECT_EQ(Form.Action(u"About1"_qs)->text(), u"About Tolvane2"_qs);
}

TEST_F(MainForm, TheImportCommandsRunTheirWizardsAndDoNothingWhileDisabled)
{
    // Without the wizards, the start-task dialog's calls do nothing.
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    Form.act1To1Execute();
    Form.actNTo1Execute();
    Form.Open1To1Session(u"a.xif"_qs);
    EXPECT_TRUE(Shown.isEmpty());

    const TKnownWindows windows;
    Form.UpdateActions(true);
    QTemporaryDir folder;
    const QString urlSession = folder.filePath(u"url.xif"_qs);
    QFile file(urlSession);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Load]\nSourceStoreType=Url\n");
    file.close();
    // The convert-type dialog: the chosen source, then OK or its close box; the file dialog:
    // the file, or cancelled when none.
    QString from;
    bool confirm = false;
    QString pick;
    QStringList filters;
    Prompter->OnShowModal = [&](QDialog &dialog) {
        if (auto *convertType = qobject_cast<TSelectSourceFileTypeDlg *>(&dialog)) {
            const auto *format = convertType->findChild<QWidget *>(u"rgSourceFormat"_qs);
            EXPECT_FALSE(format->isVisibleTo(convertType));
            for (auto *button : convertType->findChildren<QRadioButton *>()) {
                if (button->text() == from)
                    button->click();
            }
            if (confirm)
                convertType->btnNextClick();
            return confirm ? mrOk : mrCancel;
        }
        auto &files = dynamic_cast<QFileDialog &>(dialog);
        filters << files.nameFilters().join(u';') + u' ' + files.defaultSuffix();
        if (pick.isEmpty())
            return mrCancel;
        files.selectFile(pick);
        return mrOk;
    };
    struct Case
    {
        const char *Command;
        const char *From;
        bool Confirm;
        QString Pick;
        const char *Call; // nullptr: no wizard runs
    };
    const Case cases[] = {
        {"act1To1", "File", true, {}, "wizard XmlToTable/File"},
        {"act1To1", "Url", true, {}, "wizard XmlToTable/Url"},
        {"act1To1", "Url", false, {}, nullptr},
        {"actNTo1", "", false, {}, "wizard XmlSetToTable/"},
        {"actOpen1To1Session", "", false, urlSession, "wizard XmlToTable/Url on url.xif"},
        {"actOpen1To1Session", "", false, {}, nullptr},
        // A recent session whose file is gone goes to the wizard, whose loading says so.
        {"actOpen1To1Session", "", false, folder.filePath(u"gone.xif"_qs),
         "wizard XmlToTable/ on gone.xif"},
        // N-to-1 sessions never read the source's store type.
        {"actOpenNTo1Session", "", false, urlSession, "wizard XmlSetToTable/ on url.xif"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Command << ' ' << c.From << ' ' << c.Confirm);
        Calls().clear();
        WizardOwner() = nullptr;
        from = QLatin1String(c.From);
        confirm = c.Confirm;
        pick = c.Pick;
        Form.Action(QLatin1String(c.Command))->trigger();
        EXPECT_EQ(Calls(), c.Call ? QStringList{QLatin1String(c.Call)} : QStringList());
        // Its pages stay over the main window, never behind it.
        EXPECT_EQ(WizardOwner(), c.Call ? &Form : nullptr);
    }
    EXPECT_TRUE(filters.contains(u"1 To 1 Xml Import Session (*.xif) xif"_qs));
    EXPECT_TRUE(filters.contains(u"N To 1 Xml Import Session (*.xin) xin"_qs));
}

TEST_F(MainForm, TheSqlCommandsOpenQueryWindows)
{
    // The destination-table page may ask for a statement's window before the SQL window is
    // part of the program: the user is told, and no window or tab is left.
    Form.OpenSqlStatement(u"select 1"_qs);
    ASSERT_EQ(Prompter->Messages.size(), 1);
    EXPECT_TRUE(Prompter->Messages[0].startsWith(u"Form create error"_qs));
    EXPECT_EQ(Form.FormManager().FormCount(), 0);
    Prompter->Messages.clear();

    const TKnownWindows windows;
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    Prompter->OnShowModal = [](QDialog &dialog) {
        auto &files = dynamic_cast<QFileDialog &>(dialog);
        EXPECT_EQ(files.nameFilters(), QStringList{u"Sql File (*.sql)"_qs});
        files.selectFile(u"/tmp/sales report.sql"_qs);
        return mrOk;
    };
    Form.Action(u"actQuery"_qs)->trigger();
    Form.Action(u"actOpenSql"_qs)->trigger();
    Form.OpenSqlStatement(u"select * from \"S\".\"T\""_qs);
    QStringList tabs;
    for (int i = 0; i < Form.pgcChild()->count(); ++i)
        tabs << Form.pgcChild()->tabText(i);
    EXPECT_EQ(tabs, QStringList({u" Query"_qs, u" sales report.sql"_qs,
                                 u" select * from \"S\".\"T\""_qs}));
    EXPECT_EQ(Calls(), QStringList({u"load sales report.sql"_qs,
                                    u"run select * from \"S\".\"T\""_qs}));

    // Viewing a table's data with nothing selected in the tree.
    Form.actViewTableDataExecute();
    EXPECT_EQ(Prompter->Messages, QStringList{u"Please select a table or view."_qs});
    EXPECT_EQ(Form.FormManager().FormCount(), 3);
}

TEST_F(MainForm, TheTaskListLogViewerAndOptionsAreShownModally)
{
    const TKnownWindows windows;
    TTolvane::SetOptionsDialogCreator([](QObject *parent) {
        auto dialog = std::make_unique<QDialog>(qobject_cast<QWidget *>(parent));
        dialog->setWindowTitle(u"Options"_qs);
        return dialog;
    });
    Prompter->OnShowModal = [this](QDialog &dialog) {
        Shown << dialog.windowTitle() + u'/' + QLatin1String(dialog.metaObject()->className());
        EXPECT_EQ(dialog.parentWidget(), &Form);
        return mrOk;
    };
    Form.UpdateActions(true);
    Form.Action(u"ScheduledTasks1"_qs)->trigger();
    Form.Action(u"ShowLog1"_qs)->trigger();
    Form.Action(u"mniSettings"_qs)->trigger();
    TTolvane::SetOptionsDialogCreator(nullptr);
    EXPECT_EQ(Shown, QStringList({u"Task Scheduler/QDialog"_qs, u"/QDialog"_qs,
                                  u"Options/QDialog"_qs}));
    EXPECT_EQ(Calls(), QStringList{u"log "_qs + TDebugHelper::GetLogText()});
}

// The edit keys are the focused control's own, whatever kind of control the window holds: the
// tree and the result grid copy their selection, the text controls edit as anywhere else, and a
// control with no use for a key leaves everything as it was. Each key goes through the window
// as a real key press, shortcut map first. (A window-level command once re-sent each key to the
// focused control, whose shortcut override sent it back to the command until the stack ran out.)
TEST_F(MainForm, EveryEditKeyOnEveryControlIsThatControlsOwn)
{
    const TKnownWindows windows;
    TSxQtClipboard sxClipboard;
    SetSxClipboard(&sxClipboard);
    const TScopeExit noSxClipboard([] { SetSxClipboard(nullptr); });
    test::TFakeFactory factory;
    factory.Dictionary.SchemaNames = {u"SALES"_qs};
    factory.Dictionary.CurrentSchema = u"SALES"_qs;
    factory.Dictionary.Tables[u"SALES"_qs] = {u"CUSTOMERS"_qs, u"ORDERS"_qs};
    Facade->TreeFactory = &factory;
    // The window lets go of the tree's database before it goes.
    const TScopeExit loggedOff([this] { Form.Action(u"actLogoff"_qs)->trigger(); });
    Facade->Results = {true};
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    Form.Action(u"actLogon"_qs)->trigger();
    // A line edit (the stand-in query window) and a real query window with a result.
    Form.Action(u"actQuery"_qs)->trigger();
    TMDIPager &pager = Form.FormManager().Pager();
    auto *line = qobject_cast<QLineEdit *>(pager.ChildOfPage(0)->widget());
    ASSERT_NE(line, nullptr);
    auto &sql = dynamic_cast<TSqlForm &>(*pager.AddForm([] { return new TSqlForm; }, u" Query"_qs)->widget());
    TVirtualTable result;
    result.AddField(u"ID"_qs, ftWideString, 10);
    result.AddField(u"NOTE"_qs, ftWideString, 10);
    result.Open();
    for (const char *id : {"1", "2"}) {
        result.Append();
        result.FieldByName(u"ID"_qs)->SetAsString(QLatin1String(id));
        result.FieldByName(u"NOTE"_qs)->SetAsString(u"note "_qs + QLatin1String(id));
        result.Post();
    }
    sql.SqlGrid->Model().SetDataSet(&result);
    const TScopeExit noResult([&] { sql.SqlGrid->Model().SetDataSet(nullptr); });
    sql.SqlGrid->DataSetChanged();
    const QPointer<TSxEdit> editor(sql.edtSql);
    const TScopeExit unchanged([&] {
        if (editor)
            editor->SetModified(false);
    });

    QClipboard &clipboard = *QApplication::clipboard();
    const auto press = [](QKeySequence::StandardKey key) {
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(key));
    };
    const auto focus = [](QWidget *control) {
        control->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), control) << control->objectName().toStdString();
    };
    // A control that takes none of the keys but these: each of the others leaves the clipboard
    // and what the check reads as they were.
    const auto pressOthers = [&](std::initializer_list<QKeySequence::StandardKey> taken,
                                 const std::function<QString()> &state) {
        for (const QKeySequence::StandardKey key :
             {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::SelectAll,
              QKeySequence::Undo, QKeySequence::Delete}) {
            if (std::find(taken.begin(), taken.end(), key) != taken.end())
                continue;
            SCOPED_TRACE(QKeySequence(key).toString().toStdString());
            clipboard.setText(u"kept"_qs);
            const QString before = state();
            press(key);
            EXPECT_EQ(clipboard.text(), u"kept"_qs);
            EXPECT_EQ(state(), before);
        }
    };

    {
        SCOPED_TRACE("the object tree");
        auto *tree = Form.findChild<QTreeView *>(u"tvDB"_qs);
        const auto selected = [tree] {
            return tree->currentIndex().data().toString() + u'/'
                   + QString::number(tree->model()->rowCount(tree->currentIndex().parent()));
        };
        focus(tree);
        tree->doItemsLayout();
        const auto *model = tree->model();
        const QModelIndex tables = model->index(0, 0, model->index(0, 0));
        ASSERT_EQ(tables.data().toString(), u"Tables"_qs);
        tree->setCurrentIndex(model->index(1, 0, tables));
        ASSERT_EQ(selected(), u"ORDERS/2"_qs);
        pressOthers({QKeySequence::Copy}, selected);
        press(QKeySequence::Copy);
        EXPECT_EQ(clipboard.text(), u"ORDERS"_qs);
        EXPECT_TRUE(Prompter->Messages.isEmpty()); // Delete dropped nothing, asked nothing
    }
    {
        SCOPED_TRACE("the schema chooser and the tab strip");
        auto *chooser = Form.findChild<QComboBox *>(u"cbbSchema"_qs);
        focus(chooser);
        pressOthers({}, [chooser] { return chooser->currentText(); });
        EXPECT_EQ(chooser->currentText(), u"SALES"_qs);
        focus(Form.pgcChild());
        pressOthers({}, [this] {
            return QString::number(Form.pgcChild()->count())
                   + QString::number(Form.pgcChild()->currentIndex());
        });
    }
    // The text controls: select all, cut, paste twice, undo, delete at the start, copy.
    const auto editText = [&](QWidget *control, const std::function<QString()> &text,
                              const std::function<void()> &toStart) {
        focus(control);
        press(QKeySequence::SelectAll);
        press(QKeySequence::Cut);
        EXPECT_EQ(text(), QString());
        EXPECT_EQ(clipboard.text(), u"select 1"_qs);
        press(QKeySequence::Paste);
        press(QKeySequence::Paste);
        EXPECT_EQ(text(), u"select 1select 1"_qs);
        press(QKeySequence::Undo);
        EXPECT_EQ(text(), u"select 1"_qs);
        toStart();
        press(QKeySequence::Delete);
        press(QKeySequence::SelectAll);
        press(QKeySequence::Copy);
        EXPECT_EQ(clipboard.text(), u"elect 1"_qs);
        EXPECT_EQ(text(), u"elect 1"_qs);
    };
    {
        SCOPED_TRACE("a line edit");
        Form.FormManager().ActivateForm(0);
        line->setText(u"select 1"_qs);
        editText(line, [line] { return line->text(); }, [line] { line->home(false); });
    }
    Form.FormManager().ActivateForm(1);
    {
        SCOPED_TRACE("the SQL editor");
        focus(sql.edtSql);
        QTest::keyClicks(sql.edtSql, u"select 1"_qs);
        editText(
            sql.edtSql, [&] { return sql.edtSql->Text().trimmed(); },
            [&] { QTest::keyClick(sql.edtSql, Qt::Key_Home, Qt::ControlModifier); });
    }
    {
        SCOPED_TRACE("the result grid");
        sql.LowerArea->setCurrentWidget(sql.pnlGrid);
        TPanDBGrid *grid = sql.SqlGrid;
        focus(grid);
        const auto cells = [&] {
            QStringList values;
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 2; ++column)
                    values << grid->Model().index(row, column).data().toString();
            return values.join(u',');
        };
        // Its title chooses a column, the keys copy it; select all chooses everything.
        QHeaderView *titles = grid->horizontalHeader();
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(0) + 5, titles->height() / 2));
        focus(grid);
        pressOthers({QKeySequence::Copy, QKeySequence::Paste, QKeySequence::SelectAll}, cells);
        press(QKeySequence::Copy);
        EXPECT_EQ(clipboard.text(), u"ID\n1\n2\n"_qs);
        press(QKeySequence::SelectAll);
        EXPECT_EQ(grid->SelectOptions().Mode(), TDBGridSelectOptions::smAll);
        press(QKeySequence::Copy);
        EXPECT_EQ(clipboard.text(), u"ID\tNOTE\n1\tnote 1\n2\tnote 2\n"_qs);
        // Paste puts the clipboard's text into the current cell.
        grid->setCurrentIndex(grid->Model().index(1, 1));
        clipboard.setText(u"pasted"_qs);
        press(QKeySequence::Paste);
        EXPECT_EQ(cells(), u"1,note 1,2,pasted"_qs);
    }
    {
        SCOPED_TRACE("the message pane");
        sql.LowerArea->setCurrentWidget(sql.pnlInfo);
        sql.memInfo->setPlainText(u"3 Affected"_qs);
        focus(sql.memInfo);
        pressOthers({QKeySequence::Copy, QKeySequence::SelectAll},
                    [&] { return sql.memInfo->toPlainText(); });
        press(QKeySequence::SelectAll);
        press(QKeySequence::Copy);
        EXPECT_EQ(clipboard.text(), u"3 Affected"_qs);
    }
    EXPECT_TRUE(Prompter->Messages.isEmpty()) << Prompter->Messages.join(u'\n').toStdString();
}

TEST_F(MainForm, ACancelledFirstLogonLeavesTheWindowLoggedOffWithoutTheStartDialog)
{
    EXPECT_EQ(Form.windowTitle(), u"Tolvane2"_qs);
    Form.FormShow();
    EXPECT_EQ(Facade->Logons, 1);
    EXPECT_EQ(Form.windowTitle(), u"Tolvane2"_qs);
    EXPECT_TRUE(Enabled("actLogon"));
    EXPECT_FALSE(Enabled("actLogoff"));
    EXPECT_FALSE(Enabled("btnTaskList"));
    EXPECT_TRUE(Shown.isEmpty());
}

TEST_F(MainForm, TheStartDialogShowsOncePerRunWhenTheSettingAllows)
{
    Facade->Connected = true; // a stored logon connected at start
    Form.FormShow();
    EXPECT_EQ(Facade->Logons, 0);
    EXPECT_EQ(Shown, QStringList{u"tolvane::TStartTaskDlg"_qs});

    Form.Action(u"actLogoff"_qs)->trigger();
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    Form.FormShow();
    EXPECT_EQ(Shown.size(), 1);
    Form.Action(u"btnTaskList"_qs)->trigger();
    EXPECT_EQ(Shown.size(), 2);
}

TEST_F(MainForm, NoStartDialogWhenTheSettingSaysSo)
{
    TAppSettings::SetShowLaunch(false);
    Facade->Results = {true};
    Form.FormShow();
    EXPECT_EQ(Form.windowTitle(), u"Tolvane2"_qs);
    EXPECT_TRUE(Enabled("actLogoff"));
    EXPECT_TRUE(Shown.isEmpty());
}

TEST_F(MainForm, LogoffClosesEveryWindowAndAFailedLogoffChangesNothing)
{
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    OpenWindows(3);
    EXPECT_TRUE(Form.pgcChild()->isVisibleTo(&Form));

    Facade->RefuseLogoff = true;
    Form.Action(u"actLogoff"_qs)->trigger();
    EXPECT_EQ(Form.FormManager().FormCount(), 3);
    EXPECT_TRUE(Enabled("actLogoff"));

    Facade->RefuseLogoff = false;
    Form.Action(u"actLogoff"_qs)->trigger();
    EXPECT_EQ(Form.windowTitle(), u"Tolvane2 -- Not Logged On"_qs);
    EXPECT_EQ(Form.FormManager().FormCount(), 0);
    EXPECT_FALSE(Form.pgcChild()->isVisibleTo(&Form));
    EXPECT_TRUE(Enabled("actLogon"));
    EXPECT_FALSE(Enabled("actLogoff"));
}

// A logon closes the open connection first, so a failed one leaves the window logged off as a
// logoff does: commands, child windows and caption.
TEST_F(MainForm, AFailedLogonWhileLoggedOnLogsTheWindowOff)
{
    Facade->Results = {true, false};
    Form.Action(u"actLogon"_qs)->trigger();
    OpenWindows(2);
    // The logon command is disabled while connected; the start dialog's host may still log on.
    Form.actLogonExecute();
    EXPECT_FALSE(Facade->Connected);
    EXPECT_EQ(Form.windowTitle(), u"Tolvane2 -- Not Logged On"_qs);
    EXPECT_FALSE(Enabled("actLogoff"));
    EXPECT_TRUE(Enabled("actLogon"));
    EXPECT_FALSE(Enabled("actQuery"));
    EXPECT_EQ(Form.FormManager().FormCount(), 0);
}

// However a query window is closed, a script typed into it is not thrown away unasked: Cancel
// keeps the window, No discards the script, Yes saves it to the file picked (and keeps the
// window when no file is picked). A window holding what the program put there closes at once.
TEST_F(MainForm, ClosingAChangedQueryWindowAsksFirst)
{
    QTemporaryDir dir;
    QString picked;
    Prompter->OnShowModal = [&](QDialog &dialog) {
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        if (!files || picked.isEmpty())
            return mrCancel;
        files->selectFile(picked);
        return mrOk;
    };
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    Form.show();
    QApplication::setActiveWindow(&Form);
    QMenu *windowMenu = nullptr;
    for (QAction *item : Form.menuBar()->actions()) {
        if (item->text() == u"&Window"_qs)
            windowMenu = item->menu();
    }
    ASSERT_NE(windowMenu, nullptr);
    QAction *windowClose = windowMenu->actions().at(2);
    ASSERT_EQ(windowClose->text(), u"C&lose"_qs);
    TMDIPager &pager = Form.FormManager().Pager();
    const struct
    {
        const char *name;
        std::function<void(TMDIChild &, TSqlForm &)> close;
    } ways[] = {
        {"its close box", [](TMDIChild &child, TSqlForm &) { child.close(); }},
        {"Ctrl+F4",
         [](TMDIChild &, TSqlForm &form) {
             QTest::keyClick(form.edtSql, Qt::Key_F4, Qt::ControlModifier);
         }},
        {"the tab menu",
         [&](TMDIChild &, TSqlForm &) {
             pager.TabContextPopup(Form.pgcChild()->tabRect(0).center());
             pager.PopupMenu().hide();
             pager.CloseClick();
         }},
        {"Window > Close", [&](TMDIChild &, TSqlForm &) {
             emit windowMenu->aboutToShow(); // as opening the menu does
             windowClose->trigger();
         }},
        {"Logoff", [&](TMDIChild &, TSqlForm &) { Form.Action(u"actLogoff"_qs)->trigger(); }},
    };
    const struct
    {
        const char *name;
        std::deque<int> answers;
        const char *file;
        bool closed;
    } answers[] = {
        {"Cancel", {mrCancel}, nullptr, false},
        {"Yes, no file picked", {mrYes}, nullptr, false},
        {"Yes", {mrYes, mrOk}, "saved.sql", true},
        {"No", {mrNo}, nullptr, true},
    };
    const QString question = u"The query has been changed. Save it before closing?"_qs;
    for (const auto &way : ways) {
        for (const auto &answer : answers) {
            SCOPED_TRACE(std::string(way.name) + ", " + answer.name);
            if (!Facade->Connected) {
                Facade->Results = {true};
                Form.Action(u"actLogon"_qs)->trigger();
            }
            TMDIChild *child = pager.AddForm([] { return new TSqlForm; }, u" Query"_qs);
            ASSERT_NE(child, nullptr);
            QPointer<TMDIChild> open(child);
            auto &form = dynamic_cast<TSqlForm &>(*child->widget());
            form.edtSql->setFocus();
            QTest::keyClicks(form.edtSql, u"select 1"_qs);
            Prompter->Messages.clear();
            Prompter->Answers = answer.answers;
            picked = answer.file ? dir.filePath(QLatin1String(answer.file)) : QString();
            way.close(*child, form);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_FALSE(Prompter->Messages.isEmpty());
            EXPECT_EQ(Prompter->Messages.first(), question);
            EXPECT_EQ(open.isNull(), answer.closed);
            // A kept script keeps the connection its window runs on.
            EXPECT_EQ(Facade->Connected, !answer.closed || std::string(way.name) != "Logoff");
            if (answer.file) {
                QFile saved(picked);
                ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
                EXPECT_EQ(saved.readAll().trimmed(), QByteArray("select 1"));
                saved.close();
                saved.remove(); // the next one is a new file: no question about replacing it
            }
            if (open) {
                Prompter->Answers = {mrNo};
                open->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            EXPECT_TRUE(open.isNull());
        }
    }

    // What the program put into the editor is no change of the user's.
    TMDIChild *child = pager.AddForm([] { return new TSqlForm; }, u" Query"_qs);
    QPointer<TMDIChild> open(child);
    dynamic_cast<TSqlForm &>(*child->widget()).SetSqlText(u"select 2"_qs);
    Prompter->Messages.clear();
    child->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
    EXPECT_TRUE(Prompter->Messages.isEmpty());
}

// A cancelled Logoff leaves the windows as they were: only the window that asks comes to the
// front, the others keep their order.
TEST_F(MainForm, ACancelledLogoffLeavesTheWindowsAsTheyWere)
{
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    Form.show();
    TMDIPager &pager = Form.FormManager().Pager();
    QList<QMdiSubWindow *> children;
    for (int i = 0; i < 3; ++i)
        children << pager.AddForm([] { return new TSqlForm; }, u" Query"_qs);
    auto &changed = dynamic_cast<TSqlForm &>(*children[1]->widget());
    const TScopeExit unchanged([&] { changed.DiscardScript(); });
    changed.edtSql->setFocus();
    QTest::keyClicks(changed.edtSql, u"select 1"_qs);
    pager.ActivatePage(2);
    QList<QMdiSubWindow *> expected = Form.findChild<QMdiArea *>()->subWindowList(QMdiArea::StackingOrder);
    expected.removeOne(children[1]);
    expected.append(children[1]);
    Prompter->Answers = {mrCancel};
    Form.Action(u"actLogoff"_qs)->trigger();
    EXPECT_TRUE(Facade->Connected);
    EXPECT_EQ(Prompter->Messages, QStringList{u"The query has been changed. Save it before closing?"_qs});
    EXPECT_EQ(Form.findChild<QMdiArea *>()->subWindowList(QMdiArea::StackingOrder), expected);
}

// The Logoff question, asked in a real message box and cancelled by key, gives the keyboard
// back to the control that had it: the next keys reach it.
TEST_F(MainForm, ACancelledLogoffQuestionGivesTheFocusBack)
{
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    Form.show();
    TMDIChild *child = Form.FormManager().Pager().AddForm([] { return new TSqlForm; }, u" Query"_qs);
    ASSERT_NE(child, nullptr);
    auto &sql = dynamic_cast<TSqlForm &>(*child->widget());
    // A window still changed at the end would ask the test program's own Qt prompter.
    const QPointer<TSxEdit> editor(sql.edtSql);
    const TScopeExit unchanged([&] {
        if (editor)
            editor->SetModified(false);
    });
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    sql.edtSql->setFocus();
    QTest::keyClicks(nullptr, u"select 1"_qs);
    ASSERT_EQ(sql.edtSql->Text().trimmed(), u"select 1"_qs);

    std::unique_ptr<IPrompter> scripted = SetPrompter(nullptr);
    InstallQtPrompter();
    const TScopeExit back([&] { SetPrompter(std::move(scripted)); });
    QStringList asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        asked << box->findChild<QLabel *>(u"qt_msgbox_label"_qs)->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    answer.start(10);
    Form.Action(u"actLogoff"_qs)->trigger();
    answer.stop();
    EXPECT_EQ(asked, QStringList{u"The query has been changed. Save it before closing?"_qs});
    EXPECT_TRUE(Facade->Connected);
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), &Form);
    EXPECT_EQ(QApplication::focusWidget(), sql.edtSql);
    QTest::keyClicks(nullptr, u" x"_qs);
    EXPECT_EQ(sql.edtSql->Text().trimmed(), u"select 1 x"_qs);
}

// A query window, empty or loaded from a file picked in the real file dialog, has the keyboard
// in its editor: F5 right away runs what it holds.
TEST_F(MainForm, ANewQueryWindowHasTheKeyboardInItsEditor)
{
    TWorkbenchClasses::KeepForm(TWorkbenchClasses::SqlForm, [](QWidget *) { return new TSqlForm; });
    const TScopeExit forget([] { TKnownWindows::ForgetAll(); });
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    QTemporaryDir folder;
    const QString script = folder.filePath(u"script.sql"_qs);
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("select 1");
    file.close();

    std::unique_ptr<IPrompter> scripted = SetPrompter(nullptr);
    InstallQtPrompter();
    const TScopeExit back([&] { SetPrompter(std::move(scripted)); });
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, [&] {
        if (auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            files->selectFile(script);
            static_cast<QDialog *>(files)->accept(); // the dialog's own accept checks the file
        }
    });
    pick.start(10);
    for (const char *command : {"actQuery", "actOpenSql", "actQuery"}) {
        SCOPED_TRACE(command);
        // The window before, or the tree, has the keyboard when the command is given.
        const QList<QMdiSubWindow *> before = Form.MdiArea()->subWindowList();
        if (before.isEmpty())
            Form.findChild<QTreeView *>()->setFocus();
        else
            dynamic_cast<TSqlForm &>(*before.last()->widget()).edtSql->setFocus();
        QTest::qWait(20);
        Form.Action(QLatin1String(command))->trigger();
        QTest::qWait(50);
        const QList<QMdiSubWindow *> children = Form.MdiArea()->subWindowList();
        ASSERT_FALSE(children.isEmpty());
        auto *sql = qobject_cast<TSqlForm *>(children.last()->widget());
        ASSERT_NE(sql, nullptr);
        EXPECT_EQ(QApplication::activeWindow(), &Form);
        EXPECT_EQ(QApplication::focusWidget(), sql->edtSql);
    }
    pick.stop();
    EXPECT_EQ(Form.pgcChild()->tabText(1), u" script.sql"_qs);
}

// Ending the program (File > Exit, the window's close box) asks about every changed query
// window, tab by tab with the one asked about in front, before any window closes: Cancel, or Yes
// with no file picked, keeps the program running with every window open; when no script is kept,
// each changed window was asked once, the saved script is in its file, and the windows and the
// program close. A window holding only what the program put there is not asked about.
TEST_F(MainForm, ExitingAsksAboutEveryChangedQueryWindowFirst)
{
    QTemporaryDir dir;
    QString picked;
    int frontWhenSaving = -1;
    Prompter->OnShowModal = [&](QDialog &dialog) {
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        if (!files || picked.isEmpty())
            return mrCancel;
        frontWhenSaving = Form.pgcChild()->currentIndex();
        files->selectFile(picked);
        return mrOk;
    };
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    TMDIPager &pager = Form.FormManager().Pager();
    const auto openQuery = [&](const QString &typed, const QString &put) {
        TMDIChild *child = pager.AddForm([] { return new TSqlForm; }, u" Query"_qs);
        auto &form = dynamic_cast<TSqlForm &>(*child->widget());
        form.SetSqlText(put);
        form.edtSql->setFocus();
        QTest::keyClicks(form.edtSql, typed);
    };
    const struct
    {
        const char *name;
        std::function<bool()> exit;
    } ways[] = {
        {"File > Exit",
         [&] {
             Form.Action(u"actExit"_qs)->trigger();
             return !Form.isVisible();
         }},
        {"the close box", [&] { return Form.close(); }},
    };
    const struct
    {
        const char *name;
        std::deque<int> answers;
        const char *file;
        int questions;
        bool exited;
    } answers[] = {
        {"Cancel", {mrCancel}, nullptr, 1, false},
        {"No, then Cancel", {mrNo, mrCancel}, nullptr, 2, false},
        {"Yes, no file picked", {mrYes}, nullptr, 1, false},
        {"Yes, then No", {mrYes, mrOk, mrNo}, "first.sql", 2, true},
        {"No, then No", {mrNo, mrNo}, nullptr, 2, true},
    };
    const QString question = u"The query has been changed. Save it before closing?"_qs;
    for (const auto &way : ways) {
        for (const auto &answer : answers) {
            SCOPED_TRACE(std::string(way.name) + ", " + answer.name);
            Form.show();
            openQuery(u"select 1"_qs, {});
            openQuery({}, u"select 2"_qs);
            openQuery(u"select 3"_qs, {});
            Prompter->Messages.clear();
            Prompter->Answers = answer.answers;
            picked = answer.file ? dir.filePath(QLatin1String(answer.file)) : QString();
            frontWhenSaving = -1;
            EXPECT_EQ(way.exit(), answer.exited);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(Prompter->Messages.count(question), answer.questions);
            EXPECT_EQ(Form.isVisible(), !answer.exited);
            EXPECT_EQ(Form.FormManager().FormCount(), answer.exited ? 0 : 3);
            if (answer.file) {
                EXPECT_EQ(frontWhenSaving, 0);
                QFile saved(picked);
                ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
                EXPECT_EQ(saved.readAll().trimmed(), QByteArray("select 1"));
                saved.close();
                saved.remove(); // the next one is a new file: no question about replacing it
            }
            Prompter->Answers = {mrNo, mrNo};
            Form.FormManager().CloseAll();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(MainForm, MenusAndToolBarShowTheCommandsInOrder)
{
    QStringList menus;
    for (QAction *menu : Form.menuBar()->actions()) {
        QStringList items;
        for (QAction *item : menu->menu()->actions())
            items << (item->isSeparator() ? u"-"_qs : item->text());
        menus << menu->text() + u": "_qs + items.join(u", "_qs);
    }
    EXPECT_EQ(menus.join(u'\n').toStdString(), QStringList({
        u"&File: &Import 1 File To 1 Table, Import &N Files To 1 Table, Sql &Query, "
        "&Open Sql File, Open &1 To 1 Session, Open N &To 1 Session, E&xit"_qs,
        u"&Database: &Logon, Log&off, &Database Information"_qs,
        u"&Tools: Create &Batch File, &Scheduled Tasks"_qs,
        u"&Options: Settings"_qs,
        u"&Window: &Arrange, &Cascade, C&lose, &Minimize All, Tile &Horizontally, "
        "&Tile Vertically"_qs,
        u"&Help: Content, -, Show Log, Open Exception File, -, Homepage, Support Email, -, "
        "Check Update (no web site address in config.ini), About Tolvane2"_qs})
                  .join(u'\n')
                  .toStdString());
    const char *const items[][2] = {
        {"Import1", "act1To1"}, {"ImportNFilesTo1Table1", "actNTo1"}, {"Query1", "actQuery"},
        {"mniOpenSql", "actOpenSql"}, {"mniOpenXlsLoad", "actOpen1To1Session"},
        {"Open1To1Session1", "actOpenNTo1Session"}, {"Exit1", "actExit"},
        {"Logon1", "actLogon"}, {"Logoff1", "actLogoff"},
        {"mniCreateBatchFile", "actCreateBatchFile"}, {"mniSettings", "mniSettings"}};
    for (const auto &item : items)
        EXPECT_EQ(Form.MenuItem(QLatin1String(item[0])), Form.Action(QLatin1String(item[1])))
            << item[0];
    QStringList buttons;
    const auto *bar = Form.findChild<QToolBar *>(u"tlbMain"_qs);
    for (QWidget *button : bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        if (!button->objectName().startsWith(u"qt_"_qs))
            buttons << button->objectName() + u' ' + button->toolTip();
    }
    EXPECT_EQ(buttons.join(u'|').toStdString(),
              "btnLogon Logon|btnLogoff Logoff|btnImport Import 1 File To 1 Table|"
              "btnQuery Sql Query|btnOpenSession Open 1 To 1 Session|btnTaskList Select Task");
}

TEST_F(MainForm, TheWindowMenuListsTheOpenWindows)
{
    QMenu *menu = nullptr;
    for (QAction *item : Form.menuBar()->actions()) {
        if (item->text() == u"&Window"_qs)
            menu = item->menu();
    }
    ASSERT_NE(menu, nullptr);
    const auto items = [menu] {
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction *item : menu->actions()) {
            const QString state = item->isEnabled() ? QString() : u" (off)"_qs;
            texts << (item->isSeparator() ? u"-"_qs : item->text() + state);
        }
        return texts;
    };
    const QStringList fixed{u"&Arrange"_qs, u"&Cascade"_qs, u"C&lose"_qs, u"&Minimize All"_qs,
                            u"Tile &Horizontally"_qs, u"&Tile Vertically"_qs};
    QStringList off;
    for (const QString &text : fixed)
        off << text + u" (off)"_qs;
    EXPECT_EQ(items(), off);
    OpenWindows(2);
    EXPECT_EQ(items(), fixed + QStringList({u"-"_qs, u" Query"_qs, u" Query"_qs}));
    // An "&" of a caption is shown as it stands, no mnemonic.
    Form.FormManager().Pager().ChildOfPage(1)->setWindowTitle(u"R&D.sql"_qs);
    EXPECT_EQ(items(), fixed + QStringList({u"-"_qs, u" Query"_qs, u"R&&D.sql"_qs}));
    Form.FormManager().CloseAll();
    EXPECT_EQ(items(), off);
}

// Each menu's items can be reached by their letters, and the keyboard walks a disabled item
// like any other: Alt+D opens Database on Logon, disabled while logged on, so Down then
// reaches Logoff, and Return runs it.
TEST_F(MainForm, TheMenusAreWalkedByKeys)
{
    for (const char *menuText : {"&File", "&Database", "&Tools"}) {
        SCOPED_TRACE(menuText);
        QMenu *menu = nullptr;
        for (QAction *item : Form.menuBar()->actions())
            if (item->text() == QLatin1String(menuText))
                menu = item->menu();
        ASSERT_NE(menu, nullptr);
        QList<QKeySequence> letters;
        for (QAction *item : menu->actions()) {
            const QKeySequence letter = QKeySequence::mnemonic(item->text());
            EXPECT_FALSE(letter.isEmpty()) << item->text().toStdString();
            EXPECT_FALSE(letters.contains(letter)) << item->text().toStdString();
            letters << letter;
        }
    }
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    QTest::keyClick(&Form, Qt::Key_D, Qt::AltModifier);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->activeAction(), Form.Action(u"actLogon"_qs));
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->activeAction(), Form.Action(u"actLogoff"_qs));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_FALSE(Facade->Connected);
    EXPECT_EQ(Form.windowTitle(), u"Tolvane2 -- Not Logged On"_qs);
}

// Window > Arrange puts the minimised windows in a row along the bottom and leaves the others;
// Tile Horizontally puts the windows one above the other, each as wide as the area; Tile
// Vertically side by side, each as high as the area.
TEST_F(MainForm, TheWindowMenuArrangesAndTilesEachItsOwnWay)
{
    QMenu *menu = nullptr;
    for (QAction *item : Form.menuBar()->actions()) {
        if (item->text() == u"&Window"_qs)
            menu = item->menu();
    }
    ASSERT_NE(menu, nullptr);
    const auto run = [menu](const QString &text) {
        emit menu->aboutToShow();
        for (QAction *item : menu->actions()) {
            if (item->text() == text)
                item->trigger();
        }
    };
    Form.show();
    OpenWindows(3);
    QApplication::processEvents();
    const QList<QMdiSubWindow *> windows = Form.MdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 3);
    const QRect area = Form.MdiArea()->viewport()->rect();
    const auto places = [&] {
        QList<QRect> rects;
        for (QMdiSubWindow *window : windows)
            rects << window->geometry();
        return rects;
    };

    run(u"Tile &Horizontally"_qs);
    QList<QRect> tiled = places();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(windows[i]->isMaximized());
        EXPECT_EQ(tiled[i].left(), area.left());
        EXPECT_EQ(tiled[i].width(), area.width());
        EXPECT_EQ(tiled[i].top(), i == 0 ? area.top() : tiled[i - 1].bottom() + 1);
    }
    EXPECT_EQ(tiled[2].bottom(), area.bottom());

    run(u"&Tile Vertically"_qs);
    tiled = places();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tiled[i].top(), area.top());
        EXPECT_EQ(tiled[i].height(), area.height());
        EXPECT_EQ(tiled[i].left(), i == 0 ? area.left() : tiled[i - 1].right() + 1);
    }
    EXPECT_EQ(tiled[2].right(), area.right());

    windows[1]->showMinimized();
    windows[1]->move(40, 30);
    const QRect first = windows[0]->geometry();
    run(u"&Arrange"_qs);
    EXPECT_EQ(windows[1]->geometry().bottomLeft(), area.bottomLeft());
    EXPECT_EQ(windows[0]->geometry(), first);
}

// An idle window uses no processor: with the main window and a query window logged on, and every
// form of the workbench open beside it, a spell of the event loop once all is laid out brings no
// resize and no layout request. (The logon form's link label and its layout once asked each
// other for a new height without end, and the idle program kept a core busy.)
TEST_F(MainForm, AnIdleWindowWithEveryFormOpenGetsNoLayoutEvents)
{
    KeepPageClasses();
    TDBObjectFactory::KeepDB2Classes();
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    Form.FormManager().Pager().AddForm([] { return new TSqlForm; }, u" Query"_qs);
    Form.show();
    std::vector<std::unique_ptr<QWidget>> forms;
    for (const char *page :
         {"UOpenXmlDlg.TOpenXmlDlg", "UOpenFolderDlg.TOpenFolderDlg", "UOpenUrlDlg.TOpenUrlDlg",
          "USetTableDlg.TSetTableDlg", "UPreviewSummaryDlg.TPreviewSummaryDlg",
          "USimpleSummaryDlg.TSimpleSummaryDlg", "UOutputDlg.TOutputDlg",
          "UOutputAllDlg.TOutputAllDlg"}) {
        SCOPED_TRACE(page);
        QObject *form = TRttiUtil::CreateComponent(QLatin1String(page), nullptr);
        ASSERT_NE(form, nullptr);
        forms.emplace_back(TRttiUtil::CastTo<QWidget>(form));
    }
    auto logon = std::make_unique<TDB2LogonForm>();
    QWidget *cliDriver = &logon->ConfigCliDlg();
    forms.push_back(std::move(logon));
    forms.push_back(std::make_unique<TStartTaskDlg>(Form));
    forms.push_back(std::make_unique<TAboutBox>());
    forms.push_back(std::make_unique<TDBInfoDlg>(QString(), u"DB Type: DB2"_qs));
    forms.push_back(std::make_unique<TLoadOptionDlg>(u"DB2"_qs));
    forms.push_back(std::make_unique<TTabRenameDlg>());
    forms.push_back(std::make_unique<TSessionSaveDlg>());
    forms.push_back(std::make_unique<TLogonBatchFileCreateDlg>());
    forms.push_back(std::make_unique<TCreateTableDlg>());
    for (const auto &form : forms)
        form->show();
    cliDriver->show();
    Form.ConvertTypeDlg().show();

    // Settled once a spell of the event loop passes quietly (a loaded machine may take a while).
    for (int spell = 0; spell < 20; ++spell) {
        const test::TEventCounter settling({QEvent::Resize, QEvent::LayoutRequest});
        QTest::qWait(200);
        if (settling.Count() == 0)
            break;
    }
    const test::TEventCounter counter({QEvent::Resize, QEvent::LayoutRequest});
    QTest::qWait(1000);
    EXPECT_EQ(counter.Count(), 0) << counter.Receivers().toStdString();
}

TEST_F(MainForm, HelpCommandsGoThroughTheOpener)
{
    Form.Action(u"SupportEmail1"_qs)->trigger();
    Form.Action(u"OpenExceptionFile1"_qs)->trigger();
    Form.Action(u"Content1"_qs)->trigger();
    ASSERT_EQ(Opener->Opened.size(), 3);
    EXPECT_EQ(Opener->Opened[0], u"mailto:support@tolvane.invalid"_qs);
    EXPECT_TRUE(Opener->Opened[1].endsWith(u"Tolvane2/exception.log"_qs));
    EXPECT_TRUE(QFileInfo::exists(Opener->Opened[2]));
    EXPECT_TRUE(Prompter->Messages.isEmpty());

    // Without a desktop that opens them, each says so.
    Opener->Opens = false;
    Form.Action(u"SupportEmail1"_qs)->trigger();
    Form.Action(u"OpenExceptionFile1"_qs)->trigger();
    Form.Action(u"Content1"_qs)->trigger();
    EXPECT_EQ(Prompter->Messages,
              QStringList({u"Cannot open an e-mail to \"support@tolvane.invalid\"."_qs,
                           u"Cannot open the exception file \""_qs + Opener->Opened[1] + u"\"."_qs,
                           u"Cannot open the help page \""_qs + Opener->Opened[2] + u"\"."_qs}));
}

TEST_F(MainForm, TheTabStripSpansTheClientRightOfTheTreeAtAnySize)
{
    Form.show();
    OpenWindows(2);
    for (const QSize size : {QSize(952, 666), QSize(1200, 700), QSize(700, 500)}) {
        Form.resize(size);
        QApplication::processEvents();
        SCOPED_TRACE(size.width());
        EXPECT_EQ(Form.pgcChild()->width(), Form.MdiArea()->width());
        EXPECT_GE(Form.pgcChild()->mapTo(&Form, QPoint(0, 0)).x(),
                  Form.pnlBg()->mapTo(&Form, QPoint(Form.pnlBg()->width(), 0)).x());
    }
}

TEST_F(MainForm, TabReachesTheControlsOfAChildWindow)
{
    Form.show();
    QApplication::setActiveWindow(&Form);
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    Form.FormManager().Pager().AddForm(
        [] {
            auto *page = new QWidget;
            auto *layout = new QVBoxLayout(page);
            for (const QString &name : {u"edtFirst"_qs, u"edtSecond"_qs}) {
                auto *edit = new QLineEdit(page);
                edit->setObjectName(name);
                layout->addWidget(edit);
            }
            return page;
        },
        u" Query"_qs);
    QApplication::processEvents();
    // Round the window and back: the child's controls are one stretch of the window's tab order.
    Form.findChild<QWidget *>(u"tvDB"_qs)->setFocus();
    const auto walk = [](Qt::KeyboardModifiers modifiers) {
        QStringList walked;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            walked << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                   : u"none"_qs);
        }
        return walked;
    };
    EXPECT_EQ(walk(Qt::NoModifier),
              QStringList({u"pgcChild"_qs, u"edtFirst"_qs, u"edtSecond"_qs, u"tvDB"_qs}));
    EXPECT_EQ(walk(Qt::ShiftModifier),
              QStringList({u"edtSecond"_qs, u"edtFirst"_qs, u"pgcChild"_qs, u"tvDB"_qs}));
}

TEST_F(MainForm, TheWindowWaitsForARunningImportBeforeItCloses)
{
    Form.show();
    TRunController run;
    ASSERT_TRUE(run.BeginRun());
    EXPECT_FALSE(Form.close());
    EXPECT_TRUE(Form.isVisible());
    run.EndRun();
    EXPECT_TRUE(Form.close());
}

TEST_F(MainForm, Smoke)
{
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    test::SmokeForm(Form, {u"tvDB"_qs, u"tvDB"_qs}, u"MainForm"_qs);
    // With child windows and their tab strip.
    OpenWindows(2);
    Form.FormManager().ActivateForm(0);
    QApplication::processEvents();
    test::SaveArtifact(Form, u"MainFormWithWindows"_qs);
    const QDir folder(QStringLiteral(TOLVANE_ARTIFACT_DIR));
    EXPECT_TRUE(test::PaintForm(Form, 2).save(folder.filePath(u"MainFormWithWindows@2.png"_qs)));
}

} // namespace
} // namespace tolvane
