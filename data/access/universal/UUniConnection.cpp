/*
 * Connects the universal connection and transaction to whichever provider is named at run time.
 * The provider supplies the classes of the inner objects, and the settings, database, port and
 * option lines are passed to these as properties, when they are created or when a setting changes.
 * Provider errors leave as EUniError, which carries the original. SQL text goes through
 * ExpandMacros, which rebuilds the macro lists only after macros or provider have changed. A
 * provider must be set before most of this is used; EnsureProvider raises otherwise.
 */
#include "data/access/universal/UUniConnection.h"

#include "data/access/provider/UDlProps.h"
#include "data/access/universal/UUniConnectionString.h"
#include "data/access/universal/UUniMetaData.h"
#include "data/access/universal/UUniQuery.h"
#include "data/access/universal/UUniSQL.h"
#include "data/memory/UDlClasses.h"
#include "platform/UMainThread.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDatabaseError.h"

namespace tolvane {

namespace {

// A static inside a function is ready whenever it is first asked for, even by code that runs
// before main.
TConnectDialogClass &ConnectDialogClassHook()
{
    static TConnectDialogClass dialogClass = nullptr;
    return dialogClass;
}

// Rethrowing is the standard way to reach the object behind an exception_ptr. The pointer must not
// be null and must hold an EDAError; an exception of another type passes through to the caller.
EDAError &Unwrap(const std::exception_ptr &inner)
{
    try {
        std::rethrow_exception(inner);
    } catch (EDAError &error) {
        // The exception object lives as long as the pointer to it.
        return error;
    }
}

} // namespace

TConnectDialogClass UniConnectDialogClass()
{
    return ConnectDialogClassHook();
}

void SetUniConnectDialogClass(TConnectDialogClass dialogClass)
{
    // The hook is a plain pointer without a lock, so it is to be set from the main thread.
    Q_ASSERT(IsMainThread());
    ConnectDialogClassHook() = dialogClass;
}

// --- EUniError --------------------------------------------------------------------------------

EUniError::EUniError(std::exception_ptr inner) : EUniError(Unwrap(inner))
{
    // The delegated constructor has already pointed FInner at the original error; holding the
    // exception_ptr keeps that object alive as long as the wrapper.
    FOwned = std::move(inner);
}

// Only borrows the original error, so the wrapper must not outlive it. DoError uses this form for
// the length of one call.
EUniError::EUniError(EDAError &inner)
    : EDAError(inner.ErrorCode(), inner.Message()), FInner(&inner)
{
    SetComponent(inner.Component());
}

// --- macros -----------------------------------------------------------------------------------

void TUniMacro::SetName(const QString &value)
{
    // Setting an equal value is no change, so it does not cause the macro lists to be built again.
    if (value == FName)
        return;
    FName = value;
    FOwner.Changed();
}

void TUniMacro::SetValue(const QString &value)
{
    if (value == FValue)
        return;
    FValue = value;
    FOwner.Changed();
}

void TUniMacro::SetCondition(const QString &value)
{
    if (value == FCondition)
        return;
    FCondition = value;
    FOwner.Changed();
}

void TUniMacro::AssignTo(TUniMacro &dest) const
{
    dest.SetName(FName);
    dest.SetValue(FValue);
    dest.SetCondition(FCondition);
}

TUniMacro &TUniMacros::Add(const QString &name, const QString &value, const QString &condition)
{
    // The update count holds back the notices of the three setters, and EndUpdate sends one for
    // the finished macro. Each macro is allocated separately, so the returned reference stays
    // valid when more are added, until that macro is deleted or the list is cleared.
    BeginUpdate();
    FItems.push_back(std::make_unique<TUniMacro>(*this));
    TUniMacro &macro = *FItems.back();
    macro.SetName(name);
    macro.SetValue(value);
    macro.SetCondition(condition);
    EndUpdate();
    return macro;
}

void TUniMacros::Delete(int index)
{
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TUniMacros::Clear()
{
    FItems.clear();
    Changed();
}

void TUniMacros::Assign(const TUniMacros &source)
{
    // Updates nest: the count is 1 here, goes to 2 and back to 1 in each Add, and reaches 0 only
    // in the last EndUpdate, so the whole copy gives one notice.
    BeginUpdate();
    FItems.clear();
    for (const auto &item : source.FItems)
        Add(item->Name(), item->Value(), item->Condition());
    EndUpdate();
}

void TUniMacros::EndUpdate()
{
    if (--FUpdateCount == 0)
        Changed();
}

void TUniMacros::Changed()
{
    if (FUpdateCount == 0 && FOnChange)
        FOnChange();
}

// --- TUniConnectionOptions --------------------------------------------------------------------

bool TUniConnectionOptions::ConvertEOL() const
{
    // The setting lives in the connection; the options object just forwards it, so there is no
    // second copy to keep in step.
    return FOwner.ConvertEOL();
}

void TUniConnectionOptions::SetConvertEOL(bool value)
{
    FOwner.SetConvertEOL(value);
}

// --- TUniConnection: provider and settings ----------------------------------------------------

TUniConnectionSpecificOptions::TUniConnectionSpecificOptions(TUniConnection &connection)
    : TSpecificOptionsHolder(okConnection,
                             [&connection]() -> TUniProvider & {
                                 return connection.EnsureProvider();
                             }),
      FConnection(connection)
{
    PendingApply = false; // a new connection applies every line as it is made
}

void TUniConnectionSpecificOptions::ValuesChanging()
{
    // A connection's option lines may change only while it is closed, so it is closed here. A
    // transaction's lines follow a stricter rule and raise instead.
    FConnection.Disconnect();
}

TUniConnection::TUniConnection(bool loading)
    : TCustomDAConnection(loading), FMacros([this] { MacrosModified(); })
{
}

TUniConnection::~TUniConnection()
{
    // Called here and not left to the base destructor, because by then virtual calls would no
    // longer reach this class and its members would be gone.
    Destroy();
}

std::unique_ptr<TCustomDASQL> TUniConnection::CreateSQL()
{
    auto sql = std::make_unique<TUniSQL>();
    sql->SetConnection(this);
    return sql;
}

std::unique_ptr<TDAMetaData> TUniConnection::CreateMetaData()
{
    auto metaData = std::make_unique<TUniMetaData>();
    metaData->SetConnection(this);
    return metaData;
}

std::unique_ptr<TCustomDADataSet> TUniConnection::CreateDataSet()
{
    auto dataSet = std::make_unique<TCustomUniDataSet>();
    dataSet->SetConnection(this);
    return dataSet;
}

TUniConnectionOptions &TUniConnection::Options()
{
    // The cast relies on CreateOptions, which makes the options of this type.
    return static_cast<TUniConnectionOptions &>(TCustomDAConnection::Options());
}

std::unique_ptr<TDAConnectionOptions> TUniConnection::CreateOptions()
{
    return std::make_unique<TUniConnectionOptions>(*this);
}

TUniProvider &TUniConnection::EnsureProvider()
{
    if (!FProvider)
        RaiseProviderNotRegistered(FProviderName);
    return *FProvider;
}

void TUniConnection::SetProviderName(const QString &name)
{
    const QString trimmed = name.trimmed();
    // Names are compared without regard to case, so going from "odbc" to "ODBC" changes nothing
    // and is allowed on an open connection.
    if (AsciiCompareText(trimmed, FProviderName) == 0)
        return;
    if (Connected())
        DatabaseError(QStringLiteral("This operation is not allowed on active connection"));
    // A name that is not registered leaves FProvider null but is still stored; EnsureProvider
    // raises with that name when the provider is first needed.
    FProvider = trimmed.isEmpty() ? nullptr : UniProviders().GetProvider(trimmed);
    // The inner connection is of the old provider's class and cannot serve the new one.
    ReleaseIConnection();
    FProviderName = trimmed;
    // Macro conditions may test the provider's predefined macros, so they can come out differently
    // now.
    FMacrosChanged = true;
    auto &builder = static_cast<TUniConnectionStringBuilder &>(ConnectionStringBuilder());
    // Swaps the provider's own keys in the connection text; null leaves the builder without any.
    builder.SetProviderStringClass(FProvider ? FProvider->GetConnectionStringClass() : nullptr);
}

void TUniConnection::SetDatabase(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed == FDatabase)
        return;
    // The connection is closed only if the provider cannot change the database while open.
    // Otherwise the property set below goes to the live connection.
    if (Connected() && !FIConnection->CanChangeDatabase())
        Disconnect();
    FDatabase = trimmed;
    if (FIConnection)
        FIConnection->SetProp(prDatabase, FDatabase);
}

void TUniConnection::SetPort(int value)
{
    if (value == FPort)
        return;
    // Unlike the database, the port cannot change on an open connection whatever the provider.
    Disconnect();
    FPort = value;
    if (FIConnection)
        FIConnection->SetProp(prPort, FPort);
}

QString TUniConnection::GetServerNameAndVersion()
{
    if (!Connected())
        DatabaseError(QStringLiteral("Connection is not connected"));
    return FIConnection->GetServerVersionFull();
}

QString TUniConnection::GetCurrentSchema()
{
    return EnsureProvider().GetCurrentSchema();
}

TUniTransaction *TUniConnection::GetTransaction(int index)
{
    return static_cast<TUniTransaction *>(TCustomDAConnection::GetTransaction(index));
}

void TUniConnection::SetDefaultTransaction(TUniTransaction *transaction)
{
    TCustomDAConnection::SetDefaultTransaction(transaction);
    if (transaction) {
        transaction->SetDefaultConnection(this);
        // With a provider that has one transaction per connection, the transaction object is
        // marked as shared. Finding this out needs a provider, so a non-null transaction raises
        // when none is set.
        transaction->SetShared(!IsMultipleTransactionsSupported());
    }
}

// --- TUniConnection: the provider connection --------------------------------------------------

TDlConnectionClass TUniConnection::GetIConnectionClass()
{
    return EnsureProvider().GetConnectionClass();
}

void TUniConnection::CreateIConnection()
{
    TUniProvider &provider = EnsureProvider();
    // An existing inner connection gets lines that changed since they were last applied. A new one
    // gets them in SetConnectionProps, which clears the same flag, so they are not applied twice.
    if (FIConnection && FSpecificOptions.PendingApply) {
        provider.SetObjectProps(*FIConnection, FSpecificOptions.Lines().Lines());
        FSpecificOptions.PendingApply = false;
    }
    TCustomDAConnection::CreateIConnection();
}

void TUniConnection::FillConnectionProps(TDlConnection &connection)
{
    TCustomDAConnection::FillConnectionProps(connection);
    // FProvider is used without a check here; CreateIConnection calls EnsureProvider before it
    // enters the base class. Providers without databases or ports are not sent the property.
    if (FProvider->IsDatabaseSupported())
        connection.SetProp(prDatabase, FDatabase);
    if (FProvider->IsPortSupported())
        connection.SetProp(prPort, FPort);
}

void TUniConnection::SetConnectionProps(TDlConnection &connection)
{
    TCustomDAConnection::SetConnectionProps(connection);
    connection.SetProp(prDefaultSortType, Options().DefaultSortType());
    // The option lines are applied last, so a line prevails over a general setting of the same
    // property made above.
    FProvider->SetObjectProps(connection, FSpecificOptions.Lines().Lines());
    FSpecificOptions.PendingApply = false;
}

std::unique_ptr<TDlConnection>
TUniConnection::SetIConnection(std::unique_ptr<TDlConnection> connection)
{
    std::unique_ptr<TDlConnection> previous =
        TCustomDAConnection::SetIConnection(std::move(connection));
    // The base has just put the new inner connection in place, or none; a new one knows nothing of
    // the component's auto-commit setting until told. The one it replaces goes back to the caller,
    // who owns it.
    if (FIConnection)
        FIConnection->SetProp(prAutoCommit, AutoCommit());
    return previous;
}

TDlConnectionParametersClass TUniConnection::GetConnectionParametersClass()
{
    return EnsureProvider().GetConnectionParametersClass();
}

const TDlConnectionPoolManagerClass *TUniConnection::GetConnectionPoolingManagerClass()
{
    TUniProvider &provider = EnsureProvider();
    // Null tells the base that this provider has no pooling.
    return provider.IsPoolingSupported() ? &provider.GetConnectionPoolingManagerClass() : nullptr;
}

void TUniConnection::FillConnectionParameters(TDlConnectionParameters &parameters)
{
    TCustomDAConnection::FillConnectionParameters(parameters);
    if (FProvider->IsDatabaseSupported())
        parameters.SetProp(prDatabase, FDatabase);
    if (FProvider->IsPortSupported())
        parameters.SetProp(prPort, FPort);
    // The parameters get the same database, port and option lines as the connection. PendingApply
    // stays as it is, because it speaks of the connection and not of the parameters.
    FProvider->SetObjectProps(parameters, FSpecificOptions.Lines().Lines());
}

bool TUniConnection::IsMultipleTransactionsSupported()
{
    return EnsureProvider().IsMultipleTransactionsSupported();
}

void TUniConnection::DoConnect()
{
    try {
        TCustomDAConnection::DoConnect();
    } catch (const EUniError &) {
        throw;
    } catch (const EDAError &) {
        throw EUniError(std::current_exception());
    }
    // When no database was named, the one the session ended up with is read back. It is stored
    // directly, since SetDatabase would send it to the connection it came from.
    if (FProvider->IsDatabaseSupported() && FDatabase.isEmpty()) {
        Variant database;
        FIConnection->GetProp(prDatabase, database);
        FDatabase = database.AsString();
    }
}

void TUniConnection::DoDisconnect()
{
    try {
        TCustomDAConnection::DoDisconnect();
    } catch (const EUniError &) {
        throw;
    } catch (const EDAError &) {
        throw EUniError(std::current_exception());
    }
}

void TUniConnection::DoError(EDAError &error, bool &fail, bool &reconnect, bool &reexecute,
                             int reconnectAttempt, TConnLostCause &connLostCause)
{
    if (dynamic_cast<EUniError *>(&error)) {
        TCustomDAConnection::DoError(error, fail, reconnect, reexecute, reconnectAttempt,
                                     connLostCause);
        return;
    }
    // Handlers in the base see the wrapper, which borrows the error and lives for this call alone.
    // Their decisions go back to the caller through the reference parameters.
    EUniError wrapper(error);
    TCustomDAConnection::DoError(wrapper, fail, reconnect, reexecute, reconnectAttempt,
                                 connLostCause);
}

std::unique_ptr<TDATransaction> TUniConnection::CreateTransaction()
{
    auto transaction = std::make_unique<TUniTransaction>();
    transaction->SetDefaultConnection(this);
    return transaction;
}

Variant TUniConnection::ExecProc(const QString &name, const std::vector<Variant> &params)
{
    // Runs also when the call raises, so the internal SQL object does not keep an expansion
    // setting meant for this one call.
    TScopeExit reset([this] { ResetInternalExpansion(); });
    return TCustomDAConnection::ExecProc(name, params);
}

Variant TUniConnection::ExecProcEx(const QString &name, const std::vector<Variant> &params)
{
    TScopeExit reset([this] { ResetInternalExpansion(); });
    return TCustomDAConnection::ExecProcEx(name, params);
}

void TUniConnection::ResetInternalExpansion()
{
    if (auto *sql = dynamic_cast<TUniSQL *>(&CheckInternalSQL()))
        sql->ExpandStatements = UniSQLEnabled;
}

bool TUniConnection::GetInTransaction()
{
    return GetDefaultTransaction()->DetectActive();
}

TDATransaction *TUniConnection::UsedTransaction()
{
    // The base chooses when the provider has a single transaction per connection or the default
    // transaction is active. Otherwise the work goes to the internal transaction, and the default
    // one stays unstarted until the application starts it.
    if (!IsMultipleTransactionsSupported() || GetDefaultTransaction()->DetectActive())
        return TCustomDAConnection::UsedTransaction();
    return &InternalTransaction();
}

void TUniConnection::AssignConnect(TCustomDAConnection &source)
{
    TCustomDAConnection::AssignConnect(source);
    auto *other = dynamic_cast<TUniConnection *>(&source);
    if (!other)
        return;
    // The provider comes first: changing it releases the inner connection, so the database and
    // port set after it are kept for the new provider's connection. Macros are left alone here;
    // AssignTo copies them.
    SetProviderName(other->FProviderName);
    SetDatabase(other->FDatabase);
    SetPort(other->FPort);
    FSpecificOptions.Lines().Clear();
    for (int i = 0; i < other->FSpecificOptions.Lines().Count(); ++i)
        FSpecificOptions.Lines().Add(other->FSpecificOptions.Lines()[i]);
}

void TUniConnection::AssignTo(TCustomDAConnection &dest) const
{
    TCustomDAConnection::AssignTo(dest);
    auto *other = dynamic_cast<TUniConnection *>(&dest);
    if (!other)
        return;
    other->SetProviderName(FProviderName);
    other->SetDatabase(FDatabase);
    other->SetPort(FPort);
    other->FMacros.Assign(FMacros);
    other->SetIOHandler(IOHandler());
    other->FSpecificOptions.Lines().Assign(FSpecificOptions.Lines());
}

// --- TUniConnection: connection text ----------------------------------------------------------

std::unique_ptr<TConnectionStringBuilder> TUniConnection::CreateConnectionStringBuilder()
{
    // The builder holds no settings of its own accord: it reads and writes them by property code
    // through these two functions, which capture this.
    return TUniConnectionStringBuilder::Create(
        [this](int code, const Variant &value) { SetConnectionStringParam(code, value); },
        [this](int code) { return GetConnectionStringParam(code); },
        FProvider ? FProvider->GetConnectionStringClass() : nullptr);
}

TOption *TUniConnection::ConnectionOption(int code) const
{
    return FProvider ? FProvider->GetConnectionOptions().FindByCode(code) : nullptr;
}

Variant TUniConnection::GetConnectionStringParam(int code)
{
    switch (code) {
    case prUsername:
        return Username();
    case prPassword:
        return Password();
    case prServer:
        return Server();
    case prDatabase:
        return FDatabase;
    case prPort:
        return FPort;
    case cpProviderName:
        return FProviderName;
    default:
        break;
    }
    if (const TOption *option = ConnectionOption(code)) {
        // An absent line gives the option's default: for ODBC's ConnectionTimeout that is 15,
        // while with the line "ODBC.ConnectionTimeout=30" the result is 30. The bare option name
        // suffices, as the list adds the provider's prefix.
        const QString text = FSpecificOptions.Lines().GetValue(option->OptName());
        return text.isEmpty() ? option->GetDefaultValue() : option->StringToValue(text);
    }
    return TCustomDAConnection::GetConnectionStringParam(code);
}

void TUniConnection::SetConnectionStringParam(int code, const Variant &value)
{
    switch (code) {
    case prUsername:
        SetUsername(value.AsString());
        return;
    case prPassword:
        SetPassword(value.AsString());
        return;
    case prServer:
        SetServer(value.AsString());
        return;
    case prDatabase:
        SetDatabase(value.AsString());
        return;
    case prPort:
        SetPort(value.AsInteger());
        return;
    case cpProviderName:
        // This also gives the builder the named provider's keys, and ConnectionOption searches
        // that provider's options from here on.
        SetProviderName(value.AsString());
        return;
    default:
        break;
    }
    if (const TOption *option = ConnectionOption(code)) {
        // A value whose text is empty deletes the line, which brings the option back to its
        // default.
        FSpecificOptions.Lines().SetValue(option->OptName(), option->ValueToString(value));
        return;
    }
    TCustomDAConnection::SetConnectionStringParam(code, value);
}

// --- TUniConnection: macros -------------------------------------------------------------------

void TUniConnection::MacrosModified()
{
    // The flag is cleared by BuildMacroLists; the generation count is not, so it differs after
    // each change of the macros.
    FMacrosChanged = true;
    ++FMacroGeneration;
}

bool TUniConnection::EvaluateCondition(const QString &condition, int depth) const
{
    // A chain without a repeat cannot be longer than the number of macros. With A depending on B
    // and B on A, neither otherwise known, the calls are B at depth 1, A at 2 and B at 3, and 3 >
    // 2 raises.
    if (depth > FMacros.Count())
        throw Exception(QStringLiteral("Cyclic macros conditions"));
    // This finds the provider's predefined macros and the user macros already accepted into the
    // lists. The loop below covers macros that come later in the collection.
    if (FFormatter->IsMacroName(condition))
        return true;
    for (int i = 0; i < FMacros.Count(); ++i) {
        const TUniMacro &macro = FMacros.GetItem(i);
        if (AsciiCompareText(macro.Name(), condition) != 0)
            continue;
        const QString inner = macro.Condition().trimmed().toUpper();
        // Several macros may share the name, each with its own condition; one that holds is
        // enough.
        if (inner.isEmpty() || EvaluateCondition(inner, depth + 1))
            return true;
    }
    return false;
}

void TUniConnection::BuildMacroLists()
{
    FMacroNames.clear();
    FMacroValues.clear();
    // Names whose value came from a macro without a condition; a conditional one replaces it
    // once.
    QStringList unconditional;
    // The order of the macros matters. Under ODBC, T="a" without a condition, then T="b" and T="c"
    // both on ODBC, gives "b": it replaces "a" and takes T off the unconditional names, so "c" is
    // passed over. With the conditional one first, a later unconditional T is passed over too.
    for (int i = 0; i < FMacros.Count(); ++i) {
        const TUniMacro &macro = FMacros.GetItem(i);
        const QString condition = macro.Condition().trimmed().toUpper();
        if (!condition.isEmpty() && !EvaluateCondition(condition, 1))
            continue;
        const QString name = macro.Name().toUpper();
        const qsizetype index = FMacroNames.indexOf(name);
        if (index < 0) {
            FMacroNames += name;
            FMacroValues += macro.Value();
            if (condition.isEmpty())
                unconditional += name;
        } else if (!condition.isEmpty() && unconditional.removeOne(name)) {
            FMacroValues[index] = macro.Value();
        }
    }
    // Not reached when a cycle raises, so the next statement tries again and raises again instead
    // of using half-built lists.
    FMacrosChanged = false;
}

void TUniConnection::ExpandMacros(QString &sql)
{
    if (!FProvider)
        return;
    const TUniProvider::TSqlFormatterClass formatterClass = FProvider->GetSqlFormatterClass();
    // The formatter is kept from one statement to the next and replaced only when the provider
    // brings another class.
    if (!FFormatter || FFormatterClass != formatterClass) {
        FFormatter = formatterClass();
        FFormatterClass = formatterClass;
    }
    // This must come before BuildMacroLists: the formatter is given pointers to the two lists, and
    // the conditions ask it about the names gathered in them so far.
    FFormatter->SetUserMacros(&FMacroNames, &FMacroValues);
    FFormatter->SetParserClass(FProvider->GetParserClass());
    if (FMacrosChanged) {
        // The conditions are evaluated against the lists built so far.
        BuildMacroLists();
    }
    FFormatter->Expand(sql);
}

// --- TUniTransaction --------------------------------------------------------------------------

TUniTransactionSpecificOptions::TUniTransactionSpecificOptions(TUniTransaction &transaction)
    : TSpecificOptionsHolder(okTransaction,
                             [&transaction]() -> TUniProvider & {
                                 return transaction.UsedUniConnection().EnsureProvider();
                             }),
      FTransaction(transaction)
{
    PendingApply = false; // a new provider transaction takes every line as it is made
}

void TUniTransactionSpecificOptions::ValuesChanging()
{
    // Raises while the transaction is active, so the lines stay as they were for its whole run.
    FTransaction.CheckInactive();
}

void TUniTransactionSpecificOptions::ValuesChanged()
{
    TSpecificOptionsHolder::ValuesChanged();
    // With both a provider transaction and a connection, the lines are applied at once. Otherwise
    // PendingApply stays set and SetProviderTransaction applies them later.
    if (FTransaction.ProviderTransaction() && FTransaction.UsedConnection())
        FTransaction.ApplySpecificOptions(*FTransaction.ProviderTransaction());
}

TUniTransaction::TUniTransaction() = default;

void TUniTransaction::ApplySpecificOptions(TDlTransaction &transaction)
{
    UsedUniConnection().EnsureProvider().SetObjectProps(transaction, FSpecificOptions.Lines().Lines());
    FSpecificOptions.PendingApply = false;
}

TUniConnection &TUniTransaction::UsedUniConnection() const
{
    // The cast gives null both for no connection and for one of another type, and the same error
    // covers both.
    auto *connection = dynamic_cast<TUniConnection *>(UsedConnection());
    if (!connection)
        DatabaseError(QStringLiteral("Connection is not defined"));
    return *connection;
}

void TUniTransaction::AssignTo(TUniTransaction &dest) const
{
    // The connection is set first, because copying the lines can apply them at once, and that
    // needs the provider of dest's connection.
    dest.SetDefaultConnection(DefaultConnection());
    dest.SetIsolationLevel(IsolationLevel());
    dest.FSpecificOptions.Lines().Assign(FSpecificOptions.Lines());
}

TDlTransactionClass TUniTransaction::GetProviderTransactionClass()
{
    // An MTS transaction is not the provider's own, so its class comes from the base and no
    // universal connection is needed to find it.
    if (TransactionType() == ttMTS)
        return TDATransaction::GetProviderTransactionClass();
    return UsedUniConnection().GetITransactionClass();
}

void TUniTransaction::SetProviderTransaction(TDlTransaction &transaction)
{
    TDATransaction::SetProviderTransaction(transaction);
    // Without a universal connection there is no provider to interpret the lines, so they are left
    // unapplied.
    if (dynamic_cast<TUniConnection *>(UsedConnection()))
        ApplySpecificOptions(transaction);
}

// Commit, Rollback and the savepoint methods call this first. Where a provider supports several
// transactions, each has to be started before it is ended or marked. With a single transaction, or
// without a universal default connection, the base method alone decides.
void TUniTransaction::CheckActiveWhenMultiple()
{
    auto *connection = dynamic_cast<TUniConnection *>(DefaultConnection());
    if (connection && connection->IsMultipleTransactionsSupported())
        CheckActive();
}

void TUniTransaction::Commit()
{
    CheckActiveWhenMultiple();
    TDATransaction::Commit();
}

void TUniTransaction::Rollback()
{
    CheckActiveWhenMultiple();
    TDATransaction::Rollback();
}

void TUniTransaction::Savepoint(const QString &name)
{
    CheckActiveWhenMultiple();
    TDATransaction::Savepoint(name);
}

void TUniTransaction::ReleaseSavepoint(const QString &name)
{
    CheckActiveWhenMultiple();
    TDATransaction::ReleaseSavepoint(name);
}

void TUniTransaction::RollbackToSavepoint(const QString &name)
{
    CheckActiveWhenMultiple();
    TDATransaction::RollbackToSavepoint(name);
}

} // namespace tolvane
