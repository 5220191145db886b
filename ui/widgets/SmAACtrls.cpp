/*
 * Draws a small family of Qt controls: a base control with mouse, drag and focus handling, a label
 * that renders its caption into a picture, and a link label that cross-fades to a second look
 * under the mouse. Changes go to RequestRedraw, which lets them through to the virtual
 * RebuildImage only after the first paint and while no lock is held; paintEvent then calls the
 * virtual PaintContent. The text engine and its canvas are shared by measuring and rendering, so
 * each use sets the canvas up anew.
 */
#include "ui/widgets/SmAACtrls.h"

#include "platform/UScopeGuard.h"
#include "ui/base/UGuard.h"
#include "ui/base/UPrompter.h"
#include "ui/base/UTimer.h"
#include "ui/widgets/SmPaintRatio.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace tolvane {
namespace {

constexpr int FadeInterval = 55; // milliseconds between the steps of a cross-fade

QFont Scaled(QFont font, qreal ratio)
{
    // A font sized in points reports a pixel size of -1, so only the unit in use is scaled: 12
    // pixels at a ratio of 1.5 become 18.
    if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * ratio));
    else
        font.setPointSizeF(font.pointSizeF() * ratio);
    return font;
}

void DrawPicture(QPainter &painter, const QImage &picture, SmAAFont::TBackGroundMode mode,
                 QSize size)
{
    switch (mode) {
    case SmAAFont::bmTiled:
        painter.drawTiledPixmap(QRect(QPoint(), size), QPixmap::fromImage(picture));
        break;
    case SmAAFont::bmStretched:
        painter.drawImage(QRect(QPoint(), size), picture);
        break;
    case SmAAFont::bmCenter:
        // A picture larger than the area gets a negative offset and is cut evenly on both sides:
        // 100 wide in an area of 40 starts at -30.
        painter.drawImage(QPoint((size.width() - picture.width()) / 2,
                                 (size.height() - picture.height()) / 2), picture);
        break;
    case SmAAFont::bmNormal:
        painter.drawImage(QPoint(), picture);
        break;
    }
}

} // namespace

// --- parent effect ---

bool TSmParentEffect::ParentColor() const { return !FControl.testAttribute(Qt::WA_SetPalette); }

// A palette or font with nothing resolved is taken from the parent; one with everything
// resolved keeps every value it has now.
void TSmParentEffect::SetParentColor(bool value)
{
    QPalette palette = value ? QPalette() : FControl.palette();
    // Qt derives WA_SetPalette, which ParentColor reads, from this mask: an empty mask clears the
    // attribute, any other sets it. SetParentFont works the same way with WA_SetFont.
    palette.setResolveMask(value ? 0 : ~QPalette::ResolveMask(0));
    FControl.setPalette(palette);
}

bool TSmParentEffect::ParentFont() const { return !FControl.testAttribute(Qt::WA_SetFont); }

void TSmParentEffect::SetParentFont(bool value)
{
    QFont font = value ? QFont() : FControl.font();
    font.setResolveMask(value ? 0 : QFont::AllPropertiesResolved);
    FControl.setFont(font);
}

// --- drag ---

TDragKind TSmDrag::DragKind() const { return FControl.DragKind(); }
void TSmDrag::SetDragKind(TDragKind value) { FControl.SetDragKind(value); }
TCursor TSmDrag::DragCursor() const { return FControl.DragCursor(); }
void TSmDrag::SetDragCursor(TCursor value) { FControl.SetDragCursor(value); }
TDragMode TSmDrag::DragMode() const { return FControl.DragMode(); }
void TSmDrag::SetDragMode(TDragMode value) { FControl.SetDragMode(value); }

// --- graphic control ---

TSmAAGraphicControl::TSmAAGraphicControl(QWidget *parent)
    : QWidget(parent),
      FAAFont(std::make_unique<TSmAAFontEx>(&FCanvas)),
      FParentEffect(*this),
      FDrag(*this)
{
    FAAFont->Effect().SetOnChange([this] { RequestRedraw(); });
}

TSmAAGraphicControl::~TSmAAGraphicControl() = default;

