// The writing side of the SQL dataset: the edit road to the updater, cached updates applied in
// the update transaction, and record values copied into update parameters.
#include "data/access/components/UDADataSet.h"

#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDADataSetUpdater.h"
#include "data/access/components/UDATransaction.h"
#include "data/access/components/UDAMapRules.h"
#include "data/access/provider/UDlTypeMap.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/memory/UDataSetService.h"
#include "data/memory/UBlob.h"
#include "data/memory/UDlAssert.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDatabaseError.h"
#include "platform/dataset/UFields.h"

namespace tolvane {

namespace {

// Whether a column's own type (a descriptor's sub type) is text of a declared length: the
// store's string and long text types, or the fixed-length texts of the CLI providers (5 and
// 6). A large object has a type of the provider's own.
bool IsCharacterDataType(std::uint16_t subType)
{
    return (subType >= dtString && subType <= dtExtWideString) || subType == 5 || subType == 6
           || subType == dtMemo || subType == dtWideMemo;
}

} // namespace

// --- editing ----------------------------------------------------------------------------------

std::unique_ptr<TCustomDADataSet> TCustomDADataSet::CreateUpdateDataSet() const
{
    return std::make_unique<TCustomDADataSet>();
}

IDADataSetService *TCustomDADataSet::Service() const
{
    return dynamic_cast<IDADataSetService *>(DataSetService());
}

TDADataSetUpdater *TCustomDADataSet::Updater() const
{
    return Service() ? Service()->Updater() : nullptr;
}

bool TCustomDADataSet::GetCanModify() const
{
    return Active() && Service() && Service()->CanModify();
}

std::unique_ptr<TStream> TCustomDADataSet::CreateBlobStream(TField *field, TBlobStreamMode mode)
{
    const TFieldType type = field->DataType();
    const bool memo = type == ftMemo || type == ftFmtMemo || type == ftOraClob || type == ftWideMemo;
    if (memo && mode != bmWrite && FConnection && FConnection->ConvertEOL())
        if (TBlob *blob = GetBlobByField(field)) {
            // The line ends are how the memo is read, no edit of it: without a roll-back copy
            // the next Post does not take the memo for changed and write it back.
            blob->AddCRUnedited();
        }
    return TMemDataSet::CreateBlobStream(field, mode);
}

void TCustomDADataSet::ReleaseEditConnection()
{
    if (TDADataSetUpdater *updater = Updater(); updater && updater->EditHoldsConnection())
        ReleaseConnection();
}

void TCustomDADataSet::InternalEdit()
{
    CheckDataSetService();
    TDADataSetUpdater &updater = *Updater();
    const bool hold = updater.NeedConnectionForEdit();
    if (hold)
        AcquireConnection(true);
    TScopeFail release([&] {
        if (hold)
            ReleaseConnection();
    });
    updater.PrepareUpdate();
    TMemDataSet::InternalEdit();
}

void TCustomDADataSet::InternalInsert()
{
    CheckDataSetService();
    TDADataSetUpdater &updater = *Updater();
    const bool hold = updater.NeedConnectionForInsert();
    if (hold)
        AcquireConnection(true);
    TScopeFail release([&] {
        if (hold)
            ReleaseConnection();
    });
    updater.PrepareAppend();
    TMemDataSet::InternalInsert();
}

void TCustomDADataSet::InternalDelete()
{
    CheckDataSetService();
    Updater()->PrepareDelete();
    TMemDataSet::InternalDelete();
}

void TCustomDADataSet::InternalCancel()
{
    TScopeExit release([this] { ReleaseEditConnection(); });
    TScopeExit cancel([this] { TMemDataSet::InternalCancel(); });
    if (TDADataSetUpdater *updater = Updater())
        updater->UnPrepareUpdate();
}

void TCustomDADataSet::InternalPost()
{
    if (State() == dsBrowse)
        return;
    TMemDataSet::InternalPost();
    CheckDetailAfterPost();
    // A post that failed leaves the edit open, and its connection held until the edit ends.
    ReleaseEditConnection();
}

void TCustomDADataSet::Lock()
{
    CheckActive();
    CheckDataSetService();
    Updater()->Lock();
}

void TCustomDADataSet::RefreshQuick(bool checkDeleted)
{
    CheckActive();
    CheckDataSetService();
    Updater()->RefreshQuick(checkDeleted);
}

void TCustomDADataSet::ApplyUpdatesKinds(int kinds)
{
    CheckActive();
    if (!FConnection)
        DatabaseError(QStringLiteral("Connection is not defined"));
    TDATransaction *transaction = ResolveUpdateTransaction();
    // With several transactions the changes are written in one of their own, which commits
    // when the statements would have committed one by one.
    const bool explicitTransaction =
        FConnection->IsMultipleTransactionsSupported()
        || (FConnection->Options().DisconnectedMode() && !FAutoCommit);
    bool startedHere = false;
    const bool autoCommit = FAutoCommit;
    const bool allowFailOver = FConnection->IsFailOverAllowed()
                               && (!FAutoCommit || FConnection->IsMultipleTransactionsSupported());
    RunWithFailOver(clApply, allowFailOver, true, [&] {
        TScopeExit restore([&] { SetAutoCommit(autoCommit); });
        if (explicitTransaction && transaction) {
            if (!transaction->GetActive()) {
                transaction->StartTransaction();
                startedHere = true;
            }
            SetAutoCommit(false);
        }
        TMemDataSet::ApplyUpdatesKinds(kinds);
    });
    if (!explicitTransaction || !transaction || !FAutoCommit)
        return;
    if (startedHere)
        transaction->Commit();
    else if (FConnection->IsMultipleTransactionsSupported())
        transaction->CommitRetaining();
}

// --- field types under mapping rules ------------------------------------------------------------

namespace {

// A type as the mapping message names it: its name, with length and scale when either is set.
QString MappedTypeText(const QString *name, int code, int length, int scale)
{
    if (!name)
        return QStringLiteral("Unknown(%1)").arg(code);
    if (length == 0 && scale == 0)
        return *name;
    return QStringLiteral("%1(%2,%3)").arg(*name).arg(length).arg(scale);
}

} // namespace

TFieldType TCustomDADataSet::GetFieldTypeInfo(const TFieldDesc *desc, int &size, int &scale,
                                              int &length) const
{
    const auto *provider = dynamic_cast<const TDlFieldDesc *>(desc);
    if (!provider)
        throw EAssertionFailed(QStringLiteral("DBAccess"));
    if (!provider->MapRule)
        return TMemDataSet::GetFieldTypeInfo(desc, size, scale, length);
    const TDlMapRule &rule = *provider->MapRule;
    if (rule.DataType == dtUnknown) {
        const TDlRecordSet *recordSet = GetIRecordSet();
        if (recordSet && recordSet->DataTypeMap().IgnoreInvalidRules)
            return TMemDataSet::GetFieldTypeInfo(desc, size, scale, length);
        const TDBTypeInfo *dbType = TDBTypeInfos::Instance().FindTypeInfo(provider->DBType);
        const TFieldType target = GetFieldType(rule.DataType);
        const TFieldTypeInfo *fieldType = TFieldTypeInfos::Instance().FindTypeInfo(target);
        throw EUnsupportedDataTypeMapping(
            QStringLiteral("Unsupported data type mapping: \"%1\" to \"%2\"")
                .arg(MappedTypeText(dbType ? &dbType->Name : nullptr, provider->DBType,
                                    provider->DBLength, provider->DBScale),
                     MappedTypeText(fieldType ? &fieldType->Name : nullptr, int(target),
                                    std::max(rule.FieldLength, 0),
                                    std::max(rule.FieldScale, 0))));
    }
    // A rule that no converter serves leaves the field as it is stored, and so its type and
    // length agree.
    if (!provider->Converter)
        return TMemDataSet::GetFieldTypeInfo(desc, size, scale, length);
    const TFieldType type = GetFieldType(rule.DataType);
    length = provider->MapLength;
    scale = provider->MapScale;
    size = GetFieldDefSize(type, length);
    return type;
}

// --- encryption -------------------------------------------------------------------------------

void TCustomDADataSet::EncryptAllRecords(bool commitAfter)
{
    CheckActive();
    if (State() != dsBrowse)
        DatabaseError(QStringLiteral("DataSet must be in the %1 state").arg(QStringLiteral("dsBrowse")),
                      Name);
    if (UpdatesPending())
        DatabaseError(QStringLiteral("DataSet must not have pending updates"), Name);
    if (!FEncryption->Encryptor())
        DatabaseError(QStringLiteral("Encryptor is not defined"), Name);
    if (FEncryption->Fields().isEmpty())
        DatabaseError(QStringLiteral("Fields for encryption are not defined"), Name);

    const TBookmark bookmark = GetBookmark();
    DisableControls();
    const bool updateAllFields = FOptions->UpdateAllFields;
    FOptions->UpdateAllFields = true;
    TScopeExit restore([&] {
        FOptions->UpdateAllFields = updateAllFields;
        GotoBookmark(bookmark);
        EnableControls();
    });
    TDATransaction *transaction = ResolveUpdateTransaction();
    const bool startedHere = transaction && !transaction->GetActive();
    if (startedHere)
        transaction->StartTransaction();
    const bool several = FConnection && FConnection->IsMultipleTransactionsSupported();
    try {
        for (First(); !Eof(); Next()) {
            Edit();
            for (const auto &field : Fields())
                if (field->FieldKind == fkData && !field->ReadOnly)
                    field->SetValue(field->Value());
            Post();
        }
        if (CachedUpdates())
            ApplyUpdates();
        if (transaction && (startedHere || commitAfter)) {
            if (several)
                transaction->CommitRetaining();
            else
                transaction->Commit();
            if (CachedUpdates())
                CommitUpdates();
        }
    } catch (...) {
        if (CachedUpdates())
            CancelUpdates();
        if (transaction && transaction->GetActive()) {
            if (!several || startedHere)
                transaction->Rollback();
            else
                transaction->RollbackRetaining();
        }
        throw;
    }
}

// --- record values into update parameters ------------------------------------------------------

void TCustomDADataSet::AssignFieldType(TDAParam &param, const TFieldDesc &desc) const
{
    // A memo's store keeps no length: the column's is the provider descriptor's. Only a text
    // column kept as a memo for its length goes as a string; a large object stays a memo,
    // however long the driver says it may be.
    const auto *provider = dynamic_cast<const TDlFieldDesc *>(&desc);
    const int length = desc.Length == 0 && provider ? provider->DBLength : desc.Length;
    const bool characterColumn = IsCharacterDataType(desc.SubDataType());
    auto type = TFieldType(GetFieldTypeMapClass().GetFieldType(desc.GetDataType()));
    if (type == ftString && desc.Fixed)
        type = ftFixedChar;
    else if (type == ftWideString && desc.Fixed)
        type = ftFixedWideChar;
    else if (type == ftMemo && length > 255 && characterColumn)
        type = ftString;
    else if (type == ftWideMemo && length > 255 && characterColumn)
        type = ftWideString;
    if (param.GetDataType() != type)
        param.SetDataType(type);
    param.SubDataType = desc.SubDataType() ? desc.SubDataType() : desc.GetDataType();
    param.SetSize(length);
    param.FieldEncryptor = provider && provider->Encryptor
                               ? TDlEncryptorUtils::GetParamEncryptProc(provider->Encryptor)
                               : TDlParamEncryptProc();
}

void TCustomDADataSet::AssignFieldDescValue(TDAParam &param, TFieldDesc &desc, bool old)
{
    AssignFieldType(param, desc);
    char *buffer = old ? GetOldRecBuf() : GetNewRecBuf();
    if (param.IsBlobDataType() && desc.IsBlob) {
        TBlob *blob = buffer ? GetBlobFromBuffer(desc, buffer) : nullptr;
        // The old and the new record share the BLOB: an edited one keeps the content before
        // the edit as its rollback copy.
        if (old && blob && blob->CanRollback()) {
            TBlob *before = blob->Clone(true);
            AssignParamBlob(param, before);
            before->Release(); // the parameter holds the only reference
        } else {
            AssignParamBlob(param, blob);
        }
        return;
    }
    const Variant value =
        buffer ? RecordSet()->GetFieldAsVariant(&desc, buffer, old) : Variant::Null();
    if (value.IsNull() || value.IsEmpty())
        param.Clear();
    else
        param.SetValue(value);
}

bool TCustomDADataSet::AssignParamBlob(TDAParam &param, TBlob *blob)
{
    if (!blob) {
        auto *fresh = new TBlob(param.IsBlobUnicode());
        param.SetParamObject(fresh);
        fresh->Release(); // the parameter holds the only reference
        return true;
    }
    const bool changed = param.GetParamObject() != blob;
    param.SetParamObject(blob);
    return changed;
}

void TCustomDADataSet::DoBeforeUpdateExecute(TStatementTypes types, TDAParams &params)
{
    if (BeforeUpdateExecute)
        BeforeUpdateExecute(*this, types, params);
}

void TCustomDADataSet::DoAfterUpdateExecute(TStatementTypes types, TDAParams &params)
{
    if (AfterUpdateExecute)
        AfterUpdateExecute(*this, types, params);
}

TBlob *TCustomDADataSet::GetBlobFromBuffer(const TFieldDesc &desc, const char *buffer) const
{
    if (!desc.IsComplex)
        DatabaseError(QStringLiteral("Field is not BLOB"), Name);
    return RecordSet()->GetBlob(&desc, buffer);
}

TBlob *TCustomDADataSet::GetBlob(const TFieldDesc &desc)
{
    char *record = nullptr;
    return GetActiveRecBuf(record) ? GetBlobFromBuffer(desc, record) : nullptr;
}

TBlob *TCustomDADataSet::GetFieldBlob(const TField &field)
{
    const TFieldDesc *desc = GetFieldDesc(&field);
    if (!desc)
        DatabaseError(QStringLiteral("Field %1 not found").arg(field.FieldName), Name);
    return GetBlob(*desc);
}

void TCustomDADataSet::AssignFieldValue(TDAParam &param, TField &field, bool old)
{
    if (TFieldDesc *desc = GetFieldDesc(&field)) {
        AssignFieldDescValue(param, *desc, old);
        return;
    }
    const Variant value = old ? field.OldValue() : field.NewValue();
    if (value.IsNull() || value.IsEmpty())
        param.Clear();
    else
        param.SetValue(value);
}

} // namespace tolvane
