/*
 * Keeps scroll positions within their range and moves the content of the owning control to match.
 * A user's action becomes a scroll code or a direct SetPosition call; SetPosition clamps the
 * value, lets the bar show it and then has the owner shift its pixels between BeforeScroll and
 * AfterScroll. TGrScrollControl mirrors its positions in Qt's native bars and adds the wheel and
 * rolling with the middle button. TGrControl paints its bar itself and runs it from mouse events,
 * with pressed and hot bits per part and two timers that repeat a held step. The bars refer to
 * their owner, which creates and owns them.
 */
#include "ui/grid/GrScrollControl.h"

#include "ui/base/data/UCursors.h"
#include "ui/base/UGuard.h"
#include "ui/base/UTimer.h"
#include "ui/grid/GrFlyoutControl.h"
#include "ui/grid/GrSharedCommon.h"
#include "ui/grid/GrThemes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <cmath>

namespace tolvane {

// ---- TGrCustomScrollBar ----

TGrCustomScrollBar::TGrCustomScrollBar(TGrCustomScrollControl &owner) : FOwner(owner)
{
}

void TGrCustomScrollBar::SetAutoHide(bool value)
{
    FHideWhenUnneeded = value;
    // An empty range hides the bar only when hiding is asked for; otherwise the bar stays.
    SetVisible(FMax != 0 || !value);
    Update();
}

void TGrCustomScrollBar::SetKind(int kind)
{
    FKind = kind;
    // Any other kind leaves the choice of the native bar as it was.
    if (kind == sbHorizontal || kind == sbVertical)
        FWinBar = kind;
}

void TGrCustomScrollBar::SetMax(int value)
{
    if (value == FMax)
        return;
    // The new range must be in place before the visibility, the display and the position are
    // worked out from it.
    FMax = value < 0 ? 0 : value;
    SetVisible(BarNeeded());
    Update();
    // A shrunken range pulls the position back: at position 18, a new maximum of 13 moves it to 13
    // and scrolls the content.
    if (FMax < FPosition)
        SetPosition(FMax);
}

bool TGrCustomScrollBar::BarNeeded() const
{
    // With hiding on, a page of 10 hides the bar for a maximum of 10 and shows it for 11.
    return !(FPageSize >= FMax && FHideWhenUnneeded);
}

void TGrCustomScrollBar::SetPageSize(int value)
{
    if (value == FPageSize)
        return;
    // Zero and negative sizes become 1. The visibility is left alone, which TGrPopupList::Popup
    // relies on: it shows or hides its bar by the drop-down count before it sets the thumb size.
    FPageSize = value <= 0 ? 1 : value;
    Update();
}

// Values outside 0 to FMax are brought to the nearer end, so callers may step past it. An
// unchanged position is not filtered out: the owner's BeforeScroll and AfterScroll run all the
// same.
void TGrCustomScrollBar::SetPosition(int value)
{
    FPreviousPosition = FPosition;
    FPosition = value > FMax ? FMax : value < 0 ? 0 : value;
    Update();
    // While locked, the bar shows the new position but the content is not moved.
    if (FLockCount > 0)
        return;
    if (FKind == sbHorizontal)
        FOwner.ScrollContent(*this, FOwner.HorzScrollOffset(FPreviousPosition, FPosition), 0);
    else
        FOwner.ScrollContent(*this, 0, FOwner.VertScrollOffset(FPreviousPosition, FPosition));
}

void TGrCustomScrollBar::LineDown()
{
    // The end of the range is not tested here; the control that handles the code limits the
    // target.
    if (FMax >= 1 && (FKind == sbHorizontal || FKind == sbVertical))
        FOwner.ScrollMessage(FKind, SB_LINEDOWN);
}

void TGrCustomScrollBar::LineUp()
{
    // At the top there is nothing to do, so the owner gets no message and its scroll handlers stay
    // quiet.
    if (FMax >= 1 && FPosition > 0 && (FKind == sbHorizontal || FKind == sbVertical))
        FOwner.ScrollMessage(FKind, SB_LINEUP);
}

void TGrCustomScrollBar::PageDown()
{
    if (FMax >= 1)
        FOwner.ScrollMessage(FKind, SB_PAGEDOWN);
}

void TGrCustomScrollBar::PageUp()
{
    if (FMax >= 1)
        FOwner.ScrollMessage(FKind, SB_PAGEUP);
}

// ---- TGrScrollBar ----

QScrollBar *TGrScrollBar::Bar() const
{
    // Anything but sbVertical gives the horizontal bar, so callers that may have no native bar
    // test WinBar first.
    return WinBar() == sbVertical ? Owner().verticalScrollBar() : Owner().horizontalScrollBar();
}

void TGrScrollBar::SetVisible(bool value)
{
    TGrCustomScrollBar::SetVisible(value);
    // The policy is fixed on or off, never as needed, because Qt would judge by the native range
    // instead of this bar's own rules.
    const Qt::ScrollBarPolicy policy = value ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (WinBar() == sbVertical)
        Owner().setVerticalScrollBarPolicy(policy);
    else if (WinBar() == sbHorizontal)
        Owner().setHorizontalScrollBarPolicy(policy);
}

int TGrScrollBar::GetTrackPosition() const
{
    // While QAbstractSlider reports an action, its slider position is already the new one and its
    // value still the old, so the slider position is what the user asked for.
    return WinBar() < 0 ? Position() : Bar()->sliderPosition();
}

// Copies range, page, step and position to the native bar, and tells the scroll handlers when the
// bar had stood elsewhere.
void TGrScrollBar::Update()
{
    // The handlers called below may set the position again; the flag keeps that from entering here
    // a second time.
    if (FUpdateBusy || WinBar() < 0)
        return;
    FUpdateBusy = true;
    // Read before the bar is changed, since setRange and setValue move the slider.
    const int track = GetTrackPosition();
    // The native bar's range ends where the last page starts: Max - PageSize + 1.
    QScrollBar *bar = Bar();
    // With its signals blocked the bar does not report these settings back to the scroll area as
    // scrolling.
    const QSignalBlocker blocker(bar);
    // A maximum of 100 with a page of 10 ends the range at 91, the same last position that
    // ScrollMessage allows. A page larger than the range gives 0.
    const int highest = std::max(0, Max() - std::max(PageSize(), 1) + 1);
    bar->setRange(0, highest);
    bar->setPageStep(std::max(PageSize(), 1));
    bar->setSingleStep(std::max(SmallChange(), 1));
    bar->setValue(Position());
    // A bar kept visible while the page covers the range is disabled instead.
    const bool scrollable = Max() > 0 && (highest > 0 || HideWhenUnneeded());
    bar->setEnabled(Owner().isEnabled() && scrollable);
    // A difference means that the position changed without the slider, as when code sets it or a
    // step is held at a limit. ScrollMessage calls the handlers as well, so one step may reach
    // them twice.
    if (track != Position()) {
        if (auto *control = qobject_cast<TGrScrollControl *>(&Owner())) {
            if (Kind() == sbVertical)
                control->DoVerticalScroll();
            else
                control->DoHorizontalScroll();
        }
    }
    FUpdateBusy = false;
}

// ---- TGrVertScrollBar ----

namespace {

// A raised two-pixel edge with the inside in the button face colour.
void DrawRaisedEdge(QPainter &painter, const TRect &rect)
{
    const auto line = [&painter](int x, int y, int w, int h, TColor color) {
        painter.fillRect(QRect(x, y, w, h), SysQColor(color));
    };
    const int w = rect.Width();
    const int h = rect.Height();
    painter.fillRect(rect.ToQRect(), SysQColor(clBtnFace));
    line(rect.Left, rect.Top, w, 1, cl3DLight);
    line(rect.Left, rect.Top, 1, h, cl3DLight);
    // Drawn after the light lines, so the dark colour wins in the top-right and bottom-left
    // corners. The inner pair below follows the same order.
    line(rect.Left, rect.Bottom - 1, w, 1, cl3DDkShadow);
    line(rect.Right - 1, rect.Top, 1, h, cl3DDkShadow);
    line(rect.Left + 1, rect.Top + 1, w - 2, 1, clBtnHighlight);
    line(rect.Left + 1, rect.Top + 1, 1, h - 2, clBtnHighlight);
    line(rect.Left + 1, rect.Bottom - 2, w - 2, 1, clBtnShadow);
    line(rect.Right - 2, rect.Top + 1, 1, h - 2, clBtnShadow);
}

// Builds the arrow from centred one-pixel rows, each two pixels narrower than the one before. In a
// button of 16 by 16 the size is 4 and the rows are 7, 5, 3 and 1 wide.
void DrawArrow(QPainter &painter, const TRect &rect, bool down, QPoint shift)
{
    const int size = std::max(2, std::min(rect.Width(), rect.Height()) / 4);
    const int cx = rect.Left + rect.Width() / 2 + shift.x();
    const int cy = rect.Top + rect.Height() / 2 + shift.y();
    for (int row = 0; row < size; ++row) {
        // The widest row comes first: at the top for a down arrow, at the bottom for an up arrow.
        const int y = down ? cy - size / 2 + row : cy + size / 2 - row;
        painter.fillRect(QRect(cx - (size - 1 - row), y, 2 * (size - 1 - row) + 1, 1),
                         SysQColor(clBtnText));
    }
}

} // namespace

TGrVertScrollBar::TGrVertScrollBar(TGrCustomScrollControl &owner) : TGrCustomScrollBar(owner)
{
    // For this bar the page size is the thumb's height in pixels, not a number of rows.
    SetPageSize(8);
}

void TGrVertScrollBar::Update()
{
    // The bar is painted in the owner's viewport, so a change repaints the rows along with it.
    Owner().viewport()->update();
}

int TGrVertScrollBar::ButtonSize() const
{
    // Serves as the height of the arrow buttons and as the width the control keeps free for the
    // bar.
    return Owner().style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &Owner());
}

