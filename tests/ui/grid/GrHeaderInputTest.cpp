/*
 * Drives a small grid widget with synthetic mouse, wheel, key, focus and window events and checks
 * how its header, footer, row edges, drag box and hint windows react. The free helpers send events
 * straight to the viewport or the drag box, and the recording grid collects header clicks and sort
 * requests for comparison with expected lists. Most tests build a fresh grid for each table row,
 * so no drag, resize or hint carries over from one case to the next. Expected values rest on fixed
 * pixel geometry: a 12 pixel indicator, an 18 pixel header, and columns of 100 pixels unless a
 * test changes them. A column drag needs a press and a far enough move on the viewport first;
 * after that the drag box, or the viewport in its place, takes the moves and the release.
 */
#include "RowListGrid.h"
#include "ShownHint.h"

#include "ui/grid/GrColumnDragBox.h"
#include "ui/grid/GrDisplays.h"
#include "ui/grid/GrGrid.h"
#include "ui/grid/GrThemes.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tolvane;
using tolvane::test::ShownHint;
using tolvane::test::TRowListGrid;

namespace {

// Three text columns of 100 pixels at 12, 112 and 212; the header is 18 pixels high. Header
// clicks and sorts are recorded.
class THeaderGrid : public TRowListGrid
{
public:
    THeaderGrid() : TRowListGrid(3)
    {
        // The base constructor has already supplied two columns, so this third one makes Item(0)
        // to Item(2) valid in the loop below.
        auto column = std::make_unique<TGrTextColumn>();
        column->SetWidth(100);
        Columns().Add(std::move(column));
        for (int i = 0; i < 3; ++i)
            Columns().Item(i).SetOptions(TColumnOptions(coCanClick) | coCanSort);
        resize(400, 150);
        // The handler captures this, which stays valid because a QWidget can be neither copied nor
        // moved.
        SetOnHeaderClick([this](TGrCustomGridControl &, int col) { Clicks.push_back(col); });
    }
    // Returns the column indexes in display order. A drag changes positions but not indexes, so
    // moving column 0 to the end gives {1, 2, 0} while Item(0) still means the same column.
    std::vector<int> Order() const
    {
        std::vector<int> order;
        for (int pos = 0; pos < Columns().Count(); ++pos)
            order.push_back(Columns().PositionItem(pos).Index());
        return order;
    }

