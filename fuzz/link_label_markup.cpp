// Feeds bytes, as a link label's caption, through the markup parser: once as one text, once as
// the lines of a list, with a dynamic-area handler that supplies a tail of the same bytes. Then
// lays out every text run on a grid, so the tree's hit tests and enumerators walk it. Besides
// crashes and hangs it checks that every node points at its parent and at the tree's root.
#include "ui/widgets/data/VxLinkLabelParser.h"

#include "platform/UException.h"
#include "platform/UStringList.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tolvane;
using namespace tolvane::LinkLabel;

namespace {

class TTailSources : public IDynamicNodeHandler
{
public:
    explicit TTailSources(const QString &text) : FText(text) {}
    // Only the first few areas get a source: each one parses its tail again.
    QString SupplyDynamicSource(TDynamicNode &node) override
    {
        if (node.Number() >= 4)
            return QString();
        return FText.mid(qsizetype(node.Number()) * 7 % (FText.size() + 1));
    }

private:
    const QString &FText;
};

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "link_label_markup: %s\n", what);
    std::abort();
}

// Checks the links of the nodes below the parent and gives each text run a rectangle.
void Walk(const TParentNode &parent, const TRootNode &root, int depth, int &runs)
{
    if (depth > 2 * TDefaultParser::MaxAreaDepth + 2)
        Fail("areas nest deeper than the parser allows");
    for (int i = 0; i < parent.ChildCount(); ++i) {
        TNode *child = parent.Child(i);
        if (child->Parent() != &parent)
            Fail("a node does not point at its parent");
        if (child->RootNode() != &root)
            Fail("a node does not point at the tree's root");
        child->GetNodeType();
        if (auto *text = dynamic_cast<TStringNode *>(child)) {
            const int x = runs % 8 * 10, y = runs / 8 % 8 * 10;
            text->AddRect(QRect(QPoint(x, y), QPoint(x + 9, y + 9)));
            ++runs;
        } else if (const auto *below = dynamic_cast<const TParentNode *>(child)) {
            Walk(*below, root, depth + 1, runs);
        }
    }
}

size_t Exercise(TNodeTree &tree)
{
    TRootNode &root = tree.Root();
    int runs = 0;
    Walk(root, root, 0, runs);
    size_t sum = size_t(root.CollectText().size()) + size_t(runs);
    const TNodeClass classes[] = {TNodeClass::Of<TLinkNode>(), TNodeClass::Of<TAreaNode>(),
                                  TNodeClass::Of<TStyleNode>()};
    for (const TNodeClass &nodeClass : classes) {
        const auto nodes = tree.GetTopLevelNodeEnumerator(nodeClass);
        while (nodes->HasNext())
            if (auto *area = dynamic_cast<TAreaNode *>(nodes->GetNext()))
                sum += size_t(area->CollectText().size());
        for (const QPoint point : {QPoint(5, 5), QPoint(45, 15), QPoint(79, 79)}) {
            sum += tree.IsPointInNodeClass(point, nodeClass) ? 1 : 0;
            sum += tree.GetNodeAtPointOfClass(point, nodeClass) ? 1 : 0;
        }
    }
    root.RetrieveRectsOfTLinkNodeChildren();
    sum += tree.IsPointInNodeClass(QPoint(15, 5), TNodeClass::Of<TLinkNode>()) ? 1 : 0;
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TStringList lines;
    lines.SetText(text);
    size_t sum = 0;
    for (const bool asLines : {false, true}) {
        TLinkNode::ResetCount();
        TDynamicNode::ResetCount();
        TTailSources sources(text);
        TDefaultParser parser;
        parser.SetDynamicNodeHandler(&sources);
        try {
            const auto tree = asLines ? parser.Parse(lines) : parser.Parse(text);
            sum += Exercise(*tree);
        } catch (const Exception &) {
            // a refused caption is fine; a crash, a hang or a broken tree is not
        }
    }
    return sum == size_t(-1) ? 1 : 0;
}
