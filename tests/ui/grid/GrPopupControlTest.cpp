/*
 * Checks the roll marker's window shape and the popup list that drops from an edit: placement,
 * scrolling, choosing, closing and row painting. The list tests share one fixture, which hands the
 * list a pointer to its items and gathers chosen values and close calls through callbacks. Each
 * test fills the items before Popup, then drives the list with synthetic mouse events or direct
 * calls. The painting test reads pixels back from a grabbed image instead.
 */
#include "ui/grid/GrPopupControl.h"

#include "ui/grid/GrFlyoutControl.h"

#include "QStringPrinter.h"
#include "UiTestSupport.h"

#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;

TEST(RollShadow, IsShapedAsTwoArrowHeadsAndADot)
{
    QWidget owner;
    TRollShadow shadow(&owner);
    shadow.ShowAt(QPoint(100, 200));
    // The point passed to ShowAt lands on pixel (7, 11) of the window, the dot between the arrow
    // heads: 100 - 7 = 93 and 200 - 11 = 189.
    EXPECT_EQ(shadow.geometry(), QRect(93, 189, 32, 32));
    const QRegion shape = shadow.mask();
    for (const QPoint inside : {QPoint(7, 2), QPoint(7, 6), QPoint(6, 17), QPoint(7, 11)})
        EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();
    for (const QPoint outside : {QPoint(0, 0), QPoint(13, 11), QPoint(20, 20), QPoint(1, 20)})
        EXPECT_FALSE(shape.contains(outside)) << outside.x() << "," << outside.y();
}

namespace {

TStringList Numbered(int count)
{
    TStringList items;
    for (int i = 0; i < count; ++i)
        items.Add(QStringLiteral("Item %1").arg(i));
    return items;
}

// A list under an edit, eight rows of 16 pixels high inside its frame.
struct TListFixture
{
    TListFixture()
    {
        edit.setGeometry(100, 100, 120, 20);
        edit.show();
        // The list reads the items through this pointer, so a test can assign new items later
        // without another SetItems. Both edit and items are declared before list and therefore
        // outlive it.
        list.SetItems(&items);
        list.resize(120, 8 * 16 + 4);
        list.SetOnValue([this](const QString &value) { chosen.append(value); });
        list.SetOnClose([this] { ++closes; });
    }
    QWidget edit;
    TStringList items;
    TGrPopupList list{&edit};
    QStringList chosen;
    int closes = 0;
};

} // namespace

TEST(PopupList, ShowsItsBarOnlyWhenMoreItemsThanRowsWanted)
{
    // Max is the items minus the eight rows: 20 - 8 = 12, while 3 - 8 = -5 must come out as 0.
    const struct { int items; bool bar; int max; } cases[] = {{3, false, -5}, {20, true, 12}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.items);
        TListFixture fixture;
        fixture.items = Numbered(c.items);
        fixture.list.Popup(100, 120);
        EXPECT_EQ(fixture.list.VisibleCount(), 8);
        EXPECT_EQ(fixture.list.VertBar().Visible(), c.bar);
        EXPECT_EQ(fixture.list.VertBar().Max(), std::max(c.max, 0));
        if (c.bar) {
            const int track = fixture.list.VertBar().TrackLength();
            // The page size of this bar is a thumb length in pixels: 8 visible rows of 20 items
            // take 0.4 of the track.
            EXPECT_EQ(fixture.list.VertBar().PageSize(), std::lround(track * 0.4));
            EXPECT_EQ(fixture.list.InnerWidth(), 120 - 4 - fixture.list.VertBar().ButtonSize());
        }
        fixture.list.Hide();
    }
}

TEST(PopupList, OpensAboveTheEditWhenThereIsNoRoomBelow)
{
    TListFixture fixture;
    fixture.items = Numbered(5);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Also when the edit ends less than its own height above the bottom.
    for (const int y : {work.bottom() - 30, work.bottom() - 5}) {
        fixture.list.Popup(work.left() + 10, y);
        // The y passed to Popup is the lower edge of the edit, so opening upwards must also clear
        // the edit's 20 pixels.
        EXPECT_EQ(fixture.list.geometry().top(), y - fixture.list.height() - 20) << y;
        fixture.list.Hide();
    }
    fixture.list.Popup(work.right() - 20, work.top() + 40); // past the right edge
    EXPECT_EQ(fixture.list.geometry().left(), work.left() + work.width() - 120);
    EXPECT_EQ(fixture.list.geometry().top(), work.top() + 40);
    EXPECT_FALSE(fixture.list.Closed());
    fixture.list.Hide();
    EXPECT_TRUE(fixture.list.Closed());
}

