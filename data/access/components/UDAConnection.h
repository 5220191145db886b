#pragma once
// The connection component: the logon values and options of one logical database connection,
// the provider connection that does the work, the transactions it takes part in, the connect
// and disconnect roads with their events, and the routing of provider errors.
#include "data/access/components/UDAConnectDialog.h"
#include "data/access/components/UDAMapRules.h"
#include "data/access/components/UDASQLMonitor.h"
#include "data/access/provider/UDlAccess.h"
#include "data/access/provider/UDlConnectionPool.h"
#include "data/memory/UConnectionStringBuilder.h"
#include "platform/UFiler.h"
#include "platform/UStringList.h"
#include "platform/dataset/UCustomConnection.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvane {

class TCustomDAConnection;
class TCustomDADataSet;
class TCustomDASQL;
class TDAMetaData;
class TDATransaction;
class TDlCommand;
class TDlEncryptor;
class TDlIOHandler;
class TDlRecordSet;

enum TRetryMode { rmRaise = 0, rmReconnect = 1, rmReconnectExecute = 2 };

class TDAConnectionOptions
{
public:
    explicit TDAConnectionOptions(TCustomDAConnection &owner) : FOwner(owner) {}
    virtual ~TDAConnectionOptions() = default;
    TDAConnectionOptions(const TDAConnectionOptions &) = delete;
    TDAConnectionOptions &operator=(const TDAConnectionOptions &) = delete;

    bool KeepDesignConnected = true;
    bool LocalFailover = false;
    bool AllowImplicitConnect = true;

    bool DisconnectedMode() const { return FDisconnectedMode; }
    // A changed value disconnects first.
    void SetDisconnectedMode(bool value);
    int DefaultSortType() const { return FDefaultSortType; }
    void SetDefaultSortType(int value);
    bool EnableBCD() const { return FEnableBCD; }
    void SetEnableBCD(bool value);
    bool EnableFMTBCD() const { return FEnableFMTBCD; }
    void SetEnableFMTBCD(bool value);
    bool Option47() const { return FOption47; }
    void SetOption47(bool value);
    virtual void AssignTo(TDAConnectionOptions &dest) const;

protected:
    TCustomDAConnection &FOwner;

private:
    // Passes the value to the provider connection when there is one.
    void Pass(int prop, const Variant &value);

    bool FDisconnectedMode = false;
    int FDefaultSortType = 0;
    bool FEnableBCD = false;
    bool FEnableFMTBCD = false;
    bool FOption47 = true;
};

// Values of the pool key; they have no other effect.
struct TPoolingOptions
{
    int MaxPoolSize = 100;
    int MinPoolSize = 0;
    int ConnectionLifetime = 0;
    bool Validate = false;
};

class TCustomDAConnection : public TCustomConnection
{
public:
    using TErrorEvent = std::function<void(TCustomDAConnection &, EDAError &, bool &fail)>;
    using TLoginEvent = std::function<void(TCustomDAConnection &, TStringList &params)>;
    using TConnectionLostEvent = std::function<void(TCustomDAConnection &, void *component,
                                                    TConnLostCause, TRetryMode &)>;

    // loading: read from stored component data, so a connect asked for before Loaded waits
    // for it.
    explicit TCustomDAConnection(bool loading = false);
    ~TCustomDAConnection() override;

    TErrorEvent OnError;
    TLoginEvent OnLogin;
    TConnectionLostEvent OnConnectionLost;
    bool LoginPrompt = true;

    void Connect() { SetConnected(true); }
    void Disconnect() { SetConnected(false); }
    void SetConnected(bool value) override;

    bool Loading() const { return FLoading; }
    // The stored data is read: a connection stored as connected connects now, when
    // Options().KeepDesignConnected is on.
    virtual void Loaded();
    // The stored password: "EncryptedPassword" (inverted hex, written only when there is a
    // password) and the plain "Password" of older stored data (read, never written).
    virtual void DefineProperties(TFiler &filer);
    // Whether Connected is written: only while connected and not in disconnected mode.
    virtual bool IsConnectedStored();

