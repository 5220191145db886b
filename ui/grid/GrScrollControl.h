#pragma once
// Scrolling for the grid and the drop-down list. The bars are plain objects that keep range,
// page and position and the arithmetic between them (the highest reachable position is
// Max - PageSize + 1); TGrScrollBar drives one of the QScrollBars of its control, and
// TGrVertScrollBar draws and hit-tests a bar by itself. TGrScrollControl (the grid's base) has
// two native bars, the mouse wheel and middle-button roll scrolling; TGrControl (the popups'
// base) has one self-drawn vertical bar with auto-repeat.
#include "ui/base/UKeys.h"
#include "ui/base/data/UColors.h"
#include "ui/base/data/UControlTypes.h"
#include "ui/grid/data/GrClasses.h"

#include <QAbstractScrollArea>

#include <functional>
#include <memory>

class QPainter;
class QScrollBar;

namespace tolvane {

class TGrCustomScrollControl;
class TRollShadow;
class TTimer;


class TGrCustomScrollBar
{
public:
    explicit TGrCustomScrollBar(TGrCustomScrollControl &owner);
    virtual ~TGrCustomScrollBar() = default;
    TGrCustomScrollBar(const TGrCustomScrollBar &) = delete;
    TGrCustomScrollBar &operator=(const TGrCustomScrollBar &) = delete;

    // Copies nothing from another bar: range, page and position follow each bar's own owner.
    void Assign(const TGrCustomScrollBar &source) { (void)source; }
    bool HideWhenUnneeded() const { return FHideWhenUnneeded; }
    int Kind() const { return FKind; }
    int WinBar() const { return FWinBar; }
    int LargeChange() const { return FLargeChange; }
    void SetLargeChange(int value) { FLargeChange = value; }
    int SmallChange() const { return FSmallChange; }
    void SetSmallChange(int value) { FSmallChange = value; }
    int Max() const { return FMax; }
    int PageSize() const { return FPageSize; }
    int Position() const { return FPosition; }
    int PreviousPosition() const { return FPreviousPosition; }
    bool Visible() const { return FVisible; }

    // Shows the bar when Max is not 0 or the value is off.
    void SetAutoHide(bool value);
    void SetKind(int kind);
    // Negative values become 0; shows the bar as BarNeeded says and pulls the position down
    // to the new maximum.
    void SetMax(int value);
    // False when the page covers the range and the bar hides when unneeded.
    bool BarNeeded() const;
    // Values below 1 become 1.
    void SetPageSize(int value);
    // Clamped to 0 .. Max; unless locked, the owner scrolls its content by the pixels the
    // change stands for.
    void SetPosition(int value);
    void BeginUpdate() { ++FLockCount; }
    void EndUpdate() { --FLockCount; }
    void First() { SetPosition(0); }
    void Last() { SetPosition(FMax - FPageSize + 1); }
    void MoveBy(int delta) { SetPosition(FPosition + delta); }
    // One line or one page, through the owner's scroll handling as a user action would go.
    void LineDown();
    void LineUp();
    virtual void PageDown();
    virtual void PageUp();
    bool IsLast() const { return FMax < FPosition + FPageSize; }
    bool IsFirst() const { return FPosition == 0; }
    // Where the user drags the thumb; the position for bars without a thumb of their own.
    virtual int GetTrackPosition() const { return FPosition; }

    virtual void SetVisible(bool value) { FVisible = value; }
    // Pushes the state to what shows the bar.
    virtual void Update() {}

protected:
    TGrCustomScrollControl &Owner() const { return FOwner; }

    bool FUpdateBusy = false;

private:
    TGrCustomScrollControl &FOwner;
    bool FHideWhenUnneeded = true;
    int FWinBar = -1;
    int FKind = sbHorizontal;
    int FLargeChange = 1;
    int FMax = 0;
    int FPreviousPosition = 0;
    int FPageSize = 0;
    int FPosition = 0;
    int FSmallChange = 1;
    int FLockCount = 0;
    bool FVisible = false;
};

// A bar shown by the QScrollBar of its kind on the owning control.
class TGrScrollBar : public TGrCustomScrollBar
{
public:
    using TGrCustomScrollBar::TGrCustomScrollBar;
    void SetVisible(bool value) override;
    void Update() override;
    int GetTrackPosition() const override;

private:
    QScrollBar *Bar() const;
};

// A bar drawn and hit-tested by itself on its owner's surface.
class TGrVertScrollBar : public TGrCustomScrollBar
{
public:
    explicit TGrVertScrollBar(TGrCustomScrollControl &owner);

