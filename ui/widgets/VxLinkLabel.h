#pragma once
// The markup link label: a caption with <b>, <i>, <u>, <color=...>, <link=...>, <br>, <p> and
// <dynamic> tags, word-wrapped to the control's width; links react to the mouse and fire
// OnLinkClick. Tab walks the links and Enter or Space clicks the focused one (or the label,
// when it has no link).
#include "ui/base/data/UCursors.h"
#include "ui/widgets/UVxExGraphicControl.h"
#include "ui/widgets/data/VxLinkLabelParser.h"
#include "ui/widgets/data/VxLinkLabelRenderer.h"

#include "platform/UStringList.h"

#include <memory>

class QLayout;

namespace tolvane {

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TVxCustomLinkLabel : public TVxExGraphicControl, public LinkLabel::IDynamicNodeHandler
{
    Q_OBJECT

public:
    explicit TVxCustomLinkLabel(QWidget *parent = nullptr);
    ~TVxCustomLinkLabel() override;

    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    const TStringList &Text() const { return FText; }
    void SetText(const TStringList &value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout value);
    TColor LinkColor() const { return FRenderer->LinkColor(); }
    void SetLinkColor(TColor value);
    TColor LinkColorClicked() const { return FRenderer->LinkColorClicked(); }
    void SetLinkColorClicked(TColor value) { FRenderer->SetLinkColorClicked(value); }
    TColor LinkColorHot() const { return FRenderer->LinkColorHot(); }
    void SetLinkColorHot(TColor value) { FRenderer->SetLinkColorHot(value); }
    TCursor LinkCursor() const { return FLinkCursor; }
    void SetLinkCursor(TCursor value) { FLinkCursor = value; }
    LinkLabel::TFontStyles LinkStyle() const { return FRenderer->LinkStyle(); }
    void SetLinkStyle(LinkLabel::TFontStyles value);
    bool HotLinks() const { return FHotLinks; }
    void SetHotLinks(bool value) { FHotLinks = value; }
    bool AutoHeight() const { return FAutoHeight; }
    void SetAutoHeight(bool value);
    int MarginWidth() const { return FMarginWidth; }
    void SetMarginWidth(int value);
    int MarginHeight() const { return FMarginHeight; }
    void SetMarginHeight(int value);

    // Records the current cursor as the one shown away from links.
    void Loaded();
    LinkLabel::TNodeTree *NodeTree() const { return FNodeTree.get(); }
    // The link under a point of the client area, if any.
    LinkLabel::TLinkNode *LinkAt(const QPoint &point) const;
    // Lays the text out at the current width; the client height it needs.
    int NeededHeight();
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return FAutoHeight; }
    QSize sizeHint() const override;

    QString SupplyDynamicSource(LinkLabel::TDynamicNode &node) override;

signals:
    void OnCaptionChanged();
    void OnLinkClick(int linkNumber, const QString &linkText, const QString &linkParam);
    // Source is cleared before; a handler puts the area's markup in.
    void OnDynamicTagInit(QString &source, int number);
    void OnClick();
    void OnDblClick();

protected:
    virtual std::unique_ptr<LinkLabel::IParser> MakeParser();
    virtual std::unique_ptr<LinkLabel::IRenderer> MakeRenderer();
    virtual void FireCaptionChanged();
    virtual void FireLinkClick(int linkNumber, const QString &linkText, const QString &linkParam);
    virtual void FireDynamicTagInit(QString &source, int number);

    void HandleFontChanged() override;
    void HandleColorChanged() override;
    void HandleTextChanged() override;
    void HandleMouseLeave(QWidget *control) override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Renders the tree at (0, 0) into the image; answers the text height.
    int RenderInto(QImage &image);
    int RenderInto(QImage &image, const QSize &size);
    QSize InnerSize(const QSize &size) const;
    TColor FontColor() const;
    QPoint TextOrigin(int textHeight) const;
    // Follows the text's height: resizes the label, or tells the layout that holds it.
    void AdjustHeight();
    void ApplyHeightPolicy();
    bool InLayout() const;
    static bool LayoutHolds(const QLayout &layout, const QWidget *widget);
    void ActivateLink(LinkLabel::TLinkNode *link, LinkLabel::TLinkState state);
    void DeactivateLink();
    void RepaintLink(LinkLabel::TLinkNode &link);
    void ClickLink(LinkLabel::TLinkNode &link);
    std::vector<LinkLabel::TLinkNode *> Links() const;
    QPoint RootPoint(const QPoint &clientPoint) const;

    TStringList FText;
    QString FCaption;
    std::unique_ptr<LinkLabel::TNodeTree> FNodeTree;
    std::unique_ptr<LinkLabel::IParser> FParser;
    std::unique_ptr<LinkLabel::IRenderer> FRenderer;
    LinkLabel::TLinkNode *FActiveLinkNode = nullptr;
    bool FHotLinks = false;
    TCursor FLinkCursor = crHandPoint;
    QCursor FOriginalCursor;
    bool FAutoHeight = true;
    bool FTransparent = false;
    int FMarginWidth = 0;
    int FMarginHeight = 0;
    TTextLayout FLayout = tlTop;
    // The link the keyboard is on, by number; -1 for the label as a whole.
    int FFocusLink = -1;
    // The text's height the layout last heard of; -1 before the first.
    int FAnnouncedHeight = -1;
};

class TVxLinkLabel : public TVxCustomLinkLabel
{
    Q_OBJECT

public:
    explicit TVxLinkLabel(QWidget *parent = nullptr);
};

} // namespace tolvane
