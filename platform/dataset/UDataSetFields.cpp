// The dataset's side of its fields: field classes, creating and binding fields, calculated
// fields, values in states, and raw value conversion.
#include "platform/dataset/UDataSet.h"

#include "platform/UScopeGuard.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace tolvane {

// Fields ----------------------------------------------------------------------------------------

TFieldClass TDataSet::DefaultFieldClass(TFieldType type)
{
    switch (type) {
    case ftString: case ftFixedChar: return &NewField<TStringField>;
    case ftWideString: case ftFixedWideChar: return &NewField<TWideStringField>;
    case ftGuid: return &NewField<TGuidField>;
    case ftSmallint: return &NewField<TSmallintField>;
    case ftShortint: return &NewField<TShortintField>;
    case ftWord: return &NewField<TWordField>;
    case ftByte: return &NewField<TByteField>;
    case ftInteger: return &NewField<TIntegerField>;
    case ftAutoInc: return &NewField<TAutoIncField>;
    case ftLongWord: return &NewField<TLongWordField>;
    case ftLargeint: return &NewField<TLargeintField>;
    case ftFloat: return &NewField<TFloatField>;
    case ftCurrency: return &NewField<TCurrencyField>;
    case ftSingle: return &NewField<TSingleField>;
    case ftExtended: return &NewField<TExtendedField>;
    case ftBCD: return &NewField<TBCDField>;
    case ftFMTBcd: return &NewField<TFMTBCDField>;
    case ftBoolean: return &NewField<TBooleanField>;
    case ftDate: return &NewField<TDateField>;
    case ftTime: return &NewField<TTimeField>;
    case ftDateTime: return &NewField<TDateTimeField>;
    case ftTimeStamp: return &NewField<TSQLTimeStampField>;
    case ftTimeStampOffset: return &NewField<TSQLTimeStampOffsetField>;
    case ftBytes: return &NewField<TBytesField>;
    case ftVarBytes: return &NewField<TVarBytesField>;
    case ftBlob: case ftGraphic: case ftTypedBinary: return &NewField<TBlobField>;
    case ftMemo: case ftFmtMemo: return &NewField<TMemoField>;
    case ftWideMemo: return &NewField<TWideMemoField>;
    case ftVariant: return &NewField<TVariantField>;
    case ftADT: return &NewField<TADTField>;
    case ftArray: return &NewField<TArrayField>;
    default:
        if (int(type) == 99)
            return &NewField<TSQLTimeStampOffsetField>;
        // A null class marks a type without a field class; CreateFieldsOf turns it into an error
        // that names the field.
        return nullptr;
    }
}

TFieldClass TDataSet::FieldClassOfType(TFieldType type) const
{
    return DefaultFieldClass(type);
}

TFieldClass TDataSet::FieldClassOfDef(const TFieldDef &def) const
{
    return FieldClassOfType(def.DataType);
}

// Maps each definition to its full name once, then lets CreateFieldsOf walk the definitions and
// their children. The map is keyed by pointer, so the definitions must not be replaced while the
// fields are being created.
void TDataSet::CreateFields()
{
    // The full names the definitions were listed under: an array element named by its path
    // is found by that path alone.
    std::map<const TFieldDef *, QString> fullNames;
    // FlatList and FlatNames are read below by the same index, which holds only after a rebuild
    // that follows the last change.
    if (FFieldDefs.FlatListStale())
        FFieldDefs.RebuildFlatList();
    for (size_t i = 0; i < FFieldDefs.FlatList().size(); ++i)
        fullNames[FFieldDefs.FlatList()[i]] = FFieldDefs.FlatNames()[i];
    CreateFieldsOf(FFieldDefs, nullptr, fullNames);
}