TEST(PopupList, TheOpeningReleaseIsIgnoredThenAClickChoosesOrCloses)
{
    TListFixture fixture;
    fixture.items = Numbered(20);
    fixture.list.Popup(100, 120);
    QWidget *viewport = fixture.list.viewport();
    const QPoint row2(20, 2 + 2 * 16 + 5);
    // This release has no press before it, like the end of the click that opened the list. It
    // chooses nothing and only arms the list for the next one.
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, row2);
    EXPECT_TRUE(fixture.chosen.isEmpty());
    EXPECT_TRUE(fixture.list.Armed());

    QTest::mouseMove(viewport, row2);
    EXPECT_EQ(fixture.list.HotIndex(), 2);
    // With eight rows, item 12 is the last one shown when the top item is 12 - 8 + 1 = 5.
    fixture.list.SelectIndex(12); // below the visible rows: becomes the last one
    EXPECT_EQ(fixture.list.VertBar().Position(), 5);
    fixture.list.SelectIndex(3); // above them: becomes the first one
    EXPECT_EQ(fixture.list.VertBar().Position(), 3);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, row2);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, row2);
    // The list is scrolled to 3, so the row under the mouse, row 2, holds item 3 + 2 = 5.
    EXPECT_EQ(fixture.chosen, QStringList({"Item 5"}));
    EXPECT_EQ(fixture.list.SelectedIndex(), 5);

    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    EXPECT_TRUE(fixture.list.Closed());
    EXPECT_EQ(fixture.closes, 1);
}

TEST(PopupList, LosingTheApplicationClosesTheList)
{
    TListFixture fixture;
    fixture.items = Numbered(4);
    fixture.list.Popup(100, 120);
    // Emitting the signal directly stands in for a real switch to another application, which a
    // test can't rely on.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(fixture.list.Closed());
    EXPECT_EQ(fixture.closes, 1);
}

namespace {

// The left edge of the first dark pixel right of the pictures in a row band of the image.
int TextLeft(const QImage &image, int top, int bottom)
{
    // The scan must begin past the picture: pure red has a qGray of 87, below the limit of 100,
    // and would pass for text.
    for (int x = 4 + 10; x < image.width() - 20; ++x) { // pictures start at 4
        for (int y = top; y < bottom; ++y) {
            if (qGray(image.pixel(x, y)) < 100)
                return x;
        }
    }
    return -1;
}

} // namespace

TEST(PopupList, IndentsByNameAndByTheImageWidth)
{
    TListFixture fixture;
    // The number before the equals sign is the indent level. Level 2 with pictures 10 pixels wide
    // moves the text by 2 * 10 = 20.
    fixture.items.SetCommaText(QStringLiteral("0=Text,2=Text,0=Text"));
    QPixmap picture(10, 10);
    picture.fill(Qt::red);
    const QList<QPixmap> images{picture, picture};
    fixture.list.SetImages(&images);
    fixture.list.SetDisplayMode(dmIndentList);
    fixture.list.SetShowImages(true);
    fixture.list.Popup(100, 120);
    const QImage image = fixture.list.grab().toImage();
    test::SaveArtifact(fixture.list, QStringLiteral("popup-list"));
    // Row n starts at 2 + 16 * n; the band leaves out a few pixels at its top and bottom so that
    // row edges are not read as text.
    const int row0 = TextLeft(image, 2 + 3, 2 + 14);
    const int row1 = TextLeft(image, 18 + 3, 18 + 14);
    const int row2 = TextLeft(image, 34 + 3, 34 + 14);
    EXPECT_GE(row0, 2 + 10 + 5); // after the picture and its gap
    EXPECT_EQ(row1, row0 + 20);
    EXPECT_EQ(row2, row0); // no picture for index 2, the text still indented
    EXPECT_EQ(image.pixelColor(4, 2 + 8), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(4, 34 + 8), QColor(Qt::red));
    fixture.list.Hide();
}
