// The import wizards with their real pages against the database rig, driven through the pages'
// controls as a user would: the bundled orders example through every page of the 1-to-1 wizard
// with each load type, a session saved from the run page and opened again at its summary, and
// an N-to-1 import of a folder of two files. Skips without the rig's environment.
#include "QStringPrinter.h"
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

using namespace tolvane;

namespace {

const QString ExampleXml = QStringLiteral(TOLVANE_SOURCE_DIR "/examples/orders.xml");

// The application logged on to the rig, every page class known, and a table of this process's
// own shaped like the example's.
class WizardChainRig : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("TOLVANE_RIG_DATABASE").isEmpty() ||
            qEnvironmentVariable("TOLVANE_CLI_LIBRARY").isEmpty())
            GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
        FApp = &TTolvane2::Instance();
        TUniConnection &connection = FApp->TargetDBFactory()->GetConnection();
        connection.LoginPrompt = false;
        connection.SetServer(qEnvironmentVariable("TOLVANE_RIG_SERVER"));
        connection.SetPort(qEnvironmentVariable("TOLVANE_RIG_PORT").toInt());
        connection.SetDatabase(qEnvironmentVariable("TOLVANE_RIG_DATABASE"));
        connection.SetUsername(qEnvironmentVariable("TOLVANE_RIG_USER"));
        connection.SetPassword(qEnvironmentVariable("TOLVANE_RIG_PASSWORD"));
        connection.Connect();
        KeepPageClasses();
        // A schema without letters, so that the rig's catalog and the program's quoted
        // statements both find it.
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
        TUniQuery query;
        query.SetConnection(&FApp->TargetDBFactory()->GetConnection());
        query.SQL().SetText(QStringLiteral("SELECT \"LINE_ID\", \"ORDER_ID\", \"STATUS\", "
                                           "\"CUSTOMER\", \"CITY\", \"ORDERED\", \"SKU\", \"QTY\", "
                                           "\"PRICE_CENTS\" FROM %1 ORDER BY \"LINE_ID\"")
                                .arg(FTable));
        query.Open();
        QStringList rows;
        for (; !query.Eof(); query.Next()) {
            QStringList values;
            for (int i = 0; i < 9; ++i)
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
    // Pastes the text into the edit, as a user would a file name (typed, each keystroke would
    // open the file so far).
    static void Paste(QLineEdit &edit, const QString &text)
    {
        QApplication::clipboard()->setText(text);
        edit.setFocus();
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.text(), text);
    }
    static void Choose(QComboBox &combo, const QString &text)
    {
        const int index = combo.findText(text);
        ASSERT_GE(index, 0) << text.toStdString() << " in " << combo.objectName().toStdString();
        combo.setFocus();
        combo.setCurrentIndex(index);
        emit combo.activated(index);
    }
    // The record path chosen in the tree: each name of the path expanded in turn.
    static void ChooseNode(QTreeView &tree, const QStringList &path)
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
    void ImportTheExample(int loadType, bool shoot)
    {
        NewWizard<T1To1Wizard>("XmlToTable");
        Page(0).show();
        FillSourcePage(0, ExampleXml);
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
    void FillDestPage(int page, int loadType)
    {
        Choose(Control<QComboBox>(page, "cbbDestSchema"), FSchema);
        Choose(Control<QComboBox>(page, "cbbDestTable"), QStringLiteral("ORDER_LINES"));
        Control<QComboBox>(page, "cbbLoadType").setCurrentIndex(loadType);
        emit Control<QComboBox>(page, "cbbLoadType").activated(loadType);
        if (loadType >= 2)
            Choose(Control<QComboBox>(page, "cbbUpdateKey"), QStringLiteral("LINE_ID"));
    }

    test::TScriptedPrompterScope FPrompter;
    TDBConvertApp *FApp = nullptr;
    QString FSchema;
    // Qualified and quoted.
    QString FTable;
    QTemporaryDir FDir;
    TWizardPageFactory FPages;
    std::unique_ptr<TConvertWizard> FWizard;
};

const QStringList ExampleRows = {
    QStringLiteral("1 1001 new Ann Lee Oslo 2024-03-05 A-100 2 950"),
    QStringLiteral("2 1001 new Ann Lee Oslo 2024-03-05 B-200 1 12000"),
    QStringLiteral("3 1002 shipped Bj\u00f8rn Dahl Troms\u00f8 2024-03-07 C-300 10 125"),
    QStringLiteral("4 1003 new Chen Wu Bergen 2024-03-11 A-100 1 950"),
    QStringLiteral("5 1003 new Chen Wu Bergen 2024-03-11 D-400 3 4200"),
    QStringLiteral("6 1003 new Chen Wu Bergen 2024-03-11 B-200 2 11850")};