// Creates one field for each visible definition, parent before children, and calls itself for the
// children of an object field. The parent is null for the top level.
void TDataSet::CreateFieldsOf(const TFieldDefs &defs, TObjectField *parent,
                              const std::map<const TFieldDef *, QString> &fullNames)
{
    for (const auto &def : defs) {
        // Skipping a hidden definition also skips everything below it, since the recursion comes
        // at the end of the loop body.
        if (def->Attributes & faHiddenCol)
            continue;
        const TFieldClass fieldClass = FieldClassOfDef(*def);
        if (!fieldClass)
            DatabaseError(QStringLiteral("Field '%1' is of an unknown type").arg(def->Name),
                          Name);
        std::unique_ptr<TField> created = fieldClass();
        created->FieldName = def->Name;
        created->SetDataType(def->DataType);
        created->FSize = def->Size;
        // A precision of zero means the definition states none, so the value that the field's
        // constructor chose stays.
        if (def->Precision)
            created->Precision = def->Precision;
        created->Required = def->Required;
        created->ReadOnly = (def->Attributes & faReadonly) != 0;
        created->FFieldNo = def->FieldNo;
        if (const auto name = fullNames.find(def.get()); name != fullNames.end())
            created->FFullName = name->second;
        // With ObjectView an object field holds its children; without, every field stands in
        // the dataset's own list and the object field refers to its children there.
        TField *field = ObjectView && parent ? parent->Fields().Add(std::move(created))
                                             : FFields.Add(std::move(created));
        // The dataset's list owns the child here, so the object field may only refer to it; a
        // second owner would delete it twice.
        if (parent && !ObjectView)
            parent->Fields().AddReference(field);
        auto *object = dynamic_cast<TObjectField *>(field);
        // Both conditions are needed: child definitions under a field that is not an object field
        // have no list to go into and produce no fields.
        if (object && def->HasChildDefs())
            CreateFieldsOf(def->ChildDefs(), object, fullNames);
    }
}

void TDataSet::DestroyFields()
{
    FFields.Clear();
}

// Types are compared by family, so that variants of one storage type can stand for each other. A
// TIntegerField accepts an ftAutoInc column because both reduce to ftInteger, while ftString
// against ftWideString raises. In the message "expecting" is the field's own type and "actual"
// that of the definition.
void TDataSet::CheckFieldCompatibility(TField *field, const TFieldDef &def)
{
    auto family = [](TFieldType t) {
        switch (t) {
        case ftFixedChar: return ftString;
        case ftFixedWideChar: return ftWideString;
        case ftAutoInc: return ftInteger;
        case ftFmtMemo: return ftMemo;
        case ftGraphic: case ftTypedBinary: return ftBlob;
        default: return t;
        }
    };
    if (family(field->DataType()) != family(def.DataType))
        DatabaseError(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                          .arg(field->DisplayName(),
                               QString::fromLatin1(FieldTypeName(field->DataType())).mid(2),
                               QString::fromLatin1(FieldTypeName(def.DataType)).mid(2)),
                      Name);
}

// Connects the fields with the current definitions, or with binding false takes their numbers away
// again. The three calculation totals are reset in both cases, so after unbinding GetCalcFields
// returns at once. Every binding lays out the calculated fields afresh, in the order of FieldList.
void TDataSet::BindFields(bool binding)
{
    FCalcFieldsSize = 0;
    FCalcFieldCount = 0;
    FInternalCalcFields = false;
    if (FFieldDefs.FlatListStale())
        FFieldDefs.RebuildFlatList();
    for (TField *field : FieldList()) {
        if (!binding) {
            // Calculated and lookup fields keep their number of -1, as it does not come from a
            // definition.
            if (field->FieldKind == fkData || field->FieldKind == fkInternalCalc)
                field->FFieldNo = 0;
            continue;
        }
        if (field->FieldKind == fkCalculated || field->FieldKind == fkLookup) {
            // These fields have no column: -1 sets them apart, and their values are placed one
            // after another in the calculation area, each taking one byte more than its data. Data
            // sizes of 4 and 8 give offsets 0 and 5 and a total size of 14.
            field->FFieldNo = -1;
            field->FOffset = FCalcFieldsSize;
            FCalcFieldsSize += field->DataSize() + 1;
            ++FCalcFieldCount;
            continue;
        }
        TFieldDef *def = FFieldDefs.FindFlat(field->FullName());
        // An array element named by its path was listed under that path alone.
        if (!def && field->ParentField())
            if (TFieldDef *element = FFieldDefs.FindFlat(field->FieldName);
                element && element->Parent())
                def = element;
        if (!def) {
            // An internally calculated field may do without a definition; it then keeps its number
            // and only makes GetCalcFields run. Any other kind that reaches this point needs a
            // definition and raises.
            if (field->FieldKind == fkInternalCalc) {
                FInternalCalcFields = true;
                continue;
            }
            DatabaseError(QStringLiteral("Field '%1' not found").arg(field->DisplayName()), Name);
        }
        CheckFieldCompatibility(field, *def);
        field->FFieldNo = def->FieldNo;
        if (field->FieldKind == fkInternalCalc)
            FInternalCalcFields = true;
    }
}

// The fields a list owns, each followed by those its object field owns, at any depth.
static void AddOwnedFields(const TFields &fields, std::vector<TField *> &list)
{
    for (const auto &field : fields) {
        // With ObjectView off, an object field's list holds references to fields that the
        // dataset's list owns. Leaving them out makes each field appear once.
        if (!field.get_deleter().Owns)
            continue;
        list.push_back(field.get());
        if (const auto *object = dynamic_cast<const TObjectField *>(field.get()))
            AddOwnedFields(object->Fields(), list);
    }
}

