#include "GridTestHost.h"

#include "ui/grid/data/GrGridGeometry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace tolvane {
namespace {

using test::TTestColumn;
using test::TTestGrid;

// Rows of given heights; a height below 0 is a hidden row of that height's magnitude.
struct TTestRows : TGrGridRows
{
    int GetRowCount() const override { return int(Heights.size()); }
    int GetRowHeight(int index) const override { return std::abs(Heights[size_t(index)]); }
    bool GetRowVisible(int index) const override { return Heights[size_t(index)] > 0; }

    std::vector<int> Heights;
};

// A report grid 250 × 200 with the indicator and two columns 100 and 60 wide, grid lines one
// pixel below and between rows.
struct TGeometryTest : ::testing::Test
{
    TGeometryTest()
    {
        grid.Add<TTestColumn>(100);
        grid.Add<TTestColumn>(60);
        layout.Indicator = true;
        layout.HeaderSize = 18;
        layout.InputSize = 16;
        layout.FooterSize = 18;
        layout.RowSize = 16;
        layout.SlideSize = 40;
        layout.GridSpace = {0, 0, 0, 1, 1};
        layout.ClientWidth = 250;
        layout.ClientHeight = 200;
    }
    TGrGridGeometry Geometry() const { return {layout, grid.Columns, rows}; }
    void ScrollTo(int x)
    {
        grid.Host.ScrollX = x;
        layout.HorzScrollPos = x;
    }

