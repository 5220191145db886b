/*
 * Checks how a scroll control and its bars turn commands, native bar actions, wheel turns,
 * middle-button rolling and mouse presses into positions. The first tests use a control that
 * records messages, events and content offsets, so they can tell whether a step passed through the
 * control or only changed the bar. The self-drawn bar tests use a control that lays out its own
 * bar and compare rectangles, states and pixels. Time passes only through the manual clock in the
 * rolling and repeat tests, so ticks fall at exact milliseconds.
 */
#include "ui/grid/GrScrollControl.h"

#include "ui/base/data/UCursors.h"
#include "ui/base/UTimer.h"
#include "ui/grid/GrFlyoutControl.h"
#include "ui/grid/GrThemes.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace tolvane;

namespace {

// Records the scroll messages, the scroll events and the content offsets asked for.
class TRecordingScrollControl : public TGrScrollControl
{
public:
    TRecordingScrollControl()
    {
        resize(200, 150);
        SetOnVerticalScroll([this](TGrScrollControl &, int position) { Events.push_back(position); });
    }
    // The code is recorded before the base class acts on it, so a message counts even when the
    // position does not change.
    void ScrollMessage(int kind, TScrollCode code) override
    {
        Messages.push_back(code);
        TGrScrollControl::ScrollMessage(kind, code);
    }
    // Reports ten pixels of content movement per position. The recorded pairs show whether the bar
    // asked for the content to be moved at all.
    int VertScrollOffset(int oldPos, int newPos) override
    {
        Offsets.emplace_back(oldPos, newPos);
        return (oldPos - newPos) * 10;
    }
    std::vector<int> Messages;
    std::vector<int> Events;
    std::vector<std::pair<int, int>> Offsets;
};

void SetUpBar(TGrScrollBar &bar, int max, int page, int position)
{
    // Max must come first: SetPosition clamps to it, so on a new bar, whose Max is 0, the position
    // would end up as 0.
    bar.SetMax(max);
    bar.SetPageSize(page);
    bar.SetPosition(position);
}

} // namespace

TEST(ScrollBar, ScrollCodesClampToTheLastPageAndAlwaysFireTheEvent)
{
    // The last position is Max - page + 1 = 10 - 5 + 1 = 6, where the page still ends at Max. A
    // page down from 4 would reach 9 and stops at 6; a page up from 3 would reach -2 and stops at
    // 0.
    const struct { TScrollCode code; int start, expected; } cases[] = {
        {SB_BOTTOM, 0, 6},    {SB_PAGEDOWN, 4, 6}, {SB_PAGEDOWN, 0, 5}, {SB_LINEDOWN, 6, 6},
        {SB_LINEDOWN, 5, 6},  {SB_LINEUP, 0, 0},   {SB_PAGEUP, 3, 0},   {SB_TOP, 6, 0},
        {SB_ENDSCROLL, 3, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " from " << c.start);
        TRecordingScrollControl control;
        TGrScrollBar &bar = control.VertScrollBar();
        SetUpBar(bar, 10, 5, c.start);
        bar.SetLargeChange(5);
        // Setting the bar up may fire events too; clearing them leaves only those of the scroll
        // code under test.
        control.Events.clear();
        control.ScrollMessage(sbVertical, c.code);
        EXPECT_EQ(bar.Position(), c.expected);
        // An event is expected even where nothing moves, as with SB_LINEDOWN at 6 or SB_ENDSCROLL.
        ASSERT_FALSE(control.Events.empty());
        EXPECT_EQ(control.Events.back(), c.expected);
    }
    TRecordingScrollControl control;
    TGrScrollBar &bar = control.VertScrollBar();
    SetUpBar(bar, 10, 5, 0);
    bar.Last();
    EXPECT_EQ(bar.Position(), 6);
    EXPECT_TRUE(bar.IsLast());
    bar.SetPosition(25); // a position is only clamped to Max
    EXPECT_EQ(bar.Position(), 10);
    bar.SetMax(4); // a bar whose Max drops below its position follows it
    EXPECT_EQ(bar.Position(), 4);
    bar.SetMax(-3);
    EXPECT_EQ(bar.Max(), 0);
    bar.SetPageSize(0);
    EXPECT_EQ(bar.PageSize(), 1);
}

