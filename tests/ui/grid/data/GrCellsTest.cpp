/*
 * Exercises the cell store of a grid: how cells of each column kind convert texts and numbers, how
 * rows keep their cells and visibility when they are added, moved or deleted, and how sorting
 * arranges them. Tests mostly add columns first, because a column's kind decides the cells that
 * new rows receive, then add rows and read or write single cells through the store. The store
 * answers through its cells, its counts, the change and compare handlers, and a sorted flag. That
 * flag links many of the tests: a sort that completes sets it, later changes clear it, and it
 * decides whether sorting the other way may simply reverse the rows.
 */
#include "GridTestHost.h"

#include "data/memory/UDlClasses.h"
#include "platform/UFormatSettings.h"
#include "ui/grid/data/GrCellClasses.h"
#include "ui/grid/data/GrVirtualColumn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace tolvane {
namespace {

using test::TBooleanColumn;
using test::TTestColumn;
using test::TTestGrid;

// GoogleTest builds a new fixture for each test, so no columns, rows or handlers carry over
// between tests. Loops inside one test do share the grid and have to reset what they reuse.
struct TStoreTest : ::testing::Test
{
    // Ownership of the column passes to the grid; the returned reference is good only while the
    // column stays there. Tests address columns by the order of these calls, the first being
    // column 0.
    TTestColumn &AddColumn(int kind)
    {
        auto column = std::make_unique<TTestColumn>(kind);
        return grid.Columns.Add(std::move(column));
    }
    // Walks the rows in store order, hidden ones included, and reads each cell in its text form,
    // so an untouched integer cell appears as "0".
    QStringList Texts(int col)
    {
        QStringList texts;
        for (int row = 0; row < grid.Store.RowCount(); ++row)
            texts << grid.Store.GetCell(col, row).GetAsString();
        return texts;
    }
    // Writes from row 0 downwards and adds no rows, so the store must already hold at least as
    // many rows as there are texts, or GetCell raises. Writing also ends the sorted state, so a
    // sort after a refill has to compare again.
    void Fill(int col, const QStringList &texts)
    {
        for (int row = 0; row < texts.size(); ++row)
            grid.Store.GetCell(col, row).SetAsString(texts[row]);
    }

