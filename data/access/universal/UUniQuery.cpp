/*
 * Adapts the general dataset to whichever provider its connection names. Parser, field type map,
 * service class and array path rule come from the provider when there is one and from the base
 * class otherwise. Option lines are pushed to the command, record set and service once a record
 * set exists, and pending ones on the next acquire of the connection. The transaction resolved on
 * that acquire is held in FFixedTransaction until nothing is prepared or open. Statement work runs
 * through RunWithUniErrors, after a macro check where SQL is about to be used.
 */
#include "data/access/universal/UUniQuery.h"

#include "data/access/components/UDACursorField.h"
#include "data/access/provider/UDlProps.h"
#include "data/access/components/UDADataSetService.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/memory/USqlClauses.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniParamObjects.h"
#include "data/access/universal/UUniSQL.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDatabaseError.h"

namespace tolvane {

// The factories handed to the base class decide the real types of the SQL object, options and
// encryption, and the static casts in the accessors below rely on them. The provider is looked up
// through a lambda because no connection is known yet during construction.
TCustomUniDataSet::TCustomUniDataSet(QString name)
    : TCustomDADataSet(
          std::move(name), &CreateInternalSQL,
          [](IDataSetOptionsOwner &owner) -> std::unique_ptr<TDADataSetOptions> {
              return std::make_unique<TUniDataSetOptions>(owner);
          },
          &CreateEncryption),
      FSpecificOptions(*this, [this]() -> TUniProvider & { return GetProvider(); })
{
}

std::unique_ptr<TCustomDASQL> TCustomUniDataSet::CreateInternalSQL()
{
    return std::make_unique<TUniSQL>();
}

std::unique_ptr<TDAEncryption> TCustomUniDataSet::CreateEncryption(IDataSetOptionsOwner &owner)
{
    return std::make_unique<TUniEncryption>(owner);
}

TCustomUniDataSet::~TCustomUniDataSet()
{
    // Gives back the reference that SetCursor took through ReplaceShared.
    ReleaseShared(FCursor);
}

TUniDataSetOptions &TCustomUniDataSet::Options()
{
    return static_cast<TUniDataSetOptions &>(TCustomDADataSet::Options());
}

TUniEncryption &TCustomUniDataSet::Encryption()
{
    return static_cast<TUniEncryption &>(TCustomDADataSet::Encryption());
}

TUniConnection *TCustomUniDataSet::Connection() const
{
    return static_cast<TUniConnection *>(TCustomDADataSet::Connection());
}

void TCustomUniDataSet::SetConnection(TUniConnection *connection)
{
    TCustomDADataSet::SetConnection(connection);
}

TUniSQL &TCustomUniDataSet::UniSQL() const
{
    return static_cast<TUniSQL &>(InternalSQL());
}

// For work that cannot go on without a provider: a missing connection raises an error here,
// whereas ConnectionProvider returns null and lets the caller fall back.
TUniProvider &TCustomUniDataSet::GetProvider() const
{
    if (!Connection())
        DatabaseError(QStringLiteral("Connection is not defined"));
    return Connection()->EnsureProvider();
}

TDATransaction *TCustomUniDataSet::GetTransaction() const
{
    TDATransaction *transaction = TCustomDADataSet::GetTransaction();
    if (!transaction && Connection())
        transaction = Connection()->GetDefaultTransaction();
    return transaction;
}

void TCustomUniDataSet::SetRecordSet(std::unique_ptr<TData> recordSet)
{
    // The base call comes first so that GetIRecordSet below sees the new record set. That one
    // knows neither the pin nor the option lines, so both are handed over, the pin first. A null
    // record set skips both.
    TCustomDADataSet::SetRecordSet(std::move(recordSet));
    if (TDlRecordSet *provider = GetIRecordSet()) {
        provider->SetProp(prLockFetchAll, Variant(FFetchAllPinned));
        ApplyOptionLines();
    }
}

void TCustomUniDataSet::SetFetchAllPinned(bool value)
{
    // Remembered even without a record set, so that SetRecordSet can pass it to the next one.
    FFetchAllPinned = value;
    if (TDlRecordSet *recordSet = GetIRecordSet())
        recordSet->SetProp(prLockFetchAll, Variant(value));
}

// Puts back the earlier value and not simply false, also when the operation throws, so calls can
// nest: SetFetchAll inside a QuickOpen changes the pin from true to false and back to true. The
// restore looks up the record set afresh, since the operation may have replaced it.
template <typename Operation>
void TCustomUniDataSet::WithFetchAllPinned(bool pinned, Operation operation)
{
    const bool before = FFetchAllPinned;
    SetFetchAllPinned(pinned);
    TScopeExit restore([&] { SetFetchAllPinned(before); });
    operation();
}

bool TCustomUniDataSet::GetFetchAll() const
{
    Variant value;
    TDlRecordSet *recordSet = GetIRecordSet();
    return recordSet && recordSet->GetProp(prFetchAll, value) && value.AsBoolean();
}

// The pin is lifted for the duration, so that a caller's explicit change reaches a record set that
// is not locked.
void TCustomUniDataSet::SetFetchAll(bool value)
{
    WithFetchAllPinned(false, [&] { TCustomDADataSet::SetFetchAll(value); });
}

bool TCustomUniDataSet::GetNonBlocking() const
{
    Variant value;
    TDlCommand *command = ProviderCommand();
    return command && command->GetProp(prNonBlocking, value) && value.AsBoolean();
}

void TCustomUniDataSet::QuickOpen(TQuickOpenState &state, bool force)
{
    WithFetchAllPinned(true, [&] { TCustomDADataSet::QuickOpen(state, force); });
}

void TCustomUniDataSet::RestoreQuickOpen(const TQuickOpenState &state, bool restore)
{
    WithFetchAllPinned(true, [&] { TCustomDADataSet::RestoreQuickOpen(state, restore); });
}

// Needs a record set, which both callers check first; the command and service may be absent. The
// pending flag is cleared last, so if an option fails to apply, a pending request stays pending
// for the next acquire.
void TCustomUniDataSet::ApplyOptionLines()
{
    TUniProvider &provider = GetProvider();
    if (TDlCommand *command = ProviderCommand())
        provider.SetObjectProps(*command, SpecificOptions().Lines());
    provider.SetObjectProps(*GetIRecordSet(), SpecificOptions().Lines());
    if (TDADataSetService *service = ServiceOf(*this))
        provider.SetObjectProps(*service, SpecificOptions().Lines());
    FSpecificOptions.PendingApply = false;
}

// Asks for the provider already set and does not force one, so a dataset without a provider still
// gets the base service.
TMemDataSet::TDataSetServiceClass TCustomUniDataSet::GetDataSetServiceClass() const
{
    if (!Connection() || !Connection()->Provider())
        return TCustomDADataSet::GetDataSetServiceClass();
    return Connection()->Provider()->GetDataSetServiceClass();
}

std::unique_ptr<TDataSetService> TCustomUniDataSet::CreateDataSetService()
{
    std::unique_ptr<TDataSetService> service = TCustomDADataSet::CreateDataSetService();
    // The new service is still in the caller's hands only, so it gets its options directly. The
    // cast requires a provider's service class to derive from TDADataSetService.
    if (Connection() && Connection()->Provider())
        Connection()->Provider()->SetObjectProps(static_cast<TDADataSetService &>(*service),
                                     SpecificOptions().Lines());
    return service;
}

void TCustomUniDataSet::AcquireConnection(bool implicit)
{
    TCustomDADataSet::AcquireConnection(implicit);
    if (FSpecificOptions.PendingApply && GetIRecordSet())
        ApplyOptionLines();
    // The first acquire decides; later ones keep the same transaction. The base version is called
    // because the override here would just consult the empty field.
    if (!FFixedTransaction)
        FFixedTransaction = TCustomDADataSet::ResolveTransaction();
}

void TCustomUniDataSet::ReleaseConnection()
{
    TCustomDADataSet::ReleaseConnection();
    // A prepared statement or an open record set still belongs to the transaction, so the pointer
    // outlasts the connection hold in those cases.
    if (!Prepared() && !(RecordSet() && RecordSet()->Active()))
        FFixedTransaction = nullptr;
}

TDATransaction *TCustomUniDataSet::ResolveTransaction() const
{
    return FFixedTransaction ? FFixedTransaction : TCustomDADataSet::ResolveTransaction();
}

void TCustomUniDataSet::DetachTransaction(const TDATransaction &transaction)
{
    TCustomDADataSet::DetachTransaction(transaction);
    // Compared by address; a transaction that is going away must not remain as the fixed one, or
    // ResolveTransaction would return a dangling pointer.
    if (FFixedTransaction == &transaction)
        FFixedTransaction = nullptr;
}

void TCustomUniDataSet::Prepare()
{
    UniSQL().CheckMacroGeneration();
    RunWithUniErrors([this] { TCustomDADataSet::Prepare(); });
}

void TCustomUniDataSet::UnPrepare()
{
    RunWithUniErrors([this] { TCustomDADataSet::UnPrepare(); });
}

void TCustomUniDataSet::InternalExecute(int iters, int offset)
{
    UniSQL().CheckMacroGeneration();
    RunWithUniErrors([&] { TCustomDADataSet::InternalExecute(iters, offset); });
}

void TCustomUniDataSet::OpenCursor(bool infoQuery)
{
    UniSQL().CheckMacroGeneration();
    RunWithUniErrors([&] { TCustomDADataSet::OpenCursor(infoQuery); });
}

void TCustomUniDataSet::CloseCursor()
{
    // If closing throws, the fixed transaction stays. After a successful close only a prepared
    // statement still needs it.
    RunWithUniErrors([this] { TCustomDADataSet::CloseCursor(); });
    if (!Prepared())
        FFixedTransaction = nullptr;
}

TUniProvider *TCustomUniDataSet::ConnectionProvider() const
{
    return Connection() ? Connection()->Provider() : nullptr;
}

TSQLParserClass TCustomUniDataSet::GetParserClass() const
{
    TUniProvider *provider = ConnectionProvider();
    return provider ? provider->GetParserClass() : TCustomDADataSet::GetParserClass();
}

bool TCustomUniDataSet::UseArrayElementPaths() const
{
    TUniProvider *provider = ConnectionProvider();
    return provider ? provider->UseArrayElementPaths() : TCustomDADataSet::UseArrayElementPaths();
}

// Works on a copy, and only when a provider is set and the SQL object allows expansion. The two
// callers below expand just the fragment being added and leave the statement itself as it is.
QString TCustomUniDataSet::ExpandedByConnection(const QString &text) const
{
    QString expanded = text;
    if (ConnectionProvider() && UniSQL().ExpandStatements)
        Connection()->ExpandMacros(expanded);
    return expanded;
}

QString TCustomUniDataSet::SQLAddWhere(const QString &sql, const QString &condition) const
{
    return TCustomDADataSet::SQLAddWhere(sql, ExpandedByConnection(condition));
}

QString TCustomUniDataSet::SQLSetOrderBy(const QString &sql, const QString &fields) const
{
    return TCustomDADataSet::SQLSetOrderBy(sql, ExpandedByConnection(fields));
}

void TCustomUniDataSet::PSStartTransaction()
{
    TUniConnection *connection = Connection();
    TDATransaction *transaction = ResolveUpdateTransaction();
    // When updates resolve to the connection's internal transaction but the connection has a
    // default one, the default is started instead. With no transaction at all nothing happens.
    if (connection && transaction == &connection->InternalTransaction()
        && connection->GetDefaultTransaction())
        transaction = connection->GetDefaultTransaction();
    if (transaction)
        transaction->StartTransaction();
}

void TCustomUniDataSet::SetTransaction(TDATransaction *transaction)
{
    // Moving to a different transaction, null included, first disconnects the dataset where the
    // connection supports several. The fixed pointer is dropped only if nothing stayed prepared or
    // open, and the base learns of the new transaction last.
    if (FFixedTransaction && transaction != FFixedTransaction && Connection()
        && Connection()->IsMultipleTransactionsSupported()) {
        HandleDisconnect(true);
        if (!Prepared() && !(RecordSet() && RecordSet()->Active()))
            FFixedTransaction = nullptr;
    }
    TCustomDADataSet::SetTransaction(transaction);
}

TDlCursor *TCustomUniDataSet::GetCursor() const
{
    return FCursor ? FCursor : TCustomDADataSet::GetCursor();
}

void TCustomUniDataSet::SetCursor(TDlCursor *cursor)
{
    // The base class works with the native cursor, while FCursor keeps the object the caller gave,
    // so GetCursor returns the universal wrapper. A null cursor passes through the cast as null
    // and clears both places.
    auto *universal = dynamic_cast<TUniCursor *>(cursor);
    TCustomDADataSet::SetCursor(universal ? universal->NativeCursor() : cursor);
    ReplaceShared(FCursor, cursor);
}

const TDAFieldTypeMap &TCustomUniDataSet::GetFieldTypeMapClass() const
{
    TUniProvider *provider = ConnectionProvider();
    return provider ? provider->GetFieldTypeMapClass() : TCustomDADataSet::GetFieldTypeMapClass();
}

TFieldClass TCustomUniDataSet::GetFieldClassForType(TFieldType type, quint16 dataType) const
{
    if (type == ftCursor)
        return &NewField<TDACursorField>;
    return TCustomDADataSet::GetFieldClassForType(type, dataType);
}

std::unique_ptr<TCustomDADataSet> TCustomUniDataSet::CreateUpdateDataSet() const
{
    return std::make_unique<TUniQuery>();
}

void TCustomUniDataSet::AssignTo(TCustomUniDataSet &dest) const
{
    TCustomDADataSet::AssignTo(dest);
    // The base copy does not cover this class's option lines. The cursor and fixed transaction are
    // not copied here, as they belong to the running state of the source.
    dest.FSpecificOptions.Lines().Assign(FSpecificOptions.Lines());
}

TUpdateObjectClass TUniUpdateSQL::DataSetClass() const
{
    return UpdateObjectClassOf<TCustomUniDataSet>(QStringLiteral("TCustomUniDataSet"));
}

TUpdateObjectClass TUniUpdateSQL::SQLClass() const
{
    return UpdateObjectClassOf<TUniSQL>(QStringLiteral("TUniSQL"));
}

} // namespace tolvane
