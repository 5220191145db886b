// tolvane2-taskrun: what the system scheduler (and Run in the window) starts for a stored task.
//   tolvane2-taskrun --scheduled [--at-startup | --at-logon] <task name>
//   tolvane2-taskrun --demand <task name>
// --scheduled alone is a calendar call (a start of a time trigger must have fallen due lately,
// or been missed by a task that starts when available, and not have run yet); with
// --at-startup or --at-logon it is the call for the task's startup or logon triggers.
//   tolvane2-taskrun --help
// The exit code is the task's result, 0 when nothing ran, 2 for a call that is refused.
#include "platform/UException.h"
#include "scheduler/platform/UTaskRunner.h"
#include "scheduler/platform/UTaskStore.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <optional>

using namespace tolvane;

namespace {

// How many stop signals came: the first asks the runner to stop, a second insists (it then no
// longer waits for a program that ignores the first).
volatile std::sig_atomic_t StopSignals = 0;

void OnStopSignal(int)
{
    if (StopSignals < 2)
        StopSignals = StopSignals + 1;
}

constexpr int ExitRefused = 2;

constexpr char Usage[] = "usage: tolvane2-taskrun --scheduled [--at-startup | --at-logon] <task name>\n"
                         "       tolvane2-taskrun --demand <task name>\n";

std::optional<TTaskStartReason> ReasonOf(const QStringList &options)
{
    if (options == QStringList{"--demand"})
        return TTaskStartReason::Demand;
    if (options == QStringList{"--scheduled"})
        return TTaskStartReason::Scheduled;
    if (options == QStringList{"--scheduled", "--at-startup"})
        return TTaskStartReason::Startup;
    if (options == QStringList{"--scheduled", "--at-logon"})
        return TTaskStartReason::Logon;
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments == QStringList{"--help"}) {
        std::fputs(Usage, stdout);
        return 0;
    }
    const QString name = arguments.isEmpty() ? QString() : arguments.takeLast();
    const auto reason = ReasonOf(arguments);
    if (!reason || name.isEmpty()) {
        std::fputs(Usage, stderr);
        return ExitRefused;
    }
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);
    // The signal does not end a wait for a lock by itself: the wait looks at it.
    TTaskStore::SetLockWait({TTaskStore::LockWait().LimitMsecs, [] { return StopSignals != 0; }});
    try {
        TTaskStore store;
        TTaskRunnerEnvironment environment;
        environment.StopRequested = [] { return StopSignals != 0; };
        environment.StopInsisted = [] { return StopSignals > 1; };
        return TTaskRunner(store, std::move(environment)).Run(name, *reason);
    } catch (const Exception &error) {
        std::fprintf(stderr, "tolvane2-taskrun: %s\n", error.what());
        return ExitRefused;
    }
}
