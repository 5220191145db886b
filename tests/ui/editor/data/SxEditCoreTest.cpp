// The editor core without a window: defaults, status reports, change events, the text as a
// whole, caret moves and selections, words, scrolling and the mouse.
#include "SxEditTestClipboard.h"
#include "SxEditTestHost.h"
#include "SxEditTestSearch.h"

#include "ui/editor/data/SxEditKeyCmds.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxEditUndoList.h"
#include "ui/editor/data/SxHighlighterSQL.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tolvane::test {
namespace {

QString NumberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    return lines.join(QStringLiteral("\r\n"));
}

TEST(SxEditCore, NewEditorDefaults)
{
    TSxEditTestHost edit;
    EXPECT_EQ(edit.Options(), 40632722u);
    EXPECT_EQ(edit.TabWidth(), 8);
    EXPECT_EQ(edit.RightEdge(), 80);
    EXPECT_EQ(edit.MaxScrollWidth(), 1024);
    EXPECT_EQ(edit.MaxUndo(), 1024);
    EXPECT_TRUE(edit.InsertMode());
    EXPECT_EQ(edit.InsertCaret(), ctVerticalLine);
    EXPECT_EQ(edit.OverwriteCaret(), ctBlock);
    EXPECT_EQ(edit.CharWidth(), 8);
    EXPECT_EQ(edit.LineHeight(), 16);
    // The window is 642 pixels wide. The gutter takes 30 and the margin 2, and the remaining 610
    // hold 76 whole cells of 8.
    EXPECT_EQ(edit.CharsInWindow(), (642 - 30 - 2) / 8);
    EXPECT_EQ(edit.LinesInWindow(), 25);
    // Text starts at gutter width plus 2, so at x = 32. The mouse and pixel tests below build
    // their coordinates on this value.
    EXPECT_EQ(edit.TextOffset(), 32);
}

TEST(SxEditCore, SettersClamp)
{
    TSxEditTestHost edit;
    // A negative limit leaves 1024 in place, and the redo list has to agree with the editor.
    edit.SetMaxUndo(-1);
    EXPECT_EQ(edit.MaxUndo(), 1024);
    EXPECT_EQ(edit.RedoList().MaxUndoActions(), 1024);
    // Tab widths are held between 1 and 256, so a tab can never have zero width.
    edit.SetTabWidth(0);
    EXPECT_EQ(edit.TabWidth(), 1);
    edit.SetTabWidth(1000);
    EXPECT_EQ(edit.TabWidth(), 256);
    edit.SetMaxScrollWidth(0);
    EXPECT_EQ(edit.MaxScrollWidth(), 1);
    edit.SetGutterWidth(-5);
    EXPECT_EQ(edit.GutterWidth(), 0);
    EXPECT_EQ(edit.TextOffset(), 2);
    // Extra spacing adds to the row height of 16 rather than replacing it.
    edit.SetExtraLineSpacing(3);
    EXPECT_EQ(edit.LineHeight(), 19);
}

TEST(SxEditCore, StatusChangesAccumulateUntilSomeoneListens)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("abc\r\ndef"));
    edit.SetCaretXY(BufferCoord(2, 2));
    edit.SetReadOnly(true);
    // Nobody listens yet, so the changes of all three calls must still be waiting here.
    const TSxStatusChanges pending = edit.PendingStatusChanges();
    EXPECT_TRUE(pending & StatusChange(scCaretX));
    EXPECT_TRUE(pending & StatusChange(scCaretY));
    EXPECT_TRUE(pending & StatusChange(scReadOnly));
    QList<TSxStatusChanges> reports;
    edit.OnStatusChange = [&](TCustomSxEdit &, TSxStatusChanges changes) {
        reports.append(changes);
    };
    edit.SetInsertMode(false);
    ASSERT_EQ(reports.size(), 1);
    // The first report to a new listener brings everything that had piled up plus the change that
    // triggered it, and then the pending set is empty.
    EXPECT_EQ(reports[0], pending | StatusChange(scInsertMode));
    EXPECT_EQ(edit.PendingStatusChanges(), 0);

    // Inside a paint lock the changes are reported once, when the lock is released.
    reports.clear();
    edit.IncPaintLock();
    edit.SetCaretXY(BufferCoord(1, 1));
    edit.SetInsertMode(true);
    EXPECT_TRUE(reports.isEmpty());
    edit.DecPaintLock();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0] & StatusChange(scCaretY));
    EXPECT_TRUE(reports[0] & StatusChange(scInsertMode));
}

TEST(SxEditCore, OnChangeFiresOncePerChangeOrBlock)
{
    TSxEditTestHost edit;
    int changes = 0;
    edit.OnChange = [&](TCustomSxEdit &) { ++changes; };
    // The change is entered straight into the undo list, without touching the text. This shows
    // that OnChange hangs on the undo list's notification.
    edit.UndoList().AddChange(urInsert, BufferCoord(1, 1), BufferCoord(2, 1), QString(), smNormal);
    edit.UndoList().AddChange(urInsert, BufferCoord(2, 1), BufferCoord(3, 1), QString(), smNormal);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(edit.Modified());
    // The two entries in this block count as one change, which takes the total from 2 to 3.
    edit.UndoList().BeginBlock();
    edit.UndoList().AddChange(urInsert, BufferCoord(3, 1), BufferCoord(4, 1), QString(), smNormal);
    edit.UndoList().AddChange(urInsert, BufferCoord(1, 2), BufferCoord(1, 3), QString(), smNormal);
    edit.UndoList().EndBlock();
    EXPECT_EQ(changes, 3);
}

