/*
 * Holds one value whose type is known only at run time, and converts, compares and dereferences
 * it. FType says which storage is live: numbers, booleans and raw pointers sit in FValue, texts in
 * FText, byte strings in FBytes, and larger values in a shared TVariantPayload. The conversions
 * follow a reference to its value before they switch on FType; a type they cannot convert raises
 * EVariantTypeCastError, a value out of range EVariantOverflowError. Comparison resolves both
 * sides, brings them to a common kind and reuses the conversions, so it follows their rules.
 */
#include "platform/UVariant.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tolvane {

// The values that do not fit the Variant's own fields.
struct TVariantPayload
{
    // Copies of a Variant share one payload through FPayload. The fields are filled while a
    // Variant is being built; PutElement, which changes Items later, first takes a payload of its
    // own when others share it.
    TSQLTimeStampOffset Stamp; // varSQLTimeStamp uses the fields before the offset
    TBcd Bcd;
    std::vector<Variant> Items;
    std::shared_ptr<void> Object;
};

EVariantError::EVariantError(QString message) : Exception(std::move(message))
{
}

EVariantTypeCastError::EVariantTypeCastError(TVarType from, TVarType to)
    : EVariantError(QStringLiteral("Cannot convert a Variant of type %1 into type %2")
                        .arg(VarTypeAsText(from), VarTypeAsText(to)))
{
}

EVariantOverflowError::EVariantOverflowError(TVarType from, TVarType to)
    : EVariantError(QStringLiteral("Overflow while converting a Variant of type %1 into type %2")
                        .arg(VarTypeAsText(from), VarTypeAsText(to)))
{
}

// Peels off one flag at a time and names the rest by recursion, so varArray | varByte gives "Array
// of Byte", and with varByRef added "ByRef Array of Byte".
QString VarTypeAsText(TVarType type)
{
    if (type & varByRef)
        return QStringLiteral("ByRef ") + VarTypeAsText(TVarType(type & ~varByRef));
    if (type & varArray)
        return QStringLiteral("Array of ") + VarTypeAsText(TVarType(type & ~varArray));
    switch (type) {
    case varEmpty: return QStringLiteral("Empty");
    case varNull: return QStringLiteral("Null");
    case varSmallint: return QStringLiteral("Smallint");
    case varInteger: return QStringLiteral("Integer");
    case varSingle: return QStringLiteral("Single");
    case varDouble: return QStringLiteral("Double");
    case varCurrency: return QStringLiteral("Currency");
    case varDate: return QStringLiteral("Date");
    case varOleStr: return QStringLiteral("OleStr");
    case varDispatch: return QStringLiteral("Dispatch");
    case varError: return QStringLiteral("Error");
    case varBoolean: return QStringLiteral("Boolean");
    case varVariant: return QStringLiteral("Variant");
    case varUnknown: return QStringLiteral("Unknown");
    case varDecimal: return QStringLiteral("Decimal");
    case varShortInt: return QStringLiteral("ShortInt");
    case varByte: return QStringLiteral("Byte");
    case varWord: return QStringLiteral("Word");
    case varLongWord: return QStringLiteral("LongWord");
    case varInt64: return QStringLiteral("Int64");
    case varUInt64: return QStringLiteral("UInt64");
    case varString: return QStringLiteral("String");
    case varUString: return QStringLiteral("UnicodeString");
    case varSQLTimeStamp: return QStringLiteral("SQLTimeStamp");
    case varSQLTimeStampOffset: return QStringLiteral("SQLTimeStampOffset");
    case varFMTBcd: return QStringLiteral("FMTBcd");
    // An unlisted code is shown in hexadecimal, padded to four digits: 31 becomes "$001F". Error
    // messages can thus name any type.
    default: return QStringLiteral("$%1").arg(type, 4, 16, QLatin1Char('0')).toUpper();
    }
}

namespace {

using TInt128 = __int128;

// True for the integer types kept in the signed field FValue.I, which includes the unsigned Byte,
// Word and LongWord because their whole ranges fit in it. varUInt64 is kept in FValue.U and must
// be handled apart. Currency also uses FValue.I but is left out, since its number is scaled and
// must not be read as a plain integer.
bool IsSignedKind(TVarType type)
{
    switch (type) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return true;
    default:
        return false;
    }
}

bool IsIntegerKind(TVarType type)
{
    return IsSignedKind(type) || type == varUInt64;
}

bool IsStringKind(TVarType type)
{
    return type == varOleStr || type == varUString || type == varString;
}

// These three types keep their value in FValue.D; a date is a floating-point number under another
// type code.
bool IsFloatKind(TVarType type)
{
    return type == varSingle || type == varDouble || type == varDate;
}

bool IsStampKind(TVarType type)
{
    return type == varSQLTimeStamp || type == varSQLTimeStampOffset;
}

// Rounds half to even, as the floating-point unit does; false when out of range.
bool RoundToInt64(double value, int64_t &result)
{
    // The upper bound is exclusive because 2^63 itself does not fit, and the largest int64_t has
    // no exact double. The test is written as a negated "inside" so that NaN, for which both
    // comparisons are false, is refused too.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return false;
    result = int64_t(std::nearbyint(value));
    return true;
}

// Rounds a scaled currency number half to even in integers, without a detour through double. With
// a Scale of 10000, 25000 (2.5) stays at 2 because 2 is even, 35000 (3.5) becomes 4, and -35000
// becomes -4: the division truncates toward zero, so the correction goes away from zero.
int64_t RoundCurrency(int64_t scaled)
{
    int64_t whole = scaled / Currency::Scale;
    const int64_t rest = std::abs(scaled % Currency::Scale);
    if (rest > Currency::Scale / 2 || (rest == Currency::Scale / 2 && whole % 2 != 0))
        whole += scaled < 0 ? -1 : 1;
    return whole;
}

