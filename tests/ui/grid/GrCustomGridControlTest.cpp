/*
 * Checks the geometry, scrolling, column events, text export and font handling of the custom grid
 * through its public calls. The tests create their own grids and share no state, so they can run
 * in any order, but a QApplication must exist because the grids are widgets. Most expected pixels
 * derive from a few default sizes: a 12 pixel indicator, an 18 pixel header, 16 pixel rows with a
 * 1 pixel line below, and columns 100 wide. The last two tests use a report grid inside a form,
 * since there the font comes from the parent.
 */
#include "RowListGrid.h"

#include "ui/grid/GrDisplays.h"
#include "ui/grid/GrGrid.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tolvane;
using tolvane::test::TRowListGrid;


TEST(GridLayout, AreasAndRowTopsFollowTheOptions)
{
    TRowListGrid grid(3);
    EXPECT_EQ(grid.GridSpace(lpLeft), 0);
    EXPECT_EQ(grid.GridSpace(lpTop), 0);
    EXPECT_EQ(grid.GridSpace(lpRight), 1);
    EXPECT_EQ(grid.GridSpace(lpBottom), 1);
    // The body starts right of the 12 pixel indicator and below the 18 pixel header. Two columns
    // of 100 put its right edge at 212, and without a footer it reaches down to the end of the
    // viewport.
    const TRect body = grid.GetBodyRect();
    EXPECT_EQ(body.Left, 12);
    EXPECT_EQ(body.Top, 18);
    EXPECT_EQ(body.Right, 12 + 200);
    EXPECT_EQ(body.Bottom, grid.viewport()->height());
    EXPECT_EQ(grid.GetRowTop(0), 18);
    // A row takes its height plus the line below it: 18 + 16 + 1 = 35.
    EXPECT_EQ(grid.GetRowTop(1), 35);
    // The row rectangle begins at 0, so it covers the indicator, and it includes the line below
    // the row. The cell rectangle in the next check leaves that line out and ends at 51 instead of
    // 52.
    EXPECT_EQ(grid.GetRowRect(1), (TRect{0, 35, 212, 35 + 16 + 1}));
    EXPECT_EQ(grid.GetCellRect(1, 1), (TRect{112, 35, 212, 51}));
    EXPECT_EQ(grid.GetHeaderRect(), (TRect{12, 0, 212, 18}));

    grid.SetRowVisible(0, false); // a hidden row takes no room
    EXPECT_EQ(grid.GetRowTop(1), 18);
    EXPECT_EQ(grid.FirstVisibleRow(), 1);
    grid.SetRowVisible(0, true);

    grid.SetOptions(grid.Options() | goInput);
    // The input band lies between header and body and takes the row height of 16 plus 6 plus a
    // line of 1, so 23 pixels. The footer checked below is just as high, but is taken from the
    // bottom of the body.
    EXPECT_EQ(grid.GetBodyRect().Top, 18 + 16 + 6 + 1);
    EXPECT_EQ(grid.GetInputRect(), (TRect{12, 18, 212, 41}));
    grid.SetOptions(grid.Options() | goFooter);
    EXPECT_EQ(grid.GetBodyRect().Bottom, grid.viewport()->height() - 23);
    EXPECT_EQ(grid.GetFooterRect().Top, grid.viewport()->height() - 23);

    grid.SetAppearanceOptions(grid.AppearanceOptions() | ao3DGridLines);
    EXPECT_EQ(grid.GridSpace(lpLeft), 1);
    // The combined value is a sum: one pixel at the top and one at the bottom.
    EXPECT_EQ(grid.GridSpace(lpTopBottom), 2);
    grid.SetGridLinesStyle(lsHorizontalOnly);
    // With horizontal lines only, the columns have no line between them, so the space on the right
    // drops from 1 to 0.
    EXPECT_EQ(grid.GridSpace(lpRight), 0);
}

