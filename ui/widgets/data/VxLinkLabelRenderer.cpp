/*
 * Walks the node tree and sends its strings and breaks to a text handler that places and draws
 * them. RenderTree sets the root's origin, renders, and only then gathers the link rectangles,
 * because drawing is what gives the strings theirs. RenderNode can also draw a single area, from
 * its stored starting point, styles and colour. The handler lives for one RenderNode call, and
 * FTextHandler points to it just that long.
 */
#include "ui/widgets/data/VxLinkLabelRenderer.h"

namespace tolvane::LinkLabel {

void TDefaultRenderer::RenderTree(ITextCanvas &canvas, const QRect &rect, TNodeTree &tree)
{
    tree.Root().SetStartingPoint(rect.topLeft());
    RenderNode(canvas, rect, tree.Root());
    tree.Root().RetrieveRectsOfTLinkNodeChildren();
}

void TDefaultRenderer::RenderNode(ITextCanvas &canvas, const QRect &rect, TAreaNode &node)
{
    // A node that has no root node is taken to be the root itself; the cast is valid only for a
    // TRootNode.
    TRootNode &root = node.RootNode() ? *node.RootNode() : static_cast<TRootNode &>(node);
    // Positions are relative to the root, which itself starts at its own origin.
    const QPoint start = &root == &node ? QPoint() : node.StartingPoint();
    TTextHandler handler(canvas, rect, root, start);
    FTextHandler = &handler;
    try {
        RenderArea(node, node.AreaStyles(), node.AreaColor());
        // Strings can still wait in the buffer for a blank or a break, so the rest is drawn before
        // the height is read.
        handler.EmptyBuffer();
    } catch (...) {
        FTextHandler = nullptr;
        throw;
    }
    FTextHandler = nullptr;
    FTextHeight = handler.GetTextHeight();
}

void TDefaultRenderer::StartingPosUpdated(TAreaNode &node, const QPoint &position)
{
    node.SetStartingPoint(position);
}

void TDefaultRenderer::RenderArea(TAreaNode &node, TFontStyles styles, TColor color)
{
    // While the position is not settled, the area's start arrives later through
    // StartingPosUpdated, when its first string is laid out.
    if (FTextHandler->IsPosCurrent())
        node.SetStartingPoint(FTextHandler->Position());
    else
        FTextHandler->AddStartingPosObserver(*this, node);
    const TColor mapped = MapLinkColor(color);
    node.SetStyles(styles);
    node.SetColor(mapped);
    for (int i = 0; i < node.ChildCount(); ++i) {
        TNode *child = node.Child(i);
        TFontStyles childStyles = styles;
        TColor childColor = mapped;
        if (auto *style = dynamic_cast<TStyleNode *>(child)) {
            // Styles add up on the way down, so a link inside bold text is drawn bold plus the
            // link style.
            childStyles |= style->Style();
        } else if (auto *colorNode = dynamic_cast<TColorNode *>(child)) {
            childColor = colorNode->Color();
        } else if (auto *link = dynamic_cast<TLinkNode *>(child)) {
            childStyles |= FLinkStyle;
            // The state's colour, so that a repaint keeps a hot or clicked link as it is.
            childColor = MapLinkColor(link->AreaColor());
        } else if (auto *text = dynamic_cast<TStringNode *>(child)) {
            FTextHandler->TextOut(*text, childStyles, childColor);
        } else if (auto *action = dynamic_cast<TActionNode *>(child)) {
            if (action->Action() == atLineBreak)
                FTextHandler->DoLineBreak();
            else
                FTextHandler->DoParagraphBreak();
        }
        if (auto *area = dynamic_cast<TAreaNode *>(child))
            RenderArea(*area, childStyles, childColor);
    }
}

TColor TDefaultRenderer::MapLinkColor(TColor color) const
{
    switch (color) {
    case clLinkNormal:
        return FLinkColor;
    case clLinkClicked:
        return FLinkColorClicked;
    case clLinkHot:
        return FLinkColorHot;
    default:
        return color;
    }
}

} // namespace tolvane::LinkLabel
