#include "ui/widgets/UVxBalloonHint.h"

#include "ui/widgets/UVxGraphicUtils.h"
#include "ui/widgets/UVxThemedDrawing.h"
#include "ui/widgets/UVxWndProcHook.h"

#include <QApplication>
#include <QMainWindow>
#include <QHelpEvent>
#include <QWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QRegularExpression>
#include <QToolTip>

namespace tolvane {
namespace {

// The application's main window (its first top-level main window) is minimised.
bool MainWindowMinimized()
{
    for (const QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<const QMainWindow *>(widget))
            return widget->isMinimized();
    return false;
}

constexpr int AnimationFrameInterval = 10; // milliseconds between the frames of an animation

constexpr int TextFlags = Qt::TextWordWrap | Qt::TextExpandTabs;
constexpr int CornerSize = 11;
// How far below the mouse pointer an application hint's stem points, and how far an upward one
// is lifted: the distance Qt's own tool tips keep from the pointer.
constexpr int CursorHeight = 16;
// A balloon just above its form: a frameless tool window that never takes the focus, kept
// above the form as its transient child. A topmost balloon is a tool tip window, above all.
constexpr Qt::WindowFlags AboveFormFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
constexpr Qt::WindowFlags TopmostFlags = Qt::ToolTip | Qt::FramelessWindowHint;

TGlobalCtrl *GlobalCtrl = nullptr;

QSize MeasureText(const QFont &font, int maxWidth, const QString &text)
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, maxWidth, 0), TextFlags, text).size();
}

QScreen *ScreenAt(const QPoint &point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The index of an icon kind's picture among the controller's standard pictures.
constexpr int DefaultImageIndex[] = {-1, -1, 0, 1, 2, 3, 4};
// An unusable custom picture draws the information icon.
constexpr int UnusableCustomImage = 2;

// The standard pictures in the order of DefaultImageIndex; the application's icon first.
std::vector<QIcon> LoadDefaultImages()
{
    QStyle *style = QApplication::style();
    const QIcon application = QApplication::windowIcon();
    return {application.isNull() ? style->standardIcon(QStyle::SP_DesktopIcon) : application,
            style->standardIcon(QStyle::SP_MessageBoxCritical),
            style->standardIcon(QStyle::SP_MessageBoxInformation),
            style->standardIcon(QStyle::SP_MessageBoxQuestion),
            style->standardIcon(QStyle::SP_MessageBoxWarning)};
}

bool IsCustomImage(TVxIconKind kind, int imageIndex, const TVxImageList *images)
{
    return kind == ikCustom && images && images->HasImage(imageIndex);
}

// The widest line of a text, lines split at characters 0, 10 and 13.
int WidestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\\x{0}\\n\\r]"))))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

QString DecodeHeader(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8);
    return text.isEmpty() ? QString::fromLocal8Bit(utf8) : text;
}

} // namespace

TVxBalloonWindow::TVxBalloonWindow(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QToolTip::font());
    setPalette(QToolTip::palette());
}

TVxBalloonWindow::~TVxBalloonWindow() = default;

void TVxBalloonWindow::InitFromData(const THintData &)
{
    TGlobalCtrl &controller = TGlobalCtrl::Instance();
    const TVxBalloonHint &main = *controller.MainBalloon();
    const TVxApplicationHintOptions options = main.ApplicationHintOptions();
    const TVxIconKind icon = main.DefaultIcon();
    FShowIcon = options.testFlag(ahShowIconInHint) && icon != ikNone
                && !(icon == ikCustom && main.DefaultImageIndex() < 0);
    FShowHeader = options.testFlag(ahShowHeaderInHint) && !main.DefaultHeader().isEmpty();
    FHeader = main.DefaultHeader();
    FShowCloseBtn = false;
    FGeometry.Position = main.DefaultBalloonPosition();
    FImageSize = controller.HintImageSize();
    FGeometry.SwitchHeight = CursorHeight;
}

