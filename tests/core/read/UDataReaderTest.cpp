/*
 * Checks the decorators that show part of another table reader: a window of rows, a selection of
 * columns, and chains of both. The stub source makes a cell spell out its own column and row, so
 * an expected text such as "B11" proves which source cell was reached. Calls enter at the
 * outermost decorator and pass down through the readers it was given by pointer, and the tests
 * compare what both ends report. The source is declared before its wrappers, so it outlives them.
 */
#include "core/read/UDataReader.h"

#include "platform/UException.h"
#include "platform/UFormatSettings.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A source of rowCount rows and the columns a, b, c; the value of a cell is its column name
// followed by the 1-based row index ("b7"). It positions and moves like the readers of files.
class TTableReaderStub : public TDataReader
{
public:
    explicit TTableReaderStub(int rowCount) : FRowCount(rowCount) {}

    void Open() override
    {
        // Counted so that a test can see how many opens came through the decorators; clearing the
        // list first keeps a second open from doubling the warnings.
        ++OpenCount;
        FWarnings.clear();
        for (const QString &warning : OpenWarnings)
            AddWarning(warning);
    }
    void Close() override {}
    // Positions past the end collapse to the one just behind the last row: with 12 rows, index 40
    // becomes 13, where HasNext is false.
    void GotoIndex(int rowIndex) override { FRowIndex = qMin(rowIndex, FRowCount + 1); }
    // Tells whether the current position holds a row, not whether another one follows, so a loop
    // reads first and then calls Next.
    bool HasNext() override { return FRowIndex >= 1 && FRowIndex <= FRowCount; }
    void Next() override { ++FRowIndex; }
    QString GetFieldName(int column) override
    {
        // GetValue and FilteredValue both go through this check, so a bad column raises the same
        // error from all three.
        if (column < 0 || column >= FNames.size())
            throw Exception(QStringLiteral("no column %1").arg(column));
        return FNames.at(column);
    }
    QString GetValue(int column) override
    {
        return GetFieldName(column) + QString::number(FRowIndex);
    }
    // Upper case tells a filtered value from a raw one in the expectations.
    QString FilteredValue(int column) override { return GetValue(column).toUpper(); }
    int GetRowCount() override { return FRowCount; }
    int GetFieldCount() override { return int(FNames.size()); }
    QString GetSourceDescription() override { return QStringLiteral("From File: /data/t.xml"); }
    QString GetBadFileName() override { return QStringLiteral("/data/t_bad.txt"); }

    int OpenCount = 0;
    QStringList OpenWarnings;

private:
    int FRowCount;
    QStringList FNames = {"a", "b", "c"};
};

} // namespace

TEST(PartRowDataReader, RowCountIsTheWindowCutByTheSource)
{
    // The expected count is innerRows - firstRow + 1, held between 0 and rowCount: 12 - 11 + 1 = 2
    // for the first case, 100 - 11 + 1 = 90 cut to 5 for the second. The last first row does not
    // fit in a 32-bit int.
    const struct { int innerRows; qint64 rowCount, firstRow; int expected; } cases[] = {
        {12, 5, 11, 2},   // the window runs past the end of the source
        {100, 5, 11, 5},  // the window fits
        {12, 5, 13, 0},   // first row just past the end
        {12, 5, 40, 0},   // first row far beyond the end
        {12, 0, 1, 0},    // no rows asked for
        {12, 1000, 1, 12}, // the whole source
        {12, 5, Q_INT64_C(9000000000), 0}, // a 64-bit skip from a session file
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.innerRows << " rows, first " << c.firstRow);
        TTableReaderStub inner(c.innerRows);
        TPartRowDataReader window(&inner, c.rowCount, c.firstRow);
        EXPECT_EQ(window.GetRowCount(), c.expected);
    }
}

TEST(PartRowDataReader, ShiftsIndexesButKeepsTheSourcePositionText)
{
    TTableReaderStub inner(100);
    TPartRowDataReader window(&inner, 5, 11);
    window.Open();
    // Window index 1 is source row 1 + 11 - 1 = 11; the position text keeps the source number, so
    // a message points at the row the user can find.
    window.GotoIndex(1);

    EXPECT_EQ(inner.GetRowIndex(), 11);
    EXPECT_EQ(window.GetRowIndex(), 1);
    EXPECT_EQ(window.GetPositionText(), QStringLiteral(" Row 11"));
    EXPECT_EQ(window.FilteredValue(1), QStringLiteral("B11"));
    // The run stops at the window's count: the window itself does not end the inner reader.
    int rows = 0;
    // HasNext alone would run on to source row 100. The index check ends the loop at window index
    // 6, with the source standing on row 16.
    while (window.HasNext() && window.GetRowIndex() <= window.GetRowCount()) {
        ++rows;
        window.Next();
    }
    EXPECT_EQ(rows, 5);
    EXPECT_TRUE(window.HasNext());
}

