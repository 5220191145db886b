#pragma once
// The task list window without widgets: the texts of a task's row, which commands a selection
// enables, and the refresh, run and delete steps over the scheduler.
#include "platform/UDateTime.h"
#include "scheduler/saTaskTypes.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace tolvane {

class TTaskScheduler;
class TTaskItem;

// The status texts by TTaskStatus; the last five are the newer generation's states.
inline constexpr std::array<const char *, 13> TaskStatusText{
    "Ready",   "Running",       "Disabled",   "Has not run",       "No more runs",
    "Not scheduled", "Terminated", "No valid triggers", "Unknown", "Disabled",
    "Queued",  "Ready",         "Running"};

// A run time as the list shows it: the date and time above 1.0, else "Never".
QString RunTimeText(TDateTime value);
// The status as the list shows it: the status's text, followed by ": " and the reason when one is
// given (why the task is not scheduled), then, when the task is neither running nor queued and its
// last run (a time above 1.0) ended with a result other than 0, by
// "; last run failed (exit code N)".
QString TaskStatusLine(TTaskStatus status, TDateTime lastRun, int lastResult,
                       const QString &reason = {});
// The status of a task that cannot be read.
inline constexpr char UnreadableTaskStatus[] = "Cannot be read";

// What one row of the list shows, in column order.
struct TTaskRow
{
    QString Name;
    QString Schedule;
    QString NextRunTime;
    QString LastRunTime;
    QString Status;
    QString Creator;
    // The program the task runs, for the row's icon.
    QString ApplicationName;
    // Why the task cannot be read (its file damaged, refused or gone); empty when it can. The
    // row then shows it as its schedule, and UnreadableTaskStatus.
    QString Problem;
};

// The commands a selection of that many rows enables.
struct TTaskListEnabling
{
    bool Properties = false;
    bool Run = false;
    bool Delete = false;
    static TTaskListEnabling For(int selectedRows);
};

// Whether the list has followed a run it started far enough: the row shows neither "Running"
// nor "Queued" and its last run time changed since the run was asked for, or nothing changed
// within `maxTicks` looks (the runner refused the start, or never came).
bool RunFollowDone(const QString &lastRunBefore, const TTaskRow &now, int ticks, int maxTicks);

// A folder path from a tree node: "\" + text when text is not empty, preceded by "\" + the text
// of the node and of each ancestor that has a parent; "\" when that is empty. nodeToRoot holds
// the texts of the node and its ancestors, the root (which has no parent) last.
QString GetCurPath(const QStringList &nodeToRoot, const QString &text);

class TTaskListController
{
public:
    explicit TTaskListController(TTaskScheduler &scheduler) : FScheduler(scheduler) {}

    // Rereads the scheduler and answers a row per task in its order (by name).
    std::vector<TTaskRow> Refresh();
    // " Scheduled tasks on " + the scheduler's computer.
    QString TargetText() const;
    // What the move of the tasks from the old task folder left there, a line per file naming it
    // and why; empty when nothing stayed.
    QString NotMovedText() const;
    // The folder the scheduler's tasks are kept in.
    QString TaskFolder() const;
    // The row of one task, read with the task activated and deactivated without saving; a task
    // that cannot be read gives a row that says why.
    static TTaskRow ShowTaskDetails(TTaskItem &task);
    // Runs the task at once, deactivated without saving also when running fails (the error
    // then propagates).
    static void RunTask(TTaskItem &task);
    // Deletes the task by name; false when that failed (the error is swallowed: its row stays).
    bool DeleteTask(const QString &name);

private:
    TTaskScheduler &FScheduler;
};

} // namespace tolvane
