/*
 * Exercises the column collection of a grid: layout and automatic widths, order, reading and
 * deletion, fonts, and what the setters announce. Each test builds its own grid, whose host stands
 * in for the control by supplying the width, scroll offset, indicator and font that the columns
 * work from. Changes made to a column come back as entries in the grid's change list or as
 * repainted areas in the host, and tests empty the change list after setup so that it holds just
 * the call under test. Host fields are plain data, so where columns keep something derived from
 * them, a notification has to follow the assignment.
 */
#include "GridTestHost.h"

#include "data/memory/UDlClasses.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using test::TBooleanColumn;
using test::TTestColumn;
using test::TTestGrid;

// Goes by index, which is the order of creation, and not by position on screen; hidden columns are
// listed too.
std::vector<int> Lefts(const TGrColumns &columns)
{
    std::vector<int> lefts;
    for (int i = 0; i < columns.Count(); ++i)
        lefts.push_back(columns.Item(i).Left());
    return lefts;
}

TEST(GrColumns, WidthIsRaisedToMinWidthAndReportsTheChange)
{
    TTestGrid grid;
    TTestColumn &column = grid.Add<TTestColumn>(80);
    grid.Changes.clear();
    // The request for 3 is raised to 8, and the reported value is the difference really applied: 8
    // - 80 = -72, not 3 - 80.
    column.SetWidth(3);
    EXPECT_EQ(column.Width(), 8);
    ASSERT_FALSE(grid.Changes.empty());
    EXPECT_EQ(grid.Changes.front().Code, gcWidth);
    EXPECT_EQ(grid.Changes.front().Value, 8 - 80);
}

TEST(GrColumns, LayoutFollowsWidthVisibilityAndIndicator)
{
    TTestGrid grid;
    grid.Add<TTestColumn>(80);
    TTestColumn &middle = grid.Add<TTestColumn>(50);
    TTestColumn &last = grid.Add<TTestColumn>(30);
    // The indicator takes the first 12 pixels, and each column starts where the one before it
    // ends: 12, 12 + 80 = 92, 92 + 50 = 142.
    EXPECT_EQ(Lefts(grid.Columns), (std::vector<int>{12, 92, 142}));

    // A hidden column gives up its space and its visible index, so the last column moves to 92.
    // The visible width is 80 + 30 = 110, without the indicator.
    middle.SetVisible(false);
    EXPECT_EQ(last.Left(), 92);
    EXPECT_EQ(middle.VisibleIndex(), -1);
    EXPECT_EQ(last.VisibleIndex(), 1);
    EXPECT_EQ(grid.Columns.VisibleWidth(), 110);

    // Setting the field tells the columns nothing; they lay themselves out again, now from 0, when
    // IndicatorChanged is called.
    grid.Host.Indicator = false;
    grid.Columns.IndicatorChanged();
    EXPECT_EQ(grid.Columns.Item(0).Left(), 0);
    EXPECT_EQ(last.Left(), 80);
}

TEST(GrColumns, AutoSizeSpreadsFreeWidthAndCarriesFractions)
{
    TTestGrid grid;
    grid.Host.Width = 313; // 301 pixels right of the indicator
    TTestColumn &first = grid.Add<TTestColumn>(100);
    TTestColumn &second = grid.Add<TTestColumn>(100);
    // Outside reading, setting coAutoSize resizes at once, as the next test shows. The reading
    // state holds that back, so that both columns still have 100 pixels when the sizing below
    // starts.
    grid.Host.Reading = true;
    first.SetOptions(first.Options() | coAutoSize);
    second.SetOptions(second.Options() | coAutoSize);
    grid.Host.Reading = false;

    // The free width is 301 - 200 = 101, or 50.5 for each column. The first gets 50 and the half
    // left over is carried to the second, which gets 51, so that the widths add up to 301 exactly.
    grid.Columns.AutoSizeColumns(nullptr, false);
    EXPECT_EQ(first.Width(), 150);
    EXPECT_EQ(second.Width(), 151);
}

TEST(GrColumns, AutoSizeAfterAColumnAdjustsOnlyTheColumnsRightOfIt)
{
    TTestGrid grid;
    grid.Host.Width = 312; // 300 pixels for the columns
    TTestColumn &fixed = grid.Add<TTestColumn>(100);
    TTestColumn &spread = grid.Add<TTestColumn>(100);
    // Setting the option sizes the column at once: 300 - 100 = 200.
    spread.SetOptions(spread.Options() | coAutoSize);
    EXPECT_EQ(spread.Width(), 200);
    // Only the column to the right makes up the difference, 300 - 60 = 240; the one just resized
    // keeps the width it was given.
    fixed.SetWidth(60);
    EXPECT_EQ(fixed.Width(), 60);
    EXPECT_EQ(spread.Width(), 240);
}

