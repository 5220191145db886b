/*
 * Exercises the node tree of the link label: node types, numbering, enumeration, hit testing and
 * ownership. Some trees are parsed from a short caption, others built by hand where a single node
 * or the order of destruction matters. The hit tests give the string nodes rectangles in place of
 * drawing, and the areas above derive their answers from them. Link and dynamic area numbers come
 * from counters that outlive a test, so they are reset before numbers are compared.
 */
#include "ui/widgets/data/VxLinkLabelTree.h"

#include "ui/widgets/data/VxLinkLabelParser.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tolvane;
using namespace tolvane::LinkLabel;

namespace {

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// Resets both counters first, so that numbers in the parsed tree do not depend on the tests run
// before. The caller owns the tree, and node pointers taken from it die with it.
std::unique_ptr<TNodeTree> Parse(const char *caption)
{
    TLinkNode::ResetCount();
    TDynamicNode::ResetCount();
    return TDefaultParser().Parse(S(caption));
}

// Turns an expected ENodeError into its message, so one comparison checks both that it was raised
// and what it says. Other exception types pass through.
QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ENodeError &error) {
        return error.Message();
    }
    return S("(nothing raised)");
}

// What an enumerator returns, each string node as its text and other nodes by their type.
QString Listed(INodeEnumerator &nodes)
{
    QStringList listed;
    while (nodes.HasNext()) {
        TNode *node = nodes.GetNext();
        listed << (node->GetNodeType() == ntStringNode ? static_cast<TStringNode *>(node)->Text()
                                                       : QString::number(node->GetNodeType()));
    }
    return listed.join(u' ');
}

// A node of a class the tree does not know, which reports when it is freed.
class TProbeNode : public TNode
{
public:
    // Keeps a reference to the vector, which must therefore be declared before whatever owns the
    // probe.
    TProbeNode(std::vector<int> &freed, int id) : FFreed(freed), FId(id) {}
    ~TProbeNode() override { FFreed.push_back(FId); }

private:
    std::vector<int> &FFreed;
    int FId;
};

} // namespace

TEST(VxLinkLabelTree, EachClassHasItsNodeType)
{
    TNodeTree tree;
    const struct { std::function<std::unique_ptr<TNode>()> make; TNodeType type; } cases[] = {
        {[] { return std::make_unique<TNode>(); }, ntNode},
        {[] { return std::make_unique<TParentNode>(); }, ntParentNode},
        {[] { return std::make_unique<TAreaNode>(); }, ntAreaNode},
        {[] { return std::make_unique<TStyleNode>(fsBold); }, ntStyleNode},
        {[] { return std::make_unique<TColorNode>(clRed); }, ntColorNode},
        {[] { return std::make_unique<TLinkNode>(QString()); }, ntLinkNode},
        {[] { return std::make_unique<TDynamicNode>(); }, ntDynamicNode},
        {[] { return std::make_unique<TRootNode>(); }, ntRootNode},
        {[] { return std::make_unique<TStringNode>(S("x")); }, ntStringNode},
        {[] { return std::make_unique<TActionNode>(atLineBreak); }, ntActionNode},
        {[] { return std::make_unique<TUnknownNode>(S("x")); }, ntUnknownNode},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.make()->GetNodeType(), c.type);

    std::vector<int> freed;
    TProbeNode probe(freed, 0);
    // The probe derives from TNode without being one of the classes listed above, so asking for
    // its type raises instead of falling back to ntNode.
    EXPECT_EQ(ErrorOf([&] { probe.GetNodeType(); }), S("TNode.GetNodeType: Unknown class"));
}

TEST(VxLinkLabelTree, ALinkReportsThePlaceholderColourOfItsState)
{
    TLinkNode link(S("p"));
    link.SetColor(clRed); // what it was drawn in does not count
    const struct { TLinkState state; TColor color; } cases[] = {
        {lsNormal, static_cast<TColor>(0x80000400u)},
        {lsClicked, static_cast<TColor>(0x80000401u)},
        {lsHot, static_cast<TColor>(0x80000402u)},
    };
    for (const auto &c : cases) {
        link.SetState(c.state);
        EXPECT_EQ(link.AreaColor(), c.color);
    }
    // Unlike a link, a colour node reports the colour last set as its area colour, while Color()
    // keeps the one given at construction.
    TColorNode area(clRed);
    area.SetColor(clBlue);
    EXPECT_EQ(area.AreaColor(), clBlue);
    EXPECT_EQ(area.Color(), clRed);
}

