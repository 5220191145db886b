// The balloons' controller: its list and main balloon, the application's tool tips as balloons,
// sounds, the window order by focus and the redraw on a changed image list.
#include "ui/widgets/UVxBalloonHint.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/UiTestSupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

QRect Work()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Records the sounds asked for while it lives.
struct TSoundRecorder
{
    TSoundRecorder()
        : previous(TGlobalCtrl::Instance().SetSoundPlayer(
              [this](TVxIconKind kind) { played.push_back(kind); }))
    {
    }
    ~TSoundRecorder() { TGlobalCtrl::Instance().SetSoundPlayer(std::move(previous)); }
    TGlobalCtrl::TSoundPlayer previous;
    std::vector<TVxIconKind> played;
};

// A form with a button near the top left of the work area.
struct TFormFixture
{
    TFormFixture()
    {
        form.setGeometry(QRect(Work().topLeft() + QPoint(100, 100), QSize(300, 120)));
        button = new QPushButton(QStringLiteral("Preview"), &form);
        button->setGeometry(20, 40, 100, 30);
        form.show();
    }
    QWidget form;
    QPushButton *button;
};

void SendToolTip(QWidget &widget)
{
    const QPoint local(10, 10);
    QHelpEvent help(QEvent::ToolTip, local, widget.mapToGlobal(local));
    QApplication::sendEvent(&widget, &help);
}

TEST(VxBalloonGlobalCtrl, KeepsTheListAndTheMainBalloon)
{
    TGlobalCtrl &controller = TGlobalCtrl::Instance();
    auto first = std::make_unique<TVxBalloonHint>();
    auto second = std::make_unique<TVxBalloonHint>();
    EXPECT_EQ(controller.Ctrls(),
              (std::vector<TVxBalloonHint *>{first.get(), second.get()}));
    EXPECT_EQ(controller.MainBalloon(), first.get());
    first->SetUseBalloonAsApplicationHint(true);
    first.reset();
    EXPECT_EQ(controller.MainBalloon(), second.get());
    EXPECT_TRUE(controller.UseBalloonAsApplicationHint());

    second.reset(); // the last one leaves: the mode ends
    EXPECT_TRUE(controller.Ctrls().empty());
    EXPECT_FALSE(controller.UseBalloonAsApplicationHint());
    // With none, the controller's own balloon, made once and never listed.
    TVxBalloonHint *own = controller.MainBalloon();
    EXPECT_EQ(own->parent(), &controller);
    EXPECT_EQ(controller.MainBalloon(), own);
    EXPECT_TRUE(controller.Ctrls().empty());
    TVxBalloonHint third;
    EXPECT_EQ(controller.MainBalloon(), &third);
}

TEST(VxBalloonGlobalCtrl, ShowsTheApplicationsToolTipsAsBalloonsWhileSwitchedOn)
{
    TFormFixture fixture;
    auto *child = new QWidget(fixture.button); // no tip of its own: its parent's is shown
    child->setGeometry(5, 5, 20, 20);
    fixture.button->setToolTip(QStringLiteral("Shows the first records"));
    TVxBalloonHint balloon;
    balloon.SetDefaultHeader(QStringLiteral("Preview"));
    balloon.SetUseBalloonAsApplicationHint(true);
    TGlobalCtrl &controller = TGlobalCtrl::Instance();

    for (QWidget *target : {static_cast<QWidget *>(fixture.button), child}) {
        SCOPED_TRACE(target == child ? "child" : "button");
        SendToolTip(*target);
        ASSERT_TRUE(controller.ApplicationHint());
        const TVxBalloonWindow &hint = *controller.ApplicationHint();
        ASSERT_TRUE(hint.isVisible());
        EXPECT_FALSE(QToolTip::isVisible());
        EXPECT_EQ(hint.accessibleName(), fixture.button->toolTip());
        // In the upper half of the work area the balloon goes up, its stem at the pointer; it
        // has the main balloon's header and icon.
        EXPECT_EQ(hint.Geometry().Position, bpRightUp);
        EXPECT_EQ(hint.StemPointPosition(), target->mapToGlobal(QPoint(10, 10)));
        EXPECT_FALSE(hint.Geometry().HeaderRect.isEmpty());
        EXPECT_FALSE(hint.Geometry().IconPos.isNull());
        QTest::mouseClick(fixture.button, Qt::LeftButton);
        EXPECT_FALSE(hint.isVisible());
    }

    balloon.SetUseBalloonAsApplicationHint(false);
    SendToolTip(*fixture.button);
    EXPECT_FALSE(controller.ApplicationHint()->isVisible());
    QToolTip::hideText();
}

