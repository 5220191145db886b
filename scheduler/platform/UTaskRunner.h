#pragma once
#include "platform/UDateTime.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <sys/types.h>

namespace tolvane {

class TTaskStore;
class TTaskBackend;
struct ITaskDefinition;
struct TTaskRunState;
struct IAction;
struct ITaskSettings;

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
    std::function<bool()> StopInsisted;     // true once it was asked a second time
    QString PowerSupplyFolder = "/sys/class/power_supply";
    QString RouteFolder = "/proc/net";      // the kernel's route tables (route, ipv6_route)
    int PollMsecs = 100;                    // how often a running action is looked at
    // How long, in real seconds, a start waits for the task's lock file while no run of the
    // task is under way: a holder that is no run is stuck, or not a runner at all.
    int LockWaitSeconds = 60;
    int GraceSeconds = 10;                  // from SIGTERM to SIGKILL
    // How late a scheduled call may come for a start that has not run yet: the system
    // scheduler may start the runner late (a busy or just resumed system).
    int LateSeconds = 300;
    // Where an expired task is uninstalled and its deletion's wake-up installed; null: the
    // backend of the session, made when needed.
    std::shared_ptr<TTaskBackend> Backend;
};

// Splits a command line's arguments as a POSIX shell splits plain words: blanks separate,
// single quotes keep everything, double quotes keep all but \" \\ \$ \`, a backslash outside
// quotes keeps the next character. Nothing is expanded. An unbalanced quote or a trailing
// backslash raises ETaskError.
QStringList SplitCommandArguments(const QString &text);

// True when the folder lists mains supplies ("type" Mains) and none of them is "online";
// no folder or no mains supply counts as running on mains.
bool IsOnBatteries(const QString &powerSupplyFolder);
// True when the kernel's route tables in the folder ("route", "ipv6_route" as /proc/net has
// them) hold a route that is up through an interface other than the loopback "lo".
bool IsNetworkAvailable(const QString &routeFolder);
// The start time of a live process as /proc gives it (clock ticks since boot); 0 when there is
// no such process or it has ended (a zombie).
qint64 ProcessStartTime(qint64 pid);
// True when the state's RunningPid is still the runner that recorded it: the process lives and
// started when the state says. A pid whose start was not recorded is never taken for it.
bool IsRecordedRunnerAlive(const TTaskRunState &state);
// True when a process holds the task's lock file: a runner deciding or running, or the program
// of a run whose runner died (the program keeps the lock its runner handed down).
bool IsTaskLockHeld(const QString &lockFile);
// The result shown for a run whose runner died before it could record one (SIGKILL).
inline constexpr int TaskResultRunnerLost = 128 + 9;

// Runs one stored task as the system scheduler or the window asked: applies the guard (a
// scheduled start runs only for a start of an enabled trigger that fell due within LateSeconds
// and after the recorded last run, or, for a task that starts when available, any start missed
// since the last run or the task was saved), the settings (demand start, AC power, network,
// the instance policy, the time limit, restarts), starts the program actions in order without
// a shell and records the run in the task's state file. The instance policy is decided under
// the task's lock file, held until the run ends, so two runners never both pass it; the programs
// of a task that allows one instance hold it too, so a runner that dies (SIGKILL), or that leaves
// a program running, leaves no second instance room beside it. A start that has to wait for that
// lock says so in the task's log; it waits as long as a run of the task goes on (the queue and
// stop-existing policies wait for it to end), else at most LockWaitSeconds. A stop-existing start
// asks the running runner to stop (SIGTERM, and again after GraceSeconds) and lets it end its
// programs as the task allows. A start that is refused leaves a line in the task's log saying why.
// A task that deletes itself when expired (DeleteExpiredTaskAfter) and has no further run is
// deleted by the run, or the call that is not due for a run, that finds its delay over; before then
// either installs a one-time call for that moment.
class TTaskRunner
{
public:
    TTaskRunner(TTaskStore &store, TTaskRunnerEnvironment environment = {});

    // The recorded result of the run; 0 when nothing ran (not due, on batteries, an instance
    // already running under the ignore-new policy). A missing or refused task file or a refused
    // demand start (not allowed, or the task disabled) raises ETaskError.
    int Run(const QString &name, TTaskStartReason reason);

private:
    class TInstanceLock;
    // Run without the log line of a refusal that raises.
    int RunTask(const QString &name, TTaskStartReason reason);
    // Why a call of this kind does not run the task now; empty when it runs.
    QString NotDueReason(const QString &name, const ITaskDefinition &definition,
                         TTaskStartReason reason, TDateTime lastRun) const;
    // Takes the task's lock as the instance policy says; false when this start should end.
    bool TakeInstance(const QString &name, const ITaskDefinition &definition,
                      TTaskStartReason reason, TInstanceLock &lock);
    // When the task deletes itself once expired and has no further run: deletes it (backend
    // entries, task, state and log) when its delay is over and answers true, else installs a
    // one-time call at the end of the delay.
    bool DeleteWhenExpired(const QString &name, const ITaskDefinition &definition);
    TTaskBackend &Backend();
    // Reports why the call does not run the task, on stderr and in the task's log.
    void Refuse(const QString &name, TTaskStartReason reason, const QString &why);
    // Says a line on stderr and in the task's log, where the user of a scheduled run finds it.
    void Tell(const QString &name, const QString &line);
    int RunWithRestarts(const QString &name, const ITaskDefinition &definition,
                        TTaskRunState &state);
    // Writes this run's state without setting back what a later run recorded meanwhile.
    void SaveRunState(const QString &name, const TTaskRunState &run);
    // When the actions must have ended: at the time limit, and at the end of the repetition
    // duration now falls in of a trigger that stops the task then.
    TDateTime Deadline(const ITaskDefinition &definition) const;
    // Runs the program actions in order, until one fails; the last one's result.
    int RunActions(const QString &name, const ITaskDefinition &definition);
    int RunAction(const QString &name, const IAction &action, TDateTime deadline,
                  const ITaskSettings &settings);
    // Waits for the started action's process group, ending it at the deadline, on a stop
    // request, or when the computer goes on batteries and the settings stop it then; its exit
    // code or 128 + signal. Without AllowHardTerminate the group is only asked to end (AskToEnd);
    // when the runner stops waiting for it, the task's log says so, the result is 128 + SIGTERM
    // and the run is not restarted.
    int WaitForAction(const QString &name, const QString &program, pid_t pid, TDateTime deadline,
                      const ITaskSettings &settings);
    // SIGTERM to `target` (a process, or a group when negative), then SIGKILL when `ended` does
    // not hold within the grace period.
    void Terminate(pid_t target, const std::function<bool()> &ended);
    // SIGTERM to `target` only, then waits for `ended` until the duration `limit` has passed in
    // real time (without a limit, for ever) or a stop is insisted on: what ended the wait
    // ("after the task's time limit ...", "on a second stop request ..."), empty when `ended`
    // held.
    QString AskToEnd(pid_t target, const std::function<bool()> &ended, const QString &limit);
    // Sleeps in poll steps until `until` (on the injected clock) or `done` holds; false when
    // the time ran out first.
    bool SleepUntil(TDateTime until, const std::function<bool()> &done);

    TTaskStore &FStore;
    TTaskRunnerEnvironment FEnvironment;
    // An action that ignored SIGTERM was left running: the run is not restarted, and the task's
    // lock is left to it.
    bool FActionLeftRunning = false;
    // The task's lock the programs inherit, -1 when they do not (the parallel policy).
    int FInheritedLock = -1;
};

} // namespace tolvane