    TTestGrid grid;
};

TEST_F(TStoreTest, BooleanCellsReadTextsAsTheCheckBoxesWriteThem)
{
    AddColumn(dkBoolean);
    grid.Store.AddRows(1);
    const struct { const char *text; bool value; } cases[] = {
        {"1", true}, {"TRUE", true}, {"true", true}, {"0", false}, {"yes", false}, {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // One cell serves all cases, so "0" right after "true" shows that the old value is
        // replaced. An unknown word such as "yes" counts as false and raises nothing, and what is
        // read back is the normal form: "1" returns as "True".
        TCell &cell = grid.Store.GetCell(0, 0);
        cell.SetAsString(QString::fromUtf8(c.text));
        EXPECT_EQ(cell.GetAsBoolean(), c.value);
        EXPECT_EQ(cell.GetAsString(), c.value ? "True" : "False");
    }
}

TEST_F(TStoreTest, EmptyTextsAndBadTextsByCellClass)
{
    // The order of the kinds fixes the column numbers used below: 0 date, 1 float, 2 integer, 3
    // text.
    for (int kind : {dkDateTime, dkFloat, dkInteger, dkText})
        AddColumn(kind);
    grid.Store.AddRows(1);
    // A date cell turns both a null text and an unreadable one into 0, where the float cell below
    // raises for either.
    grid.Store.GetCell(0, 0).SetAsString(QString());
    EXPECT_EQ(grid.Store.GetCell(0, 0).GetAsDateTime(), 0);
    grid.Store.GetCell(0, 0).SetAsString(QStringLiteral("no date"));
    EXPECT_EQ(grid.Store.GetCell(0, 0).GetAsDateTime(), 0);

    TCell &number = grid.Store.GetCell(1, 0);
    // The value set here has to survive both failed conversions, which shows that a text is
    // converted before the old number is overwritten.
    number.SetAsFloat(2.5);
    EXPECT_THROW(number.SetAsString(QString()), EConvertError);
    EXPECT_THROW(number.SetAsString(QStringLiteral("x")), EConvertError);
    EXPECT_EQ(number.GetAsFloat(), 2.5);
    EXPECT_EQ(number.GetAsInteger(), 2); // halves go to the even neighbour

    TCell &integer = grid.Store.GetCell(2, 0);
    // Starting from 7 proves that the 0 comes from the empty text and is not just the initial
    // value. Unlike the float cell, an integer cell accepts an empty text.
    integer.SetAsInteger(7);
    integer.SetAsString(QString());
    EXPECT_EQ(integer.GetAsInteger(), 0);
    EXPECT_THROW(integer.SetAsString(QStringLiteral("1.5")), EConvertError);
    // 3.5 lies halfway between 3 and 4 and goes to the even 4, by the same rule that took 2.5 to
    // 2. A value of 1e12 is beyond the 32-bit limit of 2147483647 and raises instead of wrapping.
    integer.SetAsFloat(3.5);
    EXPECT_EQ(integer.GetAsInteger(), 4);
    EXPECT_THROW(integer.SetAsFloat(1e12), EConvertError);

    TCell &text = grid.Store.GetCell(3, 0);
    // The text cell is still empty here: reading it as a number raises, while reading it as a date
    // gives 0.
    EXPECT_THROW(text.GetAsFloat(), EConvertError);
    EXPECT_THROW(text.GetAsInteger(), EConvertError);
    EXPECT_EQ(text.GetAsDateTime(), 0);
    text.SetAsString(QStringLiteral("abc"));
    EXPECT_THROW(text.GetAsBoolean(), EConvertError);
    // A number is kept as its text and parsed again on reading, so -4 makes the round trip through
    // "-4".
    text.SetAsInteger(-4);
    EXPECT_EQ(text.GetAsString(), "-4");
    EXPECT_EQ(text.GetAsInteger(), -4);
}

TEST_F(TStoreTest, IncrementCellsNumberTheirRowAndStoreNothing)
{
    AddColumn(dkIncrement);
    grid.Store.AddRows(5);
    int changes = 0;
    grid.Store.OnChange = [&](TCells &, int, int) { ++changes; };
    // Row 4 is the fifth row, and the cell's number is the row index plus one, hence the 5
    // expected below whatever the setters were given.
    TCell &cell = grid.Store.GetCell(0, 4);
    cell.SetAsInteger(99);
    cell.SetAsString(QStringLiteral("1"));
    cell.SetAsFloat(2.5);
    cell.SetAsBoolean(true);
    cell.SetAsDateTime(3);
    EXPECT_EQ(changes, 5) << "every set reports, though nothing is stored";
    cell.Clear();
    EXPECT_EQ(changes, 5) << "clearing reports nothing";
    EXPECT_EQ(grid.Store.GetCell(0, 4).GetAsInteger(), 5);
    EXPECT_EQ(grid.Store.GetCell(0, 4).GetAsString(), "5");
    // An inserted row gets a plain integer cell instead.
    grid.Store.InsertRow(0);
    // An increment cell in row 0 would still read 1 after this call; reading 42 shows that the
    // inserted cell stores its value.
    grid.Store.GetCell(0, 0).SetAsInteger(42);
    EXPECT_EQ(grid.Store.GetCell(0, 0).GetAsInteger(), 42);
}

TEST_F(TStoreTest, GuidCellsKeepTheBracedForm)
{
    AddColumn(dkGuid);
    grid.Store.AddRows(1);
    TCell &cell = grid.Store.GetCell(0, 0);
    // A new cell already holds a GUID of its own. QUuid::fromString returns the null GUID for a
    // text it cannot parse, so the inequality checks that the text is well formed as well as not
    // null.
    const QString made = cell.GetAsString();
    EXPECT_TRUE(QUuid::fromString(made) != QUuid());
    EXPECT_EQ(made, made.toUpper());
    const QString given = QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}");
    // Lower-case input is accepted but normalised, so the text comes back in upper case. The same
    // digits without braces are refused, and the GUID stored before stays.
    cell.SetAsString(given.toLower());
    EXPECT_EQ(cell.GetAsString(), given);
    EXPECT_THROW(cell.SetAsString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")),
                 EConvertError);
    EXPECT_EQ(cell.GetAsString(), given);
    EXPECT_THROW(cell.GetAsInteger(), EConvertError);
}

TEST_F(TStoreTest, VirtualCellsWithoutAColumnThatSuppliesTextRaise)
{
    // TTestColumn supplies no text for its virtual cells, so reading one raises instead of passing
    // off an empty string as data.
    AddColumn(dkVirtual);
    grid.Store.AddRows(1);
    EXPECT_THROW(grid.Store.GetCell(0, 0).GetAsString(), EAbstractError);
}

TEST_F(TStoreTest, EveryChangeReportsItsPositionAndBreaksTheSortOrder)
{
    AddColumn(dkText);
    AddColumn(dkGuid);
    grid.Store.AddRows(3);
    std::vector<std::pair<int, int>> reported;
    grid.Store.OnChange = [&](TCells &, int col, int row) { reported.emplace_back(col, row); };
    // The three texts are still empty; this sort serves only to set the sorted flag, so that the
    // write below can be seen to clear it.
    grid.Store.Sort(0, stAlphabetic, false, false);
    ASSERT_TRUE(grid.Store.IsSorted());

    grid.Store.GetCell(0, 2).SetAsString(QStringLiteral("b"));
    EXPECT_FALSE(grid.Store.IsSorted());
    // A GUID cell takes numbers only as text, which is not a GUID.
    EXPECT_THROW(grid.Store.GetCell(1, 1).SetAsInteger(1), EConvertError);
    // Drops the report of the earlier write to column 0, so that the list then holds just the GUID
    // cell's change, given as column first and row second.
    reported.clear();
    grid.Store.GetCell(1, 1).SetAsString(QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}"));
    EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{1, 1}}));
}

