/*
 * Exercises the editor model without a real window: text goes in through the host, then commands,
 * typed characters, window messages or direct store calls act on it. The tests compare the
 * resulting lines, caret, selection, scroll position and undo records. Table-driven tests run
 * their cases on one editor and set the text anew each time, so options such as the block format
 * carry over unless a case resets them. Carets and rows count from 0, and the test view shows 5
 * rows of 10 columns.
 */
#include "VxEditorTestHost.h"

#include "platform/UStringList.h"
#include "platform/UTextFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace tolvane::test {
namespace {

using enum TVxSelBlockFormat;

class VxEditorStateTest : public ::testing::Test
{
protected:
    // Host is declared first because Ed is a reference into it.
    TVxTestEditor Host;
    TVxCustomEditorState &Ed = Host.Editor;
};

// ---- line store

TEST_F(VxEditorStateTest, SettingTextReplacesTabsAndSplitsAtEveryBreak)
{
    // The tab becomes two blanks, and CR LF, a lone CR and a lone LF each end exactly one line.
    Ed.Lines().SetText(QStringLiteral("a\tb\r\nc\rd\ne"));
    EXPECT_EQ(Host.Lines(), QStringList({"a  b", "c", "d", "e"}));
}

TEST_F(VxEditorStateTest, EveryWayIntoTheStoreReplacesTabs)
{
    struct Case
    {
        const char *way;
        std::function<void(TVxEditorStrings &)> write;
    };
    const QString tabbed = QStringLiteral("a\tb");
    const Case cases[] = {
        {"Add", [&](TVxEditorStrings &l) { l.Add(tabbed); }},
        {"Insert", [&](TVxEditorStrings &l) { l.Insert(0, tabbed); }},
        {"Put", [&](TVxEditorStrings &l) { l.Put(0, tabbed); }},
        {"SetInternal", [&](TVxEditorStrings &l) { l.SetInternal(0, tabbed); }},
        {"Assign", [&](TVxEditorStrings &l) { l.Assign({tabbed}); }},
        {"AddStrings", [&](TVxEditorStrings &l) { l.AddStrings({tabbed}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        // One line must exist already, because Put and SetInternal write to index 0. Add, Insert
        // and AddStrings leave it in place, so the check below looks for the new line anywhere.
        Host.SetText({"x"});
        c.write(Ed.Lines());
        EXPECT_TRUE(Host.Lines().contains(QStringLiteral("a  b"))) << Host.Lines().join(u'|').toStdString();
        EXPECT_FALSE(Host.Lines().join(QString()).contains(u'\t'));
    }
}

TEST_F(VxEditorStateTest, StoreRefusesALineIndexOutsideItsLines)
{
    Host.SetText({"a", "b"});
    TVxEditorStrings &lines = Ed.Lines();
    // With two lines the valid indices are 0 and 1, so these are the nearest bad ones on either
    // side. Insert also accepts 2, the line count, and refuses 3.
    for (const int index : {-1, 2}) {
        SCOPED_TRACE(index);
        EXPECT_THROW(lines.Put(index, QStringLiteral("x")), EStringListError);
        EXPECT_THROW(lines.SetInternal(index, QStringLiteral("x")), EStringListError);
        EXPECT_THROW(lines.Delete(index), EStringListError);
    }
    EXPECT_THROW(lines.Insert(3, QStringLiteral("x")), EStringListError);
    EXPECT_THROW(lines.Insert(-1, QStringLiteral("x")), EStringListError);
    EXPECT_EQ(Host.Lines(), QStringList({"a", "b"}));
    lines.Insert(2, QStringLiteral("c")); // appending is a valid insertion
    EXPECT_EQ(Host.Lines(), QStringList({"a", "b", "c"}));
}

TEST_F(VxEditorStateTest, ListTabStopsFollowTheListThenItsLastInterval)
{
    struct Case
    {
        const char *stops;
        int x;
        bool forward;
        int expected;
    };
    // Stops are written as 1-based columns, so 3 and 5 put the caret at 2 and 4. After the last
    // one their distance of 2 repeats: 4 leads to 6, and 7 to 8. Backwards from the first stop the
    // caret goes to 0. With an empty list or a single stop already passed, the cases here move on
    // by one column.
    const Case cases[] = {
        {"3 5", 0, true, 2},  {"3 5", 2, true, 4},  {"3 5", 4, true, 6},  {"3 5", 7, true, 8},
        {"3 5", 6, false, 4}, {"3 5", 3, false, 2}, {"3 5", 2, false, 0}, {"", 5, true, 6},
        {"5", 0, true, 4},    {"5", 6, true, 7},
    };
    for (const Case &c : cases) {
        Ed.SetTabStops(QString::fromLatin1(c.stops));
        EXPECT_EQ(Ed.ListTabStop(c.x, c.forward), c.expected)
            << "stops '" << c.stops << "' x " << c.x << (c.forward ? " forward" : " backward");
    }
}

TEST_F(VxEditorStateTest, StoreInsertsAndDeletesTextAcrossLines)
{
    struct Case
    {
        QStringList before;
        int x1, y1, x2, y2;
        QString inserted; // empty: delete (x1, y1)..(x2, y2)
        QStringList after;
    };
    // The end column of a deletion is included, so (1, 0) to (1, 0) removes one character and an
    // end of -1 on row 1 removes up to and including the line break only. An insertion beyond the
    // text first adds the missing blanks or rows. In the last case c keeps its blanks because y
    // follows them.
    const Case cases[] = {
        {{"ab", "cd"}, 1, 0, -1, 1, {}, {"acd"}},
        {{"abc"}, 1, 0, 1, 0, {}, {"ac"}},
        {{"abc", "def"}, 1, 0, 0, 1, {}, {"aef"}},
        {{"ab"}, 1, 0, 0, 0, "x\r\ny", {"ax", "yb"}},
        {{"ab"}, 2, 0, 0, 0, "\r\n", {"ab", ""}},
        {{"ab"}, 4, 0, 0, 0, "x", {"ab  x"}},
        {{"ab"}, 0, 2, 0, 0, "z", {"ab", "", "z"}},
        {{"ab"}, 0, 0, 0, 0, QStringLiteral("q\nr\rs"), {"q", "r", "sab"}},
        // Every line goes in without its trailing blanks.
        {{"xy"}, 1, 0, 0, 0, QStringLiteral("a  \r\nb  \r\nc  "), {"xa", "b", "c  y"}},
    };
    for (const Case &c : cases) {
        Host.SetText(c.before);
        if (c.inserted.isEmpty())
            Ed.Lines().DeleteText(c.x1, c.y1, c.x2, c.y2);
        else
            Ed.Lines().InsertText(c.x1, c.y1, c.inserted);
        EXPECT_EQ(Host.Lines(), c.after) << c.before.join(u'|').toStdString();
    }
}

TEST_F(VxEditorStateTest, ColumnTextGoesInAndOutByRow)
{
    Host.SetText({"abcd", "ef"});
    // Each line of the text goes to the same column of the next row: ef is padded to reach column
    // 3, and a third row is created for Z.
    Ed.Lines().InsertColumnText(3, 0, QStringLiteral("X\r\nY\r\nZ"));
    EXPECT_EQ(Host.Lines(), QStringList({"abcXd", "ef Y", "   Z"}));
    // Column 3 alone is removed, as both edges are included. The padding then stands at the line
    // ends and is dropped, but the added row stays as an empty one.
    Ed.Lines().DeleteColumnText(3, 0, 3, 2);
    EXPECT_EQ(Host.Lines(), QStringList({"abcd", "ef", ""}));
    // Rows past the text end the block at the last line; its columns stay those of the block.
    Host.SetText({"abcd", "efgh"});
    Ed.Lines().DeleteColumnText(1, 0, 1, 5);
    EXPECT_EQ(Host.Lines(), QStringList({"acd", "egh"}));
}

TEST_F(VxEditorStateTest, ALineWriteRecordsTheTrailingBlanksItDrops)
{
    Host.SetText({"x"});
    Ed.Lines().Put(0, QStringLiteral("ab  "));
    EXPECT_EQ(Host.Lines(), QStringList({"ab"}));
    // This must be an ASSERT, since the cast below is valid only for a record of this kind.
    ASSERT_EQ(Ed.UndoBuffer().Current()->Kind(), TVxUndoKind::DeleteTrail);
    const auto &record = static_cast<const TVxDeleteTrailUndo &>(*Ed.UndoBuffer().Current());
    EXPECT_EQ(record.FText, QStringLiteral("  "));
    EXPECT_EQ(std::pair(record.FCaretX, record.FCaretY), std::pair(4, 0)) << "at the written length";
    Ed.SetKeepTrailingBlanks(true);
    Ed.Lines().Put(0, QStringLiteral("cd  "));
    EXPECT_EQ(Host.Lines(), QStringList({"cd  "}));
    // Comparing addresses shows that the second write added no record: with the blanks kept there
    // is nothing to restore.
    EXPECT_EQ(Ed.UndoBuffer().Current(), &record);
}

TEST_F(VxEditorStateTest, LinesChangedInTheStoreReachTheScrollBarAndMoveTheCaret)
{
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines.append(QString::number(i));
    Host.SetText(lines);
    Ed.MoveCaret(0, 19);
    // With 5 visible rows, row 19 is in view when row 15 is on top.
    ASSERT_EQ(Ed.TopRow(), 15);
    QList<std::pair<int, int>> moves;
    // The callback receives the position the caret came from, so the first entry is (0, 19), not
    // the new place.
    Ed.OnCaretChanged = [&](int lastX, int lastY) { moves.append({lastX, lastY}); };
    while (Ed.Lines().Count() > 3)
        Ed.Lines().Delete(Ed.Lines().Count() - 1);
    EXPECT_EQ(Ed.CaretY(), 2);
    ASSERT_FALSE(moves.isEmpty()) << "the caret's move is told";
    EXPECT_EQ(moves.first(), std::pair(0, 19));
    EXPECT_LE(Ed.TopRow(), 2) << "the caret is scrolled into view";
    EXPECT_TRUE(Ed.CanUndo()) << "a caret move of its own";
    EXPECT_EQ(Ed.Rows(), 3);
    // The maximum is the last row plus the visible rows less one, which lets the last line scroll
    // up to the top: 3 rows with 5 visible give 2 + 4 = 6.
    EXPECT_EQ(Ed.ScrollBarVert().Max(), 3 + Ed.VisibleRowCount() - 2);
    for (int i = 0; i < 10; ++i)
        Ed.Lines().Add(QStringLiteral("x"));
    EXPECT_EQ(Ed.Rows(), 13);
    EXPECT_EQ(Ed.ScrollBarVert().Max(), 13 + Ed.VisibleRowCount() - 2);

    // A whole new text leaves nothing to undo, also when it pulled the caret up.
    Ed.MoveCaret(0, 12);
    Ed.Lines().SetText(QStringLiteral("a"));
    EXPECT_EQ(Ed.CaretY(), 0);
    EXPECT_FALSE(Ed.CanUndo());
}

// ---- typing, line breaks, tabs

TEST_F(VxEditorStateTest, TrailingBlankIsTrimmedUntilFollowedByText)
{
    Host.SetText({"ab"});
    Ed.MoveCaret(2, 0);
    Host.Type(QStringLiteral(" "));
    // The store drops the blank at the line end, yet the caret moves on to 3. The x typed there is
    // beyond the text, so the gap is filled with a blank again.
    EXPECT_EQ(Host.Lines(), QStringList({"ab"}));
    EXPECT_EQ(Ed.CaretX(), 3);
    Host.Type(QStringLiteral("x"));
    EXPECT_EQ(Host.Lines(), QStringList({"ab x"}));
}

TEST_F(VxEditorStateTest, EnterSplitsTheLineAndIndentsLikeTheLineAbove)
{
    struct Case
    {
        QStringList before;
        int x, y;
        QStringList after;
        int caretX, caretY;
    };
    // The new line takes over the two blanks of indent and the caret lands behind them. In the
    // second case nothing follows the caret, and the new line still keeps its indent although it
    // holds only blanks.
    const Case cases[] = {
        {{"  abc"}, 3, 0, {"  a", "  bc"}, 2, 1},
        {{"  abc"}, 5, 0, {"  abc", "  "}, 2, 1},
        {{"abc"}, 1, 0, {"a", "bc"}, 0, 1},
        {{"abc"}, 0, 0, {"", "abc"}, 0, 1},
    };
    for (const Case &c : cases) {
        Host.SetText(c.before);
        Ed.MoveCaret(c.x, c.y);
        Ed.Command(edcNewLine);
        EXPECT_EQ(Host.Lines(), c.after) << c.before.join(u'|').toStdString() << " at " << c.x;
        EXPECT_EQ(Ed.CaretX(), c.caretX);
        EXPECT_EQ(Ed.CaretY(), c.caretY);
    }
}

TEST_F(VxEditorStateTest, TypingPastTheTextFirstAddsTheLinesAndBlanksBetween)
{
    struct Case
    {
        const char *where;
        int x, y;
        QStringList typed;
    };
    const Case cases[] = {
        {"right of the line end", 5, 0, {"ab   x"}},
        {"below the text", 3, 2, {"ab", "", "   x"}},
    };
    // Without this option the caret could not be placed on row 2 of a text with one line.
    Ed.CursorBeyondEOF = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        Host.SetText({"ab"});
        Ed.MoveCaret(c.x, c.y);
        Host.Type(QStringLiteral("x"));
        EXPECT_EQ(Host.Lines(), c.typed);
        // Only the added line breaks are recorded; the blanks go with the typed text's undo.
        const TVxUndoBuffer &buffer = Ed.UndoBuffer();
        for (int i = 0; i < buffer.Count(); ++i)
            if (buffer.Item(i)->Kind() == TVxUndoKind::ReLine)
                EXPECT_EQ(static_cast<const TVxReLineUndo *>(buffer.Item(i))->FText, CrLf);
        // A single undo must take back the typed character together with the padding and the added
        // rows.
        Ed.Command(edcUndo);
        EXPECT_EQ(Host.Lines(), QStringList({"ab"}));
        EXPECT_FALSE(Ed.CanUndo()) << "one step";
    }
}

TEST_F(VxEditorStateTest, TabAlignsWithWordStartsAboveThenWithTheList)
{
    struct Case
    {
        QStringList above;
        QList<int> stops; // caret columns after each Tab from column 0 below the lines
    };
    // In the first case name starts at column 8 and the line ends at 13. Past that the tab list
    // takes over, whose stops lie on even columns, giving 14.
    const Case cases[] = {
        {{"select  name,"}, {8, 13, 14}},
        {{"ab    cd", "x"}, {6, 8, 10}},
        // The nearer line covers columns 0..3; the line above adds the columns right of it.
        {{"a   b   c", "xy"}, {2, 4, 8, 9, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.above.join(u'|').toStdString());
        // The empty line appended here is the one the caret tabs along; its row index equals the
        // number of lines above.
        Host.SetText(c.above + QStringList{QString()});
        Ed.MoveCaret(0, int(c.above.size()));
        QList<int> stops;
        for (qsizetype i = 0; i < c.stops.size(); ++i) {
            Ed.Command(edcTab);
            stops.append(Ed.CaretX());
        }
        EXPECT_EQ(stops, c.stops);
    }
    // Now only the list counts: its first stop, 3, is caret column 2, although the next word of
    // the line above starts at column 4.
    Ed.SmartTab = false;
    Ed.MoveCaret(0, 1);
    Ed.Command(edcTab);
    EXPECT_EQ(Ed.CaretX(), 2);

    // A caret below the text (cursor beyond the end) takes its stops from the last line.
    Ed.SmartTab = true;
    Ed.CursorBeyondEOF = true;
    Host.SetText({"ab cd"});
    Ed.MoveCaret(0, 3);
    // Confirms that the caret really stands below the text; on row 0 the test would prove nothing
    // about the last line.
    ASSERT_EQ(Ed.CaretY(), 3);
    Ed.Command(edcTab);
    EXPECT_EQ(Ed.CaretX(), 3);
}

// Ctrl+Backspace deletes the word left of the caret and no more, in every block format.
TEST_F(VxEditorStateTest, DeleteWordLeftStopsAtTheCaretInEveryBlockFormat)
{
    for (const TVxSelBlockFormat format : {bfNonInclusive, bfInclusive, bfColumn}) {
        SCOPED_TRACE(int(format));
        Host.SetText({"select foo bar"});
        Ed.SetSelBlockFormat(format);
        Ed.MoveCaret(10, 0);
        Ed.Command(edcDeleteWordLeft);
        // The word foo covers columns 7 to 9. An end column of 10 taken as included would also
        // remove the blank there, which is the case the inclusive and column formats guard
        // against.
        EXPECT_EQ(Host.Lines(), QStringList({"select  bar"}));
        EXPECT_EQ(Ed.CaretX(), 7);
        EXPECT_EQ(Ed.SelBlockFormat(), format);
        Ed.Command(edcUndo);
        EXPECT_EQ(Host.Lines(), QStringList({"select foo bar"}));
        EXPECT_EQ(Ed.SelBlockFormat(), format);
    }
    // At the line's start it deletes nothing and drops the selection.
    Ed.SetSelBlockFormat(bfNonInclusive);
    Ed.SelectRange(0, 0, 3, 0);
    Ed.MoveCaret(0, 0);
    // The selection outlives the caret move, so its loss below is due to the command.
    ASSERT_TRUE(Ed.Selection().IsSelected);
    Ed.Command(edcDeleteWordLeft);
    EXPECT_EQ(Host.Lines(), QStringList({"select foo bar"}));
    EXPECT_FALSE(Ed.Selection().IsSelected);
}

// Enter on or below the text is undone whole, the lines it added below the text included.
TEST_F(VxEditorStateTest, EnterBelowTheTextIsUndoneWhole)
{
    Ed.CursorBeyondEOF = true;
    for (const auto &[x, y] : {std::pair(0, 1), std::pair(0, 2), std::pair(3, 2), std::pair(1, 0)}) {
        SCOPED_TRACE(testing::Message() << x << ',' << y);
        Host.SetText({"ab"});
        // Drops records left by earlier steps, so that the undo loop ends at the text set here.
        Ed.UndoBuffer().Clear();
        Ed.MoveCaret(x, y);
        Ed.Command(edcNewLine);
        // Enter may leave more than one record, so undo runs until the buffer has no current one.
        // The limit of 10 ends the loop even if undo makes no progress.
        for (int i = 0; i < 10 && Ed.UndoBuffer().Current(); ++i)
            Ed.Command(edcUndo);
        EXPECT_EQ(Host.Lines(), QStringList({"ab"}));
    }
}

// A case command without a selection changes nothing, also with the caret below the text.
TEST_F(VxEditorStateTest, CaseCommandsWithoutASelectionChangeNothing)
{
    Ed.CursorBeyondEOF = true;
    for (const TEditCommand command : {edcUpperCase, edcLowerCase, edcInvertCase}) {
        Host.SetText({"abc"});
        Ed.MoveCaret(0, 3);
        Ed.Command(command);
        EXPECT_EQ(Host.Lines(), QStringList({"abc"})) << command;
    }
}

// A case command or a paste in an inclusive block leaves the selection on what it changed.
TEST_F(VxEditorStateTest, AnInclusiveBlockStaysOnWhatACommandChanged)
{
    Host.SetText({"abc def"});
    Ed.SetSelBlockFormat(bfInclusive);
    Ed.SelectRange(0, 0, 2, 0);
    // An odd number of inversions ends in capitals. If the block grew or shrank by a column on the
    // way, the letters would no longer agree in case.
    for (int i = 0; i < 3; ++i)
        Ed.Command(edcInvertCase);
    EXPECT_EQ(Host.Lines(), QStringList({"ABC def"}));
    EXPECT_EQ(Ed.GetSelText(), QStringLiteral("ABC"));

    // With persistent blocks the pasted text stays selected, so its extent can be read back.
    Ed.PersistentBlocks = true;
    Host.SetText({"abc def", "xyz"});
    Ed.SetSelBlockFormat(bfInclusive);
    Ed.SelectRange(0, 0, 2, 0);
    Ed.Command(edcCopy);
    Ed.Deselect();
    Ed.MoveCaret(0, 1);
    Ed.Command(edcPaste);
    EXPECT_EQ(Host.Lines(), QStringList({"abc def", "abcxyz"}));
    EXPECT_EQ(Ed.GetSelText(), QStringLiteral("abc"));
}

// Tab over a selection takes its stop from where the selection began.
TEST_F(VxEditorStateTest, TabOverASelectionStopsFromWhereItBegan)
{
    Host.SetText({"abcdef"});
    Ed.SelectRange(1, 0, 4, 0);
    Ed.MoveCaret(4, 0);
    // Deleting bcd brings the caret back to column 1, whose next stop is 2. Counted from the old
    // caret at 4 the stop would be 6.
    Ed.Command(edcTab);
    EXPECT_EQ(Host.Lines(), QStringList({"a ef"}));
    EXPECT_EQ(Ed.CaretX(), 2);
}

// Unindenting moves a caret on the selection's end row with the line's text.
TEST_F(VxEditorStateTest, UnindentMovesTheCaretOnTheEndRow)
{
    Host.SetText({"a", "b", "  xyz"});
    Ed.SelectRange(0, 0, 2, 2);
    Ed.MoveCaret(2, 2);
    ASSERT_TRUE(Ed.Selection().IsSelected);
    // Only the last line has blanks to lose. It moves left by two columns and the caret with it;
    // the other lines stay as they are.
    Ed.Command(edcUnindent);
    EXPECT_EQ(Host.Lines(), QStringList({"a", "b", "xyz"}));
    EXPECT_EQ(Ed.CaretX(), 0);
}

TEST_F(VxEditorStateTest, TabInInsertModeDeletesTheSelectionFirstPersistentOrNot)
{
    for (const bool persistent : {false, true}) {
        SCOPED_TRACE(persistent ? "persistent" : "not persistent");
        Ed.PersistentBlocks = persistent;
        Host.SetText({"abcdef"});
        // The selection's begin is also the caret's place here, so both settings must give the
        // same text, with one blank in place of bcd.
        Ed.SelectRange(1, 0, 4, 0);
        Ed.MoveCaret(1, 0);
        Ed.Command(edcTab);
        EXPECT_EQ(Host.Lines(), QStringList({"a ef"}));
        EXPECT_FALSE(Ed.Selection().IsSelected);
        EXPECT_EQ(Ed.CaretX(), 2);
    }
}

TEST_F(VxEditorStateTest, BackspaceUnindentsToTheIndentOfLinesAbove)
{
    Host.SetText({"ab", "  cd", "    x"});
    Ed.MoveCaret(4, 2);
    // The line above is indented by 2, so the first Backspace removes two blanks at once. The next
    // one goes on to the indent of row 0, which is none.
    Ed.Command(edcBackspace);
    EXPECT_EQ(Ed.CaretX(), 2);
    EXPECT_EQ(Host.Lines()[2], QStringLiteral("  x"));
    Ed.Command(edcBackspace);
    EXPECT_EQ(Ed.CaretX(), 0);
    EXPECT_EQ(Host.Lines()[2], QStringLiteral("x"));
}

TEST_F(VxEditorStateTest, BackspaceAndDeleteJoinLines)
{
    Host.SetText({"ab", "cd"});
    Ed.MoveCaret(0, 1);
    Ed.Command(edcBackspace);
    EXPECT_EQ(Host.Lines(), QStringList({"abcd"}));
    EXPECT_EQ(Ed.CaretX(), 2);
    // Enter at the join splits the line again, so that Delete at the end of row 0 can be tried on
    // the same text.
    Ed.Command(edcNewLine);
    Ed.MoveCaret(2, 0);
    Ed.Command(edcDelete);
    EXPECT_EQ(Host.Lines(), QStringList({"abcd"}));
    Ed.MoveCaret(4, 0);
    Ed.Command(edcDelete);
    EXPECT_EQ(Host.Lines(), QStringList({"abcd"})) << "delete at the end of the last line";
}

TEST_F(VxEditorStateTest, WordCommands)
{
    Host.SetText({"select foo"});
    Ed.MoveCaret(10, 0);
    Ed.Command(edcDeleteWordLeft);
    // The blank before the deleted word stays, although it now ends the line.
    EXPECT_EQ(Host.Lines(), QStringList({"select "}));
    Ed.MoveCaret(0, 0);
    Ed.Command(edcDeleteWordLeft);
    EXPECT_EQ(Host.Lines(), QStringList({"select "}));
    Host.SetText({"abc def", "  ghi"});
    // Moving right stops at the start of def, then at the line end, and only then at the first
    // word of the next row, past its indent. Moving left from there returns to the end of the row
    // above.
    Ed.Command(edcWordRight);
    EXPECT_EQ(Ed.CaretX(), 4);
    Ed.Command(edcWordRight);
    EXPECT_EQ(Ed.CaretX(), 7);
    Ed.Command(edcWordRight);
    EXPECT_EQ(std::pair(Ed.CaretX(), Ed.CaretY()), std::pair(2, 1));
    Ed.Command(edcWordLeft);
    EXPECT_EQ(std::pair(Ed.CaretX(), Ed.CaretY()), std::pair(7, 0));
}

TEST_F(VxEditorStateTest, DeleteLineRemovesOrEmptiesTheLastAndUndoes)
{
    Host.SetText({"a", "b"});
    Ed.MoveCaret(0, 1);
    // The last line is emptied rather than removed. Deleting the line above it then leaves a
    // single empty line, and the caret move in between does not split the undo run.
    Ed.Command(edcDeleteLine);
    EXPECT_EQ(Host.Lines(), QStringList({"a", ""}));
    Ed.MoveCaret(0, 0);
    Ed.Command(edcDeleteLine);
    EXPECT_EQ(Host.Lines(), QStringList({""}));
    Ed.Command(edcUndo);
    EXPECT_EQ(Host.Lines(), QStringList({"a", "b"})) << "both deletions are one run";
}

TEST_F(VxEditorStateTest, CaseCommandsActOnTheSelectionOnly)
{
    Host.SetText({"abc Def"});
    Ed.Command(edcUpperCase);
    EXPECT_EQ(Host.Lines(), QStringList({"abc Def"}));
    // The end column 6 is not included, so the final f keeps its case.
    Ed.SelectRange(2, 0, 6, 0);
    Ed.Command(edcInvertCase);
    EXPECT_EQ(Host.Lines(), QStringList({"abC dEf"}));
}

// ---- clipboard and selected text

TEST_F(VxEditorStateTest, CopyWritesTheBlockFormatAndPasteUsesIt)
{
    Host.SetText({"one", "two", "three"});
    Ed.SetSelBlockFormat(bfLine);
    // The first call sets where the selection starts and the second extends it; the line format
    // then takes rows 0 and 1 whole, whatever the columns.
    Ed.ExtendSelection(1, 0);
    Ed.ExtendSelection(1, 1);
    Ed.Command(edcCopy);
    EXPECT_EQ(Host.Clipboard.Format, uint8_t(bfLine));
    EXPECT_EQ(Host.Clipboard.Text_, QStringLiteral("one\ntwo")); // the system's line breaks
    Ed.Deselect();
    Ed.MoveCaret(3, 2);
    Ed.Command(edcPaste);
    // Whole lines go in above the caret's row instead of at column 3, and the caret ends at the
    // start of the row it was on, now row 4.
    EXPECT_EQ(Host.Lines(), QStringList({"one", "two", "one", "two", "three"}));
    EXPECT_EQ(std::pair(Ed.CaretX(), Ed.CaretY()), std::pair(0, 4));
}

// Another program's clipboard may carry a block format byte that names no format.
TEST_F(VxEditorStateTest, PasteOfAnUnknownBlockFormatIsAPlainBlock)
{
    Host.SetText({"abc def"});
    Host.Clipboard.Text_ = QStringLiteral("x");
    Host.Clipboard.Format = 0x23;
    Ed.MoveCaret(0, 0);
    Ed.Command(edcPaste);
    EXPECT_EQ(Ed.SelBlockFormat(), bfNonInclusive);
    EXPECT_EQ(Host.Lines(), QStringList({"xabc def"}));
}

TEST_F(VxEditorStateTest, ColumnCopyAndPaste)
{
    Host.SetText({"abcd", "efgh", "ij"});
    Ed.SetSelBlockFormat(bfColumn);
    Ed.ExtendSelection(1, 0);
    Ed.ExtendSelection(2, 2);
    // The block covers columns 1 and 2. The short last row adds only its j and is not padded, so
    // pasting later puts j directly before the i.
    EXPECT_EQ(Ed.GetSelText(), QStringLiteral("bc\r\nfg\r\nj"));
    Ed.Command(edcCopy);
    Ed.Command(edcDeleteSelection);
    EXPECT_EQ(Host.Lines(), QStringList({"ad", "eh", "i"}));
    Ed.MoveCaret(0, 0);
    Ed.Command(edcPaste);
    EXPECT_EQ(Host.Lines(), QStringList({"bcad", "fgeh", "ji"}));
    EXPECT_EQ(Ed.CaretY(), 2);
}

TEST_F(VxEditorStateTest, PasteWithoutFormatIsAStreamReplacingTheSelection)
{
    Host.SetText({"abcdef"});
    Host.Clipboard.Text_ = QStringLiteral("X\nY");
    Ed.SelectRange(1, 0, 3, 0);
    Ed.Command(edcPaste);
    EXPECT_EQ(Host.Lines(), QStringList({"aX", "Ydef"}));
    EXPECT_EQ(std::pair(Ed.CaretX(), Ed.CaretY()), std::pair(1, 1));
    // Replacing the selection is one undo step: the removed bc and the two pasted lines are
    // reverted together.
    Ed.Command(edcUndo);
    EXPECT_EQ(Host.Lines(), QStringList({"abcdef"}));
}

// ---- selection formats

TEST_F(VxEditorStateTest, SelectionLengthAndTextPerFormat)
{
    struct Case
    {
        TVxSelBlockFormat format;
        int x1, y1, x2, y2;
        int length;
        const char *text;
    };
    // Each line break counts as two characters: ef, the break and x make 5. The inclusive format
    // adds the character at the end column. The line format ignores the columns and takes 6 + 2 +
    // 3 = 11, while the column format takes two characters from each row.
    const Case cases[] = {
        {bfNonInclusive, 2, 0, 5, 0, 3, "cde"},
        {bfInclusive, 2, 0, 5, 0, 4, "cdef"},
        {bfNonInclusive, 4, 0, 1, 1, 5, "ef\r\nx"},
        {bfInclusive, 4, 0, 1, 1, 6, "ef\r\nxy"},
        {bfLine, 3, 0, 1, 1, 11, "abcdef\r\nxyz"},
        {bfColumn, 1, 0, 2, 1, 6, "bc\r\nyz"},
    };
    for (const Case &c : cases) {
        Host.SetText({"abcdef", "xyz"});
        Ed.SetSelBlockFormat(c.format);
        Ed.MoveCaret(c.x1, c.y1);
        Ed.ExtendSelection(c.x1, c.y1);
        Ed.ExtendSelection(c.x2, c.y2);
        EXPECT_EQ(Ed.GetSelLength(), c.length) << int(c.format);
        EXPECT_EQ(Ed.GetSelText(), QString::fromLatin1(c.text)) << int(c.format);
        // The selection goes before the format is reset, so that the change cannot alter it and
        // the next case starts plain.
        Ed.Deselect();
        Ed.SetSelBlockFormat(bfNonInclusive);
    }
}

TEST_F(VxEditorStateTest, ColumnSelectionIsNormalisedWhateverTheDragDirection)
{
    Host.SetText({"abcdefgh", "abcdefgh", "abcdefgh", "abcdefgh"});
    Ed.SetSelBlockFormat(bfColumn);
    // The drag runs down and to the left. Columns and rows are ordered independently, so the
    // corners (5, 1) and (2, 3) become columns 2 to 5 and rows 1 to 3.
    Ed.ExtendSelection(5, 1);
    Ed.ExtendSelection(2, 3);
    const TVxSelectionRec &s = Ed.Selection();
    EXPECT_EQ(s.SelBegX, 2);
    EXPECT_EQ(s.SelEndX, 5);
    EXPECT_EQ(s.SelBegY, 1);
    EXPECT_EQ(s.SelEndY, 3);
}

TEST_F(VxEditorStateTest, LineModeKeepsTheRealColumns)
{
    Host.SetText({"abcdef", "cde"});
    Ed.SelectRange(0, 0, 3, 0);
    Ed.SetSelBlockFormat(bfLine);
    // The line format stretches the end to the last possible column and keeps the real one aside;
    // switching back restores 3 from there.
    EXPECT_EQ(Ed.Selection().SelEndX, VxMaxCols);
    EXPECT_EQ(Ed.Selection().SelLineOrgEndX, 3);
    Ed.SetSelBlockFormat(bfNonInclusive);
    EXPECT_EQ(Ed.Selection().SelBegX, 0);
    EXPECT_EQ(Ed.Selection().SelEndX, 3);
    Host.SetText({"ab", "cde"});
    Ed.SetSelBlockFormat(bfLine);
    Ed.ExtendSelection(0, 0);
    Ed.ExtendSelection(1, 1);
    EXPECT_EQ(Ed.GetSelLength(), 7);
}

TEST_F(VxEditorStateTest, SelectRangeOutsideTheTextSelectsNothing)
{
    Host.SetText({"abcdef"});
    Ed.SelectRange(0, 3, 2, 4);
    EXPECT_FALSE(Ed.Selection().IsSelected);
    // An empty range is marked as selected yet holds no text, so IsSelected and HasSelection
    // answer different questions.
    Ed.SelectRange(2, 0, 2, 0);
    EXPECT_TRUE(Ed.Selection().IsSelected);
    EXPECT_FALSE(Ed.HasSelection());
}

TEST_F(VxEditorStateTest, PersistentSelectionFollowsEdits)
{
    Ed.PersistentBlocks = true;
    Host.SetText({"abcdef", "ghi"});
    Ed.SelectRange(2, 0, 4, 0);
    Ed.MoveCaret(0, 0);
    Host.Type(QStringLiteral("xy"));
    // Two characters typed before the block move both of its ends by two, so it still covers cd. A
    // line break before it moves the block down one row.
    EXPECT_EQ(Ed.Selection().SelBegX, 4);
    EXPECT_EQ(Ed.Selection().SelEndX, 6);
    EXPECT_EQ(Ed.GetSelText(), QStringLiteral("cd"));
    Ed.MoveCaret(0, 0);
    Ed.Command(edcNewLine);
    EXPECT_EQ(Ed.Selection().SelBegY, 1);
    EXPECT_EQ(Ed.GetSelText(), QStringLiteral("cd"));
}

// ---- caret and positions

TEST_F(VxEditorStateTest, PositionsCountTwoCharactersPerLineBreak)
{
    Host.SetText({"ab", "cd"});
    int x = 0;
    int y = 0;
    // The line ab takes positions 0 and 1 and its break 2 and 3, so position 4 is the start of row
    // 1.
    Ed.CaretFromPos(4, x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(0, 1));
    Ed.CaretFromPos(9, x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(-1, -1));
    // A column beyond the line counts as the line's end, position 2, whereas a row outside the
    // text gives -1.
    EXPECT_EQ(Ed.PosFromCaret(9, 0), 2);
    EXPECT_EQ(Ed.PosFromCaret(0, 5), -1);
    // The break after the last line is counted too: 2 + 2 + 2 + 2.
    EXPECT_EQ(Ed.GetTextLen(), 8);
}

TEST_F(VxEditorStateTest, CaretIsClampedAndScrolledIntoView)
{
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines.append(QString::number(i));
    Host.SetText(lines);
    Ed.MoveCaret(0, 30);
    EXPECT_EQ(Ed.CaretY(), 19);
    EXPECT_EQ(Ed.TopRow(), 15);
    Ed.MoveCaret(2000, 3);
    EXPECT_EQ(Ed.CaretX(), VxMaxCols);
    // The view shows 10 columns, so the caret becomes the last visible one when the left column is
    // 9 less.
    EXPECT_EQ(Ed.LeftCol(), VxMaxCols - 9);
    // Going up scrolls just far enough to make the caret's row the first visible one.
    EXPECT_EQ(Ed.TopRow(), 3);
    Ed.CursorBeyondEOL = false;
    Ed.MoveCaret(50, 2);
    // Row 2 holds the single character 2, so the caret may go no further than column 1.
    EXPECT_EQ(Ed.CaretX(), 1);
    Ed.CursorBeyondEOF = true;
    Ed.MoveCaret(0, 40);
    EXPECT_EQ(Ed.CaretY(), 40);
}

TEST_F(VxEditorStateTest, MouseCellRoundsToTheNearestColumn)
{
    Host.SetText({"abcdef", "xy"});
    int x = 0;
    int y = 0;
    // An offset of 11 gives column 1 and 13 gives column 2, so the change lies between them. The
    // second call's y lies far below the two lines and yields the last row.
    Ed.Mouse2Caret(2 + 11, 20, 2, x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(1, 1));
    Ed.Mouse2Caret(2 + 13, 70, 2, x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(2, 1));
}

TEST_F(VxEditorStateTest, ScrollBarCodesMoveTheViewAndBadRangesRaise)
{
    QStringList lines;
    for (int i = 0; i < 50; ++i)
        lines.append(QString::number(i));
    Host.SetText(lines);
    TVxControlScrollBar95 &bar = Ed.ScrollBarVert();
    EXPECT_EQ(bar.Max(), 50 + 5 - 2);
    bar.DoScroll(SB_PAGEDOWN, 0);
    // One page is the 5 visible rows.
    EXPECT_EQ(Ed.TopRow(), 5);
    bar.DoScroll(SB_THUMBTRACK, 30);
    EXPECT_EQ(Ed.TopRow(), 30);
    // Top and Bottom of the bar's menu move the text with the thumb.
    bar.DoScroll(SB_TOP, 0);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(Ed.TopRow(), 0);
    // Bottom, and steps past it, stop where the last line stands at the top.
    for (const int code : {SB_BOTTOM, SB_PAGEDOWN, SB_LINEDOWN}) {
        bar.DoScroll(code, 0);
        EXPECT_EQ(bar.Position(), 49);
        EXPECT_EQ(Ed.TopRow(), 49);
    }
    try {
        bar.SetMax(-1);
        // FAIL returns from the test and throws nothing here, so the handler below sees only the
        // scroll bar's own exception.
        FAIL();
    } catch (const EInvalidOperation &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Scrollbar property out of range"));
    }
}

// ---- base: messages, bookmarks, macros, locking

TEST_F(VxEditorStateTest, NewModelHasTheDefaults)
{
    EXPECT_TRUE(Ed.InsertMode());
    EXPECT_EQ(Ed.SelBlockFormat(), bfNonInclusive);
    EXPECT_EQ(Ed.TabStops(), QStringLiteral("3 5"));
    EXPECT_EQ(Ed.CurrentLineHighlight(), TColor(0x1FFFFFFF));
    EXPECT_TRUE(Ed.GroupUndo);
    EXPECT_FALSE(Ed.KeepTrailingBlanks());
    Ed.CursorBeyondEOL = false;
    // Confining the caret to the text implies keeping trailing blanks, though the option itself
    // was not set: the caret standing after a typed blank needs that blank to exist.
    EXPECT_TRUE(Ed.KeepTrailingBlanks());
}

TEST_F(VxEditorStateTest, SelectionMessages)
{
    Host.SetText({"0123456789", "abc"});
    // The second parameter is a length here, not an end position: 5 and 3 select positions 5 to 7.
    // Reading the selection back gives the end just after it, 8.
    Ed.HandleMessage(VX_EM_SETSEL, 5, 3);
    EXPECT_EQ(Ed.GetSelText(), QStringLiteral("567"));
    int32_t start = 0;
    int32_t end = 0;
    const intptr_t result = Ed.HandleMessage(VX_EM_GETSEL, reinterpret_cast<intptr_t>(&start),
                                             reinterpret_cast<intptr_t>(&end));
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 8);
    // The result packs the end into the high 16 bits and the start into the low 16.
    EXPECT_EQ(result, (8 << 16) | 5);
    Ed.HandleMessage(VX_EM_SETSEL, 0, -1);
    EXPECT_EQ(Ed.GetSelText(), QStringLiteral("0123456789\r\nabc"));

    // The text is made long enough for the end, 7000 * 12 - 2 = 83998, not to fit into 16 bits.
    // The packed result is then -1, while the two pointers still receive the full values.
    QStringList big(7000, QStringLiteral("0123456789"));
    Ed.Lines().SetText(big.join(QStringLiteral("\r\n")));
    Ed.HandleMessage(VX_EM_SETSEL, 0, -1);
    EXPECT_EQ(Ed.HandleMessage(VX_EM_GETSEL, reinterpret_cast<intptr_t>(&start),
                               reinterpret_cast<intptr_t>(&end)),
              -1);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 7000 * 12 - 2);
}

TEST_F(VxEditorStateTest, ASelectionSetOutsideTheTextIsKeptInsideIt)
{
    struct Case
    {
        int start;
        int length;
        QStringList cleared;
    };
    // In this text a and b are positions 0 and 1, the break 2 and 3, c and d 4 and 5. A negative
    // start becomes 0 and keeps its length, so -5 with 5 removes everything up to and including c.
    // A position inside the break moves to the next row's start: start 3 becomes 4, and two
    // characters from there are cd.
    const Case cases[] = {
        {0, 100, {""}},
        {1, 100, {"a"}},
        {-1, 3, {"cd"}},
        {-5, 5, {"d"}},
        {3, 2, {"ab", ""}},
    };
    for (const Case &c : cases) {
        Host.SetText({"ab", "cd"});
        Ed.HandleMessage(VX_EM_SETSEL, c.start, c.length);
        EXPECT_EQ(Ed.HandleMessage(VX_WM_CLEAR, 0, 0), 0) << c.start << "," << c.length;
        EXPECT_EQ(Host.Lines(), c.cleared) << c.start << "," << c.length;
        Ed.Undo();
        EXPECT_EQ(Host.Lines(), QStringList({"ab", "cd"})) << c.start << "," << c.length;
    }
}

// A length written on its own counts from the selection's begin, the one SelStart reads once the
// selection is active, also when the selection was dropped or its begin lies beyond its line:
// the selection never ends before it begins, so deleting it never duplicates text.
TEST_F(VxEditorStateTest, SelLengthWrittenAloneSelectsFromTheBegin)
{
    struct Case
    {
        int BegX, BegY;
        bool Active;
        int Length;
        const char *Selected;
        QStringList Deleted;
    };
    // A begin beyond its line is drawn back to the line's end. From (8, 0) one character therefore
    // selects the break, which is taken whole, while on the last line there is nothing left to
    // select.
    const Case cases[] = {
        {1, 1, false, 2, "hi", {"abcdef", "g"}},
        {4, 1, false, 2, "", {"abcdef", "ghi"}},
        {2, 0, true, 3, "cde", {"abf", "ghi"}},
        {5, 0, true, 4, "f\r\ng", {"abcdehi"}},
        {8, 0, true, 1, "\r\n", {"abcdefghi"}},
        {5, 1, true, 2, "", {"abcdef", "ghi"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.BegX << ',' << c.BegY << " active " << c.Active
                                        << " length " << c.Length);
        Host.SetText({"abcdef", "ghi"});
        Ed.SelectRange(c.BegX, c.BegY, c.BegX + 1, c.BegY);
        // Deselecting leaves the begin in the record, and the length written below still counts
        // from it.
        if (!c.Active)
            Ed.Deselect();
        // Puts the caret away from the begin, so that a selection counted from the caret would
        // show up as a wrong text.
        Ed.MoveCaret(1, 0);
        Ed.SetSelLength(c.Length);
        const TVxSelectionRec &s = Ed.Selection();
        EXPECT_TRUE(s.SelBegY < s.SelEndY || (s.SelBegY == s.SelEndY && s.SelBegX <= s.SelEndX));
        EXPECT_EQ(Ed.GetSelText(), QString::fromLatin1(c.Selected));
        EXPECT_EQ(Ed.GetSelLength(), qsizetype(std::strlen(c.Selected)));
        Ed.DeleteSelected();
        EXPECT_EQ(Host.Lines(), c.Deleted);
        Ed.Undo();
        EXPECT_EQ(Host.Lines(), QStringList({"abcdef", "ghi"}));
    }
}

TEST_F(VxEditorStateTest, TextAndClipboardMessages)
{
    Host.SetText({"ab", "c"});
    // Two characters, one character and two line breaks of two make 7.
    EXPECT_EQ(Ed.HandleMessage(VX_WM_GETTEXTLENGTH, 0, 0), 7);
    char16_t buffer[4] = {};
    // All four places are filled with text and no terminating null is added, so the string below
    // is built with an explicit length.
    EXPECT_EQ(Ed.HandleMessage(VX_WM_GETTEXT, 4, reinterpret_cast<intptr_t>(buffer)), 4);
    EXPECT_EQ(QString::fromUtf16(buffer, 4), QStringLiteral("ab\r\n"));
    Ed.SelectRange(0, 0, 1, 0);
    Ed.SetReadOnly(true);
    EXPECT_EQ(Ed.HandleMessage(VX_WM_CLEAR, 0, 0), 1);
    EXPECT_EQ(Ed.HandleMessage(VX_WM_CUT, 0, 0), 1);
    EXPECT_EQ(Host.Lines(), QStringList({"ab", "c"}));
    EXPECT_TRUE(Host.View.Posted.isEmpty());
    Ed.HandleMessage(VX_EM_SETREADONLY, 0, 0);
    EXPECT_FALSE(Ed.ReadOnly());
    // Cut and copy are only posted to the view as commands, so the selection is still there for
    // the clear message below, which acts at once and removes the a.
    Ed.HandleMessage(VX_WM_CUT, 0, 0);
    Ed.HandleMessage(VX_WM_COPY, 0, 0);
    EXPECT_EQ(Host.View.Posted, QList<TEditCommand>({edcCut, edcCopy}));
    EXPECT_EQ(Ed.HandleMessage(VX_WM_CLEAR, 0, 0), 0);
    EXPECT_EQ(Host.Lines(), QStringList({"b", "c"}));
    // Once the editor is being destroyed, the text length is answered with 0 although lines
    // remain.
    Ed.SetDestroying();
    EXPECT_EQ(Ed.HandleMessage(VX_WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(VxEditorStateTest, BookmarksToggleOnTheSameRowAndMoveOnAnother)
{
    Host.SetText({"a", "b", "c"});
    Ed.MoveCaret(0, 1);
    // The bookmark commands are numbered in a row, so adding 3 addresses bookmark 3.
    Ed.Command(edcSetBookmark0 + 3);
    EXPECT_TRUE(Ed.Bookmark(3).Valid);
    Ed.Command(edcSetBookmark0 + 3);
    EXPECT_FALSE(Ed.Bookmark(3).Valid);
    Ed.Command(edcSetBookmark0 + 3);
    Ed.MoveCaret(1, 2);
    Ed.Command(edcSetBookmark0 + 3);
    EXPECT_TRUE(Ed.Bookmark(3).Valid);
    EXPECT_EQ(Ed.Bookmark(3).Y, 2);
    Ed.MoveCaret(0, 0);
    Ed.Command(edcGotoBookmark0 + 3);
    // The bookmark also restores the column at which it was set.
    EXPECT_EQ(std::pair(Ed.CaretX(), Ed.CaretY()), std::pair(1, 2));
}

TEST_F(VxEditorStateTest, MacroReplaysAsOneUndoGroupAndNeverItself)
{
    Host.SetText({""});
    Ed.Command(edcRecordMacro);
    EXPECT_TRUE(Ed.Recording());
    Ed.Command(u'a');
    Ed.Command(edcNewLine);
    Ed.Command(u'b');
    // Playing while recording does nothing and is not recorded, otherwise the macro would call
    // itself on replay.
    Ed.Command(edcPlayMacro);
    Ed.Command(edcRecordMacro);
    EXPECT_EQ(Ed.DefMacro().size(), 6);
    EXPECT_EQ(Host.Lines(), QStringList({"a", "b"}));
    Ed.Command(edcPlayMacro);
    // The caret stands behind b on row 1, so the replayed a gives ba, Enter opens row 2 and b goes
    // there. One undo then reverts all three steps.
    EXPECT_EQ(Host.Lines(), QStringList({"a", "ba", "b"}));
    Ed.Command(edcUndo);
    EXPECT_EQ(Host.Lines(), QStringList({"a", "b"}));
}

TEST_F(VxEditorStateTest, EndUpdateWithoutBeginFailsAnAssertion)
{
    try {
        Ed.EndUpdate();
        FAIL();
    } catch (const EVxAssertionFailed &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Assertion failure"));
    }
    Ed.BeginUpdate();
    Ed.BeginUpdate();
    Ed.EndUpdate();
    // Counted after the inner EndUpdate, so the increase comes from the outer one, which closes
    // the last open level.
    const int before = Host.View.Invalidations;
    Ed.EndUpdate();
    EXPECT_GT(Host.View.Invalidations, before);
}

TEST_F(VxEditorStateTest, CanSelectAllComparesTheRecordWithTheWholeText)
{
    Host.SetText({"ab", "cde"});
    EXPECT_TRUE(Ed.CanSelectAll());
    Ed.SelectAll();
    EXPECT_FALSE(Ed.CanSelectAll());
    EXPECT_TRUE(Ed.CanCopy());
    Host.Clipboard.Text_ = QStringLiteral("x");
    EXPECT_TRUE(Ed.CanPaste());
    Ed.CursorBeyondEOF = true;
    Ed.MoveCaret(0, 5);
    // The clipboard still holds text, but the caret is below the last line, and there paste is not
    // offered.
    EXPECT_FALSE(Ed.CanPaste());
}

} // namespace
} // namespace tolvane::test