std::vector<TField *> TDataSet::FieldList() const
{
    std::vector<TField *> list;
    AddOwnedFields(FFields, list);
    return list;
}

// Asks the dataset's own list first and falls back to full names at any depth, so a child held by
// an object field is found as "Address.City" in any letter case. Gives null when nothing matches;
// FieldByName is the variant that raises.
TField *TDataSet::FindField(const QString &name) const
{
    if (TField *field = FFields.FindField(name))
        return field;
    // Only the children an object field holds are not in the dataset's own list.
    const bool nested = std::any_of(FFields.begin(), FFields.end(), [](const auto &field) {
        return dynamic_cast<const TObjectField *>(field.get()) != nullptr;
    });
    // Without object fields FieldList would give the same fields again, so the search can end
    // before building it.
    if (!nested)
        return nullptr;
    for (TField *field : FieldList())
        if (field->FullName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *field = FindField(name);
    if (!field)
        DatabaseError(QStringLiteral("Field '%1' not found").arg(name), Name);
    return field;
}

// Rebuilds the definitions from the data fields in the dataset's own list. The old definitions are
// destroyed first, so pointers to them must not be kept. Name, type, size and the required flag
// are carried over; precision and the read-only flag are not.
void TDataSet::InitFieldDefsFromFields()
{
    FFieldDefs.Clear();
    for (const auto &field : FFields)
        if (field->FieldKind == fkData)
            FFieldDefs.Add(field->FieldName, field->DataType(), field->Size(), field->Required);
}

// Resolves a ';'-separated list in the order given. "Id; ;Name" yields two fields, because the
// blank part is empty once trimmed. An unknown name raises, so the result holds no null pointers.
std::vector<TField *> TDataSet::GetFieldList(const QString &fieldNames) const
{
    std::vector<TField *> list;
    for (const QString &name : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            list.push_back(FieldByName(trimmed));
    }
    return list;
}

// One name gives the bare value, while several give an array in the order of the names.
// SetFieldValues accepts the same two shapes.
Variant TDataSet::GetFieldValues(const QString &fieldNames) const
{
    const std::vector<TField *> fields = GetFieldList(fieldNames);
    if (fields.size() == 1)
        return fields[0]->GetAsVariant();
    std::vector<Variant> values;
    for (TField *field : fields)
        values.push_back(field->GetAsVariant());
    return Variant::ArrayOf(values);
}

void TDataSet::SetFieldValues(const QString &fieldNames, const Variant &values)
{
    const std::vector<TField *> fields = GetFieldList(fieldNames);
    if (fields.size() == 1 && !values.IsArray()) {
        fields[0]->SetAsVariant(values);
        return;
    }
    // Elements are counted from the array's own low bound: with a low bound of 1, two fields take
    // elements 1 and 2. A single field given an array comes here too and takes its first element.
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->SetAsVariant(values.GetElement(values.ArrayLowBound() + int(i)));
}

// Fills the lookup fields first and then raises OnCalcFields, so a handler can already read the
// looked-up values. Lookups run in list order, which means that one keyed by another lookup field
// depends on that field standing earlier.
void TDataSet::CalculateFields(char *buffer)
{
    (void)buffer;
    // Lookup fields find their value in the lookup dataset by the key fields' values.
    for (const auto &field : FFields) {
        if (field->FieldKind != fkLookup || !field->LookupDataSet
            || !field->LookupDataSet->Active())
            continue;
        const Variant keys = GetFieldValues(field->KeyFields);
        bool anyNull = false;
        if (keys.IsArray()) {
            for (int i = keys.ArrayLowBound(); i <= keys.ArrayHighBound(); ++i)
                anyNull = anyNull || keys.GetElement(i).IsNull();
        } else {
            anyNull = keys.IsNull();
        }
        // One null among the key values is enough to skip the lookup; the field is then not
        // written at all.
        if (anyNull)
            continue;
        field->SetAsVariant(
            field->LookupDataSet->Lookup(field->LookupKeyFields, keys, field->LookupResultField));
    }
    Notify(OnCalcFields);
}

// Computes the calculated fields of one record into the given buffer. Nothing happens when
// BindFields found no such fields, or when AutoCalcFields is off and the dataset is not already in
// a calculating state.
void TDataSet::GetCalcFields(char *buffer)
{
    if (FCalcFieldCount == 0 && !FInternalCalcFields)
        return;
    if (!AutoCalcFields && FState != dsCalcFields && FState != dsInternalCalc)
        return;
    // The earlier buffer and state are remembered rather than reset to fixed values, so that a
    // call made during another calculation hands the outer one back its own.
    char *previousBuffer = FCalcBuffer;
    const TDataSetState previous = SetTempState(dsCalcFields);
    FCalcBuffer = buffer;
    // Set up before any calculation runs, so the buffer and state return even when an OnCalcFields
    // handler throws.
    TScopeExit restore([&] {
        FCalcBuffer = previousBuffer;
        RestoreState(previous);
    });
    // Clearing must come first, because CalculateFields writes nothing for a lookup with a null
    // key or an inactive lookup dataset.
    ClearCalcFields(buffer);
    CalculateFields(buffer);
}

Variant TDataSet::GetStateFieldValue(TDataSetState state, TField *field)
{
    return ReadStateFieldValue(state, field);
}

// Puts the dataset into the requested state just for this read, for example dsOldValue, and lets
// the field fetch its value as usual. The value is taken before the scope exit restores the former
// state.
Variant TDataSet::ReadStateFieldValue(TDataSetState state, TField *field)
{
    const TDataSetState previous = SetTempState(state);
    TScopeExit restore([&] { RestoreState(previous); });
    return field->GetAsVariant();
}

// The counterpart of ReadStateFieldValue: the field writes while the temporary state holds, and
// the former state returns even if the write throws.
void TDataSet::SetStateFieldValue(TDataSetState state, TField *field, const Variant &value)
{
    const TDataSetState previous = SetTempState(state);
    TScopeExit restore([&] { RestoreState(previous); });
    field->SetAsVariant(value);
}

bool TDataSet::GetFieldData(TField *field, void *buffer, bool nativeFormat)
{
    // With a null buffer there is nothing to convert into, so the call goes straight through.
    if (nativeFormat || !buffer)
        return GetFieldData(field, buffer);
    // Scratch space has at least 8 bytes for the value and 8 spare: a data size of 2 gives 16
    // bytes, one of 20 gives 28.
    std::vector<char> native(size_t(std::max(field->DataSize(), 8)) + 8, 0);
    const bool present = GetFieldData(field, native.data());
    // Without a value the caller's buffer is left untouched, so the result must be checked before
    // the buffer is used.
    if (present)
        DataConvert(field, native.data(), buffer, false);
    return present;
}

// A number that matches no field reads as no value instead of raising.
bool TDataSet::GetFieldData(int fieldNo, void *buffer)
{
    TField *field = FFields.FieldByNumber(fieldNo);
    return field && GetFieldData(field, buffer);
}

void TDataSet::SetFieldDataNative(TField *field, const void *buffer, bool nativeFormat)
{
    if (nativeFormat || !buffer) {
        SetFieldData(field, buffer);
        return;
    }
    std::vector<char> native(size_t(std::max(field->DataSize(), 8)) + 8, 0);
    // Conversion goes into a scratch copy, so the caller's buffer is never altered.
    DataConvert(field, buffer, native.data(), true);
    SetFieldData(field, native.data());
}

// Converts between the caller's form and the native one. Date and time types hold a TDateTime on
// the caller's side, whichever of the three they are; other types have one form and are copied by
// data size in both directions.
void TDataSet::DataConvert(TField *field, const void *source, void *destination, bool toNative)
{
    switch (field->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (toNative) {
            TDateTime value;
            // Copied bytewise because the raw buffer need not be aligned for a TDateTime.
            std::memcpy(&value, source, sizeof value);
            TDateTimeField::DateTimeToNative(field->DataType(), value, destination);
        } else {
            const TDateTime value = TDateTimeField::NativeToDateTime(field->DataType(), source);
            std::memcpy(destination, &value, sizeof value);
        }
        break;
    default:
        std::memcpy(destination, source, size_t(field->DataSize()));
        break;
    }
}

QByteArray TDataSet::GetBlobData(TField *field)
{
    DatabaseError(QStringLiteral("Field '%1' holds no large value").arg(field->DisplayName()),
                  Name);
}

void TDataSet::SetBlobData(TField *field, const QByteArray &)
{
    DatabaseError(QStringLiteral("Field '%1' holds no large value").arg(field->DisplayName()),
                  Name);
}

// Nullness is judged by fetching the value, so an empty value counts as null and the check costs a
// full read.
bool TDataSet::GetBlobIsNull(TField *field)
{
    return GetBlobData(field).isEmpty();
}

} // namespace tolvane
