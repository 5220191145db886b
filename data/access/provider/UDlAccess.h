#pragma once
// The provider contract: the abstract connection, transaction, command and record set that a
// database provider implements, the errors they share, and the reconnect loop that hands a
// failed call to the owning component before it is raised.
#include "data/access/provider/UDlProps.h"
#include "data/access/provider/UDlTypeMap.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UDlTransportOptions.h"
#include "platform/UException.h"
#include "platform/UObject.h"
#include "platform/UVariant.h"
#include "platform/dataset/UDatabaseError.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvane {

// Which operation a lost connection interrupted; a greater value is the more comprehensive one.
enum TConnLostCause {
    clUnknown = 0,
    clExecute = 1,
    clOpen = 2,
    clRefresh = 3,
    clApply = 4,
    clServiceQuery = 5,
    clTransStart = 6,
    clConnectionApply = 7,
    clConnect = 8
};

enum TDlIsolationLevel {
    ilReadCommitted = 0,
    ilReadUnCommitted = 1,
    ilRepeatableRead = 2,
    ilIsolated = 3,
    ilSnapshot = 4,
    ilCustom = 5
};

// An error of the data-access layer: the text, an error code and the component whose
// operation failed. As a database error it reaches the dataset's OnUpdateError when a cached
// update fails on the server. It is a TObject too, so the SQL monitor's OnSQL event can name it
// as the sender of an error notice.
class EDAError : public EDatabaseError, public TObject
{
public:
    EDAError(int errorCode, const QString &message)
        : EDatabaseError(message), FErrorCode(errorCode)
    {
    }
    int ErrorCode() const { return FErrorCode; }
    void *Component() const { return FComponent; }
    void SetComponent(void *component) { FComponent = component; }
    virtual bool IsFatalError() const { return false; }
    virtual bool IsKeyViolation() const { return false; }

private:
    int FErrorCode;
    void *FComponent = nullptr;
};

// Tells the component to repeat the interrupted operation after a successful reconnect.
class EFailOver : public Exception
{
public:
    explicit EFailOver(TConnLostCause cause) : Exception(QString()), FLostCause(cause) {}
    TConnLostCause LostCause() const { return FLostCause; }

private:
    TConnLostCause FLostCause;
};

// What a transaction component does with an open transaction when it closes.
enum TDlTransactionAction { taCommit = 0, taRollback = 1 };

class TDlConnection;
class TDlConnectionPool;
class TDlCommand;
class TDlIOHandler;
class TDlRecordSet;
class TDlMetaData;
class TDlTransaction;
class TSharedObject;
class TSQLInfo;

// A provider command class: makes a new command of it, not bound to a connection.
using TDlCommandClass = std::unique_ptr<TDlCommand> (*)();

// A provider record set class and transaction class: each makes a new object of it, not bound
// to a connection.
using TDlRecordSetClass = std::unique_ptr<TDlRecordSet> (*)();
using TDlTransactionClass = std::unique_ptr<TDlTransaction> (*)();

// A provider connection class: makes a new, unconnected object of it.
using TDlConnectionClass = std::unique_ptr<TDlConnection> (*)();

// A provider metadata class: makes a new object of it. Two objects were made by the same class
// when their class pointers are equal.
using TDlMetaDataClass = std::unique_ptr<TDlMetaData> (*)();
class TDlLoader;
// A provider loader class: makes a new loader of it, set up and not bound to a connection.
using TDlLoaderClass = std::unique_ptr<TDlLoader> (*)();

// A list of provider connections, such as those of one transaction; it owns none of them.
using TDlConnections = std::vector<TDlConnection *>;

// The transaction of one or more provider connections.
class TDlTransaction
{
public:
    TDlTransaction() = default;
    virtual ~TDlTransaction() = default;
    TDlTransaction(const TDlTransaction &) = delete;
    TDlTransaction &operator=(const TDlTransaction &) = delete;

