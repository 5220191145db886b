/*
 * Drives the editor through its two entrances, key events and CommandProcessor, and reads the
 * result from the text, the caret and the bookmarks. Keys are translated to commands first, and a
 * character arrives separately afterwards, so the tests check which characters get swallowed.
 * Commands then pass the process event and the hooked handlers, which may change or stop them
 * before they act. The remaining tests cover single commands and the refusals of a read-only or
 * unfocused editor.
 */
#include "ui/editor/data/SxEdit.h"

#include "tests/support/QStringPrinter.h"
#include "tests/ui/editor/data/SxEditTestHost.h"
#include "ui/editor/data/SxEditKeyCmds.h"
#include "ui/editor/data/SxEditTextBuffer.h"

#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::TSxEditTestHost;

namespace {

// Line breaks are reduced to a bare \n, so expectations need not spell out the \r\n that Text may
// return.
QString Plain(const TCustomSxEdit &edit)
{
    return edit.Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A key press as the window delivers it: the key down, then its character unless consumed.
void Press(TCustomSxEdit &edit, TKey key, TShiftState shift, QChar ch)
{
    // The character is sent even when the key ran a command. It is the editor that has to drop it,
    // and the tests rely on that.
    edit.KeyDown(key, shift);
    if (!ch.isNull())
        edit.DoKeyPressW(ch);
    edit.KeyUp(key, shift);
}

// Types the digits on the numeric pad with Alt held, then releases Alt, which completes the code.
// Only the characters 0 to 9 give valid keys.
void AltNumpad(TCustomSxEdit &edit, const char *digits)
{
    for (const char *d = digits; *d; ++d) {
        TKey key = TKey(VK_NUMPAD0 + (*d - '0'));
        edit.KeyDown(key, ssAlt);
        // The key is computed again, so the release carries the digit's code whatever KeyDown left
        // in the variable.
        key = TKey(VK_NUMPAD0 + (*d - '0'));
        edit.KeyUp(key, ssAlt);
    }
    TKey alt = VK_MENU;
    edit.KeyUp(alt, 0);
}

} // namespace

TEST(SxEditKeyboard, BoundKeyRunsItsCommandAndSwallowsItsCharacter)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("ab"));
    edit.SetCaretXY(BufferCoord(2, 1));
    // Return splits the line at column 2. If its \r got through as well, a further character or
    // break would show up in the text.
    Press(edit, VK_RETURN, 0, u'\r');
    EXPECT_EQ(Plain(edit), QStringLiteral("a\nb"));
    Press(edit, 'X', ssShift, u'X');
    EXPECT_EQ(Plain(edit), QStringLiteral("a\nXb"));
    // Ctrl+Shift+B matches brackets: no character even when the command does nothing.
    Press(edit, 'B', ssCtrl | ssShift, u'B');
    EXPECT_EQ(Plain(edit), QStringLiteral("a\nXb"));
}

TEST(SxEditKeyboard, AltNumpadTypesCodesFrom256AndDropsTheSystemsCharacter)
{
    TSxEditTestHost edit;
    // 8364 is U+20AC. From 256 on the editor inserts the character itself when Alt goes up, and
    // must then ignore the one the system sends.
    AltNumpad(edit, "8364");
    EXPECT_EQ(Plain(edit), QStringLiteral("\u20ac"));
    edit.DoKeyPressW(u'\u00a4'); // the system's own character for the sequence
    EXPECT_EQ(Plain(edit), QStringLiteral("\u20ac"));
    // 233 is below 256, so the editor inserts nothing and leaves it to the system's character,
    // which this time is accepted.
    AltNumpad(edit, "233");
    EXPECT_EQ(Plain(edit), QStringLiteral("\u20ac"));
    edit.DoKeyPressW(u'\u00e9');
    EXPECT_EQ(Plain(edit), QStringLiteral("\u20ac\u00e9"));
}

TEST(SxEditKeyboard, TwoKeyChordsAndKeysOutsideTheChordRange)
{
    TSxEditTestHost edit;
    TSxEditKeyStroke &chord = edit.Keystrokes().Add();
    chord.SetKey('K');
    chord.SetShift(ssCtrl);
    chord.SetKey2('U');
    chord.SetShift2(ssCtrl);
    chord.SetCommand(ecUpperCase);
    // The first stroke yields no command and is only remembered. The next call completes the chord
    // or drops it.
    EXPECT_EQ(edit.TranslateKeyCode('K', ssCtrl), ecNone);
    EXPECT_EQ(edit.TranslateKeyCode('U', ssCtrl), ecUpperCase);
    // The chord was used up: U alone is not bound.
    EXPECT_EQ(edit.TranslateKeyCode('U', ssCtrl), ecNone);
    // A key below 30 is never a chord start.
    EXPECT_EQ(edit.TranslateKeyCode('K', ssCtrl), ecNone);
    // Escape has code 27. Coming after a pending Ctrl+K it breaks the chord, so the Ctrl+U that
    // follows finds nothing.
    EXPECT_EQ(edit.TranslateKeyCode(VK_ESCAPE, 0), ecNone);
    EXPECT_EQ(edit.TranslateKeyCode('U', ssCtrl), ecNone);
    EXPECT_EQ(edit.TranslateKeyCode(VK_LEFT, 0), ecLeft);
}

