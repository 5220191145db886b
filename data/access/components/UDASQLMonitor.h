#pragma once
// The SQL monitor: traces what the data-access components do (statements prepared, unprepared
// and executed with their parameters, connects, transactions, savepoints, errors, destroyed
// objects, pool notices) to its outputs: the trace-dialog hook, the monitor program over TCP
// and its OnSQL event. The components report through the class-level operations, which
// forward to the registered monitor and do almost nothing when there is none.
#include "platform/UObject.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace tolvane {

class EDAError;
class TDAParam;
class TDAParams;
class TDBMonitor;
class TDlConnectionPool;

enum TDATraceFlag : int {
    tfQPrepare, tfQExecute, tfQFetch, tfError, tfStmt, tfConnect, tfTransact, tfBlob, tfService,
    tfMisc, tfParams, tfObjDestroy, tfPool
};
using TDATraceFlags = std::uint16_t;
constexpr TDATraceFlags TraceBit(TDATraceFlag flag) { return TDATraceFlags(1u << flag); }

enum TMonitorOption : int { moDialog, moSQLMonitor, moDBMonitor, moCustom, moHandled };
using TMonitorOptions = std::uint8_t;
constexpr TMonitorOptions OptionBit(TMonitorOption option)
{
    return TMonitorOptions(1u << option);
}

// Where the TCP output goes; time-outs in milliseconds.
struct TDBMonitorOptions
{
    QString Host;
    int Port = 1000;
    int ReconnectTimeout = 5000;
    int SendTimeout = 1000;
};

class TCustomDASQLMonitor;
// A monitor class, known by its class-level operation that answers the monitor instance the
// components of that class report to.
using TSQLMonitorClass = TCustomDASQLMonitor *(*)();

class TCustomDASQLMonitor : public TObject
{
public:
    // sender: the component, or for an error notice the error.
    using TOnSQLEvent =
        std::function<void(const TObject *sender, const QString &text, TDATraceFlag flag)>;
    // The trace dialog of a development tool: monitor, component, SQL, operation, parameters.
    using TTraceDialogProc = std::function<void(const TCustomDASQLMonitor *, const TObject *,
                                                const QString &, const QString &,
                                                const TDAParams *)>;

    static constexpr TMonitorOptions DefaultOptions =
        OptionBit(moDialog) | OptionBit(moSQLMonitor) | OptionBit(moDBMonitor)
        | OptionBit(moCustom);
    static constexpr TDATraceFlags DefaultTraceFlags =
        TraceBit(tfQPrepare) | TraceBit(tfQExecute) | TraceBit(tfError) | TraceBit(tfConnect)
        | TraceBit(tfTransact) | TraceBit(tfMisc) | TraceBit(tfParams);

    ~TCustomDASQLMonitor() override;

    // Changes take effect through a pending value: at once, or at Loaded while loading.
    bool Active() const { return FActive; }
    void SetActive(bool value);
    TMonitorOptions Options() const { return FOptions; }
    void SetOptions(TMonitorOptions value);
    void Loaded();
    virtual QString ProductCaption() const;

    QString Name;
    TDATraceFlags TraceFlags = DefaultTraceFlags;
    TDBMonitorOptions DBMonitorOptions;
    TOnSQLEvent OnSQL;

    static TTraceDialogProc TraceDialogProc;
    // Fills the call-stack texts of an event for the monitor program; unset, the stack is
    // empty.
    using TCallStackProc = std::function<void(std::vector<QString> &stack)>;
    static TCallStackProc CallStackProc;

