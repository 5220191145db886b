// The word wrap: rows of lines, conversions between buffer and display positions, and updates
// of the row tables as lines change.
#include "SxEditTestHost.h"

#include "data/memory/UDlClasses.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxEditWordWrap.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tolvane::test {
namespace {

// An editor 20 columns wide with word wrap on.
struct TWrappedEdit : TSxEditTestHost
{
    explicit TWrappedEdit(const QString &text)
    {
        // The width leaves room for exactly 20 character cells beside the fixed 32 pixels, and the
        // row lengths expected below depend on that number. The text is set first, so switching
        // the wrap on has lines to build rows from.
        Resize(QSize(30 + 2 + 20 * kCellWidth, kCellHeight * 25));
        SetText(text);
        SetWordWrap(true);
    }
    ISxEditBufferPlugin &Wrap() { return *WordWrapPlugin(); }
    QList<int> RowLengths()
    {
        // Rows count from 1 and run on across lines, so one list shows both how a line wraps and
        // how far the rows after it moved.
        QList<int> rows;
        for (int row = 1; row <= Wrap().RowCount(); ++row)
            rows.append(Wrap().GetRowLength(row));
        return rows;
    }
};

// 45 characters: words of four letters and a space.
const QString Words = QStringLiteral("abcd efgh ijkl mnop qrst uvwx yzab cdef ghi x");
const QString NoBreaks = QString(45, QLatin1Char('a'));

TEST(SxEditWordWrap, RowsOfLines)
{
    // Row lengths for a 20-column window. In Words the space at column 20 moves to the next row,
    // leaving 19; row two is that space plus 19 more characters, and 6 remain of the 45. Lengths
    // are in columns, not characters: the wide glyph takes two, and 19 + 2 would exceed 20, so it
    // gets a row of its own with length 2.
    const struct
    {
        const char *name;
        QString text;
        QList<int> rows;
    } cases[] = {
        {"breaks before the last space in reach", Words, {19, 20, 6}},
        {"no break characters", NoBreaks, {20, 20, 5}},
        {"an empty line has one empty row", QStringLiteral("ab\r\n\r\ncd"), {2, 0, 2}},
        {"a wide glyph is not split", QString(19, QLatin1Char('a')) + QChar(0x6F22), {19, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TWrappedEdit edit(c.text);
        EXPECT_EQ(edit.RowLengths(), c.rows);
        EXPECT_EQ(edit.DisplayLineCount(), c.rows.size());
    }
    TWrappedEdit edit(Words);
    // The cast is not checked at run time; it relies on word wrap being on, so that the installed
    // plugin is the wrap plugin.
    auto &plugin = static_cast<TSxWordWrapPlugin &>(edit.Wrap());
    EXPECT_EQ(plugin.MaxRowLength(), 20);
    EXPECT_EQ(plugin.MinRowLength(), 14);
    // Words fills three rows, so row 4 is the first one out of range.
    EXPECT_THROW(edit.Wrap().GetRowLength(4), EListError);
    EXPECT_THROW(TSxWordWrapPlugin(nullptr), Exception);
}

TEST(SxEditWordWrap, PositionsAtRowBoundaries)
{
    TWrappedEdit edit(NoBreaks + QStringLiteral("\r\nshort"));
    const struct
    {
        TBufferCoord buffer;
        TDisplayCoord display;
    } cases[] = {
        {{1, 1}, {1, 1}},  {{20, 1}, {20, 1}}, {{21, 1}, {1, 2}},
        {{46, 1}, {6, 3}}, {{3, 2}, {3, 4}},   {{1, 3}, {1, 5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.buffer.Char * 100 + c.buffer.Line);
        EXPECT_EQ(edit.BufferToDisplayPos(c.buffer), c.display);
        EXPECT_EQ(edit.DisplayToBufferPos(c.display), c.buffer);
    }
    // Far right: on a line's last row up to the window edge, on other rows the row end.
    EXPECT_EQ(edit.DisplayToBufferPos(DisplayCoord(50, 3)), BufferCoord(41 + 20, 1));
    // Column 50 is cut to one past the row's 20 characters, which is character 21, the same buffer
    // position as the start of row 2.
    EXPECT_EQ(edit.DisplayToBufferPos(DisplayCoord(50, 1)), BufferCoord(21, 1));
    EXPECT_EQ(edit.LineToRow(2), 4);
    EXPECT_EQ(edit.RowToLine(3), 1);
}

TEST(SxEditWordWrap, ChangesRewrapOnlyTheChangedLines)
{
    TWrappedEdit edit(NoBreaks + QStringLiteral("\r\n") + NoBreaks + QStringLiteral("\r\nend"));
    ASSERT_EQ(edit.Wrap().RowCount(), 7);
    // Indexes here count from 0, so this removes both wrapped lines and their six rows, leaving
    // the single row of "end".
    edit.Lines().DeleteLineRange(0, 2);
    EXPECT_EQ(edit.Wrap().RowCount(), 1);
    EXPECT_EQ(edit.RowLengths(), QList<int>({3}));
    edit.Lines().Insert(0, NoBreaks);
    // Index 2 equals the line count at this point, so the empty line is appended and still gets a
    // row of length 0.
    edit.Lines().Insert(2, QString());
    EXPECT_EQ(edit.RowLengths(), QList<int>({20, 20, 5, 3, 0}));
    // Replacing "end" turns one row into three (20 + 20 + 1 = 41), and the empty line's row has to
    // move down by two.
    edit.Lines().Put(1, QString(41, QLatin1Char('b')));
    EXPECT_EQ(edit.RowLengths(), QList<int>({20, 20, 5, 20, 20, 1, 0}));
    edit.Lines().Put(0, QStringLiteral("a"));
    EXPECT_EQ(edit.RowLengths(), QList<int>({1, 20, 20, 1, 0}));
    EXPECT_EQ(edit.BufferToDisplayPos(BufferCoord(1, 3)), DisplayCoord(1, 5));
    // A narrower window wraps everything anew.
    edit.Resize(QSize(30 + 2 + 10 * TSxEditTestHost::kCellWidth, 400));
    EXPECT_EQ(edit.RowLengths(), QList<int>({1, 10, 10, 10, 10, 1, 0}));
    edit.SetWordWrap(false);
    EXPECT_EQ(edit.DisplayLineCount(), 3);
}

TEST(SxEditWordWrap, CaretAtTheEndOfARow)
{
    TWrappedEdit edit(NoBreaks);
    // Character 21 can be drawn after the end of row 1 or at the start of row 2. Setting the
    // position picks row 2; moving left keeps the buffer position and changes just the end-of-row
    // flag, and moving right clears it again.
    edit.SetCaretXY(BufferCoord(21, 1));
    EXPECT_EQ(edit.DisplayXY(), DisplayCoord(1, 2));
    edit.MoveCaretHorz(-1, false);
    EXPECT_TRUE(edit.CaretAtEndOfRow());
    EXPECT_EQ(edit.CaretXY(), BufferCoord(21, 1));
    EXPECT_EQ(edit.DisplayXY(), DisplayCoord(21, 1));
    edit.MoveCaretHorz(1, false);
    EXPECT_FALSE(edit.CaretAtEndOfRow());
    EXPECT_EQ(edit.DisplayXY(), DisplayCoord(1, 2));
}

TEST(SxEditWordWrap, LargeTextLoadsAndEditsFast)
{
    QString text;
    // The longest line has 39 characters with its line break, so 40 for each line avoids
    // reallocation while the text grows.
    text.reserve(500000 * 40);
    for (int i = 0; i < 500000; ++i)
        text += QStringLiteral("select column_%1 from some_table;\r\n").arg(i);
    TSxEditTestHost edit;
    const auto start = std::chrono::steady_clock::now();
    edit.SetText(text);
    edit.SetTopLine(250000);
    edit.SetCaretXY(BufferCoord(3, 250010));
    for (int i = 0; i < 200; ++i) {
        edit.Lines().Put(250009, edit.Lines().Get(250009) + QLatin1Char('x'));
        // The first step goes up and the next down, so the caret stays near the edited line.
        edit.MoveCaretVert(i % 2 ? 1 : -1, false);
        edit.WMVScroll(SB_LINEDOWN, 0);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The text ends with a line break, which adds an empty last line to the 500000.
    EXPECT_EQ(edit.Lines().Count(), 500001);
    // The cast drops fractions of a second, so the bound holds for anything under 20 seconds.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count(), 20);
}

} // namespace
} // namespace tolvane::test
