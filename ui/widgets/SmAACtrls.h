#pragma once
// Labels that show their caption through the smoothed font engine: a plain label (alignment,
// layout, border, automatic size, background picture or the parent showing through), and a link
// label that takes a hot look while the mouse is over it (cross-faded by the controls' timer or
// at once) and opens its address through the desktop opener when clicked or activated by key.
#include "ui/widgets/data/SmAALabelParams.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace tolvane {

class TTimer;
class TSmAAGraphicControl;

// The control properties a label can take from its parent (all on by default).
class TSmParentEffect
{
public:
    explicit TSmParentEffect(TSmAAGraphicControl &control) : FControl(control) {}
    bool ParentColor() const;
    void SetParentColor(bool value);
    bool ParentFont() const;
    void SetParentFont(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value) { FParentShowHint = value; }

private:
    TSmAAGraphicControl &FControl;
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
    bool AutoUpdate() const { return FAutoUpdate; }
    void SetAutoUpdate(bool value) { FAutoUpdate = value; }
    // Rebuilds the picture when the control has been shown once, updates are on and no lock
    // is held.
    void RequestRedraw();
    void LockRedraw() { ++FRedrawLock; }
    void UnlockRedraw() { --FRedrawLock; }

signals:
    void OnClick();
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    virtual void PaintContent(QPainter &painter);
    virtual void AfterLoad();
    virtual void RebuildImage();

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    TSmCanvas FCanvas;

private:
    std::unique_ptr<TSmAAFontEx> FAAFont;
    TSmParentEffect FParentEffect;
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

private:
    QImage ParentImage(qreal ratio) const;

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
    void Click();

protected:
    void AfterLoad() override;
    void PaintContent(QPainter &painter) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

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
