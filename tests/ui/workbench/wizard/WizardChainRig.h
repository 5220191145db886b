#pragma once
// The import wizards with their real pages against the database rig: the application logged on,
// every page class known, a table of this process's own shaped like the bundled orders example,
// and the steps a user takes through the pages' controls.
#include "QStringPrinter.h"
#include "RigLogon.h"
#include "UiTestSupport.h"
#include "tests/support/ScriptedPrompter.h"
#include "core/app/UTolvane2.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/USqlExecutor.h"
#include "core/model/UConvertSession.h"
#include "core/model/UConvertTypeOptions.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniQuery.h"
#include "platform/UFileIO.h"
#include "platform/UGuard.h"
#include "ui/workbench/pages/UPageClasses.h"
#include "tests/ui/workbench/dest/FieldMapSteps.h"
#include "ui/workbench/pages/wizard/UWizardPageFactory.h"
#include "ui/workbench/pages/wizard/data/U1To1Wizard.h"
#include "ui/workbench/pages/wizard/data/UNTo1Wizard.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"
#include "ui/workbench/pages/wizard/data/UWizardPage.h"
#include "ui/workbench/tables/UCreateTableDlg.h"
#include "ui/workbench/tables/USqlMessageForm.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace tolvane::test {

inline const QString ExampleXml = QStringLiteral(TOLVANE_SOURCE_DIR "/examples/orders.xml");

// Pastes the text into the edit, as a user would a file name (typed, each keystroke would
// open the file so far).
inline void Paste(QLineEdit &edit, const QString &text)
{
    QApplication::clipboard()->setText(text);
    edit.setFocus();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), text);
}

// The record path chosen in the tree: each name of the path expanded in turn.
inline void ChooseNode(QTreeView &tree, const QStringList &path)
{
    QModelIndex node;
    for (const QString &name : path) {
        QAbstractItemModel &model = *tree.model();
        if (model.canFetchMore(node))
            model.fetchMore(node);
        QModelIndex found;
        for (int row = 0; row < model.rowCount(node); ++row)
            if (model.index(row, 0, node).data().toString().contains(name))
                found = model.index(row, 0, node);
        ASSERT_TRUE(found.isValid()) << name.toStdString();
        tree.expand(found);
        node = found;
    }
    tree.scrollTo(node);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(node).center());
    EXPECT_EQ(tree.currentIndex(), node);
}

// The example's source columns with the table field each goes to in its table ORDER_LINES.
inline const QStringList ExampleMap = {
    QStringLiteral("id=ORDER_ID"),            QStringLiteral("status=STATUS"),
    QStringLiteral("customer.name=CUSTOMER"), QStringLiteral("customer.city=CITY"),
    QStringLiteral("ordered=ORDERED"),        QStringLiteral("lines.line.id=LINE_ID"),
    QStringLiteral("lines.line.sku=SKU"),     QStringLiteral("lines.line.qty=QTY"),
    QStringLiteral("lines.line.cents=PRICE_CENTS")};

// The map with the column's row not ticked.
inline QStringList Unticked(QStringList map, const QString &column)
{
    for (QString &line : map)
        if (line.startsWith(column + u'='))
            line = column + QStringLiteral("=-");
    return map;
}

