/*
 * Turns the raw bytes a dataset keeps for a column into typed values and back, one class per field
 * type, and keeps the list of a dataset's fields. A typed getter reads through GetData (often via
 * ReadRaw) and decodes the buffer; a setter checks and encodes its value, then passes it to
 * SetData, which has the dataset store it and afterwards tells OnChange. Blob fields go to the
 * dataset's blob calls instead, and object fields are made up from their children. While Validate
 * runs, reads are answered from the proposed value and not from the record. TFields holds owned
 * fields beside mere references, and reports changes to its dataset, which may refuse a removal
 * and have the field put back.
 */
#include "platform/dataset/UFields.h"

#include "platform/UBcd.h"
#include "platform/UFormatSettings.h"
#include "platform/USqlTimeStamp.h"
#include "platform/UVariant.h"
#include "platform/dataset/UDataSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tolvane {

namespace {

// Copies instead of casting the pointer, because a raw buffer need not be aligned for T, and
// reading it through a T pointer would then be undefined.
template<typename T>
T LoadAs(const void *buffer)
{
    T value;
    std::memcpy(&value, buffer, sizeof(T));
    return value;
}

// The type of the argument sets how many bytes are written, so callers cast to the exact storage
// type first: int16_t(value) writes two bytes, an int64_t eight.
template<typename T>
void StoreAs(void *buffer, T value)
{
    std::memcpy(buffer, &value, sizeof(T));
}

// A raw value buffer of the field's size, zero-filled; on the stack for the usual sizes, as
// a value may be read once per row of many thousand.
class TRawBuffer
{
public:
    // Two bytes more than asked are zeroed, and a size of 0 or less still gives 3 bytes. Sizes up
    // to 262 fit the inline array (262 + 2 = 264); 263 goes to the heap, where resize does the
    // zeroing.
    explicit TRawBuffer(int size)
    {
        const size_t bytes = size_t(std::max(size, 1)) + 2;
        if (bytes > sizeof FInline)
            FHeap.resize(bytes);
        else
            std::memset(FInline, 0, bytes);
    }
    // An empty FHeap means the inline array is in use; the heap is never resized to 0, so the test
    // is unambiguous. The pointer lives as long as this object.
    char *get() { return FHeap.empty() ? FInline : FHeap.data(); }

private:
    char FInline[264];
    std::vector<char> FHeap;
};

} // namespace

TField::TField(TFieldType dataType) : FDataType(dataType) {}

TField::~TField() = default;

// The size is fixed while the dataset is active. A field without a dataset, or with a closed one,
// takes the new size without further checks.
void TField::SetSize(int value)
{
    if (DataSet() && DataSet()->Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"),
                      DataSet()->Name);
    FSize = value;
}

// A child answers with its parent's dataset, whatever its own FDataSet holds, so the outermost
// parent decides for the whole tree.
TDataSet *TField::DataSet() const
{
    return FParentField ? FParentField->DataSet() : FDataSet;
}

// A stored full name wins; otherwise the path is built upwards, so "City" under "Address" gives
// "Address.City".
QString TField::FullName() const
{
    if (!FFullName.isEmpty())
        return FFullName;
    return FParentField ? FParentField->FullName() + QLatin1Char('.') + FieldName : FieldName;
}

// A child owned by its parent is counted within the parent's list. A child the parent merely
// refers to stands in the dataset's list and gets its position there. The result is -1 when
// neither applies.
int TField::Index() const
{
    if (FParentField && FParentField->Fields().Owns(this))
        return FParentField->Fields().IndexOf(this);
    return DataSet() ? DataSet()->Fields().IndexOf(this) : -1;
}

bool TField::CanModify() const
{
    return !ReadOnly && FieldKind != fkLookup && DataSet() && DataSet()->GetCanModify();
}

// Returns whether there is a value. A null buffer asks just that, without copying, which is how
// IsNull uses it.
bool TField::GetData(void *buffer, bool nativeFormat) const
{
    if (!DataSet())
        DatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
    // Inside OnValidate the handler must see the value about to be stored, not the one in the
    // record. A null FValueBuffer then means that the proposed value is null.
    if (FValidating) {
        if (buffer && FValueBuffer)
            std::memcpy(buffer, FValueBuffer, size_t(DataSize()));
        return FValueBuffer != nullptr;
    }
    return DataSet()->GetFieldData(const_cast<TField *>(this), buffer, nativeFormat);
}

// The dataset stores the value before OnChange is told, so a handler reads the new value, and a
// store that raises tells nobody.
void TField::SetData(const void *buffer, bool nativeFormat)
{
    if (!DataSet())
        DatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
    DataSet()->SetFieldDataNative(this, buffer, nativeFormat);
    Change();
}

bool TField::ReadRaw(void *buffer) const
{
    return GetData(buffer, true);
}

// Blobs have their own null test in the dataset. During validation they too go through GetData,
// which answers from the proposed value.
bool TField::IsNull() const
{
    if (IsBlob() && DataSet() && !FValidating)
        return DataSet()->GetBlobIsNull(const_cast<TField *>(this));
    return !GetData(nullptr);
}

// Lends the caller's buffer to GetData while the handler runs. The pointer is not copied from, so
// it must stay valid until this returns and must be dropped afterwards.
void TField::Validate(const void *buffer)
{
    if (!OnValidate)
        return;
    FValidating = true;
    FValueBuffer = buffer;
    // A handler refuses a value by raising. Both members have to be reset before the exception
    // goes on, or later reads would still be answered from a buffer that may be gone.
    try {
        OnValidate(*this);
    } catch (...) {
        FValidating = false;
        FValueBuffer = nullptr;
        throw;
    }
    FValidating = false;
    FValueBuffer = nullptr;
}

void TField::Change()
{
    if (OnChange)
        OnChange(*this);
}

// Does not return, which is why the accessors below need no return statement after calling it.
void TField::AccessError(const char *typeName) const
{
    DatabaseError(QStringLiteral("Cannot access field '%1' as type %2")
                      .arg(DisplayName(), QString::fromLatin1(typeName)));
}

