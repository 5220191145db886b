/*
 * Runs the life of one provider connection and keeps the components that use it, and the
 * transactions on it, in step with it. A connect goes from ConnectRoad, by way of the login event,
 * a dialog or neither, to PerformConnect, where DoConnect makes the provider object and hands it
 * the logon values before the clients are told. InternalConnect and InternalDisconnect bracket
 * implicit uses and share FConnectCount, which in disconnected mode decides when the connection
 * closes. Changing a logon value, the transport handler or the pooling disconnects first. Errors
 * of the provider come back through DoError, which reads the stack of pushed operations to choose
 * between reconnecting, repeating the operation and giving up.
 */
#include "data/access/components/UDAConnection.h"

#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDALoader.h"
#include "data/access/components/UDAMetaData.h"
#include "data/access/components/UDASQL.h"
#include "data/access/components/UDASQLMonitor.h"
#include "data/access/components/UDATransaction.h"
#include "data/access/components/UDBAccessUtils.h"
#include "data/access/provider/UDlCommand.h"
#include "data/access/provider/UDlProps.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/access/provider/UDlTypeMap.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UDlIOHandler.h"
#include "platform/UCleanupLog.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDatabaseError.h"

#include <algorithm>
#include <utility>

namespace tolvane {

// --- TDAConnectionOptions ---------------------------------------------------------------------

void TDAConnectionOptions::Pass(int prop, const Variant &value)
{
    // Without a provider connection the value just stays in the option's field. SetConnectionProps
    // hands the disconnected mode, the two BCD switches and option 47 to the next one that is
    // made.
    if (TDlConnection *connection = FOwner.GetIConnection())
        connection->SetProp(prop, value);
}

void TDAConnectionOptions::SetDisconnectedMode(bool value)
{
    // The disconnect comes before the field changes, so it still runs under the old mode; if it
    // throws, the old mode stays.
    if (value != FDisconnectedMode)
        FOwner.Disconnect();
    FDisconnectedMode = value;
    Pass(prDisconnectedMode, value);
}

void TDAConnectionOptions::SetDefaultSortType(int value)
{
    if (value == FDefaultSortType)
        return;
    FDefaultSortType = value;
    Pass(prDefaultSortType, value);
}

void TDAConnectionOptions::SetEnableBCD(bool value)
{
    FEnableBCD = value;
    Pass(prEnableBCD, value);
}

void TDAConnectionOptions::SetEnableFMTBCD(bool value)
{
    FEnableFMTBCD = value;
    Pass(prEnableFMTBCD, value);
}

void TDAConnectionOptions::SetOption47(bool value)
{
    FOption47 = value;
    Pass(prConnectionOption47, value);
}

// The private fields go through their setters, so a destination that has a provider connection
// passes them on at once, and a different disconnected mode closes it.
void TDAConnectionOptions::AssignTo(TDAConnectionOptions &dest) const
{
    dest.KeepDesignConnected = KeepDesignConnected;
    dest.LocalFailover = LocalFailover;
    dest.AllowImplicitConnect = AllowImplicitConnect;
    dest.SetDisconnectedMode(FDisconnectedMode);
    dest.SetEnableBCD(FEnableBCD);
    dest.SetEnableFMTBCD(FEnableFMTBCD);
    dest.SetOption47(FOption47);
}

// --- TCustomDAConnection: life ----------------------------------------------------------------

TCustomDAConnection::TCustomDAConnection(bool loading) : FLoading(loading) {}

TCustomDAConnection::~TCustomDAConnection()
{
    Destroy();
}

// The destructor calls this too, and the second call ends at the FDestroying test. The flag is set
// before anything else because DoDisconnect then swallows a fatal error and SetIConnection no
// longer repoints the clients when the provider object goes. An error from the disconnect is
// logged, since nothing may leave a noexcept method, and the steps after it run all the same.
void TCustomDAConnection::Destroy() noexcept
{
    if (FDestroying)
        return;
    FDestroying = true;
    try {
        Disconnect();
    } catch (const std::exception &error) {
        LogCleanupFailure(QStringLiteral("Disconnecting a connection: ") + ErrorMessage(error));
    }
    TDlIOHandlerUtils::UnregisterClient(FIOHandler, this);
    DetachClients();
    FInternalSQL.reset();
    // The internal transaction leaves the list before it is destroyed, so that the loop below does
    // not call RemoveTransaction on a dead object.
    if (FInternalTransaction) {
        std::erase(FTransactions, FInternalTransaction.get());
        FInternalTransaction.reset();
    }
    // The list does not own these transactions. RemoveTransaction erases the entry it is given,
    // which is what ends the loop.
    while (!FTransactions.empty())
        RemoveTransaction(FTransactions.back());
    // Called first from the most derived destructor, so the object still knows its class.
    TCustomDASQLMonitor::TraceObjectDestroyed(this, ClassNameOf(this));
    // Comes after the clients and transactions have been unlinked; a pooled provider connection
    // goes back to its pool here, another one is destroyed.
    ReleaseIConnection();
}

// SQL objects go first, from their own list. SQLClients answers a copy, so an object that
// unregisters while it is being unlinked does not disturb the loop. A client of a class that is
// not tested for below is left as it is.
void TCustomDAConnection::DetachClients()
{
    for (TCustomDASQL *sql : SQLClients())
        sql->SetConnection(nullptr);
    for (TObject *client : Clients()) {
        if (auto *dataSet = dynamic_cast<TCustomDADataSet *>(client))
            dataSet->SetConnection(nullptr);
        else if (auto *metaData = dynamic_cast<TDAMetaData *>(client))
            metaData->SetConnection(nullptr);
        else if (auto *dialog = dynamic_cast<TCustomConnectDialog *>(client))
            dialog->SetConnection(nullptr);
        else if (auto *loader = dynamic_cast<TDALoader *>(client))
            loader->SetConnection(nullptr);
    }
}

TDAConnectionOptions &TCustomDAConnection::Options()
{
    if (!FOptions)
        FOptions = CreateOptions();
    return *FOptions;
}

std::unique_ptr<TDAConnectionOptions> TCustomDAConnection::CreateOptions()
{
    return std::make_unique<TDAConnectionOptions>(*this);
}

TDAConnectionMapRules &TCustomDAConnection::DataTypeMap()
{
    if (!FDataTypeMap)
        FDataTypeMap = CreateDataTypeMap();
    return *FDataTypeMap;
}

std::unique_ptr<TDAConnectionMapRules> TCustomDAConnection::CreateDataTypeMap()
{
    return std::make_unique<TDAConnectionMapRules>(
        [this]() -> const TDAFieldTypeMap & { return GetFieldTypeMapClass(); },
        [this] { Disconnect(); });
}

// Asks the internal SQL object, so the first call creates that object as a side effect.
const TDAFieldTypeMap &TCustomDAConnection::GetFieldTypeMapClass()
{
    return CheckInternalSQL().GetFieldTypeMapClass();
}

std::unique_ptr<TDATransaction> TCustomDAConnection::CreateTransaction()
{
    auto transaction = std::make_unique<TDATransaction>();
    transaction->SetDefaultConnection(this);
    return transaction;
}

// Made on first use and owned by the connection. The methods that look through FTransactions call
// this first, so that the internal transaction exists before they search.
TDATransaction &TCustomDAConnection::InternalTransaction()
{
    if (!FInternalTransaction) {
        FInternalTransaction = CreateTransaction();
        // It uses the provider connection's own transaction.
        FInternalTransaction->SetShared(true);
    }
    return *FInternalTransaction;
}

// --- clients ---------------------------------------------------------------------------------

void TCustomDAConnection::RegisterClient(TObject *client, TConnectChangeEvent event)
{
    // The lock has to be recursive: PerformConnect and DisconnectRoad hold it while they send the
    // connect event, and a client may register or unregister from inside that event on the same
    // thread.
    std::lock_guard<std::recursive_mutex> guard(FLock);
    TCustomConnection::RegisterClient(client, std::move(event));
    // SQL objects are kept in a second, typed list as well, each once even when it registers
    // again.
    if (auto *sql = dynamic_cast<TCustomDASQL *>(client))
        if (std::find(FSQLClients.begin(), FSQLClients.end(), sql) == FSQLClients.end())
            FSQLClients.push_back(sql);
}

void TCustomDAConnection::UnRegisterClient(TObject *client)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    TCustomConnection::UnRegisterClient(client);
    // For a client of another class the cast gives null, which RegisterClient never puts into the
    // list, so nothing is erased.
    std::erase(FSQLClients, dynamic_cast<TCustomDASQL *>(client));
}

