/*
 * Checks how caption markup becomes a tree of nodes. Most tests parse a caption, write the tree
 * out as one line of text and compare that with the expected line: text stands in quotes, an area
 * is followed by its children in brackets, and an unknown tag starts with a question mark. Link
 * and dynamic areas are numbered by shared counters, so these are reset before a caption whose
 * numbers matter. The last test looks below the parser, at the enumerator that cuts a caption into
 * text and tags.
 */
#include "ui/widgets/data/VxLinkLabelParser.h"

#include "platform/UStringList.h"

#include "LinkLabelTreeDump.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <map>

using namespace tolvane;
using namespace tolvane::LinkLabel;

namespace {

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// Numbers start at 0 for each caption, as the label resets them before parsing one.
std::unique_ptr<TNodeTree> ParseCaption(TDefaultParser &parser, const QString &caption)
{
    TLinkNode::ResetCount();
    TDynamicNode::ResetCount();
    return parser.Parse(caption);
}

QString ParsedDump(const char *caption)
{
    TDefaultParser parser;
    // The temporary tree lives until the end of the full expression, so its root stays valid while
    // it is being dumped.
    return test::DumpLinkLabelNode(ParseCaption(parser, S(caption))->Root());
}

// Gives the message of the E that the action throws, or a fixed text when nothing is thrown, so a
// missing error shows up as a failed comparison. An exception of another type passes through and
// fails the test.
template <class E> QString MessageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const E &error) {
        return error.Message();
    }
    return S("(nothing raised)");
}

// Answers each dynamic area with the markup stored under its number, and records the numbers
// asked for.
class TScriptedSources : public IDynamicNodeHandler
{
public:
    QString SupplyDynamicSource(TDynamicNode &node) override
    {
        // The number is noted before the lookup, so areas without stored markup are recorded too;
        // they get an empty string and stay empty.
        Asked.push_back(node.Number());
        const auto found = Sources.find(node.Number());
        return found == Sources.end() ? QString() : S(found->second);
    }
    std::map<int, const char *> Sources;
    std::vector<int> Asked;
};

} // namespace