// A request made before the first paint, with automatic updates off or under a lock is dropped
// here, not remembered. The lock is a count, so locks may nest.
void TSmAAGraphicControl::RequestRedraw()
{
    if (FLoaded && FAutoUpdate && FRedrawLock == 0)
        RebuildImage();
}

void TSmAAGraphicControl::PaintContent(QPainter &) {}

void TSmAAGraphicControl::AfterLoad()
{
    RequestRedraw();
}

void TSmAAGraphicControl::RebuildImage()
{
    update();
}

void TSmAAGraphicControl::paintEvent(QPaintEvent *)
{
    // A paint of this control from within its own drawing is dropped. The flag is reset by the
    // scope guard, also when the drawing is left by an exception.
    if (FPainting)
        return;
    FPainting = true;
    TScopeExit done([this] { FPainting = false; });
    Guarded([this] {
        if (!FLoaded) {
            // Nothing is drawn before the control is first shown; then it is set up once.
            FLoaded = true;
            // FLoaded must already be true here, because AfterLoad goes through RequestRedraw,
            // which does nothing without it.
            AfterLoad();
        }
        QPainter painter(this);
        PaintContent(painter);
        if (hasFocus()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            // The frame is the control's only sign of the focus, so it shows however the focus
            // came.
            option.state |= QStyle::State_KeyboardFocusChange;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    });
}

void TSmAAGraphicControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    RequestRedraw();
}

void TSmAAGraphicControl::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Font and palette go into the rendered picture, so a picture kept from before would show the
    // old ones.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        RequestRedraw();
}

void TSmAAGraphicControl::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit OnMouseEnter();
}

void TSmAAGraphicControl::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit OnMouseLeave();
}

void TSmAAGraphicControl::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && FDragMode == dmAutomatic) {
        // Global coordinates are needed because a docking drag moves the control itself, and local
        // ones would shift with it.
        FPressAt = event->globalPosition();
        FPlaceAtPress = pos();
    }
}

void TSmAAGraphicControl::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    if (!FPressAt || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint moved = (event->globalPosition() - *FPressAt).toPoint();
    if (!FDragging) {
        // A drag starts only after the system's distance, counted as the sum of both axes: with a
        // distance of 10, a move by (6, 3) gives 9 and can still become a click.
        if (moved.manhattanLength() < QApplication::startDragDistance())
            return;
        FDragging = true;
        // Only a cursor set on this control is kept. Without one, FinishDrag unsets the drag
        // cursor, so that the control inherits its parent's cursor again.
        if (testAttribute(Qt::WA_SetCursor))
            FCursorBeforeDrag = cursor();
        setCursor(Cursor(FDragCursor));
        Guarded([this] {
            if (FDragKind == dkDock)
                emit OnStartDock();
            else
                emit OnStartDrag();
        });
    }
    if (FDragKind == dkDock)
        move(FPlaceAtPress + moved);
}

// Returns true only when this release ended a drag, which keeps mouseReleaseEvent from also
// treating it as a click. A release of the left button forgets the press in either case.
bool TSmAAGraphicControl::FinishDrag(const QMouseEvent &event)
{
    if (event.button() != Qt::LeftButton)
        return false;
    FPressAt.reset();
    if (!FDragging)
        return false;
    // The drag state is cleared before the signals go out, so their handlers find no drag in
    // progress.
    FDragging = false;
    if (FCursorBeforeDrag)
        setCursor(*FCursorBeforeDrag);
    else
        unsetCursor();
    FCursorBeforeDrag.reset();
    const QPoint global = event.globalPosition().toPoint();
    Guarded([&] {
        if (FDragKind == dkDock) {
            emit OnEndDock(x(), y());
            return;
        }
        QWidget *target = QApplication::widgetAt(global);
        // With no widget of this application under the mouse, the target is null and the position
        // stays global; otherwise it is relative to the target.
        const QPoint at = target ? target->mapFromGlobal(global) : global;
        emit OnEndDrag(target, at.x(), at.y());
    });
    return true;
}

void TSmAAGraphicControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (FinishDrag(*event))
        return;
    // Letting the button go outside the control gives up the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Guarded([this] { Click(); });
}

void TSmAAGraphicControl::Click()
{
    emit OnClick();
}

void TSmAAGraphicControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt's default handler calls mousePressEvent, so the second press of a double click can also
    // begin a drag.
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Guarded([this] { emit OnDblClick(); });
}

