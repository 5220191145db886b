/*
 * Implements the common part of connections and transactions that database providers build on. A
 * transaction keeps a list of connections; the distributed kind starts and ends its work through
 * the MS DTC coordinator and enlists each listed connection in it. A connection answers properties
 * by number, hands out commands and record sets for its own statements from a one-place cache, and
 * goes back to its pool with its borrower's ties cut. HandleError lets the error hook decide about
 * reconnecting and repeats the attempt as long as the hook asks for it. The concrete command,
 * record set and transaction types come from class getters, so the code here needs none of them by
 * name.
 */
#include "data/access/provider/UDlAccess.h"

#include "data/access/provider/UDlCommand.h"
#include "data/access/provider/UDlConnectionPool.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/access/provider/USQLInfo.h"

#include "data/memory/UDlIOHandler.h"
#include "data/memory/UMTSCall.h"
#include "platform/UCleanupLog.h"
#include "platform/UScopeGuard.h"
#include "platform/UTicks.h"

#include <algorithm>
#include <utility>

namespace tolvane {

namespace {

const QString NotSupported = QStringLiteral("Operation is not supported by the database");

// Being noreturn, it lets the property switches end in their default branch without a return
// value.
[[noreturn]] void UnknownProp(int prop)
{
    throw EAssertionFailed(QString::number(prop));
}

// The 32-bit tick count a pool measures connection lifetimes with; it may wrap.
std::uint32_t TickCount()
{
    // The cast drops the upper half. Unsigned subtraction still gives the right span across a
    // wrap: 0x00000010 - 0xFFFFFFF0 is 0x20, or 32 ms.
    return static_cast<std::uint32_t>(GetTickCount64());
}

// The one idle internal command or record set of a connection: taking it empties the place,
// and an object the connection may not reuse is freed for a new one.
template <typename T, typename Reuse, typename Create>
std::unique_ptr<T> TakeCached(std::mutex &lock, std::unique_ptr<T> &place, Reuse canReuse,
                              Create create)
{
    // Moving the object out under the lock means two threads cannot receive the same one. The
    // reuse test and the creation run after the lock is released, so slow work or a nested call
    // there does not block on it.
    std::unique_ptr<T> cached;
    {
        std::lock_guard<std::mutex> guard(lock);
        cached = std::move(place);
    }
    if (cached && canReuse(*cached))
        return cached;
    cached.reset();
    return create();
}

// Gives an object back to the place; when the place is taken, the object is freed (outside
// the lock, which guards only the place).
template <typename T>
void PutCached(std::mutex &lock, std::unique_ptr<T> &place, std::unique_ptr<T> &object)
{
    // Declared outside the locked block so that its destructor runs after the guard's. The
    // caller's pointer is empty afterwards, whether the object was kept or freed.
    std::unique_ptr<T> surplus;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (place)
            surplus = std::move(object);
        else
            place = std::move(object);
    }
}

} // namespace

// --- TDlTransaction -----------------------------------------------------------------------

void TDlTransaction::RunReported(const std::function<void()> &step)
{
    // Database errors alone go to the handler; other exceptions pass straight through.
    try {
        step();
    } catch (EDAError &error) {
        // Starts as true, so without a handler, or with one that leaves it alone, the original
        // error is thrown on.
        bool fail = true;
        if (FOnError)
            FOnError(error, fail);
        if (fail)
            throw;
        // The step did not happen: a handler that silences the error still stops the caller.
        throw EAbort();
    }
}

bool TDlTransaction::AddConnection(TDlConnection *connection)
{
    // A connection is listed once. The result tells the overriding method whether anything changed
    // and so whether it has to enlist. The list holds plain pointers and owns no connection.
    if (std::find(FConnections.begin(), FConnections.end(), connection) != FConnections.end())
        return false;
    FConnections.push_back(connection);
    return true;
}

bool TDlTransaction::RemoveConnection(TDlConnection *connection)
{
    auto it = std::find(FConnections.begin(), FConnections.end(), connection);
    if (it == FConnections.end())
        return false;
    FConnections.erase(it);
    return true;
}

bool TDlTransaction::SetProp(int prop, const Variant &value)
{
    switch (prop) {
    case prIsolationLevel:
        FIsolationLevel = static_cast<TDlIsolationLevel>(value.AsInteger());
        return true;
    case prTransactionReadOnly:
        FReadOnly = value.AsBoolean();
        return true;
    default:
        UnknownProp(prop);
    }
}