// Answers a copy taken under the lock, so callers can loop without holding it and while clients
// come and go.
std::vector<TCustomDASQL *> TCustomDAConnection::SQLClients()
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return FSQLClients;
}

// Points the provider objects of the clients at another provider connection, or at none when given
// null. The map rules belong to the provider connection, so they have to move together with it.
// Clients whose command or record set is not made yet are passed over.
void TCustomDAConnection::RepointClients(TDlConnection *connection)
{
    for (TCustomDASQL *sql : SQLClients())
        if (TDlCommand *command = sql->Command())
            command->SetConnection(connection);
    for (TObject *client : Clients()) {
        auto *dataSet = dynamic_cast<TCustomDADataSet *>(client);
        if (TDlRecordSet *recordSet = dataSet ? dataSet->GetIRecordSet() : nullptr) {
            recordSet->SetConnection(connection);
            recordSet->SetConnectionMapRules(connection ? &connection->DataTypeMap() : nullptr);
        }
    }
}

// --- connecting and disconnecting -------------------------------------------------------------

bool TCustomDAConnection::GetConnected() const
{
    return FIConnection && FIConnection->GetConnected();
}

void TCustomDAConnection::SetConnected(bool value)
{
    if (GetConnected() == value)
        return;
    if (value)
        ConnectRoad();
    else
        DisconnectRoad();
}

// Tells the clients to close and then lets the platform's road disconnect. An error from the event
// handler or a client is kept in roadError and thrown again only at the end, so a client that
// fails to close does not keep the connection open.
void TCustomDAConnection::DisconnectRoad()
{
    FDisconnecting = true;
    TScopeExit disconnected([this] { FDisconnecting = false; });
    // An explicit disconnect drops the implicit uses counted so far, and lets the next
    // InternalConnect prompt for the logon again.
    FConnectCount = 0;
    FPromptOnNextConnect = true;
    std::exception_ptr roadError;
    // Copied because the field is emptied further down while the platform's road runs, and is
    // restored from this copy.
    const TNotifyEvent beforeDisconnect = BeforeDisconnect;
    try {
        if (beforeDisconnect)
            beforeDisconnect(*this);
        // Goes round again only after a fatal EDAError; success leaves by break and other errors
        // leave for the outer catch. The lock is held as long as FDisconnectGuard is set, so
        // finding it set means that this same thread is already telling the clients and one of
        // them disconnected again: the nested call skips the telling.
        for (;;) {
            std::unique_lock<std::recursive_mutex> guard(FLock);
            if (FDisconnectGuard)
                break;
            FDisconnectGuard = true;
            try {
                SendConnectEvent(false);
                FDisconnectGuard = false;
                break;
            } catch (const EDAError &error) {
                FDisconnectGuard = false;
                // A lost connection while the clients close: tell them again.
                if (!error.IsFatalError())
                    throw;
            } catch (...) {
                FDisconnectGuard = false;
                throw;
            }
        }
    } catch (...) {
        roadError = std::current_exception();
    }
    // While stored data is being read no connect has been made, so it is enough to withdraw the
    // request that Loaded would carry out.
    if (FLoading) {
        FStreamedConnected = false;
    } else {
        // The platform's road fires the disconnect events once more; BeforeDisconnect has
        // fired.
        BeforeDisconnect = nullptr;
        TScopeExit restore([&] { BeforeDisconnect = beforeDisconnect; });
        TCustomConnection::SetConnected(false);
    }
    if (roadError)
        std::rethrow_exception(roadError);
}

// Chooses one of three roads: the OnLogin event when LoginPrompt is set and a handler exists, else
// a dialog when a prompt is needed and there is a dialog class, else a plain connect. The dialog
// road has no PerformConnect of its own, because the dialog connects when it is confirmed.
void TCustomDAConnection::ConnectRoad()
{
    // Stored data asks for the connect; Loaded makes it.
    if (FLoading) {
        FStreamedConnected = true;
        return;
    }
    // The roads below change the count themselves: PerformConnect adds one, and a logon value
    // changed by OnLogin may disconnect and set it to zero. It is therefore put back from
    // savedCount. Starting at 0, a connect that succeeds ends at 1 and one that fails at 0. An
    // error that comes after the connection stands, as from an AfterConnect handler, leaves it at
    // 1.
    ++FConnectCount;
    int savedCount = FConnectCount;
    try {
        TConnectDialogClass dialogClass = nullptr;
        if (LoginPrompt && OnLogin) {
            // The handler edits a list of name=value lines, which SetLoginParams reads back before
            // the connect.
            TStringList params;
            GetLoginParams(params);
            OnLogin(*this, params);
            SetLoginParams(params);
            PerformConnect(false);
        } else if (NeedPrompt() && (dialogClass = ConnectDialogClass())) {
            // A refused dialog ends the connect quietly, unless stored data asked for it.
            if (!RunConnectDialog(dialogClass)) {
                if (FStreamedConnected)
                    DatabaseError(QStringLiteral("Cannot connect to database"));
                Abort();
            }
        } else {
            PerformConnect(false);
        }
    } catch (...) {
        if (!GetConnected())
            --savedCount;
        FConnectCount = savedCount;
        throw;
    }
    FConnectCount = savedCount;
}

