/*
 * Each test builds a small grid, puts it into one state and paints it, then checks single pixels
 * or what the paint events reported. RowTop and ColumnLeft turn cell indexes into viewport pixels,
 * so the samples hold only while header, indicator, row and column sizes keep their values. Color
 * resolves a TColor through the grid's palette, and Focus makes the grid active where the look
 * depends on focus. Options, selection and focus must be set before the grab, because an image is
 * a snapshot and shows no later change.
 */
#include "RowListGrid.h"

#include "ui/grid/GrDisplays.h"
#include "ui/grid/GrThemes.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QImage>

#include <map>
#include <set>

#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::TRowListGrid;

namespace {

// Row r starts at 18 + 17 r; column c spans 12 + 100 c to 112 + 100 c.
int RowTop(int row)
{
    // RowTop(2) is 52. Of the 17 pixels the first 16 are the cell and offset 16 is the grid line
    // below it, which is why the line checks sample RowTop(r) + 16.
    return 18 + 17 * row;
}
int ColumnLeft(int column)
{
    // ColumnLeft(1) is 112. Offset 99 is the column's vertical grid line; offset 95 is still
    // inside the cell, near its right edge, where the tests expect plain background.
    return 12 + 100 * column;
}

QColor Color(const QWidget &widget, TColor color)
{
    // The palette is the widget's own, so an expected system colour follows the platform's look
    // instead of a fixed RGB value.
    return ToQColor(color, widget.palette());
}

void Focus(QWidget &widget)
{
    widget.activateWindow();
    // activateWindow only asks the window system; this call makes the window active for Qt at
    // once, which setFocus needs to give the grid the keyboard focus.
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
        // The option is only ever removed here: the cases that hide the selection rely on a new
        // grid having aoHideSelection set.
        if (!c.hideSelection)
            grid.SetAppearanceOptions(grid.AppearanceOptions() & ~TAppearanceOptions(aoHideSelection));
        grid.Select(1, 1);
        if (c.focused)
            Focus(grid);
        const QImage image = grid.viewport()->grab().toImage();
        // The current cell (1, 1) is sampled at x 112 + 95 = 207, y 35 + 8 = 43.
        EXPECT_EQ(image.pixelColor(ColumnLeft(1) + 95, RowTop(1) + 8), Color(grid, c.expected));
        // The neighbour in the same row stays plain in every case, since without goSelectFullRow
        // the selection covers one cell.
        EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 95, RowTop(1) + 8), Color(grid, clWindow));
    }
}

TEST(GridPainting, GridLinesShowWhereRowsExistAndFramedLinesAreBlack)
{
    TRowListGrid grid(2);
    grid.resize(300, 150);
    QImage image = grid.viewport()->grab().toImage();
    // This is y 34, the line between rows 0 and 1. With two rows the data ends at y 52, so row 3,
    // starting at y 69, is an empty one.
    const int bottomOfRow0 = RowTop(0) + 16;
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 50, bottomOfRow0), Color(grid, clBtnFace));
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 99, RowTop(0) + 5), Color(grid, clBtnFace));
    // Below the last row the empty rows hide their lines in the background colour.
    const int emptyRowBottom = RowTop(3) + 16;
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 50, emptyRowBottom), Color(grid, clWindow));
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 99, RowTop(3) + 5), Color(grid, clWindow));
    // Right of the columns the control's colour.
    EXPECT_EQ(image.pixelColor(250, 100), Color(grid, clWindow));

    // With lsFramed only the outer edge turns black: the line under the last row (y 51) and the
    // one right of the last column (x 211). The lines between cells keep the grid colour.
    grid.SetGridLinesStyle(lsFramed);
    // The look has changed, so the picture has to be taken again.
    image = grid.viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 50, RowTop(1) + 16), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 50, bottomOfRow0), Color(grid, clBtnFace));
    EXPECT_EQ(image.pixelColor(ColumnLeft(1) + 99, RowTop(0) + 5), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 99, RowTop(0) + 5), Color(grid, clBtnFace));
    // With lsFramed the empty rows show their lines in the grid colour.
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 50, emptyRowBottom), Color(grid, clBtnFace));
}