bool TDlTransaction::GetProp(int prop, Variant &value)
{
    value = Variant();
    switch (prop) {
    case prIsolationLevel:
        value = static_cast<int>(FIsolationLevel);
        return true;
    case prTransactionReadOnly:
        value = FReadOnly;
        return true;
    default:
        UnknownProp(prop);
    }
}

void TDlTransaction::AssignConnect(TDlTransaction *source)
{
    // Takes over the state of another transaction without starting anything. A null or inactive
    // source leaves this one inactive, and FNative then keeps its value.
    FActive = source && source->FActive;
    if (FActive)
        FNative = false;
}

// The base refuses these operations; a transaction kind that supports one overrides it, as
// TMTSTransaction does for the savepoints.
void TDlTransaction::CommitRetaining() { throw Exception(NotSupported); }
void TDlTransaction::RollbackRetaining() { throw Exception(NotSupported); }
void TDlTransaction::Savepoint(const QString &) { throw Exception(NotSupported); }
void TDlTransaction::ReleaseSavepoint(const QString &) { throw Exception(NotSupported); }
void TDlTransaction::RollbackToSavepoint(const QString &) { throw Exception(NotSupported); }

void TDlTransaction::CheckInactive() const
{
    if (FActive)
        throw Exception(QStringLiteral("Can't perform operation on active transaction"));
}

void TDlTransaction::CheckActive() const
{
    if (!FActive)
        throw Exception(QStringLiteral("Can't perform operation on inactive transaction"));
}

// --- TMTSTransaction ----------------------------------------------------------------------

TMTSTransaction::~TMTSTransaction()
{
    // Both interfaces are reference-counted and null until a transaction was first started, hence
    // the tests.
    if (FTransaction)
        FTransaction->Release();
    if (FDispenser)
        FDispenser->Release();
}

bool TMTSTransaction::AddConnection(TDlConnection *connection)
{
    const bool added = TDlTransaction::AddConnection(connection);
    // A connection added while the transaction runs joins it at once; one added earlier waits for
    // StartTransaction.
    if (added && FActive)
        EnlistConnection(connection);
    return added;
}

bool TMTSTransaction::RemoveConnection(TDlConnection *connection)
{
    const bool removed = TDlTransaction::RemoveConnection(connection);
    // Mirrors AddConnection: a connection leaving a running transaction is taken out of it, while
    // one that was not listed is left alone.
    if (removed && FActive)
        UnEnlistConnection(connection);
    return removed;
}

void TMTSTransaction::StartTransaction()
{
    CheckInactive();
    // Every connection is checked before the coordinator is involved, so a failure here leaves
    // nothing to undo.
    for (TDlConnection *connection : FConnections)
        if (!connection->GetConnected())
            throw Exception(
                QStringLiteral("One of the connections in the transaction is not active"));
    StartMTSTransaction();
    // Set before the connections enlist, because the Rollback in the guard below starts with
    // CheckActive and would refuse otherwise.
    FActive = true;
    // Undoes the start when a connection fails to enlist. Its own failure is logged, so the caller
    // sees the error of the enlistment. The rollback goes through the whole list, so UnEnlist can
    // also reach a connection that had not been enlisted yet.
    const TScopeFail rollback([this] {
        try {
            Rollback();
        } catch (...) {
            LogCleanupFailure(QStringLiteral("Rolling back a distributed transaction"));
        }
    });
    for (TDlConnection *connection : FConnections)
        EnlistConnection(connection);
}

void TMTSTransaction::Commit()
{
    CheckActive();
    CompleteMTSTransaction(true);
}

void TMTSTransaction::Rollback()
{
    CheckActive();
    CompleteMTSTransaction(false);
}

namespace {

// The coordinator's isolation value of a level.
std::int32_t CoordinatorIsolation(TDlIsolationLevel level)
{
    switch (level) {
    case ilReadCommitted:
        return 0x1000;
    case ilReadUnCommitted:
        return 0x100;
    case ilRepeatableRead:
        return 0x10000;
    case ilIsolated:
        return 0x100000;
    default:
        throw Exception(QStringLiteral("Transaction isolation level is not supported with MTS"));
    }
}

} // namespace