// Uses the dialog assigned to the connection, or else a temporary one that lives only for this
// call and leaves the connection in its destructor.
bool TCustomDAConnection::RunConnectDialog(TConnectDialogClass dialogClass)
{
    std::unique_ptr<TCustomConnectDialog> created;
    TCustomConnectDialog *dialog = FConnectDialog;
    if (!dialog) {
        created = dialogClass();
        dialog = created.get();
        dialog->SetConnection(this);
    }
    return dialog->Execute();
}

TConnectDialogClass TCustomDAConnection::ConnectDialogClass() const
{
    return [] { return std::make_unique<TCustomConnectDialog>(); };
}

// Makes the connection and tells clients and handlers, in the order BeforeConnect, DoConnect,
// client events, AfterConnect. With retry BeforeConnect is not fired again. An existing connection
// returns early, with no events and an unchanged count.
void TCustomDAConnection::PerformConnect(bool retry)
{
    if (FLoading) {
        FStreamedConnected = true;
        return;
    }
    if (GetConnected())
        return;
    if (!retry && BeforeConnect)
        BeforeConnect(*this);
    DoConnect();
    ++FConnectCount;
    {
        // The lock covers the telling of the clients only; AfterConnect runs once this block has
        // released it.
        std::lock_guard<std::recursive_mutex> guard(FLock);
        SendConnectEvent(true);
    }
    if (AfterConnect)
        AfterConnect(*this);
}

// FLoading has to be cleared first, or ConnectRoad would merely note the request again.
// FStreamedConnected stays set until the connect is over, because ConnectRoad reads it to turn a
// refused dialog into an error; it is then cleared even when the connect throws. Without
// KeepDesignConnected the request is dropped.
void TCustomDAConnection::Loaded()
{
    FLoading = false;
    TScopeExit consumed([this] { FStreamedConnected = false; });
    if (FStreamedConnected && Options().KeepDesignConnected)
        SetConnected(true);
}

// In disconnected mode the connection opens and closes with its uses, so its state at the moment
// of storing is not kept.
bool TCustomDAConnection::IsConnectedStored()
{
    return GetConnected() && !Options().DisconnectedMode();
}

void TCustomDAConnection::DefineProperties(TFiler &filer)
{
    // Has a reader but no writer: a plain password in stored data is accepted, and is not written
    // back in this form.
    filer.DefineProperty(
        QStringLiteral("Password"), [this](const Variant &value) { SetPassword(value.AsString()); },
        {}, false);
    // The form in which the password is written, and only when there is one.
    filer.DefineProperty(
        QStringLiteral("EncryptedPassword"),
        [this](const Variant &value) { SetPassword(DecryptPasswordFromHex(value.AsString())); },
        [this] { return Variant(EncryptPasswordToHex(FPassword)); }, !FPassword.isEmpty());
}

// The opening and closing trace calls share messageId, which ties the two messages together. When
// the connect throws, the closing one is not sent.
void TCustomDAConnection::DoConnect()
{
    std::int32_t messageId = 0;
    TCustomDASQLMonitor::TraceConnect(this, messageId, true);
    CreateIConnection();
    // Marks the work as a connect that allows failover, so that an error reported during it is
    // recognised by DetectConnLostCause. The scope exit below takes the entry off again when the
    // connect throws too.
    PushOperation(clConnect, true);
    StartWait();
    {
        TScopeExit finish([&] {
            StopWait();
            PopOperation();
        });
        DataTypeMap().WriteToDlMapRules(FIConnection->DataTypeMap());
        InternalTransaction().CheckProviderTransaction();
        // The provider object can outlive a disconnect, and the setters of the logon values change
        // only the component's fields. The values are therefore handed over at each connect, not
        // just when the object is made.
        FIConnection->SetUsername(FUsername);
        FIConnection->SetPassword(FPassword);
        FIConnection->SetServer(FServer);
        FIConnection->Connect(QString());
    }
    TCustomDASQLMonitor::TraceConnect(this, messageId, false);
}

// Transactions are closed first, while the provider connection they run on is still there.
void TCustomDAConnection::DoDisconnect()
{
    try {
        CloseTransactions();
        if (GetConnected()) {
            std::int32_t messageId = 0;
            TCustomDASQLMonitor::TraceDisconnect(this, messageId, true);
            // A pooled connection that is still valid goes back to its pool, and the component is
            // left without a provider object until CreateIConnection gets another. One that
            // DoError marked invalid, or one without a pool, is disconnected and stays with the
            // component.
            if (FIConnection->Pool() && FIConnection->IsValid())
                DropIConnection();
            else
                FIConnection->Disconnect();
            TCustomDASQLMonitor::TraceDisconnect(this, messageId, false);
        }
    } catch (const EDAError &error) {
        if (!(FDestroying && error.IsFatalError()))
            throw;
    }
}

// Counts one implicit use and connects if needed. The count is put back whatever Connect does to
// it: from 0 it ends at 1 after a connect, from 1 it ends at 2 when the connection was open
// already, and a failed connect returns it to 0. LoginPrompt is switched off for the call when
// FPromptOnNextConnect is false, so that reopening between uses does not ask the user again.
void TCustomDAConnection::InternalConnect()
{
    const int count = ++FConnectCount;
    int rememberedCount = count;
    const bool loginPrompt = LoginPrompt;
    LoginPrompt = LoginPrompt && FPromptOnNextConnect;
    TScopeExit restore([&] {
        FConnectCount = rememberedCount;
        LoginPrompt = loginPrompt;
        FPromptOnNextConnect = !GetConnected();
    });
    // EFailOver ends the call normally and the use stays counted; other errors take the use back
    // unless the connection stands.
    try {
        Connect();
    } catch (const EFailOver &) {
    } catch (...) {
        if (!GetConnected())
            --rememberedCount;
        throw;
    }
}