// Takes the height before the width, unlike the usual order of a rectangle.
void TGrVertScrollBar::SetBounds(int left, int top, int height, int width)
{
    FLeft = left;
    FTop = top;
    FHeight = height;
    FWidth = width;
}

TRect TGrVertScrollBar::UpButtonRect() const
{
    return {FLeft, FTop, FLeft + FWidth, FTop + ButtonSize()};
}

TRect TGrVertScrollBar::DownButtonRect() const
{
    return {FLeft, FTop + FHeight - ButtonSize(), FLeft + FWidth, FTop + FHeight};
}

// Spreads the positions over the part of the track the thumb leaves free. With a track of 100, a
// thumb of 35 and a maximum of 13, position 13 puts the thumb 65 pixels down, so that it ends
// exactly where the track ends. Without a range there is no thumb and the rectangle is empty.
TRect TGrVertScrollBar::ThumbRect() const
{
    if (Max() <= 0)
        return {};
    // The bar sits two pixels below the top of its control, inside the control's frame.
    const int top = static_cast<int>(std::lround(double(Position()) *
                                                 (TrackLength() - PageSize()) / Max())) +
                    ButtonSize() + 2;
    return {FLeft, top, FLeft + FWidth, top + PageSize()};
}

TRect TGrVertScrollBar::PageUpRect() const
{
    return {FLeft, UpButtonRect().Bottom, FLeft + FWidth, ThumbRect().Top};
}

