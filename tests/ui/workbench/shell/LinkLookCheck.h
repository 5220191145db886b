#pragma once
// The checks of smoothed labels shown as links on a form: blue underlined text under a hand
// cursor on the form's own ground; a link label also takes its hot box of the button face colour
// while the mouse is over it, a plain label keeps its look.
#include "ui/base/UTimer.h"
#include "ui/widgets/SmAACtrls.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>

#include <gtest/gtest.h>

namespace tolvane::test {

// Blue print, also where a smoothed edge mixes it with the ground.
inline bool IsLinkBlue(const QColor &c)
{
    return c.blue() - std::max(c.red(), c.green()) > 60;
}

// The picture shows blue text with a blue line under it as wide as nearly all of it, and the
// ground everywhere else (no box of another colour around the text).
inline void ExpectBlueUnderlinedOnGround(const QImage &image, const QColor &ground)
{
    int blue = 0;
    int onGround = 0;
    int widestBlueRow = 0;
    for (int y = 0; y < image.height(); ++y) {
        int row = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            row += IsLinkBlue(c);
            onGround += c.rgb() == ground.rgb();
        }
        blue += row;
        widestBlueRow = std::max(widestBlueRow, row);
    }
    EXPECT_GT(blue, 20);
    EXPECT_GE(widestBlueRow, image.width() * 8 / 10); // the underline
    EXPECT_GE(onGround, image.width() * image.height() / 2);
}

inline void ExpectBlueUnderlinedUnderAHand(TSmAALabel &label, const QColor &ground)
{
    ASSERT_TRUE(label.isVisible());
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    SCOPED_TRACE("normal");
    ExpectBlueUnderlinedOnGround(label.grab().toImage(), ground);
}

// The mouse enters the label and stays until any fade has run its course.
inline void HoverOver(TSmAALabel &label)
{
    const QPointF inside(2, 2);
    QEnterEvent enter(inside, label.mapToGlobal(inside), label.mapToGlobal(inside));
    QApplication::sendEvent(&label, &enter);
    TTimer::AdvanceManualClock(55 * 12); // a whole fade
}

inline void ExpectLinkLook(TSmAALinkLabel &link, const QColor &ground)
{
    SCOPED_TRACE(link.objectName().toStdString());
    ExpectBlueUnderlinedUnderAHand(link, ground);
    HoverOver(link);
    EXPECT_EQ(link.HotLevel(), 255);
    {
        SCOPED_TRACE("hot"); // on the hot link's own box, of the button face colour
        ExpectBlueUnderlinedOnGround(link.grab().toImage(), link.palette().color(QPalette::Button));
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    TTimer::AdvanceManualClock(55 * 12);
}

} // namespace tolvane::test
