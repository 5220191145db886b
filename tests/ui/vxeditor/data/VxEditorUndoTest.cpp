/*
 * Drives an editor model through commands and direct calls, then checks that undo brings back the
 * text and, in several tests, the caret, selection or modified flag. What counts as one undo step
 * matters as much as the text, so many tests fix the exact number of undos, while others undo
 * until the buffer is empty. Tests that loop over cases share one editor: setting the text clears
 * the undo buffer, but insert mode and block format carry over and are set again where a case
 * depends on them.
 */
#include "VxEditorTestHost.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace tolvane::test {
namespace {

class VxEditorUndoTest : public ::testing::Test
{
protected:
    std::pair<int, int> Caret() const { return {Ed.CaretX(), Ed.CaretY()}; }
    void Undo() { Ed.Command(edcUndo); }

    TVxTestEditor Host;
    // Bound to the editor inside Host, so it has to be declared after it.
    TVxCustomEditorState &Ed = Host.Editor;
};

TEST_F(VxEditorUndoTest, TypedRunUndoesInOneStepOrOneByOne)
{
    for (const bool group : {true, false}) {
        Ed.GroupUndo = group;
        Host.SetText({""});
        Host.Type(QStringLiteral("abc"));
        Undo();
        // With grouping the three letters go at once; without it only the "c" goes, leaving "ab".
        EXPECT_EQ(Host.Lines().first(), group ? QString() : QStringLiteral("ab")) << group;
    }
}

TEST_F(VxEditorUndoTest, CaretMovesAreTheirOwnStep)
{
    Host.SetText({""});
    Host.Type(QStringLiteral("ab"));
    Ed.SetCaret(0, 0);
    Ed.SetCaret(1, 0);
    Host.Type(QStringLiteral("c"));
    EXPECT_EQ(Host.Lines().first(), QStringLiteral("acb"));
    Undo();
    EXPECT_EQ(Host.Lines().first(), QStringLiteral("ab"));
    Undo();
    // Both caret moves come back together, from column 1 straight to 2, where the caret stood
    // after "ab". As two steps they would need another undo before the text changes.
    EXPECT_EQ(Caret(), std::pair(2, 0));
    Undo();
    EXPECT_EQ(Host.Lines().first(), QString());
}

TEST_F(VxEditorUndoTest, BackspacesRestoreTextAndCaret)
{
    Host.SetText({""});
    Host.Type(QStringLiteral("abc"));
    for (int i = 0; i < 3; ++i)
        Ed.Command(edcBackspace);
    EXPECT_EQ(Host.Lines().first(), QString());
    Undo();
    EXPECT_EQ(Host.Lines().first(), QStringLiteral("abc"));
    EXPECT_EQ(Caret(), std::pair(3, 0));
}

TEST_F(VxEditorUndoTest, BackspaceRunTakesInTheUnindentBeforeIt)
{
    Host.SetText({"ab", "    x"});
    Ed.MoveCaret(4, 1);
    // The line above has no indent, so one backspace takes all four spaces, not one. The next one,
    // at column 0, joins the rows, and a single undo then has to reverse both.
    Ed.Command(edcBackspace);
    EXPECT_EQ(Host.Lines()[1], QStringLiteral("x"));
    EXPECT_EQ(Ed.UndoBuffer().Current()->Kind(), TVxUndoKind::BackspaceUnindent);
    Ed.Command(edcBackspace);
    EXPECT_EQ(Host.Lines(), QStringList({"abx"}));
    Undo();
    EXPECT_EQ(Host.Lines(), QStringList({"ab", "    x"}));
    EXPECT_EQ(Caret(), std::pair(4, 1));
}

TEST_F(VxEditorUndoTest, CompoundGroupUndoesInOneStepAndNests)
{
    Host.SetText({"abc"});
    // The message with 0 opens the outer group and with 1 closes it. The inner pair around the
    // typing must not end it early, or the selecting and the caret move would remain as steps of
    // their own.
    Ed.HandleMessage(VX_COMPOUND, 0, 0);
    // The first call fixes the anchor at column 0 and the second stretches the block over "ab",
    // which the typed "x" replaces.
    Ed.ExtendSelection(0, 0);
    Ed.ExtendSelection(2, 0);
    Ed.SetCaret(2, 0);
    Ed.BeginCompound();
    Host.Type(QStringLiteral("x"));
    Ed.EndCompound();
    Ed.HandleMessage(VX_COMPOUND, 1, 0);
    EXPECT_EQ(Host.Lines().first(), QStringLiteral("xc"));
    Undo();
    EXPECT_EQ(Host.Lines().first(), QStringLiteral("abc"));
    EXPECT_FALSE(Ed.Selection().IsSelected);
    EXPECT_EQ(Caret(), std::pair(0, 0));
    EXPECT_FALSE(Ed.CanUndo());
}

TEST_F(VxEditorUndoTest, EnterWithIndentUndoesInOneStep)
{
    Host.SetText({"  ab"});
    Ed.MoveCaret(4, 0);
    // The new row takes over the two leading spaces, so the undo has to remove the indent along
    // with the line break.
    Ed.Command(edcNewLine);
    EXPECT_EQ(Host.Lines(), QStringList({"  ab", "  "}));
    Undo();
    EXPECT_EQ(Host.Lines(), QStringList({"  ab"}));
    EXPECT_EQ(Caret(), std::pair(4, 0));
}

TEST_F(VxEditorUndoTest, UndoReturnsToUnmodifiedWithoutAChangeEvent)
{
    Host.SetText({"abc"});
    Ed.SetModified(false);
    Ed.MoveCaret(3, 0);
    Host.Type(QStringLiteral("de"));
    EXPECT_TRUE(Ed.Modified());
    int changes = 0;
    // Hooked up only after the typing, so the count covers the undo alone.
    Ed.OnChange = [&changes] { ++changes; };
    Undo();
    EXPECT_EQ(Host.Lines().first(), QStringLiteral("abc"));
    EXPECT_FALSE(Ed.Modified());
    EXPECT_EQ(changes, 0);
}

TEST_F(VxEditorUndoTest, CanRedoFreesTheUndoneRecords)
{
    Host.SetText({""});
    Host.Type(QStringLiteral("ab"));
    Ed.SetCaret(0, 0);
    Ed.SetCaret(2, 0);
    Host.Type(QStringLiteral("c"));
    // Undoing keeps the record in the buffer, and it is the CanRedo query that drops it. The count
    // therefore has to be compared before that call as well as after it.
    const int before = Ed.UndoBuffer().Count();
    Undo();
    EXPECT_EQ(Ed.UndoBuffer().Count(), before);
    EXPECT_FALSE(Ed.CanRedo());
    EXPECT_LT(Ed.UndoBuffer().Count(), before);
    // This step only takes back the caret moves, so "ab" is still there; the next undo removes it.
    Undo();
    EXPECT_EQ(Host.Lines(), QStringList({"ab"}));
    Undo();
    EXPECT_EQ(Host.Lines(), QStringList({""}));
}

TEST_F(VxEditorUndoTest, TextEditsUndoToTheTextBefore)
{
    struct Case
    {
        const char *name;
        QStringList before;
        int x, y;
        std::function<void(TVxCustomEditorState &)> edit;
    };
    const Case cases[] = {
        {"delete", {"abc"}, 1, 0, [](auto &e) { e.Command(edcDelete); }},
        {"join", {"ab", "cd"}, 2, 0, [](auto &e) { e.Command(edcDelete); }},
        {"backspace join", {"ab", "cd"}, 0, 1, [](auto &e) { e.Command(edcBackspace); }},
        {"tab", {"ab"}, 0, 0, [](auto &e) { e.Command(edcTab); }},
        {"overwrite",
         {"abc"},
         1,
         0,
         [](auto &e) {
             // From column 1, "x" and "y" replace "b" and "c" while "z" goes past the end, giving
             // "axyz". One undo must restore the replaced letters and also drop the added one.
             e.SetInsertMode(false);
             e.Command(u'x');
             e.Command(u'y');
             e.Command(u'z');
         }},
        {"delete selection",
         {"abc", "def"},
         1,
         0,
         [](auto &e) {
             e.SelectRange(1, 0, 2, 1);
             e.Command(edcDeleteSelection);
         }},
        {"delete column",
         {"abc", "def"},
         1,
         0,
         [](auto &e) {
             e.SetSelBlockFormat(TVxSelBlockFormat::bfColumn);
             e.SelectRange(1, 0, 1, 1);
             e.Command(edcDeleteSelection);
         }},
        {"insert text", {"abc"}, 1, 0, [](auto &e) { e.InsertText(QStringLiteral("x\r\ny")); }},
        {"indent columns", {"abc", "def"}, 0, 0, [](auto &e) { e.IndentColumns(1, 0, 1); }},
        {"unindent columns", {"a  b", "c d"}, 0, 0, [](auto &e) { e.UnIndentColumns(1, 0, 1); }},
    };
    for (const Case &c : cases) {
        Host.SetText(c.before);
        // The overwrite and column cases change these modes on the shared editor, so each case
        // starts by putting them back.
        Ed.SetInsertMode(true);
        Ed.SetSelBlockFormat(TVxSelBlockFormat::bfNonInclusive);
        Ed.MoveCaret(c.x, c.y);
        c.edit(Ed);
        // An edit that did nothing would pass the undo check below without proving anything.
        EXPECT_NE(Host.Lines(), c.before) << c.name;
        Undo();
        EXPECT_EQ(Host.Lines(), c.before) << c.name;
    }
}

TEST_F(VxEditorUndoTest, RedoOfARecordIsNotImplemented)
{
    Host.SetText({""});
    Host.Type(QStringLiteral("a"));
    try {
        Ed.UndoBuffer().Current()->Redo();
        // Reached only if Redo returns normally; it records the failure and leaves the test.
        FAIL();
    } catch (const EVxEditorError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Redo not yet implemented"));
    }
}

TEST_F(VxEditorUndoTest, EnterInOverwriteModeOnTheLastLineUndoesOnlyTheNewLine)
{
    // The last row has 8 characters, so these columns are its start, its inside, its end and a
    // place beyond it. In each case Enter leaves the row whole and adds an empty one below.
    for (const int column : {0, 3, 8, 12}) {
        SCOPED_TRACE(column);
        Host.SetText({"select *", "  from t"});
        Ed.SetInsertMode(false);
        Ed.MoveCaret(column, 1);
        Host.Type(QStringLiteral("\r"));
        EXPECT_EQ(Host.Lines(), QStringList({"select *", "  from t", ""}));
        // The caret's move down is a step of its own.
        Undo();
        Undo();
        EXPECT_EQ(Host.Lines(), QStringList({"select *", "  from t"}));
        EXPECT_FALSE(Ed.UndoBuffer().CanUndo());
        Ed.SetInsertMode(true);
    }
}

TEST_F(VxEditorUndoTest, CaseChangeOfAColumnBlockKeepsTheBlockForADeleteAndItsUndo)
{
    // Column blocks over rows of different lengths, made forwards and backwards.
    const struct
    {
        // Both corner columns belong to the block: 3 to 3 takes one character, turning "select"
        // into "selct". Rows too short to reach the block stay as they are, like "  b". In the
        // last block the blank before the deleted "t" is gone from the expected text too.
        int AnchorX, AnchorY, CaretX, CaretY;
        QString Deleted; // the text after the case change and the delete
    } blocks[] = {
        {3, 0, 3, 2, "selct a,|  b|  fom tab t"},
        {4, 0, 5, 2, "sele a,|  b|  fr tab t"},
        {5, 1, 5, 2, "select a,|  b|  fro tab t"},
        {7, 2, 5, 0, "selec,|  b|  froab t"},
        {11, 1, 11, 2, "select a,|  b|  from tab"},
    };
    const TEditCommand caseCommands[] = {edcUpperCase, edcLowerCase, edcInvertCase};
    for (const auto &b : blocks) {
        for (const TEditCommand command : caseCommands) {
            SCOPED_TRACE(testing::Message() << b.AnchorX << "," << b.AnchorY << " to "
                                            << b.CaretX << "," << b.CaretY << " command "
                                            << command);
            Host.SetText({"select a,", "  b", "  from tab t"});
            Ed.SetSelBlockFormat(TVxSelBlockFormat::bfColumn);
            Ed.MoveCaret(b.AnchorX, b.AnchorY);
            // Extending at the caret's own place sets the anchor; the second pair of calls then
            // moves the opposite corner. With 7,2 to 5,0 the block is made upwards and to the
            // left.
            Ed.ExtendSelection(b.AnchorX, b.AnchorY);
            Ed.MoveCaret(b.CaretX, b.CaretY);
            Ed.ExtendSelection(b.CaretX, b.CaretY);
            const QString selected = Ed.GetSelText();
            Ed.Command(command);
            // Compared without regard to case, since the command changes the letters but must
            // leave the same cells selected.
            EXPECT_EQ(Ed.GetSelText().toLower(), selected.toLower());
            Ed.Command(edcDelete);
            EXPECT_EQ(Host.Lines().join(u'|'), b.Deleted);
            // The limit of 20 keeps a buffer that never empties from hanging the test; the text
            // check after the loop still decides.
            for (int i = 0; i < 20 && Ed.UndoBuffer().CanUndo(); ++i)
                Undo();
            EXPECT_EQ(Host.Lines().join(u'|'), QStringLiteral("select a,|  b|  from tab t"));
        }
    }
}

// Each edit left the keyboard anchor behind: the next selecting move in the column format
// started from the old anchor instead of the caret, and where that anchor's row was gone, the
// block spanned a row the text no longer had and deleting it took text away that its undo
// record did not hold.
TEST_F(VxEditorUndoTest, SelectingAfterAnEditStartsFromTheCaret)
{
    struct Case
    {
        const char *name;
        QStringList before;
        int x, y;
        std::function<void()> edit;
        QStringList edited;
    };
    const Case cases[] = {
        // the selected line break and its neighbours typed over
        {"typing over a selection", {"ab", "cd", "ef"}, 1, 0,
         [this] {
             Ed.Command(edcSelectDown);
             Host.Type(QStringLiteral("x"));
         },
         {"axd", "ef"}},
        // an anchor set at column 0 of the last line without selecting, then the line joined
        // to the one above
        {"backspace join", {"ab", "cd"}, 0, 1,
         [this] {
             Ed.Command(edcSelectLineStart);
             Ed.Command(edcBackspace);
         },
         {"abcd"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Host.SetText(c.before);
        // The previous pass ended in the column format, which would change what the selecting edit
        // covers.
        Ed.SetSelBlockFormat(TVxSelBlockFormat::bfNonInclusive);
        Ed.MoveCaret(c.x, c.y);
        c.edit();
        ASSERT_EQ(Host.Lines(), c.edited);
        Ed.SetSelBlockFormat(TVxSelBlockFormat::bfColumn);
        Ed.Command(edcSelectLeft);
        // One step left of the caret spans two columns, as both ends count. After "axd" the caret
        // goes from 2 to 1, so the block holds "xd"; an old anchor would give another text.
        EXPECT_EQ(Ed.GetSelText(), Host.Lines()[0].mid(Ed.CaretX(), 2));
        Ed.Command(edcDeleteSelection);
        for (int i = 0; i < 20 && Ed.UndoBuffer().CanUndo(); ++i)
            Undo();
        EXPECT_EQ(Host.Lines(), c.before);
    }
}

TEST_F(VxEditorUndoTest, InputOverASelectionThatOutlastsItsRowsUndoes)
{
    struct Case
    {
        const char *name;
        int begY, endY; // the selected rows, before the first line goes from under them
        QStringList edited;
    };
    const Case cases[] = {
        // the rows left are deleted: the record must hold them
        {"typing over rows partly gone", 0, 2, {"x"}},
        // nothing is left to delete: the paste goes to the caret, not past the text
        {"pasting over rows all gone", 2, 2, {"xcd", "ef"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Host.SetText({"ab", "cd", "ef"});
        // The selected rows do not shift when the first line is deleted. Of rows 0 to 2 only 0 and
        // 1 still exist, while row 2 alone now lies below the last row.
        Ed.SelectRange(0, c.begY, 1, c.endY);
        Ed.MoveCaret(0, 0);
        Ed.Command(edcDeleteLine);
        ASSERT_EQ(Host.Lines(), QStringList({"cd", "ef"}));
        if (c.begY == 0) {
            Host.Type(QStringLiteral("x"));
        } else {
            // Filled directly rather than by a copy command, which would need a selection of its
            // own.
            Host.Clipboard.Text_ = QStringLiteral("x");
            Host.Clipboard.Format = uint8_t(TVxSelBlockFormat::bfNonInclusive);
            Ed.Command(edcPaste);
        }
        EXPECT_EQ(Host.Lines(), c.edited);
        for (int i = 0; i < 20 && Ed.UndoBuffer().CanUndo(); ++i)
            Undo();
        EXPECT_EQ(Host.Lines(), QStringList({"ab", "cd", "ef"}));
    }
}

TEST_F(VxEditorUndoTest, OverwritesAtTheSamePlaceAreNotOneText)
{
    Host.SetText({""});
    Ed.SetInsertMode(false);
    Host.Type(QStringLiteral("a"));
    // A line paste and its undo put the caret back to column 0: the next overwrite record
    // follows the first one in the buffer but writes at the same column.
    Host.Clipboard.Text_ = QStringLiteral("p");
    Host.Clipboard.Format = uint8_t(TVxSelBlockFormat::bfLine);
    Ed.Command(edcPaste);
    Undo();
    Host.Type(QStringLiteral("b"));
    ASSERT_EQ(Host.Lines(), QStringList({"b"}));
    // One undo takes back both overwrites, newest first: "b" gives way to "a", then "a" to the
    // empty line. Both wrote column 0, so treating them as a two-letter run would restore the
    // wrong text.
    Undo();
    EXPECT_EQ(Host.Lines(), QStringList({""}));
}

} // namespace
} // namespace tolvane::test