TEST(SxEditCore, OnChangeFiresPerTypedCharacterAndOncePerPaste)
{
    TFakeClipboard clipboard;
    SetSxClipboard(&clipboard);
    TSxEditTestHost edit;
    int changes = 0;
    edit.OnChange = [&](TCustomSxEdit &) { ++changes; };
    edit.CommandProcessor(ecChar, u'a', nullptr);
    edit.CommandProcessor(ecChar, u'b', nullptr);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(edit.Text(), QStringLiteral("ab"));

    changes = 0;
    // A paste of three lines is reported once. Its first line joins the ab typed before, so the
    // store ends with three lines and not four.
    clipboard.Content[SxCfUnicodeText] = "one\ntwo\nthree";
    edit.PasteFromClipboard();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(edit.Lines().Count(), 3);
    // The fake is a local object, so the global pointer has to be cleared before the test returns.
    SetSxClipboard(nullptr);
}

TEST(SxEditCore, ReferencedHighlighterAndSearchEngineAreDroppedWhenDestroyed)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("select 1 from t"));
    auto highlighter = std::make_unique<TSxSQLSx>();
    auto engine = std::make_unique<TSxEditTestSearch>();
    edit.SetHighlighter(highlighter.get());
    edit.SetSearchEngine(engine.get());
    // The editor does not own either object. It has to learn of their destruction and clear its
    // pointers.
    highlighter.reset();
    engine.reset();
    EXPECT_EQ(edit.Highlighter(), nullptr);
    EXPECT_EQ(edit.SearchEngine(), nullptr);
    edit.SetText(QStringLiteral("select 2\nfrom t")); // would scan with the freed highlighter

    // Replaced ones are unhooked: destroying them later leaves the new ones in place.
    TSxSQLSx first, second;
    // These are declared outside the inner scope so that they outlive the editor there, the
    // reverse of the order tested above.
    TSxEditTestSearch firstEngine, secondEngine;
    {
        TSxEditTestHost other;
        other.SetHighlighter(&first);
        other.SetHighlighter(&second);
        other.SetSearchEngine(&firstEngine);
        other.SetSearchEngine(&secondEngine);
        EXPECT_EQ(other.Highlighter(), &second);
        EXPECT_EQ(other.SearchEngine(), &secondEngine);
    } // the editor goes first: the highlighter and the engine must not call it afterwards
}

// A highlighter that fails while the editor scans its lines leaves the line store usable: its
// changes are announced as before.
TEST(SxEditCore, AFailingHighlighterLeavesNoUpdateOpen)
{
    // Throws at the first line it is given, which interrupts the editor in the middle of its scan.
    struct TFailingHighlighter : TSxSQLSx
    {
        void SetLineText(const QString &, int) override { throw std::runtime_error("scan"); }
    } failing;
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("select 1\nfrom t"));
    EXPECT_THROW(edit.SetHighlighter(&failing), std::runtime_error);
    EXPECT_FALSE(edit.StateFlag(sfLinesChanging));
    // A fresh pair has to raise the flag and drop it again. That shows no update from the
    // interrupted scan is still nested around it.
    edit.Lines().BeginUpdate();
    EXPECT_TRUE(edit.StateFlag(sfLinesChanging));
    edit.Lines().EndUpdate();
    EXPECT_FALSE(edit.StateFlag(sfLinesChanging));
}

TEST(SxEditCore, ReplacedHighlighterGoingAwayLeavesTheNewOne)
{
    TSxEditTestHost edit;
    TSxSQLSx kept;
    {
        // The inner scope destroys this highlighter after it was replaced. Its farewell must not
        // clear the pointer to the new one.
        TSxSQLSx replaced;
        edit.SetHighlighter(&replaced);
        edit.SetHighlighter(&kept);
    }
    EXPECT_EQ(edit.Highlighter(), &kept);
}

