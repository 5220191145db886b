// The balloon's layout and its placement on the work area.
#include "ui/widgets/data/UVxBalloonGeometry.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// The open-folder page's balloon: a one-line message and the close button, nothing else.
TVxBalloonContent DefaultContent()
{
    TVxBalloonContent content;
    content.Message = QSize(100, 15);
    content.CloseButton = QSize(16, 16);
    content.ShowCloseBtn = true;
    return content;
}

TEST(VxBalloonGeometry, DefaultLayoutBeforeAndAfterPlacing)
{
    const struct
    {
        TVxBalloonPlatform platform;
        // In the first case the width of 142 is 12 before the message, 100 for it and 30 after it,
        // which takes in the button's 16 and its margin of 6.
        QSize body;
    } cases[] = {{{false, false, false}, {142, 35}}, {{true, true, true}, {141, 34}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.platform.Vista);
        TVxBalloonGeometry geometry;
        geometry.Position = bpRightDown;
        const QRect rect = geometry.Layout(DefaultContent(), c.platform);
        EXPECT_EQ(geometry.MsgRect.topLeft(), QPoint(12, 9));
        EXPECT_EQ(geometry.RoundRect, QRect(QPoint(0, 0), c.body));
        // Before placing, the stem lies below the body even for a downward balloon. It overlaps
        // the body by one row, so a height of 35 becomes 34 + 12 = 46 in total.
        EXPECT_EQ(geometry.StemRect, QRect(16, c.body.height() - 1, 12, 12));
        // The left edge of -16 cancels the tip's offset of 16, so moving the rectangle by the
        // anchor puts the tip's column on the anchor.
        EXPECT_EQ(rect, QRect(-16, 0, c.body.width(), c.body.height() + 11));
        const QRect close = geometry.CloseBtnRect;
        EXPECT_EQ(close, QRect(c.body.width() - 16 - 6, 6, 16, 16));

        // A placed downward balloon has its stem on top, so the body moves down by 11 and the
        // message from 9 to 20; the button moves by 12, from 6 to 18.
        geometry.FitToWorkArea(rect.translated(100, 100), QRect(0, 0, 800, 600));
        EXPECT_EQ(geometry.RoundRect.topLeft(), QPoint(0, 11));
        EXPECT_EQ(geometry.MsgRect.topLeft(), QPoint(12, 20));
        EXPECT_EQ(geometry.CloseBtnRect, close.translated(0, 12));
        EXPECT_EQ(geometry.StemRect.topLeft(), QPoint(16, 0));
        EXPECT_EQ(geometry.StemTriangle().at(0), QPoint(16, 0)); // the tip
    }
}

TEST(VxBalloonGeometry, FlipsAtTheWorkAreaEdgesWithTheStemAtTheAnchor)
{
    const int switchHeight = 20;
    const struct
    {
        TVxBalloonPosition wanted;
        QPoint anchor;
        // At y 590 a balloon at least 45 high would end past 600, so down turns to up; at x 780
        // its width would pass 800, so right turns to left.
        TVxBalloonPosition placed;
    } cases[] = {
        {bpRightDown, {100, 100}, bpRightDown}, {bpRightDown, {100, 590}, bpRightUp},
        {bpRightDown, {780, 100}, bpLeftDown},  {bpRightDown, {780, 590}, bpLeftUp},
        {bpLeftDown, {5, 100}, bpRightDown},    {bpRightUp, {100, 10}, bpRightDown},
        {bpLeftUp, {5, 10}, bpRightDown},       {bpAuto, {100, 100}, bpRightUp},
        {bpAuto, {700, 500}, bpLeftDown},       {bpAuto, {300, 450}, bpLeftDown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.anchor.x());
        SCOPED_TRACE(c.anchor.y());
        TVxBalloonGeometry geometry;
        geometry.Position = c.wanted;
        geometry.SwitchHeight = switchHeight;
        const QRect laid = geometry.Layout(DefaultContent(), {});
        const QRect placed = geometry.FitToWorkArea(laid.translated(c.anchor), QRect(0, 0, 800, 600));
        EXPECT_EQ(geometry.Position, c.placed);
        // For the anchor (100, 590) the balloon goes up, and its stem point is (100, 590 - 20) =
        // (100, 570).
        const bool up = c.placed == bpLeftUp || c.placed == bpRightUp;
        // An upward balloon sits above the control, its stem pointing at the control's top.
        EXPECT_EQ(geometry.StemPoint(placed), c.anchor - QPoint(0, up ? switchHeight : 0));
        // The stem's tip in the window is the stem point.
        EXPECT_EQ(geometry.StemTriangle().at(0) + placed.topLeft(), geometry.StemPoint(placed));
    }
}

TEST(VxBalloonGeometry, MultiLineMessages)
{
    const struct
    {
        const char16_t *text;
        // One closing line break does not count, and a carriage return with its line feed is a
        // single break. A text that ends in two line feeds still has one left, so it is
        // multi-line.
        bool multiLine;
    } cases[] = {{u"one line", false}, {u"one line\n", false}, {u"a\r\n", false},
                 {u"a\nb", true},      {u"a\r\nb", true},      {u"a\u2028b", true},
                 {u"", false},         {u"a\n\n", true}};
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(IsMultiLineMessage(text), c.multiLine);
    }
}

TEST(VxBalloonGeometry, KeepsInsideTheScreen)
{
    const QRect screen(0, 0, 800, 600);
    const struct
    {
        // The rectangle is shifted, not resized: a left edge of 750 becomes 800 - 100 = 700. One
        // wider than the screen keeps its right edge inside, at 800 - 900 = -100, and overhangs on
        // the left.
        QRect rect, kept;
    } cases[] = {{{-10, 5, 100, 50}, {0, 5, 100, 50}},
                 {{750, 580, 100, 50}, {700, 550, 100, 50}},
                 {{10, -5, 100, 50}, {10, 0, 100, 50}},
                 {{10, 10, 900, 50}, {-100, 10, 900, 50}}};
    for (const auto &c : cases)
        EXPECT_EQ(KeepInsideRect(c.rect, screen), c.kept);
}

} // namespace
} // namespace tolvane
