/*
 * Checks the converters to and from the two decimal forms, the scaled 64-bit dtBCD and the
 * digit-based dtFMTBCD. A table drives most of it: source bytes, precision and scale go into a
 * TConvertInfo, the converter from DecimalConverter runs with and without clipping, and Stored
 * turns the destination into text for comparison. A second test covers FMTBCD values whose whole
 * part does not fit in 64 bits, where an exception is expected instead of a status.
 */
#include "data/memory/converters/UDecimalConverters.h"

#include "data/memory/UDlDataTypeMap.h"
#include "data/memory/UFieldDesc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace tolvane {
namespace {

// Raw bytes of a source slot; the template argument in the table, as in Form<qint32>(7), fixes the
// slot width that the source code expects.
template <class T>
QByteArray Form(T value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

QByteArray Decimal(const char *text)
{
    // StrToBcd reads with the converter settings, so the point is first replaced by their decimal
    // separator; otherwise the texts would depend on the locale.
    return Form(StrToBcd(QString::fromLatin1(text).replace(
                             u'.', ConverterFormatSettings().DecimalSeparator),
                         ConverterFormatSettings()));
}

// What a destination holds, as text: BCD and FMTBCD values as decimal texts with ".".
QString Stored(std::uint16_t dest, const void *buf)
{
    qint64 integer = 0;
    switch (dest) {
    case dtBCD:
    // A dtBCD value is shown as its raw integer, counted in ten-thousandths, without placing a
    // point: 7 reads as "70000" and 1.9876 as "19876".
    case dtInt64: {
        std::memcpy(&integer, buf, 8);
        return QString::number(integer);
    }
    case dtFMTBCD: {
        TBcd value;
        std::memcpy(&value, buf, sizeof value);
        return BcdToStr(value, ConverterFormatSettings())
            .replace(ConverterFormatSettings().DecimalSeparator, u'.');
    }
    case dtInt8: return QString::number(*static_cast<const qint8 *>(buf));
    case dtInt16: return QString::number(*static_cast<const qint16 *>(buf));
    // Shown as a signed 16-bit number, so that true appears as -1 and can be told from 1.
    case dtBoolean: return QString::number(*static_cast<const qint16 *>(buf));
    case dtUInt64: {
        quint64 u;
        std::memcpy(&u, buf, 8);
        return QString::number(u);
    }
    default: {
        // Serves dtFloat. Seventeen significant digits identify a double exactly, which is why
        // 1.2345 is expected as 1.2344999999999999.
        double d;
        std::memcpy(&d, buf, 8);
        return QString::number(d, 'g', 17);
    }
    }
}

// A status other than csSuccess does not by itself mean an untouched destination, so both outcomes
// are given explicitly. One row, FMTBCD 1000000000000000 to BCD, stores the largest value even
// without clipping.
struct TCase
{
    std::uint16_t source;
    QByteArray value;
    std::uint16_t dest;
    int precision, scale;
    ConverterStatus status;
    const char *stored;  // without clipping; none: nothing stored
    const char *clipped; // with clipping
};

// Excess decimals are cut, not rounded: 1.98765 becomes 19876 ten-thousandths. Losing digits
// beyond the fourth gives csFractionTruncated, while digits cut by a smaller scale give
// csInvalidScale, as 1.23 at scale 1 does.
TEST(DecimalConverters, FittingRulesAndStatuses)
{
    // The largest dtBCD is 922337203685477.5807, so 10^15 overflows. Integer sources clip to the
    // whole part, 9223372036854770000, but an FMTBCD source clips to the full 9223372036854775807.
    // For FMTBCD destinations, precision and scale set the limit: (4, 0) clips 54321 to 9999, and
    // (4, 2) clips -123.45 to -99.99. A scale of 0 does not limit a dtBCD destination, which keeps
    // 0.1 as 1000.
    const TCase cases[] = {
        {dtInt32, Form<qint32>(7), dtBCD, 0, 2, csSuccess, "70000", "70000"},
        {dtFloat, Form(1.98765), dtBCD, 0, 4, csFractionTruncated, nullptr, "19876"},
        {dtFloat, Form(1.98765), dtBCD, 0, 0, csFractionTruncated, nullptr, "19876"},
        {dtFloat, Form(1.23), dtBCD, 0, 1, csInvalidScale, nullptr, "12000"},
        {dtFloat, Form(-1.23), dtBCD, 0, 1, csInvalidScale, nullptr, "-12000"},
        {dtCurrency, Form(0.1), dtBCD, 0, 0, csSuccess, "1000", "1000"},
        {dtFloat, Form(0.1), dtBCD, 0, 0, csSuccess, "1000", "1000"},
        {dtCurrency, Form(1.98765), dtBCD, 0, 0, csFractionTruncated, nullptr, "19876"},
        {dtInt64, Form<qint64>(1000000000000000), dtBCD, 0, 0, csValueOutOfRange, nullptr,
         "9223372036854770000"},
        {dtUInt64, Form<quint64>(1000000000000000), dtBCD, 0, 0, csValueOutOfRange, nullptr,
         "9223372036854770000"},
        {dtBoolean, Form<qint16>(-1), dtBCD, 0, 0, csSuccess, "10000", "10000"},
        {dtBCD, Form<qint64>(12345), dtBCD, 5, 2, csInvalidScale, nullptr, "12300"},
        {dtFMTBCD, Decimal("1.98765"), dtBCD, 0, 0, csFractionTruncated, nullptr, "19876"},
        {dtFMTBCD, Decimal("-1.5"), dtBCD, 0, 0, csSuccess, "-15000", "-15000"},
        {dtFMTBCD, Decimal("1000000000000000"), dtBCD, 0, 0, csValueOutOfRange,
         "9223372036854775807", "9223372036854775807"},
        {dtInt32, Form<qint32>(54321), dtFMTBCD, 4, 0, csValueOutOfRange, nullptr, "9999"},
        {dtInt32, Form<qint32>(54321), dtFMTBCD, 6, 2, csSuccess, "54321", "54321"},
        {dtInt32, Form<qint32>(1200), dtFMTBCD, 2, 0, csValueOutOfRange, nullptr, "99"},
        {dtFloat, Form(2.5), dtFMTBCD, 3, 0, csInvalidScale, nullptr, "2"},
        {dtFloat, Form(-123.45), dtFMTBCD, 4, 2, csValueOutOfRange, nullptr, "-99.99"},
        {dtFloat, Form(1e20), dtFMTBCD, 0, 0, csValueOutOfRange, nullptr, "0"},
        {dtFloat, Form(0.5), dtFMTBCD, 0, 1, csValueOutOfRange, nullptr, "0"},
        {dtUInt64, Form<quint64>(18446744073709551615ull), dtFMTBCD, 0, 0, csSuccess,
         "18446744073709551615", "18446744073709551615"},
        {dtBCD, Form<qint64>(-5), dtFMTBCD, 0, 0, csSuccess, "-0.0005", "-0.0005"},
        {dtBCD, Form<qint64>(-5000), dtInt16, 0, 0, csFractionTruncated, nullptr, "0"},
        {dtBCD, Form<qint64>(-20000), dtUInt64, 0, 0, csValueOutOfRange, nullptr, "0"},
        {dtBCD, Form<qint64>(5000), dtBoolean, 0, 0, csFractionTruncated, nullptr, "0"},
        {dtBCD, Form<qint64>(12345), dtFloat, 0, 0, csSuccess, "1.2344999999999999",
         "1.2344999999999999"},
        {dtFMTBCD, Decimal("12.00"), dtInt8, 0, 0, csSuccess, "12", "12"},
        {dtFMTBCD, Decimal("12.50"), dtInt8, 0, 0, csFractionTruncated, nullptr, "12"},
        {dtFMTBCD, Decimal("300"), dtInt8, 0, 0, csValueOutOfRange, nullptr, "127"},
        {dtFMTBCD, Decimal("-2"), dtBoolean, 0, 0, csSuccess, "-1", "-1"},
        {dtFMTBCD, Decimal("-9223372036854775808.25"), dtInt64, 0, 0, csFractionTruncated, nullptr,
         "-9223372036854775808"},
        {dtFMTBCD, Decimal("9223372036854775807"), dtInt64, 0, 0, csSuccess, "9223372036854775807",
         "9223372036854775807"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2 (%3, %4)")
                         .arg(c.source).arg(c.dest).arg(c.precision).arg(c.scale)
                         .toStdString());
        const TDataConverter convert = DecimalConverter(c.source, c.dest);
        ASSERT_NE(convert, nullptr);
        for (const bool clip : {false, true}) {
            SCOPED_TRACE(clip);
            // Must hold at least a whole TBcd, which Stored copies out. Being unsigned lets the
            // first byte compare equal to 0xA5 below.
            alignas(8) unsigned char dest[40];
            std::memset(dest, 0xA5, sizeof dest);
            TConvertInfo info;
            info.SrcBuf = c.value.constData();
            info.DstBuf = dest;
            // For decimal destinations DstSize carries the precision, not a size in bytes.
            info.DstSize = c.precision;
            info.DstDecimals = c.scale;
            info.AllowClip = clip;
            EXPECT_EQ(convert(info), c.status);
            const char *expected = clip ? c.clipped : c.stored;
            // A null expectation means nothing may be written, judged by the first filler byte.
            if (expected)
                EXPECT_EQ(Stored(c.dest, dest), QString::fromLatin1(expected));
            else
                EXPECT_EQ(dest[0], 0xA5);
        }
    }
}

// Clipping makes no difference here: both runs must throw. The limit concerns the whole part only,
// so -9223372036854775808.25 in the table above still converts with a truncated fraction, while
// -9223372036854775809.5 throws, with its fraction already gone from the message.
TEST(DecimalConverters, AnFmtBcdBeyondSixtyFourBitsRaisesWhenMadeAnInteger)
{
    const struct
    {
        const char *value;
        std::uint16_t dest;
        const char *message;
    } cases[] = {
        {"100000000000000000000", dtInt32, "''100000000000000000000'' is not a valid integer value"},
        {"9223372036854775808", dtInt64, "''9223372036854775808'' is not a valid integer value"},
        {"-9223372036854775809.5", dtBoolean, "''-9223372036854775809'' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const QByteArray value = Decimal(c.value);
        for (const bool clip : {false, true}) {
            alignas(8) unsigned char dest[8] = {};
            TConvertInfo info;
            info.SrcBuf = value.constData();
            info.DstBuf = dest;
            info.AllowClip = clip;
            try {
                // The returned status is ignored because a normal return is already the failure,
                // reported on the next line.
                DecimalConverter(dtFMTBCD, c.dest)(info);
                ADD_FAILURE() << "no error, clip " << clip;
            } catch (const EConvertError &error) {
                // The doubled quotes are part of the expected text.
                EXPECT_EQ(error.Message(), QString::fromLatin1(c.message)) << "clip " << clip;
            }
        }
    }
}

} // namespace
} // namespace tolvane