// Ends one implicit use. With two nested uses the count goes from 2 to 1 and the connection stays,
// then from 1 to 0 and it closes, provided that the mode is disconnected and no transaction is
// active. An unmatched call leaves the count at 0.
void TCustomDAConnection::InternalDisconnect()
{
    if (FConnectCount > 0)
        --FConnectCount;
    if (FConnectCount == 0 && Options().DisconnectedMode() && !GetInTransaction())
        Disconnect();
    // Has to follow Disconnect, which sets the flag to true: the next implicit connect is to reuse
    // the logon values without a prompt.
    FPromptOnNextConnect = false;
}

// --- the provider connection ------------------------------------------------------------------

void TCustomDAConnection::CreateIConnection()
{
    if (!FIConnection)
        SetIConnection(NewIConnection());
}

// Pooling needs both the switch and a manager class. The base class has none, so without a
// descendant that supplies one a connection of its own is made even when FPooling is set. A pooled
// connection gets its logon values through the parameters instead of FillConnectionProps.
std::unique_ptr<TDlConnection> TCustomDAConnection::NewIConnection()
{
    const TDlConnectionPoolManagerClass *managerClass =
        FPooling ? GetConnectionPoolingManagerClass() : nullptr;
    if (managerClass)
        return TakePooledConnection(*managerClass);
    std::unique_ptr<TDlConnection> connection = GetIConnectionClass()();
    FillConnectionProps(*connection);
    SetConnectionProps(*connection);
    return connection;
}

std::unique_ptr<TDlConnection>
TCustomDAConnection::TakePooledConnection(const TDlConnectionPoolManagerClass &managerClass)
{
    std::unique_ptr<TDlConnection> connection;
    {
        // The parameters live only for the request to the pool and are gone before the connection
        // is set up.
        std::unique_ptr<TDlConnectionParameters> parameters = GetConnectionParametersClass()();
        FillConnectionParameters(*parameters);
        connection = GetPooledConnection(managerClass, *parameters);
    }
    // The component is itself a client of the handler and passes a change of it on to its provider
    // connection, so the provider connection is taken off the handler's client list.
    TDlIOHandlerUtils::UnregisterClient(FIOHandler, connection.get());
    try {
        SetConnectionProps(*connection);
    } catch (...) {
        // The pool counts it as taken until it is back.
        TDlConnection::ReturnToPool(std::move(connection));
        throw;
    }
    return connection;
}

TDlConnectionParametersClass TCustomDAConnection::GetConnectionParametersClass()
{
    return []() { return std::make_unique<TDlConnectionParameters>(); };
}

const TDlConnectionPoolManagerClass *TCustomDAConnection::GetConnectionPoolingManagerClass()
{
    return nullptr;
}

void TCustomDAConnection::FillConnectionParameters(TDlConnectionParameters &parameters)
{
    parameters.MinPoolSize = PoolingOptions.MinPoolSize;
    parameters.MaxPoolSize = PoolingOptions.MaxPoolSize;
    parameters.Username = FUsername;
    parameters.Server = FServer;
    parameters.Password = FPassword;
    parameters.ConnectionLifeTime = PoolingOptions.ConnectionLifetime;
    parameters.Validate = PoolingOptions.Validate;
    parameters.IOHandler = FIOHandler;
    parameters.OnError = [this](EDAError &error, bool &fail, bool &reconnect, bool &reexecute,
                                int attempt, TConnLostCause &cause) {
        DoError(error, fail, reconnect, reexecute, attempt, cause);
    };
}

void TCustomDAConnection::FillConnectionProps(TDlConnection &connection)
{
    connection.SetUsername(FUsername);
    connection.SetPassword(FPassword);
    connection.SetServer(FServer);
    connection.SetIOHandler(FIOHandler);
    InstallErrorHook(connection);
}

// Also reached from FillConnectionProps, so that a connection made through the factory reports its
// errors to DoError even before SetIConnection has taken it.
void TCustomDAConnection::InstallErrorHook(TDlConnection &connection)
{
    connection.SetOnError([this](EDAError &error, bool &fail, bool &reconnect, bool &reexecute,
                                 int attempt, TConnLostCause &cause) {
        DoError(error, fail, reconnect, reexecute, attempt, cause);
    });
}

void TCustomDAConnection::SetConnectionProps(TDlConnection &connection)
{
    TDAConnectionOptions &options = Options();
    connection.SetProp(prDisconnectedMode, options.DisconnectedMode());
    connection.SetProp(prEnableBCD, options.EnableBCD());
    connection.SetProp(prEnableFMTBCD, options.EnableFMTBCD());
    connection.SetProp(prConnectionOption47, options.Option47());
    connection.SetProp(prConvertEOL, FConvertEOL);
    // Lets the provider connection ask for a further connection with the same settings. The
    // function holds a pointer to this component, so SetIConnection takes it away when the
    // provider connection is let go.
    connection.SetConnectionFactory([this] { return NewIConnection(); });
}

// Replaces the provider connection and answers the previous one, whose fate the caller decides.
// Clients are moved before the exchange, so if that throws, FIConnection still holds the old
// object; DropIConnection relies on this.
std::unique_ptr<TDlConnection>
TCustomDAConnection::SetIConnection(std::unique_ptr<TDlConnection> connection)
{
    // The clients' provider objects must not keep pointing at a provider connection that goes.
    if (connection || (FIConnection && !FDestroying))
        RepointClients(connection.get());
    if (FIConnection) {
        // The old object may still report errors while it goes: not to this component.
        FIConnection->SetOnError({});
        FIConnection->SetOnReconnectFailed({});
        FIConnection->SetOnReconnected({});
        FIConnection->SetConnectionFactory({});
        FIConnection->SetOwnerComponent(nullptr);
    }
    std::unique_ptr<TDlConnection> previous = std::exchange(FIConnection, std::move(connection));
    if (!FIConnection)
        return previous;
    InstallErrorHook(*FIConnection);
    // A failed reconnect closes the component through the usual road, with its count, clients and
    // events. A successful one fires AfterConnect alone and sends no connect event to the clients.
    FIConnection->SetOnReconnectFailed([this] { Disconnect(); });
    FIConnection->SetOnReconnected([this] {
        if (AfterConnect)
            AfterConnect(*this);
    });
    FIConnection->SetOwnerComponent(this);
    return previous;
}

// The references have to be cleared first: ClearTransactionRefs identifies them by the pointer in
// FIConnection, which is empty after the drop.
void TCustomDAConnection::ReleaseIConnection()
{
    if (!FIConnection)
        return;
    ClearTransactionRefs();
    DropIConnection();
}

