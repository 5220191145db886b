/*
 * Drives a test editor through its public calls and checks text, caret, selection, marks and undo
 * afterwards. The helpers place a selection in buffer coordinates and turn such a position into a
 * pixel, the form that the drag calls take. Columns and lines count from 1, and the end of a
 * selection is the position just behind its last character. Search tests share a fixture that
 * attaches a search engine to the editor, while the other tests build their own editors. Many
 * tests finish with Undo, because a compound edit such as a replace-all or a drop has to come back
 * in one step.
 */
#include "ui/editor/data/SxEdit.h"

#include "tests/support/QStringPrinter.h"
#include "tests/ui/editor/data/SxEditTestHost.h"
#include "tests/ui/editor/data/SxEditTestSearch.h"
#include "ui/editor/data/SxEditMiscClasses.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxEditUndoList.h"

#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::TSxEditTestHost;
using tolvane::test::TSxEditTestSearch;

namespace {

// Line n reads "line n", so a moved line can be told by its text. There is no break after the last
// line, which keeps the line count equal to the argument.
QString NumberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(u'\n');
}

// The text with LF line breaks.
QString Plain(const TCustomSxEdit &edit)
{
    return edit.Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Leaves the caret at the end of the selection. The caret is set first, so the two block calls
// have the last word on the selection; equal positions give a bare caret.
void Select(TCustomSxEdit &edit, TBufferCoord from, TBufferCoord to)
{
    edit.SetCaretXY(to);
    edit.SetBlockBegin(from);
    edit.SetBlockEnd(to);
}

// The pixel inside the cell of a buffer position.
QPoint PixelOf(const TCustomSxEdit &edit, TBufferCoord p)
{
    // One pixel right and down of the cell's corner, so the point does not sit on the border to a
    // neighbouring cell.
    return edit.RowColumnToPixels(edit.BufferToDisplayPos(p)) + QPoint(1, 1);
}

// The mark knows its editor but is not in the editor's list yet; the caller owns it until it is
// moved into Add.
std::unique_ptr<TSxEditMark> MarkOnLine(TCustomSxEdit *edit, int line)
{
    auto mark = std::make_unique<TSxEditMark>(edit);
    mark->SetLine(line);
    mark->SetVisible(true);
    return mark;
}

} // namespace

// ---- Marks and bookmarks --------------------------------------------------------------------

TEST(SxEditMarks, ListNotifiesEveryChangeAndDetachesRemovedMarks)
{
    TSxEditTestHost edit;
    TSxEditMarkList &marks = edit.Marks();
    int changes = 0;
    marks.OnChange = [&] { ++changes; };
    marks.Add(MarkOnLine(&edit, 1));
    marks.Add(MarkOnLine(&edit, 2));
    TSxEditMark *second = marks.GetItem(1);
    EXPECT_EQ(second->GetEdit(), &edit);

    // Extract hands the ownership back to the caller, so the mark outlives its removal and can
    // still be examined.
    std::unique_ptr<TSxEditMark> extracted = marks.Extract(second);
    EXPECT_EQ(extracted.get(), second);
    EXPECT_EQ(extracted->GetEdit(), nullptr); // no longer in the editor's list
    marks.Delete(0);
    EXPECT_EQ(marks.Count(), 0);
    // Two calls of Add, one of Extract and one of Delete, with one notification for each.
    EXPECT_EQ(changes, 4);
}

TEST(SxEditMarks, MarksForLineKeepListOrderAndStopAtSixteen)
{
    TSxEditTestHost edit;
    for (int i = 0; i < 20; ++i)
        edit.Marks().Add(MarkOnLine(&edit, i == 3 ? 7 : 5));
    const TSxEditMarkList::TMarksForLine five = edit.Marks().GetMarksForLine(5);
    EXPECT_EQ(five[0], edit.Marks().GetItem(0));
    EXPECT_EQ(five[3], edit.Marks().GetItem(4)); // the mark of line 7 is skipped
    EXPECT_EQ(five[15], edit.Marks().GetItem(16));
    const TSxEditMarkList::TMarksForLine seven = edit.Marks().GetMarksForLine(7);
    EXPECT_EQ(seven[0], edit.Marks().GetItem(3));
    // Unused slots are null, so a reader can stop at the first null.
    EXPECT_EQ(seven[1], nullptr);
}

TEST(SxEditMarks, BookmarkFollowsInsertedAndDeletedLines)
{
    TSxEditTestHost edit;
    edit.SetText(NumberedLines(20));
    edit.SetBookMark(2, 3, 10);
    int x = 0, y = 0;
    ASSERT_TRUE(edit.GetBookMark(2, x, y));
    EXPECT_EQ(QPoint(x, y), QPoint(3, 10));

    edit.SetCaretXY(BufferCoord(1, 4));
    edit.SetSelText(QStringLiteral("new a\r\nnew b\r\n"));
    EXPECT_EQ(edit.Bookmark(2)->Line(), 12);

    Select(edit, BufferCoord(1, 11), BufferCoord(1, 13));
    edit.SetSelText(QString());
    EXPECT_EQ(edit.Bookmark(2)->Line(), 11);
}

