// The import through the window as the README walks a new user through it, on the test
// database: the logon with the values tools/example.sh --keep prints, File > Import 1 File To 1
// Table on examples/orders.xml (browsed to or typed), a new table from the destination page with
// the types it proposes, the run, and the rows read back and compared with the file. Then the
// same into a table made by the object tree's Create Table and into one made by plain SQL, each
// chosen from the destination page's list. The README's own session, examples/orders.xif,
// opened from the File menu with the keyboard and run. Every name the window shows is used as
// shown: the user's schema, the tables. Last, tables named like T but for letter case, blanks
// or quotes, each picked with Replace, their sessions saved and opened again, and NULL-if texts
// holding the field list's separators. Skips without the rig's environment.
#include "tests/ui/workbench/dest/FieldMapSteps.h"
#include "tests/ui/workbench/shell/MainFormRig.h"
#include "tests/ui/workbench/tables/CreateTableSteps.h"
#include "tests/ui/workbench/wizard/WizardChainRig.h"

#include "core/db/dialect/UDBHelper.h"
#include "core/model/UDelimitedName.h"
#include "data/access/universal/UUniQuery.h"
#include "platform/UIniFile.h"
#include "ui/widgets/VxFileDirEdit.h"
#include "ui/workbench/pages/UWizardDlg.h"
#include "ui/workbench/shell/USelectSourceFileTypeDlg.h"
#include "ui/workbench/tables/UCreateTableDlg.h"
#include "ui/workbench/tables/USqlMessageForm.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QXmlStreamReader>

namespace tolvane {
namespace {

using namespace tolvane::test;

// The lines of the example file, each with the values of its order, as "ORDER_ID STATUS NAME
// CITY ORDERED LINE_ID SKU QTY CENTS", in the file's order.
QStringList FileRows()
{
    QXmlStreamReader xml(ReadFileBytes(ExampleXml));
    QStringList rows, order;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes at = xml.attributes();
        if (xml.name() == u"order")
            order = {at.value(u"id"_qs).toString(), at.value(u"status"_qs).toString()};
        else if (xml.name() == u"name" || xml.name() == u"city" || xml.name() == u"ordered")
            order << xml.readElementText();
        else if (xml.name() == u"line")
            rows << (order + QStringList{at.value(u"id"_qs).toString(), at.value(u"sku"_qs).toString(),
                                         at.value(u"qty"_qs).toString(), at.value(u"cents"_qs).toString()})
                        .join(u' ');
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return rows;
}

// The column types of the example's lines, as examples/orders.sql has them.
const QStringList LineColumns = {
    u"ORDER_ID integer"_qs, u"STATUS varchar(10)"_qs, u"CUSTOMER varchar(40)"_qs,
    u"CITY varchar(40)"_qs, u"ORDERED date"_qs,      u"LINE_ID integer"_qs,
    u"SKU varchar(10)"_qs,  u"QTY integer"_qs,       u"PRICE_CENTS integer"_qs};

class ImportThroughTheWindowRig : public MainFormRig
{
protected:
    enum TSourceFile { Browsed, Typed };

    void SetUp() override
    {
        MainFormRig::SetUp();
        if (IsSkipped())
            return;
        // The wizards, their pages and the create-table dialog, as the window program has them.
        KeepPageClasses();
        UserSchema = Rig.User.toUpper();
        Prompter->OnShowModal = [this](QDialog &dialog) { return AnswerImport(dialog); };
    }
    void TearDown() override
    {
        if (Form)
            DropTables();
        MainFormRig::TearDown();
    }
    // The tables of the test in the user's schema, which every connection sees: the cases of
    // this fixture hold the lock rig_user_schema (tests/ui/workbench/CMakeLists.txt), so none of
    // them runs while another makes or drops its tables.
    void DropTables()
    {
        for (const QString &table : OwnTables)
            Run(u"drop table if exists "_qs + table);
    }

    int AnswerImport(QDialog &dialog)
    {
        Shown << QString::fromLatin1(dialog.metaObject()->className());
        if (auto *type = qobject_cast<TSelectSourceFileTypeDlg *>(&dialog)) {
            dialog.show();
            // The wizard's pages are windows of their own, the first in a loop of its own: the
            // steps run from that loop once the page shows.
            Poll.callOnTimeout([this] {
                if (!Page("edtDataFile"))
                    return;
                Poll.stop();
                WalkTheWizard();
            });
            Poll.start(0);
            QTest::mouseClick(Find<QPushButton>(*type, "btnNext"), Qt::LeftButton);
            return dialog.result();
        }
        if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
            files->selectFile(SessionFile.isEmpty() ? ExampleXml : SessionFile);
            return mrOk;
        }
        if (auto *create = qobject_cast<TCreateTableDlg *>(&dialog)) {
            dialog.show();
            CreateTable(*create);
            return create->Created() ? mrOk : mrCancel;
        }
        if (auto *result = qobject_cast<TSqlMessageForm *>(&dialog)) {
            Shown << result->Message();
            return mrOk;
        }
        return Answer(dialog);
    }