TEST_F(TStoreTest, CellsAndRowsOutsideTheStoreRaiseTheListError)
{
    AddColumn(dkText);
    grid.Store.AddRows(2);
    // The third number is the index expected in the message: the row where the row is out of
    // range, otherwise the column. {1, 0, 1} asks for column 1 of a store with one column.
    const struct { int col, row, bad; } cases[] = {{0, 2, 2}, {0, -1, -1}, {1, 0, 1}, {-3, 0, -3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        try {
            grid.Store.GetCell(c.col, c.row);
            FAIL();
        } catch (const EListError &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("List index out of bounds (%1)").arg(c.bad));
        }
    }
    EXPECT_THROW(grid.Store.GetRow(5), EListError);
    EXPECT_THROW(grid.Store.DeleteRow(2), EListError);
    // With two rows, index 2 would still append a row; 3 is the first index that InsertRow
    // refuses. MoveRow is stricter, since its target must be an existing row.
    EXPECT_THROW(grid.Store.InsertRow(3), EListError);
    EXPECT_THROW(grid.Store.MoveRow(0, 2), EListError);
    // A refused call must leave the rows as they were.
    EXPECT_EQ(grid.Store.RowCount(), 2);
}

TEST_F(TStoreTest, NewColumnsGiveExistingRowsCellsOfTheirKind)
{
    AddColumn(dkText);
    grid.Store.AddRows(3);
    // The rows exist before this column does, so the store has to give each of them a new cell,
    // and of the class that belongs to the column's kind. A pointer dynamic_cast yields null for a
    // cell of another class.
    grid.Columns.Add(std::make_unique<TBooleanColumn>());
    ASSERT_EQ(grid.Store.ColumnCount(), 2);
    for (int row = 0; row < 3; ++row)
        EXPECT_NE(dynamic_cast<TBooleanCell *>(&grid.Store.GetCell(1, row)), nullptr);
    // Cells take the column's colour and font style.
    TTestColumn &styled = grid.Columns.Add(std::make_unique<TTestColumn>());
    styled.SetColor(clYellow);
    QFont bold = styled.Font();
    bold.setBold(true);
    styled.SetFont(bold);
    // Colour and font are set on the column before this insert; the cell created for the new row
    // picks them up from there.
    grid.Store.InsertRow(1);
    EXPECT_EQ(grid.Store.GetCell(2, 1).Color(), clYellow);
    EXPECT_EQ(grid.Store.GetCell(2, 1).FontStyle(), TFontStyles(fsBold));
}

TEST_F(TStoreTest, RowOperationsKeepCellsWithTheirRows)
{
    AddColumn(dkText);
    AddColumn(dkInteger);
    grid.Store.AddRows(4);
    Fill(0, {"a", "b", "c", "d"});
    // The row is taken out and put back so that it ends at index 2: "b" and "c" each move up one
    // place and "d" stays.
    grid.Store.MoveRow(0, 2);
    EXPECT_EQ(Texts(0), (QStringList{"b", "c", "a", "d"}));
    // Unlike a move, an exchange leaves the rows in between alone: only "b" and "d" change places.
    grid.Store.ExchangeRows(0, 3);
    EXPECT_EQ(Texts(0), (QStringList{"d", "c", "a", "b"}));
    // An index equal to the row count appends. The next call then removes "c", leaving "d", "a",
    // "b" and the new empty row.
    grid.Store.InsertRow(4);
    grid.Store.DeleteRow(1);
    EXPECT_EQ(Texts(0), (QStringList{"d", "a", "b", ""}));
    EXPECT_EQ(Texts(1), (QStringList{"0", "0", "0", "0"}));
    EXPECT_EQ(grid.Store.VisibleRowCount(), 4);
    grid.Store.ClearRows();
    EXPECT_EQ(grid.Store.RowCount(), 0);
    EXPECT_EQ(grid.Store.VisibleRowCount(), 0);
}

