// The memory dataset's field definitions and field values: definitions from the record store's
// descriptors, the descriptor of a field, and values between record buffers and fields.
#include "data/memory/UMemDS.h"

#include "data/memory/UBlobStream.h"
#include "data/memory/UDataSetService.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UObjectType.h"
#include "platform/UBcd.h"
#include "platform/UScopeGuard.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

namespace {

void Check(bool condition, const char *message)
{
    if (!condition)
        throw EAssertionFailed(QString::fromLatin1(message));
}

bool HasPrecision(TFieldType type)
{
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftLargeint:
    case ftLongWord: case ftShortint: case ftByte: case ftSingle:
        return true;
    default:
        return false;
    }
}

// Definitions of more elements than this make no usable form; the rest are left out.
constexpr int MaxArrayElementDefs = 100;

// A child name that a top-level definition already takes as "parent.name" gets "_1", "_2" ...
QString UniqueChildName(const TFieldDefs &defs, const TFieldDef &parent, const QString &name)
{
    // The number goes after the original name, not after the last try: with "ADDR.CITY" and
    // "ADDR.CITY_1" both taken, "CITY" becomes "CITY_2". Without a clash the name comes back
    // unchanged.
    QString unique = name;
    for (int i = 1; defs.IndexOf(parent.Name + QLatin1Char('.') + unique) >= 0; ++i)
        unique = name + QLatin1Char('_') + QString::number(i);
    return unique;
}

} // namespace

// Field definitions -----------------------------------------------------------------------------

TFieldType TMemDataSet::GetFieldType(quint16 dataType) const
{
    return TFieldType(GetFieldTypeMapClass().GetFieldType(dataType));
}

// A text or GUID column of shown length 0 still gets size 1, while a binary column keeps 0. Other
// types get 0 here; for the BCD types SetPrecision later puts the scale in its place.
int TMemDataSet::GetFieldDefSize(TFieldType type, int length) const
{
    switch (type) {
    case ftString: case ftWideString: case ftGuid:
        return length == 0 ? 1 : length;
    case ftBytes: case ftVarBytes:
        return length;
    default:
        return 0;
    }
}

TFieldType TMemDataSet::GetFieldTypeInfo(const TFieldDesc *desc, int &size, int &scale,
                                         int &length) const
{
    const TFieldType type = GetFieldType(desc->GetDataType());
    size = GetFieldDefSize(type, desc->ShownLength());
    scale = desc->ShownScale();
    length = desc->ShownLength();
    return type;
}

bool TMemDataSet::FieldDefsNeedUpdate() const
{
    return !const_cast<TMemDataSet *>(this)->FieldDefs().Updated()
        || FIRecordSet->IsFieldDescsChanged();
}

namespace {

// Turns every array definition at any depth into an unnamed object of size 0, or back.
void MarkArraysUnNamed(TFieldDefs &defs, bool unNamed)
{
    // faUnNamed is the mark for the way back: ADT definitions that carry it become arrays again,
    // and objects without it stay as they are. Size 0 is what GetFieldDefSize gives both types, so
    // the round trip loses no size. The walk goes into the children whether or not the definition
    // itself was changed.
    for (const auto &def : defs) {
        if (def->DataType == (unNamed ? ftArray : ftADT)
            && (unNamed || (def->Attributes & faUnNamed) != 0)) {
            def->DataType = unNamed ? ftADT : ftArray;
            def->Size = 0;
            def->Attributes = unNamed ? def->Attributes | faUnNamed : def->Attributes & ~faUnNamed;
        }
        if (def->HasChildDefs())
            MarkArraysUnNamed(def->ChildDefs(), unNamed);
    }
}

} // namespace