void TVxBalloonWindow::ActivateHint(QRect rect, const QString &hint)
{
    if (isVisible())
        hide();
    if (layoutDirection() == Qt::RightToLeft)
        rect.translate(WidestLine(fontMetrics(), hint) + 5, 0);
    const QPoint tip = rect.topLeft() - FGeometry.StemOffset(FGeometry.Position, rect.size());
    rect = FGeometry.FitToWorkArea(rect, ScreenAt(tip)->availableGeometry());
    setGeometry(rect);
    ApplyRegion();
    setAccessibleName(hint);
    TGlobalCtrl &controller = TGlobalCtrl::Instance();
    const TVxBalloonHint &main = *controller.MainBalloon();
    if (main.ApplicationHintOptions().testFlag(ahPlaySound))
        controller.PlaySound(main.DefaultIcon());
    show();
    update();
}

QRect TVxBalloonWindow::CalcHintRect(int maxWidth, const QString &hint, const THintData &data)
{
    return CalcHintRectW(maxWidth, hint, data);
}

QRect TVxBalloonWindow::CalcHintRectUTF8(int maxWidth, const QByteArray &utf8Hint,
                                         const THintData &data)
{
    return CalcHintRectW(maxWidth, QString::fromUtf8(utf8Hint), data);
}

QRect TVxBalloonWindow::CalcHintRectW(int maxWidth, const QString &hint, const THintData &data)
{
    FUseRegion = false;
    InitFromData(data);
    FMsg = hint;
    FIsMultiLineMsg = IsMultiLineMessage(hint);
    TVxBalloonContent content;
    content.Header = MeasureHeader(maxWidth);
    content.Message = MeasureMessage(maxWidth);
    content.ShowIcon = FShowIcon;
    content.Icon = FImageSize;
    content.ShowCloseBtn = FShowCloseBtn;
    const int button = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    content.CloseButton = QSize(button, button);
    content.MultiLineMsg = FIsMultiLineMsg;
    const QRect rect = FGeometry.Layout(content, {});
    FUseRegion = true;
    return rect;
}

QSize TVxBalloonWindow::MeasureHeader(int maxWidth)
{
    return FShowHeader ? MeasureText(HeaderFont(), maxWidth, FHeader) : QSize();
}

QSize TVxBalloonWindow::MeasureMessage(int maxWidth)
{
    return FMsg.isEmpty() ? QSize() : MeasureText(font(), maxWidth, FMsg);
}

QFont TVxBalloonWindow::HeaderFont() const
{
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

QPoint TVxBalloonWindow::StemPointPosition() const
{
    return FGeometry.StemPoint(geometry());
}

QPainterPath TVxBalloonWindow::BalloonPath() const
{
    // Pixel edges: the frame's pixels lie inside the window.
    QPainterPath body;
    body.addRoundedRect(QRectF(FGeometry.RoundRect).adjusted(0, 0, -1, -1), CornerSize / 2.0,
                        CornerSize / 2.0);
    const QPolygon triangle = FGeometry.StemTriangle();
    QPainterPath stem;
    stem.moveTo(triangle.at(0));
    stem.lineTo(triangle.at(1));
    stem.lineTo(triangle.at(2));
    stem.closeSubpath();
    return body.united(stem);
}

void TVxBalloonWindow::ApplyRegion()
{
    if (FUseRegion && FGeometry.Position != bpAuto)
        setMask(BalloonRegion());
}

QRegion TVxBalloonWindow::BalloonRegion() const
{
    if (!FUseRegion || FGeometry.Position == bpAuto)
        return QRegion(rect());
    // Widened by a pixel so that the antialiased frame is not cut.
    QPainterPathStroker stroker;
    stroker.setWidth(2);
    return QRegion(BalloonPath().united(stroker.createStroke(BalloonPath()))
                       .toFillPolygon()
                       .toPolygon(),
                   Qt::WindingFill);
}

void TVxBalloonWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.translate(ContentOffset());
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = BalloonPath().translated(0.5, 0.5);
    painter.fillPath(outline, palette().toolTipBase());
    painter.setPen(QPen(palette().color(QPalette::ToolTipText), 1));
    painter.drawPath(outline);
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintContent(painter);
}

void TVxBalloonWindow::PaintContent(QPainter &painter)
{
    if (FShowIcon)
        TGlobalCtrl::Instance().DrawHintImage(painter, FGeometry.IconPos);
    PaintText(painter);
}