TEST(VxLinkLabelTree, LinksAndDynamicAreasAreNumberedFromZeroAfterAReset)
{
    TLinkNode::ResetCount();
    TDynamicNode::ResetCount();
    // Numbers are taken at construction, from one counter per class: the area created between the
    // two links does not use up a link number.
    TLinkNode first(S("a"));
    TDynamicNode area;
    TLinkNode second(S("b"));
    EXPECT_EQ(first.Number(), 0);
    EXPECT_EQ(second.Number(), 1);
    EXPECT_EQ(area.Number(), 0);
    TLinkNode::ResetCount();
    EXPECT_EQ(TLinkNode(S("c")).Number(), 0);
    EXPECT_EQ(TDynamicNode().Number(), 1);
}

TEST(VxLinkLabelTree, StringNodeKeepsWordMeasuresByIndex)
{
    TStringNode node(S("a&lt;&gt;b"));
    EXPECT_EQ(node.Text(), S("a<>b"));
    node.AddWordInfo({7, true, 3});
    EXPECT_EQ(node.GetWordInfo(0).Width, 7);
    const QString outOfBounds = S("TStringNode.GetWordInfo: Index out of bounds");
    EXPECT_EQ(ErrorOf([&] { node.GetWordInfo(1); }), outOfBounds);
    EXPECT_EQ(ErrorOf([&] { node.GetWordInfo(-1); }), outOfBounds);
    // Set so that the last check shows ClearWordInfo dropping this flag along with the measures.
    node.SetFirstWordWidthRetrieved(true);
    node.ClearWordInfo();
    EXPECT_EQ(ErrorOf([&] { node.GetWordInfo(0); }), outOfBounds);
    EXPECT_FALSE(node.FirstWordWidthRetrieved());
}

TEST(VxLinkLabelTree, TopLevelEnumeratorStopsAtCollectedNodes)
{
    // The root gets four children: the bold area holding "a" and link 1, then link 2, the text "e"
    // and the line break. The italic "c" sits inside link 1.
    const auto tree = Parse("<b>a<link=1>b<i>c</i></link></b><link=2>d</link>e<br>");
    // Types are listed as numbers: 3 is a style node, 5 a link, 9 an action. A matching node is
    // returned without looking below it, any other is descended into. Asking for TStringNode thus
    // reaches "c" three areas down, while TNode gives just the root's children.
    const struct { TNodeClass nodeClass; const char *listed; } cases[] = {
        {TNodeClass::Of<TStringNode>(), "a b c d e"},
        {TNodeClass::Of<TLinkNode>(), "5 5"},
        {TNodeClass::Of<TAreaNode>(), "3 5"},   // the bold area hides the link in it
        {TNodeClass::Of<TParentNode>(), "3 5"},
        {TNodeClass::Of<TNode>(), "3 5 e 9"},
        {TNodeClass::Of<TDynamicNode>(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.listed);
        const auto nodes = tree->GetTopLevelNodeEnumerator(c.nodeClass);
        EXPECT_EQ(Listed(*nodes), S(c.listed));
        EXPECT_EQ(ErrorOf([&] { nodes->GetNext(); }), S("No more nodes to return"));
        nodes->Reset();
        EXPECT_EQ(Listed(*nodes), S(c.listed));
    }
    auto *bold = static_cast<TAreaNode *>(tree->Root().Child(0));
    EXPECT_EQ(bold->CollectText(), S("abc"));
    EXPECT_EQ(tree->Root().CollectText(), S("abcde"));
    // Link 1 is found inside the bold area ahead of link 2, a direct child of the root: text order
    // decides, not depth.
    EXPECT_EQ(static_cast<TLinkNode *>(tree->Root().GetFirstNodeOfClass(TNodeClass::Of<TLinkNode>()))
                  ->Param(),
              S("1"));
    EXPECT_EQ(tree->Root().GetFirstNodeOfClass(TNodeClass::Of<TUnknownNode>()), nullptr);
}

// The tree of "<b>a<link=1>b</link></b>c<link=2>d</link>" laid out on one line of height 10,
// each text 10 wide: a at 0, b at 10, c at 20, d at 30 (right and bottom edges inside).
class VxLinkLabelLaidOutTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FTree = Parse("<b>a<link=1>b</link></b>c<link=2>d</link>");
        int left = 0;
        // The texts arrive in reading order, which places them from left to right. Both corners
        // belong to a rectangle, so neighbours share a column: b covers 10 to 20 and c 20 to 30.
        const auto texts = FTree->GetTopLevelNodeEnumerator(TNodeClass::Of<TStringNode>());
        while (texts->HasNext()) {
            static_cast<TStringNode *>(texts->GetNext())
                ->AddRect(QRect(QPoint(left, 0), QPoint(left + 10, 10)));
            left += 10;
        }
        Bold = static_cast<TAreaNode *>(FTree->Root().Child(0));
        Link1 = static_cast<TLinkNode *>(Bold->Child(1));
        Link2 = static_cast<TLinkNode *>(FTree->Root().Child(2));
    }
    std::unique_ptr<TNodeTree> FTree;
    TAreaNode *Bold = nullptr;
    TLinkNode *Link1 = nullptr;
    TLinkNode *Link2 = nullptr;
};