TEST_F(TStoreTest, ChildRowsAndTheVisibleRowCount)
{
    AddColumn(dkText);
    grid.Store.AddRows(2);
    // Row 0 is collapsed before it gets a child, so the child starts out not shown, and so does
    // the grandchild added under it. The second original row ends up at index 3, which leaves rows
    // 0 and 3 visible.
    grid.Store.GetRow(0).Expanded = false;
    grid.Store.AddChildRow(0, 1);
    grid.Store.AddChildRow(1, 2);
    EXPECT_EQ(grid.Store.GetRow(2).Level, 2);
    EXPECT_FALSE(grid.Store.GetRow(1).Shown);
    EXPECT_EQ(grid.Store.GetRow(0).ChildCount, 1);
    // Descendants include the grandchild, so this is 2, while the direct children of row 0 number
    // 1.
    EXPECT_EQ(grid.Store.DescendantCount(0), 2);
    EXPECT_EQ(grid.Store.DirectChildCount(0), 1);
    EXPECT_EQ(grid.Store.VisibleRowCount(), 2);

    grid.Store.SetRowVisible(3, false);
    // Hiding a row that is already hidden must not count it out again: the count goes from 2 to 1
    // and stays there.
    grid.Store.SetRowVisible(3, false);
    EXPECT_EQ(grid.Store.VisibleRowCount(), 1);
    // Deleting rows hidden either way leaves the count of the rows still shown.
    grid.Store.DeleteRow(2);
    // The grandchild at row 2 went first, so the child is still at index 1. Once it is gone, index
    // 1 is the row hidden by its own flag, which the last deletion removes without lowering the
    // count.
    grid.Store.DeleteRow(1);
    EXPECT_EQ(grid.Store.VisibleRowCount(), 1);
    grid.Store.DeleteRow(1);
    EXPECT_EQ(grid.Store.VisibleRowCount(), 1);
}

// A row hidden by its own flag and by a collapsed parent is counted out once, whichever flag
// goes first and whichever comes back first; deleting it leaves the count of the rows shown.
TEST_F(TStoreTest, ARowHiddenBothWaysIsCountedOutOnce)
{
    AddColumn(dkText);
    using TSetFlag = void (TCells::*)(int, bool);
    // Pointers to the two setters let one loop body run both orders of hiding.
    const TSetFlag own = &TCells::SetRowVisible;
    const TSetFlag parent = &TCells::SetRowShown;
    const struct
    {
        const char *what;
        TSetFlag first, second;
    } cases[] = {{"own flag first", own, parent}, {"parent first", parent, own}};
    for (const auto &c : cases)
        for (const bool sameOrderBack : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (sameOrderBack ? ", back in order" : ", back reversed"));
            TCells &store = grid.Store;
            // All four runs use the same store, so each has to start from three fresh, visible
            // rows.
            store.ClearRows();
            store.AddRows(3);
            (store.*c.first)(1, false);
            (store.*c.second)(1, false);
            EXPECT_EQ(store.VisibleRowCount(), 2);
            const TSetFlag back1 = sameOrderBack ? c.first : c.second;
            const TSetFlag back2 = sameOrderBack ? c.second : c.first;
            (store.*back1)(1, true);
            // One of the two flags is still off, so the row must not be counted in yet.
            EXPECT_EQ(store.VisibleRowCount(), 2);
            (store.*back2)(1, true);
            EXPECT_EQ(store.VisibleRowCount(), 3);
            (store.*c.first)(1, false);
            (store.*c.second)(1, false);
            // The row has been hidden both ways again and is already out of the count. Subtracting
            // it once more on deletion would give 1 instead of 2.
            store.DeleteRow(1);
            EXPECT_EQ(store.VisibleRowCount(), 2);
        }
}

