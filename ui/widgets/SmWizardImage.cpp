/*
 * Draws a wizard's steps into an off-screen picture and turns clicks on that picture into step
 * changes. Changes to steps, colours or size end in InvalidateSteps(), which only marks the
 * picture stale; the next paintEvent() calls Rebuild(), which paints the ground first and the
 * steps over it. PaintItem() also records each drawn step's hit rectangle, and ClickAt() and
 * ItemRect() read those, so a newly added step cannot be hit until it has been painted.
 */
#include "ui/widgets/SmWizardImage.h"

#include "ui/base/UGuard.h"
#include "ui/widgets/SmPaintRatio.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tolvane {
namespace {

// Places a picture on an image of the given size as the background mode says.
void DrawPicture(QPainter &painter, const QImage &picture, bool transparent,
                 SmWizardImage::TBackGroundMode mode, QPoint at, QSize size)
{
    // Without transparency the alpha channel is dropped, so the picture covers the ground
    // completely.
    const QImage shown = transparent || !picture.hasAlphaChannel()
                             ? picture
                             : picture.convertToFormat(QImage::Format_RGB32);
    switch (mode) {
    case SmWizardImage::bmNormal:
        painter.drawImage(at, shown);
        break;
    case SmWizardImage::bmCenter:
        // A picture larger than the image gets a negative offset and is cropped on both sides: 200
        // wide on 120 starts at -40.
        painter.drawImage(QPoint((size.width() - shown.width()) / 2,
                                 (size.height() - shown.height()) / 2), shown);
        break;
    case SmWizardImage::bmTiled:
        // The <= adds the partly visible tile at the end: a height of 240 with tiles of 100 draws
        // rows at 0, 100 and 200. The picture must not be null, or this divides by zero;
        // PaintBackGround() checks that before calling.
        for (int row = 0; row <= size.height() / shown.height(); ++row)
            for (int col = 0; col <= size.width() / shown.width(); ++col)
                painter.drawImage(QPoint(col * shown.width(), row * shown.height()), shown);
        break;
    case SmWizardImage::bmStretched:
        painter.drawImage(QRect(QPoint(), size), shown);
        break;
    }
}

} // namespace

QFont TSmWizardImage::Resolved(const QFont &value) const
{
    // Fully specified, so that a painter on the off-screen picture (whose own default is the
    // application's font) does not fill in what the widget's font sets.
    QFont result = value.resolve(font());
    result.setResolveMask(QFont::AllPropertiesResolved);
    return result;
}

TSmWizardImage::TSmWizardImage(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus); // a picture of the wizard's progress, not an input
    setAccessibleName(tr("Wizard steps"));
    FSelectedFont = font();
    // Setting bold marks the weight as this font's own, so Resolved() keeps it whatever weight the
    // widget's font has.
    FSelectedFont.setBold(true);
    FCommentFont = font();
    // Edits made through Items() bypass the setters here and reach the widget through this
    // callback.
    FItems.SetOnChange([this] { InvalidateSteps(); });
    resize(120, 240);
}

TSmWizardImage::~TSmWizardImage() = default;

// Emits neither OnChanging nor OnChange; those come from ClickAt(), for the user's clicks.
void TSmWizardImage::SetItemIndex(int value)
{
    if (value < -1 || value >= FItems.Count() || value == FItemIndex)
        return;
    FItemIndex = value;
    InvalidateSteps();
}

void TSmWizardImage::SetFont(const QFont &value)
{
    setFont(value);
    InvalidateSteps();
}

void TSmWizardImage::SetBackGround(const QImage &value)
{
    FBackGround = value;
    InvalidateSteps();
}

void TSmWizardImage::SetBackGroundTransparent(bool value)
{
    // Ignored while no picture is set, so SetBackGround() has to come first.
    if (!FBackGround.isNull())
        Store(FBackGroundTransparent, value);
}

QRect TSmWizardImage::ItemRect(int index) const
{
    return index >= 0 && size_t(index) < FItemRects.size() ? FItemRects[size_t(index)] : QRect();
}

