/*
 * Checks how the XML highlighter splits lines, where the state at the end of one line decides how
 * the next is read. Table rows give a starting range, the tokens expected and the range left
 * behind, which covers tags, comments, CDATA, processing instructions and DOCTYPE parts broken
 * across lines. Some range changes use up no character and yield an empty token. The last two
 * tests cover defaults, range reset and the scan for painting, which leaves empty tokens out.
 */
#include "HighlighterTestSupport.h"

#include "ui/editor/data/SxHighlighterXML.h"

using namespace tolvane;
using namespace tolvane::test;

namespace {
using K = TSxXMLSx;
}

TEST(TSxXMLSx, LinesGiveTheirTokensAndRanges)
{
    // The equals sign and the opening quote form one token, the closing quote is a symbol. The ns
    // kinds apply when the attribute name contains "xmlns", even as in "myxmlns", and pass on to
    // its equals sign and value. An entity splits a value in three, as a, &lt; and b. A line that
    // stops inside a tag leaves rsAttribute for the next one. "DOCTYPE" is matched in upper case;
    // "doctype" is read as an element.
    const struct
    {
        const char *line;
        int rangeIn, rangeOut;
        std::vector<TToken> tokens;
    } cases[] = {
        {"<a x=\"1\">", K::rsText, K::rsText,
         {{"<", K::tkSymbol}, {"a", K::tkElement}, {" ", K::tkSpace}, {"x", K::tkAttribute},
          {"=\"", K::tkEqual}, {"1", K::tkQuoteAttrValue}, {"\"", K::tkSymbol}, {">", K::tkSymbol}}},
        {"<a xmlns:x='u'>", K::rsText, K::rsText,
         {{"<", K::tkSymbol}, {"a", K::tkElement}, {" ", K::tkSpace},
          {"xmlns:x", K::tknsAttribute}, {"='", K::tknsEqual}, {"u", K::tknsAposAttrValue},
          {"'", K::tkSymbol}, {">", K::tkSymbol}}},
        {"<a myxmlns=\"u\"", K::rsText, K::rsAttribute,
         {{"<", K::tkSymbol}, {"a", K::tkElement}, {" ", K::tkSpace},
          {"myxmlns", K::tknsAttribute}, {"=\"", K::tknsEqual}, {"u", K::tknsQuoteAttrValue},
          {"\"", K::tkSymbol}}},
        {"<!-- open", K::rsText, K::rsComment, {{"<!--", K::tkSymbol}, {" open", K::tkComment}}},
        {"middle", K::rsComment, K::rsComment, {{"middle", K::tkComment}}},
        {"end --> t", K::rsComment, K::rsText,
         {{"end ", K::tkComment}, {"-->", K::tkSymbol}, {" t", K::tkText}}},
        {"x &amp; y", K::rsText, K::rsText,
         {{"x ", K::tkText}, {"&amp;", K::tkEntityRef}, {" y", K::tkText}}},
        {"<e v='a&lt;b'/>", K::rsText, K::rsText,
         {{"<", K::tkSymbol}, {"e", K::tkElement}, {" ", K::tkSpace},
          {"v", K::tkAttribute}, {"='", K::tkEqual}, {"a", K::tkAposAttrValue},
          {"&lt;", K::tkAposEntityRef}, {"b", K::tkAposAttrValue}, {"'", K::tkSymbol},
          {"", K::tkAttribute}, {"/", K::tkSymbol}, {">", K::tkSymbol}}},
        {"<!DOCTYPE d> text", K::rsText, K::rsEqual,
         {{"<!DOCTYP", K::tkDocType}, {"E d>", K::tkDocType}, {" ", K::tkSpace},
          {"text", K::tkAttribute}}},
        {"<!DOCTYPE d [", K::rsText, K::rsDocTypeSquareBraces,
         {{"<!DOCTYP", K::tkDocType}, {"E d [", K::tkDocType}}},
        {"]>", K::rsDocTypeSquareBraces, K::rsAttribute, {{"]", K::tkDocType}, {">", K::tkDocType}}},
        {" \t  ", K::rsAttribute, K::rsAttribute, {{" ", K::tkSpace}, {"\t  ", K::tkSpace}}},
        {"<!doctype x>", K::rsText, K::rsText,
         {{"<!", K::tkSymbol}, {"doctype", K::tkElement}, {" ", K::tkSpace},
          {"x", K::tkAttribute}, {">", K::tkSymbol}}},
        {"<![CDATA[ a ]]> b", K::rsText, K::rsText,
         {{"<![CDATA", K::tkCDATA}, {"[ a ]]>", K::tkCDATA}, {" b", K::tkText}}},
        {"x ]> y", K::rsCDATA, K::rsText, {{"x ]>", K::tkCDATA}, {" y", K::tkText}}},
        {"<?pi a", K::rsText, K::rsProcessingInstruction,
         {{"<?", K::tkProcessingInstruction}, {"pi a", K::tkProcessingInstruction}}},
        {"b ?> c", K::rsProcessingInstruction, K::rsText,
         {{"b ?>", K::tkProcessingInstruction}, {" c", K::tkText}}},
        // An entity at the start of a line: the empty text token is not reported.
        {"&e; x", K::rsText, K::rsText, {{"&e;", K::tkEntityRef}, {" x", K::tkText}}},
        // Two range changes without a character: the scan runs once more only, so the second
        // empty token is reported.
        {"=x", K::rsElement, K::rsEqual, {{"", K::tkAttribute}, {"=x", K::tkEqual}}},
    };
    TSxXMLSx xml;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // The variable carries the range both ways: LineTokens starts from it and stores the
        // line's final range there. Starting from the row's own value keeps rows independent
        // although they share one highlighter.
        TSxRange range = c.rangeIn;
        EXPECT_EQ(LineTokens(xml, QString::fromUtf8(c.line), range), c.tokens);
        EXPECT_EQ(range, c.rangeOut);
    }
}

