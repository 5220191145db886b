/*
 * Implements frameless tool-tip windows set up not to take the focus, and one such window that a
 * mask cuts to a fixed shape and a single colour fills.
 */
#include "ui/grid/GrFlyoutControl.h"

#include "ui/base/data/UColors.h"
#include "ui/base/UGuard.h"

#include <QPainter>
#include <QPolygon>
#include <QRegion>

namespace tolvane {

TGrFlyoutControl::TGrFlyoutControl(QWidget *owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent); // the control paints its whole surface
}

TRollShadow::TRollShadow(QWidget *owner) : TGrFlyoutControl(owner)
{
    SetShape();
}

void TRollShadow::SetShape()
{
    const QPolygon up({{-1, 7}, {7, -1}, {8, 0}, {14, 7}, {0, 6}});
    const QPolygon down({{-1, 15}, {14, 15}, {6, 22}, {6, 22}, {-1, 14}});
    QRegion shape(up, Qt::WindingFill);
    shape += QRegion(down, Qt::WindingFill);
    shape += QRegion(QRect(5, 9, 5, 5), QRegion::Ellipse);
    setMask(shape);
}

void TRollShadow::ShowAt(QPoint screenPoint)
{
    SetShape();
    FPoint = screenPoint;
    // The offset puts screenPoint on the centre of the mask's ellipse, which spans x 5 to 9 and y
    // 9 to 13.
    setGeometry(screenPoint.x() - 7, screenPoint.y() - 11, 32, 32);
    show();
}

void TRollShadow::paintEvent(QPaintEvent *)
{
    Guarded([this] {
        QPainter painter(this);
        // Fills the whole rectangle; the mask alone gives the shape.
        painter.fillRect(rect(), ToQColor(clGrayText, palette()));
    });
}

} // namespace tolvane