    virtual bool AddConnection(TDlConnection *connection);
    virtual bool RemoveConnection(TDlConnection *connection);
    virtual bool SetProp(int prop, const Variant &value);
    virtual bool GetProp(int prop, Variant &value);
    virtual bool GetInTransaction() const { return FActive; }
    virtual bool GetActiveOnServer() const { return GetInTransaction(); }
    virtual void AssignConnect(TDlTransaction *source);
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual std::int64_t TransactionReservedA() { return 0; }
    virtual void CommitRetaining();
    virtual void RollbackRetaining();
    virtual void Savepoint(const QString &name);
    virtual void ReleaseSavepoint(const QString &name);
    virtual void RollbackToSavepoint(const QString &name);
    // After a reconnect the server-side transaction is gone.
    virtual void Reset() { FActive = false; }
    virtual bool TransactionReservedB() { return false; }

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    void CheckInactive() const;
    void CheckActive() const;
    const TDlConnections &Connections() const { return FConnections; }
    bool IsNative() const { return FNative; }
    TDlIsolationLevel IsolationLevel() const { return FIsolationLevel; }
    bool ReadOnly() const { return FReadOnly; }

    // (error, fail): told of an error of the transaction's own steps before it is raised;
    // clearing fail turns it into the silent abort.
    using TErrorHook = std::function<void(EDAError &, bool &)>;
    void SetOnError(TErrorHook hook) { FOnError = std::move(hook); }
    void *OwnerComponent() const { return FOwnerComponent; }
    void SetOwnerComponent(void *component) { FOwnerComponent = component; }

protected:
    // Runs a step of the transaction, reporting a database error of it through the error hook.
    void RunReported(const std::function<void()> &step);

    std::recursive_mutex FLock;
    bool FActive = false;
    // False after AssignConnect from an active transaction: the transaction is another's.
    bool FNative = true;
    TDlConnections FConnections;
    TDlIsolationLevel FIsolationLevel = ilReadCommitted;
    bool FReadOnly = false;

private:
    TErrorHook FOnError;
    void *FOwnerComponent = nullptr;
};

class IDlTransactionDispenserSC;
class IDlTransactionSC;

// One distributed transaction over several connections, run by the transaction coordinator. No
// connection of this program can join one, and the coordinator does not exist on this platform:
// starting one checks what the caller can get wrong and then raises "Can not find xolehlp.dll".
class TMTSTransaction : public TDlTransaction
{
public:
    TMTSTransaction() = default;
    ~TMTSTransaction() override;
    bool AddConnection(TDlConnection *connection) override;
    bool RemoveConnection(TDlConnection *connection) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    void Savepoint(const QString &name) override;
    void ReleaseSavepoint(const QString &name) override;
    void RollbackToSavepoint(const QString &name) override;

protected:
    virtual void StartMTSTransaction();
    virtual void CompleteMTSTransaction(bool commit);
    virtual void EnlistConnection(TDlConnection *connection);
    virtual void UnEnlistConnection(TDlConnection *connection);

private:
    // Kept once obtained, released with the transaction object.
    IDlTransactionDispenserSC *FDispenser = nullptr;
    // The running distributed transaction; none when idle.
    IDlTransactionSC *FTransaction = nullptr;
};

// One physical database connection of a provider: its logon values and settings, the
// internal transaction, the cached internal command and record set, and the reconnect loop.
class TDlConnection
{
public:
    // (error, fail, reconnect, reexecute, attempt, lost cause)
    using TErrorHook =
        std::function<void(EDAError &, bool &, bool &, bool &, int, TConnLostCause &)>;

    TDlConnection();
    virtual ~TDlConnection();
    TDlConnection(const TDlConnection &) = delete;
    TDlConnection &operator=(const TDlConnection &) = delete;