    // Bit 0: the mouse is over the part; bit 1: it is pressed.
    enum : quint8 { stHot = 1, stPressed = 2 };
    quint8 UpState() const { return FUpState; }
    quint8 DownState() const { return FDownState; }
    quint8 ThumbState() const { return FThumbState; }
    void SetUpState(quint8 value) { FUpState = value; }
    void SetDownState(quint8 value) { FDownState = value; }
    void SetThumbState(quint8 value) { FThumbState = value; }

    void Update() override;
    void PageDown() override { SetPosition(Position() + LargeChange()); }
    void PageUp() override { SetPosition(Position() - LargeChange()); }

    // Hot states follow the point; a pressed thumb is dragged to it.
    void MouseMove(TShiftState shift, int x, int y);
    void ClearHotStates();
    void Paint(QPainter &painter);
    int ButtonSize() const;
    TRect GetBounds() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    TRect GetLocalRect() const { return {0, 0, FWidth, FHeight}; }
    void SetBounds(int left, int top, int height, int width);

    int TrackLength() const { return FHeight - 2 * ButtonSize(); }
    TRect UpButtonRect() const;
    TRect DownButtonRect() const;
    // Empty when Max is 0 or less.
    TRect ThumbRect() const;
    TRect PageUpRect() const;
    TRect PageDownRect() const;

protected:
    virtual void DrawTrack(QPainter &painter, const TRect &rect, bool pressed);
    virtual void DrawButton(QPainter &painter, const TRect &rect, bool down);
    virtual void DrawThumb(QPainter &painter);

private:
    void SetHot(quint8 &state, bool hot, const TRect &part);

    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    quint8 FUpState = 0;
    quint8 FDownState = 0;
    quint8 FThumbState = 0;
};

// A control that owns scroll geometry: the areas that scroll with the horizontal and the
// vertical bar, in the coordinates of its viewport, which is the control's client area.
class TGrCustomScrollControl : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TGrCustomScrollControl(QWidget *parent = nullptr);

    const TRect &HorzScrollArea() const { return FHorzScrollArea; }
    const TRect &VertScrollArea() const { return FVertScrollArea; }
    void SetHorzScrollArea(const TRect &rect) { FHorzScrollArea = rect; }
    void SetVertScrollArea(const TRect &rect) { FVertScrollArea = rect; }

    // Pixels the content moves for a position change; 0 here, so nothing moves.
    virtual int HorzScrollOffset(int oldPos, int newPos);
    virtual int VertScrollOffset(int oldPos, int newPos);
    virtual void BeforeScroll(int kind);
    virtual void AfterScroll(int kind);
    // Moves the pixels of the bar's scroll area by (dx, dy); what comes into view is repainted.
    virtual void ScrollContent(TGrCustomScrollBar &bar, int dx, int dy);
    // A user action on a bar of the kind; controls without native bars ignore it.
    virtual void ScrollMessage(int kind, TScrollCode code);

    void FocusIfOnForm();
    // Leave the control with Tab and Shift+Tab, as the form's focus chain goes.
    void TabToNext();
    void TabToPrevious();

protected:
    // The bars are driven by the control's own scroll logic, never by the area's.
    void scrollContentsBy(int, int) override {}

private:
    TRect FHorzScrollArea;
    TRect FVertScrollArea;
};

// The grid's base: two native bars, the mouse wheel and middle-button roll scrolling.
class TGrScrollControl : public TGrCustomScrollControl
{
    Q_OBJECT

public:
    using TScrollEvent = std::function<void(TGrScrollControl &sender, int position)>;
    using TMouseWheelUpDownEvent =
        std::function<void(TGrScrollControl &sender, TShiftState shift, QPoint point,
                           bool &handled)>;

    // Cursor numbers of the roll cursors.
    static constexpr int crRoll = 4003;
    static constexpr int crRollUp = 4004;
    static constexpr int crRollDown = 4005;

    explicit TGrScrollControl(QWidget *parent = nullptr);
    ~TGrScrollControl() override;