// Takes the provider connection away from the component and returns it to its pool, or destroys it
// when it has none. The scope exit does the return even when SetIConnection throws, and it logs a
// failure instead of throwing because it may run during another error. It is declared after
// previous so that it runs before previous is destroyed.
void TCustomDAConnection::DropIConnection()
{
    std::unique_ptr<TDlConnection> previous;
    TScopeExit release([&] {
        if (!previous) // the clients failed to let go of it
            previous = std::move(FIConnection);
        if (previous && previous->Pool()) {
            try {
                TDlConnection::ReturnToPool(std::move(previous));
            } catch (const std::exception &error) {
                LogCleanupFailure(QStringLiteral("Returning a connection to its pool: ") +
                                  ErrorMessage(error));
            }
        }
    });
    previous = SetIConnection(nullptr);
}

TDlCommandClass TCustomDAConnection::GetICommandClass()
{
    // The provider connection names the classes of its companion objects, so this getter and the
    // three after it first make sure there is one. That does not log on by itself.
    CreateIConnection();
    return FIConnection->GetCommandClass();
}

TDlRecordSetClass TCustomDAConnection::GetIRecordSetClass()
{
    CreateIConnection();
    return FIConnection->GetRecordSetClass();
}

TDlMetaDataClass TCustomDAConnection::GetIMetaDataClass()
{
    CreateIConnection();
    return FIConnection->GetMetaDataClass();
}

TDlTransactionClass TCustomDAConnection::GetITransactionClass()
{
    CreateIConnection();
    return FIConnection->GetTransactionClass();
}

std::unique_ptr<TDlCommand> TCustomDAConnection::CreateICommand()
{
    return GetICommandClass()();
}

std::unique_ptr<TDlRecordSet> TCustomDAConnection::CreateIRecordSet()
{
    // Asking for the class also makes the provider connection, so FIConnection is set in the two
    // lines that follow.
    std::unique_ptr<TDlRecordSet> recordSet = GetIRecordSetClass()();
    recordSet->SetConnection(FIConnection.get());
    recordSet->SetConnectionMapRules(&FIConnection->DataTypeMap());
    return recordSet;
}

// --- settings ---------------------------------------------------------------------------------

void TCustomDAConnection::SetUsername(const QString &value)
{
    // An equal value leaves an open connection alone. A different one closes it while the field
    // still holds the old value, and is used from the next connect on; if the disconnect throws,
    // the old value stays. The password and the server work the same way.
    if (value == FUsername)
        return;
    Disconnect();
    FUsername = value;
}

void TCustomDAConnection::SetPassword(const QString &value)
{
    if (value == FPassword)
        return;
    Disconnect();
    FPassword = value;
}

void TCustomDAConnection::SetServer(const QString &value)
{
    if (value == FServer)
        return;
    Disconnect();
    FServer = value;
}

// Leaves the old handler before disconnecting, then registers with the new one. The registered
// function is called when the handler goes away, and comes back here with null.
void TCustomDAConnection::SetIOHandler(TDlIOHandler *handler)
{
    if (handler == FIOHandler)
        return;
    TDlIOHandlerUtils::UnregisterClient(FIOHandler, this);
    Disconnect();
    FIOHandler = handler;
    TDlIOHandlerUtils::RegisterClient(FIOHandler, this, [this] {
        try {
            SetIOHandler(nullptr);
        } catch (const std::exception &error) {
            // The handler is gone whatever the disconnect says.
            LogCleanupFailure(QStringLiteral("Leaving a transport handler: ") +
                              ErrorMessage(error));
            // A Disconnect that throws leaves SetIOHandler before the pointers are changed, so
            // both are cleared here; neither may keep pointing at a handler that is gone.
            FIOHandler = nullptr;
            if (FIConnection)
                FIConnection->SetIOHandler(nullptr);
        }
    });
    if (FIConnection)
        FIConnection->SetIOHandler(FIOHandler);
}

// The field changes before either dialog is told, so a call back into this method with the new
// dialog ends at the first test. The old dialog is released only if it still belongs to this
// connection.
void TCustomDAConnection::SetConnectDialog(TCustomConnectDialog *dialog)
{
    if (dialog == FConnectDialog)
        return;
    TCustomConnectDialog *old = FConnectDialog;
    FConnectDialog = dialog;
    if (old && old->Connection() == this)
        old->SetConnection(nullptr);
    if (dialog)
        dialog->SetConnection(this);
}

void TCustomDAConnection::SetAutoCommit(bool value)
{
    FAutoCommit = value;
    if (FIConnection)
        FIConnection->SetProp(prAutoCommit, value);
}

// The provider object was made for the old mode, and CreateIConnection makes one only when there
// is none. It therefore has to go as well, not just be disconnected.
void TCustomDAConnection::SetPooling(bool value)
{
    if (value != FPooling) {
        Disconnect();
        ReleaseIConnection();
    }
    FPooling = value;
}

void TCustomDAConnection::SetConvertEOL(bool value)
{
    FConvertEOL = value;
    if (FIConnection)
        FIConnection->SetProp(prConvertEOL, value);
}

// Changes the provider's setting only; FAutoCommit keeps the configured value for
// RestoreAutoCommit. The calls are not counted, so one restore ends any number of suppressions.
void TCustomDAConnection::SuppressAutoCommit()
{
    if (FIConnection)
        FIConnection->SetProp(prAutoCommit, false);
}

void TCustomDAConnection::RestoreAutoCommit()
{
    if (FIConnection)
        FIConnection->SetProp(prAutoCommit, FAutoCommit);
}

void TCustomDAConnection::AssignConnect(TCustomDAConnection &source)
{
    SetUsername(source.FUsername);
    SetPassword(source.FPassword);
    SetServer(source.FServer);
}

// Copies settings, not the provider connection, clients or transactions. The logon values and the
// pooling go through their setters, so a destination where they differ is disconnected.
void TCustomDAConnection::AssignTo(TCustomDAConnection &dest) const
{
    dest.SetUsername(FUsername);
    dest.SetPassword(FPassword);
    dest.SetServer(FServer);
    dest.LoginPrompt = LoginPrompt;
    dest.PoolingOptions = PoolingOptions;
    dest.SetPooling(FPooling);
    dest.SetConnectDialog(FConnectDialog);
    dest.OnError = OnError;
    dest.SetConvertEOL(FConvertEOL);
    // Options not made yet are made with their defaults, which the copy takes like any value.
    const_cast<TCustomDAConnection &>(*this).Options().AssignTo(dest.Options());
    dest.SetAutoCommit(FAutoCommit);
    // A map not made yet holds no rules: the copy has none either.
    if (FDataTypeMap)
        FDataTypeMap->AssignTo(dest.DataTypeMap());
    else if (dest.FDataTypeMap)
        dest.FDataTypeMap->Clear();
    dest.BeforeConnect = BeforeConnect;
    dest.AfterConnect = AfterConnect;
    dest.BeforeDisconnect = BeforeDisconnect;
    dest.AfterDisconnect = AfterDisconnect;
    dest.OnLogin = OnLogin;
    dest.OnConnectionLost = OnConnectionLost;
}