// An editor using another's line store and undo lists: both follow every change, and the
// release gives each its own again.
TEST(SxEditCore, SharedLineStoreIsReleasedWithTheSavedHandlers)
{
    TSxEditTestHost owner;
    owner.SetText(QStringLiteral("owner"));
    // Each editor has its own counter, so the test can tell whose OnChange ran while they share
    // one store and after the release.
    int ownerChanges = 0;
    owner.OnChange = [&](TCustomSxEdit &) { ++ownerChanges; };
    auto user = std::make_unique<TSxEditTestHost>();
    user->SetText(QStringLiteral("own text"));
    int userChanges = 0;
    user->OnChange = [&](TCustomSxEdit &) { ++userChanges; };

    user->ShareLinesWith(owner);
    EXPECT_EQ(user->ChainedEditor(), &owner);
    EXPECT_EQ(&user->Lines(), &owner.Lines());
    EXPECT_EQ(&user->UndoList(), &owner.UndoList());
    EXPECT_EQ(&user->RedoList(), &owner.RedoList());
    // The character is typed in the user but lands in the owner's text, since there is just one
    // store. Each editor reports it once.
    user->CommandProcessor(ecChar, u'x', nullptr);
    EXPECT_EQ(owner.Text(), QStringLiteral("xowner"));
    EXPECT_EQ(userChanges, 1);
    EXPECT_EQ(ownerChanges, 1); // the owner's saved handler still runs
    owner.SetCaretXY(BufferCoord(5, 1));
    // Replacing the whole text through the owner must also send the user's caret home, or it would
    // keep a position in text that is gone.
    owner.SetText(QStringLiteral("a\nb"));
    EXPECT_EQ(owner.CaretXY(), BufferCoord(1, 1)); // the owner still reacts to its store
    EXPECT_EQ(user->CaretXY(), BufferCoord(1, 1));

    user->ReleaseSharedLines();
    EXPECT_EQ(user->ChainedEditor(), nullptr);
    // The user's former text was set aside during the sharing, not overwritten, and comes back
    // unchanged.
    EXPECT_EQ(user->Text(), QStringLiteral("own text"));
    EXPECT_NE(&user->UndoList(), &owner.UndoList());
    userChanges = ownerChanges = 0;
    owner.CommandProcessor(ecChar, u'y', nullptr);
    EXPECT_EQ(ownerChanges, 1);
    EXPECT_EQ(userChanges, 0);

    // Destroying the user while it shares restores the owner's handlers.
    user->ShareLinesWith(owner);
    // Destroyed without ReleaseSharedLines, so the destructor itself has to detach from the owner.
    // The next character then raises the owner's count from 1 to 2.
    user.reset();
    owner.CommandProcessor(ecChar, u'z', nullptr);
    EXPECT_EQ(ownerChanges, 2);
}

TEST(SxEditCore, SharingEndsWhenTheOwnerGoes)
{
    TSxEditTestHost user;
    user.SetText(QStringLiteral("mine"));
    {
        TSxEditTestHost owner;
        owner.SetText(QStringLiteral("theirs"));
        user.ShareLinesWith(owner);
        EXPECT_EQ(user.Text(), QStringLiteral("theirs"));
    }
    // The owner ended with the scope above. The user has to fall back to its own lines and undo
    // lists before the owner's are freed.
    EXPECT_EQ(user.ChainedEditor(), nullptr);
    EXPECT_EQ(user.Text(), QStringLiteral("mine"));
    user.CommandProcessor(ecChar, u'x', nullptr);
    EXPECT_EQ(user.Text(), QStringLiteral("xmine"));
    EXPECT_TRUE(user.UndoList().CanUndo());
}

TEST(SxEditCore, SetTextResetsCaretAndUndoButClearAllAlsoResetsModified)
{
    TSxEditTestHost edit;
    edit.SetText(NumberedLines(100));
    edit.SetCaretXY(BufferCoord(3, 40));
    edit.SetTopLine(30);
    // One entry in each list gives SetText something to clear in both undo and redo.
    edit.UndoList().AddChange(urInsert, BufferCoord(1, 1), BufferCoord(2, 1), QString(), smNormal);
    edit.RedoList().AddChange(urInsert, BufferCoord(1, 1), BufferCoord(2, 1), QString(), smNormal);
    ASSERT_TRUE(edit.Modified());
    edit.SetText(NumberedLines(50));
    EXPECT_EQ(edit.CaretXY(), BufferCoord(1, 1));
    EXPECT_EQ(edit.TopLine(), 1);
    EXPECT_EQ(edit.LeftChar(), 1);
    EXPECT_FALSE(edit.UndoList().CanUndo());
    EXPECT_FALSE(edit.RedoList().CanUndo());
    EXPECT_EQ(edit.Lines().Count(), 50);

    // Set by hand, so the check on ClearAll does not depend on what SetText did to the flag.
    edit.SetModified(true);
    TSxStatusChanges reported = 0;
    // The reports are combined, because ClearAll may announce its changes in more than one call.
    edit.OnStatusChange = [&](TCustomSxEdit &, TSxStatusChanges c) { reported |= c; };
    edit.ClearAll();
    EXPECT_FALSE(edit.Modified());
    EXPECT_TRUE(reported & StatusChange(scModified));
    EXPECT_EQ(edit.Lines().Count(), 0);
}

TEST(SxEditCore, LineStoreChangesAreCollectedIntoOneInvalidation)
{
    TSxEditTestHost edit;
    edit.SetText(NumberedLines(10));
    edit.Invalidated.clear();
    edit.Lines().BeginUpdate();
    edit.Lines().Put(2, QStringLiteral("x"));
    edit.Lines().Put(5, QStringLiteral("y"));
    EXPECT_TRUE(edit.Invalidated.isEmpty());
    edit.Lines().EndUpdate();
    ASSERT_EQ(edit.Invalidated.size(), 1);
    EXPECT_EQ(edit.Invalidated[0], QRect(30, 2 * 16, 642 - 30, 4 * 16));
}

// One caret move: optionsOff is removed from the defaults first, then the caret goes from start by
// dx or dy to the expected place.
struct TCaretCase
{
    const char *name;
    TSxEditorOptions optionsOff;
    TBufferCoord start;
    int dx;
    int dy;
    TBufferCoord expected;
};

