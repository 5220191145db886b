#include "ui/widgets/VxSpeedButton.h"

#include "tests/support/UiTestSupport.h"
#include "platform/UGuard.h"
#include "ui/base/UTimer.h"
#include "ui/widgets/UVxGraphicUtils.h"

#include "WidgetTestSupport.h"

#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tolvane;
using test::Paint;
using test::Enter;
using test::Leave;
using test::UserClick;
using test::CountNear;

namespace {

int CountColour(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                ++count;
    return count;
}

// A 16 x 16 glyph of one colour whose bottom-left pixel (the transparent colour) is magenta.
QImage GlyphBitmap(QColor colour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixelColor(0, 15, QColor(Qt::magenta));
    return image;
}

const QPoint Inside(5, 5);

} // namespace

TEST(VxSpeedButton, GroupKeepsOneButtonDown)
{
    QWidget parent;
    TVxImageSpeedButton first(&parent), second(&parent), third(&parent), loose(&parent);
    for (TVxImageSpeedButton *button : {&first, &second, &third})
        button->SetGroupIndex(1);

    first.SetDown(true);
    EXPECT_TRUE(first.Down());
    EXPECT_EQ(first.State(), rbsExclusive);
    first.SetDown(false); // the last one down stays down without AllowAllUp
    EXPECT_TRUE(first.Down());

    QSignalSpy clicks(&second, &TVxCustomSpeedButton::OnClick);
    UserClick(second, Inside);
    EXPECT_TRUE(second.Down());
    EXPECT_FALSE(first.Down());
    EXPECT_EQ(first.State(), rbsUp);
    EXPECT_EQ(clicks.count(), 1);
    UserClick(second, Inside); // clicking it again keeps it down
    EXPECT_TRUE(second.Down());

    loose.SetDown(true); // outside a group a button never stays down
    EXPECT_FALSE(loose.Down());

    // AllowAllUp is one setting of the whole group.
    third.SetAllowAllUp(true);
    EXPECT_TRUE(first.AllowAllUp());
    EXPECT_TRUE(second.AllowAllUp());
    EXPECT_FALSE(loose.AllowAllUp());
    UserClick(second, Inside);
    EXPECT_FALSE(second.Down());
}

// Clicks made while the program had not yet answered a press (they wait behind it) press
// nothing: the waiting double click of a quick user, or clicks on a busy window. A click
// made once the press was answered counts again.
TEST(VxSpeedButton, ClicksWaitingBehindAPressAreDropped)
{
    QWidget parent;
    TVxImageSpeedButton button(&parent);
    QSignalSpy clicks(&button, &TVxCustomSpeedButton::OnClick);
    QSignalSpy doubleClicks(&button, &TVxCustomSpeedButton::OnDblClick);
    button.SetGroupIndex(1);
    button.SetAllowAllUp(true);
    const QPoint global = button.mapToGlobal(Inside);
    for (const QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
          QEvent::MouseButtonRelease, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QCoreApplication::postEvent(&button, new QMouseEvent(type, Inside, global, Qt::LeftButton,
                                                             held, Qt::NoModifier));
    }
    QCoreApplication::sendPostedEvents(); // the clicks waiting
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(doubleClicks.count(), 0);
    EXPECT_TRUE(button.Down()) << "pressed once, not three times";
    EXPECT_EQ(button.State(), rbsExclusive);

    QCoreApplication::sendPostedEvents(); // what answering them posted
    UserClick(button, Inside);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_FALSE(button.Down());
}