// Rebuilds the definition tree from the record store's descriptors, unless it is up to date and
// the descriptors have not changed. The loop makes the top-level definitions, CreateFieldDef adds
// the children below them, and the flat list is built last, from the finished tree.
bool TMemDataSet::CreateFieldDefs()
{
    Check(FIRecordSet != nullptr, "MemDS");
    if (!FieldDefsNeedUpdate())
        return FieldDefs().Updated();
    TFieldDefs &defs = FieldDefs();
    defs.BeginUpdate();
    {
        // EndUpdate must match BeginUpdate even when CreateFieldDef throws on a column of
        // unsupported type.
        TScopeExit done([&] { defs.EndUpdate(); });
        defs.Clear();
        for (const auto &desc : FIRecordSet->Fields()) {
            if (desc->HiddenObject || desc->FieldDescKind != TFieldDesc::fkData)
                continue;
            // Children of a shown object are made under it by CreateChildFieldDefs, so listing
            // them here would define them twice. Children of a hidden object have no parent
            // definition and are listed at the top level.
            if (desc->ParentField && !desc->ParentField->HiddenObject)
                continue;
            CreateFieldDef(desc.get());
        }
    }
    // Array elements named by their paths are listed under those names alone: for the build
    // each array passes as an unnamed object.
    if (UseArrayElementPaths()) {
        // The guard below turns the arrays back once the flat list is built, also when
        // RebuildFlatList throws; otherwise later readers would find ftADT where the column is an
        // array.
        MarkArraysUnNamed(defs, true);
        TScopeExit restore([&] { MarkArraysUnNamed(defs, false); });
        defs.RebuildFlatList();
    } else {
        defs.RebuildFlatList();
    }
    // With no descriptors the definitions stay marked as not updated, so the next call tries
    // again.
    defs.SetUpdated(FIRecordSet->Fields().Count() > 0);
    return defs.Updated();
}

TFieldDef *TMemDataSet::CreateFieldDef(TFieldDesc *desc)
{
    int size = 0, scale = 0, length = 0;
    const TFieldType type = GetFieldTypeInfo(desc, size, scale, length);
    if (type == ftUnknown)
        DatabaseError(QStringLiteral("Data type is not supported"), Name);
    TFieldDef *def = FieldDefs().Add(desc->Name, type, size, RequiredFields && desc->Required,
                                     desc->FieldNo);
    if (desc->ReadOnly)
        def->Attributes |= faReadonly;
    SetPrecision(*def, desc, length, scale, desc->FieldNo + 1);
    if (desc->Hidden)
        def->Attributes |= faHiddenCol;
    if (desc->Fixed)
        def->Attributes |= faFixed;
    return def;
}

// Completes a definition by its type and returns the number of the next descriptor to use. Scalar
// types return fieldNo as given; a described object or array returns the number after its last
// descendant, which lets CreateChildFieldDefs go on with the next sibling.
int TMemDataSet::SetPrecision(TFieldDef &def, const TFieldDesc *desc, int length, int scale,
                              int fieldNo)
{
    if (HasPrecision(def.DataType)) {
        def.Precision = length;
    } else if (def.DataType == ftBCD || def.DataType == ftFMTBcd) {
        // A BCD column of shown length 10 and shown scale 2 gets Precision 10 and Size 2; for
        // these types Size holds the decimals, not a length.
        def.Precision = length;
        def.Size = scale;
    } else if (def.DataType == ftADT || def.DataType == ftArray) {
        // A provider that does not describe the type leaves the column without children.
        if (const auto *objectType = dynamic_cast<const TObjectType *>(desc->ObjectType))
            return CreateChildFieldDefs(*objectType, def, fieldNo);
    }
    return fieldNo;
}

