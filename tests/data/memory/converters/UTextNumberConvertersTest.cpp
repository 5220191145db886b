/*
 * Parses text into the integer, floating-point, decimal and boolean field types and checks the
 * status and the bytes stored. Each row of the main table goes through the four text codes, with
 * and without clipping, so narrow, wide, inline and heap text must give the same result. The
 * destination is filled with a pattern first: an expected value is read back as text for
 * comparison, and a refusal must leave the pattern in place. The last test covers a heap slot
 * without a text.
 */
#include "data/memory/converters/UTextNumberConverters.h"

#include "data/memory/UBlockManager.h"
#include "data/memory/UDlDataTypeMap.h"
#include "data/memory/UFieldDesc.h"
#include "platform/UBcd.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tolvane {
namespace {

// What a destination holds, as text (decimals with ".").
QString Stored(std::uint16_t dest, const void *buf)
{
    // The argument serves only to name the type; its value is overwritten. Copying the bytes
    // avoids reading the raw buffer through a pointer of another type.
    auto load = [buf](auto value) {
        std::memcpy(&value, buf, sizeof value);
        return value;
    };
    switch (dest) {
    case dtInt8: return QString::number(load(qint8()));
    case dtInt16: return QString::number(load(qint16()));
    case dtUInt8: return QString::number(load(quint8()));
    case dtUInt16: return QString::number(load(quint16()));
    case dtInt64: return QString::number(load(qint64()));
    case dtUInt64: return QString::number(load(quint64()));
    // Shown as the stored integer, which is the value times 10000: 1.2345 appears as 12345.
    case dtBCD: return QString::number(load(qint64()));
    case dtBoolean: return QString::number(load(qint16()));
    // Nine significant digits tell any two floats apart; a double needs 17, as in the default
    // branch.
    case dtSingle: return QString::number(double(load(float())), 'g', 9);
    case dtFMTBCD:
        return BcdToStr(load(TBcd()), ConverterFormatSettings())
            .replace(ConverterFormatSettings().DecimalSeparator, u'.');
    // Serves dtFloat and dtCurrency, both read as a double. A code without a branch of its own,
    // such as dtInt32, would land here too, so a row with a new code needs a branch first.
    default: return QString::number(load(double()), 'g', 17);
    }
}

struct TCase
{
    const char *text; // "." stands for the regional decimal separator
    std::uint16_t dest;
    // Used by the decimal codes; rows with 0, 0 set no limit of their own.
    int precision, scale;
    ConverterStatus status;
    const char *stored;  // without clipping; none: nothing stored
    const char *clipped; // with clipping
};

TEST(TextNumberConverters, NumbersOfTextsFromEveryTextCode)
{
    // Clipping stores the nearest value the type can hold: 300 becomes 127 in an int8 and -5
    // becomes 0 in a uint16. But 1e30 gives 0, not 127, although the status is the same. Decimals
    // are cut, not rounded: 12.345 with scale 2 is stored as 12.34, thus 123400. Precision 5 with
    // scale 2 leaves three integer digits, so 98765.4 clips to 999.99. Text that is no number
    // clips to zero, and true is stored as -1.
    const TCase cases[] = {
        {" 42\t", dtInt8, 0, 0, csSuccess, "42", "42"},
        {"$FF", dtUInt8, 0, 0, csSuccess, "255", "255"},
        {"0xff", dtUInt8, 0, 0, csSuccess, "255", "255"},
        {"12.7", dtInt16, 0, 0, csFractionTruncated, nullptr, "12"},
        {"300", dtInt8, 0, 0, csValueOutOfRange, nullptr, "127"},
        {"-5", dtUInt16, 0, 0, csValueOutOfRange, nullptr, "0"},
        {"1e30", dtInt8, 0, 0, csValueOutOfRange, nullptr, "0"},
        {"", dtInt16, 0, 0, csInvalidIntegerValue, nullptr, "0"},
        {"abc", dtInt64, 0, 0, csInvalidIntegerValue, nullptr, "0"},
        {"-9223372036854775808", dtInt64, 0, 0, csSuccess, "-9223372036854775808",
         "-9223372036854775808"},
        {"-1", dtUInt64, 0, 0, csValueOutOfRange, nullptr, "0"},
        {"18446744073709551615", dtUInt64, 0, 0, csSuccess, "18446744073709551615",
         "18446744073709551615"},
        {"abc", dtFloat, 0, 0, csInvalidNumericValue, nullptr, "0"},
        {"5e38", dtSingle, 0, 0, csValueOutOfRange, nullptr, "3.39999995e+38"},
        {"-2.5E-3", dtCurrency, 0, 0, csSuccess, "-0.0025000000000000001",
         "-0.0025000000000000001"},
        {"abc", dtBCD, 0, 0, csInvalidNumericValue, nullptr, "0"},
        {"1.23456", dtBCD, 0, 0, csFractionTruncated, nullptr, "12345"},
        {"12.345", dtBCD, 10, 2, csInvalidScale, nullptr, "123400"},
        {"-12.345", dtBCD, 10, 2, csInvalidScale, nullptr, "-123400"},
        {"98765.4", dtFMTBCD, 5, 2, csValueOutOfRange, nullptr, "999.99"},
        {"-98765.4", dtFMTBCD, 5, 2, csValueOutOfRange, nullptr, "-999.99"},
        {"x", dtFMTBCD, 0, 0, csInvalidNumericValue, nullptr, "0"},
        {"true", dtBoolean, 0, 0, csSuccess, "-1", "-1"},
        {"0", dtBoolean, 0, 0, csSuccess, "0", "0"},
        {"", dtBoolean, 0, 0, csInvalidBooleanValue, nullptr, "0"},
    };
    const QChar separator = ConverterFormatSettings().DecimalSeparator;
    for (const TCase &c : cases) {
        const QString text = QString::fromLatin1(c.text).replace(u'.', separator);
        SCOPED_TRACE(QStringLiteral("\"%1\" -> %2").arg(text).arg(c.dest).toStdString());
        // The narrow and wide copies are named locals because the source table keeps bare pointers
        // into them.
        const QByteArray ansi = text.toUtf8();
        const QString wide = text;
        const char *ansiRef = ansi.constData();
        const char16_t *wideRef = reinterpret_cast<const char16_t *>(wide.utf16());
        // Inline codes take the address of the characters, heap codes the address of a pointer to
        // them.
        const struct { std::uint16_t code; const void *buf; } sources[] = {
            {dtString, ansi.constData()}, {dtExtString, &ansiRef},
            {dtWideString, wide.utf16()}, {dtExtWideString, &wideRef}};
        for (const auto &source : sources)
            for (const bool clip : {false, true}) {
                SCOPED_TRACE(source.code);
                SCOPED_TRACE(clip);
                alignas(8) unsigned char dest[40];
                // A pattern other than zero, so that a stored 0 can be told from a destination
                // left alone.
                std::memset(dest, 0xA5, sizeof dest);
                TConvertInfo info;
                info.SrcBuf = source.buf;
                info.DstBuf = dest;
                // For these converters the destination size carries the precision and not a room
                // in characters.
                info.DstSize = c.precision;
                info.DstDecimals = c.scale;
                info.AllowClip = clip;
                EXPECT_EQ(TextNumberConverter(source.code, c.dest)(info), c.status);
                const char *expected = clip ? c.clipped : c.stored;
                if (expected)
                    EXPECT_EQ(Stored(c.dest, dest), QString::fromLatin1(expected));
                else
                    EXPECT_EQ(dest[0], 0xA5);
            }
    }
}

// A null pointer in the slot gives the same status as the empty text in the table and leaves the
// destination as it was.
TEST(TextNumberConverters, AMissingHeapTextReadsAsEmpty)
{
    const char *none = nullptr;
    qint32 dest = 7;
    TConvertInfo info;
    info.SrcBuf = &none;
    info.DstBuf = &dest;
    EXPECT_EQ(TextNumberConverter(dtExtString, dtInt32)(info), csInvalidIntegerValue);
    EXPECT_EQ(dest, 7);
}

} // namespace
} // namespace tolvane