// Defaults for a field type that does not support an access: they raise. A subclass overrides
// those it can serve.
QString TField::GetAsString() const { AccessError("String"); }
void TField::SetAsString(const QString &) { AccessError("String"); }
int32_t TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(int32_t) { AccessError("Integer"); }
int64_t TField::GetAsLargeInt() const { AccessError("LargeInt"); }
void TField::SetAsLargeInt(int64_t) { AccessError("LargeInt"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
// Built on the float accessors, so a type that overrides those gets currency too, with the
// precision of a double. Decimal fields override this to avoid the detour.
Currency TField::GetAsCurrency() const { return DoubleToCurr(GetAsFloat()); }
void TField::SetAsCurrency(Currency value) { SetAsFloat(CurrToDouble(value)); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
// The default byte form is the text in UTF-8, so it works for a type that has the string
// accessors.
QByteArray TField::GetAsBytes() const { return GetAsString().toUtf8(); }
void TField::SetAsBytes(const QByteArray &value) { SetAsString(QString::fromUtf8(value)); }
Variant TField::GetAsVariant() const { AccessError("Variant"); }
void TField::SetAsVariant(const Variant &) { AccessError("Variant"); }

// The field must belong to a dataset before this, NewValue or SetNewValue is called; the pointer
// is used directly.
Variant TField::OldValue() const
{
    return DataSet()->GetStateFieldValue(dsOldValue, const_cast<TField *>(this));
}

Variant TField::NewValue() const
{
    return DataSet()->GetStateFieldValue(dsNewValue, const_cast<TField *>(this));
}

void TField::SetNewValue(const Variant &value)
{
    DataSet()->SetStateFieldValue(dsNewValue, this, value);
}

// The value travels as a Variant, so the two fields may differ in type; the target's SetAsVariant
// converts it and applies its own checks.
void TField::Assign(const TField &source)
{
    if (source.IsNull())
        Clear();
    else
        SetAsVariant(source.GetAsVariant());
}

// Text ------------------------------------------------------------------------------------------

TStringField::TStringField() : TField(ftString)
{
    FSize = 20;
}

// A null value reads as an empty string, so IsNull is needed to tell the two apart. The length
// search stops at DataSize, as a text need not end in a zero byte within it.
QString TStringField::GetAsString() const
{
    TRawBuffer buffer(DataSize());
    if (!ReadRaw(buffer.get()))
        return {};
    return QString::fromUtf8(buffer.get(), qsizetype(strnlen(buffer.get(), size_t(DataSize()))));
}

// The size limit counts UTF-8 bytes, not characters, and a longer text is shortened without an
// error.
void TStringField::SetAsString(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    if (bytes.size() > FSize) {
        // Cut before a character that would not fit whole.
        qsizetype length = FSize;
        // Steps back while the first byte to be dropped continues a character. With FSize 5,
        // "abcdé" has 6 bytes: byte 5 is the second half of "é", so the length becomes 4; byte 4
        // starts the character, the loop stops, and "abcd" is stored.
        while (length > 0 && (uchar(bytes[length]) & 0xC0) == 0x80)
            --length;
        bytes.truncate(length);
    }
    // The raw form is always DataSize bytes, zero-filled after the text.
    TRawBuffer buffer(DataSize());
    std::memcpy(buffer.get(), bytes.constData(), size_t(bytes.size()));
    SetData(buffer.get());
}

// Null is answered here as 0 and does not reach the text conversion, which is left to Variant. The
// large-integer, float and date getters follow the same pattern.
int32_t TStringField::GetAsInteger() const
{
    return IsNull() ? 0 : Variant(GetAsString()).AsInteger();
}

int64_t TStringField::GetAsLargeInt() const
{
    return IsNull() ? 0 : Variant(GetAsString()).AsInt64();
}

double TStringField::GetAsFloat() const
{
    return IsNull() ? 0 : Variant(GetAsString()).AsDouble();
}

void TStringField::SetAsFloat(double value)
{
    SetAsString(Variant(value).AsString());
}

// The first character alone decides: T, t, Y or y is true. Null, an empty text and other
// beginnings, "1" among them, are false.
bool TStringField::GetAsBoolean() const
{
    const QString text = GetAsString();
    return !text.isEmpty() && QStringLiteral("TtYy").contains(text[0]);
}

void TStringField::SetAsBoolean(bool value)
{
    SetAsString(value ? QStringLiteral("T") : QStringLiteral("F"));
}

TDateTime TStringField::GetAsDateTime() const
{
    return IsNull() ? 0 : Variant(GetAsString()).AsDateTime();
}

void TStringField::SetAsDateTime(TDateTime value)
{
    SetAsString(DateTimeToStr(value));
}

QByteArray TStringField::GetAsBytes() const
{
    return GetAsString().toUtf8();
}

Variant TStringField::GetAsVariant() const
{
    return IsNull() ? Variant::Null() : Variant(GetAsString());
}

// Both forms of "no value", Null and Empty, clear the field; an empty string is a value and is
// stored as text.
void TStringField::SetAsVariant(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty())
        Clear();
    else
        SetAsString(value.AsString());
}

// The size of 20 set by the base constructor stays, but here it counts UTF-16 units rather than
// bytes.
TWideStringField::TWideStringField()
{
    FDataType = ftWideString;
}

QString TWideStringField::GetAsString() const
{
    TRawBuffer buffer(DataSize());
    if (!ReadRaw(buffer.get()))
        return {};
    const auto *text = reinterpret_cast<const char16_t *>(buffer.get());
    // The text ends at the first zero unit. SetAsString writes FSize + 1 units and at most FSize
    // of them are text, so what it stored has its zero at index FSize at the latest.
    qsizetype length = 0;
    while (length <= FSize && LoadAs<char16_t>(text + length) != 0)
        ++length;
    std::u16string copy(size_t(length), u'\0');
    std::memcpy(copy.data(), text, size_t(length) * 2);
    return QString::fromStdU16String(copy);
}

void TWideStringField::SetAsString(const QString &value)
{
    QString text = value.left(FSize);
    // The cut may fall inside a surrogate pair. With FSize 3, "ab" followed by an emoji is four
    // units; the first three end in a lone high surrogate, which is dropped, leaving "ab".
    if (!text.isEmpty() && text.size() == FSize && text.back().isHighSurrogate())
        text.chop(1);
    // One unit more than FSize, all zero, so that the terminator is there even for a text of full
    // length.
    std::vector<char16_t> buffer(size_t(FSize) + 1, 0);
    std::memcpy(buffer.data(), text.utf16(), size_t(text.size()) * 2);
    SetData(buffer.data());
}

TGuidField::TGuidField()
{
    FDataType = ftGuid;
    FSize = 38;
}

// Integers --------------------------------------------------------------------------------------

TIntegerField::TIntegerField() : TIntegerField(ftInteger, INT32_MIN, INT32_MAX) {}

// Two pairs of limits are kept: FTypeMin and FTypeMax are what the storage can hold, FMinValue and
// FMaxValue the allowed range within it, which SetRange may narrow.
TIntegerField::TIntegerField(TFieldType type, int64_t minValue, int64_t maxValue)
    : TField(type), FMinValue(minValue), FMaxValue(maxValue), FTypeMin(minValue),
      FTypeMax(maxValue)
{
}

// Replaces both pairs of limits, for constructors whose base has already set the range of another
// type. A range narrowed by SetRange earlier is lost.
void TIntegerField::SetTypeRange(int64_t minValue, int64_t maxValue)
{
    FMinValue = FTypeMin = minValue;
    FMaxValue = FTypeMax = maxValue;
}

// Limits outside the type are pulled back to it: on a smallint field, 0 to 100000 becomes 0 to
// 32767. CheckRange therefore never lets through a value the type cannot hold.
void TIntegerField::SetRange(int64_t minValue, int64_t maxValue)
{
    FMinValue = std::clamp(minValue, FTypeMin, FTypeMax);
    FMaxValue = std::clamp(maxValue, FTypeMin, FTypeMax);
}

int64_t TIntegerField::FromRaw(const void *buffer) const { return LoadAs<int32_t>(buffer); }
// Keeps the low 32 bits. 3000000000 is stored with the bit pattern of -1294967296, and a FromRaw
// that loads a uint32_t gets 3000000000 back.
void TIntegerField::ToRaw(int64_t value, void *buffer) const
{
    StoreAs(buffer, int32_t(value));
}

// Both limits belong to the range.
void TIntegerField::CheckRange(int64_t value) const
{
    if (value < FMinValue || value > FMaxValue)
        DatabaseError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range "
                                     "is %3 to %4")
                          .arg(value)
                          .arg(DisplayName())
                          .arg(FMinValue)
                          .arg(FMaxValue));
}