// Walks the type depth first, in step with the descriptors: fieldNo is the descriptor due next,
// and each child moves it past itself and its descendants. For an object at number 3 with
// attributes A, B and C, where B holds two scalars, the call starts at 4; A takes 4, B takes 5,
// B's children 6 and 7, C takes 8, and 9 is returned.
int TMemDataSet::CreateChildFieldDefs(const TObjectType &objectType, TFieldDef &parent,
                                      int fieldNo)
{
    const bool isArray = objectType.DataType == dtArray;
    // An array of 250 elements gets 100 definitions per attribute, and one of size 0 or less gets
    // none. A sparse array gets a single element, and an object one definition for each attribute.
    const int elements =
        isArray && !SparseArrays ? std::clamp(objectType.Size, 0, MaxArrayElementDefs) : 1;
    for (int a = 0; a < GetObjectTypeAttributeCount(objectType); ++a) {
        const TAttribute &attribute = GetObjectTypeAttribute(objectType, a);
        for (int e = 0; e < elements; ++e) {
            // A gap would pair the following attributes with the wrong descriptors, so it raises
            // an error instead of skipping the child.
            TFieldDesc *desc = GetFieldDescByNo(fieldNo);
            if (!desc)
                throw EAssertionFailed(
                    QStringLiteral("No field descriptor for attribute \"%1\" of \"%2\"")
                        .arg(attribute.Name, parent.Name));
            int size = 0, scale = 0, length = 0;
            const TFieldType type = GetFieldTypeInfo(desc, size, scale, length);
            const QString name = isArray ? GetArrayElementName(parent, e, objectType)
                                         : attribute.Name;
            TFieldDef *child =
                parent.AddChild(UniqueChildName(FieldDefs(), parent, name), type, size, false,
                                parent.FieldNo + a * elements + e + 1);
            // Read-only passes down from the parent. It must be set before SetPrecision, which may
            // create this child's own children and lets them take the flag from it.
            child->Attributes |= parent.Attributes & faReadonly;
            fieldNo = SetPrecision(*child, desc, length, scale, fieldNo + 1);
        }
    }
    return fieldNo;
}