TEST(SxEditPipeline, ProcessCommandEventChangesOrCancelsCommands)
{
    TSxEditTestHost edit;
    int processed = 0;
    TSxEditorCommand last = ecNone;
    edit.OnCommandProcessed = [&](TCustomSxEdit &, TSxEditorCommand &command, QChar &, void *) {
        ++processed;
        last = command;
    };
    // The event gets the command and the character by reference: an a is turned into b, and for c
    // the command itself is replaced by ecNone.
    edit.OnProcessCommand = [](TCustomSxEdit &, TSxEditorCommand &command, QChar &ch, void *) {
        if (ch == u'a')
            ch = u'b';
        if (ch == u'c')
            command = ecNone;
    };
    edit.CommandProcessor(ecChar, u'a', nullptr);
    edit.CommandProcessor(ecChar, u'c', nullptr);
    EXPECT_EQ(Plain(edit), QStringLiteral("b"));
    // The cancelled command is still reported as processed, with the replaced value ecNone, so
    // listeners see two calls for one inserted character.
    EXPECT_EQ(processed, 2);
    EXPECT_EQ(last, ecNone);
}

TEST(SxEditPipeline, UserCommandsGoToTheirEventAndHookedHandlersCanCancel)
{
    TSxEditTestHost edit;
    QList<TSxEditorCommand> user;
    edit.OnProcessUserCommand = [&](TCustomSxEdit &, TSxEditorCommand &command, QChar &,
                                    void *) { user.append(command); };
    QList<bool> calls;
    int tag = 0;
    edit.RegisterCommandHandler(
        [&](TCustomSxEdit &, bool after, bool &handled, TSxEditorCommand &, QChar &ch, void *,
            void *data) {
            // The pointer given at registration comes back with each call, and the same pointer is
            // later used to unregister the handler.
            EXPECT_EQ(data, &tag);
            calls.append(after);
            if (ch == u'x')
                handled = true;
        },
        &tag);
    edit.CommandProcessor(ecUserFirst + 4, QChar(), nullptr);
    EXPECT_EQ(user, QList<TSxEditorCommand>{ecUserFirst + 4});
    // One command calls the handler twice, first with after false and then with after true.
    EXPECT_EQ(calls, (QList<bool>{false, true}));
    calls.clear();
    edit.CommandProcessor(ecChar, u'x', nullptr);
    EXPECT_EQ(Plain(edit), QString());
    // Once the first call sets handled, the command does not run and the second call is left out.
    EXPECT_EQ(calls, QList<bool>{false});
    edit.UnregisterCommandHandler(&tag);
    edit.CommandProcessor(ecChar, u'x', nullptr);
    EXPECT_EQ(Plain(edit), QStringLiteral("x"));
}

TEST(SxEditCommands, HomeTogglesBetweenFirstNonBlankAndColumnOneWithEnhancedHome)
{
    TSxEditTestHost edit;
    edit.SetOptions(edit.Options() | EditorOption(eoEnhanceHomeKey));
    // Three blanks, abc and two blanks: the first non-blank is at column 4, the last one ends
    // before column 7, and the line ends before column 9.
    edit.SetText(QStringLiteral("   abc  "));
    edit.SetCaretXY(BufferCoord(6, 1));
    edit.CommandProcessor(ecLineStart, QChar(), nullptr);
    EXPECT_EQ(edit.CaretXY(), BufferCoord(4, 1));
    edit.CommandProcessor(ecLineStart, QChar(), nullptr);
    EXPECT_EQ(edit.CaretXY(), BufferCoord(1, 1));
    // End stops after the last non-blank first, then goes to the line end.
    edit.CommandProcessor(ecLineEnd, QChar(), nullptr);
    EXPECT_EQ(edit.CaretXY(), BufferCoord(7, 1));
    edit.CommandProcessor(ecLineEnd, QChar(), nullptr);
    EXPECT_EQ(edit.CaretXY(), BufferCoord(9, 1));
    // From column 9 the selecting form goes to column 4 first, like plain Home, so the trailing
    // blanks are selected too.
    edit.CommandProcessor(ecSelLineStart, QChar(), nullptr);
    EXPECT_EQ(edit.GetSelText(), QStringLiteral("abc  "));
}