void TVxBalloonWindow::PaintText(QPainter &painter)
{
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.setFont(font());
    painter.drawText(FGeometry.MsgRect, TextFlags, FMsg);
    if (FShowHeader) {
        painter.setFont(HeaderFont());
        painter.drawText(FGeometry.HeaderRect, TextFlags, FHeader);
    }
}

TVxBalloonWindowEx::TVxBalloonWindowEx(TVxBalloonHint &ctrl) : FCtrl(ctrl)
{
    setWindowFlags(AboveFormFlags);
    setMouseTracking(true);
    FAnimationTimer.SetInterval(AnimationFrameInterval);
    FAnimationTimer.SetOnTimer([this] { AnimationStep(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive && FIsAnchored && isVisible())
                    OrderByFocus();
            });
}

void TVxBalloonWindowEx::OrderByFocus()
{
    const QWidget *form = FCtrl.FData.RAnchorWindow;
    const QWindow *formWindow = form ? form->windowHandle() : nullptr;
    const QWindow *focus = QGuiApplication::focusWindow();
    SetTopmost(formWindow && focus && (focus == formWindow || formWindow->isAncestorOf(focus)));
}

void TVxBalloonWindowEx::SetTopmost(bool topmost)
{
    if (Topmost() == topmost)
        return;
    // Changing the window's flags hides it; its place, size and parent window stay.
    const bool visible = isVisible();
    const QRect bounds = geometry();
    QWindow *parentWindow = windowHandle() ? windowHandle()->transientParent() : nullptr;
    setWindowFlags(topmost ? TopmostFlags : AboveFormFlags);
    setGeometry(bounds);
    if (parentWindow) {
        winId();
        windowHandle()->setTransientParent(parentWindow);
    }
    if (visible)
        show();
}

void TVxBalloonWindowEx::SetParentWindow(QWidget *form)
{
    winId();
    windowHandle()->setTransientParent(form ? form->windowHandle() : nullptr);
}

void TVxBalloonWindowEx::InitFromData(const THintData &data)
{
    FImageIndex = data.RImageIndex;
    FIconKind = data.RIconKind;
    FHeader = DecodeHeader(data.RUTF8Header);
    FShowHeader = !FHeader.isEmpty();
    FShowIcon = !(FIconKind == ikNone || (FIconKind == ikCustom && FImageIndex == -1));
    FShowCloseBtn = data.RShowCloseBtn;
    FAnimationTime = data.RAnimationTime;
    FAnimationStyle = data.RAnimationStyle;
    FGeometry.SwitchHeight = data.RSwitchHeight;
    FIsAnchored = data.RAnchorWindow != nullptr;
    FImageSize = TGlobalCtrl::Instance().HintImageSize(FIconKind, FImageIndex, FCtrl.Images());
    FGeometry.Position = FCtrl.DefaultBalloonPosition();
}

void TVxBalloonWindowEx::ShowAt(QRect &rect)
{
    FCloseState = DFCS_FLAT;
    QScreen *screen = ScreenAt(rect.topLeft() - FGeometry.StemOffset(FGeometry.Position,
                                                                       rect.size()));
    rect = FGeometry.FitToWorkArea(rect, screen->availableGeometry());
    if (isVisible())
        hide();
    QWidget *form = FCtrl.FData.RAnchorWindow;
    SetParentWindow(FIsAnchored ? form : nullptr);
    rect = KeepInsideRect(rect, screen->virtualGeometry());
    setGeometry(rect);
    ApplyRegion();
    if (FIsAnchored) {
        if (!form || !form->isVisible() || form->isMinimized())
            return;
        OrderByFocus();
    } else {
        SetTopmost(true);
    }
    StartAnimation();
    show();
    update();
}