// The second press of a double click presses as a single one would; only the left button's, on a
// button held down in its group, is a double click. Right and middle presses press nothing.
TEST(VxSpeedButton, OnlyALeftDoubleClickOnADownButtonIsADoubleClick)
{
    const struct {
        const char *what;
        Qt::MouseButton mouse;
        bool downInGroup;
        TVxButtonState duringSecondPress;
        int doubleClicks;
        int clicks;
    } cases[] = {
        {"left, loose", Qt::LeftButton, false, rbsDown, 0, 2},
        {"left, down", Qt::LeftButton, true, rbsExclusive, 1, 2},
        {"right, loose", Qt::RightButton, false, rbsUp, 0, 0},
        {"right, down", Qt::RightButton, true, rbsExclusive, 0, 0},
        {"middle, loose", Qt::MiddleButton, false, rbsUp, 0, 0},
        {"middle, down", Qt::MiddleButton, true, rbsExclusive, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent;
        TVxImageSpeedButton button(&parent);
        if (c.downInGroup) {
            button.SetGroupIndex(1);
            button.SetDown(true);
        }
        QSignalSpy clicks(&button, &TVxCustomSpeedButton::OnClick);
        QSignalSpy doubleClicks(&button, &TVxCustomSpeedButton::OnDblClick);
        UserClick(button, Inside, c.mouse);
        QTest::mouseDClick(&button, c.mouse, {}, Inside); // the second press
        EXPECT_EQ(button.State(), c.duringSecondPress);
        QTest::mouseRelease(&button, c.mouse, {}, Inside);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(doubleClicks.count(), c.doubleClicks);
        EXPECT_EQ(clicks.count(), c.clicks);
        EXPECT_EQ(button.Down(), c.downInGroup);
    }
}

TEST(VxSpeedButton, ReleasingOutsideGivesNoClick)
{
    QWidget parent;
    TVxImageSpeedButton button(&parent);
    QSignalSpy clicks(&button, &TVxCustomSpeedButton::OnClick);
    QTest::mousePress(&button, Qt::LeftButton, {}, Inside);
    EXPECT_EQ(button.State(), rbsDown);
    QTest::mouseMove(&button, QPoint(40, 40));
    EXPECT_EQ(button.State(), rbsUp);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(clicks.count(), 0);
}

TEST(VxSpeedButton, HeldButtonRepeatsItsClick)
{
    QWidget parent;
    TVxImageSpeedButton button(&parent);
    button.SetAllowTimer(true);
    QSignalSpy clicks(&button, &TVxCustomSpeedButton::OnClick);

    QTest::mousePress(&button, Qt::LeftButton, {}, Inside);
    EXPECT_EQ(clicks.count(), 0);
    TTimer::AdvanceManualClock(499);
    EXPECT_EQ(clicks.count(), 0);
    TTimer::AdvanceManualClock(1); // the initial pause
    EXPECT_EQ(clicks.count(), 1);
    TTimer::AdvanceManualClock(250); // then every repeat interval
    EXPECT_EQ(clicks.count(), 3);

    QTest::mouseMove(&button, QPoint(40, 40)); // shown up: no repeats
    TTimer::AdvanceManualClock(300);
    EXPECT_EQ(clicks.count(), 3);
    QTest::mouseMove(&button, Inside);
    TTimer::AdvanceManualClock(100);
    EXPECT_EQ(clicks.count(), 4);

    QTest::mouseRelease(&button, Qt::LeftButton, {}, Inside); // the release clicks once more
    EXPECT_EQ(clicks.count(), 5);
    TTimer::AdvanceManualClock(1000);
    EXPECT_EQ(clicks.count(), 5);
}

TEST(VxSpeedButton, PressOpensTheDropDownMenuWithoutClick)
{
    QWidget parent;
    parent.resize(200, 100);
    TVxImageSpeedButton button(&parent);
    button.setGeometry(10, 10, 40, 22);
    QMenu menu;
    menu.addAction(QStringLiteral("Recent session"));
    button.SetDropDownMenu(&menu);
    parent.show();
    QSignalSpy clicks(&button, &TVxCustomSpeedButton::OnClick);

    EXPECT_EQ(button.DropDownPoint(), QPoint(-1, 22)); // below, left-aligned
    QTest::mousePress(&button, Qt::LeftButton, {}, Inside);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(button.MenuTracking());
    EXPECT_EQ(button.State(), rbsUp);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, Inside);
    EXPECT_EQ(clicks.count(), 0);

    menu.hide();
    EXPECT_FALSE(button.MenuTracking());
    {
        QMenu gone;
        button.SetDropDownMenu(&gone);
    }
    EXPECT_EQ(button.DropDownMenu(), nullptr); // a freed menu is dropped

    // A menu the button had before, freed while the new one is open, leaves the tracking.
    {
        QMenu before;
        button.SetDropDownMenu(&before);
        button.SetDropDownMenu(&menu);
        QCoreApplication::sendPostedEvents();
        QTest::mousePress(&button, Qt::LeftButton, {}, Inside);
        ASSERT_TRUE(button.MenuTracking());
        QTest::mouseRelease(&button, Qt::LeftButton, {}, Inside);
    }
    EXPECT_TRUE(button.MenuTracking());
    menu.hide();
    EXPECT_FALSE(button.MenuTracking());

    // The menu that was popped up ends the tracking when it is freed, also once another menu
    // was set meanwhile.
    {
        auto *popped = new QMenu;
        popped->addAction(QStringLiteral("Recent session"));
        button.SetDropDownMenu(popped);
        QCoreApplication::sendPostedEvents();
        QTest::mousePress(&button, Qt::LeftButton, {}, Inside);
        ASSERT_TRUE(button.MenuTracking());
        QTest::mouseRelease(&button, Qt::LeftButton, {}, Inside);
        button.SetDropDownMenu(&menu);
        delete popped;
        EXPECT_FALSE(button.MenuTracking());
    }

    // A menu freed while it is open ends the tracking: the button hears presses again.
    auto *shortLived = new QMenu;
    shortLived->addAction(QStringLiteral("Recent session"));
    button.SetDropDownMenu(shortLived);
    QCoreApplication::sendPostedEvents(); // the program answered the click before
    QTest::mousePress(&button, Qt::LeftButton, {}, Inside);
    ASSERT_TRUE(button.MenuTracking());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, Inside);
    delete shortLived;
    EXPECT_FALSE(button.MenuTracking());
    UserClick(button, Inside);
    EXPECT_EQ(clicks.count(), 1);
}

