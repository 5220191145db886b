#pragma once
// Labels that show their caption through the smoothed font engine: a plain label (alignment,
// layout, border, automatic size, background picture or the parent showing through), and a link
// label that takes a hot look while the mouse is over it (cross-faded by the controls' timer or
// at once) and opens its address through the desktop opener when clicked or activated by key.
// A label that is clicked (an OnClick handler is connected) and every link label take the focus
// by Tab, show it with a focus frame, and are clicked by Space or Return as by the mouse.
#include "ui/base/data/UCursors.h"
#include "ui/widgets/data/SmAALabelParams.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

namespace tolvane {

class TTimer;
class TSmAAGraphicControl;

// How a pressed control reacts to the mouse moving: not at all (the owner starts a drag), or by
// starting a drag of its own once the mouse has moved the start distance.
enum TDragMode { dmManual, dmAutomatic };
// What the drag does: carry the control to a drop target (reported when the button is
// released), or move the control itself with the mouse (the stand-in for floating it off to be
// docked elsewhere).
enum TDragKind { dkDrag, dkDock };

// A group of the owning control's properties, read and written on the control.
class TSmPackParam
{
public:
    explicit TSmPackParam(TSmAAGraphicControl &control) : FControl(control) {}

protected:
    TSmAAGraphicControl &FControl;
};

// The drag properties of the owning control.
class TSmDrag : public TSmPackParam
{
public:
    using TSmPackParam::TSmPackParam;
    TDragKind DragKind() const;
    void SetDragKind(TDragKind value);
    TCursor DragCursor() const;
    void SetDragCursor(TCursor value);
    TDragMode DragMode() const;
    void SetDragMode(TDragMode value);
};

// The control properties a label can take from its parent (all on by default).
class TSmParentEffect : public TSmPackParam
{
public:
    using TSmPackParam::TSmPackParam;
    bool ParentColor() const;
    void SetParentColor(bool value);
    bool ParentFont() const;
    void SetParentFont(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value) { FParentShowHint = value; }

private:
    bool FParentShowHint = true;
};

// The ground of the smoothed controls: a font engine drawing on the control's picture, and
// redrawing that picture only when it is wanted and allowed.
class TSmAAGraphicControl : public QWidget
{
    Q_OBJECT

public:
    explicit TSmAAGraphicControl(QWidget *parent = nullptr);
    ~TSmAAGraphicControl() override;

    TSmAAFontEx &AAFont() { return *FAAFont; }
    TSmParentEffect &ParentEffect() { return FParentEffect; }
    TSmDrag &Drag() { return FDrag; }
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind value) { FDragKind = value; }
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor value) { FDragCursor = value; }
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode value) { FDragMode = value; }
    // Whether a drag of the control runs (between the start distance and the release).
    bool Dragging() const { return FDragging; }
    bool AutoUpdate() const { return FAutoUpdate; }
    void SetAutoUpdate(bool value) { FAutoUpdate = value; }
    // Rebuilds the picture when the control has been shown once, updates are on and no lock
    // is held.
    void RequestRedraw();
    void LockRedraw() { ++FRedrawLock; }
    void UnlockRedraw() { --FRedrawLock; }
    // What a click of the mouse or of the keyboard does: reports OnClick.
    virtual void Click();

signals:
    void OnClick();
    void OnDblClick();
    // A context menu is asked for at the point (control coordinates); a handler that shows its
    // own sets handled, else the parent's menu is offered.
    void OnContextPopup(QPoint mousePos, bool &handled);
    void OnMouseEnter();
    void OnMouseLeave();
    // A drag of the kind dkDrag: started, and ended over the target widget (none when the
    // mouse was over no window of the program) at a point of the target.
    void OnStartDrag();
    void OnEndDrag(QWidget *target, int x, int y);
    // A drag of the kind dkDock: started, and ended with the control moved to its new place.
    void OnStartDock();
    void OnEndDock(int x, int y);