TRect TGrVertScrollBar::PageDownRect() const
{
    return {FLeft, ThumbRect().Bottom, FLeft + FWidth, DownButtonRect().Top};
}

void TGrVertScrollBar::SetHot(quint8 &state, bool hot, const TRect &part)
{
    // Changes the hot bit alone, so a pressed part stays pressed while the pointer comes and goes.
    const quint8 changed = hot ? (state | stHot) : (state & ~stHot);
    if (changed == state)
        return;
    state = changed;
    Owner().viewport()->update(part.ToQRect());
}

void TGrVertScrollBar::MouseMove(TShiftState, int x, int y)
{
    const QPoint point(x, y);
    SetHot(FUpState, UpButtonRect().Contains(point), UpButtonRect());
    SetHot(FDownState, DownButtonRect().Contains(point), DownButtonRect());
    SetHot(FThumbState, ThumbRect().Contains(point), ThumbRect());
    // A drag goes by the pointer's place on the track. With a track of 130 and a maximum of 13 a
    // step is 10 pixels, so y 69 with buttons of 17 gives position 5. Beyond the ends SetPosition
    // clamps. The tests also keep the divisor above zero.
    if ((FThumbState & stPressed) && Max() > 0 && TrackLength() > 0) {
        const double pixelsPerStep = double(TrackLength()) / Max();
        SetPosition(static_cast<int>(std::lround((y - ButtonSize() - 2) / pixelsPerStep)));
    }
}

void TGrVertScrollBar::ClearHotStates()
{
    SetHot(FUpState, false, UpButtonRect());
    SetHot(FDownState, false, DownButtonRect());
    SetHot(FThumbState, false, ThumbRect());
}