// A plain decimal text ("-12.50") rounded half to even to an integer; false when out of range.
bool RoundDecimalText(const QString &text, int64_t &result)
{
    // The sign is set aside and the digits are rounded as a magnitude, which makes negative and
    // positive numbers round alike. "-12.50" splits into 12 and "50"; the half is exact and 12 is
    // even, so the result is -12, while "-13.50" gives -14 and "-12.51" gives -13.
    const bool negative = text.startsWith(u'-');
    const QString digits = negative ? text.mid(1) : text;
    const qsizetype point = digits.indexOf(u'.');
    const QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    const QByteArray bytes = whole.toLatin1();
    uint64_t magnitude = 0;
    const auto [last, error] =
        std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), magnitude);
    // The whole part must be digits to its end; an empty one, a stray character or a number beyond
    // 64 bits fails here.
    if (error != std::errc() || last != bytes.constData() + bytes.size())
        return false;
    if (!fraction.isEmpty()) {
        // A first digit of 5 is an exact half only when the digits after it are all zero;
        // otherwise the fraction is above the half and rounds up.
        bool restNonZero = false;
        for (qsizetype i = 1; i < fraction.size(); ++i)
            restNonZero = restNonZero || fraction[i] != u'0';
        const int first = fraction[0].unicode() - u'0';
        if (first > 5 || (first == 5 && (restNonZero || magnitude % 2 == 1)))
            ++magnitude;
    }
    // The negative range reaches one further than the positive: a magnitude of 2^63 is valid only
    // with a minus sign. Negating in unsigned arithmetic keeps that case free of signed overflow.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    if (magnitude > limit)
        return false;
    result = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

// Used where a number passes through text inside a conversion, so that the caller's decimal
// separator cannot disturb the parsing.
TFormatSettings PlainSettings()
{
    return TFormatSettings(); // "." as the decimal separator
}

// Declared ahead because Resolved needs it; the definition stands with the comparison functions.
const Variant &ResolvedInto(const Variant &value, Variant &holder);

// Does no check: the pointer must lead to a live object of exactly type T, as promised by the type
// code given to ByRef.
template <typename T>
T &Deref(void *pointer)
{
    return *static_cast<T *>(pointer);
}

} // namespace

// ---- construction ----

Variant::Variant() noexcept = default;

// The constructors choose the type code from the C++ type of the argument. Integers up to 32 bits
// and signed 64-bit ones widen into FValue.I without loss; unsigned 64-bit ones go to FValue.U,
// since their upper half does not fit a signed field.
Variant::Variant(bool value) : FType(varBoolean), FValue{.B = value} {}
Variant::Variant(signed char value) : FType(varShortInt), FValue{.I = value} {}
Variant::Variant(unsigned char value) : FType(varByte), FValue{.I = value} {}
Variant::Variant(short value) : FType(varSmallint), FValue{.I = value} {}
Variant::Variant(unsigned short value) : FType(varWord), FValue{.I = value} {}
Variant::Variant(int value) : FType(varInteger), FValue{.I = value} {}
Variant::Variant(unsigned int value) : FType(varLongWord), FValue{.I = value} {}
Variant::Variant(long value) : FType(varInt64), FValue{.I = value} {}
Variant::Variant(long long value) : FType(varInt64), FValue{.I = value} {}
Variant::Variant(unsigned long value) : FType(varUInt64), FValue{.U = value} {}
Variant::Variant(unsigned long long value) : FType(varUInt64), FValue{.U = value} {}
Variant::Variant(float value) : FType(varSingle), FValue{.D = value} {}
Variant::Variant(double value) : FType(varDouble), FValue{.D = value} {}
// Keeps the scaled integer, so every reader must go through Currency::FromScaled or take Scale
// into account.
Variant::Variant(Currency value) : FType(varCurrency), FValue{.I = value.Value} {}

Variant::Variant(const QString &value) : FType(varUString), FText(value)
{
}

// The bytes are taken as UTF-8.
Variant::Variant(const char *value) : FType(varUString), FText(QString::fromUtf8(value))
{
}

// The bytes are kept unchanged, and AsString decodes them as UTF-8 when a text is asked for.
Variant::Variant(const QByteArray &value) : FType(varString), FBytes(value)
{
}

Variant::Variant(const TBcd &value)
    : FType(varFMTBcd), FPayload(std::make_shared<TVariantPayload>())
{
    FPayload->Bcd = value;
}

Variant::Variant(const TSQLTimeStamp &value)
    : FType(varSQLTimeStamp), FPayload(std::make_shared<TVariantPayload>())
{
    // A plain time stamp shares the payload field of the one with an offset; the zero offset is
    // filler that AsSQLTimeStamp strips again.
    FPayload->Stamp = WithOffset(value, 0, 0);
}

Variant::Variant(const TSQLTimeStampOffset &value)
    : FType(varSQLTimeStampOffset), FPayload(std::make_shared<TVariantPayload>())
{
    FPayload->Stamp = value;
}

Variant Variant::Null()
{
    Variant result;
    result.FType = varNull;
    return result;
}

// Builds a floating-point Variant and then changes its type code, because a date has the same
// storage as a double and the constructor cannot tell them apart.
Variant Variant::FromDateTime(TDateTime value)
{
    Variant result(value);
    result.FType = varDate;
    return result;
}

Variant Variant::FromOleStr(const QString &value)
{
    Variant result(value);
    result.FType = varOleStr;
    return result;
}

