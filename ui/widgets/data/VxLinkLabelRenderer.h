#pragma once
// Draws a link label's node tree through the text layout: each area passes its styles and colour
// on to what it holds, links take the label's link colour and style.
#include "ui/widgets/data/VxLinkLabelTextHandler.h"

namespace tolvane::LinkLabel {

class IRenderer
{
public:
    virtual ~IRenderer() = default;
    virtual void RenderTree(ITextCanvas &canvas, const QRect &rect, TNodeTree &tree) = 0;
    virtual void RenderNode(ITextCanvas &canvas, const QRect &rect, TAreaNode &node) = 0;
    // The height of the text of the last render.
    virtual int GetTextHeight() const = 0;
    virtual TColor LinkColor() const = 0;
    virtual void SetLinkColor(TColor value) = 0;
    virtual TColor LinkColorClicked() const = 0;
    virtual void SetLinkColorClicked(TColor value) = 0;
    virtual TColor LinkColorHot() const = 0;
    virtual void SetLinkColorHot(TColor value) = 0;
    virtual TFontStyles LinkStyle() const = 0;
    virtual void SetLinkStyle(TFontStyles value) = 0;
};

class TDefaultRenderer : public IRenderer, public IStartingPosObserver
{
public:
    void RenderTree(ITextCanvas &canvas, const QRect &rect, TNodeTree &tree) override;
    void RenderNode(ITextCanvas &canvas, const QRect &rect, TAreaNode &node) override;
    int GetTextHeight() const override { return FTextHeight; }
    TColor LinkColor() const override { return FLinkColor; }
    void SetLinkColor(TColor value) override { FLinkColor = value; }
    TColor LinkColorClicked() const override { return FLinkColorClicked; }
    void SetLinkColorClicked(TColor value) override { FLinkColorClicked = value; }
    TColor LinkColorHot() const override { return FLinkColorHot; }
    void SetLinkColorHot(TColor value) override { FLinkColorHot = value; }
    TFontStyles LinkStyle() const override { return FLinkStyle; }
    void SetLinkStyle(TFontStyles value) override { FLinkStyle = value; }

    void StartingPosUpdated(TAreaNode &node, const QPoint &position) override;

protected:
    virtual void RenderArea(TAreaNode &node, TFontStyles styles, TColor color);
    // The link placeholders become the link colours; other colours stay.
    virtual TColor MapLinkColor(TColor color) const;

private:
    TColor FLinkColor = clBlue;
    TColor FLinkColorClicked = clRed;
    TColor FLinkColorHot = clPurple;
    TFontStyles FLinkStyle = fsUnderline;
    TTextHandler *FTextHandler = nullptr;
    int FTextHeight = 0;
};

} // namespace tolvane::LinkLabel