void TGrVertScrollBar::Paint(QPainter &painter)
{
    const int buttonSize = ButtonSize();
    // Without a range one track fills the bar, and the buttons are then painted over its ends.
    if (Max() < 1) {
        DrawTrack(painter, GetBounds(), false);
    } else {
        const TRect thumb = ThumbRect();
        DrawTrack(painter, {FLeft, FTop + buttonSize, FLeft + FWidth, thumb.Top}, false);
        DrawThumb(painter);
        DrawTrack(painter, {FLeft, thumb.Bottom, FLeft + FWidth, FTop + FHeight - buttonSize},
                  false);
    }
    DrawButton(painter, UpButtonRect(), false);
    DrawButton(painter, DownButtonRect(), true);
}

void TGrVertScrollBar::DrawTrack(QPainter &painter, const TRect &rect, bool pressed)
{
    if (rect.IsEmpty())
        return;
    if (IsThemed()) {
        DrawThemed(&Owner(), painter, rect, "scrollbar", themes::SBP_LOWERTRACKVERT, 1);
    } else if (pressed) {
        painter.fillRect(rect.ToQRect(), SysQColor(cl3DDkShadow));
    } else {
        // The classic track: a dither of the two colours.
        painter.fillRect(rect.ToQRect(), SysQColor(clScrollBar));
        painter.fillRect(rect.ToQRect(), QBrush(SysQColor(clBtnHighlight), Qt::Dense4Pattern));
    }
}

void TGrVertScrollBar::DrawButton(QPainter &painter, const TRect &rect, bool down)
{
    const quint8 state = down ? FDownState : FUpState;
    if (IsThemed()) {
        // Pressed wins over hot. The down arrow's states follow four later, so a hot down arrow is
        // 6.
        int themeState = state & stPressed ? 3 : state & stHot ? 2 : 1;
        if (down)
            themeState += 4;
        DrawThemed(&Owner(), painter, rect, "scrollbar", themes::SBP_ARROWBTN, themeState);
        return;
    }
    const bool pressed = state & stPressed;
    if (pressed) {
        painter.fillRect(rect.ToQRect(), SysQColor(clBtnFace));
        painter.setPen(SysQColor(clBtnShadow));
        painter.drawRect(rect.ToQRect().adjusted(0, 0, -1, -1));
    } else {
        DrawRaisedEdge(painter, rect);
    }
    DrawArrow(painter, rect, down, pressed ? QPoint(1, 1) : QPoint());
}

void TGrVertScrollBar::DrawThumb(QPainter &painter)
{
    const TRect thumb = ThumbRect();
    if (IsThemed()) {
        const int state = FThumbState & stPressed ? 3 : FThumbState & stHot ? 2 : 1;
        DrawThemed(&Owner(), painter, thumb, "scrollbar", themes::SBP_THUMBBTNVERT, state);
        // A thumb of 16 pixels or less has no room for the grip marks.
        if (thumb.Height() > 16)
            DrawThemed(&Owner(), painter, thumb, "scrollbar", themes::SBP_GRIPPERVERT, 2);
    } else {
        DrawRaisedEdge(painter, thumb);
    }
}

// ---- TGrCustomScrollControl ----

TGrCustomScrollControl::TGrCustomScrollControl(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent); // the control paints its whole surface
}

// An offset of zero moves no pixels. A control that shifts its content returns the distance for
// the step, negative for content that moves left or, in VertScrollOffset, up.
int TGrCustomScrollControl::HorzScrollOffset(int, int)
{
    return 0;
}

int TGrCustomScrollControl::VertScrollOffset(int, int)
{
    return 0;
}

void TGrCustomScrollControl::BeforeScroll(int)
{
}

void TGrCustomScrollControl::AfterScroll(int)
{
}

// Shifts the pixels already painted inside the scroll area, so that Qt repaints just the strip
// laid bare. The control has to keep the two areas up to date, as TGrPopupList does each time it
// paints.
void TGrCustomScrollControl::ScrollContent(TGrCustomScrollBar &bar, int dx, int dy)
{
    BeforeScroll(bar.Kind());
    if (dx != 0)
        viewport()->scroll(dx, dy, FHorzScrollArea.ToQRect());
    else if (dy != 0)
        viewport()->scroll(0, dy, FVertScrollArea.ToQRect());
    AfterScroll(bar.Kind());
}

void TGrCustomScrollControl::ScrollMessage(int, TScrollCode)
{
}