// --- transactions -----------------------------------------------------------------------------

TDATransaction *TCustomDAConnection::GetDefaultTransaction()
{
    // Not null: without an assigned transaction the internal one is answered, and made if needed.
    return FDefaultTransaction ? FDefaultTransaction : &InternalTransaction();
}

// The internal transaction is stored as null, so FDefaultTransaction only ever points at one that
// the connection does not own. Replacing the default also takes the old one out of the list.
void TCustomDAConnection::SetDefaultTransaction(TDATransaction *transaction)
{
    if (transaction == FInternalTransaction.get())
        transaction = nullptr;
    if (transaction == FDefaultTransaction)
        return;
    if (FDefaultTransaction)
        RemoveTransaction(FDefaultTransaction);
    FDefaultTransaction = transaction;
    if (transaction)
        AddTransaction(transaction);
}

void TCustomDAConnection::StartTransaction()
{
    GetDefaultTransaction()->StartTransaction();
}

void TCustomDAConnection::Commit()
{
    GetDefaultTransaction()->Commit();
}

void TCustomDAConnection::Rollback()
{
    GetDefaultTransaction()->Rollback();
}

void TCustomDAConnection::CommitRetaining()
{
    GetDefaultTransaction()->CommitRetaining();
}

void TCustomDAConnection::RollbackRetaining()
{
    GetDefaultTransaction()->RollbackRetaining();
}

void TCustomDAConnection::Savepoint(const QString &name)
{
    GetDefaultTransaction()->Savepoint(name);
}

void TCustomDAConnection::RollbackToSavepoint(const QString &name)
{
    GetDefaultTransaction()->RollbackToSavepoint(name);
}

void TCustomDAConnection::ReleaseSavepoint(const QString &name)
{
    GetDefaultTransaction()->ReleaseSavepoint(name);
}

bool TCustomDAConnection::GetInTransaction()
{
    return DetectInTransaction(false);
}

bool TCustomDAConnection::DetectInTransaction(bool)
{
    // Called for its effect: the internal transaction has to exist before the list is searched.
    InternalTransaction();
    for (TDATransaction *transaction : FTransactions)
        if (transaction->DetectActive())
            return true;
    return false;
}

// Where the provider can have just one transaction at a time, an active one is what statements run
// in, whichever component started it, so it takes precedence over the default. With several
// possible, the default is used.
TDATransaction *TCustomDAConnection::UsedTransaction()
{
    if (!IsMultipleTransactionsSupported()) {
        InternalTransaction();
        for (TDATransaction *transaction : FTransactions)
            if (transaction->DetectActive())
                return transaction;
    }
    return GetDefaultTransaction();
}

TDATransaction *TCustomDAConnection::GetTransaction(int index)
{
    InternalTransaction();
    // An index outside the list throws std::out_of_range; a negative one becomes a huge unsigned
    // value and throws as well.
    return FTransactions.at(size_t(index));
}

int TCustomDAConnection::GetTransactionCount()
{
    InternalTransaction();
    return int(FTransactions.size());
}

// Answers the position in the list, the existing one when the transaction is there already. The
// entry is added before the transaction is told, so a nested call for the same transaction finds
// it and returns.
int TCustomDAConnection::AddTransaction(TDATransaction *transaction)
{
    const auto it = std::find(FTransactions.begin(), FTransactions.end(), transaction);
    if (it != FTransactions.end())
        return int(it - FTransactions.begin());
    FTransactions.push_back(transaction);
    transaction->AddConnection(this);
    return int(FTransactions.size()) - 1;
}

void TCustomDAConnection::RemoveTransaction(TDATransaction *transaction)
{
    transaction->RemoveConnection(this);
    std::erase(FTransactions, transaction);
    if (FDefaultTransaction == transaction)
        FDefaultTransaction = nullptr;
}

void TCustomDAConnection::CloseTransactions()
{
    // Loops over a copy, because closing a transaction may change the list.
    for (TDATransaction *transaction : std::vector<TDATransaction *>(FTransactions))
        transaction->CloseTransaction(true);
    ClearTransactionRefs();
}

void TCustomDAConnection::ClearTransactionRefs()
{
    if (!FIConnection)
        return;
    for (TDATransaction *transaction : FTransactions)
        transaction->ClearProviderRefs(FIConnection.get());
}

// --- operations and failover ------------------------------------------------------------------

int TCustomDAConnection::PushOperation(TConnLostCause cause, bool allowFailOver)
{
    // One entry packs the cause into the low byte and the permission into bit 8: a cause of 3 with
    // failover allowed is stored as 0x103, from which 0xFF masks 3 and the shift by 8 gives 1.
    // Without LocalFailover nothing is stored and 0 is returned, the same number as for a first
    // entry.
    if (!Options().LocalFailover)
        return 0;
    FOperations.push_back(std::uint16_t(cause | (allowFailOver ? 0x100 : 0)));
    return int(FOperations.size()) - 1;
}

// Each push needs one pop, errors included, or later errors are judged by a stale entry. The
// option is tested as in PushOperation; an empty stack gives clUnknown.
TConnLostCause TCustomDAConnection::PopOperation()
{
    if (!Options().LocalFailover || FOperations.empty())
        return clUnknown;
    const std::uint16_t entry = FOperations.back();
    FOperations.pop_back();
    return TConnLostCause(entry & 0xFF);
}

bool TCustomDAConnection::IsFailOverAllowed()
{
    InternalTransaction();
    for (TDATransaction *transaction : FTransactions) {
        TDlTransaction *provider = transaction->ProviderTransaction();
        // A provider transaction that cannot be restored after a reconnect forbids it.
        if (provider && provider->GetInTransaction() && !provider->TransactionReservedB())
            return false;
    }
    return true;
}

