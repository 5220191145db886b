/*
 * Tests conversions between text and bytes, for the built-in encodings and for numbered code
 * pages, and the string builder's growth and editing. Ranges follow one convention throughout:
 * positions in text count from 1, positions in byte arrays from 0. Code page encodings come from a
 * shared cache through CodePageEncoding::Get, which hands out references that stay in use across
 * calls. The tests that expect success compare exact bytes, and the failure tests expect an
 * exception instead of substitute characters.
 */
#include "data/memory/UDlEncoding.h"
#include "platform/UException.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(Encoding, DecodesEveryUtf16Unit)
{
    // Five bytes make two units, and the odd last byte is dropped. The length is passed because
    // the array would otherwise end at the first NUL.
    EXPECT_EQ(Encoding::Unicode().GetString(QByteArray("A\0B\0C", 5)).size(), 2);
    // A NUL character does not end big-endian decoding: the units after it are kept.
    const QString text = Encoding::BigEndianUnicode().GetString(QByteArray("\0A\0\0\0B", 6));
    EXPECT_EQ(text, QString(QStringLiteral("A")) + QChar(0) + QStringLiteral("B"));
    EXPECT_EQ(Encoding::BigEndianUnicode().GetBytes(QStringLiteral("A\u20AC")),
              QByteArray("\0A\x20\xAC", 4));
    EXPECT_EQ(Encoding::Unicode().GetBytes(QStringLiteral("A")), QByteArray("A\0", 2));
}

TEST(Encoding, CountsAndRanges)
{
    // Three bytes per UTF-16 unit are enough: a surrogate pair takes four bytes but counts as two
    // units.
    EXPECT_EQ(Encoding::UTF8().GetMaxByteCount(10), 30);
    EXPECT_EQ(Encoding::UTF8().GetMaxCharCount(10), 10);
    EXPECT_EQ(Encoding::Unicode().GetMaxCharCount(5), 2);
    // Start and count are in bytes, so 1 and 2 pick out the two bytes of one character.
    EXPECT_EQ(Encoding::UTF8().GetStringRange(QByteArray("x\xC3\xA4y"), 1, 2),
              QStringLiteral("\u00E4"));
    EXPECT_TRUE(Encoding::UTF8().GetStringRange(QByteArray("abc"), 1, 0).isEmpty());

    QByteArray bytes(4, 0);
    // Converts one character from the second on and writes it from byte 1; the bytes around it
    // stay as they were.
    EXPECT_EQ(Encoding::UTF8().GetBytes(QStringLiteral("x\u00E4z"), 2, 1, bytes, 1), 2);
    EXPECT_EQ(bytes, QByteArray("\0\xC3\xA4\0", 4));

    // A buffer sized by the ANSI encoding's maximum holds what it writes (UTF-8 here).
    const QString wide = QStringLiteral("\u00E9\u20AC");
    QByteArray ansi(Encoding::Default().GetMaxByteCount(wide.size()), 0);
    // The two characters take 2 and 3 bytes, more than one byte per unit would allow for.
    EXPECT_EQ(Encoding::Default().GetBytes(wide, 1, wide.size(), ansi, 0), 5);
    try {
        // Needs four bytes, but only three remain after index 1.
        Encoding::UTF8().GetBytes(QStringLiteral("\u00E4\u00E4"), 1, 2, bytes, 1);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid buffer length"));
    }
}

TEST(WideStringBuilder, GrowsByHalfItsCapacity)
{
    WideStringBuilder builder(0);
    std::vector<qsizetype> capacities;
    for (int i = 0; i < 5; ++i) {
        builder.AppendChar(QChar(u'a' + i));
        capacities.push_back(builder.Capacity());
    }
    // A full builder grows to the length needed plus half the old capacity: 5 characters in a
    // capacity of 4 give 5 + 2 = 7, and later 8 in 7 give 8 + 3 = 11.
    EXPECT_EQ(capacities, (std::vector<qsizetype>{1, 2, 4, 4, 7}));
    builder.AppendChar(u'f');
    builder.AppendChar(u'g');
    builder.AppendChar(u'h');
    EXPECT_EQ(builder.Capacity(), 11);
    EXPECT_EQ(builder.ToString(), QStringLiteral("abcdefgh"));

    WideStringBuilder small(4);
    small.Append(QStringLiteral("0123456789"));
    // The same rule for a long append: 10 needed plus half of 4.
    EXPECT_EQ(small.Capacity(), 12);
    small.Insert(2, QStringLiteral("xy"));
    EXPECT_EQ(small.ToString(), QStringLiteral("01xy23456789"));
    small.SetLength(3);
    EXPECT_EQ(small.ToString(), QStringLiteral("01x"));
}