// A byte array needs no payload: its elements are the bytes in FBytes and its low bound is 0. Code
// that handles arrays must therefore test IsByteArray before it touches FPayload.
Variant Variant::FromBytes(const QByteArray &bytes)
{
    Variant result;
    result.FType = varArray | varByte;
    result.FBytes = bytes;
    result.FValue.I = 0;
    return result;
}

Variant Variant::CreateArray(int lowBound, int highBound)
{
    // The high bound may be one below the low bound, which makes an empty array: 0 to -1 has no
    // items, 1 to 3 has three, and 0 to -2 is refused. The sums are done in 64 bits so that bounds
    // near the limits of int do not overflow.
    if (int64_t(highBound) < int64_t(lowBound) - 1)
        throw EVariantError(QStringLiteral("Invalid Variant array bounds %1 to %2")
                                .arg(lowBound)
                                .arg(highBound));
    Variant result;
    result.FType = varArray | varVariant;
    // For an array FValue.I holds the low bound, and the high bound is worked out from the number
    // of items. The new items are all Empty.
    result.FValue.I = lowBound;
    result.FPayload = std::make_shared<TVariantPayload>();
    result.FPayload->Items.resize(size_t(int64_t(highBound) - lowBound + 1));
    return result;
}

// Copies the items into a zero-based array; an empty vector gives an array without elements.
Variant Variant::ArrayOf(const std::vector<Variant> &items)
{
    Variant result;
    result.FType = varArray | varVariant;
    result.FValue.I = 0;
    result.FPayload = std::make_shared<TVariantPayload>();
    result.FPayload->Items = items;
    return result;
}

// Keeps only the raw pointer. The Variant does not own the target, which must outlive it and every
// copy of it, and must really be of the C++ type that Dereference reads for this type code. Flags
// in the given type are masked off before varByRef is set.
Variant Variant::ByRef(TVarType type, void *reference)
{
    Variant result;
    result.FType = TVarType((type & varTypeMask) | varByRef);
    result.FValue.P = reference;
    return result;
}

Variant Variant::FromInterface(TVarType type, std::shared_ptr<void> object)
{
    // Checked in debug builds only. The object is held through a shared pointer, so it lives at
    // least as long as a Variant that carries it.
    Q_ASSERT(type == varUnknown || type == varDispatch);
    Variant result;
    result.FType = type;
    result.FPayload = std::make_shared<TVariantPayload>();
    result.FPayload->Object = std::move(object);
    return result;
}

// Judges by the type code alone, so a reference to a text counts as a string without its pointer
// being read. A reference to a Variant does not, even when that Variant holds a text.
bool Variant::IsStr() const noexcept
{
    return IsStringKind(TVarType(FType & ~varByRef));
}

// ---- by reference ----

void *Variant::Reference() const
{
    if (!IsByRef())
        throw EVariantError(QStringLiteral("Variant of type %1 is not a reference")
                                .arg(VarTypeAsText(FType)));
    // May be null: ByRef accepts any pointer, and the callers test for it.
    return FValue.P;
}

// Follows one reference and answers a copy of the target as it is now; later changes of the target
// do not reach that copy. A varVariant target may be a reference itself, so the result can still
// be one, and ResolvedInto repeats the step until it is not.
Variant Variant::Dereference() const
{
    void *p = Reference();
    if (p == nullptr)
        throw EVariantError(QStringLiteral("Variant of type %1 references nothing")
                                .arg(VarTypeAsText(FType)));
    // Each case must read the C++ type that belongs to the type code. The casts to short, int,
    // long long and the like pick the constructor that gives the result the same type code as the
    // reference had.
    switch (FType & varTypeMask) {
    case varSmallint: return Variant(short(Deref<int16_t>(p)));
    case varInteger: return Variant(int(Deref<int32_t>(p)));
    case varSingle: return Variant(Deref<float>(p));
    case varDouble: return Variant(Deref<double>(p));
    case varCurrency: return Variant(Deref<Currency>(p));
    case varDate: return FromDateTime(Deref<TDateTime>(p));
    case varOleStr: return FromOleStr(Deref<QString>(p));
    case varUString: return Variant(Deref<QString>(p));
    case varBoolean: return Variant(Deref<bool>(p));
    case varVariant: return Deref<Variant>(p);
    case varShortInt: return Variant((signed char)Deref<int8_t>(p));
    case varByte: return Variant((unsigned char)Deref<uint8_t>(p));
    case varWord: return Variant((unsigned short)Deref<uint16_t>(p));
    case varLongWord: return Variant((unsigned int)Deref<uint32_t>(p));
    case varInt64: return Variant((long long)Deref<int64_t>(p));
    case varUInt64: return Variant((unsigned long long)Deref<uint64_t>(p));
    case varString: return Variant(Deref<QByteArray>(p));
    case varFMTBcd: return Variant(Deref<TBcd>(p));
    case varSQLTimeStamp: return Variant(Deref<TSQLTimeStamp>(p));
    case varSQLTimeStampOffset: return Variant(Deref<TSQLTimeStampOffset>(p));
    default:
        throw EVariantError(QStringLiteral("Variant of type %1 cannot be read")
                                .arg(VarTypeAsText(FType)));
    }
}

// The value itself, or for a reference the referenced value; an opaque reference stays as it
// is, so that its conversions fail with its own type.
Variant Variant::Resolved(TVarType to) const
{
    Variant holder;
    const Variant &value = ResolvedInto(*this, holder);
    // Raising the error here guarantees that the result is no reference. The conversions call
    // themselves on that result and rely on this for their recursion to end after one step.
    if (value.IsByRef())
        CastError(to);
    return value;
}

