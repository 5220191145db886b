/*
 * Carries settings from option objects to the SQL dataset that owns them, through the owner
 * interface. A typical setter drops an unchanged value, lets the owner refuse while the dataset is
 * open if the setting needs that, stores the value and then pushes it as a property code or an
 * owner call. The options' Assign methods go through the same setters, so copying has the same
 * effects as setting. Conditions work differently: they only gather text until ApplyConditions
 * builds it into the statement from a remembered base, and after that a changed value or flag
 * applies them again.
 */
#include "data/access/components/UDADataSetOptions.h"

#include "data/access/components/UDAParams.h"
#include "data/access/provider/UDlProps.h"
#include "data/memory/UDlClasses.h"
#include "data/memory/crypto/UDlEncryption.h"
#include "platform/dataset/UDatabaseError.h"

namespace tolvane {

// TDADataSetOptions ------------------------------------------------------------------------------

void TDADataSetOptions::SetPushed(bool &field, bool value, int prop, bool command,
                                  bool needsInactive)
{
    // An equal value leaves before the closed check, so setting an option to what it already holds
    // is accepted on an open dataset too.
    if (field == value)
        return;
    // The owner raises here, before anything is written, so a refused change leaves both the field
    // and the pushed property at the old value.
    if (needsInactive)
        FOwner.CheckInactive();
    field = value;
    // EnableBCD and EnableFMTBCD are sent to the command; the other options that come through here
    // go to the record set.
    if (command)
        FOwner.SetCommandProp(prop, Variant(value));
    else
        FOwner.SetRecordSetProp(prop, Variant(value));
}

void TDADataSetOptions::SetSetFieldsReadOnly(bool value)
{
    SetPushed(FSetFieldsReadOnly, value, prSetFieldsReadOnly, false, false);
}

void TDADataSetOptions::SetRequiredFields(bool value)
{
    if (value == FRequiredFields)
        return;
    FRequiredFields = value;
    FOwner.SetRequiredFromDescriptors(value);
    // This setter has no closed check, so it passes true to have an active dataset read its
    // definitions again at once. The setters that pass false have already made sure that the
    // dataset is closed.
    FOwner.FieldDefsChanged(true);
}

void TDADataSetOptions::SetNumberRange(bool value)
{
    FNumberRange = value;
    FOwner.SetNumberRange(value);
}

void TDADataSetOptions::SetAutoPrepare(bool value)
{
    if (value == FAutoPrepare)
        return;
    // Unprepares while the old setting is still stored, so a statement prepared under it is not
    // carried over into the new one.
    FOwner.UnPrepare();
    FAutoPrepare = value;
}

void TDADataSetOptions::SetTrimFixedChar(bool value)
{
    FTrimFixedChar = value;
    FOwner.SetTrimFixedChar(value);
}

void TDADataSetOptions::SetTrimVarChar(bool value)
{
    FTrimVarChar = value;
    FOwner.SetTrimVarChar(value);
}

void TDADataSetOptions::SetSetEmptyStrToNull(bool value)
{
    FSetEmptyStrToNull = value;
    FOwner.SetEmptyStrToNull(value);
}

void TDADataSetOptions::SetLongStrings(bool value)
{
    // There is no test for an equal value, so each call needs a closed dataset.
    // TDADataSetOptions::Assign calls this setter and therefore needs one as well.
    FOwner.CheckInactive();
    FLongStrings = value;
    FOwner.SetRecordSetProp(prLongStrings, Variant(value));
    FOwner.FieldDefsChanged(false);
}

void TDADataSetOptions::SetFlatBuffers(bool value)
{
    SetPushed(FFlatBuffers, value, prFlatBuffers, false, true);
}

void TDADataSetOptions::SetQuoteNames(bool value)
{
    if (value == FQuoteNames)
        return;
    FQuoteNames = value;
    // The command must have the new value before QuoteNamesChanged, because that call reopens a
    // dataset that was active.
    FOwner.SetCommandProp(prQuoteNames, Variant(value));
    FOwner.QuoteNamesChanged();
}

void TDADataSetOptions::SetDetailDelay(int value)
{
    if (value == FDetailDelay)
        return;
    FDetailDelay = value;
    FOwner.SetDetailDelay(value);
}

void TDADataSetOptions::SetCompressBlobMode(TCompressBlobMode value)
{
    if (value == FCompressBlobMode)
        return;
    FOwner.CheckInactive();
    FCompressBlobMode = value;
    FOwner.SetRecordSetProp(prCompressBlobMode, Variant(int(value)));
    FOwner.FieldDefsChanged(false);
}

void TDADataSetOptions::SetFullRefresh(bool value)
{
    SetPushed(FFullRefresh, value, prFullRefresh, false, false);
}

void TDADataSetOptions::SetLocalMasterDetail(bool value)
{
    if (value == FLocalMasterDetail)
        return;
    FOwner.CheckInactive();
    FLocalMasterDetail = value;
    FOwner.SetLocalMasterDetail(value);
}

void TDADataSetOptions::SetCacheCalcFields(bool value)
{
    if (value == FCacheCalcFields)
        return;
    FOwner.CheckInactive();
    FCacheCalcFields = value;
    FOwner.SetCacheCalcFields(value);
}

void TDADataSetOptions::SetFieldOrigins(TFieldOrigins value)
{
    if (value == FFieldOrigins)
        return;
    FOwner.CheckInactive();
    FFieldOrigins = value;
    FOwner.SetRecordSetProp(prFieldOrigins, Variant(int(value)));
}

void TDADataSetOptions::SetDefaultValues(bool value)
{
    SetPushed(FDefaultValues, value, prDefaultValues, false, true);
}

void TDADataSetOptions::SetEnableBCD(bool value)
{
    SetPushed(FEnableBCD, value, prEnableBCD, true, true);
}

void TDADataSetOptions::SetEnableFMTBCD(bool value)
{
    SetPushed(FEnableFMTBCD, value, prEnableFMTBCD, true, true);
}

void TDADataSetOptions::SetMasterFieldsNullable(bool value)
{
    if (value == FMasterFieldsNullable)
        return;
    // Stored before the owner is called, so the new value can already be read here while the
    // master/detail link is made again.
    FMasterFieldsNullable = value;
    FOwner.RefreshMasterParams();
}

void TDADataSetOptions::SetInsertAllSetFields(bool value)
{
    SetPushed(FInsertAllSetFields, value, prInsertAllSetFields, false, true);
}

void TDADataSetOptions::SetExtendedFieldsInfo(bool value)
{
    SetPushed(FExtendedFieldsInfo, value, prExtendedFieldsInfo, false, true);
}

void TDADataSetOptions::ReadFieldsOrigin(bool value)
{
    // Uses the normal setter, so the older form is also refused on an open dataset when it would
    // change the value.
    SetFieldOrigins(value ? foTableAndField : foNone);
}

void TDADataSetOptions::DefineProperties(TFiler &filer)
{
    // The empty write function and the false flag make this entry read-only: a stored value goes
    // to ReadFieldsOrigin, and saving adds nothing.
    filer.DefineProperty(
        QStringLiteral("FieldsOrigin"),
        [this](const Variant &value) { ReadFieldsOrigin(value.AsBoolean()); }, {}, false);
}

// Values with a setter go through it, so each difference also reaches the owner; the public fields
// have no side effects and are copied directly. A new option has to be added here by hand.
void TDADataSetOptions::Assign(const TDADataSetOptions &source)
{
    SetSetFieldsReadOnly(source.FSetFieldsReadOnly);
    SetRequiredFields(source.FRequiredFields);
    StrictUpdate = source.StrictUpdate;
    SetNumberRange(source.FNumberRange);
    QueryRecCount = source.QueryRecCount;
    SetAutoPrepare(source.FAutoPrepare);
    ReturnParams = source.ReturnParams;
    SetTrimFixedChar(source.FTrimFixedChar);
    SetLongStrings(source.FLongStrings);
    SetFlatBuffers(source.FFlatBuffers);
    RemoveOnRefresh = source.RemoveOnRefresh;
    SetQuoteNames(source.FQuoteNames);
    SetDetailDelay(source.FDetailDelay);
    SetCompressBlobMode(source.FCompressBlobMode);
    SetLocalMasterDetail(source.FLocalMasterDetail);
    SetCacheCalcFields(source.FCacheCalcFields);
    SetFieldOrigins(source.FFieldOrigins);
    SetDefaultValues(source.FDefaultValues);
    UpdateBatchSize = source.UpdateBatchSize;
    UpdateAllFields = source.UpdateAllFields;
    SetFullRefresh(source.FFullRefresh);
    SetTrimVarChar(source.FTrimVarChar);
    SetSetEmptyStrToNull(source.FSetEmptyStrToNull);
    PrepareUpdateSQL = source.PrepareUpdateSQL;
    SetExtendedFieldsInfo(source.FExtendedFieldsInfo);
    SetEnableBCD(source.FEnableBCD);
    SetEnableFMTBCD(source.FEnableFMTBCD);
    SetMasterFieldsNullable(source.FMasterFieldsNullable);
    SetInsertAllSetFields(source.FInsertAllSetFields);
}

// TSmartFetchOptions -----------------------------------------------------------------------------

void TSmartFetchOptions::CheckIndexFieldNames() const
{
    // Reports the conflict by raising, so callers run this before they store the new value.
    if (!FOwner.IndexFieldNames().isEmpty())
        DatabaseError(QStringLiteral("IndexFieldNames must be empty when LiveBlock is True in "
                                     "SmartFetch mode"),
                      FOwner.Name());
}

void TSmartFetchOptions::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FOwner.CheckInactive();
    // LiveBlock starts as true, so enabling smart fetch on a fresh object already needs empty
    // index field names. With LiveBlock off they may stay set.
    if (value && FLiveBlock)
        CheckIndexFieldNames();
    FEnabled = value;
    FOwner.SetSmartFetchEnabled(value);
}