TEST(WideStringBuilder, ReplaceDoesNotSearchInsertedText)
{
    WideStringBuilder builder(QStringLiteral("aXa"), 3);
    // The replacement contains the search text, so searching it again would find a match each time
    // and not come to an end.
    builder.Replace(QStringLiteral("a"), QStringLiteral("aa"));
    EXPECT_EQ(builder.ToString(), QStringLiteral("aaXaa"));
}

TEST(CodePageEncoding, ConvertsBetweenTextAndTheCodePagesBytes)
{
    // The same letter, U+0416, is C6 in 1251 and 86 in 866, while 932 needs two bytes for its one
    // character.
    const struct { int codePage; const char16_t *text; QByteArray bytes; } cases[] = {
        {1252, u"\u20AC caf\u00E9", QByteArray("\x80 caf\xE9")},
        {1251, u"\u0416\u0438", QByteArray("\xC6\xE8")},
        {866, u"\u0416", QByteArray("\x86")},
        {932, u"\u65E5", QByteArray("\x93\xFA")},
        {65001, u"\u00E9", QByteArray("\xC3\xA9")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePage);
        const CodePageEncoding &encoding = CodePageEncoding::Get(c.codePage);
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(encoding.GetBytes(text), c.bytes);
        EXPECT_EQ(encoding.GetString(c.bytes), text);
        // ANSI strings (UTF-8 here) go through wide text.
        EXPECT_EQ(encoding.GetBytes(text.toUtf8()), c.bytes);
        EXPECT_EQ(encoding.GetAnsiString(c.bytes), text.toUtf8());
    }
}

TEST(CodePageEncoding, RangesAndCounts)
{
    const CodePageEncoding &encoding = CodePageEncoding::Get(1252);
    EXPECT_EQ(encoding.GetStringRange(QByteArray("ab\xE9xy"), 1, 2), QStringLiteral("b\u00E9"));
    EXPECT_TRUE(encoding.GetStringRange(QByteArray("abc"), 1, 0).isEmpty());
    QByteArray bytes(4, '.');
    // Here one character is one byte, so two characters fill bytes 1 and 2 and leave the dots at
    // both ends.
    EXPECT_EQ(encoding.GetBytes(QStringLiteral("x\u00E9z"), 2, 2, bytes, 1), 2);
    EXPECT_EQ(bytes, QByteArray(".\xE9z."));
    EXPECT_EQ(encoding.GetMaxByteCount(7), 7);
    EXPECT_EQ(encoding.GetMaxCharCount(7), 7);
}

TEST(CodePageEncoding, CacheKeepsOneEncodingPerCodePage)
{
    const CodePageEncoding &first = CodePageEncoding::Get(1250);
    EXPECT_EQ(&CodePageEncoding::Get(1250), &first);
    EXPECT_NE(&CodePageEncoding::Get(1251), &first);
    // Read after another code page was fetched, so the earlier reference must survive additions to
    // the cache.
    EXPECT_EQ(first.CodePage(), 1250);
}

// Nothing is replaced: text the code page has no character for, bytes that are not text of
// it and an unknown code page all raise.
TEST(CodePageEncoding, FailedConversionsRaise)
{
    EXPECT_THROW(CodePageEncoding::Get(1252).GetBytes(QStringLiteral("\u0416")), Exception);
    // This byte starts a two-byte UTF-8 sequence, and the 93 below starts a pair in 932; both end
    // too early.
    EXPECT_THROW(CodePageEncoding::Get(65001).GetString(QByteArray("\xC3")), Exception);
    EXPECT_THROW(CodePageEncoding::Get(932).GetString(QByteArray("\x93")), Exception);
    EXPECT_THROW(CodePageEncoding(4711).GetString(QByteArray("a")), Exception);
}
