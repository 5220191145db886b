// A scheduled import from end to end: the task component installs a task through the cron
// backend, a cron daemon the test starts runs the runner at the next minute, and the runner
// replays a saved session against the database rig without a display. Skips without the rig,
// without cron, or when not run as root (cron reads the users' crontabs from its spool as root).
#include "CliTestSupport.h"

#include "core/app/UBatchOptions.h"
#include "core/db/logon/UPasswordCipher.h"
#include "platform/UDateTime.h"
#include "platform/UFileIO.h"
#include "scheduler/platform/UTaskBackend.h"
#include "scheduler/platform/UTaskStore.h"
#include "scheduler/saTask.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// The cron daemon and the user's crontab may be shared with other test runs on the machine:
// the task's name is this run's own. It holds what cron and the shell read in a command line
// (a backslash before a "%", quotes, "$"): the runner must get it as it is.
QString TaskName()
{
    return QStringLiteral("Rig import a\\%b 'q' \"$HOME\" %1%").arg(::getpid());
}
// Up to a minute to the trigger, then cron's start and the import.
constexpr int WaitForRunSeconds = 150;

struct TToolRun
{
    int ExitCode = -1;
    QByteArray Output;
    QByteArray Errors;
};

TToolRun RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        process.kill();
    process.waitForFinished();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// Writes the current user's crontab through the crontab tool.
void InstallCrontab(const QString &folder, const QByteArray &content)
{
    const QString fileName = folder + QStringLiteral("/crontab.new");
    WriteFileAtomic(fileName, content);
    const TToolRun run = RunTool(QStringLiteral("crontab"), {fileName});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
}

// The batch file as the "Create Batch File" dialog writes it, naming the program instead of
// the running test.
class TTestBatchOptions : public TBatchOptions
{
public:
    void SaveBatchFile() override { WriteBatchFile(); }
};

void WriteBatchFile(const QString &batch, const QString &session, const QString &log)
{
    TTestBatchOptions options;
    options.SessionFileName = session;
    options.LogFileName = log;
    options.BatchFileName = batch;
    options.SaveBatchFile();
    QString script = QString::fromUtf8(ReadFileBytes(batch));
    script.replace(u'\'' + TBatchOptions::GetExeName() + u'\'',
                   QStringLiteral("'" TOLVANE2_EXECUTABLE "'"));
    WriteFileAtomic(batch, script.toUtf8(), 0700);
}

// The start of the next minute that leaves cron time to read the new crontab.
QDateTime NextRunMinute()
{
    const QDateTime now = QDateTime::currentDateTime();
    QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()));
    minute = minute.addSecs(60);
    return now.secsTo(minute) < 15 ? minute.addSecs(60) : minute;
}

class TaskRigTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!RigLogon(FRig))
            GTEST_SKIP() << RigAbsent;
        if (geteuid() != 0)
            GTEST_SKIP() << "cron runs a user's crontab only as root: run the test as root";
        FCron = QStandardPaths::findExecutable(QStringLiteral("cron"));
        if (FCron.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("crontab")).isEmpty())
            GTEST_SKIP() << "cron is not installed (tools/install-deps.sh installs it)";
        ASSERT_TRUE(FDir.isValid());
        FConnection = NewConnection(FRig);
        FConnection->Connect(QString());
        Execute(QStringLiteral("DROP TABLE IF EXISTS \"TASK_ROWS\""));
        Execute(QStringLiteral("CREATE TABLE \"TASK_ROWS\" (\"ID\" INTEGER PRIMARY KEY, "
                               "\"NAME\" VARCHAR(40))"));
    }
    void TearDown() override
    {
        if (FConnection)
            Execute(QStringLiteral("DROP TABLE IF EXISTS \"TASK_ROWS\""));
    }
    void Execute(const QString &sql) { FConnection->ExecuteSQL(sql); }
    QString Path(const QString &name) const { return FDir.filePath(name); }

    QStringList Rows()
    {
        auto recordSet = OpenAsText(*FConnection, QStringLiteral("SELECT \"ID\", \"NAME\" FROM "
                                                                 "\"TASK_ROWS\" ORDER BY \"ID\""));
        recordSet->FetchAllRows();
        QStringList rows;
        for (int r = 0; r < recordSet->GetRecordCount(); ++r)
            rows.append(FieldText(*recordSet, r, 0) + u'|' + FieldText(*recordSet, r, 1));
        return rows;
    }

    // A session of three records into TASK_ROWS with the rig's logon, as the batch-file
    // creator saves it.
    QString WriteSession()
    {
        const QString xml = Path(QStringLiteral("rows.xml"));
        WriteFileAtomic(xml, "<?xml version=\"1.0\"?>\n<r>\n<rec id=\"1\"><name>n1</name></rec>\n"
                             "<rec id=\"2\"><name>n2</name></rec>\n"
                             "<rec id=\"3\"><name>n3</name></rec>\n</r>\n");
        const QString session = Path(QStringLiteral("rows.xif"));
        WriteFileAtomic(session,
                        "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\n"
                        "SourceFile=" + xml.toUtf8() + "\nDataItem=<r>|<rec>\n"
                        "DestSchema=\nDestTable=TASK_ROWS\nLoadType=0\n"
                        "DestFields=ID*INTEGER**|NAME*VARCHAR(40)**\n"
                        "[TargetDB]\nDBType=DB2\nProtocol=TCPIP\nHostname=" + FRig.Server.toUtf8()
                            + "\nPort=" + QByteArray::number(FRig.Port) + "\nDatabase="
                            + FRig.Database.toUtf8() + "\nUsername=" + FRig.User.toUtf8()
                            + "\nUseUnicode=1\nSavePassword=1\nPasswordEncrypted=1\nPassword="
                            + EncryptPassword(FRig.Password).toUtf8() + "\n");
        return session;
    }

    // cron starts its jobs with a minimal environment: the crontab gives the runner the test's
    // private folders and the rig's and sanitizers' settings; MAILTO stops mail of the output.
    QByteArray CrontabEnvironment() const
    {
        QByteArray lines = "MAILTO=\"\"\n";
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "ODBCSYSINI", "ODBCINI",
                                 "TOLVANE_CLI_LIBRARY", "ASAN_OPTIONS", "UBSAN_OPTIONS",
                                 "LSAN_OPTIONS", "TZ"})
            if (qEnvironmentVariableIsSet(name))
                lines += QByteArray(name) + '=' + qgetenv(name) + '\n';
        return lines;
    }

    TRigLogon FRig;
    QString FCron;
    QTemporaryDir FDir;
    std::unique_ptr<TDB2Connection> FConnection;
};

} // namespace

