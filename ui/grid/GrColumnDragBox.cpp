/*
 * Shows the column header that follows the mouse during a drag, and a small red arrow. BeginDrag
 * takes the column and grabs the mouse; each move is reported in screen coordinates and carries
 * the box along. A left release ends the drag with a drop, while Cancel ends it without one. The
 * bodies of the event handlers run inside Guarded.
 */
#include "ui/grid/GrColumnDragBox.h"

#include "ui/base/data/UColors.h"
#include "ui/base/UGuard.h"
#include "ui/grid/data/GrColumns.h"
#include "ui/grid/GrDisplays.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>

namespace tolvane {

TColumnDragBox::TColumnDragBox(QWidget *grid)
    : TGrFlyoutControl(grid), FGrid(grid), FDisplay(std::make_unique<TDefaultStyleDisplay>(this))
{
    hide();
}

TColumnDragBox::~TColumnDragBox() = default;

void TColumnDragBox::BeginDrag(int screenX, int screenY, bool hidden, TGrCustomColumn *column)
{
    FDisplay->DrawSortArrows = false;
    setFont(FGrid->font());
    if (!hidden)
        show();
    // The column is kept by pointer and read at each repaint, so it must stay alive until Cancel
    // or the next drag replaces it.
    FColumn = column;
    FPressPoint = mapFromGlobal(QPoint(screenX, screenY));
    // The box keeps the mouse until the left button is released over it.
    if (!hidden)
        grabMouse();
}

void TColumnDragBox::DoMove(int x, int y)
{
    if (FOnMove)
        FOnMove(*this, x, y);
}

void TColumnDragBox::DoDrop(int x, int y)
{
    if (FOnDrop)
        FOnDrop(*this, x, y);
}

void TColumnDragBox::mouseMoveEvent(QMouseEvent *event)
{
    Guarded([&] { MouseMovedTo(mapToGlobal(event->position().toPoint())); });
}

void TColumnDragBox::MouseMovedTo(QPoint screen)
{
    DoMove(screen.x(), screen.y());
    // Centres the box on the pointer with its lower edge 4 pixels below it. A 100 by 20 box with
    // the pointer at 300, 200 goes to 250, 184.
    move(screen.x() - width() / 2, screen.y() - height() + 4);
}

void TColumnDragBox::Cancel()
{
    // A hidden drag never took the mouse, so it is released only if this box holds it.
    if (mouseGrabber() == this)
        releaseMouse();
    hide();
    FColumn = nullptr;
}

void TColumnDragBox::LeftReleasedAt(QPoint screen)
{
    // The mouse is free and the box gone before the drop handler runs, so a handler that opens a
    // window is not blocked by the grab. FColumn stays set, unlike in Cancel.
    releaseMouse();
    hide();
    DoDrop(screen.x(), screen.y());
}

void TColumnDragBox::mouseReleaseEvent(QMouseEvent *event)
{
    Guarded([&] {
        if (event->button() == Qt::LeftButton)
            LeftReleasedAt(mapToGlobal(event->position().toPoint()));
    });
}

void TColumnDragBox::paintEvent(QPaintEvent *)
{
    Guarded([this] {
        QPainter painter(this);
        painter.fillRect(rect(), ToQColor(clBtnFace, palette()));
        if (FColumn) {
            painter.setFont(font());
            FDisplay->Painter = &painter;
            FDisplay->DrawHeader(*FColumn, {0, 0, width(), height()});
            // The painter is local to this paint, so the display must not keep its address.
            FDisplay->Painter = nullptr;
        }
        painter.setPen(Qt::black);
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
        painter.drawLine(width() - 1, height() - 1, width() - 1, 0);
    });
}

TDragArrow::TDragArrow(QWidget *owner) : TGrFlyoutControl(owner)
{
    resize(9, 9);
    hide();
}

void TDragArrow::SetOrientation(int value)
{
    FOrientation = value;
    // The mask gives the arrow its shape, as the paint just fills the rectangle with red: 1 points
    // up, 2 points down, and any other value leaves the full 9 by 9 square.
    if (value == 1)
        setMask(QRegion(QPolygon({{-1, 5}, {4, -1}, {9, 5}, {6, 5}, {6, 9}, {3, 9}, {3, 4}, {0, 5}}),
                        Qt::WindingFill));
    else if (value == 2)
        setMask(QRegion(QPolygon({{5, 0}, {3, 0}, {3, 4}, {0, 4}, {4, 9}, {9, 4}, {6, 4}, {6, 0}}),
                        Qt::WindingFill));
    else
        clearMask();
    update();
}

void TDragArrow::paintEvent(QPaintEvent *)
{
    Guarded([this] {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(255, 0, 0));
    });
}

} // namespace tolvane