TEST(GrColumns, SearchColumnAndSortedColumnAreUnique)
{
    TTestGrid grid;
    TTestColumn &a = grid.Add<TTestColumn>();
    TTestColumn &b = grid.Add<TTestColumn>();
    a.SetOptions(a.Options() | coSearchColumn);
    // Giving the option to one column takes it away from the column that had it.
    b.SetOptions(b.Options() | coSearchColumn);
    EXPECT_FALSE(a.Options().testFlag(coSearchColumn));
    EXPECT_TRUE(b.Options().testFlag(coSearchColumn));

    a.SetSorted(true);
    grid.Changes.clear();
    b.SetSorted(true);
    EXPECT_FALSE(a.Sorted());
    EXPECT_TRUE(b.Sorted());
    // The old column reports first, so a listener that follows the codes never has two sorted
    // columns at once.
    EXPECT_EQ(grid.Codes(), (std::vector<int>{gcSortOff, gcSortOn}));
}

TEST(GrColumns, MovingAColumnRenumbersPositionsAndReportsTheOldOne)
{
    TTestGrid grid;
    TTestColumn &a = grid.Add<TTestColumn>(10);
    TTestColumn &b = grid.Add<TTestColumn>(20);
    TTestColumn &c = grid.Add<TTestColumn>(30);
    grid.Changes.clear();

    // Column c is 30 wide and now starts at 12, which puts a at 42. Both a and b are renumbered,
    // yet there is a single report, for the moved column, and its value is the old position 2.
    c.SetPosition(0);
    EXPECT_EQ(&grid.Columns.PositionItem(0), &c);
    EXPECT_EQ(a.Position(), 1);
    EXPECT_EQ(b.Position(), 2);
    EXPECT_EQ(c.Left(), 12);
    EXPECT_EQ(a.Left(), 42);
    ASSERT_EQ(grid.Changes.size(), 1u);
    EXPECT_EQ(grid.Changes[0].Column, &c);
    EXPECT_EQ(grid.Changes[0].Code, gcPosition);
    EXPECT_EQ(grid.Changes[0].Value, 2);
    // The index order stays the order of creation.
    EXPECT_EQ(&grid.Columns.Item(0), &a);

    // A position beyond the columns means the last place.
    c.SetPosition(7);
    EXPECT_EQ(&grid.Columns.PositionItem(2), &c);
    EXPECT_EQ(c.Position(), 2);
}

TEST(GrColumns, ColumnsReadFromAFormTakeTheirPositions)
{
    TTestGrid grid;
    // Columns arrive in an order other than their positions: colB asks for position 1 while it is
    // still the only one. The reading state lets such positions stand until the others have come.
    grid.Host.Reading = true;
    const struct { const char *name; int position; } read[] = {{"colB", 1}, {"colA", 0}, {"colC", 2}};
    for (const auto &r : read) {
        auto column = std::make_unique<TTestColumn>();
        column->SetName(QString::fromUtf8(r.name));
        column->SetPosition(r.position);
        grid.Columns.ReadColumn(std::move(column));
    }
    grid.Host.Reading = false;
    QStringList order;
    for (int i = 0; i < grid.Columns.Count(); ++i)
        order << grid.Columns.PositionItem(i).Name();
    EXPECT_EQ(order, (QStringList{"colA", "colB", "colC"}));
    // The index follows the order of reading, while the positions follow the saved numbers.
    EXPECT_EQ(grid.Columns.Item(0).Name(), "colB");

    // A second column of a known name hands over its settings and does not stay.
    auto again = std::make_unique<TTestColumn>();
    again->SetName(QStringLiteral("colB"));
    again->Header().SetCaption(QStringLiteral("Name"));
    // The collection takes ownership, so the pointer is empty after this call. The caption has to
    // turn up on the existing colB, and the store must not gain a column.
    grid.Columns.ReadColumn(std::move(again));
    EXPECT_EQ(grid.Columns.Count(), 3);
    EXPECT_EQ(grid.Columns.Item(0).Header().Caption(), "Name");
    EXPECT_EQ(grid.Store.ColumnCount(), 3);
}

TEST(GrColumns, TheColumnBeyondTheStoreIsRefused)
{
    TTestGrid grid;
    // Fills the collection to its limit of 1025 columns, with indexes 0 to 1024; the next one
    // would need index 1025, which is the number in the message.
    for (int i = 0; i < MaxGridColumns; ++i)
        grid.Columns.Add(std::make_unique<TTestColumn>());
    try {
        grid.Columns.Add(std::make_unique<TTestColumn>());
        FAIL() << "the 1026th column was accepted";
    } catch (const EListError &error) {
        EXPECT_EQ(error.Message(), "List index out of bounds (1025)");
    }
    // The refused column must be left in neither the collection nor the store, since the two have
    // to agree on their columns.
    EXPECT_EQ(grid.Columns.Count(), MaxGridColumns);
    EXPECT_EQ(grid.Store.ColumnCount(), MaxGridColumns);
}