TEST(ScrollBar, LineStepsGoThroughTheControlOnlyWhenThereIsRoom)
{
    TRecordingScrollControl control;
    TGrScrollBar &bar = control.VertScrollBar();
    // At either end of the range the bar sends no message at all, rather than sending one that
    // leaves the position as it was.
    bar.LineDown(); // Max 0
    bar.SetMax(10);
    bar.SetPageSize(5);
    bar.LineUp(); // position 0
    EXPECT_TRUE(control.Messages.empty());
    bar.LineDown();
    bar.LineDown();
    bar.LineUp();
    EXPECT_EQ(control.Messages, (std::vector<int>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEUP}));
    EXPECT_EQ(bar.Position(), 1);
    // The steps go 0, 1, 2, 1, so the last offset asked for is from 2 back to 1.
    EXPECT_EQ(control.Offsets.back(), std::make_pair(2, 1));
    bar.BeginUpdate();
    const size_t offsets = control.Offsets.size();
    bar.SetPosition(3); // locked: the content does not move
    bar.EndUpdate();
    EXPECT_EQ(control.Offsets.size(), offsets);
}

TEST(ScrollBar, TheNativeBarShowsTheRangeAndReportsUserActions)
{
    TRecordingScrollControl control;
    control.show();
    TGrScrollBar &bar = control.VertScrollBar();
    SetUpBar(bar, 10, 5, 2);
    QScrollBar *native = control.verticalScrollBar();
    EXPECT_TRUE(bar.Visible());
    // The native maximum is the last reachable position, 10 - 5 + 1 = 6, and not Max itself, since
    // Qt's maximum is the highest value the slider can take.
    EXPECT_EQ(native->maximum(), 6);
    EXPECT_EQ(native->pageStep(), 5);
    EXPECT_EQ(native->value(), 2);
    EXPECT_TRUE(native->isEnabled());

    // triggerAction takes the same route as a user's click on the native bar, so the step must
    // arrive as a scroll message and the new position must be written back to the native value.
    native->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar.Position(), 3);
    EXPECT_EQ(native->value(), 3);
    native->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(bar.Position(), 6);
    EXPECT_EQ(control.Messages, (std::vector<int>{SB_LINEDOWN, SB_BOTTOM}));

    bar.SetPageSize(20); // the page covers the range: hidden when unneeded...
    bar.SetMax(12);
    EXPECT_FALSE(bar.Visible());
    bar.SetAutoHide(false); // ...else visible and disabled
    EXPECT_TRUE(bar.Visible());
    EXPECT_FALSE(native->isEnabled());
}

