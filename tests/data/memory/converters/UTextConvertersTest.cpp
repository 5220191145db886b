/*
 * Runs the converters from text to text, memo and GUID, and from GUID to text, and checks the
 * status, the stored content and the lengths written back. A TConvertInfo carries the request in
 * and the result out: SrcSize and DstSize are overwritten by a call, so they must be set again
 * before the structure is reused. Inline codes point straight at characters, while heap and memo
 * codes point at a slot that holds a pointer. Text that is too long is refused or cut according to
 * AllowClip, and the tests check both what is stored and what stays untouched.
 */
#include "data/memory/converters/UTextConverters.h"

#include "data/memory/UBlob.h"
#include "data/memory/UBlockManager.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UFieldDesc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tolvane {
namespace {

// The status is csStringTruncated whether or not clipping is allowed; AllowClip decides just
// whether the first six characters are stored.
TEST(TextConverters, TextThatDoesNotFitIsRefusedOrCutInEveryPair)
{
    // Plain ASCII, so bytes, UTF-16 units and characters count the same and one expected length
    // serves all sixteen pairs.
    const QByteArray ansi = "0123456789";
    const QString wide = QString::fromLatin1(ansi);
    // Heap codes read through a pointer to the text, so the table takes the addresses of these two
    // variables, which must outlive the loop.
    const char *ansiRef = ansi.constData();
    const auto *wideRef = reinterpret_cast<const char16_t *>(wide.utf16());
    const struct { std::uint16_t code; const void *buf; } sources[] = {
        {dtString, ansi.constData()}, {dtExtString, &ansiRef},
        {dtWideString, wide.utf16()}, {dtExtWideString, &wideRef}};
    for (const auto &source : sources)
        for (const std::uint16_t dest : {dtString, dtExtString, dtWideString, dtExtWideString})
            for (const bool clip : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1 -> %2, clip %3").arg(source.code).arg(dest)
                                 .arg(clip).toStdString());
                TStringHeap heap;
                // Room for six wide characters and their terminator; the first unit is a marker
                // that a refusal must leave alone.
                char16_t inline_[16] = {u'#', 0};
                void *slot = nullptr;
                const bool heapCode = dest == dtExtString || dest == dtExtWideString;
                TConvertInfo info;
                info.TextHeap = &heap;
                info.SrcBuf = source.buf;
                info.DstBuf = heapCode ? static_cast<void *>(&slot) : inline_;
                info.DstSize = 6;
                info.AllowClip = clip;
                EXPECT_EQ(TextConverter(source.code, dest)(info), csStringTruncated);
                // The full length of the source comes back even when the text was refused, so a
                // caller can learn how much room it needs.
                EXPECT_EQ(info.SrcSize, 10);
                const void *stored = heapCode ? slot : inline_;
                if (!clip) {
                    EXPECT_EQ(slot, nullptr);
                    EXPECT_EQ(inline_[0], u'#');
                    continue;
                }
                // The length stored, in characters, not bytes: six for narrow and wide
                // destinations.
                EXPECT_EQ(info.DstSize, 6);
                const QString text = dest == dtWideString || dest == dtExtWideString
                    ? QString::fromUtf16(static_cast<const char16_t *>(stored))
                    : QString::fromLatin1(static_cast<const char *>(stored));
                EXPECT_EQ(text, QStringLiteral("012345"));
                if (slot)
                    heap.DisposeBuf(slot);
            }
}

