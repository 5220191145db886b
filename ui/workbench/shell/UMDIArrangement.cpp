/*
 * Arranges the child windows of an MDI area, tiling the open ones and lining up the minimized ones
 * from the bottom edge. Both actions collect their windows in creation order, have a function
 * compute one rectangle for each, and apply the rectangles by index, so the two lists must stay
 * parallel.
 */
#include "ui/workbench/shell/UMDIArrangement.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace tolvane {

QList<QRect> MDITileRects(const QRect &area, int count, Qt::Orientation stacking)
{
    QList<QRect> rects;
    if (count <= 0)
        return rects;
    const bool stacked = stacking == Qt::Vertical;
    const int length = stacked ? area.height() : area.width();
    const int step = length / count;
    for (int i = 0; i < count; ++i) {
        const int start = i * step;
        // The last window takes what the division leaves over: a length of 100 for 3 windows gives
        // 33, 33 and 34.
        const int size = i == count - 1 ? length - start : step;
        rects << (stacked ? QRect(area.left(), area.top() + start, area.width(), size)
                          : QRect(area.left() + start, area.top(), size, area.height()));
    }
    return rects;
}

QList<QRect> MDIIconRects(const QRect &area, const QList<QSize> &sizes)
{
    QList<QRect> rects;
    int x = area.left();
    // QRect's bottom() and right() name the last pixel inside, so adding 1 gives the edge just
    // past it.
    int bottom = area.bottom() + 1;
    int rowHeight = 0;
    for (const QSize &size : sizes) {
        // Three icons 120 wide in an area of 300 put the third on a new row above, as 240 + 120
        // exceeds 300. The first test keeps an icon wider than the area from wrapping when its row
        // is still empty.
        if (x > area.left() && x + size.width() > area.right() + 1) {
            x = area.left();
            bottom -= rowHeight;
            rowHeight = 0;
        }
        rects << QRect(QPoint(x, bottom - size.height()), size);
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
    return rects;
}

void MDITile(QMdiArea &area, Qt::Orientation stacking)
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *window : area.subWindowList(QMdiArea::CreationOrder)) {
        if (window->isVisible() && !window->isMinimized())
            windows << window;
    }
    const QList<QRect> rects = MDITileRects(area.viewport()->rect(), int(windows.size()), stacking);
    for (int i = 0; i < windows.size(); ++i) {
        // Restored first, so that the tile's geometry is given to a normal window rather than a
        // maximized one.
        if (windows[i]->isMaximized())
            windows[i]->showNormal();
        windows[i]->setGeometry(rects[i]);
    }
}

void MDIArrangeIcons(QMdiArea &area)
{
    QList<QMdiSubWindow *> icons;
    QList<QSize> sizes;
    for (QMdiSubWindow *window : area.subWindowList(QMdiArea::CreationOrder)) {
        if (window->isVisible() && window->isMinimized()) {
            icons << window;
            sizes << window->size();
        }
    }
    const QList<QRect> rects = MDIIconRects(area.viewport()->rect(), sizes);
    // Only the position is applied, as each rectangle already has the icon's own size.
    for (int i = 0; i < icons.size(); ++i)
        icons[i]->move(rects[i].topLeft());
}

} // namespace tolvane