    // The visible wizard page that has the control.
    static QWidget *Page(const char *control)
    {
        // The window's own control: the main window holds the wizard's pages as windows of its
        // own.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                for (const QWidget *found : window->findChildren<QWidget *>(QLatin1String(control)))
                    if (found->window() == window)
                        return window;
        return nullptr;
    }
    static void ClickNext(QWidget &page)
    {
        QTest::mouseClick(Find<QPushButton>(page, "btnNext"), Qt::LeftButton);
    }
    // Picks the item by typing its first letters into the focused list, as the keyboard does.
    static void Type(QComboBox &combo, const QString &item)
    {
        combo.setFocus();
        QTest::keyClicks(&combo, item);
        EXPECT_EQ(combo.currentText(), item) << combo.objectName().toStdString();
    }

    // The steps of the wizard from its source page to the end of the run; the pages are closed
    // at the end whatever happened, which ends the wizard's loop.
    void WalkTheWizard()
    {
        const auto closePages = qScopeGuard([] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *page = qobject_cast<TWizardDlg *>(window))
                    page->done(QDialog::Rejected);
        });
        Walked = true;
        QWidget *source = Page("edtDataFile");
        ASSERT_NE(source, nullptr);
        auto &file = *Find<TVxFilenameEdit>(*source, "edtDataFile");
        if (SourceFile == Browsed) {
            QTest::mouseClick(file.Button(), Qt::LeftButton);
        } else {
            file.setFocus();
            QTest::keyClicks(&file, ExampleXml);
            // Typing shows no error: the path is checked once it is entered.
            EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
            QTest::keyClick(&file, Qt::Key_Return);
        }
        EXPECT_EQ(file.text(), ExampleXml);
        ChooseNode(*Find<QTreeView>(*source, "tvNodes"), {u"orders"_qs, u"order"_qs});
        Type(*Find<QComboBox>(*source, "cbbSubLevel"), u"2"_qs);
        Type(*Find<QComboBox>(*source, "cbbRecordOn"), u"lines.line"_qs);
        ClickNext(*source);

        QWidget *dest = Page("cbbDestTable");
        ASSERT_NE(dest, nullptr) << Prompter->Messages.join(u'\n').toStdString();
        // The user's own schema, named as DB2 names it.
        EXPECT_EQ(Find<QComboBox>(*dest, "cbbDestSchema")->currentText(), UserSchema);
        ChooseTable(*dest);
        // The table as the list shows it: delimited where blanks or quotes stand at its edges.
        ASSERT_EQ(Find<QComboBox>(*dest, "cbbDestTable")->currentText(),
                  TDBHelper::ShownCatalogName(Table));
        ClickNext(*dest);

