/*
 * Cuts markup into strings and tags and builds the node tree from them by recursion. Parse drops
 * the line breaks, gives the text to a fresh enumerator and lets ParseNode fill the root;
 * ParseNode peeks for an end tag, pops other elements as nodes and calls itself for an area. A
 * dynamic area is filled on the way from markup the handler supplies, which a second parser reads.
 * The enumerator is member state, so a parser object can run only one parse at a time.
 */
#include "ui/widgets/data/VxLinkLabelParser.h"

#include "platform/UFormatSettings.h"
#include "platform/UStringList.h"
#include "ui/base/data/UColorNames.h"

#include <QLocale>

namespace tolvane::LinkLabel {

namespace {

// A colour name in any case or a number (decimal, or hexadecimal after "$" or "0x"); black for
// anything else, so a mistyped colour still shows its text.
TColor ColorFromText(const QString &text)
{
    int32_t value = clBlack;
    if (IdentToColor(text, value))
        return value;
    return TryStrToInt(text, value) ? value : clBlack;
}

QString TextAfterEquals(const QString &tag)
{
    // Cuts at the first "=", so "link=a=b" gives "a=b"; a tag without one gives an empty text.
    const qsizetype equals = tag.indexOf(u'=');
    return equals < 0 ? QString() : tag.mid(equals + 1);
}

// The node of a begin tag. Tags compare in upper case; those written with "=" match by their
// first characters and take what follows the "=" as parameter.
std::unique_ptr<TNode> MakeTagNode(const QString &tag)
{
    // Only this upper-case copy is compared; parameters and unknown tags are taken from the tag as
    // typed, so a link target keeps its case.
    const QString name = QLocale().toUpper(tag);
    if (name == u"B")
        return std::make_unique<TStyleNode>(fsBold);
    if (name == u"I")
        return std::make_unique<TStyleNode>(fsItalic);
    if (name == u"U")
        return std::make_unique<TStyleNode>(fsUnderline);
    if (name.startsWith(u"COLOR"))
        return std::make_unique<TColorNode>(ColorFromText(TextAfterEquals(tag)));
    if (name.startsWith(u"LINK"))
        return std::make_unique<TLinkNode>(TextAfterEquals(tag));
    if (name == u"BR")
        return std::make_unique<TActionNode>(atLineBreak);
    if (name == u"P")
        return std::make_unique<TActionNode>(atParagraphBreak);
    if (name == u"DYNAMIC")
        return std::make_unique<TDynamicNode>();
    return std::make_unique<TUnknownNode>(tag);
}

std::unique_ptr<TNode> MakeNode(const TElement &element)
{
    switch (element.Kind) {
    case ekString:
        return std::make_unique<TStringNode>(element.Text);
    case ekBeginTag:
        return MakeTagNode(element.Text);
    case ekEndTag:
        break;
    }
    // ParseNode leaves its loop at an end tag and pops it separately, so it asks for no node here.
    throw EParserError(QStringLiteral("TDefaultParser.ParseNode: Unsupported state"));
}

} // namespace

TElementEnumerator::TElementEnumerator(QString text) : FText(std::move(text)) {}

TElement TElementEnumerator::PeekNextElement()
{
    if (!FCachedElement)
        ReadNextElement();
    return *FCachedElement;
}

TElement TElementEnumerator::PopNextElement()
{
    // The peek fills FPosAfterCached, so it has to come before the position moves.
    TElement element = PeekNextElement();
    FPosInText = FPosAfterCached;
    FCachedElement.reset();
    return element;
}

bool TElementEnumerator::IsEndReached() const
{
    // Positions count from 1, so the end is one past the size; an empty text is at its end from
    // the start.
    return FPosInText > FText.size();
}

void TElementEnumerator::ReadNextElement()
{
    if (IsEndReached())
        throw EParserError(
            QStringLiteral("TElementEnumerator.GetNextElement: No more elements to return"));
    const qsizetype start = FPosInText - 1;
    TElement element;
    qsizetype textStart = start;
    // Tested before the single "<", which an end tag starts with too.
    if (FText.mid(start, 2) == u"</") {
        element.Kind = ekEndTag;
        textStart += 2;
    } else if (FText.at(start) == u'<') {
        element.Kind = ekBeginTag;
        textStart += 1;
    } else {
        element.Kind = ekString;
        const qsizetype next = FText.indexOf(u'<', start);
        const qsizetype end = next < 0 ? FText.size() : next;
        element.Text = FText.mid(start, end - start);
        FPosAfterCached = end + 1;
        FCachedElement = std::move(element);
        return;
    }
    const qsizetype close = FText.indexOf(u'>', textStart);
    if (close < 0) {
        // An unclosed tag runs to the end of the text, less its last character.
        element.Text = FText.mid(textStart);
        element.Text.chop(1);
        FPosAfterCached = FText.size() + 1;
    } else {
        element.Text = FText.mid(textStart, close - textStart);
        // One step leads past the ">" and one turns the offset into a position counted from 1. If
        // the ">" is the last of 4 characters, its offset is 3 and the next position is 5, which
        // IsEndReached takes as the end.
        FPosAfterCached = close + 2;
    }
    FCachedElement = std::move(element);
}

std::unique_ptr<TNodeTree> TDefaultParser::Parse(const QString &text)
{
    QString markup = text;
    TStringTools::RemoveCRLF(markup);
    FElements = std::make_unique<TElementEnumerator>(markup);
    auto tree = std::make_unique<TNodeTree>();
    ParseNode(tree->Root(), 0);
    FElements.reset();
    return tree;
}

std::unique_ptr<TNodeTree> TDefaultParser::Parse(const TStringList &lines)
{
    // Each line ends in the line break the markup drops.
    QString text;
    for (int i = 0; i < lines.Count(); ++i)
        text += lines[i] + QStringLiteral("\r\n");
    return Parse(text);
}

void TDefaultParser::AddSourceTreeToDynamicNode(TDynamicNode &node)
{
    if (!FHandler)
        return;
    const QString source = FHandler->SupplyDynamicSource(node);
    if (source.isEmpty())
        return;
    // A parser of its own without a handler: the supplied markup cannot ask for more.
    TDefaultParser parser;
    const std::unique_ptr<TNodeTree> tree = parser.Parse(source);
    // The children are moved out of the temporary tree, which is freed on return, and added with
    // the root of the receiving area.
    for (std::unique_ptr<TNode> &child : tree->Root().ExtractChildren())
        node.AddChild(std::move(child), node.RootNode());
}

void TDefaultParser::ParseNode(TParentNode &current, int depth)
{
    auto *currentRoot = dynamic_cast<TRootNode *>(&current);
    TRootNode *root = currentRoot ? currentRoot : current.RootNode();
    while (!FElements->IsEndReached() && FElements->PeekNextElement().Kind != ekEndTag) {
        const TElement element = FElements->PopNextElement();
        TNode *node = current.AddChild(MakeNode(element), root);
        // A dynamic area has no end tag, so the parse does not descend into it and what follows
        // stays in the current area.
        if (auto *dynamic = dynamic_cast<TDynamicNode *>(node)) {
            AddSourceTreeToDynamicNode(*dynamic);
        } else if (auto *area = dynamic_cast<TParentNode *>(node)) {
            // An area directly under the root is met at depth 0, so 200 nested areas pass and the
            // 201st throws; the tree built so far is then freed.
            if (depth >= MaxAreaDepth)
                throw EParserError(QStringLiteral("TDefaultParser.ParseNode: Areas nested deeper "
                                                  "than %1")
                                       .arg(MaxAreaDepth));
            ParseNode(*area, depth + 1);
        }
    }
    // Any end tag closes the innermost open area.
    if (!FElements->IsEndReached())
        FElements->PopNextElement();
}

} // namespace tolvane::LinkLabel
