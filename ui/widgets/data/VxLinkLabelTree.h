#pragma once
// The node tree a link label's markup turns into: text runs, style, colour and link areas,
// breaks, dynamic areas the application fills, and tags the label does not know. The layout
// records where each text run was drawn, so the tree also answers which area lies under a point.
#include "ui/base/data/UColors.h"
#include "ui/widgets/data/VxLinkLabelTools.h"

#include "platform/UObject.h"

#include <QFlags>
#include <QPoint>
#include <QString>

#include <memory>
#include <typeinfo>
#include <vector>

namespace tolvane::LinkLabel {

class ENodeError : public EVxLibException
{
public:
    using EVxLibException::EVxLibException;
};

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)

enum TNodeType {
    ntNode,
    ntParentNode,
    ntAreaNode,
    ntStyleNode,
    ntColorNode,
    ntLinkNode,
    ntDynamicNode,
    ntRootNode,
    ntStringNode,
    ntActionNode,
    ntUnknownNode
};

enum TLinkState { lsNormal, lsClicked, lsHot };
enum TActionType { atLineBreak, atParagraphBreak };

// The colours a link reports by state; the renderer puts the label's link colours in their place.
constexpr TColor clLinkNormal = static_cast<TColor>(0x80000400u);
constexpr TColor clLinkClicked = static_cast<TColor>(0x80000401u);
constexpr TColor clLinkHot = static_cast<TColor>(0x80000402u);

class TNode;
class TParentNode;
class TRootNode;

// A node class as an argument: it matches nodes of that class and of classes derived from it.
class TNodeClass
{
public:
    template <class T> static TNodeClass Of()
    {
        return TNodeClass(typeid(T),
                          [](const TNode &node) { return dynamic_cast<const T *>(&node) != nullptr; });
    }
    bool Matches(const TNode &node) const { return FMatches(node); }
    bool operator==(const TNodeClass &other) const { return *FType == *other.FType; }

private:
    TNodeClass(const std::type_info &type, bool (*matches)(const TNode &))
        : FType(&type), FMatches(matches)
    {
    }
    const std::type_info *FType;
    bool (*FMatches)(const TNode &);
};

class INodeEnumerator
{
public:
    virtual ~INodeEnumerator() = default;
    virtual TNode *GetNext() = 0;
    virtual bool HasNext() const = 0;
    virtual void Reset() = 0;
};

class IRectEnumerator
{
public:
    virtual ~IRectEnumerator() = default;
    virtual QRect GetNext() = 0;
    virtual bool HasNext() const = 0;
    virtual void Reset() = 0;
};

class TNode : public TObject
{
public:
    TNode() = default;
    TNode(const TNode &) = delete;
    TNode &operator=(const TNode &) = delete;

    // The type of the exact class; classes of other units have none.
    TNodeType GetNodeType() const;
    TParentNode *Parent() const { return FParent; }
    TRootNode *RootNode() const { return FRootNode; }

private:
    friend class TParentNode;
    TParentNode *FParent = nullptr;
    TRootNode *FRootNode = nullptr;
};

using TNodeList = std::vector<std::unique_ptr<TNode>>;

class TParentNode : public TNode
{
public:
    ~TParentNode() override;

    // Appends the node; it and everything below it get this node as parent chain and the root.
    TNode *AddChild(std::unique_ptr<TNode> node, TRootNode *root);
    // Frees the children, the last first.
    void DestroyChildren();
    // Hands the children over to the caller, who owns them from now on.
    TNodeList ExtractChildren();
    int ChildCount() const { return static_cast<int>(FChildren.size()); }
    TNode *Child(int index) const { return FChildren.at(static_cast<size_t>(index)).get(); }
    // The first node below this one of the class, depth first in document order.
    TNode *GetFirstNodeOfClass(const TNodeClass &nodeClass) const;
    std::unique_ptr<INodeEnumerator> GetTopLevelNodeEnumerator(const TNodeClass &nodeClass);

private:
    TNodeList FChildren;
};

// A stretch of the text with its own look.
class TAreaNode : public TParentNode
{
public:
    virtual TFontStyles AreaStyles() const { return FStyles; }
    virtual TColor AreaColor() const { return FColor; }
    void SetStyles(TFontStyles styles) { FStyles = styles; }
    void SetColor(TColor color) { FColor = color; }
    // Where the area's first text was laid out.
    QPoint StartingPoint() const { return FStartingPoint; }
    void SetStartingPoint(const QPoint &point) { FStartingPoint = point; }

    // The texts of the string nodes below, joined.
    QString CollectText();
    // The rectangles where the string nodes below were drawn, in document order.
    std::unique_ptr<IRectEnumerator> GetRectEnumerator();
    bool IsPointInNode(const QPoint &point);
    // Some area node of the class below this one (not inside another of the class) holds the point.
    virtual bool IsPointInNodeClass(const QPoint &point, const TNodeClass &nodeClass);
    // Of the area nodes directly below, the first holding the point that is of the class; else
    // the answer of the last one holding the point; else none.
    TAreaNode *GetNodeAtPointOfClass(const QPoint &point, const TNodeClass &nodeClass);

private:
    QPoint FStartingPoint;
    TFontStyles FStyles;
    TColor FColor = clBlack;
};