TEST(GridPainting, FullRowSelectionAndHintMarks)
{
    TRowListGrid grid(3);
    grid.resize(300, 150);
    grid.SetOptions(grid.Options() | goSelectFullRow);
    grid.SetAppearanceOptions(grid.AppearanceOptions() | aoHintMarks);
    // The handler fills the text for one cell and leaves it untouched for the others; a cell with
    // no hint text must get no mark.
    grid.SetOnCellHint([](TGrCustomGridControl &, int col, int row, QString &hint) {
        if (col == 1 && row == 0)
            hint = QStringLiteral("too long to show");
    });
    // Row 2 is selected, so the hint marks in row 0 are looked for outside the highlight.
    grid.Select(0, 2);
    Focus(grid);
    const QImage image = grid.viewport()->grab().toImage();
    for (const int col : {0, 1})
        EXPECT_EQ(image.pixelColor(ColumnLeft(col) + 95, RowTop(2) + 8), Color(grid, clHighlight));
    // The mark sits in the cell's top right corner: the sample is x 209, y 19, two pixels left of
    // the vertical line.
    EXPECT_EQ(image.pixelColor(ColumnLeft(1) + 97, RowTop(0) + 1), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(ColumnLeft(0) + 97, RowTop(0) + 1), QColor(Qt::red));
}

