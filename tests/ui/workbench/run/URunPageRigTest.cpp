// A whole run through the run page against the database rig: a small session imported with
// its lines in the memo, a larger one stopped half way from the page's Stop button, and runs
// with rejected rows and with a failed item, of which only the latter opens the exception
// report. Skips without the rig's environment.
#include "ui/workbench/run/UOutputDlg.h"

#include "QStringPrinter.h"
#include "RigLogon.h"
#include "core/app/UTolvane2.h"
#include "core/base/ULog.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/USqlExecutor.h"
#include "core/model/UConvertMiscOptions.h"
#include "core/model/UConvertSession.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniQuery.h"
#include "platform/UFileIO.h"
#include "ui/workbench/run/UConvertExecuteUIPackages.h"
#include "ui/workbench/run/data/UConvertSessionExecuteController.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Records "<r><rec id="1"><name>n1</name></rec>...</r>"; a non-empty bad id replaces that of
// the rows in the list.
QByteArray RecordsXml(int count, const QList<int> &badRows = {})
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<r>\n";
    for (int i = 1; i <= count; ++i) {
        const QByteArray id = badRows.contains(i) ? "x" + QByteArray::number(i) : QByteArray::number(i);
        xml += "<rec id=\"" + id + "\"><name>n" + QByteArray::number(i) + "</name></rec>\n";
    }
    return xml + "</r>\n";
}

// The application object logged on to the rig and a table of this process's own.
class RigApp : public testing::Test
{
protected:
    void SetUp() override
    {
        FApp = &TTolvane2::Instance();
        if (!ConnectToRig(FApp->TargetDBFactory()->GetConnection()))
            GTEST_SKIP() << RigAbsent;
        FTable = QStringLiteral("RUN_PAGE_%1").arg(QCoreApplication::applicationPid());
        Sql(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(FTable));
        Sql(QStringLiteral("CREATE TABLE \"%1\" (\"ID\" INTEGER, \"NAME\" VARCHAR(40))").arg(FTable));
    }
    void TearDown() override
    {
        if (!FApp)
            return;
        if (FApp->TargetDBFactory()->GetConnection().Connected())
            Sql(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(FTable));
        FSession.reset();
        TApp::FreeInstance();
        QGuiApplication::setApplicationDisplayName(QString());
    }
    void Sql(const QString &sql) { FApp->TargetDBFactory()->GetSqlExecutor().ExecuteSql(sql); }
    qint64 Count()
    {
        TUniQuery query;
        query.SetConnection(&FApp->TargetDBFactory()->GetConnection());
        query.SQL().SetText(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(FTable));
        query.Open();
        return query.Fields()[0]->GetAsString().toLongLong();
    }
    void Load(const QString &sessionFile)
    {
        auto session = FApp->SessionObjectFactory()->NewSession(sessionFile);
        FSession.reset(dynamic_cast<TConvertSession *>(session.release()));
        ASSERT_TRUE(FSession);
    }

    TDBConvertApp *FApp = nullptr;
    QString FTable;
    QTemporaryDir FDir;
    std::unique_ptr<TConvertSession> FSession;
};

// The run page with its package and execute controller as the wizard binds them.
class RunPageRig : public RigApp
{
protected:
    void SetUp() override
    {
        RigApp::SetUp();
        if (IsSkipped())
            return;
        FPackage.Bind(&FPage);
        FPage.OnStop = [this](QObject *) { FController.Stop(); };
        FPage.show();
    }

    // Loads a session of the XML into the table and binds the controller to it and the page.
    void LoadSession(const QByteArray &xml)
    {
        const QString xmlFile = FDir.filePath(QStringLiteral("in.xml"));
        WriteFileBytes(xmlFile, xml, TFileWrite::Replace);
        const QString sessionFile = FDir.filePath(QStringLiteral("run.xif"));
        WriteFileBytes(sessionFile,
                       "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\n"
                       "SourceFile=" + xmlFile.toUtf8() + "\nDataItem=<r>|<rec>\n"
                       "DestSchema=\nDestTable=" + FTable.toUtf8() + "\nLoadType=0\n"
                       "DestFields=ID*INTEGER**|NAME*VARCHAR(40)**\nErrorsToAllow=0\n",
                       TFileWrite::Replace);
        Load(sessionFile);
        FController.SetSession(FSession.get());
        FController.Init(&FPackage);
    }
    // The wizard's run: the page running, the controller's run, the page finished.
    bool Run()
    {
        FPage.SetRunningState();
        const bool result = FController.Run();
        FPage.SetFinishedState();
        return result;
    }
    QStringList MemoLines() const
    {
        return FPage.findChild<QPlainTextEdit *>(QStringLiteral("memOutput"))
            ->toPlainText()
            .split(u'\n');
    }
    QProgressBar &Bar() const { return *FPage.findChild<QProgressBar *>(QStringLiteral("pbConvert")); }