int32_t TIntegerField::GetAsInteger() const
{
    return int32_t(GetAsLargeInt());
}

// Eight bytes hold the widest integer form, and the virtual FromRaw reads as many as its type has.
// Null gives 0.
int64_t TIntegerField::GetAsLargeInt() const
{
    char buffer[8] = {};
    return ReadRaw(buffer) ? FromRaw(buffer) : 0;
}

void TIntegerField::SetAsInteger(int32_t value)
{
    SetAsLargeInt(value);
}

// The other integer setters end here for a value that is not null. The check has to come before
// ToRaw, which narrows silently: without it, 70000 in a smallint field would be stored as 4464.
void TIntegerField::SetAsLargeInt(int64_t value)
{
    CheckRange(value);
    char buffer[8] = {};
    ToRaw(value, buffer);
    SetData(buffer);
}

QString TIntegerField::GetAsString() const
{
    return IsNull() ? QString() : QString::number(GetAsLargeInt());
}

// An empty text clears the field, while one of blanks alone is not empty, has no digits after
// trimming and raises.
void TIntegerField::SetAsString(const QString &value)
{
    if (value.isEmpty()) {
        Clear();
        return;
    }
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok);
    if (!ok)
        DatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    SetAsLargeInt(number);
}

// Variant turns the fraction into a whole number before the range is checked.
void TIntegerField::SetAsFloat(double value)
{
    SetAsLargeInt(Variant(value).AsInt64());
}

// The variant's type follows the field first and the value second: a large-integer field gives a
// 64-bit variant even for 5, other fields give a 32-bit signed one, and a value above INT32_MAX,
// such as 3000000000, an unsigned one.
Variant TIntegerField::GetAsVariant() const
{
    if (IsNull())
        return Variant::Null();
    const int64_t value = GetAsLargeInt();
    if (FDataType == ftLargeint)
        return Variant(static_cast<long long>(value));
    if (value > INT32_MAX)
        return Variant(static_cast<unsigned int>(value));
    return Variant(int32_t(value));
}

void TIntegerField::SetAsVariant(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty())
        Clear();
    else
        SetAsLargeInt(value.AsInt64());
}

TSmallintField::TSmallintField() : TIntegerField(ftSmallint, INT16_MIN, INT16_MAX) {}
int64_t TSmallintField::FromRaw(const void *buffer) const { return LoadAs<int16_t>(buffer); }
void TSmallintField::ToRaw(int64_t value, void *buffer) const
{
    StoreAs(buffer, int16_t(value));
}

TShortintField::TShortintField()
{
    FDataType = ftShortint;
    SetTypeRange(INT8_MIN, INT8_MAX);
}
// Loads one byte. On the little-endian platform this code is built for, the first byte holds the
// low bits even if a wider integer was stored.
int64_t TShortintField::FromRaw(const void *buffer) const { return LoadAs<int8_t>(buffer); }

TWordField::TWordField()
{
    FDataType = ftWord;
    SetTypeRange(0, UINT16_MAX);
}
int64_t TWordField::FromRaw(const void *buffer) const { return LoadAs<uint16_t>(buffer); }

TByteField::TByteField()
{
    FDataType = ftByte;
    SetTypeRange(0, UINT8_MAX);
}
int64_t TByteField::FromRaw(const void *buffer) const { return LoadAs<uint8_t>(buffer); }

// Same storage and range as the integer field; the type alone differs.
TAutoIncField::TAutoIncField()
{
    FDataType = ftAutoInc;
}

TLongWordField::TLongWordField() : TIntegerField(ftLongWord, 0, UINT32_MAX) {}
int64_t TLongWordField::FromRaw(const void *buffer) const { return LoadAs<uint32_t>(buffer); }

