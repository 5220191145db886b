#pragma once
#include "platform/UDateTime.h"
#include "platform/UFileIO.h"
#include "scheduler/platform/UTaskDefinition.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tolvane {

// What the runner records of a task's runs, in the state file beside the task.
struct TTaskRunState
{
    TDateTime LastRunTime = 0;   // 0: never ran
    int LastTaskResult = 0;      // the last run's exit code
    qint64 RunningPid = 0;       // the runner's process while a run goes on, else 0
    int RestartsDone = 0;        // restarts of the current failure series
    bool Queued = false;         // a start waits for a running instance (queue policy)
    // The running runner's start time as /proc gives it (clock ticks since boot): with the pid
    // it tells that runner from a later process that got the same pid. 0: not known.
    qint64 RunningPidStart = 0;
};

// The task store: one INI file per task ("<escaped name>.task"), its state file
// ("<escaped name>.state"), the runner's log ("<escaped name>.log") and the lock file the runners
// of the task take turns on ("<escaped name>.lock") in one folder, by default "Tasks" in the
// program's data folder (0700). Files are written atomically under the folder's lock file,
// since the window and the runner share them. A task name that cannot be a file name is refused
// with ETaskError (CheckTaskName). Task and state files that another account could have changed
// are refused (IsTrustedFile): what a task file says runs as the user.
class TTaskStore
{
public:
    explicit TTaskStore(QString folder = DefaultFolder());
    // AppDataFolder() + "/Tasks", created 0700. Tasks an earlier version kept in
    // UserDataHome() + "/Tasks" are moved there the first time (MoveOldTasks).
    static QString DefaultFolder();
    // Moves the files of the tasks in `oldFolder` into `folder`, then removes the old folder's
    // lock file and the folder when that leaves it empty. Nothing is moved when the two names
    // are one folder (one links to the other). A file another account could have changed is
    // not moved, nor one whose name `folder` already has; an old lock file that is a link (to
    // the new folder's, it would wait for itself) or not the user's is not used, and the files
    // are moved without it. What stays is recorded in `folder` (NotMoved) and reported on
    // stderr once, when it is first found there, not at every call.
    static void MoveOldTasks(const QString &oldFolder, const QString &folder);
    const QString &Folder() const { return FFolder; }
    // What the last MoveOldTasks into this folder left in the old folder: a sentence per file,
    // naming it and why it stayed. Empty when nothing stayed.
    QStringList NotMoved() const;

    // How long the stores of this process wait for a lock file of their folder that another
    // process holds, and the stop request (the runner's SIGTERM) that ends the wait early;
    // either way the call raises ETaskError naming the lock file. By default 60 seconds.
    static void SetLockWait(TLockWait wait);
    static TLockWait LockWait();

    // Raises ETaskError with a clear message for a name that is empty, holds "/", NUL or a
    // control character, starts with ".", is longer than 200 bytes in UTF-8, or whose
    // EscapedName is longer than 235 bytes (so that its files, and the temporary files of their
    // atomic writes, fit in the 255 bytes of a file name).
    static void CheckTaskName(const QString &name);
    // The file name stem of a task: the name with every character that is not a letter, a
    // digit, "-", "_" or a blank percent-escaped (as UTF-8 bytes).
    static QString EscapedName(const QString &name);

    // The names of the stored tasks, sorted without regard to case.
    QStringList Names() const;
    bool Exists(const QString &name) const;
    // The stored definition; nullptr when there is none. A file that cannot be read as a task
    // raises ETaskError naming the file.
    std::shared_ptr<ITaskDefinition> Load(const QString &name) const;
    void Save(const QString &name, const ITaskDefinition &definition);
    // Removes the task's files; a task that does not exist raises ETaskError. The lock file
    // stays while a runner holds it, for the runners of a task made again under the name.
    void Remove(const QString &name);

    TTaskRunState LoadState(const QString &name) const;
    // Writes nothing for a task that no longer exists.
    void SaveState(const QString &name, const TTaskRunState &state);
    // Reads the state, changes it and writes it back as one step, so that what another runner
    // wrote meanwhile is not lost. Writes nothing for a task that no longer exists.
    void UpdateState(const QString &name, const std::function<void(TTaskRunState &)> &change);
    // For a task deleted meanwhile: removes its state file and its lock file unless a runner
    // holds it. Nothing for a task that exists.
    void RemoveLeftovers(const QString &name);
    // When the task file was last written (the task registered or changed); 0 without one.
    TDateTime SavedTime(const QString &name) const;
    // The lock file the runners of the task hold while they decide and run (flock).
    QString InstanceLockFile(const QString &name) const;
    // Appends a line, after the time `at`, to the task's log.
    void AppendLog(const QString &name, TDateTime at, const QString &line);
    // AppendLog for a task that exists, in a folder that is the user's own and closed to
    // others; otherwise, or when the log cannot be written, nothing (the caller says it
    // elsewhere).
    void AppendLogWhereSafe(const QString &name, TDateTime at, const QString &line);
    QString LogFile(const QString &name) const;

private:
    QString FFolder;
};

} // namespace tolvane