// Names the type of this Variant as the source. For a reference that is the reference's own type,
// not the type of its target.
void Variant::CastError(TVarType to) const
{
    throw EVariantTypeCastError(FType, to);
}

const std::shared_ptr<void> &Variant::Interface() const
{
    // Only the two interface types are let through, because other payloads leave Object unset.
    if ((FType != varUnknown && FType != varDispatch) || !FPayload)
        throw EVariantTypeCastError(FType, varUnknown);
    return FPayload->Object;
}

// ---- conversions ----

int64_t Variant::AsInt64(const TFormatSettings &settings) const
{
    if (IsByRef())
        return Resolved(varInt64).AsInt64(settings);
    int64_t result = 0;
    switch (FType) {
    case varEmpty:
        return 0;
    case varBoolean:
        // True is -1 in the numeric conversions, as is the custom for Variants.
        return FValue.B ? -1 : 0;
    case varUInt64:
        // The upper half of the unsigned range has no signed counterpart and would turn negative
        // in the cast.
        if (FValue.U > uint64_t(INT64_MAX))
            throw EVariantOverflowError(FType, varInt64);
        return int64_t(FValue.U);
    case varSingle:
    case varDouble:
    case varDate:
        if (!RoundToInt64(FValue.D, result))
            throw EVariantOverflowError(FType, varInt64);
        return result;
    case varCurrency:
        return RoundCurrency(FValue.I);
    case varOleStr:
    case varUString:
    case varString: {
        const QString text = AsString(settings);
        // Whole numbers are parsed as integers first, because a double holds only 53 bits and
        // would alter long ones such as 9007199254740993. Other numeric texts are rounded: "12.5"
        // gives 12 and "13.5" gives 14. "9223372036854775808" fails as an integer, parses as a
        // float and then counts as an overflow, while "abc" is a cast error.
        if (TryStrToInt64(text, result))
            return result;
        double number = 0;
        if (!TryStrToFloat(text, number, settings))
            CastError(varInt64);
        if (!RoundToInt64(number, result))
            throw EVariantOverflowError(FType, varInt64);
        return result;
    }
    case varFMTBcd:
        // Goes through text rather than double to keep every digit. The plain settings are
        // required, since RoundDecimalText looks for "." only.
        if (!RoundDecimalText(BcdToStr(FPayload->Bcd, PlainSettings()), result))
            throw EVariantOverflowError(FType, varInt64);
        return result;
    case varSQLTimeStamp:
    case varSQLTimeStampOffset:
        // The stamp is turned into a date number first, so the result is a rounded count of days
        // and not a truncated one.
        if (!RoundToInt64(AsDateTime(settings), result))
            throw EVariantOverflowError(FType, varInt64);
        return result;
    default:
        // Null, arrays and interfaces are not among the integer types and end in the cast error,
        // unlike Empty, which counts as 0.
        if (IsSignedKind(FType))
            return FValue.I;
        CastError(varInt64);
    }
}

// Converts by way of AsInt64 and then narrows. Both kinds of error are raised anew so that the
// message names Integer, the type the caller asked for, instead of Int64.
int32_t Variant::AsInteger(const TFormatSettings &settings) const
{
    int64_t value = 0;
    try {
        value = AsInt64(settings);
    } catch (const EVariantTypeCastError &) {
        CastError(varInteger);
    } catch (const EVariantOverflowError &) {
        throw EVariantOverflowError(FType, varInteger);
    }
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw EVariantOverflowError(FType, varInteger);
    return int32_t(value);
}

// Most values take the signed path through AsInt64 and are then checked for a minus sign. What
// lies above the signed range has to be caught before that: varUInt64 itself, large floating-point
// numbers and texts of plain digits. True becomes -1 on the signed path and so raises an overflow.
uint64_t Variant::AsUInt64(const TFormatSettings &settings) const
{
    if (IsByRef())
        return Resolved(varUInt64).AsUInt64(settings);
    if (FType == varUInt64)
        return FValue.U;
    // Numbers from 2^63 up to, but not including, 2^64 are converted here. Smaller ones and NaN
    // fall through to AsInt64, which rounds them or reports the overflow.
    if (IsFloatKind(FType) && FValue.D >= 9223372036854775808.0) {
        if (!(FValue.D < 18446744073709551616.0))
            throw EVariantOverflowError(FType, varUInt64);
        return uint64_t(std::nearbyint(FValue.D));
    }
    if (IsStringKind(FType)) {
        // Values above the signed range are only readable as plain digits.
        const QByteArray digits = AsString(settings).trimmed().toLatin1();
        uint64_t value = 0;
        const auto [last, error] =
            std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
        // The whole trimmed text must be used up. "-5" and "2.5" fail this test and go on to
        // AsInt64, where the first ends as an overflow and the second is rounded to 2.
        if (!digits.isEmpty() && error == std::errc() && last == digits.constData() + digits.size())
            return value;
    }
    int64_t value = 0;
    try {
        value = AsInt64(settings);
    } catch (const EVariantOverflowError &) {
        throw EVariantOverflowError(FType, varUInt64);
    } catch (const EVariantTypeCastError &) {
        CastError(varUInt64);
    }
    // Tested after rounding, so -0.4 is accepted as 0 while -0.6 becomes -1 and is refused.
    if (value < 0)
        throw EVariantOverflowError(FType, varUInt64);
    return uint64_t(value);
}