TEST(GrColumns, DeletingAColumnTakesItsCellsAlong)
{
    TTestGrid grid;
    TBooleanColumn &check = grid.Add<TBooleanColumn>();
    TTestColumn &text = grid.Add<TTestColumn>();
    grid.Store.AddRows(2);
    // Written in column 1 and read back from column 0 below: once the first column is gone, the
    // cells of the second move down with it.
    grid.Store.GetCell(1, 1).SetAsString(QStringLiteral("kept"));
    grid.Columns.Delete(check);
    EXPECT_EQ(grid.Store.ColumnCount(), 1);
    EXPECT_EQ(grid.Store.GetCell(0, 1).GetAsString(), "kept");
    EXPECT_EQ(text.Position(), 0);
    EXPECT_EQ(text.Left(), 12);
}

TEST(GrColumns, SettersReportTheirChangeOrRepaintTheirArea)
{
    // Each row pairs a setter with its one expected effect. No area is marked by -1 because the
    // check below treats 0 and up as real areas. Setting the slide width to 80, the width it
    // already has, must have no effect at all.
    const struct
    {
        const char *what;
        std::function<void(TTestColumn &)> set;
        int code;     // reported change, 0 for none
        int area;     // repainted area, -1 for none
    } cases[] = {
        {"Alignment", [](auto &c) { c.SetAlignment(taCenter); }, gcAppearance, -1},
        {"InputValue", [](auto &c) { c.SetInputValue(QStringLiteral("x")); }, gcInputValue, -1},
        {"SortKind", [](auto &c) { c.SetSortKind(skDescending); }, gcSortKind, -1},
        {"SortType", [](auto &c) { c.SetSortType(stNumeric); }, gcSortKind, -1},
        {"SlideOptions", [](auto &c) { c.SetSlideOptions(soAutoSize); }, gcSlide, -1},
        {"SlideBounds.Left", [](auto &c) { c.SlideBounds().SetLeft(8); }, gcSlide, -1},
        {"SlideBounds.Width same", [](auto &c) { c.SlideBounds().SetWidth(80); }, 0, -1},
        {"Visible", [](auto &c) { c.SetVisible(false); }, gcVisibility, -1},
        {"Font", [](auto &c) { c.SetFont(QFont(QStringLiteral("DejaVu Sans"), 12)); },
         gcAppearance, -1},
        {"Header.DisplayMode", [](auto &c) { c.Header().SetDisplayMode(dmImageOnly); },
         gcAppearance, -1},
        {"Header.Caption", [](auto &c) { c.Header().SetCaption(QStringLiteral("A")); }, 0,
         caClient},
        {"Header.Alignment", [](auto &c) { c.Header().SetAlignment(taCenter); }, 0, caHeader},
        {"Footer.Alignment", [](auto &c) { c.Footer().SetAlignment(taCenter); }, 0, caFooter},
        {"Footer.TextAfter", [](auto &c) { c.Footer().SetTextAfter(QStringLiteral("%")); },
         gcAppearance, -1},
        {"Padding", [](auto &c) { c.SetPadding(2); }, 0, caBody},
        {"WrapKind", [](auto &c) { c.SetWrapKind(wkWordWrap); }, 0, caBody},
        {"SlideCaption", [](auto &c) { c.SetSlideCaption(QStringLiteral("s")); }, 0, caClient},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new grid per case keeps effects apart. The repaint list is not cleared after adding
        // the column, so adding must not leave a repaint there itself.
        TTestGrid grid;
        TTestColumn &column = grid.Add<TTestColumn>();
        grid.Changes.clear();
        c.set(column);
        // Both lists are checked in each case, so a setter that reports a change and repaints as
        // well fails, and so does one that reports twice.
        if (c.code)
            EXPECT_EQ(grid.Codes(), std::vector<int>{c.code});
        else
            EXPECT_TRUE(grid.Changes.empty());
        if (c.area >= 0)
            EXPECT_EQ(grid.Host.Refreshed, std::vector<int>{c.area});
        else
            EXPECT_TRUE(grid.Host.Refreshed.empty());
    }
}