void TMTSTransaction::StartMTSTransaction()
{
    LoadDtcTransactionManager();
    // The dispenser is fetched for the first transaction and kept for the following ones until the
    // destructor.
    if (!FDispenser) {
        void *dispenser = nullptr;
        OleCheck(DtcGetTransactionManagerEx()(nullptr, nullptr, TransactionDispenserInterface, 0,
                                              0, nullptr, &dispenser));
        FDispenser = static_cast<IDlTransactionDispenserSC *>(dispenser);
    }
    // Worked out before the transaction begins, so an unsupported level raises while there is
    // nothing to end.
    const std::int32_t isolation = CoordinatorIsolation(FIsolationLevel);
    // Goes into the field only after OleCheck has passed, so a failed start leaves FTransaction as
    // it was and StartTransaction does not reach the line that sets FActive.
    IDlTransactionSC *transaction = nullptr;
    OleCheck(FDispenser->BeginTransaction(nullptr, isolation, 0, nullptr, &transaction));
    FTransaction = transaction;
}

void TMTSTransaction::CompleteMTSTransaction(bool commit)
{
    if (!FTransaction)
        throw EAssertionFailed(QStringLiteral("Assertion failure"));
    FActive = false;
    // The transaction is over whatever the coordinator answers: its interface goes, and so do
    // the connections' enlistments.
    IDlTransactionSC *transaction = std::exchange(FTransaction, nullptr);
    // The result is held back until the interface is released and the connections are un-enlisted.
    // Checking it at once would leave the connections enlisted after a failed commit, in a
    // transaction that is already gone.
    TComResult result = 0;
    {
        const TScopeExit release([transaction] { transaction->Release(); });
        result = commit ? transaction->Commit(false, 0, 0) : transaction->Abort(nullptr, false, false);
    }
    for (TDlConnection *connection : FConnections)
        UnEnlistConnection(connection);
    OleCheck(result);
}

void TMTSTransaction::EnlistConnection(TDlConnection *connection)
{
    connection->Enlist(this);
}

void TMTSTransaction::UnEnlistConnection(TDlConnection *connection)
{
    connection->UnEnlist(this);
}

void TMTSTransaction::Savepoint(const QString &name)
{
    // Savepoints do not pass through the coordinator: each connection sets its own, under the same
    // name, in its internal transaction.
    for (TDlConnection *connection : FConnections)
        connection->GetInternalTransaction()->Savepoint(name);
}

void TMTSTransaction::ReleaseSavepoint(const QString &name)
{
    for (TDlConnection *connection : FConnections)
        connection->GetInternalTransaction()->ReleaseSavepoint(name);
}

void TMTSTransaction::RollbackToSavepoint(const QString &name)
{
    for (TDlConnection *connection : FConnections)
        connection->GetInternalTransaction()->RollbackToSavepoint(name);
}

// --- TDlConnection ------------------------------------------------------------------------

TDlConnection::TDlConnection()
    : FSSLOptions(std::make_unique<TSSLOptions>()),
      FHttpOptions(std::make_unique<THttpOptions>()),
      FProxyOptions(std::make_unique<TProxyOptions>())
{
}

// Defined here, where the command, record set and SQL info types are complete, as the smart
// pointers to them need in order to free their objects.
TDlConnection::~TDlConnection() = default;

// A provider that can take part in distributed transactions overrides this pair. With the base
// version, TMTSTransaction::StartTransaction fails at the enlistment and rolls back.
void TDlConnection::Enlist(TDlTransaction *)
{
    throw Exception(QStringLiteral("MS DTC transactions not supported"));
}

void TDlConnection::UnEnlist(TDlTransaction *)
{
    throw Exception(QStringLiteral("MS DTC transactions not supported"));
}

void TDlConnection::NotSupportedOperation() const
{
    throw Exception(NotSupported);
}

TSharedObject *TDlConnection::CreateObject(std::uint16_t, TDlTransaction *)
{
    // Throws unconditionally, so no return follows.
    NotSupportedOperation();
}

void TDlConnection::Connect(const QString &)
{
    // Contacts no server: it stamps the time from which the pool measures the connection's
    // lifetime and marks the connection valid again. FConnected is not touched here.
    FConnectTime = TickCount();
    FIsValid = true;
}

