/*
 * Checks how the INI and batch highlighters split single lines into tokens, and that the batch
 * keyword table agrees with its hash function. Each table row gives a line and the texts and kinds
 * it must yield in order, and one highlighter object scans the rows one after another. The keyword
 * test goes the other way, from each filled slot to its word and back through HashKey.
 */
#include "HighlighterTestSupport.h"

#include "ui/editor/data/SxHighlighterBat.h"
#include "ui/editor/data/SxHighlighterIni.h"

using namespace tolvane;
using namespace tolvane::test;

TEST(TSxIniSx, LinesGiveTheirTokens)
{
    using K = TSxIniSx;
    // Position decides much here. A word in column 1 is a key, even the digit 9, but after leading
    // blanks it is plain text. Likewise "[" opens a section and ";" a comment at the line start,
    // while after "a=" both are text. A number must be a whole word: 1.5E3 is one, 12ab is not. An
    // unclosed section or string runs to the end of the line.
    const struct
    {
        const char *line;
        std::vector<TToken> tokens;
    } cases[] = {
        {"Key=value", {{"Key", K::tkKey}, {"=", K::tkSymbol}, {"value", K::tkText}}},
        {"  Key=value",
         {{"  ", K::tkSpace}, {"Key", K::tkText}, {"=", K::tkSymbol}, {"value", K::tkText}}},
        {"[Section] x", {{"[Section]", K::tkSection}, {" ", K::tkSpace}, {"x", K::tkText}}},
        {"[open", {{"[open", K::tkSection}}},
        {"a=[b", {{"a", K::tkKey}, {"=", K::tkSymbol}, {"[", K::tkText}, {"b", K::tkText}}},
        {"; note", {{"; note", K::tkComment}}},
        {"a=x;y", {{"a", K::tkKey}, {"=", K::tkSymbol}, {"x", K::tkText}, {";", K::tkText},
                   {"y", K::tkText}}},
        {"a=1.5E3 12ab", {{"a", K::tkKey}, {"=", K::tkSymbol}, {"1.5E3", K::tkNumber},
                          {" ", K::tkSpace}, {"12ab", K::tkText}}},
        {"a=\"open", {{"a", K::tkKey}, {"=", K::tkSymbol}, {"\"open", K::tkString}}},
        {"a='x' \"\"\"y\"", {{"a", K::tkKey}, {"=", K::tkSymbol}, {"'x'", K::tkString},
                             {" ", K::tkSpace}, {"\"\"\"y\"", K::tkString}}},
        {"9=x", {{"9", K::tkKey}, {"=", K::tkSymbol}, {"x", K::tkText}}},
    };
    TSxIniSx ini;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Tokens(ini, QString::fromUtf8(c.line)), c.tokens);
    }
    EXPECT_EQ(ini.AttributeCount(), 8);
    EXPECT_EQ(ini.CommentAttri->Foreground(), clGreen);
    EXPECT_TRUE(ini.SampleSource().startsWith(u"; Syntax highlighting"));
}

TEST(TSxBatSx, LinesGiveTheirTokens)
{
    using K = TSxBatSx;
    // Keywords match in any case but just as whole words, so "echox" and "remark" are identifiers
    // while "rem x" is a comment up to the line's end. One colon is a token by itself; two at the
    // start make the line a comment.
    const struct
    {
        const char *line;
        std::vector<TToken> tokens;
    } cases[] = {
        {"ECHO Echo echo echox", {{"ECHO", K::tkKey}, {" ", K::tkSpace}, {"Echo", K::tkKey},
                                  {" ", K::tkSpace}, {"echo", K::tkKey}, {" ", K::tkSpace},
                                  {"echox", K::tkIdentifier}}},
        {"rem x", {{"rem x", K::tkComment}}},
        {"REM", {{"REM", K::tkComment}}},
        {"remark", {{"remark", K::tkIdentifier}}},
        {"%1 %PATH% %%", {{"%1", K::tkVariable}, {" ", K::tkSpace}, {"%PATH%", K::tkVariable},
                          {" ", K::tkSpace}, {"%%", K::tkVariable}}},
        {":label", {{":", K::tkIdentifier}, {"label", K::tkIdentifier}}},
        {"::note", {{"::note", K::tkComment}}},
        {"1.2.3", {{"1.2.3", K::tkNumber}}},
        {"a>b", {{"a", K::tkIdentifier}, {">", K::tkUnknown}, {"b", K::tkIdentifier}}},
    };
    TSxBatSx bat;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Tokens(bat, QString::fromUtf8(c.line)), c.tokens);
    }
    EXPECT_EQ(bat.AttributeCount(), 6);
    // The friendly name has an underscore where the language name has a space.
    EXPECT_EQ(bat.GetFriendlyLanguageName(), QStringLiteral("MS-DOS_Batch"));
    EXPECT_TRUE(bat.SampleSource().startsWith(u"rem MS-DOS batch file"));
}

// Each keyword sits in the slot its hash selects, so every one is found.
TEST(TSxBatSx, EveryKeywordHasItsOwnSlot)
{
    int keywords = 0;
    for (int slot = 0; slot < TSxBatSx::KeywordSlotCount; ++slot) {
        const QStringView word = TSxBatSx::SlotKeyword(slot);
        // The table has more slots than words, and a slot without a word has nothing to hash.
        if (word.isEmpty())
            continue;
        ++keywords;
        const QString text = word.toString();
        int length = 0;
        // HashKey gets no length and reports one instead, so it must find the word's end itself.
        // The QString copy guarantees a terminating zero, which a QStringView does not.
        EXPECT_EQ(TSxBatSx::HashKey(text.constData(), length), slot) << text.toStdString();
        // A shorter length would mean the hash stopped at a character it does not accept, and the
        // word could not be matched in a line.
        EXPECT_EQ(length, text.size());
    }
    // The count keeps the loop from passing on an empty table, and has to change when a keyword is
    // added or removed.
    EXPECT_EQ(keywords, 21);
}