double Variant::AsDouble(const TFormatSettings &settings) const
{
    if (IsByRef())
        return Resolved(varDouble).AsDouble(settings);
    switch (FType) {
    case varEmpty:
        return 0;
    case varBoolean:
        return FValue.B ? -1 : 0;
    case varUInt64:
        return double(FValue.U);
    case varSingle:
    case varDouble:
    case varDate:
        return FValue.D;
    case varCurrency:
        return CurrToDouble(Currency::FromScaled(FValue.I));
    case varOleStr:
    case varUString:
    case varString: {
        double value = 0;
        if (!TryStrToFloat(AsString(settings), value, settings))
            CastError(varDouble);
        return value;
    }
    case varFMTBcd:
        return BcdToDouble(FPayload->Bcd);
    case varSQLTimeStamp:
    case varSQLTimeStampOffset:
        // AsDateTime in turn calls AsDouble for types without a case of its own. It handles the
        // stamps itself, which keeps the two from calling each other without end.
        return AsDateTime(settings);
    default:
        if (IsSignedKind(FType))
            return double(FValue.I);
        CastError(varDouble);
    }
}

bool Variant::AsBoolean(const TFormatSettings &settings) const
{
    if (IsByRef())
        return Resolved(varBoolean).AsBoolean(settings);
    switch (FType) {
    case varEmpty:
        return false;
    case varBoolean:
        return FValue.B;
    case varUInt64:
        return FValue.U != 0;
    case varSingle:
    case varDouble:
    case varDate:
        // Compares without rounding, so 0.4 is true here although AsInt64 makes it 0.
        return FValue.D != 0;
    case varCurrency:
        return FValue.I != 0;
    case varOleStr:
    case varUString:
    case varString: {
        bool value = false;
        if (!TryStrToBool(AsString(settings), value, settings))
            CastError(varBoolean);
        return value;
    }
    case varFMTBcd:
        return BcdCompare(FPayload->Bcd, Int64ToBcd(0)) != 0;
    default:
        // Time stamps have no case and raise the cast error, whereas a varDate is tested as a
        // number.
        if (IsSignedKind(FType))
            return FValue.I != 0;
        CastError(varBoolean);
    }
}

Currency Variant::AsCurrency(const TFormatSettings &settings) const
{
    if (IsByRef())
        return Resolved(varCurrency).AsCurrency(settings);
    Currency result;
    switch (FType) {
    case varEmpty:
        return Currency();
    case varCurrency:
        return Currency::FromScaled(FValue.I);
    case varSingle:
    case varDouble:
    case varDate:
        if (!TryDoubleToCurr(FValue.D, result))
            throw EVariantOverflowError(FType, varCurrency);
        return result;
    case varOleStr:
    case varUString:
    case varString: {
        const QString text = AsString(settings);
        if (TryStrToCurr(text, result, settings))
            return result;
        double number = 0;
        // A text that is a number but no valid currency value counts as out of range; only a text
        // that is no number at all is a cast error.
        if (TryStrToFloat(text, number, settings))
            throw EVariantOverflowError(FType, varCurrency);
        CastError(varCurrency);
    }
    case varFMTBcd:
        try {
            return BcdToCurr(FPayload->Bcd);
        } catch (const EBcdOverflowException &) {
            throw EVariantOverflowError(FType, varCurrency);
        }
    case varSQLTimeStamp:
    case varSQLTimeStampOffset:
        if (!TryDoubleToCurr(AsDateTime(settings), result))
            throw EVariantOverflowError(FType, varCurrency);
        return result;
    default:
        // Integers and booleans share one path, on which True becomes -1.
        if (IsIntegerKind(FType) || FType == varBoolean) {
            int64_t value = 0;
            try {
                value = AsInt64(settings);
            } catch (const EVariantOverflowError &) {
                throw EVariantOverflowError(FType, varCurrency);
            }
            // The range is tested before the multiplication, which would otherwise overflow. With
            // a Scale of 10000 the largest whole amount is 922337203685477.
            if (value > INT64_MAX / Currency::Scale || value < INT64_MIN / Currency::Scale)
                throw EVariantOverflowError(FType, varCurrency);
            return Currency::FromScaled(value * Currency::Scale);
        }
        CastError(varCurrency);
    }
}

TDateTime Variant::AsDateTime(const TFormatSettings &settings) const
{
    if (IsByRef())
        return Resolved(varDate).AsDateTime(settings);
    switch (FType) {
    case varOleStr:
    case varUString:
    case varString: {
        TDateTime value = 0;
        if (!TryStrToDateTime(AsString(settings), value, settings))
            CastError(varDate);
        return value;
    }
    case varSQLTimeStamp:
        return SQLTimeStampToDateTime(AsSQLTimeStamp(settings));
    case varSQLTimeStampOffset:
        return SQLTimeStampOffsetToDateTime(FPayload->Stamp);
    case varNull:
        CastError(varDate);
    default:
        // Numbers are taken as date values directly, and Empty becomes 0. The cast error is raised
        // again so that it names Date, not Double.
        try {
            return AsDouble(settings);
        } catch (const EVariantTypeCastError &) {
            CastError(varDate);
        }
    }
}