TLargeintField::TLargeintField() : TIntegerField(ftLargeint, INT64_MIN, INT64_MAX) {}
int64_t TLargeintField::FromRaw(const void *buffer) const { return LoadAs<int64_t>(buffer); }
void TLargeintField::ToRaw(int64_t value, void *buffer) const { StoreAs(buffer, value); }
// Raises instead of cutting off the upper half, since a 64-bit value such as 3000000000 has no
// 32-bit signed form.
int32_t TLargeintField::GetAsInteger() const
{
    const int64_t value = GetAsLargeInt();
    if (value < INT32_MIN || value > INT32_MAX)
        AccessError("Integer");
    return int32_t(value);
}

// Floats ----------------------------------------------------------------------------------------

TFloatField::TFloatField() : TField(ftFloat)
{
    Precision = 15;
}

TFloatField::TFloatField(TFieldType type) : TField(type)
{
    Precision = 15;
}

double TFloatField::FromRaw(const void *buffer) const { return LoadAs<double>(buffer); }
void TFloatField::ToRaw(double value, void *buffer) const { StoreAs(buffer, value); }

// Sixteen bytes are room for the widest float form, the 10-byte extended one; FromRaw picks the
// width. Null gives 0.
double TFloatField::GetAsFloat() const
{
    char buffer[16] = {};
    return ReadRaw(buffer) ? FromRaw(buffer) : 0;
}

void TFloatField::SetAsFloat(double value)
{
    // Both limits at 0 mean that no range is set. Setting one is enough to turn the check on: with
    // MaxValue 100 and MinValue left at 0, -1 is refused.
    if ((MinValue != 0 || MaxValue != 0) && (value < MinValue || value > MaxValue))
        DatabaseError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range "
                                     "is %3 to %4")
                          .arg(value)
                          .arg(DisplayName())
                          .arg(MinValue)
                          .arg(MaxValue));
    char buffer[16] = {};
    ToRaw(value, buffer);
    SetData(buffer);
}

int32_t TFloatField::GetAsInteger() const { return Variant(GetAsFloat()).AsInteger(); }
int64_t TFloatField::GetAsLargeInt() const { return Variant(GetAsFloat()).AsInt64(); }
Currency TFloatField::GetAsCurrency() const { return DoubleToCurr(GetAsFloat()); }

QString TFloatField::GetAsString() const
{
    return IsNull() ? QString() : Variant(GetAsFloat()).AsString();
}

void TFloatField::SetAsString(const QString &value)
{
    if (value.isEmpty())
        Clear();
    else
        SetAsFloat(Variant(value).AsDouble());
}

Variant TFloatField::GetAsVariant() const
{
    if (IsNull())
        return Variant::Null();
    // A currency field hands out a Currency variant, not a double, so that the receiver goes on
    // with decimal arithmetic.
    if (FDataType == ftCurrency)
        return Variant(GetAsCurrency());
    return Variant(GetAsFloat());
}

void TFloatField::SetAsVariant(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty())
        Clear();
    else
        SetAsFloat(value.AsDouble());
}

TCurrencyField::TCurrencyField() : TFloatField(ftCurrency) {}

TSingleField::TSingleField() : TFloatField(ftSingle)
{
    Precision = 7;
}
double TSingleField::FromRaw(const void *buffer) const { return LoadAs<float>(buffer); }
// Rounds to single precision, so a value may read back slightly changed: 0.1 returns as about
// 0.1000000015.
void TSingleField::ToRaw(double value, void *buffer) const { StoreAs(buffer, float(value)); }

TExtendedField::TExtendedField() : TFloatField(ftExtended)
{
    Precision = 19;
}

// The 10-byte extended form is the x87 format, which long double holds on this platform.
static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended long double");

// Just 10 bytes of a long double carry the number and the rest is padding, so 10 are copied.
// Digits beyond the precision of a double are lost on return.
double TExtendedField::FromRaw(const void *buffer) const
{
    long double value = 0;
    std::memcpy(&value, buffer, 10);
    return double(value);
}

// Every double fits the extended form exactly, so a value written here reads back unchanged.
void TExtendedField::ToRaw(double value, void *buffer) const
{
    const long double extended = value;
    std::memcpy(buffer, &extended, 10);
}

// Decimals --------------------------------------------------------------------------------------

TBCDField::TBCDField() : TField(ftBCD)
{
    FSize = 4;
    Precision = 0;
}

// The raw form is the scaled 64-bit integer inside Currency. SetAsCurrency stores that member as
// it is, so no rounding happens on either way, and the two methods must keep the same 8-byte
// layout.
Currency TBCDField::GetAsCurrency() const
{
    char buffer[8] = {};
    return ReadRaw(buffer) ? Currency::FromScaled(LoadAs<int64_t>(buffer)) : Currency{};
}

void TBCDField::SetAsCurrency(Currency value)
{
    SetData(&value.Value);
}

// Goes through Variant so that the fraction is rounded by the same rules as in other currency
// conversions.
int32_t TBCDField::GetAsInteger() const { return Variant(GetAsCurrency()).AsInteger(); }
int64_t TBCDField::GetAsLargeInt() const { return Variant(GetAsCurrency()).AsInt64(); }

QString TBCDField::GetAsString() const
{
    return IsNull() ? QString() : CurrToStr(GetAsCurrency());
}

void TBCDField::SetAsString(const QString &value)
{
    if (value.isEmpty())
        Clear();
    else
        SetAsCurrency(StrToCurr(value));
}

Variant TBCDField::GetAsVariant() const
{
    return IsNull() ? Variant::Null() : Variant(GetAsCurrency());
}

void TBCDField::SetAsVariant(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty())
        Clear();
    else
        SetAsCurrency(value.AsCurrency());
}

TFMTBCDField::TFMTBCDField() : TField(ftFMTBcd)
{
    FSize = 8;
    Precision = 15;
}

// The record holds a whole TBcd, so neither Size nor Precision changes the space a value takes.
int TFMTBCDField::DataSize() const { return int(sizeof(TBcd)); }

// Fetches the value and its null state in one read, sparing the getters below a separate IsNull.
// When present comes back false, the value is not to be used.
static TBcd ReadBcd(const TField &field, bool &present)
{
    TBcd value{};
    present = field.GetData(&value);
    return value;
}

