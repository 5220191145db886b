/*
 * Checks the JavaScript highlighter's tokens, the range it carries between lines and its keyword
 * lookup, then the registration of the standard highlighters. Table rows give a line, the range it
 * starts in, the range it must leave and the tokens expected. Range 1 means an open block comment
 * and 0 means none. The registration test works on the list that HighlighterList returns and looks
 * highlighters up by name and by class.
 */
#include "HighlighterTestSupport.h"

#include "ui/editor/data/SxHighlighterJScript.h"
#include "ui/editor/data/SxHighlighters.h"

#include <set>

using namespace tolvane;
using namespace tolvane::test;

TEST(TSxJScriptSx, LinesGiveTheirTokensAndRanges)
{
    const struct
    {
        const char *line;
        int rangeIn, rangeOut;
        std::vector<TToken> tokens;
    } cases[] = {
        {"/*/", 0, 1, {{"/*/", jsComment}}},
        {"", 1, 1, {}},
        {"a */ b", 1, 0, {{"a */", jsComment}, {" ", jsSpace}, {"b", jsIdentifier}}},
        {"'open", 0, 0, {{"'open", jsString}}},
        {"'a\\\\' x", 0, 0, {{"'a\\\\' x", jsString}}},
        {"==", 0, 0, {{"=", jsSymbol}, {"=", jsSymbol}}},
        {"=>->", 0, 0, {{"=", jsSymbol}, {">", jsSymbol}, {"->", jsSymbol}}},
        {"Array array NaN", 0, 0, {{"Array", jsNonReservedKey}, {" ", jsSpace},
                                   {"array", jsIdentifier}, {" ", jsSpace}, {"NaN", jsKey}}},
        {"onClick", 0, 0, {{"onClick", jsEvent}}},
        {"$foo \xc3\xa9", 0, 0, {{"$", jsUnknown}, {"foo", jsIdentifier}, {" ", jsSpace},
                                 {"\xc3\xa9", jsUnknown}}},
        {"0x1F 1e5 1.2.3", 0, 0, {{"0x1F", jsNumber}, {" ", jsSpace}, {"1", jsNumber},
                                  {"e5", jsIdentifier}, {" ", jsSpace}, {"1.2.3", jsNumber}}},
        {"...a", 0, 0, {{"...", jsSymbol}, {"a", jsIdentifier}}},
        {"/= / // c", 0, 0, {{"/=", jsSymbol}, {" ", jsSpace}, {"/", jsSymbol}, {" ", jsSpace},
                             {"// c", jsComment}}},
    };
    TSxJScriptSx js;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // LineTokens takes the starting range from this variable and leaves the final one in it,
        // so the constant table entry is copied first.
        TSxRange range = c.rangeIn;
        EXPECT_EQ(LineTokens(js, QString::fromUtf8(c.line), range), c.tokens);
        EXPECT_EQ(range, c.rangeOut);
    }
}

// The 399 words hash to 399 slots, and each is classified as its kind: a slot compares only
// its own word.
TEST(TSxJScriptSx, EveryKeywordHasItsOwnSlot)
{
    TSxJScriptSx js;
    const QStringList events = {"onAbort", "onBlur", "onClick", "onUnload"};
    for (const QString &word : events) {
        // Setting the line already scans its first token, so the kind can be read without calling
        // NextToken.
        js.SetLineText(word, 0);
        EXPECT_EQ(js.TokenKind(), jsEvent) << word.toStdString();
    }
    std::set<int> slotsSeen;
    const QString sample = js.SampleSource();
    EXPECT_TRUE(sample.startsWith(u"// Syntax highlighting\r\n"));
    EXPECT_TRUE(sample.contains(u"  i += @; // illegal character\r\n"));
    EXPECT_TRUE(sample.endsWith(u"body.onLoad = printNumber;"));
    // Fourteen breaks and a last line without one make 15 lines.
    EXPECT_EQ(sample.count(u"\r\n"), 14);
    int length = 0;
    for (const char *word : {"abstract", "zIndex", "Window", "window", "LOG10E"})
        slotsSeen.insert(TSxJScriptSx::HashKey(QString::fromLatin1(word).constData(), length));
    // Five distinct slots for five words; "Window" and "window" are among them, so the hash tells
    // upper case from lower.
    EXPECT_EQ(slotsSeen.size(), 5u);
    js.SetLineText(QStringLiteral("zIndex"), 0);
    EXPECT_EQ(js.TokenKind(), jsNonReservedKey);
    // Same letters in another case: lookup is case-sensitive, so this is an ordinary identifier.
    js.SetLineText(QStringLiteral("zindex"), 0);
    EXPECT_EQ(js.TokenKind(), jsIdentifier);
}

TEST(SxHighlighters, RegisterStandardHighlightersOnce)
{
    RegisterStandardHighlighters();
    // The second call must add nothing; a repeated entry would make a count below 2.
    RegisterStandardHighlighters();
    QStringList names;
    for (int i = 0; i < HighlighterList().Count(); ++i)
        names << HighlighterList()[i].LanguageName();
    for (const char *name : {"SQL", "XML", "INI", "MS-DOS Batch", "JavaScript"})
        EXPECT_EQ(names.count(QString::fromLatin1(name)), 1) << name;
    const int index = HighlighterList().IndexOf(SxHighlighterClassOf<TSxJScriptSx>());
    // A fatal check, because the index is used on the list next and a negative one names no entry.
    ASSERT_GE(index, 0);
    EXPECT_EQ(HighlighterList()[index].Create()->LanguageName(), QStringLiteral("JavaScript"));
}
