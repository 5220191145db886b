/*
 * Converts packed decimals to and from text, double, currency and 64-bit integers, and compares
 * and rescales them. Every value read is first unpacked into ASCII digits, which checks it, and
 * results are built in that form and packed again. The zero-trimming helpers run between the two
 * steps, so that needless zeros neither reach the text nor use up precision. Malformed values and
 * values that do not fit are reported by two exception types, the second derived from the first.
 */
#include "platform/UBcd.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tolvane {

EBcdException::EBcdException(QString message) : Exception(std::move(message))
{
}

EBcdOverflowException::EBcdOverflowException(QString message)
    : EBcdException(std::move(message))
{
}

namespace {

// A decimal as ASCII digits (as many as the precision) and the count of them after the point.
struct TDecimal
{
    bool Negative = false;
    QByteArray Digits;
    int Places = 0;

    // Relies on Places never exceeding the digit count; the producers pad with zeros in front to
    // keep it so.
    qsizetype IntegerCount() const { return Digits.size() - Places; }
    bool IsZero() const
    {
        for (char d : Digits)
            if (d != '0')
                return false;
        return true;
    }
};

// Throws on a precision or scale out of range and on a half-byte above 9, so later code may take
// every character as a digit.
TDecimal Unpack(const TBcd &value)
{
    TDecimal result;
    const int precision = value.Precision;
    const int places = value.SignSpecialPlaces & BcdScaleMask;
    if (precision > MaxBcdPrecision || places > precision)
        throw EBcdException(QStringLiteral("Invalid BCD value"));
    result.Places = places;
    result.Negative = (value.SignSpecialPlaces & BcdSignBit) != 0;
    result.Digits.reserve(precision);
    for (int i = 0; i < precision; ++i) {
        const uint8_t byte = value.Fraction[i / 2];
        // The high half of a byte comes first: 0x12 0x30 with precision 3 reads as "123", and the
        // last low half is ignored.
        const int digit = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
        if (digit > 9)
            throw EBcdException(QStringLiteral("Invalid BCD value"));
        result.Digits += char('0' + digit);
    }
    // A negative zero becomes plain zero, otherwise BcdCompare would order it below zero and the
    // text would show "-0".
    if (result.IsZero())
        result.Negative = false;
    return result;
}

// Drops integer zeros in front (keeping one digit before the point when there is room).
void TrimLeadingZeros(TDecimal &value)
{
    qsizetype zeros = 0;
    while (zeros < value.IntegerCount() && value.Digits[zeros] == '0')
        ++zeros;
    // For "005" with one place, both integer zeros go and one is put back, leaving "05", that is
    // 0.5. Empty digits become "0".
    value.Digits.remove(0, zeros);
    if (value.IntegerCount() == 0 && value.Digits.size() < MaxBcdPrecision)
        value.Digits.prepend('0');
}

// Only zeros after the point go: "1200" with two places becomes "12", while with no places it
// stays 1200.
void TrimTrailingZeros(TDecimal &value)
{
    while (value.Places > 0 && value.Digits.endsWith('0')) {
        value.Digits.chop(1);
        --value.Places;
    }
}

// Leading zeros count against the precision, so callers trim them first. On failure the result is
// left untouched.
bool TryPack(TDecimal value, TBcd &result)
{
    if (value.Digits.size() > MaxBcdPrecision || value.Places > MaxBcdScale)
        return false;
    if (value.Digits.isEmpty())
        value.Digits = "0";
    TBcd packed;
    packed.Precision = uint8_t(value.Digits.size());
    packed.SignSpecialPlaces =
        uint8_t(value.Places) | (value.Negative && !value.IsZero() ? BcdSignBit : 0);
    for (qsizetype i = 0; i < value.Digits.size(); ++i) {
        const uint8_t digit = uint8_t(value.Digits[i] - '0');
        // Digits are merged in with OR, which needs Fraction to start out zeroed.
        packed.Fraction[i / 2] |= i % 2 == 0 ? uint8_t(digit << 4) : digit;
    }
    result = packed;
    return true;
}

TBcd Pack(const TDecimal &value)
{
    TBcd result;
    if (!TryPack(value, result))
        throw EBcdOverflowException(QStringLiteral("BCD overflow"));
    return result;
}

// The plain text with "." as the point, used to hand values to other parsers.
QByteArray PlainText(const TDecimal &value)
{
    QByteArray text;
    if (value.Negative)
        text += '-';
    text += value.IntegerCount() > 0 ? value.Digits.left(value.IntegerCount()) : "0";
    if (value.Places > 0)
        text += '.' + value.Digits.right(value.Places);
    return text;
}

// Digits and places from the general text form of a double ("1.5e-07", "123").
TDecimal FromGeneralText(const char *begin, const char *end)
{
    TDecimal result;
    int64_t exponent = 0;
    const char *p = begin;
    if (p < end && *p == '-') {
        result.Negative = true;
        ++p;
    }
    const char *e = static_cast<const char *>(std::memchr(begin, 'e', size_t(end - begin)));
    const char *mantissaEnd = e ? e : end;
    int places = 0;
    bool afterPoint = false;
    for (; p < mantissaEnd; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        result.Digits += *p;
        places += afterPoint ? 1 : 0;
    }
    // from_chars does not accept a plus sign, so it is stepped over.
    if (e)
        std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);
    // "1.5e-07" has digits "15" and one place; the exponent makes that 8 places, and six zeros in
    // front give 0.00000015. A negative count, as in "1e+20", is turned into zeros at the end
    // instead.
    places -= int(exponent);
    if (places < 0) {
        result.Digits.append(QByteArray(-places, '0'));
        places = 0;
    }
    if (places > result.Digits.size())
        result.Digits.prepend(QByteArray(places - result.Digits.size(), '0'));
    result.Places = places;
    TrimTrailingZeros(result);
    TrimLeadingZeros(result);
    // Digits too small for the scale are cut; what is left may be zero.
    if (result.Places > MaxBcdScale) {
        // The surplus digits are cut off, not rounded.
        result.Digits.chop(result.Places - MaxBcdScale);
        result.Places = MaxBcdScale;
        TrimTrailingZeros(result);
        TrimLeadingZeros(result);
    }
    return result;
}