QString TFMTBCDField::GetAsString() const
{
    bool present = false;
    const TBcd value = ReadBcd(*this, present);
    return present ? BcdToStr(value) : QString();
}

void TFMTBCDField::SetAsString(const QString &value)
{
    if (value.isEmpty()) {
        Clear();
        return;
    }
    const TBcd bcd = StrToBcd(value);
    SetData(&bcd);
}

double TFMTBCDField::GetAsFloat() const
{
    bool present = false;
    const TBcd value = ReadBcd(*this, present);
    return present ? BcdToDouble(value) : 0;
}

void TFMTBCDField::SetAsFloat(double value)
{
    const TBcd bcd = DoubleToBcd(value);
    SetData(&bcd);
}

Currency TFMTBCDField::GetAsCurrency() const
{
    bool present = false;
    const TBcd value = ReadBcd(*this, present);
    return present ? BcdToCurr(value) : Currency{};
}

void TFMTBCDField::SetAsCurrency(Currency value)
{
    const TBcd bcd = CurrToBcd(value);
    SetData(&bcd);
}

// Converts to 64 bits first and lets Variant narrow the result, so both integer getters drop the
// fraction in the same way.
int32_t TFMTBCDField::GetAsInteger() const { return Variant(GetAsLargeInt()).AsInteger(); }

int64_t TFMTBCDField::GetAsLargeInt() const
{
    bool present = false;
    const TBcd value = ReadBcd(*this, present);
    return present ? BcdToInt64(value) : 0;
}

// Converts straight from the integer. A detour over double would lose digits above 2 to the power
// of 53.
void TFMTBCDField::SetAsLargeInt(int64_t value)
{
    const TBcd bcd = Int64ToBcd(value);
    SetData(&bcd);
}

Variant TFMTBCDField::GetAsVariant() const
{
    bool present = false;
    const TBcd value = ReadBcd(*this, present);
    return present ? Variant(value) : Variant::Null();
}

void TFMTBCDField::SetAsVariant(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty()) {
        Clear();
        return;
    }
    const TBcd bcd = value.AsBcd();
    SetData(&bcd);
}

// Booleans --------------------------------------------------------------------------------------

TBooleanField::TBooleanField() : TField(ftBoolean) {}

// Any nonzero 16-bit value counts as true, not just the -1 that SetAsBoolean writes. Null reads as
// false.
bool TBooleanField::GetAsBoolean() const
{
    char buffer[2] = {};
    return ReadRaw(buffer) && LoadAs<int16_t>(buffer) != 0;
}

void TBooleanField::SetAsBoolean(bool value)
{
    // True has all 16 bits set.
    const int16_t raw = value ? -1 : 0;
    SetData(&raw);
}

QString TBooleanField::GetAsString() const
{
    if (IsNull())
        return {};
    return GetAsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
}

void TBooleanField::SetAsString(const QString &value)
{
    if (value.isEmpty()) {
        Clear();
        return;
    }
    const QString text = value.trimmed();
    // The beginning of either word is enough, in upper or lower case: "T" and "tru" set true, "F"
    // sets false. Others, such as "yes" or "1", raise.
    if (QStringLiteral("true").startsWith(text, Qt::CaseInsensitive))
        SetAsBoolean(true);
    else if (QStringLiteral("false").startsWith(text, Qt::CaseInsensitive))
        SetAsBoolean(false);
    else
        DatabaseError(QStringLiteral("'%1' is not a valid boolean value for field '%2'")
                          .arg(value, DisplayName()));
}

Variant TBooleanField::GetAsVariant() const
{
    return IsNull() ? Variant::Null() : Variant(GetAsBoolean());
}

void TBooleanField::SetAsVariant(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty())
        Clear();
    else
        SetAsBoolean(value.AsBoolean());
}

// Dates -----------------------------------------------------------------------------------------

TDateTimeField::TDateTimeField() : TField(ftDateTime) {}
TDateTimeField::TDateTimeField(TFieldType type) : TField(type) {}
TDateField::TDateField() : TDateTimeField(ftDate) {}
TTimeField::TTimeField() : TDateTimeField(ftTime) {}

// Writes the storage form of the given type: a 32-bit day number for a date, 32-bit milliseconds
// since midnight for a time, and a double counting milliseconds for both together.
// NativeToDateTime is the inverse, and the two must change together.
void TDateTimeField::DateTimeToNative(TFieldType type, TDateTime value, void *buffer)
{
    // The whole part is the day and the fraction counts forward from midnight even for negative
    // days: -1.25 is day -1 at a quarter of a day, not three quarters of day -2. Hence trunc and
    // the absolute value rather than floor.
    const double day = std::trunc(value);
    const double time = std::fabs(value - day);
    switch (type) {
    case ftDate:
        StoreAs(buffer, int32_t(day) + DateDelta);
        break;
    case ftTime:
        StoreAs(buffer, int32_t(std::round(time * double(MSecsPerDay))));
        break;
    default:
        StoreAs(buffer, (day + DateDelta) * double(MSecsPerDay) + std::round(time * MSecsPerDay));
        break;
    }
}

TDateTime TDateTimeField::NativeToDateTime(TFieldType type, const void *buffer)
{
    switch (type) {
    case ftDate:
        return double(LoadAs<int32_t>(buffer) - DateDelta);
    case ftTime:
        return double(LoadAs<int32_t>(buffer)) / double(MSecsPerDay);
    default: {
        // Rounded to whole milliseconds before the division, as a stored value a hair below
        // midnight would otherwise fall on the day before.
        const double ms = std::round(LoadAs<double>(buffer));
        const double days = std::floor(ms / double(MSecsPerDay));
        const double time = (ms - days * double(MSecsPerDay)) / double(MSecsPerDay);
        const double day = days - DateDelta;
        // Puts the sign convention back. For the stored form of -1.25 the day is -1 and the time
        // 0.25; subtracting gives -1.25, where adding would give -0.75.
        return day >= 0 ? day + time : day - time;
    }
    }
}