    TOutputDlg FPage;
    TFormSingleExecuteUIPackage FPackage;
    TConvertSessionExecuteController FController;
};

TEST_F(RunPageRig, ASmallSessionRunsThroughThePage)
{
    LoadSession(RecordsXml(3));
    EXPECT_TRUE(Run());
    EXPECT_EQ(Count(), 3);
    const QStringList lines = MemoLines();
    EXPECT_EQ(lines.value(0), QStringLiteral("Converting..."));
    EXPECT_EQ(lines.value(1), QStringLiteral("Start Convert"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Total Convert Records: 3"))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("End Convert"));
    EXPECT_EQ(Bar().value(), Bar().maximum());
    EXPECT_EQ(Bar().maximum(), 3);
    EXPECT_EQ(FPage.findChild<QLabel *>(QStringLiteral("lblPercent"))->text(), QStringLiteral("100 %"));
    EXPECT_TRUE(FPage.findChild<QLabel *>(QStringLiteral("lblNotify"))->text().isEmpty());
    EXPECT_TRUE(FPage.findChild<QPushButton *>(QStringLiteral("btnClose"))->isEnabled());
    EXPECT_FALSE(FPage.findChild<QPushButton *>(QStringLiteral("btnStop"))->isEnabled());

    // A second run starts from a clean page.
    EXPECT_TRUE(Run());
    EXPECT_EQ(Count(), 6);
    EXPECT_EQ(MemoLines().value(0), QStringLiteral("Converting..."));
    EXPECT_EQ(MemoLines().count(QStringLiteral("Start Convert")), 1);
}

// A run takes the table as it is when the run starts: altered after its session was opened (in
// the SQL window, the session waiting at its summary), NAME takes the texts its new type takes,
// which as the number column it was it would refuse.
TEST_F(RunPageRig, ARunTakesTheTableAsAlteredAfterItsSessionWasOpened)
{
    const QString alter = QStringLiteral("ALTER TABLE \"%1\" ALTER COLUMN \"NAME\" TYPE %2");
    Sql(alter.arg(FTable, QStringLiteral("INTEGER USING NULL")));
    LoadSession(RecordsXml(3));
    Sql(alter.arg(FTable, QStringLiteral("VARCHAR(40)")));
    EXPECT_TRUE(Run());
    TUniQuery query;
    query.SetConnection(&FApp->TargetDBFactory()->GetConnection());
    query.SQL().SetText(
        QStringLiteral("SELECT \"NAME\" FROM \"%1\" ORDER BY \"ID\"").arg(FTable));
    query.Open();
    QStringList names;
    for (; !query.Eof(); query.Next())
        names << query.Fields()[0]->GetAsString();
    EXPECT_EQ(names, QStringList({"n1", "n2", "n3"})) << MemoLines().join(u'\n').toStdString();
}

// A log file that is the source XML, named another way, is refused before a line is written to
// it: the XML stays as it was and nothing is imported.
TEST_F(RunPageRig, ALogFileThatIsTheSourceIsRefusedBeforeItIsWritten)
{
    const QByteArray xml = RecordsXml(3);
    LoadSession(xml);
    FSession->MiscOptions().LogFile = FDir.path() + QStringLiteral("/./in.xml");
    EXPECT_FALSE(Run());
    EXPECT_EQ(ReadFileBytes(FDir.filePath(QStringLiteral("in.xml"))), xml);
    EXPECT_EQ(MemoLines().value(0), QStringLiteral("Log File can not set to Source Data File."));
    EXPECT_EQ(Count(), 0);
}

TEST_F(RunPageRig, StopFromThePageEndsTheRunAfterItsRow)
{
    constexpr int rows = 3000;
    LoadSession(RecordsXml(rows));
    // The user presses Stop once a tenth is done; the click waits in the queue until the
    // row loop serves the event loop.
    bool pressed = false;
    QObject::connect(&Bar(), &QProgressBar::valueChanged, &FPage, [&](int value) {
        if (pressed || value < rows / 10)
            return;
        pressed = true;
        QMetaObject::invokeMethod(FPage.findChild<QPushButton *>(QStringLiteral("btnStop")),
                                  "click", Qt::QueuedConnection);
    });
    EXPECT_TRUE(Run());
    ASSERT_TRUE(pressed);
    const qint64 imported = Count();
    EXPECT_GE(imported, rows / 10);
    EXPECT_LT(imported, rows);
    EXPECT_EQ(MemoLines().count(QStringLiteral("Stopped")), 2)
        << "once from the executor, once from the page";
    EXPECT_TRUE(MemoLines().contains(QStringLiteral("Total Convert Records: %1").arg(imported)));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Tolvane2Convert Stop"));
    EXPECT_TRUE(FPage.RunController().CanClose());
}

// Rows the database refused are shown on the page and in the log, and their errors open the
// exception report, as does an error that ended the item, here a table dropped since the
// session was made.
TEST_F(RunPageRig, RejectedRowsAndAFailedItemOpenTheExceptionReport)
{
    QStringList reports;
    TExceptionStat::InitErrorLog();
    TExceptionStat::SetReportHandler([&](const QString &message) { reports.append(message); });
    const auto restore = qScopeGuard([] {
        TExceptionStat::SetReportHandler(nullptr);
        TExceptionStat::FreeErrorLog();
    });
    LoadSession(RecordsXml(5, {2, 4}));
    EXPECT_TRUE(Run());
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(reports, QStringList{QStringLiteral("Convert Has Exception.")});
    EXPECT_FALSE(TExceptionStat::HasErrors()) << "the next run reports its own errors only";
    reports.clear();
    // Every record was read: the bar is full, and the bad file's notice names the record the
    // item ended on.
    EXPECT_EQ(Bar().maximum(), 5);
    EXPECT_EQ(Bar().value(), 5);
    EXPECT_EQ(FPage.findChild<QLabel *>(QStringLiteral("lblPercent"))->text(), QStringLiteral("100 %"));
    const QStringList lines = MemoLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("On record index 5, Please see the Bad File: ")
                               + FDir.filePath(QStringLiteral("in_bad.txt")) + u'.'))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(FPage.findChild<QLabel *>(QStringLiteral("lblNotify"))
                    ->text()
                    .startsWith(QStringLiteral("Error, please see log.")));

    Sql(QStringLiteral("DROP TABLE \"%1\"").arg(FTable));
    Run();
    EXPECT_EQ(reports, QStringList{QStringLiteral("Convert Has Exception.")});
    EXPECT_TRUE(MemoLines().contains(QStringLiteral("Convert Failed"))) << MemoLines().join(u'\n').toStdString();
}

