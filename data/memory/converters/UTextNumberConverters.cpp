/*
 * Reads numbers, decimals and booleans out of text. ConvertText loads the text, trims it and sends
 * it to one of four routines by the destination code. Each parses first and writes second: when
 * the parse fails, a zero or false is stored if clipping is allowed, and otherwise nothing is.
 * Range and precision checks for narrower integers and for decimals are left to the number and
 * decimal converters. LoadText and LoadTrimmedText also serve the text converters.
 */
#include "data/memory/converters/UTextNumberConverters.h"

#include "data/memory/UDlDataTypeMap.h"
#include "data/memory/UDlEncoding.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/URecordSlot.h"
#include "data/memory/converters/UConverterTable.h"
#include "data/memory/converters/UDecimalConverters.h"
#include "data/memory/converters/UNumberConverters.h"
#include "platform/UBcd.h"
#include "platform/UFormatSettings.h"

#include <charconv>
#include <cmath>

namespace tolvane {

namespace {


constexpr long double SingleLimit = 3.4e38L;

// Strips each character up to the space, so tabs and line breaks go too. A text of nothing but
// blanks comes out empty.
QString Trimmed(const QString &text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].unicode() <= u' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}

// A number in the program's float syntax, read into the extended type; false when the text
// is not one or lies beyond the extended range.
bool ParseExtended(const QString &text, long double &value)
{
    TNumberText number;
    if (!ScanNumberText(text, ConverterFormatSettings(), true, number))
        return false;
    // Builds a plain form without separators, as from_chars ignores regional settings: digits
    // 12345 with two fraction digits and exponent 0 become 12345e-2, read as 123.45. The sign is
    // put on afterwards.
    const QByteArray plain = number.Digits + 'e'
        + QByteArray::number(qlonglong(number.Exponent - number.FractionDigits));
    const auto result = std::from_chars(plain.constData(), plain.constData() + plain.size(),
                                        value);
    if (result.ec != std::errc())
        return false;
    if (number.Negative)
        value = -value;
    return true;
}

// The integer of a text: whole numbers (decimal or hexadecimal) directly, others through the
// float syntax, truncated. Bounds are those of the signed 64-bit range, or of the unsigned
// one for the unsigned 64-bit destination.
ConverterStatus ParseInteger(const QString &text, bool unsigned64, TWideInt &value)
{
    int64_t whole = 0;
    if (TryStrToInt64(text, whole)) {
        value = whole;
        // The negative number stays in value even when it is out of range; TextToInteger turns it
        // into 0 before storing.
        return unsigned64 && whole < 0 ? csValueOutOfRange : csSuccess;
    }
    // Set before the float attempt so that the failing returns below leave 0, the value stored
    // when clipping is allowed.
    value = 0;
    long double number = 0;
    if (!ParseExtended(text, number))
        return csInvalidIntegerValue;
    // Integers above INT64_MAX fail the direct parse and arrive here, which is how the upper half
    // of the unsigned range is read. The check must precede the cast, which is undefined for a
    // number that does not fit.
    const long double low = unsigned64 ? 0.0L : -9223372036854775808.0L;
    const long double high = unsigned64 ? 18446744073709551615.0L : 9223372036854775807.0L;
    if (number < low || number > high)
        return csValueOutOfRange;
    const long double truncated = std::trunc(number);
    // The text 12.7 gives 12 and csFractionTruncated; the fraction is dropped, not rounded.
    value = static_cast<TWideInt>(truncated);
    return truncated != number ? csFractionTruncated : csSuccess;
}

ConverterStatus TextToInteger(TConvertInfo &info, const QString &text, std::uint16_t dest)
{
    TWideInt value = 0;
    const ConverterStatus status = ParseInteger(text, dest == dtUInt64, value);
    if (status != csSuccess && !info.AllowClip)
        return status;
    // The parse keeps to the 64-bit codes' own ranges: the value goes in unchanged.
    if (dest == dtInt64) {
        Store(info.DstBuf, qint64(value));
        return status;
    }
    if (dest == dtUInt64) {
        // Stored here rather than through StoreIntegerInRange, whose signed parameter cannot carry
        // the upper half of this range.
        Store(info.DstBuf, quint64(value < 0 ? 0 : value));
        return status;
    }
    const ConverterStatus rangeStatus = StoreIntegerInRange(info, dest, qint64(value));
    // For these narrower codes the parse kept to the signed 64-bit range, so the cast loses
    // nothing. When both steps object, as for 300.7 into dtUInt8 with clipping, the status with
    // the higher enum value is returned.
    return std::max(status, rangeStatus);
}

ConverterStatus TextToFloat(TConvertInfo &info, const QString &text, std::uint16_t dest)
{
    long double value = 0;
    if (!ParseExtended(text, value)) {
        if (info.AllowClip)
            StoreFloat(dest, info.DstBuf, 0);
        return csInvalidNumericValue;
    }
    // Must come before StoreFloat, which narrows without a check of its own.
    if (dest == dtSingle && (value < -SingleLimit || value > SingleLimit)) {
        if (info.AllowClip)
            StoreFloat(dest, info.DstBuf, value < 0 ? -SingleLimit : SingleLimit);
        return csValueOutOfRange;
    }
    StoreFloat(dest, info.DstBuf, value);
    return csSuccess;
}

ConverterStatus TextToDecimal(TConvertInfo &info, const QString &text, std::uint16_t dest)
{
    TBcd value;
    ConverterStatus status = csSuccess;
    if (!TryStrToBcd(text, value, ConverterFormatSettings())) {
        status = csInvalidNumericValue;
        if (!info.AllowClip)
            return status;
        // For dtBCD the zero is simply eight zero bytes and needs no fitting; for dtFMTBCD a
        // substitute record goes on through the fit below.
        if (dest == dtBCD) {
            Store(info.DstBuf, qint64(0));
            return status;
        }
        value = TBcd{8, 2, {}};
    }
    // The rest is the conversion of the decimal value itself.
    TConvertInfo decimal = info;
    // Points at the local value, which lives long enough for this one call. The work is done on a
    // copy, so the caller's info keeps its own source pointer.
    decimal.SrcBuf = &value;
    // The routine is called without a null test, so the decimal table must keep an entry from
    // dtFMTBCD to both decimal codes.
    const ConverterStatus fitted = DecimalConverter(dtFMTBCD, dest)(decimal);
    return std::max(status, fitted);
}

ConverterStatus TextToBoolean(TConvertInfo &info, const QString &text)
{
    bool value = false;
    if (!TryStrToBool(text, value, ConverterFormatSettings())) {
        if (info.AllowClip)
            Store(info.DstBuf, qint16(0));
        return csInvalidBooleanValue;
    }
    // True is -1 in 16 bits, the same form the number converters write.
    Store(info.DstBuf, qint16(value ? -1 : 0));
    return csSuccess;
}

ConverterStatus ConvertText(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    const QString text = LoadTrimmedText(source, info.SrcBuf);
    // The range tests rely on the integer codes and the float codes each being consecutive; what
    // matches no test is treated as boolean.
    if (dest >= dtInt8 && dest <= dtUInt64)
        return TextToInteger(info, text, dest);
    if (dest >= dtSingle && dest <= dtCurrency)
        return TextToFloat(info, text, dest);
    if (dest == dtBCD || dest == dtFMTBCD)
        return TextToDecimal(info, text, dest);
    return TextToBoolean(info, text);
}

} // namespace

// dtString and dtWideString hold their characters in the buffer itself, while the other two hold a
// pointer to them. The text is read up to its terminating zero, which must be there. Codes not
// listed fall into the pointer case, so only text codes may be passed.
QString LoadText(std::uint16_t source, const void *buf)
{
    switch (source) {
    case dtString:
        return Encoding::Default().GetString(QByteArray(static_cast<const char *>(buf)));
    case dtExtString: {
        const auto *text = static_cast<const char *>(LoadPtr(buf));
        return text ? Encoding::Default().GetString(QByteArray(text)) : QString();
    }
    case dtWideString:
        return QString::fromUtf16(static_cast<const char16_t *>(buf));
    default: {
        const auto *text = static_cast<const char16_t *>(LoadPtr(buf));
        return text ? QString::fromUtf16(text) : QString();
    }
    }
}

QString LoadTrimmedText(std::uint16_t source, const void *buf)
{
    return Trimmed(LoadText(source, buf));
}

TDataConverter TextNumberConverter(std::uint16_t source, std::uint16_t dest)
{
    return TConverterTable<ConvertText, TextCodes, NumericCodes>::Find(source, dest);
}

} // namespace tolvane