    const QString &Username() const { return FUsername; }
    const QString &Password() const { return FPassword; }
    const QString &Server() const { return FServer; }
    // A changed value disconnects first.
    void SetUsername(const QString &value);
    void SetPassword(const QString &value);
    virtual void SetServer(const QString &value);
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool value);
    bool Pooling() const { return FPooling; }
    void SetPooling(bool value);
    TPoolingOptions PoolingOptions;
    bool Debug = false;
    bool ConvertEOL() const { return FConvertEOL; }
    void SetConvertEOL(bool value);
    TDAConnectionOptions &Options();
    // The user's data type rules; a change disconnects, and the next connect hands them to the
    // provider connection.
    TDAConnectionMapRules &DataTypeMap();
    // The field type map of the internal SQL command, which is the provider's; the data type
    // rules take their data type codes from it.
    virtual const TDAFieldTypeMap &GetFieldTypeMapClass();
    // The transport handler handed to the provider connection; a change disconnects. The
    // handler keeps the connection in its client list while it is set, and a handler that goes
    // away is let go of the same way.
    TDlIOHandler *IOHandler() const { return FIOHandler; }
    void SetIOHandler(TDlIOHandler *handler);
    // The dialog shown instead of a new one of ConnectDialogClass; the dialog's connection is
    // kept in step.
    TCustomConnectDialog *ConnectDialog() const { return FConnectDialog; }
    void SetConnectDialog(TCustomConnectDialog *dialog);

    // Clients tell the connection that they use it: on a disconnect they hear of it, when the
    // provider connection changes their provider objects are handed the new one, and when the
    // connection goes away they are detached from it.
    void RegisterClient(TObject *client, TConnectChangeEvent event = {}) override;
    void UnRegisterClient(TObject *client) override;
    // The SQL commands among the clients, in registration order.
    std::vector<TCustomDASQL *> SQLClients();
    // Held while a client binds itself to the connection.
    std::recursive_mutex &ClientsLock() { return FLock; }
    // True from the start of a disconnect to its end.
    bool Disconnecting() const { return FDisconnecting; }

    // The default transaction, else the internal one.
    void StartTransaction();
    void Commit();
    void Rollback();
    void CommitRetaining();
    void RollbackRetaining();
    void Savepoint(const QString &name);
    void RollbackToSavepoint(const QString &name);
    void ReleaseSavepoint(const QString &name);
    virtual bool GetInTransaction();
    bool DetectInTransaction(bool checkDefault);
    virtual TDATransaction *UsedTransaction();
    TDATransaction *GetDefaultTransaction();
    void SetDefaultTransaction(TDATransaction *transaction);
    TDATransaction *GetTransaction(int index);
    int GetTransactionCount();
    int AddTransaction(TDATransaction *transaction);
    void RemoveTransaction(TDATransaction *transaction);
    TDATransaction &InternalTransaction();
    virtual bool IsMultipleTransactionsSupported() { return false; }

    // Connects for one operation of a component, and lets go again; a connection in
    // disconnected mode closes when the last such operation ends outside a transaction.
    void InternalConnect();
    void InternalDisconnect();
    int ConnectCount() const { return FConnectCount; }
    // Property code 5 off while a transaction runs, and back to AutoCommit after it.
    void SuppressAutoCommit();
    void RestoreAutoCommit();

    // The operations in progress, kept only with Options().LocalFailover.
    int PushOperation(TConnLostCause cause, bool allowFailOver);
    TConnLostCause PopOperation();
    bool IsFailOverAllowed();
    // The operation the lost connection broke, from the operations in progress; component is
    // the one whose operation failed, as the provider reported it (none, or a client).
    TConnLostCause DetectConnLostCause(void *component);
    void ResetOnFatalError();
    void RestoreAfterFailOver();

    // Runs one statement through the internal SQL command, its parameters given by position;
    // answers the result parameter's value, Null without one.
    virtual Variant ExecSQL(const QString &text, const std::vector<Variant> &params = {});
    // The same with parameters given as name, value, name, value ...; Empty without a result
    // parameter.
    virtual Variant ExecSQLEx(const QString &text, const std::vector<Variant> &params);
    // Calls a stored procedure whose parameters the server describes, the values given by
    // position (the result parameter skipped); input parameters left over take the server's
    // default. Answers the result parameter's value, Empty without one.
    virtual Variant ExecProc(const QString &name, const std::vector<Variant> &params = {});
    // The same with values given as name, value, name, value ...; only the named input
    // parameters are sent.
    virtual Variant ExecProcEx(const QString &name, const std::vector<Variant> &params);

    // Name lists read through a metadata component, each name quoted where the dialect needs
    // it. Tables of the connection's scope, or with allTables of every schema, qualified by
    // schema and catalog; onlyTables leaves views out.
    virtual void GetTableNames(TStringList &list, bool allTables = false, bool onlyTables = false);
    virtual void GetDatabaseNames(TStringList &list);
    virtual void GetStoredProcNames(TStringList &list, bool allProcs = false);
    virtual void GetFieldNames(const QString &tableName, TStringList &list);
    // The columns of the table's primary key; none without one.
    virtual void GetKeyFieldNames(const QString &tableName, TStringList &list);
    // The schema unqualified names belong to; empty when the provider does not say.
    virtual QString GetCurrentSchema() { return QString(); }

    // Applies the cached updates of the datasets in their transactions, which are committed
    // (with AutoCommit) when all went well and rolled back when one failed; the datasets then
    // take their applied changes as their data. Without arguments: every SQL dataset client.
    virtual void ApplyUpdates();
    virtual void ApplyUpdates(const std::vector<TCustomDADataSet *> &dataSets);
    // Whether applying updates leaves open a transaction the user started.
    virtual bool KeepUserTransactionOnApply() { return IsMultipleTransactionsSupported(); }

    // Stores every row of the table again with the listed (';'-separated) fields encrypted.
    virtual void EncryptTable(const QString &tableName, TDlEncryptor &encryptor,
                              const QString &fields);

    QString GetConnectString();
    void SetConnectString(const QString &text);
    virtual Variant GetConnectionStringParam(int code);
    virtual void SetConnectionStringParam(int code, const Variant &value);
    void GetLoginParams(TStringList &list) const;
    void SetLoginParams(const TStringList &list);

    // The password as stored in a form: UTF-16LE bytes, each inverted, in upper-case hex.
    static QString EncryptPasswordToHex(const QString &password);
    // Reads up to the first pair that is not hexadecimal.
    static QString DecryptPasswordFromHex(const QString &hex);
    // Each byte inverted.
    static QByteArray EncryptPassword(const QByteArray &bytes);
    static QByteArray DecryptPassword(const QByteArray &bytes);

    // The provider connection; none before the first connect.
    TDlConnection *GetIConnection() const { return FIConnection.get(); }
    virtual void CreateIConnection();
    void ReleaseIConnection();
    // The provider's command, record set, catalog reader and transaction classes; they make
    // the provider connection when there is none.
    TDlCommandClass GetICommandClass();
    TDlRecordSetClass GetIRecordSetClass();
    TDlMetaDataClass GetIMetaDataClass();
    TDlTransactionClass GetITransactionClass();
    std::unique_ptr<TDlCommand> CreateICommand();
    std::unique_ptr<TDlRecordSet> CreateIRecordSet();
    virtual void AssignConnect(TCustomDAConnection &source);
    virtual void AssignTo(TCustomDAConnection &dest) const;

    // Components of the connection's own classes, bound to it.
    virtual std::unique_ptr<TDATransaction> CreateTransaction();
    virtual std::unique_ptr<TCustomDASQL> CreateSQL();
    virtual std::unique_ptr<TCustomDADataSet> CreateDataSet();
    virtual std::unique_ptr<TDAMetaData> CreateMetaData();