TEST(SxEditCore, CaretMoves)
{
    // Past-eol is on by default, so a case with 0 lets the caret stand beyond the line end, and
    // this mask turns that off.
    const TSxEditorOptions pastEol = EditorOption(eoScrollPastEol);
    const TCaretCase cases[] = {
        {"right past a line end", 0, {6, 1}, 1, 0, {7, 1}},
        {"right at the end wraps without past-eol", pastEol, {6, 1}, 1, 0, {1, 2}},
        {"left at line start wraps without past-eol", pastEol, {1, 2}, -1, 0, {6, 1}},
        {"left at line start stays with past-eol", 0, {1, 2}, -1, 0, {1, 2}},
        {"down keeps the column past a short line", 0, {9, 2}, 0, 1, {9, 3}},
        {"down limits to the line without past-eol", pastEol, {9, 2}, 0, 1, {3, 3}},
        {"down from the last line stays", 0, {2, 4}, 0, 1, {2, 4}},
        {"up from the first line stays", 0, {2, 1}, 0, -1, {2, 1}},
        {"a column inside a tab is the tab", 0, {3, 3}, 0, 1, {1, 4}},
    };
    for (const TCaretCase &c : cases) {
        SCOPED_TRACE(c.name);
        TSxEditTestHost edit;
        edit.SetText(QStringLiteral("hello\r\nabcdefghij\r\nxy\r\n\tz"));
        // The options go before the caret is placed, since they decide whether a start beyond the
        // line end is kept.
        edit.SetOptions(edit.Options() & ~c.optionsOff);
        edit.SetCaretXY(c.start);
        // A case moves along one axis only. A dx other than zero wins, and dy is then not looked
        // at.
        if (c.dx != 0)
            edit.MoveCaretHorz(c.dx, false);
        else
            edit.MoveCaretVert(c.dy, false);
        EXPECT_EQ(edit.CaretXY(), c.expected);
    }
}

// A plug-in that notes each transient paint with the number of the window's transient paints
// done before it.
class TTransientPlugin : public TSxEditPlugin
{
public:
    // Keeps a reference to the editor, which therefore has to outlive the plug-in.
    explicit TTransientPlugin(const TSxEditTestHost &edit) : FEdit(edit) {}
    void AfterPaint(const QRect &, int, int) override {}
    void PaintTransient(TTransientType transientType) override
    {
        // The count of the window's own paints gives the order: {ttBefore, 0} means that the
        // window had not painted yet.
        Painted.append({transientType, int(FEdit.Transients.size())});
    }
    void LinesInserted(int, int) override {}
    void LinesDeleted(int, int) override {}

    QList<std::pair<TTransientType, int>> Painted;

private:
    const TSxEditTestHost &FEdit;
};

// Each plug-in paints its transient part just before the window's, and not while the painting
// is locked.
TEST(SxEditCore, PluginsPaintTheirTransientPartBeforeTheWindow)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("hello\r\nworld"));
    TTransientPlugin plugin(edit);
    edit.AddPlugin(&plugin);
    edit.SetCaretXY(BufferCoord(3, 2));
    using TPaint = std::pair<TTransientType, int>;
    // One caret move makes one pair of paints. The 1 beside ttAfter is the window's own
    // before-paint, already done by then.
    EXPECT_EQ(plugin.Painted, QList<TPaint>({{ttBefore, 0}, {ttAfter, 1}}));

    plugin.Painted.clear();
    edit.Transients.clear();
    // Passing true nests the painting. Only the outermost before and after paint, and the caret
    // move in between adds nothing.
    edit.DoOnPaintTransientEx(ttBefore, true);
    edit.DoOnPaintTransientEx(ttBefore, true);
    edit.SetCaretXY(BufferCoord(1, 1));
    edit.DoOnPaintTransientEx(ttAfter, true);
    edit.DoOnPaintTransientEx(ttAfter, true);
    EXPECT_EQ(plugin.Painted, QList<TPaint>({{ttBefore, 0}, {ttAfter, 1}}));
    EXPECT_EQ(edit.Transients, QList<TTransientType>({ttBefore, ttAfter}));
    // The plug-in was declared after the editor and is destroyed first, so it must be taken out of
    // the editor's list here.
    edit.RemovePlugin(&plugin);
}

TEST(SxEditCore, CaretStopsAtMaxScrollWidth)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("a\r\nb\r\nc"));
    edit.SetCaretXY(BufferCoord(5000, 3));
    // The limit is the scroll width of 1024 plus one, the position after the last column.
    EXPECT_EQ(edit.CaretXY(), BufferCoord(1025, 3));
    edit.SetCaretXY(BufferCoord(-3, 9));
    EXPECT_EQ(edit.CaretXY(), BufferCoord(1, 3));
}

// A line longer than the scroll width stays within reach: the end of it, a selection of all
// and typing at its end, also when it comes in among other lines.
TEST(SxEditCore, ALineLongerThanTheScrollWidthIsReachedWhole)
{
    const QString longLine = QString(1200, u'x') + QStringLiteral("TAIL");
    for (const QString &text : {longLine, QStringLiteral("a\r\n") + longLine + QStringLiteral("\r\nb")}) {
        TSxEditTestHost edit;
        edit.SetText(text);
        // The configured 1024 is too narrow for 1204 characters, so the scroll width must have
        // grown when the text came in.
        EXPECT_GT(edit.MaxScrollWidth(), int(longLine.size()));
        edit.SelectAll();
        EXPECT_EQ(edit.GetSelText(), text);
        const int row = text.startsWith(u'a') ? 2 : 1;
        edit.SetCaretXY(BufferCoord(1, row));
        edit.CommandProcessor(ecLineEnd, QChar(), nullptr);
        // The end of the line is column 1205, beyond the 1025 that the default width would allow.
        EXPECT_EQ(edit.CaretXY(), BufferCoord(int(longLine.size()) + 1, row));
        edit.CommandProcessor(ecChar, u'!', nullptr);
        EXPECT_EQ(edit.Lines().Get(row - 1), longLine + u'!');
    }
}