// Eight bytes hold either the 32-bit forms or the double; FDataType says which one is inside. Null
// gives 0.
TDateTime TDateTimeField::GetAsDateTime() const
{
    char buffer[8] = {};
    return ReadRaw(buffer) ? NativeToDateTime(FDataType, buffer) : 0;
}

void TDateTimeField::SetAsDateTime(TDateTime value)
{
    char buffer[8] = {};
    DateTimeToNative(FDataType, value, buffer);
    SetData(buffer);
}

QString TDateTimeField::GetAsString() const
{
    if (IsNull())
        return {};
    const TDateTime value = GetAsDateTime();
    switch (FDataType) {
    case ftDate: return DateToStr(value);
    case ftTime: return TimeToStr(value);
    default: return DateTimeToStr(value);
    }
}

namespace {

// A text that reads as no date is refused in the words a user reads ("'x' is not a valid
// date"), as a number field refuses a text that is no number, not by the variant's type names.
template <class Set> void SetDateText(const QString &value, const char *kind, Set set)
{
    // Only the variant's cast error is reworded. Other exceptions from set(), such as a database
    // error while storing, pass through as they are.
    try {
        set();
    } catch (const EVariantTypeCastError &) {
        throw EConvertError(InvalidTextMessage(value, kind));
    }
}

} // namespace

void TDateTimeField::SetAsString(const QString &value)
{
    if (value.isEmpty()) {
        Clear();
        return;
    }
    const char *kind = FDataType == ftDate   ? "date"
                       : FDataType == ftTime ? "time"
                                             : "date and time";
    // Conversion and storing both run inside the call, so a text that fails to convert leaves the
    // field as it was.
    SetDateText(value, kind, [&] { SetAsDateTime(Variant(value).AsDateTime()); });
}

Variant TDateTimeField::GetAsVariant() const
{
    return IsNull() ? Variant::Null() : Variant::FromDateTime(GetAsDateTime());
}

void TDateTimeField::SetAsVariant(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty())
        Clear();
    else
        SetAsDateTime(value.AsDateTime());
}

TSQLTimeStampField::TSQLTimeStampField() : TField(ftTimeStamp) {}

// The record holds the timestamp structure itself, so it is read directly into one. Null gives 0,
// the same number as a real date of 0.
TDateTime TSQLTimeStampField::GetAsDateTime() const
{
    TSQLTimeStamp value{};
    return GetData(&value) ? SQLTimeStampToDateTime(value) : 0;
}

void TSQLTimeStampField::SetAsDateTime(TDateTime value)
{
    const TSQLTimeStamp stamp = DateTimeToSQLTimeStamp(value);
    SetData(&stamp);
}

// Text goes through the variant in both directions, so its conversions decide the format.
QString TSQLTimeStampField::GetAsString() const
{
    return IsNull() ? QString() : GetAsVariant().AsString();
}

void TSQLTimeStampField::SetAsString(const QString &value)
{
    if (value.isEmpty())
        Clear();
    else
        SetDateText(value, "date and time", [&] { SetAsVariant(Variant(value)); });
}

Variant TSQLTimeStampField::GetAsVariant() const
{
    TSQLTimeStamp value{};
    return GetData(&value) ? Variant(value) : Variant::Null();
}

void TSQLTimeStampField::SetAsVariant(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty()) {
        Clear();
        return;
    }
    const TSQLTimeStamp stamp = value.AsSQLTimeStamp();
    SetData(&stamp);
}

TSQLTimeStampOffsetField::TSQLTimeStampOffsetField() : TField(TFieldType(99)) {}

// Follows the timestamp field above, with the structure that also carries an offset.
TDateTime TSQLTimeStampOffsetField::GetAsDateTime() const
{
    TSQLTimeStampOffset value{};
    return GetData(&value) ? SQLTimeStampOffsetToDateTime(value) : 0;
}

void TSQLTimeStampOffsetField::SetAsDateTime(TDateTime value)
{
    const TSQLTimeStampOffset stamp = DateTimeToSQLTimeStampOffset(value);
    SetData(&stamp);
}

QString TSQLTimeStampOffsetField::GetAsString() const
{
    return IsNull() ? QString() : GetAsVariant().AsString();
}

void TSQLTimeStampOffsetField::SetAsString(const QString &value)
{
    if (value.isEmpty())
        Clear();
    else
        SetAsVariant(Variant(value));
}

Variant TSQLTimeStampOffsetField::GetAsVariant() const
{
    TSQLTimeStampOffset value{};
    return GetData(&value) ? Variant(value) : Variant::Null();
}

void TSQLTimeStampOffsetField::SetAsVariant(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty()) {
        Clear();
        return;
    }
    const TSQLTimeStampOffset stamp = value.AsSQLTimeStampOffset();
    SetData(&stamp);
}

// Bytes -----------------------------------------------------------------------------------------

TBytesField::TBytesField() : TField(ftBytes)
{
    FSize = 16;
}

TBytesField::TBytesField(TFieldType type) : TField(type)
{
    FSize = 16;
}

// Gives back FSize bytes whatever was stored: 3 bytes put into a field of 16 return with 13 zeros
// after them. TVarBytesField keeps the true length.
QByteArray TBytesField::GetAsBytes() const
{
    TRawBuffer buffer(DataSize());
    if (!ReadRaw(buffer.get()))
        return {};
    return QByteArray(buffer.get(), FSize);
}

void TBytesField::SetAsBytes(const QByteArray &value)
{
    TRawBuffer buffer(DataSize());
    // A longer value is cut to FSize; a shorter one leaves the zeros of the buffer behind it.
    std::memcpy(buffer.get(), value.constData(), size_t(std::min<qsizetype>(value.size(), FSize)));
    SetData(buffer.get());
}

// Latin-1 maps each byte to one character and back, so bytes survive the way through text.
// Characters outside Latin-1 cannot be kept by SetAsString.
QString TBytesField::GetAsString() const
{
    return QString::fromLatin1(GetAsBytes());
}

void TBytesField::SetAsString(const QString &value)
{
    SetAsBytes(value.toLatin1());
}

Variant TBytesField::GetAsVariant() const
{
    return IsNull() ? Variant::Null() : Variant::FromBytes(GetAsBytes());
}