        QWidget *summary = Page("memSummary");
        ASSERT_NE(summary, nullptr) << Prompter->Messages.join(u'\n').toStdString();
        ClickNext(*summary);
        QWidget *run = Page("pbConvert");
        ASSERT_NE(run, nullptr);
        const auto &progress = *Find<QProgressBar>(*run, "pbConvert");
        EXPECT_EQ(progress.value(), progress.maximum());
        if (OnRunPage)
            OnRunPage(*run);
        Prompter->Answers = {mrNo}; // no session to save
        QTest::mouseClick(Find<QPushButton>(*run, "btnClose"), Qt::LeftButton);
    }

    void LogOn()
    {
        Form->Action(u"actLogon"_qs)->trigger();
        ASSERT_TRUE(Enabled("actLogoff")) << Errors.join(u'\n').toStdString();
    }
    // File > Import 1 File To 1 Table through to the end of the run.
    void Import(TSourceFile sourceFile)
    {
        SourceFile = sourceFile;
        Form->Action(u"act1To1"_qs)->trigger();
        EXPECT_TRUE(Walked);
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    }

    // The table's rows, each its values in the order of its columns, sorted.
    QStringList Rows(const QString &table)
    {
        TUniQuery query;
        query.SetConnection(&Setup.GetConnection());
        query.SQL().SetText(u"SELECT * FROM "_qs + table);
        query.Open();
        QStringList rows;
        for (; !query.Eof(); query.Next()) {
            QStringList values;
            for (int i = 0; i < query.Fields().Count(); ++i)
                values << query.Fields()[i]->GetAsString();
            rows << values.join(u' ');
        }
        rows.sort();
        return rows;
    }
    static QStringList Sorted(QStringList rows)
    {
        rows.sort();
        return rows;
    }

    // File > Open 1 To 1 Session with the keyboard: Alt+F, Down to the command, Return. The
    // walk runs once the session's summary shows in its loop.
    void OpenSessionFromTheMenu(const QString &file, const std::function<void(QWidget &summary)> &walk)
    {
        SessionFile = file;
        Walked = false;
        Poll.disconnect();
        Poll.callOnTimeout([this, walk] {
            QWidget *summary = Page("memSummary");
            if (!summary)
                return;
            Poll.stop();
            Walked = true;
            const auto closePages = qScopeGuard([] {
                for (QWidget *window : QApplication::topLevelWidgets())
                    if (auto *page = qobject_cast<TWizardDlg *>(window))
                        page->done(QDialog::Rejected);
            });
            walk(*summary);
        });
        Poll.start(0);
        QTest::keyClick(Form->menuBar(), Qt::Key_F, Qt::AltModifier);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction *open = Form->Action(u"actOpen1To1Session"_qs);
        for (int step = 0; menu->activeAction() != open && step < menu->actions().size(); ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(menu->activeAction(), open);
        QTest::keyClick(menu, Qt::Key_Return);
        SessionFile.clear();
        EXPECT_TRUE(Walked) << Prompter->Messages.join(u'\n').toStdString();
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    }
    // Runs the session from its summary and closes the run page without saving.
    void RunFromTheSummary(QWidget &summary)
    {
        ClickNext(summary);
        QWidget *run = Page("pbConvert");
        ASSERT_NE(run, nullptr) << Prompter->Messages.join(u'\n').toStdString();
        const auto &progress = *Find<QProgressBar>(*run, "pbConvert");
        EXPECT_EQ(progress.value(), progress.maximum());
        SaveArtifact(*run, u"OrdersSessionRun"_qs);
        Prompter->Answers = {mrNo};
        QTest::mouseClick(Find<QPushButton>(*run, "btnClose"), Qt::LeftButton);
    }

    QString UserSchema;
    QString SessionFile;
    QStringList OwnTables;
    QTimer Poll;
    TSourceFile SourceFile = Browsed;
    bool Walked = false;
    // The table the destination page ends with.
    QString Table;
    std::function<void(QWidget &dest)> ChooseTable;
    std::function<void(TCreateTableDlg &dialog)> CreateTable;
    // What the run page is shown, before it is closed.
    std::function<void(QWidget &run)> OnRunPage;
};