// One selection: begin and end are set in that order and may run backwards, and extraOptions is
// added to the defaults.
struct TSelTextCase
{
    const char *name;
    TSxSelectionMode mode;
    TSxEditorOptions extraOptions;
    QString text;
    TBufferCoord begin;
    TBufferCoord end;
    QString expected;
};

TEST(SxEditCore, SelectedTextPerMode)
{
    const QString three = QStringLiteral("first\r\nsecond\r\nthird");
    const QString four = three + QStringLiteral("\r\nfourth");
    const QString ragged = QStringLiteral("abcdef\r\nab\r\nabcdef");
    // Line mode ignores the columns and adds a final break only if another line follows. Column
    // mode takes columns 2 to 4 of each row, and the short row ab gives just b, padded with two
    // blanks unless trimming is on.
    const TSelTextCase cases[] = {
        {"normal on one line", smNormal, 0, three, {2, 1}, {4, 1}, "ir"},
        {"normal over lines", smNormal, 0, three, {4, 1}, {3, 3}, "st\r\nsecond\r\nth"},
        {"normal backwards", smNormal, 0, three, {3, 3}, {4, 1}, "st\r\nsecond\r\nth"},
        {"lines to the last line", smLine, 0, three, {2, 2}, {1, 3}, "second\r\nthird"},
        {"lines before the last line", smLine, 0, four, {2, 2}, {1, 3}, "second\r\nthird\r\n"},
        {"column padded", smColumn, 0, ragged, {2, 1}, {5, 3}, "bcd\r\nb  \r\nbcd"},
        {"column trimmed", smColumn, EditorOption(eoTrimTrailingSpaces), ragged, {2, 1},
         {5, 3}, "bcd\r\nb\r\nbcd"},
    };
    for (const TSelTextCase &c : cases) {
        SCOPED_TRACE(c.name);
        TSxEditTestHost edit;
        edit.SetText(c.text);
        edit.SetOptions(edit.Options() | c.extraOptions);
        edit.SetSelectionMode(c.mode);
        edit.SetBlockBegin(c.begin);
        edit.SetBlockEnd(c.end);
        EXPECT_EQ(edit.GetSelText(), c.expected);
    }
}

TEST(SxEditCore, SelStartLengthAndCharIndexes)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("abc\r\ndefg\r\nhi"));
    // Indexes count from 0 and a break counts as two characters: abc and its break make 5, and
    // column 2 adds 1.
    EXPECT_EQ(edit.RowColToCharIndex(BufferCoord(2, 2)), 6);
    EXPECT_EQ(edit.CharIndexToRowCol(6), BufferCoord(2, 2));
    EXPECT_EQ(edit.CharIndexToRowCol(4), BufferCoord(5, 1)); // inside the first line break
    EXPECT_EQ(edit.CharIndexToRowCol(11), BufferCoord(1, 3));
    // An index past the end of the text lands on the line after the last one.
    EXPECT_EQ(edit.CharIndexToRowCol(100), BufferCoord(1, 4));
    edit.SetSelStart(6);
    // Seven characters from index 6: efg is 3, the break 2 and hi 2.
    edit.SetSelLength(7);
    EXPECT_EQ(edit.SelStart(), 6);
    EXPECT_EQ(edit.SelLength(), 7);
    EXPECT_EQ(edit.GetSelText(), QStringLiteral("efg\r\nhi"));
    edit.SelectAll();
    EXPECT_EQ(edit.GetSelText(), edit.Text());
}

TEST(SxEditCore, WordPositions)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("foo_bar(baz, qux)\r\n  next"));
    const struct
    {
        TBufferCoord from;
        TBufferCoord next, start, end, prev;
    } cases[] = {
        {{2, 1}, {9, 1}, {1, 1}, {8, 1}, {1, 1}},
        {{9, 1}, {14, 1}, {9, 1}, {12, 1}, {1, 1}},
        {{12, 1}, {14, 1}, {9, 1}, {12, 1}, {9, 1}},
        {{18, 1}, {3, 2}, {18, 1}, {18, 1}, {14, 1}},
        {{1, 2}, {3, 2}, {1, 2}, {1, 2}, {18, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from.Char * 100 + c.from.Line);
        EXPECT_EQ(edit.NextWordPosEx(c.from), c.next);
        EXPECT_EQ(edit.WordStartEx(c.from), c.start);
        EXPECT_EQ(edit.WordEndEx(c.from), c.end);
        EXPECT_EQ(edit.PrevWordPosEx(c.from), c.prev);
    }
    EXPECT_EQ(edit.GetWordAtRowCol(BufferCoord(5, 1)), QStringLiteral("foo_bar"));
    // Column 8 is the bracket itself, which yields no word although foo_bar ends right before it.
    EXPECT_EQ(edit.GetWordAtRowCol(BufferCoord(8, 1)), QString());
}

