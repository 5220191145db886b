/*
 * Runs the task service against a real store in a temporary home and a backend that only records
 * what it is asked, so the system's own scheduler is never touched. A registration travels from
 * the folder to the store and then to the backend, and a deletion goes through both as well. The
 * fixture shares the store and the backend with the service, so a test can plant a run state or an
 * install error behind its back. Task handles must then show what the store holds at that moment,
 * not what it held when they were made.
 */
#include "scheduler/platform/UTaskService.h"

#include "PrivateHome.h"
#include "scheduler/platform/UTaskBackend.h"
#include "scheduler/platform/UTaskRunner.h"
#include "scheduler/platform/UTaskStore.h"
#include "scheduler/saTaskTypes.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace tolvane;

namespace {

// Records what the service asks of the system scheduler; Install raises when told to.
class TRecordingBackend : public TTaskBackend
{
public:
    QString Name() const override { return QStringLiteral("recording"); }
    // The call is noted before the error is raised, so a failed install is recorded too. Data
    // serves as a marker that tells two definitions of one name apart: "v1" gives "Install Nightly
    // v1".
    void Install(const QString &taskName, const ITaskDefinition &definition) override
    {
        Calls << QStringLiteral("Install ") + taskName + u' ' + definition.Data;
        if (!InstallError.isEmpty())
            throw ETaskError(InstallError);
    }
    void Uninstall(const QString &taskName) override
    {
        Calls << QStringLiteral("Uninstall ") + taskName;
    }
    QStringList Calls;
    // While this is empty, Install succeeds.
    QString InstallError;
};

class TTaskServiceTest : public ::testing::Test
{
protected:
    // Create-or-update lets a test register the same name twice; the second definition takes the
    // place of the first.
    std::shared_ptr<IRegisteredTask> Register(const QString &name, const ITaskDefinition &d)
    {
        return FFolder->RegisterTaskDefinition(name, d, TASK_CREATE_OR_UPDATE, {}, {},
                                               TASK_LOGON_INTERACTIVE_TOKEN, {});
    }
    static QStringList NamesOf(const std::vector<std::shared_ptr<IRegisteredTask>> &tasks)
    {
        QStringList names;
        for (const auto &task : tasks)
            names << task->Name();
        return names;
    }
    // The order of these members matters: each is built from those above it, from the home down to
    // the folder taken from the service.
    test::TPrivateHome FHome;
    const QTemporaryDir &FDir = FHome.Dir();
    std::shared_ptr<TTaskStore> FStore =
        std::make_shared<TTaskStore>(FDir.filePath(QStringLiteral("tasks")));
    std::shared_ptr<TRecordingBackend> FBackend = std::make_shared<TRecordingBackend>();
    ITaskService FService{FStore, FBackend};
    std::shared_ptr<ITaskFolder> FFolder = FService.GetFolder({});
};

// Passes only when the action raises an E whose whole message matches. An exception of another
// type is not caught here and fails the test by itself.
template <class E, class F>
void ExpectError(F action, const QString &message)
{
    try {
        action();
        ADD_FAILURE() << "no error; expected: " << message.toStdString();
    } catch (const E &e) {
        EXPECT_EQ(e.Message(), message);
    }
}

} // namespace

TEST_F(TTaskServiceTest, RegisterStoresThenInstallsAndDeleteUninstallsThenRemoves)
{
    ITaskDefinition definition;
    definition.Data = QStringLiteral("v1");
    const auto task = Register(QStringLiteral("Nightly"), definition);
    EXPECT_EQ(task->Name(), QStringLiteral("Nightly"));
    EXPECT_EQ(task->Definition()->Data, QStringLiteral("v1"));
    definition.Data = QStringLiteral("v2");
    Register(QStringLiteral("Nightly"), definition); // replaces
    EXPECT_EQ(FFolder->GetTask(QStringLiteral("Nightly"))->Definition()->Data,
              QStringLiteral("v2"));

    FFolder->DeleteTask(QStringLiteral("Nightly"), 0);
    EXPECT_FALSE(FStore->Exists(QStringLiteral("Nightly")));
    EXPECT_EQ(FBackend->Calls, (QStringList{QStringLiteral("Install Nightly v1"),
                                            QStringLiteral("Install Nightly v2"),
                                            QStringLiteral("Uninstall Nightly")}));
    ExpectError<ETaskError>([&] { FFolder->GetTask(QStringLiteral("Nightly")); },
                            QStringLiteral("The task \"Nightly\" does not exist."));
    // The handle outlives its task. It looks the task up by name on each call, so it raises just
    // as GetTask does.
    ExpectError<ETaskError>([&] { task->Definition(); },
                            QStringLiteral("The task \"Nightly\" does not exist."));
}

TEST_F(TTaskServiceTest, RefusedNameReachesNeitherStoreNorBackend)
{
    ExpectError<ETaskError>([&] { Register(QStringLiteral("a/b"), ITaskDefinition()); },
                            QStringLiteral("The task name \"a/b\" cannot be used: it holds a \"/\"."));
    EXPECT_TRUE(FStore->Names().isEmpty());
    EXPECT_TRUE(FBackend->Calls.isEmpty());
}

TEST_F(TTaskServiceTest, FailedInstallKeepsTheStoredTask)
{
    FBackend->InstallError = QStringLiteral("crontab: cannot write");
    ExpectError<ETaskError>([&] { Register(QStringLiteral("Kept"), ITaskDefinition()); },
                            QStringLiteral("crontab: cannot write"));
    // The store is written before the backend is asked, and an install that raises does not undo
    // that write.
    EXPECT_TRUE(FStore->Exists(QStringLiteral("Kept")));
}

