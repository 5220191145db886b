/*
 * Keeps a parameter's value in one of three places and moves it between them: the base class's
 * variant for a plain single value, FParamObject for a single BLOB, and FValues with FValueCount
 * above 1 for a DML array. The typed getters refuse an array, while the setters fold it back to
 * one value first. An object pointer held in one of these places stands for one reference, so
 * releases must run while the type and count still describe the old state. The parameter list
 * makes the items, spreads a new count over them, and stores and reloads them as pairs of name and
 * value.
 */
#include "data/access/components/UDAParams.h"

#include "data/access/components/UDADataSet.h"
#include "data/access/provider/UDlCommand.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/access/provider/USQLInfo.h"
#include "data/memory/UBlob.h"
#include "data/memory/UDlAssert.h"
#include "platform/UDateTime.h"
#include "platform/UException.h"
#include "platform/UStreamPersist.h"
#include "platform/dataset/UFields.h"

#include <QBuffer>
#include <QIODevice>
#include <algorithm>

namespace tolvane {

// Kinds without an entry, such as Null or an array, give ftUnknown, which callers take as no type
// decided. Currency becomes ftBCD and not ftCurrency.
TFieldType FieldTypeOfVarType(TVarType type)
{
    switch (type) {
    case varSmallint: return ftSmallint;
    case varInteger: return ftInteger;
    case varSingle: return ftSingle;
    case varDouble: return ftFloat;
    case varCurrency: return ftBCD;
    case varDate: return ftDateTime;
    case varOleStr: case varUString: return ftWideString;
    case varBoolean: return ftBoolean;
    case varShortInt: return ftShortint;
    case varByte: return ftByte;
    case varWord: return ftWord;
    case varLongWord: return ftLongWord;
    case varInt64: return ftLargeint;
    case varString: return ftString;
    case varSQLTimeStamp: return ftTimeStamp;
    case varSQLTimeStampOffset: return ftTimeStampOffset;
    case varFMTBcd: return ftFMTBcd;
    default: return ftUnknown;
    }
}

// TDAParam ---------------------------------------------------------------------------------------

bool TDAParam::IsDateType(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime;
}

QString TDAParam::DateText(TFieldType type, const Variant &value)
{
    const TDateTime dateTime = value.AsDateTime();
    switch (type) {
    case ftDate: return DateToStr(dateTime);
    case ftTime: return TimeToStr(dateTime);
    default: return DateTimeToStr(dateTime);
    }
}

// Answers null for a null pointer as well as for a shared object of another class, so one test of
// the result covers both.
TBlob *TDAParam::AsBlob(TSharedObject *object)
{
    return dynamic_cast<TBlob *>(object);
}

TDAParam::TDAParam(TParams *collection, QString name, TParamType paramType)
    : TParam(collection, std::move(name), paramType)
{
    // Being bound from the start lets StoredValues write a Value even for a parameter nothing was
    // assigned to.
    Bound = true;
}

// An array's objects are referenced from FValues and a single value's from FParamObject, so both
// places have to be let go.
TDAParam::~TDAParam()
{
    FreeValues();
    ReleaseShared(FParamObject);
}

bool TDAParam::IsObjectDataType(TFieldType type) const
{
    return IsBlobDataType(type);
}

// The range test relies on the order of the enumeration; ftWideMemo lies outside the range and is
// named separately.
bool TDAParam::IsBlobDataType(TFieldType type) const
{
    return (type >= ftBlob && type <= ftFmtMemo) || type == ftWideMemo;
}

// Everything is released before DataType changes, because FreeValues and IsObjectDataType() decide
// by the present type. With the new type already set, the objects of a BLOB array that becomes
// ftInteger would keep their references. The new object is made afterwards, as CreateObject reads
// the new type.
void TDAParam::SetDataType(TFieldType value)
{
    if (value == DataType)
        return;
    if (FValueCount > 1) {
        // A type the list does not allow raises here, before anything of the old value is given
        // up.
        CheckArrayType(value);
        if (IsObjectDataType())
            FreeValues();
    }
    if (IsObjectDataType())
        FreeObject();
    DataType = value;
    SubDataType = 0;
    // An array gets no FParamObject; its elements make their objects one by one when they are
    // touched.
    if (IsObjectDataType(value) && FValueCount == 1)
        FParamObject = CreateObject();
}

TSharedObject *TDAParam::CreateObject()
{
    if (IsBlobDataType())
        return new TBlob(IsBlobUnicode());
    return nullptr;
}

// The object is made on demand, and a value the base class already holds is carried over into it.
// FParamObject has to be set before SetValue runs, since that call comes back here through Blob()
// and would otherwise make objects without end.
TSharedObject *TDAParam::GetParamObject()
{
    if (!FParamObject && IsObjectDataType()) {
        FParamObject = CreateObject();
        const Variant current = TParam::Value();
        if (FParamObject && !current.IsEmpty() && !current.IsNull())
            SetValue(current);
    }
    return FParamObject;
}

void TDAParam::SetParamObject(TSharedObject *object)
{
    // Assigning the object already held must leave the count alone, because the release below
    // could destroy it.
    if (object == FParamObject)
        return;
    ReleaseShared(FParamObject);
    FParamObject = object;
    if (object)
        object->AddRef();
    const TFieldType type = DataType; // the marker text must not decide the type
    TParam::SetValue(Variant(QStringLiteral("Object")));
    DataType = type;
}

void TDAParam::FreeObject()
{
    ReleaseShared(FParamObject);
    FParamObject = nullptr;
}

TSharedObject *TDAParam::GetNativeParamObject()
{
    // A cursor or a server object is no BLOB: its own object goes.
    if (IsObjectDataType() && !IsBlobDataType())
        return ConvertParamObject(GetParamObject());
    return ConvertParamObject(GetAsBlobRef());
}

// Meant for a parameter of a BLOB type, whose object is made if missing. The assertion is compiled
// out of release builds, so callers test the type first.
TBlob *TDAParam::Blob()
{
    TBlob *blob = AsBlob(GetParamObject());
    Q_ASSERT(blob);
    return blob;
}

void TDAParam::CheckSingleValue() const
{
    if (FValueCount > 1)
        throw Exception(QStringLiteral("Can not access a DML array as a single value"));
}

// Goes through SetValueCount, so element 0 survives as the single value and the objects of the
// other elements are released.
void TDAParam::ResetToSingleValue()
{
    if (FValueCount > 1)
        SetValueCount(1);
}

// The array has to be folded first: on an array, SetDataType would test the new type against the
// types allowed for arrays and could raise for a value that is to be single anyway.
void TDAParam::StoreTyped(TFieldType type, const Variant &value)
{
    ResetToSingleValue();
    SetDataType(type);
    TParam::SetValue(value);
}

QString TDAParam::GetAsString()
{
    return GetAsWideString();
}

// Narrow types keep their type and get the text as UTF-8 bytes; for other types the wide setter
// decides.
void TDAParam::SetAsString(const QString &value)
{
    if (DataType == ftString || DataType == ftFixedChar)
        SetAsAnsiString(value.toUtf8());
    else
        SetAsWideString(value);
}

QByteArray TDAParam::GetAsAnsiString()
{
    CheckSingleValue();
    if (GetIsNull())
        return {};
    if (IsBlobDataType())
        return Blob()->GetAsAnsiString();
    if (IsDateType(DataType))
        return DateText(DataType, Value()).toUtf8();
    return Value().AsAnsiString();
}

void TDAParam::SetAsAnsiString(const QByteArray &value)
{
    ResetToSingleValue();
    if (IsBlobDataType()) {
        Blob()->SetAsAnsiString(value);
        // A wide parameter stays wide: the bytes are read as UTF-8 and stored as text instead of
        // turning the type into ftString.
        Bound = true;
    } else if (DataType == ftWideString || DataType == ftFixedWideChar) {
        SetAsWideString(QString::fromUtf8(value));
    } else {
        StoreTyped(DataType == ftFixedChar ? ftFixedChar : ftString, Variant(value));
    }
}

QString TDAParam::GetAsWideString()
{
    CheckSingleValue();
    if (GetIsNull())
        return {};
    if (IsBlobDataType())
        return Blob()->GetAsWideString();
    if (IsDateType(DataType))
        return DateText(DataType, Value());
    return Value().AsString();
}

void TDAParam::SetAsWideString(const QString &value)
{
    ResetToSingleValue();
    if (IsBlobDataType()) {
        Blob()->SetAsWideString(value);
        // The text went into the object and not through StoreTyped, so Bound has to be set here.
        Bound = true;
        return;
    }
    // Fixed length outlasts the change to wide text: ftFixedChar becomes ftFixedWideChar, while
    // ftString or ftInteger becomes ftWideString.
    const bool fixed = DataType == ftFixedChar || DataType == ftFixedWideChar;
    StoreTyped(fixed ? ftFixedWideChar : ftWideString, Variant(value));
}

QByteArray TDAParam::GetAsBytes()
{
    CheckSingleValue();
    if (IsBlobDataType())
        return Blob()->GetAsBytes();
    const Variant &value = Value();
    if (value.IsNull() || value.IsEmpty())
        return {};
    // A value that is no byte array is answered as the bytes of its narrow text.
    return value.IsByteArray() ? value.Bytes() : value.AsAnsiString();
}

void TDAParam::SetAsBytes(const QByteArray &value)
{
    ResetToSingleValue();
    if (IsBlobDataType()) {
        Blob()->SetAsBytes(value);
        Bound = true;
    } else {
        // A type already chosen is kept, so an ftBytes parameter does not turn into ftVarBytes.
        StoreTyped(DataType == ftUnknown ? ftVarBytes : DataType, Variant::FromBytes(value));
    }
}

int32_t TDAParam::GetAsInteger()
{
    CheckSingleValue();
    return AsInteger();
}

void TDAParam::SetAsInteger(int32_t value)
{
    StoreTyped(ftInteger, Variant(int(value)));
}

void TDAParam::SetAsSmallInt(int32_t value)
{
    StoreTyped(ftSmallint, Variant(int(value)));
}

void TDAParam::SetAsWord(int32_t value)
{
    StoreTyped(ftWord, Variant(int(value)));
}

void TDAParam::SetAsShortInt(int32_t value)
{
    StoreTyped(ftShortint, Variant(int(value)));
}

void TDAParam::SetAsByte(int32_t value)
{
    StoreTyped(ftByte, Variant(int(value)));
}

double TDAParam::GetAsFloat()
{
    CheckSingleValue();
    return AsFloat();
}

void TDAParam::SetAsFloat(double value)
{
    StoreTyped(ftFloat, Variant(value));
}

int64_t TDAParam::GetAsLargeInt()
{
    CheckSingleValue();
    return AsLargeInt();
}

void TDAParam::SetAsLargeInt(int64_t value)
{
    StoreTyped(ftLargeint, Variant(static_cast<long long>(value)));
}

TSQLTimeStamp TDAParam::GetAsSQLTimeStamp()
{
    CheckSingleValue();
    return IsNull() ? TSQLTimeStamp{} : Value().AsSQLTimeStamp();
}

void TDAParam::SetAsSQLTimeStamp(const TSQLTimeStamp &value)
{
    StoreTyped(ftTimeStamp, Variant(value));
}

void TDAParam::SetAsBlob(const QByteArray &value)
{
    ResetToSingleValue();
    // Coming from another type, this drops the old object and makes a new one. A parameter that is
    // already ftBlob writes into its present object, which another parameter may share after
    // Assign.
    SetDataType(ftBlob);
    Blob()->SetAsBytes(value);
    Bound = true;
}

void TDAParam::SetAsMemo(const QString &value)
{
    ResetToSingleValue();
    SetDataType(ftMemo);
    Blob()->SetAsWideString(value);
    Bound = true;
}

// Asking an untyped parameter for its BLOB makes it ftBlob; one of another non-BLOB type answers
// null. The pointer comes without a reference of its own, so a caller that keeps it beyond the
// parameter's hold needs AddRef.
TBlob *TDAParam::GetAsBlobRef()
{
    CheckSingleValue();
    if (DataType == ftUnknown)
        SetDataType(ftBlob);
    return IsBlobDataType() ? Blob() : nullptr;
}

TBlob *TDAParam::GetAsMemoRef()
{
    CheckSingleValue();
    if (DataType == ftUnknown)
        SetDataType(ftMemo);
    return IsBlobDataType() ? Blob() : nullptr;
}

void TDAParam::SetAsBlobRef(TBlob *blob)
{
    ResetToSingleValue();
    DataType = ftBlob; // the given BLOB replaces the object; none is made for the type change
    SetParamObject(blob);
}

void TDAParam::SetAsMemoRef(TBlob *blob)
{
    ResetToSingleValue();
    // The given object decides between wide and narrow memo; a null pointer gives ftMemo.
    DataType = blob && blob->IsUnicode() ? ftWideMemo : ftMemo;
    SetParamObject(blob);
}

void TDAParam::SetText(const QString &value)
{
    ResetToSingleValue();
    if (IsBlobDataType()) {
        Blob()->SetAsWideString(value);
        Bound = true;
    } else {
        TParam::SetValue(Variant(value));
    }
}

// An array is not null as a whole, even when its elements are; TDAParamValue answers for one
// element.
bool TDAParam::GetIsNull()
{
    if (FValueCount > 1)
        return false;
    if (IsBlobDataType())
        return Blob()->IsNull();
    return IsNull();
}

// For an array, false changes nothing and true folds it to one value, which is then cleared. For a
// single value, false stores an empty text in place of whatever was there.
void TDAParam::SetIsNull(bool value)
{
    if (FValueCount > 1) {
        if (!value)
            return;
        SetValueCount(1);
    }
    if (IsBlobDataType()) {
        if (value)
            Blob()->Clear();
        else
            Blob()->SetAsWideString(QString());
        Bound = true;
    } else {
        TParam::SetValue(value ? Variant::Null() : Variant(QString()));
    }
}

Variant TDAParam::GetValue()
{
    if (FValueCount > 1)
        return FValues;
    if (IsBlobDataType()) {
        // A NULL BLOB stays NULL: an empty text would turn it into a value when copied.
        TBlob *blob = Blob();
        return blob->IsNull() ? Variant::Null() : Variant(blob->GetAsWideString());
    }
    return Value();
}

// Takes one of three roads: a reference to the parameter's own array only marks it bound, a plain
// value is stored as a single value, and an array fills the elements one by one. A byte array
// counts as one value and not as an array of numbers.
void TDAParam::SetValue(const Variant &value)
{
    if (value.VarType() == (varByRef | varVariant)) {
        // A reference to this parameter's own array is what GetValue of a DML array answers.
        const Variant target = value.Dereference();
        if (target.IsArray() && !target.IsByteArray()) {
            // A reference to a foreign array is refused, as this road copies nothing.
            if (value.Reference() != &FValues)
                throw EAssertionFailed(QStringLiteral("Assertion failure (DBAccess)"));
            Bound = true;
            return;
        }
    }
    if (!value.IsArray() || value.IsByteArray()) {
        ResetToSingleValue();
        if (IsBlobDataType()) {
            if (value.IsNull())
                Blob()->Clear();
            else if (value.IsByteArray())
                Blob()->SetAsBytes(value.Bytes());
            else
                Blob()->SetAsWideString(value.AsString());
        } else {
            TParam::SetValue(value);
        }
    } else {
        // The source may start at any bound, while the elements here count from 0: bounds 1 to 3
        // give count 3, and source elements 1, 2 and 3 go to 0, 1 and 2.
        const int low = value.ArrayLowBound();
        const int count = value.ArrayHighBound() - low + 1;
        SetValueCount(count);
        SetDataType(ftUnknown); // the elements' own kinds decide the type
        TDAParamValue element(*this);
        for (int i = 0; i < count; ++i) {
            element.FIndex = i;
            // The first element with a value fixes the type and later ones are converted to it:
            // from Null, the integer 5 and the text 7 the parameter becomes ftInteger and the text
            // is stored as a number.
            element.SetValue(value.GetElement(low + i));
        }
    }
    Bound = true;
}

// Moves the value between the single form and the array form, or resizes the array. Element 0
// keeps the single value in both directions, and a count below 1 is taken as 1.
void TDAParam::SetValueCount(int count)
{
    count = std::max(count, 1);
    if (count == FValueCount)
        return;
    if (count > 1) {
        CheckArrayType(DataType);
        if (FValueCount == 1) {
            // A BLOB moves into element 0 as it is: through text, bytes that are no text would
            // change.
            TSharedObject *blob = IsBlobDataType() ? GetParamObject() : nullptr;
            const Variant old = blob ? Variant() : GetValue();
            FValues = Variant::CreateArray(0, count - 1);
            // The count must be raised before the old value is written, as TDAParamValue chooses
            // between element and single value by it.
            FValueCount = count;
            if (blob) {
                FValues.PutElement(0, blob->ToVariant());
                FParamObject = nullptr; // its reference now belongs to element 0
            } else {
                FreeObject();
                TDAParamValue first(*this);
                first.SetValue(old);
            }
        } else {
            // Objects beyond the new end lose their reference here; those that stay are copied as
            // pointers below, and their references move with them.
            if (IsObjectDataType())
                for (int i = count; i < FValueCount; ++i)
                    ReleaseShared(TSharedObject::FromVariant(FValues.GetElement(i)));
            // From 5 to 3 elements, 0 to 2 are kept; from 3 to 5, 0 to 2 are kept and 3 and 4
            // start empty.
            Variant values = Variant::CreateArray(0, count - 1);
            for (int i = 0; i < std::min(count, FValueCount); ++i)
                values.PutElement(i, FValues.GetElement(i));
            FValues = values;
            FValueCount = count;
        }
        return;
    }
    // Element 0's BLOB, when it has one, becomes the single value's as it is.
    TSharedObject *blob =
        IsBlobDataType() ? TSharedObject::FromVariant(FValues.GetElement(0)) : nullptr;
    if (blob) {
        FValues.PutElement(0, Variant::Null()); // its reference passes to the single value
        FreeValues();
        FValueCount = 1;
        FValues = Variant();
        FreeObject();
        FParamObject = blob;
        Bound = true;
        return;
    }
    TDAParamValue first(*this);
    // The value is read while the array still exists. The count then has to be 1 before SetValue,
    // which would otherwise find an array in ResetToSingleValue and call this method again without
    // end.
    const Variant old = first.GetValue();
    FreeValues();
    FValueCount = 1;
    FValues = Variant();
    SetValue(old);
}

// One accessor is made on first use and shared by all calls, so a pointer from an earlier call
// moves along: after asking for 0 and then for 1, both pointers write element 1. A single value
// accepts index 0 only.
TDAParamValue *TDAParam::GetParamValue(int index)
{
    if (index < 0 || index >= FValueCount)
        throw ERangeError(QStringLiteral("Array index out of range"));
    if (!FParamValue)
        FParamValue = GetParamValueClass()(*this);
    FParamValue->FIndex = index;
    return FParamValue.get();
}

namespace {

std::unique_ptr<TDAParamValue> NewDAParamValue(TDAParam &param)
{
    return std::make_unique<TDAParamValue>(param);
}

} // namespace

// Answers a factory function instead of an object, so GetParamValue can make the accessor when it
// is first asked for.
TDAParamValueClass TDAParam::GetParamValueClass() const
{
    return &NewDAParamValue;
}

// An array is possible only for a parameter that belongs to a TDAParams list, since the list holds
// the rule for allowed types. A list without that rule allows every type.
void TDAParam::CheckArrayType(TFieldType type)
{
    auto *params = dynamic_cast<TDAParams *>(Collection());
    if (!params)
        throw EAssertionFailed(QStringLiteral("Assertion failure (DBAccess)"));
    // An array without a type yet takes its type from its first element, which is checked then.
    if (type != ftUnknown && params->ArrayTypeAllowed && !params->ArrayTypeAllowed(type))
        throw Exception(QStringLiteral("Data type is not allowed for a DML array"));
}

// Has to run before FValueCount or DataType changes, as both decide whether there is anything to
// release. Each released slot becomes Null, so a second call finds nothing left.
void TDAParam::FreeValues()
{
    if (FValueCount < 2 || !IsObjectDataType())
        return;
    for (int i = 0; i < FValueCount; ++i) {
        if (TSharedObject *object = TSharedObject::FromVariant(FValues.GetElement(i))) {
            object->Release();
            FValues.PutElement(i, Variant::Null());
        }
    }
}

// Unlike ResetToSingleValue, this drops element 0 with the rest. The elements are released before
// the count becomes 1, because FreeValues does nothing at that count.
void TDAParam::Clear()
{
    FreeValues();
    FValueCount = 1;
    FValues = Variant();
    if (IsBlobDataType())
        Blob()->Clear();
    else
        TParam::Clear();
}

void TDAParam::AssignFieldValue(const TField &field, const Variant &value)
{
    // A memo field with a declared size of 256 or more is treated as a string: size 256 gives
    // ftString, size 255 stays ftMemo. Wide memos follow the same rule.
    TFieldType type = field.DataType();
    if (type == ftMemo && field.Size() >= 256)
        type = ftString;
    else if (type == ftWideMemo && field.Size() >= 256)
        type = ftWideString;
    SetDataType(type);
    if (value.IsNull())
        Clear();
    else
        SetValue(value);
}

void TDAParam::AssignTo(TField &field)
{
    field.SetValue(GetValue());
}

void TDAParam::LoadFromStream(QIODevice &stream, TFieldType dataType)
{
    static constexpr TFieldType allowed[] = {ftBlob, ftMemo, ftGraphic, ftFmtMemo,
                                             ftOraBlob, ftOraClob, ftWideMemo};
    // The type has to be on the list and also count as a BLOB for this parameter. The test stands
    // first, so a refused type leaves the parameter unchanged.
    if (std::find(std::begin(allowed), std::end(allowed), dataType) == std::end(allowed)
        || !IsBlobDataType(dataType))
        throw Exception(QStringLiteral("Data type is not supported"));
    ResetToSingleValue();
    SetDataType(dataType);
    // Reading starts at the beginning wherever the stream stands; the stream form of Assign relies
    // on this, as its buffer stands at the end after being written.
    stream.seek(0);
    Blob()->LoadFromStream(stream);
    Bound = true;
}

// Copies type, value and settings, but the direction only when this parameter has none yet. A
// source that is a plain TParam has no array or shared object, so its value goes through SetValue.
void TDAParam::Assign(const TParam &source)
{
    if (&source == this)
        return;
    auto *from = dynamic_cast<const TDAParam *>(&source);
    if (!from) {
        ResetToSingleValue();
        SetDataType(source.DataType);
        if (source.IsNull())
            Clear();
        else
            SetValue(source.Value());
        Name = source.Name;
        if (ParamType == ptUnknown)
            ParamType = source.ParamType;
        return;
    }
    auto &other = const_cast<TDAParam &>(*from); // reading a BLOB's state needs its object
    // Being single while the type changes spares the array type check; the count is then set
    // directly and the source's array is taken over with its type.
    ResetToSingleValue();
    SetDataType(other.DataType);
    if (other.FValueCount > 1) {
        FreeObject();
        FValueCount = other.FValueCount;
        FValues = other.FValues;
        if (IsObjectDataType()) // the elements' objects are shared
            for (int i = 0; i < FValueCount; ++i)
                if (TSharedObject *object = TSharedObject::FromVariant(FValues.GetElement(i)))
                    object->AddRef();
    } else if (other.FParamObject) {
        // Both parameters then refer to the same object, each with its own reference; the content
        // is not copied.
        SetParamObject(other.FParamObject);
    } else if (other.GetIsNull()) {
        Clear();
    } else {
        SetValue(other.GetValue());
    }
    Name = other.Name;
    if (ParamType == ptUnknown)
        ParamType = other.ParamType;
    Size = other.Size;
    FDeclaredSize = other.FDeclaredSize;
    National = other.National;
    FieldEncryptor = other.FieldEncryptor;
    // This comes last because SetValue above sets Bound, which would hide an unbound source.
    Bound = other.Bound;
}

void TDAParam::Assign(const IStreamPersist &source)
{
    // A binary BLOB type is kept for the streamed content; any other type, memos included, becomes
    // ftBlob.
    const bool binary = DataType == ftBlob || DataType == ftGraphic || DataType == ftOraBlob;
    QBuffer content;
    content.open(QIODevice::ReadWrite);
    source.SaveToStream(content);
    LoadFromStream(content, binary ? DataType : ftBlob);
}

void TDAParam::AssignField(const TField &field)
{
    AssignFieldValue(field, field.Value());
    Name = field.FieldName;
    // A field of an SQL dataset names the parameter as the dataset's statements write it.
    auto *dataSet = dynamic_cast<TCustomDADataSet *>(field.DataSet());
    TDlRecordSet *recordSet = dataSet ? dataSet->GetIRecordSet() : nullptr;
    // Without an open record set and its command the quoting rules are unknown, so the plain field
    // name stays.
    if (!recordSet || !recordSet->GetCommand())
        return;
    const TSQLInfo &info = recordSet->GetCommand()->GetSQLInfo();
    if (dataSet->Options().QuoteNames() || info.QuotesNeeded(Name))
        Name = info.QuoteName(Name);
}

// TDAParams --------------------------------------------------------------------------------------

std::unique_ptr<TParam> TDAParams::NewParam(const QString &name, TParamType paramType)
{
    // The lookups and CreateParam cast the list's items to TDAParam without a test, which holds as
    // long as items are made here or by an override that also returns a TDAParam.
    return std::make_unique<TDAParam>(this, name, paramType);
}

void TDAParams::Update(TParam *item)
{
    // Only an armed marker turns into changed; in any other state it stays as it is.
    if (ChangeMarker == pmArmed)
        ChangeMarker = pmChanged;
    if (PropagateUpdates && OnUpdate)
        OnUpdate(item);
}

TDAParam *TDAParams::FindParam(const QString &name) const
{
    return static_cast<TDAParam *>(TParams::FindParam(name));
}

TDAParam *TDAParams::ParamByName(const QString &name) const
{
    return static_cast<TDAParam *>(TParams::ParamByName(name));
}

TDAParam *TDAParams::CreateParam(TFieldType dataType, const QString &name, TParamType paramType)
{
    auto *param = static_cast<TDAParam *>(Add(NewParam(name, paramType)));
    param->SetDataType(dataType);
    return param;
}

void TDAParams::SetValueCount(int count)
{
    for (int i = 0; i < Count(); ++i)
        Items(i)->SetValueCount(count);
}

// The first parameter speaks for the whole list, although a parameter can leave the common count
// when a single value is assigned to it. An empty list answers 1.
int TDAParams::GetValueCount() const
{
    return Count() == 0 ? 1 : Items(0)->GetValueCount();
}

void TDAParams::DisconnectObjects()
{
    for (int i = 0; i < Count(); ++i) {
        TDAParam *param = Items(i);
        if (!param->IsObjectDataType())
            continue;
        // A single value's object is made if missing, while array elements without an object are
        // passed over.
        if (param->GetValueCount() == 1) {
            if (TSharedObject *object = param->GetParamObject())
                object->Disconnect();
            continue;
        }
        for (int j = 0; j < param->GetValueCount(); ++j)
            if (TSharedObject *object = TSharedObject::FromVariant(param->Values().GetElement(j)))
                object->Disconnect();
    }
}

namespace {

// A stored enumeration value, refused outside its range.
int StoredOrdinal(const Variant &value, int high)
{
    const int ordinal = value.AsInteger();
    // The range is tested on the integer, before the caller casts it to the enumeration.
    if (ordinal < 0 || ordinal > high)
        throw Exception(QStringLiteral("Invalid property value"));
    return ordinal;
}

} // namespace

// Types beyond ftSingle are stored under this name and the others as DataType in StoredValues, so
// a stored parameter carries one of the two. The same definition serves writing and reading,
// depending on the filer passed in.
void TDAParam::DefineProperties(TFiler &filer)
{
    filer.DefineProperty(
        QStringLiteral("ExtDataType"),
        [this](const Variant &value) { SetDataType(TFieldType(StoredOrdinal(value, 255))); },
        [this] { return Variant(int(DataType)); }, DataType > ftSingle);
}

// The type is listed before the value because ReadData applies the entries in the order it gets
// them, and a BLOB's bytes must meet a parameter that already is a BLOB. The value of a DML array
// is left out.
TStoredValues TDAParam::StoredValues()
{
    TStoredValues values{{QStringLiteral("Name"), Name}};
    if (DataType <= ftSingle)
        values.emplace_back(QStringLiteral("DataType"), int(DataType));
    TPropertyWriter defined;
    DefineProperties(defined);
    values.insert(values.end(), defined.Properties().begin(), defined.Properties().end());
    if (ParamType != ptUnknown)
        values.emplace_back(QStringLiteral("ParamType"), int(ParamType));
    if (FDeclaredSize != 0)
        values.emplace_back(QStringLiteral("Size"), FDeclaredSize);
    // A BLOB's value is stored as its bytes: as text, bytes that are no text would change.
    if (Bound && FValueCount == 1)
        values.emplace_back(QStringLiteral("Value"), IsBlobDataType() && !GetIsNull()
                                                         ? Variant::FromBytes(GetAsBytes())
                                                         : GetValue());
    return values;
}

void TDAParam::ReadStoredValue(const QString &name, const Variant &value)
{
    if (name == u"Name") {
        Name = value.AsString();
    } else if (name == u"DataType") {
        // Accepts types up to ftSingle, the same limit StoredValues uses when it writes this name.
        SetDataType(TFieldType(StoredOrdinal(value, ftSingle)));
    } else if (name == u"ParamType") {
        ParamType = TParamType(StoredOrdinal(value, ptResult));
    } else if (name == u"Size") {
        SetSize(value.AsInteger());
    } else if (name == u"Value") {
        if (IsBlobDataType() && value.IsByteArray())
            SetAsBytes(value.Bytes());
        else
            SetValue(value);
    } else {
        // A name no property of this class reads is passed over.
        TPropertyReader reader(name, value);
        DefineProperties(reader);
    }
}

Variant TDAParams::WriteData() const
{
    std::vector<Variant> items;
    for (int i = 0; i < Count(); ++i)
        items.push_back(StoredItem(Items(i)->StoredValues()));
    return Variant::ArrayOf(items);
}

// The present parameters are dropped first. Each new one starts without name, type or direction
// and gets them from its stored entries, so whatever was not stored keeps its starting value.
void TDAParams::ReadData(const Variant &data)
{
    Clear();
    for (int i = data.ArrayLowBound(); i <= data.ArrayHighBound(); ++i) {
        TDAParam *param = CreateParam(ftUnknown, QString(), ptUnknown);
        for (const auto &[name, value] : StoredItemValues(data.GetElement(i)))
            param->ReadStoredValue(name, value);
    }
}

} // namespace tolvane