void TSmAAGraphicControl::contextMenuEvent(QContextMenuEvent *event)
{
    bool handled = false;
    Guarded([&] { emit OnContextPopup(event->pos(), handled); });
    if (handled)
        event->accept();
    else
        QWidget::contextMenuEvent(event); // ignored: the parent offers its menu
}

// --- label ---

TSmAALabel::TSmAALabel(QWidget *parent)
    : TSmAAGraphicControl(parent),
      FEffect(AAFont())
{
    FEffect.SetOnChange([this] { RequestRedraw(); });
    setFocusPolicy(Qt::NoFocus);
    resize(46, 12);
}

TSmAALabel::~TSmAALabel() = default;

bool TSmAALabel::Clickable() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&TSmAAGraphicControl::OnClick));
}

// A label without an OnClick receiver cannot take the focus, so the Tab key passes over it.
void TSmAALabel::UpdateFocusPolicy()
{
    setFocusPolicy(Clickable() ? Qt::StrongFocus : Qt::NoFocus);
}

void TSmAALabel::connectNotify(const QMetaMethod &signal)
{
    TSmAAGraphicControl::connectNotify(signal);
    UpdateFocusPolicy();
}

void TSmAALabel::disconnectNotify(const QMetaMethod &signal)
{
    TSmAAGraphicControl::disconnectNotify(signal);
    // Qt still holds the lock of the connections here: they are looked at once it is let go.
    QMetaObject::invokeMethod(this, &TSmAALabel::UpdateFocusPolicy, Qt::QueuedConnection);
}

void TSmAALabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Without a receiver the key goes on to the base class, which leaves it to the parent.
        if (Clickable()) {
            Guarded([this] { Click(); });
            return;
        }
        break;
    default:
        break;
    }
    TSmAAGraphicControl::keyPressEvent(event);
}

void TSmAALabel::SetAutoSize(bool value)
{
    FAutoSize = value;
    updateGeometry();
    RequestRedraw();
}

void TSmAALabel::SetBorder(int value)
{
    if (value == FBorder)
        return;
    FBorder = std::max(0, value);
    updateGeometry();
    RequestRedraw();
}

void TSmAALabel::SetCaption(const QString &value)
{
    if (value == FCaption)
        return;
    // The accessible name follows the caption until it is given a text of its own. The test needs
    // the old caption, so it comes before the assignment.
    if (accessibleName().isEmpty() || accessibleName() == FCaption)
        setAccessibleName(value);
    FCaption = value;
    updateGeometry();
    RequestRedraw();
}

QSize TSmAALabel::MeasureCaption()
{
    // Render leaves a font scaled to device pixels on the canvas; measuring needs the unscaled one
    // to get a size in widget coordinates.
    FCanvas.Font = font();
    return AAFont().MeasureText(FCaption);
}

// Besides finding the position, this resizes the label when the layout asks for another size, so
// it must run before anything that depends on size().
QPoint TSmAALabel::CaptionPosition()
{
    const TSmCaptionPlace place = SmLayOutCaption(size(), MeasureCaption(), FBorder, FAutoSize,
                                                  FEffect.Alignment(), FEffect.Layout());
    if (place.ClientSize != size()) {
        // The resize leads to resizeEvent and RequestRedraw; without the lock that would rebuild
        // the picture and come back here in the middle of the layout.
        LockRedraw();
        TScopeExit unlock([this] { UnlockRedraw(); });
        resize(place.ClientSize);
    }
    return place.Position;
}

QSize TSmAALabel::sizeHint() const
{
    if (!FAutoSize)
        return size();
    auto &self = const_cast<TSmAALabel &>(*this); // measuring borrows the engine's canvas
    // The border counts on both sides: a caption of 40 by 12 with a border of 2 asks for 44 by 16.
    return self.MeasureCaption() + QSize(2 * FBorder, 2 * FBorder);
}

TSmAALabel::TLook TSmAALabel::NormalLook()
{
    TLook look;
    // Done first because it may change the size that Render uses for its picture.
    look.Position = CaptionPosition();
    look.Font = font();
    look.TextColor = palette().color(QPalette::WindowText);
    look.BackColor = FEffect.BackColor().isValid() ? FEffect.BackColor()
                                                   : palette().color(QPalette::Window);
    look.Transparent = FEffect.Transparent();
    look.BackGround = FEffect.BackGround();
    look.BackGroundMode = FEffect.BackGroundMode();
    return look;
}

