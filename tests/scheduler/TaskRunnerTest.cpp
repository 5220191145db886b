#include "scheduler/platform/UTaskRunner.h"

#include "scheduler/platform/UTaskService.h"
#include "scheduler/platform/UTaskStore.h"
#include "PrivateHome.h"
#include "RecordingTaskBackend.h"
#include "scheduler/saTaskTypes.h"
#include "scheduler/saTaskUtils.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvane;

namespace {

// The SIGTERMs a runner of its own process got: the first asks it to stop, a second insists.
volatile sig_atomic_t RunnerStopSignals = 0;

// A temporary home holding the task store and the scripts; a clock that moves ten seconds
// at every sleep of the runner, so limits and intervals pass at once while the scripts run
// for real. A test that must not depend on how fast a script runs holds the clock in
// FBeforeTick until the script is ready, or ends the script from there at a time on the clock.
class TaskRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FHome.isValid());
        for (const char *variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            FSaved.emplace_back(variable, qgetenv(variable));
            qputenv(variable, QFile::encodeName(FHome.path()));
        }
        FStore = std::make_unique<TTaskStore>(FHome.filePath("Tasks"));
    }
    void TearDown() override
    {
        for (const auto &[variable, value] : FSaved)
            qputenv(variable, value);
    }

    TTaskRunner Runner()
    {
        TTaskRunnerEnvironment environment;
        environment.Now = [this] { return FNow; };
        environment.Sleep = [this](int msecs) {
            if (FBeforeTick())
                FNow += 10.0 / SecsPerDay;
            QThread::msleep(msecs);
        };
        environment.PowerSupplyFolder = FHome.filePath("no-power-supply-info");
        environment.PollMsecs = 20;
        environment.LockWaitSeconds = FLockWaitSeconds;
        environment.Backend = FBackend;
        environment.StopRequested = [] { return RunnerStopSignals != 0; };
        environment.StopInsisted = [] { return RunnerStopSignals > 1; };
        return TTaskRunner(*FStore, std::move(environment));
    }

    QString Path(const QString &name) const { return FHome.filePath(name); }

    QString WriteScript(const QString &name, const QByteArray &body, bool executable = true)
    {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((executable ? "#!/bin/sh\n" : "") + body);
        file.close();
        file.setPermissions(executable ? file.permissions() | QFileDevice::ExeOwner
                                       : file.permissions() & ~QFileDevice::ExeOwner);
        return file.fileName();
    }

    QString ReadFile(const QString &name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // A task starting `program` daily at 07:30 from 2026-03-01 on.
    ITaskDefinition Task(const QString &program, const QString &arguments = {})
    {
        ITaskDefinition task;
        auto action = task.Actions.Create(TASK_ACTION_EXEC);
        action->Path = program;
        action->Arguments = arguments;
        auto trigger = task.Triggers.Create(TASK_TRIGGER_DAILY);
        trigger->StartBoundary = "2026-03-01T07:30:00";
        return task;
    }

    QString MarkerScript() { return WriteScript("mark.sh", "echo ran >> \"$HOME/marker\"\n"); }

    // A runner of its own process, as the system scheduler starts one; its exit code is the
    // run's result, 99 for an error.
    pid_t StartRunner(const QString &name, TTaskStartReason reason)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // SIGTERM asks the runner to stop, as the runner's program has it
            ::signal(SIGTERM, [](int) {
                if (RunnerStopSignals < 2)
                    RunnerStopSignals = RunnerStopSignals + 1;
            });
            int result = 99;
            try {
                result = Runner().Run(name, reason);
            } catch (...) {
            }
            ::_exit(result);
        }
        return pid;
    }

    static bool WaitFor(const std::function<bool()> &condition)
    {
        for (int i = 0; i < 500; ++i) {
            if (condition())
                return true;
            QThread::msleep(10);
        }
        return false;
    }
    int Runs() const { return int(ReadFile("marker").count("ran")); }

    QTemporaryDir FHome;
    std::vector<std::pair<const char *, QByteArray>> FSaved;
    std::unique_ptr<TTaskStore> FStore;
    std::shared_ptr<test::TRecordingTaskBackend> FBackend = std::make_shared<test::TRecordingTaskBackend>();
    TDateTime FNow = EncodeDateTime(2026, 3, 2, 7, 30, 0, 0);
    std::function<bool()> FBeforeTick = [] { return true; }; // false holds the clock
    int FLockWaitSeconds = 60;
};

} // namespace

TEST_F(TaskRunnerTest, GuardRunsOnlyWhatIsDueNowOrAskedFor)
{
    const struct {
        const char *what;
        int triggerType;
        bool taskEnabled, triggerEnabled;
        int minute;
        TTaskStartReason reason;
        bool runs;
    } cases[] = {
        {"due daily", TASK_TRIGGER_DAILY, true, true, 30, TTaskStartReason::Scheduled, true},
        {"a minute late", TASK_TRIGGER_DAILY, true, true, 31, TTaskStartReason::Scheduled, true},
        {"five minutes late", TASK_TRIGGER_DAILY, true, true, 35, TTaskStartReason::Scheduled, true},
        {"beyond the grace", TASK_TRIGGER_DAILY, true, true, 36, TTaskStartReason::Scheduled, false},
        {"a minute early", TASK_TRIGGER_DAILY, true, true, 29, TTaskStartReason::Scheduled, false},
        {"task disabled", TASK_TRIGGER_DAILY, false, true, 30, TTaskStartReason::Scheduled, false},
        {"trigger disabled", TASK_TRIGGER_DAILY, true, false, 30, TTaskStartReason::Scheduled, false},
        {"startup call, daily trigger", TASK_TRIGGER_DAILY, true, true, 30, TTaskStartReason::Startup, false},
        {"startup trigger", TASK_TRIGGER_BOOT, true, true, 31, TTaskStartReason::Startup, true},
        {"startup trigger, calendar call", TASK_TRIGGER_BOOT, true, true, 30, TTaskStartReason::Scheduled, false},
        {"startup trigger, logon call", TASK_TRIGGER_BOOT, true, true, 31, TTaskStartReason::Logon, false},
        {"logon trigger", TASK_TRIGGER_LOGON, true, true, 31, TTaskStartReason::Logon, true},
        {"demand, not due", TASK_TRIGGER_DAILY, true, true, 31, TTaskStartReason::Demand, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Path("marker"));
        ITaskDefinition task = Task(MarkerScript());
        task.Settings.Enabled = c.taskEnabled;
        task.Triggers.Item(1)->Type = c.triggerType;
        task.Triggers.Item(1)->Enabled = c.triggerEnabled;
        FStore->Save(c.what, task);
        FNow = EncodeDateTime(2026, 3, 2, 7, c.minute, 0, 0);
        const TDateTime start = FNow;
        EXPECT_EQ(Runner().Run(c.what, c.reason), 0);
        EXPECT_EQ(Runs(), c.runs ? 1 : 0);
        const TTaskRunState state = FStore->LoadState(c.what);
        EXPECT_EQ(state.LastRunTime, c.runs ? start : 0.0);
        EXPECT_EQ(state.RunningPid, 0);
    }
}

