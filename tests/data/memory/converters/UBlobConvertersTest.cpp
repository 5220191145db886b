/*
 * Drives the converters that BlobConverter returns for a pair of type codes, with a BLOB as the
 * source or the destination. A BLOB is handed over through a slot: SrcBuf or DstBuf holds the
 * address of a pointer to the TBlob, as a record buffer would. BlobOf builds the object, TBlobPtr
 * gives it back, and the tests compare both the returned status and the bytes left in the target.
 * Where it matters that bytes stay untouched, the target is filled with a marker before the call.
 */
#include "data/memory/converters/UBlobConverters.h"

#include "data/memory/UBlob.h"
#include "data/memory/UBlockManager.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UFieldDesc.h"
#include "platform/USqlTimeStamp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace tolvane {
namespace {

// BLOBs are given back through Release instead of delete. As a unique_ptr deleter it also runs
// when a fatal assertion or an exception leaves the test early.
struct TBlobReleaser
{
    void operator()(TBlob *blob) const { blob->Release(); }
};
using TBlobPtr = std::unique_ptr<TBlob, TBlobReleaser>;

TBlobPtr BlobOf(const QByteArray &content, bool unicode = false)
{
    TBlobPtr blob(new TBlob(unicode));
    // Empty content skips SetAsBytes, so the "empty" cases see a BLOB whose content was not set at
    // all.
    if (!content.isEmpty())
        blob->SetAsBytes(content);
    return blob;
}

TEST(BlobConverters, ContentsAsImages)
{
    const QByteArray a5(1, '\xA5');
    // The 75 offset minutes are out of range on purpose. The repaired image differs from this one
    // in the minutes alone, so date, time and offset hour must survive clipping.
    const TSQLTimeStampOffset stamp =
        WithOffset(TSQLTimeStamp{2020, 1, 2, 12, 0, 0, 0}, 1, 75);
    const QByteArray stampBytes(reinterpret_cast<const char *>(&stamp), sizeof stamp);
    TSQLTimeStampOffset fixed = stamp;
    fixed.TimeZoneMinute = 0;
    // The column stored applies without clipping and clipped with it; an empty array means that
    // the target keeps its filling. Clipping changes what is written but not the status: "abc"
    // into four bytes gives 'a', 'b', 'c' and an untouched 0xA5, "abcde" gives "abcd", and both
    // still report csInvalidBlobValue.
    const struct {
        const char *name; QByteArray content; std::uint16_t dest; int shown;
        ConverterStatus status; QByteArray stored, clipped;
    } cases[] = {
        {"empty to int32", {}, dtInt32, 4, csSuccess, QByteArray(4, '\0'), QByteArray(4, '\0')},
        {"three bytes to int32", "abc", dtInt32, 4, csInvalidBlobValue, {}, "abc" + a5},
        {"five bytes to int32", "abcde", dtInt32, 4, csInvalidBlobValue, {}, "abcd"},
        {"offset minutes 75", stampBytes, dtSQLTimeStampOffset, 20, csInvalidSQLTimeStampValue,
         {}, QByteArray(reinterpret_cast<const char *>(&fixed), sizeof fixed)},
        {"empty to timestamp", {}, dtSQLTimeStamp, 16, csSuccess, QByteArray(16, '\0'),
         QByteArray(16, '\0')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool clip : {false, true}) {
            SCOPED_TRACE(clip);
            TBlobPtr blob = BlobOf(c.content);
            void *slot = blob.get();
            alignas(8) char target[24];
            std::memset(target, '\xA5', sizeof target);
            TConvertInfo info;
            info.SrcBuf = &slot;
            info.DstBuf = target;
            info.AllowClip = clip;
            EXPECT_EQ(BlobConverter(dtBlob, c.dest)(info), c.status);
            const QByteArray &expected = clip ? c.clipped : c.stored;
            // The empty marker is expanded here to c.shown bytes of 0xA5, which proves that a
            // refused conversion wrote nothing into that range.
            EXPECT_EQ(QByteArray(target, c.shown),
                      expected.isEmpty() ? QByteArray(c.shown, '\xA5') : expected);
        }
    }
}

TEST(BlobConverters, MemosToText)
{
    QByteArray hundred;
    for (int i = 0; i < 100; ++i)
        hundred += char('A' + i % 26);
    // DstSize counts from the start of the buffer, not from DstPos. In the last row five dashes
    // stay in front and 40 - 5 = 35 characters follow.
    const struct { int srcPos, dstPos, dstSize; QByteArray expected; } cases[] = {
        {0, 0, 40, hundred.left(40)},
        {10, 0, 40, hundred.mid(10, 40)},
        {0, 5, 40, "-----" + hundred.left(35)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.srcPos);
        SCOPED_TRACE(c.dstPos);
        TBlobPtr memo = BlobOf(hundred);
        void *slot = memo.get();
        char target[64];
        std::memset(target, '-', sizeof target);
        TConvertInfo info;
        info.SrcBuf = &slot;
        info.DstBuf = target;
        info.SrcPos = c.srcPos;
        info.DstPos = c.dstPos;
        info.DstSize = c.dstSize;
        EXPECT_EQ(BlobConverter(dtMemo, dtString)(info), csSuccess);
        // This QByteArray constructor reads up to the first zero byte. As the buffer was filled
        // with dashes, the comparison also proves that a terminator follows the text.
        EXPECT_EQ(QByteArray(target), c.expected);
    }

    // The length 5 is passed because the content has a zero byte inside. The check below reads up
    // to the first zero unit, so it covers the text before it.
    TBlobPtr zero = BlobOf(QByteArray("ab\0cd", 5));
    void *slot = zero.get();
    char16_t wide[8] = {};
    TConvertInfo info;
    info.SrcBuf = &slot;
    info.DstBuf = wide;
    // Room for 7 characters leaves the eighth element of wide to the terminator.
    info.DstSize = 7;
    EXPECT_EQ(BlobConverter(dtBlob, dtWideString)(info), csSuccess);
    EXPECT_EQ(QString::fromUtf16(wide), QStringLiteral("ab"));
    // The BLOB was built with unicode off, and reading it under dtWideMemo trips an assertion
    // instead of returning a status.
    EXPECT_THROW(BlobConverter(dtWideMemo, dtWideString)(info), EAssertionFailed);

    TBlobPtr unicode = BlobOf(QByteArray("h\0i\0", 4), true);
    // info.SrcBuf still points at slot, so changing the pointer in it is enough to switch the
    // source BLOB.
    slot = unicode.get();
    TStringHeap heap;
    void *heapSlot = nullptr;
    info.TextHeap = &heap;
    info.DstBuf = &heapSlot;
    EXPECT_EQ(BlobConverter(dtWideMemo, dtExtString)(info), csSuccess);
    EXPECT_STREQ(static_cast<const char *>(heapSlot), "hi");
    // The text block was allocated from heap and belongs to the test, so it has to go back to that
    // same heap.
    heap.DisposeBuf(heapSlot);
}

// A character cut by the room is dropped whole, and ANSI content reaches an ANSI target as it
// stands, even bytes that do not decode.
TEST(BlobConverters, MemoCutByTheRoom)
{
    // The last character takes two bytes in UTF-8, five in total. Room for 4 cuts between them and
    // leaves "caf", while room for 5 keeps the word whole.
    const QByteArray cafe = "caf\xC3\xA9";
    const struct {
        const char *name; QByteArray content; bool unicode; std::uint16_t source, dest;
        int dstSize; QString expected;
    } cases[] = {
        {"cut into ANSI", cafe, false, dtMemo, dtString, 4, QStringLiteral("caf")},
        {"whole into ANSI", cafe, false, dtMemo, dtString, 5, QStringLiteral("caf\u00E9")},
        {"cut into wide", cafe, false, dtBlob, dtWideString, 4, QStringLiteral("caf")},
        {"pair cut into wide", QByteArray("a\0\x3D\xD8\x00\xDE", 6), true, dtWideMemo,
         dtWideString, 2, QStringLiteral("a")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TBlobPtr memo = BlobOf(c.content, c.unicode);
        void *slot = memo.get();
        alignas(2) char target[32] = {};
        TConvertInfo info;
        info.SrcBuf = &slot;
        info.DstBuf = target;
        info.DstSize = c.dstSize;
        EXPECT_EQ(BlobConverter(c.source, c.dest)(info), csSuccess);
        // The destination code decides how the same buffer is read: as 8-bit text or as UTF-16
        // units, for which it is aligned to 2.
        EXPECT_EQ(c.dest == dtString ? QString::fromUtf8(target)
                                     : QString::fromUtf16(reinterpret_cast<char16_t *>(target)),
                  c.expected);
    }

    TBlobPtr raw = BlobOf("a\xFF\xFE");
    void *slot = raw.get();
    char target[8] = {};
    TConvertInfo info;
    info.SrcBuf = &slot;
    info.DstBuf = target;
    info.DstSize = 7;
    EXPECT_EQ(BlobConverter(dtBlob, dtString)(info), csSuccess);
    EXPECT_EQ(QByteArray(target), QByteArray("a\xFF\xFE"));
}

TEST(BlobConverters, DatesIntoBlobs)
{
    const TSQLTimeStamp stamp{2020, 1, 2, 3, 4, 5, 6};
    // Room 0 stands for no limit and the 16 bytes replace the old content. Room 10 is too small,
    // and with clipping not requested the BLOB must keep "old content".
    for (const int room : {0, 10}) {
        SCOPED_TRACE(room);
        TBlobPtr blob = BlobOf("old content");
        void *slot = blob.get();
        TConvertInfo info;
        info.SrcBuf = &stamp;
        info.DstBuf = &slot;
        info.DstSize = room;
        EXPECT_EQ(BlobConverter(dtSQLTimeStamp, dtBlob)(info),
                  room ? csBinaryTruncated : csSuccess);
        // SrcSize was not set before the call. The converter reports the size of the value there,
        // also when it refuses to store it.
        EXPECT_EQ(info.SrcSize, 16);
        EXPECT_EQ(blob->GetAsBytes(),
                  room ? QByteArray("old content")
                       : QByteArray(reinterpret_cast<const char *>(&stamp), sizeof stamp));
    }
}

} // namespace
} // namespace tolvane