    TGrScrollBar &HorzScrollBar() { return *FHorzScrollBar; }
    const TGrScrollBar &HorzScrollBar() const { return *FHorzScrollBar; }
    TGrScrollBar &VertScrollBar() { return *FVertScrollBar; }
    const TGrScrollBar &VertScrollBar() const { return *FVertScrollBar; }
    bool MouseWheelEnabled() const { return FMouseWheelEnabled; }
    void SetMouseWheelEnabled(bool value) { FMouseWheelEnabled = value; }
    void SetOnHorizontalScroll(TScrollEvent value) { FOnHorizontalScroll = std::move(value); }
    void SetOnVerticalScroll(TScrollEvent value) { FOnVerticalScroll = std::move(value); }
    void SetOnMouseWheelDown(TMouseWheelUpDownEvent value) { FOnMouseWheelDown = std::move(value); }
    void SetOnMouseWheelUp(TMouseWheelUpDownEvent value) { FOnMouseWheelUp = std::move(value); }

    void ScrollMessage(int kind, TScrollCode code) override;
    // Fire the scroll events with the bar's position.
    void DoHorizontalScroll();
    void DoVerticalScroll();

    bool Rolling() const { return FRolling; }
    // Bit 0: rolling up, bit 1: rolling down.
    int RollDirection() const { return FRollDirection; }
    TTimer &RollTimer() { return *FRollTimer; }
    TRollShadow &RollShadow() { return *FRollShadow; }

protected:
    // The wheel: with MouseWheelEnabled it is handled here (descendants scroll); otherwise the
    // wheel events decide. Answers whether the wheel was handled.
    virtual bool DoMouseWheelDown(TShiftState shift, QPoint point);
    virtual bool DoMouseWheelUp(TShiftState shift, QPoint point);
    // The pixels of one wheel line, which turn a touchpad's pixel delta into lines.
    virtual int WheelLineHeight() const;

    // Each wheel line calls DoMouseWheelDown or DoMouseWheelUp once: a notch is one line (one
    // page step with Ctrl); a pixel delta counts WheelLineHeight() pixels a line. Parts of a
    // line carry over to the next event.
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // The roll scrolling, as the handlers above call it.
    void StartRolling(QPoint point);
    void RollTo(QPoint point);
    void StopRolling();
    void RollStep();

private:
    void ConnectBar(QScrollBar *bar, int kind);

    std::unique_ptr<TGrScrollBar> FHorzScrollBar;
    std::unique_ptr<TGrScrollBar> FVertScrollBar;
    bool FMouseWheelEnabled = true;
    double FWheelLines = 0; // lines turned but not yet scrolled; negative: down
    TScrollEvent FOnHorizontalScroll;
    TScrollEvent FOnVerticalScroll;
    TMouseWheelUpDownEvent FOnMouseWheelDown;
    TMouseWheelUpDownEvent FOnMouseWheelUp;
    TRollShadow *FRollShadow;
    TTimer *FRollTimer;
    bool FRolling = false;
    QPoint FRollAnchor;
    int FRollDirection = 0;
};

// The popups' base: a two-pixel frame and one self-drawn vertical bar with auto-repeat.
class TGrControl : public TGrCustomScrollControl
{
    Q_OBJECT

public:
    enum TRepeatAction { raNone, raLineUp, raLineDown, raPageUp, raPageDown };

    explicit TGrControl(QWidget *parent = nullptr);
    ~TGrControl() override;

    TGrVertScrollBar &HorzBar() { return *FHorzBar; }
    TGrVertScrollBar &VertBar() { return *FVertBar; }
    const TGrVertScrollBar &VertBar() const { return *FVertBar; }
    TColor Color() const { return FColor; }
    void SetColor(TColor value);

    int InnerHeight() const;
    int InnerWidth() const;
    TRect InnerRect() const;
    TRect BarRect() const;
    int RepeatAction() const { return FRepeatAction; }

protected:
    // Frames the client in black and, one pixel inside, in Color.
    virtual void DrawBorder(QPainter &painter);
    virtual void Paint(QPainter &painter);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

    // The auto-repeat, as the handlers above call it.
    void BarMouseDown(QPoint point);
    void BarMouseMove(TShiftState shift, QPoint point);
    void BarMouseUp();

private:
    void StartRepeat(TRepeatAction action);
    void RepeatStep();

    std::unique_ptr<TGrVertScrollBar> FHorzBar;
    std::unique_ptr<TGrVertScrollBar> FVertBar;
    TTimer *FRepeatDelay;
    TTimer *FRepeatTimer;
    TRepeatAction FRepeatAction = raNone;
    TColor FColor = clWindow;
};

} // namespace tolvane