// A held button stops repeating once a popup menu or a modal window over it takes the mouse
// (its release then goes there), and is drawn up again; a window modal to another window
// leaves it repeating, and so does a modal window under the button's own modal window.
TEST(VxSpeedButton, AWindowThatTakesTheMouseEndsTheRepeat)
{
    enum TTaker {
        ApplicationModal,
        ModalToItsWindow,
        ModalToItsOwner,
        ModalToAnother,
        ModalToAnApplicationModal,
        UnderItsModalWindow,
        ModalWithoutParent,
        Popup,
        HiddenWindow,
        HiddenAndShownAgain
    };
    const struct
    {
        const char *name;
        TTaker taker;
        bool ends;
    } cases[] = {
        {"an application-modal window", ApplicationModal, true},
        {"a window modal to the button's window", ModalToItsWindow, true},
        {"a window modal to the window that owns the button's", ModalToItsOwner, true},
        {"a window modal to another window", ModalToAnother, false},
        // The window on top blocks another family; the application-modal one under it blocks
        // the button's window all the same.
        {"a window modal to an application-modal window", ModalToAnApplicationModal, true},
        {"an application-modal window under the button's own modal window", UnderItsModalWindow,
         false},
        // Modal to no window, it blocks none.
        {"a window-modal window without a parent", ModalWithoutParent, false},
        {"a popup menu", Popup, true},
        // Hidden (its own click may close its dialog), the button gets no release.
        {"its window hidden", HiddenWindow, true},
        {"the button hidden and shown again between two ticks", HiddenAndShownAgain, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner, other;
        QWidget parent(&owner, Qt::Window);
        QDialog below;
        below.setWindowModality(Qt::ApplicationModal);
        owner.show();
        other.show();
        if (c.taker == UnderItsModalWindow) {
            below.show();
            parent.setWindowModality(Qt::ApplicationModal);
        }
        TVxImageSpeedButton button(&parent);
        parent.show();
        button.SetAllowTimer(true);
        QSignalSpy clicks(&button, &TVxCustomSpeedButton::OnClick);
        QCoreApplication::sendPostedEvents();
        QTest::mousePress(&button, Qt::LeftButton, {}, Inside);
        TTimer::AdvanceManualClock(500);
        ASSERT_EQ(clicks.count(), 1);
        QDialog dialog(c.taker == ModalToAnother              ? &other
                       : c.taker == ModalToItsOwner           ? &owner
                       : c.taker == ModalToAnApplicationModal ? &below
                       : c.taker == ModalWithoutParent        ? nullptr
                                                              : &parent);
        QMenu menu;
        menu.addAction(QStringLiteral("Recent session"));
        QWidget &taker = c.taker == Popup ? static_cast<QWidget &>(menu) : dialog;
        dialog.setWindowModality(c.taker == ApplicationModal ? Qt::ApplicationModal
                                                             : Qt::WindowModal);
        if (c.taker == ModalToAnApplicationModal)
            below.show();
        if (c.taker == Popup)
            menu.popup(parent.mapToGlobal(QPoint(0, 0)));
        else if (c.taker == HiddenWindow)
            parent.hide();
        else if (c.taker == HiddenAndShownAgain) {
            button.hide();
            button.show();
        }
        else if (c.taker != UnderItsModalWindow)
            dialog.show();
        TTimer::AdvanceManualClock(1000);
        EXPECT_EQ(clicks.count() == 1, c.ends) << clicks.count();
        EXPECT_EQ(button.State() == rbsUp, c.ends);
        taker.hide();
        below.hide();
        const int before = clicks.count();
        TTimer::AdvanceManualClock(1000);
        EXPECT_EQ(clicks.count() == before, c.ends) << "the repeat stays over after the window went";
        QTest::mouseRelease(&button, Qt::LeftButton, {}, Inside);
    }
}

// The button's presses, releases and double clicks are its own: the control it lies on (the
// edit of an edit button, say) does not handle them as well.
TEST(VxSpeedButton, TheControlUnderTheButtonGetsNoneOfItsMouseButtons)
{
    class TCountingParent : public QWidget
    {
    public:
        int Events = 0;

    protected:
        void mousePressEvent(QMouseEvent *) override { ++Events; }
        void mouseReleaseEvent(QMouseEvent *) override { ++Events; }
        void mouseDoubleClickEvent(QMouseEvent *) override { ++Events; }
        void mouseMoveEvent(QMouseEvent *) override { ++Events; }
    };
    const struct
    {
        const char *name;
        Qt::MouseButton mouseButton;
        bool doubleClick;
        bool menu;
        bool drag = false;
    } cases[] = {
        {"a left click", Qt::LeftButton, false, false},
        {"a right click", Qt::RightButton, false, false},
        {"a left double click", Qt::LeftButton, true, false},
        {"a right double click", Qt::RightButton, true, false},
        {"a left double click while its menu is open", Qt::LeftButton, true, true},
        {"a drag from the button out of it", Qt::LeftButton, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TCountingParent parent;
        parent.resize(100, 60);
        TVxImageSpeedButton button(&parent);
        QMenu menu;
        menu.addAction(QStringLiteral("Recent session"));
        if (c.menu)
            button.SetDropDownMenu(&menu);
        parent.show();
        if (c.drag) {
            const QPoint outside(-5, 2);
            QTest::mousePress(&button, c.mouseButton, {}, Inside);
            QTest::mouseMove(&button, Inside + QPoint(1, 0));
            QTest::mouseMove(&button, outside);
            QTest::mouseRelease(&button, c.mouseButton, {}, outside);
        } else {
            UserClick(button, Inside, c.mouseButton);
        }
        if (c.doubleClick) {
            QTest::mouseDClick(&button, c.mouseButton, {}, Inside); // the second press
            QTest::mouseRelease(&button, c.mouseButton, {}, Inside);
        }
        EXPECT_EQ(button.MenuTracking(), c.menu);
        EXPECT_EQ(parent.Events, 0);
        menu.hide();
    }
}

// A button disabled under the mouse loses its hover look at once.
TEST(VxSpeedButton, DisabledUnderTheMouseItIsNoLongerHot)
{
    QWidget parent;
    TVxImageSpeedButton button(&parent);
    button.SetFlat(true);
    Enter(button);
    ASSERT_TRUE(button.MouseOver());
    button.setEnabled(false);
    EXPECT_FALSE(button.MouseOver());
    button.setEnabled(true);
    EXPECT_FALSE(button.MouseOver());
}

// While its menu is open the button may show the press that opened it; once the menu closes it
// is drawn up again, or held down when it is down in its group.
TEST(VxSpeedButton, ButtonIsDrawnUpAgainWhenItsMenuCloses)
{
    const struct { int groupIndex; bool down; TVxButtonState afterMenu; } cases[] = {
        {0, false, rbsUp}, {1, false, rbsUp}, {1, true, rbsExclusive}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.groupIndex << ", down " << c.down);
        QWidget parent;
        parent.resize(200, 100);
        TVxImageSpeedButton button(&parent);
        button.setGeometry(10, 10, 40, 22);
        QMenu menu;
        menu.addAction(QStringLiteral("Recent session"));
        button.SetDropDownMenu(&menu);
        button.SetGroupIndex(c.groupIndex);
        button.SetDown(c.down);
        parent.show();
        QTest::mousePress(&button, Qt::LeftButton, {}, Inside);
        ASSERT_TRUE(menu.isVisible());
        QTest::mouseRelease(&button, Qt::LeftButton, {}, Inside);
        menu.hide();
        EXPECT_FALSE(button.MenuTracking());
        EXPECT_EQ(button.State(), c.afterMenu);
        EXPECT_EQ(button.Down(), c.down);
    }
}

TEST(VxSpeedButton, FlatButtonHotTracksOnEnterAndLeave)
{
    QWidget parent;
    TVxImageSpeedButton button(&parent);
    button.resize(40, 30);
    button.SetFlat(true);
    button.SetGlyph(GlyphBitmap(Qt::red));
    QSignalSpy entered(&button, &TVxExGraphicControl::OnMouseEnter);
    QSignalSpy left(&button, &TVxExGraphicControl::OnMouseLeave);

    // Not under the mouse: the glyph is grey, while GrayedInactive is on.
    EXPECT_EQ(CountColour(Paint(button), Qt::red), 0);
    Enter(button);
    EXPECT_TRUE(button.MouseOver());
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(CountColour(Paint(button), Qt::red), 16 * 16 - 1);
    Leave(button);
    EXPECT_FALSE(button.MouseOver());
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(CountColour(Paint(button), Qt::red), 0);
    button.SetGrayedInactive(false);
    EXPECT_EQ(CountColour(Paint(button), Qt::red), 16 * 16 - 1);

    button.setEnabled(false); // a disabled button does not track
    Enter(button);
    EXPECT_FALSE(button.MouseOver());
}

// A speed button of 40 x 30 under the classic style, where it paints itself without themes.
struct TClassicButton
{
    TClassicButton()
    {
        Button.setStyle(Style.get());
        Button.resize(40, 30);
    }
    std::unique_ptr<QStyle> Style{QStyleFactory::create(QStringLiteral("Windows"))};
    QWidget Parent;
    TVxImageSpeedButton Button{&Parent};
};

TEST(VxSpeedButton, ClassicHotTrackPaintsTheHotColour)
{
    TClassicButton classic;
    TVxImageSpeedButton &button = classic.Button;
    button.SetHotTrack(true);
    button.HotTrackOptions().SetEnabled(true);
    const QColor hot = ToQColor(TVxHotTrackOptions::DefaultColor, button.palette());

    EXPECT_EQ(CountColour(Paint(button), hot), 0);
    Enter(button);
    EXPECT_GT(CountColour(Paint(button), hot), 30 * 20);
    button.HotTrackOptions().SetFrameVisible(true); // a frame in the frame colour
    const QImage framed = Paint(button);
    EXPECT_EQ(framed.pixelColor(0, 0),
              ToQColor(TVxHotTrackOptions::DefaultFrameColor, button.palette()));
    Leave(button);
    EXPECT_EQ(CountColour(Paint(button), hot), 0);
}

// In the classic style a flat button shows no frame while the mouse is not over it, and a
// disabled one never has the mouse over it: its edge shows only the parent's colour.
TEST(VxSpeedButton, ClassicFlatButtonHasNoFrameEnabledOrNot)
{
    TClassicButton classic;
    QWidget &parent = classic.Parent;
    TVxImageSpeedButton &button = classic.Button;
    button.SetFlat(true);
    const QColor window = parent.palette().color(QPalette::Window);
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        button.setEnabled(enabled);
        const QImage image = Paint(button);
        for (int x = 0; x < image.width(); ++x)
            for (const int y : {0, image.height() - 1})
                ASSERT_EQ(image.pixelColor(x, y), window) << x << "," << y;
        for (int y = 0; y < image.height(); ++y)
            for (const int x : {0, image.width() - 1})
                ASSERT_EQ(image.pixelColor(x, y), window) << x << "," << y;
    }
}