TEST(GridLayout, PropertiesKeepTheirRules)
{
    TRowListGrid grid;
    // Sizes of zero or less are ignored, not clamped, so the default of 16 survives both calls.
    grid.SetRowSize(0);
    grid.SetRowSize(-4);
    EXPECT_EQ(grid.RowSize(), 16);
    // Setting the version has no effect; the property keeps reporting its own value.
    grid.SetVersion(QStringLiteral("7.0"));
    EXPECT_EQ(grid.Version(), QStringLiteral("5.6"));
    // An unmatched EndUpdate must leave the counter at 0. If it went to -1, the next BeginUpdate
    // would only bring it back to 0 and the grid would not count as updating.
    grid.EndUpdate(); // without BeginUpdate
    EXPECT_EQ(grid.UpdateCount(), 0);
    grid.BeginUpdate();
    grid.BeginUpdate();
    grid.EndUpdate();
    // Updates nest: two begins and one end leave a count of 1, and only the second end finishes
    // the update.
    EXPECT_TRUE(grid.IsUpdating());
    grid.EndUpdate();
    EXPECT_FALSE(grid.IsUpdating());
}

TEST(GridRows, SetRowCountAddsOrDeletesTheLastRows)
{
    TRowListGrid grid(5);
    // A negative count is refused and the rows stay as they are.
    grid.SetRowCount(-1);
    EXPECT_EQ(grid.GetRowCount(), 5);
    grid.SetRowCount(2);
    // Rows are deleted from the end, 4 then 3 then 2, so the indexes still to be deleted stay
    // valid while the list shrinks.
    EXPECT_EQ(grid.Deleted, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(grid.GetRowCount(), 2);
    grid.SetRowCount(6);
    EXPECT_EQ(grid.GetRowCount(), 6);
}

TEST(GridScrolling, TheVerticalBarCountsVisibleRowsAndScrollToRowBringsRowsIntoView)
{
    TRowListGrid grid(100);
    grid.resize(250, 150);
    const int bodyHeight = grid.GetBodyRect().Height();
    // A row takes 17 pixels with its line, and the division drops a partly visible row at the
    // bottom.
    const int fitting = bodyHeight / 17;
    TGrScrollBar &bar = grid.VertScrollBar();
    EXPECT_EQ(bar.Max(), 100);
    // The page is one larger than the number of fitting rows. With a maximum of 100 the highest
    // position is then 100 - (fitting + 1) + 1 = 100 - fitting, which puts row 99 at the bottom of
    // the view.
    EXPECT_EQ(bar.PageSize(), fitting + 1);
    EXPECT_EQ(grid.LastFullyVisibleRow(), fitting - 1);
    EXPECT_EQ(grid.CountRowsInView(false), fitting);

    grid.ScrollToRow(3); // fully visible already
    EXPECT_EQ(grid.FirstRow(), 0);
    grid.ScrollToRow(99); // the last row becomes the bottom row
    EXPECT_EQ(grid.LastFullyVisibleRow(), 99);
    EXPECT_EQ(grid.FirstRow(), 100 - fitting);
    EXPECT_EQ(bar.Position(), 100 - fitting);
    grid.ScrollToRow(10); // above the first row: becomes the top row
    EXPECT_EQ(grid.FirstRow(), 10);
    EXPECT_EQ(grid.GetRowTop(10), 18);
    grid.ScrollToRow(100); // not a row
    grid.ScrollToRow(-1);
    EXPECT_EQ(grid.FirstRow(), 10);

    EXPECT_EQ(grid.LastFullyVisibleRowInBody(), 10 + fitting - 1);
    std::vector<int> changed;
    grid.SetOnChangeRowHeight([&](TGrCustomGridControl &, int index, int height) {
        // Packs index and height into one number: row 10 with height 33 gives 10 * 1000 + 33 =
        // 10033.
        changed.push_back(index * 1000 + height);
    });
    // With its line the row now takes 34 pixels, exactly two ordinary rows, so one row fewer fits
    // below it.
    grid.SetRowHeight(10, 16 + 17); // one row as high as two
    EXPECT_EQ(changed, std::vector<int>{10033});
    EXPECT_EQ(grid.LastFullyVisibleRowInBody(), 10 + fitting - 2);
    EXPECT_EQ(grid.GetRowTop(11), 18 + 33 + 1);
    grid.SetRowHeight(10, 16);

    grid.SetRowVisible(11, false); // scrolling steps over hidden rows
    grid.VertScrollBar().MoveBy(1);
    // A step of 1 from row 10 would land on hidden row 11 and goes on to 12; the step back skips
    // it in the same way.
    EXPECT_EQ(grid.FirstRow(), 12);
    grid.VertScrollBar().MoveBy(-1);
    EXPECT_EQ(grid.FirstRow(), 10);
    // One end of the range is not counted: rows 0 to 12 are 13, less hidden row 11 that would be
    // 12, and the result is 11.
    EXPECT_EQ(grid.VisibleRowsBetween(0, 12), 11);
}

TEST(GridScrolling, TheHorizontalBarCoversTheColumnsAndBringsAColumnIntoView)
{
    TRowListGrid grid(3);
    grid.resize(150, 150);
    TGrScrollBar &bar = grid.HorzScrollBar();
    // This bar counts pixels, not rows: 12 for the indicator and 2 * 100 for the columns. Its page
    // also has one extra, so the highest position is 212 less the viewport width.
    EXPECT_EQ(bar.Max(), 212);
    EXPECT_EQ(bar.PageSize(), grid.viewport()->width() + 1);
    EXPECT_TRUE(bar.Visible());
    EXPECT_EQ(grid.HorizontalOverflow(), 212 - grid.viewport()->width());
    grid.ScrollColumnIntoView(grid.Columns().Item(1));
    // Column 1 ends at 212, so its right edge meets the right edge of the viewport only at the
    // highest position.
    EXPECT_EQ(bar.Position(), 212 - grid.viewport()->width());
    EXPECT_EQ(grid.GetCellRect(1, 0).Right, grid.viewport()->width());
    grid.ScrollColumnIntoView(grid.Columns().Item(0));
    EXPECT_EQ(bar.Position(), 0);
    grid.resize(400, 150);
    EXPECT_FALSE(bar.Visible());
}

TEST(GridColumns, ColumnChangesReachTheGridsEvents)
{
    TRowListGrid grid(2);
    std::vector<std::string> events;
    // The handlers are set after the grid has its two columns, so creating those columns leaves no
    // entry in the list.
    grid.SetOnColumnMove([&](TGrCustomGridControl &, int col, int from, int to) {
        events.push_back("move " + std::to_string(col) + " " + std::to_string(from) + ">" +
                         std::to_string(to));
    });
    grid.SetOnColumnResize([&](TGrCustomGridControl &, int col) {
        events.push_back("resize " + std::to_string(col));
    });
    grid.SetOnDataChange([&](TGrCustomGridControl &, TDataChange change, int index) {
        events.push_back("data " + std::to_string(change) + " " + std::to_string(index));
    });
    grid.Columns().Item(0).SetWidth(150);
    EXPECT_EQ(grid.HorzScrollBar().Max(), 12 + 250);
    grid.Columns().MoveColumn(0, 1);
    grid.Columns().Add(std::make_unique<TGrTextColumn>());
    // The order matters as well as the content. The added column is reported with index 2, behind
    // the two existing ones, and the change kind is written as its number.
    EXPECT_EQ(events, (std::vector<std::string>{"resize 0", "move 0 0>1", "data 0 2"}));
}

TEST(GridText, CellsJoinWithTheSeparatorAndLineBreaksAreMarked)
{
    TRowListGrid grid(2);
    grid.Texts[QStringLiteral("r1c0")] = QStringLiteral("two\nlines");
    // The percent sign marks a line break inside a cell, which tells it apart from the break that
    // ends a row. The text opens with a separator and the first row closes with one before its
    // break, while the last row has neither break nor separator after it.
    EXPECT_EQ(grid.GridAsText(u';'), QStringLiteral(";r0c0;r0c1;\ntwo%\nlines;r1c1"));
    TRowListGrid empty(0);
    // Without rows the opening separator is all that remains.
    EXPECT_EQ(empty.GridAsText(u','), QStringLiteral(","));
}

TEST(GridColumns, FittingAColumnTakesItsWidestCellOrHeader)
{
    TRowListGrid grid(3);
    TGrCustomColumn &column = grid.Columns().Item(0);
    grid.Texts[QStringLiteral("r1c0")] = QStringLiteral("a considerably wider text");
    column.Header().SetCaption(QStringLiteral("H"));
    const int widest = column.Display().ContentWidth(QStringLiteral("a considerably wider text"),
                                                    column.Font());
    grid.FitColumnToContent(column, TGrCustomGridControl::fkHeaderAndRows, false);
    // The fitted width is the widest text plus the padding on both sides and 5 more pixels.
    EXPECT_EQ(column.Width(), 2 * column.Padding() + widest + 5);
    grid.SetRowVisible(1, false);
    // With true as the last argument the hidden row no longer counts. It held the widest text, so
    // the column must become narrower.
    grid.FitColumnToContent(column, TGrCustomGridControl::fkHeaderAndRows, true);
    EXPECT_LT(column.Width(), 2 * column.Padding() + widest + 5);
    grid.FitColumnToContent(column, TGrCustomGridControl::fkHeaderOnly, false);
    // A header fitted alone has a lower limit of 8 for its content, so a very short caption cannot
    // shrink the column further.
    EXPECT_EQ(column.Width(),
              2 * column.Padding() + std::max(8, grid.StyleDisplay().HeaderWidth(column)) + 5);
    column.Header().SetCaption(QStringLiteral("A header caption wider than every cell text"));
    grid.FitColumnToContent(column, TGrCustomGridControl::fkHeaderAndRows, false);
    EXPECT_EQ(column.Width(), 2 * column.Padding() + grid.StyleDisplay().HeaderWidth(column) + 5);
}

TEST(GridSlides, AResizeMovesOrWidensTheSlidesAnchoredRight)
{
    TRowListGrid grid(2);
    grid.resize(300, 150);
    TGrCustomColumn &widens = grid.Columns().Item(0);
    TGrCustomColumn &moves = grid.Columns().Item(1);
    // Anchored left and right, a slide keeps its left edge and takes up the change in width.
    // Anchored right without left, it keeps its width and moves.
    widens.SetSlideAnchors(TAnchors(akLeft | akTop | akRight));
    moves.SetSlideAnchors(TAnchors(akTop | akRight));
    const int left0 = widens.SlideBounds().Left(), width0 = widens.SlideBounds().Width();
    const int left1 = moves.SlideBounds().Left(), width1 = moves.SlideBounds().Width();
    const int client = grid.viewport()->width();
    // Both the frame and its viewport are resized: the slides still move once.
    for (const int change : {50, -20}) {
        SCOPED_TRACE(change);
        grid.resize(grid.width() + change, 150);
        // Measured against the width at the start, not the previous step. The grid goes from 300
        // to 350 and then to 330, so the slides should be about 50 and then 30 pixels off their
        // first bounds; a slide moved twice per resize would show up here.
        const int moved = grid.viewport()->width() - client;
        EXPECT_EQ(widens.SlideBounds().Left(), left0);
        EXPECT_EQ(widens.SlideBounds().Width(), width0 + moved);
        EXPECT_EQ(moves.SlideBounds().Left(), left1 + moved);
        EXPECT_EQ(moves.SlideBounds().Width(), width1);
    }
}

TEST(GridFont, TheTextBandsAndTheColumnsFollowTheFont)
{
    TRowListGrid grid(2);
    // The standard font fits the default sizes.
    EXPECT_EQ(grid.RowSize(), 16);
    EXPECT_EQ(grid.HeaderSize(), 18);
    QFont large = grid.font();
    large.setPointSize(20);
    grid.setFont(large);
    const int line = QFontMetrics(large).height();
    EXPECT_GE(grid.RowSize(), line);
    EXPECT_GE(grid.InputSize(), line);
    EXPECT_GE(grid.HeaderSize(), line);
    EXPECT_GE(grid.FooterSize(), line);
    // Row 5 lies beyond the two rows of the grid, so its rectangle has to come from the general
    // row size plus the line.
    EXPECT_EQ(grid.GetRowRect(5).Bottom - grid.GetRowRect(5).Top, grid.RowSize() + 1);
    EXPECT_EQ(grid.Columns().Item(0).Font().pointSize(), 20);
    // A default font drops the grid's own setting, and the bands must shrink back as well as grow.
    grid.setFont(QFont());
    EXPECT_EQ(grid.RowSize(), 16);
    EXPECT_EQ(grid.HeaderSize(), 18);
    EXPECT_EQ(grid.Columns().Item(1).Font().pointSize(), 9);
}

TEST(GridFont, AGridMadeInsideALargeFontGetsRowsOfThatFont)
{
    QWidget form;
    QFont large = form.font();
    large.setPointSize(16);
    form.setFont(large);
    // The form gets its font before the grid is created, so the grid has to pick it up while it is
    // constructed. It is declared after the form and therefore destroyed first, which keeps the
    // parent from deleting an object on the stack.
    TGrReportGrid grid(&form);
    grid.Columns().Add(std::make_unique<TGrTextColumn>());
    grid.SetRowCount(2);
    EXPECT_GE(grid.RowSize(), QFontMetrics(large).height());
    EXPECT_EQ(grid.GetRowHeight(1), grid.RowSize());
    EXPECT_EQ(grid.Columns().Item(0).Font().pointSize(), 16);
}

// A report grid in a large font, painted at 1 and 2 device pixels per pixel: every band holds
// its text line. The screenshots are for people to look at.
TEST(GridFont, SmokeALargeFontAtScaleOneAndTwo)
{
    QWidget form;
    QFont large = form.font();
    large.setPointSize(18);
    form.setFont(large);
    // The form owns the grid and deletes it at the end of the test.
    auto *grid = new TGrReportGrid(&form);
    grid->SetOptions(TGridOptions(goGrid) | goHeader | goIndicator);
    grid->SetGridLinesStyle(lsActiveRows);
    grid->setAccessibleName(QStringLiteral("Columns"));
    const char *captions[] = {"Name", "Type"};
    for (const char *caption : captions) {
        auto &column = grid->Columns().Add(std::make_unique<TGrTextColumn>());
        column.Header().SetCaption(QString::fromLatin1(caption));
        column.SetWidth(170);
    }
    grid->SetRowCount(3);
    // The texts contain letters that reach below the baseline, where a row that is too low would
    // cut them off.
    const char *texts[] = {"Gypsum", "Jagged query", "Typology"};
    for (int row = 0; row < 3; ++row) {
        grid->SetCells(0, row, QString::fromLatin1(texts[row]));
        grid->SetCells(1, row, QStringLiteral("VARCHAR(%1)").arg(row + 8));
    }
    grid->setGeometry(0, 0, 380, 200);
    form.resize(380, 200);
    form.show();
    grid->SetSelectedRow(1);
    grid->setFocus();

    const int line = grid->fontMetrics().height();
    EXPECT_GE(grid->GetHeaderRect().Bottom - grid->GetHeaderRect().Top, line);
    for (int row = 0; row < 3; ++row) {
        const TRect cell = grid->GetCellRect(0, row);
        EXPECT_GE(cell.Bottom - cell.Top, line) << row;
        EXPECT_GE(cell.Bottom - cell.Top,
                  QFontMetrics(grid->Columns().Item(0).Font()).height()) << row;
    }
    for (const int ratio : {1, 2}) {
        // The image has ratio times as many pixels each way, 760 by 400 at ratio 2. Setting the
        // same device pixel ratio keeps the painting in the form's own coordinates.
        QImage image(form.size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        form.render(&image);
        const QString path = QStringLiteral(TOLVANE_ARTIFACT_DIR) +
                             QStringLiteral("/grid-large-font-x%1.png").arg(ratio);
        // Saving an image does not create directories, so the path must exist first.
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        // Magenta was filled in beforehand, so finding it in the middle would mean that nothing
        // was painted there.
        EXPECT_NE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::magenta));
    }
}
