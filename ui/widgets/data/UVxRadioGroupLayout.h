#pragma once
// Where the items of a radio group lie: items fill the columns top to bottom, then the next
// column, each in a cell of an equal share of the area. The same cells tell which item the mouse
// is over, so that each item can have a hint of its own.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

namespace tolvane {

// The sides of a frame a radio group draws: bit n for the side of ordinal n.
enum TEdgeBorder { ebLeft, ebTop, ebRight, ebBottom };
using TEdgeBorders = uint8_t;
constexpr TEdgeBorders EdgeBorderBit(TEdgeBorder border)
{
    return static_cast<TEdgeBorders>(1u << border);
}
constexpr TEdgeBorders AllEdgeBorders = 15;

enum TEdgeStyle { esNone, esRaised, esLowered };

// Rows needed for the items in the columns (at least one column counts).
int RadioRows(int count, int columns);

// The cell of an item within the area.
QRect RadioItemCell(int index, int count, int columns, const QRect &area);

// The item under a point of a control of the size, and the rectangle within which the mouse
// stays over it. Index -1: no item there, and the rectangle is the whole control.
struct TVxRadioHit
{
    int Index = -1;
    QRect Cell;
};
TVxRadioHit RadioItemAt(int count, int columns, QSize size, QPoint point);

} // namespace tolvane