    TTestGrid grid;
    TTestRows rows;
    TGridLayout layout;
};

TEST_F(TGeometryTest, TheBodyLiesBetweenTheOptionalParts)
{
    const struct
    {
        const char *what;
        bool header, input, footer;
        TGridStyle style;
        int scroll;
        TRect body;
    } cases[] = {
        {"bare", false, false, false, gsReport, 0, {12, 0, 172, 200}},
        {"header", true, false, false, gsReport, 0, {12, 18, 172, 200}},
        // The input row adds its size, 6 pixels of frame and the line below.
        {"header and input", true, true, false, gsReport, 0, {12, 41, 172, 200}},
        {"footer", false, false, true, gsReport, 0, {12, 0, 172, 177}},
        {"scrolled", false, false, false, gsReport, 30, {12, 0, 142, 200}},
        // Slides take the whole width below the header; input and footer do not count.
        {"slides", true, true, true, gsSlides, 0, {0, 18, 250, 200}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        layout.Header = c.header;
        layout.Input = c.input;
        layout.Footer = c.footer;
        layout.Style = c.style;
        ScrollTo(c.scroll);
        EXPECT_EQ(Geometry().BodyRect(), c.body);
    }
    layout.Header = true;
    layout.Input = true;
    layout.Style = gsReport;
    ScrollTo(0);
    EXPECT_EQ(Geometry().InputRect(), (TRect{12, 18, 172, 41}));
    EXPECT_EQ(Geometry().FooterRect(), (TRect{12, 177, 172, 200}));
    EXPECT_EQ(Geometry().HorizontalOverflow(), 0);
    layout.ClientWidth = 150;
    EXPECT_EQ(Geometry().HorizontalOverflow(), 22);
}

TEST_F(TGeometryTest, RowsSkipHiddenOnesAndRowsPastTheLastTakeTheRowSize)
{
    layout.Header = true;
    rows.Heights = {16, -20, 16};
    const TGrGridGeometry geometry = Geometry();
    EXPECT_EQ(geometry.RowTop(0), 18);
    EXPECT_EQ(geometry.RowTop(1), 35);
    EXPECT_EQ(geometry.RowTop(2), 35);
    EXPECT_EQ(geometry.RowTop(3), 52);
    EXPECT_EQ(geometry.RowTop(4), 69);
    EXPECT_EQ(geometry.RowRect(2), (TRect{0, 35, 172, 52}));
    EXPECT_EQ(geometry.CellRect(1, 2), (TRect{112, 35, 172, 51}));
    EXPECT_EQ(geometry.CellRect(2, 0), TRect{});
    layout.FirstRow = 2;
    EXPECT_EQ(Geometry().RowTop(2), 18);
    layout.Style = gsSlides;
    EXPECT_EQ(Geometry().SlideRect(3), (TRect{0, 59, 250, 99}));
}

TEST_F(TGeometryTest, PointsFindTheirAreaAndCell)
{
    layout.Header = true;
    layout.Footer = true;
    rows.Heights = {16, -20, 16};
    const struct
    {
        QPoint point;
        TGridHitArea area;
        TGridCellPos cell;
    } cases[] = {
        {{5, 5}, haIndicator, {-1, -1}},
        {{50, 5}, haHeader, {0, -1}},
        {{50, 20}, haCells, {0, 0}},
        // Row 1 is hidden: the point below row 0 is in row 2.
        {{120, 40}, haCells, {1, 2}},
        {{170, 40}, haCells, {1, 2}},
        // An area leaves out its last column; a cell takes in its right edge.
        {{171, 40}, haNone, {1, 2}},
        {{172, 40}, haNone, {1, 2}},
        {{173, 40}, haNone, {-1, 2}},
        {{50, 120}, haCells, {0, -1}},
        {{50, 190}, haFooter, {0, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(Geometry().AreaAt(c.point), c.area);
        EXPECT_EQ(Geometry().CellAt(c.point), c.cell);
    }
    layout.RowResizing = true;
    EXPECT_EQ(Geometry().RowResizeEdgeAt({5, 34}), 0);
    EXPECT_EQ(Geometry().RowResizeEdgeAt({5, 30}), -1);
    EXPECT_EQ(Geometry().RowResizeEdgeAt({20, 34}), -1);
    layout.RowResizing = false;
    EXPECT_EQ(Geometry().RowResizeEdgeAt({5, 34}), -1);
}

// On slides a point finds the visible slide under it and, within the slide, the column whose
// slide bounds hold it.
TEST_F(TGeometryTest, PointsOnSlidesFindTheirSlideAndColumn)
{
    layout.Style = gsSlides;
    layout.Header = true;
    grid.Columns.Item(1).SlideBounds().SetLeft(100);
    rows.Heights = {16, -20, 16, 16};
    const TRect cell0 = Geometry().CellRect(0, 0);
    const TRect cell1 = Geometry().CellRect(1, 2); // row 1 is hidden: the second slide
    ASSERT_EQ(cell1.Top, cell0.Top + layout.SlideSize + 1);
    const struct
    {
        QPoint point;
        TGridCellPos cell;
    } cases[] = {
        {{cell0.Left, cell0.Top}, {0, 0}},
        {{cell0.Right - 1, cell0.Bottom - 1}, {0, 0}},
        {{cell0.Right, cell0.Top}, {-1, 0}}, // between the columns' bounds
        {{cell1.Left + 5, cell1.Top + 5}, {1, 2}},
        {{cell1.Left + 5, cell1.Bottom}, {-1, 2}}, // below the bounds, still on the slide
        {{cell1.Left + 5, cell0.Top - 2}, {-1, 0}}, // on the slide above its bounds
        {{50, 5}, {-1, -1}}, // the header
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(Geometry().CellAt(c.point), c.cell);
    }
}

TEST_F(TGeometryTest, FixedColumnsCoverTheColumnsScrolledBehindThem)
{
    grid.Columns.Item(0).SetWidth(50);
    grid.Add<TTestColumn>(60);
    grid.Columns.SetFixedCols(1);
    ScrollTo(30);
    const TGrGridGeometry geometry = Geometry();
    // Column 1 runs from 32 to 92, its left part under the fixed column (12 to 62).
    EXPECT_EQ(geometry.HeaderColumnAt(40), 0);
    EXPECT_EQ(geometry.HeaderColumnAt(70), 1);
    EXPECT_EQ(geometry.HeaderColumnAt(160), -1);
    EXPECT_EQ(geometry.ColumnResizeGripAt(62), 0);
    EXPECT_EQ(geometry.ColumnResizeGripAt(93), 1);
    EXPECT_EQ(geometry.ColumnResizeGripAt(110), -1);
    EXPECT_EQ(geometry.ScrollableRect(), (TRect{62, 0, 250, 200}));
    // Scrolled further, column 1 ends at 57, behind the fixed column: no grip there.
    ScrollTo(65);
    EXPECT_EQ(Geometry().ColumnResizeGripAt(57), -1);
    EXPECT_EQ(Geometry().ColumnResizeGripAt(117), 2);
}

TEST_F(TGeometryTest, VisibleRangesCountOnlyVisibleRowsThatFit)
{
    layout.ClientHeight = 70;
    rows.Heights = {16, 16, 16, -16, 16, 16, 16, 16, 16, 16};
    layout.FirstRow = 2;
    const TGrGridGeometry geometry = Geometry();
    // Rows 2, 4, 5 and 6 take 17 pixels each: 68 of 70.
    EXPECT_EQ(geometry.LastFullyVisibleRow(), 6);
    EXPECT_EQ(geometry.LastFullyVisibleRowInBody(), 6);
    EXPECT_EQ(geometry.CountRowsInView(false), 4);
    EXPECT_EQ(geometry.RowBelowFirst(3), 5);
    EXPECT_EQ(geometry.RowBelowFirst(0), 2);
    EXPECT_EQ(geometry.VisibleRowsBetween(5, 1), 3);
    EXPECT_EQ(geometry.FirstVisibleRowFrom(3), 4);
    EXPECT_EQ(geometry.LastVisibleRowAtOrBefore(3), 2);
    EXPECT_EQ(geometry.FirstVisibleRowFrom(20), 20);
    // From row 7 the three last rows fit, and one more above them.
    layout.FirstRow = 7;
    EXPECT_EQ(Geometry().CountRowsInView(false), 3);
    EXPECT_EQ(Geometry().CountRowsInView(true), 4);
}

} // namespace
} // namespace tolvane