TEST(TSxXMLSx, AttributesAndDefaults)
{
    TSxXMLSx xml;
    EXPECT_EQ(xml.AttributeCount(), 13);
    EXPECT_EQ(xml.CurrentRange(), K::rsText);
    // The range is moved away from text first, so that the reset has something to undo.
    xml.RestoreRange(K::rsComment);
    xml.ResetRangeState();
    EXPECT_EQ(xml.CurrentRange(), K::rsText);
    EXPECT_EQ(xml.CommentAttri->Background(), clSilver);
    EXPECT_EQ(xml.CommentAttri->Style(), fsBold | fsItalic);
    // Silver is the default background, so it is not marked for storing.
    EXPECT_FALSE(xml.CommentAttri->IsBackgroundStored());
    // XML offers no default attribute for strings, and callers get null; for keywords it offers
    // the element attribute.
    EXPECT_EQ(xml.DefaultAttribute(daString), nullptr);
    EXPECT_EQ(xml.DefaultAttribute(daKeyword), xml.ElementAttri);
    EXPECT_TRUE(xml.WantBracesParsed());
    EXPECT_FALSE(xml.DefaultFilterStored());
    // The first token, "<", is scanned by SetLineText itself, and NextToken then moves on to the
    // element name.
    xml.SetLineText(QStringLiteral("<a>"), 0);
    EXPECT_EQ(xml.TokenAttribute(), xml.SymbolAttri);
    xml.NextToken();
    EXPECT_EQ(xml.TokenAttribute(), xml.ElementAttri);
}

// Scanning for painting (with an expanded line) skips empty tokens anywhere in the line.
TEST(TSxXMLSx, ExpandedScanSkipsEmptyTokens)
{
    TSxXMLSx xml;
    // Start from the text range; in another range "x " would not be read as text.
    xml.ResetRangeState();
    const QString line = QStringLiteral("x &a;");
    // The line has no tabs, so it can also serve as its own expanded form.
    xml.SetLineWithExpansion(line, line, 0);
    QStringList texts;
    // The end is tested before a token is read, because the first token is ready as soon as the
    // line is set. An empty token between "x " and "&a;" would appear as an extra string in the
    // list.
    for (; !xml.EndOfLine(); xml.NextToken())
        texts << xml.TokenText();
    EXPECT_EQ(texts, QStringList({"x ", "&a;"}));
}