protected:
    virtual void PaintContent(QPainter &painter);
    virtual void AfterLoad();
    virtual void RebuildImage();

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Ends a running drag at the release; false when none ran (the release is a click then).
    bool FinishDrag(const QMouseEvent &event);

    TSmCanvas FCanvas;

private:
    std::unique_ptr<TSmAAFontEx> FAAFont;
    TSmParentEffect FParentEffect;
    TSmDrag FDrag;
    TDragKind FDragKind = dkDrag;
    TCursor FDragCursor = crDrag;
    TDragMode FDragMode = dmManual;
    // The left press a drag may start from (global), and the control's place then.
    std::optional<QPointF> FPressAt;
    QPoint FPlaceAtPress;
    bool FDragging = false;
    // The control's own cursor before the drag showed the drag cursor (none: the parent's).
    std::optional<QCursor> FCursorBeforeDrag;
    bool FLoaded = false;
    bool FAutoUpdate = true;
    int FRedrawLock = 0;
    bool FPainting = false;
};

class TSmAALabel : public TSmAAGraphicControl
{
    Q_OBJECT

public:
    explicit TSmAALabel(QWidget *parent = nullptr);
    ~TSmAALabel() override;

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    int Border() const { return FBorder; }
    void SetBorder(int value);
    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    TSmAAFontEffect &Effect() { return FEffect; }
    // Where the caption is drawn, in the control's pixels (after automatic sizing).
    QPoint CaptionPosition();
    // The caption's size as the font engine measures it, shadow included.
    QSize MeasureCaption();

    QSize sizeHint() const override;

protected:
    // What a rendering of the caption looks like: the label's own look or a link label's hot one.
    struct TLook
    {
        QFont Font;
        QColor TextColor;
        QColor BackColor;
        bool Transparent = false;
        QImage BackGround;
        SmAAFont::TBackGroundMode BackGroundMode = SmAAFont::bmCenter;
        QPoint Position;
    };
    TLook NormalLook();
    // Renders the caption into a picture of the control's size at a device pixel ratio.
    QImage Render(const TLook &look, qreal ratio);
    // The ratio of the last paint (the screen's before the first).
    qreal Ratio() const { return FRatio; }
    void RebuildImage() override;
    void PaintContent(QPainter &painter) override;

    // Whether the user can click the label: then it takes the focus and the keys of a click.
    virtual bool Clickable() const;
    // Keeps the focus policy in step with Clickable() as OnClick handlers come and go (after a
    // handler goes, once the events posted so far have run).
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QImage ParentImage(qreal ratio) const;
    void UpdateFocusPolicy();

    bool FAutoSize = true;
    int FBorder = 0;
    QString FCaption;
    TSmAAFontEffect FEffect;
    QImage FImage;
    qreal FRatio = 0;
};

class TSmAALinkLabel : public TSmAALabel
{
    Q_OBJECT

public:
    explicit TSmAALinkLabel(QWidget *parent = nullptr);
    ~TSmAALinkLabel() override;

    TSmHotLink &HotLink() { return FHotLink; }
    bool Hot() const { return FHot; }
    int HotLevel() const { return FFade.Level(); }
    TSmFade::TState FadeState() const { return FFade.State(); }
    // Opens the address (when there is one) through the opener, then reports OnClick.
    void Click() override;

protected:
    // A link opens its address, handler or not.
    bool Clickable() const override { return true; }
    void AfterLoad() override;
    void PaintContent(QPainter &painter) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void RenderHotImages(qreal ratio);
    void SetHotLevel(int value);
    void StartFade(bool in);
    void FadeTick();

    TSmHotLink FHotLink;
    std::unique_ptr<TTimer> FTimer;
    bool FHot = false;
    TSmFade FFade;
    QImage FNormalImage;
    QImage FHotImage;
    QImage FMixedImage;
};

} // namespace tolvane