TEST(ScrollControl, TheWheelIsHandledOnlyWhenEnabledOrByAHandler)
{
    TRecordingScrollControl control;
    control.show();
    SetUpBar(control.VertScrollBar(), 10, 5, 3);
    // Sends one wheel turn to the viewport and returns whether the event was accepted, which is
    // how the control reports that it handled the turn.
    const auto wheel = [&control](int delta) {
        QWheelEvent event(QPointF(10, 10), control.mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(control.viewport(), &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(wheel(-120));
    control.SetMouseWheelEnabled(false);
    EXPECT_FALSE(wheel(-120));
    // Still the starting position: the accepted turn did not move the bar by itself either, so
    // acceptance and scrolling are separate matters here.
    EXPECT_EQ(control.VertScrollBar().Position(), 3);
    int downs = 0;
    control.SetOnMouseWheelDown([&](TGrScrollControl &, TShiftState, QPoint, bool &handled) {
        ++downs;
        handled = true;
    });
    EXPECT_TRUE(wheel(-120));
    // Only the down handler is set. With the wheel disabled, nothing takes an upward turn, so it
    // stays unaccepted.
    EXPECT_FALSE(wheel(120));
    EXPECT_EQ(downs, 1);
}

TEST(ScrollControl, ANotchTurnsOneLineAndTouchpadPixelsCountByTheLine)
{
    TRecordingScrollControl control;
    control.show();
    // With the built-in handling off, the two handlers are the only takers, and each call to one
    // of them counts as one line.
    control.SetMouseWheelEnabled(false);
    int lines = 0; // down counts below 0
    control.SetOnMouseWheelDown([&](TGrScrollControl &, TShiftState, QPoint, bool &handled) {
        --lines;
        handled = true;
    });
    control.SetOnMouseWheelUp([&](TGrScrollControl &, TShiftState, QPoint, bool &handled) {
        ++lines;
        handled = true;
    });
    // The platform's wheel-scroll lines do not multiply a notch.
    const int savedLines = QApplication::wheelScrollLines();
    QApplication::setWheelScrollLines(3);
    // For touchpads, one font height of pixels makes one line.
    const int h = control.fontMetrics().height();
    struct TTurn
    {
        int angle;
        int pixels;
    };
    const struct
    {
        const char *name;
        std::vector<TTurn> turns;
        Qt::KeyboardModifiers modifiers;
        int lines;
    } cases[] = {
        {"a notch down", {{-120, 0}}, {}, -1},
        {"two notches up at once", {{240, 0}}, {}, 2},
        {"a notch up with Ctrl: one page step", {{120, 0}}, Qt::ControlModifier, 1},
        {"thirds of a notch add up", {{-40, 0}, {-40, 0}, {-40, 0}}, {}, -1},
        {"pixels count over the angle", {{-240, -2 * h}}, {}, -2},
        {"parts of a line carry over", {{-8, -h / 2 - 1}, {-8, -h / 2 - 1}}, {}, -1},
        {"a turn back drops the part left", {{-60, 0}, {120, 0}}, {}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lines = 0;
        for (const TTurn &turn : c.turns) {
            QWheelEvent event(QPointF(10, 10), control.mapToGlobal(QPointF(10, 10)),
                              QPoint(0, turn.pixels), QPoint(0, turn.angle), Qt::NoButton,
                              c.modifiers, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(control.viewport(), &event);
        }
        EXPECT_EQ(lines, c.lines);
        // Each case starts without a part left over: turn back and forth by whole lines.
        for (const int angle : {120, -120}) {
            QWheelEvent event(QPointF(10, 10), control.mapToGlobal(QPointF(10, 10)), QPoint(),
                              QPoint(0, angle), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(control.viewport(), &event);
        }
    }
    // The setting belongs to the whole application, so it has to be put back for the tests that
    // follow.
    QApplication::setWheelScrollLines(savedLines);
}

TEST(ScrollControl, MiddleButtonRollsFasterFartherFromThePressPoint)
{
    TRecordingScrollControl control;
    control.show();
    SetUpBar(control.VertScrollBar(), 100, 10, 50);
    QWidget *viewport = control.viewport();
    const QPoint press(60, 60);
    QTest::mousePress(viewport, Qt::MiddleButton, Qt::NoModifier, press);
    EXPECT_TRUE(control.Rolling());
    EXPECT_TRUE(control.RollShadow().isVisible());
    EXPECT_EQ(control.RollShadow().geometry(),
              QRect(viewport->mapToGlobal(press) - QPoint(7, 11), QSize(32, 32)));

    // Six pixels away is far enough to start rolling, while five, tried further down, is not. The
    // real cursor is moved along with the event, so both report the same point.
    const QPoint up = press - QPoint(0, 6);
    QCursor::setPos(viewport->mapToGlobal(up));
    QTest::mouseMove(viewport, up);
    EXPECT_EQ(control.RollDirection(), 1);
    EXPECT_EQ(ScreenCursor(), TGrScrollControl::crRollUp);
    TTimer::AdvanceManualClock(1); // the first tick comes after 1 ms
    EXPECT_EQ(control.RollTimer().Interval(), 94);
    // One tick scrolls by one position, here from 50 to 49. The distance from the press point
    // shows in the timer interval, not in the size of the step.
    EXPECT_EQ(control.VertScrollBar().Position(), 49);
    TTimer::AdvanceManualClock(94);
    EXPECT_EQ(control.VertScrollBar().Position(), 48);

    const QPoint back = press + QPoint(0, 5);
    QCursor::setPos(viewport->mapToGlobal(back));
    QTest::mouseMove(viewport, back);
    EXPECT_EQ(control.RollDirection(), 0);
    EXPECT_EQ(ScreenCursor(), TGrScrollControl::crRoll);
    // Back near the press point the position stands still however long the time, but the mode goes
    // on until the button is released.
    TTimer::AdvanceManualClock(200);
    EXPECT_EQ(control.VertScrollBar().Position(), 48);
    EXPECT_TRUE(control.Rolling());

    // Letting the button go has to undo everything the press started: the marker, the cursor and
    // the timer.
    QTest::mouseRelease(viewport, Qt::MiddleButton, Qt::NoModifier, back);
    EXPECT_FALSE(control.Rolling());
    EXPECT_FALSE(control.RollShadow().isVisible());
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_FALSE(control.RollTimer().Enabled());
}

namespace {

// A control with a visible vertical bar two pixels inside the right edge of its viewport. show
// must run before SetBounds, since the bounds are taken from the viewport's laid-out size. The
// third argument is the bar's length and the fourth its thickness.
class TBarControl : public TGrControl
{
public:
    TBarControl()
    {
        resize(120, 150);
        show(); // lays the viewport out
        VertBar().SetKind(sbVertical);
        VertBar().SetVisible(true);
        VertBar().SetBounds(viewport()->width() - VertBar().ButtonSize() - 2, 2,
                            viewport()->height() - 4, VertBar().ButtonSize());
    }
};

} // namespace

TEST(SelfDrawnBar, ThumbFollowsThePositionAndDragsBack)
{
    TBarControl control;
    TGrVertScrollBar &bar = control.VertBar();
    const int button = bar.ButtonSize();
    EXPECT_EQ(bar.PageSize(), 8);
    EXPECT_EQ(bar.TrackLength(), 146 - 2 * button);
    EXPECT_TRUE(bar.ThumbRect().IsEmpty()); // Max 0: no thumb

    bar.SetMax(10);
    bar.SetPosition(5);
    const int track = bar.TrackLength();
    // The thumb's top travels over the track less its own 8 pixels, so that it ends flush at Max.
    // With a button of 17 the track is 112, and position 5 gives 5 * 104 / 10 = 52, plus 17 for
    // the button and 2 for the inset: 71.
    const int top = static_cast<int>(std::lround(5.0 * (track - 8) / 10)) + button + 2;
    EXPECT_EQ(bar.ThumbRect(), (TRect{bar.GetBounds().Left, top, bar.GetBounds().Right, top + 8}));
    EXPECT_EQ(bar.PageUpRect().Bottom, top);
    EXPECT_EQ(bar.PageDownRect().Top, top + 8);

    bar.SetThumbState(TGrVertScrollBar::stPressed);
    // Dragging maps the mouse over the full track, not the track less the thumb. With a button of
    // 17, position 8 lies at 8 * 11.2 = 89.6, rounded to 90, plus 19: 109.
    const int y = static_cast<int>(std::lround(8 * (double(track) / 10))) + button + 2;
    bar.MouseMove(0, bar.GetBounds().Left + 1, y);
    EXPECT_EQ(bar.Position(), 8);
    EXPECT_FALSE(bar.ThumbState() & TGrVertScrollBar::stHot); // tested before the thumb moved
    // The thumb now lies under the same point, so repeating the move finds it hot.
    bar.MouseMove(0, bar.GetBounds().Left + 1, y);
    EXPECT_TRUE(bar.ThumbState() & TGrVertScrollBar::stHot);
    bar.ClearHotStates();
    EXPECT_FALSE(bar.ThumbState() & TGrVertScrollBar::stHot);
}

TEST(SelfDrawnBar, ButtonsAndTrackRepeatAfterTheDelayUntilRelease)
{
    TBarControl control;
    control.show();
    TGrVertScrollBar &bar = control.VertBar();
    bar.SetMax(100);
    bar.SetLargeChange(10);
    bar.SetPosition(50);
    QWidget *viewport = control.viewport();
    const QPoint down(bar.GetBounds().Left + 2, bar.DownButtonRect().Top + 2);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, down);
    // The press itself scrolls once, at once; the timer only adds the repeats.
    EXPECT_EQ(bar.Position(), 51);
    EXPECT_EQ(control.RepeatAction(), TGrControl::raLineDown);
    EXPECT_TRUE(bar.DownState() & TGrVertScrollBar::stPressed);
    TTimer::AdvanceManualClock(299);
    EXPECT_EQ(bar.Position(), 51);
    // The delay ends at 300 ms without a step, and repeats follow at 350 and 400 ms: 51 + 2 = 53.
    TTimer::AdvanceManualClock(1 + 100); // the delay passes, then two repeats of 50 ms
    EXPECT_EQ(bar.Position(), 53);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, down);
    // Half a second would be enough for ten more repeats if the release had left the timer
    // running.
    TTimer::AdvanceManualClock(500);
    EXPECT_EQ(bar.Position(), 53);
    EXPECT_EQ(bar.DownState() & TGrVertScrollBar::stPressed, 0);

    const QPoint pageUp(bar.GetBounds().Left + 2, bar.PageUpRect().Top + 1);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, pageUp);
    // A press on the track above the thumb moves by the large change: 53 - 10 = 43.
    EXPECT_EQ(bar.Position(), 43);
    EXPECT_EQ(control.RepeatAction(), TGrControl::raPageUp);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pageUp);

    bar.SetMax(0); // no thumb to press or drag
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier,
                      QPoint(bar.GetBounds().Left + 2, 60));
    EXPECT_EQ(bar.ThumbState() & TGrVertScrollBar::stPressed, 0);
    QTest::mouseRelease(viewport, Qt::LeftButton);
}

TEST(SelfDrawnBar, PaintsItsFrameTrackThumbAndButtonsInBothLooks)
{
    for (const bool themed : {true, false}) {
        SCOPED_TRACE(themed);
        SetThemed(themed);
        TBarControl control;
        control.SetColor(clWindow);
        control.VertBar().SetMax(10);
        control.VertBar().SetPosition(5);
        control.show();
        // The control paints its whole surface: a filled picture shows whatever it missed.
        QImage image(control.size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        control.render(&image);
        // The look is a global setting, so it is put back right after rendering, before any check
        // runs.
        SetThemed(true);
        const QString folder = QStringLiteral(TOLVANE_ARTIFACT_DIR);
        QDir().mkpath(folder);
        image.save(folder + (themed ? QStringLiteral("/scrollbar-themed.png")
                                    : QStringLiteral("/scrollbar-classic.png")));
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(1, 1), ToQColor(clWindow, control.palette()));
        const TRect thumb = control.VertBar().ThumbRect();
        const TRect upper = control.VertBar().PageUpRect();
        // Sampled in the track above the thumb, near its top, so the point is clear of both the
        // button and the thumb.
        const QColor track = image.pixelColor(upper.Left + upper.Width() / 2, upper.Top + 3);
        const QColor middle = image.pixelColor(thumb.Left + thumb.Width() / 2,
                                               thumb.Top + thumb.Height() / 2);
        EXPECT_NE(track, middle); // the thumb stands out of the track
        // The exact thumb colour is checked for the classic look only; the themed one just has to
        // differ from the track.
        if (!themed) {
            EXPECT_EQ(middle, ToQColor(clBtnFace, control.palette()));
        }
    }
}