    // Joining a distributed transaction; a provider without them refuses.
    virtual void Enlist(TDlTransaction *transaction);
    virtual void UnEnlist(TDlTransaction *transaction);
    [[noreturn]] void NotSupportedOperation() const;
    // A server-side object of an object data type (a structure, array or reference) for a
    // parameter, in the transaction; a provider without such types refuses.
    virtual TSharedObject *CreateObject(std::uint16_t dataType, TDlTransaction *transaction);
    virtual void Connect(const QString &connectString);
    virtual void Disconnect() = 0;
    virtual void CheckIsValid() = 0;
    // Asks the server to end the statement this connection runs now; called from another
    // thread than the one running it. Nothing where the provider cannot, or nothing runs.
    // Whether the cancel went to a statement: one that has just ended all the same may have
    // lost what was left to read of it.
    virtual bool CancelRunningStatement() { return false; }
    virtual void Assign(const TDlConnection &source);
    virtual void AssignConnect(TDlConnection *source) = 0;
    virtual bool GetCapability() const = 0;
    virtual bool GetOptionalCapability() const { return false; }
    virtual bool CanChangeDatabase() const { return true; }
    virtual QString GetServerVersion() = 0;
    virtual QString GetServerVersionFull() = 0;
    virtual QString GetClientVersion() = 0;
    virtual void SetIsolationLevel(TDlIsolationLevel level) { FIsolationLevel = level; }
    virtual void SetUsername(const QString &value) { FUsername = value; }
    virtual void SetPassword(const QString &value) { FPassword = value; }
    virtual void SetServer(const QString &value) { FServer = value; }
    virtual bool SetProp(int prop, const Variant &value);
    virtual bool GetProp(int prop, Variant &value);

    // The error hook and the reconnect loop; fail says whether the caller raises the error.
    void HandleError(EDAError &error, bool &fail);

    TDlTransaction *GetInternalTransaction();
    std::unique_ptr<TDlCommand> GetInternalCommand();
    void ReleaseInternalCommand(std::unique_ptr<TDlCommand> &command);
    std::unique_ptr<TDlRecordSet> GetInternalRecordSet();
    void ReleaseInternalRecordSet(std::unique_ptr<TDlRecordSet> &recordSet);
    void ExecuteSQL(const QString &sql);
    // The dialect's naming rules as this connection answers them; made on first use.
    const TSQLInfo &GetSQLInfo();
    // The connection's data type rules in the provider's terms, which its record sets consult;
    // the connection component writes its own rules into them at every connect.
    TDlMapRules &DataTypeMap();
    // The transport handler of a tunnelled connection; none for a direct one. Not owned.
    TDlIOHandler *IOHandler() const { return FIOHandler; }
    void SetIOHandler(TDlIOHandler *handler) { FIOHandler = handler; }
    // The class of the provider's commands.
    virtual TDlCommandClass GetCommandClass() const = 0;
    // A new command of the provider, not bound to this connection yet.
    std::unique_ptr<TDlCommand> CreateCommand();
    // The classes of the provider's record sets and transactions.
    virtual TDlRecordSetClass GetRecordSetClass() const = 0;
    virtual TDlTransactionClass GetTransactionClass() const = 0;
    // The class of the provider's data type rules: its command class's.
    TDlMapRulesClass GetMapRulesClass() const;
    // The class of the provider's catalog reader.
    virtual TDlMetaDataClass GetMetaDataClass() const = 0;
    // The class of the provider's bulk loader.
    virtual TDlLoaderClass GetLoaderClass() const = 0;
    // An open record set, or none when the statement returns no rows; the caller hands an
    // open one back with ReleaseInternalRecordSet.
    std::unique_ptr<TDlRecordSet> OpenSQL(const QString &sql);

    bool GetConnected() const { return FConnected; }
    const QString &GetUsername() const { return FUsername; }
    const QString &GetPassword() const { return FPassword; }
    const QString &GetServer() const { return FServer; }
    TDlIsolationLevel IsolationLevel() const { return FIsolationLevel; }
    bool EnableBCD() const { return FEnableBCD; }
    bool EnableFMTBCD() const { return FEnableFMTBCD; }
    bool IsValid() const { return FIsValid; }
    void SetIsValid(bool value) { FIsValid = value; }
    bool Reconnected() const { return FReconnected; }
    std::uint32_t ConnectTime() const { return FConnectTime; }
    // The pool the connection was taken from, none for a connection of its own, and the
    // pool's invalidate version it was last checked against.
    TDlConnectionPool *Pool() const { return FPool; }
    void SetPool(TDlConnectionPool *pool) { FPool = pool; }
    int PoolVersion() const { return FPoolVersion; }
    void SetPoolVersion(int version) { FPoolVersion = version; }
    // Hands a pooled connection back to its pool, which keeps it for reuse or closes it; a kept
    // connection joins its I/O handler's client list while it waits. True when it was kept.
    static bool ReturnToPool(std::unique_ptr<TDlConnection> connection);
    void *OwnerComponent() const { return FOwnerComponent; }
    void SetOwnerComponent(void *component) { FOwnerComponent = component; }
    bool ConvertEOL() const { return FConvertEOL; }
    int DefaultSortType() const { return FDefaultSortType; }

