/*
 * Checks the helper routines beneath the in-memory data: text conversion into fixed buffers, hex
 * and integer parsing, trimming, hashing, tick differences, locale comparison, compression and
 * variant equality. The tests are independent of each other and mostly aim at the edges, such as
 * full buffers, cut sequences, overflow and empty input. The compression test also swaps a global
 * procedure pointer and has to put it back.
 */
#include "data/memory/UMemUtils.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

using namespace tolvane;

TEST(MemUtils, Utf8IncompleteTailCountsTheCutSequence)
{
    // E2 opens a three-byte sequence, so with one byte after it two bytes are incomplete, while
    // the full sequence gives 0. F0 opens four bytes, of which three are there. Continuation bytes
    // without a lead byte belong to no sequence and count as 0.
    const struct { const char *bytes; int expected; } cases[] = {
        {"A\xE2\x82", 2}, {"A\xE2\x82\xAC", 0}, {"AB", 0}, {"\xF0\x9F\x98", 3}, {"\xC3", 1},
        {"\x82\x82\x82\x82\x82\x82\x82", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Utf8IncompleteTail(c.bytes, qsizetype(std::strlen(c.bytes))), c.expected);
    }
}

TEST(MemUtils, WideToUtf8BufferGivesUpTheLastCharacterWhenFull)
{
    const QString text = QStringLiteral("a\u20AC"); // 1 + 3 bytes
    const auto *wide = reinterpret_cast<const char16_t *>(text.utf16());
    // Without a destination the result is the size needed for the text alone, 4; with one, the
    // terminator is counted too, hence 5 below.
    EXPECT_EQ(WideToUtf8Buffer(nullptr, 0, wide, text.size()), 4);
    char big[8];
    EXPECT_EQ(WideToUtf8Buffer(big, sizeof big, wide, text.size()), 5);
    EXPECT_STREQ(big, "a\xE2\x82\xAC");
    char exact[4];
    // Four bytes hold the text but not its terminator, so the three-byte character is dropped
    // whole and a with its terminator remain, 2 bytes.
    EXPECT_EQ(WideToUtf8Buffer(exact, sizeof exact, wide, text.size()), 2);
    EXPECT_STREQ(exact, "a");
    char small[2];
    // Two bytes give 0, so a caller cannot count on getting the longest beginning that would fit.
    EXPECT_EQ(WideToUtf8Buffer(small, sizeof small, wide, text.size()), 0);
}

TEST(MemUtils, Utf8ToWideBufferDropsAWholeSurrogatePairWhenFull)
{
    const char *bytes = "a\xF0\x9F\x98\x80"; // a + U+1F600 (two UTF-16 units)
    char16_t exact[3];
    // The text needs three units and a terminator. Dropping just the second half of the pair would
    // leave a lone surrogate, so both halves go and the result is 2.
    EXPECT_EQ(Utf8ToWideBuffer(exact, 3, bytes, 5), 2);
    EXPECT_EQ(exact[0], u'a');
    EXPECT_EQ(exact[1], 0);
    char16_t big[4];
    EXPECT_EQ(Utf8ToWideBuffer(big, 4, bytes, 5), 4);
}

// An empty text into a destination of no room: nothing is written, not even before it.
TEST(MemUtils, AnEmptyTextIntoNoRoomWritesNothing)
{
    // The destination starts at the second element, so a terminator written at size minus one
    // would land on the first and change it.
    char bytes[2] = {'x', 'y'};
    char16_t wide[2] = {u'x', u'y'};
    EXPECT_EQ(WideToUtf8Buffer(bytes + 1, 0, u"", 0), 0);
    EXPECT_EQ(Utf8ToWideBuffer(wide + 1, 0, "", 0), 0);
    EXPECT_EQ(bytes[0], 'x');
    EXPECT_EQ(wide[0], u'x');
}

TEST(MemUtils, HexConversions)
{
    const std::u16string text = u"0aFFzz";
    quint8 bytes[3] = {};
    // Conversion stops at the first pair that is not hex, so zz is not counted and the result is 2
    // of the 3 bytes asked for.
    EXPECT_EQ(HexWToBytes(text.data(), bytes, 3), 2);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xFF);
    // The narrow routine does not stop at a bad digit: G counts as 0 and the byte is still
    // converted.
    EXPECT_EQ(HexAToBytes("G1", bytes, 1), 1);
    EXPECT_EQ(bytes[0], 0x01);
    const quint8 raw[] = {0x00, 0xAB, 0x7F};
    char hex[6];
    BytesToHexA(raw, hex, 3);
    // No terminator is written, so the length has to be given when the string is built.
    EXPECT_EQ(std::string(hex, 6), "00AB7F");
}

TEST(MemUtils, TrimRightRoutines)
{
    char buffer[] = {'a', 'b', ' ', ' ', 0, 0};
    QByteArray text("unset");
    TrimRightToStringA(buffer, 6, text);
    EXPECT_EQ(text, "ab");
    char blanks[] = {' ', ' ', 0};
    TrimRightToStringA(blanks, 2, text);
    EXPECT_EQ(text, "ab"); // left as the caller set it
    char trim[] = {'x', ' ', 'y', ' ', ' ', 0};
    // With -1 the routine finds the end by the terminator. The blank between x and y is kept.
    TrimRightBufferA(trim, -1);
    EXPECT_STREQ(trim, "x y");
    char16_t wide[] = {u'q', u' ', u' ', 0};
    QString w;
    TrimRightToStringW(wide, 3, w);
    EXPECT_EQ(w, QStringLiteral("q"));
    // The wide routine also shortens the source buffer, so the caller's text is changed.
    EXPECT_EQ(wide[1], 0);
}