// This asks CellDrawnSelected directly instead of reading pixels, so a case covers all six cells
// of the two columns and three rows.
TEST(GridPainting, WhichCellsAreDrawnSelected)
{
    // The focused grid with cell (1, 1) current; rows 1 and 2 marked where rows are selected.
    const struct {
        const char *what;
        // Added to the options the grid starts with, whereas the appearance options below replace
        // the whole set.
        TGridOptions options;
        TAppearanceOptions appearance;
        bool dontHighlightColumn1;
        bool slides;
        // The pairs are (column, row), the argument order of CellDrawnSelected.
        std::set<std::pair<int, int>> selected;
    } cases[] = {
        {"the current cell", {}, {}, false, false, {{1, 1}}},
        {"a column that is never highlighted", {}, {}, true, false, {}},
        {"full rows", goSelectFullRow, {}, false, false, {{0, 1}, {1, 1}, {0, 2}, {1, 2}}},
        {"full rows with the current cell apart", goSelectFullRow, aoIndicateSelectedCell, false,
         false, {{0, 1}, {0, 2}, {1, 2}}},
        {"slides without highlighted cells", {}, {}, false, true, {}},
        {"slides with highlighted cells", {}, aoHighlightSlideCells, false, true, {{1, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TRowListGrid grid(3);
        grid.resize(300, 150);
        grid.SetOptions(grid.Options() | c.options);
        grid.SetAppearanceOptions(c.appearance);
        if (c.dontHighlightColumn1)
            grid.Columns().Item(1).SetOptions(grid.Columns().Item(1).Options() | coDontHighlight);
        if (c.slides)
            grid.SetGridStyle(gsSlides);
        grid.Select(1, 1);
        // Row 2 is marked in every case, but the mark colours cells only with goSelectFullRow; in
        // the first case just (1, 1) is expected.
        grid.SetSelected(2, true);
        Focus(grid);
        std::set<std::pair<int, int>> selected;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col)
                if (grid.CellDrawnSelected(col, row))
                    selected.insert({col, row});
        EXPECT_EQ(selected, c.selected);
    }
}

TEST(GridPainting, TheIndicatorMarksTheSelectedRowOrLeavesItToTheEvent)
{
    // The selected row's indicator cell under each option, and the rows the event drew.
    std::map<TDrawingOptions, QImage> cells;
    // Indexing creates a missing entry, so a mode whose event never reports a selected row reads
    // as an empty set.
    std::map<TDrawingOptions, std::set<int>> drawn;
    for (const TDrawingOptions options : {doNormal, doBackgroundOnly, doCustom, doCustomOnly}) {
        SCOPED_TRACE(options);
        TRowListGrid grid(3);
        grid.resize(300, 150);
        grid.Select(0, 1);
        grid.SetIndicatorDrawingOptions(options);
        // The handler draws nothing itself. Differences between the saved cells therefore come
        // from what the grid paints in each mode.
        grid.SetOnCustomDrawIndicator([&](TGrCustomGridControl &, int index, const TRect &rect,
                                          bool selected, bool) {
            EXPECT_EQ(rect.Width(), 12);
            if (selected)
                drawn[options].insert(index);
        });
        // Onto a blue image: what the grid leaves unpainted must not be read from memory
        // that an earlier image left behind.
        QImage image(grid.viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::blue);
        grid.viewport()->render(&image);
        // The indicator cell of row 1 with its grid line: 12 wide, y 35 to 51.
        cells[options] = image.copy(0, RowTop(1), 12, 17);
    }
    EXPECT_TRUE(drawn[doNormal].empty());
    // Under these modes the event must report row 1, the current row, as the selected one and no
    // other.
    for (const TDrawingOptions options : {doBackgroundOnly, doCustom, doCustomOnly})
        EXPECT_EQ(drawn[options], std::set<int>{1});
    EXPECT_NE(cells[doNormal], cells[doBackgroundOnly]); // the mark
    EXPECT_NE(cells[doNormal], cells[doCustom]);         // the background
    EXPECT_NE(cells[doBackgroundOnly], cells[doCustomOnly]);
}

TEST(GridPainting, TheIndicatorMarksNoRowWhileTheInputRowHoldsTheSelection)
{
    for (const bool inputSelected : {false, true}) {
        SCOPED_TRACE(inputSelected);
        TRowListGrid grid(3);
        grid.resize(300, 150);
        grid.SetOptions(grid.Options() | goInput);
        grid.Select(0, 1);
        // Row 2 is marked besides the current row 1. The event should call only row 1 selected but
        // both rows highlighted, which keeps the two flags apart.
        grid.SetSelected(2, true);
        grid.SetInputSelected(inputSelected);
        grid.SetIndicatorDrawingOptions(doCustomOnly);
        std::set<int> selected, highlighted;
        grid.SetOnCustomDrawIndicator([&](TGrCustomGridControl &, int index, const TRect &,
                                          bool isSelected, bool isHighlighted) {
            if (isSelected)
                selected.insert(index);
            if (isHighlighted)
                highlighted.insert(index);
        });
        // The image is dropped; the grab only makes the grid paint and so raise the indicator
        // events.
        grid.viewport()->grab();
        EXPECT_EQ(selected, inputSelected ? std::set<int>{} : std::set<int>{1});
        EXPECT_EQ(highlighted, inputSelected ? std::set<int>{} : (std::set<int>{1, 2}));
    }
}

// While the input row holds the selection its cells show it (but the current column's) and no
// focus frame is left on the rows.
TEST(GridPainting, TheInputRowHoldingTheSelectionShowsItAndTakesTheFocusFrame)
{
    for (const bool inputSelected : {false, true}) {
        SCOPED_TRACE(inputSelected);
        TRowListGrid grid(3);
        grid.resize(300, 150);
        grid.SetOptions(grid.Options() | goInput);
        for (int col = 0; col < 2; ++col) { // so that only the focus frame marks a cell
            TGrCustomColumn &column = grid.Columns().Item(col);
            column.SetOptions(column.Options() | coDontHighlight);
        }
        grid.Select(0, 0);
        Focus(grid);
        grid.SetInputSelected(inputSelected);
        const QImage image = grid.viewport()->grab().toImage();
        // Column 1 is not the current column, so its input cell is the one that must show the
        // highlight.
        const QRect other = grid.GetInputCellRect(1).ToQRect();
        // The comparison yields a bool, so the highlight must be there when the input row is
        // selected and absent when it is not.
        EXPECT_EQ(image.pixelColor(other.right() - 5, other.center().y()) == Color(grid, clHighlight),
                  inputSelected);
        const QRect cell = grid.GetCellRect(0, 0).ToQRect();
        bool framed = false;
        // The scan covers the top two pixel rows and stays three pixels clear of the sides. One
        // black pixel is enough, so a frame with gaps still counts.
        for (int x = cell.left() + 3; x < cell.right() - 3; ++x)
            framed = framed || image.pixelColor(x, cell.top()) == QColor(Qt::black) ||
                     image.pixelColor(x, cell.top() + 1) == QColor(Qt::black);
        EXPECT_EQ(framed, !inputSelected);
    }
}

TEST(GridPainting, APartialPaintStillKnowsEveryRowOnScreen)
{
    TRowListGrid grid(5);
    grid.resize(300, 200);
    // The corner ends at y 19 and so touches only the first two pixels of row 0, while all five
    // rows end at y 103, well within the view.
    grid.viewport()->grab(QRect(0, 0, 20, 20)); // paints only the top left corner
    EXPECT_GE(grid.LastRowInView(), 5);
}

TEST(GridPainting, CellColoringChangesCellAndLineColours)
{
    TRowListGrid grid(2);
    grid.resize(300, 150);
    // Both colours come by reference; whatever the handler leaves alone keeps the grid's own
    // choice.
    grid.SetOnCellColoring([](TGrCustomGridControl &, int col, int row, TColor &cell,
                              TColor &lines, TCellState state) {
        if (col == 0 && row == 1 && !(state & csEmpty)) {
            cell = clYellow;
            lines = clRed;
        }
    });
    const QImage image = grid.viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 95, RowTop(1) + 8), QColor(Qt::yellow));
    // The line colour applies to the cell's own bottom line, here at y 51.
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
    // The band is one text line high and starts at y 22; x starts at 12 to leave out the
    // indicator.
    for (int y = RowTop(0) + 4; y < RowTop(0) + 4 + grid.fontMetrics().height(); ++y) {
        for (int x = 12; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                // A value of -1 means no dark pixel so far, so the first one found sets the left
                // end instead of being compared with it.
                darkLeft = darkLeft < 0 ? x : std::min(darkLeft, x);
                darkRight = std::max(darkRight, x);
            }
        }
    }
    // Without any dark pixel the centre would be worked out from -1, so the test stops here.
    ASSERT_GE(darkLeft, 0);
    const int centre = (12 + grid.viewport()->width()) / 2; // the body's left to the client width
    EXPECT_NEAR((darkLeft + darkRight) / 2, centre, 3);
    EXPECT_GT(qGray(image.pixel(60, RowTop(3))), 200); // empty rows below
}