unsigned TVxBalloonWindowEx::AnimationFlags() const
{
    switch (FAnimationStyle) {
    case atNone:
        return 0;
    case atSlide:
    case atRoll: {
        const bool down = FGeometry.Position == bpLeftDown || FGeometry.Position == bpRightDown;
        return (FAnimationStyle == atSlide ? AW_SLIDE : 0u)
               | (down ? AW_VER_POSITIVE : AW_VER_NEGATIVE);
    }
    case atRollHorNeg:
        return AW_HOR_NEGATIVE;
    case atRollHorPos:
        return AW_HOR_POSITIVE;
    case atRollVerNeg:
        return AW_VER_NEGATIVE;
    case atRollVerPos:
        return AW_VER_POSITIVE;
    case atSlideHorNeg:
        return AW_SLIDE | AW_HOR_NEGATIVE;
    case atSlideHorPos:
        return AW_SLIDE | AW_HOR_POSITIVE;
    case atSlideVerNeg:
        return AW_SLIDE | AW_VER_NEGATIVE;
    case atSlideVerPos:
        return AW_SLIDE | AW_VER_POSITIVE;
    case atCenter:
        return AW_CENTER;
    case atBlend:
        return AW_BLEND;
    }
    return 0;
}

void TVxBalloonWindowEx::StartAnimation()
{
    EndAnimation();
    if (AnimationFlags() == 0 || FAnimationTime == 0)
        return;
    FAnimationElapsed = 0;
    ShowAnimationFrame(0);
    FAnimationTimer.SetEnabled(true);
}

void TVxBalloonWindowEx::AnimationStep()
{
    FAnimationElapsed += FAnimationTimer.Interval();
    if (FAnimationElapsed >= static_cast<qint64>(FAnimationTime))
        EndAnimation();
    else
        ShowAnimationFrame(qreal(FAnimationElapsed) / FAnimationTime);
}

void TVxBalloonWindowEx::ShowAnimationFrame(qreal progress)
{
    const unsigned flags = AnimationFlags();
    if (flags & AW_BLEND) {
        setWindowOpacity(progress);
        return;
    }
    // The part shown grows from the side the flags name (from the middle for AW_CENTER); a
    // slide moves the picture along with that edge, a roll uncovers it in place. At least a
    // pixel shows, as an empty mask would show everything.
    const int width = this->width();
    const int height = this->height();
    const int shownWidth = qMax(1, qRound(width * progress));
    const int shownHeight = qMax(1, qRound(height * progress));
    QRect shown = rect();
    if (flags & AW_CENTER) {
        shown.setSize({shownWidth, shownHeight});
        shown.moveCenter(rect().center());
    }
    if (flags & AW_HOR_POSITIVE)
        shown.setWidth(shownWidth);
    else if (flags & AW_HOR_NEGATIVE)
        shown.setLeft(width - shownWidth);
    if (flags & AW_VER_POSITIVE)
        shown.setHeight(shownHeight);
    else if (flags & AW_VER_NEGATIVE)
        shown.setTop(height - shownHeight);
    FContentOffset = QPoint();
    if (flags & AW_SLIDE) {
        if (flags & (AW_HOR_POSITIVE | AW_HOR_NEGATIVE))
            FContentOffset.setX(flags & AW_HOR_POSITIVE ? shownWidth - width : width - shownWidth);
        if (flags & (AW_VER_POSITIVE | AW_VER_NEGATIVE))
            FContentOffset.setY(flags & AW_VER_POSITIVE ? shownHeight - height
                                                        : height - shownHeight);
    }
    setMask(BalloonRegion().translated(FContentOffset) & shown);
    update();
}

void TVxBalloonWindowEx::EndAnimation()
{
    const bool wasRunning = Animating();
    FAnimationTimer.SetEnabled(false);
    if (!wasRunning)
        return;
    setWindowOpacity(1);
    FContentOffset = QPoint();
    clearMask();
    ApplyRegion();
    update();
}

void TVxBalloonWindowEx::hideEvent(QHideEvent *event)
{
    TVxBalloonWindow::hideEvent(event);
    EndAnimation();
}

void TVxBalloonWindowEx::PaintContent(QPainter &painter)
{
    if (FShowIcon)
        TGlobalCtrl::Instance().DrawHintImage(painter, FGeometry.IconPos, FIconKind, FImageIndex,
                                              FCtrl.Images());
    if (FShowCloseBtn) {
        const QIcon close = style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this);
        const QIcon::Mode mode = (FCloseState & DFCS_PUSHED) && (FCloseState & DFCS_HOT)
                                     ? QIcon::Selected
                                 : (FCloseState & DFCS_HOT) ? QIcon::Active
                                                            : QIcon::Normal;
        close.paint(&painter, FGeometry.CloseBtnRect, Qt::AlignCenter, mode);
    }
    PaintText(painter);
}

