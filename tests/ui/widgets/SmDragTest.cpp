#include "ui/widgets/SmAACtrls.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A form with a label near its top left and a line edit to drop on further down.
struct DragFixture : testing::Test
{
    DragFixture()
    {
        form.resize(300, 200);
        label = new TSmAALinkLabel(&form);
        label->SetCaption(QStringLiteral("Drag me"));
        label->setGeometry(10, 10, 80, 20);
        label->setCursor(Qt::PointingHandCursor);
        target = new QLineEdit(&form);
        target->setGeometry(20, 120, 150, 30);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Presses the label at (5, 5), moves by `by` in two steps and releases; the drag cursor
    // seen while the mouse was moving is kept.
    void DragBy(QPoint by)
    {
        const QPoint start(5, 5);
        QTest::mousePress(label, Qt::LeftButton, {}, start);
        QTest::mouseMove(label, start + by / 2);
        cursorWhileDragging = label->cursor().shape();
        draggingSeen = label->Dragging();
        // The label may have moved: the release goes to the point the mouse reached.
        const QPoint end = label->mapFromParent(InForm(start) + by);
        QTest::mouseMove(label, end);
        QTest::mouseRelease(label, Qt::LeftButton, {}, end);
    }
    QPoint InForm(QPoint inLabel) const { return placeAtPress + inLabel; }

    QWidget form;
    TSmAALinkLabel *label;
    QLineEdit *target;
    QPoint placeAtPress{10, 10};
    Qt::CursorShape cursorWhileDragging = Qt::ArrowCursor;
    bool draggingSeen = false;
};

} // namespace

TEST_F(DragFixture, DragPropertiesAreTheControls)
{
    TSmDrag &drag = label->Drag();
    EXPECT_EQ(drag.DragMode(), dmManual);
    EXPECT_EQ(drag.DragKind(), dkDrag);
    EXPECT_EQ(drag.DragCursor(), crDrag);
    drag.SetDragMode(dmAutomatic);
    drag.SetDragKind(dkDock);
    drag.SetDragCursor(crSizeAll);
    EXPECT_EQ(label->DragMode(), dmAutomatic);
    EXPECT_EQ(label->DragKind(), dkDock);
    EXPECT_EQ(label->DragCursor(), crSizeAll);
}

TEST_F(DragFixture, ByHandTheLabelOnlyClicks)
{
    QSignalSpy clicks(label, &TSmAAGraphicControl::OnClick);
    QSignalSpy started(label, &TSmAAGraphicControl::OnStartDrag);
    DragBy({0, 120});
    EXPECT_FALSE(draggingSeen);
    EXPECT_EQ(label->pos(), QPoint(10, 10));
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(clicks.count(), 0); // released outside the label
    QTest::mouseClick(label, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(DragFixture, AnAutomaticDragEndsOverItsTarget)
{
    label->Drag().SetDragMode(dmAutomatic);
    QSignalSpy clicks(label, &TSmAAGraphicControl::OnClick);
    QSignalSpy started(label, &TSmAAGraphicControl::OnStartDrag);
    QSignalSpy ended(label, &TSmAAGraphicControl::OnEndDrag);
    DragBy({20, 120}); // from (15, 15) of the form to (35, 135), inside the line edit
    EXPECT_TRUE(draggingSeen);
    EXPECT_EQ(cursorWhileDragging, Qt::DragMoveCursor);
    EXPECT_EQ(started.count(), 1);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0].value<QWidget *>(), target);
    EXPECT_EQ(ended[0][1].toInt(), 15);
    EXPECT_EQ(ended[0][2].toInt(), 15);
    EXPECT_EQ(label->pos(), QPoint(10, 10)); // a drag carries, it does not move the label
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(label->Dragging());
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor); // its own cursor is back
}

TEST_F(DragFixture, ADockDragMovesTheLabelWithTheMouse)
{
    label->Drag().SetDragMode(dmAutomatic);
    label->Drag().SetDragKind(dkDock);
    label->Drag().SetDragCursor(crSizeAll);
    QSignalSpy clicks(label, &TSmAAGraphicControl::OnClick);
    QSignalSpy started(label, &TSmAAGraphicControl::OnStartDock);
    QSignalSpy ended(label, &TSmAAGraphicControl::OnEndDock);
    DragBy({60, 40});
    EXPECT_EQ(cursorWhileDragging, Qt::SizeAllCursor);
    EXPECT_EQ(label->pos(), QPoint(70, 50));
    EXPECT_EQ(started.count(), 1);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0].toInt(), 70);
    EXPECT_EQ(ended[0][1].toInt(), 50);
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(DragFixture, AMoveShorterThanTheStartDistanceStillClicks)
{
    label->Drag().SetDragMode(dmAutomatic);
    label->Drag().SetDragKind(dkDock);
    QSignalSpy clicks(label, &TSmAAGraphicControl::OnClick);
    QSignalSpy started(label, &TSmAAGraphicControl::OnStartDock);
    const int shortMove = QApplication::startDragDistance() - 1;
    DragBy({shortMove, 0});
    EXPECT_FALSE(draggingSeen);
    EXPECT_EQ(label->pos(), QPoint(10, 10));
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(clicks.count(), 1);
}