TEST(GridPainting, SlidesFillWithTheirColoursAndFrameTheSelectedOne)
{
    TRowListGrid grid(4);
    grid.resize(300, 200);
    grid.SetGridStyle(gsSlides);
    grid.SetSlideSize(40);
    for (int col = 0; col < 2; ++col) {
        TGrSlideBounds &bounds = grid.Columns().Item(col).SlideBounds();
        // Column 0 covers x 60 to 160 and column 1 x 180 to 280, leaving the left 60 pixels of
        // each slide free for the fill and caption samples.
        bounds.SetLeft(60 + 120 * col);
        bounds.SetTop(10);
        bounds.SetWidth(100);
        bounds.SetHeight(20);
    }
    grid.Columns().Item(0).SetSlideCaption(QStringLiteral("Name"));
    grid.Columns().Item(0).SetSlideCaptionLocation(clLeft);
    grid.SetSlidesOptions(soFrame);
    grid.SetSlideSelectionColor(clYellow);
    grid.Select(0, 1);
    grid.Marked.insert(2); // marked besides the current row: coloured, not framed
    Focus(grid);
    const QImage image = grid.viewport()->grab().toImage();
    test::SaveArtifact(grid, QStringLiteral("grid-slides"));
    // Slide 1 starts at y 59 and slide 2 at y 100: each slide takes 40 pixels plus one for its
    // line.
    const int slide1 = 18 + 41; // header, one slide of 40 and its bottom line
    const int slide2 = slide1 + 41;
    EXPECT_EQ(grid.GetSlideRect(1).Top, slide1);
    // At y 94 the sample lies below the cells, which end 30 pixels into the slide, so it sees the
    // slide's own fill.
    EXPECT_EQ(image.pixelColor(30, slide1 + 5 + 30), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(30, slide2 + 5 + 30), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(30, 18 + 30), Color(grid, clWindow));
    EXPECT_EQ(image.pixelColor(1, slide1 + 20), Color(grid, clHighlight)); // the frame
    // Slide 2 is marked but not current: the fill runs to its left edge where slide 1 has its
    // frame.
    EXPECT_EQ(image.pixelColor(1, slide2 + 20), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(150, slide1 + 40), Color(grid, clBtnFace)); // the grid line
    bool caption = false; // grey text left of the first cell
    // Slide 0 is not selected, so its ground is the window colour and any other pixel here must
    // belong to the caption.
    for (int x = 20; x < 58 && !caption; ++x)
        for (int y = 18 + 10; y < 18 + 30 && !caption; ++y)
            caption = image.pixelColor(x, y) != Color(grid, clWindow);
    EXPECT_TRUE(caption);
}

