#include "scheduler/platform/UTaskRunner.h"

#include "scheduler/platform/UTaskStore.h"
#include "scheduler/saTaskTypes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace tolvane;

namespace {

// A temporary home holding the task store and the scripts; a clock that moves ten seconds
// at every sleep of the runner, so limits and intervals pass at once while the scripts run
// for real.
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
            FNow += 10.0 / SecsPerDay;
            QThread::msleep(msecs);
        };
        environment.PowerSupplyFolder = FHome.filePath("no-power-supply-info");
        environment.PollMsecs = 20;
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
    int Runs() const { return int(ReadFile("marker").count("ran")); }

    QTemporaryDir FHome;
    std::vector<std::pair<const char *, QByteArray>> FSaved;
    std::unique_ptr<TTaskStore> FStore;
    TDateTime FNow = EncodeDateTime(2026, 3, 2, 7, 30, 0, 0);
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
        {"a minute late", TASK_TRIGGER_DAILY, true, true, 31, TTaskStartReason::Scheduled, false},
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

TEST_F(TaskRunnerTest, DemandStartIsRefusedWhenTheTaskDoesNotAllowIt)
{
    ITaskDefinition task = Task(MarkerScript());
    task.Settings.AllowDemandStart = false;
    FStore->Save("nightly", task);
    EXPECT_THROW(Runner().Run("nightly", TTaskStartReason::Demand), ETaskError);
    EXPECT_EQ(Runs(), 0);
    EXPECT_EQ(FStore->LoadState("nightly").LastRunTime, 0);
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
        // the script's own child went with it
        const pid_t child = ReadFile("child").trimmed().toInt();
        ASSERT_GT(child, 0);
        for (int i = 0; i < 100 && ::kill(child, 0) == 0; ++i)
            QThread::msleep(20);
        EXPECT_NE(::kill(child, 0), 0);
    }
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

TEST_F(TaskRunnerTest, InstancePolicyWithAnotherRunnerAlive)
{
    pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    pid_t zombie = ::fork();
    if (zombie == 0)
        ::_exit(0);
    for (int i = 0; i < 100 && !ReadFile(QString("/proc/%1/stat").arg(zombie)).contains(") Z"); ++i)
        QThread::msleep(10);
    const struct { const char *what; int policy; qint64 runningPid; bool runs; } cases[] = {
        {"ignore new, alive", TASK_INSTANCES_IGNORE_NEW, ::getppid(), false},
        {"ignore new, gone", TASK_INSTANCES_IGNORE_NEW, dead, true},
        {"ignore new, ended but not reaped", TASK_INSTANCES_IGNORE_NEW, zombie, true},
        {"parallel, alive", TASK_INSTANCES_PARALLEL, ::getppid(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Path("marker"));
        ITaskDefinition task = Task(MarkerScript());
        task.Settings.MultipleInstances = c.policy;
        FStore->Save("busy", task);
        TTaskRunState state;
        state.RunningPid = c.runningPid;
        FStore->SaveState("busy", state);
        const TDateTime start = FNow;
        EXPECT_EQ(Runner().Run("busy", TTaskStartReason::Demand), 0);
        EXPECT_EQ(Runs(), c.runs ? 1 : 0);
        EXPECT_EQ(FStore->LoadState("busy").LastRunTime, c.runs ? start : 0.0);
    }    ::waitpid(zombie, nullptr, 0);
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
    const struct { const char *what; QString path, folder; int result; } cases[] = {
        {"batch file through /bin/sh", Path("job.bat"), Path("work"), 0},
        {"not a script", Path("data.txt"), {}, TaskResultNotExecutable},
        {"missing", Path("nothing.sh"), {}, TaskResultNotFound},
        {"missing on PATH", "tolvane-no-such-program", {}, TaskResultNotFound},
        {"missing working folder", Path("job.bat"), Path("gone"), TaskResultNotFound},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ITaskDefinition task = Task(c.path, "'an arg'");
        task.Actions.Item(1)->WorkingDirectory = c.folder;
        FStore->Save("program", task);
        EXPECT_EQ(Runner().Run("program", TTaskStartReason::Demand), c.result);
        EXPECT_EQ(FStore->LoadState("program").LastTaskResult, c.result);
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

namespace {

// Starts a shell command in the background, outside our children (so the test does not have
// to reap it), and gives its pid.
qint64 StartOrphan(const QByteArray &command)
{
    FILE *shell = ::popen(("(" + command + ") >/dev/null 2>&1 & echo $!").constData(), "r");
    char line[32] = {};
    const bool read = shell && std::fgets(line, sizeof line, shell);
    if (shell)
        ::pclose(shell);
    return read ? QByteArray(line).trimmed().toLongLong() : 0;
}

} // namespace

TEST_F(TaskRunnerTest, QueuedStartWaitsAndStopExistingEndsTheOther)
{
    const struct { const char *what; int policy; QByteArray other; const char *order; } cases[] = {
        {"queue", TASK_INSTANCES_QUEUE, "sleep 1; echo first >> \"$HOME/order\"", "first\nsecond\n"},
        {"stop existing", TASK_INSTANCES_STOP_EXISTING, "sleep 30; echo first >> \"$HOME/order\"", "second\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Path("order"));
        ITaskDefinition task = Task(WriteScript("second.sh", "echo second >> \"$HOME/order\"\n"));
        task.Settings.MultipleInstances = c.policy;
        FStore->Save("busy", task);
        TTaskRunState state;
        state.RunningPid = StartOrphan(c.other);
        ASSERT_GT(state.RunningPid, 0);
        FStore->SaveState("busy", state);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(Runner().Run("busy", TTaskStartReason::Demand), 0);
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_EQ(ReadFile("order"), c.order);
        EXPECT_FALSE(FStore->LoadState("busy").Queued);
    }
}
