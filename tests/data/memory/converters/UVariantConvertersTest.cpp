/*
 * Converts variants to numbers, dates, text and bytes, and such values back into variants. A
 * record refers to a variant through a slot with a shared object, which TVariantSlot imitates, so
 * the converters get the address of the slot and not of the value. Refusals give a status and
 * leave the destination alone; with clipping a substitute is stored under the same status. Buffers
 * and variants are therefore filled with a known content first. The timestamp test also separates
 * failures told by a status from the one that raises an error.
 */
#include "data/memory/converters/UVariantConverters.h"

#include "data/memory/UBlob.h"
#include "data/memory/UDataValues.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/converters/UDateTimeConverters.h"
#include "platform/UVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace tolvane {
namespace {

// A variant object in a slot, as a record holds it.
struct TVariantSlot
{
    // Slot keeps the address of the TSharedObject base, since a void pointer no longer knows its
    // type and the conversion to the base has to happen before.
    TVariantSlot(const Variant &value = Variant()) : Object(new TVariantObject)
    {
        Object->Value = value;
        Slot = static_cast<TSharedObject *>(Object);
    }
    // Gives up the reference from the creation. A copied slot would release the same object twice,
    // so slots are built in place.
    ~TVariantSlot() { Object->Release(); }
    TVariantObject *Object;
    void *Slot;
};

TEST(VariantConverters, VariantsToNumbersAndDates)
{
    const TDateTime withTime = 43831.5; // 1 January 2020 12:00
    const struct {
        const char *name; Variant value; std::uint16_t dest; ConverterStatus status;
        // written tells whether a value is stored without clipping; if not, the first number is
        // ignored and the filler is checked.
        bool written; qint64 stored, clipped;
    } cases[] = {
        {"300 to int8", Variant(QStringLiteral("300")), dtInt8, csValueOutOfRange, false, 0, 127},
        {"abc to int8", Variant(QStringLiteral("abc")), dtInt8, csInvalidIntegerValue, false, 0,
         0},
        {"-5 to uint32", Variant(-5), dtUInt32, csValueOutOfRange, false, 0, 0},
        {"7 to int64", Variant(7), dtInt64, csSuccess, true, 7, 7},
        {"date with time to date", Variant::FromDateTime(withTime), dtDate,
         csDateTimeTruncated, false, 0, 43831 + DateDelta},
        {"text date to date", Variant(QStringLiteral("2020-01-01")), dtDate,
         csInvalidDateTimeValue, false, 0, 0},
        // No date lies so far out, or is no number: refused, not wrapped into some day.
        {"1e300 to date", Variant(1e300), dtDate, csInvalidDateTimeValue, false, 0, 0},
        {"NaN to date", Variant(std::nan("")), dtDate, csInvalidDateTimeValue, false, 0, 0},
        {"the first day's noon to date", Variant::FromDateTime(-693593.5), dtDate,
         csDateTimeTruncated, false, 0, 1},
        {"true to boolean", Variant(true), dtBoolean, csSuccess, true, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool clip : {false, true}) {
            SCOPED_TRACE(clip);
            TVariantSlot source(c.value);
            alignas(8) char dest[16];
            std::memset(dest, 0x5A, sizeof dest);
            TConvertInfo info;
            info.SrcBuf = &source.Slot;
            info.DstBuf = dest;
            info.AllowClip = clip;
            EXPECT_EQ(VariantConverter(dtVariant, c.dest)(info), c.status);
            // Bytes the destination occupies; 4 stands for dtUInt32 and dtDate.
            const int size = c.dest == dtInt8 ? 1
                : c.dest == dtBoolean           ? 2
                : c.dest == dtInt64             ? 8
                                                : 4;
            // Starts at zero because just the low bytes are copied in, which relies on a host that
            // stores the low byte first.
            qint64 stored = 0;
            std::memcpy(&stored, dest, size_t(size));
            // A boolean -1 arrives as 65535 and becomes 65535 - 65536 = -1. The test of the size
            // comes first, as a shift by 64 bits would be undefined. A dtUInt32 value with its top
            // bit set would turn negative here as well, so a row like that needs other handling.
            if (size < 8 && (stored >> (size * 8 - 1)) & 1)
                stored -= qint64(1) << (size * 8); // sign of the narrower value
            if (clip || c.written)
                EXPECT_EQ(stored, clip ? c.clipped : c.stored);
            else
                EXPECT_EQ(dest[0], 0x5A);
        }
    }
}

// A null variant converts with success and yields an empty text or no bytes.
TEST(VariantConverters, VariantsToTextAndBytes)
{
    TVariantSlot null(Variant::Null());
    // Starts as "xx", so the empty string below proves that a terminator was written.
    char text[8] = {'x', 'x', 0};
    TConvertInfo info;
    info.SrcBuf = &null.Slot;
    info.DstBuf = text;
    info.DstSize = 7;
    EXPECT_EQ(VariantConverter(dtVariant, dtString)(info), csSuccess);
    EXPECT_STREQ(text, "");

    unsigned char bytes[8];
    std::memset(bytes, 0x5A, sizeof bytes);
    info = TConvertInfo();
    info.SrcBuf = &null.Slot;
    info.DstBuf = bytes;
    info.DstSize = 8;
    info.DstPos = 3;
    EXPECT_EQ(VariantConverter(dtVariant, dtBytes)(info), csSuccess);
    // No bytes follow the three kept at the front, so the length is the position itself, and the
    // front is unchanged.
    EXPECT_EQ(info.DstSize, 3);
    EXPECT_EQ(bytes[0], 0x5A);

    TVariantSlot ansi(Variant(QByteArray("abc")));
    info = TConvertInfo();
    info.SrcBuf = &ansi.Slot;
    info.DstBuf = bytes;
    info.DstSize = 8;
    EXPECT_EQ(VariantConverter(dtVariant, dtBytes)(info), csSuccess);
    // Three bytes go into a field of eight and the rest is filled with zeros.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(bytes), 8),
              QByteArray("abc\0\0\0\0\0", 8));
}