// Walks from the innermost operation outwards and keeps the cause with the highest value, together
// with that entry's permission. The order of the enum's values is therefore a ranking. Causes 2, 5
// and 3 from the inside out give 5 and the permission stored with 5, unless a connect ends the
// walk sooner. clUnknown as the answer means that the operation is not to be repeated.
TConnLostCause TCustomDAConnection::DetectConnLostCause(void *component)
{
    // A command, or a dataset whose statement returns no rows, runs inside an implicit
    // connect of its own: each of its operations found counts one more.
    const TCustomDADataSet *dataSet = DataSetClient(component);
    const bool countsConnect = (dataSet && !dataSet->IsQuery()) || SQLClient(component);
    TConnLostCause result = clUnknown;
    bool allow = true;
    for (auto it = FOperations.rbegin(); it != FOperations.rend(); ++it) {
        const auto cause = TConnLostCause(*it & 0xFF);
        if (cause > result) {
            result = cause;
            allow = (*it >> 8) != 0;
        }
        if ((result == clExecute || result == clOpen) && countsConnect)
            ++FConnectCount;
        // Operations outside a connect are not looked at. While FPromptOnNextConnect is still set,
        // the connect is not a silent reopening between uses, and it counts as clUnknown.
        if (result == clConnect) {
            if (FPromptOnNextConnect)
                result = clUnknown;
            break;
        }
    }
    if (!allow)
        return clUnknown;
    // These operations would run inside a transaction, so they also depend on whether the active
    // ones can be restored.
    if ((result == clExecute || result == clOpen || result == clServiceQuery ||
         result == clTransStart) &&
        !IsFailOverAllowed())
        return clUnknown;
    return result;
}

// The pointer is only compared with the clients' addresses and never followed, so one that belongs
// to no dataset of this connection simply gives null.
TCustomDADataSet *TCustomDAConnection::DataSetClient(const void *component) const
{
    if (!component)
        return nullptr;
    for (TDataSet *client : DataSets()) {
        auto *dataSet = dynamic_cast<TCustomDADataSet *>(client);
        if (dataSet && static_cast<const void *>(dataSet) == component)
            return dataSet;
    }
    return nullptr;
}

TCustomDASQL *TCustomDAConnection::SQLClient(const void *component)
{
    if (!component)
        return nullptr;
    for (TCustomDASQL *sql : SQLClients())
        if (static_cast<const void *>(sql) == component)
            return sql;
    return nullptr;
}

// Looks for clients whose state lives in the lost session and would not exist in a new one:
// prepared statements, and open datasets with rows still to fetch.
bool TCustomDAConnection::ClientsForbidReconnect(TConnLostCause cause, const void *component)
{
    for (TDataSet *client : DataSets()) {
        auto *dataSet = dynamic_cast<TCustomDADataSet *>(client);
        if (!dataSet)
            continue;
        if (dataSet->Prepared())
            return true;
        // Unfetched rows do not matter when a transaction is being started, when another dataset
        // was being opened, or when this dataset itself was being refreshed.
        const bool failed = static_cast<const void *>(dataSet) == component;
        if (dataSet->Active() && !dataSet->GetFetchAll() && !dataSet->IsFetched() &&
            cause != clTransStart && !(cause == clOpen && !failed) &&
            !(cause == clRefresh && failed))
            return true;
    }
    // A prepared SQL object forbids the reconnect unless it is executing.
    for (TCustomDASQL *sql : SQLClients())
        if (sql->GetPrepared() && !sql->Executing())
            return true;
    return false;
}

void TCustomDAConnection::ResetOnFatalError()
{
    for (TDATransaction *transaction : std::vector<TDATransaction *>(FTransactions))
        transaction->DisconnectTransaction();
}

void TCustomDAConnection::RestoreAfterFailOver()
{
    for (TDATransaction *transaction : std::vector<TDATransaction *>(FTransactions))
        transaction->RestoreAfterFailover();
}

// Called by the provider connection for each error; the reference parameters carry the decision
// back to it. The order is: find the cause, decide on a reconnect, let the handlers change that,
// mark the connection as lost, and clean up if it is not to be reconnected.
void TCustomDAConnection::DoError(EDAError &error, bool &fail, bool &reconnect, bool &reexecute,
                                  int reconnectAttempt, TConnLostCause &connLostCause)
{
    connLostCause = clUnknown;
    TCustomDASQLMonitor::TraceError(error);
    const bool fatal = error.IsFatalError();
    TDAConnectionOptions &options = Options();
    if (fatal) {
        connLostCause = DetectConnLostCause(error.Component());
        // A reconnect is considered at the first report on an open connection, at later attempts
        // under LocalFailover, or for a connect in disconnected mode. It also needs transactions
        // that can be restored, except for clConnectionApply.
        reconnect = ((GetConnected() && reconnectAttempt == 0) ||
                     (options.LocalFailover && reconnectAttempt > 0) ||
                     (options.DisconnectedMode() && connLostCause == clConnect)) &&
                    (IsFailOverAllowed() || connLostCause == clConnectionApply);
        if (reconnect && ClientsForbidReconnect(connLostCause, error.Component()))
            reconnect = false;
    }
    if (reconnect && options.LocalFailover) {
        // An execute is not repeated by default, since its work may have been done before the
        // connection was lost; an unknown cause is raised as well. OnConnectionLost gets this
        // default and may change it.
        TRetryMode retryMode = connLostCause == clUnknown || connLostCause == clExecute
                                   ? rmRaise
                                   : rmReconnectExecute;
        if (OnConnectionLost)
            OnConnectionLost(*this, error.Component(), connLostCause, retryMode);
        // For clExecute the default rmRaise gives no reconnect, no repetition and fail set. A
        // handler that answers rmReconnectExecute turns all three round. For clUnknown the same
        // answer reconnects, but the operation is not repeated and still fails. A lost connect is
        // repeated under any mode but rmRaise.
        reconnect = retryMode != rmRaise;
        reexecute = (retryMode == rmReconnectExecute && connLostCause != clUnknown) ||
                    (connLostCause == clConnect && retryMode != rmRaise);
        fail = !reexecute;
    }
    // An error whose operation is going to be repeated is kept from OnError; for the others the
    // handler may still change fail.
    if (!reexecute && OnError)
        OnError(*this, error, fail);
    if (fatal && FIConnection) {
        // The mark makes DoDisconnect close a pooled connection instead of handing it back as
        // usable.
        FIConnection->SetIsValid(false);
        // The others of its pool may be lost as well: each is checked before it is reused.
        if (TDlConnectionPool *pool = FIConnection->Pool())
            pool->Invalidate();
    }
    if (fatal && reconnectAttempt == 0)
        ResetOnFatalError();
    // Only the first report of a loss disconnects. The guard keeps a fatal error raised during
    // that disconnect, which comes back through this method, from starting another one.
    if (!FErrorDisconnectGuard && !reconnect && fatal && reconnectAttempt == 0) {
        FErrorDisconnectGuard = true;
        TScopeExit clear([&] { FErrorDisconnectGuard = false; });
        try {
            Disconnect();
        } catch (const std::exception &) {
            // The connection is lost already; its disconnect may fail as well.
        }
    }
}