QString Variant::AsString(const TFormatSettings &settings) const
{
    if (IsByRef())
        return Resolved(varUString).AsString(settings);
    switch (FType) {
    case varEmpty:
        return QString();
    case varBoolean:
        return BoolToStr(FValue.B);
    case varUInt64:
        return QString::number(FValue.U);
    case varSingle:
        // A float is exact to about seven digits. Printing more would show the noise of widening
        // it to double: 0.1f would appear as 0.100000001490116.
        return FloatToStr(FValue.D, settings, 7);
    case varDouble:
        return FloatToStr(FValue.D, settings);
    case varDate:
        return DateTimeToStr(FValue.D, settings);
    case varCurrency:
        return CurrToStr(Currency::FromScaled(FValue.I), settings);
    case varOleStr:
    case varUString:
        return FText;
    case varString:
        return QString::fromUtf8(FBytes);
    case varFMTBcd:
        return BcdToStr(FPayload->Bcd, settings);
    case varSQLTimeStamp:
        return FormatDateTimeParts(QString(), SQLTimeStampParts(AsSQLTimeStamp(settings)),
                                   settings);
    case varSQLTimeStampOffset: {
        const TSQLTimeStampOffset &stamp = FPayload->Stamp;
        // The sign is taken from the whole offset and the parts are printed without theirs,
        // because an hour of 0 cannot carry a sign: half an hour behind must read " -00:30", not "
        // +00:30".
        return FormatDateTimeParts(QString(), SQLTimeStampParts(StripOffset(stamp)), settings)
               + QStringLiteral(" %1%2:%3")
                     .arg(OffsetMinutes(stamp) >= 0 ? QStringLiteral("+") : QStringLiteral("-"))
                     .arg(std::abs(stamp.TimeZoneHour), 2, 10, QLatin1Char('0'))
                     .arg(std::abs(stamp.TimeZoneMinute), 2, 10, QLatin1Char('0'));
    }
    default:
        // Null is refused here; VarToStr is the call that turns it into an empty text.
        if (IsSignedKind(FType))
            return QString::number(FValue.I);
        CastError(varUString);
    }
}

QByteArray Variant::AsAnsiString(const TFormatSettings &settings) const
{
    if (IsByRef())
        return Resolved(varString).AsAnsiString(settings);
    // Returned as stored, since decoding and encoding again would replace bytes that are not valid
    // UTF-8.
    if (FType == varString)
        return FBytes;
    try {
        return AsString(settings).toUtf8();
    } catch (const EVariantTypeCastError &) {
        CastError(varString);
    }
}

TBcd Variant::AsBcd(const TFormatSettings &settings) const
{
    if (IsByRef())
        return Resolved(varFMTBcd).AsBcd(settings);
    switch (FType) {
    case varEmpty:
        return Int64ToBcd(0);
    case varBoolean:
        return Int64ToBcd(FValue.B ? -1 : 0);
    case varUInt64:
        // Passing the decimal digits keeps values above the signed 64-bit range exact.
        return StrToBcd(QString::number(FValue.U), PlainSettings());
    case varSingle:
    case varDouble:
    case varDate:
        try {
            return DoubleToBcd(FValue.D);
        } catch (const EBcdException &) {
            // The conversion's own exception is translated, so callers see the Variant error with
            // both type names.
            throw EVariantOverflowError(FType, varFMTBcd);
        }
    case varCurrency:
        return CurrToBcd(Currency::FromScaled(FValue.I));
    case varOleStr:
    case varUString:
    case varString: {
        TBcd value;
        if (!TryStrToBcd(AsString(settings), value, settings))
            CastError(varFMTBcd);
        return value;
    }
    case varFMTBcd:
        return FPayload->Bcd;
    default:
        // Time stamps have no case, so they cannot become a decimal; CompareValues passes that
        // error on when one is compared with a varFMTBcd.
        if (IsSignedKind(FType))
            return Int64ToBcd(FValue.I);
        CastError(varFMTBcd);
    }
}

TSQLTimeStamp Variant::AsSQLTimeStamp(const TFormatSettings &settings) const
{
    if (IsByRef())
        return Resolved(varSQLTimeStamp).AsSQLTimeStamp(settings);
    switch (FType) {
    case varSQLTimeStamp:
        return StripOffset(FPayload->Stamp);
    case varSQLTimeStampOffset:
        return SQLTimeStampOffsetToSQLTimeStamp(FPayload->Stamp);
    case varNull:
        CastError(varSQLTimeStamp);
    default:
        // Other types, texts and numbers alike, take the way through a date value and so follow
        // the parsing and errors of AsDateTime.
        return DateTimeToSQLTimeStamp(AsDateTime(settings));
    }
}

TSQLTimeStampOffset Variant::AsSQLTimeStampOffset(const TFormatSettings &settings) const
{
    if (IsByRef())
        return Resolved(varSQLTimeStampOffset).AsSQLTimeStampOffset(settings);
    switch (FType) {
    case varSQLTimeStampOffset:
        return FPayload->Stamp;
    case varSQLTimeStamp:
        // A stamp without an offset goes through its own conversion, not through the zero offset
        // stored in the payload.
        return SQLTimeStampToSQLTimeStampOffset(AsSQLTimeStamp(settings));
    case varNull:
        CastError(varSQLTimeStampOffset);
    default:
        return DateTimeToSQLTimeStampOffset(AsDateTime(settings));
    }
}

// ---- arrays ----

int Variant::ArrayLowBound() const
{
    // A reference is refused even when its type carries the array flag, because FValue then holds
    // a pointer and not the low bound.
    if (!IsArray() || IsByRef())
        throw EVariantError(QStringLiteral("Variant of type %1 is not an array")
                                .arg(VarTypeAsText(FType)));
    return int(FValue.I);
}

int Variant::ArrayHighBound() const
{
    const int64_t count = IsByteArray() ? FBytes.size() : int64_t(FPayload->Items.size());
    // Low bound 1 with three items gives 3. An empty array gives one less than its low bound, so a
    // loop from low to high runs zero times.
    return int(ArrayLowBound() + count - 1);
}