    // Column index of each header click, in the order of the calls.
    std::vector<int> Clicks;
    // Column index and direction of each sort request, true meaning ascending.
    std::vector<std::pair<int, bool>> Sorts;

protected:
    // Records the request and sorts nothing. The direction still alternates from click to click,
    // so the grid keeps track of it without help from this override.
    void SortColumn(TGrCustomColumn &column, bool ascending) override
    {
        Sorts.emplace_back(column.Index(), ascending);
    }
};

// Delivers one mouse event synchronously, so its effects can be checked on the next line. The
// point is local to the target, and the global position is derived from it, so a receiver may use
// either one. As Qt defines them, button is what caused the event and buttons is what is held down
// afterwards.
void Send(QWidget *target, QEvent::Type type, QPoint point, Qt::MouseButton button,
          Qt::MouseButtons buttons)
{
    QMouseEvent event(type, point, target->mapToGlobal(point), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void Press(THeaderGrid &grid, QPoint point)
{
    Send(grid.viewport(), QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
}
void Move(THeaderGrid &grid, QPoint point)
{
    // A move is caused by no button, but the left one must be reported as held for the grid to see
    // a drag and not a hover.
    Send(grid.viewport(), QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton);
}
void Release(THeaderGrid &grid, QPoint point)
{
    // The left button caused this event and is no longer held, hence NoButton for the state.
    Send(grid.viewport(), QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
}

// Presses column 0's header and drags it far enough to start the drag box.
void StartDrag(THeaderGrid &grid, int column = 0)
{
    // The point 50 + 100 * column lies inside the header of the given column: column 2 spans 212
    // to 311 and is pressed at 250, well away from both resize grips.
    const int x = 50 + 100 * column;
    Press(grid, {x, 5});
    // Six pixels are enough to start a drag, while the tests below show that two or three pixels
    // still count as a click.
    Move(grid, {x + 6, 5});
}

// Moves the drag box's mouse to a client point of the grid and releases it there.
void DropAt(THeaderGrid &grid, QPoint client, Qt::MouseButton button = Qt::LeftButton)
{
    // Once a drag runs, its events go to the box, so the client point is converted to the box's
    // own coordinates by way of the screen.
    TColumnDragBox &box = grid.DragBox();
    const QPoint local = box.mapFromGlobal(grid.viewport()->mapToGlobal(client));
    Send(&box, QEvent::MouseMove, local, Qt::NoButton, Qt::LeftButton);
    // The releasing button is a parameter because a release of the right button must not end the
    // drag.
    Send(&box, QEvent::MouseButtonRelease, local, button, Qt::NoButton);
}

} // namespace

// Each case replaces the options of column 0 and performs one press, move and release. A sort
// needs both coCanClick and coCanSort as well as a release on the pressed column, while the click
// is reported for the pressed column even when the release is elsewhere.
TEST(GridHeader, ClicksFireBeforeSortingAndToggleTheDirection)
{
    const struct
    {
        const char *name;
        TColumnOptions options;
        int pressX, releaseX;
        std::vector<int> clicks;
        std::vector<std::pair<int, bool>> sorts;
    } cases[] = {
        {"click sorts", TColumnOptions(coCanClick) | coCanSort, 50, 50, {0}, {{0, true}}},
        {"small move still sorts", TColumnOptions(coCanClick) | coCanSort, 50, 53, {0}, {{0, true}}},
        {"release elsewhere", TColumnOptions(coCanClick) | coCanSort | coDisableMoving, 50, 150, {0}, {}},
        {"clickable only", TColumnOptions(coCanClick), 50, 50, {0}, {}},
        {"not clickable", TColumnOptions(coCanSort), 50, 50, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        THeaderGrid grid;
        grid.Columns().Item(0).SetOptions(c.options);
        Press(grid, {c.pressX, 5});
        // The pressed column is set by the press alone, and only for a clickable column; otherwise
        // it stays -1.
        EXPECT_EQ(grid.PressedColumn(), c.options.testFlag(coCanClick) ? 0 : -1);
        Move(grid, {c.releaseX, 5});
        Release(grid, {c.releaseX, 5});
        EXPECT_EQ(grid.Clicks, c.clicks);
        EXPECT_EQ(grid.Sorts, c.sorts);
        EXPECT_EQ(grid.PressedColumn(), -1);
        EXPECT_FALSE(grid.DragBox().isVisible());
    }

    // Three clicks on the same header of one grid show the direction flipping: ascending,
    // descending, ascending.
    THeaderGrid grid;
    for (int i = 0; i < 3; ++i) {
        Press(grid, {150, 5});
        Release(grid, {150, 5});
    }
    const std::vector<std::pair<int, bool>> flips = {{1, true}, {1, false}, {1, true}};
    EXPECT_EQ(grid.Sorts, flips);
}

// The new width is the mouse position less the column's left edge, held at MinWidth. A move to 150
// gives 150 - 12 = 138; a move to 20 would give 8 and is raised to 40.
TEST(GridHeader, ResizingDrawsInvertedLinesAndStopsAtMinWidth)
{
    const struct { int moveX; int width; } cases[] = {
        {150, 138},
        {20, 40}, // MinWidth
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.moveX);
        THeaderGrid grid;
        grid.Columns().Item(0).SetMinWidth(40);
        // Columns 0 and 1 meet at 112. The grip reaches at least two pixels to either side and
        // belongs to the column on its left; at 116 it has ended.
        EXPECT_EQ(grid.ColumnResizeGripAt(110), 0);
        EXPECT_EQ(grid.ColumnResizeGripAt(114), 0);
        EXPECT_EQ(grid.ColumnResizeGripAt(116), -1);
        Press(grid, {111, 5});
        ASSERT_TRUE(grid.IsResizingColumn());
        Move(grid, {c.moveX, 5});
        // The line is drawn on the last pixel column of the new width: 12 + 138 - 1 = 149, or 12 +
        // 40 - 1 = 51 at the minimum.
        const int line = 12 + c.width - 1;
        const QImage shown = grid.viewport()->grab().toImage();
        // The body's white turns black under the line; beside it the cells stay white.
        EXPECT_EQ(shown.pixelColor(line, 100), QColor(Qt::black));
        EXPECT_EQ(shown.pixelColor(line + 3, 100), QColor(Qt::white));
        Release(grid, {c.moveX, 5});
        EXPECT_FALSE(grid.IsResizingColumn());
        EXPECT_EQ(grid.Columns().Item(0).Width(), c.width);
        const QImage after = grid.viewport()->grab().toImage();
        // The line is inverted onto the screen while the resize runs, so the repaint after the
        // release must show it gone.
        EXPECT_NE(after.pixelColor(line, 100), QColor(Qt::black));
        // A press on the grip starts a resize, so its release must not be reported as a header
        // click as well.
        EXPECT_TRUE(grid.Clicks.empty());
    }
}

// A resize that ends beyond the narrowed column leaves the marked rows as they were: the release point is no
// click of the grid.
TEST(GridHeader, AFinishedColumnResizeIsNoClickWhereItEnds)
{
    TGrReportGrid grid;
    grid.SetOptions(TGridOptions(goGrid) | goHeader | goIndicator | goMultiSelect | goSelectFullRow);
    for (int i = 0; i < 2; ++i)
        grid.Columns().Add(std::make_unique<TGrTextColumn>()).SetWidth(100);
    grid.AddRow(5);
    grid.resize(400, 150);
    grid.show();
    grid.SelectCell(0, 0, false, true, 0);
    // Rows 0 to 2 are marked, and row 1 serves as the witness: it is neither end of the range, so
    // it stays selected only if the marks survive.
    grid.MarkRowRange(0, 2);
    ASSERT_TRUE(grid.GetSelected(1));
    // The right edge of the last column, where a press takes hold of that column's own grip.
    const int gripX = grid.Columns().Item(1).ScreenLeft() + 100;
    ASSERT_EQ(grid.ColumnResizeGripAt(gripX), 1);
    QWidget *viewport = grid.viewport();
    Send(viewport, QEvent::MouseButtonPress, {gripX, 5}, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(grid.IsResizingColumn());
    // The mouse leaves the header for y 60 while it drags. The resize goes on, since it follows x
    // wherever the pointer is.
    Send(viewport, QEvent::MouseMove, {150, 60}, Qt::NoButton, Qt::LeftButton);
    Send(viewport, QEvent::MouseButtonRelease, {150, 60}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(grid.IsResizingColumn());
    // The column now ends where the mouse was released, so this point is just outside the cells.
    // The assertion makes sure the check below is about a release in no area.
    ASSERT_EQ(grid.AreaAt({150, 60}), haNone);
    EXPECT_TRUE(grid.GetSelected(1));
}

TEST(GridHeader, DoubleClicksFitAtTheGripAndReportOnTheHeader)
{
    THeaderGrid grid;
    // Texts is keyed by row and then column, so this is row 1 of column 0. Forty wide letters make
    // it the widest content, which decides the fitted width.
    grid.Texts.insert(QStringLiteral("r1c0"), QString(40, QLatin1Char('W')));
    std::vector<int> doubleClicks;
    grid.SetOnHeaderDblClick([&](TGrCustomGridControl &, int col) { doubleClicks.push_back(col); });
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, {150, 5});
    EXPECT_EQ(doubleClicks, std::vector<int>{1});
    // Position 112 is both the first pixel of column 1 and part of column 0's grip. The grip wins:
    // column 0 is fitted and no header double click is reported.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, {112, 5});
    const int widest = grid.Columns().Item(0).Display().ContentWidth(
        QString(40, QLatin1Char('W')), grid.Columns().Item(0).Font());
    // The fitted width is the widest content plus 5 pixels.
    EXPECT_EQ(grid.Columns().Item(0).Width(), widest + 5);
    EXPECT_EQ(doubleClicks, std::vector<int>{1});
}

// The mouse picks the gap before or after the column under it, and the position is counted with
// the dragged column taken out. Dragging column 0 to 240, the left half of column 2, picks the gap
// before column 2, which is gap 2, and gives 2 - 1 = 1. Dragging column 2 to 180 picks the same
// gap, but nothing before it is removed, so the result is 2.
TEST(GridHeader, DropPositionFollowsTheHalfOfTheColumnUnderTheMouse)
{
    const struct { int dragged; int x; int position; } cases[] = {
        {0, 150, 0}, // left half of the next column: stays
        {0, 180, 1}, {0, 240, 1}, {0, 290, 2}, {2, 150, 1}, {2, 180, 2}, {2, 30, 0}, {2, 90, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dragged << " at " << c.x);
        THeaderGrid grid;
        StartDrag(grid, c.dragged);
        ASSERT_TRUE(grid.IsDraggingColumn());
        EXPECT_EQ(grid.DropPosition(c.x), c.position);
        // Ends the drag, so that the grid is not destroyed in the middle of one.
        DropAt(grid, {c.x, 5});
    }
}

// A drop in the header moves the column, and a drop below it changes nothing unless
// goCanHideColumn is set, in which case the column is hidden. Hiding leaves the order alone, so
// the hidden column still has its position.
TEST(GridHeader, DraggingAHeaderMovesOrHidesTheColumn)
{
    const struct
    {
        const char *name;
        TGridOptions options;
        QPoint drop;
        std::vector<int> order;
        bool visible;
    } cases[] = {
        {"into the header", {}, {290, 5}, {1, 2, 0}, true},
        {"below the header", {}, {290, 80}, {0, 1, 2}, true},
        {"below, hiding allowed", goCanHideColumn, {290, 80}, {0, 1, 2}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        THeaderGrid grid;
        grid.SetOptions(grid.Options() | c.options);
        Press(grid, {50, 5});
        Move(grid, {52, 6}); // within the threshold
        EXPECT_FALSE(grid.IsDraggingColumn());
        Move(grid, {56, 5});
        ASSERT_TRUE(grid.IsDraggingColumn());
        EXPECT_TRUE(grid.DragBox().isVisible());
        EXPECT_EQ(grid.DragBox().Column(), &grid.Columns().Item(0));
        // The box is as wide as the column and as high as the header.
        EXPECT_EQ(grid.DragBox().size(), QSize(100, 18));
        DropAt(grid, c.drop, Qt::RightButton); // ignored: the drag goes on
        EXPECT_TRUE(grid.IsDraggingColumn());
        DropAt(grid, c.drop);
        EXPECT_FALSE(grid.IsDraggingColumn());
        EXPECT_FALSE(grid.DragBox().isVisible());
        EXPECT_FALSE(grid.DragArrow(true).isVisible());
        EXPECT_EQ(grid.Order(), c.order);
        // Item(0) is still the dragged column after the move, because items are found by index and
        // not by position.
        EXPECT_EQ(grid.Columns().Item(0).Visible(), c.visible);
        // A press that became a drag must not also sort the column when it is released.
        EXPECT_TRUE(grid.Sorts.empty());
    }
}

// Sends the deactivation directly to the grid, which must then hide the box and both arrows, give
// up the mouse grab and forget the drag.
TEST(GridHeader, LosingTheActivationEndsAColumnDragWithoutADrop)
{
    THeaderGrid grid;
    StartDrag(grid, 0);
    ASSERT_TRUE(grid.IsDraggingColumn());
    const QPoint screen = grid.viewport()->mapToGlobal(QPoint(290, 5));
    // DoMove takes screen coordinates, hence the mapping through the viewport. The arrows have to
    // be visible first, or the later checks that they are hidden would prove nothing.
    grid.DragBox().DoMove(screen.x(), screen.y());
    ASSERT_TRUE(grid.DragArrow(true).isVisible());
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&grid, &deactivate);
    EXPECT_FALSE(grid.IsDraggingColumn());
    EXPECT_FALSE(grid.DragBox().isVisible());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(grid.DragArrow(true).isVisible());
    EXPECT_FALSE(grid.DragArrow(false).isVisible());
    // A later release drops nothing.
    Release(grid, {290, 5});
    // Had the drag still been pending, the release at 290 would have moved column 0 to the end and
    // given {1, 2, 0}.
    EXPECT_EQ(grid.Order(), (std::vector<int>{0, 1, 2}));
}

TEST(GridHeader, ArrowsMarkTheDropAndLockedFixedColumnsRefuseIt)
{
    THeaderGrid grid;
    grid.SetFixedCols(1);
    // Both settings are needed for the refusal: one column is fixed, and the option keeps other
    // columns from being dropped among the fixed ones.
    grid.SetOptions(grid.Options() | goLockFixedCols);
    StartDrag(grid, 1);
    TColumnDragBox &box = grid.DragBox();
    const auto moveTo = [&](QPoint client) {
        const QPoint screen = grid.viewport()->mapToGlobal(client);
        box.DoMove(screen.x(), screen.y());
    };
    moveTo({290, 5});
    ASSERT_TRUE(grid.DragArrow(true).isVisible());
    // Position 290 is in the right half of column 2, so the drop edge is that column's right end,
    // 212 + 100 = 312.
    const QPoint edge = grid.viewport()->mapToGlobal(QPoint(312, 0));
    // The arrows are 9 pixels wide, so an offset of -4 centres them on the edge. The upper one
    // covers y -12 to -4, above the header; the lower one starts at 17, the header's last pixel
    // row.
    EXPECT_EQ(grid.DragArrow(true).pos(), edge + QPoint(-4, -12));
    EXPECT_EQ(grid.DragArrow(false).pos(), edge + QPoint(-4, 17));
    EXPECT_EQ(box.cursor().shape(), Qt::ArrowCursor);
    moveTo({30, 5}); // into the fixed column
    EXPECT_FALSE(grid.DragArrow(true).isVisible());
    // A refused place is shown by a custom bitmap cursor and by hiding the arrows.
    EXPECT_EQ(box.cursor().shape(), Qt::BitmapCursor);
    DropAt(grid, {30, 5});
    EXPECT_EQ(grid.Order(), (std::vector<int>{0, 1, 2}));
}

// The column is marked as sorted, yet the box must show its header without the arrow. The box
// measures 100 by 18, so the black frame line is looked for at x 99 and in the corner at y 17.
TEST(GridDragBox, PaintsTheHeaderWithoutSortArrowAndAFrameLine)
{
    THeaderGrid grid;
    grid.Columns().Item(0).SetSorted(true);
    StartDrag(grid, 0);
    const QImage box = grid.DragBox().grab().toImage();
    EXPECT_EQ(box.pixelColor(99, 17), QColor(Qt::black));
    EXPECT_EQ(box.pixelColor(99, 5), QColor(Qt::black));
    // The sort arrow would sit near the right edge, in the caption's colour.
    for (int x = 70; x < 97; ++x)
        for (int y = 4; y < 14; ++y)
            EXPECT_NE(box.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
    DropAt(grid, {50, 5});
}

// Compares the box with the grid's own painting pixel by pixel, once with and once without themes.
TEST(GridDragBox, ShowsTheHeaderAsTheGridPaintsIt)
{
    for (const bool themed : {false, true}) {
        SCOPED_TRACE(themed);
        // Set before the grid is built. The setting belongs to no single grid, so its last value
        // also holds for the tests that run afterwards.
        SetThemed(themed);
        THeaderGrid grid;
        grid.show();
        const TGrCustomColumn &column = grid.Columns().Item(1);
        const QRect header(column.ScreenLeft(), 0, column.Width(), grid.HeaderSize());
        StartDrag(grid, 1);
        // As the grid paints the header while it is dragged.
        const QImage painted = grid.viewport()->grab(header).toImage();
        const QImage box = grid.DragBox().grab().toImage();
        // The drag is ended before the assertions, because a failing ASSERT returns at once and
        // would leave it running. Position 150 is in the left half of column 1 itself, so the
        // column stays where it is.
        DropAt(grid, {150, 5});
        // Equal sizes are required first, since the loops below read both images at the same
        // coordinates.
        ASSERT_EQ(box.size(), painted.size());
        // The box's own frame line runs along its bottom and right edges; inside it is the
        // header.
        for (int y = 0; y < box.height() - 1; ++y)
            for (int x = 0; x < box.width() - 1; ++x)
                ASSERT_EQ(box.pixelColor(x, y), painted.pixelColor(x, y)) << x << "," << y;
    }
    SetThemed(true);
}

// The arrow's shape is its window mask. Column 4 is the middle of the 9 pixels: each orientation
// has the middle pixel in the tested row but not the one at the left border, near the bottom for 1
// and near the top for 2.
TEST(GridDragBox, ArrowsAreRedAndShapedByOrientation)
{
    const struct { int orientation; QPoint inside; QPoint outside; } cases[] = {
        {1, {4, 8}, {0, 8}},
        {2, {4, 1}, {0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.orientation);
        TDragArrow arrow(nullptr);
        arrow.SetOrientation(c.orientation);
        EXPECT_EQ(arrow.size(), QSize(9, 9));
        EXPECT_TRUE(arrow.mask().contains(c.inside));
        EXPECT_FALSE(arrow.mask().contains(c.outside));
        EXPECT_EQ(arrow.grab().toImage().pixelColor(c.inside), QColor(255, 0, 0));
    }
}

// A cut text in a column with coShowTextFitHint takes precedence over the cell hint. When the text
// fits or the column lacks the option, the hint from the handler is shown, and an empty one opens
// no window.
TEST(GridHints, TextFitHintOnlyForCutTextsOfMarkedColumns)
{
    const QString longText(20, QLatin1Char('W')); // cut, but fits the client width
    const struct
    {
        const char *name;
        bool fitHint;
        QString text;
        QString cellHint;
        QString shown; // empty: no hint
    } cases[] = {
        {"cut text", true, longText, "cell", longText},
        {"short text shows the cell hint", true, "ab", "cell", "cell"},
        {"unmarked column", false, longText, "cell", "cell"},
        {"nothing to show", true, "ab", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        THeaderGrid grid;
        grid.activateWindow();
        QApplication::setActiveWindow(&grid);
        if (c.fitHint)
            grid.Columns().Item(1).SetOptions(coShowTextFitHint);
        grid.Texts.insert(QStringLiteral("r1c1"), c.text);
        grid.SetOnCellHint([&](TGrCustomGridControl &, int, int, QString &value) {
            value = c.cellHint;
        });
        // CellHover takes the column first and then the row, the reverse of the order in the keys
        // of Texts.
        grid.CellHover(1, 1);
        EXPECT_EQ(ShownHint(grid), c.shown);
        // Column and row -1 mean that the mouse is over no cell, which hides the hint.
        grid.CellHover(-1, -1);
        EXPECT_FALSE(grid.HintWindow().isVisible());
    }
}

// The new height is the mouse's y less the row's top at 18, but at least 8. A move to 50 gives 32;
// a move to 20 would give 2 and is raised to 8. Without goRowResizing the same gesture leaves the
// height at 16.
TEST(GridRows, ResizingAtTheIndicatorEdgeDrawsALineAndSetsTheHeight)
{
    const struct { bool resizing; int moveY; int height; } cases[] = {
        {true, 50, 32},
        {true, 20, 8}, // not above the row's top + 8
        {false, 50, 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.moveY);
        THeaderGrid grid;
        if (c.resizing)
            grid.SetOptions(grid.Options() | goRowResizing);
        // Bottom is exclusive, so the last pixel row of the row is one less. The edge can be
        // gripped only over the indicator: x 5 is inside its 12 pixels, x 20 is already in column
        // 0.
        const int edge = grid.GetRowRect(0).Bottom - 1;
        EXPECT_EQ(grid.RowResizeEdgeAt({5, edge}), c.resizing ? 0 : -1);
        EXPECT_EQ(grid.RowResizeEdgeAt({20, edge}), -1);
        Press(grid, {5, edge});
        EXPECT_EQ(grid.IsResizingRow(), c.resizing);
        Move(grid, {5, c.moveY});
        const int line = 18 + std::max(c.height, 8);
        const QImage shown = grid.viewport()->grab().toImage();
        // The columns end at 312, so x 390 shows that the line runs on across the empty area,
        // where no cell content could be taken for it.
        EXPECT_EQ(shown.pixelColor(390, line) == QColor(Qt::black), c.resizing);
        Release(grid, {5, c.moveY});
        EXPECT_EQ(grid.Heights[0], c.height);
        EXPECT_NE(grid.viewport()->grab().toImage().pixelColor(390, line), QColor(Qt::black));
    }
}

// A footer click is reported for the column under the mouse. Position 350 is past the end of the
// columns at 312 and reports nothing, and neither click reaches the header's handler.
TEST(GridFooter, ReleaseFiresTheFooterClickOfTheColumnUnderTheMouse)
{
    THeaderGrid grid;
    grid.SetOptions(grid.Options() | goFooter);
    std::vector<int> clicks;
    grid.SetOnFooterClick([&](TGrCustomGridControl &, int col) { clicks.push_back(col); });
    const int y = grid.GetFooterRect().Top + 5;
    Press(grid, {150, y});
    Release(grid, {150, y});
    Press(grid, {350, y}); // right of the columns
    Release(grid, {350, y});
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_TRUE(grid.Clicks.empty());
}

TEST(GridHeader, PressedHeaderIsPaintedPressedUntilRelease)
{
    THeaderGrid grid;
    grid.SetEnableVisualStyles(false);
    // Replacing the options drops coCanSort, so the release triggers no sort that could affect the
    // comparison of the images.
    grid.Columns().Item(0).SetOptions(coCanClick);
    const QImage before = grid.viewport()->grab().toImage();
    Press(grid, {50, 5});
    const QImage pressed = grid.viewport()->grab().toImage();
    Release(grid, {50, 5});
    const QImage after = grid.viewport()->grab().toImage();
    // The pressed header's face differs; the neighbouring header does not change.
    EXPECT_NE(pressed.copy(13, 1, 98, 16), before.copy(13, 1, 98, 16));
    EXPECT_EQ(pressed.copy(113, 1, 98, 16), before.copy(113, 1, 98, 16));
    EXPECT_EQ(after.copy(13, 1, 98, 16), before.copy(13, 1, 98, 16));
}

TEST(GridHeader, HeaderHintShowsOncePerColumnBelowTheHeader)
{
    THeaderGrid grid;
    grid.activateWindow();
    QApplication::setActiveWindow(&grid);
    grid.Columns().Item(1).Header().SetHint(QStringLiteral("second"));
    // No button is held, so this is a hover: it sets the hot column and shows its hint.
    Send(grid.viewport(), QEvent::MouseMove, {150, 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(grid.HotColumn(), 1);
    EXPECT_EQ(ShownHint(grid), QStringLiteral("second"));
    Send(grid.viewport(), QEvent::MouseMove, {50, 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(grid.HotColumn(), 0);
    // Column 0 becomes hot but has no hint of its own, so the hint of column 1 must go and not
    // linger.
    EXPECT_FALSE(grid.HintWindow().isVisible());
    Send(grid.viewport(), QEvent::MouseMove, {50, 80}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(grid.HotColumn(), -1);
}

// A header or footer hint stays while the mouse moves over its column's header or footer, and
// goes when the mouse leaves it for the rows or for a column without a hint.
TEST(GridHints, HeaderAndFooterHintsStayWhileTheMouseIsOverTheirColumn)
{
    for (const bool footer : {false, true}) {
        SCOPED_TRACE(footer ? "footer" : "header");
        THeaderGrid grid;
        grid.SetOptions(grid.Options() | goFooter);
        grid.activateWindow();
        QApplication::setActiveWindow(&grid);
        grid.Columns().Item(1).Header().SetHint(QStringLiteral("head"));
        grid.Columns().Item(1).Footer().SetHint(QStringLiteral("foot"));
        const QString hint = footer ? QStringLiteral("foot") : QStringLiteral("head");
        const int y = footer ? grid.GetFooterRect().Top + 3 : 3;
        const auto hover = [&](QPoint point) { QTest::mouseMove(grid.viewport(), point); };
        // Starts over the rows, so that the first move into the header or footer is a real entry.
        hover({150, 80});
        // Two ways of leaving: down or up into the rows of the same column, and sideways to a
        // column without a hint at the same height.
        for (const QPoint away : {QPoint(150, 80), QPoint(50, y)}) {
            SCOPED_TRACE(away.x());
            hover({120, y});
            EXPECT_EQ(ShownHint(grid), hint);
            // Column 1 spans 112 to 211, so 205 is still inside it, and 8 pixels further down is
            // still within the header, which is 18 high.
            hover({205, y + 8}); // still over the same column
            EXPECT_EQ(ShownHint(grid), hint);
            hover(away);
            EXPECT_FALSE(grid.HintWindow().isVisible());
        }
    }
}

// Each hint's window has its top-left corner where the grid puts it: the text-fit hint over
// its cell, the cell hint 20 pixels above the cell at its right edge (not past the client
// width), the header hint below the header and the footer hint below the client area, both at
// the column's left edge.
TEST(GridHints, HintWindowsHaveTheirTopLeftCornerWhereTheGridPutsThem)
{
    enum TWhere { TextFit, Cell, Header, Footer };
    const struct
    {
        const char *name;
        TWhere where;
        int lastColumnWidth;
    } cases[] = {
        {"text-fit hint", TextFit, 100},
        {"cell hint", Cell, 100},
        {"cell hint of a cell past the client width", Cell, 500},
        {"header hint", Header, 100},
        {"footer hint", Footer, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        THeaderGrid grid;
        grid.SetOptions(grid.Options() | goFooter);
        grid.activateWindow();
        QApplication::setActiveWindow(&grid);
        // The wide case uses the last column: it starts at 212 and would end at 712, far past the
        // client width, so the hint's left edge is limited to that width. The other cases use
        // column 1.
        const int col = c.lastColumnWidth > 100 ? 2 : 1;
        grid.Columns().Item(2).SetWidth(c.lastColumnWidth);
        grid.Columns().Item(col).SetOptions(coShowTextFitHint);
        grid.Columns().Item(col).Header().SetHint(QStringLiteral("head"));
        grid.Columns().Item(col).Footer().SetHint(QStringLiteral("foot"));
        // Only this case gets a cut text. The column has coShowTextFitHint in all cases, so a long
        // text would otherwise replace the cell hint that the other cases expect.
        if (c.where == TextFit)
            grid.Texts.insert(QStringLiteral("r1c%1").arg(col), QString(20, QLatin1Char('W')));
        grid.SetOnCellHint([](TGrCustomGridControl &, int, int, QString &value) {
            value = QStringLiteral("note");
        });
        const TRect cell = grid.GetCellRect(col, 1);
        const int left = grid.Columns().Item(col).Left();
        QPoint expected;
        switch (c.where) {
        case TextFit:
            grid.CellHover(col, 1);
            expected = {cell.Left, cell.Top};
            break;
        case Cell:
            grid.CellHover(col, 1);
            expected = {std::min(cell.Right, grid.ClientWidth()), cell.Top - 20};
            break;
        case Header:
            QTest::mouseMove(grid.viewport(), {left + 10, 5});
            expected = {left, grid.HeaderSize() + 2};
            break;
        case Footer:
            QTest::mouseMove(grid.viewport(), {left + 10, grid.GetFooterRect().Top + 3});
            expected = {left, grid.viewport()->height() + 2}; // the client height + 2
            break;
        }
        const TGrHintWindow &hint = grid.HintWindow();
        ASSERT_TRUE(hint.isVisible());
        // Hint windows are placed in screen coordinates, so the expected client point is mapped
        // before it is compared.
        EXPECT_EQ(hint.geometry().topLeft(), grid.viewport()->mapToGlobal(expected));
        if (c.where == TextFit)
            EXPECT_EQ(hint.text(), QString(20, QLatin1Char('W')));
    }
}

// A column scrolled partly under the indicator or the fixed columns gets its header and footer
// hints where it shows, right of them, not at its hidden left edge. The indicator is 12 pixels
// wide; the view is scrolled by 100.
TEST(GridHints, HeaderAndFooterHintsStartAtTheVisibleLeftEdgeOfAScrolledColumn)
{
    const struct
    {
        const char *name;
        int fixedCols;
        int hoverX;
        int hintX;
    } cases[] = {
        {"scrolled under the indicator", 0, 60, 12},
        {"scrolled under a fixed column", 1, 150, 112},
        {"the fixed column itself", 1, 50, 12},
    };
    for (const bool footer : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (footer ? ", footer" : ", header"));
            THeaderGrid grid;
            grid.SetOptions(grid.Options() | goFooter);
            grid.Columns().Item(1).SetWidth(300);
            grid.Columns().Item(2).SetWidth(300);
            // Without fixed columns, column 0 is 300 wide and scrolling by 100 puts its left edge
            // at 12 - 100 = -88, so the hint starts at the indicator's end, 12. With one fixed
            // column, column 1 scrolls from 112 to 12 and is covered up to 112, where its hint
            // starts. The fixed column does not scroll.
            grid.Columns().Item(0).SetWidth(c.fixedCols > 0 ? 100 : 300);
            grid.SetFixedCols(c.fixedCols);
            grid.resize(320, 150);
            grid.activateWindow();
            QApplication::setActiveWindow(&grid);
            grid.HorzScrollBar().SetPosition(100);
            // The column is looked up after scrolling, since the same x then lies over a different
            // part of the columns.
            const int col = grid.HeaderColumnAt(c.hoverX);
            ASSERT_GE(col, 0);
            grid.Columns().Item(col).Header().SetHint(QStringLiteral("head"));
            grid.Columns().Item(col).Footer().SetHint(QStringLiteral("foot"));
            const int y = footer ? grid.GetFooterRect().Top + 3 : 5;
            QTest::mouseMove(grid.viewport(), {c.hoverX, y});
            ASSERT_EQ(ShownHint(grid), footer ? QStringLiteral("foot") : QStringLiteral("head"));
            const QPoint expected(c.hintX, footer ? grid.viewport()->height() + 2
                                                  : grid.HeaderSize() + 2);
            EXPECT_EQ(grid.HintWindow().geometry().topLeft(),
                      grid.viewport()->mapToGlobal(expected));
        }
    }
}

// The split and indicator cursors belong to their areas: moving from them to where no area is
// (right of the columns, below the rows) brings back the default cursor.
TEST(GridHeader, OutsideEveryAreaTheCursorIsTheDefault)
{
    const struct
    {
        const char *name;
        // The starting point is computed from the grid because the row edges are known only once
        // it exists.
        std::function<QPoint(THeaderGrid &)> from;
    } cases[] = {
        {"the last column's resize grip", [](THeaderGrid &) { return QPoint(312, 5); }},
        {"a row's resize edge",
         [](THeaderGrid &g) { return QPoint(5, g.GetRowRect(0).Bottom - 1); }},
        {"the indicator over a row",
         [](THeaderGrid &g) { return QPoint(5, g.GetRowRect(1).Top + 5); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        THeaderGrid grid;
        grid.SetOptions(grid.Options() | goRowResizing);
        grid.viewport()->grab(); // the indicator cursor covers the rows drawn
        const auto hover = [&](QPoint point) {
            Send(grid.viewport(), QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton);
        };
        hover(c.from(grid));
        ASSERT_EQ(grid.viewport()->cursor().shape(), Qt::BitmapCursor);
        // This point is right of the columns' end at 312 and below the rows. The move has to reset
        // the cursor actively, as a widget keeps its last cursor until another is set.
        hover({360, 120});
        ASSERT_EQ(grid.Geometry().AreaAt({360, 120}), haNone);
        EXPECT_EQ(grid.viewport()->cursor().shape(), Qt::ArrowCursor);
    }
}

// A click or a turn of the wheel in the grid, a key, the grid hiding or losing the focus ends
// a hint; a click leaves it hidden while the mouse stays in its cell.
TEST(GridHints, HintEndsOnAClickAWheelAKeyTheGridHidingOrLosingTheFocus)
{
    // Lies in column 1 (x 112 to 211) and row 1, the cell whose hint is shown through CellHover(1,
    // 1).
    const QPoint inCell(150, 45);
    const struct
    {
        const char *name;
        std::function<void(THeaderGrid &)> act;
    } cases[] = {
        {"a click",
         [&](THeaderGrid &grid) {
             Send(grid.viewport(), QEvent::MouseButtonPress, inCell, Qt::LeftButton,
                  Qt::LeftButton);
             Send(grid.viewport(), QEvent::MouseButtonRelease, inCell, Qt::LeftButton,
                  Qt::NoButton);
         }},
        {"the wheel",
         [&](THeaderGrid &grid) {
             // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
             QWheelEvent wheel(inCell, grid.viewport()->mapToGlobal(inCell), {}, {0, -120},
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(grid.viewport(), &wheel);
         }},
        {"a key", [](THeaderGrid &grid) { QTest::keyClick(&grid, Qt::Key_Down); }},
        {"the grid hiding", [](THeaderGrid &grid) { grid.hide(); }},
        {"the focus leaving",
         [](THeaderGrid &grid) {
             QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
             QApplication::sendEvent(&grid, &out);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        THeaderGrid grid;
        grid.activateWindow();
        QApplication::setActiveWindow(&grid);
        grid.SetOnCellHint([](TGrCustomGridControl &, int, int, QString &value) {
            value = QStringLiteral("note");
        });
        grid.CellHover(1, 1);
        ASSERT_EQ(ShownHint(grid), QStringLiteral("note"));
        c.act(grid);
        EXPECT_FALSE(grid.HintWindow().isVisible());
    }
    THeaderGrid grid;
    grid.activateWindow();
    QApplication::setActiveWindow(&grid);
    grid.SetOnCellHint([](TGrCustomGridControl &, int, int, QString &value) {
        value = QStringLiteral("note");
    });
    grid.CellHover(1, 1);
    Send(grid.viewport(), QEvent::MouseButtonPress, inCell, Qt::LeftButton, Qt::LeftButton);
    // Hovering the clicked cell again must not bring the hint back; only a move to another cell,
    // below, allows hints again.
    grid.CellHover(1, 1);
    EXPECT_FALSE(grid.HintWindow().isVisible());
    grid.CellHover(0, 1);
    EXPECT_EQ(ShownHint(grid), QStringLiteral("note"));
}

// The hint window is a tool tip in the platform's tool-tip look that no mouse event stops at
// (the click on a cell under it reaches the cell). Under X11 it keeps its transparency for
// input only when it stays on top from the start.
TEST(GridHints, HintWindowIsATransparentToolTip)
{
    THeaderGrid grid;
    const TGrHintWindow &hint = grid.HintWindow();
    EXPECT_EQ(hint.windowType(), Qt::ToolTip);
    EXPECT_TRUE(hint.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(hint.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(hint.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(hint.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(hint.font(), QToolTip::font());
    EXPECT_EQ(hint.palette().color(QPalette::ToolTipBase),
              QToolTip::palette().color(QPalette::ToolTipBase));
    // As a child of the grid, the window is deleted by Qt together with it.
    EXPECT_EQ(hint.parentWidget(), &grid);
}

// A cut text's whole text is at most the client width wide, a cell's hint at most 250 pixels:
// longer lines are broken, at spaces where there are any.
TEST(GridHints, LongHintsAreBrokenIntoLinesOfTheirWidth)
{
    const QString words = QStringLiteral("many words ").repeated(30).trimmed();
    const QString letters(200, QLatin1Char('W'));
    const struct
    {
        const char *name;
        bool fitHint;
        QString text;
        int width;
    } cases[] = {
        {"cut text", true, words, 400},
        {"cut text without spaces", true, letters, 400},
        {"cell hint", false, words, 250},
        {"cell hint without spaces", false, letters, 250},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        THeaderGrid grid;
        grid.activateWindow();
        QApplication::setActiveWindow(&grid);
        if (c.fitHint) {
            grid.Columns().Item(1).SetOptions(coShowTextFitHint);
            grid.Texts.insert(QStringLiteral("r1c1"), c.text);
        } else {
            grid.SetOnCellHint([&](TGrCustomGridControl &, int, int, QString &value) {
                value = c.text;
            });
        }
        // The limit is the smaller of the case's width and the client width, and 8 pixels of it go
        // to the margins: a 250 pixel cell hint leaves 242 for its text.
        const int width = std::min(c.width, grid.ClientWidth()) - 8; // less the window's margins
        grid.CellHover(1, 1);
        const QStringList lines = ShownHint(grid).split(u'\n');
        EXPECT_GT(lines.size(), 1);
        for (const QString &line : lines)
            EXPECT_LE(QFontMetrics(QToolTip::font()).horizontalAdvance(line), width);
        // Joining the lines must give back the exact text. A break at a space replaces that space,
        // and a break inside a word adds and loses nothing, hence the two separators.
        EXPECT_EQ(lines.join(c.text.contains(u' ') ? QStringLiteral(" ") : QString()), c.text);
        EXPECT_LE(grid.HintWindow().width(), std::min(c.width, grid.ClientWidth()));
        grid.CellHover(-1, -1);
        EXPECT_FALSE(grid.HintWindow().isVisible());
    }
}

// Whether a text is cut has to be judged with the font the cell is painted in. The column is made
// just wide enough for the regular font, so the hint may appear only when the selected cell is
// drawn bold.
TEST(GridHints, BoldSelectedCellsAreMeasuredBold)
{
    const QString text = QStringLiteral("Measured text");
    for (bool bold : {false, true}) {
        SCOPED_TRACE(bold);
        THeaderGrid grid;
        grid.activateWindow();
        QApplication::setActiveWindow(&grid);
        TGrCustomColumn &column = grid.Columns().Item(1);
        column.SetOptions(coShowTextFitHint);
        grid.Texts.insert(QStringLiteral("r1c1"), text);
        QFont boldFont = column.Font();
        boldFont.setBold(true);
        const int regular = column.Display().ContentWidth(text, column.Font());
        // The test means something only if the bold font really is wider than the regular one.
        ASSERT_GT(TextWidthByDrawText(QFontMetrics(boldFont), text), regular);
        column.SetWidth(regular + 5); // fits unless bold
        // aoHideSelection is cleared in both runs, so that they differ just in the bold option.
        grid.SetAppearanceOptions(
            (grid.AppearanceOptions() & ~TAppearanceOptions(aoHideSelection)) |
            (bold ? TAppearanceOptions(aoBoldTextSelection) : TAppearanceOptions()));
        grid.Select(1, 1);
        grid.CellHover(1, 1);
        EXPECT_EQ(ShownHint(grid), bold ? text : QString());
        grid.CellHover(-1, -1);
        EXPECT_FALSE(grid.HintWindow().isVisible());
    }
}

// Sends the moves and the release to the viewport and not to the box, as happens when the box has
// not got the mouse. The result must match a drop through the box: 290 is the right half of column
// 2, so column 0 goes to the end.
TEST(GridHeader, GridPassesTheMouseToTheDragBoxWhenTheBoxCouldNotTakeIt)
{
    THeaderGrid grid;
    StartDrag(grid, 0);
    Move(grid, {290, 6});
    EXPECT_TRUE(grid.DragArrow(true).isVisible());
    Release(grid, {290, 6});
    EXPECT_FALSE(grid.IsDraggingColumn());
    EXPECT_EQ(grid.Order(), (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(grid.Clicks.empty());
    EXPECT_TRUE(grid.Sorts.empty());
}

TEST(GridHeader, LosingTheApplicationEndsAResize)
{
    THeaderGrid grid;
    Press(grid, {111, 5});
    ASSERT_TRUE(grid.IsResizingColumn());
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&grid, &deactivate);
    EXPECT_FALSE(grid.IsResizingColumn());
    // If the resize were still pending, this release would set the width to 150 - 12 = 138.
    Release(grid, {150, 5});
    EXPECT_EQ(grid.Columns().Item(0).Width(), 100);
}

TEST(GridHeader, DeletingTheColumnBeingResizedEndsTheResize)
{
    THeaderGrid grid;
    Press(grid, {311, 5});
    ASSERT_TRUE(grid.IsResizingColumn());
    // Removes the column while the grid is still resizing it. The move and release that follow
    // must not touch the deleted column, nor resize column 1, which is now the last.
    grid.Columns().Delete(grid.Columns().Item(2));
    Move(grid, {350, 5});
    Release(grid, {350, 5});
    EXPECT_FALSE(grid.IsResizingColumn());
    EXPECT_EQ(grid.Columns().Item(1).Width(), 100);
}
