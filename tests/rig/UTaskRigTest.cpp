// A scheduled import from end to end: tasks made through the task component and through the
// new-task wizard (driven by its keys) replay a saved session against the database rig without
// a display, run by the task runner on demand, or by a cron daemon the test starts at their
// minute. Skips without the rig; the cron case also without cron, or when not run as root (cron
// reads the users' crontabs from its spool as root, and the test gives the crontab tool and its
// own cron daemon a spool of their own in a private mount namespace: the account's crontab is
// never read or written).
#include "CliTestSupport.h"

#include "core/app/UBatchOptions.h"
#include "core/db/logon/UPasswordCipher.h"
#include "platform/UDateTime.h"
#include "platform/UFileIO.h"
#include "RecordingTaskBackend.h"
#include "scheduler/platform/UTaskBackend.h"
#include "scheduler/platform/UTaskStore.h"
#include "scheduler/saTask.h"
#include "ui/scheduler/TaskWizard.h"
#include "ui/scheduler/data/UTaskListController.h"
#include "UiTestSupport.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <optional>

#include <csignal>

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
QString WizardTaskName()
{
    return QStringLiteral("Rig wizard import %1").arg(::getpid());
}
// Where the crontab tool and cron keep the users' crontabs.
#define SystemCronSpool "/var/spool/cron/crontabs"
// Up to two minutes to the trigger, then cron's start and the import.
constexpr int WaitForRunSeconds = 210;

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

// Writes the crontab through the crontab tool on PATH (the test's own, see UsePrivateCronSpool).
void InstallCrontab(const QString &folder, const QByteArray &content)
{
    const QString fileName = folder + QStringLiteral("/crontab.new");
    WriteFileAtomic(fileName, content);
    const TToolRun run = RunTool(QStringLiteral("crontab"), {fileName});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
}

// The test's own cron daemon in the foreground, as the test's child, stopped by its pid when it
// goes.
class TCronDaemon
{
public:
    ~TCronDaemon()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    // False, with the reason added as a test failure, when it does not keep running.
    bool Start(const QStringList &command)
    {
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(command.first(), command.mid(1));
        if (!FProcess.waitForStarted() || FProcess.waitForFinished(1000)) {
            ADD_FAILURE() << "cron stopped: " << FProcess.readAll().toStdString();
            return false;
        }
        return true;
    }

private:
    QProcess FProcess;
};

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

// Types the text into the line edit in place of what it holds.
void TypeInto(QLineEdit &edit, const QString &text)
{
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&edit, text);
}

class TaskRigTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!RigLogon(FRig))
            GTEST_SKIP() << RigAbsent;
        ASSERT_TRUE(FDir.isValid());
        FConnection = NewConnection(FRig);
        FConnection->Connect(QString());
        for (const char *table : {"TASK_ROWS", "TASK_WIZARD_ROWS"}) {
            Execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table));
            Execute(QStringLiteral("CREATE TABLE \"%1\" (\"ID\" INTEGER PRIMARY KEY, "
                                   "\"NAME\" VARCHAR(40))").arg(table));
        }
        UseOwnFolders();
    }
    void TearDown() override
    {
        for (size_t i = 0; i < FSaved.size(); ++i) {
            if (FSaved[i])
                qputenv(FSavedNames[i], *FSaved[i]);
            else
                qunsetenv(FSavedNames[i]);
        }
        SetTaskBackendFactory(nullptr);
        if (FConnection)
            for (const char *table : {"TASK_ROWS", "TASK_WIZARD_ROWS"})
                Execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table));
    }
    void Execute(const QString &sql) { FConnection->ExecuteSQL(sql); }
    QString Path(const QString &name) const { return FDir.filePath(name); }

    // The test's own folders, and the runner found on PATH so that the crontab names it by its
    // full path; all put back at the end.
    void UseOwnFolders()
    {
        for (const char *name : FSavedNames)
            FSaved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        const QString home = Path(QStringLiteral("home"));
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
        const QString runner = QStringLiteral(TOLVANE_TASKRUN_EXECUTABLE);
        qputenv("PATH", QFile::encodeName(QFileInfo(runner).absolutePath()) + ':' + FSaved[3].value_or(""));
        ASSERT_EQ(TaskRunnerPath(), runner);
    }

    QStringList Rows(const QString &table)
    {
        auto recordSet = OpenAsText(*FConnection, QStringLiteral("SELECT \"ID\", \"NAME\" FROM "
                                                                 "\"%1\" ORDER BY \"ID\"").arg(table));
        recordSet->FetchAllRows();
        QStringList rows;
        for (int r = 0; r < recordSet->GetRecordCount(); ++r)
            rows.append(FieldText(*recordSet, r, 0) + u'|' + FieldText(*recordSet, r, 1));
        return rows;
    }

    // The crontab tool and a cron daemon over a spool of the test's own: both run in a mount
    // namespace of their own where the test's spool stands at the system's spool, and the
    // daemon sees no system crontab and keeps its pid file apart. The wrapper named "crontab"
    // comes first on PATH, so the program's cron backend uses it too. Answers the command that
    // starts the daemon in the foreground.
    QStringList UsePrivateCronSpool(const QString &cronDaemon)
    {
        const QString spool = Path(QStringLiteral("spool"));
        const QString bin = Path(QStringLiteral("bin"));
        const QString empty = Path(QStringLiteral("empty"));
        for (const QString &folder : {spool, bin, empty, Path(QStringLiteral("run"))})
            EXPECT_TRUE(QDir().mkpath(folder));
        QFile(spool).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        WriteFileAtomic(Path(QStringLiteral("empty-crontab")), QByteArray());
        const QString crontab = QStandardPaths::findExecutable(QStringLiteral("crontab"));
        const QByteArray mountSpool = "mount --bind \"$SPOOL\" " SystemCronSpool;
        WriteFileAtomic(bin + QStringLiteral("/crontab"),
                        "#!/bin/sh\nSPOOL='" + QFile::encodeName(spool) + "' exec unshare --mount "
                        "--propagation private sh -c '" + mountSpool + " && exec \"$0\" \"$@\"' '"
                            + QFile::encodeName(crontab) + "' \"$@\"\n",
                        0700);
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
        const QString script =
            QStringLiteral("mount --bind \"$SPOOL\" " SystemCronSpool
                           " && mount --bind \"$EMPTY\" /etc/cron.d"
                           " && mount --bind \"$EMPTY_CRONTAB\" /etc/crontab"
                           " && mount --bind \"$RUN\" /run && exec \"$0\" -f");
        return {QStringLiteral("env"), QStringLiteral("SPOOL=") + spool,
                QStringLiteral("EMPTY=") + empty,
                QStringLiteral("EMPTY_CRONTAB=") + Path(QStringLiteral("empty-crontab")),
                QStringLiteral("RUN=") + Path(QStringLiteral("run")),
                QStringLiteral("unshare"), QStringLiteral("--mount"),
                QStringLiteral("--propagation"), QStringLiteral("private"),
                QStringLiteral("sh"), QStringLiteral("-c"), script, cronDaemon};
    }

    // A session of three records into the table with the rig's logon, as the batch-file
    // creator saves it.
    QString WriteSession(const QString &table)
    {
        const QString xml = Path(table + QStringLiteral(".xml"));
        WriteFileAtomic(xml, "<?xml version=\"1.0\"?>\n<r>\n<rec id=\"1\"><name>n1</name></rec>\n"
                             "<rec id=\"2\"><name>n2</name></rec>\n"
                             "<rec id=\"3\"><name>n3</name></rec>\n</r>\n");
        const QString session = Path(table + QStringLiteral(".xif"));
        WriteFileAtomic(session,
                        "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\n"
                        "SourceFile=" + xml.toUtf8() + "\nDataItem=<r>|<rec>\n"
                        "DestSchema=\nDestTable=" + table.toUtf8() + "\nLoadType=0\n"
                        "DestFields=ID*INTEGER**|NAME*VARCHAR(40)**\n"
                        "[TargetDB]\nDBType=DB2\nProtocol=TCPIP\nHostname=" + FRig.Server.toUtf8()
                            + "\nPort=" + QByteArray::number(FRig.Port) + "\nDatabase="
                            + FRig.Database.toUtf8() + "\nUsername=" + FRig.User.toUtf8()
                            + "\nUseUnicode=1\nSavePassword=1\nPasswordEncrypted=1\nPassword="
                            + EncryptPassword(FRig.Password).toUtf8() + "\n");
        return session;
    }

    // The skips of the cron cases; empty when cron can run here.
    static QString CronMissing()
    {
        if (geteuid() != 0)
            return QStringLiteral("cron runs a user's crontab only as root: run the test as root");
        if (QStandardPaths::findExecutable(QStringLiteral("cron")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("crontab")).isEmpty())
            return QStringLiteral("cron is not installed (tools/install-deps.sh installs it)");
        return {};
    }

    // Makes a task in the new-task wizard with its keys: the program itself with the parameters
    // the user types for the session into TASK_WIZARD_ROWS, the kind of the given index; for
    // the one-time kind the start its page opens on is kept and answered.
    QDateTime MakeTaskInWizard(int kind, bool replacing = false)
    {
        const QString parameters = QStringLiteral("session='%1' logfile='%2'")
                                       .arg(WriteSession(QStringLiteral("TASK_WIZARD_ROWS")),
                                            Path(QStringLiteral("wizard.log")));
        QDateTime start;
        TScriptedPrompterScope prompter;
        if (replacing)
            prompter->Answers = {mrYes};
        prompter->OnShowModal = [&](QDialog &wizard) {
            wizard.show();
            TypeInto(FindChild<QLineEdit>(wizard, "edtApplicationName"), QStringLiteral(TOLVANE2_EXECUTABLE));
            auto &edit = FindChild<QLineEdit>(wizard, "edtParameters");
            TypeInto(edit, parameters);
            QTest::keyClick(&edit, Qt::Key_Return);
            auto &name = FindChild<QLineEdit>(wizard, "edtTaskName");
            TypeInto(name, WizardTaskName());
            QWidget &kinds = FindChild<QWidget>(wizard, "ComboBox1");
            kinds.setFocus();
            for (int i = 0; i < kind; ++i)
                QTest::keyClick(&kinds, Qt::Key_Down);
            QTest::keyClick(&name, Qt::Key_Return);
            if (kind == 0) {
                start = QDateTime(FindChild<QDateEdit>(wizard, "dtStartDateOnce").date(),
                                  FindChild<QTimeEdit>(wizard, "dtStartTimeOnce").time());
                QTest::keyClick(&FindChild<QTimeEdit>(wizard, "dtStartTimeOnce"), Qt::Key_Return);
            }
            QWidget &finish = FindChild<QPushButton>(wizard, "btnNext");
            EXPECT_EQ(FindChild<QPushButton>(wizard, "btnNext").text(), "&Finish");
            finish.setFocus();
            QTest::keyClick(&finish, Qt::Key_Return);
            const bool finished = wizard.result() == QDialog::Accepted;
            wizard.hide();
            return finished ? mrOk : mrCancel;
        };
        TTaskScheduler scheduler;
        scheduler.SetActive(true);
        TTaskItem *task = nullptr;
        EXPECT_TRUE(RunNewTaskWizard(scheduler, task, {}));
        EXPECT_EQ(prompter->Messages,
                  replacing ? QStringList{QStringLiteral("A task with the name %1 already exists.  "
                                                         "Do you want to replace it?")
                                              .arg(WizardTaskName())}
                            : QStringList());
        return start;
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

    // The task's record once its run has ended, or the last one seen when that took too long.
    static TTaskRunState WaitForRun(const QString &name, const QDateTime &deadline)
    {
        const TTaskStore store;
        TTaskRunState state;
        while (QDateTime::currentDateTime() < deadline) {
            state = store.LoadState(name);
            if (state.LastRunTime != 0 && state.RunningPid == 0)
                break;
            QThread::msleep(1000);
        }
        return state;
    }

    static constexpr const char *FSavedNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "PATH"};
    std::vector<std::optional<QByteArray>> FSaved;
    TRigLogon FRig;
    QTemporaryDir FDir;
    std::unique_ptr<TDB2Connection> FConnection;
};

} // namespace