// The example through every page: source file, record path, table, load type, field map,
// summary and run; the rows in the table as the load type leaves them.
TEST_F(WizardChainRig, TheExampleThroughEveryPageWithEachLoadType)
{
    const struct
    {
        const char *loadType;
        int index;
        QStringList before;
        QStringList after;
    } cases[] = {
        {"Append", 0, {}, ExampleRows},
        {"Replace", 1, {QStringLiteral("99 1 x")}, ExampleRows},
        {"Update", 2, {QStringLiteral("3 1 x")}, {QStringLiteral("3 1002 shipped Bj\u00f8rn Dahl Troms\u00f8 2024-03-07 C-300 10 125")}},
        {"Upsert", 3, {QStringLiteral("3 1 x")}, ExampleRows},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.loadType);
        Sql(QStringLiteral("DELETE FROM %1").arg(FTable));
        for (const QString &row : c.before) {
            const QStringList v = row.split(u' ');
            Sql(QStringLiteral("INSERT INTO %1 (\"LINE_ID\", \"ORDER_ID\", \"STATUS\") "
                               "VALUES (%2, %3, '%4')")
                    .arg(FTable, v[0], v[1], v[2]));
        }
        ImportTheExample(c.index, c.index == 0);
        EXPECT_EQ(Rows(), c.after);
        FWizard.reset();
    }
}

// The session saved from the run page opens again at its summary with every page filled from
// the file: Back shows its table and load type, and Next from there imports again.
TEST_F(WizardChainRig, ASessionSavedFromTheRunPageOpensAtItsSummary)
{
    ImportTheExample(3, false);
    const QString file = FDir.filePath(QStringLiteral("orders.xif"));
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        Paste(*dialog.findChild<QLineEdit *>(QStringLiteral("edtSessionFile")), file);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
        return dialog.result();
    };
    QTest::mouseClick(&Control<QPushButton>(3, "btnSaveConfig"), Qt::LeftButton);
    ASSERT_TRUE(QFileInfo::exists(file));
    FWizard.reset();
    Sql(QStringLiteral("DELETE FROM %1").arg(FTable));

    NewWizard<T1To1Wizard>("XmlToTable");
    bool walked = false;
    // Once the summary shows in its modal loop (loading serves the event loop before that).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!Page(2).isVisible() || walked)
            return;
        walked = true;
        poll.stop();
        ExpectShown(2);
        EXPECT_EQ(Control<QPlainTextEdit>(2, "memSummary").toPlainText(),
                  FWizard->Session().GetDescription().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QTest::mouseClick(&Control<QPushButton>(2, "btnBack"), Qt::LeftButton);
        ExpectShown(1);
        EXPECT_EQ(Control<QComboBox>(1, "cbbDestTable").currentText(), QStringLiteral("ORDER_LINES"));
        EXPECT_EQ(Control<QComboBox>(1, "cbbLoadType").currentIndex(), 3);
        EXPECT_EQ(Control<QComboBox>(1, "cbbUpdateKey").currentText(), QStringLiteral("LINE_ID"));
        Next(1);
        Next(2);
        ExpectShown(3);
        EXPECT_EQ(Rows(), ExampleRows);
        FPrompter->Answers = {mrNo};
        QTest::mouseClick(&Control<QPushButton>(3, "btnClose"), Qt::LeftButton);
    });
    poll.start(0);
    FWizard->LoadSessionFile(file);
    EXPECT_TRUE(walked);
    for (int i = 0; i < int(FWizard->Pages().size()); ++i)
        EXPECT_FALSE(Page(i).isVisible()) << "page " << i;
}

// The orders of the example in two files of a folder, imported into the one table by the
// N-to-1 wizard: the folder, the first file's record path, the table, the summary and the run.
// "new table" on the destination page proposes a table from the source's columns; the one
// created is listed and chosen.
TEST_F(WizardChainRig, NewTableCreatesATableFromTheSourceAndChoosesIt)
{
    NewWizard<T1To1Wizard>("XmlToTable");
    Page(0).show();
    FillSourcePage(0, ExampleXml);
    Next(0);
    ASSERT_EQ(FPrompter->Messages, QStringList());
    Choose(Control<QComboBox>(1, "cbbDestSchema"), FSchema);
    QStringList shown;
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        shown << QString::fromLatin1(dialog.metaObject()->className());
        if (qobject_cast<TCreateTableDlg *>(&dialog)) {
            dialog.show();
            auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("edtTableName"));
            name->setText(QStringLiteral("NEW_LINES"));
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
            return dialog.result();
        }
        if (auto *message = dialog.findChild<QLabel *>(QStringLiteral("txtMessage")))
            shown << message->text();
        return int(mrOk); // the "Table created." message form
    };
    QTest::mouseClick(&Control<QToolButton>(1, "btnNewTable"), Qt::LeftButton);
    EXPECT_EQ(shown, QStringList({QStringLiteral("tolvane::TCreateTableDlg"),
                                  QStringLiteral("tolvane::TSqlMessageForm"),
                                  QStringLiteral("Table created.")}));
    EXPECT_EQ(FPrompter->Messages, QStringList());
    EXPECT_EQ(Control<QComboBox>(1, "cbbDestTable").currentText(), QStringLiteral("NEW_LINES"));
    TUniQuery query;
    query.SetConnection(&FApp->TargetDBFactory()->GetConnection());
    query.SQL().SetText(QStringLiteral("SELECT * FROM \"%1\".\"NEW_LINES\"").arg(FSchema));
    ASSERT_NO_THROW(query.Open()) << "the table is in the page's schema";
    EXPECT_GT(query.Fields().Count(), 5) << "a column per field of the source";
}