int Variant::CheckedIndex(int index) const
{
    // Turns an index counted from the low bound into one counted from 0: with low bound 1, index 3
    // becomes 2. ArrayLowBound comes first because it raises an error for anything but an array,
    // before FPayload is read. The difference is taken in 64 bits so that extreme indexes cannot
    // wrap into the valid range.
    const int64_t offset = int64_t(index) - ArrayLowBound();
    const int64_t count = IsByteArray() ? FBytes.size() : int64_t(FPayload->Items.size());
    if (offset < 0 || offset >= count)
        throw EVariantError(QStringLiteral("Variant array index %1 out of bounds").arg(index));
    return int(offset);
}

// Answers a copy, so changing the result does not change the array; PutElement does that. An
// element of a byte array comes back as varByte.
Variant Variant::GetElement(int index) const
{
    const int offset = CheckedIndex(index);
    if (IsByteArray())
        return Variant((unsigned char)FBytes[offset]);
    return FPayload->Items[size_t(offset)];
}

void Variant::PutElement(int index, const Variant &value)
{
    const int offset = CheckedIndex(index);
    if (IsByteArray()) {
        // A byte array takes anything that converts to an integer from 0 to 255. The value is
        // converted and checked before the write, so a failure leaves the array as it was.
        const int32_t byte = value.AsInteger();
        if (byte < 0 || byte > 255)
            throw EVariantOverflowError(value.VarType(), varByte);
        FBytes[offset] = char(byte);
        return;
    }
    if (FPayload.use_count() > 1) // copies share their items until one of them changes
        FPayload = std::make_shared<TVariantPayload>(*FPayload);
    FPayload->Items[size_t(offset)] = value;
}

const QByteArray &Variant::Bytes() const
{
    if (!IsByteArray())
        throw EVariantTypeCastError(FType, varArray | varByte);
    return FBytes;
}

// Null becomes an empty text here, where AsString would raise a cast error.
QString VarToStr(const Variant &value, const TFormatSettings &settings)
{
    return value.IsNull() ? QString() : value.AsString(settings);
}

// ---- comparison ----

namespace {

TVariantRelationship Relation(int order)
{
    return order < 0 ? vrLessThan : order > 0 ? vrGreaterThan : vrEqual;
}

// Needs only "<". Values of which neither is less count as equal, which would include NaN, so
// CompareValues sorts NaN out beforehand.
template <typename T>
TVariantRelationship Order(const T &a, const T &b)
{
    return a < b ? vrLessThan : b < a ? vrGreaterThan : vrEqual;
}

// 128 bits hold both the signed and the unsigned 64-bit range, so -1 is less than the largest
// UInt64 instead of wrapping to it. They also leave room for the multiplication by
// Currency::Scale.
TInt128 IntegerValue(const Variant &value)
{
    switch (value.VarType()) {
    case varEmpty:
        return 0;
    case varBoolean:
        return value.AsBoolean() ? -1 : 0;
    case varUInt64:
        return TInt128(value.AsUInt64());
    default:
        return value.AsInt64();
    }
}

[[noreturn]] void CannotCompare(const Variant &a, const Variant &b)
{
    throw EVariantError(QStringLiteral("Cannot compare a Variant of type %1 with one of type %2")
                            .arg(VarTypeAsText(a.VarType()), VarTypeAsText(b.VarType())));
}

// Arrays, interfaces and references that could not be resolved are left out; CompareValues raises
// an error for them.
bool IsComparable(TVarType type)
{
    return type == varEmpty || type == varNull || type == varBoolean || type == varCurrency
           || type == varFMTBcd || IsIntegerKind(type) || IsFloatKind(type)
           || IsStringKind(type) || IsStampKind(type);
}

// The string side converted to the kind of the other side.
Variant ConvertLike(const Variant &text, const Variant &other, const TFormatSettings &settings)
{
    // The result is never a string, which lets CompareValues call itself with it just once. A text
    // that does not convert raises the cast error of the conversion used.
    const TVarType type = other.VarType();
    if (type == varBoolean)
        return Variant(text.AsBoolean(settings));
    // A text compared with a time stamp becomes a date, so the two are then compared as
    // floating-point numbers and not field by field.
    if (type == varDate || IsStampKind(type))
        return Variant::FromDateTime(text.AsDateTime(settings));
    if (type == varFMTBcd)
        return Variant(text.AsBcd(settings));
    if (type == varCurrency)
        return Variant(text.AsCurrency(settings));
    if (IsIntegerKind(type)) {
        int64_t value = 0;
        // An integer is tried first to compare long numbers exactly. "2.5" against 2 fails here
        // and is compared as a double, giving greater.
        if (TryStrToInt64(text.AsString(settings), value))
            return Variant((long long)value);
    }
    return Variant(text.AsDouble(settings));
}

// The order of the tests matters: each one relies on the types already dealt with above it. Null
// comes first, then texts, then pairs of one kind, and at last mixed numbers from the widest
// common form, decimal, down to plain integers.
TVariantRelationship CompareValues(const Variant &a, const Variant &b,
                                   const TFormatSettings &settings)
{
    const TVarType ta = a.VarType(), tb = b.VarType();
    if (!IsComparable(ta) || !IsComparable(tb))
        CannotCompare(a, b);
    // Null equals only Null. Against another value it is merely unequal, with no order between
    // them.
    if (ta == varNull || tb == varNull)
        return ta == tb ? vrEqual : vrNotEqual;
    if (ta == varEmpty && tb == varEmpty)
        return vrEqual;
    // Empty counts as an empty text beside a string, but as 0 beside a number, as the numeric
    // conversions further down make it.
    const bool sa = IsStringKind(ta) || ta == varEmpty, sb = IsStringKind(tb) || tb == varEmpty;
    // The order is that of the user's locale, and equality of two texts is decided by it as well.
    if (sa && sb)
        return Relation(QString::localeAwareCompare(a.AsString(settings), b.AsString(settings)));
    if (IsStringKind(ta))
        return CompareValues(ConvertLike(a, b, settings), b, settings);
    if (IsStringKind(tb))
        return CompareValues(a, ConvertLike(b, a, settings), settings);

    // Has to come before the integer comparison, where True is -1 and would sort before False.
    if (ta == varBoolean && tb == varBoolean)
        return Order(a.AsBoolean(), b.AsBoolean()); // false before true
    // Comparing the fields in order of weight keeps Fractions exact, which a date held in a double
    // might not. When either side has an offset, both go through AsDouble below.
    if (ta == varSQLTimeStamp && tb == varSQLTimeStamp) {
        const TSQLTimeStamp x = a.AsSQLTimeStamp(), y = b.AsSQLTimeStamp();
        return Order(std::tie(x.Year, x.Month, x.Day, x.Hour, x.Minute, x.Second, x.Fractions),
                     std::tie(y.Year, y.Month, y.Day, y.Hour, y.Minute, y.Second, y.Fractions));
    }
    // One decimal side is enough to compare both as decimals, which spares its digits a conversion
    // to double.
    if (ta == varFMTBcd || tb == varFMTBcd)
        return Relation(BcdCompare(a.AsBcd(settings), b.AsBcd(settings)));
    if (IsFloatKind(ta) || IsFloatKind(tb) || IsStampKind(ta) || IsStampKind(tb)) {
        const double x = a.AsDouble(settings), y = b.AsDouble(settings);
        if (std::isnan(x) || std::isnan(y))
            return vrNotEqual;
        return Order(x, y);
    }
    // Both sides are brought to the currency's scale and compared as integers: with a Scale of
    // 10000, 2 against 2.5 is 20000 against 25000. Here the other side can only be a currency, an
    // integer, a boolean or Empty, all of which IntegerValue or the scaled value covers.
    if (ta == varCurrency || tb == varCurrency) {
        auto scaled = [](const Variant &v) {
            return v.VarType() == varCurrency ? TInt128(v.AsCurrency().Value)
                                              : IntegerValue(v) * Currency::Scale;
        };
        return Order(scaled(a), scaled(b));
    }
    return Order(IntegerValue(a), IntegerValue(b));
}

// True for a reference that Dereference would refuse to read: one to a type listed here, or one
// with a null pointer. Testing first lets ResolvedInto leave it alone instead of raising an error.
bool IsOpaqueReference(const Variant &value)
{
    if (!value.IsByRef())
        return false;
    switch (value.VarType() & varTypeMask) {
    case varEmpty:
    case varNull:
    case varDispatch:
    case varError:
    case varUnknown:
    case varDecimal:
        return true;
    default:
        return value.Reference() == nullptr;
    }
}

// The value, or for a reference the value it leads to, kept in the holder.
const Variant &ResolvedInto(const Variant &value, Variant &holder)
{
    // The result refers either to the value or to the holder, so both must outlive its use. A
    // value that is no reference is passed through without a copy.
    if (!value.IsByRef() || IsOpaqueReference(value))
        return value;
    holder = value.Dereference();
    // A reference may lead to a Variant that is a reference again; the loop goes on to a real
    // value or to a reference that cannot be read.
    while (holder.IsByRef() && !IsOpaqueReference(holder))
        holder = Variant(holder.Dereference());
    return holder;
}

} // namespace

