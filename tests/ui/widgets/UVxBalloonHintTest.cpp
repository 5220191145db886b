// The balloon hint under a control: placement, hiding on time, on request, on the close button
// and with its form.
#include "ui/widgets/UVxBalloonHint.h"
#include "ui/widgets/UVxExControl.h"
#include "ui/widgets/UVxThemedDrawing.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/UiTestSupport.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

const QString Instruction = QStringLiteral("Press Preview to see the first records of the file.");

// A form with a button the balloon points at, placed with its top-left at the given point of
// the work area.
struct TBalloonFixture
{
    // The place is relative to the work area and the form keeps a fixed layout, so expected points
    // follow by adding: at (100, 100) the button's bottom middle is (70, 70) in the form and (170,
    // 170) in the work area.
    explicit TBalloonFixture(QPoint place = QPoint(100, 100))
    {
        form.setGeometry(QRect(Work().topLeft() + place, QSize(300, 120)));
        button = new QPushButton(QStringLiteral("Preview"), &form);
        button->setGeometry(20, 40, 100, 30);
        form.show();
        // A preferred position, not a fixed one: near an edge of the work area the balloon turns
        // another way.
        balloon.SetDefaultBalloonPosition(bpRightDown);
    }
    static QRect Work() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // In the button's own coordinates: half its width of 100, and its full height of 30.
    QPoint ButtonBottomMiddle() const { return button->mapToGlobal(QPoint(50, 30)); }

    QWidget form;
    // A child of the form, which frees it.
    QPushButton *button;
    // Declared last and so destroyed first, while the form and the button it points at still live.
    TVxBalloonHint balloon;
};

TEST(VxBalloonHint, PointsAtTheControlAndHidesAfterItsTime)
{
    TBalloonFixture fixture;
    QSignalSpy closed(&fixture.balloon, &TVxBalloonHint::OnClose);
    fixture.balloon.ActivateHint(fixture.button, Instruction, QString(), 5000);
    const TVxBalloonWindowEx &window = fixture.balloon.Window();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.Geometry().Position, bpRightDown);
    EXPECT_EQ(window.StemPointPosition(), fixture.ButtonBottomMiddle());
    // The balloon's data keeps the stem point in form coordinates, here (20 + 50, 40 + 30) = (70,
    // 70), so it does not depend on where the form stands on the screen.
    EXPECT_EQ(fixture.balloon.Data().RStemPointPosition,
              fixture.form.mapFromGlobal(fixture.ButtonBottomMiddle()));
    EXPECT_EQ(window.accessibleName(), Instruction);

    // The clock moves only by hand. 4999 stops one short of the visible time of 5000, and the
    // further 1 reaches it exactly, which pins the moment of hiding from both sides.
    TTimer::AdvanceManualClock(4999);
    EXPECT_TRUE(window.isVisible());
    TTimer::AdvanceManualClock(1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(fixture.balloon.Active());
    EXPECT_EQ(closed.size(), 1);

    // The window reference taken after the first activation is still used below, so showing the
    // hint again has to reuse that same window.
    fixture.balloon.ActivateHint(fixture.button, Instruction, QString(), 0);
    TTimer::AdvanceManualClock(600000); // no visible time: stays
    EXPECT_TRUE(window.isVisible());
    fixture.balloon.CancelHint();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closed.size(), 2);
    fixture.balloon.CancelHint(); // inactive: no second OnClose
    EXPECT_EQ(closed.size(), 2);
    // With no control to point at, the call is quietly ignored and the balloon stays inactive.
    fixture.balloon.ActivateHint(nullptr, Instruction, QString(), 0);
    EXPECT_FALSE(fixture.balloon.Active());
}