// The index counts from 0. With element paths on, array PHONES inside object PERSON gives
// "PERSON.PHONES[0]"; otherwise the name is just "0".
QString TMemDataSet::GetArrayElementName(const TFieldDef &def, int index,
                                         const TObjectType &objectType) const
{
    if (!UseArrayElementPaths() || objectType.DataType != dtArray)
        return QString::number(index);
    QString path = def.Name;
    // The climb stops at an enclosing array, because the element below it already bears the path
    // as its name: array B in element "A[0]" gives "A[0].B[1]", with nothing of A added again.
    for (const TFieldDef *parent = def.Parent(); parent && parent->DataType != ftArray;
         parent = parent->Parent())
        path = parent->Name + QLatin1Char('.') + path;
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

void TMemDataSet::CheckFieldCompatibility(TField *field, const TFieldDef &def)
{
    const TFieldType a = field->DataType(), b = def.DataType;
    auto isFloat = [](TFieldType t) { return t == ftFloat || t == ftCurrency; };
    if (isFloat(a) && isFloat(b))
        return;
    if (a == b && (a == ftBCD || a == ftFMTBcd || a == ftSingle))
        return;
    if (int(b) == ftTimeStampOffsetField && (int(a) == ftTimeStampOffsetField || a == ftTimeStampOffset))
        return;
    TDataSet::CheckFieldCompatibility(field, def);
}

TFieldClass TMemDataSet::FieldClassOfType(TFieldType type) const
{
    return GetFieldClassForType(type, 0);
}

TFieldClass TMemDataSet::FieldClassOfDef(const TFieldDef &def) const
{
    if (FIRecordSet && FIRecordSet->Fields().Count() >= def.FieldNo && def.FieldNo > 0)
        return GetFieldClassForType(def.DataType,
                                    FIRecordSet->Fields()[def.FieldNo - 1]->GetDataType());
    return GetFieldClassForType(def.DataType, 0);
}

TFieldClass TMemDataSet::GetFieldClassForType(TFieldType type, quint16 dataType) const
{
    const_cast<TMemDataSet *>(this)->CheckDataSetService();
    return FDataSetService->GetFieldClass(type, dataType);
}

// Descriptors -----------------------------------------------------------------------------------

TFieldDesc *TMemDataSet::GetFieldDescByNo(int fieldNo) const
{
    if (!FIRecordSet || fieldNo <= 0 || fieldNo > FIRecordSet->Fields().Count())
        return nullptr;
    return FIRecordSet->Fields()[fieldNo - 1];
}

// Tries the field's number, then its position, then its name. A numbered field is not looked up by
// name, so a number outside the list gives null, as does a name that no descriptor answers to.
TFieldDesc *TMemDataSet::GetFieldDesc(const TField *field) const
{
    Check(FIRecordSet != nullptr, "FIRecordSet must be setted to this time");
    Check(field != nullptr, "Field cannot be nil");
    Check(field->DataSet() == this, "Wrong DataSet");
    if (field->FieldNo() > 0)
        return GetFieldDescByNo(field->FieldNo());
    const TFieldDescs &descs = FIRecordSet->Fields();
    if (DefaultFields() && Fields().Count() == descs.Count())
        return descs[field->Index()];
    const bool dataField = field->FieldKind == fkData;
    for (const auto &desc : descs) {
        // A field that is not a data field passes over the stored columns, so it cannot be given
        // the descriptor of a column of the same name.
        if (!dataField && desc->FieldDescKind == TFieldDesc::fkData)
            continue;
        if (desc->Name.compare(field->FieldName, Qt::CaseInsensitive) == 0)
            return desc.get();
        if (!dataField && desc->FieldDescKind != TFieldDesc::fkData
            && desc->ActualName.compare(field->FieldName, Qt::CaseInsensitive) == 0)
            return desc.get();
    }
    return nullptr;
}

// Values ----------------------------------------------------------------------------------------

bool TMemDataSet::GetFieldData(TField *field, void *buffer)
{
    // Returns false for a null value as well as for one that cannot be read. A null buffer asks
    // whether there is a value, without copying it.
    char *record = nullptr;
    if (!GetActiveRecBuf(record))
        return false;
    TData &data = *FIRecordSet;
    if (field->FieldNo() >= 1) {
        TFieldDesc *desc = GetFieldDescByNo(field->FieldNo());
        if (!desc)
            return false;
        bool isNull = true;
        data.GetField(desc, record, isNull, true, desc->IsBlob ? nullptr : buffer);
        return !isNull;
    }
    switch (State()) {
    case dsBrowse: case dsEdit: case dsInsert: case dsCalcFields: case dsFilter:
    case dsBlockRead:
        break;
    default:
        return false;
    }
    if (CalcFieldsInRecordSet) {
        TFieldDesc *desc = CalcFieldDesc(field);
        if (!desc)
            return false;
        bool isNull = true;
        data.GetField(desc, record, isNull, true, buffer);
        return !isNull;
    }
    // Here a calculated value lies behind the stored record: one flag byte, then DataSize bytes.
    // With a record size of 40 and an offset of 9, the flag is byte 49 and a four-byte value takes
    // bytes 50 to 53. SetFieldData writes the same layout.
    const char *slot = record + data.RecordSize() + field->Offset();
    if (slot[0] && buffer)
        std::memcpy(buffer, slot + 1, size_t(field->DataSize()));
    return slot[0] != 0;
}

bool TMemDataSet::GetFieldData(int fieldNo, void *buffer)
{
    TField *field = Fields().FieldByNumber(fieldNo);
    if (!field)
        return false;
    if (!buffer)
        return GetFieldData(field, nullptr);
    switch (field->DataType()) {
    case ftSmallint: case ftWord: case ftBCD: {
        // These types are converted from the stored form: a BCD value is kept as 8 bytes but
        // handed out as a TBcd, so the caller's buffer must have room for that. For a null value
        // the conversion gets a null source and leaves the buffer untouched.
        char raw[16] = {};
        const bool present = GetFieldData(field, raw);
        ConvertFieldData(field, present ? raw : nullptr, true, buffer);
        return present;
    }
    default:
        return GetFieldData(field, buffer);
    }
}

bool TMemDataSet::GetFieldData(TField *field, void *buffer, bool nativeFormat)
{
    if (field->DataType() == ftWideString && buffer)
        nativeFormat = true;
    return TDataSet::GetFieldData(field, buffer, nativeFormat);
}

// A null buffer stores null. Stored fields go to the record store, calculated ones to their own
// descriptor or to the slot behind the record. A change event follows unless the state is
// dsCalcFields, dsFilter or dsNewValue.
void TMemDataSet::SetFieldData(TField *field, const void *buffer)
{
    const QString notEditing = QStringLiteral("Dataset not in edit or insert mode");
    switch (State()) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: case dsFilter:
    case dsNewValue: case dsInternalCalc:
        break;
    default:
        DatabaseError(notEditing, Name);
    }
    Check(FIRecordSet != nullptr, "MemDS");
    TData &data = *FIRecordSet;
    char *record = nullptr;
    GetActiveRecBuf(record);
    Check(record != nullptr, "MemDS");
    if (field->FieldNo() >= 1) {
        if (State() == dsCalcFields)
            DatabaseError(notEditing, Name);
        if (field->ReadOnly && State() != dsSetKey && State() != dsFilter && !FSettingDefaults)
            DatabaseError(
                QStringLiteral("Field '%1' cannot be modified").arg(field->DisplayName()), Name);
        // Runs before the write, so a value it rejects by throwing does not reach the record.
        field->Validate(buffer);
        if (field->FieldKind != fkInternalCalc)
            data.PutField(GetFieldDescByNo(field->FieldNo()), record, false, true, buffer);
    } else if (CalcFieldsInRecordSet) {
        TFieldDesc *desc = CalcFieldDesc(field);
        Check(desc != nullptr, "MemDS");
        data.PutField(desc, record, false, true, buffer);
    } else {
        char *slot = record + data.RecordSize() + field->Offset();
        // Storing null clears the flag and leaves the old bytes, which GetFieldData does not read
        // while the flag is 0.
        slot[0] = buffer ? 1 : 0;
        if (buffer)
            std::memcpy(slot + 1, buffer, size_t(field->DataSize()));
    }
    if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

void TMemDataSet::SetFieldDataNative(TField *field, const void *buffer, bool nativeFormat)
{
    if (dynamic_cast<TBCDField *>(field) && field->DataType() != ftWideString) {
        SetFieldData(field, buffer);
        return;
    }
    TDataSet::SetFieldDataNative(field, buffer, nativeFormat);
}

void TMemDataSet::DataConvert(TField *field, const void *source, void *destination,
                              bool toNative)
{
    // A BCD value converted with lost digits is still the converted value, not the raw one.
    if (!ConvertFieldData(field, source, !toNative, destination) && field->DataType() != ftBCD)
        TDataSet::DataConvert(field, source, destination, toNative);
}

// True means that the destination is finished, false that DataConvert is to pass the value on to
// the inherited conversion. For ftBCD false means instead that digits were cut.
bool TMemDataSet::ConvertFieldData(TField *field, const void *source, bool reading,
                                   void *destination)
{
    switch (field->DataType()) {
    case ftString: {
        const auto *text = static_cast<const char *>(source);
        // The scan stops at DataSize, so text without a terminator is not read past its field.
        // With a DataSize of 11, a text of 11 bytes is copied whole and its last byte then becomes
        // the terminator, leaving 10. A null source gives an empty string.
        const size_t length = text ? strnlen(text, size_t(field->DataSize())) : 0;
        std::memcpy(destination, text ? text : "", length);
        static_cast<char *>(destination)[std::min(length, size_t(field->DataSize()) - 1)] = 0;
        return true;
    }
    case ftWideString:
    case ftFixedWideChar: {
        const auto *text = static_cast<const char16_t *>(source);
        // The limit counts characters of two bytes and includes the terminator: a DataSize of 22
        // gives 11, so at most 10 are copied.
        const size_t limit = size_t(field->DataSize()) / 2;
        size_t length = 0;
        if (text)
            while (length + 1 < limit) {
                char16_t c;
                std::memcpy(&c, text + length, 2);
                if (!c)
                    break;
                ++length;
            }
        if (text)
            std::memcpy(destination, text, length * 2);
        const char16_t zero = 0;
        std::memcpy(static_cast<char16_t *>(destination) + length, &zero, 2);
        return true;
    }
    case ftSmallint:
    case ftWord:
        if (source)
            std::memcpy(destination, source, 2);
        if (reading && source) {
            const TFieldDesc *desc = GetFieldDesc(field);
            // A column one byte wide fills just the low byte, and what follows it in the source is
            // not part of the value: in little-endian order a stored 200 followed by a 7 would
            // read as 1992.
            if (desc && desc->Size == 1)
                static_cast<char *>(destination)[1] = 0;
        }
        return true;
    case ftBCD:
        if (!reading) {
            std::memcpy(destination, source, 8);
            return true;
        }
        if (!source)
            return true;
        {
            Currency value;
            std::memcpy(&value.Value, source, 8);
            TBcd bcd = CurrToBcd(value);
            TBcd result{};
            // Digits beyond the field's scale are cut; the answer says whether any was lost.
            const bool exact = NormalizeBcd(bcd, result, 32, std::clamp(field->Size(), 0, 32));
            std::memcpy(destination, &result, sizeof result);
            // For a field of Size 2, 12.3456 has become 12.34 by now and the answer is false.
            return exact;
        }
    case ftDate:
    case ftTime: {
        const TFieldDesc *desc = GetFieldDesc(field);
        // The new 4-byte value is written over the start of the source, so the source must be
        // writable memory despite its const. The case then returns false, and the inherited
        // conversion reads the value from there.
        if (desc && desc->GetDataType() == dtDateTime && reading && source) {
            // The stored date-and-time turned into the date or the time part it stands for.
            double ms;
            std::memcpy(&ms, source, 8);
            const TDateTime value = TDateTimeField::NativeToDateTime(ftDateTime, &ms);
            char native[8] = {};
            TDateTimeField::DateTimeToNative(field->DataType(), value, native);
            std::memcpy(const_cast<void *>(source), native, 4);
        }
        return false;
    }
    default:
        return false;
    }
}

Variant TMemDataSet::ReadStateFieldValue(TDataSetState state, TField *field)
{
    // A record being inserted has no earlier stored values to show.
    if (state == dsOldValue && FInserting)
        return Variant::Null();
    return TDataSet::ReadStateFieldValue(state, field);
}

// BLOBs -----------------------------------------------------------------------------------------

TBlob *TMemDataSet::GetBlobByDesc(const TFieldDesc *desc)
{
    if (!desc->IsBlob)
        DatabaseError(QStringLiteral("Field is not BLOB"), Name);
    char *record = nullptr;
    if (!GetActiveRecBuf(record))
        return nullptr;
    // A record that holds only some of its values brings the others first.
    FIRecordSet->CheckRecordFetched(record, desc);
    return FIRecordSet->GetBlob(desc, record);
}

TBlob *TMemDataSet::GetBlobByField(const TField *field)
{
    if (!field || !Active())
        return nullptr;
    TFieldDesc *desc = GetFieldDesc(field);
    if (!desc)
        return nullptr;
    return GetBlobByDesc(desc);
}

TBlob *TMemDataSet::GetBlobByFieldName(const QString &name)
{
    return GetBlobByDesc(FIRecordSet->FieldByName(name));
}

QByteArray TMemDataSet::GetBlobData(TField *field)
{
    TBlob *blob = GetBlobByField(field);
    return blob ? blob->GetAsBytes() : QByteArray();
}

void TMemDataSet::SetBlobData(TField *field, const QByteArray &data)
{
    if (State() != dsEdit && State() != dsInsert)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"), Name);
    if (field->ReadOnly && !FSettingDefaults)
        DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->DisplayName()),
                      Name);
    TFieldDesc *desc = GetFieldDesc(field);
    Check(desc != nullptr, "MemDS");
    char *record = nullptr;
    GetActiveRecBuf(record);
    TBlob *blob = GetBlobByDesc(desc);
    Check(blob != nullptr && record != nullptr, "MemDS");
    // Comes before SetAsBytes, while the BLOB still holds the content that a cancelled edit has to
    // return to.
    blob->EnableRollback();
    blob->SetAsBytes(data);
    // Empty data is stored as null, so the two cannot be told apart afterwards.
    FIRecordSet->SetNull(desc, record, data.isEmpty());
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

std::unique_ptr<TStream> TMemDataSet::CreateBlobStream(TField *field, TBlobStreamMode mode)
{
    if (!dynamic_cast<TBlobField *>(field))
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return std::make_unique<TBlobStream>(field, mode);
}

bool TMemDataSet::GetBlobIsNull(TField *field)
{
    // A dataset without a current record, or a field without a descriptor, counts as null. The
    // answer comes from the record's null flag, not from the length of the BLOB.
    char *record = nullptr;
    if (!GetActiveRecBuf(record))
        return true;
    TFieldDesc *desc = GetFieldDesc(field);
    return !desc || FIRecordSet->GetNull(desc, record);
}

} // namespace tolvane