void TSmartFetchOptions::SetLiveBlock(bool value)
{
    if (value == FLiveBlock)
        return;
    FOwner.CheckInactive();
    if (value)
        CheckIndexFieldNames();
    FLiveBlock = value;
    FOwner.SetRecordSetProp(prLiveBlock, Variant(value));
}

void TSmartFetchOptions::SetPrefetchedFields(const QString &value)
{
    if (value == FPrefetchedFields)
        return;
    FOwner.CheckInactive();
    FPrefetchedFields = value;
    FOwner.SetRecordSetProp(prPrefetchedFields, Variant(value));
}

void TSmartFetchOptions::Assign(const TSmartFetchOptions &source)
{
    SetEnabled(source.FEnabled);
    SetLiveBlock(source.FLiveBlock);
    SetPrefetchedFields(source.FPrefetchedFields);
    SQLGetKeyValues = source.SQLGetKeyValues;
    SQLGetDataValues = source.SQLGetDataValues;
}

// TDAEncryption ----------------------------------------------------------------------------------

void TDAEncryption::SetFields(const QString &value)
{
    if (value == FFields)
        return;
    FOwner.CheckInactive();
    FFields = value;
    FOwner.SetRecordSetProp(prEncryptedFields, Variant(value));
}

// The encryptor is not owned, so it can outlive this object. Without removing the notification,
// its later destruction would call back into a destroyed listener.
TDAEncryption::~TDAEncryption()
{
    if (FEncryptor)
        FEncryptor->RemoveFreeNotification(this);
}

