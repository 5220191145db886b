#pragma once
// The Window menu's arrangements of the child windows: tiled one above the other, tiled side by
// side, and the icons of the minimised ones in a row along the bottom of the area.
#include <QList>
#include <QRect>
#include <QSize>

class QMdiArea;

namespace tolvane {

// The places of count windows tiling the area: one above the other, each as wide as the area
// (Qt::Vertical stacking, "Tile Horizontally"), or side by side, each as high as the area
// (Qt::Horizontal, "Tile Vertically"). The last window takes what the division leaves over.
QList<QRect> MDITileRects(const QRect &area, int count, Qt::Orientation stacking);
// The places of minimised windows of these sizes: left to right along the bottom of the area,
// a new row above when a row is full.
QList<QRect> MDIIconRects(const QRect &area, const QList<QSize> &sizes);

// Tiles the windows that are not minimised; a maximised one is shown normal first.
void MDITile(QMdiArea &area, Qt::Orientation stacking);
// Puts the minimised windows in a row along the bottom; the others stay where they are.
void MDIArrangeIcons(QMdiArea &area);

} // namespace tolvane
