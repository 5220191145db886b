/*
 * Checks the converters between integer, floating-point and boolean slots. Each table row carries
 * its numbers as long double; PutValue writes the source in its slot form, the converter from
 * NumberConverter runs with and without clipping, and GetValue reads the destination back for an
 * exact comparison. Two smaller tests check how many bytes an 8-bit destination receives and for
 * which pairs of codes a converter exists.
 */
#include "data/memory/converters/UNumberConverters.h"

#include "data/memory/UFieldDesc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace tolvane {
namespace {

// Copying bytes instead of casting the pointer avoids any demand on alignment or on the type of
// the buffer.
template <class T>
void Put(void *buf, T value)
{
    std::memcpy(buf, &value, sizeof value);
}

template <class T>
T Get(const void *buf)
{
    T value;
    std::memcpy(&value, buf, sizeof value);
    return value;
}

// Puts a value into a record-buffer slot of the code.
void PutValue(std::uint16_t code, void *buf, long double value)
{
    // The value must fit the slot type, because converting an out-of-range floating value to an
    // integer is undefined in C++. Range errors are thus provoked by the destination, never by
    // preparing the source.
    switch (code) {
    case dtInt8: Put(buf, std::int8_t(value)); break;
    case dtInt16: Put(buf, std::int16_t(value)); break;
    case dtInt32: Put(buf, std::int32_t(value)); break;
    case dtInt64: Put(buf, std::int64_t(value)); break;
    case dtUInt8: Put(buf, std::uint8_t(value)); break;
    case dtUInt16: Put(buf, std::uint16_t(value)); break;
    case dtUInt32: Put(buf, std::uint32_t(value)); break;
    case dtUInt64: Put(buf, std::uint64_t(value)); break;
    case dtSingle: Put(buf, float(value)); break;
    // Only the bytes of the slot are copied, since a long double can be wider in memory than its
    // value.
    case dtExtended: std::memcpy(buf, &value, ExtendedSize); break;
    // Stored unnormalised, so a row can use a true value other than -1, such as 5.
    case dtBoolean: Put(buf, std::int16_t(value)); break;
    // Takes dtFloat and dtCurrency, both of which are held as a double.
    default: Put(buf, double(value)); break;
    }
}

long double GetValue(std::uint16_t code, const void *buf)
{
    switch (code) {
    case dtInt8: return Get<std::int8_t>(buf);
    case dtInt16: return Get<std::int16_t>(buf);
    case dtInt32: return Get<std::int32_t>(buf);
    case dtInt64: return Get<std::int64_t>(buf);
    case dtUInt8: return Get<std::uint8_t>(buf);
    case dtUInt16: return Get<std::uint16_t>(buf);
    case dtUInt32: return Get<std::uint32_t>(buf);
    case dtUInt64: return Get<std::uint64_t>(buf);
    case dtSingle: return Get<float>(buf);
    case dtExtended: {
        // Zeroed first, because the copy may leave the remaining bytes of the variable unwritten.
        long double value = 0;
        std::memcpy(&value, buf, ExtendedSize);
        return value;
    }
    case dtBoolean: return Get<std::int16_t>(buf);
    default: return Get<double>(buf);
    }
}

// 2^63, one more than the largest std::int64_t. Rows use it plus 5 and minus 1, which need a long
// double with more precision than a double: there both would round back to 2^63.
constexpr long double Two63 = 9223372036854775808.0L;

// An optional is needed because 0 is itself a common expected result and could not also mean that
// nothing is stored.
struct TCase
{
    std::uint16_t source;
    long double value;
    std::uint16_t dest;
    ConverterStatus status;
    std::optional<long double> stored;        // without clipping; none: left untouched
    std::optional<long double> storedClipped; // with clipping
};

TEST(NumberConverters, RangesFractionsAndClipping)
{
    // Values near the range clip to the closest limit, 300 to 255 for dtUInt8, but floating values
    // beyond 64 bits clip to 0, as 1e300 does. A lost fraction outranks the range: -300.5 to
    // dtInt8 reports csFractionTruncated, yet stores -128. For dtUInt64 a negative fraction is out
    // of range, while -0.0 is accepted. Rounding in a floating destination is no error: 2^53 + 1
    // becomes 2^53 with csSuccess. Booleans read as 0 or 1 and are written as 0 or -1.
    const TCase cases[] = {
        {dtInt16, 300, dtUInt8, csValueOutOfRange, std::nullopt, 255},
        {dtInt32, -5, dtUInt32, csValueOutOfRange, std::nullopt, 0},
        {dtUInt16, 40000, dtInt16, csValueOutOfRange, std::nullopt, 32767},
        {dtUInt64, Two63 + 5, dtInt64, csValueOutOfRange, std::nullopt, Two63 - 1},
        {dtUInt64, Two63 + 5, dtInt8, csValueOutOfRange, std::nullopt, 127},
        {dtInt64, -1, dtUInt64, csValueOutOfRange, std::nullopt, 0},
        {dtInt8, -128, dtInt64, csSuccess, -128, -128},
        {dtUInt32, 4294967295.0L, dtInt64, csSuccess, 4294967295.0L, 4294967295.0L},
        {dtSingle, 40000, dtUInt16, csSuccess, 40000, 40000},
        {dtSingle, -1, dtUInt16, csValueOutOfRange, std::nullopt, 0},
        {dtFloat, 1e300, dtInt8, csValueOutOfRange, std::nullopt, 0},
        {dtFloat, 1000, dtInt8, csValueOutOfRange, std::nullopt, 127},
        {dtFloat, -2.5, dtInt32, csFractionTruncated, std::nullopt, -2},
        {dtCurrency, 3.7, dtInt8, csFractionTruncated, std::nullopt, 3},
        {dtExtended, -300.5, dtInt8, csFractionTruncated, std::nullopt, -128},
        {dtFloat, 1e19, dtUInt64, csSuccess, 1e19L, 1e19L},
        {dtFloat, -1e19, dtInt64, csValueOutOfRange, std::nullopt, 0},
        {dtFloat, -0.5, dtUInt64, csValueOutOfRange, std::nullopt, 0},
        {dtExtended, -0.999L, dtUInt64, csValueOutOfRange, std::nullopt, 0},
        {dtFloat, -0.0, dtUInt64, csSuccess, 0, 0},
        {dtFloat, -0.5, dtInt64, csFractionTruncated, std::nullopt, 0},
        {dtFloat, 1e39, dtSingle, csValueOutOfRange, std::nullopt, 3.4e38f},
        {dtExtended, -1e39L, dtSingle, csValueOutOfRange, std::nullopt, -3.4e38f},
        {dtSingle, 0.5, dtFloat, csSuccess, 0.5, 0.5},
        {dtFloat, 0.1, dtCurrency, csSuccess, 0.1, 0.1},
        {dtCurrency, 1e300, dtExtended, csSuccess, 1e300, 1e300},
        {dtExtended, 1.0L / 3, dtFloat, csSuccess, double(1.0L / 3), double(1.0L / 3)},
        {dtUInt64, 18446744073709551615.0L, dtExtended, csSuccess, 18446744073709551615.0L,
         18446744073709551615.0L},
        {dtInt64, 9007199254740993.0L, dtFloat, csSuccess, 9007199254740992.0L,
         9007199254740992.0L},
        {dtBoolean, 5, dtFloat, csSuccess, 1, 1},
        {dtBoolean, 0, dtUInt64, csSuccess, 0, 0},
        {dtInt64, 0, dtBoolean, csSuccess, 0, 0},
        {dtInt64, 7, dtBoolean, csSuccess, -1, -1},
        {dtSingle, 0.25, dtBoolean, csSuccess, -1, -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2 of %3")
                         .arg(c.source).arg(c.dest).arg(double(c.value)).toStdString());
        const TDataConverter convert = NumberConverter(c.source, c.dest);
        ASSERT_NE(convert, nullptr);
        for (const bool clip : {false, true}) {
            // Both buffers are renewed for each run and aligned to 16 bytes, enough for an
            // extended value.
            alignas(16) unsigned char source[16] = {};
            alignas(16) unsigned char dest[16];
            const unsigned char untouched = 0xA5;
            std::memset(dest, untouched, sizeof dest);
            PutValue(c.source, source, c.value);
            TConvertInfo info;
            info.SrcBuf = source;
            info.DstBuf = dest;
            info.AllowClip = clip;
            EXPECT_EQ(convert(info), c.status) << "clip " << clip;
            // Exact equality is sound because the expected values are already rounded to the
            // destination type, as in double(1.0L / 3) and 3.4e38f.
            const std::optional<long double> &stored = clip ? c.storedClipped : c.stored;
            if (stored)
                EXPECT_EQ(GetValue(c.dest, dest), *stored) << "clip " << clip;
            else
                EXPECT_EQ(dest[0], untouched) << "clip " << clip;
        }
    }
}

// The second byte is a guard: storing -1 through a wider integer would turn it into 0xFF as well.
TEST(NumberConverters, EightBitDestinationsReceiveOneByte)
{
    alignas(8) unsigned char source[8] = {};
    unsigned char dest[2] = {0xA5, 0xA5};
    PutValue(dtInt32, source, -1);
    TConvertInfo info;
    info.SrcBuf = source;
    info.DstBuf = dest;
    EXPECT_EQ(NumberConverter(dtInt32, dtInt8)(info), csSuccess);
    EXPECT_EQ(dest[0], 0xFF);
    EXPECT_EQ(dest[1], 0xA5);
}

// Equal codes, BCD and text yield a null pointer, so a caller has to test the result before
// calling it. dtCurrency and dtFloat still count as distinct codes, although both slots hold a
// double.
TEST(NumberConverters, OnlyPairsOfDistinctNumberCodes)
{
    EXPECT_EQ(NumberConverter(dtInt8, dtInt8), nullptr);
    EXPECT_EQ(NumberConverter(dtBoolean, dtBoolean), nullptr);
    EXPECT_EQ(NumberConverter(dtInt8, dtBCD), nullptr);
    EXPECT_EQ(NumberConverter(dtString, dtInt8), nullptr);
    EXPECT_NE(NumberConverter(dtCurrency, dtFloat), nullptr);
}

} // namespace
} // namespace tolvane