// The same target serves several conversions, so each one must replace both the old value and its
// type.
TEST(VariantConverters, ValuesIntoVariants)
{
    const char five[] = "12345";
    TVariantSlot target;
    TConvertInfo info;
    info.SrcBuf = five;
    // Bytes carry no terminator, so the source length has to be given.
    info.SrcSize = 5;
    info.DstBuf = &target.Slot;
    EXPECT_EQ(VariantConverter(dtBytes, dtVariant)(info), csSuccess);
    EXPECT_TRUE(target.Object->Value.IsByteArray());
    // The bounds start at 0, so five bytes end at 4.
    EXPECT_EQ(target.Object->Value.ArrayHighBound(), 4);
    info.SrcPos = 2;
    // The length is counted from the start of the buffer, not from SrcPos: with 5 bytes and
    // position 2 three are taken, and SrcSize comes back as 3.
    info.SrcSize = 5;
    EXPECT_EQ(VariantConverter(dtBytes, dtVariant)(info), csSuccess);
    EXPECT_EQ(target.Object->Value.Bytes(), QByteArray("345"));
    EXPECT_EQ(info.SrcSize, 3);

    const char16_t *wide = u"hi";
    info = TConvertInfo();
    info.SrcBuf = wide;
    info.DstBuf = &target.Slot;
    EXPECT_EQ(VariantConverter(dtWideString, dtVariant)(info), csSuccess);
    EXPECT_EQ(target.Object->Value.VarType(), varOleStr);
    // Counted in bytes here: two wide characters make 4.
    EXPECT_EQ(info.SrcSize, 4);

    // Month 13 does not exist, so the check of the timestamp fails.
    const TSQLTimeStamp bad{2020, 13, 1, 0, 0, 0, 0};
    info = TConvertInfo();
    info.SrcBuf = &bad;
    info.DstBuf = &target.Slot;
    EXPECT_EQ(VariantConverter(dtSQLTimeStamp, dtVariant)(info), csInvalidSQLTimeStampValue);
    // The status stays the same with clipping, but now the variant receives day zero as a date.
    info.AllowClip = true;
    EXPECT_EQ(VariantConverter(dtSQLTimeStamp, dtVariant)(info), csInvalidSQLTimeStampValue);
    EXPECT_EQ(target.Object->Value.VarType(), varDate);
    EXPECT_EQ(target.Object->Value.AsDouble(), 0);
}

// A timestamp the check lets through (milliseconds are not checked) or that local time moves
// out of the calendar gives a status, never an error; only day numbers below 1 raise.
TEST(VariantConverters, TimestampsIntoVariantsGiveAStatus)
{
    // 1500 milliseconds after 23:59:59 reach half a second into the next day, which is the value
    // in nextDay.
    const TSQLTimeStamp late{2020, 1, 2, 23, 59, 59, 1500};
    TSQLTimeStampOffset lateHere;
    // Takes the offset of the machine's own zone, so turning the value into local time gives the
    // same clock time wherever the test runs.
    AddLocalOffset(late, lateHere);
    const TDateTime nextDay = EncodeDateTimeValue(2020, 1, 3, 0, 0, 0, 500);
    const auto base = TDateTime(0);
    // 23:59 at twelve hours behind UTC is 11:59 UTC on the next day, so a local zone east of that
    // offset is already in the year 10000.
    const TSQLTimeStampOffset past9999 = WithOffset({9999, 12, 31, 23, 59, 0, 0}, -12, 0);
    const struct {
        const char *name; std::uint16_t source; const void *value; ConverterStatus status;
        bool written; TDateTime stored, clipped;
    } cases[] = {
        {"timestamp with 1500 milliseconds", dtSQLTimeStamp, &late, csSuccess, true, nextDay,
         nextDay},
        {"offset timestamp with 1500 milliseconds", dtSQLTimeStampOffset, &lateHere, csSuccess,
         true, nextDay, nextDay},
        {"offset timestamp that local time puts past 9999", dtSQLTimeStampOffset, &past9999,
         csInvalidSQLTimeStampValue, false, 0, base},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool clip : {false, true}) {
            SCOPED_TRACE(clip);
            // The old text makes a refusal visible: it must still be there afterwards.
            TVariantSlot target(Variant(QStringLiteral("before")));
            TConvertInfo info;
            info.SrcBuf = c.value;
            info.DstBuf = &target.Slot;
            info.AllowClip = clip;
            EXPECT_EQ(VariantConverter(c.source, dtVariant)(info), c.status);
            const Variant &value = target.Object->Value;
            if (clip || c.written) {
                EXPECT_EQ(value.VarType(), varDate);
                // Compares with a small tolerance, as the fraction of a day is not exact in
                // binary.
                EXPECT_DOUBLE_EQ(value.AsDouble(), clip ? c.clipped : c.stored);
            } else {
                EXPECT_EQ(value.AsString(), QStringLiteral("before"));
            }
        }
    }

    const qint32 noDay = 0;
    TVariantSlot target;
    TConvertInfo info;
    info.SrcBuf = &noDay;
    info.DstBuf = &target.Slot;
    EXPECT_THROW(VariantConverter(dtDate, dtVariant)(info), EConvertError);
}

} // namespace
} // namespace tolvane