void TDAEncryption::SetEncryptor(TDlEncryptor *encryptor)
{
    if (encryptor == FEncryptor)
        return;
    // The old encryptor is left first. If it kept the notification, its destruction would call
    // TakeEncryptor(nullptr) and drop the new encryptor.
    if (FEncryptor)
        FEncryptor->RemoveFreeNotification(this);
    TakeEncryptor(encryptor);
}

void TDAEncryption::TakeEncryptor(TDlEncryptor *encryptor)
{
    // Set before the owner is told: if the owner raises while an encryptor is being destroyed, the
    // pointer to it is already cleared.
    FEncryptor = encryptor;
    if (encryptor)
        encryptor->FreeNotification(this, [this] {
            // The encryptor is going and forgets its listeners itself.
            try {
                TakeEncryptor(nullptr);
            } catch (...) {
                // A dataset failing to close must not stop the encryptor from going away.
            }
        });
    FOwner.EncryptorChanged(encryptor);
}

void TDAEncryption::EncryptAll(bool commitAfter)
{
    FOwner.EncryptAll(commitAfter);
}

void TDAEncryption::Assign(const TDAEncryption &source)
{
    // The encryptor goes first because a different one closes the dataset, which SetFields then
    // needs. With the same encryptor and another field list, an open dataset still raises.
    SetEncryptor(source.FEncryptor);
    SetFields(source.FFields);
}

// TDAConditions ----------------------------------------------------------------------------------

void TDACondition::SetValue(const QString &value)
{
    if (value == FValue)
        return;
    FValue = value;
    FCollection.ConditionChanged();
}

void TDACondition::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    FCollection.ConditionChanged();
}

void TDACondition::Assign(const TDACondition &source)
{
    // The name is not part of the condition text, so changing it never applies anything again.
    Name = source.Name;
    SetValue(source.FValue);
    SetEnabled(source.FEnabled);
}

// Writes the value directly, so adding does not touch the statement even while conditions are
// applied; the next ApplyConditions picks it up. The returned pointer stays valid as the list
// grows, since the list holds pointers, and ends when the condition is deleted or the list is
// replaced.
TDACondition *TDAConditions::Add(const QString &name, const QString &value)
{
    FItems.push_back(std::make_unique<TDACondition>(*this));
    TDACondition *condition = FItems.back().get();
    condition->Name = name;
    condition->FValue = value;
    return condition;
}