protected:
    friend class TCustomConnectDialog;
    friend class TDBAccessUtils;
    // The monitor class this connection's components report to.
    virtual TSQLMonitorClass SQLMonitorClass() const { return &TCustomDASQLMonitor::ActiveMonitor; }
    bool GetConnected() const override;
    void DoConnect() override;
    void DoDisconnect() override;
    void PerformConnect(bool retry);
    virtual TDlConnectionClass GetIConnectionClass() = 0;
    // The pool key class, and the pool manager class; no manager: the connection makes its
    // provider connection itself even with Pooling on.
    virtual TDlConnectionParametersClass GetConnectionParametersClass();
    virtual const TDlConnectionPoolManagerClass *GetConnectionPoolingManagerClass();
    // A provider connection with the component's settings: with Pooling, from the pool,
    // else a new one of the class.
    std::unique_ptr<TDlConnection> NewIConnection();
    // The pool key: the logon values, the pool settings, the I/O handler and the error hook.
    virtual void FillConnectionParameters(TDlConnectionParameters &parameters);
    // The logon values, the I/O handler and this component's error hook.
    virtual void FillConnectionProps(TDlConnection &connection);
    virtual void SetConnectionProps(TDlConnection &connection);
    // Installs the provider connection and answers the one it replaces.
    virtual std::unique_ptr<TDlConnection>
    SetIConnection(std::unique_ptr<TDlConnection> connection);
    // Errors of the provider connection reach DoError (and OnError) of this component.
    void InstallErrorHook(TDlConnection &connection);
    virtual std::unique_ptr<TDAConnectionOptions> CreateOptions();
    virtual std::unique_ptr<TDAConnectionMapRules> CreateDataTypeMap();
    // The class of the logon dialog a connect with LoginPrompt shows; none shows no dialog.
    virtual TConnectDialogClass ConnectDialogClass() const;
    bool NeedPrompt() const { return LoginPrompt; }
    // Every SQL command, SQL dataset, metadata and dialog client lets go of this connection.
    void DetachClients();
    TCustomDASQL &CheckInternalSQL();
    // The internal SQL command holding a call of the procedure, its parameters described.
    TCustomDASQL &PrepareProcCall(const QString &name);
    virtual std::unique_ptr<TConnectionStringBuilder> CreateConnectionStringBuilder();
    TConnectionStringBuilder &ConnectionStringBuilder();
    // The provider connection's error hook: routes the error and decides on reconnecting.
    virtual void DoError(EDAError &error, bool &fail, bool &reconnect, bool &reexecute,
                         int reconnectAttempt, TConnLostCause &connLostCause);
    void CloseTransactions();
    void ClearTransactionRefs();
    bool Destroying() const { return FDestroying; }
    // The destructor of the most derived class calls this first: the disconnect runs while
    // every override still exists.
    void Destroy() noexcept;

    std::unique_ptr<TDlConnection> FIConnection;