// The README's road: the table made from the destination page with the name and the types it
// proposes, in the user's schema as the page shows it.
TEST_F(ImportThroughTheWindowRig, IntoANewTableFromTheDestinationPage)
{
    OwnTables = {u"ORDERS"_qs};
    for (const TSourceFile sourceFile : {Browsed, Typed}) {
        SCOPED_TRACE(sourceFile == Browsed ? "browsed" : "typed");
        DropTables();
        Shown.clear();
        Walked = false;
        LogOn();
        CreateTable = [this](TCreateTableDlg &dialog) {
            Table = Find<QLineEdit>(dialog, "edtTableName")->text();
            EXPECT_EQ(Find<QComboBox>(dialog, "cbbSchema")->currentText(), UserSchema);
            QTest::mouseClick(Find<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
        };
        ChooseTable = [](QWidget &dest) {
            QTest::mouseClick(Find<QToolButton>(dest, "btnNewTable"), Qt::LeftButton);
        };
        Import(sourceFile);
        EXPECT_EQ(Table, u"ORDERS"_qs);
        EXPECT_TRUE(Shown.contains(u"Table created."_qs)) << Shown.join(u'|').toStdString();
        EXPECT_EQ(Rows(UserSchema + u'.' + Table), Sorted(FileRows()));
        Form->Action(u"actLogoff"_qs)->trigger();
    }
}

// A table made by the tree's Create Table in the schema the chooser shows, and one made by SQL
// with ordinary names, as a DB2 user writes it: each listed on the destination page, chosen
// there, and filled from the file.
TEST_F(ImportThroughTheWindowRig, IntoATableChosenFromTheList)
{
    OwnTables = {u"TREE_LINES"_qs, u"SQL_LINES"_qs};
    DropTables();
    LogOn();
    Pick(UserSchema);
    CreateTable = [](TCreateTableDlg &dialog) {
        auto &name = *Find<QLineEdit>(dialog, "edtTableName");
        name.setFocus();
        QTest::keyClicks(&name, u"TREE_LINES"_qs);
        AddColumns(dialog, LineColumns);
        QTest::mouseClick(Find<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    };
    TreeCommand("Create Table").trigger();
    ASSERT_TRUE(Shown.contains(u"Table created."_qs)) << Prompter->Messages.join(u'\n').toStdString();
    EXPECT_TRUE(Listed(TDBObjectTreeModel::nkTables).contains(u"TREE_LINES"_qs));

    Run(u"create table SQL_LINES ("_qs + LineColumns.join(u", "_qs) + u')');
    for (const QString &table : {u"TREE_LINES"_qs, u"SQL_LINES"_qs}) {
        SCOPED_TRACE(table.toStdString());
        Walked = false;
        ChooseTable = [&](QWidget &dest) {
            Type(*Find<QComboBox>(dest, "cbbDestTable"), table);
            Table = table;
        };
        Import(Browsed);
        EXPECT_EQ(Rows(UserSchema + u'.' + table), Sorted(FileRows()));
    }
}

// The README's session (its source named from the repository, no "Columns" line) opens from the
// File menu and its summary runs it into ORDER_LINES as the command line does. Opened again,
// Back shows each column with its table field; a column unticked and the load type changed
// with the keys keep that map, and the run leaves the unticked column empty.
TEST_F(ImportThroughTheWindowRig, TheReadmesSessionOpensAndRuns)
{
    OwnTables = {u"ORDER_LINES"_qs};
    DropTables();
    QString table = QString::fromUtf8(ReadFileBytes(QStringLiteral(TOLVANE_SOURCE_DIR "/examples/orders.sql")));
    table = table.mid(table.indexOf(u"CREATE TABLE"_qs)).trimmed();
    table.chop(1); // the statement's ";"
    Run(table);
    const QString previousFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral(TOLVANE_SOURCE_DIR)));
    const auto restoreFolder = qScopeGuard([&] { QDir::setCurrent(previousFolder); });
    const QString session = QStringLiteral(TOLVANE_SOURCE_DIR "/examples/orders.xif");
    LogOn();

    OpenSessionFromTheMenu(session, [this](QWidget &summary) {
        SaveArtifact(summary, u"OrdersSessionSummary"_qs);
        RunFromTheSummary(summary);
    });
    EXPECT_EQ(Rows(UserSchema + u".ORDER_LINES"_qs), Sorted(FileRows()));

    OpenSessionFromTheMenu(session, [this](QWidget &summary) {
        QTest::mouseClick(Find<QPushButton>(summary, "btnBack"), Qt::LeftButton);
        QWidget *dest = Page("cbbDestTable");
        ASSERT_NE(dest, nullptr);
        EXPECT_EQ(FieldMap(*dest), ExampleMap);
        ToggleInclude(*dest, u"customer.city"_qs);
        auto &loadType = *Find<QComboBox>(*dest, "cbbLoadType");
        loadType.setFocus();
        QTest::keyClick(&loadType, Qt::Key_Home);
        QTest::keyClick(&loadType, Qt::Key_Down);
        EXPECT_EQ(loadType.currentText(), u"Replace"_qs);
        EXPECT_EQ(FieldMap(*dest), Unticked(ExampleMap, u"customer.city"_qs));
        SaveArtifact(*dest, u"OrdersSessionTarget"_qs);
        ClickNext(*dest);
        QWidget *next = Page("memSummary");
        ASSERT_NE(next, nullptr) << Prompter->Messages.join(u'\n').toStdString();
        RunFromTheSummary(*next);
    });
    QStringList withoutCity;
    for (const QString &row : FileRows()) {
        QStringList values = row.split(u' ');
        values[4].clear(); // ORDER_ID STATUS and a name of two words come first
        withoutCity << values.join(u' ');
    }
    EXPECT_EQ(Rows(UserSchema + u".ORDER_LINES"_qs), Sorted(withoutCity));
}

