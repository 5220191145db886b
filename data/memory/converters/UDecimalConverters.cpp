/*
 * Converts numbers and booleans into the two decimal codes, and decimals back into integers,
 * floats and booleans. A BCD value is held as a 64-bit count of ten-thousandths, an FMTBCD value
 * as a TBcd that is taken apart and rebuilt through text. ConvertDecimal chooses the direction by
 * the destination. On the way in, DstSize and DstDecimals serve as the precision and scale the
 * value has to fit. Lost digits are answered with a status, and with AllowClip the shortened value
 * is stored along with it.
 */
#include "data/memory/converters/UDecimalConverters.h"

#include "data/memory/UDlDataTypeMap.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/UMemUtils.h"
#include "data/memory/URecordSlot.h"
#include "data/memory/converters/UConverterTable.h"
#include "data/memory/converters/UNumberConverters.h"
#include "platform/UFormatSettings.h"

#include <array>
#include <cmath>

namespace tolvane {

namespace {

// The largest whole part a BCD value holds.
constexpr qint64 BcdWholeLimit = 922337203685477;

// Indexed by scale: how many ten-thousandths make one unit of the last place kept, so scale 2
// gives 100. From scale 4 on a BCD value has nothing to cut.
constexpr std::array<qint64, 4> ScaleUnits = {10000, 1000, 100, 10};

// A decimal value in the parts the fitting rules count: the integer digits without leading
// zeros and the fraction digits up to the last non-zero one.
struct TDecimalDigits
{
    bool Negative = false;
    QString Integer;
    QString Fraction;