TEST_F(VxLinkLabelLaidOutTree, AreasAnswerWhatLiesUnderAPoint)
{
    const TNodeClass link = TNodeClass::Of<TLinkNode>();
    const TNodeClass area = TNodeClass::Of<TAreaNode>();
    // At 15 the area lookup answers with the bold area, not the link in it, as the outermost match
    // wins. 25 lies on c, which sits directly in the root, and 41 is one past the right edge of d.
    const struct { int x; TAreaNode *linkAt, *areaAt; bool inBold; } cases[] = {
        {5, nullptr, Bold, true},    // plain bold text
        {15, Link1, Bold, true},     // the link inside the bold area
        {20, Link1, Bold, true},     // shared edge: the first area holding it
        {25, nullptr, nullptr, false},
        {35, Link2, Link2, false},
        {41, nullptr, nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        const QPoint point(c.x, 5);
        EXPECT_EQ(FTree->GetNodeAtPointOfClass(point, link), c.linkAt);
        EXPECT_EQ(FTree->GetNodeAtPointOfClass(point, area), c.areaAt);
        EXPECT_EQ(FTree->IsPointInNodeClass(point, link), c.linkAt != nullptr);
        EXPECT_EQ(Bold->IsPointInNode(point), c.inBold);
    }
    EXPECT_FALSE(FTree->IsPointInNodeClass(QPoint(5, 11), link));
}

TEST_F(VxLinkLabelLaidOutTree, RootTestsLinksAgainstTheCollectedRectangles)
{
    const TNodeClass link = TNodeClass::Of<TLinkNode>();
    // Takes a snapshot of the link rectangles, b at 10 and d at 30; a and c lie in no link and are
    // left out.
    FTree->Root().RetrieveRectsOfTLinkNodeChildren();
    const TRectList &rects = FTree->Root().LinkRects();
    ASSERT_EQ(rects.Count(), 2);
    EXPECT_EQ(rects.Items(0).left(), 10);
    EXPECT_EQ(rects.Items(1).left(), 30);
    // Later drawing moves the link texts; the root keeps answering from what it collected.
    static_cast<TStringNode *>(Link2->Child(0))->ClearRects();
    EXPECT_TRUE(FTree->IsPointInNodeClass(QPoint(35, 5), link));
    // The link itself looks at the current rectangles of its text, and those are gone.
    EXPECT_FALSE(Link2->IsPointInNode(QPoint(35, 5)));

    // Walks the texts of nested links too: a at 0, then b at 10.
    const auto all = Bold->GetRectEnumerator();
    EXPECT_EQ(all->GetNext().left(), 0);
    EXPECT_EQ(all->GetNext().left(), 10);
    EXPECT_FALSE(all->HasNext());
    EXPECT_EQ(ErrorOf([&] { all->GetNext(); }), S("No more records to return"));
}

TEST(VxLinkLabelTree, ParentOwnsItsChildrenAndFreesTheLastFirst)
{
    std::vector<int> freed;
    TNodeTree tree;
    EXPECT_EQ(tree.Root().AreaColor(), clWindowText);
    EXPECT_EQ(tree.Root().AreaStyles(), TFontStyles());
    for (int id = 1; id <= 3; ++id) {
        TNode *child = tree.Root().AddChild(std::make_unique<TProbeNode>(freed, id), &tree.Root());
        EXPECT_EQ(child->Parent(), &tree.Root());
        EXPECT_EQ(child->RootNode(), &tree.Root());
    }
    tree.Clear();
    EXPECT_EQ(freed, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(tree.Root().ChildCount(), 0);

    TAreaNode area;
    area.AddChild(std::make_unique<TProbeNode>(freed, 4), nullptr);
    // Hands the children over instead of freeing them, so probe 4 stays alive and loses its
    // parent, and the record still holds just the three freed by Clear.
    TNodeList taken = area.ExtractChildren();
    EXPECT_EQ(area.ChildCount(), 0);
    EXPECT_EQ(taken.at(0)->Parent(), nullptr);
    EXPECT_EQ(freed.size(), 3u); // the caller owns it now
}
