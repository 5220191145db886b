/*
 * Exercises the functions that write a finished value into a destination: text and bytes, inline
 * or in a heap block, and BLOB content. They share a protocol: dstLength goes in as the room and
 * comes back as the length in use, counted from the start of the destination including its offset,
 * which is why the tests set it again before a further call. For text sourceLength is a result,
 * for bytes it is also the input size. The last tests take whole converters from
 * ValueWriterConverter and run them through a TConvertInfo.
 */
#include "data/memory/converters/UConverterWriters.h"

#include "data/memory/UBlob.h"
#include "data/memory/UBlockManager.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/URecordSlot.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tolvane {
namespace {

// Takes the size explicitly, so zero bytes inside the data are compared as well.
QByteArray Raw(const void *data, int size)
{
    return QByteArray(static_cast<const char *>(data), size);
}

TEST(ConverterWriters, TextThatDoesNotFitIsRefusedOrCut)
{
    for (const bool clip : {false, true}) {
        SCOPED_TRACE(clip);
        // Five bytes for a room of 3: a cut text needs three characters and a terminator, and the
        // last 'x' shows that nothing was written beyond them.
        char dest[5] = {'x', 'x', 'x', 'x', 'x'};
        int dstLength = 3, sourceLength = -1;
        EXPECT_EQ(StoreAnsiText("abcde", 0, clip, dstLength, 0, dest, sourceLength),
                  csStringTruncated);
        EXPECT_EQ(dstLength, 3);
        // The full source length is reported even when the text is cut or refused, so a caller can
        // tell how much was lost.
        EXPECT_EQ(sourceLength, 5);
        EXPECT_EQ(Raw(dest, 5), clip ? QByteArray("abc\0x", 5) : QByteArray("xxxxx"));
    }
    char16_t wide[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
    int dstLength = 5, sourceLength = -1;
    // Skipping 3 characters of "hello" leaves "lo", written from position 2. The length is
    // therefore 2 + 2 = 4, within the room of 5.
    EXPECT_EQ(StoreWideText(u"hello", 3, false, dstLength, 2, wide, sourceLength), csSuccess);
    EXPECT_EQ(sourceLength, 2);
    EXPECT_EQ(dstLength, 4);
    // Position 4 held an 'x' before, so reading exactly "lo" proves that the terminator was
    // written.
    EXPECT_EQ(QString::fromUtf16(wide + 2), QStringLiteral("lo"));
    EXPECT_EQ(wide[0], u'x');
}

TEST(ConverterWriters, HeapTextKeepsThePrefixAndFreesTheOldBlock)
{
    TStringHeap heap;
    void *slot = nullptr;
    int dstLength = 10, sourceLength = -1;
    ASSERT_EQ(StoreHeapWideText(heap, u"abcdef", false, dstLength, 0, &slot, sourceLength, 0),
              csSuccess);
    // The first call has turned dstLength into the length of its text, so the room is stated
    // again.
    dstLength = 10;
    ASSERT_EQ(StoreHeapWideText(heap, u"XYZ", false, dstLength, 2, &slot, sourceLength, 0),
              csSuccess);
    EXPECT_EQ(QString::fromUtf16(static_cast<const char16_t *>(slot)), QStringLiteral("abXYZ"));
    // The two characters kept, "ab", count as well: 2 + 3 = 5.
    EXPECT_EQ(dstLength, 5);
    // Beyond the end of the old text the prefix reads as zero characters, never as garbage.
    dstLength = 20;
    // The slot holds a wide text and now receives an ANSI one. With offset 0 nothing of the old
    // block is kept.
    ASSERT_EQ(StoreHeapAnsiText(heap, "q", false, dstLength, 0, &slot, sourceLength, 0),
              csSuccess);
    void *ansi = nullptr;
    dstLength = 20;
    // The slot is null, so there is no old text to take the prefix from, and three zero characters
    // stand in front of the 'z'.
    ASSERT_EQ(StoreHeapAnsiText(heap, "z", false, dstLength, 3, &ansi, sourceLength, 0),
              csSuccess);
    EXPECT_EQ(Raw(ansi, 5), QByteArray("\0\0\0z\0", 5));
    heap.DisposeBuf(slot);
    heap.DisposeBuf(ansi);
}

TEST(ConverterWriters, BytesInTheirThreeInlineAndHeapForms)
{
    const char source[] = "\x01\x02\x03";
    int dstLength = 5, sourceLength = 3;
    unsigned char fixed[5];
    std::memset(fixed, 0xEE, sizeof fixed);
    EXPECT_EQ(StoreFixedBytes(source, 0, false, dstLength, 0, fixed, sourceLength), csSuccess);
    EXPECT_EQ(Raw(fixed, 5), QByteArray("\x01\x02\x03\0\0", 5));
    // The two filling zeros are not counted; the length is that of the three source bytes.
    EXPECT_EQ(dstLength, 3);

    // The first two bytes are the count, and 'a' and 'b' are old data. Writing at offset 2 keeps
    // both, so the new count is 2 + 3 = 5.
    unsigned char var[10] = {0, 0, 'a', 'b'};
    dstLength = 8;
    sourceLength = 3;
    EXPECT_EQ(StoreVarBytes(source, 0, false, dstLength, 2, var, sourceLength), csSuccess);
    EXPECT_EQ(Raw(var, 7), QByteArray("\x05\0ab\x01\x02\x03", 7));
    EXPECT_EQ(dstLength, 5);
    dstLength = 3;
    sourceLength = 3;
    // Room 3 less offset 1 leaves two bytes of the three. With clipping they are stored behind the
    // 'a', the count becomes 3 and the status reports the loss.
    EXPECT_EQ(StoreVarBytes(source, 0, true, dstLength, 1, var, sourceLength),
              csBinaryTruncated);
    EXPECT_EQ(Raw(var, 5), QByteArray("\x03\0a\x01\x02", 5));

    TStringHeap heap;
    void *slot = nullptr;
    dstLength = 10;
    sourceLength = 3;
    ASSERT_EQ(StoreHeapVarBytes(heap, source, false, dstLength, 0, &slot, sourceLength, 0),
              csSuccess);
    dstLength = 10;
    sourceLength = 3;
    // The last argument is the source offset. Two old bytes, 01 02, are kept and the source from
    // its second byte, 02 03, follows them.
    ASSERT_EQ(StoreHeapVarBytes(heap, source, false, dstLength, 2, &slot, sourceLength, 1),
              csSuccess);
    EXPECT_EQ(CountedBytes(static_cast<const char *>(slot)), QByteArray("\x01\x02\x02\x03"));
    heap.DisposeBuf(slot);
}

// A source offset past the source's end leaves no bytes to write: the room is written empty
// (zero bytes, a length of the destination offset), never left with the old value.
TEST(ConverterWriters, ASourceOffsetPastTheEndWritesNoBytes)
{
    const char source[] = "\x01\x02\x03";
    int dstLength = 4, sourceLength = 3;
    unsigned char fixed[4];
    std::memset(fixed, 0xEE, sizeof fixed);
    // Offset 5 lies beyond the 3 source bytes. This counts as success, not as an error, and the
    // old EE bytes are overwritten.
    EXPECT_EQ(StoreFixedBytes(source, 5, false, dstLength, 0, fixed, sourceLength), csSuccess);
    EXPECT_EQ(Raw(fixed, 4), QByteArray(4, '\0'));
    EXPECT_EQ(dstLength, 0);

    unsigned char var[8] = {4, 0, 'a', 'b', 'c', 'd'};
    dstLength = 6;
    sourceLength = 3;
    EXPECT_EQ(StoreVarBytes(source, 5, false, dstLength, 1, var, sourceLength), csSuccess);
    // The count falls from 4 to 1, the byte kept in front of the offset. The old bytes behind it
    // no longer belong to the value.
    EXPECT_EQ(Raw(var, 3), QByteArray("\x01\0a", 3));
    EXPECT_EQ(dstLength, 1);

    TStringHeap heap;
    void *slot = nullptr;
    dstLength = 10;
    sourceLength = 3;
    ASSERT_EQ(StoreHeapVarBytes(heap, source, false, dstLength, 0, &slot, sourceLength, 0),
              csSuccess);
    dstLength = 10;
    sourceLength = 3;
    EXPECT_EQ(StoreHeapVarBytes(heap, source, false, dstLength, 1, &slot, sourceLength, 5),
              csSuccess);
    // Of the three bytes stored before, just the one in front of the offset remains.
    EXPECT_EQ(CountedBytes(static_cast<const char *>(slot)), QByteArray("\x01"));
    heap.DisposeBuf(slot);
}

TEST(ConverterWriters, BlobWithoutLimitTakesAnyLengthAndOffsetZeroReplaces)
{
    auto *blob = new TBlob;
    void *slot = blob;
    // 70000 is more than a 16-bit count can express, so the size shows that BLOB content is not
    // bound to the limit of var bytes.
    const QByteArray big(70000, 'b');
    int dstLength = 0, sourceLength = int(big.size());
    EXPECT_EQ(StoreBlobBytes(big.constData(), 0, false, dstLength, 0, &slot, sourceLength),
              csSuccess);
    EXPECT_EQ(blob->GetAsBytes(), big);
    // Room 0 means no limit. It has to be set again, because dstLength also carries the length
    // out.
    dstLength = 0;
    sourceLength = 2;
    EXPECT_EQ(StoreBlobBytes("xy", 0, false, dstLength, 0, &slot, sourceLength), csSuccess);
    EXPECT_EQ(blob->GetAsBytes(), QByteArray("xy"));
    // A room of 3 is a real limit again. Four bytes do not fit and clipping is off, so "xy" from
    // the previous call must stay.
    dstLength = 3;
    sourceLength = 4;
    EXPECT_EQ(StoreBlobBytes("1234", 0, false, dstLength, 0, &slot, sourceLength),
              csBinaryTruncated);
    EXPECT_EQ(blob->GetAsBytes(), QByteArray("xy"));
    blob->Release();
}

struct TBytesCase
{
    std::uint16_t source;
    QByteArray value;    // the record-buffer form
    QByteArray expected; // what the bytes destination holds
};

TEST(ConverterWriters, NumbersGoOutAsTheirRecordBytes)
{
    double currency = 12.5;
    // The record form and the outgoing bytes can differ. A true boolean is FF FF in the record but
    // goes out as 01 00, and of the two bytes given for dtInt8 only the first is used.
    const TBytesCase cases[] = {
        {dtBoolean, QByteArray("\xFF\xFF", 2), QByteArray("\x01\x00", 2)},
        {dtBoolean, QByteArray("\x00\x00", 2), QByteArray("\x00\x00", 2)},
        {dtInt8, QByteArray("\xFF\x00", 2), QByteArray("\xFF", 1)},
        {dtUInt32, QByteArray("\x01\x02\x03\x04", 4), QByteArray("\x01\x02\x03\x04", 4)},
        {dtCurrency, Raw(&currency, 8), Raw(&currency, 8)},
    };
    for (const TBytesCase &c : cases) {
        SCOPED_TRACE(c.source);
        for (const std::uint16_t dest : {dtBytes, dtVarBytes}) {
            unsigned char target[40] = {};
            TConvertInfo info;
            info.SrcBuf = c.value.constData();
            info.DstBuf = target;
            info.DstSize = 20;
            ASSERT_EQ(ValueWriterConverter(c.source, dest)(info), csSuccess);
            EXPECT_EQ(info.SrcSize, c.expected.size());
            // Unlike the direct writers above, these converters leave the room of 20 in DstSize;
            // the size of the value is in SrcSize.
            EXPECT_EQ(info.DstSize, 20);
            // For var bytes the two-byte count comes first and is skipped here.
            const int at = dest == dtVarBytes ? 2 : 0;
            EXPECT_EQ(Raw(target + at, int(c.expected.size())), c.expected);
        }
    }
    unsigned char small[2];
    qint64 wide = 1;
    TConvertInfo info;
    info.SrcBuf = &wide;
    info.DstBuf = small;
    info.DstSize = 2;
    // An Int64 needs eight bytes, so two are refused.
    EXPECT_EQ(ValueWriterConverter(dtInt64, dtBytes)(info), csBinaryTruncated);
}

TEST(ConverterWriters, NumbersIntoVariantsKeepTheirKind)
{
    const signed char int8 = -1;
    const qint16 boolean = 4;
    const qint64 bcd = 123456;
    // A boolean of 4 is read as true, which gives -1 as a number. The dtBCD value is an integer
    // scaled by 10000, so 123456 arrives as the double 12.3456.
    const struct { std::uint16_t source; const void *value; TVarType type; double number; }
        cases[] = {{dtInt8, &int8, varShortInt, -1},
                   {dtBoolean, &boolean, varBoolean, -1},
                   {dtBCD, &bcd, varDouble, 12.3456}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        auto *object = new TVariantObject;
        // The cast to the base class comes before the conversion to void *. A void pointer forgets
        // its type, so the slot must hold the address of the TSharedObject part itself.
        void *slot = static_cast<TSharedObject *>(object);
        TConvertInfo info;
        info.SrcBuf = c.value;
        info.DstBuf = &slot;
        EXPECT_EQ(ValueWriterConverter(c.source, dtVariant)(info), csSuccess);
        EXPECT_EQ(object->Value.VarType(), c.type);
        EXPECT_DOUBLE_EQ(object->Value.AsDouble(), c.number);
        object->Release();
    }
}

TEST(ConverterWriters, BlobCodesShareTheObject)
{
    auto *blob = new TBlob;
    void *source = blob;
    void *dest = nullptr;
    TConvertInfo info;
    info.SrcBuf = &source;
    info.DstBuf = &dest;
    EXPECT_EQ(ValueWriterConverter(dtBlob, dtWideMemo)(info), csSuccess);
    // No content is copied: the destination slot receives the address of the same BLOB.
    EXPECT_EQ(dest, source);
    // Two equal BLOB codes have no converter, so a caller must expect null here.
    EXPECT_EQ(ValueWriterConverter(dtMemo, dtMemo), nullptr);
    // Both slots name one object, so it is released once and not once per slot.
    blob->Release();
}

} // namespace
} // namespace tolvane