bool TDlConnection::ReturnToPool(std::unique_ptr<TDlConnection> connection)
{
    // Read while the connection is still owned here. A connection without a pool cannot be
    // returned and raises.
    TDlConnectionPool *pool = connection->FPool;
    if (!pool)
        throw EAssertionFailed(QStringLiteral("Assertion failure"));
    // Cuts the ties to the component that used the connection, so a later borrower's errors are
    // not reported to it.
    connection->SetOnError({});
    connection->SetOwnerComponent(nullptr);
    // Registered before it goes back: once in the ring, another thread may take it at once.
    void *const identity = connection.get();
    // Both values are taken before the move, since the connection may belong to another thread or
    // be freed afterwards. From then on the identity serves as a key and is not dereferenced.
    TDlIOHandler *const handler = connection->FIOHandler;
    TDlIOHandlerUtils::RegisterClient(handler, identity);
    const bool kept = pool->PutConnection(std::move(connection));
    // The pool turned the connection down, so the registration made in advance is withdrawn.
    if (!kept)
        TDlIOHandlerUtils::UnregisterClient(handler, identity);
    return kept;
}

void TDlConnection::Assign(const TDlConnection &source)
{
    // Copies what is needed to reach the server the same way: login, handlers and transport
    // options. The pool, the connected state and settings such as auto-commit and isolation level
    // stay this connection's own. The option objects are copied by content, so later changes to
    // one connection's options do not show in the other.
    FServer = source.FServer;
    FUsername = source.FUsername;
    FPassword = source.FPassword;
    FEnableBCD = source.FEnableBCD;
    FEnableFMTBCD = source.FEnableFMTBCD;
    FOnError = source.FOnError;
    FIOHandler = source.FIOHandler;
    FHttpOptions->Assign(*source.FHttpOptions);
    FProxyOptions->Assign(*source.FProxyOptions);
    FSSLOptions->Assign(*source.FSSLOptions);
}

bool TDlConnection::SetProp(int prop, const Variant &value)
{
    switch (prop) {
    case prUsername:
        SetUsername(value.AsString());
        return true;
    case prPassword:
        SetPassword(value.AsString());
        return true;
    case prServer:
        SetServer(value.AsString());
        return true;
    // Accepted without effect, as the base keeps no field for them. HandleError relies on this: it
    // sets the time-out on any connection, whether or not the provider knows one.
    case prConnectionTimeout:
    case prDatabase:
    case prPort:
        return true;
    case prAutoCommit:
        FAutoCommit = value.AsBoolean();
        return true;
    case prConvertEOL:
        FConvertEOL = value.AsBoolean();
        return true;
    case prDisconnectedMode:
        FDisconnectedMode = value.AsBoolean();
        return true;
    case prEnableBCD:
        FEnableBCD = value.AsBoolean();
        return true;
    case prEnableFMTBCD:
        FEnableFMTBCD = value.AsBoolean();
        return true;
    case prConnectionOption47:
        FOption47 = value.AsBoolean();
        return true;
    case prIsolationLevel:
        SetIsolationLevel(static_cast<TDlIsolationLevel>(value.AsInteger()));
        return true;
    case prDefaultSortType:
        FDefaultSortType = value.AsInteger();
        return true;
    default:
        // The transport properties are asked last, and a number they do not know either is raised
        // as an assertion.
        if (SetTransportProp(prop, value))
            return true;
        UnknownProp(prop);
    }
}

bool TDlConnection::GetProp(int prop, Variant &value)
{
    // Cleared first, so no old content of the caller's variable remains when the property is
    // unknown.
    value = Variant();
    switch (prop) {
    case prUsername:
        value = FUsername;
        return true;
    case prPassword:
        value = FPassword;
        return true;
    case prServer:
        value = FServer;
        return true;
    // The base has no value of its own for these and answers 0; a provider that has one overrides
    // the method.
    case prConnectionTimeout:
    case prMaxStringSize:
    case prLastInsertId:
        value = 0;
        return true;
    case prAutoCommit:
        value = FAutoCommit;
        return true;
    case prIsolationLevel:
        value = static_cast<int>(FIsolationLevel);
        return true;
    case prConnectionOption47:
        value = FOption47;
        return true;
    default:
        if (GetTransportProp(prop, value))
            return true;
        UnknownProp(prop);
    }
}

