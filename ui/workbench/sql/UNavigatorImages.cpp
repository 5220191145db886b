/*
 * Builds the navigator's button icons, taking the desktop theme's icon first and a drawn one
 * otherwise. NavigatorIcon has Picture draw the button at four pixel sizes; Picture scales the
 * painter so that Paint can give every shape in one 16-unit square.
 */
#include "ui/workbench/sql/UNavigatorImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QString>

namespace tolvane {

namespace {

const QColor Ink(0x3c, 0x4a, 0x5c);

// A triangle pointing left or right with its tip at x, in the 16-unit square.
void Triangle(QPainter &p, qreal tip, bool right)
{
    // The base lies 6 units behind the tip: a left triangle with its tip at 6 has its base at 12,
    // a right one with its tip at 10 has it at 4.
    const qreal base = right ? tip - 6 : tip + 6;
    p.drawPolygon(QPolygonF({QPointF(tip, 8), QPointF(base, 3), QPointF(base, 13)}));
}

void Paint(QPainter &p, TNavigateBtn image)
{
    // Solid shapes need only this brush; the cases that draw lines set a pen of their own.
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    switch (image) {
    case TNavigateBtn::First:
        p.drawRect(QRectF(3, 3, 2, 10));
        Triangle(p, 6, false);
        break;
    case TNavigateBtn::Prior:
        Triangle(p, 5, false);
        break;
    case TNavigateBtn::Next:
        Triangle(p, 11, true);
        break;
    case TNavigateBtn::Last:
        Triangle(p, 10, true);
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case TNavigateBtn::Insert:
        p.drawRect(QRectF(7, 2, 2, 12));
        p.drawRect(QRectF(2, 7, 12, 2));
        break;
    case TNavigateBtn::Delete:
        p.drawRect(QRectF(2, 7, 12, 2));
        break;
    case TNavigateBtn::Edit: {
        // A pencil.
        p.setBrush(QColor(0xe0, 0xa8, 0x3c));
        p.setPen(QPen(Ink, 1));
        p.drawPolygon(QPolygonF({QPointF(3, 13), QPointF(4, 10), QPointF(11, 3),
                                 QPointF(13, 5), QPointF(6, 12)}));
        break;
    }
    case TNavigateBtn::Post:
        p.setPen(QPen(QColor(0x2e, 0x8b, 0x3a), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case TNavigateBtn::Cancel:
        p.setPen(QPen(QColor(0xc0, 0x30, 0x30), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TNavigateBtn::Refresh: {
        p.setPen(QPen(QColor(0x2f, 0x6f, 0xb5), 1.8, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // Angles count in sixteenths of a degree, anticlockwise from three o'clock. The arc starts
        // at the top and runs 270 degrees, which leaves the upper right quarter open for the
        // arrowhead.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2f, 0x6f, 0xb5));
        p.drawPolygon(QPolygonF({QPointF(7, 0.8), QPointF(11, 3), QPointF(7, 5.2)}));
        break;
    }
    }
}

QPixmap Picture(TNavigateBtn image, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap holds undefined pixels, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 24 the factor is 1.5, so the centre at 8 lands on pixel 12.
    p.scale(size / 16.0, size / 16.0);
    Paint(p, image);
    return pixmap;
}

} // namespace

QIcon NavigatorIcon(TNavigateBtn button, const char *themeName)
{
    QIcon ours;
    // The pictures are drawn on every call, even when the theme's icon is then returned.
    for (const int size : {16, 24, 32, 48})
        ours.addPixmap(Picture(button, size));
    return QIcon::fromTheme(QString::fromLatin1(themeName), ours);
}

} // namespace tolvane