// A button held down in its group is filled with the two-colour pattern, a flat one too while
// the mouse is not over it; a new button shows its hint whatever its parent says.
TEST(VxSpeedButton, ClassicExclusiveButtonShowsThePattern)
{
    TClassicButton classic;
    TVxImageSpeedButton &button = classic.Button;
    button.SetGroupIndex(1);
    button.SetDown(true);
    EXPECT_FALSE(button.ParentShowHint());
    EXPECT_TRUE(button.ShowHint());
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        button.SetFlat(flat);
        const QImage image = Paint(button);
        // The pattern alternates the face and the highlight pixel by pixel inside the frame.
        const QColor a = image.pixelColor(6, 6), b = image.pixelColor(7, 6);
        EXPECT_NE(a, b);
        EXPECT_EQ(image.pixelColor(8, 6), a);
    }
}

// Pressed, a raised old-style button shows a window-frame ring and, inside it, a shadow line
// down the whole left column and along the whole top row.
TEST(VxSpeedButton, ClassicWin31PressedButtonShadowsTheLeftAndTopInsideItsRing)
{
    TClassicButton classic;
    TVxImageSpeedButton &button = classic.Button;
    button.SetStyle(bsWin31);
    QTest::mousePress(&button, Qt::LeftButton, {}, Inside);
    ASSERT_EQ(button.State(), rbsDown);
    const QImage image = Paint(button);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, Inside);
    const auto painted = [&](TColor color) {
        return ToQColor(ColorToRGB(color, button.palette()), button.palette()); // 8-bit channels
    };
    const QColor frame = painted(clWindowFrame);
    const QColor shadow = painted(clBtnShadow);
    const QColor face = painted(clBtnFace);
    ASSERT_NE(frame, shadow);
    ASSERT_NE(face, shadow);
    // The ring takes the outermost pixels of the 40 x 30 button.
    for (int y = 0; y < 30; ++y)
        for (const int x : {0, 39})
            ASSERT_EQ(image.pixelColor(x, y), frame) << x << "," << y;
    for (int y = 1; y < 29; ++y)
        ASSERT_EQ(image.pixelColor(1, y), shadow) << "1," << y;
    for (int x = 1; x < 39; ++x)
        ASSERT_EQ(image.pixelColor(x, 1), shadow) << x << ",1";
    EXPECT_EQ(image.pixelColor(38, 28), face); // the other two sides have no line
    EXPECT_EQ(image.pixelColor(2, 28), face);
    EXPECT_EQ(image.pixelColor(38, 2), face);
}