void TBytesField::SetAsVariant(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty())
        Clear();
    else if (value.IsByteArray())
        SetAsBytes(value.Bytes());
    else
        SetAsBytes(value.AsAnsiString());
}

TVarBytesField::TVarBytesField() : TBytesField(ftVarBytes) {}

QByteArray TVarBytesField::GetAsBytes() const
{
    TRawBuffer buffer(DataSize());
    if (!ReadRaw(buffer.get()))
        return {};
    // The value starts with a 16-bit length and its bytes follow at offset 2. The length comes
    // from the record, so it is limited to FSize to keep the copy within the field's bytes.
    const int length = std::min<int>(LoadAs<uint16_t>(buffer.get()), FSize);
    return QByteArray(buffer.get() + 2, length);
}

void TVarBytesField::SetAsBytes(const QByteArray &value)
{
    TRawBuffer buffer(DataSize());
    // One limited length serves both the prefix and the copy, so they cannot disagree: 20 bytes
    // into a field of 16 store the prefix 16 and the first 16 bytes.
    const auto length = uint16_t(std::min<qsizetype>(value.size(), FSize));
    StoreAs(buffer.get(), length);
    std::memcpy(buffer.get() + 2, value.constData(), length);
    SetData(buffer.get());
}

// Variants --------------------------------------------------------------------------------------

TVariantField::TVariantField() : TField(ftVariant) {}

// The address handed to GetData and SetData is that of a Variant object, not of a flat byte form.
Variant TVariantField::GetAsVariant() const
{
    Variant value;
    return GetData(&value) ? value : Variant::Null();
}

void TVariantField::SetAsVariant(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty())
        Clear();
    else
        SetData(&value);
}

// Large values ----------------------------------------------------------------------------------

TBlobField::TBlobField() : TField(ftBlob) {}
TBlobField::TBlobField(TFieldType type) : TField(type) {}
TMemoField::TMemoField() : TBlobField(ftMemo) {}
TWideMemoField::TWideMemoField() : TBlobField(ftWideMemo) {}

QByteArray TBlobField::GetAsBytes() const
{
    return DataSet()->GetBlobData(const_cast<TBlobField *>(this));
}

// Blob values bypass SetData, so this has to call Change itself. It comes last: when the dataset
// refuses the value, Modified stays as it was and OnChange is not told.
void TBlobField::SetAsBytes(const QByteArray &value)
{
    DataSet()->SetBlobData(this, value);
    Modified = true;
    Change();
}

// The bytes are taken as UTF-8; the wide memo overrides both string accessors with UTF-16.
QString TBlobField::GetAsString() const
{
    return QString::fromUtf8(GetAsBytes());
}

void TBlobField::SetAsString(const QString &value)
{
    SetAsBytes(value.toUtf8());
}

Variant TBlobField::GetAsVariant() const
{
    if (IsNull())
        return Variant::Null();
    // The memo types appear as text and other blobs as bytes, so that binary content is not forced
    // through a text decoding.
    if (FDataType == ftMemo || FDataType == ftFmtMemo)
        return Variant(GetAsString());
    return Variant::FromBytes(GetAsBytes());
}

void TBlobField::SetAsVariant(const Variant &value)
{
    // No value is written as empty bytes rather than through Clear(), so this path also sets
    // Modified and tells OnChange.
    if (value.IsNull() || value.IsEmpty())
        SetAsBytes({});
    else if (value.IsByteArray())
        SetAsBytes(value.Bytes());
    else
        SetAsString(value.AsString());
}

QString TWideMemoField::GetAsString() const
{
    const QByteArray bytes = GetAsBytes();
    // Two bytes make one character and an odd last byte is left out: 5 bytes give 2 characters.
    // QString copies the text, so the local array may go.
    return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
}

void TWideMemoField::SetAsString(const QString &value)
{
    // Stores the UTF-16 units in memory order, without a terminator or a byte order mark.
    SetAsBytes(QByteArray(reinterpret_cast<const char *>(value.utf16()), value.size() * 2));
}

Variant TWideMemoField::GetAsVariant() const
{
    return IsNull() ? Variant::Null() : Variant(GetAsString());
}

// The list --------------------------------------------------------------------------------------

void TFieldRelease::operator()(TField *field) const
{
    // Lets one list hold owned fields and references side by side: an erased entry deletes its
    // field only if it owns it.
    if (Owns)
        delete field;
}

TDataSet *TFields::DataSet() const
{
    return FParentField ? FParentField->DataSet() : FDataSet;
}

// Takes ownership. The links are set before the dataset is told, so that it meets a field that
// already knows its place, and the pointer is taken before, as the event may change the list.
TField *TFields::Add(std::unique_ptr<TField> field)
{
    field->FDataSet = DataSet();
    field->FParentField = FParentField;
    FItems.push_back(std::move(field));
    TField *added = FItems.back().get();
    Changed();
    return added;
}

// Adds a field owned elsewhere, which must outlive the entry or be removed first. Its dataset link
// is left alone, and its parent is set only when this list belongs to an object field.
TField *TFields::AddReference(TField *field)
{
    if (FParentField)
        field->FParentField = FParentField;
    FItems.emplace_back(field, TFieldRelease(false));
    Changed();
    return field;
}