class TStyleNode : public TAreaNode
{
public:
    explicit TStyleNode(TFontStyle style) : FStyle(style) {}
    TFontStyle Style() const { return FStyle; }

private:
    TFontStyle FStyle;
};

class TColorNode : public TAreaNode
{
public:
    explicit TColorNode(TColor color) : FColor(color) {}
    // The colour the area gives its content (AreaColor is the one it was last drawn in).
    TColor Color() const { return FColor; }

private:
    TColor FColor;
};

class TLinkNode : public TAreaNode
{
public:
    // Takes the next link number.
    explicit TLinkNode(QString param);
    // Numbers start at 0 again; done before a caption is parsed.
    static void ResetCount();

    TColor AreaColor() const override;
    TLinkState State() const { return FState; }
    void SetState(TLinkState state) { FState = state; }
    int Number() const { return FNumber; }
    const QString &Param() const { return FParam; }

private:
    static int FCount;
    TLinkState FState = lsNormal;
    int FNumber;
    QString FParam;
};

// An area whose content the application supplies while the markup is parsed.
class TDynamicNode : public TAreaNode
{
public:
    // Takes the next dynamic-area number.
    TDynamicNode();
    static void ResetCount();
    int Number() const { return FNumber; }

private:
    static int FCount;
    int FNumber;
};

class TRootNode : public TAreaNode
{
public:
    // Collects the rectangles of the link areas below, for the link hit test.
    void RetrieveRectsOfTLinkNodeChildren();
    const TRectList &LinkRects() const { return FRectArray; }
    // For the link class, tests the collected link rectangles when there are any.
    bool IsPointInNodeClass(const QPoint &point, const TNodeClass &nodeClass) override;

private:
    TRectList FRectArray;
};

// Measures of one word of a text run, kept by the layout.
struct TWordInfo
{
    int Width = 0;
    bool LastWordEndsWithSpace = false;
    int SpaceWidth = 0;
};

class TStringNode : public TNode
{
public:
    // "&lt;" and "&gt;" in the text become "<" and ">".
    explicit TStringNode(QString text);
    const QString &Text() const { return FText; }

    const TRectList &Rects() const { return FRectArray; }
    void AddRect(const QRect &rect) { FRectArray.AddRect(rect); }
    void ClearRects() { FRectArray.Clear(); }

    int WordInfoCount() const { return static_cast<int>(FWordInfoArray.size()); }
    const TWordInfo &GetWordInfo(int index) const;
    void AddWordInfo(const TWordInfo &info) { FWordInfoArray.push_back(info); }
    // Forgets the measures, after a font change.
    void ClearWordInfo();
    // The first word's width was counted with the text before it.
    bool FirstWordWidthRetrieved() const { return FFirstWordWidthRetrieved; }
    void SetFirstWordWidthRetrieved(bool value) { FFirstWordWidthRetrieved = value; }

private:
    QString FText;
    TRectList FRectArray;
    std::vector<TWordInfo> FWordInfoArray;
    bool FFirstWordWidthRetrieved = false;
};

class TActionNode : public TNode
{
public:
    explicit TActionNode(TActionType action) : FAction(action) {}
    TActionType Action() const { return FAction; }

private:
    TActionType FAction;
};

// A tag the label does not know; it draws nothing.
class TUnknownNode : public TNode
{
public:
    explicit TUnknownNode(QString tag) : FTag(std::move(tag)) {}
    const QString &Tag() const { return FTag; }

private:
    QString FTag;
};

// Nodes below a parent that are of a class, in document order, without those inside another
// collected node; collected when the enumerator is made.
class TTopLevelNodeEnumerator : public INodeEnumerator
{
public:
    TTopLevelNodeEnumerator(const TParentNode &root, const TNodeClass &nodeClass);
    TNode *GetNext() override;
    bool HasNext() const override;
    void Reset() override { FIndex = 0; }

private:
    void Collect(const TParentNode &parent, const TNodeClass &nodeClass);
    std::vector<TNode *> FNodes;
    size_t FIndex = 0;
};

class TRectEnumerator : public IRectEnumerator
{
public:
    explicit TRectEnumerator(TRectList rects) : FRects(std::move(rects)) {}
    QRect GetNext() override;
    bool HasNext() const override;
    void Reset() override { FIndex = 0; }

private:
    TRectList FRects;
    int FIndex = 0;
};

class TNodeTree : public TObject
{
public:
    // The root has no styles and the window-text colour.
    TNodeTree();
    TRootNode &Root() const { return *FRoot; }

    std::unique_ptr<INodeEnumerator> GetTopLevelNodeEnumerator(const TNodeClass &nodeClass);
    bool IsPointInNodeClass(const QPoint &point, const TNodeClass &nodeClass);
    TAreaNode *GetNodeAtPointOfClass(const QPoint &point, const TNodeClass &nodeClass);
    // Frees the root's children.
    void Clear();

private:
    std::unique_ptr<TRootNode> FRoot;
};

} // namespace tolvane::LinkLabel

Q_DECLARE_OPERATORS_FOR_FLAGS(tolvane::LinkLabel::TFontStyles)
