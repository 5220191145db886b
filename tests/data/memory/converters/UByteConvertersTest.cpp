/*
 * Checks the converters that ByteConverter returns, which move raw bytes into typed values, text,
 * GUIDs and BLOBs and back again. Most of the dtBytes cases go through FromBytes, which runs one
 * conversion over a marked buffer and returns the status with the leading bytes; the other tests
 * fill a TConvertInfo themselves. Form turns an expected value into its memory image, so results
 * are compared byte by byte. Several tests use one TConvertInfo for successive calls, which makes
 * the order of their steps matter: fields not set again keep what the previous call left.
 */
#include "data/memory/converters/UByteConverters.h"

#include "data/memory/UBlob.h"
#include "data/memory/UBlockManager.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/URecordSlot.h"
#include "platform/USqlTimeStamp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tolvane {
namespace {

// Gives the bytes of a value as they lie in memory, in the byte order of the machine.
// Form<qint16>(-1), for example, is FF FF.
template <class T>
QByteArray Form(T value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

// Runs a conversion from fixed bytes, with and without clipping, over a destination of 0xA5.
struct TResult
{
    ConverterStatus Status;
    QByteArray Dest;
};

// The source code is fixed to dtBytes, whose values carry no length of their own, so SrcSize has
// to state it. Of the 48 target bytes the first shown ones are returned; shown must not exceed 48.
TResult FromBytes(const QByteArray &bytes, std::uint16_t dest, bool clip, int dstSize = 0,
                  int shown = 8)
{
    alignas(8) char target[48];
    std::memset(target, '\xA5', sizeof target);
    TConvertInfo info;
    info.SrcBuf = bytes.constData();
    info.SrcSize = int(bytes.size());
    info.DstBuf = target;
    info.DstSize = dstSize;
    info.AllowClip = clip;
    const ConverterStatus status = ByteConverter(dtBytes, dest)(info);
    return {status, QByteArray(target, shown)};
}

TEST(ByteConverters, ImagesOfFixedSizeTargets)
{
    const QByteArray a5(1, '\xA5');
    // Two kinds of failure differ without clipping. An image of the wrong size writes nothing,
    // while a value out of range is reported and stored all the same, such as day -1. With
    // clipping a bad date becomes DateDelta, a bad time 0, and a bad date-time the milliseconds of
    // DateDelta. A boolean is true when one of its two bytes is set, so 00 01 is stored as -1.
    const struct {
        const char *name; QByteArray bytes; std::uint16_t dest; int shown; ConverterStatus status;
        QByteArray stored, clipped; // empty stored: nothing written
    } cases[] = {
        {"four bytes to int32", QByteArray("\x01\x02\x03\x04", 4), dtInt32, 4, csSuccess,
         QByteArray("\x01\x02\x03\x04", 4), QByteArray("\x01\x02\x03\x04", 4)},
        {"three bytes to int32", QByteArray("\x01\x02\x03", 3), dtInt32, 4,
         csInvalidBinaryValue, {}, QByteArray("\x01\x02\x03", 3) + a5},
        {"00 01 to boolean", QByteArray("\x00\x01", 2), dtBoolean, 2, csSuccess,
         Form<qint16>(-1), Form<qint16>(-1)},
        {"one zero byte to boolean", QByteArray(1, '\0'), dtBoolean, 2, csInvalidBinaryValue,
         {}, Form<qint16>(0)},
        {"negative day", Form<qint32>(-1), dtDate, 4, csInvalidDateTimeValue, Form<qint32>(-1),
         Form<qint32>(DateDelta)},
        {"day 0 passes", Form<qint32>(0), dtDate, 4, csSuccess, Form<qint32>(0),
         Form<qint32>(0)},
        {"negative time", Form<qint32>(-5), dtTime, 4, csInvalidDateTimeValue, Form<qint32>(-5),
         Form<qint32>(0)},
        {"short date-time", QByteArray(3, '\x01'), dtDateTime, 8, csInvalidBinaryValue, {},
         Form(double(qint64(DateDelta) * MSecsPerDay))},
        {"negative date-time", Form(-5.0e9), dtDateTime, 8, csInvalidDateTimeValue, Form(-5.0e9),
         Form(double(qint64(DateDelta) * MSecsPerDay))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool clip : {false, true}) {
            SCOPED_TRACE(clip);
            const TResult result = FromBytes(c.bytes, c.dest, clip, 0, c.shown);
            EXPECT_EQ(result.Status, c.status);
            const QByteArray &expected = clip ? c.clipped : c.stored;
            // An empty expectation becomes a row of 0xA5 as long as the part shown.
            EXPECT_EQ(result.Dest, expected.isEmpty() ? QByteArray(c.shown, '\xA5') : expected);
        }
    }
}

TEST(ByteConverters, TimestampsAreCheckedBeforeTheyAreWritten)
{
    // 2020 is a leap year, but February still ends on the 29th. Unlike the dates above, a bad
    // timestamp is not stored without clipping; with clipping 1899-12-30 takes its place.
    const TSQLTimeStamp bad{2020, 2, 30, 0, 0, 0, 0};
    TResult result = FromBytes(Form(bad), dtSQLTimeStamp, false, 0, 16);
    EXPECT_EQ(result.Status, csInvalidSQLTimeStampValue);
    EXPECT_EQ(result.Dest, QByteArray(16, '\xA5'));
    result = FromBytes(Form(bad), dtSQLTimeStamp, true, 0, 16);
    EXPECT_EQ(result.Status, csInvalidSQLTimeStampValue);
    EXPECT_EQ(result.Dest, Form(TSQLTimeStamp{1899, 12, 30, 0, 0, 0, 0}));
    // A short image is completed with zero bytes: the year alone is no valid date.
    result = FromBytes(QByteArray("\xE4\x07", 2), dtSQLTimeStampOffset, true, 0, 20);
    // E4 07 is 0x07E4 = 2020 in little-endian order, with month and day left at zero. The status
    // names the wrong size rather than the invalid date, and the replacement has a zero offset.
    EXPECT_EQ(result.Status, csInvalidBinaryValue);
    EXPECT_EQ(result.Dest, Form(WithOffset(TSQLTimeStamp{1899, 12, 30, 0, 0, 0, 0}, 0, 0)));
}

TEST(ByteConverters, BytesToTextBytesAndGuids)
{
    TResult result = FromBytes(QByteArray("abc\0\0", 5), dtString, false, 10);
    EXPECT_EQ(result.Status, csSuccess);
    // The target was filled with 0xA5, so reading up to the first zero byte also shows that the
    // text was ended.
    EXPECT_EQ(QByteArray(result.Dest.constData()), QByteArray("abc"));
    result = FromBytes(QByteArray("a\0b\0\0\0c\0", 8), dtWideString, false, 10);
    // Just two units are read, the four bytes of 'a' and 'b'. The source goes on with a zero unit
    // and a 'c', which this check does not look at.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(result.Dest.constData()), 2),
              QStringLiteral("ab"));

    result = FromBytes(QByteArray("12345"), dtBytes, false, 8);
    EXPECT_EQ(result.Status, csSuccess);
    // Five bytes in a fixed field of eight are completed with three zero bytes.
    EXPECT_EQ(result.Dest, QByteArray("12345\0\0\0", 8));
    result = FromBytes(QByteArray("0123456789"), dtBytes, false, 8);
    EXPECT_EQ(result.Status, csBinaryTruncated);

    QByteArray sixteen;
    for (char b = 0; b < 16; ++b)
        sixteen += b;
    char guid[40] = {};
    TConvertInfo info;
    info.SrcBuf = sixteen.constData();
    info.SrcSize = 16;
    info.DstBuf = guid;
    EXPECT_EQ(ByteConverter(dtBytes, dtGuid)(info), csSuccess);
    // The text shows the bytes in their stored order. The first group is 00010203, so no group is
    // swapped to the little-endian layout of a GUID structure.
    EXPECT_STREQ(guid, "{00010203-0405-0607-0809-0A0B0C0D0E0F}");
    char back[16] = {};
    // For dtGuid the source is text, here the text just written, and converting it back must give
    // the same 16 bytes.
    info.SrcBuf = guid;
    info.DstBuf = back;
    info.DstSize = 16;
    EXPECT_EQ(ByteConverter(dtGuid, dtBytes)(info), csSuccess);
    EXPECT_EQ(QByteArray(back, 16), sixteen);

    // Ten bytes cannot take sixteen. Without clipping the status says so and the buffer keeps its
    // filling.
    char ten[10];
    std::memset(ten, 'x', sizeof ten);
    info.DstBuf = ten;
    info.DstSize = 10;
    EXPECT_EQ(ByteConverter(dtGuid, dtBytes)(info), csBinaryTruncated);
    EXPECT_EQ(QByteArray(ten, 10), QByteArray(10, 'x'));
    // Clipped, the GUID keeps its first bytes and the loss is still reported.
    info.AllowClip = true;
    EXPECT_EQ(ByteConverter(dtGuid, dtBytes)(info), csBinaryTruncated);
    EXPECT_EQ(QByteArray(ten, 10), sixteen.left(10));

    // Clipping is switched off again for the last case. DstBuf still points at the ten bytes, far
    // too few for the text of a GUID, so a source of 15 bytes has to be refused before anything is
    // written.
    info.AllowClip = false;
    info.SrcBuf = sixteen.constData();
    info.SrcSize = 15;
    EXPECT_EQ(ByteConverter(dtBytes, dtGuid)(info), csInvalidGUIDValue);
}

TEST(ByteConverters, GuidTextThatIsNoGuidIsRefused)
{
    // Besides the empty and the much too short texts, the rows have a first group of 7 digits, a
    // 'G' among the hex digits, and a last group of 11 digits.
    const char *const texts[] = {"", "{1234}", "0123", "{0001020-0405-0607-0809-0A0B0C0D0E0F}",
                                 "{0001020G-0405-0607-0809-0A0B0C0D0E0F}",
                                 "00010203-0405-0607-0809-0A0B0C0D0E0"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        for (const std::uint16_t dest : {dtBytes, dtVarBytes}) {
            // 18 bytes hold the larger form, a two-byte count and 16 bytes of data. The same
            // buffer serves both destinations.
            char target[18];
            std::memset(target, 'x', sizeof target);
            TConvertInfo info;
            info.SrcBuf = text;
            info.DstBuf = target;
            info.DstSize = 16;
            EXPECT_EQ(ByteConverter(dtGuid, dest)(info), csInvalidGUIDValue);
            EXPECT_EQ(QByteArray(target, 18), QByteArray(18, 'x'));
            info.AllowClip = true;
            // Clipping does not change the status, but 16 zero bytes are now stored. For var bytes
            // they begin after the two-byte count, hence start.
            EXPECT_EQ(ByteConverter(dtGuid, dest)(info), csInvalidGUIDValue);
            const int start = dest == dtVarBytes ? 2 : 0;
            EXPECT_EQ(QByteArray(target + start, 16), QByteArray(16, '\0'));
        }
    }
    // Without braces the text is read as well.
    char back[16] = {};
    TConvertInfo info;
    info.SrcBuf = "00010203-0405-0607-0809-0A0B0C0D0E0F";
    info.DstBuf = back;
    info.DstSize = 16;
    EXPECT_EQ(ByteConverter(dtGuid, dtBytes)(info), csSuccess);
    EXPECT_EQ(QByteArray(back, 16), QByteArray::fromHex("000102030405060708090A0B0C0D0E0F"));
}

// A GUID's byte form is its 16 bytes: a larger fixed destination is filled up with zero bytes,
// and each destination reports 16 as its length. Var bytes that cannot take it are left empty.
TEST(ByteConverters, GuidByteFormIsSixteenBytes)
{
    const char *guid = "{00010203-0405-0607-0809-0A0B0C0D0E0F}";
    const QByteArray sixteen = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F");
    // Var bytes are a 16-bit count followed by the data, and what lies behind the counted bytes is
    // not touched: 2 + 16 bytes are written and two 'x' remain. Fixed bytes are filled up with
    // zeros instead. In the clipped row the count is 10, ten bytes follow and eight 'x' remain.
    // DstSize becomes 16 on success and stays 10 when the value is cut or refused.
    const struct {
        const char *name; std::uint16_t dest; int dstSize; bool clip; ConverterStatus status;
        int dstSizeAfter; QByteArray dest20; // the destination's first 20 bytes
    } cases[] = {
        {"fixed bytes with room for 20", dtBytes, 20, false, csSuccess, 16,
         sixteen + QByteArray(4, '\0')},
        {"var bytes with room for 20", dtVarBytes, 20, false, csSuccess, 16,
         Form(quint16(16)) + sixteen + QByteArray(2, 'x')},
        {"var bytes with room for 10", dtVarBytes, 10, false, csBinaryTruncated, 10,
         Form(quint16(0)) + QByteArray(18, 'x')},
        {"var bytes with room for 10, clipped", dtVarBytes, 10, true, csBinaryTruncated, 10,
         Form(quint16(10)) + sixteen.left(10) + QByteArray(8, 'x')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Room for 20 var bytes takes 22 with the count, which 24 covers.
        alignas(2) char target[24];
        std::memset(target, 'x', sizeof target);
        TConvertInfo info;
        info.SrcBuf = guid;
        info.DstBuf = target;
        info.DstSize = c.dstSize;
        info.AllowClip = c.clip;
        EXPECT_EQ(ByteConverter(dtGuid, c.dest)(info), c.status);
        EXPECT_EQ(info.SrcSize, 16);
        EXPECT_EQ(info.DstSize, c.dstSizeAfter);
        EXPECT_EQ(QByteArray(target, 20), c.dest20);
    }

    // In the heap form DstBuf is the address of a slot, and the converter puts a block from
    // TextHeap there. The length reported falls from the room of 20 to the 16 bytes stored.
    TStringHeap heap;
    void *slot = nullptr;
    TConvertInfo info;
    info.TextHeap = &heap;
    info.SrcBuf = guid;
    info.DstBuf = &slot;
    info.DstSize = 20;
    EXPECT_EQ(ByteConverter(dtGuid, dtExtVarBytes)(info), csSuccess);
    EXPECT_EQ(CountedBytes(static_cast<const char *>(slot)), sixteen);
    EXPECT_EQ(info.DstSize, 16);
    heap.DisposeBuf(slot);
}

// One value travels through three forms: a timestamp into a heap block, the block from its third
// byte into a BLOB, and the BLOB into inline var bytes. Each step reads what the one before it
// stored, so they cannot be reordered.
TEST(ByteConverters, VarBytesHeapValuesAndBlobs)
{
    TStringHeap heap;
    void *slot = nullptr;
    const QByteArray stamp = Form(TSQLTimeStamp{2020, 1, 2, 3, 4, 5, 6});
    TConvertInfo info;
    info.TextHeap = &heap;
    info.SrcBuf = stamp.constData();
    info.DstBuf = &slot;
    info.DstSize = 100;
    EXPECT_EQ(ByteConverter(dtSQLTimeStamp, dtExtVarBytes)(info), csSuccess);
    EXPECT_EQ(info.SrcSize, 16);
    EXPECT_EQ(CountedBytes(static_cast<const char *>(slot)), stamp);

    // The heap value's bytes, from the third on, at the start of an empty BLOB.
    auto *blob = new TBlob;
    void *blobSlot = blob;
    TConvertInfo toBlob;
    toBlob.SrcBuf = &slot;
    toBlob.SrcPos = 2;
    toBlob.DstBuf = &blobSlot;
    EXPECT_EQ(ByteConverter(dtExtVarBytes, dtBlob)(toBlob), csSuccess);
    EXPECT_EQ(blob->GetAsBytes(), stamp.mid(2));
    // DstSize was not set before the call. It returns the bytes written, 16 - 2 = 14.
    EXPECT_EQ(toBlob.DstSize, 14);

    // And the BLOB's content back into inline var bytes, cut to the room with clipping.
    alignas(2) char var[12] = {};
    TConvertInfo fromBlob;
    fromBlob.SrcBuf = &blobSlot;
    fromBlob.DstBuf = var;
    fromBlob.DstSize = 10;
    // The 14 bytes of the BLOB exceed the room of 10, so both calls report the loss. With clipping
    // the first ten are kept, which are bytes 2 to 11 of the timestamp.
    EXPECT_EQ(ByteConverter(dtBlob, dtVarBytes)(fromBlob), csBinaryTruncated);
    fromBlob.AllowClip = true;
    EXPECT_EQ(ByteConverter(dtBlob, dtVarBytes)(fromBlob), csBinaryTruncated);
    EXPECT_EQ(CountedBytes(var), stamp.mid(2, 10));
    blob->Release();
    heap.DisposeBuf(slot);
}

} // namespace
} // namespace tolvane