// Aligns the digits of a value to the given number of integer digits and places.
QByteArray Aligned(const TDecimal &value, qsizetype integerCount, int places)
{
    QByteArray digits = value.Digits;
    digits.prepend(QByteArray(integerCount - value.IntegerCount(), '0'));
    digits.append(QByteArray(places - value.Places, '0'));
    return digits;
}

} // namespace

bool TryStrToBcd(const QString &text, TBcd &value, const TFormatSettings &settings)
{
    TNumberText number;
    // Text with too many fraction digits is refused, whereas a double is cut to the scale.
    if (!ScanNumberText(text, settings, false, number) || number.FractionDigits > MaxBcdScale)
        return false;
    TDecimal decimal;
    decimal.Negative = number.Negative;
    decimal.Digits = number.Digits;
    decimal.Places = int(number.FractionDigits);
    TrimLeadingZeros(decimal);
    return TryPack(decimal, value);
}

TBcd StrToBcd(const QString &text, const TFormatSettings &settings)
{
    TBcd value;
    if (!TryStrToBcd(text, value, settings))
        throw EBcdException(InvalidTextMessage(text, "BCD value"));
    return value;
}

QString BcdToStr(const TBcd &value, const TFormatSettings &settings)
{
    TDecimal decimal = Unpack(value);
    TrimTrailingZeros(decimal);
    TrimLeadingZeros(decimal);
    QString text = QString::fromLatin1(PlainText(decimal));
    if (settings.DecimalSeparator != u'.')
        text.replace(u'.', settings.DecimalSeparator);
    return text;
}

TBcd DoubleToBcd(double value)
{
    // Infinity and NaN must stop here: their text form is letters, which would be taken for
    // digits.
    if (!std::isfinite(value))
        throw EBcdException(QStringLiteral("Invalid BCD value"));
    char buffer[64];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 becomes 0.3.
    const auto [last, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    Q_ASSERT(error == std::errc());
    return Pack(FromGeneralText(buffer, last));
}

double BcdToDouble(const TBcd &value)
{
    const QByteArray text = PlainText(Unpack(value));
    double result = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), result);
    return result;
}

TBcd CurrToBcd(Currency value)
{
    TDecimal decimal;
    decimal.Negative = value.Value < 0;
    // Negating as unsigned keeps the most negative value from overflowing.
    const uint64_t magnitude = decimal.Negative ? 0 - uint64_t(value.Value) : uint64_t(value.Value);
    // Five digits leave one before the four places: a raw value of 5 becomes "00005", that is
    // 0.0005.
    decimal.Digits = QByteArray::number(magnitude).rightJustified(5, '0');
    decimal.Places = 4;
    TrimLeadingZeros(decimal);
    return Pack(decimal);
}