    // The settings for reaching a server directly: property codes 50 to 69. No provider of
    // this program connects that way, so they only travel with the connection.
    THttpOptions &HttpOptions() const { return *FHttpOptions; }
    TProxyOptions &ProxyOptions() const { return *FProxyOptions; }
    TSSLOptions &SSLOptions() const { return *FSSLOptions; }

    void SetOnError(TErrorHook hook) { FOnError = std::move(hook); }
    const TErrorHook &OnError() const { return FOnError; }
    void SetOnReconnectFailed(std::function<void()> hook) { FOnReconnectFailed = std::move(hook); }
    void SetOnReconnected(std::function<void()> hook) { FOnReconnected = std::move(hook); }
    // Yields a further provider connection configured like this one by its component; none
    // while no component holds the connection.
    using TConnectionFactory = std::function<std::unique_ptr<TDlConnection>()>;
    void SetConnectionFactory(TConnectionFactory hook) { FConnectionFactory = std::move(hook); }
    const TConnectionFactory &ConnectionFactory() const { return FConnectionFactory; }

protected:
    virtual std::unique_ptr<TSQLInfo> CreateSQLInfo();
    virtual bool CanReuseCommand(TDlCommand &) { return true; }
    virtual void SetupInternalCommand(TDlCommand &) {}
    virtual bool CanReuseRecordSet(TDlRecordSet &) { return true; }
    virtual void SetupInternalRecordSet(TDlRecordSet &recordSet);
    std::unique_ptr<TDlCommand> CreateInternalCommand();
    std::unique_ptr<TDlRecordSet> CreateInternalRecordSet();
    // Property codes 50 to 69 into and out of the transport settings; false for other codes.
    bool SetTransportProp(int prop, const Variant &value);
    bool GetTransportProp(int prop, Variant &value) const;

    bool FConnected = false;
    bool FOwnsNativeConnection = true;
    QString FUsername;
    QString FPassword;
    QString FServer;
    bool FAutoCommit = false;
    bool FConvertEOL = false;
    bool FIsValid = true;
    void *FOwnerComponent = nullptr;
    TConnectionFactory FConnectionFactory;
    bool FDisconnectedMode = false;
    TDlIsolationLevel FIsolationLevel = ilReadCommitted;
    bool FEnableBCD = false;
    bool FEnableFMTBCD = false;
    bool FOption47 = true;
    bool FInProcessError = false;
    bool FReconnected = false;
    int FDefaultSortType = 0;
    std::uint32_t FConnectTime = 0;
    TDlConnectionPool *FPool = nullptr;
    int FPoolVersion = 0;
    std::unique_ptr<TDlTransaction> FInternalTransaction;

private:
    TErrorHook FOnError;
    std::function<void()> FOnReconnectFailed;
    std::function<void()> FOnReconnected;
    std::mutex FCacheLock;
    std::unique_ptr<TDlCommand> FCachedCommand;
    std::unique_ptr<TDlRecordSet> FCachedRecordSet;
    std::unique_ptr<TSQLInfo> FSQLInfo;
    std::unique_ptr<TDlMapRules> FDataTypeMap;
    TDlIOHandler *FIOHandler = nullptr;
    std::unique_ptr<TSSLOptions> FSSLOptions;
    std::unique_ptr<THttpOptions> FHttpOptions;
    std::unique_ptr<TProxyOptions> FProxyOptions;
};

} // namespace tolvane
