/*
 * Converts one stored number into another integer, floating-point or boolean code. NumberConverter
 * finds the routine for a pair of codes, and that routine, ConvertNumber, branches on the two
 * codes. Integers travel as 128-bit values and floats as long double, so range checks are made on
 * the wide value before it is narrowed. A value that does not fit is reported through the returned
 * status and is written, clipped, only when info.AllowClip is set; otherwise the destination stays
 * untouched. The exported load and store functions lend the same readers and writers to other
 * converters.
 */
#include "data/memory/converters/UNumberConverters.h"

#include "data/memory/UFieldDesc.h"
#include "data/memory/converters/UConverterTable.h"

#include <array>
#include <cmath>
#include <cstring>

namespace tolvane {

namespace {

using TInt = TWideInt;

constexpr std::array<std::uint16_t, 13> NumberCodes = {
    dtInt8, dtInt16, dtInt32, dtInt64, dtUInt8, dtUInt16, dtUInt32, dtUInt64,
    dtSingle, dtFloat, dtExtended, dtCurrency, dtBoolean};

// Relies on the integer codes being consecutive: a code placed between dtInt8 and dtUInt64 would
// be read and written as an integer.
bool IsInteger(std::uint16_t code) { return code >= dtInt8 && code <= dtUInt64; }

// The largest magnitude a single-precision destination takes.
constexpr long double SingleLimit = 3.4e38L;

// Copying the bytes puts no alignment demand on buf, which a cast pointer would. T must have the
// width of the stored value.
template <class T>
T Load(const void *buf)
{
    T value;
    std::memcpy(&value, buf, sizeof value);
    return value;
}

template <class T>
void Store(void *buf, T value)
{
    std::memcpy(buf, &value, sizeof value);
}

// Signed 128-bit bounds hold both INT64_MIN and UINT64_MAX, so one comparison serves signed and
// unsigned codes without wrapping.
struct TRange
{
    TInt Min, Max;
};

// A code that is not listed gets the range of dtUInt64, so the caller must pass an integer code.
// ReadInteger and WriteInteger share this rule.
TRange IntegerRange(std::uint16_t code)
{
    switch (code) {
    case dtInt8: return {-128, 127};
    case dtInt16: return {-32768, 32767};
    case dtInt32: return {INT32_MIN, INT32_MAX};
    case dtInt64: return {INT64_MIN, INT64_MAX};
    case dtUInt8: return {0, 255};
    case dtUInt16: return {0, 65535};
    case dtUInt32: return {0, UINT32_MAX};
    default: return {0, UINT64_MAX};
    }
}

TInt ReadInteger(std::uint16_t code, const void *buf)
{
    switch (code) {
    case dtInt8: return Load<std::int8_t>(buf);
    case dtInt16: return Load<std::int16_t>(buf);
    case dtInt32: return Load<std::int32_t>(buf);
    case dtInt64: return Load<std::int64_t>(buf);
    case dtUInt8: return Load<std::uint8_t>(buf);
    case dtUInt16: return Load<std::uint16_t>(buf);
    case dtUInt32: return Load<std::uint32_t>(buf);
    default: return Load<std::uint64_t>(buf);
    }
}

// Narrows with a plain cast and checks nothing: 300 written as dtUInt8 would become 44. The value
// must already fit, which StoreInteger makes sure of.
void WriteInteger(std::uint16_t code, void *buf, TInt value)
{
    switch (code) {
    case dtInt8: Store(buf, std::int8_t(value)); break;
    case dtInt16: Store(buf, std::int16_t(value)); break;
    case dtInt32: Store(buf, std::int32_t(value)); break;
    case dtInt64: Store(buf, std::int64_t(value)); break;
    case dtUInt8: Store(buf, std::uint8_t(value)); break;
    case dtUInt16: Store(buf, std::uint16_t(value)); break;
    case dtUInt32: Store(buf, std::uint32_t(value)); break;
    default: Store(buf, std::uint64_t(value)); break;
    }
}

long double ReadFloat(std::uint16_t code, const void *buf)
{
    switch (code) {
    case dtSingle: return Load<float>(buf);
    case dtExtended: {
        // Zeroed first because the copy may fill only ExtendedSize bytes of the variable, and the
        // rest would otherwise be undefined.
        long double value = 0;
        std::memcpy(&value, buf, std::min(sizeof value, size_t(ExtendedSize)));
        return value;
    }
    default: return Load<double>(buf); // double and currency share the form
    }
}

// Rounds to the destination's precision as the conversion of the processor does.
void WriteFloat(std::uint16_t code, void *buf, long double value)
{
    switch (code) {
    case dtSingle: Store(buf, float(value)); break;
    case dtExtended: std::memcpy(buf, &value, std::min(sizeof value, size_t(ExtendedSize))); break;
    default: Store(buf, double(value)); break;
    }
}

// Picks the writer by the destination code. It makes no range check either; ConvertNumber uses it
// for 0 and 1, which fit each numeric code.
void WriteNumber(std::uint16_t code, void *buf, TInt value)
{
    if (IsInteger(code))
        WriteInteger(code, buf, value);
    else
        WriteFloat(code, buf, static_cast<long double>(value));
}

// Stores a value that lies in the destination's range; one beyond it is clipped to the
// nearer bound when clipping is allowed.
ConverterStatus StoreInteger(TConvertInfo &info, std::uint16_t dest, TInt value)
{
    const TRange range = IntegerRange(dest);
    if (value >= range.Min && value <= range.Max) {
        WriteInteger(dest, info.DstBuf, value);
        return csSuccess;
    }
    // Zero lies in each code's range, so the sign alone tells which bound was passed: for dtInt8,
    // -200 becomes -128 and 200 becomes 127.
    if (info.AllowClip)
        WriteInteger(dest, info.DstBuf, value < 0 ? range.Min : range.Max);
    return csValueOutOfRange;
}

// Works in two stages: the value is checked against a 64-bit range and truncated, then
// StoreInteger checks the result against the destination's own range. 300.0 passes the first stage
// for dtUInt8 and is stopped, or clipped to 255, in the second.
ConverterStatus FloatToInteger(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    const long double value = ReadFloat(source, info.SrcBuf);
    const long double whole = std::trunc(value);
    // The value itself is checked, so -0.5 is out of the unsigned range though it truncates to 0.
    const bool inRange = dest == dtUInt64
        ? value >= 0 && value <= 18446744073709551615.0L
        : value >= -9223372036854775808.0L && value <= 9223372036854775807.0L;
    ConverterStatus status = csSuccess;
    TInt intermediate = 0;
    // NaN fails both comparisons and so counts as out of range. The cast below must stay behind
    // this test, since casting a float beyond the integer's range is undefined.
    if (!inRange)
        status = csValueOutOfRange;
    else {
        intermediate = static_cast<TInt>(whole);
        if (whole != value)
            status = csFractionTruncated;
    }
    if (status != csSuccess && !info.AllowClip)
        return status;
    // A value past the 64-bit range has become 0; the narrower codes clip what is left.
    const ConverterStatus rangeStatus = StoreInteger(info, dest, intermediate);
    if (rangeStatus != csSuccess && !info.AllowClip)
        return rangeStatus;
    // The first stage's finding wins. With clipping, 300.7 into dtUInt8 stores 255 and reports
    // csFractionTruncated, not csValueOutOfRange.
    return status != csSuccess ? status : rangeStatus;
}

ConverterStatus FloatToFloat(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    const long double value = ReadFloat(source, info.SrcBuf);
    // Written as a negated range test so that NaN, which fails each comparison, also counts as
    // beyond.
    const bool beyondSingle = !(value >= -SingleLimit && value <= SingleLimit);
    // Only a wider source is checked; a single-precision source goes through unchanged, infinities
    // included. With clipping, 1e39 is stored as 3.4e38.
    if (dest == dtSingle && source != dtSingle && beyondSingle) {
        if (info.AllowClip)
            WriteFloat(dest, info.DstBuf, value < 0 ? -SingleLimit : SingleLimit);
        return csValueOutOfRange;
    }
    WriteFloat(dest, info.DstBuf, value);
    return csSuccess;
}

ConverterStatus ConvertNumber(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    // The boolean code must be handled before the others: it is no integer code, and ReadFloat
    // would take it for an 8-byte double.
    if (source == dtBoolean) {
        WriteNumber(dest, info.DstBuf, Load<std::int16_t>(info.SrcBuf) != 0 ? 1 : 0);
        return csSuccess;
    }
    if (dest == dtBoolean) {
        const bool isTrue = IsInteger(source) ? ReadInteger(source, info.SrcBuf) != 0
                                              : ReadFloat(source, info.SrcBuf) != 0;
        // True is stored as -1 in 16 bits, yet a boolean source gives 1 for any nonzero value, so
        // true turns into the number 1, not -1.
        Store(info.DstBuf, std::int16_t(isTrue ? -1 : 0));
        return csSuccess;
    }
    if (IsInteger(source)) {
        const TInt value = ReadInteger(source, info.SrcBuf);
        if (IsInteger(dest))
            return StoreInteger(info, dest, value);
        // No status reports a loss here: a large integer such as 16777217 is rounded to 16777216
        // in single precision and still counts as success.
        WriteFloat(dest, info.DstBuf, static_cast<long double>(value));
        return csSuccess;
    }
    return IsInteger(dest) ? FloatToInteger(info, source, dest)
                           : FloatToFloat(info, source, dest);
}

} // namespace

// The parameter is a signed 64-bit number, so values above INT64_MAX cannot come this way; a
// dtUInt64 destination needs its own path for them.
ConverterStatus StoreIntegerInRange(TConvertInfo &info, std::uint16_t dest, qint64 value)
{
    return StoreInteger(info, dest, value);
}

void StoreFloat(std::uint16_t dest, void *buf, long double value)
{
    WriteFloat(dest, buf, value);
}

TWideInt LoadInteger(std::uint16_t source, const void *buf)
{
    return ReadInteger(source, buf);
}

long double LoadFloat(std::uint16_t source, const void *buf)
{
    return ReadFloat(source, buf);
}

TDataConverter NumberConverter(std::uint16_t source, std::uint16_t dest)
{
    // Both sides of the table use the same list of codes, so equal pairs are turned away before
    // the lookup.
    if (source == dest)
        return nullptr;
    return TConverterTable<ConvertNumber, NumberCodes, NumberCodes>::Find(source, dest);
}

} // namespace tolvane
