/*
 * Draws the object tree's pictures from simple shapes and wraps them as icons. DBObjectIcon checks
 * the index, has Picture paint it at two sizes and uses the result alone or as the fallback for a
 * theme icon. The painters share a 16 by 16 coordinate grid, which Picture scales to the pixmap,
 * so none of them deals with the real size.
 */
#include "ui/workbench/shell/UDBObjectImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QString>

namespace tolvane {

namespace {

const QColor Outline(0x3c, 0x4a, 0x5c);

// A cylinder: the database.
void PaintDatabase(QPainter &p)
{
    p.setPen(QPen(Outline, 0.8));
    p.setBrush(QColor(0x7f, 0xa7, 0xd6));
    QPainterPath body;
    body.moveTo(3, 4);
    body.lineTo(3, 12.5);
    // The lower half of an ellipse, counterclockwise from 180 degrees: from (3, 12.5) through (8,
    // 14.5) to (13, 12.5), which rounds the bottom.
    body.arcTo(3, 10.5, 10, 4, 180, 180);
    body.lineTo(13, 4);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(0xc4, 0xd9, 0xf0));
    p.drawEllipse(QRectF(3, 2, 10, 4));
}

// A folder, tinted per group.
void PaintFolder(QPainter &p, const QColor &tint)
{
    p.setPen(QPen(Outline, 0.8));
    p.setBrush(tint.darker(115));
    p.drawRect(QRectF(1.5, 3.5, 5.5, 2));
    p.setBrush(tint);
    p.drawRect(QRectF(1.5, 5, 13, 8.5));
}

// A grid with a header row: a table.
void PaintTable(QPainter &p)
{
    p.setPen(QPen(Outline, 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    // Inset by 0.4, half the pen's width, so the header's colour does not cover the outline.
    p.fillRect(QRectF(1.9, 2.9, 12.2, 2.8), QColor(0x5b, 0x8d, 0xc9));
    for (const qreal y : {5.5, 8.2, 10.9})
        p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
    p.drawLine(QPointF(6, 5.5), QPointF(6, 13.5));
    p.drawLine(QPointF(10, 5.5), QPointF(10, 13.5));
}

// A table seen through a lens: a view.
void PaintView(QPainter &p)
{
    p.setPen(QPen(Outline, 0.8));
    p.setBrush(QColor(0xe8, 0xf0, 0xe0));
    p.drawRect(QRectF(1.5, 2.5, 11, 9));
    p.fillRect(QRectF(1.9, 2.9, 10.2, 2.4), QColor(0x6a, 0xa8, 0x4f));
    // Partly transparent (200 of 255), so the table still shows faintly through the lens.
    p.setBrush(QColor(255, 255, 255, 200));
    p.setPen(QPen(Outline, 1.2));
    p.drawEllipse(QRectF(7, 7, 5.5, 5.5));
    p.drawLine(QPointF(11.8, 11.8), QPointF(14.5, 14.5));
}

QPixmap Picture(int imageIndex, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 32 the factor is 2: the grid point (3, 4) lands on pixel (6, 8).
    p.scale(size / 16.0, size / 16.0);
    switch (imageIndex) {
    case 0: PaintDatabase(p); break;
    case 1: PaintFolder(p, QColor(0xf2, 0xc9, 0x4c)); break;
    case 2: PaintFolder(p, QColor(0xb5, 0xd8, 0x8f)); break;
    case 3: PaintTable(p); break;
    default: PaintView(p); break;
    }
    return pixmap;
}

} // namespace

QIcon DBObjectIcon(int imageIndex)
{
    // The two groups keep our tinted folders: a theme's one folder would not tell them apart.
    static const char *const themeNames[DBObjectImageCount] = {
        "server-database", nullptr, nullptr, "x-office-spreadsheet", "document-preview"};
    // Has to come before the index is used on the name table.
    if (imageIndex < 0 || imageIndex >= DBObjectImageCount)
        return QIcon();
    QIcon ours;
    for (const int size : {16, 32})
        ours.addPixmap(Picture(imageIndex, size));
    const char *themeName = themeNames[imageIndex];
    // fromTheme returns our picture when the theme has no icon of that name.
    return themeName ? QIcon::fromTheme(QString::fromLatin1(themeName), ours) : ours;
}

} // namespace tolvane