void TGrCustomScrollControl::FocusIfOnForm()
{
    // A control that is a window of its own, such as a popup, leaves the focus where it is.
    if (window() != this)
        setFocus(Qt::MouseFocusReason);
}

void TGrCustomScrollControl::TabToNext()
{
    // Posted rather than sent, so the parent handles the key after the current event is done. Qt
    // then deletes the event.
    if (parentWidget())
        QCoreApplication::postEvent(parentWidget(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

void TGrCustomScrollControl::TabToPrevious()
{
    if (parentWidget())
        QCoreApplication::postEvent(
            parentWidget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier));
}

// ---- TGrScrollControl ----

TGrScrollControl::TGrScrollControl(QWidget *parent)
    : TGrCustomScrollControl(parent),
      FHorzScrollBar(std::make_unique<TGrScrollBar>(*this)),
      FVertScrollBar(std::make_unique<TGrScrollBar>(*this)),
      FRollShadow(new TRollShadow(this)),
      FRollTimer(new TTimer(this))
{
    FHorzScrollBar->SetKind(sbHorizontal);
    FVertScrollBar->SetKind(sbVertical);
    // Both bars start hidden; SetVisible on the control's own bar changes the policy later.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ConnectBar(horizontalScrollBar(), sbHorizontal);
    ConnectBar(verticalScrollBar(), sbVertical);
    FRollShadow->hide();
    FRollTimer->SetInterval(1);
    FRollTimer->SetOnTimer([this] { RollStep(); });
    InstallCursorResource(crRoll, QStringLiteral("ROLL"));
    InstallCursorResource(crRollUp, QStringLiteral("ROLLUP"));
    InstallCursorResource(crRollDown, QStringLiteral("ROLLDOWN"));
}

TGrScrollControl::~TGrScrollControl()
{
    // The screen cursor is not tied to this control, so the rolling cursor would stay on after it
    // is gone.
    if (FRolling)
        SetScreenCursor(crDefault);
}

void TGrScrollControl::ConnectBar(QScrollBar *bar, int kind)
{
    // The native bar reports what the user did; the control's own logic sets the position,
    // and the bar then shows that position instead of its own idea of it.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, kind](int action) {
        Guarded([&] {
            // Indexed by QAbstractSlider's action numbers: 1 is a single step forward, 7 a move of
            // the slider. Action 0 stands for no action and is dropped below.
            static constexpr TScrollCode Codes[] = {SB_ENDSCROLL, SB_LINEDOWN, SB_LINEUP,
                                                    SB_PAGEDOWN,  SB_PAGEUP,   SB_TOP,
                                                    SB_BOTTOM,    SB_THUMBTRACK};
            if (action < 0 || action >= int(std::size(Codes)) || action == 0)
                return;
            ScrollMessage(kind, Codes[action]);
            TGrScrollBar &ours = kind == sbVertical ? *FVertScrollBar : *FHorzScrollBar;
            // After this signal the native bar takes its slider position as its value, so setting
            // it here replaces the bar's own step with the position the control settled on.
            bar->setSliderPosition(ours.Position());
        });
    });
    connect(bar, &QAbstractSlider::sliderReleased, this,
            [this, kind] { Guarded([&] { ScrollMessage(kind, SB_THUMBPOSITION); }); });
}

// Turns a scroll code into a position and then calls the scroll handler, also for codes that carry
// no target and for steps that end where they began.
void TGrScrollControl::ScrollMessage(int kind, TScrollCode code)
{
    TGrScrollBar &bar = kind == sbVertical ? *FVertScrollBar : *FHorzScrollBar;
    bool hasTarget = true;
    int target = 0;
    switch (code) {
    case SB_LINEUP:
        target = bar.Position() - bar.SmallChange();
        break;
    case SB_LINEDOWN:
        target = bar.Position() + bar.SmallChange();
        break;
    case SB_PAGEUP:
        target = bar.Position() - bar.LargeChange();
        break;
    case SB_PAGEDOWN:
        target = bar.Position() + bar.LargeChange();
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        target = bar.GetTrackPosition();
        break;
    case SB_TOP:
        target = 0;
        break;
    case SB_BOTTOM:
        target = bar.Max();
        break;
    default:
        hasTarget = false;
    }
    if (hasTarget) {
        if (target < 0)
            target = 0;
        // The last position is the one that shows the last page: with a maximum of 100 and a page
        // of 10, a target of 95 becomes 91. A page larger than the range can make this negative,
        // and SetPosition then brings it to 0.
        if (target > bar.Max() - bar.PageSize())
            target = bar.Max() - bar.PageSize() + 1;
        bar.SetPosition(target);
    }
    if (kind == sbVertical)
        DoVerticalScroll();
    else
        DoHorizontalScroll();
}

