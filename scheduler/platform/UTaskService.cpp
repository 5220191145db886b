/*
 * Answers the window's calls for listing, inspecting, saving, deleting and starting tasks by
 * joining the task store with a scheduler backend. A service hands out a folder and the folder
 * hands out tasks, and all three share one store and one backend. The task objects hold only a
 * name, so each question reads the files or the backend again and sees what a runner process has
 * changed meanwhile. Actions are not executed here: a demand start launches the separate runner,
 * whose progress comes back through the state file and the lock file.
 */
#include "scheduler/platform/UTaskService.h"

#include "platform/UFileIO.h"
#include "scheduler/platform/UTaskBackend.h"
#include "scheduler/platform/UTaskCalendar.h"
#include "scheduler/platform/UTaskRunner.h"
#include "scheduler/platform/UTaskStore.h"
#include "scheduler/saTaskTypes.h"

#include <QProcess>
#include <QSysInfo>

namespace tolvane {

namespace {

// True when a trigger of the definition needs the system scheduler to start the runner: one
// with a calendar or at startup (the same triggers for which the backends install something).
bool NeedsSystemScheduler(const ITaskDefinition &definition)
{
    // One such trigger is enough. A task whose triggers all give empty cron fields returns false,
    // so NotScheduledReason does not report it as missing from the system scheduler.
    for (const auto &trigger : definition.Triggers.Items)
        if (!CronTimeFields(*trigger).isEmpty())
            return true;
    return false;
}

[[noreturn]] void NoSuchTask(const QString &name)
{
    throw ETaskError(
        QStringLiteral("The task \"%1\" does not exist.").arg(EscapeControlChars(name)));
}

} // namespace

IRegisteredTask::IRegisteredTask(std::shared_ptr<TTaskStore> store,
                                 std::shared_ptr<TTaskBackend> backend, QString name)
    : FStore(std::move(store)), FBackend(std::move(backend)), FName(std::move(name))
{
}

std::shared_ptr<ITaskDefinition> IRegisteredTask::Definition() const
{
    // Null means that no task file exists; a damaged or refused file raises ETaskError from Load
    // itself.
    auto definition = FStore->Load(FName);
    if (!definition)
        NoSuchTask(FName);
    return definition;
}

// The order of the tests decides: a task disabled in the middle of a run shows as disabled, not
// running. The lock test also catches a program that outlived its runner.
int IRegisteredTask::State() const
{
    if (!Definition()->Settings.Enabled)
        return TASK_STATE_DISABLED;
    const TTaskRunState state = FStore->LoadState(FName);
    // A runner that died without clearing its pid left a stale one, which a later process may
    // have got: the task is not running.
    if (IsRecordedRunnerAlive(state) || IsTaskLockHeld(FStore->InstanceLockFile(FName)))
        return TASK_STATE_RUNNING;
    // Looked at last, so a start waiting behind a live run still shows as running.
    return state.Queued ? TASK_STATE_QUEUED : TASK_STATE_READY;
}

TDateTime IRegisteredTask::LastRunTime() const
{
    // A task without a state file gets the default state here, not an error.
    return FStore->LoadState(FName).LastRunTime;
}

TDateTime IRegisteredTask::NextRunTime() const
{
    // A computed time would promise a run that nothing is going to start.
    if (!NotScheduledReason().isEmpty())
        return 0;
    return NextTaskRun(*Definition(), Now()).value_or(0);
}

QString IRegisteredTask::NotScheduledReason() const
{
    if (!NeedsSystemScheduler(*Definition()) || FBackend->Installed(FName))
        return {};
    if (!FBackend->Available())
        return QStringLiteral("no system scheduler (systemd user manager or cron) is available");
    return QStringLiteral("the system scheduler (%1) does not hold it; OK in its properties "
                          "schedules it again")
        .arg(FBackend->Name());
}

// For example, with RunningPid 4321 recorded and that process gone, the answer is 128 + 9 = 137,
// whatever LastTaskResult holds. With RunningPid 0 the stored result is returned.
int IRegisteredTask::LastTaskResult() const
{
    const TTaskRunState state = FStore->LoadState(FName);
    // a recorded runner that is gone ended without recording the run's result: it failed
    if (state.RunningPid > 0 && !IsRecordedRunnerAlive(state))
        return TaskResultRunnerLost;
    return state.LastTaskResult;
}

// The settings are checked here, before launching, because an error raised inside the detached
// runner could not reach this caller. Returning normally means only that the runner process
// started; the outcome shows later in State and LastTaskResult.
void IRegisteredTask::Run(const QString &)
{
    const auto definition = Definition();
    if (!definition->Settings.AllowDemandStart)
        throw ETaskError(QStringLiteral("The task \"%1\" does not allow starting on demand.")
                             .arg(EscapeControlChars(FName)));
    if (!definition->Settings.Enabled)
        throw ETaskError(QStringLiteral("The task \"%1\" is disabled: enable it in its "
                                        "properties to run it.")
                             .arg(EscapeControlChars(FName)));
    const QString runner = TaskRunnerPath();
    // The name travels as its own list element without a shell, so blanks or quotes in it need no
    // quoting.
    if (!QProcess::startDetached(runner, {QStringLiteral("--demand"), FName}))
        throw ETaskError(QStringLiteral("Cannot start the task runner \"%1\" for the task \"%2\".")
                             .arg(EscapeControlChars(runner), EscapeControlChars(FName)));
}

ITaskFolder::ITaskFolder(std::shared_ptr<TTaskStore> store, std::shared_ptr<TTaskBackend> backend,
                         QString path)
    : FStore(std::move(store)), FBackend(std::move(backend)), FPath(std::move(path))
{
}

std::vector<std::shared_ptr<IRegisteredTask>> ITaskFolder::GetTasks(int flags) const
{
    std::vector<std::shared_ptr<IRegisteredTask>> tasks;
    for (const QString &name : FStore->Names()) {
        auto task = std::make_shared<IRegisteredTask>(FStore, FBackend, name);
        // With the flag set, no definition is read while listing.
        if (!(flags & TASK_ENUM_HIDDEN)) {
            // A task that vanished meanwhile is left out; a damaged one stays in the list, so
            // that reading it tells the user what is wrong instead of hiding it.
            std::shared_ptr<ITaskDefinition> definition;
            try {
                definition = FStore->Load(name);
            } catch (const ETaskError &) {
            }
            if (definition && definition->Settings.Hidden)
                continue;
        }
        tasks.push_back(std::move(task));
    }
    return tasks;
}

std::shared_ptr<IRegisteredTask> ITaskFolder::GetTask(const QString &name) const
{
    // Only the file's existence is tested, so a damaged task is still returned and raises when its
    // definition is read.
    if (!HasTask(name))
        NoSuchTask(name);
    return std::make_shared<IRegisteredTask>(FStore, FBackend, name);
}

bool ITaskFolder::HasTask(const QString &name) const
{
    return FStore->Exists(name);
}

std::shared_ptr<IRegisteredTask> ITaskFolder::RegisterTaskDefinition(
    const QString &path, const ITaskDefinition &definition, int, const QString &, const QString &,
    int, const QString &)
{
    TTaskStore::CheckTaskName(path);
    FStore->Save(path, definition);
    // A failing install leaves the stored task: the user sees it and can correct or delete it.
    FBackend->Install(path, definition);
    return std::make_shared<IRegisteredTask>(FStore, FBackend, path);
}

void ITaskFolder::DeleteTask(const QString &name, int)
{
    // The backend goes first: if uninstalling raises, the task is still stored and the deletion
    // can be repeated. For a name without a task file, Remove raises after the backend entries
    // were handled.
    UninstallEverywhere(*FBackend, name);
    FStore->Remove(name);
}

// DefaultFolder has side effects: it creates the private folder and moves tasks over from the old
// one.
ITaskService::ITaskService()
    : ITaskService(std::make_shared<TTaskStore>(TTaskStore::DefaultFolder()),
                   std::shared_ptr<TTaskBackend>(CreateTaskBackend()))
{
}

ITaskService::ITaskService(std::shared_ptr<TTaskStore> store, std::shared_ptr<TTaskBackend> backend)
    : FStore(std::move(store)), FBackend(std::move(backend))
{
}

void ITaskService::Connect(const QString &serverName)
{
    if (!serverName.isEmpty() && serverName.compare(TargetServer(), Qt::CaseInsensitive) != 0)
        throw ESchedulerError(
            QStringLiteral("Cannot connect to the task scheduler of \"%1\": only the local "
                           "computer's scheduler can be reached.")
                .arg(EscapeControlChars(serverName)));
    // Reached only for an accepted server; a refused one leaves the flag as it was.
    FConnected = true;
}

QString ITaskService::TargetServer() const
{
    return QSysInfo::machineHostName();
}

std::shared_ptr<ITaskFolder> ITaskService::GetFolder(const QString &path) const
{
    if (!path.isEmpty() && path != QStringLiteral("\\"))
        throw ETaskError(QStringLiteral("The task folder \"%1\" does not exist.")
                             .arg(EscapeControlChars(path)));
    return std::make_shared<ITaskFolder>(FStore, FBackend, path);
}

std::shared_ptr<ITaskDefinition> ITaskService::NewTask(int) const
{
    // The new definition exists only in memory until RegisterTaskDefinition saves it under a name.
    return std::make_shared<ITaskDefinition>();
}

} // namespace tolvane