// Tables whose names differ from T in letter case, blanks or quotes alone, in a schema of the
// test's own, each holding a row of its own: every import through the window, picked from the
// destination page's list with the keyboard and run with Replace, fills the table picked and
// no other; the session saved from the run page names that table exactly and, opened again,
// shows it chosen and fills it again.
class ImportIntoLookalikeTablesRig : public ImportThroughTheWindowRig
{
protected:
    void SetUp() override
    {
        ImportThroughTheWindowRig::SetUp();
        if (IsSkipped())
            return;
        for (int i = 0; i < Tables.size(); ++i)
            Run(u"create table "_qs + Qualified(Tables[i]) + u" ("_qs + LineColumns.join(u", "_qs)
                + u')');
        Prompter->OnShowModal = [this](QDialog &dialog) { return AnswerSessions(dialog); };
    }

    // The table as DB2 names it, quoted as its catalog name.
    QString Qualified(const QString &table) const
    {
        return DelimitedName(Schema) + u'.' + DelimitedName(table);
    }
    // Each table back to its own row alone: ORDER_ID is its place in the list.
    void MarkTables()
    {
        for (int i = 0; i < Tables.size(); ++i) {
            Run(u"delete from "_qs + Qualified(Tables[i]));
            Run(u"insert into "_qs + Qualified(Tables[i]) + u" (ORDER_ID) values ("_qs
                + QString::number(i + 1) + u')');
        }
    }
    static QString Mark(int index)
    {
        return QString::number(index + 1) + QStringLiteral("        ");
    }
    // The rows of every table: the file's in the one filled, each other table's own row.
    void ExpectOnlyFilled(const QString &filled)
    {
        for (int i = 0; i < Tables.size(); ++i) {
            SCOPED_TRACE("table [" + Tables[i].toStdString() + ']');
            EXPECT_EQ(Rows(Qualified(Tables[i])),
                      Tables[i] == filled ? Sorted(FileRows()) : QStringList{Mark(i)});
        }
    }

    int AnswerSessions(QDialog &dialog)
    {
        if (auto *edit = dialog.findChild<QLineEdit *>(u"edtSessionFile"_qs)) {
            dialog.show();
            Paste(*edit, SessionFile);
            QTest::mouseClick(Find<QPushButton>(dialog, "btnSave"), Qt::LeftButton);
            return dialog.result();
        }
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        if (files && !SessionToOpen.isEmpty()) {
            files->selectFile(SessionToOpen);
            return mrOk;
        }
        return AnswerImport(dialog);
    }
    // Moves through the list with the arrow keys to the item, as the keyboard does where
    // typing the first letters cannot tell the items apart.
    static void Arrow(QComboBox &combo, const QString &item)
    {
        combo.setFocus();
        QTest::keyClick(&combo, Qt::Key_Home);
        for (int i = 0; i < combo.count() && combo.currentText() != item; ++i)
            QTest::keyClick(&combo, Qt::Key_Down);
        EXPECT_EQ(combo.currentText(), item) << combo.objectName().toStdString();
    }
    void ExpectRunInto(QWidget &run, const QString &table)
    {
        EXPECT_TRUE(Find<QLabel>(run, "lblMessage")->text().contains(
            u"To Table: "_qs + Qualified(table) + u'.'))
            << Find<QLabel>(run, "lblMessage")->text().toStdString();
    }

    // The session opened from File > Open: at its summary, Back to the destination page, which
    // shows the table chosen; Next through to the end of the run.
    void OpenAndRun(const QString &file, const QString &table)
    {
        SessionToOpen = file;
        bool walked = false;
        QTimer poll;
        poll.callOnTimeout([&] {
            QWidget *summary = Page("memSummary");
            if (!summary || walked)
                return;
            walked = true;
            poll.stop();
            const auto closePages = qScopeGuard([] {
                for (QWidget *window : QApplication::topLevelWidgets())
                    if (auto *page = qobject_cast<TWizardDlg *>(window))
                        page->done(QDialog::Rejected);
            });
            QTest::mouseClick(Find<QPushButton>(*summary, "btnBack"), Qt::LeftButton);
            QWidget *dest = Page("cbbDestTable");
            ASSERT_NE(dest, nullptr);
            EXPECT_EQ(Find<QComboBox>(*dest, "cbbDestTable")->currentText(),
                      TDBHelper::ShownCatalogName(table));
            EXPECT_EQ(Find<QComboBox>(*dest, "cbbLoadType")->currentText(), u"Replace"_qs);
            ClickNext(*dest);
            ClickNext(*Page("memSummary"));
            QWidget *run = Page("pbConvert");
            ASSERT_NE(run, nullptr);
            ExpectRunInto(*run, table);
            Prompter->Messages.clear();
            Prompter->Answers = {mrNo};
            QTest::mouseClick(Find<QPushButton>(*run, "btnClose"), Qt::LeftButton);
            // Nothing changed on the way: the session is the file's.
            EXPECT_TRUE(Prompter->Messages.filter(u"Save changed session"_qs).isEmpty())
                << Prompter->Messages.join(u'|').toStdString();
        });
        poll.start(0);
        Form->Action(u"actOpen1To1Session"_qs)->trigger();
        EXPECT_TRUE(walked);
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
        SessionToOpen.clear();
    }

