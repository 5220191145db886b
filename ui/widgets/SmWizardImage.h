#pragma once
// The step image at the left edge of a wizard: the wizard's steps as a small tree on a colour
// gradient, the current step's box highlighted and its caption bold, and the current step's
// comment near the bottom. The picture is built off-screen after a change and copied at paint.
#include "ui/widgets/data/SmWizardSteps.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <vector>

namespace tolvane {

class TSmWizardImage : public QWidget
{
    Q_OBJECT

public:
    explicit TSmWizardImage(QWidget *parent = nullptr);
    ~TSmWizardImage() override;

    TSmWizardItems &Items() { return FItems; }
    void SetItems(const TSmWizardItems &value) { FItems.Assign(value); }
    int ItemIndex() const { return FItemIndex; }
    // Accepts -1 (no current step) up to the last index; other values are ignored.
    void SetItemIndex(int value);

    QColor TopColor() const { return FTopColor; }
    void SetTopColor(const QColor &value) { Store(FTopColor, value); }
    QColor BottomColor() const { return FBottomColor; }
    void SetBottomColor(const QColor &value) { Store(FBottomColor, value); }
    QColor BoxColor() const { return FBoxColor; }
    void SetBoxColor(const QColor &value) { Store(FBoxColor, value); }
    QColor SelectedBoxColor() const { return FSelectedBoxColor; }
    void SetSelectedBoxColor(const QColor &value) { Store(FSelectedBoxColor, value); }
    QColor LineColor() const { return FLineColor; }
    void SetLineColor(const QColor &value) { Store(FLineColor, value); }
    const TSmWizardMetrics &Metrics() const { return FMetrics; }
    void SetBoxWidth(int value) { Store(FMetrics.BoxWidth, value); }
    void SetBoxHeight(int value) { Store(FMetrics.BoxHeight, value); }
    void SetLeftMargin(int value) { Store(FMetrics.LeftMargin, value); }
    void SetTopMargin(int value) { Store(FMetrics.TopMargin, value); }
    void SetHorizontalSpace(int value) { Store(FMetrics.HorizontalSpace, value); }
    // Percent of the image's height, 0..100.
    void SetTreeHeight(int value) { Store(FMetrics.TreeHeight, std::clamp(value, 0, 100)); }
    int CommentHeight() const { return FCommentHeight; }
    void SetCommentHeight(int value) { Store(FCommentHeight, std::clamp(value, 0, 100)); }
    // The captions' font (its colour is FontColor), the current step's, and the comment's.
    QFont Font() const { return font(); }
    void SetFont(const QFont &value);
    QColor FontColor() const { return FFontColor; }
    void SetFontColor(const QColor &value) { Store(FFontColor, value); }
    QFont SelectedFont() const { return FSelectedFont; }
    void SetSelectedFont(const QFont &value) { Store(FSelectedFont, value); }
    QFont CommentFont() const { return FCommentFont; }
    void SetCommentFont(const QFont &value) { Store(FCommentFont, value); }
    const QImage &BackGround() const { return FBackGround; }
    void SetBackGround(const QImage &value);
    SmWizardImage::TBackGroundMode BackGroundMode() const { return FBackGroundMode; }
    void SetBackGroundMode(SmWizardImage::TBackGroundMode value) { Store(FBackGroundMode, value); }
    void SetBackGroundX(int value) { Store(FBackGroundX, value); }
    void SetBackGroundY(int value) { Store(FBackGroundY, value); }
    bool BackGroundTransparent() const { return !FBackGround.isNull() && FBackGroundTransparent; }
    void SetBackGroundTransparent(bool value);

    // The hit rectangle of a step (its box and caption) as last painted; empty when hidden.
    QRect ItemRect(int index) const;
    // Marks the picture out of date, keeps ItemIndex within the steps and repaints.
    void InvalidateSteps();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click on another step asks first; clearing allowChange keeps the current step.
    void OnChanging(int newItemIndex, bool &allowChange);
    void OnChange();
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    template <typename T> void Store(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        InvalidateSteps();
    }
    QFont Resolved(const QFont &value) const;
    void Rebuild(qreal ratio);
    void PaintBackGround(QPainter &painter);
    void PaintItem(QPainter &painter, int index, const QRect &box, bool endStep);
    void ClickAt(const QPoint &pos);
    void UpdateAccessibleDescription();

    TSmWizardItems FItems;
    int FItemIndex = 0;
    QColor FTopColor{0, 0, 255};
    QColor FBottomColor{0, 0, 0};
    QColor FBoxColor{128, 128, 128};
    QColor FSelectedBoxColor{0, 255, 0};
    QColor FLineColor{255, 255, 255};
    QColor FFontColor{255, 255, 255};
    TSmWizardMetrics FMetrics;
    int FCommentHeight = 25;
    QFont FSelectedFont;
    QFont FCommentFont;
    QImage FBackGround;
    SmWizardImage::TBackGroundMode FBackGroundMode = SmWizardImage::bmNormal;
    int FBackGroundX = 0;
    int FBackGroundY = 0;
    bool FBackGroundTransparent = false;

    QImage FBitmap;
    bool FValid = false;
    std::vector<QRect> FItemRects;
};

} // namespace tolvane
