/*
 * Divides an area into equal cells filled column by column, and turns a point back into an item by
 * the inverse calculation, both with the row count from RadioRows.
 */
#include "ui/widgets/data/UVxRadioGroupLayout.h"

#include <algorithm>

namespace tolvane {

int RadioRows(int count, int columns)
{
    columns = std::max(columns, 1);
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows.
    return (std::max(count, 0) + columns - 1) / columns;
}

QRect RadioItemCell(int index, int count, int columns, const QRect &area)
{
    columns = std::max(columns, 1);
    const int rows = std::max(RadioRows(count, columns), 1);
    const int width = area.width() / columns;
    const int height = area.height() / rows;
    // With 3 rows, index 5 lies in column 1, row 2.
    const int column = index / rows;
    const int row = index % rows;
    return QRect(area.left() + column * width, area.top() + row * height, width, height);
}

TVxRadioHit RadioItemAt(int count, int columns, QSize size, QPoint point)
{
    TVxRadioHit hit{-1, QRect(QPoint(0, 0), size)};
    if (count <= 0)
        return hit;
    columns = std::max(columns, 1);
    const int rows = RadioRows(count, columns);
    const int rowHeight = size.height() / rows;
    // More rows than pixels of height give 0 here, which would be a division by zero below.
    if (rowHeight <= 0)
        return hit;
    const int columnWidth = size.width() / columns;
    if (columnWidth <= 0 || point.x() < 0 || point.y() < 0)
        return hit;
    const int column = point.x() / columnWidth;
    const int row = point.y() / rowHeight;
    const int index = row + rows * column;
    // The last column may be short: with 7 items in 3 columns, column 2, row 1 gives index 7,
    // which is no item.
    if (index < count)
        hit = {index, QRect(columnWidth * column, rowHeight * row, columnWidth, rowHeight)};
    return hit;
}

} // namespace tolvane