    const QStringList Tables = {u"T"_qs, u" T"_qs, u"T "_qs, u"t"_qs, u"\"T\""_qs};
    QTemporaryDir Dir;
    QString SessionFile, SessionToOpen;
};

TEST_F(ImportIntoLookalikeTablesRig, ReplaceFillsTheTablePickedAndItsSessionNamesItExactly)
{
    LogOn();
    QStringList sessions;
    for (int i = 0; i < Tables.size(); ++i) {
        const QString table = Tables[i];
        SCOPED_TRACE("table [" + table.toStdString() + ']');
        MarkTables();
        Walked = false;
        SessionFile = Dir.filePath(QStringLiteral("lookalike%1.xif").arg(i));
        ChooseTable = [&](QWidget &dest) {
            Type(*Find<QComboBox>(dest, "cbbDestSchema"), Schema);
            Arrow(*Find<QComboBox>(dest, "cbbDestTable"), TDBHelper::ShownCatalogName(table));
            Type(*Find<QComboBox>(dest, "cbbLoadType"), u"Replace"_qs);
            Table = table;
        };
        OnRunPage = [&](QWidget &run) {
            ExpectRunInto(run, table);
            QTest::mouseClick(Find<QPushButton>(run, "btnSaveConfig"), Qt::LeftButton);
        };
        Import(Browsed);
        ExpectOnlyFilled(table);
        // Stored as the catalog's exact name.
        EXPECT_EQ(TIniFile(SessionFile).ReadString(u"Load"_qs, u"DestTable"_qs, QString()),
                  DelimitedName(table));
        sessions << SessionFile;
    }
    OnRunPage = nullptr;
    for (int i = 0; i < Tables.size(); ++i) {
        SCOPED_TRACE("session of [" + Tables[i].toStdString() + ']');
        MarkTables();
        OpenAndRun(sessions[i], Tables[i]);
        ExpectOnlyFilled(Tables[i]);
    }
}

// NULL-if texts that hold the field list's separators, typed into the field map: the session
// saved from the run page keeps them exactly, so opened again it loads ("N/A|-" broke the list)
// and takes as NULL only the value named ("new*x" read back as "new" would empty every "new").
TEST_F(ImportIntoLookalikeTablesRig, NullIfTextsHoldingSeparatorsSurviveTheSession)
{
    LogOn();
    MarkTables();
    const QString table = u"T"_qs;
    SessionFile = Dir.filePath(u"nullif.xif"_qs);
    ChooseTable = [&](QWidget &dest) {
        Type(*Find<QComboBox>(dest, "cbbDestSchema"), Schema);
        Arrow(*Find<QComboBox>(dest, "cbbDestTable"), table);
        Type(*Find<QComboBox>(dest, "cbbLoadType"), u"Replace"_qs);
        TypeNullIf(dest, u"status"_qs, u"new*x"_qs);
        TypeNullIf(dest, u"customer.city"_qs, u"N/A|-"_qs);
        TypeNullIf(dest, u"lines.line.sku"_qs, u"A-100"_qs);
        Table = table;
    };
    OnRunPage = [&](QWidget &run) {
        QTest::mouseClick(Find<QPushButton>(run, "btnSaveConfig"), Qt::LeftButton);
    };
    Import(Browsed);
    // The file's rows with the SKU A-100 as NULL, nothing else.
    QStringList expected;
    for (QString row : FileRows())
        expected << row.replace(u" A-100 "_qs, u"  "_qs);
    expected.sort();
    EXPECT_EQ(Rows(Qualified(table)), expected);

    OnRunPage = nullptr;
    MarkTables();
    OpenAndRun(SessionFile, table);
    EXPECT_EQ(Rows(Qualified(table)), expected);
}

} // namespace
} // namespace tolvane