    // Zeros right after the point count: 0.05 has no integer digits and the fraction 05, so two
    // are in use. Zero itself uses none.
    int InUse() const { return int(Integer.size() + Fraction.size()); }
};

// -12.3400 becomes Negative with 12 and 34. The text is written and split with the same settings,
// so the separator searched for is the one that was written.
TDecimalDigits DigitsOf(const TBcd &value)
{
    const TFormatSettings &settings = ConverterFormatSettings();
    QString text = BcdToStr(value, settings);
    TDecimalDigits digits;
    if (text.startsWith(u'-')) {
        digits.Negative = true;
        text.remove(0, 1);
    }
    const qsizetype point = text.indexOf(settings.DecimalSeparator);
    digits.Integer = point < 0 ? text : text.left(point);
    digits.Fraction = point < 0 ? QString() : text.mid(point + 1);
    while (digits.Integer.startsWith(u'0'))
        digits.Integer.remove(0, 1);
    while (digits.Fraction.endsWith(u'0'))
        digits.Fraction.chop(1);
    return digits;
}

TBcd BcdOf(const TDecimalDigits &digits)
{
    const TFormatSettings &settings = ConverterFormatSettings();
    // DigitsOf strips the zero before the point, so it is put back for the parser.
    QString text = digits.Integer.isEmpty() ? QStringLiteral("0") : digits.Integer;
    if (!digits.Fraction.isEmpty())
        text += settings.DecimalSeparator + digits.Fraction;
    // Cutting digits can leave nothing, as with -0.001 at scale 2; the sign is then dropped with
    // them.
    if (digits.Negative && digits.InUse() > 0)
        text.prepend(u'-');
    return StrToBcd(text, settings);
}

// Zero with precision 8 and scale 2: what a value that cannot be kept becomes.
TBcd ZeroDecimal()
{
    TBcd zero;
    zero.Precision = 8;
    zero.SignSpecialPlaces = 2;
    return zero;
}

// The largest value of the precision and scale, with the value's sign.
TBcd NinesOf(int precision, int scale, bool negative)
{
    const TFormatSettings &settings = ConverterFormatSettings();
    // Precision 5 and scale 2 give 999.99. When the scale takes up the whole precision, the
    // integer part is 0: precision 2 and scale 2 give 0.99.
    QString text = precision > scale ? QString(precision - scale, u'9') : QStringLiteral("0");
    if (scale > 0)
        text += settings.DecimalSeparator + QString(scale, u'9');
    if (negative)
        text.prepend(u'-');
    return StrToBcd(text, settings);
}

bool FitsScale(qint64 value, int precision, int scale, qint64 &unit)
{
    // Without precision and scale, or with a scale outside 0 to 3, there is nothing to check. The
    // unit is then left as it was, so callers start it at 1.
    if (!((precision > 0 || scale > 0) && scale >= 0 && scale <= 3))
        return true;
    unit = ScaleUnits[size_t(scale)];
    return value % unit == 0;
}

} // namespace

// At scale 2, 12.3456 arrives as 123456; the remainder by 100 is 56, so the answer is
// csInvalidScale, and clipping stores 123400. The cut goes towards zero for negative values too.
// Precision merely helps decide whether the scale is checked; it does not limit the value here.
ConverterStatus StoreScaledBcd(void *dest, int precision, bool allowClip, int scale,
                               qint64 value)
{
    qint64 unit = 1;
    ConverterStatus status = csSuccess;
    if (!FitsScale(value, precision, scale, unit)) {
        status = csInvalidScale;
        if (!allowClip)
            return status;
        value = value / unit * unit;
    }
    Store(dest, value);
    return status;
}

ConverterStatus FitFmtBcd(const TBcd &value, int precision, int scale, bool allowClip,
                          TBcd &result)
{
    // Set first, so that a value that fits, or has no limits to fit, is returned unchanged and not
    // rebuilt from text.
    result = value;
    if (precision <= 0 && scale <= 0)
        return csSuccess;
    TDecimalDigits digits = DigitsOf(value);
    ConverterStatus status = csSuccess;
    // The scale is applied before the precision, because the cut can make the value fit: 12.3456
    // with precision 4 and scale 2 becomes 12.34, which uses four digits.
    if (scale >= 0 && digits.Fraction.size() > scale) {
        status = csInvalidScale;
        if (!allowClip)
            return status;
        digits.Fraction.truncate(scale);
        // The cut can uncover zeros, which would count as digits in use: 1.203 at scale 2 leaves
        // 20, kept as 2.
        while (digits.Fraction.endsWith(u'0'))
            digits.Fraction.chop(1);
        result = BcdOf(digits);
    }
    // Integer and fraction digits in use are counted together, so 1234.5 passes precision 5 even
    // with scale 2. A value that is too long becomes the largest one of its sign, and this status
    // replaces an earlier csInvalidScale.
    if (precision >= 0 && digits.InUse() > precision) {
        status = csValueOutOfRange;
        if (!allowClip)
            return status;
        result = precision > 0 ? NinesOf(precision, scale, digits.Negative) : ZeroDecimal();
    }
    return status;
}

namespace {

// This test and the next rely on the codes of each group being adjacent; currency counts as a
// float.
bool IsInteger(std::uint16_t code) { return code >= dtInt8 && code <= dtUInt64; }
bool IsFloat(std::uint16_t code) { return code >= dtSingle && code <= dtCurrency; }

// --- Into BCD ------------------------------------------------------------------------------

ConverterStatus BoundedIntoBcd(TConvertInfo &info, TWideInt value)
{
    ConverterStatus status = csSuccess;
    // The bound keeps the multiplication by 10000 within 64 bits: 922337203685477 becomes
    // 9223372036854770000, just below the maximum.
    if (value > BcdWholeLimit || value < -BcdWholeLimit) {
        status = csValueOutOfRange;
        if (!info.AllowClip)
            return status;
        value = value < 0 ? -BcdWholeLimit : BcdWholeLimit;
    }
    // A whole number times 10000 is a multiple of each scale unit, so the scale check passes here.
    const ConverterStatus scaleStatus = StoreScaledBcd(info.DstBuf, info.DstSize, info.AllowClip,
                                                       info.DstDecimals, qint64(value) * 10000);
    return status != csSuccess ? status : scaleStatus;
}

// The first four decimals are kept; the noise a double carries below them is rounded away
// before deciding whether digits were lost. A currency tolerates up to 0.09 of a last place.
ConverterStatus FloatIntoBcd(TConvertInfo &info, std::uint16_t source, bool currency)
{
    long double x = LoadFloat(source, info.SrcBuf);
    ConverterStatus status = csSuccess;
    // The negated test catches NaN as well, which would otherwise reach the cast to an integer.
    if (!(x >= -BcdWholeLimit && x <= BcdWholeLimit)) {
        status = csValueOutOfRange;
        if (!info.AllowClip)
            return status;
        x = x < 0 ? -BcdWholeLimit : BcdWholeLimit; // NaN takes the upper bound
    }
    // Whole part and fraction are scaled apart, and eight decimals decide about loss. For 1.23456,
    // g is 23456000 and places 2345.6, so 0.6 is lost; clipping stores 12345. A currency with the
    // fraction 0.234505 loses 0.05 of a place, which is tolerated.
    const long double whole = std::trunc(x);
    const long double g = std::nearbyint((x - whole) * 100000000.0L);
    const long double places = g / 10000;
    const long double lost = places - std::trunc(places);
    if (currency ? std::fabs(lost) > 0.09L : lost != 0) {
        if (status == csSuccess)
            status = csFractionTruncated;
        if (!info.AllowClip)
            return status;
    }
    // Both terms have the same sign, so -1.5 gives -15000. A fraction rounded up to a full unit
    // carries over: 1.999999999 has places 10000 and is stored as 20000.
    const qint64 value = qint64(whole) * 10000 + qint64(std::trunc(places));
    const ConverterStatus scaleStatus =
        StoreScaledBcd(info.DstBuf, info.DstSize, info.AllowClip, info.DstDecimals, value);
    return status != csSuccess ? status : scaleStatus;
}

ConverterStatus FmtBcdIntoBcd(TConvertInfo &info)
{
    TDecimalDigits digits = DigitsOf(Load<TBcd>(info.SrcBuf));
    ConverterStatus status = csSuccess;
    if (digits.Fraction.size() > 4) {
        status = csFractionTruncated;
        if (!info.AllowClip)
            return status;
        digits.Fraction.truncate(4);
    }
    // Padding the fraction to four digits and joining it to the integer part gives the count of
    // ten-thousandths without arithmetic: 12.5 becomes 125000. Zero has no digits of its own and
    // becomes 0000.
    QString text = digits.Integer + digits.Fraction.leftJustified(4, u'0');
    if (digits.Negative)
        text.prepend(u'-');
    bool ok = false;
    qint64 value = text.toLongLong(&ok);
    if (!ok) {
        if (status == csSuccess)
            status = csValueOutOfRange;
        value = digits.Negative ? INT64_MIN : INT64_MAX;
    }
    qint64 unit = 1;
    if (!FitsScale(value, info.DstSize, info.DstDecimals, unit)) {
        if (!info.AllowClip)
            return status != csSuccess ? status : csInvalidScale;
        if (status == csSuccess)
            status = csInvalidScale;
        value = value / unit * unit;
    }
    Store(info.DstBuf, value);
    return status;
}

// True enters as 1, whatever non-zero value the boolean holds. A BCD source is already scaled and
// just has to fit the destination's scale.
ConverterStatus IntoBcd(TConvertInfo &info, std::uint16_t source)
{
    if (IsInteger(source))
        return BoundedIntoBcd(info, LoadInteger(source, info.SrcBuf));
    if (source == dtBoolean)
        return BoundedIntoBcd(info, Load<qint16>(info.SrcBuf) != 0 ? 1 : 0);
    if (IsFloat(source))
        return FloatIntoBcd(info, source, source == dtCurrency);
    if (source == dtBCD)
        return StoreScaledBcd(info.DstBuf, info.DstSize, info.AllowClip, info.DstDecimals,
                              Load<qint64>(info.SrcBuf));
    return FmtBcdIntoBcd(info);
}

// --- Into FMTBCD ---------------------------------------------------------------------------

QString ScaledText(qint64 scaled)
{
    // Negating in unsigned arithmetic gives the lowest 64-bit value its magnitude too, which a
    // signed negation could not hold.
    const quint64 magnitude = scaled < 0 ? 0 - quint64(scaled) : quint64(scaled);
    // At least five digits guarantee one before the point: 25 becomes 00025 and then 0.0025.
    const QString padded = QString::number(magnitude).rightJustified(5, u'0');
    return (scaled < 0 ? QStringLiteral("-") : QString()) + padded.left(padded.size() - 4)
        + ConverterFormatSettings().DecimalSeparator + padded.right(4);
}

ConverterStatus IntoFmtBcd(TConvertInfo &info, std::uint16_t source)
{
    const TFormatSettings &settings = ConverterFormatSettings();
    TBcd value;
    ConverterStatus status = csSuccess;
    if (IsInteger(source)) {
        const TWideInt number = LoadInteger(source, info.SrcBuf);
        // The upper half of the unsigned range does not fit a signed 64-bit integer, so this code
        // goes through text.
        value = source == dtUInt64 ? StrToBcd(QString::number(quint64(number)), settings)
                                   : Int64ToBcd(qint64(number));
    } else if (source == dtBoolean) {
        value = Int64ToBcd(Load<qint16>(info.SrcBuf) != 0 ? 1 : 0);
    } else if (IsFloat(source)) {
        // Going through text gives the decimal the digits that the float is displayed with.
        const QString text = FloatToStr(double(LoadFloat(source, info.SrcBuf)), settings);
        if (!TryStrToBcd(text, value, settings)) {
            status = csValueOutOfRange;
            if (!info.AllowClip)
                return status;
            // A float whose text is no decimal number becomes zero under AllowClip, and
            // csValueOutOfRange is returned even if the zero fits.
            value = ZeroDecimal();
        }
    } else if (source == dtBCD) {
        value = StrToBcd(ScaledText(Load<qint64>(info.SrcBuf)), settings);
    } else {
        value = Load<TBcd>(info.SrcBuf);
    }
    TBcd fitted;
    const ConverterStatus fitStatus =
        FitFmtBcd(value, info.DstSize, info.DstDecimals, info.AllowClip, fitted);
    if (fitStatus != csSuccess && !info.AllowClip)
        return fitStatus;
    Store(info.DstBuf, fitted);
    return status != csSuccess ? status : fitStatus;
}

// --- Out of the decimals -------------------------------------------------------------------

// The whole part of a decimal source and whether fraction digits are lost with it. An FMTBCD
// whole part is read through its text, so one beyond 64 bits raises the text conversion's error.
qint64 WholePart(TConvertInfo &info, std::uint16_t source, bool &fractionLost)
{
    if (source == dtBCD) {
        const qint64 scaled = Load<qint64>(info.SrcBuf);
        // The remainder shows the loss for either sign: -12345 gives -1 and reports the rest.
        fractionLost = scaled % 10000 != 0;
        return scaled / 10000;
    }
    const TDecimalDigits digits = DigitsOf(Load<TBcd>(info.SrcBuf));
    fractionLost = !digits.Fraction.isEmpty();
    // A value below one in magnitude has no integer digits, and there would be no number to parse.
    if (digits.Integer.isEmpty())
        return 0;
    return ParseInt64(digits.Negative ? QStringLiteral("-") + digits.Integer : digits.Integer);
}

ConverterStatus FromDecimal(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    // Floats take the fraction along, so they skip the loss check and answer csSuccess.
    if (IsFloat(dest)) {
        const long double value = source == dtBCD
            ? static_cast<long double>(Load<qint64>(info.SrcBuf)) / 10000
            : static_cast<long double>(BcdToDouble(Load<TBcd>(info.SrcBuf)));
        StoreFloat(dest, info.DstBuf, value);
        return csSuccess;
    }
    bool fractionLost = false;
    const qint64 whole = WholePart(info, source, fractionLost);
    const ConverterStatus status = fractionLost ? csFractionTruncated : csSuccess;
    if (status != csSuccess && !info.AllowClip)
        return status;
    if (dest == dtBoolean) {
        // True is written as -1, though IntoBcd reads it as 1. The whole part decides: with
        // AllowClip, 0.5 becomes false and answers csFractionTruncated.
        Store(info.DstBuf, qint16(whole != 0 ? -1 : 0));
        return status;
    }
    const ConverterStatus rangeStatus = StoreIntegerInRange(info, dest, whole);
    if (rangeStatus != csSuccess && !info.AllowClip)
        return rangeStatus;
    // A lost fraction outranks a range error once clipping is allowed.
    return status != csSuccess ? status : rangeStatus;
}

// The destination is tested first, so a conversion between the two decimal codes counts as one
// into a decimal.
ConverterStatus ConvertDecimal(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    if (dest == dtBCD)
        return IntoBcd(info, source);
    if (dest == dtFMTBCD)
        return IntoFmtBcd(info, source);
    return FromDecimal(info, source, dest);
}

constexpr std::array<std::uint16_t, 2> DecimalCodes = {dtBCD, dtFMTBCD};

} // namespace

TDataConverter DecimalConverter(std::uint16_t source, std::uint16_t dest)
{
    // Pairs into a decimal are looked up first, then those out of one; a pair in neither table
    // gives none.
    if (TDataConverter converter =
            TConverterTable<ConvertDecimal, NumericCodes, DecimalCodes>::Find(source, dest))
        return converter;
    return TConverterTable<ConvertDecimal, DecimalCodes, NumericCodes>::Find(source, dest);
}

} // namespace tolvane