TDACondition *TDAConditions::Find(const QString &name) const
{
    // Names are not kept unique: the first match in list order wins and hides later ones.
    for (const auto &condition : FItems)
        if (condition->Name.compare(name, Qt::CaseInsensitive) == 0)
            return condition.get();
    return nullptr;
}

void TDAConditions::Delete(int index)
{
    // The index is checked before the erase, which destroys the condition. The statement keeps its
    // present text until the conditions are applied again.
    CheckListIndex(index, Count());
    FItems.erase(FItems.begin() + index);
}

QString TDAConditions::Text() const
{
    static const QString separator = QStringLiteral("\rAND\r");
    QString text;
    // The brackets keep an OR inside one condition from mixing with its neighbours: "A = 1 OR B =
    // 2" and "C = 3" give "(A = 1 OR B = 2)", AND, "(C = 3)".
    for (const auto &condition : FItems)
        if (condition->Enabled() && !condition->Value().isEmpty())
            text += u'(' + condition->Value() + u')' + separator;
    // Removes the separator left after the last condition; with no condition in the text there is
    // nothing to remove.
    text.chop(separator.size());
    return text;
}

void TDAConditions::ApplyConditions()
{
    const QString text = Text();
    // Changing the value of a disabled condition leaves the text as it was, so it ends here
    // without closing or reopening the dataset. The first call goes on even with an empty text, to
    // record the base statement.
    if (FApplied && text == FAppliedText)
        return;
    FAppliedText = text;
    // Read before the statement is touched, so the reopening below follows the state in which the
    // caller left the dataset.
    const bool wasActive = FOwner.Active();
    TDAParams saved;
    const bool hadBase = !FBaseSQL.isEmpty();
    if (hadBase) {
        // Going back to the base statement scans its parameters anew: keep their values.
        saved.Assign(FOwner.Params());
        if (FOwner.SQLText() != FBaseSQL)
            FOwner.SetSQLText(FBaseSQL);
    } else {
        // The first application keeps the statement as the base. Later ones start from it, so
        // going from "A = 1" to "A = 2" replaces the condition instead of adding a second one.
        FBaseSQL = FOwner.SQLText();
    }
    if (!text.isEmpty()) {
        FOwner.AddWhere(text);
        // When the new statement has parameters of its own, only values are carried over, so the
        // list found by the scan is kept. An empty list takes the saved one whole.
        if (hadBase) {
            if (FOwner.Params().Count() == 0)
                FOwner.Params().Assign(saved);
            else
                FOwner.Params().AssignValues(saved);
        }
    }
    if (wasActive)
        FOwner.Open();
    FApplied = true;
}

void TDAConditions::ConditionChanged()
{
    // Before the first ApplyConditions, edits only collect; afterwards each change of a value or
    // flag goes straight to the statement.
    if (FApplied)
        ApplyConditions();
}

Variant TDAConditions::WriteData() const
{
    std::vector<Variant> items;
    for (const auto &condition : FItems) {
        TStoredValues values{{QStringLiteral("Name"), condition->Name}};
        // An empty value and a true flag are left out. ReadData starts each condition with these
        // same defaults, so they come back unchanged.
        if (!condition->FValue.isEmpty())
            values.emplace_back(QStringLiteral("Value"), condition->FValue);
        if (!condition->FEnabled)
            values.emplace_back(QStringLiteral("Enabled"), false);
        items.push_back(StoredItem(values));
    }
    return Variant::ArrayOf(items);
}

void TDAConditions::ReadData(const Variant &data)
{
    FItems.clear();
    for (int i = data.ArrayLowBound(); i <= data.ArrayHighBound(); ++i) {
        TDACondition *condition = Add(QString(), QString());
        for (const auto &[name, value] : StoredItemValues(data.GetElement(i))) {
            if (name == u"Name")
                condition->Name = value.AsString();
            else if (name == u"Value")
                condition->FValue = value.AsString();
            else if (name == u"Enabled")
                condition->FEnabled = value.AsBoolean();
        }
    }
}

void TDAConditions::Assign(const TDAConditions &source)
{
    // Clearing the items below would empty the source as well if both were the same object.
    if (&source == this)
        return;
    FBaseSQL = source.FBaseSQL;
    FApplied = source.FApplied;
    FAppliedText = source.FAppliedText;
    FItems.clear();
    for (const auto &from : source.FItems) {
        // Copies the fields without the setters: FApplied may already be true here, and a setter
        // would then rebuild the statement in the middle of the copy.
        TDACondition *to = Add(from->Name, from->FValue);
        to->FEnabled = from->FEnabled;
    }
}

} // namespace tolvane