TEST(GrColumns, AColumnFontOfItsOwnStopsFollowingTheGrid)
{
    TTestGrid grid;
    grid.Host.Font = QFont(QStringLiteral("DejaVu Sans"), 9);
    TTestColumn &column = grid.Add<TTestColumn>();
    EXPECT_EQ(column.Font().pointSize(), 9);
    // The column picks up the new size after GridFontChanged, which has to be called because the
    // host's font is a plain field.
    grid.Host.Font.setPointSize(11);
    grid.Columns.GridFontChanged();
    EXPECT_EQ(column.Font().pointSize(), 11);
    // Setting a font ends the link to the grid's font, so the next notification leaves the size at
    // 8.
    column.SetFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    EXPECT_FALSE(column.ParentFont());
    grid.Columns.GridFontChanged();
    EXPECT_EQ(column.Font().pointSize(), 8);

    // Following the grid again takes its whole font back, the colour of the column's own too.
    column.SetFontColor(clRed);
    column.SetParentFont(true);
    EXPECT_EQ(column.Font().pointSize(), 11);
    EXPECT_EQ(column.FontColor(), clWindowText);
    // Changing the colour alone is enough to stop following the grid.
    column.SetFontColor(clRed);
    EXPECT_FALSE(column.ParentFont());
}

TEST(GrColumns, EditingFlagsNeedAnEnabledEditingKind)
{
    TTestGrid grid;
    TTestColumn &text = grid.Add<TTestColumn>();
    EXPECT_EQ(text.EditingFlags(), ceInput); // coCanInput by default, coEditing not
    text.SetOptions(text.Options() | coEditing);
    EXPECT_EQ(text.EditingFlags(), ceCells | ceInput);
    // Disabling the column overrides its options: both flags go, though coEditing is still set.
    text.SetEnabled(false);
    EXPECT_EQ(text.EditingFlags(), 0);
}

TEST(GrColumns, SelectableColumnsSkipHiddenAndDisabledOnes)
{
    TTestGrid grid;
    TTestColumn &a = grid.Add<TTestColumn>();
    TTestColumn &b = grid.Add<TTestColumn>();
    TTestColumn &c = grid.Add<TTestColumn>();
    TTestColumn &d = grid.Add<TTestColumn>();
    b.SetVisible(false);
    d.SetEnabled(false);
    // The search passes over the hidden b. From c only the disabled d remains, so there is no next
    // column and c counts as the last selectable one.
    EXPECT_EQ(a.NextSelectable(), &c);
    EXPECT_EQ(c.PriorSelectable(), &a);
    EXPECT_EQ(c.NextSelectable(), nullptr);
    EXPECT_TRUE(c.IsLastSelectable());
    EXPECT_TRUE(a.IsFirstSelectable());
    EXPECT_EQ(a.PositionKind(), 1);
    EXPECT_EQ(c.PositionKind(), 2);
    EXPECT_EQ(d.PositionKind(), 3);
}

TEST(GrColumns, FixedColumnsStayPutWhileTheOthersScroll)
{
    TTestGrid grid;
    TTestColumn &fixed = grid.Add<TTestColumn>(50);
    TTestColumn &hidden = grid.Add<TTestColumn>(20);
    TTestColumn &moving = grid.Add<TTestColumn>(60);
    hidden.SetVisible(false);
    // The hidden column counts among the two fixed ones but adds no width, so the fixed part is 50
    // pixels wide.
    grid.Columns.SetFixedCols(2);
    EXPECT_EQ(grid.Columns.FixedWidth(), 50);
    grid.Host.ScrollX = 30;
    EXPECT_EQ(fixed.ScreenLeft(), 12);
    // Unscrolled, the column starts at 12 + 50 = 62; scrolling by 30 puts it at 32, partly within
    // the span of the fixed column, which stays at 12.
    EXPECT_EQ(moving.ScreenLeft(), 62 - 30);
    EXPECT_EQ(moving.HeaderRect(), (TRect{32, 0, 92, 18}));
    EXPECT_EQ(moving.InputCellRect(), (TRect{32, 18, 92, 34}));
    EXPECT_EQ(fixed.FooterRect(), (TRect{12, 127, 62, 150}));
}

TEST(GrColumns, RightAnchoredSlidesFollowTheClientWidth)
{
    TTestGrid grid;
    TTestColumn &widens = grid.Add<TTestColumn>();
    TTestColumn &moves = grid.Add<TTestColumn>();
    TTestColumn &stays = grid.Add<TTestColumn>();
    widens.SetSlideAnchors(TAnchors(akLeft | akTop | akRight));
    moves.SetSlideAnchors(TAnchors(akTop | akRight));
    // The client grows by 30 pixels. Anchored on both sides, a slide widens from 80 to 110;
    // anchored on the right only, it moves from 8 to 38; with the default anchors it stays as it
    // was.
    grid.Columns.ResizeSlides(200, 230);
    EXPECT_EQ(widens.SlideBounds().Width(), 110);
    EXPECT_EQ(moves.SlideBounds().Left(), 38);
    EXPECT_EQ(stays.SlideRect(), (TRect{8, 8, 88, 24}));
}

} // namespace
} // namespace tolvane
