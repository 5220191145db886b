/*
 * Keeps a label's parsed markup as an owned tree and answers questions about it: what kind a node
 * is, what text lies below an area and which area covers a point. Searches by class gather raw
 * node pointers when an enumerator is made, so the tree must not change while one is in use. Hit
 * tests rest on the rectangles recorded in the string nodes and find nothing before these exist.
 * The root can keep its own copy of the link rectangles, which has to be collected again after a
 * new layout.
 */
#include "ui/widgets/data/VxLinkLabelTree.h"

namespace tolvane::LinkLabel {

namespace {

struct TNodeTypeOfClass
{
    const std::type_info &Class;
    TNodeType Type;
};

const TNodeTypeOfClass NodeTypes[] = {
    {typeid(TNode), ntNode},
    {typeid(TParentNode), ntParentNode},
    {typeid(TAreaNode), ntAreaNode},
    {typeid(TStyleNode), ntStyleNode},
    {typeid(TColorNode), ntColorNode},
    {typeid(TLinkNode), ntLinkNode},
    {typeid(TDynamicNode), ntDynamicNode},
    {typeid(TRootNode), ntRootNode},
    {typeid(TStringNode), ntStringNode},
    {typeid(TActionNode), ntActionNode},
    {typeid(TUnknownNode), ntUnknownNode},
};

TAreaNode *AsArea(TNode *node)
{
    return dynamic_cast<TAreaNode *>(node);
}

} // namespace

// Compares the object's exact class with the table, so the order of the rows does not matter. A
// derived class without a row of its own raises, even if its base class is listed.
TNodeType TNode::GetNodeType() const
{
    for (const TNodeTypeOfClass &entry : NodeTypes)
        if (entry.Class == typeid(*this))
            return entry.Type;
    throw ENodeError(QStringLiteral("TNode.GetNodeType: Unknown class"));
}

TParentNode::~TParentNode()
{
    DestroyChildren();
}

TNode *TParentNode::AddChild(std::unique_ptr<TNode> node, TRootNode *root)
{
    node->FParent = this;
    // A subtree moved here from another tree must not keep pointing at that tree's root.
    std::vector<TNode *> pending{node.get()};
    // An explicit stack visits the whole subtree, so a deep tree costs no recursion here.
    while (!pending.empty()) {
        TNode *next = pending.back();
        pending.pop_back();
        next->FRootNode = root;
        if (const auto *parent = dynamic_cast<const TParentNode *>(next))
            for (const auto &child : parent->FChildren)
                pending.push_back(child.get());
    }
    // The list owns the node from here on. Nodes live on the heap, so the returned pointer stays
    // valid when the vector grows.
    FChildren.push_back(std::move(node));
    return FChildren.back().get();
}

void TParentNode::DestroyChildren()
{
    while (!FChildren.empty())
        FChildren.pop_back();
}

TNodeList TParentNode::ExtractChildren()
{
    TNodeList children = std::move(FChildren);
    // A moved-from vector has no promised content, so it is emptied before this parent is used
    // again.
    FChildren.clear();
    // Only the parent link is cut; the root pointer stays as it was until AddChild sets a new one.
    for (const auto &child : children)
        child->FParent = nullptr;
    return children;
}

// The node itself is not tested; null means that nothing below it matches.
TNode *TParentNode::GetFirstNodeOfClass(const TNodeClass &nodeClass) const
{
    for (const auto &child : FChildren) {
        if (nodeClass.Matches(*child))
            return child.get();
        if (const auto *parent = dynamic_cast<const TParentNode *>(child.get()))
            if (TNode *found = parent->GetFirstNodeOfClass(nodeClass))
                return found;
    }
    return nullptr;
}

std::unique_ptr<INodeEnumerator> TParentNode::GetTopLevelNodeEnumerator(const TNodeClass &nodeClass)
{
    return std::make_unique<TTopLevelNodeEnumerator>(*this, nodeClass);
}

QString TAreaNode::CollectText()
{
    QString text;
    // String nodes have no children, so a top-level search misses none of them, and the class
    // filter is what permits the static cast below.
    const auto nodes = GetTopLevelNodeEnumerator(TNodeClass::Of<TStringNode>());
    while (nodes->HasNext())
        text += static_cast<TStringNode *>(nodes->GetNext())->Text();
    return text;
}

// Copies the rectangles into a list of the enumerator's own, so its answers stay the same if the
// nodes' rectangles are cleared or added to meanwhile.
std::unique_ptr<IRectEnumerator> TAreaNode::GetRectEnumerator()
{
    TRectList rects;
    const auto nodes = GetTopLevelNodeEnumerator(TNodeClass::Of<TStringNode>());
    while (nodes->HasNext()) {
        const TRectList &drawn = static_cast<TStringNode *>(nodes->GetNext())->Rects();
        for (int i = 0; i < drawn.Count(); ++i)
            rects.AddRect(drawn.Items(i));
    }
    return std::make_unique<TRectEnumerator>(std::move(rects));
}

// An area whose strings have no rectangles holds no point.
bool TAreaNode::IsPointInNode(const QPoint &point)
{
    const auto rects = GetRectEnumerator();
    while (rects->HasNext())
        if (TGraphicTools::IsPointInRect(rects->GetNext(), point))
            return true;
    return false;
}

bool TAreaNode::IsPointInNodeClass(const QPoint &point, const TNodeClass &nodeClass)
{
    const auto nodes = GetTopLevelNodeEnumerator(nodeClass);
    while (nodes->HasNext()) {
        // The class may also match nodes that are not areas; the cast gives null for these and
        // they are skipped.
        TAreaNode *area = AsArea(nodes->GetNext());
        if (area && area->IsPointInNode(point))
            return true;
    }
    return false;
}

// Goes down one level per call. Looking for a link in a bold area that contains one, the bold area
// holds the point but does not match, so it is remembered and the search repeats among its
// children. A matching sibling further on still wins over it. The node the call starts from is not
// tested.
TAreaNode *TAreaNode::GetNodeAtPointOfClass(const QPoint &point, const TNodeClass &nodeClass)
{
    TAreaNode *lastHolding = nullptr;
    for (int i = 0; i < ChildCount(); ++i) {
        TAreaNode *area = AsArea(Child(i));
        if (!area || !area->IsPointInNode(point))
            continue;
        if (nodeClass.Matches(*area))
            return area;
        lastHolding = area;
    }
    return lastHolding ? lastHolding->GetNodeAtPointOfClass(point, nodeClass) : nullptr;
}

int TLinkNode::FCount = 0;

// The counter is shared by all link nodes, so numbers follow the order of creation: after a reset
// the next links get 0, 1, 2.
TLinkNode::TLinkNode(QString param) : FNumber(FCount++), FParam(std::move(param)) {}

void TLinkNode::ResetCount()
{
    FCount = 0;
}

// The answer depends on the state alone; a colour given through SetColor does not change what a
// link reports.
TColor TLinkNode::AreaColor() const
{
    switch (FState) {
    case lsClicked:
        return clLinkClicked;
    case lsHot:
        return clLinkHot;
    case lsNormal:
        break;
    }
    return clLinkNormal;
}

int TDynamicNode::FCount = 0;

TDynamicNode::TDynamicNode() : FNumber(FCount++) {}

void TDynamicNode::ResetCount()
{
    FCount = 0;
}

void TRootNode::RetrieveRectsOfTLinkNodeChildren()
{
    // Emptied first, so that a repeated call does not add the same rectangles twice.
    FRectArray.Clear();
    const auto links = GetTopLevelNodeEnumerator(TNodeClass::Of<TLinkNode>());
    while (links->HasNext()) {
        const auto rects = static_cast<TLinkNode *>(links->GetNext())->GetRectEnumerator();
        while (rects->HasNext())
            FRectArray.AddRect(rects->GetNext());
    }
}

bool TRootNode::IsPointInNodeClass(const QPoint &point, const TNodeClass &nodeClass)
{
    // The short way needs exactly the link class and at least one collected rectangle; its answer
    // is then final, without a walk through the tree. With an empty list the general search runs.
    if (nodeClass == TNodeClass::Of<TLinkNode>() && FRectArray.Count() > 0) {
        for (int i = 0; i < FRectArray.Count(); ++i)
            if (TGraphicTools::IsPointInRect(FRectArray.Items(i), point))
                return true;
        return false;
    }
    return TAreaNode::IsPointInNodeClass(point, nodeClass);
}

TStringNode::TStringNode(QString text) : FText(std::move(text))
{
    // The text "&lt;b&gt;" is kept as "<b>". Neither replacement contains the text it replaces, as
    // Replace demands.
    TStringTools::Replace(QStringLiteral("&lt;"), QStringLiteral("<"), FText);
    TStringTools::Replace(QStringLiteral("&gt;"), QStringLiteral(">"), FText);
}

const TWordInfo &TStringNode::GetWordInfo(int index) const
{
    if (index < 0 || index >= WordInfoCount())
        throw ENodeError(QStringLiteral("TStringNode.GetWordInfo: Index out of bounds"));
    return FWordInfoArray[static_cast<size_t>(index)];
}

void TStringNode::ClearWordInfo()
{
    FWordInfoArray.clear();
    // The flag describes the measures just dropped, so both have to go together.
    FFirstWordWidthRetrieved = false;
}

TTopLevelNodeEnumerator::TTopLevelNodeEnumerator(const TParentNode &root,
                                                 const TNodeClass &nodeClass)
{
    Collect(root, nodeClass);
}

void TTopLevelNodeEnumerator::Collect(const TParentNode &parent, const TNodeClass &nodeClass)
{
    for (int i = 0; i < parent.ChildCount(); ++i) {
        TNode *child = parent.Child(i);
        // A matching node ends the descent on its branch: with one link inside another, only the
        // outer one is collected.
        if (nodeClass.Matches(*child))
            FNodes.push_back(child);
        else if (const auto *below = dynamic_cast<const TParentNode *>(child))
            Collect(*below, nodeClass);
    }
}

TNode *TTopLevelNodeEnumerator::GetNext()
{
    if (!HasNext())
        throw ENodeError(QStringLiteral("No more nodes to return"));
    return FNodes[FIndex++];
}

bool TTopLevelNodeEnumerator::HasNext() const
{
    return FIndex < FNodes.size();
}

QRect TRectEnumerator::GetNext()
{
    if (!HasNext())
        throw ENodeError(QStringLiteral("No more records to return"));
    return FRects.Items(FIndex++);
}

bool TRectEnumerator::HasNext() const
{
    return FIndex < FRects.Count();
}

TNodeTree::TNodeTree() : FRoot(std::make_unique<TRootNode>())
{
    // Replaces the black that every area starts with.
    FRoot->SetColor(clWindowText);
}

std::unique_ptr<INodeEnumerator> TNodeTree::GetTopLevelNodeEnumerator(const TNodeClass &nodeClass)
{
    return FRoot->GetTopLevelNodeEnumerator(nodeClass);
}

bool TNodeTree::IsPointInNodeClass(const QPoint &point, const TNodeClass &nodeClass)
{
    return FRoot->IsPointInNodeClass(point, nodeClass);
}

TAreaNode *TNodeTree::GetNodeAtPointOfClass(const QPoint &point, const TNodeClass &nodeClass)
{
    return FRoot->GetNodeAtPointOfClass(point, nodeClass);
}

void TNodeTree::Clear()
{
    // The root object itself stays, so references from Root() remain valid, while pointers to the
    // nodes below it do not.
    FRoot->DestroyChildren();
}

} // namespace tolvane::LinkLabel