void TGrScrollControl::DoHorizontalScroll()
{
    if (FOnHorizontalScroll)
        FOnHorizontalScroll(*this, FHorzScrollBar->Position());
}

void TGrScrollControl::DoVerticalScroll()
{
    if (FOnVerticalScroll)
        FOnVerticalScroll(*this, FVertScrollBar->Position());
}

bool TGrScrollControl::DoMouseWheelDown(TShiftState shift, QPoint point)
{
    // With the wheel enabled the step counts as handled and the handler is not asked. Otherwise
    // the handler decides, and without one the step is unhandled.
    if (FMouseWheelEnabled)
        return true;
    bool handled = false;
    if (FOnMouseWheelDown)
        FOnMouseWheelDown(*this, shift, point, handled);
    return handled;
}

bool TGrScrollControl::DoMouseWheelUp(TShiftState shift, QPoint point)
{
    if (FMouseWheelEnabled)
        return true;
    bool handled = false;
    if (FOnMouseWheelUp)
        FOnMouseWheelUp(*this, shift, point, handled);
    return handled;
}

int TGrScrollControl::WheelLineHeight() const
{
    return fontMetrics().height();
}

// Turns wheel movement into whole steps and keeps the fraction in FWheelLines for the next event.
// Positive values are upward turns.
void TGrScrollControl::wheelEvent(QWheelEvent *event)
{
    Guarded([&] {
        const TShiftState shift = ShiftStateFromQt(event->modifiers(), event->buttons());
        const QPoint point = event->position().toPoint();
        const bool pages = shift & ssCtrl;
        double lines = 0;
        // Touchpads report pixels, which are measured in text lines. With Ctrl held the angle is
        // used instead, so that one wheel notch of 120 counts as one step.
        if (!event->pixelDelta().isNull() && !pages)
            lines = double(event->pixelDelta().y()) / std::max(WheelLineHeight(), 1);
        else
            lines = event->angleDelta().y() / double(QWheelEvent::DefaultDeltasPerStep);
        // A turn the other way starts afresh.
        if (FWheelLines * lines < 0)
            FWheelLines = 0;
        FWheelLines += lines;
        // The conversion cuts toward zero, so both directions work alike: -1.5 gives one step down
        // and keeps -0.5. Two movements of half a line add up to one step.
        const int whole = int(FWheelLines);
        FWheelLines -= whole;
        // A movement too small for a step is still accepted when the wheel is enabled, so that it
        // does not go on to the parent.
        bool handled = whole == 0 && FMouseWheelEnabled;
        for (int step = 0; step < std::abs(whole); ++step) {
            handled = whole < 0 ? DoMouseWheelDown(shift, point) : DoMouseWheelUp(shift, point);
            if (!handled)
                break;
        }
        // An event left unaccepted is passed on by Qt to the parent widget.
        event->setAccepted(handled);
    });
}

void TGrScrollControl::mousePressEvent(QMouseEvent *event)
{
    Guarded([&] {
        if (event->button() == Qt::MiddleButton)
            StartRolling(event->position().toPoint());
    });
}

void TGrScrollControl::mouseMoveEvent(QMouseEvent *event)
{
    Guarded([&] {
        if (FRolling)
            RollTo(event->position().toPoint());
    });
}

void TGrScrollControl::mouseReleaseEvent(QMouseEvent *)
{
    // The release of any button ends the rolling, not just that of the middle one.
    Guarded([&] {
        if (FRolling)
            StopRolling();
    });
}

void TGrScrollControl::changeEvent(QEvent *event)
{
    TGrCustomScrollControl::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        Guarded([&] {
            viewport()->update();
            // The native bars' enabled state is derived from the control's, so it has to be worked
            // out anew.
            FHorzScrollBar->Update();
            FVertScrollBar->Update();
        });
    }
}

void TGrScrollControl::showEvent(QShowEvent *event)
{
    TGrCustomScrollControl::showEvent(event);
    Guarded([&] {
        FHorzScrollBar->Update();
        FVertScrollBar->Update();
    });
}

