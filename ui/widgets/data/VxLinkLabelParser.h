#pragma once
// Turns a link label's markup into a node tree. The markup is text with tags in angle brackets:
// <b>, <i>, <u>, <color=...>, <link=...> open areas that any end tag closes; <br>, <p> and
// <dynamic> stand alone, and other tags are kept as unknown nodes that draw nothing.
#include "ui/widgets/data/VxLinkLabelTree.h"

#include "platform/UException.h"

#include <QString>

#include <memory>
#include <optional>

namespace tolvane {
class TStringList;
}

namespace tolvane::LinkLabel {

class EParserError : public Exception
{
public:
    using Exception::Exception;
};

enum TElementKind { ekBeginTag, ekEndTag, ekString };

struct TElement
{
    TElementKind Kind = ekString;
    // A tag's text between "<" (or "</") and ">"; a string's characters.
    QString Text;
};

class IElementEnumerator
{
public:
    virtual ~IElementEnumerator() = default;
    virtual TElement PeekNextElement() = 0;
    virtual TElement PopNextElement() = 0;
    virtual bool IsEndReached() const = 0;
};

// The tags and strings of a markup text, in order.
class TElementEnumerator : public IElementEnumerator
{
public:
    explicit TElementEnumerator(QString text);
    // The next element, staying where it is.
    TElement PeekNextElement() override;
    // The next element, moving past it.
    TElement PopNextElement() override;
    bool IsEndReached() const override;

private:
    void ReadNextElement();
    QString FText;
    qsizetype FPosInText = 1;
    // The element at FPosInText and the position after it, once read.
    std::optional<TElement> FCachedElement;
    qsizetype FPosAfterCached = 0;
};

// Fills the dynamic areas of a markup while it is parsed.
class IDynamicNodeHandler
{
public:
    virtual ~IDynamicNodeHandler() = default;
    // The markup to show in the area; empty for none.
    virtual QString SupplyDynamicSource(TDynamicNode &node) = 0;
};

class IParser
{
public:
    virtual ~IParser() = default;
    virtual std::unique_ptr<TNodeTree> Parse(const QString &text) = 0;
    virtual std::unique_ptr<TNodeTree> Parse(const TStringList &lines) = 0;
    virtual void SetDynamicNodeHandler(IDynamicNodeHandler *handler) = 0;
    virtual void AddSourceTreeToDynamicNode(TDynamicNode &node) = 0;
};

class TDefaultParser : public IParser
{
public:
    // How deep areas may nest. Each level costs a frame of the parse and of freeing the tree;
    // no label needs more than a handful.
    static constexpr int MaxAreaDepth = 200;

    // Link and dynamic-area numbers go on from the counters; the caller resets them before a
    // new caption.
    std::unique_ptr<TNodeTree> Parse(const QString &text) override;
    // The lines joined without a blank.
    std::unique_ptr<TNodeTree> Parse(const TStringList &lines) override;
    // The handler is not owned; none leaves dynamic areas empty.
    void SetDynamicNodeHandler(IDynamicNodeHandler *handler) override { FHandler = handler; }
    // Asks the handler for the area's markup and puts the parsed content into the area.
    void AddSourceTreeToDynamicNode(TDynamicNode &node) override;

private:
    void ParseNode(TParentNode &current, int depth);
    std::unique_ptr<TElementEnumerator> FElements;
    IDynamicNodeHandler *FHandler = nullptr;
};

} // namespace tolvane::LinkLabel