// The application logged on to the rig, every page class known, and a table of this process's
// own shaped like the example's.
class WizardChainRig : public testing::Test
{
protected:
    void SetUp() override
    {
        FApp = &TTolvane2::Instance();
        if (!ConnectToRig(FApp->TargetDBFactory()->GetConnection()))
            GTEST_SKIP() << RigAbsent;
        KeepPageClasses();
        // A schema of the test's own: CTest runs the tests in parallel processes.
        FSchema = QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
        Sql(QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(FSchema));
        Sql(QStringLiteral("CREATE SCHEMA \"%1\"").arg(FSchema));
        FTable = QStringLiteral("\"%1\".\"ORDER_LINES\"").arg(FSchema);
        Sql(QStringLiteral("CREATE TABLE %1 (\"ORDER_ID\" INTEGER NOT NULL, \"STATUS\" "
                           "VARCHAR(10), \"CUSTOMER\" VARCHAR(40), \"CITY\" VARCHAR(40), "
                           "\"ORDERED\" DATE, \"LINE_ID\" INTEGER NOT NULL PRIMARY KEY, \"SKU\" "
                           "VARCHAR(10), \"QTY\" INTEGER, \"PRICE_CENTS\" INTEGER)")
                .arg(FTable));
    }
    void TearDown() override
    {
        FWizard.reset();
        if (!FApp)
            return;
        if (FApp->TargetDBFactory()->GetConnection().Connected())
            Sql(QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(FSchema));
        TApp::FreeInstance();
    }
    void Sql(const QString &sql) { FApp->TargetDBFactory()->GetSqlExecutor().ExecuteSql(sql); }
    // Each row as "LINE_ID ORDER_ID STATUS CUSTOMER CITY ORDERED SKU QTY PRICE_CENTS".
    QStringList Rows()
    {
        return Rows(QStringLiteral("SELECT \"LINE_ID\", \"ORDER_ID\", \"STATUS\", \"CUSTOMER\", "
                                   "\"CITY\", \"ORDERED\", \"SKU\", \"QTY\", \"PRICE_CENTS\" "
                                   "FROM %1 ORDER BY \"LINE_ID\"")
                        .arg(FTable));
    }
    // Each row the query answers, its values joined by blanks.
    QStringList Rows(const QString &select)
    {
        TUniQuery query;
        query.SetConnection(&FApp->TargetDBFactory()->GetConnection());
        query.SQL().SetText(select);
        query.Open();
        QStringList rows;
        for (; !query.Eof(); query.Next()) {
            QStringList values;
            for (int i = 0; i < query.Fields().Count(); ++i)
                values << query.Fields()[i]->GetAsString();
            rows << values.join(u' ');
        }
        return rows;
    }

    template <class TWizard> void NewWizard(const char *convertType)
    {
        FWizard = TConvertWizard::Create<TWizard>(
            FPages, TSessionWindowFactory::Global(),
            TConvertTypeOptions::CreateFromType(QLatin1String(convertType)));
    }
    QWidget &Page(int index) const { return *qobject_cast<QWidget *>(FWizard->Pages()[index]->Form()); }
    template <class T> T &Control(int page, const char *name) const
    {
        T *control = Page(page).findChild<T *>(QLatin1String(name));
        if (!control)
            throw std::runtime_error(std::string("no control ") + name);
        return *control;
    }
    // The page is the one the user sees.
    void ExpectShown(int page) const
    {
        for (int i = 0; i < int(FWizard->Pages().size()); ++i)
            EXPECT_EQ(Page(i).isVisible(), i == page) << "page " << i;
    }
    void Next(int page) { QTest::mouseClick(&Control<QPushButton>(page, "btnNext"), Qt::LeftButton); }
    void Shoot(int page, const char *step)
    {
        QTest::qWait(0);
        test::SaveArtifact(Page(page), QStringLiteral("Wizard-%1").arg(QLatin1String(step)));
    }
    static void Choose(QComboBox &combo, const QString &text)
    {
        const int index = combo.findText(text);
        ASSERT_GE(index, 0) << text.toStdString() << " in " << combo.objectName().toStdString();
        combo.setFocus();
        combo.setCurrentIndex(index);
        emit combo.activated(index);
    }
    // The source page of the example: its file, the order records with their lines.
    void FillSourcePage(int page, const QString &file)
    {
        if (!file.isEmpty())
            Paste(Control<QLineEdit>(page, "edtDataFile"), file);
        ChooseNode(Control<QTreeView>(page, "tvNodes"), {QStringLiteral("orders"), QStringLiteral("order")});
        Choose(Control<QComboBox>(page, "cbbSubLevel"), QStringLiteral("2"));
        Choose(Control<QComboBox>(page, "cbbRecordOn"), QStringLiteral("lines.line"));
    }
    // The example through every page of a new 1-to-1 wizard into the table; the pictures of
    // the pages when asked.
    void ImportTheExample(int loadType, bool shoot, const QString &file = ExampleXml)
    {
        NewWizard<T1To1Wizard>("XmlToTable");
        Page(0).show();
        FillSourcePage(0, file);
        if (shoot)
            Shoot(0, "Source");
        Next(0);
        ASSERT_EQ(FPrompter->Messages, QStringList());
        ExpectShown(1);
        FillDestPage(1, loadType);
        if (shoot)
            Shoot(1, "Target");
        Next(1);
        ASSERT_EQ(FPrompter->Messages, QStringList());
        ExpectShown(2);
        EXPECT_EQ(Control<QPlainTextEdit>(2, "memSummary").toPlainText(),
                  FWizard->Session().GetDescription().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        if (shoot)
            Shoot(2, "Summary");
        Next(2);
        ExpectShown(3);
        if (shoot)
            Shoot(3, "Convert");
        EXPECT_EQ(Control<QProgressBar>(3, "pbConvert").value(), Control<QProgressBar>(3, "pbConvert").maximum());
    }
    // Saves the session through the run page's Save Session.
    void SaveSessionAs(const QString &file)
    {
        FPrompter->OnShowModal = [file](QDialog &dialog) {
            Paste(*dialog.findChild<QLineEdit *>(QStringLiteral("edtSessionFile")), file);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnSave")),
                              Qt::LeftButton);
            return dialog.result();
        };
        QTest::mouseClick(&Control<QPushButton>(3, "btnSaveConfig"), Qt::LeftButton);
        ASSERT_TRUE(QFileInfo::exists(file));
    }
    void FillDestPage(int page, int loadType)
    {
        Choose(Control<QComboBox>(page, "cbbDestSchema"), FSchema);
        Choose(Control<QComboBox>(page, "cbbDestTable"), QStringLiteral("ORDER_LINES"));
        Control<QComboBox>(page, "cbbLoadType").setCurrentIndex(loadType);
        emit Control<QComboBox>(page, "cbbLoadType").activated(loadType);
        if (loadType >= 2)
            Choose(Control<QComboBox>(page, "cbbUpdateKey"), QStringLiteral("LINE_ID"));
    }

