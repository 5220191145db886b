#include "RowListGrid.h"

#include "ui/grid/GrThemes.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::TRowListGrid;

namespace {

// Row r starts at 18 + 17 r; column c spans 12 + 100 c to 112 + 100 c.
int RowTop(int row)
{
    return 18 + 17 * row;
}
int ColumnLeft(int column)
{
    return 12 + 100 * column;
}

QColor Color(const QWidget &widget, TColor color)
{
    return ToQColor(color, widget.palette());
}

void Focus(QWidget &widget)
{
    widget.activateWindow();
    QApplication::setActiveWindow(&widget);
    widget.setFocus();
}

} // namespace

TEST(GridPainting, SelectedCellTakesTheSelectionColourOnlyWhileFocusedOrShown)
{
    const struct { bool focused; bool hideSelection; TColor expected; } cases[] = {
        {true, true, clHighlight},
        {false, true, clWindow},    // hidden while not focused
        {false, false, clBtnFace},  // the inactive selection colour
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.focused << c.hideSelection);
        TRowListGrid grid(3);
        grid.resize(300, 150);
        if (!c.hideSelection)
            grid.SetAppearanceOptions(grid.AppearanceOptions() & ~TAppearanceOptions(aoHideSelection));
        grid.Select(1, 1);
        if (c.focused)
            Focus(grid);
        const QImage image = grid.viewport()->grab().toImage();
        EXPECT_EQ(image.pixelColor(ColumnLeft(1) + 95, RowTop(1) + 8), Color(grid, c.expected));
        EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 95, RowTop(1) + 8), Color(grid, clWindow));
    }
}

TEST(GridPainting, GridLinesShowWhereRowsExistAndFramedLinesAreBlack)
{
    TRowListGrid grid(2);
    grid.resize(300, 150);
    QImage image = grid.viewport()->grab().toImage();
    const int bottomOfRow0 = RowTop(0) + 16;
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 50, bottomOfRow0), Color(grid, clBtnFace));
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 99, RowTop(0) + 5), Color(grid, clBtnFace));
    // Below the last row the empty rows hide their lines in the background colour.
    const int emptyRowBottom = RowTop(3) + 16;
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 50, emptyRowBottom), Color(grid, clWindow));
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 99, RowTop(3) + 5), Color(grid, clWindow));
    // Right of the columns the control's colour.
    EXPECT_EQ(image.pixelColor(250, 100), Color(grid, clWindow));

    grid.SetGridLinesStyle(lsFramed);
    image = grid.viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 50, RowTop(1) + 16), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 50, bottomOfRow0), Color(grid, clBtnFace));
    EXPECT_EQ(image.pixelColor(ColumnLeft(1) + 99, RowTop(0) + 5), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 99, RowTop(0) + 5), Color(grid, clBtnFace));
    // With lsFramed the empty rows show their lines in the grid colour.
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 50, emptyRowBottom), Color(grid, clBtnFace));
}

TEST(GridPainting, CellColoringChangesCellAndLineColours)
{
    TRowListGrid grid(2);
    grid.resize(300, 150);
    grid.SetOnCellColoring([](TGrCustomGridControl &, int col, int row, TColor &cell,
                              TColor &lines, TCellState state) {
        if (col == 0 && row == 1 && !(state & csEmpty)) {
            cell = clYellow;
            lines = clRed;
        }
    });
    const QImage image = grid.viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 95, RowTop(1) + 8), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 50, RowTop(1) + 16), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(ColumnLeft(1) + 95, RowTop(1) + 8), Color(grid, clWindow));
}

TEST(GridPainting, AnEmptyGridShowsItsCaptionAtTheTopOfTheBody)
{
    TRowListGrid grid(0);
    grid.resize(300, 150);
    grid.SetCaption(QStringLiteral("No columns mapped"));
    const QImage image = grid.viewport()->grab().toImage();
    int darkLeft = -1;
    int darkRight = -1;
    for (int y = RowTop(0) + 4; y < RowTop(0) + 4 + grid.fontMetrics().height(); ++y) {
        for (int x = 12; x < 212; ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                darkLeft = darkLeft < 0 ? x : std::min(darkLeft, x);
                darkRight = std::max(darkRight, x);
            }
        }
    }
    ASSERT_GE(darkLeft, 0);
    const int centre = (12 + 300) / 2; // centred in the body's left to the client width
    EXPECT_NEAR((darkLeft + darkRight) / 2, centre, 3);
    EXPECT_GT(qGray(image.pixel(60, RowTop(3))), 200); // empty rows below
}

TEST(GridPainting, ScreenshotsOfBothLooks)
{
    for (const bool themed : {true, false}) {
        SetThemed(themed);
        TRowListGrid grid(5);
        grid.resize(300, 160);
        grid.Columns().Item(0).Header().SetCaption(QStringLiteral("Column"));
        grid.Columns().Item(1).Header().SetCaption(QStringLiteral("Type"));
        grid.Select(0, 2);
        Focus(grid);
        const QString path = test::SaveArtifact(grid, themed ? QStringLiteral("grid-themed")
                                                             : QStringLiteral("grid-classic"));
        SetThemed(true);
        EXPECT_TRUE(QImage(path).width() == 300) << path.toStdString();
        // The header: a raised classic face (light top edge) or the style's section.
        const QImage image = grid.viewport()->grab().toImage();
        EXPECT_NE(image.pixelColor(50, 9), Color(grid, clWindow));
    }
}