// The editor's own extra word-break and identifier characters stand in for a highlighter's
// character classes; a highlighter alone decides once it is set.
TEST(SxEditCore, AdditionalWordCharactersApplyOnlyWithoutAHighlighter)
{
    // Declared before the editor, so it is still alive when the editor that refers to it is
    // destroyed.
    TSxSQLSx highlighter;
    TSxEditTestHost edit;
    edit.SetAdditionalWordBreakChars(QStringLiteral("ax\u0100"));
    edit.SetAdditionalIdentChars(QStringLiteral(".x\t"));
    const struct
    {
        char16_t c;
        bool highlighted, wordBreak, ident;
    } cases[] = {
        {u'a', false, true, false},     // extra word break
        {u'.', false, false, true},     // extra identifier character
        {u'x', false, false, true},     // in both: the identifier set wins
        {u'\t', false, false, true},    // below the blank, yet made an identifier character
        {u'\u0100', false, false, true}, // beyond 8 bits: the sets do not reach it
        {u'b', false, false, true},
        {u'a', true, false, true},
        {u'.', true, true, false},
        {u'x', true, false, true},
        {u'\t', true, true, false},
        {u'\u0100', true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.c) << (c.highlighted ? " highlighted" : ""));
        // Switches between the two sources of character classes for each case. The extra sets stay
        // stored while the highlighter is in force.
        edit.SetHighlighter(c.highlighted ? &highlighter : nullptr);
        EXPECT_EQ(edit.IsWordBreakChar(QChar(c.c)), c.wordBreak);
        EXPECT_EQ(edit.IsIdentChar(QChar(c.c)), c.ident);
    }

    // The word has no a in it, since that is an extra break character here. The dot joins the two
    // parts until the highlighter decides.
    edit.SetText(QStringLiteral("foo.bcd"));
    edit.SetHighlighter(nullptr);
    EXPECT_EQ(edit.GetWordAtRowCol(BufferCoord(2, 1)), QStringLiteral("foo.bcd"));
    edit.SetHighlighter(&highlighter);
    EXPECT_EQ(edit.GetWordAtRowCol(BufferCoord(2, 1)), QStringLiteral("foo"));
}

TEST(SxEditCore, DoubleClickSelectsTheJoinedWord)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("x = foo_bar(1)"));
    edit.SetWordBlock(BufferCoord(6, 1));
    EXPECT_EQ(edit.GetSelText(), QStringLiteral("foo_bar"));
    // The caret ends after the word: foo_bar covers columns 5 to 11, so it stands at 12.
    EXPECT_EQ(edit.CaretXY(), BufferCoord(12, 1));
    // Column 40 lies beyond the 14 characters of the line. No word is there, and the caret goes to
    // the line end at 15.
    edit.SetWordBlock(BufferCoord(40, 1));
    EXPECT_EQ(edit.CaretXY(), BufferCoord(15, 1));
}

TEST(SxEditCore, WheelAccumulatesPartialNotches)
{
    TSxEditTestHost edit;
    edit.SetText(NumberedLines(200));
    edit.SetTopLine(50);
    int scrolls = 0;
    edit.OnScroll = [&](TCustomSxEdit &, int bar) { scrolls += bar == sbVertical; };
    // Two halves of 60 make one notch of 120, which scrolls 3 lines: 50 stays, then 47. Going
    // down, one notch gives 50 and two give 56. With Ctrl a notch moves a window of 25 lines, from
    // 56 to 31.
    const struct
    {
        TShiftState shift;
        int delta;
        int topLine;
    } steps[] = {
        {0, 60, 50}, {0, 60, 47}, {0, -120, 50}, {0, -240, 56}, {ssCtrl, 120, 31},
    };
    for (const auto &s : steps) {
        edit.DoMouseWheel(s.shift, s.delta);
        EXPECT_EQ(edit.TopLine(), s.topLine);
    }
    // The first half notch moved no line but still raised the event, so all five steps count.
    EXPECT_EQ(scrolls, 5);
}

TEST(SxEditCore, ShortScrollsMoveThePixels)
{
    TSxEditTestHost edit;
    edit.SetText(NumberedLines(200));
    edit.Scrolls.clear();
    edit.SetTopLine(4);
    // This goes 96 lines further, more than the window's 25, so no old row could be reused and no
    // pixel scroll is recorded. Only the move by 3 lines is.
    edit.SetTopLine(100);
    ASSERT_EQ(edit.Scrolls.size(), 1);
    EXPECT_EQ(edit.Scrolls[0], QPoint(0, -3 * 16));
    edit.SetTopLine(1000);
    EXPECT_EQ(edit.TopLine(), 200 - 25 + 1);
}