// --- connection text and logon values ---------------------------------------------------------

std::unique_ptr<TConnectionStringBuilder> TCustomDAConnection::CreateConnectionStringBuilder()
{
    return TConnectionStringBuilder::Create<TDlConnectionStringBuilder>(
        [this](int code, const Variant &value) { SetConnectionStringParam(code, value); },
        [this](int code) { return GetConnectionStringParam(code); });
}

TConnectionStringBuilder &TCustomDAConnection::ConnectionStringBuilder()
{
    if (!FConnectionStringBuilder)
        FConnectionStringBuilder = CreateConnectionStringBuilder();
    return *FConnectionStringBuilder;
}

QString TCustomDAConnection::GetConnectString()
{
    return ConnectionStringBuilder().GetConnectionString();
}

void TCustomDAConnection::SetConnectString(const QString &text)
{
    ConnectionStringBuilder().SetConnectionString(text);
}

// SetConnectionStringParam handles the same six codes, so a new one has to be added to both; an
// unknown code throws in either direction.
Variant TCustomDAConnection::GetConnectionStringParam(int code)
{
    switch (code) {
    case cpLoginPrompt:
        return LoginPrompt;
    case cpPooling:
        return FPooling;
    case cpConnectionLifetime:
        return PoolingOptions.ConnectionLifetime;
    case cpMaxPoolSize:
        return PoolingOptions.MaxPoolSize;
    case cpMinPoolSize:
        return PoolingOptions.MinPoolSize;
    case cpValidateConnection:
        return PoolingOptions.Validate;
    default:
        throw Exception(QStringLiteral("Connection parameter is unknown"));
    }
}

void TCustomDAConnection::SetConnectionStringParam(int code, const Variant &value)
{
    switch (code) {
    case cpLoginPrompt:
        LoginPrompt = value.AsBoolean();
        break;
    case cpPooling:
        // Goes through the setter because a change closes the connection. The pool's limits are
        // merely stored, and read when the next connection is taken from a pool.
        SetPooling(value.AsBoolean());
        break;
    case cpConnectionLifetime:
        PoolingOptions.ConnectionLifetime = value.AsInteger();
        break;
    case cpMaxPoolSize:
        PoolingOptions.MaxPoolSize = value.AsInteger();
        break;
    case cpMinPoolSize:
        PoolingOptions.MinPoolSize = value.AsInteger();
        break;
    case cpValidateConnection:
        PoolingOptions.Validate = value.AsBoolean();
        break;
    default:
        throw Exception(QStringLiteral("Connection parameter is unknown"));
    }
}

void TCustomDAConnection::GetLoginParams(TStringList &list) const
{
    list.Add(QStringLiteral("SERVER=") + FServer);
    list.Add(QStringLiteral("USERNAME=") + FUsername);
    list.Add(QStringLiteral("PASSWORD=") + FPassword);
}

// Reads the names that GetLoginParams writes, so the two have to agree. A value the handler
// changed disconnects through its setter.
void TCustomDAConnection::SetLoginParams(const TStringList &list)
{
    SetServer(list.Values(QStringLiteral("SERVER")));
    SetUsername(list.Values(QStringLiteral("USERNAME")));
    SetPassword(list.Values(QStringLiteral("PASSWORD")));
}

// Inverts each byte, 0x41 to 0xBE for example. Inverting twice gives the byte back, which is why
// DecryptPassword can call this method.
QByteArray TCustomDAConnection::EncryptPassword(const QByteArray &bytes)
{
    QByteArray inverted = bytes;
    for (char &byte : inverted)
        byte = char(~byte);
    return inverted;
}

QByteArray TCustomDAConnection::DecryptPassword(const QByteArray &bytes)
{
    return EncryptPassword(bytes);
}

// Writes each UTF-16 unit low byte first, whatever the machine's byte order. "A" is 0x0041, gives
// the bytes 41 00, inverted BE FF, and so the text "BEFF".
QString TCustomDAConnection::EncryptPasswordToHex(const QString &password)
{
    QByteArray bytes;
    for (const QChar c : password) {
        const char16_t code = c.unicode();
        bytes.append(char(code & 0xFF));
        bytes.append(char(code >> 8));
    }
    return QString::fromLatin1(EncryptPassword(bytes).toHex().toUpper());
}

// The way back: "BEFF" gives BE FF, inverted 41 00, and so "A". Reading stops at the first pair
// that is not hexadecimal, and a last odd digit or half character is dropped, so "BEFFBE" also
// gives "A". Malformed text yields a shorter password, not an error.
QString TCustomDAConnection::DecryptPasswordFromHex(const QString &hex)
{
    QByteArray bytes;
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        // Tested by hand because toUInt skips white space around a number and would take such a
        // pair for a digit.
        const auto digit = [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c.toUpper() >= u'A' && c.toUpper() <= u'F');
        };
        if (!digit(hex[i]) || !digit(hex[i + 1]))
            break;
        bytes.append(char(hex.mid(i, 2).toUInt(nullptr, 16)));
    }
    bytes = DecryptPassword(bytes);
    QString password;
    // The casts to quint8 matter where char is signed: a byte from 0x80 up would otherwise be
    // extended with ones and overwrite the other half of the character.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        password += QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8)));
    return password;
}

// --- components of the connection ------------------------------------------------------------

std::unique_ptr<TCustomDASQL> TCustomDAConnection::CreateSQL()
{
    // The caller owns the object; the connection only knows it as a client. The same holds for the
    // metadata and the dataset made below.
    auto sql = std::make_unique<TCustomDASQL>();
    sql->SetConnection(this);
    return sql;
}

std::unique_ptr<TDAMetaData> TCustomDAConnection::CreateMetaData()
{
    auto metaData = std::make_unique<TDAMetaData>();
    metaData->SetConnection(this);
    return metaData;
}

std::unique_ptr<TCustomDADataSet> TCustomDAConnection::CreateDataSet()
{
    auto dataSet = std::make_unique<TCustomDADataSet>();
    dataSet->SetConnection(this);
    return dataSet;
}

TCustomDASQL &TCustomDAConnection::CheckInternalSQL()
{
    if (!FInternalSQL)
        FInternalSQL = CreateSQL();
    // Copied at each call, so the internal object follows a Debug setting changed after it was
    // made.
    FInternalSQL->Debug = Debug;
    return *FInternalSQL;
}

} // namespace tolvane