TEST(SxEditMarks, BookmarksIgnoreNumbersAndLinesOutsideTheText)
{
    TSxEditTestHost edit;
    edit.SetText(NumberedLines(5));
    // The text has five lines, so 6 and 0 are the nearest lines outside it; 10 and -1 are the
    // nearest numbers outside the bookmarks 0 to 9.
    edit.SetBookMark(10, 1, 1);
    edit.SetBookMark(-1, 1, 1);
    edit.SetBookMark(0, 1, 6);
    edit.SetBookMark(0, 1, 0);
    EXPECT_EQ(edit.Marks().Count(), 0);
    // With a number out of range both calls must simply return.
    edit.ClearBookMark(10);
    edit.GotoBookMark(10);

    edit.SetBookMark(4, 2, 3);
    edit.SetBookMark(4, 1, 5); // replaces the old bookmark 4
    // A number has at most one mark, so the old one has to leave the list as well.
    ASSERT_EQ(edit.Marks().Count(), 1);
    EXPECT_EQ(edit.Bookmark(4)->Line(), 5);
    EXPECT_TRUE(edit.Bookmark(4)->IsBookmark());
    EXPECT_TRUE(edit.Bookmark(4)->InternalImage()); // no bookmark image list

    edit.ClearBookMark(4);
    EXPECT_EQ(edit.Bookmark(4), nullptr);
    EXPECT_EQ(edit.Marks().Count(), 0);
}

TEST(SxEditMarks, PlaceAndClearHandlersSeeTheMark)
{
    TSxEditTestHost edit;
    edit.SetText(NumberedLines(5));
    // The handler gets the pointer by reference and runs before the mark is listed: setting it to
    // null cancels the bookmark, and changes made to the mark are kept.
    edit.OnPlaceBookmark = [](TCustomSxEdit &, TSxEditMark *&mark) {
        if (mark->Line() == 2)
            mark = nullptr; // refused
        else
            mark->SetChar(7);
    };
    edit.SetBookMark(1, 1, 2);
    EXPECT_EQ(edit.Bookmark(1), nullptr);
    EXPECT_EQ(edit.Marks().Count(), 0);
    edit.SetBookMark(1, 1, 3);
    ASSERT_NE(edit.Bookmark(1), nullptr);
    EXPECT_EQ(edit.Bookmark(1)->Char(), 7);

    // Both pointers are compared as addresses and never followed, since the mark need not live on
    // after ClearBookMark.
    TSxEditMark *cleared = nullptr;
    edit.OnClearBookmark = [&](TCustomSxEdit &, TSxEditMark *&mark) { cleared = mark; };
    TSxEditMark *expected = edit.Bookmark(1);
    edit.ClearBookMark(1);
    EXPECT_EQ(cleared, expected);
}

TEST(SxEditMarks, GotoBookmarkCollapsesTheSelectionAndCentres)
{
    TSxEditTestHost edit;
    edit.SetText(NumberedLines(200));
    edit.SetBookMark(7, 4, 150);
    edit.SetText(NumberedLines(5)); // the bookmark stays, beyond the text: no move
    Select(edit, BufferCoord(1, 1), BufferCoord(3, 2));
    edit.GotoBookMark(7);
    EXPECT_EQ(edit.CaretXY(), BufferCoord(3, 2));
    EXPECT_TRUE(edit.SelAvail());

    edit.SetText(NumberedLines(200));
    Select(edit, BufferCoord(1, 1), BufferCoord(3, 2));
    edit.GotoBookMark(7);
    EXPECT_EQ(edit.CaretXY(), BufferCoord(4, 150));
    EXPECT_FALSE(edit.SelAvail());
    // The tolerance of one line leaves room for rounding when the window height is halved.
    EXPECT_NEAR(edit.TopLine(), 150 - edit.LinesInWindow() / 2, 1);

    edit.GotoLineAndCenter(20);
    EXPECT_EQ(edit.CaretXY(), BufferCoord(1, 20));
    EXPECT_FALSE(edit.SelAvail());
    EXPECT_NEAR(edit.TopLine(), 20 - edit.LinesInWindow() / 2, 1);
}

