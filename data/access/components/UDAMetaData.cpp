/*
 * Shows catalog information of a connection as an in-memory dataset. Opening goes through
 * AskConnected, which holds the connection and transaction just for the request and repeats it
 * after a failover. The rows come from the provider's metadata object, are attached as the record
 * store, and go back to that object through DetachResult on close, before a new request and on
 * destruction. Changing the connection, the kind or a restriction closes the dataset, since its
 * rows would no longer answer the request.
 */
#include "data/access/components/UDAMetaData.h"

#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDATransaction.h"
#include "data/access/provider/UDlMetaData.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UMemData.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDatabaseError.h"

namespace tolvane {

namespace {

[[noreturn]] void AssertionFailed()
{
    throw EAssertionFailed(QStringLiteral("Assertion failure (DBAccess)"));
}

// The dataset's hooks point at the dataset; the catalog reader fills the store without them.
void ClearHooks(TData &data)
{
    data.OnAppend = nullptr;
    data.OnDelete = nullptr;
    data.OnUpdate = nullptr;
    data.OnApplyRecord = nullptr;
    data.OnCacheChanged = nullptr;
    data.OnCacheApplied = nullptr;
    data.OnCacheCanceled = nullptr;
    data.OnAfterApplyUpdates = nullptr;
    data.OnGetCachedFields = nullptr;
    data.OnCalcFields = nullptr;
}

} // namespace

TDAMetaData::TDAMetaData(QString name) : TMemDataSet(std::move(name))
{
    SetRecordSet(nullptr);
    FRestrictions.OnChange = [this] { Close(); };
}

TDAMetaData::~TDAMetaData()
{
    // An exception leaving a destructor would end the program.
    try {
        Close();
    } catch (const std::exception &) {
        // Closing while destroyed reports nothing.
    }
    // The result is returned through the metadata object, so it has to be detached before that
    // object goes. This does nothing if Close already did it.
    DetachResult();
    FIMetaData.reset();
    TDAMetaData::SetTransaction(nullptr);
    if (FConnection)
        FConnection->UnRegisterClient(this);
}

void TDAMetaData::SetConnection(TCustomDAConnection *connection)
{
    if (connection == FConnection)
        return;
    if (FConnection) {
        // Closing comes first, while the rows and the connection they came from still belong
        // together.
        Close();
        FConnection->UnRegisterClient(this);
    }
    FConnection = connection;
    if (FConnection)
        FConnection->RegisterClient(this, [this](bool connecting) {
            HandleConnectChange(connecting);
        });
}

void TDAMetaData::SetTransaction(TDATransaction *transaction)
{
    // The callback names the transaction it was set for, so DetachTransaction can ignore a notice
    // about one that is no longer current.
    TFreeNotifier::MoveFreeNotification(FTransaction, transaction, this,
                                        [this, transaction] { DetachTransaction(*transaction); });
    FTransaction = transaction;
}

void TDAMetaData::SetMetaDataKind(const QString &kind)
{
    if (kind == FMetaDataKind)
        return;
    Close();
    FMetaDataKind = kind;
}

TDATransaction *TDAMetaData::ResolveTransaction() const
{
    if (!FConnection)
        return nullptr;
    if (FConnection->IsMultipleTransactionsSupported() && FTransaction)
        return FTransaction;
    return FConnection->UsedTransaction();
}

void TDAMetaData::DetachTransaction(const TDATransaction &transaction)
{
    if (FTransaction == &transaction)
        SetTransaction(nullptr);
}

void TDAMetaData::AcquireConnection()
{
    if (!FConnection)
        DatabaseError(QStringLiteral("Connection is not defined"));
    FConnection->InternalConnect();
    if (!FConnection->IsMultipleTransactionsSupported())
        return;
    // Undoes the connect when no transaction can be found or acquired, because AskConnected sets
    // its release guard only after this method returns.
    TScopeFail disconnect([this] { FConnection->InternalDisconnect(); });
    TDATransaction *transaction = ResolveTransaction();
    if (!transaction)
        AssertionFailed();
    transaction->AcquireForUse();
}

void TDAMetaData::ReleaseConnection()
{
    FConnection->InternalDisconnect();
    if (FConnection->IsMultipleTransactionsSupported())
        if (TDATransaction *transaction = ResolveTransaction())
            transaction->ReleaseAfterUse();
}

void TDAMetaData::OpenCursor(bool infoQuery)
{
    AskConnected([&] { TMemDataSet::OpenCursor(infoQuery); });
}

void TDAMetaData::AskConnected(const std::function<void()> &ask)
{
    if (!FConnection)
        DatabaseError(QStringLiteral("Connection is not defined"));
    FConnection->PushOperation(clOpen, FConnection->IsFailOverAllowed());
    TScopeExit pop([this] { FConnection->PopOperation(); });
    AcquireConnection();
    TScopeExit release([this] { ReleaseConnection(); });
    // Only a failover leads to another round, and the request then starts from the beginning, so
    // it must be repeatable. Any other exception, also one from the restore itself, leaves through
    // the guards, which release the connection and then pop the operation.
    for (;;) {
        try {
            ask();
            return;
        } catch (const EFailOver &) {
            FConnection->RestoreAfterFailOver();
        }
    }
}

TDlMetaData &TDAMetaData::CheckMetaDataObject()
{
    if (!FConnection)
        AssertionFailed();
    const TDlMetaDataClass metaDataClass = FConnection->GetIMetaDataClass();
    // Replacing the object destroys the old one, so an attached result must have been returned
    // before. InternalOpen detaches it first, and ReadFieldTexts closes the dataset first.
    if (!FIMetaData || FIMetaDataClass != metaDataClass) {
        FIMetaData = metaDataClass();
        FIMetaDataClass = metaDataClass;
    }
    return *FIMetaData;
}

void TDAMetaData::InternalOpen()
{
    DetachResult();
    TDlMetaData &metaData = CheckMetaDataObject();
    TDATransaction *transaction = ResolveTransaction();
    metaData.GetMetaData(FConnection->GetIConnection(),
                         transaction ? transaction->ProviderTransaction() : nullptr,
                         FMetaDataKind, FRestrictions.ToQStringList());
    // The store has to be in place before the base class opens on it.
    SetRecordSet(metaData.TakeResult());
    TMemDataSet::InternalOpen();
}

QStringList TDAMetaData::ReadFieldTexts(const QString &fieldName)
{
    // The dataset stays closed afterwards; the texts are read without attaching a result.
    Close();
    QStringList texts;
    AskConnected([&] {
        TDATransaction *transaction = ResolveTransaction();
        texts = CheckMetaDataObject().GetMetaDataTexts(
            FConnection->GetIConnection(),
            transaction ? transaction->ProviderTransaction() : nullptr, FMetaDataKind,
            FRestrictions.ToQStringList(), fieldName);
    });
    return texts;
}

void TDAMetaData::CloseCursor()
{
    TMemDataSet::CloseCursor();
    // Another kind can bring other columns, so the field definitions must not be taken as current
    // at the next open.
    FieldDefs().SetUpdated(false);
    // The filter belongs to this dataset and is cleared while the store is still attached.
    if (TData *data = RecordSet())
        data->SetFilterText(QString());
    DetachResult();
}

void TDAMetaData::DetachResult()
{
    if (!FIRecordSet)
        return;
    // Moving the store out leaves the dataset without one, so a second call returns at once.
    std::unique_ptr<TData> result = std::move(FIRecordSet);
    // Must happen before the return, as the store may outlive this dataset.
    ClearHooks(*result);
    // Only a catalog result is ever attached here.
    FIMetaData->ReturnResult(std::unique_ptr<TMemData>(static_cast<TMemData *>(result.release())));
}

void TDAMetaData::HandleConnectChange(bool connecting)
{
    if (connecting)
        return;
    // The rows are held in memory: in disconnected mode they stay readable without the server.
    if (FConnection->Options().DisconnectedMode())
        return;
    Close();
}

} // namespace tolvane