void TGrScrollControl::StartRolling(QPoint point)
{
    FRolling = true;
    FRollShadow->setCursor(Cursor(crRoll));
    FRollAnchor = point;
    FRollShadow->ShowAt(viewport()->mapToGlobal(point));
    // The first step comes almost at once; RollStep then sets the interval by the distance.
    FRollTimer->SetInterval(1);
    FRollTimer->SetEnabled(true);
    // The grab keeps moves and the final release coming when the pointer leaves the viewport.
    // StopRolling gives it back.
    viewport()->grabMouse();
}

// Sets the direction from the height above or below the press point: bit 1 rolls up, bit 2 down.
// Within 5 pixels either way nothing rolls, so a slight tremor of the hand has no effect.
void TGrScrollControl::RollTo(QPoint point)
{
    FRollDirection = 0;
    const int dy = point.y() - FRollAnchor.y();
    if (dy < -5) {
        SetScreenCursor(crRollUp);
        FRollDirection |= 1;
    } else if (dy > 5) {
        SetScreenCursor(crRollDown);
        FRollDirection |= 2;
    } else {
        SetScreenCursor(crRoll);
    }
    FRollShadow->setCursor(Cursor(ScreenCursor()));
}

void TGrScrollControl::RollStep()
{
    // A timer tick carries no mouse event, so the pointer is asked for directly.
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    // The farther the pointer is from the press point, the faster the rows roll.
    const int interval = 100 - std::abs(point.y() - FRollAnchor.y());
    // At 30 pixels a line rolls every 70 milliseconds; from 99 pixels on the interval stays at 1.
    FRollTimer->SetInterval(interval <= 0 ? 1 : interval);
    if (FRollDirection & 1)
        FVertScrollBar->LineUp();
    if (FRollDirection & 2)
        FVertScrollBar->LineDown();
}

void TGrScrollControl::StopRolling()
{
    // Stopped first, so that no further step comes while the rolling is taken down.
    FRollTimer->SetEnabled(false);
    FRolling = false;
    FRollDirection = 0;
    FRollShadow->hide();
    SetScreenCursor(crDefault);
    viewport()->releaseMouse();
}

// ---- TGrControl ----

TGrControl::TGrControl(QWidget *parent)
    : TGrCustomScrollControl(parent),
      FHorzBar(std::make_unique<TGrVertScrollBar>(*this)),
      FVertBar(std::make_unique<TGrVertScrollBar>(*this)),
      FRepeatDelay(new TTimer(this)),
      FRepeatTimer(new TTimer(this))
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves would arrive only with a button held, and nothing would turn hot
    // under the pointer.
    viewport()->setMouseTracking(true);
    FHorzBar->SetKind(sbHorizontal);
    FVertBar->SetKind(sbVertical);
    FRepeatDelay->SetInterval(300);
    // The delay fires once for each press: it starts the faster timer and switches itself off.
    FRepeatDelay->SetOnTimer([this] {
        FRepeatTimer->SetEnabled(true);
        FRepeatDelay->SetEnabled(false);
    });
    FRepeatTimer->SetInterval(50);
    FRepeatTimer->SetOnTimer([this] { RepeatStep(); });
}

TGrControl::~TGrControl() = default;

void TGrControl::SetColor(TColor value)
{
    FColor = value;
    viewport()->update();
}

// The control has no frame and no native bars: its client area is its whole size, known before
// the viewport is laid out.
int TGrControl::InnerHeight() const
{
    // Two pixels of border at the top and two at the bottom, as DrawBorder paints them.
    return height() - 4;
}

int TGrControl::InnerWidth() const
{
    const int width = this->width() - 4;
    // A visible bar takes its width from the content: a control 100 wide with a bar of 17 leaves
    // 79.
    return FVertBar->Visible() ? width - FVertBar->ButtonSize() : width;
}

TRect TGrControl::InnerRect() const
{
    return {2, 2, 2 + InnerWidth(), 2 + InnerHeight()};
}

TRect TGrControl::BarRect() const
{
    const TRect inner = InnerRect();
    return {inner.Right, inner.Top, inner.Right + FVertBar->ButtonSize(), InnerHeight() + 2};
}

void TGrControl::DrawBorder(QPainter &painter)
{
    const QRect frame = rect();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
    // With a one-pixel pen drawRect covers one pixel more than the rectangle's size, hence the
    // reduction by one.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(ToQColor(FColor, palette()));
    painter.drawRect(frame.adjusted(1, 1, -2, -2));
}

