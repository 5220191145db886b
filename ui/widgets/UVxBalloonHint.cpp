#include "ui/widgets/UVxBalloonHint.h"

#include "ui/widgets/UVxThemedDrawing.h"
#include "ui/widgets/UVxWndProcHook.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

namespace tolvane {

namespace {

constexpr int TextFlags = Qt::TextWordWrap | Qt::TextExpandTabs;
constexpr int CornerSize = 11;

QSize MeasureText(const QFont &font, int maxWidth, const QString &text)
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, maxWidth, 0), TextFlags, text).size();
}

QScreen *ScreenAt(const QPoint &point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The standard pictures by icon kind; the application's icon for ikApplication.
QIcon StandardIcon(TVxIconKind kind)
{
    switch (kind) {
    case ikApplication:
        if (!QApplication::windowIcon().isNull())
            return QApplication::windowIcon();
        return QApplication::style()->standardIcon(QStyle::SP_DesktopIcon);
    case ikError:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
    case ikQuestion:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion);
    case ikWarning:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    default: // ikInformation, and an unusable custom picture
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    }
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
    if (!FUseRegion || FGeometry.Position == bpAuto)
        return;
    // Widened by a pixel so that the antialiased frame is not cut.
    QPainterPathStroker stroker;
    stroker.setWidth(2);
    setMask(QRegion(BalloonPath().united(stroker.createStroke(BalloonPath()))
                        .toFillPolygon()
                        .toPolygon(),
                    Qt::WindingFill));
}

void TVxBalloonWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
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
    setMouseTracking(true);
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
    FImageSize = FCtrl.HintImageSize(FIconKind, FImageIndex);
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
    rect = KeepInsideRect(rect, screen->virtualGeometry());
    setGeometry(rect);
    ApplyRegion();
    const QWidget *form = FCtrl.FData.RAnchorWindow;
    if (FIsAnchored && (!form || !form->isVisible() || form->isMinimized()))
        return;
    show();
    raise();
    update();
}

void TVxBalloonWindowEx::PaintContent(QPainter &painter)
{
    if (FShowIcon)
        FCtrl.DrawHintImage(painter, FGeometry.IconPos, FIconKind, FImageIndex);
    if (FShowCloseBtn) {
        const QIcon close = style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this);
        const QIcon::Mode mode = (FCloseState & DFCS_PUSHED) && (FCloseState & DFCS_HOT)
                                     ? QIcon::Selected
                                 : (FCloseState & DFCS_HOT) ? QIcon::Active
                                                            : QIcon::Normal;
        close.paint(&painter, FGeometry.CloseBtnRect, Qt::AlignCenter, mode);
    }
    TVxBalloonWindow::PaintContent(painter);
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
}

TVxBalloonHint::~TVxBalloonHint()
{
    CancelHint();
    StopTimer();
}

QSize TVxBalloonHint::HintImageSize(TVxIconKind kind, int imageIndex) const
{
    if (kind == ikCustom && FImages && imageIndex >= 0 && imageIndex < int(FImages->size()))
        return (*FImages)[size_t(imageIndex)].deviceIndependentSize().toSize();
    if (kind == ikNone)
        return {};
    return {16, 16};
}

void TVxBalloonHint::DrawHintImage(QPainter &painter, QPoint position, TVxIconKind kind,
                                   int imageIndex) const
{
    if (kind == ikNone)
        return;
    if (kind == ikCustom && FImages && imageIndex >= 0 && imageIndex < int(FImages->size())) {
        painter.drawPixmap(position, (*FImages)[size_t(imageIndex)]);
        return;
    }
    StandardIcon(kind).paint(&painter, QRect(position, QSize(16, 16)));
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
    // No window animation here: only a custom one is recorded.
    if (FOptions & boCustomAnimation) {
        FData.RAnimationStyle = FCustomAnimationStyle;
        FData.RAnimationTime = FCustomAnimationTime;
    }
    FHint->setAccessibleName(hint);
    FActive = true;
    FHookedForm = form;
    HookControlWndProc(form, TVxControlHook::Of<&TVxBalloonHint::AnchorEvent>(this), hoBeforeMsg);

    const QPoint anchor = form->mapToGlobal(FData.RAnchorPosition);
    const int maxWidth = FMaxWidth > 0 ? FMaxWidth : ScreenAt(anchor)->geometry().width();
    QRect rect = FHint->CalcHintRectUTF8(maxWidth, FData.RUTF8Hint, FData).translated(anchor);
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
    case QEvent::WindowStateChange:
        FHint->setVisible(!form->isMinimized());
        break;
    default:
        break;
    }
    return false; // the form handles the event as well
}

} // namespace tolvane
