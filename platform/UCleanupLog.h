#pragma once
#include <QString>

#include <functional>

namespace tolvane {

// Where a cleanup path that must not throw (a destructor, a scope guard) reports the failure it
// swallows before it goes on. The layers below the engine cannot reach the program's log, so the
// program installs a sink that writes to it; until one is installed, each line goes to standard
// error, so a swallowed failure is never silent. The sink is shared by all threads and may be
// called from any of them; it must not throw.
using TCleanupLogSink = std::function<void(const QString &line)>;

// Installs the sink (an empty one restores standard error) and returns the previous one.
TCleanupLogSink SetCleanupLogSink(TCleanupLogSink sink);

// Logs "<step> failed: <message>" for the exception being handled. Called from inside a catch
// handler; outside one the message is "unknown error". Never throws: when even the line cannot be
// built or written, nothing is logged.
void LogCleanupFailure(const QString &step) noexcept;

// Where an exception that no handler took ends (an event of a dataset raised with no application
// handler installed): reported as a failure of what was running, through the same sink.
inline void ShowException(const QString &running) noexcept
{
    LogCleanupFailure(running);
}

} // namespace tolvane