TEST(VxBalloonHint, FlipsAboveTheControlAtTheBottomAndLeftAtTheRight)
{
    const QRect work = TBalloonFixture::Work();
    // Each place leaves too little room on one side, or on two. At height - 90 the button's bottom
    // is 90 - 70 = 20 pixels above the lower edge; at width - 140 its middle is 140 - 70 = 70
    // pixels from the right edge. The balloon then turns up, left or both.
    const struct
    {
        QPoint place;
        TVxBalloonPosition position;
    } cases[] = {{{100, 100}, bpRightDown},
                 {{100, work.height() - 90}, bpRightUp},
                 {{work.width() - 140, 100}, bpLeftDown},
                 {{work.width() - 140, work.height() - 90}, bpLeftUp}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        // The form is placed in the constructor, so each case needs a fixture of its own.
        TBalloonFixture fixture(c.place);
        fixture.balloon.ActivateHint(fixture.button, Instruction, QString(), 0);
        const TVxBalloonWindowEx &window = fixture.balloon.Window();
        EXPECT_EQ(window.Geometry().Position, c.position);
        const bool up = c.position == bpLeftUp || c.position == bpRightUp;
        // Upward, the balloon sits above the control: lifted by its height.
        EXPECT_EQ(window.StemPointPosition(),
                  fixture.ButtonBottomMiddle() - QPoint(0, up ? fixture.button->height() : 0));
        EXPECT_TRUE(work.contains(window.geometry()));
    }
}

TEST(VxBalloonHint, CloseButtonHidesUnlessTheHandlerSaysNo)
{
    for (const bool canClose : {true, false}) {
        SCOPED_TRACE(canClose);
        TBalloonFixture fixture;
        // The handler answers through the reference. The connection is direct, so the answer is
        // already there when the signal returns to the window.
        QObject::connect(&fixture.balloon, &TVxBalloonHint::OnCloseBtnClick,
                         [&](bool &close) { close = canClose; });
        QSignalSpy clicks(&fixture.balloon, &TVxBalloonHint::OnBalloonClick);
        fixture.balloon.ActivateHint(fixture.button, Instruction, QString(), 0);
        TVxBalloonWindowEx &window = fixture.balloon.Window();
        const QPoint onButton = window.Geometry().CloseBtnRect.center();
        // The hot state comes from a mouse move inside the button's rectangle, so a move is sent
        // to the window before its state is read.
        QMouseEvent move(QEvent::MouseMove, onButton, window.mapToGlobal(onButton), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
        EXPECT_EQ(window.CloseState(), unsigned(DFCS_FLAT | DFCS_HOT));
        QTest::mouseClick(&window, Qt::LeftButton, {}, onButton);
        EXPECT_EQ(window.isVisible(), !canClose);
        EXPECT_EQ(clicks.size(), 0); // the close button is no balloon click
        // Only when closing was refused is there still a window to click. The click on the message
        // also shows that the spy does count balloon clicks, so the zero above means something.
        if (!canClose) {
            QTest::mouseClick(&window, Qt::LeftButton, {}, window.Geometry().MsgRect.topLeft());
            EXPECT_EQ(clicks.size(), 1);
        }
    }
}

TEST(VxBalloonHint, FollowsItsForm)
{
    TBalloonFixture fixture;
    QSignalSpy closed(&fixture.balloon, &TVxBalloonHint::OnClose);
    fixture.balloon.ActivateHint(fixture.button, Instruction, QString(), 0);
    TVxBalloonWindowEx &window = fixture.balloon.Window();
    // Moving the form moves the button on the screen by the same (30, 20). Once the events are
    // processed, the stem has to be at the button's new bottom middle.
    fixture.form.move(fixture.form.pos() + QPoint(30, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.StemPointPosition(), fixture.ButtonBottomMiddle());

    // The stem point is at (70, 70) in the form: a height of 200 still holds it, a height of 50
    // does not.
    fixture.form.resize(300, 200); // the stem point stays inside
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    fixture.form.resize(300, 50); // the stem point falls outside
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closed.size(), 1);

    // Back to a height that holds the stem point, so that the balloon can show again before the
    // form closes under it.
    fixture.form.resize(300, 120);
    fixture.balloon.ActivateHint(fixture.button, Instruction, QString(), 0);
    fixture.form.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closed.size(), 2);
}