QImage TSmAALabel::ParentImage(qreal ratio) const
{
    // The picture has device pixels but is painted in widget coordinates: a label of 46 by 12 at a
    // ratio of 1.5 gets 69 by 18 pixels.
    QImage image(size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(palette().color(QPalette::Window));
    QWidget *parent = parentWidget();
    if (!parent)
        return image;
    // Children are left out of this call, as they would include the label itself.
    parent->render(&image, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    // The visible siblings stacked beneath the label that reach into it show through too.
    QPainter painter(&image);
    for (QObject *child : parent->children()) {
        // Qt keeps child widgets in stacking order, so whatever follows the label lies above it
        // and must not show through.
        if (child == this)
            break;
        auto *sibling = qobject_cast<QWidget *>(child);
        if (!sibling || sibling->isWindow() || !sibling->isVisible()
            || !sibling->geometry().intersects(geometry()))
            continue;
        // The offset places the sibling relative to the label: a sibling at (10, 10) under a label
        // at (30, 15) is drawn at (-20, -5).
        sibling->render(&painter, sibling->pos() - pos(), QRegion(),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return image;
}

// Draws the caption over either what lies behind the label or its own colour and picture. It
// returns the result without storing it, so the link label can use it for both of its looks.
QImage TSmAALabel::Render(const TLook &look, qreal ratio)
{
    QImage image;
    if (look.Transparent) {
        image = ParentImage(ratio);
    } else {
        image = QImage(size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(look.BackColor);
        if (!look.BackGround.isNull()) {
            QPainter painter(&image);
            DrawPicture(painter, look.BackGround, look.BackGroundMode, size());
        }
    }
    // The engine works in the picture's own pixels.
    image.setDevicePixelRatio(1);
    FCanvas.Image = image;
    FCanvas.Font = Scaled(look.Font, ratio);
    FCanvas.FontColor = look.TextColor;
    FCanvas.BrushSolid = false;
    // The canvas gives up the picture on every way out, after the result has been copied.
    TScopeExit release([this] { FCanvas.Image = QImage(); });
    // The position is in widget coordinates and is scaled like the font: (4, 2) at a ratio of 1.5
    // becomes (6, 3).
    const QPoint at = (QPointF(look.Position) * ratio).toPoint();
    AAFont().DrawTextWithEffects(at.x(), at.y(), FCaption);
    QImage result = FCanvas.Image;
    result.setDevicePixelRatio(ratio);
    return result;
}

void TSmAALabel::RebuildImage()
{
    // A transparent label keeps no picture, since what lies behind it can change without notice;
    // PaintContent renders it afresh each time.
    if (!FEffect.Transparent()) {
        if (FRatio == 0)
            FRatio = devicePixelRatioF(); // not painted yet: the screen's
        FImage = Render(NormalLook(), FRatio);
    }
    update();
}

void TSmAALabel::PaintContent(QPainter &painter)
{
    const qreal ratio = PaintRatio(painter);
    if (FEffect.Transparent()) {
        painter.drawImage(QPoint(), Render(NormalLook(), ratio));
        return;
    }
    // The ratio can differ from that of the kept picture, for example on another screen; the
    // picture is then rendered again to stay sharp.
    if (FRatio != ratio) {
        FRatio = ratio;
        FImage = Render(NormalLook(), ratio);
    }
    painter.drawImage(QPoint(), FImage);
}

// --- link label ---

TSmAALinkLabel::TSmAALinkLabel(QWidget *parent)
    : TSmAALabel(parent),
      FTimer(std::make_unique<TTimer>())
{
    FHotLink.SetOnChange([this] { RequestRedraw(); });
    FTimer->SetInterval(FadeInterval);
    FTimer->SetOnTimer([this] { FadeTick(); });
    setFocusPolicy(Qt::StrongFocus);
}

TSmAALinkLabel::~TSmAALinkLabel() = default;

void TSmAALinkLabel::Click()
{
    // The address is opened before the OnClick receivers run; with an empty one only the signal
    // goes out.
    if (!FHotLink.URL().isEmpty())
        Opener().Open(FHotLink.URL()); // a desktop without a program for it is not reported
    TSmAALabel::Click();
}

void TSmAALinkLabel::AfterLoad()
{
    TSmAALabel::AfterLoad();
    // Called directly, so the first picture is made even when automatic updates are off or a lock
    // is held.
    RebuildImage();
}

void TSmAALinkLabel::PaintContent(QPainter &painter)
{
    // FHot is already false while the link fades out, so the state of the fade keeps the mixed
    // picture on screen until it ends.
    if (FHot || FFade.State() != TSmFade::fsNone)
        painter.drawImage(QPoint(), FMixedImage);
    else
        TSmAALabel::PaintContent(painter);
}

// Renders both ends of the cross-fade at the same size and ratio. The normal one comes first,
// while the label's own effect is still in place.
void TSmAALinkLabel::RenderHotImages(qreal ratio)
{
    FNormalImage = Render(NormalLook(), ratio);
    TLook hot = NormalLook();
    // An automatically sized label is the caption plus its border, so the caption starts at the
    // border.
    if (AutoSize())
        hot.Position = QPoint(Border(), Border());
    hot.TextColor = FHotLink.Color();
    hot.Font.setUnderline(hot.Font.underline() || FHotLink.UnderLine());
    hot.BackColor = FHotLink.BackColor().isValid() ? FHotLink.BackColor()
                                                   : palette().color(QPalette::Button);
    hot.Transparent = FHotLink.Transparent();
    hot.BackGround = FHotLink.BackGround();
    hot.BackGroundMode = FHotLink.BackGroundMode();

    // The hot look draws with its own effect; the label's is put back afterwards.
    LockRedraw();
    TSmAAEffect saved;
    saved.Assign(AAFont().Effect());
    // Set up before the effect is replaced, so it is restored even if rendering throws. The effect
    // goes back before the lock is let go, so no redraw sees the hot one.
    TScopeExit restore([&] {
        AAFont().Effect().Assign(saved);
        UnlockRedraw();
    });
    AAFont().Effect().Assign(FHotLink.FontEffect());
    FHotImage = Render(hot, ratio);
}

void TSmAALinkLabel::SetHotLevel(int value)
{
    FFade.SetLevel(value);
    FMixedImage = SmMixImages(FNormalImage, FHotImage, FFade.Level());
    update();
}

// Needs both pictures from RenderHotImages. The timer runs only if the fade has steps to make, and
// the first mix is shown at once.
void TSmAALinkLabel::StartFade(bool in)
{
    const bool ticks = FFade.Start(in, FHotLink.Fade(), FHotLink.FadeDelay());
    FTimer->SetEnabled(ticks);
    FMixedImage = SmMixImages(FNormalImage, FHotImage, FFade.Level());
    update();
}

void TSmAALinkLabel::FadeTick()
{
    // A false answer marks the last step: the timer stops, and the mix below still shows the final
    // level.
    const bool going = FFade.Tick(FTimer->Interval(), FHotLink.FadeDelay());
    FTimer->SetEnabled(going);
    FMixedImage = SmMixImages(FNormalImage, FHotImage, FFade.Level());
    update();
}

void TSmAALinkLabel::enterEvent(QEnterEvent *event)
{
    if (isEnabled())
        Guarded([this] {
            FHot = true;
            // Both pictures are rendered on every entry, so they match the present caption, font
            // and size. The ratio of the last painting is preferred; the screen's serves when
            // there is none.
            RenderHotImages(Ratio() > 0 ? Ratio() : devicePixelRatioF());
            StartFade(true);
        });
    TSmAALabel::enterEvent(event);
}

void TSmAALinkLabel::leaveEvent(QEvent *event)
{
    if (isEnabled()) {
        StartFade(false);
        FHot = false;
    }
    TSmAALabel::leaveEvent(event);
}

void TSmAALinkLabel::changeEvent(QEvent *event)
{
    TSmAALabel::changeEvent(event);
    // A disabled link ignores the mouse entering and leaving, so a hot look or running fade has to
    // be ended here or it would stay.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        FTimer->SetEnabled(false);
        FFade.Stop();
        FHot = false;
        SetHotLevel(0);
    }
}

} // namespace tolvane