// A cut that would split a character moves back to the start of that character, so the stored text
// can be shorter than the room.
TEST(TextConverters, ClippedTextEndsOnAWholeCharacter)
{
    const struct { const char *name; std::uint16_t dest; int room; const char *text, *kept; }
        // Room counts bytes for narrow text and UTF-16 units for wide text. "abcd" and a two-byte
        // character take six bytes, so room for five keeps just "abcd". Three two-byte characters
        // in room for four are cut exactly between characters and two stay. A surrogate pair takes
        // two units: "ab" and a pair in room for three keeps "ab". The literal ending in "c" is
        // split in two because a hexadecimal escape would otherwise swallow that letter.
        cases[] = {
            {"two-byte character", dtString, 5, "abcd\xC3\xA9", "abcd"},
            {"three-byte character", dtExtString, 4, "ab\xE2\x82\xAC", "ab"},
            {"four-byte character", dtString, 3, "a\xF0\x9F\x98\x80", "a"},
            {"cut after a whole character", dtExtString, 4, "\xC3\xA9\xC3\xA9\xC3\xA9",
             "\xC3\xA9\xC3\xA9"},
            {"surrogate pair", dtWideString, 3, "ab\xF0\x9F\x98\x80", "ab"},
            {"surrogate pair on the heap", dtExtWideString, 2, "a\xF0\x9F\x98\x80" "c", "a"},
            {"memo", dtMemo, 5, "abcd\xC3\xA9", "abcd"},
            {"wide memo", dtWideMemo, 3, "ab\xF0\x9F\x98\x80", "ab"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool wide = c.dest == dtWideString || c.dest == dtExtWideString
            || c.dest == dtWideMemo;
        const QString text = QString::fromUtf8(c.text);
        TStringHeap heap;
        char inline_[16] = {};
        void *slot = nullptr;
        // Relies on the numbering of the codes: the memo codes used here lie at or above dtBlob
        // and the string codes below it. A memo destination needs its blob in the slot beforehand;
        // a heap string starts from a null slot.
        auto *blob = c.dest >= dtBlob ? new TBlob(wide) : nullptr;
        if (blob)
            slot = blob;
        TConvertInfo info;
        info.TextHeap = &heap;
        // The wide source points into the local QString, which has to live until the converter has
        // run.
        info.SrcBuf = wide ? static_cast<const void *>(text.utf16()) : c.text;
        info.DstBuf = c.dest == dtString || c.dest == dtWideString ? static_cast<void *>(inline_)
                                                                   : &slot;
        info.DstSize = c.room;
        info.AllowClip = true;
        EXPECT_EQ(TextConverter(wide ? dtWideString : dtString, c.dest)(info),
                  csStringTruncated);
        QString stored;
        if (blob) {
            stored = blob->GetAsWideString();
            // The test owns the reference from the creation of the blob and gives it up once the
            // content is read.
            blob->Release();
        } else {
            const void *at = info.DstBuf == inline_ ? inline_ : slot;
            stored = wide ? QString::fromUtf16(static_cast<const char16_t *>(at))
                          : QString::fromUtf8(static_cast<const char *>(at));
        }
        EXPECT_EQ(stored, QString::fromUtf8(c.kept));
        // DstSize comes back as the length kept, not the room offered: 4 for the first row, where
        // the room was 5.
        EXPECT_EQ(info.DstSize, wide ? QString::fromUtf8(c.kept).size() : qsizetype(strlen(c.kept)));
    }
}

// SrcPos skips characters of the source and DstPos keeps that many characters of what the
// destination already holds.
TEST(TextConverters, PositionsKeepTheDestinationsFront)
{
    TStringHeap heap;
    // The old text is seven characters long; "ab" survives and the dashes are replaced. The slot
    // may point to another block after the call, so the checks read it anew.
    void *slot = heap.AllocWideStr(u"ab-----");
    const char *source = "xyzHELLO";
    TConvertInfo info;
    info.TextHeap = &heap;
    info.SrcBuf = source;
    info.DstBuf = &slot;
    info.SrcPos = 3;
    info.DstPos = 2;
    // On the way in this is the room; on the way out it is the whole length with the kept front, 2
    // + 5 = 7.
    info.DstSize = 20;
    EXPECT_EQ(TextConverter(dtString, dtExtWideString)(info), csSuccess);
    EXPECT_EQ(QString::fromUtf16(static_cast<const char16_t *>(slot)), QStringLiteral("abHELLO"));
    EXPECT_EQ(info.SrcSize, 5);
    EXPECT_EQ(info.DstSize, 7);

    // A source position past the text's end stores its empty rest.
    info.SrcPos = 10;
    // Set again because the call before left 7 here.
    info.DstSize = 20;
    EXPECT_EQ(TextConverter(dtString, dtExtWideString)(info), csSuccess);
    EXPECT_EQ(QString::fromUtf16(static_cast<const char16_t *>(slot)), QStringLiteral("ab"));
    EXPECT_EQ(info.SrcSize, 0);
    // Nothing is added, yet the kept front still counts, and the old "HELLO" behind it is gone.
    EXPECT_EQ(info.DstSize, 2);
    heap.DisposeBuf(slot);
}

// Covers the limit on a memo's length and the match between the memo code and the kind of blob in
// the slot.
TEST(TextConverters, TextIntoMemos)
{
    const QString text = QStringLiteral("ninechars");
    const auto *units = text.utf16();
    // A capacity of 0 or -1 sets no limit, unlike 5, which the nine characters exceed. Without
    // clipping the memo then stays empty.
    const struct { int capacity; bool clip; ConverterStatus status; const char *content; }
        cases[] = {{0, false, csSuccess, "ninechars"}, {5, false, csStringTruncated, ""},
                   {5, true, csStringTruncated, "nine"}, {-1, false, csSuccess, "ninechars"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.capacity);
        auto *blob = new TBlob;
        void *slot = blob;
        TConvertInfo info;
        info.SrcBuf = units;
        info.DstBuf = &slot;
        info.DstSize = c.capacity;
        info.AllowClip = c.clip;
        EXPECT_EQ(TextConverter(dtWideString, dtMemo)(info), c.status);
        // The memo holds the 8-bit text: five characters when cut.
        EXPECT_EQ(blob->GetAsBytes(), c.clip ? QByteArray("ninec") : QByteArray(c.content));
        EXPECT_FALSE(blob->IsUnicode());
        blob->Release();
    }
    auto *wideBlob = new TBlob(true);
    void *slot = wideBlob;
    // One UTF-16 unit, the letter a with its low byte first; this old content must be replaced,
    // not extended.
    wideBlob->SetAsBytes(QByteArray("a\0", 2));
    TConvertInfo info;
    info.SrcBuf = "text";
    info.DstBuf = &slot;
    // A narrow memo code on a Unicode blob raises an error instead of giving a status, since the
    // two would disagree on the width of the characters.
    EXPECT_THROW(TextConverter(dtString, dtMemo)(info), EAssertionFailed);
    EXPECT_EQ(TextConverter(dtString, dtWideMemo)(info), csSuccess);
    // Four letters become eight bytes, low byte first.
    EXPECT_EQ(wideBlob->GetAsBytes(), QByteArray("t\0e\0x\0t\0", 8));
    wideBlob->Release();
}

// A GUID field holds text in braces, 38 characters in all, and the letter case of the source is
// kept.
TEST(TextConverters, TextsToGuidsAndBack)
{
    const struct { const char *text; bool clip; ConverterStatus status; const char *guid; }
        // Blanks around the text are dropped and missing braces added. The last row is one digit
        // short in its final group and is refused. With clipping an invalid text still reports its
        // status but leaves the zero GUID, as the row with "x" shows.
        cases[] = {
            {" a1b2c3d4-0000-0000-0000-00000000000f ", false, csSuccess,
             "{a1b2c3d4-0000-0000-0000-00000000000f}"},
            {"{A1B2C3D4-0000-0000-0000-00000000000F}", false, csSuccess,
             "{A1B2C3D4-0000-0000-0000-00000000000F}"},
            {"", false, csInvalidGUIDValue, ""},
            {"x", true, csInvalidGUIDValue, "{00000000-0000-0000-0000-000000000000}"},
            {"{a1b2c3d4-0000-0000-0000-00000000000}", false, csInvalidGUIDValue, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Zeroed, so a destination nobody wrote to compares equal to the empty string.
        char guid[40] = {};
        TConvertInfo info;
        info.SrcBuf = c.text;
        info.DstBuf = guid;
        info.AllowClip = c.clip;
        EXPECT_EQ(TextConverter(dtString, dtGuid)(info), c.status);
        EXPECT_STREQ(guid, c.guid);
    }
    // 38 characters and the terminator.
    const char guid[39] = "{a1b2c3d4-0000-0000-0000-00000000000f}";
    char16_t wide[40] = {};
    TConvertInfo info;
    info.SrcBuf = guid;
    info.DstBuf = wide;
    // Exactly the length of the text: the terminator does not count against the room.
    info.DstSize = 38;
    info.SrcPos = 5; // taken as 0 for wide text
    EXPECT_EQ(TextConverter(dtGuid, dtWideString)(info), csSuccess);
    EXPECT_EQ(QString::fromUtf16(wide), QString::fromLatin1(guid));
}

} // namespace
} // namespace tolvane
