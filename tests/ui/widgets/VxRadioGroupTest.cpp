/*
 * Checks a group of radio buttons from its cell arithmetic up to its pixels. The layout tests call
 * the free functions with plain numbers and need no widget. The behaviour tests send mouse, key
 * and hint events to a real group, then compare its index, its buttons and its click count. The
 * painting tests render the group without its buttons and look for the frame line by comparing
 * pixels with the background. Positions that depend on the font are worked out from the font
 * metrics, not fixed.
 */
#include "ui/widgets/UVxRadioGroup.h"

#include "tests/support/UiTestSupport.h"

#include "WidgetTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tolvane;
using test::Paint;

namespace {

// The logon form's protocol choice.
struct TProtocolGroup
{
    TProtocolGroup()
    {
        Group.SetCaption(QStringLiteral("Protocol"));
        Group.SetColumns(2);
        Group.SetItems({QStringLiteral("TCPIP"), QStringLiteral("Standard")});
        Group.SetItemIndex(0);
        Group.SetCaptionVisible(false);
        Group.SetEdgeBorders(0);
        // The size hint is taken after the items, columns and borders are set, so that it reflects
        // them.
        Group.resize(Group.sizeHint());
        Group.show();
    }
    TVxRadioGroup Group;
};

} // namespace

TEST(VxRadioGroupLayout, ItemsFillColumnsTopToBottom)
{
    struct Case
    {
        int Count, Columns, Index;
        QRect Cell;
    };
    // Five items in two columns make three rows, so a cell is 100 x 30. Item 3 is then column 3 /
    // 3 = 1, row 3 % 3 = 0, with its corner at (100, 0).
    const QRect area(0, 0, 200, 90);
    const Case cases[] = {
        {2, 2, 0, QRect(0, 0, 100, 90)},  {2, 2, 1, QRect(100, 0, 100, 90)},
        {5, 2, 2, QRect(0, 60, 100, 30)}, {5, 2, 3, QRect(100, 0, 100, 30)},
        {5, 2, 4, QRect(100, 30, 100, 30)}, {3, 1, 2, QRect(0, 60, 200, 30)},
        {3, 0, 1, QRect(0, 30, 200, 30)}, // no columns count as one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Count << " items, " << c.Columns << " columns");
        EXPECT_EQ(RadioItemCell(c.Index, c.Count, c.Columns, area), c.Cell);
    }
    // Rows round up: 5 / 2 gives 3. No items give 0 rows, so code that divides a height by the
    // rows must handle that case first.
    EXPECT_EQ(RadioRows(5, 2), 3);
    EXPECT_EQ(RadioRows(0, 2), 0);
}

TEST(VxRadioGroupLayout, TheItemUnderTheMouseAndItsCell)
{
    struct Case
    {
        int Count, Columns;
        QPoint Point;
        int Index;
        QRect Cell;
    };
    // The point (110, 5) lies in column 110 / 100 = 1 and row 5 / 30 = 0, which is item 1 * 3 + 0
    // = 3. At (150, 70) the same sum gives 5, one past the last item. A miss reports index -1
    // together with the whole control as its cell.
    const QSize size(200, 90);
    const Case cases[] = {
        {5, 2, QPoint(110, 5), 3, QRect(100, 0, 100, 30)}, // second column, first row
        {5, 2, QPoint(150, 70), -1, QRect(0, 0, 200, 90)}, // the empty sixth cell
        {0, 2, QPoint(10, 10), -1, QRect(0, 0, 200, 90)},  // no items: the whole control
        {2, 2, QPoint(99, 89), 0, QRect(0, 0, 100, 90)},
        {2, 2, QPoint(-1, 5), -1, QRect(0, 0, 200, 90)},
        {100, 1, QPoint(5, 5), -1, QRect(0, 0, 200, 90)}, // rows thinner than a pixel
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Count << " items at " << c.Point.x() << ','
                                        << c.Point.y());
        const TVxRadioHit hit = RadioItemAt(c.Count, c.Columns, size, c.Point);
        EXPECT_EQ(hit.Index, c.Index);
        EXPECT_EQ(hit.Cell, c.Cell);
    }
}

