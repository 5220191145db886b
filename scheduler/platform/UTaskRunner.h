#pragma once
#include "platform/UDateTime.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

namespace tolvane {

class TTaskStore;
struct ITaskDefinition;
struct TTaskRunState;

// The results recorded when the action could not start (the exit codes shells use for the
// same failures). A run ended by a signal is recorded as 128 + the signal's number.
constexpr int TaskResultBadCommand = 125;   // no program action, or its arguments cannot be split
constexpr int TaskResultNotExecutable = 126;
constexpr int TaskResultNotFound = 127;      // the program or the working folder is missing

// Why the runner was started: by the system scheduler at a calendar time, at system startup,
// at the user's logon, or by the user (Run in the window).
enum class TTaskStartReason { Scheduled, Startup, Logon, Demand };

// What the runner takes from its surroundings. Tests replace the clock and the sleep (so a
// time limit or a restart interval passes without real waiting) and the power supply folder.
struct TTaskRunnerEnvironment
{
    std::function<TDateTime()> Now;         // default: the local time
    std::function<void(int msecs)> Sleep;   // default: a real sleep
    std::function<bool()> StopRequested;    // true once the runner was asked to stop (SIGTERM)
    QString PowerSupplyFolder = "/sys/class/power_supply";
    int PollMsecs = 100;                    // how often a running action is looked at
    int GraceSeconds = 10;                  // from SIGTERM to SIGKILL
};

// Splits a command line's arguments as a POSIX shell splits plain words: blanks separate,
// single quotes keep everything, double quotes keep all but \" \\ \$ \`, a backslash outside
// quotes keeps the next character. Nothing is expanded. An unbalanced quote or a trailing
// backslash raises ETaskError.
QStringList SplitCommandArguments(const QString &text);

// True when the folder lists mains supplies ("type" Mains) and none of them is "online";
// no folder or no mains supply counts as running on mains.
bool IsOnBatteries(const QString &powerSupplyFolder);

// Runs one stored task as the system scheduler or the window asked: applies the exact guard
// (a scheduled start runs only when an enabled trigger is due now and the task is enabled),
// the settings (demand start, AC power, the instance policy, the time limit, restarts), starts
// the first program action without a shell and records the run in the task's state file.
class TTaskRunner
{
public:
    TTaskRunner(TTaskStore &store, TTaskRunnerEnvironment environment = {});

    // The recorded result of the run; 0 when nothing ran (not due, on batteries, an instance
    // already running under the ignore-new policy). A missing task or a refused demand start
    // raises ETaskError.
    int Run(const QString &name, TTaskStartReason reason);

private:
    bool IsDue(const ITaskDefinition &definition, TTaskStartReason reason) const;
    // Applies the instance policy to a running instance; false when this start should end.
    bool WaitForOtherInstance(const QString &name, const ITaskDefinition &definition);
    int RunWithRestarts(const QString &name, const ITaskDefinition &definition,
                        TTaskRunState &state);
    int RunAction(const ITaskDefinition &definition);
    // Waits for the started action's process group, ending it at the time limit or on a stop
    // request; its exit code or 128 + signal.
    int WaitForAction(pid_t pid, qint64 limitSeconds);
    // SIGTERM to `target` (a process, or a group when negative), then SIGKILL when `ended`
    // does not hold within the grace period.
    void Terminate(pid_t target, const std::function<bool()> &ended);
    // Sleeps in poll steps until `until` (on the injected clock) or `done` holds; false when
    // the time ran out first.
    bool SleepUntil(TDateTime until, const std::function<bool()> &done);

    TTaskStore &FStore;
    TTaskRunnerEnvironment FEnvironment;
};

} // namespace tolvane