// Derived controls call this first and then paint their content inside InnerRect.
void TGrControl::Paint(QPainter &painter)
{
    DrawBorder(painter);
    if (FVertBar->Visible())
        FVertBar->Paint(painter);
}

void TGrControl::paintEvent(QPaintEvent *)
{
    Guarded([this] {
        QPainter painter(viewport());
        Paint(painter);
    });
}

void TGrControl::StartRepeat(TRepeatAction action)
{
    FRepeatAction = action;
    FRepeatDelay->SetEnabled(true);
}

// Runs every 50 milliseconds until BarMouseUp stops it. At either end SetPosition clamps, so
// holding a button there is harmless.
void TGrControl::RepeatStep()
{
    switch (FRepeatAction) {
    case raLineUp:
        FVertBar->SetPosition(FVertBar->Position() - 1);
        break;
    case raLineDown:
        FVertBar->SetPosition(FVertBar->Position() + 1);
        break;
    case raPageUp:
        FVertBar->PageUp();
        break;
    case raPageDown:
        FVertBar->PageDown();
        break;
    default:
        break;
    }
}

// The first step is made at once and the held button repeats it after the delay. The parts are
// tested in turn, so one press starts at most one kind of repeat.
void TGrControl::BarMouseDown(QPoint point)
{
    TGrVertScrollBar &bar = *FVertBar;
    if (bar.DownButtonRect().Contains(point)) {
        bar.SetDownState(bar.DownState() | TGrVertScrollBar::stPressed);
        bar.SetPosition(bar.Position() + 1);
        viewport()->update(bar.DownButtonRect().ToQRect());
        StartRepeat(raLineDown);
    } else if (bar.UpButtonRect().Contains(point)) {
        bar.SetUpState(bar.UpState() | TGrVertScrollBar::stPressed);
        bar.SetPosition(bar.Position() - 1);
        viewport()->update(bar.UpButtonRect().ToQRect());
        StartRepeat(raLineUp);
    } else if (bar.PageDownRect().Contains(point)) {
        bar.PageDown();
        StartRepeat(raPageDown);
    } else if (bar.PageUpRect().Contains(point)) {
        bar.PageUp();
        StartRepeat(raPageUp);
    }
    // The thumb's place is taken after the step above, so a thumb that has just moved under the
    // pointer is pressed too.
    if (bar.Max() > 0 && bar.ThumbRect().Contains(point))
        bar.SetThumbState(bar.ThumbState() | TGrVertScrollBar::stPressed);
}

void TGrControl::BarMouseMove(TShiftState shift, QPoint point)
{
    // A pressed thumb follows the pointer even outside the bar, so a drag is not lost when the
    // hand drifts sideways.
    if (BarRect().Contains(point) || (FVertBar->ThumbState() & TGrVertScrollBar::stPressed))
        FVertBar->MouseMove(shift, point.x(), point.y());
    else
        FVertBar->ClearHotStates();
}

void TGrControl::BarMouseUp()
{
    constexpr quint8 pressed = TGrVertScrollBar::stPressed;
    FVertBar->SetUpState(FVertBar->UpState() & ~pressed);
    FVertBar->SetDownState(FVertBar->DownState() & ~pressed);
    FVertBar->SetThumbState(FVertBar->ThumbState() & ~pressed);
    FRepeatAction = raNone;
    // The release may come during the delay or after it, so both timers are stopped.
    FRepeatDelay->SetEnabled(false);
    FRepeatTimer->SetEnabled(false);
    viewport()->update();
}

void TGrControl::mousePressEvent(QMouseEvent *event)
{
    Guarded([&] { BarMouseDown(event->position().toPoint()); });
}

void TGrControl::mouseMoveEvent(QMouseEvent *event)
{
    Guarded([&] {
        BarMouseMove(ShiftStateFromQt(event->modifiers(), event->buttons()),
                     event->position().toPoint());
    });
}

void TGrControl::mouseReleaseEvent(QMouseEvent *)
{
    Guarded([&] { BarMouseUp(); });
}

void TGrControl::leaveEvent(QEvent *event)
{
    TGrCustomScrollControl::leaveEvent(event);
    // No more moves arrive once the pointer has left, so a hot part would otherwise stay lit.
    Guarded([&] { FVertBar->ClearHotStates(); });
}

} // namespace tolvane
