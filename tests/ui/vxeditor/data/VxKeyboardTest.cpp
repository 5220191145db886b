/*
 * Checks the path from a key press to its effect in the editor. The first tests ask a TVxKeyboard
 * directly which command belongs to a key, or to a pair of keys. The fixture tests then run
 * commands and keys on a real editor state and look at caret, selection, text and view. Commands
 * go in through Command, while Key goes through KeyDown and KeyPress as a user's typing would,
 * which also covers the waiting for a second key, the owner's handlers and the read-only mode.
 */
#include "VxEditorTestHost.h"

#include "ui/vxeditor/data/VxKeyboard.h"

#include <gtest/gtest.h>

namespace tolvane::test {
namespace {

using enum TVxSelBlockFormat;

constexpr TShiftState Shift = ssShift;
constexpr TShiftState Ctrl = ssCtrl;
constexpr TShiftState Alt = ssAlt;

// ---- the key map

TEST(VxKeyboardTest, DefaultLayoutMapsSingleKeys)
{
    TVxKeyboard map;
    map.SetDefLayout();
    struct Case
    {
        TKey key;
        TShiftState shift;
        TEditCommand expected;
    };
    // A result of 0 means the combination has no binding. Ctrl+K and Ctrl+Q give
    // VxSecondKeyPending instead of a command, since they open a two-key sequence that Command2
    // resolves. Shift and Alt are part of the match: Left is bound plain and with Ctrl, but not
    // with Alt.
    const Case cases[] = {
        {VK_LEFT, 0, edcCaretLeft},
        {VK_DOWN, Shift, edcSelectDown},
        {VK_LEFT, Ctrl, edcWordLeft},
        {VK_RIGHT, Shift | Ctrl, edcSelectWordRight},
        {VK_DOWN, Shift | Alt, edcColumnSelectDown},
        {VK_PRIOR, Ctrl, edcWindowTop},
        {VK_NEXT, Shift, edcSelectPageDown},
        {VK_HOME, Ctrl, edcTextStart},
        {VK_END, Shift | Ctrl, edcSelectTextEnd},
        {'A', Ctrl, edcSelectAll},
        {VK_UP, Ctrl, edcScrollUp},
        {VK_RETURN, 0, edcNewLine},
        {'N', Ctrl, edcNewLine},
        {VK_BACK, Shift, edcBackspace},
        {VK_BACK, Alt, edcUndo},
        {VK_BACK, Ctrl, edcDeleteWordLeft},
        {VK_TAB, Shift, edcBackTab},
        {'I', Shift | Ctrl, edcIndent},
        {VK_DELETE, Ctrl, edcDeleteSelection},
        {VK_INSERT, Ctrl, edcCopy},
        {VK_DELETE, Shift, edcCut},
        {VK_INSERT, Shift, edcPaste},
        {'T', Ctrl, edcDeleteWord},
        {'5', Shift | Ctrl, edcSetBookmark5},
        {'9', Shift | Ctrl, edcSetBookmark9},
        {'5', Ctrl, edcGotoBookmark5},
        {'9', Ctrl, edcGotoBookmark9},
        {VK_SPACE, Ctrl, edcCompleteIdentifier},
        {'P', Shift | Ctrl, edcPlayMacro},
        {'K', Ctrl, VxSecondKeyPending},
        {'Q', Ctrl, VxSecondKeyPending},
        {'B', Ctrl, 0},
        {VK_LEFT, Alt, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(map.Command(c.key, c.shift), c.expected) << c.key << " shift " << int(c.shift);
}

TEST(VxKeyboardTest, DefaultLayoutMapsSequencesWithOrWithoutCtrlOnTheSecondKey)
{
    TVxKeyboard map;
    map.SetDefLayout();
    struct Case
    {
        TKey first;
        TKey second;
        TEditCommand expected;
    };
    // The bookmark commands are numbered in a row, so edcSetBookmark0 + 5 is the command for
    // bookmark 5. The last row is a pair with no binding and must give 0 with either state of
    // Ctrl.
    const Case cases[] = {
        {'K', '5', edcSetBookmark0 + 5}, {'Q', '0', edcGotoBookmark0},
        {'K', 'T', edcSelectWord},       {'Q', 'E', edcWindowTop},
        {'Q', 'T', edcWindowTop},        {'Q', 'U', edcWindowBottom},
        {'Q', 'C', edcTextEnd},          {'O', 'C', edcBlockColumn},
        {'O', 'K', edcBlockNonInclusive}, {'K', 'U', edcUnindent},
        {'O', 'U', edcInvertCase},       {'K', 'B', 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(map.Command2(c.first, Ctrl, c.second, 0), c.expected) << char(c.first) << char(c.second);
        EXPECT_EQ(map.Command2(c.first, Ctrl, c.second, Ctrl), c.expected) << char(c.first) << char(c.second);
        // Ctrl may still be held on the second key, but Shift makes it a different combination
        // that matches nothing here.
        EXPECT_EQ(map.Command2(c.first, Ctrl, c.second, Shift), 0u);
    }
}

TEST(VxKeyboardTest, FirstBindingWinsAndUnknownSequencesAskTheEvent)
{
    TVxKeyboard map;
    map.SetDefLayout();
    // Left already has a binding from the default layout; this one is added behind it and never
    // found by the lookup.
    map.Add(edcCaretRight, VK_LEFT, 0);
    EXPECT_EQ(map.Command(VK_LEFT, 0), edcCaretLeft);

    // The handler is asked when the list has no match. Ctrl+K, B is such a pair, so the command it
    // sets becomes the result.
    map.OnCommand2 = [](TKey key1, TShiftState shift1, TKey key2, TShiftState, TEditCommand &command) {
        if (key1 == 'K' && shift1 == Ctrl && key2 == 'B')
            command = edcBlockLine;
    };
    EXPECT_EQ(map.Command2('K', Ctrl, 'B', 0), edcBlockLine);
    EXPECT_EQ(map.Command2('K', Ctrl, '5', 0), edcSetBookmark0 + 5); // the list first

    TVxKeyboard copy;
    copy.Add(edcUndo, 'W', Ctrl);
    // Assign replaces the target's bindings instead of adding to them, so the one for Ctrl+W made
    // just before is gone afterwards.
    copy.Assign(map);
    EXPECT_EQ(copy.List().size(), map.List().size());
    EXPECT_EQ(copy.Command('W', Ctrl), 0u);
    EXPECT_EQ(copy.Command2('O', Ctrl, 'L', 0), edcBlockLine);
    // Assigning a map to itself must not empty it, as clearing the target before copying would.
    map.Assign(map);
    EXPECT_EQ(map.List().size(), copy.List().size());
}

// ---- commands and keys on the editor (ten columns by five rows visible)

class VxEditorCommandTest : public ::testing::Test
{
protected:
    // The rows are 7, 0, 6 and 2 characters long. The expected positions below rest on these
    // lengths, on the empty row 1 and on the two leading blanks of row 2.
    VxEditorCommandTest() { Host.SetText({"abc def", "", "  ghij", "kl"}); }
    // One key down followed by the character it types, as a keyboard sends them.
    void Key(TKey key, TShiftState shift = 0, QChar typed = QChar())
    {
        TKey k = key;
        Ed.KeyDown(k, shift, false);
        // Typing is left out for keys that produce no character. When there is one, it follows
        // even if KeyDown has already handled the key, so the editor itself has to swallow it.
        if (!typed.isNull())
            Ed.KeyPress(typed);
    }
    std::pair<int, int> Caret() const { return {Ed.CaretX(), Ed.CaretY()}; }

    // Ed refers into Host, and members are built in the order they are declared, so Host has to
    // stay first.
    TVxTestEditor Host;
    TVxCustomEditorState &Ed = Host.Editor;
};

TEST_F(VxEditorCommandTest, CaretMovesFollowTheOptions)
{
    struct Case
    {
        const char *name;
        bool beyondEOL;
        bool beyondEOF;
        int x, y;
        TEditCommand command;
        int expectedX, expectedY;
    };
    // With CursorBeyondEOL off, left and right wrap between rows: from column 0 of row 1 the caret
    // goes to column 7, the end of "abc def". With it on, they stay in their row, and right goes
    // on from 7 to 8. CursorBeyondEOF lets the caret go below row 3, so with five rows visible the
    // window bottom is row 4.
    const Case cases[] = {
        {"left wraps to the row above", false, false, 0, 2, edcCaretLeft, 0, 1},
        {"left wraps over an empty row", false, false, 0, 1, edcCaretLeft, 7, 0},
        {"left stops at the text start", false, false, 0, 0, edcCaretLeft, 0, 0},
        {"right wraps to the next row", false, false, 7, 0, edcCaretRight, 0, 1},
        {"right stays on the last row", false, false, 2, 3, edcCaretRight, 2, 3},
        {"right passes the end", true, false, 7, 0, edcCaretRight, 8, 0},
        {"left without wrapping", true, false, 0, 2, edcCaretLeft, 0, 2},
        {"down stops at the last row", true, false, 1, 3, edcCaretDown, 1, 3},
        {"down past the text", true, true, 1, 3, edcCaretDown, 1, 4},
        {"up", true, false, 5, 2, edcCaretUp, 5, 1},
        {"line end", true, false, 1, 2, edcLineEnd, 6, 2},
        {"line end past the text", true, true, 3, 6, edcLineEnd, 0, 6},
        {"line start", true, false, 4, 2, edcLineStart, 0, 2},
        {"text end", true, false, 0, 0, edcTextEnd, 2, 3},
        {"text start", true, false, 4, 3, edcTextStart, 0, 0},
        {"window bottom", true, true, 0, 0, edcWindowBottom, 0, 4},
        {"window top", true, false, 3, 3, edcWindowTop, 3, 0},
    };
    for (const Case &c : cases) {
        // The options come before the caret is placed, because one case starts at column 3 of row
        // 6, below the text.
        Ed.CursorBeyondEOL = c.beyondEOL;
        Ed.CursorBeyondEOF = c.beyondEOF;
        Ed.MoveCaret(c.x, c.y);
        Ed.Command(c.command);
        EXPECT_EQ(Caret(), std::make_pair(c.expectedX, c.expectedY)) << c.name;
        EXPECT_FALSE(Ed.Selection().IsSelected) << c.name;
    }
}

TEST_F(VxEditorCommandTest, SelectingMovesAnchorAtTheCaretAndExtend)
{
    Ed.MoveCaret(1, 0);
    Ed.Command(edcSelectRight);
    Ed.Command(edcSelectRight);
    EXPECT_EQ(Ed.GetSelText(), QStringLiteral("bc"));
    // The anchor stays at column 1, where the first selecting move began, so this extends the same
    // selection to the end of the row.
    Ed.Command(edcSelectLineEnd);
    EXPECT_EQ(Ed.GetSelText(), QStringLiteral("bc def"));
    // A plain move drops the selection.
    Ed.Command(edcCaretLeft);
    EXPECT_FALSE(Ed.Selection().IsSelected);

    Ed.MoveCaret(2, 2);
    Ed.Command(edcSelectTextStart);
    EXPECT_EQ(Caret(), std::make_pair(0, 0));
    // Selecting backwards still yields the text in reading order. Rows are joined by CR LF, so the
    // empty row shows as two breaks in a row, followed by the two blanks before the anchor.
    EXPECT_EQ(Ed.GetSelText(), QStringLiteral("abc def\r\n\r\n  "));
}

TEST_F(VxEditorCommandTest, PagesScrollTheViewAndMoveTheCaretByAPage)
{
    QStringList lines;
    // Thirty rows leave room for paging twice without reaching the end of the text, where the
    // moves would be cut short.
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("line %1").arg(i);
    Host.SetText(lines);
    Ed.MoveCaret(2, 1);
    Ed.Command(edcPageDown);
    // The caret moves by the number of visible rows, the view by the scroll bar's LargeChange; the
    // two are checked separately since they need not be equal.
    EXPECT_EQ(Caret(), std::make_pair(2, 1 + Ed.VisibleRowCount()));
    EXPECT_EQ(Ed.TopRow(), Ed.ScrollBarVert().LargeChange);
    Ed.Command(edcSelectPageDown);
    // The selection begins where the first page move left the caret and ends one page further
    // down.
    EXPECT_EQ(Ed.Selection().SelBegY, 1 + Ed.VisibleRowCount());
    EXPECT_EQ(Ed.Selection().SelEndY, 1 + 2 * Ed.VisibleRowCount());
    Ed.Command(edcPageUp);
    EXPECT_FALSE(Ed.Selection().IsSelected);

    Ed.SetLeftTop(0, 10);
    Ed.MoveCaret(0, 10);
    Ed.Command(edcScrollDown);
    EXPECT_EQ(Ed.TopRow(), 11);
    EXPECT_EQ(Ed.CaretY(), 11); // kept within the view
    // With row 11 on top, row 15 is the last of the five visible rows. Scrolling up to row 10
    // pushes it out at the bottom, and the caret is drawn back to the last visible row, 14.
    Ed.MoveCaret(0, 15);
    Ed.Command(edcScrollUp);
    EXPECT_EQ(Ed.TopRow(), 10);
    EXPECT_EQ(Ed.CaretY(), Ed.LastVisibleRow());
}

TEST_F(VxEditorCommandTest, TwoKeySequencesWaitForTheSecondKeyAndSwallowIt)
{
    Ed.MoveCaret(1, 2);
    // The first key only sets the waiting state; no command runs yet.
    Key('K', Ctrl);
    EXPECT_TRUE(Ed.WaitSecondKey);
    Key('B', 0, u'b'); // no binding: nothing happens, not even the character
    EXPECT_FALSE(Ed.WaitSecondKey);
    EXPECT_EQ(Ed.Lines()[2], QStringLiteral("  ghij"));
    EXPECT_FALSE(Ed.Bookmark(5).Valid);

    Key('K', Ctrl);
    // The pair is bound, so the bookmark is set, and the typed "5" must not end up in the text.
    Key('5', 0, u'5');
    EXPECT_TRUE(Ed.Bookmark(5).Valid);
    EXPECT_EQ(Ed.Lines()[2], QStringLiteral("  ghij"));
    Key('K', Ctrl);
    Key('5', Ctrl); // the same key toggles it off again on the same row
    EXPECT_FALSE(Ed.Bookmark(5).Valid);

    Key('5', Shift | Ctrl);
    EXPECT_TRUE(Ed.Bookmark(5).Valid);
    Ed.MoveCaret(0, 0);
    // Going to the bookmark restores the column as well as the row: the caret stood at column 1 of
    // row 2 when it was set.
    Key('5', Ctrl);
    EXPECT_EQ(Caret(), std::make_pair(1, 2));
}

TEST_F(VxEditorCommandTest, KeysRunTheirCommandsAndTypedCharactersInsert)
{
    Key('X', 0, u'x');
    EXPECT_EQ(Ed.Lines()[0], QStringLiteral("xabc def"));
    Key(VK_BACK, Alt); // undo
    EXPECT_EQ(Ed.Lines()[0], QStringLiteral("abc def"));

    TKey cleared = 0;
    // The swap stores the key in cleared and leaves 0 in its place, which tells the editor that
    // the key has been dealt with.
    Ed.OnKeyDown = [&](TKey &key, TShiftState) { std::swap(key, cleared); };
    Key(VK_RIGHT); // the owner took the key: no command
    EXPECT_EQ(Caret(), std::make_pair(0, 0));
    EXPECT_EQ(cleared, VK_RIGHT);
    Ed.OnKeyDown = nullptr;

    // The handler gets the character by reference before it is inserted, so what it writes there
    // is what reaches the text.
    Ed.OnKeyPress = [](QChar &key) { key = key.toUpper(); };
    Key('Q', 0, u'q');
    EXPECT_EQ(Ed.Lines()[0], QStringLiteral("Qabc def"));
}

TEST_F(VxEditorCommandTest, ShiftAltDownMakesAColumnBlockAndExtendsIt)
{
    Ed.MoveCaret(1, 0);
    Key(VK_RIGHT, Shift);
    ASSERT_EQ(Ed.SelBlockFormat(), bfNonInclusive);
    // The selection made with Shift+Right runs from column 1 to 2. Adding Alt switches it to a
    // column block but keeps its start, and the caret goes down to column 2 of row 1, although
    // that row is empty.
    Key(VK_DOWN, Shift | Alt);
    EXPECT_EQ(Ed.SelBlockFormat(), bfColumn);
    EXPECT_EQ(Ed.Selection().SelBegY, 0);
    EXPECT_EQ(Ed.Selection().SelEndY, 1);
    EXPECT_EQ(Caret(), std::make_pair(2, 1));
}

TEST_F(VxEditorCommandTest, ReadOnlyEditorIgnoresTypingAndEnterMovesDown)
{
    Ed.SetReadOnly(true);
    Ed.MoveCaret(5, 1);
    // Both ways of changing the text are tried: a typed character and a command key. Neither may
    // alter a row.
    Key('Z', 0, u'z');
    Key(VK_DELETE);
    EXPECT_EQ(Host.Lines(), QStringList({"abc def", "", "  ghij", "kl"}));
    // Enter moves to the next row instead of splitting this one, and the CR that comes with the
    // key is not inserted either.
    Key(VK_RETURN, 0, QChar(13));
    EXPECT_EQ(Caret(), std::make_pair(2, 2)); // the first non-blank of the next line
    Key(VK_RETURN, 0, QChar(13));
    EXPECT_EQ(Caret(), std::make_pair(0, 3));
    EXPECT_EQ(Host.Lines(), QStringList({"abc def", "", "  ghij", "kl"}));
}

// Ctrl+T deletes up to the start of the next word whatever the block format: the word goes as
// the stream it is selected in (an inclusive or column block would take the next word's first
// character too, a line block whole lines), and the format stays the user's.
TEST_F(VxEditorCommandTest, DeleteWordRemovesUpToTheNextWordInEveryFormatAsOneUndoGroup)
{
    struct Case
    {
        QStringList Text;
        int X, Y;
        QStringList Deleted;
    };
    // In the last case the caret stands at the end of "abc" and the next word is on the row below,
    // so the line break and the two blanks in front of "def" go too, leaving "abcdef".
    const Case cases[] = {
        {{"abc def ghi", "xyz"}, 0, 0, {"def ghi", "xyz"}},
        {{"abc def ghi", "xyz"}, 4, 0, {"abc ghi", "xyz"}},
        {{"abc", "  def"}, 3, 0, {"abcdef"}},
    };
    for (const TVxSelBlockFormat format : {bfNonInclusive, bfInclusive, bfLine, bfColumn}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << int(format) << " at " << c.X << ','
                                            << c.Y << " of " << c.Text.join('|').toStdString());
            Host.SetText(c.Text);
            Ed.SetSelBlockFormat(format);
            Ed.MoveCaret(c.X, c.Y);
            Ed.Command(edcCaretRight); // caret entries before, so the group shows its bounds
            Ed.Command(edcCaretLeft);
            Key('T', Ctrl);
            EXPECT_EQ(Host.Lines(), c.Deleted);
            EXPECT_EQ(Ed.SelBlockFormat(), format);
            EXPECT_FALSE(Ed.Selection().IsSelected);
            // A single Undo has to bring back the whole text. Were the deletion spread over
            // several groups, part of it would still be missing here.
            Ed.Undo();
            EXPECT_EQ(Host.Lines(), c.Text);
        }
    }
}

TEST_F(VxEditorCommandTest, IndentCommandsWorkOnTheSelectedLines)
{
    // The range goes from column 0 of row 2 to column 1 of row 3, so both rows take part although
    // "kl" is only partly selected.
    Ed.SelectRange(0, 2, 1, 3);
    Ed.Command(edcIndent);
    // The width of the indent is left open: the row must differ, yet still end in its old text, so
    // something was put in front and nothing was lost.
    EXPECT_NE(Ed.Lines()[2], QStringLiteral("  ghij"));
    EXPECT_TRUE(Ed.Lines()[2].endsWith(QStringLiteral("  ghij")));
    Ed.Command(edcUnindent);
    EXPECT_EQ(Ed.Lines()[2], QStringLiteral("  ghij"));
    EXPECT_EQ(Ed.Lines()[3], QStringLiteral("kl"));
}

} // namespace
} // namespace tolvane::test