TVariantRelationship VarCompareValue(const Variant &a, const Variant &b,
                                     const TFormatSettings &settings)
{
    // The holders must live until the comparison is done, since the resolved values may be inside
    // them. Errors from CompareValues pass on to the caller, unlike in operator==.
    Variant holderA, holderB;
    return CompareValues(ResolvedInto(a, holderA), ResolvedInto(b, holderB), settings);
}

// Extends the comparison to arrays, unreadable references and interfaces, which VarCompareValue
// rejects, and answers false where that would raise an error. Two Nulls are equal, and numbers of
// different types are equal when their values are.
bool operator==(const Variant &a, const Variant &b)
{
    Variant holderA, holderB;
    const Variant &x = ResolvedInto(a, holderA);
    const Variant &y = ResolvedInto(b, holderB);
    if (x.IsArray() || y.IsArray()) {
        // The types are compared first: once they match, both sides are arrays and their bounds
        // can be read. Arrays with the same items but different low bounds are unequal.
        if (x.VarType() != y.VarType() || x.ArrayLowBound() != y.ArrayLowBound()
            || x.ArrayHighBound() != y.ArrayHighBound())
            return false;
        if (x.IsByteArray())
            return x.Bytes() == y.Bytes();
        // Elements are compared with this same operator, so nested arrays work and elements of
        // different types may still be equal, as 1 and 1.0 are.
        for (int i = x.ArrayLowBound(); i <= x.ArrayHighBound(); ++i)
            if (!(x.GetElement(i) == y.GetElement(i)))
                return false;
        return true;
    }
    // Only references that could not be resolved get here. They are equal when type and pointer
    // are the same, whatever they point to.
    if (x.IsByRef() || y.IsByRef())
        return x.VarType() == y.VarType() && x.Reference() == y.Reference();
    // Interfaces are compared by identity: both must be of the same type and hold the same object.
    if (x.VarType() == varUnknown || x.VarType() == varDispatch || y.VarType() == varUnknown
        || y.VarType() == varDispatch)
        return x.VarType() == y.VarType() && x.Interface() == y.Interface();
    // Values that cannot be compared, such as the text "abc" and the number 5, are simply unequal.
    try {
        return VarCompareValue(x, y) == vrEqual;
    } catch (const Exception &) {
        return false;
    }
}

} // namespace tolvane