// Marks stay with their lines when a paste adds lines: a column paste adds its lines below the
// last one, so no mark moves; a normal paste pushes the lines after the caret down.
TEST(SxEditMarks, MarksFollowTheLinesAPasteAdds)
{
    const struct
    {
        const char *label;
        TSxSelectionMode mode;
        int markLines[2];
    } cases[] = {{"column", smColumn, {2, 4}}, {"normal", smNormal, {2, 7}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TSxEditTestHost edit;
        edit.SetText(NumberedLines(5));
        edit.Marks().Add(MarkOnLine(&edit, 2));
        edit.Marks().Add(MarkOnLine(&edit, 4));
        edit.SetSelectionMode(c.mode);
        edit.SetCaretXY(BufferCoord(1, 3));
        edit.SetSelText(QStringLiteral("a\r\nb\r\nc\r\nd"));
        EXPECT_EQ(edit.Marks().GetItem(0)->Line(), c.markLines[0]);
        EXPECT_EQ(edit.Marks().GetItem(1)->Line(), c.markLines[1]);
    }
}

TEST(SxEditMarks, GutterClickPicksTheMarkByXoffset)
{
    TSxEditTestHost edit;
    edit.SetText(NumberedLines(3));
    edit.Marks().Add(MarkOnLine(&edit, 2));
    edit.Marks().Add(MarkOnLine(&edit, 2));
    // Marks on one line are told apart by steps of this width, so x divided by it gives the index
    // of the mark.
    const int xoffset = edit.BookMarkOptions().Xoffset();
    int calls = 0;
    int clickedLine = 0;
    TSxEditMark *clicked = nullptr;
    edit.OnGutterClick = [&](TCustomSxEdit &, TMouseButton, int, int, int line,
                             TSxEditMark *mark) {
        ++calls;
        clickedLine = line;
        clicked = mark;
    };
    // The second row starts at one line height; the extra pixel puts the click inside it.
    const int y = edit.LineHeight() + 1; // row 2
    // Tests both edges of each mark's strip. At twice the offset the index would be 2, and with
    // two marks on the line the handler still gets the call and the line, but a null mark.
    const struct
    {
        int x;
        TSxEditMark *expected;
    } cases[] = {{0, edit.Marks().GetItem(0)},
                 {xoffset - 1, edit.Marks().GetItem(0)},
                 {xoffset, edit.Marks().GetItem(1)},
                 {2 * xoffset - 1, edit.Marks().GetItem(1)},
                 {2 * xoffset, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        edit.DoOnGutterClick(mbLeft, c.x, y);
        EXPECT_EQ(clickedLine, 2);
        EXPECT_EQ(clicked, c.expected);
    }
    EXPECT_EQ(calls, 5);
    // This is the eleventh row of a text with three lines, so the handler is not called and the
    // count stays at 5.
    edit.DoOnGutterClick(mbLeft, 0, 10 * edit.LineHeight()); // below the last line
    EXPECT_EQ(calls, 5);
}

// ---- Search and replace ---------------------------------------------------------------------

namespace {

// Gives each search test an editor with an engine attached. Members are destroyed in reverse
// order, so Engine goes before Edit; the destructor therefore detaches it first, or the editor
// would be left with a pointer to a dead engine.
struct SearchFixture : ::testing::Test
{
    SearchFixture() { Edit.SetSearchEngine(&Engine); }
    ~SearchFixture() override { Edit.SetSearchEngine(nullptr); }

    TSxEditTestHost Edit;
    TSxEditTestSearch Engine;
};

} // namespace

TEST_F(SearchFixture, WithoutEngineRaisesAndEmptyPatternFindsNothing)
{
    // A separate editor is needed here because the fixture's own already has an engine.
    TSxEditTestHost bare;
    bare.SetText(QStringLiteral("abc"));
    try {
        bare.SearchReplace(QStringLiteral("b"), QString(), 0);
        FAIL() << "no error";
    } catch (const ESxEditError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("No search engine has been assigned"));
    }
    Edit.SetText(QStringLiteral("abc"));
    EXPECT_EQ(Edit.SearchReplace(QString(), QString(), 0), 0);
}

TEST_F(SearchFixture, FindSelectsTheFirstOccurrenceInTheRange)
{
    const QString text = QStringLiteral("foo Foo food\nbar foo\nfoo end");
    const struct
    {
        const char *name;
        TBufferCoord selFrom, selTo;
        TSxSelectionMode mode;
        TSxSearchOptions options;
        int found;
        // After a hit the match is selected, with the caret at its end for a forward search and at
        // its start for a backward one. After a miss the old selection must be unchanged. In the
        // column case without a hit, the block from 6 to 8 is two columns wide, too narrow for
        // "foo".
        TBufferCoord begin, end, caret;
    } cases[] = {
        {"from the caret", {1, 1}, {1, 1}, smNormal, 0, 1, {1, 1}, {4, 1}, {4, 1}},
        {"any case", {2, 1}, {2, 1}, smNormal, 0, 1, {5, 1}, {8, 1}, {8, 1}},
        {"match case", {2, 1}, {2, 1}, smNormal, ssoMatchCase, 1, {9, 1}, {12, 1},
         {12, 1}},
        {"whole word", {2, 1}, {2, 1}, smNormal,
         ssoMatchCase | ssoWholeWord, 1, {5, 2}, {8, 2}, {8, 2}},
        {"backwards", {1, 3}, {1, 3}, smNormal, ssoBackwards, 1, {5, 2}, {8, 2},
         {5, 2}},
        {"backwards across a line", {1, 2}, {1, 2}, smNormal, ssoBackwards, 1,
         {9, 1}, {12, 1}, {9, 1}},
        {"entire scope", {5, 3}, {5, 3}, smNormal, ssoEntireScope, 1, {1, 1},
         {4, 1}, {4, 1}},
        {"selected only", {1, 2}, {8, 3}, smNormal, ssoSelectedOnly, 1, {5, 2},
         {8, 2}, {8, 2}},
        {"selected only, start inside a word", {6, 2}, {8, 3}, smNormal,
         ssoSelectedOnly, 1, {1, 3}, {4, 3}, {4, 3}},
        {"column", {5, 1}, {8, 3}, smColumn, ssoSelectedOnly, 1, {5, 1}, {8, 1},
         {8, 1}},
        {"column, nothing fits", {6, 1}, {8, 3}, smColumn, ssoSelectedOnly, 0,
         {6, 1}, {8, 3}, {8, 3}},
        {"nothing after the caret", {6, 3}, {6, 3}, smNormal, 0, 0, {6, 3}, {6, 3}, {6, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Edit.SetText(text);
        Select(Edit, c.selFrom, c.selTo);
        // Set after the selection is made, so that the mode applies to that selection.
        Edit.SetActiveSelectionMode(c.mode);
        EXPECT_EQ(Edit.SearchReplace(QStringLiteral("foo"), QString(), c.options), c.found);
        EXPECT_EQ(Edit.GetBlockBegin(), c.begin);
        EXPECT_EQ(Edit.GetBlockEnd(), c.end);
        EXPECT_EQ(Edit.CaretXY(), c.caret);
        // The empty replacement must not delete the match, because no replace option is set.
        EXPECT_EQ(Plain(Edit), text);
    }
}

TEST_F(SearchFixture, ReplaceAllIsOneUndoStep)
{
    // Four matches, one of them inside "xfoo". The replacement is one character longer, so a
    // forward pass has to allow for later matches on the same line shifting right.
    const QString text = QStringLiteral("foo a foo\nxfoo foo\nend");
    const struct
    {
        const char *name;
        TSxSearchOptions options;
        TBufferCoord caret;
        int found;
        const char *result;
    } cases[] = {
        {"forwards", 0, {1, 1}, 4, "bazz a bazz\nxbazz bazz\nend"},
        {"from the caret", 0, {2, 1}, 3, "foo a bazz\nxbazz bazz\nend"},
        {"backwards", ssoBackwards, {1, 3}, 4, "bazz a bazz\nxbazz bazz\nend"},
        {"backwards from the caret", ssoBackwards, {3, 2}, 2,
         "bazz a bazz\nxfoo foo\nend"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Edit.SetText(text);
        Edit.SetCaretXY(c.caret);
        EXPECT_EQ(Edit.SearchReplace(QStringLiteral("foo"), QStringLiteral("bazz"),
                                     c.options | ssoReplaceAll),
                  c.found);
        EXPECT_EQ(Plain(Edit), QString::fromUtf8(c.result));
        // A single Undo has to take back all the replacements.
        Edit.Undo();
        EXPECT_EQ(Plain(Edit), text);
        // The paint lock must be balanced after the replacement and its undo, or the editor would
        // stay locked.
        EXPECT_EQ(Edit.PaintLock(), 0);
    }
}

TEST_F(SearchFixture, ReplaceInTheSelectionFollowsItsShrinkingEnd)
{
    Edit.SetText(QStringLiteral("foo a foo foo"));
    // The selection covers "foo a foo". The first replacement is two characters shorter, so the
    // end moves from 10 to 8 and then to 6. With the end left at 10, the last "foo" would have
    // slid to columns 7 to 9 and been replaced too.
    Select(Edit, BufferCoord(1, 1), BufferCoord(10, 1));
    EXPECT_EQ(Edit.SearchReplace(QStringLiteral("foo"), QStringLiteral("X"),
                                 ssoSelectedOnly | ssoReplaceAll),
              2);
    EXPECT_EQ(Plain(Edit), QStringLiteral("X a X foo"));
}

TEST_F(SearchFixture, ReplaceOnceStopsAfterTheFirst)
{
    Edit.SetText(QStringLiteral("foo foo"));
    EXPECT_EQ(Edit.SearchReplace(QStringLiteral("foo"), QStringLiteral("abcd"),
                                 ssoReplace),
              1);
    EXPECT_EQ(Plain(Edit), QStringLiteral("abcd foo"));
    // The caret stands behind the inserted text: column 1 plus the four characters of "abcd".
    EXPECT_EQ(Edit.CaretXY(), BufferCoord(5, 1));
}

TEST_F(SearchFixture, PromptActionsDecideEachOccurrence)
{
    const TSxSearchOptions promptAll = ssoReplace | ssoReplaceAll |
                                       ssoPrompt;
    const struct
    {
        const char *name;
        std::vector<TSxReplaceAction> answers;
        // A skipped match is not counted, but the one at which the user cancels is. Replace, skip,
        // replace, cancel gives 1 + 0 + 1 + 1 = 3, although two were replaced.
        int found;
        int asked;
        const char *result;
    } cases[] = {
        {"replace, skip, replace, cancel", {raReplace, raSkip, raReplace, raCancel}, 3, 4,
         "X foo X foo"},
        {"skip, then all", {raSkip, raReplaceAll}, 3, 2, "foo X X X"},
        {"cancel at once", {raCancel}, 1, 1, "foo foo foo foo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QStringLiteral("foo foo foo foo");
        Edit.SetText(text);
        std::size_t asked = 0;
        QList<int> columns;
        Edit.OnReplaceText = [&](TCustomSxEdit &, const QString &search, const QString &replace,
                                 int line, int column, TSxReplaceAction &action) {
            EXPECT_EQ(search, QStringLiteral("foo"));
            EXPECT_EQ(replace, QStringLiteral("X"));
            EXPECT_EQ(line, 1);
            columns << column;
            // The bounds check of at() makes one prompt too many fail the test instead of reading
            // past the answers.
            action = c.answers.at(asked++);
        };
        EXPECT_EQ(Edit.SearchReplace(QStringLiteral("foo"), QStringLiteral("X"), promptAll),
                  c.found);
        EXPECT_EQ(int(asked), c.asked);
        EXPECT_EQ(Plain(Edit), QString::fromUtf8(c.result));
        // The lock has to be released after a cancel as well as after a full run.
        EXPECT_EQ(Edit.PaintLock(), 0);
        // The number of undo steps that prompted replacements leave is not fixed here, so this
        // goes on until none is left.
        while (Edit.CanUndo())
            Edit.Undo();
        EXPECT_EQ(Plain(Edit), text);
    }
}

TEST_F(SearchFixture, ReplaceAllChosenAtThePromptIsOneUndoStep)
{
    Edit.SetText(QStringLiteral("foo foo foo"));
    Edit.OnReplaceText = [](TCustomSxEdit &, const QString &, const QString &, int, int,
                            TSxReplaceAction &action) { action = raReplaceAll; };
    EXPECT_EQ(Edit.SearchReplace(QStringLiteral("foo"), QStringLiteral("X"),
                                 ssoReplace | ssoPrompt |
                                     ssoReplaceAll),
              3);
    EXPECT_EQ(Plain(Edit), QStringLiteral("X X X"));
    // Unlike single answers, "all" at the first prompt puts every replacement, that first one
    // included, into one step.
    Edit.Undo();
    EXPECT_EQ(Plain(Edit), QStringLiteral("foo foo foo"));
}

TEST_F(SearchFixture, FindDialogTellsWhenNothingIsFound)
{
    Edit.SetText(QStringLiteral("one two one"));
    Select(Edit, BufferCoord(5, 1), BufferCoord(8, 1));
    TCustomSxEdit::TSxFindDialogRequest request;
    request.FindText = QStringLiteral("zzz");
    EXPECT_EQ(Edit.FindDialogFind(request), 0);
    // Without a handler the editor reports the failure itself, and the test host collects the
    // message.
    EXPECT_EQ(Edit.Messages, QStringList{QStringLiteral("Text not found: \"zzz\"")});
    EXPECT_EQ(Edit.GetSelText(), QStringLiteral("two")); // restored

    QString notFound;
    Edit.OnSearchNotFound = [&](TCustomSxEdit &, const QString &findText) {
        notFound = findText;
    };
    EXPECT_EQ(Edit.FindDialogFind(request), 0);
    EXPECT_EQ(notFound, QStringLiteral("zzz"));
    // With a handler set the message is left to it, so the list still has just the entry from the
    // first search.
    EXPECT_EQ(Edit.Messages.size(), 1);
}

TEST_F(SearchFixture, FindDialogReplacesFromTheSelection)
{
    Edit.SetText(QStringLiteral("one two one"));
    // Selects the last "one". The replacement has to start at the beginning of the selection,
    // because a search from its end would find nothing more.
    Select(Edit, BufferCoord(9, 1), BufferCoord(12, 1));
    TCustomSxEdit::TSxFindDialogRequest request;
    request.FindText = QStringLiteral("one");
    request.ReplaceText = QStringLiteral("1");
    request.Replace = true;
    EXPECT_EQ(Edit.FindDialogFind(request), 1);
    EXPECT_EQ(Plain(Edit), QStringLiteral("one two 1"));

    request.Replace = false;
    request.ReplaceText.clear();
    Select(Edit, BufferCoord(1, 1), BufferCoord(4, 1));
    request.FindText = QStringLiteral("two");
    EXPECT_EQ(Edit.FindDialogFind(request), 1); // searched after the selection
    EXPECT_EQ(Edit.GetSelText(), QStringLiteral("two"));
}

TEST_F(SearchFixture, FindDialogFirstSearchRestartsFromTheTopOnlyForAnUnchangedSelection)
{
    Edit.SetText(QStringLiteral("one two one two"));
    TCustomSxEdit::TSxFindDialogRequest request;
    request.FindText = QStringLiteral("one");

    // The caret sits after the first "one": unchanged, the search starts at the top.
    Edit.SetCaretXY(BufferCoord(4, 1));
    // Records the state that the first search compares with. From column 4 the next "one" is at
    // column 9, so a hit at column 1 proves the restart from the top.
    Edit.FindDialogOpened();
    EXPECT_EQ(Edit.FindDialogFindFirst(request), 1);
    EXPECT_EQ(Edit.BlockBegin(), BufferCoord(1, 1));

    // Moved since the dialog opened: the search goes on from the caret.
    Edit.SetCaretXY(BufferCoord(1, 1));
    Edit.FindDialogOpened();
    // The move has to come after FindDialogOpened, or the new position would itself be taken as
    // the unchanged one.
    Edit.SetCaretXY(BufferCoord(4, 1));
    EXPECT_EQ(Edit.FindDialogFindFirst(request), 1);
    EXPECT_EQ(Edit.BlockBegin(), BufferCoord(9, 1));

    // Nothing found: the selection of the opening is back.
    Select(Edit, BufferCoord(5, 1), BufferCoord(8, 1));
    Edit.FindDialogOpened();
    request.FindText = QStringLiteral("zzz");
    EXPECT_EQ(Edit.FindDialogFindFirst(request), 0);
    EXPECT_EQ(Edit.GetSelText(), QStringLiteral("two"));
    // SelStart counts characters from 0, so column 5 of the first line is 4.
    EXPECT_EQ(Edit.SelStart(), 4);
}

// ---- Drag and drop --------------------------------------------------------------------------

TEST(SxEditDrag, WithinOneEditorCtrlCopiesAndADropOnItselfDoesNothing)
{
    const QString text = QStringLiteral("abc def");
    const struct
    {
        const char *name;
        TBufferCoord drop;
        TShiftState shift;
        const char *result;
        // The dropped text ends up selected. Moving "abc" to column 8 first takes three characters
        // away in front of the target, so it lands at 8 - 3 = 5. Both copy cases give the same
        // text, and just the selection tells the copy from the original.
        TBufferCoord selBegin, selEnd;
    } cases[] = {
        {"copy right after", {4, 1}, ssCtrl, "abcabc def", {4, 1}, {7, 1}},
        {"move right after", {4, 1}, 0, "abc def", {1, 1}, {4, 1}},
        {"move inside", {2, 1}, 0, "abc def", {1, 1}, {4, 1}},
        {"copy at the start", {1, 1}, ssCtrl, "abcabc def", {1, 1}, {4, 1}},
        {"move to the end", {8, 1}, 0, " defabc", {5, 1}, {8, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSxEditTestHost edit;
        edit.SetText(text);
        Select(edit, BufferCoord(1, 1), BufferCoord(4, 1));
        const QPoint at = PixelOf(edit, c.drop);
        // The editor is source and target at once, which makes a move the default and Ctrl a copy.
        edit.DragDrop(&edit, at.x(), at.y(), c.shift);
        EXPECT_EQ(Plain(edit), QString::fromUtf8(c.result));
        EXPECT_EQ(edit.GetBlockBegin(), c.selBegin);
        EXPECT_EQ(edit.GetBlockEnd(), c.selEnd);
        // A move onto the selection itself changes nothing, so there is neither a dropped text to
        // find the caret at nor an edit to undo.
        if (Plain(edit) != text) {
            EXPECT_EQ(edit.CaretXY(), c.selBegin); // the caret at the dropped text's start
            edit.Undo();
            EXPECT_EQ(Plain(edit), text);
        }
    }
}

TEST(SxEditDrag, AMovedBlockLandsWhereThePointerWasBeforeTheRemoval)
{
    TSxEditTestHost edit;
    edit.SetOptions(edit.Options() & ~EditorOption(eoGroupUndo)); // no group break on top
    edit.SetText(NumberedLines(8));
    Select(edit, BufferCoord(1, 2), BufferCoord(1, 4)); // lines 2 and 3
    const QPoint at = PixelOf(edit, BufferCoord(1, 7));
    edit.DragDrop(&edit, at.x(), at.y(), 0);
    EXPECT_EQ(Plain(edit), QStringLiteral("line 1\nline 4\nline 5\nline 6\nline 2\nline 3\n"
                                          "line 7\nline 8"));
    EXPECT_EQ(edit.GetSelText(), QStringLiteral("line 2\r\nline 3\r\n"));
    EXPECT_EQ(int(edit.UndoList().PeekItem()->Reason), int(urDragDropInsert));
    // One Undo must reverse both halves of the move, the insertion and the removal.
    edit.Undo();
    EXPECT_EQ(edit.Lines().Get(1), QStringLiteral("line 2"));
    EXPECT_EQ(edit.Lines().Count(), 8);

    // Behind the selection on its own last line the character moves back as well.
    edit.SetText(QStringLiteral("line 2"));
    Select(edit, BufferCoord(3, 1), BufferCoord(5, 1));
    // Behind the last character, at column 7. Taking out the two characters "ne" moves the target
    // to column 5, the end of what is left.
    const QPoint end = PixelOf(edit, BufferCoord(7, 1));
    edit.DragDrop(&edit, end.x(), end.y(), 0);
    EXPECT_EQ(Plain(edit), QStringLiteral("li 2ne"));
}

TEST(SxEditDrag, BetweenEditorsShiftMovesAndEachKeepsItsOwnUndo)
{
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        TSxEditTestHost source;
        TSxEditTestHost target;
        source.SetText(QStringLiteral("hello world"));
        target.SetText(QStringLiteral("abc"));
        target.SetOptions(target.Options() & ~EditorOption(eoGroupUndo)); // no group break on top
        Select(source, BufferCoord(1, 1), BufferCoord(6, 1));
        const QPoint at = PixelOf(target, BufferCoord(2, 1));
        // Between two editors the default is a copy and Shift asks for a move, the reverse of a
        // drag within one editor.
        target.DragDrop(&source, at.x(), at.y(), move ? ssShift : 0);
        EXPECT_EQ(Plain(target), QStringLiteral("ahellobc"));
        EXPECT_EQ(target.GetSelText(), QStringLiteral("hello"));
        EXPECT_EQ(target.CaretXY(), BufferCoord(2, 1));
        // The target records an ordinary insertion here, not the drag-and-drop reason used within
        // one editor.
        EXPECT_EQ(int(target.UndoList().PeekItem()->Reason), int(urInsert));
        EXPECT_EQ(Plain(source), move ? QStringLiteral(" world") : QStringLiteral("hello world"));
        target.Undo();
        EXPECT_EQ(Plain(target), QStringLiteral("abc"));
        // The source has something to undo just when its text was taken away. In the copy case the
        // Undo below has nothing to do and must leave the text alone.
        EXPECT_EQ(source.CanUndo(), move);
        source.Undo();
        EXPECT_EQ(Plain(source), QStringLiteral("hello world"));
    }
}

// A Shift-drop out of a read-only editor copies: the source keeps its text.
TEST(SxEditDrag, AReadOnlySourceGivesACopy)
{
    TSxEditTestHost source;
    TSxEditTestHost target;
    source.SetText(QStringLiteral("hello world"));
    source.SetReadOnly(true);
    target.SetText(QStringLiteral("abc"));
    Select(source, BufferCoord(1, 1), BufferCoord(6, 1));
    const QPoint at = PixelOf(target, BufferCoord(4, 1));
    target.DragDrop(&source, at.x(), at.y(), ssShift);
    EXPECT_EQ(Plain(target), QStringLiteral("abchello"));
    EXPECT_EQ(Plain(source), QStringLiteral("hello world"));
    // Not even an empty undo step may be left in the source.
    EXPECT_FALSE(source.CanUndo());
}

TEST(SxEditDrag, ReadOnlyRefusesAndTheCursorShowsCopyOrMove)
{
    TSxEditTestHost source;
    TSxEditTestHost target;
    source.SetText(QStringLiteral("hello"));
    target.SetText(QStringLiteral("abc\ndef"));
    Select(source, BufferCoord(1, 1), BufferCoord(3, 1));
    bool accept = false;
    int cursor = 0;
    const QPoint at = PixelOf(target, BufferCoord(2, 2));
    target.DragOver(&source, at.x(), at.y(), false, ssCtrl, accept, cursor);
    EXPECT_TRUE(accept);
    EXPECT_EQ(cursor, -16); // crMultiDrag
    // The caret of the target follows the pointer during the drag, before anything is dropped.
    EXPECT_EQ(target.CaretXY(), BufferCoord(2, 2));
    target.DragOver(&source, at.x(), at.y(), false, 0, accept, cursor);
    EXPECT_EQ(cursor, -12); // crDrag

    target.SetReadOnly(true);
    // accept is still true from the calls above, so the read-only target has to set it to false
    // itself.
    target.DragOver(&source, at.x(), at.y(), false, 0, accept, cursor);
    EXPECT_FALSE(accept);
    target.DragDrop(&source, at.x(), at.y(), ssShift);
    EXPECT_EQ(Plain(target), QStringLiteral("abc\ndef"));
    // A refused move must not remove the text from the source either, or it would be lost.
    EXPECT_EQ(Plain(source), QStringLiteral("hello"));
}

TEST(SxEditDrag, OwnDragKeepsTheCaretInTheVisibleText)
{
    TSxEditTestHost edit;
    edit.SetText(NumberedLines(100));
    Select(edit, BufferCoord(1, 1), BufferCoord(3, 1));
    // Set by hand, since no mouse press started this drag.
    edit.IsDragging = true;
    bool accept = false;
    int cursor = 0;
    // The pointer is far to the right and forty rows down; the caret must stop at the last visible
    // row instead of following it out of the window.
    edit.DragOver(&edit, edit.GutterWidth() + 2000, 40 * edit.LineHeight(), false, 0, accept,
                  cursor);
    EXPECT_TRUE(accept);
    EXPECT_EQ(edit.CaretY(), edit.TopLine() + edit.LinesInWindow() - 1);
    edit.DragCanceled();
    // Cancelling the drag must also end the automatic scrolling, which would otherwise go on
    // without a drag.
    EXPECT_FALSE(edit.ScrollTimer().isActive());
}

// Dragging a selection below the last row scrolls the text under it: the caret follows, the
// selection stays what was picked up, and the drop moves just that.
TEST(SxEditDrag, AutoScrollDuringTheDragLeavesTheDraggedTextAlone)
{
    TSxEditTestHost edit;
    // The option that lets a press inside the selection pick the text up instead of starting a new
    // selection.
    edit.SetOptions(edit.Options() | EditorOption(eoDragDropEditing));
    edit.SetText(NumberedLines(100));
    Select(edit, BufferCoord(1, 1), BufferCoord(7, 1)); // "line 1"
    const QPoint press = PixelOf(edit, BufferCoord(2, 1));
    edit.MouseDown(mbLeft, ssLeft, press.x(), press.y());
    // A press alone does not begin a drag; the pointer has to move away from it first.
    edit.MouseMove(ssLeft, press.x() + 20, press.y() + 20);
    ASSERT_EQ(edit.DragsBegun, 1);
    const QPoint below(press.x(), (edit.LinesInWindow() + 1) * edit.LineHeight());
    bool accept = false;
    int cursor = 0;
    edit.DragOver(&edit, below.x(), below.y(), false, 0, accept, cursor);
    ASSERT_TRUE(edit.ScrollTimer().isActive());
    // A timer tick carries no mouse position, so the pointer is put there for the handler to find.
    edit.SetCursorPos(below);
    for (int tick = 0; tick < 5; ++tick)
        edit.ScrollTimerHandler();
    EXPECT_EQ(edit.TopLine(), 11);
    EXPECT_EQ(edit.CaretY(), edit.TopLine() + edit.LinesInWindow() - 1);
    EXPECT_EQ(edit.GetBlockBegin(), BufferCoord(1, 1));
    EXPECT_EQ(edit.GetBlockEnd(), BufferCoord(7, 1));

    // Dropped at the end of line 13, far below the picked-up text.
    const QPoint drop = PixelOf(edit, BufferCoord(8, 13));
    // The drop pixel was worked out after the scrolling, because the pixel of a buffer position
    // depends on the top line.
    edit.DragOver(&edit, drop.x(), drop.y(), false, 0, accept, cursor);
    edit.DragDrop(&edit, drop.x(), drop.y(), 0);
    EXPECT_EQ(edit.Lines().Get(0), QString());
    EXPECT_EQ(edit.Lines().Get(1), QStringLiteral("line 2"));
    EXPECT_EQ(edit.Lines().Get(12), QStringLiteral("line 13line 1"));
    EXPECT_EQ(edit.GetSelText(), QStringLiteral("line 1"));
    EXPECT_EQ(edit.Lines().Count(), 100);
}

// ---- Dropped files and composed text ----------------------------------------------------------

TEST(SxEditDropFiles, FilesReachTheHandlerOnlyWhileAccepted)
{
    TSxEditTestHost edit;
    const QStringList files{QStringLiteral("/tmp/a.sql"), QStringLiteral("/tmp/b.xml")};
    edit.DropFiles(1, 2, files); // no handler, not accepted: ignored
    QStringList received;
    QPoint where;
    edit.OnDropFiles = [&](TCustomSxEdit &, int x, int y, const QStringList &list) {
        where = QPoint(x, y);
        received = list;
    };
    edit.DropFiles(1, 2, files);
    // A handler alone is not enough: the option is still off, so the files are not passed on.
    EXPECT_TRUE(received.isEmpty());
    EXPECT_FALSE(edit.AcceptsFiles);

    edit.SetOptions(edit.Options() | EditorOption(eoDropFiles));
    // Setting the option takes effect at once, without a separate call to register for drops.
    EXPECT_TRUE(edit.AcceptsFiles);
    edit.DropFiles(30, 40, files);
    EXPECT_EQ(received, files);
    EXPECT_EQ(where, QPoint(30, 40));
}

TEST(SxEditIme, AComposedStringReplacesTheSelectionInOneUndoStep)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("abcde"));
    Select(edit, BufferCoord(2, 1), BufferCoord(5, 1));
    edit.ImeComposition(QStringLiteral("日本"));
    EXPECT_EQ(Plain(edit), QStringLiteral("a日本e"));
    // The caret advances by characters: two of them from column 2 give column 4.
    EXPECT_EQ(edit.CaretXY(), BufferCoord(4, 1));
    // Removing "bcd" and inserting the composed text must come back together.
    edit.Undo();
    EXPECT_EQ(Plain(edit), QStringLiteral("abcde"));

    edit.SetReadOnly(true);
    edit.ImeComposition(QStringLiteral("x"));
    EXPECT_EQ(Plain(edit), QStringLiteral("abcde"));
}