TEST(GridPainting, HeaderStyleChoosesTheDisplayOfHeadersFootersAndInputCells)
{
    TRowListGrid grid(3);
    grid.resize(300, 200);
    grid.SetOptions(grid.Options() | goFooter | goInput);
    EXPECT_NE(dynamic_cast<TDefaultStyleDisplay *>(&grid.StyleDisplay()), nullptr);
    // Indexed by the style's value, so the order must match THeaderStyle from hsAuto to hsVista; a
    // new style in that range needs its name at the same place.
    const char *names[] = {"auto", "flat", "office2007", "office2010", "old", "outlook", "vista"};
    std::set<QRgb> headerColours;
    for (int style = hsAuto; style <= hsVista; ++style) {
        grid.SetHeaderStyle(THeaderStyle(style));
        const QImage image = grid.viewport()->grab().toImage();
        test::SaveArtifact(grid, QStringLiteral("grid-look-%1").arg(QLatin1String(names[style])));
        // A point in the header at x 62, y 3. The set keeps each colour once, so its size is the
        // number of different looks.
        headerColours.insert(image.pixel(ColumnLeft(0) + 50, 3));
        if (style == hsAuto) {
            // The 4-pixel band above the footer cells is the display's.
            const TRect footer = grid.GetFooterRect();
            EXPECT_NE(image.pixelColor(ColumnLeft(0) + 50, footer.Top + 2),
                      Color(grid, clWindow));
        }
    }
    EXPECT_GE(headerColours.size(), 3u); // the looks differ
    grid.SetHeaderStyle(hsFlatBorders);
    EXPECT_NE(dynamic_cast<TFlatStyleDisplay *>(&grid.StyleDisplay()), nullptr);
    grid.SetHeaderStyle(hsAuto);
    EXPECT_NE(dynamic_cast<TDefaultStyleDisplay *>(&grid.StyleDisplay()), nullptr);
    // A display that calls itself themed is accepted only on a themed grid; an unthemed one passes
    // either way.
    EXPECT_TRUE(grid.StyleDisplay().Themed == false || grid.Themed());
}

TEST(GridPainting, HeadersAndFootersReachTheirCustomDrawEvents)
{
    TRowListGrid grid(1);
    grid.resize(300, 150);
    grid.SetOptions(grid.Options() | goFooter);
    std::set<int> headers;
    std::set<int> footers;
    // Sets are used because the test asks which columns were reported, not how often.
    grid.SetOnCustomDrawHeader([&](TGrCustomGridControl &, int index, const TRect &rect) {
        EXPECT_EQ(rect.Top, 0);
        headers.insert(index);
    });
    grid.SetOnCustomDrawFooter([&](TGrCustomGridControl &, int index, const TRect &) {
        footers.insert(index);
    });
    grid.viewport()->grab();
    EXPECT_EQ(headers, (std::set<int>{0, 1}));
    EXPECT_EQ(footers, (std::set<int>{0, 1}));
}

TEST(GridPainting, TheBorderFollowsTheLook)
{
    TRowListGrid grid(2);
    grid.resize(200, 120);
    // This grabs the grid itself, not its viewport, so the border is in the picture: x 0 is the
    // left edge. Each call takes a new picture and sees the current style.
    const auto corner = [&grid] { return grid.grab().toImage().pixelColor(0, 60); };
    grid.SetHeaderStyle(hsOffice2010);
    EXPECT_EQ(corner(), Color(grid, SchemeColor(2)));
    EXPECT_EQ(grid.frameWidth(), 1);
    grid.SetHeaderStyle(hsAuto);
    EXPECT_NE(corner(), Color(grid, SchemeColor(2)));
    // The two-pixel edge is checked while hsAuto is set; hsOffice2010 above gave a one-pixel
    // border.
    grid.SetEnableVisualStyles(false);
    EXPECT_EQ(grid.frameWidth(), 2); // the classic client edge
    grid.SetBorderStyle(bsNone);
    EXPECT_EQ(grid.frameWidth(), 0);
}

TEST(GridPainting, ScreenshotsOfBothLooks)
{
    for (const bool themed : {true, false}) {
        // The switch lies outside the grid, so it is set before the grid is built and put back to
        // true below for whatever runs next.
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
        // Reading the file back proves it was written: an image that fails to load has width 0.
        EXPECT_TRUE(QImage(path).width() == 300) << path.toStdString();
        // The header: a raised classic face (light top edge) or the style's section.
        const QImage image = grid.viewport()->grab().toImage();
        EXPECT_NE(image.pixelColor(50, 9), Color(grid, clWindow));
    }
}