TEST(MemUtils, ParseInt64)
{
    // The lowest value has no positive counterpart in 64 bits: 9223372036854775808 without the
    // sign is rejected below.
    EXPECT_EQ(ParseInt64(QStringLiteral("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(ParseInt64(QStringLiteral("$FF")), 255);
    qint64 value = 7;
    EXPECT_FALSE(TryParseInt64(QStringLiteral("9223372036854775808"), value));
    EXPECT_FALSE(TryParseInt64(QStringLiteral("12a"), value));
    EXPECT_FALSE(TryParseInt64(QString(), value));
    try {
        ParseInt64(QStringLiteral("1z"));
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("''1z'' is not a valid integer value"));
    }
}

// The values published with Bob Jenkins' lookup3 for its byte hash (hashlittle), whose state
// starts at 0xDEADBEEF + length + initval. Ours starts at 0xDEADBEEF + 4 * length + seed, so a
// seed of initval - 3 * length gives the published hash; the 30-byte text runs two full rounds
// of mixing and a 6-byte tail through the final step.
TEST(MemUtils, HashBytesGivesThePublishedLookup3Values)
{
    const char text[] = "Four score and seven years ago";
    const quint32 length = 30;
    // For the 30-byte text the seed wraps below zero on purpose: 4 * 30 - 3 * 30 leaves the
    // length, 30. In the second row 0xDEADBEEF is added to itself, and the carry out of 32 bits is
    // lost.
    const struct { const char *bytes; quint32 length, seed, expected; } cases[] = {
        {"", 0, 0, 0xDEADBEEFu},
        {"", 0, 0xDEADBEEFu, 0xBD5B7DDEu},
        {text, length, 0u - 3 * length, 0x17770551u},
        {text, length, 1u - 3 * length, 0xCD628161u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(HashBytes(c.bytes, c.length, c.seed), c.expected);
    }
    EXPECT_NE(HashBytes(text, 29, 1), HashBytes(text, 30, 1));
}

TEST(MemUtils, TickCountDiffCrossesTheWrap)
{
    // Six ticks lead from 4294967290 to the wrap at 4294967296 and five more follow, 11 in all.
    EXPECT_EQ(TickCountDiff(4294967290u, 5u), 11u);
}

TEST(MemUtils, LocaleComparisons)
{
    EXPECT_EQ(LocaleCompareTextW(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    EXPECT_NE(LocaleCompareStrW(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    EXPECT_EQ(LocaleCompareStrW(QStringLiteral("a"), QStringLiteral("b")), -1);
    // Only the first two characters are compared, so the differing X and y do not matter.
    EXPECT_EQ(LocaleCompareTextCountW(QStringLiteral("abX"), QStringLiteral("ABy"), 2), 0);
}

TEST(MemUtils, CompressRoundTripAndTooSmallTarget)
{
    const QByteArray source(1000, 'x');
    std::vector<char> packed(200);
    // The size goes in as the room available and comes back as the number of bytes written.
    qsizetype packedSize = qsizetype(packed.size());
    CompressBlock(packed.data(), packedSize, source.constData(), source.size());
    EXPECT_LT(packedSize, 100);
    std::vector<char> unpacked(1000);
    qsizetype unpackedSize = 1000;
    UncompressBlock(unpacked.data(), unpackedSize, packed.data(), packedSize);
    EXPECT_EQ(QByteArray(unpacked.data(), 1000), source);

    // One byte less than the 1000 needed has to raise an error, not return a shortened result.
    qsizetype tooSmall = 999;
    std::vector<char> shortTarget(999);
    try {
        UncompressBlock(shortTarget.data(), tooSmall, packed.data(), packedSize);
        FAIL();
    } catch (const EZlibError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ZLib error: target buffer may be too small"));
    }
    const char garbage[] = "not a zlib stream";
    EXPECT_THROW(UncompressBlock(unpacked.data(), unpackedSize, garbage, 17), EZlibError);

    const TCompressProc saved = CompressProc();
    CompressProc() = nullptr;
    EXPECT_THROW(CheckCompressionLinked(), Exception);
    // The pointer is shared by the whole process, so leaving it null would break later
    // compression.
    CompressProc() = saved;
    EXPECT_NO_THROW(CheckCompressionLinked());
}

TEST(MemUtils, VariantsEqual)
{
    const Variant wideAbc = Variant::FromOleStr(QStringLiteral("abc"));
    // Strings are equal by content whatever their string type, with case counting. An empty string
    // equals neither Null nor 0, whichever side it is on, and a byte array does not equal a string
    // with the same bytes.
    const struct { Variant a, b; bool equal; } cases[] = {
        {wideAbc, Variant(QByteArray("abc")), true},
        {Variant(QStringLiteral("abc")), Variant(QStringLiteral("ABC")), false},
        {Variant(QString()), Variant::Null(), false},
        {Variant::Null(), Variant::Null(), true},
        {Variant(QByteArray()), Variant(QString()), true},
        {Variant(QString()), Variant(0), false},
        {Variant(0), Variant(QString()), false},
        {Variant(5), Variant(5.0), true},
        {Variant::FromBytes(QByteArray("ab")), Variant::FromBytes(QByteArray("ab")), true},
        {Variant::FromBytes(QByteArray("ab")), Variant::FromBytes(QByteArray("ac")), false},
        {Variant::FromBytes(QByteArray("ab")), Variant(QByteArray("ab")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(VarTypeAsText(c.a.VarType()).toStdString() + " / "
                     + VarTypeAsText(c.b.VarType()).toStdString());
        EXPECT_EQ(VariantsEqual(c.a, c.b), c.equal);
    }
}