void TSmWizardImage::InvalidateSteps()
{
    FValid = false;
    // Must run before the accessible description is updated, which reads the item at this index.
    // With three steps left an index of 4 becomes 2; with none left it becomes -1.
    if (FItemIndex > FItems.Count() - 1)
        FItemIndex = FItems.Count() - 1;
    // PaintItem() writes by step index, so there must be one rectangle per step. Steps that remain
    // keep their old rectangle until the next rebuild.
    FItemRects.resize(size_t(FItems.Count()));
    UpdateAccessibleDescription();
    updateGeometry();
    update();
}

QSize TSmWizardImage::sizeHint() const
{
    return minimumSizeHint().expandedTo(QSize(120, 240));
}

QSize TSmWizardImage::minimumSizeHint() const
{
    // Wide enough for the longest caption in the bold font a current step gets.
    const QFontMetrics metrics(Resolved(FSelectedFont));
    int width = 0;
    const int count = FItems.Count();
    for (int i = 0; i < count; ++i) {
        const bool endStep = i == 0 || i == count - 1;
        // The first and last steps sit at the margin, the others one box and one space further in:
        // with a margin of 10, a box of 20 and a space of 5, at 10 and at 35.
        const int boxLeft = FMetrics.LeftMargin
                            + (endStep ? 0 : FMetrics.BoxWidth + FMetrics.HorizontalSpace);
        const QRect box(boxLeft, 0, FMetrics.BoxWidth, FMetrics.BoxHeight);
        width = std::max(width, WizardCaptionLeft(box, endStep, FMetrics)
                                    + metrics.horizontalAdvance(FItems.Items(i).Caption())
                                    + FMetrics.LeftMargin);
    }
    return {width, 0};
}

void TSmWizardImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal ratio = PaintRatio(painter);
    // A changed ratio also forces a rebuild, as when the window moves to a screen of another
    // scale.
    if (!FValid || FBitmap.devicePixelRatio() != ratio) {
        Rebuild(ratio);
        FValid = true;
    }
    painter.drawImage(QPoint(), FBitmap);
}

void TSmWizardImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    InvalidateSteps();
}

void TSmWizardImage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Also catches a font inherited from the parent, which does not pass through SetFont().
    if (event->type() == QEvent::FontChange)
        InvalidateSteps();
}

void TSmWizardImage::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing the button outside the widget cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    Guarded([&] {
        // Reported before any step change, and also when the click hits no step.
        emit OnClick();
        ClickAt(event->position().toPoint());
    });
}

void TSmWizardImage::ClickAt(const QPoint &pos)
{
    for (size_t i = 0; i < FItemRects.size(); ++i) {
        if (!FItemRects[i].contains(pos))
            continue;
        const int index = int(i);
        // Rectangles may overlap: the current step's gives way to another one under the click.
        if (index == FItemIndex)
            continue;
        bool allowChange = true;
        emit OnChanging(index, allowChange);
        if (allowChange) {
            SetItemIndex(index);
            emit OnChange();
        }
        // The first other step hit ends the search, even when refused. Handlers may also have
        // changed the steps and so resized FItemRects, which the loop must not go on reading.
        return;
    }
}

void TSmWizardImage::UpdateAccessibleDescription()
{
    setAccessibleDescription(FItemIndex >= 0 ? FItems.Items(FItemIndex).Caption() : QString());
}