TEST(VxSpeedButton, AcceleratorWithAltClicks)
{
    QWidget parent;
    TVxImageSpeedButton button(&parent);
    button.SetCaption(QStringLiteral("&Browse"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Browse"));
    QSignalSpy clicks(&button, &TVxCustomSpeedButton::OnClick);
    const auto sendShortcut = [&](Qt::KeyboardModifiers modifiers) {
        QShortcutEvent event(QKeySequence(QKeyCombination(modifiers, Qt::Key_B)), 0);
        QApplication::sendEvent(&button, &event);
    };
    sendShortcut(Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 1);
    button.setEnabled(false);
    sendShortcut(Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(VxSpeedButton, SmokeAtScaleOneAndTwo)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new QLineEdit(&form);
    edit->setAccessibleName(QStringLiteral("File name"));
    auto *plain = new TVxImageSpeedButton(&form);
    plain->SetCaption(QStringLiteral("&Browse"));
    plain->SetLayout(blGlyphLeft);
    plain->SetGlyph(GlyphBitmap(Qt::darkGreen));
    auto *flat = new TVxImageSpeedButton(&form);
    flat->SetFlat(true);
    flat->SetCaption(QStringLiteral("Recent"));
    QMenu menu;
    menu.addAction(QStringLiteral("orders.xml"));
    flat->SetDropDownMenu(&menu);
    auto *down = new TVxImageSpeedButton(&form);
    down->SetCaption(QStringLiteral("Held"));
    down->SetGroupIndex(3);
    down->SetDown(true);
    auto *off = new TVxImageSpeedButton(&form);
    off->SetCaption(QStringLiteral("Disabled"));
    off->SetGlyph(GlyphBitmap(Qt::darkGreen));
    off->setEnabled(false);
    auto *last = new QLineEdit(&form);
    last->setAccessibleName(QStringLiteral("Folder"));
    layout->addWidget(edit);
    for (QWidget *button : {plain, flat, down, off})
        layout->addWidget(button, 0, Qt::AlignLeft); // at their own size, to show any clipping
    layout->addWidget(last);
    form.adjustSize();

    QWidget *next = edit->nextInFocusChain();
    while (!(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, last); // speed buttons take no focus
    EXPECT_EQ(flat->accessibleName(), QStringLiteral("Recent"));

    for (TVxImageSpeedButton *button : {plain, flat, down, off}) {
        SCOPED_TRACE(button->Caption().toStdString());
        TVxGlyphDrawParams params;
        params.Client = button->rect().adjusted(4, 4, -4, -4);
        params.Caption = button->Caption();
        params.Layout = button->Layout();
        params.Margin = button->Margin();
        params.Spacing = button->Spacing();
        params.PopupMark = button->DropDownMenu() != nullptr;
        const TVxGlyphLayout placed = button->ButtonGlyph().ComputeLayout(
            QFontMetrics(button->font()), params);
        EXPECT_EQ(placed.Caption, button->Caption()); // not cut
        EXPECT_TRUE(button->rect().contains(placed.TextBounds));
    }

    QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage shot = Paint(form, ratio);
        EXPECT_TRUE(shot.save(QStringLiteral(TOLVANE_ARTIFACT_DIR "/speed-buttons-x%1.png")
                                  .arg(int(ratio))));
        // Glyphs stay crisp: every glyph pixel is doubled, none blended.
        const QImage glyph = Paint(*plain, ratio);
        EXPECT_EQ(CountColour(glyph, QColor(Qt::darkGreen)), int((16 * 16 - 1) * ratio * ratio));
    }

    // In a dark palette the captions are drawn in its light button text.
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    form.setPalette(dark);
    const QImage shot = Paint(form);
    EXPECT_TRUE(shot.save(QStringLiteral(TOLVANE_ARTIFACT_DIR "/speed-buttons-dark.png")));
    EXPECT_GT(CountColour(Paint(*flat), Qt::white), 10);
}

TEST(VxSpeedButton, FailingRepeatedClickStopsTheRepeat)
{
    QStringList errors;
    const TExceptionHandler previous = SetExceptionHandler(
        [&](const std::exception &error) { errors.append(QString::fromUtf8(error.what())); });
    QWidget parent;
    TVxImageSpeedButton button(&parent);
    button.SetAllowTimer(true);
    int clicks = 0;
    QObject::connect(&button, &TVxCustomSpeedButton::OnClick, [&] {
        ++clicks;
        throw std::runtime_error("Step failed");
    });
    QTest::mousePress(&button, Qt::LeftButton, {}, Inside);
    TTimer::AdvanceManualClock(500);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Step failed")});
    TTimer::AdvanceManualClock(1000); // no more ticks
    EXPECT_EQ(clicks, 1);
    QObject::disconnect(&button, &TVxCustomSpeedButton::OnClick, nullptr, nullptr);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, Inside);

    // A failing click that turned the repeat off (freeing its timer) fails alone.
    button.SetAllowTimer(true);
    QObject::connect(&button, &TVxCustomSpeedButton::OnClick, [&] {
        button.SetAllowTimer(false);
        throw std::runtime_error("Stopped the repeat");
    });
    QCoreApplication::sendPostedEvents();
    QTest::mousePress(&button, Qt::LeftButton, {}, Inside);
    TTimer::AdvanceManualClock(500);
    EXPECT_EQ(errors.value(1), QStringLiteral("Stopped the repeat"));
    QObject::disconnect(&button, &TVxCustomSpeedButton::OnClick, nullptr, nullptr);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, Inside);

    // A click that waits in an event loop, where the held button ticks again and that tick's
    // click turns the repeat off, still has the timer to stop when it fails afterwards.
    button.SetAllowTimer(true);
    int nested = 0;
    QObject::connect(&button, &TVxCustomSpeedButton::OnClick, [&] {
        if (++nested > 1) {
            button.SetAllowTimer(false);
            return;
        }
        TTimer::AdvanceManualClock(100); // the time the event loop ran
        throw std::runtime_error("Failed after waiting");
    });
    QCoreApplication::sendPostedEvents();
    QTest::mousePress(&button, Qt::LeftButton, {}, Inside);
    TTimer::AdvanceManualClock(500);
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(errors.value(2), QStringLiteral("Failed after waiting"));
    TTimer::AdvanceManualClock(1000);
    EXPECT_EQ(nested, 2);
    SetExceptionHandler(previous);
    QObject::disconnect(&button, &TVxCustomSpeedButton::OnClick, nullptr, nullptr);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, Inside);
}