void TVxBalloonWindowEx::SetCloseState(unsigned state)
{
    if (state == FCloseState)
        return;
    FCloseState = state;
    update(FGeometry.CloseBtnRect);
}

void TVxBalloonWindowEx::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (FShowCloseBtn && event->button() == Qt::LeftButton
        && FGeometry.CloseBtnRect.contains(point))
        SetCloseState(FCloseState | DFCS_PUSHED);
    emit FCtrl.OnMouseDown(event->button(), event->modifiers(), point.x(), point.y());
}

void TVxBalloonWindowEx::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (FShowCloseBtn) {
        if (!FGeometry.CloseBtnRect.contains(point))
            SetCloseState(DFCS_FLAT);
        else
            SetCloseState(DFCS_FLAT | DFCS_HOT | (FCloseState & DFCS_PUSHED));
    }
    emit FCtrl.OnMouseMove(event->modifiers(), point.x(), point.y());
}

void TVxBalloonWindowEx::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    emit FCtrl.OnMouseUp(event->button(), event->modifiers(), point.x(), point.y());
    const bool pushed = FShowCloseBtn && event->button() == Qt::LeftButton
                        && (FCloseState & DFCS_PUSHED);
    if (pushed) {
        SetCloseState(FCloseState & ~unsigned(DFCS_PUSHED));
        if (FGeometry.CloseBtnRect.contains(point)) {
            bool canClose = true;
            emit FCtrl.OnCloseBtnClick(canClose);
            if (canClose)
                FCtrl.CancelHint();
            return; // no click
        }
    }
    if (event->button() == Qt::LeftButton && rect().contains(point))
        emit FCtrl.OnBalloonClick();
}

void TVxBalloonWindowEx::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit FCtrl.OnDblClick();
}

TVxBalloonHint::TVxBalloonHint(QObject *owner)
    : TVxComponent(owner), FHint(std::make_unique<TVxBalloonWindowEx>(*this))
{
    FTimer.SetOnTimer([this] { CancelHint(); });
    FImageChangeLink.OnChange = [this] { FHint->update(); };
    TGlobalCtrl::Instance().Add(this);
}

TVxBalloonHint::~TVxBalloonHint()
{
    CancelHint();
    StopTimer();
    SetImages(nullptr);
    if (TGlobalCtrl *controller = TGlobalCtrl::Find())
        controller->Remove(this);
}

void TVxBalloonHint::SetImages(TVxImageList *value)
{
    ReplaceImageListReference(this, value, FImages, &FImageChangeLink);
}

bool TVxBalloonHint::UseBalloonAsApplicationHint() const
{
    return TGlobalCtrl::Instance().UseBalloonAsApplicationHint();
}

void TVxBalloonHint::SetUseBalloonAsApplicationHint(bool value)
{
    TGlobalCtrl::Instance().SetUseBalloonAsApplicationHint(value);
}

