/*
 * Reads and writes one element of a parameter's DML array with type checking, or passes the call
 * on to the parameter when it holds a single value. The element is the one FIndex names, which
 * TDAParam sets before the accessor is used. The type belongs to the parameter and not to the
 * element, so the first typed write fixes it for the whole array and later typed writes must fit
 * it. Plain elements keep their value in the parameter's variant array. BLOB elements keep a
 * reference to a shared object made when first needed, so replacing or clearing one has to keep
 * the reference count right.
 */
#include "data/access/components/UDAParamValue.h"

#include "data/access/components/UDAParams.h"
#include "data/memory/UBlob.h"

#include <algorithm>

namespace tolvane {

namespace {

[[noreturn]] void RaiseDifferentType()
{
    throw Exception(QStringLiteral("The parameter has different data type"));
}

} // namespace

TFieldType TDAParamValue::GetDataType() const
{
    return FParam.DataType;
}

void TDAParamValue::SetDataType(TFieldType value)
{
    FParam.SetDataType(value);
}

// With a count of 1 the value lives in the parameter's own fields and FValues is no array, so
// Element and PutElement are meant for a count above 1.
bool TDAParamValue::IsArray() const
{
    return FParam.FValueCount > 1;
}

// A compatible type passes without changing the parameter, so an array keeps the type its first
// write gave it. With ftSmallint wanted and a parameter of ftInteger the value is accepted and the
// parameter stays ftInteger; with the two swapped the call raises.
void TDAParamValue::CheckDataType(TFieldType wanted, std::initializer_list<TFieldType> compatible)
{
    const TFieldType type = FParam.DataType;
    if (type == ftUnknown)
        FParam.SetDataType(wanted);
    else if (type != wanted && std::find(compatible.begin(), compatible.end(), type)
                                   == compatible.end())
        RaiseDifferentType();
}

// BLOB types skip the check because text and bytes are written into the BLOB object whatever its
// type. The answer tells the caller to go to the element's object instead of the array slot.
bool TDAParamValue::CheckDataTypeUnlessBlob(TFieldType wanted,
                                            std::initializer_list<TFieldType> compatible)
{
    const bool blob = FParam.IsBlobDataType();
    if (!blob)
        CheckDataType(wanted, compatible);
    return blob;
}

void TDAParamValue::CheckBlobType(TFieldType wanted)
{
    // A single value takes the large value's type from the parameter's own setter. Elements of
    // a DML array have BLOBs only when the parameter is of a BLOB type; any BLOB type will do.
    if (FParam.DataType == ftUnknown)
        FParam.SetDataType(wanted);
    else if (IsArray() && !FParam.IsBlobDataType())
        RaiseDifferentType();
}

Variant TDAParamValue::Element() const
{
    return FParam.FValues.GetElement(FIndex);
}

void TDAParamValue::PutElement(const Variant &value)
{
    FParam.FValues.PutElement(FIndex, value);
}

// GetParamObject makes a missing object, so reading the text or bytes of an untouched BLOB element
// also creates its BLOB. The result is null when the parameter is of no object type, hence callers
// look at the type first.
TBlob *TDAParamValue::ElementBlob()
{
    return TDAParam::AsBlob(GetParamObject());
}

// The check comes first, so a refused type leaves the value as it was. For a single value the
// parameter's own setter then sets the type as well: SetAsSmallInt turns a single ftInteger
// parameter into ftSmallint, while an array stays ftInteger.
template<typename Single>
void TDAParamValue::Store(TFieldType wanted, std::initializer_list<TFieldType> compatible,
                          const Variant &element, Single single)
{
    CheckDataType(wanted, compatible);
    if (IsArray())
        PutElement(element);
    else
        single();
}

void TDAParamValue::SetAsSmallInt(int32_t value)
{
    Store(ftSmallint, {ftWord, ftInteger, ftLargeint, ftLongWord}, Variant(int(value)),
          [&] { FParam.SetAsSmallInt(value); });
}

void TDAParamValue::SetAsInteger(int32_t value)
{
    Store(ftInteger, {ftLargeint, ftLongWord}, Variant(int(value)),
          [&] { FParam.SetAsInteger(value); });
}

void TDAParamValue::SetAsWord(int32_t value)
{
    Store(ftWord, {ftSmallint, ftInteger, ftLargeint, ftLongWord}, Variant(int(value)),
          [&] { FParam.SetAsWord(value); });
}

void TDAParamValue::SetAsLargeInt(int64_t value)
{
    Store(ftLargeint, {ftLongWord}, Variant(static_cast<long long>(value)),
          [&] { FParam.SetAsLargeInt(value); });
}

// StoreTyped gives a single value the same steps as the parameter's named setters: back to one
// value, set the type, store.
void TDAParamValue::SetAsLongWord(uint32_t value)
{
    Store(ftLongWord, {ftLargeint}, Variant(static_cast<unsigned>(value)),
          [&] { FParam.StoreTyped(ftLongWord, Variant(static_cast<unsigned>(value))); });
}

void TDAParamValue::SetAsShortInt(int32_t value)
{
    Store(ftShortint, {ftByte, ftWord, ftInteger, ftLargeint, ftLongWord}, Variant(int(value)),
          [&] { FParam.SetAsShortInt(value); });
}

void TDAParamValue::SetAsByte(int32_t value)
{
    Store(ftByte, {ftShortint, ftWord, ftInteger, ftLargeint, ftLongWord}, Variant(int(value)),
          [&] { FParam.SetAsByte(value); });
}

// No other type is taken, not even ftCurrency, though both setters receive a Currency.
// FieldTypeOfVarType answers ftBCD for a currency variant, so an untyped parameter filled with one
// through SetValue refuses a later SetAsCurrency.
void TDAParamValue::SetAsBCD(Currency value)
{
    Store(ftBCD, {}, Variant(value), [&] { FParam.StoreTyped(ftBCD, Variant(value)); });
}

void TDAParamValue::SetAsFMTBCD(const TBcd & value)
{
    Store(ftFMTBcd, {}, Variant(value), [&] { FParam.StoreTyped(ftFMTBcd, Variant(value)); });
}

void TDAParamValue::SetAsSQLTimeStamp(const TSQLTimeStamp & value)
{
    Store(ftTimeStamp, {}, Variant(value), [&] { FParam.SetAsSQLTimeStamp(value); });
}

void TDAParamValue::SetAsBoolean(bool value)
{
    Store(ftBoolean, {}, Variant(value), [&] { FParam.StoreTyped(ftBoolean, Variant(value)); });
}

void TDAParamValue::SetAsCurrency(Currency value)
{
    Store(ftCurrency, {}, Variant(value), [&] { FParam.StoreTyped(ftCurrency, Variant(value)); });
}

// The three date types accept each other because the element is the same date-time variant in
// each. The parameter's type decides later which part the text getters show.
void TDAParamValue::SetAsDate(TDateTime value)
{
    Store(ftDate, {ftTime, ftDateTime}, Variant::FromDateTime(value),
          [&] { FParam.StoreTyped(ftDate, Variant::FromDateTime(value)); });
}

void TDAParamValue::SetAsTime(TDateTime value)
{
    Store(ftTime, {ftDate, ftDateTime}, Variant::FromDateTime(value),
          [&] { FParam.StoreTyped(ftTime, Variant::FromDateTime(value)); });
}

void TDAParamValue::SetAsDateTime(TDateTime value)
{
    Store(ftDateTime, {ftDate, ftTime}, Variant::FromDateTime(value),
          [&] { FParam.StoreTyped(ftDateTime, Variant::FromDateTime(value)); });
}

void TDAParamValue::SetAsSQLTimeStampOffset(const TSQLTimeStampOffset & value)
{
    Store(ftTimeStampOffset, {}, Variant(value),
          [&] { FParam.StoreTyped(ftTimeStampOffset, Variant(value)); });
}

// A parameter of ftFloat takes this value, but not the other way round: SetAsFloat lists no
// compatible type, so one of ftSingle refuses it.
void TDAParamValue::SetAsSingle(double value)
{
    Store(ftSingle, {ftFloat}, Variant(value),
          [&] { FParam.StoreTyped(ftSingle, Variant(value)); });
}

void TDAParamValue::SetAsFloat(double value)
{
    Store(ftFloat, {}, Variant(value), [&] { FParam.SetAsFloat(value); });
}

void TDAParamValue::SetAsAnsiString(const QByteArray &value)
{
    // The answer matters for an array only, as the parameter's own setter finds out by itself
    // whether it has to write into a BLOB.
    const bool blob = CheckDataTypeUnlessBlob(ftString, {ftFixedChar});
    if (!IsArray())
        FParam.SetAsAnsiString(value);
    else if (blob)
        ElementBlob()->SetAsAnsiString(value);
    else
        PutElement(Variant(value));
}

void TDAParamValue::SetAsWideString(const QString &value)
{
    const bool blob = CheckDataTypeUnlessBlob(ftWideString, {ftFixedWideChar});
    if (!IsArray())
        FParam.SetAsWideString(value);
    else if (blob)
        ElementBlob()->SetAsWideString(value);
    else
        PutElement(Variant::FromOleStr(value));
}

void TDAParamValue::SetAsString(const QString &value)
{
    if (!FParam.IsBlobDataType()) {
        CheckDataType(ftString, {ftFixedChar, ftWideString, ftFixedWideChar});
        // SetAsWideString refuses ftString and ftFixedChar, so a narrow parameter is turned into
        // ftWideString before that call. In an array this changes the type for all elements and
        // leaves those already stored as they are.
        if (FParam.DataType != ftWideString && FParam.DataType != ftFixedWideChar)
            FParam.SetDataType(ftWideString);
    }
    SetAsWideString(value);
}

// An untyped parameter becomes ftBytes here and its own setter keeps that type; called directly on
// an untyped parameter, that setter would choose ftVarBytes.
void TDAParamValue::SetAsBytes(const QByteArray &value)
{
    const bool blob = CheckDataTypeUnlessBlob(ftBytes, {ftVarBytes});
    if (!IsArray())
        FParam.SetAsBytes(value);
    else if (blob)
        ElementBlob()->SetAsBytes(value);
    else
        PutElement(Variant::FromBytes(value));
}

void TDAParamValue::SetAsMemo(const QString &value)
{
    CheckBlobType(ftMemo);
    if (!IsArray())
        FParam.SetAsMemo(value);
    else
        ElementBlob()->SetAsWideString(value);
}

void TDAParamValue::SetAsBlob(const QByteArray &value)
{
    CheckBlobType(ftBlob);
    if (!IsArray())
        FParam.SetAsBlob(value);
    else
        ElementBlob()->SetAsBytes(value);
}

TBlob *TDAParamValue::GetAsBlobRef()
{
    CheckBlobType(ftBlob);
    return IsArray() ? ElementBlob() : FParam.GetAsBlobRef();
}

// SetParamObject takes a reference of its own on both roads, so the caller still holds the one it
// came with.
void TDAParamValue::SetAsBlobRef(TBlob *blob)
{
    CheckBlobType(ftBlob);
    if (IsArray())
        SetParamObject(blob);
    else
        FParam.SetAsBlobRef(blob);
}

int32_t TDAParamValue::GetAsInteger()
{
    return IsArray() ? Element().AsInteger() : FParam.GetAsInteger();
}

int64_t TDAParamValue::GetAsLargeInt()
{
    return IsArray() ? Element().AsInt64() : FParam.GetAsLargeInt();
}

// The value goes through 64 bits because the upper half of the range, such as 4294967295, does not
// fit a signed 32-bit integer.
uint32_t TDAParamValue::GetAsLongWord()
{
    return static_cast<uint32_t>(IsArray() ? Element().AsInt64() : FParam.AsLargeInt());
}

bool TDAParamValue::GetAsBoolean()
{
    return IsArray() ? Element().AsBoolean() : FParam.AsBoolean();
}

Currency TDAParamValue::GetAsBCD()
{
    return GetAsCurrency();
}

Currency TDAParamValue::GetAsCurrency()
{
    if (!IsArray())
        return FParam.AsCurrency();
    // The null test comes before the conversion, so an empty or null element reads as zero.
    return GetIsNull() ? Currency{} : Element().AsCurrency();
}

TBcd TDAParamValue::GetAsFMTBCD()
{
    // GetIsNull answers for the element as well as for a single value, so one test covers both
    // roads below.
    if (GetIsNull())
        return TBcd{};
    return IsArray() ? Element().AsBcd() : FParam.Value().AsBcd();
}

TSQLTimeStamp TDAParamValue::GetAsSQLTimeStamp()
{
    if (!IsArray())
        return FParam.GetAsSQLTimeStamp();
    return GetIsNull() ? TSQLTimeStamp{} : Element().AsSQLTimeStamp();
}

TSQLTimeStampOffset TDAParamValue::GetAsSQLTimeStampOffset()
{
    if (GetIsNull())
        return TSQLTimeStampOffset{};
    return IsArray() ? Element().AsSQLTimeStampOffset() : FParam.Value().AsSQLTimeStampOffset();
}

TDateTime TDAParamValue::GetAsDateTime()
{
    if (!IsArray())
        return FParam.AsDateTime();
    return GetIsNull() ? 0 : Element().AsDateTime();
}

double TDAParamValue::GetAsSingle()
{
    return GetAsFloat();
}

double TDAParamValue::GetAsFloat()
{
    if (!IsArray())
        return FParam.GetAsFloat();
    return GetIsNull() ? 0 : Element().AsDouble();
}

QString TDAParamValue::GetAsString()
{
    return GetAsWideString();
}

QByteArray TDAParamValue::GetAsAnsiString()
{
    if (!IsArray())
        return FParam.GetAsAnsiString();
    if (FParam.IsBlobDataType())
        return ElementBlob()->GetAsAnsiString();
    const Variant value = Element();
    if (value.IsNull() || value.IsEmpty())
        return {};
    // The text follows the parameter's type and not the variant: one stored date-time reads as a
    // date under ftDate and as a time under ftTime.
    if (TDAParam::IsDateType(FParam.DataType))
        return TDAParam::DateText(FParam.DataType, value).toUtf8();
    return value.AsAnsiString();
}

QString TDAParamValue::GetAsWideString()
{
    if (!IsArray())
        return FParam.GetAsWideString();
    if (FParam.IsBlobDataType())
        return ElementBlob()->GetAsWideString();
    const Variant value = Element();
    if (value.IsNull() || value.IsEmpty())
        return {};
    if (TDAParam::IsDateType(FParam.DataType))
        return TDAParam::DateText(FParam.DataType, value);
    return value.AsString();
}

// Unlike the text getters, this one runs the type check. An untyped parameter becomes ftBytes by
// being read, and a type other than ftBytes, ftVarBytes or a BLOB type raises.
QByteArray TDAParamValue::GetAsBytes()
{
    const bool blob = CheckDataTypeUnlessBlob(ftBytes, {ftVarBytes});
    if (!IsArray())
        return FParam.GetAsBytes();
    if (blob)
        return ElementBlob()->GetAsBytes();
    const Variant value = Element();
    if (value.IsNull() || value.IsEmpty())
        return {};
    return value.IsByteArray() ? value.Bytes() : value.AsAnsiString();
}

Variant TDAParamValue::GetValue()
{
    if (!IsArray())
        return FParam.GetValue();
    // The object is taken straight from the slot and not through ElementBlob, so asking an element
    // without a BLOB for its value answers Null and makes no object.
    if (FParam.IsBlobDataType()) {
        TBlob *blob = TDAParam::AsBlob(TSharedObject::FromVariant(Element()));
        return !blob || blob->IsNull() ? Variant::Null() : Variant(blob->GetAsWideString());
    }
    return Element();
}

void TDAParamValue::SetValue(const Variant &value)
{
    // Leaving before a type is chosen means that nulls at the front of an array do not fix its
    // type; the first element with a value does.
    if (value.IsEmpty() || value.IsNull()) {
        SetIsNull(true);
        return;
    }
    // A kind without a matching field type leaves ftUnknown, and the value is then stored as text,
    // which makes the parameter ftWideString.
    if (FParam.DataType == ftUnknown)
        FParam.SetDataType(FieldTypeOfVarType(value.VarType()));
    switch (FParam.DataType) {
    case ftUnknown: SetAsString(value.AsString()); break;
    case ftString: case ftFixedChar: SetAsAnsiString(value.AsAnsiString()); break;
    case ftSmallint: SetAsSmallInt(value.AsInteger()); break;
    case ftInteger: SetAsInteger(value.AsInteger()); break;
    case ftWord: SetAsWord(value.AsInteger()); break;
    case ftShortint: SetAsShortInt(value.AsInteger()); break;
    case ftByte: SetAsByte(value.AsInteger()); break;
    case ftBoolean: SetAsBoolean(value.AsBoolean()); break;
    case ftFloat: SetAsFloat(value.AsDouble()); break;
    case ftCurrency: SetAsCurrency(value.AsCurrency()); break;
    case ftBCD: SetAsBCD(value.AsCurrency()); break;
    case ftDate: SetAsDate(value.AsDateTime()); break;
    case ftTime: SetAsTime(value.AsDateTime()); break;
    case ftDateTime: SetAsDateTime(value.AsDateTime()); break;
    case ftBytes: case ftVarBytes:
        SetAsBytes(value.IsByteArray() ? value.Bytes() : value.AsAnsiString());
        break;
    case ftBlob: case ftOraBlob:
        // A variant by reference carries a shared object. The element takes its own reference to
        // that object instead of copying the content.
        if (value.IsByRef())
            SetParamObject(TSharedObject::FromVariant(value));
        else if (value.IsByteArray())
            SetAsBytes(value.Bytes());
        else
            SetAsWideString(value.AsString());
        break;
    case ftMemo: case ftOraClob: case ftWideMemo:
        if (value.IsByRef())
            SetParamObject(TSharedObject::FromVariant(value));
        else
            SetAsMemo(value.AsString());
        break;
    case ftWideString: case ftFixedWideChar: SetAsWideString(value.AsString()); break;
    case ftLargeint: SetAsLargeInt(value.AsInt64()); break;
    case ftLongWord: SetAsLongWord(static_cast<uint32_t>(value.AsInt64())); break;
    case ftTimeStamp: SetAsSQLTimeStamp(value.AsSQLTimeStamp()); break;
    case ftFMTBcd: SetAsFMTBCD(value.AsBcd()); break;
    case ftTimeStampOffset: SetAsSQLTimeStampOffset(value.AsSQLTimeStampOffset()); break;
    case ftSingle: SetAsSingle(value.AsDouble()); break;
    default:
        if (IsArray())
            PutElement(value);
        else
            FParam.SetValue(value);
    }
}

bool TDAParamValue::GetIsNull()
{
    if (!IsArray())
        return FParam.GetIsNull();
    const Variant value = Element();
    // A missing object counts as null and is not created by the question. An object that is no
    // BLOB has no null state here, so its presence alone means not null.
    if (FParam.IsObjectDataType()) {
        TSharedObject *object = TSharedObject::FromVariant(value);
        if (!object)
            return true;
        TBlob *blob = FParam.IsBlobDataType() ? TDAParam::AsBlob(object) : nullptr;
        return blob && blob->IsNull();
    }
    return value.IsEmpty() || value.IsNull();
}

void TDAParamValue::SetIsNull(bool value)
{
    if (!IsArray()) {
        FParam.SetIsNull(value);
        return;
    }
    // An element cannot become non-null without a value, so false changes nothing here. On a
    // single value the parameter stores an empty text instead.
    if (!value)
        return;
    // A BLOB is emptied but kept, so a pointer handed out by GetAsBlobRef still reaches this
    // element afterwards.
    if (FParam.IsBlobDataType())
        ElementBlob()->Clear();
    else if (FParam.IsObjectDataType())
        FreeObject();
    else
        PutElement(Variant());
}

// The old object is released first, since overwriting the slot would lose the reference the
// element holds. The new object's first reference passes to the element, so no AddRef follows.
// When the type has no object, the element stays Null.
void TDAParamValue::CreateObject()
{
    FreeObject();
    if (TSharedObject *object = FParam.CreateObject())
        PutElement(object->ToVariant());
}

// The slot is set to Null after the release so that a later FreeValues does not release the same
// object again.
void TDAParamValue::FreeObject()
{
    ReleaseShared(TSharedObject::FromVariant(Element()));
    PutElement(Variant::Null());
}

TSharedObject *TDAParamValue::GetParamObject()
{
    if (!IsArray())
        return FParam.GetParamObject();
    if (!FParam.IsObjectDataType())
        return nullptr;
    TSharedObject *object = TSharedObject::FromVariant(Element());
    // Elements added by SetValueCount hold no object until they are touched, so it is made on
    // first access and then read back from the slot.
    if (!object) {
        CreateObject();
        object = TSharedObject::FromVariant(Element());
    }
    return object;
}

void TDAParamValue::SetParamObject(TSharedObject *object)
{
    if (!IsArray()) {
        FParam.SetParamObject(object);
        return;
    }
    TSharedObject *old = TSharedObject::FromVariant(Element());
    // Putting back the object already held must not touch the count: releasing it first could
    // destroy it before AddRef runs.
    if (old == object)
        return;
    ReleaseShared(old);
    if (object) {
        object->AddRef();
        PutElement(object->ToVariant());
    } else {
        PutElement(Variant::Null());
    }
}

} // namespace tolvane