TEST(VxRadioGroup, ClicksAndKeysChangeTheSelectionAndSignal)
{
    TProtocolGroup form;
    TVxRadioGroup &group = form.Group;
    QSignalSpy clicks(&group, &TVxRadioGroup::OnClick);
    // The first click must be a real change, so item 0 has to be the checked one here.
    ASSERT_TRUE(group.Button(0)->isChecked());

    QTest::mouseClick(group.Button(1), Qt::LeftButton);
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_FALSE(group.Button(0)->isChecked());
    EXPECT_EQ(clicks.count(), 1);
    // A click on the selected item keeps it selected and is no change.
    QTest::mouseClick(group.Button(1), Qt::LeftButton);
    EXPECT_TRUE(group.Button(1)->isChecked());
    EXPECT_EQ(clicks.count(), 1);

    // Arrow keys go round the items.
    QTest::keyClick(group.Button(1), Qt::Key_Right);
    // Right from the last item wraps to the first; Up from there wraps back to the last.
    EXPECT_EQ(group.ItemIndex(), 0);
    QTest::keyClick(group.Button(0), Qt::Key_Up);
    EXPECT_EQ(group.ItemIndex(), 1);
    QTest::keyClick(group.Button(1), Qt::Key_Down);
    EXPECT_EQ(group.ItemIndex(), 0);
    // One mouse click and three arrow keys changed the selection, and each signalled once.
    EXPECT_EQ(clicks.count(), 4);

    // Setting the index shows it without a click.
    group.SetItemIndex(1);
    EXPECT_TRUE(group.Button(1)->isChecked());
    EXPECT_FALSE(group.Button(0)->isChecked());
    // Only 0 and 1 exist, so 7 leaves nothing selected instead of keeping the old item or taking
    // the nearest.
    group.SetItemIndex(7);
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_EQ(clicks.count(), 4);
}

TEST(VxRadioGroup, AClickAnywhereInAnItemsCellChoosesIt)
{
    TProtocolGroup form;
    TVxRadioGroup &group = form.Group;
    group.resize(400, group.height()); // cells far wider than "TCPIP" and its mark
    // Item 0 is selected at the start, so going 1 and then 0 makes each click change the index.
    for (const int index : {1, 0}) {
        QRadioButton *button = group.Button(index);
        const QPoint pastTheText(button->width() - 3, button->height() / 2);
        // If the point still lay on the text or the mark, the click would prove nothing about the
        // rest of the cell.
        ASSERT_GT(pastTheText.x(), button->sizeHint().width());
        QTest::mouseClick(button, Qt::LeftButton, {}, pastTheText);
        EXPECT_EQ(group.ItemIndex(), index);
    }
}

TEST(VxRadioGroup, ReadOnlyKeepsTheSelection)
{
    TProtocolGroup form;
    TVxRadioGroup &group = form.Group;
    group.SetReadOnly(true);
    QSignalSpy clicks(&group, &TVxRadioGroup::OnClick);
    QTest::mouseClick(group.Button(1), Qt::LeftButton);
    QTest::keyClick(group.Button(0), Qt::Key_Right);
    // A radio button checks itself when clicked, so the marks are compared as well as the index:
    // the two could drift apart.
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_TRUE(group.Button(0)->isChecked());
    EXPECT_FALSE(group.Button(1)->isChecked());
    EXPECT_EQ(clicks.count(), 0);
}

TEST(VxRadioGroup, EachItemAsksForItsOwnHint)
{
    TVxRadioGroup group;
    group.SetColumns(2);
    group.SetItems({"a", "b", "c", "d", "e"});
    group.SetEdgeBorders(0);
    group.SetCaptionVisible(false);
    // With five items in two columns this size gives cells of 100 x 30, so (110, 5) below is item
    // 3 and (150, 70) is the empty sixth cell.
    group.resize(200, 90);
    group.setToolTip(QStringLiteral("Choose one"));
    std::vector<int> asked;
    QObject::connect(&group, &TVxRadioGroup::OnItemHint, [&](int index, QString &hint) {
        asked.push_back(index);
        hint = QStringLiteral("Item %1").arg(index);
    });
    TVxHintInfo info;
    // Hint positions are in screen coordinates, not the group's own.
    info.HintPos = group.mapToGlobal(QPoint(110, 5));
    TVxHintShowEvent ask(info);
    EXPECT_FALSE(QCoreApplication::sendEvent(&group, &ask));
    EXPECT_EQ(asked, std::vector<int>{3});
    // The event works on the info it was built from, so the handler's text is read back there.
    EXPECT_EQ(info.HintStr, QStringLiteral("Item 3"));

    TVxHintInfo outside;
    outside.HintPos = group.mapToGlobal(QPoint(150, 70));
    TVxHintShowEvent again(outside);
    QCoreApplication::sendEvent(&group, &again);
    // Over no item the group's own tool tip serves as the hint, and the handler is not asked
    // again.
    EXPECT_EQ(outside.HintStr, QStringLiteral("Choose one"));
    EXPECT_EQ(asked.size(), 1u);
}

