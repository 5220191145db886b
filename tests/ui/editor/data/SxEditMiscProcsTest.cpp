/*
 * Pins down the results of small free functions for clamping, tab columns, line scanning, case
 * mapping, trimming and code pages. The calls share no state, so the tests can run in any order.
 * Most feed a table of inputs through one function, with SCOPED_TRACE naming the failing row.
 * Position conventions differ: column and scan functions count from 1 and the scans use 0 for no
 * match, while FindLineEnd counts from 0 and uses -1 for a null view.
 */
#include "ui/editor/data/SxEditMiscProcs.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace tolvane;
using namespace std::literals;

TEST(SxEditMiscProcs, ClampLetsLowWin)
{
    // The last row has its limits crossed: limiting 5 to 3 first and then raising it to 9 gives 9,
    // while the opposite order would give 3.
    const struct { int value, low, high, expected; } cases[] = {
        {15, 2, 12, 12}, {1, 2, 12, 2}, {7, 2, 12, 7}, {5, 9, 3, 9}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Clamp(c.value, c.low, c.high), c.expected);
    }
}

TEST(SxEditMiscProcs, MinBufferCoordComparesLineFirst)
{
    // The second argument is the line, so (9, 1) comes before (1, 2) despite its larger column.
    EXPECT_EQ(MinBufferCoord(BufferCoord(9, 1), BufferCoord(1, 2)), BufferCoord(9, 1));
    EXPECT_EQ(MinBufferCoord(BufferCoord(3, 2), BufferCoord(2, 2)), BufferCoord(2, 2));
    EXPECT_EQ(MinBufferCoord(BufferCoord(3, 2), BufferCoord(3, 2)), BufferCoord(3, 2));
}

TEST(SxEditMiscProcs, TabExpandedLengthAdvancesToTabStopsAndEndsAtZero)
{
    // A tab moves to the next multiple of the tab width: in the first row a ends at 1, the tab at
    // 4 and b at 5. A tab after four characters adds a full four. The sv suffix keeps the text
    // behind the embedded zero, so the expected 2 shows that the function itself stops there.
    const struct { std::u16string_view text; int tabWidth, expected; } cases[] = {
        {u"a\tb"sv, 4, 5}, {u"\t"sv, 4, 4}, {u"abcd\t"sv, 4, 8}, {u"ab\tc"sv, 1, 4},
        {u"ab\0cd"sv, 4, 2}, {u""sv, 4, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringView(c.text).toString().toStdString());
        EXPECT_EQ(TabExpandedLength(c.text, c.tabWidth), c.expected);
    }
}

TEST(SxEditMiscProcs, CharIndexToColumnExpandsTabsBeforeTheCharacter)
{
    // The result is the column where the character starts, so a tab at the index itself is not
    // expanded: index 2 in the first row's line would begin at 2, and b at index 3 begins at 5.
    // Past the end, each further index adds one column, so index 6 there gives 8. Index 0 gives 1.
    const struct { int index, tabWidth; const char16_t *line; int expected; } cases[] = {
        {3, 4, u"a\tb", 5},   {3, 1, u"a\tb", 3},  {1, 4, u"\tb", 1},    {0, 4, u"\tb", 1},
        {2, 4, u"\tb", 5},    {2, 4, u"ab\t", 2},  {4, 4, u"ab\tc", 5},  {4, 4, u"a\t\tb", 9},
        {6, 4, u"a\tb", 8},   {3, 4, u"abc", 3},   {4, 3, u"\tab", 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << QString::fromUtf16(c.line).toStdString());
        EXPECT_EQ(CharIndexToColumn(c.index, c.tabWidth, c.line), c.expected);
    }
}