TEST(VxBalloonGlobalCtrl, PlaysTheSoundOncePerShowOnlyWithTheOption)
{
    TFormFixture fixture;
    fixture.button->setToolTip(QStringLiteral("Shows the first records"));
    for (const bool withSound : {false, true}) {
        SCOPED_TRACE(withSound);
        TSoundRecorder sounds;
        TVxBalloonHint balloon;
        balloon.SetDefaultIcon(ikWarning);
        balloon.SetOptions(boUseDefaultIcon | (withSound ? boPlaySound : TVxBalloonOption(0)));
        balloon.SetApplicationHintOptions(withSound ? TVxApplicationHintOptions(ahPlaySound)
                                                    : TVxApplicationHintOptions());
        balloon.ActivateHint(fixture.button, QStringLiteral("Look"), QString(), 0);
        balloon.ActivateHint(fixture.button, QStringLiteral("Look"), QString(), 0);
        balloon.SetUseBalloonAsApplicationHint(true);
        SendToolTip(*fixture.button);
        balloon.SetUseBalloonAsApplicationHint(false);
        const std::vector<TVxIconKind> expected =
            withSound ? std::vector<TVxIconKind>{ikWarning, ikWarning, ikWarning}
                      : std::vector<TVxIconKind>{};
        EXPECT_EQ(sounds.played, expected);
    }
}

TEST(VxBalloonGlobalCtrl, StaysTopmostWhileItsFormHasTheFocus)
{
    TFormFixture fixture;
    QWidget other;
    other.setGeometry(QRect(Work().topLeft() + QPoint(500, 300), QSize(200, 100)));
    other.show();
    fixture.form.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QGuiApplication::focusWindow(), fixture.form.windowHandle());

    TVxBalloonHint balloon;
    balloon.ActivateHint(fixture.button, QStringLiteral("Look"), QString(), 0);
    TVxBalloonWindowEx &window = balloon.Window();
    const QRect placed = window.geometry();
    EXPECT_TRUE(window.Topmost());
    EXPECT_EQ(window.windowHandle()->transientParent(), fixture.form.windowHandle());

    other.activateWindow(); // the form loses the focus: just above it
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.Topmost());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), placed);
    EXPECT_EQ(window.windowHandle()->transientParent(), fixture.form.windowHandle());

    // The application becoming active orders the balloon by the focus again.
    window.SetTopmost(true);
    // The headless platform activates the tool windows it shows: give the focus back.
    other.activateWindow();
    QCoreApplication::processEvents();
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(window.Topmost());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(window.Topmost());

    fixture.form.activateWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.Topmost());
    EXPECT_TRUE(window.isVisible());
    balloon.CancelHint();
    EXPECT_FALSE(window.windowHandle()->transientParent());
}

TEST(VxBalloonGlobalCtrl, AChangedImageListRedrawsTheBalloon)
{
    TFormFixture fixture;
    auto images = std::make_unique<TVxImageList>();
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images->Add(red);
    TVxBalloonHint balloon;
    balloon.SetImages(images.get());
    balloon.SetDefaultIcon(ikCustom);
    balloon.SetDefaultImageIndex(0);
    balloon.SetOptions(boUseDefaultIcon | boUseDefaultImageIndex);
    balloon.ActivateHint(fixture.button, QStringLiteral("Look"), QString(), 0);
    TVxBalloonWindowEx &window = balloon.Window();
    QCoreApplication::processEvents();

    struct TPaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    window.installEventFilter(&counter);
    // Paints still due from showing the balloon come first; then the window is at rest.
    for (int round = 0; round < 20; ++round) {
        counter.paints = 0;
        QCoreApplication::processEvents();
        if (counter.paints == 0)
            break;
    }
    ASSERT_EQ(counter.paints, 0);
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    images->Replace(0, blue);
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    const QPoint icon = window.Geometry().IconPos + QPoint(8, 8);
    EXPECT_EQ(window.grab().toImage().pixelColor(icon), QColor(Qt::blue));

    images.reset(); // a freed list is no longer used
    EXPECT_EQ(balloon.Images(), nullptr);
    window.repaint();
}

} // namespace
} // namespace tolvane