TEST(VxRadioGroup, WithoutEdgesAndCaptionOnlyTheButtonsShow)
{
    TProtocolGroup form;
    TVxRadioGroup &group = form.Group;
    const QImage shot = Paint(group, 1);
    // Each button fills its half; nothing is drawn in a stripe between them but the buttons.
    EXPECT_EQ(group.Button(0)->geometry().left(), 0);
    EXPECT_EQ(group.Button(1)->geometry().left(), group.width() / 2);
    QImage alone(group.size(), QImage::Format_RGB32);
    alone.fill(Qt::magenta);
    { // the group's own painting, without its buttons
        QPainter painter(&alone);
        // Passing only this flag leaves out DrawChildren, which render() would otherwise include.
        group.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    }
    // Every pixel is compared with the corner one, so a plain fill of whatever colour counts as
    // nothing drawn.
    int drawn = 0;
    for (int y = 0; y < alone.height(); ++y)
        for (int x = 0; x < alone.width(); ++x)
            drawn += alone.pixel(x, y) != alone.pixel(0, 0);
    EXPECT_EQ(drawn, 0);
    EXPECT_FALSE(shot.isNull());
}

TEST(VxRadioGroup, ClassicTopEdgeDrawsOnlyTheTopLine)
{
    // setStyle() does not take ownership. Declared before the group, the style is destroyed after
    // it.
    std::unique_ptr<QStyle> classic(QStyleFactory::create(QStringLiteral("Windows")));
    TVxRadioGroup group;
    group.setStyle(classic.get());
    group.SetCaptionVisible(false);
    group.SetEdgeBorders(EdgeBorderBit(ebTop));
    group.resize(120, 60);
    QImage image(group.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        QPainter painter(&image);
        group.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    }
    // The line sits at half the caption's text height although the caption is hidden. A font 16
    // pixels high puts the shadow at row 7 and the highlight at row 8.
    const int top = group.fontMetrics().height() / 2 - 1;
    // This point is well inside the frame, so it gives the plain face colour that the left, right
    // and bottom edges must match.
    const QRgb face = image.pixel(60, 40);
    // The etched line: sunken outer ring, raised inner ring.
    EXPECT_EQ(image.pixel(60, top), ToQColor(clBtnShadow, group.palette()).rgb());
    EXPECT_EQ(image.pixel(60, top + 1), ToQColor(clBtnHighlight, group.palette()).rgb());
    for (const QPoint point : {QPoint(0, 40), QPoint(119, 40), QPoint(60, 59)})
        EXPECT_EQ(image.pixel(point), face) << point.x() << ',' << point.y();
}