TEST_F(RunPageRig, AFailedLogonCheckLeavesThePageAlone)
{
    LoadSession(RecordsXml(3));
    FController.CheckLogons = [] { return false; };
    EXPECT_FALSE(Run());
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(MemoLines(), QStringList{QString()});
}

using SetRunPageRig = RigApp;

TEST_F(SetRunPageRig, TheSecondDisplayCountsTheFilesThatDidNotFail)
{
    const QString folder = FDir.filePath(QStringLiteral("set"));
    QDir().mkpath(folder);
    WriteFileBytes(folder + QStringLiteral("/f1.xml"), RecordsXml(3), TFileWrite::Replace);
    WriteFileBytes(folder + QStringLiteral("/f2.xml"), "<r><rec id=", TFileWrite::Replace);
    WriteFileBytes(folder + QStringLiteral("/f3.xml"), RecordsXml(2), TFileWrite::Replace);
    const QString sessionFile = FDir.filePath(QStringLiteral("run.xin"));
    WriteFileBytes(sessionFile,
                   "[Load]\nConvertType=XmlSetToTable\nSourceType=XmlSet\nDestType=Table\n"
                   "DataFolder=" + folder.toUtf8() + "\nFilter=*.xml\nDataItem=<r>|<rec>\n"
                   "DestSchema=\nDestTable=" + FTable.toUtf8() + "\nLoadType=0\n"
                   "DestFields=ID*INTEGER**|NAME*VARCHAR(40)**\nErrorsToAllow=0\n",
                   TFileWrite::Replace);
    Load(sessionFile);

    TOutputAllDlg page;
    TFormNItemConvertExecuteUIPackage package;
    package.Bind(&page);
    TNItemConvertSessionExecuteController controller;
    controller.SetSession(FSession.get());
    controller.Init(&package);
    page.show();
    page.SetRunningState();
    EXPECT_TRUE(controller.Run());
    page.SetFinishedState();

    auto *batch = page.findChild<QProgressBar *>(QStringLiteral("pbBatch"));
    EXPECT_EQ(batch->maximum(), 3);
    EXPECT_EQ(batch->value(), 2);
    const QString message = page.findChild<QLabel *>(QStringLiteral("lblBatchMessage"))->text();
    EXPECT_TRUE(message.startsWith(QStringLiteral("2 files / 3 files    Elapsed: ")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("    Total Records: 5"))) << message.toStdString();
    const QString memo = page.findChild<QPlainTextEdit *>(QStringLiteral("memOutput"))->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("Failed (partly) 1 files"))) << memo.toStdString();
    EXPECT_EQ(Count(), 5);
}

} // namespace