// The runner is started at the logon of the account the task is scheduled in; a logon trigger
// for another user (a task file made by hand) never runs the task then, and the log says why.
TEST_F(TaskRunnerTest, ALogonTriggerRunsOnlyAtTheLogonOfItsOwnAccount)
{
    const QString me = CurrentUserName();
    ASSERT_FALSE(me.isEmpty());
    const QString other = me + "-other";
    const struct {
        const char *what;
        QStringList logonUsers;
        TTaskStartReason reason;
        bool runs;
    } cases[] = {
        {"any user", {""}, TTaskStartReason::Logon, true},
        {"this account", {me}, TTaskStartReason::Logon, true},
        {"another user", {other}, TTaskStartReason::Logon, false},
        {"another user and this account", {other, me}, TTaskStartReason::Logon, true},
        {"another user, on demand", {other}, TTaskStartReason::Demand, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Path("marker"));
        ITaskDefinition task = Task(MarkerScript());
        task.Triggers.Remove(1);
        for (const QString &user : c.logonUsers)
            task.Triggers.Create(TASK_TRIGGER_LOGON)->UserId = user;
        FStore->Save(c.what, task);
        EXPECT_EQ(Runner().Run(c.what, c.reason), 0);
        EXPECT_EQ(Runs(), c.runs ? 1 : 0);
        const QString log = ReadFile(QString("Tasks/%1.log").arg(c.what));
        const QString refusal = QString("Not started (--scheduled --at-logon): the task's logon trigger is for the "
                                        "user \"%1\", not for \"%2\", who logged on.")
                                    .arg(c.logonUsers.first(), me);
        EXPECT_EQ(log.contains(refusal), !c.runs) << log.toStdString();
    }
}