TEST(SxEditCore, ScrollBarsScaleLongTexts)
{
    TSxEditTestHost edit;
    edit.SetText(NumberedLines(40000));
    const TSxScrollBarInfo &v = edit.Bars[sbVertical];
    EXPECT_EQ(v.Min, 0);
    // A bar's range ends at 32767, so positions in longer texts are scaled to it and scaled back
    // when the thumb is dragged.
    EXPECT_EQ(v.Max, 32767);
    EXPECT_EQ(v.Pos, 1); // MulDiv(32767, 1, 40000) rounds up
    EXPECT_FALSE(v.LowArrowEnabled && edit.HasOption(eoDisableScrollArrows));
    edit.WMVScroll(SB_THUMBTRACK, 16384);
    EXPECT_EQ(edit.TopLine(), 20013); // (40000 + 24) * 16384 / 32767, rounded
    // Dragging counts as scrolling, with the hint shown, until SB_ENDSCROLL arrives.
    EXPECT_TRUE(edit.IsScrolling());
    EXPECT_EQ(edit.HintText, QStringLiteral("Top Line: 20013"));
    edit.SetScrollHintFormat(shfTopToBottom);
    // The lower end of the hint is the top line plus the 25 lines of the window.
    EXPECT_EQ(edit.ScrollHintText(), QStringLiteral("20013 - 20038"));
    edit.WMVScroll(SB_ENDSCROLL, 0);
    EXPECT_FALSE(edit.IsScrolling());
    EXPECT_FALSE(edit.HintShown);

    const TSxScrollBarInfo &h = edit.Bars[sbHorizontal];
    EXPECT_EQ(h.Min, 1);
    EXPECT_EQ(h.Max, 1024);
    EXPECT_EQ(h.Page, edit.CharsInWindow());
}

TEST(SxEditCore, ShortTextDisablesArrowsAtTheEnds)
{
    TSxEditTestHost edit;
    edit.SetText(NumberedLines(10));
    EXPECT_EQ(edit.Bars[sbVertical].Max, 10);
    // Ten lines fit into 25 rows, so neither arrow has anywhere to go. The bar still shows until
    // the option lets it hide.
    EXPECT_FALSE(edit.Bars[sbVertical].LowArrowEnabled);
    EXPECT_FALSE(edit.Bars[sbVertical].HighArrowEnabled);
    EXPECT_TRUE(edit.Bars[sbVertical].Visible);
    edit.SetOptions(edit.Options() | EditorOption(eoHideShowScrollbars));
    EXPECT_FALSE(edit.Bars[sbVertical].Visible);
}

TEST(SxEditCore, PixelConversions)
{
    TSxEditTestHost edit;
    edit.SetText(NumberedLines(100));
    // Text starts at x = 32; halves round to the even column.
    EXPECT_EQ(edit.PixelsToNearestRowColumn(32 + 4, 20), DisplayCoord(1, 2));  // 0.5 -> 0
    EXPECT_EQ(edit.PixelsToNearestRowColumn(32 + 12, 20), DisplayCoord(3, 2)); // 1.5 -> 2
    EXPECT_EQ(edit.PixelsToNearestRowColumn(32 + 13, 20), DisplayCoord(3, 2));
    // This conversion does not round: 15 pixels are 1.875 cells, which is still the second column.
    // The nearest form above would give the third.
    EXPECT_EQ(edit.PixelsToRowColumn(32 + 15, 20), DisplayCoord(2, 2));
    // Points outside the text are held to the grid: x in the gutter gives column 1, and y far
    // below gives the last row of the window.
    EXPECT_EQ(edit.PixelsToNearestRowColumn(0, 5000), DisplayCoord(1, 25));
    EXPECT_EQ(edit.RowColumnToPixels(DisplayCoord(3, 2)), QPoint(48, 16));
}

TEST(SxEditCore, WideGlyphsAndTabsInDisplayColumns)
{
    TSxEditTestHost edit;
    edit.SetText(QString::fromUtf8("a\t\u6F22b\u0301c"));
    const struct
    {
        int ch;
        int column;
    } cases[] = {{1, 1}, {2, 2}, {3, 9}, {4, 11}, {5, 12}, {6, 12}, {7, 13}, {9, 15}};
    // The tab runs to column 9, the wide glyph covers 9 and 10, and the combining accent takes no
    // cell, so characters 5 and 6 share column 12. Past the line end each position counts as one
    // cell.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ch);
        EXPECT_EQ(edit.BufferToDisplayPos(BufferCoord(c.ch, 1)).Column, c.column);
    }
    EXPECT_EQ(edit.DisplayToBufferPos(DisplayCoord(5, 1)).Char, 2);  // inside the tab
    EXPECT_EQ(edit.DisplayToBufferPos(DisplayCoord(10, 1)).Char, 3); // second cell of the glyph
    const QString wide = QString::fromUtf8("x\u6F22y");
    // A filler goes before the wide glyph, so the string has one character for each cell.
    EXPECT_EQ(edit.ExpandWideGlyphs(wide), QString::fromUtf8("x\uE000\u6F22y"));
    // Goes in as a number of cells and comes back as a number of characters: three cells hold x
    // and the wide glyph, which are two characters.
    int count = 3;
    EXPECT_EQ(edit.ShrinkWideGlyphs(edit.ExpandWideGlyphs(wide), 0, count),
              QString::fromUtf8("x\u6F22"));
    EXPECT_EQ(count, 2);
}

