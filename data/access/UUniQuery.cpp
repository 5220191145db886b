/*
 * Surrounds the base dataset's prepare, execute, open and close with a macro check and error
 * translation, and carries two pieces of state between those calls. FPendingApply marks option
 * lines the provider has not yet received; they are applied when a provider record set is
 * installed, or at the next acquire after a change. FFixedTransaction is set by the first acquire
 * and dropped once a release or close finds the statement no longer in use.
 */
#include "data/access/UUniQuery.h"

#include "data/access/UDlRecordSet.h"
#include "data/access/UUniConnection.h"
#include "data/access/UUniSQL.h"
#include "platform/dataset/UDatabaseError.h"

namespace tolvane {

TCustomUniDataSet::TCustomUniDataSet(QString name)
    : TCustomDADataSet(std::move(name), std::make_unique<TUniSQL>()),
      FSpecificOptions(okDataSet, [this]() -> TUniProvider & { return GetProvider(); })
{
    FSpecificOptions.OnChanging = [this] { CheckInactive(); };
    // A change is only noted here, because applying it needs a provider and so a connection;
    // AcquireConnection does the work later.
    FSpecificOptions.OnChange = [this] { FPendingApply = true; };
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
    // The cast holds because the constructor hands the base class a TUniSQL as its command.
    return static_cast<TUniSQL &>(InternalSQL());
}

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
    TCustomDADataSet::SetRecordSet(std::move(recordSet));
    // Other kinds of record set have no provider object to take the lines, so FPendingApply stays
    // as it was.
    if (ProviderRecordSet())
        ApplyOptionLines();
}

void TCustomUniDataSet::ApplyOptionLines()
{
    TUniProvider &provider = GetProvider();
    if (TDlCommand *command = ProviderCommand())
        provider.SetObjectProps(*command, FSpecificOptions.Lines());
    provider.SetObjectProps(*ProviderRecordSet(), FSpecificOptions.Lines());
    FPendingApply = false;
}

void TCustomUniDataSet::AcquireConnection(bool implicit)
{
    TCustomDADataSet::AcquireConnection(implicit);
    if (FPendingApply && ProviderRecordSet())
        ApplyOptionLines();
    // Only the first acquire fixes the transaction. Later ones keep it, so changing the
    // transaction property in between does not move a running statement.
    if (!FFixedTransaction)
        FFixedTransaction = TCustomDADataSet::ResolveTransaction();
}

void TCustomUniDataSet::ReleaseConnection()
{
    TCustomDADataSet::ReleaseConnection();
    // The base release runs first; a statement still prepared, or a record set still active, keeps
    // the transaction for its next acquire.
    if (!Prepared() && !(RecordSet() && RecordSet()->Active()))
        FFixedTransaction = nullptr;
}

TDATransaction *TCustomUniDataSet::ResolveTransaction() const
{
    return FFixedTransaction ? FFixedTransaction : TCustomDADataSet::ResolveTransaction();
}

void TCustomUniDataSet::Prepare()
{
    // The check stands outside RunWithUniErrors, so an exception it throws reaches the caller
    // untranslated.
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
    RunWithUniErrors([this] { TCustomDADataSet::CloseCursor(); });
    // A prepared statement can be opened again, so closing its cursor does not let go of the
    // transaction.
    if (!Prepared())
        FFixedTransaction = nullptr;
}

void TCustomUniDataSet::AssignTo(TCustomUniDataSet &dest) const
{
    TCustomDADataSet::AssignTo(dest);
    dest.FSpecificOptions.Assign(FSpecificOptions);
}

} // namespace tolvane