TEST(VxSpeedButton, HotTrackFontFollowsTheButtonFont)
{
    QWidget parent;
    TVxImageSpeedButton button(&parent);
    QFont bigBold = button.font();
    bigBold.setPointSize(20);
    bigBold.setBold(true);
    bigBold.setFamily(QStringLiteral("DejaVu Serif"));
    button.setFont(bigBold);
    // By default the size and the name follow, the style is kept.
    EXPECT_EQ(button.HotTrackFont().pointSize(), 20);
    EXPECT_EQ(button.HotTrackFont().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_FALSE(button.HotTrackFont().bold());

    // Without hoPreserveColor the colour follows the button's text colour too.
    button.SetHotTrackFont(button.HotTrackFont(), clRed);
    button.SetHotTrackFontOptions(TrackFontOptionBit(hoFollowFont));
    EXPECT_EQ(button.HotTrackFontColor(), ColorToRGB(clBtnText, button.palette()));
    QPalette blueText = button.palette();
    blueText.setColor(QPalette::ButtonText, Qt::blue);
    button.setPalette(blueText);
    EXPECT_EQ(button.HotTrackFontColor(), clBlue);

    TVxImageSpeedButton other(&parent);
    other.SetHotTrack(true);
    other.HotTrackOptions().SetColor(clRed);
    QFont italic = other.font();
    italic.setItalic(true);
    other.SetHotTrackFont(italic, clMaroon);
    button.Assign(other);
    EXPECT_TRUE(button.HotTrack());
    EXPECT_EQ(button.HotTrackOptions().Color(), clRed);
    // The options taken after the font make it follow the button's font again, except in
    // what they preserve: the style and the colour.
    EXPECT_TRUE(button.HotTrackFont().italic());
    EXPECT_EQ(button.HotTrackFontColor(), clMaroon);
    EXPECT_EQ(button.HotTrackFontOptions(), other.HotTrackFontOptions());
}

// Under the mouse the caption is drawn in the hot-track font's colour: one set for it, or by
// default the palette's button text, also in a dark palette.
TEST(VxSpeedButton, HotCaptionIsDrawnInTheHotTrackFontColour)
{
    const struct { const char *what; bool darkPalette; TColor set; QColor hotCaption; } cases[] = {
        {"a colour of its own", false, clRed, Qt::red},
        {"the default, dark palette", true, clNone, Qt::white},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TClassicButton classic;
        TVxImageSpeedButton &button = classic.Button;
        if (c.darkPalette) {
            QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x20, 0x20, 0x20));
            dark.setColor(QPalette::ButtonText, Qt::white);
            classic.Parent.setPalette(dark);
        }
        button.SetCaption(QStringLiteral("Go"));
        button.SetHotTrack(true);
        if (c.set != clNone)
            button.SetHotTrackFont(button.HotTrackFont(), c.set);
        if (!c.darkPalette)
            EXPECT_EQ(CountNear(Paint(button), c.hotCaption), 0);
        Enter(button);
        EXPECT_GT(CountNear(Paint(button), c.hotCaption), 10);
    }
}

