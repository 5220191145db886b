/*
 * Converts amounts held as the value times 10000 to and from doubles, integers and text. Text
 * never passes through a double: its digits are gathered in a 128-bit integer, rounded once and
 * then compared with the 64-bit range. The Try functions leave the result untouched on failure;
 * DoubleToCurr and StrToCurr wrap them and raise.
 */
#include "platform/UCurrency.h"

#include <cmath>
#include <limits>

namespace tolvane {

namespace {

using TUInt128 = unsigned __int128;

QString OverflowMessage(const QString &value)
{
    return QStringLiteral("%1 is out of the currency range").arg(value);
}

QByteArray StripLeadingZeros(const QByteArray &digits)
{
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits[zeros] == '0')
        ++zeros;
    return digits.mid(zeros);
}

// The value times 10000, rounded half to even; false when it does not fit.
bool ScaledValue(const TNumberText &text, int64_t &scaled)
{
    const QByteArray digits = StripLeadingZeros(text.Digits);
    const qsizetype count = digits.size();
    // Digits left of the rounding point.
    const int64_t kept = count - text.FractionDigits + text.Exponent + 4;
    // Without leading zeros, 20 or more kept digits exceed the 19 of the largest int64. Zero has
    // no digits left and fits whatever its exponent.
    if (kept > 19)
        return count == 0 ? (scaled = 0, true) : false;
    TUInt128 magnitude = 0;
    // Positions past the last digit count as zeros: "3" keeps 5 digits and gives 30000.
    for (int64_t k = 0; k < kept; ++k)
        magnitude = magnitude * 10 + (k < count ? digits[qsizetype(k)] - '0' : 0);
    // Rounding by the dropped digits.
    if (kept >= 0 && kept < count) {
        // "1.23455" keeps 12345 and drops a lone 5; 12345 is odd, so it becomes 12346, while
        // "1.23445" stays at 12344.
        const int first = digits[qsizetype(kept)] - '0';
        bool restNonZero = false;
        for (qsizetype k = kept + 1; k < count && !restNonZero; ++k)
            restNonZero = digits[k] != '0';
        const bool odd = magnitude % 2 == 1;
        if (first > 5 || (first == 5 && (restNonZero || odd)))
            ++magnitude;
    }
    // The negative side reaches one further, to 2^63.
    const TUInt128 limit =
        text.Negative ? TUInt128(std::numeric_limits<int64_t>::max()) + 1
                      : TUInt128(std::numeric_limits<int64_t>::max());
    if (magnitude > limit)
        return false;
    scaled = text.Negative ? int64_t(-magnitude) : int64_t(magnitude);
    return true;
}

} // namespace

bool TryDoubleToCurr(double value, Currency &result)
{
    // NaN fails both comparisons below, so the negated test rejects it too.
    const double scaled = value * double(Currency::Scale);
    // 2^63 is the first double beyond the range.
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        return false;
    result = Currency::FromScaled(int64_t(std::nearbyint(scaled)));
    return true;
}

Currency DoubleToCurr(double value)
{
    Currency result;
    if (!TryDoubleToCurr(value, result))
        throw EConvertError(OverflowMessage(QString::number(value, 'g', 17)));
    return result;
}

double CurrToDouble(Currency value)
{
    return double(value.Value) / double(Currency::Scale);
}

Currency Int64ToCurr(int64_t value)
{
    // The limits are divided instead of the value multiplied, so the check itself cannot overflow.
    if (value > INT64_MAX / Currency::Scale || value < INT64_MIN / Currency::Scale)
        throw EConvertError(OverflowMessage(QString::number(value)));
    return Currency::FromScaled(value * Currency::Scale);
}

QString CurrToStr(Currency value, const TFormatSettings &settings)
{
    const bool negative = value.Value < 0;
    // Negating as unsigned also works for INT64_MIN, which has no positive int64 counterpart.
    const uint64_t magnitude = negative ? 0 - uint64_t(value.Value) : uint64_t(value.Value);
    QString text = QString::number(magnitude / Currency::Scale);
    uint64_t fraction = magnitude % Currency::Scale;
    if (fraction != 0) {
        // The padding keeps the place value: a fraction of 500 becomes "0500", then "05".
        QString places = QString::number(fraction).rightJustified(4, u'0');
        while (places.endsWith(u'0'))
            places.chop(1);
        text += settings.DecimalSeparator + places;
    }
    return negative ? u'-' + text : text;
}

bool TryStrToCurr(const QString &text, Currency &value, const TFormatSettings &settings)
{
    TNumberText number;
    int64_t scaled = 0;
    if (!ScanNumberText(text, settings, true, number) || !ScaledValue(number, scaled))
        return false;
    value = Currency::FromScaled(scaled);
    return true;
}

Currency StrToCurr(const QString &text, const TFormatSettings &settings)
{
    Currency value;
    if (!TryStrToCurr(text, value, settings))
        throw EConvertError(InvalidTextMessage(text, "currency value"));
    return value;
}

} // namespace tolvane