TEST(SxEditMiscProcs, ScansFindTheNextOrPreviousMatchInsideTheLine)
{
    const auto isBlank = [](QChar c) { return c == u' '; };
    const QString line = QStringLiteral("ab cd ef");
    // The blanks sit at 3 and 6, and the start position itself counts as a candidate, so 3 finds 3
    // both ways. A start outside 1 to 8 gives 0, even for 9 going backward, where blanks lie
    // before it.
    const struct { int start, forward, backward; } cases[] = {
        {1, 3, 0}, {3, 3, 3}, {4, 6, 3}, {7, 0, 6}, {8, 0, 6}, {9, 0, 0}, {0, 0, 0}, {-1, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(ScanForward(line, c.start, isBlank), c.forward);
        EXPECT_EQ(ScanBackward(line, c.start, isBlank), c.backward);
    }
}

TEST(SxEditMiscProcs, FindLineEndStopsAtZeroLfOrCr)
{
    EXPECT_EQ(FindLineEnd(u"ab\ncd"), 2);
    EXPECT_EQ(FindLineEnd(u"abc\rd"), 3);
    // The explicit length keeps the zero inside the view; without a terminator, as in the next
    // check, the result is the length.
    EXPECT_EQ(FindLineEnd(QStringView(u"a\0b", 3)), 1);
    EXPECT_EQ(FindLineEnd(u"abcd"), 4);
    EXPECT_EQ(FindLineEnd(QStringView()), -1);
}

TEST(SxEditMiscProcs, CaseMappingKeepsLengthAndSharesUnchangedText)
{
    const struct { const char16_t *text, *lower, *upper; } cases[] = {
        {u"Select * FROM t", u"select * from t", u"SELECT * FROM T"},
        {u"Straße ÄÖÜ", u"straße äöü", u"STRAßE ÄÖÜ"}, // ß has no one-character upper case
        {u"ΣΑΣ x", u"σασ x", u"ΣΑΣ X"},
        {u"", u"", u""}};
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const QString lower = LowerCaseText(text);
        EXPECT_EQ(UpperCaseText(text), QString::fromUtf16(c.upper));
        EXPECT_EQ(lower, QString::fromUtf16(c.lower));
    }
    const QString lowerLine = QStringLiteral("already lower");
    // Equal data pointers prove that no new buffer was made for text already in lower case.
    EXPECT_EQ(LowerCaseText(lowerLine).constData(), lowerLine.constData());

    QString buffer = QStringLiteral("aBc");
    // Only the first two characters are mapped, so c stays small; the return value is the number
    // handled.
    EXPECT_EQ(UpperCaseBuffer(buffer.data(), 2), 2);
    EXPECT_EQ(buffer, u"ABc");
    EXPECT_EQ(LowerCaseBuffer(buffer.data(), 3), 3);
    EXPECT_EQ(buffer, u"abc");
    EXPECT_EQ(UpperCaseChar(u'é'), QChar(u'É'));
    EXPECT_EQ(LowerCaseChar(u'Q'), QChar(u'q'));
}

TEST(SxEditMiscProcs, TrimBlanksAndRepeatChar)
{
    EXPECT_EQ(TrimBlanks(QStringLiteral(" \t \t ")), QString());
    // Control characters are trimmed along with blanks, while inner blanks stay. The no-break
    // space in the next check is not trimmed.
    EXPECT_EQ(TrimBlanks(QString::fromUtf16(u"\x01 a b\n\x1f")), u"a b");
    EXPECT_EQ(TrimBlanks(QString::fromUtf16(u"\u00a0a\u00a0")), u"\u00a0a\u00a0");
    EXPECT_EQ(RepeatChar(u'x', 3), u"xxx");
    EXPECT_EQ(RepeatChar(u'x', -2), QString());
}

TEST(SxEditMiscProcs, CodePageFromLocaleReadsTheCodeSet)
{
    // The code set is the part after the dot, with a CP prefix and an @ suffix dropped. A missing
    // part or the seven-digit number falls back to CP_UTF8.
    const struct { const char *locale; int expected; } cases[] = {
        {"German_Germany.1252", 1252}, {"pl_PL.CP1250", 1250}, {"de_DE.UTF-8", CP_UTF8},
        {"sr_RS.1251@latin", 1251},    {"de_DE", CP_UTF8},     {"xx.1234567", CP_UTF8},
        {"", CP_UTF8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(CodePageFromLocale(QString::fromUtf8(c.locale)), c.expected);
    }
}

TEST(SxEditMiscProcs, MultiByteToTextDecodesOrKeepsEveryByte)
{
    // Here two bytes make one character, while the next check has one byte for each.
    EXPECT_EQ(MultiByteToText("gr\xc3\xbc\xc3\x9f", CP_UTF8), u"grüß");
    EXPECT_EQ(MultiByteToText("gr\xfc\xdf", 28591), u"grüß");
    // A code page without a decoder here still gives one character per byte.
    EXPECT_EQ(MultiByteToText("a\xfc", 99999), u"aü");
    EXPECT_TRUE(CharFitsCodePage(u'€'));
    // 0xD800 is half of a surrogate pair and no character on its own.
    EXPECT_FALSE(CharFitsCodePage(QChar(0xD800)));
}