TEST(VxHotTrackOptions, SettersAnnounceTheirPropertyAndAssignIsOneChange)
{
    TVxHotTrackOptions options(nullptr);
    QStringList changed;
    int changes = 0;
    options.OnChangedProperty = [&](TVxPersistentProperty &, const QString &name) {
        changed.append(name);
    };
    options.OnChanged = [&](TVxPersistentProperty &) { ++changes; };
    options.SetEnabled(true);
    options.SetEnabled(true); // unchanged: nothing
    EXPECT_EQ(changed, QStringList{QStringLiteral("Enabled")});
    EXPECT_EQ(changes, 1);

    TVxHotTrackOptions source(nullptr);
    source.SetColor(clRed);
    source.SetFrameVisible(true);
    source.SetFrameColor(clBlue);
    changed.clear();
    options.Assign(source);
    EXPECT_EQ(changed, (QStringList{QStringLiteral("Enabled"), QStringLiteral("Color"),
                                    QStringLiteral("FrameVisible"), QStringLiteral("FrameColor")}));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(options.FrameColor(), clBlue);
}

// The dialog closes with the button's result after the click handler ran, unless the handler
// took the result back.
TEST(VxSpeedButton, ClickGivesTheDialogItsModalResult)
{
    for (const bool handlerKeepsItOpen : {false, true}) {
        SCOPED_TRACE(handlerKeepsItOpen);
        QDialog dialog;
        TVxImageSpeedButton button(&dialog);
        button.SetModalResult(QDialog::Accepted);
        int seenByHandler = -1;
        bool openInHandler = false;
        QObject::connect(&button, &TVxImageSpeedButton::OnClick, [&] {
            seenByHandler = dialog.result();
            openInHandler = dialog.isVisible();
            if (handlerKeepsItOpen)
                dialog.setResult(0);
        });
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        QTest::mouseClick(&button, Qt::LeftButton, {}, Inside);
        EXPECT_EQ(seenByHandler, QDialog::Accepted);
        EXPECT_TRUE(openInHandler);
        EXPECT_EQ(dialog.isVisible(), handlerKeepsItOpen);
        EXPECT_EQ(finished.count(), handlerKeepsItOpen ? 0 : 1);
        EXPECT_EQ(dialog.result(), handlerKeepsItOpen ? 0 : int(QDialog::Accepted));
    }
}