TEST_F(TStoreTest, SortsByEveryType)
{
    AddColumn(dkText);
    grid.Store.AddRows(5);
    const struct
    {
        TSortType type;
        QStringList input;
        QStringList ascending;
    } cases[] = {
        {stAlphabetic, {"b", "B", "a", "_", "A"}, {"A", "B", "_", "a", "b"}},
        {stCaseInsensitive, {"b", "C", "a", "D", "e"}, {"a", "b", "C", "D", "e"}},
        {stNumeric, {"10", "9", "-1", "2.5", "100"}, {"-1", "2.5", "9", "10", "100"}},
        {stBoolean, {"True", "False", "1", "0", "False"}, {"False", "0", "False", "True", "1"}},
        // Address order, each component a number.
        {stIP, {"10.0.0.2", "9.0.0.3", "1.1.1.10", "1.1.1.4", "8.0.0.3"},
         {"1.1.1.4", "1.1.1.10", "8.0.0.3", "9.0.0.3", "10.0.0.2"}},
    };
    // Alphabetic order follows the character codes, so "B" (66) comes before "_" (95) and "_"
    // before "a" (97). Numeric order puts "9" before "10", which a text comparison would reverse.
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        Fill(0, c.input);
        grid.Store.Sort(0, c.type, false, false);
        QStringList sorted = Texts(0);
        if (c.type == stBoolean) {
            // Equal keys keep no particular order: compare the keys only.
            for (QString &text : sorted)
                text = StrToBool(text) ? "T" : "F";
            EXPECT_EQ(sorted, (QStringList{"F", "F", "F", "T", "T"}));
            continue;
        }
        EXPECT_EQ(sorted, c.ascending);
        // The third argument forces a new sort and the fourth asks for descending order, so this
        // result comes from comparing and not from turning the ascending rows round.
        grid.Store.Sort(0, c.type, true, true);
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(Texts(0), descending);
    }
}

TEST_F(TStoreTest, SortingAgainTheOtherWayOnlyReversesUnlessAskedToResort)
{
    AddColumn(dkText);
    grid.Store.AddRows(4);
    Fill(0, {"2", "1", "3", "0"});
    // Both ways of getting a descending order end in the same texts; the number of compare calls
    // is what tells a real sort from a reversal.
    int compares = 0;
    grid.Store.OnCompare = [&](TCells &, TCell &a, TCell &b, int &result) {
        ++compares;
        result = a.GetAsString().compare(b.GetAsString());
    };
    grid.Store.Sort(0, stCustom, false, false);
    EXPECT_EQ(Texts(0), (QStringList{"0", "1", "2", "3"}));
    compares = 0;
    grid.Store.Sort(0, stCustom, false, true);
    EXPECT_EQ(Texts(0), (QStringList{"3", "2", "1", "0"}));
    EXPECT_EQ(compares, 0);
    // Asking for a resort makes the store compare again. It also leaves the rows ascending, so row
    // 0 holds "0" for the change below.
    grid.Store.Sort(0, stCustom, true, false);
    EXPECT_GT(compares, 0);

    // After a change the store sorts again instead of reversing.
    grid.Store.GetCell(0, 0).SetAsString(QStringLiteral("9"));
    // The rows now read 9, 1, 2, 3. Merely reversing them would give 3, 2, 1, 9, so the expected
    // order needs a real sort.
    compares = 0;
    grid.Store.Sort(0, stCustom, false, true);
    EXPECT_GT(compares, 0);
    EXPECT_EQ(Texts(0), (QStringList{"9", "3", "2", "1"}));
}

// A compare handler that raises partway leaves the rows partly moved: the store no longer
// counts as sorted, so sorting the other way sorts again instead of reversing the mix.
TEST_F(TStoreTest, ACustomSortThatRaisesPartwayLeavesTheStoreUnsorted)
{
    AddColumn(dkText);
    // Ordering eight rows takes at least seven comparisons, so a handler that fails on the sixth
    // is sure to stop the sort before it is done.
    grid.Store.AddRows(8);
    Fill(0, {"5", "2", "7", "0", "6", "1", "4", "3"});
    int compares = 0;
    // The counter is raised before the test and is never negative, so -1 means that the handler
    // does not fail.
    int failAt = -1;
    grid.Store.OnCompare = [&](TCells &, TCell &a, TCell &b, int &result) {
        if (++compares == failAt)
            throw std::runtime_error("compare failed");
        result = a.GetAsString().compare(b.GetAsString());
    };
    grid.Store.Sort(0, stCustom, false, false);
    ASSERT_TRUE(grid.Store.IsSorted());
    compares = 0;
    failAt = 6;
    // The forced resort is essential: a reversal of sorted rows calls no handler, so nothing would
    // be raised.
    EXPECT_THROW(grid.Store.Sort(0, stCustom, true, true), std::runtime_error);
    EXPECT_FALSE(grid.Store.IsSorted());
    failAt = -1;
    grid.Store.Sort(0, stCustom, false, true);
    EXPECT_EQ(Texts(0), (QStringList{"7", "6", "5", "4", "3", "2", "1", "0"}));
    EXPECT_TRUE(grid.Store.IsSorted());
}