// A tab reaches the next stop counted in cells also after a wide glyph: the text as drawn puts
// every character where the caret stands before it and where a click on it lands, its length is
// the caret's column at the line end, and a window just that wide holds it in one wrapped row.
TEST(SxEditCore, TabsAfterWideGlyphsStopWhereTheCaretDoes)
{
    const QString lines[] = {QString::fromUtf8("\u4e2d\tx"), QString::fromUtf8("a\u4e2d\t\tx"),
                             QString::fromUtf8("\t\u4e2d\u6587\tx"),
                             QString::fromUtf8("\u4e2d\u4e2d\u4e2d\tx\ty")};
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        TSxEditTestHost edit;
        // With stops every 4 cells, the glyph in the first line covers columns 1 and 2, the tab
        // reaches column 5 and x stands there.
        edit.SetTabWidth(4);
        edit.SetText(line);
        const QString drawn = edit.ExpandWideGlyphs(edit.Lines().GetExpandedString(0));
        int column = 0;
        for (int ch = 1; ch <= int(line.size()); ++ch) {
            SCOPED_TRACE(ch);
            const int caret = edit.BufferToDisplayPos(BufferCoord(ch, 1)).Column;
            // Each character has to start further right than the one before. That holds because
            // none of these lines contains a combining mark.
            ASSERT_GT(caret, column);
            column = caret;
            // A tab is blanks in the drawn text, so there is no character to compare. Its width
            // shows in the column of the next one.
            if (line.at(ch - 1) == u'\t')
                continue;
            // A wide glyph's fillers stand before it, in the cells it covers.
            const int cells = int(edit.ExpandWideGlyphs(line.at(ch - 1)).size());
            EXPECT_EQ(drawn.mid(caret - 1, cells).back(), line.at(ch - 1));
            EXPECT_EQ(edit.DisplayToBufferPos(DisplayCoord(caret, 1)).Char, ch);
        }
        const int end = edit.BufferToDisplayPos(BufferCoord(int(line.size()) + 1, 1)).Column;
        EXPECT_EQ(drawn.size(), end - 1);
        EXPECT_EQ(edit.Lines().GetExpandedStringLength(0), end - 1);
        // The width leaves room for exactly end - 1 cells after the gutter and the margin of 2, so
        // a single cell too many in the layout would wrap the line.
        edit.Resize(QSize(edit.GutterWidth() + 2 + TSxEditTestHost::kCellWidth * (end - 1),
                          TSxEditTestHost::kCellHeight * 25));
        ASSERT_EQ(edit.CharsInWindow(), end - 1);
        edit.SetWordWrap(true);
        EXPECT_EQ(edit.DisplayLineCount(), 1);
    }
}

TEST(SxEditCore, MouseSelectsAndRightClickLeavesTheCaret)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("hello world\r\nsecond"));
    // x = 48 is the start of column 3. The drag ends at x = 72, column 6, so columns 3 to 5 are
    // selected.
    edit.MouseDown(mbLeft, ssLeft, 32 + 8 * 2, 5);
    edit.MouseMove(ssLeft, 32 + 8 * 5, 5);
    edit.MouseUp(mbLeft, 0, 32 + 8 * 5, 5);
    EXPECT_EQ(edit.GetSelText(), QStringLiteral("llo"));
    EXPECT_FALSE(edit.Captured);
    // The press is on another line, outside the selection, and must move neither the selection nor
    // the caret.
    edit.MouseDown(mbRight, ssRight, 32 + 8 * 3, 20);
    EXPECT_EQ(edit.GetSelText(), QStringLiteral("llo"));
    EXPECT_EQ(edit.CaretXY(), BufferCoord(6, 1));
    // Below the window the pointer starts the auto-scroll.
    edit.MouseDown(mbLeft, ssLeft, 40, 5);
    // The 25 rows end at y = 400, so the pointer is 20 pixels below them, which sets a scroll step
    // of 2 lines. Releasing the button has to stop the timer.
    edit.MouseMove(ssLeft, 40, 16 * 25 + 20);
    EXPECT_EQ(edit.ScrollDeltaY(), 2);
    EXPECT_TRUE(edit.ScrollTimer().isActive());
    edit.MouseUp(mbLeft, 0, 40, 16 * 25 + 20);
    EXPECT_FALSE(edit.ScrollTimer().isActive());
}

// A Shift+click from a caret past its line end selects from the line end on: typing replaces
// that, and undo puts back exactly what was there.
TEST(SxEditCore, UndoOfAShiftClickSelectionFromPastTheLineEndRestoresTheText)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("ab\r\ncdefgh"));
    edit.SetCaretXY(BufferCoord(5, 1));
    // The later checks mean something only if the caret really stands at column 5, two columns
    // beyond the end of ab.
    ASSERT_EQ(edit.CaretXY(), BufferCoord(5, 1));
    edit.MouseDown(mbLeft, ssLeft | ssShift, 32 + 8 * 1, 20);
    edit.MouseUp(mbLeft, ssShift, 32 + 8 * 1, 20);
    ASSERT_EQ(edit.CaretXY(), BufferCoord(2, 2));
    edit.CommandProcessor(ecChar, u'X', nullptr);
    EXPECT_EQ(edit.Text(), QStringLiteral("abXdefgh"));
    edit.CommandProcessor(ecUndo, QChar(), nullptr);
    // No blanks may remain after ab from the columns the caret had stood beyond the line end.
    EXPECT_EQ(edit.Text(), QStringLiteral("ab\r\ncdefgh"));
}

} // namespace
} // namespace tolvane::test