// Hands an owned field over to the caller. The result is empty when the field is not in the list,
// when the list merely refers to it, or when the dataset had it put back during the event.
std::unique_ptr<TField> TFields::Remove(TField *field)
{
    const auto it = std::find_if(FItems.begin(), FItems.end(),
                                 [field](const auto &item) { return item.get() == field; });
    if (it == FItems.end())
        return {};
    // Erasing a reference drops the entry and deletes nothing.
    if (!it->get_deleter().Owns) {
        FItems.erase(it);
        Changed();
        return {};
    }
    // Moves the field out of the list's pointer and notes its index while the iterator is still
    // valid, so that erase deletes nothing and TakeBack knows where the field stood.
    TLeaving leaving{std::unique_ptr<TField>(it->release()), size_t(it - FItems.begin()),
                     nullptr, nullptr, false};
    FItems.erase(it);
    TField *result = leaving.Field.get();
    leaving.DataSet = result->FDataSet;
    leaving.Parent = result->FParentField;
    // A child that stands in the dataset's list leaves its parent's list too; the children an
    // object field only refers to stay in the dataset's list, as fields of their own.
    const bool parentList = leaving.Parent && leaving.Parent != FParentField;
    // The parent's entry for such a child is a reference, so this inner call ends in the short
    // branch above. It has to happen while the field still exists, or the parent would keep a
    // dangling pointer.
    if (parentList)
        leaving.Parent->Fields().Remove(result);
    auto *object = dynamic_cast<TObjectField *>(result);
    if (object)
        object->Fields().DetachReferences();
    // Unlinked before the event, so the dataset lays out its columns without a field that still
    // claims to belong to it.
    result->FDataSet = nullptr;
    result->FParentField = nullptr;
    // A dataset that refuses to go without the field (it cannot lay its records out anew)
    // keeps it where it stood; a field linked to other lists is not taken back.
    leaving.CanComeBack = !parentList && !object;
    // FLeaving points to a local variable. It is set only while the event runs, and the former
    // value is restored afterwards, so a Remove called from inside the event nests correctly.
    TLeaving *outer = std::exchange(FLeaving, &leaving);
    TScopeExit told([&] { FLeaving = outer; });
    TScopeFail keep([&] { TakeBack(leaving); });
    Changed();
    return std::move(leaving.Field);
}

// Meant to be called by the dataset while it handles the removal. At other times FLeaving is null
// and the answer is false.
bool TFields::TakeBackLeaving()
{
    return FLeaving && TakeBack(*FLeaving);
}

bool TFields::TakeBack(TLeaving &leaving)
{
    // An empty Field means it was already put back, so an exception after TakeBackLeaving does not
    // insert it twice.
    if (!leaving.Field || !leaving.CanComeBack)
        return false;
    // Restores the links and the entry without calling Changed, as the dataset is still handling
    // the removal. The index is capped: a field from place 4 goes to the end, place 2, if two
    // fields are left.
    leaving.Field->FDataSet = leaving.DataSet;
    leaving.Field->FParentField = leaving.Parent;
    // The dataset may have taken other fields out meanwhile.
    FItems.insert(FItems.begin() + qsizetype(std::min(leaving.Index, FItems.size())),
                  std::move(leaving.Field));
    return true;
}

// Used when an object field leaves: children it owns go with it, while those it refers to lose
// their parent link and live on. The dataset is not told here; Remove does so once at the end.
void TFields::DetachReferences()
{
    std::erase_if(FItems, [](const auto &item) {
        if (item.get_deleter().Owns)
            return false;
        item->FParentField = nullptr;
        return true;
    });
}

// False both for a field that is absent and for one merely referred to.
bool TFields::Owns(const TField *field) const
{
    for (const auto &item : FItems)
        if (item.get() == field)
            return item.get_deleter().Owns;
    return false;
}

// A list without a dataset changes silently.
void TFields::Changed()
{
    if (TDataSet *dataSet = DataSet())
        dataSet->DataEvent(deFieldListChange, 0);
}

int TFields::IndexOf(const TField *field) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == field)
            return int(i);
    return -1;
}

TField *TFields::FindField(const QString &name) const
{
    for (const auto &field : FItems) {
        // A child standing in the dataset's list answers to its full name only, so that it
        // never hides a column of the same name.
        const bool flatChild = field->FParentField && field->FParentField != FParentField;
        // With a column "City" and a flat child "City" of "Address" in the dataset's list, "City"
        // finds the column and "Address.City" the child. Within the parent's own list, the child
        // answers to its short name. The first match wins.
        if ((flatChild ? field->FullName() : field->FieldName)
                .compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

// Never returns null: a missing field raises. FindField is the choice when absence is expected.
TField *TFields::FieldByName(const QString &name) const
{
    TField *field = FindField(name);
    if (!field)
        DatabaseError(QStringLiteral("Field '%1' not found").arg(name),
                      DataSet() ? DataSet()->Name : QString());
    return field;
}

TField *TFields::FieldByNumber(int fieldNo) const
{
    for (const auto &field : FItems)
        if (field->FieldNo() == fieldNo)
            return field.get();
    return nullptr;
}


// Object and array fields ----------------------------------------------------------------------

TObjectField::TObjectField(TFieldType dataType) : TField(dataType), FFields(this) {}

TObjectField::~TObjectField() = default;

// An object has no value of its own in the record, so it is null when all its children are; one
// without children is null as well.
bool TObjectField::IsNull() const
{
    return std::all_of(FFields.begin(), FFields.end(),
                       [](const auto &child) { return child->IsNull(); });
}

QString TObjectField::GetAsString() const
{
    QStringList values;
    // A null child keeps its place as an empty text, so positions stay readable: values 1, null
    // and 3 give "(1, , 3)".
    for (const auto &child : FFields)
        values << (child->IsNull() ? QString() : child->GetAsString());
    return QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The elements follow the order of the children, and SetAsVariant expects that same order.
Variant TObjectField::GetAsVariant() const
{
    if (IsNull())
        return Variant::Null();
    std::vector<Variant> values;
    values.reserve(size_t(FFields.Count()));
    for (const auto &child : FFields)
        values.push_back(child->GetAsVariant());
    return Variant::ArrayOf(values);
}

void TObjectField::SetAsVariant(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty()) {
        for (const auto &child : FFields)
            child->Clear();
        return;
    }
    // Checked before anything is written, so a wrong count changes no child. Bounds of 1 to 3 make
    // 3 - 1 + 1 = 3 values.
    if (!value.IsArray() || value.ArrayHighBound() - value.ArrayLowBound() + 1 != FieldCount())
        DatabaseError(QStringLiteral("Field '%1' takes an array of %2 values")
                          .arg(DisplayName())
                          .arg(FieldCount()),
                      DataSet() ? DataSet()->Name : QString());
    // The array may start at any index, so its lower bound is added: with bounds 1 to 3, child 0
    // gets element 1. If a child refuses its value, those before it already hold theirs.
    for (int i = 0; i < FieldCount(); ++i)
        FFields[i]->SetAsVariant(value.GetElement(value.ArrayLowBound() + i));
}

} // namespace tolvane