void TVxBalloonHint::ActivateHint(QWidget *control, const QString &hint, const QString &header,
                                  int visibleTime)
{
    if (!control)
        return;
    CancelHint();
    FData = THintData();
    FData.RUTF8Hint = hint.toUtf8();
    FData.RUTF8Header = header.toUtf8();
    FData.RVisibleTime = visibleTime;
    FData.RIconKind = ikNone;
    QWidget *form = control->window();
    FData.RAnchorWindow = form;
    FData.RAnchorPosition = control == form
                                ? QPoint(form->width() / 2, form->height())
                                : control->mapTo(form, QPoint(control->width() / 2,
                                                              control->height()));
    FData.RSwitchHeight = control->height();
    if (FOptions & boUseDefaultHeader)
        FData.RUTF8Header = FDefaultHeader.toUtf8();
    if (FOptions & boUseDefaultIcon)
        FData.RIconKind = FDefaultIcon;
    if (FOptions & boUseDefaultImageIndex)
        FData.RImageIndex = FDefaultImageIndex;
    FData.RShowCloseBtn = FOptions.testFlag(boShowCloseBtn);
    if (FOptions & boCustomAnimation) {
        FData.RAnimationStyle = FCustomAnimationStyle;
        FData.RAnimationTime = FCustomAnimationTime;
    } else {
        // The desktop's tool-tip effects stand in for the system's tool-tip animation settings.
        FData.RAnimationStyle = !QApplication::isEffectEnabled(Qt::UI_AnimateTooltip) ? atNone
                                : QApplication::isEffectEnabled(Qt::UI_FadeTooltip)    ? atBlend
                                                                                       : atSlide;
        FData.RAnimationTime = 100;
    }
    FHint->setAccessibleName(hint);
    FActive = true;
    FHookedForm = form;
    HookControlWndProc(form, TVxControlHook::Of<&TVxBalloonHint::AnchorEvent>(this), hoBeforeMsg);

    const QPoint anchor = form->mapToGlobal(FData.RAnchorPosition);
    const int maxWidth = FMaxWidth > 0 ? FMaxWidth : ScreenAt(anchor)->geometry().width();
    QRect rect = FHint->CalcHintRectUTF8(maxWidth, FData.RUTF8Hint, FData).translated(anchor);
    if (FOptions & boPlaySound)
        TGlobalCtrl::Instance().PlaySound(FData.RIconKind);
    FHint->ShowAt(rect);
    FData.RAnchorPosition = form->mapFromGlobal(rect.topLeft());
    FData.RStemPointPosition = form->mapFromGlobal(FHint->StemPointPosition());
    if (FData.RVisibleTime > 0)
        StartTimer();
}

void TVxBalloonHint::CancelHint()
{
    if (!FActive)
        return;
    FActive = false;
    StopTimer();
    Unhook();
    if (QWidget::mouseGrabber() == FHint.get())
        FHint->releaseMouse();
    FHint->hide();
    FHint->SetParentWindow(nullptr);
    emit OnClose();
}

void TVxBalloonHint::Unhook()
{
    if (FHookedForm)
        UnhookControlWndProc(FHookedForm, TVxControlHook::Of<&TVxBalloonHint::AnchorEvent>(this),
                             hoBeforeMsg);
    FHookedForm = nullptr;
}

void TVxBalloonHint::StartTimer()
{
    StopTimer();
    FTimer.SetInterval(FData.RVisibleTime);
    FTimer.SetEnabled(true);
    FTimerActive = true;
}

void TVxBalloonHint::StopTimer()
{
    FTimer.SetEnabled(false);
    FTimerActive = false;
}

bool TVxBalloonHint::AnchorEvent(QEvent &event)
{
    QWidget *form = FData.RAnchorWindow;
    if (!form)
        return false;
    switch (event.type()) {
    case QEvent::Move:
        FHint->move(form->mapToGlobal(FData.RAnchorPosition));
        break;
    case QEvent::Resize:
        if (!form->rect().contains(FData.RStemPointPosition))
            CancelHint();
        break;
    case QEvent::Close:
        CancelHint();
        break;
    case QEvent::WindowActivate:
        FHint->SetTopmost(true);
        break;
    case QEvent::WindowDeactivate:
        FHint->SetTopmost(false); // just above the form
        break;
    case QEvent::WindowStateChange:
        FHint->setVisible(!form->isMinimized() && !MainWindowMinimized());
        break;
    default:
        break;
    }
    return false; // the form handles the event as well
}

TGlobalCtrl &TGlobalCtrl::Instance()
{
    if (!GlobalCtrl) {
        GlobalCtrl = new TGlobalCtrl;
        // Freed while the application still runs: it owns windows.
        qAddPostRoutine([] { delete std::exchange(GlobalCtrl, nullptr); });
    }
    return *GlobalCtrl;
}

TGlobalCtrl *TGlobalCtrl::Find()
{
    return GlobalCtrl;
}

TGlobalCtrl::TGlobalCtrl()
    : FDefaultImages(LoadDefaultImages()),
      // No sound scheme on this desktop: the bell stands in for every event's sound.
      FSoundPlayer([](TVxIconKind) { QApplication::beep(); })
{
}

