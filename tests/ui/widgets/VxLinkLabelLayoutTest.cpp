// The link label's text layout and renderer over a canvas of fixed measures: letters 6 pixels
// wide (7 in bold), blanks 3, lines 11 high.
#include "ui/widgets/data/VxLinkLabelParser.h"
#include "ui/widgets/data/VxLinkLabelRenderer.h"

#include "tests/support/QStringPrinter.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace tolvane::LinkLabel {
namespace {

// Stands between the renderer and real fonts: widths follow from the letters alone, and each piece
// of text is logged with its position. Expected layouts can therefore be worked out by hand and do
// not depend on installed fonts.
class TFixedCanvas : public ITextCanvas
{
public:
    // The style and colour stay in force until the next call; the style decides the widths
    // measured and the colour is logged with the text drawn.
    void SetFont(TFontStyles styles, TColor color) override
    {
        FBold = styles.testFlag(fsBold);
        FColor = color;
    }
    int TextWidth(const QString &text) override
    {
        int width = 0;
        for (const QChar c : text)
            width += c == u' ' ? 3 : FBold ? 7 : 6;
        return width;
    }
    int TextHeight(const QString &) override { return 11; }
    void TextOut(int x, int y, const QString &text) override
    {
        // Both lists grow together, so Colors[i] is the colour of Drawn[i].
        Drawn << QStringLiteral("%1,%2:%3").arg(x).arg(y).arg(text);
        Colors.push_back(FColor);
    }
    QStringList Drawn;
    std::vector<TColor> Colors;

private:
    bool FBold = false;
    TColor FColor = clBlack;
};

std::unique_ptr<TNodeTree> Parse(const QString &markup)
{
    // The node counters are shared by all trees, so they are reset to make numbering start at 0
    // for each parse.
    TLinkNode::ResetCount();
    TDynamicNode::ResetCount();
    return TDefaultParser().Parse(markup);
}

TEST(VxLinkLabelLayout, WrapsAtBlanksAndKeepsWordsWhole)
{
    // The drawn column lists the pieces as "x,y:text" joined by bars. With right at 30, "aa bb"
    // takes 12 + 3 + 12 = 27 pixels and "cc" would run from 30 to 42, so it wraps. A paragraph tag
    // moves down two lines, from 11 to 33, which makes the height 33 + 11 = 44.
    const struct
    {
        const char *markup;
        int right;
        const char *drawn;
        int textHeight;
    } cases[] = {
        {"aa bb cc", 30, "0,0:aa bb|0,11:cc", 22},
        {"aa bb cc", 200, "0,0:aa bb cc", 11},
        // A word wider than the line stays unbroken on the first line.
        {"abcdefghij", 30, "0,0:abcdefghij", 11},
        {"abcdefghij kl", 30, "0,0:abcdefghij|0,11:kl", 22},
        // A word split by style tags wraps as one word.
        {"xx a<b>b</b>c", 30, "0,0:xx|0,11:a|6,11:b|13,11:c", 22},
        {"xx a<b>b</b>c", 40, "0,0:xx a|21,0:b|28,0:c", 11},
        {"a<br>b<p>c", 200, "0,0:a|0,11:b|0,33:c", 44},
        // The blank at the end of a line is not drawn but counts for the next word's room.
        {"aaaa bbbb ", 52, "0,0:aaaa bbbb ", 11},
        {"aaaa bbbb ", 51, "0,0:aaaa|0,11:bbbb ", 22},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.markup);
        SCOPED_TRACE(c.right);
        const auto tree = Parse(QString::fromUtf8(c.markup));
        TFixedCanvas canvas;
        TDefaultRenderer renderer;
        // Built from two corner points, the rectangle has exactly c.right as its right edge; a
        // width would put it one lower. The last two cases depend on that: "aaaa bbbb" measures
        // 51, which fits before 52 but not before 51.
        renderer.RenderTree(canvas, QRect(QPoint(0, 0), QPoint(c.right, 100)), *tree);
        EXPECT_EQ(canvas.Drawn.join(u'|'), QString::fromUtf8(c.drawn));
        EXPECT_EQ(renderer.GetTextHeight(), c.textHeight);
    }
}