TEST(VxLinkLabelParser, EachTagGivesItsNode)
{
    // Colours are dumped as TColor values with red in the lowest byte: $FF00 is green and 255 is
    // red. A name that cannot be resolved gives 0 rather than an error. Tag names match in any
    // case, but a blank inside one, as in "b ", makes the tag unknown.
    const struct { const char *caption, *tree; } cases[] = {
        {"Configure DB2 CLI Driver", "'Configure DB2 CLI Driver'"},
        {"<b>x</b>", "B['x']"},
        {"<i>x</i>", "I['x']"},
        {"<u>x</u>", "U['x']"},
        {"<color=clRed>red</color>", "Color(000000FF)['red']"},
        {"<color=CLBLUE>x</color>", "Color(00FF0000)['x']"},        // names in any case
        {"<color=clWindowText>x</color>", "Color(FF000008)['x']"},  // system colours
        {"<color=255>x</color>", "Color(000000FF)['x']"},
        {"<color=$FF00>x</color>", "Color(0000FF00)['x']"},
        {"<color=nonsense>x</color>", "Color(00000000)['x']"},
        {"<colorful>x</colorful>", "Color(00000000)['x']"},          // matched by its first characters
        {"<link=x>here</link>", "Link0(x)['here']"},
        {"<LINK>t</LINK>", "Link0()['t']"},
        {"<Link=Mixed Case=2>t</Link>", "Link0(Mixed Case=2)['t']"}, // after the first "="
        {"a<br>b", "'a' <br> 'b'"},
        {"a<BR>b", "'a' <br> 'b'"},
        {"a<p>b", "'a' <p> 'b'"},
        {"a<dynamic>b", "'a' Dyn0[] 'b'"},
        {"<foo>t", "?foo 't'"},
        {"<b >t", "?b  't'"},   // not "B": unknown, its text kept
        {"<colour=clRed>t", "?colour=clRed 't'"},
        {"<link=a>1</link><link=b>2</link>", "Link0(a)['1'] Link1(b)['2']"},
        {"<dynamic><dynamic>", "Dyn0[] Dyn1[]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParsedDump(c.caption), S(c.tree)) << c.caption;
}

TEST(VxLinkLabelParser, AnyEndTagClosesTheInnermostArea)
{
    // End tags are not matched by name. In the fourth case the br opens no area, so its end tag
    // closes the bold one; "c" then lands at the outermost level, where the following end tag
    // stops the parse and "d" is lost.
    const struct { const char *caption, *tree; } cases[] = {
        {"a<b>bold</b> and <link=x>here</link>", "'a' B['bold'] ' and ' Link0(x)['here']"},
        {"<i>a<u>b</u>c</i>d", "I['a' U['b'] 'c'] 'd'"},
        {"<b>a</i>b", "B['a'] 'b'"},                      // not matched by name
        {"<b>a<br>b</br>c</b>d", "B['a' <br> 'b'] 'c'"}, // breaks take no end tag
        {"<b><foo>x</foo>y", "B[?foo 'x'] 'y'"},
        {"<b><dynamic>x</dynamic>y", "B[Dyn0[] 'x'] 'y'"},
        {"x</b>y", "'x'"}, // an end tag at the outermost level ends the text
        {"</b>", ""},
        {"<b>a<i>b", "B['a' I['b']]"}, // areas left open end with the text
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParsedDump(c.caption), S(c.tree)) << c.caption;
}

TEST(VxLinkLabelParser, TextKeepsItsBlanksEntitiesAndLoneLineBreaks)
{
    // A CR LF pair is dropped, even inside a tag, while a lone CR or LF stays in the text. Blanks
    // are kept exactly, including those next to tags.
    const struct { const char *caption, *tree; } cases[] = {
        {" a  <b> b </b> ", "' a  ' B[' b '] ' '"},
        {"a&lt;b&gt;", "'a<b>'"},
        {"&LT;&lt;&amp;", "'&LT;<&amp;'"},       // only the two entities, case-sensitive
        {"<link=&lt;>x</link>", "Link0(&lt;)['x']"}, // parameters are taken as written
        {"ab\r\ncd", "'abcd'"},
        {"a\nb\rc", "'a\nb\rc'"},
        {"<b\r\n>x</b>", "B['x']"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParsedDump(c.caption), S(c.tree)) << c.caption;
}

TEST(VxLinkLabelParser, AnUnclosedTagRunsToTheEndLessItsLastCharacter)
{
    // Without a closing bracket the tag takes the rest of the caption minus one character:
    // "link=xyz" is read as "link=xy", and a lone "b" leaves an empty, unknown tag. In the last
    // case the tag runs to the first closing bracket and so includes the second opening one.
    const struct { const char *caption, *tree; } cases[] = {
        {"a<link=xyz", "'a' Link0(xy)[]"},
        {"a<b", "'a' ?"},
        {"a<", "'a' ?"},
        {"a<>b", "'a' ? 'b'"},
        {"a</b", "'a'"},
        {"<<b>x", "?<b 'x'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParsedDump(c.caption), S(c.tree)) << c.caption;
}

TEST(VxLinkLabelParser, NodesKnowTheirParentAndTheRoot)
{
    TDefaultParser parser;
    const auto tree = ParseCaption(parser, S("<b>a<link=x>b</link></b>c"));
    TRootNode &root = tree->Root();
    auto *bold = dynamic_cast<TStyleNode *>(root.Child(0));
    // Stops the test here if the node has another type; the lines below dereference the pointer.
    ASSERT_TRUE(bold);
    auto *link = dynamic_cast<TLinkNode *>(bold->Child(1));
    ASSERT_TRUE(link);
    EXPECT_EQ(bold->Parent(), &root);
    EXPECT_EQ(link->Parent(), bold);
    EXPECT_EQ(link->Child(0)->Parent(), link);
    // Nodes at every depth of this tree point straight at the root, whereas the root itself has no
    // root node.
    for (TNode *node : {root.Child(0), root.Child(1), bold->Child(0), link->Child(0)})
        EXPECT_EQ(node->RootNode(), &root);
    EXPECT_EQ(root.RootNode(), nullptr);
    EXPECT_EQ(root.AreaColor(), clWindowText);
    EXPECT_EQ(root.AreaStyles(), TFontStyles());
}

TEST(VxLinkLabelParser, ParsesTheLinesOfAListJoinedWithoutABlank)
{
    // The bold area opens in the second line and closes in the third, which works only if the
    // lines are parsed as one text. Nothing is put between them, so "cd" and "e" get no blank.
    TStringList lines;
    lines.Add(S("ab"));
    lines.Add(S("<b>cd"));
    lines.Add(S("</b>e"));
    TDefaultParser parser;
    EXPECT_EQ(test::DumpLinkLabelNode(parser.Parse(lines)->Root()), S("'ab' B['cd'] 'e'"));
}

TEST(VxLinkLabelParser, DynamicAreasTakeTheMarkupTheHandlerSupplies)
{
    // The asked column lists the numbers the handler was consulted for, in order. In the third
    // case the inner area is numbered 1 but missing from that list, since supplied markup is
    // parsed without the handler.
    const struct { const char *caption; std::map<int, const char *> sources; const char *tree;
                   std::vector<int> asked; } cases[] = {
        {"a<dynamic>b", {{0, "<b>x</b>y"}}, "'a' Dyn0[B['x'] 'y'] 'b'", {0}},
        {"<dynamic><dynamic>", {{1, "z"}}, "Dyn0[] Dyn1['z']", {0, 1}},
        // the supplied markup has no handler: an area in it stays empty
        {"<dynamic>", {{0, "<dynamic>x"}}, "Dyn0[Dyn1[] 'x']", {0}},
        // links go on counting through the supplied markup
        {"<link=a>x</link><dynamic><link=c>z</link>", {{0, "<link=b>y</link>"}},
         "Link0(a)['x'] Dyn0[Link1(b)['y']] Link2(c)['z']", {0}},
        // an end tag ends only the supplied markup
        {"<b><dynamic>q</b>r", {{0, "p</b>ignored"}}, "B[Dyn0['p'] 'q'] 'r'", {0}},
        {"<dynamic>", {{0, "a\r\nb"}}, "Dyn0['ab']", {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        TScriptedSources handler;
        handler.Sources = c.sources;
        TDefaultParser parser;
        // Set before parsing because the markup is requested while the caption is being parsed.
        // The handler is declared before the parser and so outlives it.
        parser.SetDynamicNodeHandler(&handler);
        EXPECT_EQ(test::DumpLinkLabelNode(ParseCaption(parser, S(c.caption))->Root()), S(c.tree));
        EXPECT_EQ(handler.Asked, c.asked);
    }
}

TEST(VxLinkLabelParser, SuppliedNodesBelongToTheLabelsTree)
{
    TScriptedSources handler;
    handler.Sources = {{0, "<b>x<i>y</i></b>"}};
    TDefaultParser parser;
    parser.SetDynamicNodeHandler(&handler);
    const auto tree = ParseCaption(parser, S("<u><dynamic></u>"));
    // Goes from the root through the underlined area to the dynamic one, as the caption nests
    // them.
    auto *dynamic = dynamic_cast<TDynamicNode *>(
        static_cast<TParentNode *>(tree->Root().Child(0))->Child(0));
    ASSERT_TRUE(dynamic);
    auto *bold = dynamic_cast<TStyleNode *>(dynamic->Child(0));
    ASSERT_TRUE(bold);
    auto *italic = static_cast<TParentNode *>(bold->Child(1));
    EXPECT_EQ(bold->Parent(), dynamic);
    // the tree they were parsed into is gone; they must not point at its root
    for (TNode *node : {static_cast<TNode *>(bold), bold->Child(0), bold->Child(1), italic->Child(0)})
        EXPECT_EQ(node->RootNode(), &tree->Root());
    // Text is gathered through nested areas: "x" from the bold one and "y" from the italic one
    // inside it.
    EXPECT_EQ(dynamic->CollectText(), S("xy"));
}

TEST(VxLinkLabelParser, NestingIsCappedWithAClearError)
{
    // Exactly the permitted depth must still parse; only the next level is an error.
    const QString allowed = QString(S("<b>")).repeated(TDefaultParser::MaxAreaDepth) + S("x");
    EXPECT_NO_THROW(ParsedDump(allowed.toUtf8().constData()));
    for (const int depth : {TDefaultParser::MaxAreaDepth + 1, 1000000}) {
        SCOPED_TRACE(depth);
        // Each repeat opens two areas, so 201 becomes 101 repeats and 202 areas. Alternating links
        // and italics shows that the limit counts areas of both kinds together. The huge caption
        // must fail at the limit, as one nested call per area would otherwise exhaust the stack.
        const QString caption = QString(S("<link=a><i>")).repeated(depth / 2 + 1);
        TDefaultParser parser;
        EXPECT_EQ(MessageOf<EParserError>([&] { parser.Parse(caption); }),
                  S("TDefaultParser.ParseNode: Areas nested deeper than 200"));
    }
}

TEST(VxLinkLabelParser, LongTextsParseInLinearTime)
{
    // Each would take hours if a step re-read the text before it.
    TDefaultParser parser;
    const auto entities = ParseCaption(parser, QString(S("&lt;")).repeated(300000));
    // The decoded entities must join into a single text node instead of splitting the text at each
    // one.
    ASSERT_EQ(entities->Root().ChildCount(), 1);
    EXPECT_EQ(static_cast<TStringNode *>(entities->Root().Child(0))->Text(), QString(300000, u'<'));

    const auto breaks = ParseCaption(parser, QString(S("a<br>")).repeated(100000));
    // Each repeat yields two nodes, a text and a break, hence 200000 for 100000 repeats.
    EXPECT_EQ(breaks->Root().ChildCount(), 200000);

    const auto unclosed = ParseCaption(parser, QString(300000, u'<'));
    EXPECT_EQ(unclosed->Root().ChildCount(), 1); // one tag running to the end
}

TEST(VxLinkLabelElementEnumerator, PeekStaysAndPopMovesOn)
{
    TElementEnumerator elements(S("a<b>c</i><x"));
    // The last entry is the unclosed tag "x": it loses its final character and comes out as a
    // begin tag with empty text, still counted as an element.
    const struct { TElementKind kind; const char *text; } expected[] = {
        {ekString, "a"}, {ekBeginTag, "b"}, {ekString, "c"}, {ekEndTag, "i"}, {ekBeginTag, ""},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.text);
        ASSERT_FALSE(elements.IsEndReached());
        // Peeking twice shows that a peek does not move on; the pop after it must return the same
        // element once more.
        for (int peek = 0; peek < 2; ++peek) {
            const TElement peeked = elements.PeekNextElement();
            EXPECT_EQ(peeked.Kind, e.kind);
            EXPECT_EQ(peeked.Text, S(e.text));
        }
        const TElement popped = elements.PopNextElement();
        EXPECT_EQ(popped.Kind, e.kind);
        EXPECT_EQ(popped.Text, S(e.text));
    }
    // Past the end, peeking and popping both raise the same error, so callers have to test
    // IsEndReached first.
    EXPECT_TRUE(elements.IsEndReached());
    const QString noMore = S("TElementEnumerator.GetNextElement: No more elements to return");
    EXPECT_EQ(MessageOf<EParserError>([&] { elements.PeekNextElement(); }), noMore);
    EXPECT_EQ(MessageOf<EParserError>([&] { elements.PopNextElement(); }), noMore);
}
