/*
 * Turns a link-label tree into a short string, so that a test can compare a whole tree with one
 * literal. DumpLinkLabelNode writes one node by its type and hands nodes with content to
 * DumpLinkLabelChildren, which calls it again for each child and joins the results with blanks.
 */
#pragma once
// A link-label node tree on one line, for comparing trees in tables of cases:
// 'text'  B[..] I[..] U[..]  Color(hex)[..]  Link<number>(param)[..]  Dyn<number>[..]  <br> <p>
// ?tag. The root shows only its children.
#include "ui/widgets/data/VxLinkLabelTree.h"

#include <QStringList>

namespace tolvane::test {

// The two functions call each other, so this one is declared ahead of its definition.
inline QString DumpLinkLabelNode(const LinkLabel::TNode &node);

inline QString DumpLinkLabelChildren(const LinkLabel::TParentNode &parent)
{
    QStringList parts;
    for (int i = 0; i < parent.ChildCount(); ++i)
        parts << DumpLinkLabelNode(*parent.Child(i));
    return parts.join(u' ');
}

inline QString DumpLinkLabelNode(const LinkLabel::TNode &node)
{
    using namespace LinkLabel;
    // The cast is unchecked: use this just for node types whose class derives from TParentNode.
    const auto inside = [](const TNode &area) {
        return u'[' + DumpLinkLabelChildren(static_cast<const TParentNode &>(area)) + u']';
    };
    switch (node.GetNodeType()) {
    case ntStringNode:
        return u'\'' + static_cast<const TStringNode &>(node).Text() + u'\'';
    case ntStyleNode: {
        const TFontStyle style = static_cast<const TStyleNode &>(node).Style();
        // A style other than bold or italic is written as U.
        return QString(style == fsBold ? u'B' : style == fsItalic ? u'I' : u'U') + inside(node);
    }
    case ntColorNode:
        // The cast to uint keeps a colour with its top bit set from printing a minus sign; padding
        // gives eight digits, so 0xFF becomes Color(000000FF).
        return QStringLiteral("Color(%1)")
                   .arg(QString::number(uint(static_cast<const TColorNode &>(node).Color()), 16)
                            .rightJustified(8, u'0')
                            .toUpper())
               + inside(node);
    case ntLinkNode: {
        const auto &link = static_cast<const TLinkNode &>(node);
        return QStringLiteral("Link%1(%2)").arg(link.Number()).arg(link.Param()) + inside(node);
    }
    case ntDynamicNode:
        return QStringLiteral("Dyn%1").arg(static_cast<const TDynamicNode &>(node).Number())
               + inside(node);
    case ntActionNode:
        return static_cast<const TActionNode &>(node).Action() == atLineBreak
                   ? QStringLiteral("<br>")
                   : QStringLiteral("<p>");
    case ntUnknownNode:
        return u'?' + static_cast<const TUnknownNode &>(node).Tag();
    case ntRootNode:
        return DumpLinkLabelChildren(static_cast<const TParentNode &>(node));
    // An unexpected type shows as its number, which makes the comparison fail readably.
    default:
        return QStringLiteral("<%1>").arg(int(node.GetNodeType()));
    }
}

} // namespace tolvane::test
