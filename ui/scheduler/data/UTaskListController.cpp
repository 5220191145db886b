/*
 * Turns the scheduler's tasks into the text rows of a list and carries out its run and delete
 * commands. Apart from its name, a task is read between Activate and Deactivate, which a scope
 * guard pairs up so that an exception cannot leave the task activated. ShowTaskDetails turns a
 * read error into a marked row, RunTask lets the error through, and DeleteTask answers false.
 */
#include "ui/scheduler/data/UTaskListController.h"

#include "platform/UException.h"
#include "scheduler/platform/UTaskStore.h"
#include "scheduler/saTask.h"

namespace tolvane {

namespace {

// Deactivates the task without saving when the scope ends, however it ends.
class TActivatedTask
{
public:
    // When Activate throws there is no finished object, so Deactivate is not called for that task.
    explicit TActivatedTask(TTaskItem &task) : FTask(task) { FTask.Activate(); }
    ~TActivatedTask() { FTask.Deactivate(false); }
    TActivatedTask(const TActivatedTask &) = delete;
    TActivatedTask &operator=(const TActivatedTask &) = delete;

private:
    TTaskItem &FTask;
};

} // namespace

QString RunTimeText(TDateTime value)
{
    return value > 1.0 ? DateTimeToStr(value) : QStringLiteral("Never");
}

QString TaskStatusLine(TTaskStatus status, TDateTime lastRun, int lastResult, const QString &reason)
{
    // The status serves as the index, so TaskStatusText must keep the order of TTaskStatus.
    QString text = QString::fromLatin1(TaskStatusText[size_t(status)]);
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    // With status Ready and last result 2 the line reads "Ready; last run failed (exit code 2)";
    // while a new run is under way, the earlier result is left out.
    const bool underWay = status == tsRunning || status == ts2Running || status == ts2Queued;
    if (underWay || lastRun <= 1.0 || lastResult == 0)
        return text;
    return text + QStringLiteral("; last run failed (exit code %1)").arg(lastResult);
}

TTaskListEnabling TTaskListEnabling::For(int selectedRows)
{
    return {selectedRows == 1, selectedRows > 0, selectedRows > 0};
}

bool RunFollowDone(const QString &lastRunBefore, const TTaskRow &now, int ticks, int maxTicks)
{
    // Compares the whole text, which works because TaskStatusLine adds no failure suffix to a
    // running or queued status.
    const auto isText = [&](size_t status) { return now.Status == QLatin1String(TaskStatusText[status]); };
    if (isText(tsRunning) || isText(ts2Queued) || isText(ts2Running))
        return false;
    return now.LastRunTime != lastRunBefore || ticks >= maxTicks;
}

QString GetCurPath(const QStringList &nodeToRoot, const QString &text)
{
    // The path grows from its end: nodes B, A, Root with text T give "\T", then "\B\T", then
    // "\A\B\T".
    QString path = text.isEmpty() ? QString() : u'\\' + text;
    // The root has no parent and gives nothing.
    for (qsizetype i = 0; i + 1 < nodeToRoot.size(); ++i)
        path.prepend(u'\\' + nodeToRoot[i]);
    return path.isEmpty() ? QStringLiteral("\\") : path;
}

std::vector<TTaskRow> TTaskListController::Refresh()
{
    FScheduler.Refresh();
    std::vector<TTaskRow> rows;
    rows.reserve(size_t(FScheduler.Count()));
    for (int i = 0; i < FScheduler.Count(); ++i)
        rows.push_back(ShowTaskDetails(*FScheduler.Items(i)));
    return rows;
}

QString TTaskListController::TargetText() const
{
    return QStringLiteral(" Scheduled tasks on %1").arg(FScheduler.TargetComputer());
}

QString TTaskListController::NotMovedText() const
{
    return FScheduler.TaskService()->Store()->NotMoved().join(u'\n');
}

QString TTaskListController::TaskFolder() const
{
    return FScheduler.TaskService()->Store()->Folder();
}

TTaskRow TTaskListController::ShowTaskDetails(TTaskItem &task)
{
    TTaskRow row;
    row.Name = task.Name();
    try {
        TActivatedTask activated(task);
        row.ApplicationName = task.ApplicationName();
        row.Schedule = task.TriggerString();
        row.NextRunTime = RunTimeText(task.NextRunTime());
        const TDateTime lastRun = task.MostRecentRunTime();
        row.LastRunTime = RunTimeText(lastRun);
        const TTaskStatus status = task.Status();
        row.Status = TaskStatusLine(status, lastRun, task.ExitCode(),
                                    status == tsNotScheduled ? task.NotScheduledReason() : QString());
        row.Creator = task.Creator();
    } catch (const Exception &error) {
        // One task that cannot be read is marked; the others are listed all the same.
        row = TTaskRow();
        // The fresh row drops whatever was read before the error, so no half-filled row is shown;
        // the name needs no activation.
        row.Name = task.Name();
        row.Problem = error.Message();
        row.Schedule = row.Problem;
        row.Status = QString::fromLatin1(UnreadableTaskStatus);
    }
    return row;
}

void TTaskListController::RunTask(TTaskItem &task)
{
    TActivatedTask activated(task);
    task.Run();
}

bool TTaskListController::DeleteTask(const QString &name)
{
    try {
        FScheduler.DeleteTask(name);
        return true;
    } catch (const Exception &) {
        // One task that cannot be deleted keeps its row; the others go on.
        return false;
    }
}

} // namespace tolvane