private:
    void DisconnectRoad();
    void ConnectRoad();
    // Runs work on a new metadata component, inside a counted connect when asked.
    void WithMetaData(bool connect, const std::function<void(TDAMetaData &)> &work);
    // The name as a statement must write it.
    QString QuotedWhenNeeded(const QString &name);
    // Ends the transactions of an apply: commit or roll back those the rules allow.
    void EndApplyTransactions(const std::vector<TDATransaction *> &transactions,
                              const std::vector<bool> &startedHere, bool commit);
    // The SQL dataset or SQL command client at the address the provider reported; none for
    // another component.
    TCustomDADataSet *DataSetClient(const void *component) const;
    TCustomDASQL *SQLClient(const void *component);
    // A client that a reconnect would break: a prepared dataset or command, or a dataset whose
    // server cursor is still open.
    bool ClientsForbidReconnect(TConnLostCause cause, const void *component);
    // Shows the logon dialog; false when the user did not confirm.
    bool RunConnectDialog(TConnectDialogClass dialogClass);
    // The provider objects of the clients take the provider connection.
    void RepointClients(TDlConnection *connection);
    std::unique_ptr<TDlConnection>
    TakePooledConnection(const TDlConnectionPoolManagerClass &managerClass);
    // Lets go of the provider connection: it goes back to its pool when it came from one, even
    // when the clients failed to let go of it, else it is freed.
    void DropIConnection();

    bool FDisconnecting = false;
    bool FDisconnectGuard = false;
    bool FErrorDisconnectGuard = false;
    bool FDestroying = false;
    bool FLoading;
    // Connected as read from stored data; Loaded consumes it.
    bool FStreamedConnected = false;
    std::vector<TDATransaction *> FTransactions;
    QString FUsername;
    QString FPassword;
    QString FServer;
    bool FAutoCommit = true;
    bool FConvertEOL = false;
    bool FPooling = false;
    std::unique_ptr<TDAConnectionOptions> FOptions;
    std::unique_ptr<TDAConnectionMapRules> FDataTypeMap;
    TDlIOHandler *FIOHandler = nullptr;
    TCustomConnectDialog *FConnectDialog = nullptr;
    std::vector<TCustomDASQL *> FSQLClients;
    std::recursive_mutex FLock;
    TDATransaction *FDefaultTransaction = nullptr;
    std::unique_ptr<TDATransaction> FInternalTransaction;
    int FConnectCount = 0;
    bool FPromptOnNextConnect = true;
    std::vector<std::uint16_t> FOperations;
    std::unique_ptr<TConnectionStringBuilder> FConnectionStringBuilder;
    std::unique_ptr<TCustomDASQL> FInternalSQL;
};

} // namespace tolvane
