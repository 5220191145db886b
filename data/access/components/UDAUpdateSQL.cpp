/*
 * Holds a statement text and an optional replacement object per statement type, in two arrays
 * indexed by that type. SetObject checks an object and hands it to PutObject, which keeps the slot
 * and the free notification in step, so ForgetObject can empty the slots when the object dies.
 * ExecSQL goes the other way, passing a stored text to the updater of the linked dataset, which
 * must be set first.
 */
#include "data/access/components/UDAUpdateSQL.h"

#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDADataSetUpdater.h"
#include "data/access/components/UDASQL.h"
#include "data/memory/UDlAssert.h"
#include "platform/UFreeNotifier.h"

#include <algorithm>
#include <utility>

namespace tolvane {

TStatementType UpdateKindToStatementType(TUpdateKind kind)
{
    switch (kind) {
    case ukModify: return stUpdate;
    case ukInsert: return stInsert;
    case ukDelete: return stDelete;
    }
    // Reached only by a value outside the three kinds, since each case returns.
    throw EAssertionFailed(QStringLiteral("Assertion failure (DBAccess)"));
}

bool TCustomDAUpdateSQL::HasSQL(TStatementType type) const
{
    // A range test, so it relies on the five types with a statement being contiguous in the
    // enumeration. Outside it, reads give an empty text or null, while the setters assert.
    return type >= stInsert && type <= stRefresh;
}

QString TCustomDAUpdateSQL::SQL(TStatementType type) const
{
    return HasSQL(type) ? FSQL[type] : QString();
}

void TCustomDAUpdateSQL::SetSQL(TStatementType type, const QString &text)
{
    if (!HasSQL(type))
        throw EAssertionFailed(QStringLiteral("Assertion failure (DBAccess)"));
    FSQL[type] = text;
}

TCustomDAUpdateSQL::~TCustomDAUpdateSQL()
{
    // AssignTo copies the dataset link without telling the dataset, so the dataset may name
    // another update object, which must stay in place.
    if (FDataSet && FDataSet->UpdateObject() == this)
        FDataSet->SetUpdateObject(nullptr);
    // Emptying the slots withdraws the notifications, whose callbacks hold this pointer.
    for (TStatementType type : {stInsert, stUpdate, stDelete, stLock, stRefresh})
        PutObject(type, nullptr);
}

TObject *TCustomDAUpdateSQL::StatementObject(TStatementType type) const
{
    return HasSQL(type) ? FObjects[type] : nullptr;
}

TUpdateObjectClass TCustomDAUpdateSQL::DataSetClass() const
{
    return UpdateObjectClassOf<TCustomDADataSet>(QStringLiteral("TCustomDADataSet"));
}

TUpdateObjectClass TCustomDAUpdateSQL::SQLClass() const
{
    return UpdateObjectClassOf<TCustomDASQL>(QStringLiteral("TCustomDASQL"));
}

void TCustomDAUpdateSQL::CheckObject(TObject *object, const TCustomDADataSet *dataSet) const
{
    if (!object)
        return;
    const TUpdateObjectClass dataSetClass = DataSetClass();
    const TUpdateObjectClass sqlClass = SQLClass();
    if (!dataSetClass.IsInstance(*object) && !sqlClass.IsInstance(*object))
        throw Exception(QStringLiteral("Only %1 and %2 objects are allowed in update properties")
                            .arg(dataSetClass.Name, sqlClass.Name));
    if (dataSet && object == static_cast<const TObject *>(dataSet))
        throw Exception(QStringLiteral("Circular references are not allowed between "
                                       "TCustomDADataset and TCustomDAUpdateSQL objects"));
}

void TCustomDAUpdateSQL::SetObject(TStatementType type, TObject *object)
{
    if (!HasSQL(type))
        throw EAssertionFailed(QStringLiteral("Assertion failure (DBAccess)"));
    // Checked before anything is stored, so a refused object leaves the slot as it was. Null
    // passes and clears the slot.
    CheckObject(object, FDataSet);
    PutObject(type, object);
}

namespace {

TFreeNotifier *NotifierOf(TObject *object)
{
    return dynamic_cast<TFreeNotifier *>(object);
}

} // namespace

void TCustomDAUpdateSQL::PutObject(TStatementType type, TObject *object)
{
    TObject *previous = std::exchange(FObjects[type], object);
    if (previous == object)
        return;
    if (TFreeNotifier *notifier = NotifierOf(object))
        notifier->FreeNotification(this, [this, object] { ForgetObject(object); });
    // One object may fill several slots. If it serves insert and update and only insert is
    // cleared, the search still finds it and the notification stays; clearing update then removes
    // it.
    if (TFreeNotifier *notifier = NotifierOf(previous);
        notifier && std::find(FObjects.begin(), FObjects.end(), previous) == FObjects.end())
        notifier->RemoveFreeNotification(this);
}

void TCustomDAUpdateSQL::ForgetObject(const TObject *object)
{
    // Compares pointers only, because the object is already being destroyed.
    std::replace(FObjects.begin(), FObjects.end(), const_cast<TObject *>(object),
                 static_cast<TObject *>(nullptr));
}

void TCustomDAUpdateSQL::ExecSQL(TUpdateKind kind)
{
    if (!FDataSet)
        throw Exception(QStringLiteral("DataSet must be defined"));
    FDataSet->CheckDataSetService();
    FDataSet->Updater()->PerformSQL(GetSQL(kind),
                                    StatementTypeBit(UpdateKindToStatementType(kind)));
}

void TCustomDAUpdateSQL::AssignTo(TCustomDAUpdateSQL &target) const
{
    for (TStatementType type : {stRefresh, stUpdate, stInsert, stDelete})
        target.FSQL[type] = FSQL[type];
    target.FDataSet = FDataSet;
    // PutObject registers the target for its own notifications, independent of those held here.
    for (TStatementType type : {stRefresh, stUpdate, stInsert, stDelete})
        target.PutObject(type, FObjects[type]);
}

} // namespace tolvane
