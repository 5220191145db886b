#pragma once
#include "platform/UDateTime.h"
#include "scheduler/platform/UTaskDefinition.h"

#include <QString>
#include <QStringList>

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
};

// The task store: one INI file per task ("<escaped name>.task") and its state file
// ("<escaped name>.state") in one folder, by default GetAppDataSubFolder("Tasks"). Files are
// written atomically under the folder's lock file, since the window and the runner share them.
// A task name that cannot be a file name is refused with ETaskError (CheckTaskName).
class TTaskStore
{
public:
    explicit TTaskStore(QString folder = DefaultFolder());
    static QString DefaultFolder();
    const QString &Folder() const { return FFolder; }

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
    // Removes the task's files; a task that does not exist raises ETaskError.
    void Remove(const QString &name);

    TTaskRunState LoadState(const QString &name) const;
    void SaveState(const QString &name, const TTaskRunState &state);

private:
    QString FFolder;
};

} // namespace tolvane