TEST(PartColumnDataReader, PicksReordersAndBlanksColumns)
{
    TTableReaderStub inner(3);
    // Entries are 0-based source columns written as text: "2" picks c, "0" picks a, and "-1" makes
    // a column with empty name and value.
    TPartColumnDataReader columns(&inner, {"2", "-1", "0"});
    columns.Open();
    columns.GotoIndex(2);

    ASSERT_EQ(columns.GetFieldCount(), 3);
    EXPECT_EQ(columns.GetFieldName(0), QStringLiteral("c"));
    EXPECT_EQ(columns.GetFieldName(1), QString());
    EXPECT_EQ(columns.GetFieldName(2), QStringLiteral("a"));
    EXPECT_EQ(columns.GetValue(0), QStringLiteral("c2"));
    EXPECT_EQ(columns.GetValue(1), QString());
    EXPECT_EQ(columns.FilteredValue(2), QStringLiteral("A2"));
    EXPECT_EQ(columns.GetRowCount(), 3);
}

TEST(PartColumnDataReader, BadColumnEntriesRaiseWhenRead)
{
    TTableReaderStub inner(3);
    // Bad entries do not disturb construction or positioning, and the good column beside them
    // stays readable.
    TPartColumnDataReader columns(&inner, {"1", "x", "7"});
    columns.GotoIndex(1);

    EXPECT_EQ(columns.GetValue(0), QStringLiteral("b1"));
    EXPECT_THROW(columns.GetValue(1), EConvertError); // not a number
    EXPECT_THROW(columns.FilteredValue(2), Exception); // the inner reader's own error passes
    EXPECT_THROW(columns.GetFieldName(3), Exception);  // beyond the list
}

TEST(PartColumnDataReaderAdapter, WrapReplacesThePreviousWrapper)
{
    TTableReaderStub inner(3);
    TPartColumnDataReaderAdapter adapter;
    TPartColumnDataReader *first = adapter.Wrap(&inner, {"0"});
    EXPECT_EQ(first->GetFieldCount(), 1);
    // From here on only the second wrapper is used, since this call replaces the one that first
    // points to.
    TPartColumnDataReader *second = adapter.Wrap(&inner, {"0", "1"});
    EXPECT_EQ(second->GetFieldCount(), 2);
}

TEST(FilterDataReader, DescriptionsNestAndOpenGoesToTheInnerReader)
{
    TTableReaderStub inner(12);
    TPartColumnDataReader columns(&inner, {"0"});
    TPartRowDataReader window(&columns, 5, 1);

    // The outermost reader comes first, and the lines below it have one leading space whatever
    // their depth.
    EXPECT_EQ(window.GetDescription(),
              QStringLiteral("FilterDataReader class TPartRowDataReader\r\n"
                             " FilterDataReader class TPartColumnDataReader\r\n"
                             " DataReader class TTableReaderStub\r\n"
                             " Desc: From File: /data/t.xml"));
    // Both ways of opening end in the stub's Open, two decorators down, hence a count of 2.
    window.OpenFirst(10);
    window.OpenAll();
    EXPECT_EQ(inner.OpenCount, 2);
    EXPECT_EQ(window.GetBadFileName(), QStringLiteral("/data/t_bad.txt"));
}

TEST(FilterDataReader, WarningsOfTheInnerReaderAreTakenThroughEveryDecorator)
{
    TTableReaderStub inner(12);
    inner.OpenWarnings = {"first", "second"};
    TPartColumnDataReader columns(&inner, {"0"});
    TPartRowDataReader window(&columns, 5, 1);

    EXPECT_EQ(window.TakeWarnings(), QStringList());
    window.Open();
    EXPECT_EQ(window.TakeWarnings(), QStringList({"first", "second"}));
    EXPECT_EQ(window.TakeWarnings(), QStringList()); // taken once
    // Taking through the window emptied the source's own list too, so no warning can be reported
    // twice.
    EXPECT_EQ(inner.TakeWarnings(), QStringList());
}
