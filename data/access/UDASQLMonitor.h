#pragma once
// Where the connection and transaction components report connects, disconnects, transaction
// operations, errors and destroyed objects for tracing. No monitor exists in this program, so
// every report is a call that does nothing.
#include <QString>
#include <cstdint>

namespace tolvane {

class EDAError;
class TDAParams;

class TCustomDASQLMonitor
{
public:
    // Operations that report twice carry a message id that the report before the operation
    // fills and the report after it reads.
    static void TraceConnect(const void *, std::int32_t &, bool) {}
    static void TraceDisconnect(const void *, std::int32_t &, bool) {}
    static void TraceTransactionStart(const void *, std::int32_t &, bool) {}
    static void TraceCommit(const void *, std::int32_t &, bool) {}
    static void TraceRollback(const void *, std::int32_t &, bool) {}
    static void TraceCommitRetaining(const void *, std::int32_t &, bool) {}
    static void TraceRollbackRetaining(const void *, std::int32_t &, bool) {}
    static void TraceSavepoint(const void *, const QString &, std::int32_t &, bool) {}
    static void TraceRollbackToSavepoint(const void *, const QString &, std::int32_t &, bool) {}
    static void TraceReleaseSavepoint(const void *, const QString &, std::int32_t &, bool) {}
    // A statement a component runs for itself; the kind names it ("Execute" when empty).
    static void TraceExecute(const void *, const QString &, const TDAParams *, std::int32_t &,
                             bool, const QString & = {})
    {
    }
    static void TraceError(const EDAError &) {}
    static void TraceObjectDestroyed(const void *) {}
    // A notice of a connection pool about itself or one of its connections.
    static void TracePoolMessage(const void *, const QString &) {}
    static bool IsMonitorActive() { return false; }
};

class TUniSQLMonitor : public TCustomDASQLMonitor
{
};

} // namespace tolvane