// Returns false for a number outside this group and leaves the decision to raise to SetProp. A new
// transport property needs a case here and in GetTransportProp.
bool TDlConnection::SetTransportProp(int prop, const Variant &value)
{
    auto &http = *FHttpOptions;
    auto &proxy = *FProxyOptions;
    auto &ssl = *FSSLOptions;
    switch (prop) {
    case prHttpEnabled: http.Enabled = value.AsBoolean(); break;
    case prHttpUrl: http.Url = value.AsString(); break;
    case prHttpUsername: http.Username = value.AsString(); break;
    case prHttpPassword: http.Password = value.AsString(); break;
    case prHttpTrustServerCertificate: http.TrustServerCertificate = value.AsBoolean(); break;
    case prProxyHostname: proxy.Hostname = value.AsString(); break;
    case prProxyPort: proxy.Port = value.AsInteger(); break;
    case prProxyUsername: proxy.Username = value.AsString(); break;
    case prProxyPassword: proxy.Password = value.AsString(); break;
    case prProxySocksVersion:
        proxy.SocksVersion = static_cast<TDlSocksVersion>(value.AsInteger());
        break;
    case prProxyResolveDNS: proxy.ResolveDNS = value.AsBoolean(); break;
    case prUseSSL: ssl.Enabled = value.AsBoolean(); break;
    case prSSLCA: ssl.CA = value.AsString(); break;
    case prSSLCert: ssl.Cert = value.AsString(); break;
    case prSSLKey: ssl.Key = value.AsString(); break;
    case prSSLCipher: ssl.Cipher = value.AsString(); break;
    case prSSLIgnoreServerCertificateValidity:
        ssl.IgnoreServerCertificateValidity = value.AsBoolean();
        break;
    case prSSLIgnoreServerCertificateConstraints:
        ssl.IgnoreServerCertificateConstraints = value.AsBoolean();
        break;
    case prSSLTrustServerCertificate: ssl.TrustServerCertificate = value.AsBoolean(); break;
    case prSSLIgnoreServerCertificateInsecurity:
        ssl.IgnoreServerCertificateInsecurity = value.AsBoolean();
        break;
    default:
        return false;
    }
    return true;
}

// The reading side of SetTransportProp; on false the value is left as the caller passed it.
bool TDlConnection::GetTransportProp(int prop, Variant &value) const
{
    const auto &http = *FHttpOptions;
    const auto &proxy = *FProxyOptions;
    const auto &ssl = *FSSLOptions;
    switch (prop) {
    case prHttpEnabled: value = http.Enabled; break;
    case prHttpUrl: value = http.Url; break;
    case prHttpUsername: value = http.Username; break;
    case prHttpPassword: value = http.Password; break;
    case prHttpTrustServerCertificate: value = http.TrustServerCertificate; break;
    case prProxyHostname: value = proxy.Hostname; break;
    case prProxyPort: value = proxy.Port; break;
    case prProxyUsername: value = proxy.Username; break;
    case prProxyPassword: value = proxy.Password; break;
    case prProxySocksVersion: value = static_cast<int>(proxy.SocksVersion); break;
    case prProxyResolveDNS: value = proxy.ResolveDNS; break;
    case prUseSSL: value = ssl.Enabled; break;
    case prSSLCA: value = ssl.CA; break;
    case prSSLCert: value = ssl.Cert; break;
    case prSSLKey: value = ssl.Key; break;
    case prSSLCipher: value = ssl.Cipher; break;
    case prSSLIgnoreServerCertificateValidity: value = ssl.IgnoreServerCertificateValidity; break;
    case prSSLIgnoreServerCertificateConstraints:
        value = ssl.IgnoreServerCertificateConstraints;
        break;
    case prSSLTrustServerCertificate: value = ssl.TrustServerCertificate; break;
    case prSSLIgnoreServerCertificateInsecurity:
        value = ssl.IgnoreServerCertificateInsecurity;
        break;
    default:
        return false;
    }
    return true;
}