// A themed button shows its parent's own background around its face, whatever colour or
// picture that is.
TEST(VxSpeedButton, ThemedButtonShowsTheParentsBackgroundUnderIt)
{
    struct TTwoColourParent : QWidget
    {
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.fillRect(0, 0, 50, height(), Qt::red);
            painter.fillRect(50, 0, width() - 50, height(), Qt::blue);
        }
    } parent;
    parent.resize(100, 40);
    std::unique_ptr<QStyle> style{QStyleFactory::create(QStringLiteral("Fusion"))};
    TVxImageSpeedButton button(&parent);
    button.setStyle(style.get());
    button.SetFlat(true);
    button.setGeometry(40, 5, 20, 20);
    const QImage image = Paint(button);
    EXPECT_EQ(image.pixelColor(2, 10), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(17, 10), QColor(Qt::blue));
}

// A click runs the button's own click handler when it has one, else its action: never both.
TEST(VxImageSpeedButton, AClickRunsItsHandlerOrElseTheAction)
{
    for (const bool handler : {false, true}) {
        SCOPED_TRACE(handler ? "handler" : "no handler");
        QWidget parent;
        TCustomAction action(QStringLiteral("Open"));
        QSignalSpy triggered(&action, &QAction::triggered);
        TVxImageSpeedButton button(&parent);
        button.SetAction(&action);
        int handled = 0;
        if (handler)
            QObject::connect(&button, &TVxImageSpeedButton::OnClick, [&] { ++handled; });
        QTest::mouseClick(&button, Qt::LeftButton, {}, Inside);
        EXPECT_EQ(handled, handler ? 1 : 0);
        EXPECT_EQ(triggered.count(), handler ? 0 : 1);
    }
}

TEST(VxImageSpeedButton, ActionLinkPassesOnWhatTheButtonStillFollows)
{
    QWidget parent;
    TCustomImageList images(16, 16);
    TCustomAction action(QStringLiteral("&Open"));
    action.SetImages(&images);
    action.SetImageIndex(2);
    action.SetGroupIndex(1);
    action.setCheckable(true);
    TVxImageSpeedButton button(&parent);
    button.SetAction(&action);
    EXPECT_EQ(button.Caption(), QStringLiteral("&Open"));
    EXPECT_EQ(button.Images(), &images);
    EXPECT_EQ(button.ImageIndex(), 2);

    action.SetImageIndex(3); // the button showed the action's picture: it follows
    EXPECT_EQ(button.ImageIndex(), 3);
    button.SetImageIndex(5);
    action.SetImageIndex(4); // a picture of its own: it stays
    EXPECT_EQ(button.ImageIndex(), 5);

    action.SetGroupIndex(7); // the button is in no group: it stays there
    EXPECT_EQ(button.GroupIndex(), 0);
    button.SetGroupIndex(7);
    button.SetAllowAllUp(true);
    action.setChecked(true);
    EXPECT_TRUE(button.Down());
    action.setChecked(false);
    EXPECT_FALSE(button.Down());

    QSignalSpy triggered(&action, &QAction::triggered);
    button.Click();
    EXPECT_EQ(triggered.count(), 1);
    action.setEnabled(false);
    EXPECT_FALSE(button.isEnabled());
}