void TSmWizardImage::Rebuild(qreal ratio)
{
    // Sized in device pixels while painting stays in widget coordinates: 120 x 240 at ratio 2
    // gives 240 x 480 pixels. The new image's contents are undefined until PaintBackGround() fills
    // it.
    FBitmap = QImage(size() * ratio, QImage::Format_RGB32);
    FBitmap.setDevicePixelRatio(ratio);
    // Text on the picture has the size it would have on the widget, as measured for layout.
    FBitmap.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    // Dots per inch become dots per metre: 96 gives 3780.
    FBitmap.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    QPainter painter(&FBitmap);
    PaintBackGround(painter);

    const int count = FItems.Count();
    std::vector<bool> visible(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        visible[size_t(i)] = FItems.Items(i).Visible();
    const TSmWizardTree tree = LayOutWizardTree(visible, FMetrics, height());
    // Cleared first because hidden steps are not painted and would otherwise keep a clickable
    // rectangle.
    std::fill(FItemRects.begin(), FItemRects.end(), QRect());
    if (tree.Boxes.empty())
        return;
    for (int i = 0; i < count; ++i)
        if (!tree.Boxes[size_t(i)].isEmpty())
            PaintItem(painter, i, tree.Boxes[size_t(i)], i == 0 || i == count - 1);
    for (const QRect &line : tree.Lines)
        painter.fillRect(line, FLineColor);
}

void TSmWizardImage::PaintBackGround(QPainter &painter)
{
    const int h = height();
    if (FTopColor == FBottomColor || h <= 0)
        painter.fillRect(rect(), FTopColor);
    else
        for (int y = 0; y < h; ++y)
            painter.fillRect(0, y, width(), 1,
                             QColor(WizardGradientRow(FTopColor.rgb(), FBottomColor.rgb(), y, h)));

    // The current step's own picture replaces the common one; the two are not combined.
    const bool ownStep = FItems.Count() > 0 && FItemIndex >= 0
                         && !FItems.Items(FItemIndex).BackGround().isNull();
    if (ownStep) {
        const TSmWizardItem &item = FItems.Items(FItemIndex);
        DrawPicture(painter, item.BackGround(), item.BackGroundTransparent(), item.BackGroundMode(),
                    {item.BackGroundX(), item.BackGroundY()}, size());
    } else if (!FBackGround.isNull()) {
        DrawPicture(painter, FBackGround, BackGroundTransparent(), FBackGroundMode,
                    {FBackGroundX, FBackGroundY}, size());
    }
}

void TSmWizardImage::PaintItem(QPainter &painter, int index, const QRect &box, bool endStep)
{
    const bool selected = index == FItemIndex;
    painter.fillRect(box, selected ? FSelectedBoxColor : FBoxColor);

    const QFont captionFont = Resolved(selected ? FSelectedFont : font());
    const QFontMetrics metrics(captionFont);
    const QString &caption = FItems.Items(index).Caption();
    const int left = WizardCaptionLeft(box, endStep, FMetrics);
    // Centres the caption on the box; a font of height 16 on a box of 12 starts 2 pixels above it.
    // drawText() takes the baseline, hence the added ascent.
    const int top = box.top() + (FMetrics.BoxHeight - metrics.height()) / 2;
    painter.setFont(captionFont);
    painter.setPen(FFontColor);
    painter.drawText(left, top + metrics.ascent(), caption);

    QRect hit(box.topLeft(), QSize(metrics.horizontalAdvance(caption) + FMetrics.BoxWidth
                                       + FMetrics.HorizontalSpace, FMetrics.BoxHeight));
    // End steps get one more box and space, the same amount the other boxes are indented by. With
    // a box of 20, a space of 5 and a caption of 60, the width is 85, or 110 for an end step.
    if (endStep)
        hit.setWidth(hit.width() + FMetrics.BoxWidth + FMetrics.HorizontalSpace);
    FItemRects[size_t(index)] = hit;

    // The percentage counts from the bottom: 25 at a height of 240 starts the comment at 180. A
    // hidden current step shows no comment, as PaintItem() is not called for it.
    if (selected && FCommentHeight > 0) {
        const QRect commentRect(QPoint(FMetrics.LeftMargin, height() * (100 - FCommentHeight) / 100),
                                QPoint(width() - FMetrics.LeftMargin - 1, height() - 1));
        painter.setFont(Resolved(FCommentFont));
        painter.drawText(commentRect, Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignLeft,
                         FItems.Items(index).Comment().join(u'\n'));
    }
}

} // namespace tolvane