TEST_F(TTaskServiceTest, HiddenTasksAreListedOnlyWhenAskedFor)
{
    ITaskDefinition hidden;
    hidden.Settings.Hidden = true;
    // Registered out of alphabetical order, so the expected lists also show that tasks come back
    // sorted by name.
    Register(QStringLiteral("b hidden"), hidden);
    Register(QStringLiteral("A shown"), ITaskDefinition());
    Register(QStringLiteral("c shown"), ITaskDefinition());
    EXPECT_EQ(NamesOf(FFolder->GetTasks(0)),
              (QStringList{QStringLiteral("A shown"), QStringLiteral("c shown")}));
    EXPECT_EQ(NamesOf(FFolder->GetTasks(TASK_ENUM_HIDDEN)),
              (QStringList{QStringLiteral("A shown"), QStringLiteral("b hidden"),
                           QStringLiteral("c shown")}));
}

TEST_F(TTaskServiceTest, StateFollowsTheDefinitionAndTheRunnersRecord)
{
    ITaskDefinition definition;
    const auto task = Register(QStringLiteral("Job"), definition);
    EXPECT_EQ(task->State(), TASK_STATE_READY);
    EXPECT_EQ(task->LastRunTime(), 0);
    EXPECT_EQ(task->LastTaskResult(), 0);

    // A pid that no longer lives is a runner that died: the task is not running.
    pid_t dead = ::fork();
    // The child leaves through _exit, so it runs none of the test program's exit handlers.
    if (dead == 0)
        ::_exit(0);
    // Must hold before the wait: with -1 waitpid would take any child. The wait itself is needed
    // because an ended child keeps its pid until it is reaped.
    ASSERT_GT(dead, 0);
    int status = 0;
    ::waitpid(dead, &status, 0);
    // A pid that lives but started at another time than recorded (or whose start was never
    // recorded) is another process that got the pid: not the runner either.
    const qint64 self = ::getpid();
    const qint64 started = ProcessStartTime(self);
    // State lists the last run time, last result, runner's pid, restarts done, queued flag and
    // runner's start time. Disabled wins even over a live runner, and queued wins over a dead one.
    // With pid 0 no runner is recorded, so the stored result 2 stands instead of
    // TaskResultRunnerLost.
    const struct
    {
        TTaskRunState State;
        bool Enabled;
        int Expected;
        // a recorded runner that is gone ended without recording its result: the run failed
        int Result;
    } cases[] = {
        {{46000.25, 2, self, 0, false, started}, true, TASK_STATE_RUNNING, 2},
        {{46000.25, 2, self, 0, false, started + 1}, true, TASK_STATE_READY, TaskResultRunnerLost},
        {{46000.25, 2, self, 0, false, 0}, true, TASK_STATE_READY, TaskResultRunnerLost},
        {{46000.25, 0, qint64(dead), 0, false, started}, true, TASK_STATE_READY, TaskResultRunnerLost},
        {{46000.25, 2, qint64(dead), 0, true, 0}, true, TASK_STATE_QUEUED, TaskResultRunnerLost},
        {{46000.25, 2, self, 0, true, started}, false, TASK_STATE_DISABLED, 2},
        {{46000.25, 2, 0, 0, false, 0}, true, TASK_STATE_READY, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expected);
        definition.Settings.Enabled = c.Enabled;
        // Written straight to the store, past the service, so the handle from before the loop has
        // to read both files afresh.
        FStore->Save(QStringLiteral("Job"), definition);
        FStore->SaveState(QStringLiteral("Job"), c.State);
        EXPECT_EQ(task->State(), c.Expected);
        EXPECT_EQ(task->LastRunTime(), 46000.25);
        EXPECT_EQ(task->LastTaskResult(), c.Result);
    }
}

TEST_F(TTaskServiceTest, RunIsRefusedWhenDemandStartIsNotAllowed)
{
    ITaskDefinition definition;
    definition.Settings.AllowDemandStart = false;
    const auto task = Register(QStringLiteral("No demand"), definition);
    ExpectError<ETaskError>([&] { task->Run({}); },
                            QStringLiteral("The task \"No demand\" does not allow starting on demand."));
}

TEST_F(TTaskServiceTest, OnlyTheLocalSchedulerAndTheRootFolderExist)
{
    // The fixture has already fetched a folder by now, so GetFolder does not need Connect first.
    EXPECT_FALSE(FService.Connected());
    FService.Connect();
    EXPECT_TRUE(FService.Connected());
    // This computer's own name counts as the local scheduler; another name raises ESchedulerError,
    // not ETaskError.
    EXPECT_NO_THROW(FService.Connect(QSysInfo::machineHostName()));
    EXPECT_EQ(FService.TargetServer(), QSysInfo::machineHostName());
    ExpectError<ESchedulerError>(
        [&] { FService.Connect(QStringLiteral("faraway")); },
        QStringLiteral("Cannot connect to the task scheduler of \"faraway\": only the local "
                       "computer's scheduler can be reached."));
    // A single backslash names the root folder, as the empty path in the fixture does.
    EXPECT_NO_THROW(FService.GetFolder(QStringLiteral("\\")));
    ExpectError<ETaskError>([&] { FService.GetFolder(QStringLiteral("\\Other")); },
                            QStringLiteral("The task folder \"\\Other\" does not exist."));
    const auto fresh = FService.NewTask(0);
    EXPECT_TRUE(fresh->Settings.Enabled);
    EXPECT_EQ(fresh->Actions.Count(), 0);
}