TEST_F(TaskRigTest, CronRunsTheScheduledSessionAtTheNextMinute)
{
    // The test's own folders, and the runner found on PATH so that the crontab names it by its
    // full path; all put back at the end.
    const char *const names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "PATH"};
    std::vector<std::optional<QByteArray>> saved;
    for (const char *name : names)
        saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    const auto restoreEnvironment = qScopeGuard([&] {
        for (size_t i = 0; i < saved.size(); ++i) {
            if (saved[i])
                qputenv(names[i], *saved[i]);
            else
                qunsetenv(names[i]);
        }
        SetTaskBackendFactory(nullptr);
    });
    const QString home = Path(QStringLiteral("home"));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    const QString runner = QStringLiteral(TOLVANE_TASKRUN_EXECUTABLE);
    qputenv("PATH", QFile::encodeName(QFileInfo(runner).absolutePath()) + ':' + saved[3].value_or(""));
    ASSERT_EQ(TaskRunnerPath(), runner);

    // The user's crontab as it was comes back in every case.
    const TToolRun before = RunTool(QStringLiteral("crontab"), {QStringLiteral("-l")});
    const bool hadCrontab = before.ExitCode == 0;
    ASSERT_TRUE(hadCrontab || before.Errors.contains("no crontab")) << before.Errors.toStdString();
    const auto restoreCrontab = qScopeGuard([&] {
        if (hadCrontab)
            InstallCrontab(FDir.path(), before.Output);
        else
            RunTool(QStringLiteral("crontab"), {QStringLiteral("-r")});
        const TToolRun after = RunTool(QStringLiteral("crontab"), {QStringLiteral("-l")});
        EXPECT_EQ(after.ExitCode == 0, hadCrontab);
        EXPECT_EQ(after.Output, before.Output);
    });
    InstallCrontab(FDir.path(), CrontabEnvironment());

    const QString log = Path(QStringLiteral("run.log"));
    const QString batch = Path(QStringLiteral("rows.sh"));
    WriteBatchFile(batch, WriteSession(), log);
    const QDateTime at = NextRunMinute();
    SetTaskBackendFactory(NewCronTaskBackend);
    {
        TTaskScheduler scheduler;
        scheduler.SetActive(true);
        TTaskItem *task = scheduler.CreateNewItem(TaskName());
        task->SetApplicationName(batch);
        TTrigger *trigger = task->Triggers()->Add(ttOnce);
        trigger->SetBeginDate(EncodeDate(at.date().year(), at.date().month(), at.date().day()));
        trigger->SetStartTime(EncodeTime(at.time().hour(), at.time().minute(), 0, 0));
        task->Triggers()->UpdateTriggers();
        task->Deactivate(true);
    }
    const TToolRun installed = RunTool(QStringLiteral("crontab"), {QStringLiteral("-l")});
    ASSERT_TRUE(installed.Output.contains(" '" + runner.toUtf8() + "' --scheduled '"))
        << installed.Output.toStdString();

    // A cron daemon that runs already serves; else one in the foreground, as the test's child,
    // stopped by its pid in every case.
    QProcess cron;
    const auto stopCron = qScopeGuard([&] {
        if (cron.state() == QProcess::NotRunning)
            return;
        cron.terminate();
        if (!cron.waitForFinished(5000)) {
            cron.kill();
            cron.waitForFinished();
        }
    });
    if (!IsCronDaemonRunning()) {
        cron.setProcessChannelMode(QProcess::MergedChannels);
        cron.start(FCron, {QStringLiteral("-f")});
        ASSERT_TRUE(cron.waitForStarted());
        ASSERT_FALSE(cron.waitForFinished(1000)) << "cron stopped: " << cron.readAll().toStdString();
    }

    const TTaskStore store;
    TTaskRunState state;
    const QDateTime deadline = QDateTime::currentDateTime().addSecs(WaitForRunSeconds);
    while (QDateTime::currentDateTime() < deadline) {
        state = store.LoadState(TaskName());
        if (state.LastRunTime != 0 && state.RunningPid == 0)
            break;
        QThread::msleep(1000);
    }
    ASSERT_NE(state.LastRunTime, 0) << "no run by " << deadline.toString(Qt::ISODate).toStdString()
                                    << " for a task at " << at.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(state.RunningPid, 0);
    EXPECT_EQ(state.LastTaskResult, 0) << QString::fromUtf8(ReadFileBytes(log)).toStdString();
    EXPECT_EQ(Rows(), QStringList({"1|n1", "2|n2", "3|n3"}));
    EXPECT_TRUE(QFileInfo::exists(log));
}