// A swap of rows, or a deleted column that moves another column to the sorted one's index,
// may break the order: sorting column 1 the other way then sorts again instead of only
// reversing the rows.
TEST_F(TStoreTest, SwapsAddedChildrenAndDeletedColumnsBreakTheSortOrder)
{
    const struct
    {
        const char *what;
        std::function<void(TTestGrid &)> change;
    } cases[] = {
        {"rows swapped", [](TTestGrid &g) { g.Store.ExchangeRows(0, 2); }},
        {"child row added", [](TTestGrid &g) { g.Store.AddChildRow(0, 1); }},
        {"column before it deleted", [](TTestGrid &g) { g.Columns.Delete(g.Columns.Item(0)); }},
        {"its slot moved", [](TTestGrid &g) { g.Store.ColumnsChanged(ccMoveColumn, 1, 2); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears away the columns of the previous case. The check for exactly three texts further
        // down holds only if no rows outlive the last column.
        while (grid.Columns.Count() > 0)
            grid.Columns.Delete(grid.Columns.Item(0));
        for (int col = 0; col < 3; ++col)
            AddColumn(dkText);
        grid.Store.AddRows(3);
        Fill(0, {"x", "z", "y"});
        Fill(1, {"c", "a", "b"});
        Fill(2, {"2", "3", "1"});
        // The rows are now (z, a, 3), (y, b, 1) and (x, c, 2). If column 0 is then deleted, column
        // 1 reads 3, 1, 2; a plain reversal would give 2, 1, 3, which is not descending.
        grid.Store.Sort(1, stAlphabetic, false, false);
        ASSERT_EQ(Texts(1), (QStringList{"a", "b", "c"}));
        c.change(grid);
        grid.Store.Sort(1, stAlphabetic, false, true);
        const QStringList sorted = Texts(1);
        // Walking backwards must find the texts ascending, so read forwards they descend. This
        // form suits all cases, though their texts and row counts differ.
        EXPECT_TRUE(std::is_sorted(sorted.rbegin(), sorted.rend()))
            << sorted.join(u',').toStdString();
    }
}

TEST_F(TStoreTest, ABadKeyFailsTheSortAndKeepsTheRowsInTheirOrder)
{
    // "1..3" has an empty component and "x" is no number. Readable keys that are out of order
    // stand before them, so a sort that moved rows before reading all keys would show in the
    // texts.
    const struct { TSortType type; QStringList texts; } cases[] = {
        {stIP, {"2.2.2.2", "1.2.3.4", "1..3"}},
        {stNumeric, {"3", "1", "2", "x", "0"}},
    };
    AddColumn(dkText);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        grid.Store.ClearRows();
        grid.Store.AddRows(int(c.texts.size()));
        Fill(0, c.texts);
        EXPECT_THROW(grid.Store.Sort(0, c.type, false, false), EConvertError);
        EXPECT_EQ(Texts(0), c.texts);
        EXPECT_FALSE(grid.Store.IsSorted());
    }
}

TEST(GrCells, DottedKeysCompareFromTheFirstComponent)
{
    // Compared as text, "10" would come before "9"; as numbers the first component already
    // decides.
    EXPECT_GT(CompareDottedKeys(DottedKey(QStringLiteral("10.0.0.2")),
                                DottedKey(QStringLiteral("9.0.0.3"))),
              0);
    // The third component decides, 3 against 4, although the last one points the other way. In the
    // next pair, components that are left out count as zero.
    EXPECT_LT(CompareDottedKeys(DottedKey(QStringLiteral("1.2.3.9")),
                                DottedKey(QStringLiteral("1.2.4.0"))),
              0);
    EXPECT_EQ(CompareDottedKeys(DottedKey(QStringLiteral("1.2")),
                                DottedKey(QStringLiteral("1.2.0.0"))),
              0);
    // Components beyond the fourth have no place in the key.
    EXPECT_EQ(CompareDottedKeys(DottedKey(QStringLiteral("1.2.3.4.5")),
                                DottedKey(QStringLiteral("1.2.3.4"))),
              0);
}

} // namespace
} // namespace tolvane
