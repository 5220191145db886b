#pragma once
// Lays out the text runs of a link label's node tree with word wrapping: runs are buffered until
// a blank or a break ends the word they belong to, so that a word split by style tags wraps as
// one. Each run's drawn rectangles are recorded in its node for hit testing.
#include "ui/widgets/data/VxLinkLabelTree.h"

#include <QRect>
#include <QString>

#include <memory>
#include <vector>

namespace tolvane::LinkLabel {

class ETextHandlerError : public EVxLibException
{
public:
    using EVxLibException::EVxLibException;
};

// What the layout measures and draws with. SetFont gives the font exactly these styles on top of
// the label's own font.
class ITextCanvas
{
public:
    virtual ~ITextCanvas() = default;
    virtual void SetFont(TFontStyles styles, TColor color) = 0;
    virtual int TextWidth(const QString &text) = 0;
    virtual int TextHeight(const QString &text) = 0;
    virtual void TextOut(int x, int y, const QString &text) = 0;
};

// Told where an area's first text was laid out once its buffered text is placed.
class IStartingPosObserver
{
public:
    virtual ~IStartingPosObserver() = default;
    virtual void StartingPosUpdated(TAreaNode &node, const QPoint &position) = 0;
};

class TParentTextElement
{
public:
    virtual ~TParentTextElement() = default;
};

class TStringElement : public TParentTextElement
{
public:
    TStringElement(TStringNode &node, TFontStyles style, TColor color);
    TStringNode &Node() const { return FNode; }
    TFontStyles Style() const { return FStyle; }
    TColor Color() const { return FColor; }
    bool BeginsWithSpace() const;
    bool EndsWithSpace() const;

private:
    TStringNode &FNode;
    TFontStyles FStyle;
    TColor FColor;
};

class TActionElement : public TParentTextElement
{
public:
    explicit TActionElement(TActionType actionType) : FActionType(actionType) {}
    TActionType ActionType() const { return FActionType; }

private:
    TActionType FActionType;
};

// The words of a text, each up to and including the next blank; the last runs to the end.
class TWordEnumerator
{
public:
    explicit TWordEnumerator(QString text) : FText(std::move(text)) {}
    QString PopNext();
    QString PeekNext() const;
    bool HasNext() const { return FPos < FText.size(); }
    void Reset();
    // How many words were taken.
    int Count() const { return FCount; }

private:
    qsizetype WordEnd() const;
    QString FText;
    qsizetype FPos = 0;
    int FCount = 0;
};

class ITextHandler
{
public:
    virtual ~ITextHandler() = default;
    virtual void TextOut(TStringNode &node, TFontStyles styles, TColor color) = 0;
    virtual void DoLineBreak() = 0;
    virtual void DoParagraphBreak() = 0;
    virtual void EmptyBuffer() = 0;
    virtual int GetTextHeight() const = 0;
    // Nothing is waiting in the buffer: the position is where the next text goes.
    virtual bool IsPosCurrent() const = 0;
    virtual QPoint Position() const = 0;
    virtual void AddStartingPosObserver(IStartingPosObserver &observer, TAreaNode &node) = 0;
};

class TTextHandler : public ITextHandler
{
public:
    // Positions are relative to the root's starting point and start at startPos; text wraps at
    // the rectangle's right edge. The line height is measured here, once.
    TTextHandler(ITextCanvas &canvas, const QRect &rect, const TRootNode &root,
                 const QPoint &startPos);
    ~TTextHandler() override;

    void TextOut(TStringNode &node, TFontStyles styles, TColor color) override;
    void DoLineBreak() override;
    void DoParagraphBreak() override;
    void EmptyBuffer() override;
    int GetTextHeight() const override { return FPosY + FLineHeight; }
    bool IsPosCurrent() const override { return FList.empty(); }
    QPoint Position() const override { return {FPosX, FPosY}; }
    void AddStartingPosObserver(IStartingPosObserver &observer, TAreaNode &node) override;
    int LineHeight() const { return FLineHeight; }

private:
    struct TNodeObserver
    {
        IStartingPosObserver *Observer;
        TAreaNode *AreaNode;
        TStringNode *FirstString;
    };
    void NotifyObservers(const TStringNode &node);
    void LayOutString(size_t index);
    // The measures of a node's n-th word (from 0), cached in the node.
    TWordInfo WordInfo(size_t index, int wordIndex, const QString &word, bool isLast);
    // Adds the first words of the following elements that join the element's last word.
    void AddJoinedWords(size_t index, TWordInfo &info);
    void DrawLine(TStringNode &node, const QString &text, const QString &untrimmed);

    int FPosX;
    int FPosY;
    std::vector<std::unique_ptr<TParentTextElement>> FList;
    QRect FRect;
    ITextCanvas &FCanvas;
    const TRootNode &FRoot;
    int FLineHeight;
    std::vector<TNodeObserver> FObservers;
};

} // namespace tolvane::LinkLabel