void TDlConnection::HandleError(EDAError &error, bool &fail)
{
    // An error raised by the hook, or while disconnecting or reconnecting, comes back in here.
    // Returning at once keeps it from starting a second round inside the first, and the caller's
    // fail flag stays as it was.
    if (FInProcessError)
        return;
    int attempt = 0;
    bool reconnect = false;
    do {
        // From the second round on the hook finds reconnect already true, so doing nothing means
        // trying again and clearing it gives up. Example: the hook asks in round 0 and Connect
        // fails, so attempt becomes 1; in round 1 the hook clears the flag, the failure branch
        // runs and the loop ends. Without a hook the loop ends after round 0.
        reconnect = attempt > 0;
        bool reexecute = false;
        TConnLostCause cause = clUnknown;
        if (FOnError) {
            FInProcessError = true;
            // Clears the flag even when the hook throws; left set, it would silence the handling
            // of later errors.
            const TScopeExit hookDone([this] { FInProcessError = false; });
            FOnError(error, fail, reconnect, reexecute, attempt, cause);
        }
        if (reconnect) {
            // Reset each round, so the loop condition reads the outcome of this attempt and not of
            // an earlier reconnect.
            FReconnected = false;
            // Needed again, because the scope above cleared the flag when the hook returned.
            FInProcessError = true;
            // One attempt at closing is enough; later rounds go straight to Connect.
            if (attempt == 0) {
                // Closing a lost connection should not wait for the full time-out.
                try {
                    Variant timeout;
                    GetProp(prConnectionTimeout, timeout);
                    SetProp(prConnectionTimeout, 1);
                    {
                        // Restores the time-out when Disconnect throws; the line after the block
                        // does so when it succeeds. Without both, the reconnect could run with a
                        // limit of 1.
                        const TScopeFail restore(
                            [&] { SetProp(prConnectionTimeout, timeout); });
                        Disconnect();
                    }
                    SetProp(prConnectionTimeout, timeout);
                } catch (...) {
                    // A lost connection may well fail to close. That is logged only, and the
                    // reconnect goes ahead.
                    LogCleanupFailure(QStringLiteral("Closing the lost connection"));
                }
            }
            try {
                Connect(QString());
                if (FOnReconnected)
                    FOnReconnected();
                // Set after the hook has returned, so an exception from the hook counts as a
                // failed attempt and the error hook is asked again.
                FReconnected = true;
            } catch (...) {
                LogCleanupFailure(QStringLiteral("Reconnecting"));
            }
            FInProcessError = false;
            // Leaves the loop by exception to tell the calling code that the statement is to run
            // again, with the cause the hook gave. The in-process flag is already clear, so errors
            // of the repeated run are handled normally.
            if (FReconnected && reexecute)
                throw EFailOver(cause);
            ++attempt;
        } else if (attempt > 0 && !FReconnected && FOnReconnectFailed) {
            // Connected while the hook runs, so that the component's disconnect really closes.
            FInProcessError = true;
            FConnected = true;
            try {
                FOnReconnectFailed();
            } catch (...) {
                LogCleanupFailure(QStringLiteral("The hook after a failed reconnect"));
            }
            FInProcessError = false;
            // Undone whether or not the hook threw, since no reconnect succeeded.
            FConnected = false;
        }
    } while (reconnect && !FReconnected);
}

std::unique_ptr<TDlCommand> TDlConnection::CreateCommand()
{
    // The class getter returns a factory; the second pair of parentheses calls it.
    return GetCommandClass()();
}

const TSQLInfo &TDlConnection::GetSQLInfo()
{
    // Created on first use and kept for the life of the connection unless replaced elsewhere.
    if (!FSQLInfo)
        FSQLInfo = CreateSQLInfo();
    return *FSQLInfo;
}

TDlMapRules &TDlConnection::DataTypeMap()
{
    // The rules are of the provider's command class, which knows the provider's type names.
    if (!FDataTypeMap)
        FDataTypeMap = GetMapRulesClass()();
    return *FDataTypeMap;
}

std::unique_ptr<TSQLInfo> TDlConnection::CreateSQLInfo()
{
    // A throwaway command, made to ask it for its classes. It is freed on return, so the SQL info
    // receives the parser class and this connection, not the command.
    const auto command = CreateCommand();
    return command->GetSQLInfoClass()(command->GetParserClass(), this);
}

TDlMapRulesClass TDlConnection::GetMapRulesClass() const
{
    return GetCommandClass()()->GetMapRulesClass();
}