TEST_F(TaskRunnerTest, DemandStartIsRefusedWhenTheTaskDoesNotAllowItOrIsDisabled)
{
    const struct { bool AllowDemandStart, Enabled; const char *Message; } cases[] = {
        {false, true, "The task \"nightly\" does not allow a start on demand."},
        {true, false, "The task \"nightly\" is disabled."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Message);
        ITaskDefinition task = Task(MarkerScript());
        task.Settings.AllowDemandStart = c.AllowDemandStart;
        task.Settings.Enabled = c.Enabled;
        FStore->Save("nightly", task);
        try {
            Runner().Run("nightly", TTaskStartReason::Demand);
            ADD_FAILURE() << "started";
        } catch (const ETaskError &e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_EQ(Runs(), 0);
        EXPECT_EQ(FStore->LoadState("nightly").LastRunTime, 0);
    }
    EXPECT_THROW(Runner().Run("missing", TTaskStartReason::Demand), ETaskError);
}

TEST_F(TaskRunnerTest, TimeLimitEndsTheActionAndWhatItStarted)
{
    // A limit below a minute is a limit too.
    for (const char *limit : {"PT1M", "PT30S"}) {
        SCOPED_TRACE(limit);
        ITaskDefinition task =
            Task(WriteScript("slow.sh", "sleep 30 &\necho $! > \"$HOME/child\"\nwait\n"));
        task.Settings.ExecutionTimeLimit = limit;
        FStore->Save("slow", task);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(Runner().Run("slow", TTaskStartReason::Demand), 128 + SIGTERM);
        EXPECT_LT(timer.elapsed(), 10000);
        const TTaskRunState state = FStore->LoadState("slow");
        EXPECT_EQ(state.LastTaskResult, 128 + SIGTERM);
        EXPECT_EQ(state.RunningPid, 0);
        // the task's log says why
        EXPECT_TRUE(ReadFile("Tasks/slow.log")
                        .contains(QStringLiteral("slow.sh\" is stopped after the task's time "
                                                 "limit (%1).")
                                      .arg(QLatin1String(limit))))
            << ReadFile("Tasks/slow.log").toStdString();
        // the script's own child went with it
        const pid_t child = ReadFile("child").trimmed().toInt();
        ASSERT_GT(child, 0);
        for (int i = 0; i < 100 && ::kill(child, 0) == 0; ++i)
            QThread::msleep(20);
        EXPECT_NE(::kill(child, 0), 0);
    }
}

TEST_F(TaskRunnerTest, ForceStopDecidesWhetherAnActionSlowToEndIsKilled)
{
    // the action takes seconds to end after SIGTERM: longer than the grace on the test's clock,
    // which starts once the action has set its trap
    const QString program = WriteScript(
        "slow-to-end.sh",
        "trap 'sleep 3; exit 7' TERM\ntouch \"$HOME/ready\"\nwhile :; do sleep 1; done\n");
    FBeforeTick = [this] { return QFileInfo::exists(Path("ready")); };
    for (const bool allowHardTerminate : {true, false}) {
        SCOPED_TRACE(allowHardTerminate);
        QFile::remove(Path("ready"));
        ITaskDefinition task = Task(program);
        task.Settings.ExecutionTimeLimit = "PT30S";
        task.Settings.AllowHardTerminate = allowHardTerminate;
        FStore->Save("slow to end", task);
        EXPECT_EQ(Runner().Run("slow to end", TTaskStartReason::Demand),
                  allowHardTerminate ? 128 + SIGKILL : 7);
    }
}

// Without a hard stop an action is only asked to end; one that ignores the request is waited
// for no longer than the task's time limit (in real time) and then left running, which the
// task's log says.
TEST_F(TaskRunnerTest, AnActionThatIgnoresSigtermIsLeftAfterTheTimeLimit)
{
    const QString program = WriteScript(
        "stubborn.sh",
        "trap '' TERM\necho $$ > \"$HOME/group\"\necho $$ >> \"$HOME/starts\"\nwhile :; do sleep 1; done\n");
    ITaskDefinition task = Task(program);
    task.Settings.ExecutionTimeLimit = "PT2S";
    task.Settings.AllowHardTerminate = false;
    // nor is a second one started beside it
    task.Settings.RestartCount = 1;
    task.Settings.RestartInterval = "PT1M";
    FStore->Save("stubborn", task);
    // the clock stands until the action of each start ignores SIGTERM, and after the last
    FBeforeTick = [this] {
        return ReadFile("starts").count('\n') > ReadFile("Tasks/stubborn.log").count("did not end");
    };
    QElapsedTimer timer;
    timer.start();
    // in a process of its own, so that a runner that waits for ever is ended by the test
    const pid_t runner = StartRunner("stubborn", TTaskStartReason::Demand);
    int status = 0;
    while (::waitpid(runner, &status, WNOHANG) == 0 && timer.elapsed() < 20000)
        QThread::msleep(20);
    const bool ended = timer.elapsed() < 20000;
    const pid_t group = ReadFile("group").trimmed().toInt();
    const auto stopGroup = [&] {
        if (group > 0) {
            ::kill(-group, SIGKILL);
            ::waitpid(group, nullptr, 0);
        }
    };
    if (!ended) {
        ::kill(runner, SIGKILL);
        ::waitpid(runner, nullptr, 0);
        stopGroup();
        FAIL() << "the runner still waited for the action after its time limit";
    }
    EXPECT_GE(timer.elapsed(), 2000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    ASSERT_GT(group, 0);
    EXPECT_EQ(::kill(-group, 0), 0) << "the action was ended, not left";
    stopGroup();
    EXPECT_EQ(FStore->LoadState("stubborn").LastTaskResult, 128 + SIGTERM);
    const QString log = ReadFile("Tasks/stubborn.log");
    EXPECT_TRUE(log.contains(QStringLiteral("The program \"%1\" (process group %2) did not end on "
                                            "SIGTERM, and the task does not allow a hard stop: the "
                                            "runner stopped waiting for it after the task's time "
                                            "limit (PT2S) and left it running.")
                                 .arg(program)
                                 .arg(group)))
        << log.toStdString();
    EXPECT_EQ(log.count("did not end on SIGTERM"), 1) << log.toStdString();
    EXPECT_EQ(ReadFile("starts").count('\n'), 1);
}

TEST_F(TaskRunnerTest, NoTimeLimitLetsTheActionRunPastAnyMinute)
{
    for (const char *limit : {"PT0S", ""}) {
        SCOPED_TRACE(limit);
        ITaskDefinition task = Task(WriteScript("short.sh", "sleep 1\nexit 4\n"));
        task.Settings.ExecutionTimeLimit = limit;
        FStore->Save("short", task);
        EXPECT_EQ(Runner().Run("short", TTaskStartReason::Demand), 4); // ~500 s pass on the clock
    }
}

TEST_F(TaskRunnerTest, ARecordedPidIsNeverTakenForTheRunnerWithoutItsLock)
{
    // A runner killed hard left its pid, which another process has now (here: our parent, and
    // this test itself with a wrong start time). None may be signalled, and no start skipped.
    const qint64 other = ::getppid();
    const struct { const char *what; int policy; qint64 pid, start; } cases[] = {
        {"ignore new, pid of another process", TASK_INSTANCES_IGNORE_NEW, other, ProcessStartTime(other)},
        {"ignore new, pid without start", TASK_INSTANCES_IGNORE_NEW, other, 0},
        {"stop existing, pid of another process", TASK_INSTANCES_STOP_EXISTING, other, ProcessStartTime(other)},
        {"stop existing, our pid, other start", TASK_INSTANCES_STOP_EXISTING, ::getpid(), 1},
        {"queue, pid of another process", TASK_INSTANCES_QUEUE, other, ProcessStartTime(other)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Path("marker"));
        ITaskDefinition task = Task(MarkerScript());
        task.Settings.MultipleInstances = c.policy;
        FStore->Save("busy", task);
        TTaskRunState state;
        state.RunningPid = c.pid;
        state.RunningPidStart = c.start;
        FStore->SaveState("busy", state);
        const TDateTime start = FNow;
        EXPECT_EQ(Runner().Run("busy", TTaskStartReason::Demand), 0);
        EXPECT_EQ(Runs(), 1);
        EXPECT_EQ(FStore->LoadState("busy").LastRunTime, start);
        EXPECT_EQ(::kill(pid_t(other), 0), 0); // still there
    }
    // The window does not show such a task as running either.
    TTaskRunState stale;
    stale.RunningPid = other;
    EXPECT_FALSE(IsRecordedRunnerAlive(stale));
    stale.RunningPidStart = ProcessStartTime(other) + 1;
    EXPECT_FALSE(IsRecordedRunnerAlive(stale));
    stale.RunningPidStart = ProcessStartTime(other);
    EXPECT_TRUE(IsRecordedRunnerAlive(stale));
}

TEST_F(TaskRunnerTest, FailedRunIsRestartedUpToTheCountAfterTheInterval)
{
    ITaskDefinition task = Task(WriteScript("fail.sh", "echo ran >> \"$HOME/marker\"\nexit 3\n"));
    task.Settings.RestartCount = 2;
    task.Settings.RestartInterval = "PT5M";
    FStore->Save("flaky", task);
    const TDateTime start = FNow;
    EXPECT_EQ(Runner().Run("flaky", TTaskStartReason::Demand), 3);
    EXPECT_EQ(Runs(), 3);
    const TTaskRunState state = FStore->LoadState("flaky");
    EXPECT_EQ(state.RestartsDone, 2);
    EXPECT_EQ(state.LastTaskResult, 3);
    EXPECT_EQ(state.RunningPid, 0);
    EXPECT_GE(state.LastRunTime, start + 10.0 / MinsPerDay); // the last try after two intervals
}

TEST_F(TaskRunnerTest, SplitArgumentsAsAShellWithoutExpansion)
{
    const struct { const char *text; QStringList words; } cases[] = {
        {"", {}},
        {"  a   b\tc ", {"a", "b", "c"}},
        {R"("two words" 'single $HOME' back\ slash)", {"two words", "single $HOME", "back slash"}},
        {R"("dq \"in\" \\ \$x \n" '' x'y'"z")", {R"(dq "in" \ $x \n)", "", "xyz"}},
        {R"(C:\path *.xml ~ $HOME)", {"C:path", "*.xml", "~", "$HOME"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitCommandArguments(c.text), c.words) << c.text;
    for (const char *broken : {"'open", "a \"open", R"("a\")", "trailing\\"})
        EXPECT_THROW(SplitCommandArguments(broken), ETaskError) << broken;
}

TEST_F(TaskRunnerTest, ArgumentsReachTheProgramExactly)
{
    const QString echo = WriteScript("args.sh", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$HOME/args\"\n");
    FStore->Save("args", Task(echo, R"(plain "two  words" 'it''s' "a \"q\"" '' $HOME *)"));
    EXPECT_EQ(Runner().Run("args", TTaskStartReason::Demand), 0);
    EXPECT_EQ(ReadFile("args"), "[plain]\n[two  words]\n[its]\n[a \"q\"]\n[]\n[$HOME]\n[*]\n");

    FStore->Save("unbalanced", Task(echo, "\"open"));
    EXPECT_EQ(Runner().Run("unbalanced", TTaskStartReason::Demand), TaskResultBadCommand);
    EXPECT_EQ(FStore->LoadState("unbalanced").LastTaskResult, TaskResultBadCommand);
}

TEST_F(TaskRunnerTest, ProgramsThatAreNotExecutable)
{
    WriteScript("job.bat", "pwd > \"$HOME/where\"\necho \"$1\" >> \"$HOME/where\"\n", false);
    WriteScript("data.txt", "echo ran >> \"$HOME/marker\"\n", false);
    QDir(FHome.path()).mkdir("work");
    // Why a program did not start is also in the task's log: a scheduled run has no terminal.
    const struct { const char *what; QString path, folder; int result; QString logged; } cases[] = {
        {"batch file through /bin/sh", Path("job.bat"), Path("work"), 0, {}},
        {"not a script", Path("data.txt"), {}, TaskResultNotExecutable,
         "The program \"" + Path("data.txt") + "\" is not executable."},
        {"missing", Path("nothing.sh"), {}, TaskResultNotFound,
         "The program \"" + Path("nothing.sh") + "\" does not exist."},
        {"missing on PATH", "tolvane-no-such-program", {}, TaskResultNotFound,
         "The program \"tolvane-no-such-program\" does not exist."},
        {"missing working folder", Path("job.bat"), Path("gone"), TaskResultNotFound,
         "The working folder \"" + Path("gone") + "\" does not exist."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Path("Tasks/program.log"));
        ITaskDefinition task = Task(c.path, "'an arg'");
        task.Actions.Item(1)->WorkingDirectory = c.folder;
        FStore->Save("program", task);
        EXPECT_EQ(Runner().Run("program", TTaskStartReason::Demand), c.result);
        EXPECT_EQ(FStore->LoadState("program").LastTaskResult, c.result);
        const QString log = ReadFile("Tasks/program.log");
        if (c.logged.isEmpty())
            EXPECT_FALSE(log.contains("exist")) << log.toStdString();
        else
            EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
    }
    EXPECT_EQ(ReadFile("where"), Path("work") + "\nan arg\n");
    EXPECT_EQ(Runs(), 0);
}

TEST_F(TaskRunnerTest, BatteriesAreSeenOnlyWhenNoMainsSupplyIsOnline)
{
    const auto supply = [this](const QString &folder, const QByteArray &type, const QByteArray &online) {
        QDir().mkpath(Path(folder));
        for (const auto &[file, text] : {std::pair{"type", type}, std::pair{"online", online}}) {
            QFile out(Path(folder + "/" + file));
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(text + "\n");
        }
    };
    EXPECT_FALSE(IsOnBatteries(Path("none")));
    supply("laptop/BAT0", "Battery", "0");
    EXPECT_FALSE(IsOnBatteries(Path("laptop")));
    supply("laptop/AC", "Mains", "0");
    EXPECT_TRUE(IsOnBatteries(Path("laptop")));
    supply("laptop/ADP1", "Mains", "1");
    EXPECT_FALSE(IsOnBatteries(Path("laptop")));

    ITaskDefinition task = Task(MarkerScript());
    task.Settings.DisallowStartIfOnBatteries = true;
    FStore->Save("mains only", task);
    TTaskRunnerEnvironment environment;
    environment.PowerSupplyFolder = Path("on-battery");
    supply("on-battery/AC", "Mains", "0");
    EXPECT_EQ(TTaskRunner(*FStore, environment).Run("mains only", TTaskStartReason::Demand), 0);
    EXPECT_EQ(Runs(), 0);
}



// A start of the queue policy waits for the running instance; one of the stop-existing policy
// asks the other runner to stop, and that runner ends its program as the task allows and
// records the run. It is never killed: its program would go on without it, keeping the task's
// lock.
TEST_F(TaskRunnerTest, QueuedStartWaitsAndStopExistingEndsTheOtherRunner)
{
    // The first run of the script waits; a later one only marks its start.
    const QByteArray script = "echo start >> \"$HOME/order\"\n"
                              "[ -f \"$HOME/first\" ] && exit 0\n"
                              "echo $$ > \"$HOME/group\"\n"
                              "touch \"$HOME/first\"\n";
    const QByteArray waitOneSecond = "sleep 1\necho end >> \"$HOME/order\"\n";
    const QByteArray waitLong = "sleep 30\necho end >> \"$HOME/order\"\n";
    const struct {
        const char *what;
        int policy;
        bool ignoresSigterm, hardStop;
        QByteArray wait;
        const char *order;
    } cases[] = {
        {"queue", TASK_INSTANCES_QUEUE, false, true, waitOneSecond, "start\nend\nstart\n"},
        {"stop existing", TASK_INSTANCES_STOP_EXISTING, false, true, waitLong, "start\nstart\n"},
        // its runner kills it after the grace period
        {"stop existing, a program that ignores SIGTERM", TASK_INSTANCES_STOP_EXISTING, true, true,
         waitLong, "start\nstart\n"},
        // its runner leaves it running when asked a second time; the program keeps the lock,
        // and the start is refused once no run of the task goes on for LockWaitSeconds
        {"stop existing, a program that ignores SIGTERM and may not be killed",
         TASK_INSTANCES_STOP_EXISTING, true, false, waitLong, "start\n"},
    };
    FLockWaitSeconds = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *file : {"order", "first", "group", "Tasks/busy.log"})
            QFile::remove(Path(file));
        const QByteArray trap = c.ignoresSigterm ? "trap '' TERM\n" : "";
        ITaskDefinition task = Task(WriteScript("both.sh", trap + script + c.wait));
        task.Settings.MultipleInstances = c.policy;
        task.Settings.AllowHardTerminate = c.hardStop;
        FStore->Save("busy", task);
        const pid_t first = StartRunner("busy", TTaskStartReason::Demand);
        // the first runner has recorded itself and its action is under way
        ASSERT_TRUE(WaitFor([&] {
            return FStore->LoadState("busy").RunningPid == first && QFile::exists(Path("first"));
        }));
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(Runner().Run("busy", TTaskStartReason::Demand), 0);
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_EQ(ReadFile("order"), c.order);
        EXPECT_FALSE(FStore->LoadState("busy").Queued);
        int status = 0;
        ASSERT_EQ(::waitpid(first, &status, 0), first);
        EXPECT_TRUE(WIFEXITED(status)) << "the first runner was killed: " << status;
        EXPECT_EQ(WEXITSTATUS(status) != 0, c.policy == TASK_INSTANCES_STOP_EXISTING) << status;
        const bool leftRunning = c.ignoresSigterm && !c.hardStop;
        const QString log = ReadFile("Tasks/busy.log");
        EXPECT_EQ(log.contains("and left it running."), leftRunning) << log.toStdString();
        EXPECT_EQ(log.contains("was held for 2 seconds while no run of the task went on."),
                  leftRunning)
            << log.toStdString();
        if (leftRunning) {
            const pid_t group = ReadFile("group").trimmed().toInt();
            ASSERT_GT(group, 0);
            ::kill(-group, SIGKILL);
        }
    }
}

// A stop-existing start that finds the task's lock held by a runner that has not recorded its run
// yet: the runner is asked to stop once it has, unless it records the very start this call is
// for. The runner here only holds the lock, and ends on SIGTERM.
TEST_F(TaskRunnerTest, StopExistingStopsARunnerThatRecordsItselfOnlyWhileTheStartWaits)
{
    const TDateTime due = FNow;
    const struct {
        const char *what;
        TTaskStartReason reason;
        TDateTime recorded; // the last run the holder records
        bool stopped;
    } cases[] = {
        {"demand", TTaskStartReason::Demand, due - 1, true},
        {"the very start of a scheduled call", TTaskStartReason::Scheduled, due, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *file : {"marker", "Tasks/busy.log", "Tasks/busy.state"})
            QFile::remove(Path(file));
        ITaskDefinition task = Task(MarkerScript());
        task.Settings.MultipleInstances = TASK_INSTANCES_STOP_EXISTING;
        FStore->Save("busy", task);
        const int held = ::open(QFile::encodeName(FStore->InstanceLockFile("busy")).constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        const pid_t holder = ::fork();
        if (holder == 0) {
            ::alarm(20); // a start that never stops it ends the test all the same
            for (;;)
                ::pause();
        }
        ::close(held); // the lock is the holder's alone
        FNow = due;
        std::thread record([&] {
            WaitFor([&] { return ReadFile("Tasks/busy.log").contains("Waiting ("); });
            TTaskRunState state;
            state.RunningPid = holder;
            state.RunningPidStart = ProcessStartTime(holder);
            state.LastRunTime = c.recorded;
            FStore->SaveState("busy", state);
        });
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(Runner().Run("busy", c.reason), 0);
        EXPECT_LT(timer.elapsed(), 10000);
        record.join();
        EXPECT_EQ(Runs(), c.stopped ? 1 : 0);
        if (!c.stopped) {
            EXPECT_EQ(::kill(holder, 0), 0) << "the runner of the start was stopped";
            ::kill(holder, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(holder, &status, 0), holder);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.stopped ? SIGTERM : SIGKILL);
    }
}

TEST_F(TaskRunnerTest, RunnersStartedTogetherRunAScheduledStartOnce)
{
    const QString slow = WriteScript("slow-mark.sh", "echo ran >> \"$HOME/marker\"\nsleep 1\n");
    const struct { int policy; TTaskStartReason reason; int runs; } cases[] = {
        {TASK_INSTANCES_IGNORE_NEW, TTaskStartReason::Scheduled, 1},
        {TASK_INSTANCES_QUEUE, TTaskStartReason::Scheduled, 1},
        {TASK_INSTANCES_PARALLEL, TTaskStartReason::Scheduled, 1},
        {TASK_INSTANCES_STOP_EXISTING, TTaskStartReason::Scheduled, 1},
        {TASK_INSTANCES_IGNORE_NEW, TTaskStartReason::Demand, 1},
        {TASK_INSTANCES_PARALLEL, TTaskStartReason::Demand, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "policy " << c.policy << " scheduled "
                                        << (c.reason == TTaskStartReason::Scheduled));
        QFile::remove(Path("marker"));
        QFile::remove(FStore->Folder() + "/together.state");
        ITaskDefinition task = Task(slow);
        task.Settings.MultipleInstances = c.policy;
        FStore->Save("together", task);
        std::vector<pid_t> runners;
        for (int i = 0; i < 4; ++i)
            runners.push_back(StartRunner("together", c.reason));
        for (pid_t runner : runners) {
            int status = 0;
            ::waitpid(runner, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_EQ(Runs(), c.runs);
    }
}

TEST_F(TaskRunnerTest, LateAndRepeatedCallsRunAStartOnceAndRefusalsAreLogged)
{
    FStore->Save("daily", Task(MarkerScript()));
    const auto call = [&](int hour, int minute) {
        FNow = EncodeDateTime(2026, 3, 2, hour, minute, 40, 0);
        return Runner().Run("daily", TTaskStartReason::Scheduled);
    };
    EXPECT_EQ(call(7, 32), 0); // late: runs
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(call(7, 32), 0); // the same call again
    EXPECT_EQ(call(7, 34), 0); // and once more, still within the grace
    EXPECT_EQ(Runs(), 1);
    const QString log = ReadFile(QString("Tasks/daily.log"));
    EXPECT_EQ(log.count("Not started (--scheduled): no start of the task fell due since"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("(last run: 2026-03-02 07:32:40)")) << log.toStdString();
    EXPECT_EQ(call(7, 20), 0); // before the start: no run, and a line
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(ReadFile(QString("Tasks/daily.log")).count("Not started"), 3);
    FNow = EncodeDateTime(2026, 3, 3, 7, 30, 0, 0);
    EXPECT_EQ(Runner().Run("daily", TTaskStartReason::Scheduled), 0); // the next day's start
    EXPECT_EQ(Runs(), 2);
}

TEST_F(TaskRunnerTest, RepeatsOfATriggerRunOnceEachWithinTheDuration)
{
    ITaskDefinition task = Task(MarkerScript());
    task.Triggers.Item(1)->Repetition.Interval = "PT15M";
    task.Triggers.Item(1)->Repetition.Duration = "PT1H";
    FStore->Save("repeating", task);
    const struct {
        int hour, minute;
        int runs; // after the call
    } calls[] = {
        {7, 30, 1}, {7, 40, 1}, {7, 45, 2}, {7, 45, 2}, {7, 47, 2}, {8, 1, 3}, {8, 15, 4},
        {8, 30, 4}, // the hour is over
        {8, 45, 4},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(QString("%1:%2").arg(c.hour).arg(c.minute).toStdString());
        FNow = EncodeDateTime(2026, 3, 2, c.hour, c.minute, 0, 0);
        EXPECT_EQ(Runner().Run("repeating", TTaskStartReason::Scheduled), 0);
        EXPECT_EQ(Runs(), c.runs);
    }
}

TEST_F(TaskRunnerTest, AnExpiredTaskIsDeletedAfterTheDelay)
{
    // a one-time task at 07:30 on 2026-03-02: expired once it ran
    const auto save = [&](const QString &delay) {
        ITaskDefinition task = Task(MarkerScript());
        task.Triggers.Item(1)->Type = TASK_TRIGGER_TIME;
        task.Triggers.Item(1)->StartBoundary = "2026-03-02T07:30:00";
        task.Settings.DeleteExpiredTaskAfter = delay;
        FStore->Save("once", task);
        FBackend->Calls.clear();
        FNow = EncodeDateTime(2026, 3, 2, 7, 30, 0, 0);
    };
    save("PT0S");
    EXPECT_EQ(Runner().Run("once", TTaskStartReason::Scheduled), 0);
    EXPECT_EQ(Runs(), 1);
    EXPECT_FALSE(FStore->Exists("once"));
    EXPECT_FALSE(QFileInfo::exists(FStore->Folder() + "/once.state"));
    EXPECT_EQ(FBackend->Calls, QStringList{"uninstall once"});

    // a day later: the run installs a call for then, and that call deletes the task
    save("P1D");
    EXPECT_EQ(Runner().Run("once", TTaskStartReason::Scheduled), 0);
    EXPECT_EQ(Runs(), 2);
    ASSERT_TRUE(FStore->Exists("once"));
    EXPECT_EQ(FBackend->Calls, QStringList{"install once"});
    ASSERT_EQ(FBackend->LastInstalled.Triggers.Count(), 1);
    EXPECT_EQ(FBackend->LastInstalled.Triggers.Item(1)->Type, TASK_TRIGGER_TIME);
    EXPECT_EQ(FBackend->LastInstalled.Triggers.Item(1)->StartBoundary, "2026-03-03T07:30:00");
    FNow = EncodeDateTime(2026, 3, 3, 7, 29, 0, 0); // too early: the task stays
    EXPECT_EQ(Runner().Run("once", TTaskStartReason::Scheduled), 0);
    EXPECT_TRUE(FStore->Exists("once"));
    FNow = EncodeDateTime(2026, 3, 3, 7, 30, 20, 0);
    EXPECT_EQ(Runner().Run("once", TTaskStartReason::Scheduled), 0);
    EXPECT_FALSE(FStore->Exists("once"));
    EXPECT_EQ(Runs(), 2);

    // without the setting an expired task stays, and nothing is installed
    save("");
    EXPECT_EQ(Runner().Run("once", TTaskStartReason::Scheduled), 0);
    EXPECT_TRUE(FStore->Exists("once"));
    EXPECT_TRUE(FBackend->Calls.isEmpty());
}

TEST_F(TaskRunnerTest, StopAtDurationEndEndsTheRunWhenTheRepetitionsEnd)
{
    // every 15 minutes for half an hour from 07:30; the run of 07:45 ends at 08:00 when asked to,
    // and its action would end by itself at 08:01
    const TDateTime actionEnd = EncodeDateTime(2026, 3, 2, 8, 1, 0, 0);
    FBeforeTick = [&] {
        if (FNow >= actionEnd)
            EXPECT_TRUE(QFile(Path("end")).open(QIODevice::WriteOnly));
        return true;
    };
    const QString program =
        WriteScript("long.sh", "while [ ! -e \"$HOME/end\" ]; do sleep 0.05; done\nexit 3\n");
    for (const bool stopAtDurationEnd : {true, false}) {
        SCOPED_TRACE(stopAtDurationEnd);
        QFile::remove(Path("end"));
        ITaskDefinition task = Task(program);
        task.Settings.ExecutionTimeLimit = "";
        task.Triggers.Item(1)->Repetition = {"PT15M", "PT30M", stopAtDurationEnd};
        const QString name = stopAtDurationEnd ? "stops" : "runs on";
        FStore->Save(name, task);
        FNow = EncodeDateTime(2026, 3, 2, 7, 45, 0, 0);
        EXPECT_EQ(Runner().Run(name, TTaskStartReason::Scheduled), stopAtDurationEnd ? 128 + SIGTERM : 3);
    }
}

TEST_F(TaskRunnerTest, StartWhenAvailableMakesUpAStartMissedSinceTheLastRun)
{
    const QString taskFile = FStore->Folder() + "/catch up.task";
    const auto save = [&](bool whenAvailable) {
        ITaskDefinition task = Task(MarkerScript());
        task.Settings.StartWhenAvailable = whenAvailable;
        FStore->Save("catch up", task);
        // saved the day before the missed start
        QFile file(taskFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 3, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
    };
    save(false);
    FNow = EncodeDateTime(2026, 3, 2, 9, 0, 0, 0); // the computer was off at 07:30
    EXPECT_EQ(Runner().Run("catch up", TTaskStartReason::Scheduled), 0);
    EXPECT_EQ(Runs(), 0);
    save(true);
    EXPECT_EQ(Runner().Run("catch up", TTaskStartReason::Scheduled), 0);
    EXPECT_EQ(Runs(), 1);
    FNow = EncodeDateTime(2026, 3, 2, 10, 0, 0, 0);
    EXPECT_EQ(Runner().Run("catch up", TTaskStartReason::Scheduled), 0); // made up already
    EXPECT_EQ(Runs(), 1);
}

TEST_F(TaskRunnerTest, TaskAndStateFilesOthersCanWriteRunNothing)
{
    const QString folder = FStore->Folder();
    // The refusal is logged in the task's log too, unless others can write the folder it is in.
    const struct { const char *what; QString file; QFileDevice::Permissions permissions; bool logged; } cases[] = {
        {"task file others can write", folder + "/open.task", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteOther, true},
        {"state file the group can write", folder + "/open.state", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteGroup, true},
        {"folder others can write", folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::WriteOther | QFileDevice::ExeOther, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FStore->Save("open", Task(MarkerScript()));
        FStore->SaveState("open", {});
        QFile::remove(FStore->LogFile("open"));
        const QFileDevice::Permissions before = QFile(c.file).permissions();
        ASSERT_TRUE(QFile(c.file).setPermissions(c.permissions));
        QString message;
        try {
            Runner().Run("open", TTaskStartReason::Scheduled);
            ADD_FAILURE() << "ran";
        } catch (const ETaskError &e) {
            message = e.Message();
            const QString named = QFileInfo(c.file).isDir() ? folder + "/open." : c.file;
            EXPECT_TRUE(e.Message().startsWith("The task file \"" + named)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains("other accounts can change it")) << e.Message().toStdString();
        }
        EXPECT_EQ(Runs(), 0);
        QFile(c.file).setPermissions(before);
        const QString log = ReadFile("Tasks/open.log");
        EXPECT_EQ(log.contains("Not started (--scheduled): " + message), c.logged) << log.toStdString();
    }
}

TEST_F(TaskRunnerTest, ProgramActionsRunInOrderUntilOneFails)
{
    ITaskDefinition task = Task(WriteScript("one.sh", "echo one >> \"$HOME/order\"\n"));
    task.Actions.Create(TASK_ACTION_SEND_EMAIL); // not a program: passed over
    task.Actions.Create(TASK_ACTION_EXEC)->Path = WriteScript("two.sh", "echo two >> \"$HOME/order\"\nexit 5\n");
    task.Actions.Create(TASK_ACTION_EXEC)->Path = WriteScript("three.sh", "echo three >> \"$HOME/order\"\n");
    FStore->Save("steps", task);
    EXPECT_EQ(Runner().Run("steps", TTaskStartReason::Demand), 5);
    EXPECT_EQ(ReadFile("order"), "one\ntwo\n");
    QFile::remove(Path("order"));
    task.Actions.Item(3)->Path = WriteScript("two.sh", "echo two >> \"$HOME/order\"\n");
    FStore->Save("steps", task);
    EXPECT_EQ(Runner().Run("steps", TTaskStartReason::Demand), 0);
    EXPECT_EQ(ReadFile("order"), "one\ntwo\nthree\n");
}

TEST_F(TaskRunnerTest, NetworkAndPowerConditions)
{
    const auto write = [this](const QString &file, const QByteArray &text) {
        QDir().mkpath(QFileInfo(Path(file)).path());
        QFile out(Path(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    };
    const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    write("offline/route", header + "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n");
    write("offline/ipv6_route", "00000000000000000000000000000001 80 00000000000000000000000000000000 00 00000000000000000000000000000000 00000000 00000002 00000000 80200001       lo\n");
    write("down/route", header + "eth0\t00000000\t0100A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n");
    write("online/route", header + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n");
    write("online6/ipv6_route", "20010db8000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 00000100 00000001 00000000 00000001     wlan0\n");
    EXPECT_FALSE(IsNetworkAvailable(Path("offline")));
    EXPECT_FALSE(IsNetworkAvailable(Path("down")));
    EXPECT_FALSE(IsNetworkAvailable(Path("none")));
    EXPECT_TRUE(IsNetworkAvailable(Path("online")));
    EXPECT_TRUE(IsNetworkAvailable(Path("online6")));

    ITaskDefinition task = Task(MarkerScript());
    task.Settings.RunOnlyIfNetworkAvailable = true;
    FStore->Save("online only", task);
    for (const auto &[folder, runs] : {std::pair{"offline", 0}, std::pair{"online", 1}}) {
        TTaskRunnerEnvironment environment;
        environment.RouteFolder = Path(folder);
        environment.PowerSupplyFolder = Path("no-power-supply-info");
        EXPECT_EQ(TTaskRunner(*FStore, environment).Run("online only", TTaskStartReason::Demand), 0);
        EXPECT_EQ(Runs(), runs) << folder;
    }
    EXPECT_TRUE(ReadFile("Tasks/online only.log").contains("Not started (--demand): no network is available."));

    // Going on batteries while it runs ends the run.
    write("power/AC/type", "Mains\n");
    write("power/AC/online", "1\n");
    ITaskDefinition onMains = Task(WriteScript("unplug.sh", "echo 0 > \"$HOME/power/AC/online\"\nsleep 30\n"));
    onMains.Settings.StopIfGoingOnBatteries = true;
    FStore->Save("unplugged", onMains);
    TTaskRunnerEnvironment environment;
    environment.PowerSupplyFolder = Path("power");
    environment.PollMsecs = 20;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(TTaskRunner(*FStore, environment).Run("unplugged", TTaskStartReason::Demand), 128 + SIGTERM);
    EXPECT_LT(timer.elapsed(), 10000);
}

// A start that finds the task's lock file held says so in the task's log. While a run of the
// task goes on, the queue waits for it to end however long it takes; a holder that is no run
// (stuck, or not a runner at all) is waited for only LockWaitSeconds, and the start is refused
// with a line that names the lock file.
TEST_F(TaskRunnerTest, AWaitForTheTasksLockIsLoggedAndBoundedUnlessARunGoesOn)
{
    const struct
    {
        const char *What;
        int Policy;
        bool RunGoesOn;
        int Runs;
    } cases[] = {
        {"queue, no run", TASK_INSTANCES_QUEUE, false, 0},
        {"parallel, no run", TASK_INSTANCES_PARALLEL, false, 0},
        {"stop existing, no run", TASK_INSTANCES_STOP_EXISTING, false, 0},
        {"queue behind a run", TASK_INSTANCES_QUEUE, true, 1},
    };
    FLockWaitSeconds = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QFile::remove(Path("marker"));
        QFile::remove(Path("Tasks/held.log"));
        ITaskDefinition task = Task(MarkerScript());
        task.Settings.MultipleInstances = c.Policy;
        FStore->Save("held", task);
        TTaskRunState state;
        if (c.RunGoesOn) { // the run is this process
            state.RunningPid = ::getpid();
            state.RunningPidStart = ProcessStartTime(state.RunningPid);
        }
        FStore->SaveState("held", state);
        const int holder = ::open(QFile::encodeName(FStore->InstanceLockFile("held")).constData(),
                                  O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        // let go after three times the bound, so that a wait without one ends as well
        std::thread release([&] {
            QThread::msleep(3000);
            if (c.RunGoesOn) {
                TTaskRunState ended = FStore->LoadState("held");
                ended.RunningPid = 0;
                FStore->SaveState("held", ended);
            }
            ::flock(holder, LOCK_UN);
        });
        TTaskRunner runner = Runner();
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(runner.Run("held", TTaskStartReason::Demand), 0);
        const qint64 waited = timer.elapsed();
        release.join();
        ::close(holder);
        EXPECT_EQ(Runs(), c.Runs);
        EXPECT_EQ(waited >= 2900, c.RunGoesOn) << waited;
        const QString log = ReadFile("Tasks/held.log");
        const QString lockFile = FStore->InstanceLockFile("held");
        EXPECT_TRUE(log.contains(QString("Waiting (--demand) for the task's lock file \"%1\", which another runner holds.").arg(lockFile)))
            << log.toStdString();
        EXPECT_EQ(log.contains(QString("Not started (--demand): the task's lock file \"%1\" was held for 1 seconds while no "
                                       "run of the task went on.").arg(lockFile)),
                  !c.RunGoesOn)
            << log.toStdString();
        EXPECT_FALSE(FStore->LoadState("held").Queued);
    }
}

// Asked for its usage, the runner prints it and succeeds; a call it cannot read is refused with
// the usage on the error stream.
TEST(TaskRunnerProcess, HelpIsUsageAndAnUnreadableCallIsRefused)
{
    const test::TPrivateHome home;
    const struct {
        QStringList arguments;
        int exitCode;
        bool usageOnStdout;
    } cases[] = {
        {{"--help"}, 0, true},
        {{}, 2, false},
        {{"--demand"}, 2, false},
        {{"--at-logon", "t"}, 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess runner;
        runner.start(TOLVANE_TASKRUN_EXECUTABLE, c.arguments);
        ASSERT_TRUE(runner.waitForFinished(20000));
        EXPECT_EQ(runner.exitCode(), c.exitCode);
        const QByteArray out = runner.readAllStandardOutput();
        const QByteArray error = runner.readAllStandardError();
        EXPECT_EQ(out.startsWith("usage: tolvane2-taskrun"), c.usageOnStdout);
        EXPECT_EQ(error.startsWith("usage: tolvane2-taskrun"), !c.usageOnStdout);
    }
}

// The runner as the system scheduler starts it: one that waits for the task folder's lock file,
// which another process keeps, ends on SIGTERM instead of staying for ever.
TEST(TaskRunnerProcess, ARunnerWaitingForTheFolderLockEndsOnSigterm)
{
    const test::TPrivateHome home;
    TTaskStore store(TTaskStore::DefaultFolder());
    ITaskDefinition task;
    task.Actions.Create(TASK_ACTION_EXEC)->Path = "/bin/true";
    store.Save("t", task);
    const QString lockFile = store.Folder() + "/.lock";
    const TFileLock held(lockFile, true, "test's lock");
    const QString openName = QFileInfo(lockFile).canonicalFilePath();

    QProcess runner;
    runner.start(TOLVANE_TASKRUN_EXECUTABLE, {"--demand", "t"});
    ASSERT_TRUE(runner.waitForStarted());
    // it waits once it has the lock file open
    const auto hasLockOpen = [&] {
        const QDir fds(QString("/proc/%1/fd").arg(runner.processId()));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System))
            if (fd.symLinkTarget() == openName)
                return true;
        return false;
    };
    QElapsedTimer timer;
    timer.start();
    while (!hasLockOpen() && timer.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_TRUE(hasLockOpen()) << "the runner did not come to the lock";
    runner.terminate();
    const bool ended = runner.waitForFinished(5000);
    if (!ended) {
        runner.kill();
        runner.waitForFinished();
    }
    EXPECT_TRUE(ended) << "the runner still waited after SIGTERM";
    EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(runner.exitCode(), 2);
    EXPECT_TRUE(runner.readAllStandardError().contains("The wait for it was stopped."));
}

// The runner as the system scheduler starts it, for a task without a hard stop or a time limit
// whose program ignores SIGTERM: the first SIGTERM asks the program to end, a second one ends
// the runner's wait, and the task's log says so.
TEST(TaskRunnerProcess, ASecondSigtermEndsTheWaitForAProgramThatIgnoresTheFirst)
{
    const test::TPrivateHome home;
    const QString groupFile = home.Dir().filePath("group");
    const QString script = home.Dir().filePath("stubborn.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\ntrap '' TERM\necho $$ > \"$HOME/group\"\nwhile :; do sleep 1; done\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    TTaskStore store(TTaskStore::DefaultFolder());
    ITaskDefinition task;
    task.Actions.Create(TASK_ACTION_EXEC)->Path = script;
    task.Settings.ExecutionTimeLimit = "";
    task.Settings.AllowHardTerminate = false;
    store.Save("stubborn", task);

    QProcess runner;
    runner.start(TOLVANE_TASKRUN_EXECUTABLE, {"--demand", "stubborn"});
    ASSERT_TRUE(runner.waitForStarted());
    qint64 group = 0;
    QElapsedTimer timer;
    timer.start();
    while (group == 0 && timer.elapsed() < 20000) {
        QThread::msleep(20);
        QFile written(groupFile);
        if (written.open(QIODevice::ReadOnly))
            group = written.readAll().trimmed().toLongLong();
    }
    const auto stopAll = [&] {
        if (group > 0)
            ::kill(pid_t(-group), SIGKILL);
        if (runner.state() != QProcess::NotRunning) {
            runner.kill();
            runner.waitForFinished();
        }
    };
    ASSERT_GT(group, 0) << "the program did not start";
    runner.terminate();
    EXPECT_FALSE(runner.waitForFinished(1000)) << "the first SIGTERM ended the wait";
    runner.terminate();
    const bool ended = runner.waitForFinished(5000);
    EXPECT_TRUE(ended) << "the runner still waited after a second SIGTERM";
    EXPECT_EQ(::kill(pid_t(-group), 0), 0) << "the program was ended, not left";
    stopAll();
    if (!ended)
        return;
    EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(runner.exitCode(), 128 + SIGTERM);
    QFile log(store.LogFile("stubborn"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("the runner stopped waiting for it on a second stop request "
                                       "(SIGTERM) and left it running."));
}

// A task deleted while its runner runs, and made again under its name, shares the lock file with
// that runner: a start of the new task meets the running instance as the policy says, instead of
// running beside it.
TEST_F(TaskRunnerTest, ATaskMadeAgainUnderItsNameMeetsTheRunOfTheDeletedOne)
{
    // runs until told to, or five seconds
    ITaskDefinition task = Task(WriteScript(
        "held.sh", "echo ran >> \"$HOME/marker\"\ni=0\n"
                   "while [ ! -f \"$HOME/release\" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i+1)); done\n"));
    FStore->Save("held", task);
    const pid_t first = StartRunner("held", TTaskStartReason::Demand);
    ASSERT_TRUE(WaitFor([&] { return Runs() == 1; }));
    const QString lockFile = FStore->InstanceLockFile("held");
    FStore->Remove("held");
    EXPECT_TRUE(QFileInfo::exists(lockFile)) << "the lock file a runner holds was removed";
    FStore->Save("held", task);
    EXPECT_EQ(Runner().Run("held", TTaskStartReason::Demand), 0);
    EXPECT_EQ(Runs(), 1);
    EXPECT_TRUE(ReadFile("Tasks/held.log").contains("an instance of the task is running"));
    QFile(Path("release")).open(QIODevice::WriteOnly);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // held by no runner, it goes with its task
    FStore->Remove("held");
    EXPECT_FALSE(QFileInfo::exists(lockFile));
}

// A script that counts its run in the marker and runs until "release" appears, or five seconds.
static const QByteArray HeldScript =
    "echo ran >> \"$HOME/marker\"\ni=0\n"
    "while [ ! -f \"$HOME/release\" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i+1)); done\n";

// A runner killed with SIGKILL leaves its program running: that program keeps the task's one
// instance, the task shows as running while it does, and the run shows as failed once it ends,
// as its runner could record no result.
TEST_F(TaskRunnerTest, ARunnerKilledWithSigkillLeavesOneInstanceShownAndAFailedRun)
{
    ITaskDefinition task = Task(WriteScript("held.sh", HeldScript));
    task.Settings.MultipleInstances = TASK_INSTANCES_IGNORE_NEW;
    FStore->Save("held", task);
    const IRegisteredTask registered(std::shared_ptr<TTaskStore>(FStore.get(), [](TTaskStore *) {}),
                                     FBackend, "held");
    const pid_t first = StartRunner("held", TTaskStartReason::Demand);
    ASSERT_TRUE(WaitFor([&] { return Runs() == 1; }));
    ::kill(first, SIGKILL);
    ASSERT_EQ(::waitpid(first, nullptr, 0), first);

    EXPECT_EQ(registered.State(), TASK_STATE_RUNNING);
    EXPECT_EQ(Runner().Run("held", TTaskStartReason::Demand), 0);
    EXPECT_EQ(Runs(), 1) << "a second instance ran beside the program of the killed runner";
    EXPECT_TRUE(ReadFile("Tasks/held.log").contains("an instance of the task is running"));

    QFile(Path("release")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(WaitFor([&] { return registered.State() != TASK_STATE_RUNNING; }));
    EXPECT_EQ(registered.State(), TASK_STATE_READY);
    EXPECT_NE(registered.LastTaskResult(), 0) << "the run whose runner died shows as a success";
    QFile::remove(Path("release"));
    // the next start runs, and records its own result
    ITaskDefinition quick = Task(MarkerScript());
    quick.Settings.MultipleInstances = TASK_INSTANCES_IGNORE_NEW;
    FStore->Save("held", quick);
    EXPECT_EQ(Runner().Run("held", TTaskStartReason::Demand), 0);
    EXPECT_EQ(Runs(), 2);
    EXPECT_EQ(registered.LastTaskResult(), 0);
}

// The list looks at a task's lock to show it running; a start that comes meanwhile still runs
// (a look that took the lock, however briefly, made a task that ignores new starts refuse it).
TEST_F(TaskRunnerTest, ALookAtTheTasksLockNeverKeepsAStartFromRunning)
{
    ITaskDefinition task = Task(MarkerScript());
    task.Settings.MultipleInstances = TASK_INSTANCES_IGNORE_NEW;
    FStore->Save("looked", task);
    const IRegisteredTask registered(std::shared_ptr<TTaskStore>(FStore.get(), [](TTaskStore *) {}),
                                     FBackend, "looked");
    std::atomic<bool> done = false;
    const QString lockFile = FStore->InstanceLockFile("looked");
    std::thread looker([&] {
        while (!done)
            IsTaskLockHeld(lockFile);
    });
    constexpr int Starts = 30;
    for (int i = 0; i < Starts; ++i)
        Runner().Run("looked", TTaskStartReason::Demand);
    done = true;
    looker.join();
    EXPECT_EQ(Runs(), Starts) << ReadFile("Tasks/looked.log").toStdString();
    // the lock a run holds is still seen
    FStore->Save("looked", Task(WriteScript("held.sh", HeldScript)));
    const int before = Runs();
    const pid_t runner = StartRunner("looked", TTaskStartReason::Demand);
    ASSERT_TRUE(WaitFor([&] { return Runs() == before + 1; }));
    EXPECT_EQ(registered.State(), TASK_STATE_RUNNING);
    QFile(Path("release")).open(QIODevice::WriteOnly);
    ASSERT_EQ(::waitpid(runner, nullptr, 0), runner);
    EXPECT_EQ(registered.State(), TASK_STATE_READY);
}

// A task deleted while it runs leaves nothing in the store when the run ends, by itself or
// stopped (whose reason would otherwise start a new log).
TEST_F(TaskRunnerTest, ATaskDeletedWhileItRunsLeavesNoFilesWhenTheRunEnds)
{
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "ended by itself");
        QFile::remove(Path("release"));
        const int before = Runs();
        FStore->Save("held", Task(WriteScript("held.sh", HeldScript)));
        const pid_t runner = StartRunner("held", TTaskStartReason::Demand);
        ASSERT_TRUE(WaitFor([&] { return Runs() == before + 1; }));
        FStore->Remove("held");
        if (stopped)
            ::kill(runner, SIGTERM);
        else
            QFile(Path("release")).open(QIODevice::WriteOnly);
        int status = 0;
        ASSERT_EQ(::waitpid(runner, &status, 0), runner);
        if (!stopped)
            EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(QDir(Path("Tasks")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{".lock"}) << "only the folder's own lock may stay";
    }
}

// A start that has run is never run again by a later call, also one in the last minute of the
// lateness a call may have (such as a queued runner that got the task's lock some minutes on).
TEST_F(TaskRunnerTest, AStartThatRanIsNotRunAgainByALateCall)
{
    FStore->Save("daily", Task(MarkerScript()));
    TTaskRunState ran;
    ran.LastRunTime = EncodeDateTime(2026, 3, 2, 7, 30, 0, 0);
    const struct { int Minute, Second; } calls[] = {{30, 20}, {33, 0}, {35, 0}, {35, 30}, {35, 59}, {36, 0}, {40, 0}};
    for (const auto &c : calls) {
        SCOPED_TRACE(testing::Message() << "07:" << c.Minute << ":" << c.Second);
        QFile::remove(Path("marker"));
        FStore->SaveState("daily", ran);
        FNow = EncodeDateTime(2026, 3, 2, 7, c.Minute, c.Second, 0);
        EXPECT_EQ(Runner().Run("daily", TTaskStartReason::Scheduled), 0);
        EXPECT_EQ(Runs(), 0);
        EXPECT_EQ(FStore->LoadState("daily").LastRunTime, ran.LastRunTime);
    }
}

// Under the parallel policy a run that ends while a later one goes on records its result only:
// the later run keeps its start and its running mark, so that start is not taken as due again.
TEST_F(TaskRunnerTest, AnEarlierParallelRunEndingLeavesTheLaterRunsRecord)
{
    const QString script = WriteScript(
        "first-short.sh",
        "if [ -e \"$HOME/first\" ]; then sleep 3; exit 0; fi\ntouch \"$HOME/first\"\nsleep 1\nexit 7\n");
    ITaskDefinition task = Task(script);
    task.Settings.MultipleInstances = TASK_INSTANCES_PARALLEL;
    FStore->Save("par", task);
    const pid_t first = StartRunner("par", TTaskStartReason::Demand);
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(Path("first")); }));
    FNow += 5.0 / SecsPerDay;
    const TDateTime later = FNow;
    const pid_t second = StartRunner("par", TTaskStartReason::Demand);
    ASSERT_TRUE(WaitFor([&] { return FStore->LoadState("par").RunningPid == second; }));
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    TTaskRunState state = FStore->LoadState("par");
    EXPECT_EQ(state.LastTaskResult, 7);
    EXPECT_EQ(state.RunningPid, second);
    EXPECT_NEAR(state.LastRunTime, later, 1.0 / MSecsPerDay);
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    state = FStore->LoadState("par");
    EXPECT_EQ(state.LastTaskResult, 0);
    EXPECT_EQ(state.RunningPid, 0);
    EXPECT_NEAR(state.LastRunTime, later, 1.0 / MSecsPerDay);
}