    // Opens the session file in a new 1-to-1 wizard; the walk runs once the summary shows in
    // its modal loop (loading serves the event loop before that).
    void OpenAtTheSummary(const QString &file, const std::function<void()> &walk)
    {
        NewWizard<T1To1Wizard>("XmlToTable");
        FWizard->Session().SetSessionContext(TSessionContext{true, nullptr}); // as in the window
        bool walked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!Page(2).isVisible() || walked)
                return;
            walked = true;
            poll.stop();
            walk();
        });
        poll.start(0);
        FWizard->LoadSessionFile(file);
        EXPECT_TRUE(walked);
    }
    // Next on the destination page, then on the summary: the run page shows after the run.
    void RunFromTheDestPage(int page)
    {
        Next(page);
        ASSERT_EQ(FPrompter->Messages, QStringList());
        Next(page + 1);
        ExpectShown(page + 2);
    }
    QStringList FieldMap(int page) const { return test::FieldMap(Page(page)); }
    void ToggleInclude(int page, const QString &column) { test::ToggleInclude(Page(page), column); }

    test::TScriptedPrompterScope FPrompter;
    TDBConvertApp *FApp = nullptr;
    QString FSchema;
    // Qualified and quoted.
    QString FTable;
    QTemporaryDir FDir;
    TWizardPageFactory FPages;
    std::unique_ptr<TConvertWizard> FWizard;
};

inline const QStringList ExampleRows = {
    QStringLiteral("1 1001 new Ann Lee Oslo 2024-03-05 A-100 2 950"),
    QStringLiteral("2 1001 new Ann Lee Oslo 2024-03-05 B-200 1 12000"),
    QStringLiteral("3 1002 shipped Bj\u00f8rn Dahl Troms\u00f8 2024-03-07 C-300 10 125"),
    QStringLiteral("4 1003 new Chen Wu Bergen 2024-03-11 A-100 1 950"),
    QStringLiteral("5 1003 new Chen Wu Bergen 2024-03-11 D-400 3 4200"),
    QStringLiteral("6 1003 new Chen Wu Bergen 2024-03-11 B-200 2 11850")};

} // namespace tolvane::test
