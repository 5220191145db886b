/*
 * Turns reports from data-access components into trace events and delivers them to a dialog hook,
 * the monitor program and an OnSQL handler. The static Trace functions each build a TTraceEvent on
 * the stack and pass it to the registered monitor's Trace, which filters it by active state and
 * trace flag before feeding the outputs. An operation reported twice shares one caller-owned
 * message id: the report before it stores the number and the report after it sends that number
 * back, so the two calls must come in that order with the same variable. Activation goes through a
 * pending value, which is held back while the monitor is loading.
 */
#include "data/access/components/UDASQLMonitor.h"

#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDAParams.h"
#include "data/access/components/UDASQL.h"
#include "data/access/components/UDASQLMonitorClient.h"
#include "data/access/components/UDATransaction.h"
#include "data/access/components/UDBAccessUtils.h"
#include "data/access/provider/UDlAccess.h"
#include "data/access/provider/UDlConnectionPool.h"
#include "data/memory/UMemUtils.h"
#include "platform/UException.h"

#include <memory>

namespace tolvane {

namespace {

// The registered monitor: the first TUniSQLMonitor made. Every connection of this program is
// a universal one, so its components report to this one.
TCustomDASQLMonitor *RegisteredMonitor = nullptr;

// These numbers leave the program as EventKind in the messages to the monitor program, so
// renumbering an entry changes what the receiver sees.
enum TEventKind : int {
    ekConnect = 2, ekDisconnect = 3, ekStart = 4, ekCommit = 5, ekRollback = 6, ekSavepoint = 7,
    ekPrepare = 8, ekUnprepare = 9, ekExecute = 10, ekObjDestroy = 14, ekPool = 15, ekError = 16
};

// Only connections and data sets yield a name here. Other objects, and null, give an empty string,
// which makes the callers fall back to the address-based identity.
QString NameOf(const TObject *object)
{
    if (const auto *connection = dynamic_cast<const TCustomConnection *>(object))
        return connection->Name;
    if (const auto *dataSet = dynamic_cast<const TDataSet *>(object))
        return dataSet->Name;
    return {};
}

QString AddressText(const TObject *object)
{
    // Eight is a minimum width: address 0x1A2B becomes "00001A2B", while a longer 64-bit address
    // keeps all its digits.
    return QStringLiteral("%1").arg(quintptr(object), 8, 16, QLatin1Char('0')).toUpper();
}

// A named object's identity is a hash of its address and name, so two objects of one name
// differ; a nameless one is known by its address.
std::uint32_t IdentityOf(const TObject *object)
{
    // The name is part of the hash, so renaming an object changes its identity in later messages.
    const QString name = NameOf(object);
    // Only the low 32 bits of the address are kept, and a null object yields 0.
    if (name.isEmpty())
        return std::uint32_t(quintptr(object));
    const QString text = AddressText(object) + name;
    // The length is in bytes: each QString unit is two bytes wide, so the size is doubled.
    return HashBytes(text.utf16(), text.size() * 2, 0);
}

QString IdentityText(const TObject *object)
{
    return QStringLiteral("%1").arg(IdentityOf(object), 8, 16, QLatin1Char('0')).toUpper();
}

// A nameless object is shown by class and identity, for example "TDATransaction ($00001A2B)". The
// class name is passed in because a destroyed object can no longer report its own.
QString LabelOf(const TObject *object, const QString &className)
{
    const QString name = NameOf(object);
    if (!name.isEmpty())
        return name;
    return QStringLiteral("%1 ($%2)").arg(className, IdentityText(object));
}

// The owner is the object one level up: the first connection of a transaction, the connection of a
// statement or data set, the manager of a pool. It may be null, so callers test the result.
const TObject *OwnerOf(const TObject *object)
{
    if (const auto *transaction = dynamic_cast<const TDATransaction *>(object))
        return transaction->ConnectionsCount() > 0 ? transaction->GetConnection(0) : nullptr;
    if (const auto *sql = dynamic_cast<const TCustomDASQL *>(object))
        return sql->Connection();
    if (const auto *dataSet = dynamic_cast<const TCustomDADataSet *>(object))
        return dataSet->Connection();
    if (const auto *pool = dynamic_cast<const TDlConnectionPool *>(object))
        return &pool->Manager();
    return nullptr;
}

// The kind number goes into the ObjectKind and OwnerKind fields of a monitor message. HandleText
// also relies on 3 and 4 meaning a statement and a data set, so the numbers must change in both
// places.
int ObjectKindOf(const TObject *object)
{
    if (dynamic_cast<const TCustomDAConnection *>(object))
        return 1;
    if (dynamic_cast<const TDATransaction *>(object))
        return 2;
    if (dynamic_cast<const TCustomDASQL *>(object))
        return 3;
    if (dynamic_cast<const TCustomDADataSet *>(object))
        return 4;
    // A pool and its manager share one kind, because the manager appears as the owner of a pool.
    if (dynamic_cast<const TDlConnectionPool *>(object)
        || dynamic_cast<const TDlConnectionPoolManager *>(object))
        return 5;
    return 0;
}

// Objects that are neither statements nor data sets count as not debugged, so with moCustom set
// they do not reach the dialog.
bool DebugOf(const TObject *object)
{
    if (const auto *sql = dynamic_cast<const TCustomDASQL *>(object))
        return sql->Debug;
    if (const auto *dataSet = dynamic_cast<const TCustomDADataSet *>(object))
        return dataSet->Debug;
    return false;
}

// "user@server" of a connection, or of a transaction's first connection.
QString LogonText(const TObject *object)
{
    const auto *connection = dynamic_cast<const TCustomDAConnection *>(object);
    if (!connection)
        return {};
    return connection->Username() + u'@' + connection->Server();
}

// The identifier the provider reports for the active transaction of a transaction component
// with a default connection; 0 when there is none.
std::int64_t TransactionIdOf(const TObject *object)
{
    // A missing default connection is ruled out before the provider is asked, so 0 covers both
    // "not a transaction" and "nothing to ask".
    const auto *transaction = dynamic_cast<const TDATransaction *>(object);
    if (!transaction || !transaction->DefaultConnection())
        return 0;
    return TDBAccessUtils::GetTransactionID(transaction);
}

bool HasTransactionId(const TObject *object)
{
    return TransactionIdOf(object) != 0;
}

// "Transaction ID = <id> " when the transaction has one, else empty.
QString TransactionIdText(const TObject *object)
{
    if (!HasTransactionId(object))
        return {};
    return QStringLiteral("Transaction ID = %1 ").arg(TransactionIdOf(object));
}

// Builds one line per parameter, such as ":ID(Integer,IN)=5" followed by
// ":NAME(String[3],IN)='abc'". The comma appears only when both type and direction have text, and
// a null list gives an empty result.
QString ParamText(const TDAParams *params)
{
    QString text;
    for (int i = 0; params && i < params->Count(); ++i) {
        TDAParam &param = *params->Items(i);
        const QString type = TCustomDASQLMonitor::ParamTypeText(param);
        const QString dir = TCustomDASQLMonitor::ParamDirText(param);
        const QString value = TCustomDASQLMonitor::ParamValueText(param);
        text += u':' + param.Name + u'(' + type + (type.isEmpty() || dir.isEmpty() ? "" : ",")
                + dir + u')' + (value.isEmpty() ? QString() : u'=' + value) + QStringLiteral(" \r\n");
    }
    // Each entry ends in a space and a line break. The tail is stripped so that callers can put
    // their own break in front of the whole block and test it for emptiness.
    while (text.endsWith(u' ') || text.endsWith(u'\r') || text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// The same parameter texts as ParamText, kept as separate fields for the monitor program. They are
// built as strings now, so the message does not depend on the parameters keeping their values.
TMsgSQLParams MessageParams(const TDAParams *params)
{
    TMsgSQLParams list;
    for (int i = 0; params && i < params->Count(); ++i) {
        TDAParam &param = *params->Items(i);
        list.push_back({param.Name, TCustomDASQLMonitor::ParamTypeText(param),
                        TCustomDASQLMonitor::ParamDirText(param),
                        TCustomDASQLMonitor::ParamValueText(param)});
    }
    return list;
}

} // namespace

// One traced event as the outputs see it.
struct TCustomDASQLMonitor::TTraceEvent
{
    // The defaults below describe a one-shot notice: it counts as a "before" event, has no message
    // id and is not a statement. The Trace functions override what differs.
    TTraceEvent(TDATraceFlag flag, int kind, const TObject *component, QString text,
                QString handleAt = {})
        : Flag(flag), Kind(kind), Component(component), Text(std::move(text)),
          HandleAt(std::move(handleAt))
    {
    }

    TDATraceFlag Flag;
    int Kind;
    // Borrowed, like Params, MessageId and Error: the event lives only for the duration of one
    // Trace call. Null for an error notice.
    const TObject *Component;
    QString ClassName;  // the component's class when it can no longer be asked (destroyed)
    QString Text;       // for the monitor program, before the handle text is placed
    QString HandleAt;   // text after which the handle text goes ("" = at the end)
    QString OnSQLText;
    QString SQLText;
    const TDAParams *Params = nullptr;
    // The caller's variable linking the two reports of one operation; null for events reported
    // once.
    std::int32_t *MessageId = nullptr;
    bool BeforeEvent = true;
    // Marks events whose SQL and parameters are shown: it enables the parameter text and the
    // dialog.
    bool Statement = false;
    bool EveryCall = false;   // OnSQL at both calls
    bool StartAndEnd = false; // a start and an end message at once
    QString Operation;        // for the dialog
    const EDAError *Error = nullptr;
};

TCustomDASQLMonitor::TTraceDialogProc TCustomDASQLMonitor::TraceDialogProc;
TCustomDASQLMonitor::TCallStackProc TCustomDASQLMonitor::CallStackProc;

TCustomDASQLMonitor::TCustomDASQLMonitor(bool loading) : FLoading(loading) {}

TCustomDASQLMonitor::~TCustomDASQLMonitor()
{
    // A destructor that lets an exception escape ends the program, so a failure while shutting the
    // outputs down is swallowed. When a descendant's destructor has already deactivated the
    // monitor, this call changes nothing.
    try {
        SetActive(false);
    } catch (...) {
    }
}

QString TCustomDASQLMonitor::ProductCaption() const
{
    return QStringLiteral("ZizaDozizi");
}

void TCustomDASQLMonitor::Loaded()
{
    FLoading = false;
    ApplyPendingActive();
}

// The single place where FActive changes. It does nothing while loading or when the pending value
// is already in force, so repeated calls do not send a second startup or finish message.
void TCustomDASQLMonitor::ApplyPendingActive()
{
    if (FLoading || FPendingActive == FActive)
        return;
    // Set before the outputs are switched, so the new state stands even if the monitor program's
    // side ends in EAbort below.
    FActive = FPendingActive;
    if (FOptions & OptionBit(moSQLMonitor)) {
        if (FActive)
            ConnectSMClient();
        else
            DisconnectSMClient();
    }
    if (!(FOptions & OptionBit(moDBMonitor)))
        return;
    try {
        if (FActive) {
            FDBMonitor = &GetDBMonitor();
            // The settings are copied at activation, so a change to DBMonitorOptions while the
            // monitor is active is picked up at the next activation.
            FDBMonitor->ProductCaption = ProductCaption();
            FDBMonitor->MonitorHost = DBMonitorOptions.Host;
            FDBMonitor->MonitorPort = DBMonitorOptions.Port;
            FDBMonitor->ReconnectMs = DBMonitorOptions.ReconnectTimeout;
            FDBMonitor->SendTimeoutMs = DBMonitorOptions.SendTimeout;
            FDBMonitor->SendStartup();
        } else if (FDBMonitor) {
            // The finish message needs the pointer, so it is cleared only afterwards. The monitor
            // object is merely let go of here, not deleted.
            FDBMonitor->SendFinish();
            FDBMonitor = nullptr;
        }
    } catch (const EAbort &) {
    }
}

void TCustomDASQLMonitor::SetActive(bool value)
{
    // While loading, this only records the wish; Loaded applies the last value set.
    FPendingActive = value;
    ApplyPendingActive();
}

void TCustomDASQLMonitor::SetOptions(TMonitorOptions value)
{
    // The exclusive or picks out options that differ between the old and new sets, so an unchanged
    // option causes no reconnect.
    if (FActive && ((value ^ FOptions) & OptionBit(moSQLMonitor))) {
        if (value & OptionBit(moSQLMonitor))
            ConnectSMClient();
        else
            DisconnectSMClient();
    }
    if (FActive && ((value ^ FOptions) & OptionBit(moDBMonitor))) {
        // Switched through the active state so the monitor program hears start and finish.
        SetActive(false);
        // Must sit between the two calls: deactivation reads the old options to decide whether to
        // send a finish, activation reads the new ones to decide whether to send a startup.
        FOptions = value;
        SetActive(true);
        return;
    }
    FOptions = value;
}

// Gives text such as " [Query1$0A1B2C3D; Conn1$11223344] ", with the part after the semicolon only
// for statements and data sets that have a connection. It is empty unless moHandled is on, which
// is not among the default options.
QString TCustomDASQLMonitor::HandleText(const TObject *component) const
{
    if (!component || !(FOptions & OptionBit(moHandled)))
        return {};
    QString text = QStringLiteral(" [") + NameOf(component) + u'$' + IdentityText(component);
    const int kind = ObjectKindOf(component);
    if (kind == 3 || kind == 4) {
        if (const TObject *owner = OwnerOf(component))
            text += QStringLiteral("; ") + NameOf(owner) + u'$' + IdentityText(owner);
    }
    return text + QStringLiteral("] ");
}

TCustomDASQLMonitor *TCustomDASQLMonitor::ActiveMonitor()
{
    return RegisteredMonitor;
}

bool TCustomDASQLMonitor::IsMonitorActive()
{
    return ActiveMonitor() && ActiveMonitor()->FActive;
}

// Without a registered monitor a statement still reaches the dialog hook, with a null monitor and
// no option or Debug check. A registered but inactive monitor blocks the dialog, because Trace
// returns early.
void TCustomDASQLMonitor::Forward(TTraceEvent &event)
{
    if (auto *monitor = ActiveMonitor()) {
        monitor->Trace(event);
        return;
    }
    if (event.Statement && event.BeforeEvent && TraceDialogProc)
        TraceDialogProc(nullptr, event.Component, event.SQLText, event.Operation, event.Params);
}

void TCustomDASQLMonitor::Trace(TTraceEvent &event)
{
    // FPendingActive starts out true, so a monitor that is not loading and was never activated
    // explicitly turns on at its first event.
    ApplyPendingActive();
    if (!FActive || !(TraceFlags & TraceBit(event.Flag)))
        return;
    // Hooks run only for the "before" report, so a descendant hears of an operation once, ahead of
    // the outputs.
    if (event.BeforeEvent)
        CallHook(event);
    const bool withParams = event.Statement && (TraceFlags & TraceBit(tfParams));
    const QString params = withParams ? ParamText(event.Params) : QString();
    // With moCustom on, which is the default, the dialog shows only components whose Debug is set;
    // with it off, every traced statement.
    if (event.Statement && event.BeforeEvent && (FOptions & OptionBit(moDialog))
        && TraceDialogProc && (!(FOptions & OptionBit(moCustom)) || DebugOf(event.Component)))
        TraceDialogProc(this, event.Component, event.SQLText, event.Operation, event.Params);
    // moSQLMonitor: the out-of-process SQL Monitor is reached through COM, which this platform
    // lacks, so its texts go nowhere.
    if ((FOptions & OptionBit(moDBMonitor)) && FDBMonitor) {
        // A destroyed object is named by its label alone.
        const QString handle =
            event.Kind == ekObjDestroy ? QString() : HandleText(event.Component);
        // The handle text goes right behind the HandleAt prefix. For "SQL Prepare: select 1" with
        // the prefix "SQL Prepare", the position is 11, so the handle lands in front of the colon.
        // Without a prefix it goes at the end.
        const int at = event.HandleAt.isEmpty() ? int(event.Text.size())
                                                : int(event.HandleAt.size());
        QString summary = event.Text;
        summary.insert(at, handle);
        if (!params.isEmpty())
            summary += QStringLiteral("\r\n") + params;
        // A copy, so the event's own text stays free of handle and parameters. It shares the
        // MessageId pointer, so the number written while queuing reaches the caller's variable.
        TTraceEvent queued = event;
        queued.Text = summary;
        // EAbort from the monitor program's side is dropped so that the traced operation and the
        // OnSQL handler still go on. Other exceptions pass through to the caller.
        try {
            QueueMonitorEvent(queued);
        } catch (const EAbort &) {
        }
        if (event.MessageId && queued.MessageId)
            *event.MessageId = *queued.MessageId;
        // Only the report after the start is used, and only when the provider gives a nonzero id.
        if (event.Kind == ekStart && !event.BeforeEvent && HasTransactionId(event.Component))
            QueueTransactionIdNote(event.Component);
    }
    // Handlers normally hear of an operation once, before it runs. EveryCall adds the report after
    // it, as for savepoints.
    if (OnSQL && (event.BeforeEvent || event.EveryCall)) {
        QString text = event.OnSQLText;
        if (event.Statement && !params.isEmpty())
            text += QStringLiteral("\r\n") + params;
        // The handler runs last, and for an error the sender is the error object, since such an
        // event has no component.
        OnSQL(event.Error ? event.Error : event.Component, text, event.Flag);
    }
}

void TCustomDASQLMonitor::CallHook(const TTraceEvent &event)
{
    switch (event.Kind) {
    case ekExecute: DoExecute(event.Component, event.SQLText); break;
    case ekStart: DoTransactionStart(event.Component); break;
    case ekCommit: DoCommit(event.Component); break;
    case ekRollback: DoRollback(event.Component); break;
    default: break;
    }
}

// The monitor program learns the id of a transaction that just started from a commit-kind
// start and end of its own.
void TCustomDASQLMonitor::QueueTransactionIdNote(const TObject *transaction)
{
    // Goes straight to the queue instead of through Trace, so neither DoCommit nor OnSQL fires for
    // a commit that did not happen.
    TTraceEvent note{tfTransact, ekCommit, transaction, TransactionIdText(transaction)};
    note.StartAndEnd = true;
    try {
        QueueMonitorEvent(note);
    } catch (const EAbort &) {
    }
}

// Copies the event into a message and picks start, end or both. It uses FDBMonitor without a test,
// so callers must make sure the TCP output is on.
void TCustomDASQLMonitor::QueueMonitorEvent(const TTraceEvent &event)
{
    TMonitorEvent out;
    // Zero for a "before" report whose caller starts with a cleared id, and for one-shot events.
    // For an "after" report it is the number stored by the start, which pairs the two messages.
    out.EventNo = event.MessageId ? *event.MessageId : 0;
    out.EventKind = event.Kind;
    out.Summary = event.Text;
    out.SQLText = event.SQLText;
    out.ParamList = MessageParams(event.Statement ? event.Params : nullptr);
    // Object and owner details travel with the start only; the end message is tied to it by its
    // number.
    if (event.Component && event.BeforeEvent) {
        out.ObjectHash = IdentityOf(event.Component);
        out.ObjectClass =
            event.ClassName.isEmpty() ? ClassNameOf(event.Component) : event.ClassName;
        out.ObjectLabel = LabelOf(event.Component, out.ObjectClass);
        out.ObjectKind = ObjectKindOf(event.Component);
        // A destroyed object is not asked for its owner, since the part that holds the link may
        // already be gone.
        const TObject *owner = event.Kind == ekObjDestroy ? nullptr : OwnerOf(event.Component);
        if (owner) {
            out.OwnerHash = IdentityOf(owner);
            out.OwnerClass = ClassNameOf(owner);
            out.OwnerLabel = LabelOf(owner, out.OwnerClass);
            out.OwnerKind = ObjectKindOf(owner);
        }
    }
    // The stack is taken once per operation, at its start, and not for errors.
    if (CallStackProc && (event.BeforeEvent || event.StartAndEnd) && !event.Error)
        CallStackProc(out.Stack);
    // An error has no start of its own: it is sent as an end message marked as failed, and the
    // function stops here.
    if (event.Error) {
        out.Failure = true;
        out.FailureText = event.Error->Message();
        FDBMonitor->QueueEventEnd(out);
        return;
    }
    // The number of affected rows is known only after the statement has run.
    if (event.Kind == ekExecute && !event.BeforeEvent) {
        if (const auto *sql = dynamic_cast<const TCustomDASQL *>(event.Component))
            out.RowCount = sql->RowsAffected();
        else if (const auto *dataSet = dynamic_cast<const TCustomDADataSet *>(event.Component))
            out.RowCount = dataSet->GetRowsAffected();
    }
    if (event.StartAndEnd) {
        // Both calls use the same message, so a number the start places in it is also carried by
        // the end.
        FDBMonitor->QueueEventStart(out);
        FDBMonitor->QueueEventEnd(out);
    } else if (event.BeforeEvent) {
        FDBMonitor->QueueEventStart(out);
        // Stored after the start is queued, because that call is what fills in EventNo. Taking the
        // number earlier would leave the "after" report without its partner.
        if (event.MessageId)
            *event.MessageId = out.EventNo;
    } else {
        FDBMonitor->QueueEventEnd(out);
    }
}

// Common path of prepare, unprepare and execute. The monitor text doubles as HandleAt, which puts
// the handle between the operation and its SQL.
void TCustomDASQLMonitor::TraceStatement(TDATraceFlag flag, int kind, const QString &operation,
                                         const QString &monitorText, const TObject *component,
                                         const QString &sql, const TDAParams *params,
                                         std::int32_t &messageId, bool beforeEvent)
{
    TTraceEvent event{flag, kind, component, monitorText + QStringLiteral(": ") + sql,
                      monitorText};
    // OnSQL receives the bare SQL for an execute, but "Prepare: ..." or "Unprepare: ..." for the
    // other two, so a handler can tell them apart.
    event.OnSQLText = kind == ekExecute ? sql : operation + QStringLiteral(": ") + sql;
    event.SQLText = sql;
    event.Params = params;
    event.MessageId = &messageId;
    event.BeforeEvent = beforeEvent;
    event.Statement = true;
    event.Operation = operation;
    Forward(event);
}

void TCustomDASQLMonitor::TracePrepare(const TObject *component, const QString &sql,
                                       const TDAParams *params, std::int32_t &messageId,
                                       bool beforeEvent)
{
    TraceStatement(tfQPrepare, ekPrepare, QStringLiteral("Prepare"),
                   QStringLiteral("SQL Prepare"), component, sql, params, messageId,
                   beforeEvent);
}

void TCustomDASQLMonitor::TraceUnprepare(const TObject *component, const QString &sql,
                                         const TDAParams *params, std::int32_t &messageId,
                                         bool beforeEvent)
{
    TraceStatement(tfQPrepare, ekUnprepare, QStringLiteral("Unprepare"),
                   QStringLiteral("SQL Unprepare"), component, sql, params, messageId,
                   beforeEvent);
}

// The kind appears in brackets for the monitor program and as the operation name for the dialog.
// With kind "Open" these are "SQL Execute [Open]" and "Open"; OnSQL gets the plain SQL either way.
void TCustomDASQLMonitor::TraceExecute(const TObject *component, const QString &sql,
                                       const TDAParams *params, std::int32_t &messageId,
                                       bool beforeEvent, const QString &kind)
{
    const QString text = kind.isEmpty() ? QStringLiteral("SQL Execute")
                                        : QStringLiteral("SQL Execute [%1]").arg(kind);
    TraceStatement(tfQExecute, ekExecute, kind.isEmpty() ? QStringLiteral("Execute") : kind,
                   text, component, sql, params, messageId, beforeEvent);
}

void TCustomDASQLMonitor::TraceConnect(const TObject *connection, std::int32_t &messageId,
                                       bool beforeEvent)
{
    TraceTransactionEvent(ekConnect, QStringLiteral("Connect: ") + LogonText(connection),
                          connection, messageId, beforeEvent, false);
}

void TCustomDASQLMonitor::TraceDisconnect(const TObject *connection, std::int32_t &messageId,
                                          bool beforeEvent)
{
    TraceTransactionEvent(ekDisconnect, QStringLiteral("Disconnect: ") + LogonText(connection),
                          connection, messageId, beforeEvent, false);
}

// Common path of connects, transactions and savepoints. Unlike statements these do not go through
// Forward, so without a registered monitor nothing is shown at all.
void TCustomDASQLMonitor::TraceTransactionEvent(int kind, const QString &text,
                                                const TObject *component,
                                                std::int32_t &messageId, bool beforeEvent,
                                                bool everyCall)
{
    // Connect and disconnect are filtered by tfConnect, everything else passed here by tfTransact.
    const TDATraceFlag flag = kind == ekConnect || kind == ekDisconnect ? tfConnect : tfTransact;
    TTraceEvent event{flag, kind, component, text};
    event.OnSQLText = text;
    event.MessageId = &messageId;
    event.BeforeEvent = beforeEvent;
    event.EveryCall = everyCall;
    // The SQL field of the monitor message is reused for the logon details, one per line.
    if (kind == ekConnect) {
        if (const auto *connection = dynamic_cast<const TCustomDAConnection *>(component))
            event.SQLText = QStringLiteral("Username=%1\r\nServer=%2")
                                .arg(connection->Username(), connection->Server());
    }
    if (auto *monitor = ActiveMonitor()) {
        // The handle text follows the text; OnSQL shows it too.
        event.OnSQLText += monitor->HandleText(component);
        monitor->Trace(event);
    }
}

void TCustomDASQLMonitor::TraceTransactionStart(const TObject *component,
                                                std::int32_t &messageId, bool beforeEvent)
{
    TraceTransactionEvent(ekStart, QStringLiteral("Start: ") + LogonText(component), component,
                          messageId, beforeEvent, false);
}

// The transaction id is read anew at each call, so the texts before and after the commit can
// differ once the transaction has ended.
void TCustomDASQLMonitor::TraceCommit(const TObject *component, std::int32_t &messageId,
                                      bool beforeEvent)
{
    TraceTransactionEvent(ekCommit,
                          QStringLiteral("Commit: ") + LogonText(component)
                              + TransactionIdText(component),
                          component, messageId, beforeEvent, false);
}

void TCustomDASQLMonitor::TraceRollback(const TObject *component, std::int32_t &messageId,
                                        bool beforeEvent)
{
    TraceTransactionEvent(ekRollback,
                          QStringLiteral("Rollback: ") + LogonText(component)
                              + TransactionIdText(component),
                          component, messageId, beforeEvent, false);
}

// Reported under the same kind as a plain commit, so DoCommit runs for it too; only the text tells
// the two apart.
void TCustomDASQLMonitor::TraceCommitRetaining(const TObject *transaction,
                                               std::int32_t &messageId, bool beforeEvent)
{
    TraceTransactionEvent(ekCommit,
                          QStringLiteral("CommitRetaining: ") + TransactionIdText(transaction),
                          transaction, messageId, beforeEvent, false);
}

void TCustomDASQLMonitor::TraceRollbackRetaining(const TObject *transaction,
                                                 std::int32_t &messageId, bool beforeEvent)
{
    TraceTransactionEvent(ekRollback,
                          QStringLiteral("RollbackRetaining: ") + TransactionIdText(transaction),
                          transaction, messageId, beforeEvent, false);
}

// The three savepoint operations share one kind and differ in their text. They pass true for
// everyCall, so OnSQL hears both reports.
void TCustomDASQLMonitor::TraceSavepoint(const TObject *transaction, const QString &name,
                                         std::int32_t &messageId, bool beforeEvent)
{
    TraceTransactionEvent(ekSavepoint, QStringLiteral("Savepoint ") + name + u' ', transaction,
                          messageId, beforeEvent, true);
}

void TCustomDASQLMonitor::TraceRollbackToSavepoint(const TObject *transaction,
                                                   const QString &name, std::int32_t &messageId,
                                                   bool beforeEvent)
{
    TraceTransactionEvent(ekSavepoint, QStringLiteral("Rollback to savepoint ") + name + u' ',
                          transaction, messageId, beforeEvent, true);
}

void TCustomDASQLMonitor::TraceReleaseSavepoint(const TObject *transaction, const QString &name,
                                                std::int32_t &messageId, bool beforeEvent)
{
    TraceTransactionEvent(ekSavepoint, QStringLiteral("Release savepoint ") + name + u' ',
                          transaction, messageId, beforeEvent, true);
}

// The error is borrowed for the length of the call. The default trace flags include tfError, so a
// monitor passes errors on unless that flag is removed.
void TCustomDASQLMonitor::TraceError(const EDAError &error)
{
    TTraceEvent event{tfError, ekError, nullptr, QStringLiteral("Error: ") + error.Message()};
    event.OnSQLText = event.Text;
    event.EveryCall = true;
    event.Error = &error;
    if (auto *monitor = ActiveMonitor())
        monitor->Trace(event);
}

// Reported once, as a start and end together. tfObjDestroy is not among the default trace flags,
// so it must be switched on for these notices to appear.
void TCustomDASQLMonitor::TraceObjectDestroyed(const TObject *component,
                                               const QString &className)
{
    auto *monitor = ActiveMonitor();
    if (!monitor)
        return;
    TTraceEvent event{tfObjDestroy, ekObjDestroy, component,
                      QStringLiteral("Object destroyed: ") + LabelOf(component, className)};
    // Kept with the event so that QueueMonitorEvent uses it in place of ClassNameOf, which during
    // destruction would name a base class.
    event.ClassName = className;
    event.OnSQLText = event.Text;
    event.EveryCall = true;
    event.StartAndEnd = true;
    monitor->Trace(event);
}

// The count and the handle text extend the notice, while the connection parameters travel in the
// SQL field. tfPool is not among the default trace flags, so pool notices need it set.
void TCustomDASQLMonitor::TracePoolEvent(TDlConnectionPool &pool, const QString &text,
                                         bool withParams, bool withCount)
{
    auto *monitor = ActiveMonitor();
    if (!monitor)
        return;
    QString full = text;
    if (withCount)
        full += QStringLiteral(". Pool has %1 connection(s)").arg(pool.GetTotalConnectionsCount());
    TTraceEvent event{tfPool, ekPool, &pool, full};
    event.OnSQLText = full + monitor->HandleText(&pool);
    if (withParams)
        event.SQLText = pool.ConnectionParameters().AsString();
    event.EveryCall = true;
    event.StartAndEnd = true;
    monitor->Trace(event);
}

// --- parameter texts ----------------------------------------------------------------------

QString TCustomDASQLMonitor::ParamTypeText(TDAParam &param)
{
    // Indexed by the numeric value of DataType, so the order must follow that enumeration. Some
    // names occur twice because different types share a display name.
    static const char *const Names[] = {
        "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency",
        "BCD", "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo",
        "Graphic", "FmtMemo", "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor", "FixedChar",
        "WideString", "LargeInt", "ADT", "Array", "Reference", "DataSet", "HugeBlob",
        "HugeClob", "Variant", "Interface", "Dispatch", "Guid", "SQLTimeStamp", "FMTBcdField",
        "FixedWideChar", "WideMemo", "SQLTimeStamp", "String", "LongWord", "ShortInt", "Byte",
        "Extended", "Connection", "Params", "Stream", "SQLTimeStampOffset", "Object", "Single"};
    const int type = int(param.DataType);
    if (type >= int(std::size(Names)))
        return {};
    QString text = QString::fromLatin1(Names[type]);
    const bool stringType = param.DataType == ftString || param.DataType == ftFixedChar
                            || param.DataType == ftWideString
                            || param.DataType == ftFixedWideChar;
    // A single non-null string gets its length, so 'abc' reads as String[3]. Arrays and nulls have
    // no single length to show.
    if (stringType && param.GetValueCount() <= 1 && !param.GetIsNull())
        text += QStringLiteral("[%1]").arg(param.GetAsString().size());
    return text;
}

QString TCustomDASQLMonitor::ParamDirText(TDAParam &param)
{
    switch (param.ParamType) {
    case ptInput:
        return QStringLiteral("IN");
    case ptOutput:
        return QStringLiteral("OUT");
    case ptInputOutput:
        return QStringLiteral("IN/OUT");
    case ptResult:
        return QStringLiteral("RESULT");
    default:
        return {};
    }
}

QString TCustomDASQLMonitor::ParamValueText(TDAParam &param)
{
    // Tested first, because an array has no single value that the checks below could read. Three
    // values give "<ARRAY[3]>".
    if (param.GetValueCount() > 1)
        return QStringLiteral("<ARRAY[%1]>").arg(param.GetValueCount());
    if (param.GetIsNull())
        return QStringLiteral("<NULL>");
    // Bytes and every BLOB or memo type show their size only: whole, a large value filled
    // each trace, and bytes do not read as text.
    if (param.DataType == ftBytes || param.DataType == ftVarBytes || param.IsBlobDataType()
        || param.GetValue().IsByteArray()) {
        const Variant value = param.GetValue();
        // The number is a byte count for a byte array and a count of QString units for text.
        return QStringLiteral("<BLOB:%1>").arg(value.IsByteArray() ? value.Bytes().size()
                                                                   : value.AsString().size());
    }
    switch (param.DataType) {
    case ftCursor:
        return QStringLiteral("<CURSOR>");
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar:
        return u'\'' + param.GetAsString() + u'\'';
    default:
        return param.GetAsString();
    }
}

// --- TUniSQLMonitor -----------------------------------------------------------------------

TUniSQLMonitor::TUniSQLMonitor(bool loading) : TCustomDASQLMonitor(loading)
{
    // Registration comes before activation and happens even while loading, so components already
    // report to this monitor, which ignores them until Loaded.
    RegisterActive();
    // Activation is left to this constructor because a virtual call made in the base constructor
    // would reach the base version of ProductCaption and announce the wrong caption.
    if (ActivatesOnCreate())
        SetActive(true);
}

void TUniSQLMonitor::RegisterActive()
{
    if (!RegisteredMonitor)
        RegisteredMonitor = this;
}

// Deactivates here, while overrides of this class can still be reached; by the time the base
// destructor runs, virtual calls resolve to the base versions.
TUniSQLMonitor::~TUniSQLMonitor()
{
    try {
        SetActive(false);
    } catch (...) {
    }
    // Only the registered monitor clears the slot. Another existing monitor does not move up; the
    // slot stays empty until a new TUniSQLMonitor is made.
    if (RegisteredMonitor == this)
        RegisteredMonitor = nullptr;
}

QString TUniSQLMonitor::ProductCaption() const
{
    return QStringLiteral("Vessik");
}

} // namespace tolvane