TEST_F(WizardChainRig, TheFilesOfAFolderIntoOneTable)
{
    const QString xml = QString::fromUtf8(ReadFileBytes(ExampleXml));
    const qsizetype first = xml.indexOf(QStringLiteral("  <order id=\"1001\""));
    const qsizetype third = xml.indexOf(QStringLiteral("  <order id=\"1003\""));
    ASSERT_TRUE(first > 0 && third > first);
    const QString folder = FDir.filePath(QStringLiteral("in"));
    QDir().mkpath(folder);
    WriteFileBytes(folder + QStringLiteral("/a.xml"), (xml.left(third) + QStringLiteral("</orders>\n")).toUtf8(),
                   TFileWrite::Replace);
    WriteFileBytes(folder + QStringLiteral("/b.xml"), (xml.left(first) + xml.mid(third)).toUtf8(),
                   TFileWrite::Replace);

    NewWizard<TNTo1Wizard>("XmlSetToTable");
    ASSERT_EQ(FWizard->Pages().size(), 5u);
    Page(0).show();
    Paste(Control<QLineEdit>(0, "edtDataFolder"), folder);
    Choose(Control<QComboBox>(0, "cbbFilter"), QStringLiteral("*.xml"));
    Shoot(0, "SourceSet");
    Next(0);
    ASSERT_EQ(FPrompter->Messages, QStringList());
    ExpectShown(1);
    EXPECT_FALSE(Control<QLineEdit>(1, "edtDataFile").isEnabled());
    FillSourcePage(1, QString());
    Shoot(1, "SourceFirst");
    Next(1);
    ASSERT_EQ(FPrompter->Messages, QStringList());
    ExpectShown(2);
    FillDestPage(2, 0);
    Next(2);
    ASSERT_EQ(FPrompter->Messages, QStringList());
    ExpectShown(3);
    Next(3);
    ExpectShown(4);
    Shoot(4, "ConvertAll");
    EXPECT_EQ(Rows(), ExampleRows);
}

// A URL session starts at the URL page, before the source page, whose Back then shows.
TEST_F(WizardChainRig, AUrlSessionStartsAtItsUrlPage)
{
    auto options = TConvertTypeOptions::CreateFromType(QStringLiteral("XmlToTable"));
    options->SetSourceStoreType(QStringLiteral("Url"));
    FWizard = TConvertWizard::Create<T1To1Wizard>(FPages, TSessionWindowFactory::Global(),
                                                  std::move(options));
    ASSERT_EQ(FWizard->Pages().size(), 5u);
    Page(0).show();
    EXPECT_EQ(Page(0).windowTitle(), QStringLiteral("Url"));
    EXPECT_FALSE(Control<QPushButton>(0, "btnBack").isVisibleTo(&Page(0)));
    EXPECT_TRUE(Control<QPushButton>(1, "btnBack").isVisibleTo(&Page(1)));
    Paste(Control<QLineEdit>(0, "edtUrl"), QStringLiteral("http://127.0.0.1:9/orders.xml"));
    Shoot(0, "Url");
}

// A download that fails behind the URL page's Next is reported, and the page stays (the error
// does not unwind through the dispatch of the click, which leaked Qt's event).
TEST_F(WizardChainRig, AFailedDownloadKeepsTheUrlPage)
{
    auto options = TConvertTypeOptions::CreateFromType(QStringLiteral("XmlToTable"));
    options->SetSourceStoreType(QStringLiteral("Url"));
    FWizard = TConvertWizard::Create<T1To1Wizard>(FPages, TSessionWindowFactory::Global(),
                                                  std::move(options));
    QStringList reported;
    const TExceptionHandler previous = SetExceptionHandler(
        [&](const std::exception &error) { reported << QString::fromUtf8(error.what()); });
    Page(0).show();
    Paste(Control<QLineEdit>(0, "edtUrl"), QStringLiteral("http://127.0.0.1:9/orders.xml"));
    // A part of an earlier download is there: Next fetches it again, which fails.
    const QString saveTo = FDir.filePath(QStringLiteral("orders.xml"));
    WriteFileBytes(saveTo, "<orders>", TFileWrite::Replace);
    Paste(Control<QLineEdit>(0, "edtSaveToFileName"), saveTo);
    Next(0);
    SetExceptionHandler(previous);
    EXPECT_EQ(reported.size(), 1) << reported.join(u'|').toStdString();
    ExpectShown(0);
}

} // namespace