// Home, End and their selecting forms in an empty text with word wrap stay at its start.
TEST(SxEditCommands, HomeAndEndInAnEmptyWrappedTextStayAtItsStart)
{
    TSxEditTestHost edit;
    edit.SetOptions(edit.Options() | EditorOption(eoEnhanceHomeKey));
    edit.SetWordWrap(true);
    // ClearAll leaves no lines at all, not one empty line, so the moves have no line to measure.
    edit.ClearAll();
    for (const int command : {ecLineEnd, ecSelLineEnd, ecLineStart, ecSelLineStart}) {
        edit.CommandProcessor(command, QChar(), nullptr);
        EXPECT_EQ(edit.CaretXY(), BufferCoord(1, 1));
    }
}

TEST(SxEditCommands, SetMarkerTwiceOnOneLineRemovesItElsewhereMovesIt)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("a\nb\nc"));
    edit.SetCaretXY(BufferCoord(1, 2));
    // The number of the bookmark is the offset from ecSetMarker0, here 3.
    edit.CommandProcessor(ecSetMarker0 + 3, QChar(), nullptr);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(edit.GetBookMark(3, x, y));
    EXPECT_EQ(y, 2);
    edit.SetCaretXY(BufferCoord(1, 3));
    edit.CommandProcessor(ecSetMarker0 + 3, QChar(), nullptr);
    ASSERT_TRUE(edit.GetBookMark(3, x, y));
    EXPECT_EQ(y, 3);
    edit.CommandProcessor(ecSetMarker0 + 3, QChar(), nullptr);
    EXPECT_FALSE(edit.GetBookMark(3, x, y));
}

TEST(SxEditCommands, ReadOnlyRefusesTextCommands)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("abc"));
    // Typed while writing is still allowed, so ecUndo in the loop has something it could take
    // back. The x must survive to the end.
    edit.CommandProcessor(ecChar, u'x', nullptr);
    edit.SetReadOnly(true);
    for (const TSxEditorCommand command :
         {ecChar, ecDeleteChar, ecDeleteLastChar, ecLineBreak, ecTab, ecUndo, ecClearAll,
          ecDeleteLine, ecUpperCase}) {
        // Column 2 has a character on either side, so both deleting commands would show if they
        // got through.
        edit.SetCaretXY(BufferCoord(2, 1));
        edit.CommandProcessor(command, u'y', nullptr);
    }
    // Nor does a selection go by the window's Delete and Cut or by clearing it.
    edit.SelectAll();
    // The action reports true although nothing is removed: it counts as handled, and the text
    // stays.
    for (const auto action : {TCustomSxEdit::eaDelete, TCustomSxEdit::eaCut})
        EXPECT_TRUE(edit.ExecuteEditAction(action));
    edit.ClearSelection();
    EXPECT_EQ(Plain(edit), QStringLiteral("xabc"));
    // The typed x is still there, yet undo is not offered while the editor is read-only.
    EXPECT_FALSE(edit.CanUndo());
}

TEST(SxEditCommands, EditActionsActOnlyWhenFocused)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("abc"));
    // Copy is off because nothing is selected yet, while Select All needs only the focus.
    EXPECT_FALSE(edit.EditActionEnabled(TCustomSxEdit::eaCopy));
    EXPECT_TRUE(edit.EditActionEnabled(TCustomSxEdit::eaSelectAll));
    EXPECT_TRUE(edit.ExecuteEditAction(TCustomSxEdit::eaSelectAll));
    EXPECT_TRUE(edit.EditActionEnabled(TCustomSxEdit::eaCut));
    EXPECT_TRUE(edit.ExecuteEditAction(TCustomSxEdit::eaDelete));
    EXPECT_EQ(Plain(edit), QString());
    EXPECT_TRUE(edit.EditActionEnabled(TCustomSxEdit::eaUndo));
    edit.SetFocused(false);
    // There is a deletion to undo, so it is the lost focus alone that stops the action, and the
    // text stays empty.
    EXPECT_FALSE(edit.ExecuteEditAction(TCustomSxEdit::eaUndo));
    EXPECT_FALSE(edit.EditActionEnabled(TCustomSxEdit::eaSelectAll));
    EXPECT_EQ(Plain(edit), QString());
}