// The balloon shows only while neither its form nor the application's main window is minimised.
TEST(VxBalloonHint, HidesWhileItsFormOrTheMainWindowIsMinimised)
{
    QMainWindow main;
    main.show();
    TBalloonFixture fixture;
    fixture.balloon.ActivateHint(fixture.button, Instruction, QString(), 0);
    TVxBalloonWindowEx &window = fixture.balloon.Window();
    ASSERT_TRUE(window.isVisible());
    // Minimising the main window changes nothing in the form's own state, so the form is sent a
    // state change by hand. It prompts the balloon to look at both windows again.
    const auto stateChanged = [&] {
        QWindowStateChangeEvent change(fixture.form.windowState());
        QApplication::sendEvent(&fixture.form, &change);
    };
    main.setWindowState(Qt::WindowMinimized);
    stateChanged();
    EXPECT_FALSE(window.isVisible());
    // The balloon comes back without another ActivateHint: minimising hides it but does not end
    // the hint.
    main.setWindowState(Qt::WindowNoState);
    stateChanged();
    EXPECT_TRUE(window.isVisible());
    fixture.form.setWindowState(Qt::WindowMinimized);
    stateChanged();
    EXPECT_FALSE(window.isVisible());
}

TEST(VxBalloonHint, ControlsWatchingItsFormStillSeeFontAndPaletteChanges)
{
    TBalloonFixture fixture;
    TVxParentWatch watch; // as a control on the form follows the form's font and colours
    QList<QEvent::Type> seen;
    watch.OnParentChange = [&](QEvent::Type type) { seen << type; };
    watch.Watch(&fixture.form);
    // Activated once the watch is in place, so both follow the same form when the changes come. If
    // the balloon kept either event to itself, the list below would come out short.
    fixture.balloon.ActivateHint(fixture.button, Instruction, QString(), 0);
    ASSERT_TRUE(fixture.balloon.Window().isVisible());

    QFont font = fixture.form.font();
    // Qt sends a change event only for a font or palette that differs from the present one, hence
    // the larger size and the new colour.
    font.setPointSize(font.pointSize() + 3);
    fixture.form.setFont(font);
    QPalette palette = fixture.form.palette();
    palette.setColor(QPalette::Window, Qt::darkCyan);
    fixture.form.setPalette(palette);
    EXPECT_EQ(seen, QList<QEvent::Type>({QEvent::FontChange, QEvent::PaletteChange}));
    // And the balloon still follows the form.
    fixture.form.move(fixture.form.pos() + QPoint(30, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.balloon.Window().StemPointPosition(), fixture.ButtonBottomMiddle());
}

TEST(VxBalloonHint, SmokeAtScaleOneAndTwo)
{
    TBalloonFixture fixture;
    // The close button, the icon and the header passed below give the layout its optional parts.
    // QRect::contains is false for a null rectangle, so the checks also fail if a part was not
    // laid out.
    fixture.balloon.SetOptions(boShowCloseBtn | boUseDefaultIcon);
    fixture.balloon.ActivateHint(fixture.button, Instruction, QStringLiteral("Preview"), 0);
    TVxBalloonWindowEx &window = fixture.balloon.Window();
    const TVxBalloonGeometry &geometry = window.Geometry();
    EXPECT_TRUE(geometry.RoundRect.contains(geometry.MsgRect));
    EXPECT_TRUE(geometry.RoundRect.contains(geometry.HeaderRect));
    EXPECT_TRUE(geometry.RoundRect.contains(geometry.CloseBtnRect));
    EXPECT_FALSE(geometry.MsgRect.intersects(QRect(geometry.IconPos, QSize(16, 16))));
    for (const qreal ratio : {1.0, 2.0}) {
        // The image is sized in device pixels: a window of 200 by 80 needs 400 by 160 at ratio 2.
        // Setting the ratio on the image makes the painter scale up; without it the drawing would
        // fill only the top left quarter.
        QImage shot(window.size() * ratio, QImage::Format_ARGB32);
        shot.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels, so it is filled before the window is drawn on it.
        shot.fill(Qt::white);
        window.render(&shot);
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        EXPECT_TRUE(shot.save(
            QStringLiteral(TOLVANE_ARTIFACT_DIR "/balloon-hint-x%1.png").arg(int(ratio))));
    }
}

} // namespace
} // namespace tolvane