Currency BcdToCurr(const TBcd &value)
{
    TFormatSettings plain;
    Currency result;
    // The text is well formed by now, so any refusal is reported as overflow.
    if (!TryStrToCurr(QString::fromLatin1(PlainText(Unpack(value))), result, plain))
        throw EBcdOverflowException(QStringLiteral("BCD overflow"));
    return result;
}

TBcd Int64ToBcd(int64_t value)
{
    TDecimal decimal;
    decimal.Negative = value < 0;
    decimal.Digits = QByteArray::number(decimal.Negative ? 0 - uint64_t(value) : uint64_t(value));
    return Pack(decimal);
}

int64_t BcdToInt64(const TBcd &value)
{
    TDecimal decimal = Unpack(value);
    // The fraction is dropped, so -2.9 gives -2. A value without integer digits gives 0.
    QByteArray digits = decimal.Digits.left(decimal.IntegerCount());
    if (digits.isEmpty())
        return 0;
    uint64_t magnitude = 0;
    const auto [last, error] =
        std::from_chars(digits.constData(), digits.constData() + digits.size(), magnitude);
    // The negative range reaches one further than the positive one.
    const uint64_t limit = decimal.Negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    if (error != std::errc() || last != digits.constData() + digits.size() || magnitude > limit)
        throw EBcdOverflowException(QStringLiteral("BCD overflow"));
    return decimal.Negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

int BcdCompare(const TBcd &a, const TBcd &b)
{
    TDecimal x = Unpack(a), y = Unpack(b);
    if (x.Negative != y.Negative)
        return x.Negative ? -1 : 1;
    const qsizetype integers = std::max(x.IntegerCount(), y.IntegerCount());
    const int places = std::max(x.Places, y.Places);
    // With equal lengths, byte order is numeric order: 2.5 and 10 compare as "025" and "100".
    // Scale does not matter, so 1.5 equals 1.50.
    const int order = std::memcmp(Aligned(x, integers, places).constData(),
                                  Aligned(y, integers, places).constData(),
                                  size_t(integers + places));
    const int sign = order < 0 ? -1 : order > 0 ? 1 : 0;
    return x.Negative ? -sign : sign;
}

// Gives the result exactly the requested precision and scale, and returns false if a nonzero digit
// was lost. The result is written even then, so callers must check: 123.456 at precision 4 and
// scale 2 becomes 23.45.
bool NormalizeBcd(const TBcd &value, TBcd &result, int precision, int places)
{
    if (precision < 1 || precision > MaxBcdPrecision || places < 0 || places > precision
        || places > MaxBcdScale)
        throw EBcdException(QStringLiteral("Invalid BCD precision %1 or scale %2")
                                .arg(precision)
                                .arg(places));
    const TDecimal decimal = Unpack(value);
    const qsizetype integers = precision - places;
    // Padding to the larger of both layouts first means that cutting the lost digits at each end
    // leaves exactly the requested precision.
    QByteArray digits = Aligned(decimal, std::max(integers, decimal.IntegerCount()),
                                std::max(places, decimal.Places));
    const qsizetype leadingLost = std::max<qsizetype>(decimal.IntegerCount() - integers, 0);
    const qsizetype trailingLost = std::max(decimal.Places - places, 0);
    bool exact = true;
    for (qsizetype i = 0; i < leadingLost; ++i)
        exact = exact && digits[i] == '0';
    for (qsizetype i = digits.size() - trailingLost; i < digits.size(); ++i)
        exact = exact && digits[i] == '0';
    TDecimal fitted;
    fitted.Negative = decimal.Negative;
    fitted.Digits = digits.mid(leadingLost, precision);
    fitted.Places = places;
    result = Pack(fitted);
    return exact;
}

// Integer zeros in front do not count, but zeros after the point do: 0.05 gives 2, and a plain 0
// gives 0.
int BcdPrecision(const TBcd &value)
{
    const TDecimal decimal = Unpack(value);
    qsizetype zeros = 0;
    while (zeros < decimal.IntegerCount() && decimal.Digits[zeros] == '0')
        ++zeros;
    return int(decimal.Digits.size() - zeros);
}

// This is the stored scale, trailing zeros included, so 1.50 gives 2.
int BcdScale(const TBcd &value)
{
    return Unpack(value).Places;
}

} // namespace tolvane