TDlTransaction *TDlConnection::GetInternalTransaction()
{
    if (!FInternalTransaction) {
        FInternalTransaction = GetTransactionClass()();
        // Joined at once, so the transaction has its connection before anyone can start it. It
        // holds a plain pointer back to the connection that owns it.
        FInternalTransaction->AddConnection(this);
    }
    return FInternalTransaction.get();
}

std::unique_ptr<TDlCommand> TDlConnection::CreateInternalCommand()
{
    auto command = CreateCommand();
    command->SetConnection(this);
    command->SetOwnerComponent(FOwnerComponent);
    // The connection's own statements go as written: a ":" in a name is no parameter.
    command->SetProp(prDisableParamScan, true);
    // Runs last, so the provider's set-up sees the finished command and can change what was set
    // above.
    SetupInternalCommand(*command);
    return command;
}

std::unique_ptr<TDlCommand> TDlConnection::GetInternalCommand()
{
    // A cached command is handed out as it was given back: connection, owner component and
    // properties are set at creation only. Whatever makes it unfit for another use is for
    // CanReuseCommand to judge.
    return TakeCached(FCacheLock, FCachedCommand,
                      [this](TDlCommand &command) { return CanReuseCommand(command); },
                      [this] { return CreateInternalCommand(); });
}

void TDlConnection::ReleaseInternalCommand(std::unique_ptr<TDlCommand> &command)
{
    if (command)
        PutCached(FCacheLock, FCachedCommand, command);
}

void TDlConnection::SetupInternalRecordSet(TDlRecordSet &recordSet)
{
    // Applied when a record set is created; one taken from the cache is not set up again.
    recordSet.SetProp(prFlatBuffers, false);
    recordSet.SetProp(prLongStrings, true);
    recordSet.SetProp(prFetchAll, true);
}

std::unique_ptr<TDlRecordSet> TDlConnection::CreateInternalRecordSet()
{
    auto recordSet = GetRecordSetClass()();
    recordSet->SetConnection(this);
    SetupInternalRecordSet(*recordSet);
    return recordSet;
}

std::unique_ptr<TDlRecordSet> TDlConnection::GetInternalRecordSet()
{
    return TakeCached(FCacheLock, FCachedRecordSet,
                      [this](TDlRecordSet &recordSet) { return CanReuseRecordSet(recordSet); },
                      [this] { return CreateInternalRecordSet(); });
}

void TDlConnection::ReleaseInternalRecordSet(std::unique_ptr<TDlRecordSet> &recordSet)
{
    if (!recordSet)
        return;
    {
        // A record set that cannot close is not cached again.
        const TScopeFail drop([&] { recordSet.reset(); });
        // Closed and unprepared before it is cached, so the next user does not inherit its rows or
        // statement. If either step throws, the exception goes on to the caller, whose pointer is
        // then empty.
        recordSet->Close();
        recordSet->UnPrepare();
    }
    PutCached(FCacheLock, FCachedRecordSet, recordSet);
}

void TDlConnection::ExecuteSQL(const QString &sql)
{
    auto command = GetInternalCommand();
    {
        // Returns the command to the cache when the statement fails; the call after the block does
        // it on success. Each path releases it exactly once.
        const TScopeFail release([&] { ReleaseInternalCommand(command); });
        command->SetSQL(sql);
        command->Execute();
    }
    ReleaseInternalCommand(command);
}

std::unique_ptr<TDlRecordSet> TDlConnection::OpenSQL(const QString &sql)
{
    // The caller owns the returned record set and can give it back with ReleaseInternalRecordSet.
    // The result is null when the statement returned no rows to open.
    auto recordSet = GetInternalRecordSet();
    recordSet->SetSQL(sql);
    // An exception frees the record set on its way out.
    recordSet->Prepare();
    // Unless the provider described the statement when preparing it, only its execution
    // tells whether it returns rows. The open that follows fetches the result it left
    // without running it again.
    if (recordSet->GetCommand()->CommandType() != ctCursor) {
        recordSet->ExecCommand(1, 0);
        // An UPDATE, for example, has done its work by now and has nothing to open, so its record
        // set goes back to the cache. A query falls through to Open.
        if (!recordSet->IsQuery()) {
            ReleaseInternalRecordSet(recordSet);
            return nullptr;
        }
    }
    recordSet->Open();
    return recordSet;
}

} // namespace tolvane
