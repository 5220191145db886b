// The balloon's showing animation: its flags by style and place, the fade, the slide and the
// roll played on the manual clock, and a balloon without animation shown at once.
#include "ui/widgets/UVxBalloonHint.h"

#include "tests/support/UiTestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

const QString Instruction = QStringLiteral("Press Preview to see the first records of the file.");

// A form with a button the balloon points at from below (bpRightDown), the balloon animated
// with the style and time given.
struct TAnimatedBalloon
{
    TAnimatedBalloon()
    {
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        form.setGeometry(QRect(work.topLeft() + QPoint(100, 100), QSize(300, 120)));
        button = new QPushButton(QStringLiteral("Preview"), &form);
        button->setGeometry(20, 40, 100, 30);
        form.show();
        balloon.SetDefaultBalloonPosition(bpRightDown);
        balloon.SetOptions(boCustomAnimation);
    }
    TVxBalloonWindowEx &Show(TVxAnimationStyle style, unsigned time)
    {
        balloon.SetCustomAnimationStyle(style);
        balloon.SetCustomAnimationTime(time);
        balloon.ActivateHint(button, Instruction, QString(), 0);
        return balloon.Window();
    }
    // The window's mask once it is shown whole.
    QRegion WholeMask()
    {
        const QRegion mask = Show(atNone, 0).mask();
        balloon.CancelHint();
        return mask;
    }

    QWidget form;
    QPushButton *button;
    TVxBalloonHint balloon;
};

QImage Picture(QWidget &window)
{
    QImage image(window.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    window.render(&image);
    return image;
}

} // namespace

TEST(VxBalloonAnimation, EachStyleGivesItsFlags)
{
    const struct
    {
        TVxAnimationStyle style;
        unsigned flags;
    } cases[] = {
        {atNone, 0},
        // Pointing down, the balloon hangs below the stem: it grows downwards.
        {atSlide, AW_SLIDE | AW_VER_POSITIVE},
        {atRoll, AW_VER_POSITIVE},
        {atRollHorNeg, AW_HOR_NEGATIVE},
        {atRollHorPos, AW_HOR_POSITIVE},
        {atRollVerNeg, AW_VER_NEGATIVE},
        {atRollVerPos, AW_VER_POSITIVE},
        {atSlideHorNeg, AW_SLIDE | AW_HOR_NEGATIVE},
        {atSlideHorPos, AW_SLIDE | AW_HOR_POSITIVE},
        {atSlideVerNeg, AW_SLIDE | AW_VER_NEGATIVE},
        {atSlideVerPos, AW_SLIDE | AW_VER_POSITIVE},
        {atCenter, AW_CENTER},
        {atBlend, AW_BLEND},
    };
    TAnimatedBalloon fixture;
    for (const auto &c : cases) {
        EXPECT_EQ(fixture.Show(c.style, 100).AnimationFlags(), c.flags) << c.style;
        fixture.balloon.CancelHint();
    }
}

TEST(VxBalloonAnimation, WithoutAnimationTheBalloonShowsAtOnce)
{
    TAnimatedBalloon fixture;
    const QRegion whole = fixture.WholeMask();
    for (const auto &[style, time] : {std::pair{atNone, 100u}, std::pair{atBlend, 0u}}) {
        TVxBalloonWindowEx &window = fixture.Show(style, time);
        EXPECT_TRUE(window.isVisible()) << style;
        EXPECT_FALSE(window.Animating()) << style;
        EXPECT_EQ(window.windowOpacity(), 1.0) << style;
        EXPECT_EQ(window.mask(), whole) << style;
        fixture.balloon.CancelHint();
    }
}

TEST(VxBalloonAnimation, AFadeRunsOverTheAnimationTime)
{
    TAnimatedBalloon fixture;
    const QRegion whole = fixture.WholeMask();
    TVxBalloonWindowEx &window = fixture.Show(atBlend, 200);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.Animating());
    EXPECT_EQ(window.windowOpacity(), 0.0);
    TTimer::AdvanceManualClock(50);
    EXPECT_NEAR(window.windowOpacity(), 0.25, 0.01);
    TTimer::AdvanceManualClock(100);
    EXPECT_NEAR(window.windowOpacity(), 0.75, 0.01);
    TTimer::AdvanceManualClock(50);
    EXPECT_FALSE(window.Animating());
    EXPECT_EQ(window.windowOpacity(), 1.0);
    EXPECT_EQ(window.mask(), whole);

    // Hidden half-way, the next balloon starts from its own beginning.
    fixture.Show(atBlend, 200);
    TTimer::AdvanceManualClock(100);
    fixture.balloon.CancelHint();
    EXPECT_FALSE(window.Animating());
    EXPECT_EQ(window.windowOpacity(), 1.0);
    fixture.Show(atNone, 0);
    EXPECT_EQ(window.windowOpacity(), 1.0);
    EXPECT_EQ(window.mask(), whole);
}

// Half-way down, a roll has uncovered the top half of the balloon in place; a slide shows the
// bottom half of the balloon there, moving down with the edge.
TEST(VxBalloonAnimation, RollAndSlideUncoverTheBalloonFromTheirEdge)
{
    TAnimatedBalloon fixture;
    const QRegion whole = fixture.WholeMask();
    TVxBalloonWindowEx &window = fixture.Show(atNone, 0);
    const QImage final = Picture(window);
    const int width = window.width();
    const int height = window.height();
    const int half = qRound(height * 0.5);
    // Without a shaped window the whole rectangle is its shape.
    const QRegion shape = whole.isEmpty() ? QRegion(window.rect()) : whole;
    fixture.balloon.CancelHint();
    for (const TVxAnimationStyle style : {atRoll, atSlide}) {
        SCOPED_TRACE(style);
        fixture.Show(style, 100);
        ASSERT_TRUE(window.Animating());
        TTimer::AdvanceManualClock(50);
        const int from = style == atSlide ? height - half : 0;
        EXPECT_EQ(window.mask(), shape.translated(0, -from) & QRect(0, 0, width, half));
        const QImage frame = Picture(window);
        EXPECT_EQ(frame.copy(0, 0, width, half), final.copy(0, from, width, half));
        TTimer::AdvanceManualClock(50);
        EXPECT_FALSE(window.Animating());
        EXPECT_EQ(window.mask(), whole);
        EXPECT_EQ(Picture(window), final);
        fixture.balloon.CancelHint();
    }

    // Growing from the middle: half the width and height, centred.
    fixture.Show(atCenter, 100);
    TTimer::AdvanceManualClock(50);
    QRect middle(0, 0, qRound(width * 0.5), half);
    middle.moveCenter(window.rect().center());
    EXPECT_EQ(window.mask(), shape & middle);
}

} // namespace tolvane