    // Operations that report twice carry a message id that the report before the operation
    // fills and the report after it reads.
    static void TracePrepare(const TObject *component, const QString &sql,
                             const TDAParams *params, std::int32_t &messageId, bool beforeEvent);
    static void TraceUnprepare(const TObject *component, const QString &sql,
                               const TDAParams *params, std::int32_t &messageId,
                               bool beforeEvent);
    // A statement run; the kind names it ("Execute" when empty).
    static void TraceExecute(const TObject *component, const QString &sql,
                             const TDAParams *params, std::int32_t &messageId, bool beforeEvent,
                             const QString &kind = {});
    static void TraceConnect(const TObject *connection, std::int32_t &messageId,
                             bool beforeEvent);
    static void TraceDisconnect(const TObject *connection, std::int32_t &messageId,
                                bool beforeEvent);
    static void TraceTransactionStart(const TObject *component, std::int32_t &messageId,
                                      bool beforeEvent);
    static void TraceCommit(const TObject *component, std::int32_t &messageId, bool beforeEvent);
    static void TraceRollback(const TObject *component, std::int32_t &messageId,
                              bool beforeEvent);
    static void TraceCommitRetaining(const TObject *transaction, std::int32_t &messageId,
                                     bool beforeEvent);
    static void TraceRollbackRetaining(const TObject *transaction, std::int32_t &messageId,
                                       bool beforeEvent);
    static void TraceSavepoint(const TObject *transaction, const QString &name,
                               std::int32_t &messageId, bool beforeEvent);
    static void TraceRollbackToSavepoint(const TObject *transaction, const QString &name,
                                         std::int32_t &messageId, bool beforeEvent);
    static void TraceReleaseSavepoint(const TObject *transaction, const QString &name,
                                      std::int32_t &messageId, bool beforeEvent);
    static void TraceError(const EDAError &error);
    // Called from a destructor of the component's base class, which no longer sees the
    // component's own class: className names it.
    static void TraceObjectDestroyed(const TObject *component, const QString &className);
    // A notice of a connection pool: with withParams the pool's connection parameters go to
    // the monitor program, with withCount its number of connections is added to the text.
    static void TracePoolEvent(TDlConnectionPool &pool, const QString &text, bool withParams,
                               bool withCount);
    static bool IsMonitorActive();
    // The monitor the components report to; none when no monitor is registered.
    static TCustomDASQLMonitor *ActiveMonitor();

    // The parts of one parameter's entry in the parameter text.
    static QString ParamTypeText(TDAParam &param);
    static QString ParamDirText(TDAParam &param);
    static QString ParamValueText(TDAParam &param);

protected:
    // loading: read from a stored form, so it becomes active at Loaded; otherwise at once.
    explicit TCustomDASQLMonitor(bool loading);
    // The client of the SQL Monitor program, which is reached through COM. This platform has
    // no COM server, so connecting ends where a failed connect would: without a client, and
    // the moSQLMonitor texts go nowhere.
    virtual void ConnectSMClient() {}
    virtual void DisconnectSMClient() {}
    bool ActivatesOnCreate() const { return !FLoading; }
    // Hooks of descendants, called where the execute, transaction start, commit and rollback
    // notices go out; nothing in this class.
    virtual void DoExecute(const TObject * /*component*/, const QString & /*sql*/) {}
    virtual void DoTransactionStart(const TObject * /*component*/) {}
    virtual void DoCommit(const TObject * /*component*/) {}
    virtual void DoRollback(const TObject * /*component*/) {}

private:
    struct TTraceEvent;
    static void Forward(TTraceEvent &event);
    static void TraceStatement(TDATraceFlag flag, int kind, const QString &operation,
                               const QString &monitorText, const TObject *component,
                               const QString &sql, const TDAParams *params,
                               std::int32_t &messageId, bool beforeEvent);
    static void TraceTransactionEvent(int kind, const QString &text, const TObject *component,
                                      std::int32_t &messageId, bool beforeEvent,
                                      bool everyCall);
    void Trace(TTraceEvent &event);
    // The descendant's hook of the event, if it has one.
    void CallHook(const TTraceEvent &event);
    void ApplyPendingActive();
    void QueueMonitorEvent(const TTraceEvent &event);
    void QueueTransactionIdNote(const TObject *transaction);
    QString HandleText(const TObject *component) const;

    bool FActive = false;
    bool FPendingActive = true;
    bool FLoading = false;
    TMonitorOptions FOptions = DefaultOptions;
    TDBMonitor *FDBMonitor = nullptr; // while the TCP output is on
};

// The monitor of the universal components; the first one made is the active one.
class TUniSQLMonitor : public TCustomDASQLMonitor
{
public:
    // loading: read from a stored form, so it becomes active at Loaded.
    explicit TUniSQLMonitor(bool loading = false);
    ~TUniSQLMonitor() override;
    QString ProductCaption() const override;

private:
    // Becomes the active monitor unless there is one already.
    void RegisterActive();
};

} // namespace tolvane