// The group's own painting (its frame and caption), without its buttons, on magenta.
QImage FrameOnly(TVxRadioGroup &group)
{
    QImage image(group.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    group.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

TEST(VxRadioGroup, StyledFrameLineRunsThroughTheMiddleOfTheCaption)
{
    for (const bool topEdge : {true, false}) {
        SCOPED_TRACE(topEdge);
        TVxRadioGroup group;
        group.SetCaption(QStringLiteral("Format"));
        group.SetItems({QStringLiteral("XML"), QStringLiteral("CSV")});
        // The mask clears the top bit alone; the other three edges stay on.
        group.SetEdgeBorders(topEdge ? AllEdgeBorders : AllEdgeBorders & ~EdgeBorderBit(ebTop));
        group.resize(200, 90);
        const QImage frame = FrameOnly(group);
        const int middle = group.fontMetrics().height() / 2;
        const int x = 150; // clear of the caption and of the rounded corners
        // Row 0 lies above the frame line, which starts half a text height down.
        const QRgb background = frame.pixel(x, 0);
        if (!topEdge) { // cut off with the three rows below it
            for (int y = 0; y < middle + 3; ++y)
                EXPECT_EQ(frame.pixel(x, y), background) << y;
            continue;
        }
        // Scans downwards and stops at the first row that differs from the background; -1 means
        // none was found.
        int line = -1;
        for (int y = 0; y < frame.height() && line < 0; ++y)
            if (frame.pixel(x, y) != background)
                line = y;
        // The caption check below takes its line colour from this row, so it makes sense only if
        // the line is really there.
        ASSERT_EQ(line, middle);
        // The caption's background covers the line where the caption stands.
        const int captionRight = 8 + group.fontMetrics().horizontalAdvance(group.title());
        for (int captionX = 8; captionX < captionRight; ++captionX)
            EXPECT_NE(frame.pixel(captionX, middle), frame.pixel(x, middle)) << captionX;
    }
}

TEST(VxRadioGroup, StyledFrameStaysAboveTheFirstButton)
{
    // A hidden caption and an empty one are separate cases, since either could lose the room that
    // keeps the buttons below the line.
    const struct { const char *caption; bool visible; } cases[] = {
        {"Format", true}, {"Format", false}, {"", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.caption << "\" " << c.visible);
        TVxRadioGroup group;
        group.SetCaption(QString::fromLatin1(c.caption));
        group.SetItems({QStringLiteral("XML"), QStringLiteral("CSV")});
        group.SetCaptionVisible(c.visible);
        // At its hinted size the group has no spare height that could hide an overlap.
        group.resize(group.sizeHint());
        const QImage frame = FrameOnly(group);
        // The frame's top line: the first row, near the right edge (clear of the caption), that
        // differs from the background above it.
        const int x = group.width() - 5;
        const QRgb background = frame.pixel(x, 0);
        int line = -1;
        for (int y = 0; y < frame.height() && line < 0; ++y)
            if (frame.pixel(x, y) != background)
                line = y;
        // With no line found, -1 would let the next check pass for a button at the very top.
        ASSERT_GE(line, 0);
        EXPECT_GT(group.Button(0)->geometry().top(), line);
    }
}

TEST(VxRadioGroup, FocusingTheGroupShowsTheFocusMarkOnItsItem)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *before = new QLineEdit(&form); // takes the focus when the window shows
    auto *group = new TVxRadioGroup(&form);
    group->SetCaption(QStringLiteral("Format"));
    group->SetItems({QStringLiteral("XML"), QStringLiteral("CSV")});
    group->SetItemIndex(1);
    layout->addWidget(before);
    layout->addWidget(group);
    form.show();
    form.activateWindow();
    // activateWindow() only asks the window system, while focus needs an active window, so the
    // application is told directly.
    QApplication::setActiveWindow(&form);
    QRadioButton *item = group->Button(1);
    before->setFocus(Qt::OtherFocusReason);
    // Taken while the edit has the focus, as the picture without the mark.
    const QImage unfocused = item->grab().toImage();
    group->setFocus(Qt::OtherFocusReason); // from code: no tab has been pressed in the window
    EXPECT_TRUE(item->hasFocus());
    // QWidget::hasFocus() follows the focus proxy, so the group and its item can both report the
    // focus.
    EXPECT_TRUE(group->hasFocus());
    EXPECT_NE(item->grab().toImage(), unfocused);
}

TEST(VxRadioGroup, SmokeAtScaleOneAndTwo)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *group = new TVxRadioGroup(&form);
    group->SetCaption(QStringLiteral("Protocol"));
    group->SetColumns(2);
    group->SetItems({QStringLiteral("TCPIP"), QStringLiteral("Standard")});
    group->SetItemIndex(0);
    group->SetCaptionVisible(false);
    group->SetEdgeBorders(0);
    auto *framed = new TVxRadioGroup(&form);
    framed->SetCaption(QStringLiteral("Framed"));
    framed->SetColumns(2);
    framed->SetItems({"One", "Two", "Three"});
    framed->SetItemIndex(2);
    layout->addWidget(group);
    layout->addWidget(framed);
    form.adjustSize();
    form.show();
    // The tab enters each group at its selected item; each radio carries its item as its name.
    EXPECT_EQ(group->Button(0)->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(group->Button(1)->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(framed->Button(2)->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(group->Button(1)->text(), QStringLiteral("Standard"));
    // Without an accessible name of its own the group is known by its title, which must be kept
    // even though the caption is not shown.
    EXPECT_EQ(group->accessibleName().isEmpty() ? group->title() : group->accessibleName(),
              QStringLiteral("Protocol"));
    for (TVxRadioGroup *shown : {group, framed})
        for (int i = 0; i < shown->Items().size(); ++i) {
            const QRadioButton *button = shown->Button(i);
            // A button narrower than its hint would cut its text.
            EXPECT_GE(button->width(), button->sizeHint().width()) << i;
            EXPECT_TRUE(shown->rect().contains(button->geometry())) << i;
        }
    for (const qreal ratio : {1.0, 2.0}) {
        // Saving an image does not create missing folders; mkpath() also succeeds when the folder
        // is already there.
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        EXPECT_TRUE(Paint(form, ratio).save(
            QStringLiteral(TOLVANE_ARTIFACT_DIR "/vx-radio-group-x%1.png").arg(int(ratio))));
    }
}