TEST(VxLinkLabelLayout, LinkRectanglesAndHitTest)
{
    const auto tree = Parse(QStringLiteral("go <link=x>here now</link> end"));
    TFixedCanvas canvas;
    TDefaultRenderer renderer;
    renderer.RenderTree(canvas, QRect(QPoint(0, 0), QPoint(40, 100)), *tree);
    // "go " fills 15 pixels; "here " fits, "now" wraps; the link's first rectangle spans "here ".
    EXPECT_EQ(canvas.Drawn.join(u'|'), QStringLiteral("0,0:go |15,0:here|0,11:now|18,11: end"));
    const TRectList &links = tree->Root().LinkRects();
    ASSERT_EQ(links.Count(), 2);
    EXPECT_EQ(links.Items(0), QRect(QPoint(15, 0), QPoint(42, 11)));
    EXPECT_EQ(links.Items(1), QRect(QPoint(0, 11), QPoint(18, 22)));

    // The edges of a link rectangle count as inside: (42, 11) is the far corner of the first one
    // and hits, while (43, 5) and (14, 5) are one pixel outside on either side.
    const struct
    {
        QPoint point;
        bool onLink;
    } cases[] = {{{15, 0}, true},   {{42, 11}, true}, {{14, 5}, false}, {{43, 5}, false},
                 {{18, 15}, true},  {{19, 15}, false}, {{0, 23}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.point.x());
        SCOPED_TRACE(c.point.y());
        auto *link = dynamic_cast<TLinkNode *>(
            tree->GetNodeAtPointOfClass(c.point, TNodeClass::Of<TLinkNode>()));
        EXPECT_EQ(link != nullptr, c.onLink);
        if (link) {
            EXPECT_EQ(link->Param(), QStringLiteral("x"));
        }
    }
}

TEST(VxLinkLabelLayout, LinksTakeTheColourOfTheirState)
{
    const struct
    {
        TLinkState state;
        TColor color;
    } cases[] = {{lsNormal, clBlue}, {lsHot, clPurple}, {lsClicked, clRed}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        const auto tree = Parse(QStringLiteral("a <link=x>b</link> <color=clGreen>c</color>"));
        auto *link = static_cast<TLinkNode *>(tree->Root().GetFirstNodeOfClass(
            TNodeClass::Of<TLinkNode>()));
        // The state is set before rendering because the colour is picked while the link is drawn.
        link->SetState(c.state);
        TFixedCanvas canvas;
        TDefaultRenderer renderer;
        renderer.RenderTree(canvas, QRect(0, 0, 200, 100), *tree);
        // Four pieces are drawn: "a ", the link, the blank between the two areas and "c". The link
        // is therefore at index 1 and the coloured area at index 3.
        ASSERT_EQ(canvas.Colors.size(), 4u);
        EXPECT_EQ(canvas.Colors[0], clWindowText);
        EXPECT_EQ(canvas.Colors[1], c.color);
        EXPECT_EQ(canvas.Colors[3], clGreen);
        EXPECT_EQ(link->AreaStyles(), TFontStyles(fsUnderline));

        // Re-rendering the link alone draws it where it was, in its state's colour.
        TFixedCanvas again;
        // The link's place comes from the full rendering above, which has to happen first: "a "
        // measures 6 + 3, hence x = 9.
        renderer.RenderNode(again, QRect(0, 0, 200, 100), *link);
        EXPECT_EQ(again.Drawn.join(u'|'), QStringLiteral("9,0:b"));
        EXPECT_EQ(again.Colors.at(0), c.color);
    }
}

TEST(VxLinkLabelLayout, WordEnumeratorSplitsAfterBlanks)
{
    // A word keeps the blank that follows it, and each further blank is a word of its own, so two
    // leading blanks give two one-blank words. An empty text has no words.
    const struct
    {
        const char *text, *words;
    } cases[] = {{"ab cd ", "ab |cd "}, {"  x", " | |x"}, {"", ""}, {"one", "one"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TWordEnumerator words(QString::fromUtf8(c.text));
        QStringList taken;
        while (words.HasNext())
            taken << words.PopNext();
        EXPECT_EQ(taken.join(u'|'), QString::fromUtf8(c.words));
        // Count is the total and does not shrink as words are taken.
        EXPECT_EQ(words.Count(), taken.size());
        try {
            words.PopNext();
            ADD_FAILURE() << "no error past the end";
        } catch (const ETextHandlerError &error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("TWordEnumerator.GetNext: No more words to return"));
        }
    }
}

} // namespace
} // namespace tolvane::LinkLabel
