#pragma once
#include "platform/UDateTime.h"
#include "scheduler/platform/UTaskDefinition.h"

#include <QString>

#include <memory>
#include <vector>

namespace tolvane {

class TTaskStore;
class TTaskBackend;
class ITaskFolder;

// The system scheduler as the task component sees it: a service that connects, hands out its
// (one, root) folder and makes new definitions; the folder lists, finds, registers and deletes
// tasks; a registered task has its definition, state, run times and last result, and runs on
// demand. Here it stands on the task store, the schedule calculator and a backend that makes
// the system's own scheduler start the runner.

class IRegisteredTask;
// The tasks a folder lists.
using IRegisteredTaskCollection = std::vector<std::shared_ptr<IRegisteredTask>>;

class IRegisteredTask
{
public:
    IRegisteredTask(std::shared_ptr<TTaskStore> store, std::shared_ptr<TTaskBackend> backend,
                    QString name);
    const QString &Name() const { return FName; }
    // A copy of the stored definition: changes reach the store through RegisterTaskDefinition.
    std::shared_ptr<ITaskDefinition> Definition() const;
    // TASK_STATE_DISABLED when the task is disabled, RUNNING while its runner runs, QUEUED
    // while a start waits, else READY.
    int State() const;
    // 0 when it never ran / has no next run (also when it is not scheduled).
    TDateTime LastRunTime() const;
    TDateTime NextRunTime() const;
    // Why the system scheduler will not start the task on its triggers: it holds nothing for a
    // task that has a time or startup trigger (installing failed, or it was removed there).
    // Empty when it holds the task, or the task has no such trigger.
    QString NotScheduledReason() const;
    int LastTaskResult() const;
    // Starts the runner for the task at once ("--demand"), detached; refused with ETaskError
    // when the task does not allow starting on demand or is disabled.
    void Run(const QString &parameters);

private:
    std::shared_ptr<TTaskStore> FStore;
    std::shared_ptr<TTaskBackend> FBackend;
    QString FName;
};

class ITaskFolder
{
public:
    ITaskFolder(std::shared_ptr<TTaskStore> store, std::shared_ptr<TTaskBackend> backend,
                QString path);
    const QString &Path() const { return FPath; }
    // The tasks, hidden ones only with TASK_ENUM_HIDDEN in flags.
    std::vector<std::shared_ptr<IRegisteredTask>> GetTasks(int flags) const;
    // The task of that name; ETaskError when there is none.
    std::shared_ptr<IRegisteredTask> GetTask(const QString &name) const;
    bool HasTask(const QString &name) const;
    // Stores the definition under the name (creating or replacing it) and installs it with the
    // backend. The name is checked (TTaskStore::CheckTaskName). User, password and logon type
    // are accepted and not stored: tasks run as the current user.
    std::shared_ptr<IRegisteredTask> RegisterTaskDefinition(
        const QString &path, const ITaskDefinition &definition, int flags, const QString &user,
        const QString &password, int logonType, const QString &sddl);
    void DeleteTask(const QString &name, int flags);

private:
    std::shared_ptr<TTaskStore> FStore;
    std::shared_ptr<TTaskBackend> FBackend;
    QString FPath;
};

class ITaskService
{
public:
    // Over the default store and the detected backend; tests pass their own.
    ITaskService();
    ITaskService(std::shared_ptr<TTaskStore> store, std::shared_ptr<TTaskBackend> backend);
    // An empty server is the local computer; another one raises ESchedulerError (only the
    // local scheduler is reachable here).
    void Connect(const QString &serverName = {});
    bool Connected() const { return FConnected; }
    // The local host's name.
    QString TargetServer() const;
    // The root folder ("" or "\\"); any other path raises ETaskError.
    std::shared_ptr<ITaskFolder> GetFolder(const QString &path) const;
    std::shared_ptr<ITaskDefinition> NewTask(int flags) const;
    const std::shared_ptr<TTaskBackend> &Backend() const { return FBackend; }
    const std::shared_ptr<TTaskStore> &Store() const { return FStore; }

private:
    std::shared_ptr<TTaskStore> FStore;
    std::shared_ptr<TTaskBackend> FBackend;
    bool FConnected = false;
};

} // namespace tolvane
