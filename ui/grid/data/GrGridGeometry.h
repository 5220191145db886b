#pragma once
// The geometry of the grid: where its areas, rows, slides and cells lie in the client, which of
// them a point falls in, and how many rows the body shows. The grid makes one from its settings,
// its columns and its rows whenever it asks; it keeps nothing of its own.
#include "ui/grid/data/GrColumns.h"

#include <QPoint>

#include <array>

namespace tolvane {

enum TGridStyle { gsReport, gsSlides };
enum TGridLinePosition { lpLeft, lpTop, lpRight, lpBottom, lpTopBottom };

constexpr int IndicatorWidth = 12;

// The areas a point of the client can lie in.
enum TGridHitArea { haNone, haHeader, haInput, haCells, haFooter, haIndicator };

// A cell of the body; -1 for a column or row where there is none.
struct TGridCellPos
{
    int Col = -1;
    int Row = -1;
    bool operator==(const TGridCellPos &) const = default;
};

// The rows, as the concrete grid keeps them.
class TGrGridRows
{
public:
    virtual ~TGrGridRows() = default;
    virtual int GetRowCount() const = 0;
    virtual int GetRowHeight(int index) const = 0;
    virtual bool GetRowVisible(int index) const = 0;
};

// The grid's settings and state that its geometry depends on.
struct TGridLayout
{
    TGridStyle Style = gsReport;
    bool Header = false;
    bool Input = false;
    bool Footer = false;
    bool Indicator = false;
    bool RowResizing = false;
    int HeaderSize = 0;
    int InputSize = 0;
    int FooterSize = 0;
    // The height of a row past the last one, and of every slide.
    int RowSize = 0;
    int SlideSize = 0;
    // The space the grid lines take at each side of a cell (TGridLinePosition).
    std::array<int, 5> GridSpace{};
    int ClientWidth = 0;
    int ClientHeight = 0;
    int HorzScrollPos = 0;
    // The top row of the body.
    int FirstRow = 0;
};

class TGrGridGeometry
{
public:
    TGrGridGeometry(const TGridLayout &layout, const TGrColumns &columns, const TGrGridRows &rows)
        : FLayout(layout), FColumns(columns), FRows(rows)
    {
    }

    // Areas, in client coordinates.
    TRect BodyRect() const;
    TRect HeaderRect() const;
    TRect InputRect() const;
    TRect FooterRect() const;
    TRect IndicatorRect() const;
    // Right of the fixed columns.
    TRect ScrollableRect() const;

    // Rows, slides and cells; a row past the last one is RowSize high.
    int RowTop(int index) const;
    TRect RowRect(int index) const;
    int SlideTop(int index) const;
    TRect SlideRect(int index) const;
    TRect CellRect(int column, int row) const;

    // The first visible row from index on, the last one up to index; index itself when none.
    int FirstVisibleRowFrom(int index) const;
    int LastVisibleRowAtOrBefore(int index) const;
    // The last visible row from FirstRow whose bottom is within the body's bottom.
    int LastFullyVisibleRow() const;
    // The same, comparing the running heights with the body's height instead of its bottom
    // (for navigation).
    int LastFullyVisibleRowInBody() const;
    // The visible rows from FirstRow that fit in the body, and with includeAbove those above
    // FirstRow that fit in what is left.
    int CountRowsInView(bool includeAbove) const;
    // The row N visible rows below FirstRow, for paging.
    int RowBelowFirst(int count) const;
    // The number of visible rows from the lower index up to the higher one, which is excluded.
    int VisibleRowsBetween(int from, int to) const;
    // How far the columns reach past the client's right edge; 0 when they fit.
    int HorizontalOverflow() const;

    // Hit testing, points in client coordinates.
    TGridHitArea AreaAt(QPoint point) const;
    // Report style: the column across x and the row down y. Slides style: the slide under
    // the point and the column whose slide bounds hold it.
    TGridCellPos CellAt(QPoint point) const;
    // The visible column under x in the header, -1 when none.
    int HeaderColumnAt(int x) const;
    // The column whose resize grip is at x, -1 when none.
    int ColumnResizeGripAt(int x) const;
    // The row whose bottom edge is at the point in the indicator, -1 when none.
    int RowResizeEdgeAt(QPoint point) const;

private:
    TGridCellPos SlideCellAt(QPoint point) const;
    int IndicatorSpace() const { return FLayout.Indicator ? IndicatorWidth : 0; }
    // The height a row takes in the layout: 0 while hidden, RowSize past the last row.
    int LayoutHeight(int index) const;
    int Space(TGridLinePosition position) const { return FLayout.GridSpace[size_t(position)]; }

    TGridLayout FLayout;
    const TGrColumns &FColumns;
    const TGrGridRows &FRows;
};

} // namespace tolvane