// The task the wizard makes for the program itself runs as the user typed its parameters: the
// runner, as the window's Run starts it, imports the session.
TEST_F(TaskRigTest, TheWizardsTaskOfTheProgramImportsOnDemand)
{
    SetTaskBackendFactory([] { return std::make_unique<TRecordingTaskBackend>(); });
    MakeTaskInWizard(4); // "Wen my computer starts"
    const TToolRun run = RunTool(QStringLiteral(TOLVANE_TASKRUN_EXECUTABLE),
                                 {QStringLiteral("--demand"), WizardTaskName()});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString()
                               << QString::fromUtf8(ReadFileBytes(Path(QStringLiteral("wizard.log")))).toStdString();
    EXPECT_EQ(Rows(QStringLiteral("TASK_WIZARD_ROWS")), QStringList({"1|n1", "2|n2", "3|n3"}));
    EXPECT_EQ(TTaskStore().LoadState(WizardTaskName()).LastTaskResult, 0);
}

// Both kinds of task, run by cron at the minute the wizard's one-time schedule opened on: a batch
// file scheduled through the component, and the program itself with the parameters typed into
// the wizard.
TEST_F(TaskRigTest, CronRunsTheScheduledSessionsAtTheirMinute)
{
    if (const QString missing = CronMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const QString cronDaemon = QStandardPaths::findExecutable(QStringLiteral("cron"));

    const QString systemCrontab = QStandardPaths::findExecutable(QStringLiteral("crontab"));
    const TToolRun accountsBefore = RunTool(systemCrontab, {QStringLiteral("-l")});
    const QStringList cronCommand = UsePrivateCronSpool(cronDaemon);
    InstallCrontab(FDir.path(), CrontabEnvironment());

    SetTaskBackendFactory(NewCronTaskBackend);
    // the wizard's task replaces one of the name that runs a program that fails
    {
        TTaskScheduler scheduler;
        scheduler.SetActive(true);
        TTaskItem *old = scheduler.CreateNewItem(WizardTaskName());
        old->SetApplicationName(QStringLiteral("/bin/false"));
        old->Triggers()->Add(ttAtStartup);
        old->Triggers()->UpdateTriggers();
        old->Deactivate(true);
    }
    const QDateTime at = MakeTaskInWizard(0, true); // "One time only"
    ASSERT_TRUE(at.isValid());
    const QString log = Path(QStringLiteral("run.log"));
    const QString batch = Path(QStringLiteral("rows.sh"));
    WriteBatchFile(batch, WriteSession(QStringLiteral("TASK_ROWS")), log);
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
    const QByteArray runner = QByteArray(TOLVANE_TASKRUN_EXECUTABLE);
    const TToolRun installed = RunTool(QStringLiteral("crontab"), {QStringLiteral("-l")});
    // a line at the minute for each (the replaced task also keeps its call at startup)
    qsizetype calls = 0;
    for (const QByteArray &line : installed.Output.split('\n'))
        calls += !line.startsWith("@reboot") && line.contains(" '" + runner + "' --scheduled '");
    ASSERT_EQ(calls, 2) << installed.Output.toStdString();
    // the account's own crontab, in the system's spool, is as it was
    const TToolRun accounts = RunTool(systemCrontab, {QStringLiteral("-l")});
    EXPECT_EQ(accounts.Output, accountsBefore.Output);
    EXPECT_EQ(accounts.ExitCode, accountsBefore.ExitCode);

    TCronDaemon cron;
    ASSERT_TRUE(cron.Start(cronCommand));

    const QDateTime deadline = QDateTime::currentDateTime().addSecs(WaitForRunSeconds);
    const struct { QString Name, Table, Log; } tasks[] = {
        {TaskName(), QStringLiteral("TASK_ROWS"), log},
        {WizardTaskName(), QStringLiteral("TASK_WIZARD_ROWS"), Path(QStringLiteral("wizard.log"))},
    };
    for (const auto &task : tasks) {
        SCOPED_TRACE(task.Name.toStdString());
        const TTaskRunState state = WaitForRun(task.Name, deadline);
        ASSERT_NE(state.LastRunTime, 0) << "no run by " << deadline.toString(Qt::ISODate).toStdString()
                                        << " for a task at " << at.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(state.RunningPid, 0);
        EXPECT_EQ(state.LastTaskResult, 0) << QString::fromUtf8(ReadFileBytes(task.Log)).toStdString();
        EXPECT_EQ(Rows(task.Table), QStringList({"1|n1", "2|n2", "3|n3"}));
        EXPECT_TRUE(QFileInfo::exists(task.Log));
    }
}

// A task that allows one instance, started by cron, whose runner is killed with SIGKILL while
// its program runs; Run in the window then starts no second import beside it, and once the
// program has ended the list says the run failed.
TEST_F(TaskRigTest, ARunnerKilledUnderCronLeavesOneImportAndAFailedRun)
{
    if (const QString missing = CronMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const QStringList cronCommand =
        UsePrivateCronSpool(QStandardPaths::findExecutable(QStringLiteral("cron")));
    InstallCrontab(FDir.path(), CrontabEnvironment());
    SetTaskBackendFactory(NewCronTaskBackend);

    // counts its starts, and imports after a while, so that its runner can be killed meanwhile
    const QString marker = Path(QStringLiteral("starts"));
    const QString log = Path(QStringLiteral("slow.log"));
    const QString script = Path(QStringLiteral("slow.sh"));
    WriteFileAtomic(script,
                    "#!/bin/sh\necho start >> '" + QFile::encodeName(marker) + "'\nsleep 15\nexec '"
                        TOLVANE2_EXECUTABLE "' 'session=" + QFile::encodeName(WriteSession(QStringLiteral("TASK_ROWS")))
                        + "' 'logfile=" + QFile::encodeName(log) + "'\n",
                    0700);
    // the first whole minute at least 15 seconds ahead
    QDateTime at = QDateTime::currentDateTime().addSecs(75);
    at.setTime(QTime(at.time().hour(), at.time().minute()));
    {
        TTaskScheduler scheduler;
        scheduler.SetActive(true);
        TTaskItem *task = scheduler.CreateNewItem(TaskName());
        task->SetApplicationName(script);
        TTrigger *trigger = task->Triggers()->Add(ttOnce);
        trigger->SetBeginDate(EncodeDate(at.date().year(), at.date().month(), at.date().day()));
        trigger->SetStartTime(EncodeTime(at.time().hour(), at.time().minute(), 0, 0));
        task->Triggers()->UpdateTriggers();
        task->Deactivate(true);
    }
    TCronDaemon cron;
    ASSERT_TRUE(cron.Start(cronCommand));

    const TTaskStore store;
    const QDateTime deadline = QDateTime::currentDateTime().addSecs(WaitForRunSeconds);
    while (QDateTime::currentDateTime() < deadline
           && !(store.LoadState(TaskName()).RunningPid != 0 && QFileInfo::exists(marker)))
        QThread::msleep(200);
    const TTaskRunState started = store.LoadState(TaskName());
    ASSERT_NE(started.RunningPid, 0) << "cron did not start the task at " << at.toString(Qt::ISODate).toStdString();
    ASSERT_EQ(::kill(pid_t(started.RunningPid), SIGKILL), 0);

    TTaskScheduler scheduler;
    scheduler.SetActive(true);
    TTaskItem *task = scheduler.ActivateTask(TaskName());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->Status(), ts2Running) << "the program of the killed runner runs unseen";
    task->Run(); // as the window's Run does
    const QString refusal = QStringLiteral("an instance of the task is running");
    const auto text = [](const QString &file) {
        return QFileInfo::exists(file) ? QString::fromUtf8(ReadFileBytes(file)) : QString();
    };
    QElapsedTimer waited;
    waited.start();
    while (!text(store.LogFile(TaskName())).contains(refusal)
           && waited.elapsed() < 30000)
        QThread::msleep(200);
    EXPECT_TRUE(text(store.LogFile(TaskName())).contains(refusal)) << text(store.LogFile(TaskName())).toStdString();

    while (task->Status() == ts2Running && waited.elapsed() < 90000)
        QThread::msleep(500);
    EXPECT_EQ(text(marker), QStringLiteral("start\n"));
    EXPECT_EQ(Rows(QStringLiteral("TASK_ROWS")), QStringList({"1|n1", "2|n2", "3|n3"})) << text(log).toStdString();
    const QString status = TaskStatusLine(task->Status(), task->MostRecentRunTime(), task->ExitCode());
    EXPECT_TRUE(status.contains(QStringLiteral("last run failed"))) << status.toStdString();
}