TGlobalCtrl::~TGlobalCtrl()
{
    SetUseBalloonAsApplicationHint(false);
}

QSize TGlobalCtrl::HintImageSize()
{
    const TVxBalloonHint &main = *MainBalloon();
    return HintImageSize(main.DefaultIcon(), main.DefaultImageIndex(), main.Images());
}

QSize TGlobalCtrl::HintImageSize(TVxIconKind kind, int imageIndex,
                                 const TVxImageList *images) const
{
    if (IsCustomImage(kind, imageIndex, images))
        return images->Image(imageIndex).deviceIndependentSize().toSize();
    if (kind == ikNone)
        return {};
    return {16, 16};
}

void TGlobalCtrl::DrawHintImage(QPainter &painter, QPoint position)
{
    const TVxBalloonHint &main = *MainBalloon();
    DrawHintImage(painter, position, main.DefaultIcon(), main.DefaultImageIndex(), main.Images());
}

void TGlobalCtrl::DrawHintImage(QPainter &painter, QPoint position, TVxIconKind kind,
                                int imageIndex, const TVxImageList *images) const
{
    if (kind == ikNone)
        return;
    if (IsCustomImage(kind, imageIndex, images)) {
        painter.drawPixmap(position, images->Image(imageIndex));
        return;
    }
    const int index = kind == ikCustom ? UnusableCustomImage : DefaultImageIndex[kind];
    FDefaultImages[size_t(index)].paint(&painter, QRect(position, QSize(16, 16)));
}

void TGlobalCtrl::PlaySound(TVxIconKind kind) const
{
    if (FSoundPlayer)
        FSoundPlayer(kind);
}

TGlobalCtrl::TSoundPlayer TGlobalCtrl::SetSoundPlayer(TSoundPlayer player)
{
    return std::exchange(FSoundPlayer, std::move(player));
}

void TGlobalCtrl::Add(TVxBalloonHint *balloon)
{
    // The controller's own balloon only stands in while the list is empty.
    if (balloon->parent() != this)
        FCtrls.push_back(balloon);
}

void TGlobalCtrl::Remove(TVxBalloonHint *balloon)
{
    const bool removed = std::erase(FCtrls, balloon) > 0;
    if (removed && FCtrls.empty())
        SetUseBalloonAsApplicationHint(false);
}

TVxBalloonHint *TGlobalCtrl::MainBalloon()
{
    if (!FCtrls.empty())
        return FCtrls.front();
    if (!FMainBalloon)
        FMainBalloon = new TVxBalloonHint(this);
    return FMainBalloon;
}

void TGlobalCtrl::SetUseBalloonAsApplicationHint(bool value)
{
    if (value == FUseBalloonAsApplicationHint)
        return;
    FUseBalloonAsApplicationHint = value;
    QToolTip::hideText();
    CancelApplicationHint();
    // The filter on the application stands in for replacing its hint window class.
    if (value)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TGlobalCtrl::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        // A widget without a tip passes the request on to its parent.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->toolTip().isEmpty())
            return false;
        ShowApplicationHint(*widget, static_cast<QHelpEvent *>(event)->globalPos());
        event->accept(); // the parents of the widget are not asked again
        return true;
    }
    case QEvent::Leave:
        if (watched == FApplicationHintWidget)
            CancelApplicationHint();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        CancelApplicationHint();
        break;
    default:
        break;
    }
    return false;
}

void TGlobalCtrl::ShowApplicationHint(QWidget &widget, QPoint cursor)
{
    if (!FApplicationHint)
        FApplicationHint = std::make_unique<TVxBalloonWindow>();
    const QPoint tip = cursor + QPoint(0, CursorHeight);
    const QString hint = widget.toolTip();
    const QRect rect = FApplicationHint->CalcHintRect(ScreenAt(tip)->geometry().width(), hint, {});
    FApplicationHintWidget = &widget;
    FApplicationHint->ActivateHint(rect.translated(tip), hint);
}

void TGlobalCtrl::CancelApplicationHint()
{
    FApplicationHintWidget = nullptr;
    if (FApplicationHint)
        FApplicationHint->hide();
}

} // namespace tolvane
