// The editor's commands: executing each command number, the pipeline through which events and
// hooked handlers see and change a command, keys and typed characters turned into commands, the
// clipboard with the editor's private block, and undo and redo replaying the recorded changes.
#include "ui/editor/data/SxEdit.h"

#include "platform/UScopeGuard.h"
#include "platform/UTextFiles.h"
#include "ui/editor/data/SxEditClipboard.h"
#include "ui/editor/data/SxEditKeyCmds.h"
#include "ui/editor/data/SxEditMiscClasses.h"
#include "ui/editor/data/SxEditMiscProcs.h"
#include "ui/editor/data/SxEditScopes.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxEditUndoList.h"

#include <algorithm>

namespace tolvane {

namespace {

// The clipboard format of the editor's private block: the selection mode of a copy.
const QString SxCfBlockType = QStringLiteral("Highlight Editor Block Type");

constexpr TKey VK_NUMPAD9 = VK_NUMPAD0 + 9;

// A plain range test: it holds as long as the selecting commands lie together between these two
// numbers, with no other command among them.
bool IsSelectingCommand(TSxEditorCommand command)
{
    return command >= ecSelLeft && command <= ecSelGotoXY;
}

// The begin marker of an end marker and the other way round; urNothing for other reasons.
TSxUndoReason MatchingMarker(TSxUndoReason reason)
{
    // The pairs are listed in both directions because undo meets a group's end marker first and
    // redo meets its begin marker first, and both look up the marker to stop at here.
    switch (reason) {
    case urAutoCompleteBegin:
        return urAutoCompleteEnd;
    case urAutoCompleteEnd:
        return urAutoCompleteBegin;
    case urPasteBegin:
        return urPasteEnd;
    case urPasteEnd:
        return urPasteBegin;
    case urSpecial1Begin:
        return urSpecial1End;
    case urSpecial1End:
        return urSpecial1Begin;
    case urSpecial2Begin:
        return urSpecial2End;
    case urSpecial2End:
        return urSpecial2Begin;
    default:
        return urNothing;
    }
}

// Undo takes the newest item first, so a marked group opens with its end marker there; Undo uses
// this test to know that a begin marker is still to be replayed.
bool IsEndMarker(TSxUndoReason reason)
{
    return reason == urAutoCompleteEnd || reason == urPasteEnd || reason == urSpecial1End ||
           reason == urSpecial2End;
}

// The counterpart for Redo: undoing a group pushes its begin marker last, so that marker is the
// first one a redo meets.
bool IsBeginMarker(TSxUndoReason reason)
{
    return reason == urAutoCompleteBegin || reason == urPasteBegin ||
           reason == urSpecial1Begin || reason == urSpecial2Begin;
}

// Moves a group break from one list to the other, keeping its change number.
void MoveGroupBreak(TSxEditUndoList &from, TSxEditUndoList &to)
{
    to.PushItem(from.PopItem());
}

// Whether replaying goes on with the next item after the one just replayed: a marked group runs
// to its other marker, a block to its last item, and with grouping like changes run together.
// A block that grouping reaches is replayed whole too: stopping inside it would leave a text
// that no step ever made.
bool ContinueReplay(TSxUndoReason opening, const TSxEditUndoItem &previous,
                    const TSxEditUndoItem &next, bool groupUndo)
{
    // The rules are tried in order, and an opening marker overrides the others. With urPasteEnd as
    // the opening, replay goes on until the next item is urPasteBegin; that item is left for the
    // caller, which replays it after its loop.
    if (MatchingMarker(opening) != urNothing)
        return next.Reason != MatchingMarker(opening);
    // Items written inside one undo block share a change number, so unlike reasons still belong to
    // one step.
    if (next.ChangeNumber == previous.ChangeNumber)
        return true;
    // With grouping, two urInsert items numbered 7 and 8 are undone together. Indents and
    // unindents are left out, so two of them with different numbers stay two steps.
    return groupUndo && next.Reason == previous.Reason && previous.Reason != urIndent &&
           previous.Reason != urUnindent;
}

QStringList SplitRows(const QString &text)
{
    // The pair is replaced before the lone carriage return, otherwise one Windows line break would
    // count as two and add an empty row. An empty text still gives one empty row, which RedoItem
    // relies on when it reads the last row.
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return normal.split(u'\n');
}

} // namespace

// ---- Executing commands ---------------------------------------------------------------------

void TCustomSxEdit::ExecuteCommand(TSxEditorCommand command, QChar aChar, void *data)
{
    // The lock lasts until this method returns, so it also covers the commands passed on to
    // ExecuteOtherCommand.
    TPaintLock lock(*this);
    const bool select = IsSelectingCommand(command);
    // Each selecting command is numbered 100 above its plain one, so one case below serves both
    // and select tells whether the move extends the selection. A new pair must keep that distance.
    const TSxEditorCommand plain = select ? TSxEditorCommand(command - 100) : command;
    switch (plain) {
    case ecLeft:
        MoveCaretHorz(-1, select);
        return;
    case ecRight:
        MoveCaretHorz(1, select);
        return;
    case ecUp:
    case ecDown:
        MoveCaretVert(plain == ecUp ? -1 : 1, select);
        Update();
        return;
    case ecWordLeft:
        MoveCaretAndSelection(CaretXY(), PrevWordPos(), select);
        return;
    case ecWordRight:
        MoveCaretAndSelection(CaretXY(), NextWordPos(), select);
        return;
    case ecLineStart:
        DoHomeKey(select);
        return;
    case ecLineEnd:
        DoEndKey(select);
        return;
    case ecPageUp:
    case ecPageDown:
        // The command goes on unreduced, since DoPageMove works out the direction and the
        // selecting from the number itself.
        DoPageMove(command);
        return;
    case ecPageLeft:
    case ecPageRight:
        MoveCaretHorz(plain == ecPageLeft ? -FCharsInWindow : FCharsInWindow, select);
        return;
    case ecPageTop:
    case ecPageBottom: {
        // Rows are display rows: with top row 11 and 20 rows in the window the bottom is row 30.
        // The caret keeps its display column and is turned back into a buffer position, which
        // matters with word wrap.
        const int row = plain == ecPageTop ? FTopLine : FTopLine + FLinesInWindow - 1;
        MoveCaretAndSelection(CaretXY(), DisplayToBufferPos(DisplayCoord(DisplayX(), row)),
                              select);
        Update();
        return;
    }
    case ecEditorTop:
    case ecEditorBottom: {
        TBufferCoord target{1, 1};
        if (plain == ecEditorBottom && FLines->Count() > 0)
            target = BufferCoord(int(FLines->Get(FLines->Count() - 1).size()) + 1,
                                 FLines->Count());
        MoveCaretAndSelection(CaretXY(), target, select);
        Update();
        return;
    }
    case ecGotoXY:
        // The data must point to a TBufferCoord; without it the command does nothing.
        if (data) {
            MoveCaretAndSelection(CaretXY(), *static_cast<const TBufferCoord *>(data), select);
            Update();
        }
        return;
    default:
        break;
    }
    // The original number is passed, not the reduced one, because the cases there are matched
    // against unreduced commands.
    ExecuteOtherCommand(command, aChar, data);
}

// The commands that neither move the caret nor select.
void TCustomSxEdit::ExecuteOtherCommand(TSxEditorCommand command, QChar aChar, void *data)
{
    // Tested here for the cases that name it; Undo and Redo make the same test themselves.
    const bool writable = !ReadOnly();
    // The ten marker commands follow one another, so the distance from the first is the bookmark
    // number: ecGotoMarker0 + 3 goes to bookmark 3. With the bookmark keys disabled the command
    // still ends here.
    if (command >= ecGotoMarker0 && command <= ecGotoMarker0 + 9) {
        if (FBookMarkOptions->EnableKeys())
            GotoBookMark(command - ecGotoMarker0);
        return;
    }
    if (command >= ecSetMarker0 && command <= ecSetMarker0 + 9) {
        if (FBookMarkOptions->EnableKeys())
            DoToggleBookmark(command - ecSetMarker0, data);
        return;
    }
    switch (command) {
    case ecSelWord:
        SetWordBlock(CaretXY());
        break;
    case ecSelectAll:
        SelectAll();
        break;
    case ecCopy:
        CopyToClipboard();
        break;
    case ecScrollUp:
    case ecScrollDown:
        DoScrollCommand(command == ecScrollUp);
        break;
    case ecScrollLeft:
    case ecScrollRight:
        SetLeftChar(FLeftChar + (command == ecScrollLeft ? -1 : 1));
        Update();
        break;
    case ecInsertMode:
        SetInsertMode(true);
        break;
    case ecOverwriteMode:
        SetInsertMode(false);
        break;
    case ecToggleMode:
        SetInsertMode(!FInsertMode);
        break;
    case ecNormalSelect:
        SetSelectionMode(smNormal);
        break;
    case ecColumnSelect:
        SetSelectionMode(smColumn);
        break;
    case ecLineSelect:
        SetSelectionMode(smLine);
        break;
    case ecMatchBracket:
        FindMatchingBracket();
        break;
    case ecContextHelp:
        if (OnContextHelp)
            OnContextHelp(*this, GetWordAtRowCol(CaretXY()));
        break;
    case ecDeleteLastChar:
        DoDeleteLastChar();
        break;
    case ecDeleteChar:
        DoDeleteChar();
        break;
    case ecDeleteWord:
    case ecDeleteEOL:
        DoDeleteWordOrEol(command == ecDeleteWord);
        break;
    case ecDeleteLastWord:
    case ecDeleteBOL:
        DoDeleteLastWordOrBol(command == ecDeleteLastWord);
        break;
    case ecDeleteLine:
        DoDeleteLine();
        break;
    case ecClearAll:
        if (writable)
            ClearAll();
        break;
    case ecLineBreak:
    case ecInsertLine:
        DoLineBreak(command == ecLineBreak);
        break;
    case ecChar:
        DoTypeChar(aChar);
        break;
    case ecImeStr:
        // The data must be UTF-16 text ending in a zero unit, because fromUtf16 is given no length
        // and reads up to that zero.
        if (data)
            DoImeStr(QString::fromUtf16(static_cast<const char16_t *>(data)));
        break;
    case ecUndo:
        Undo();
        break;
    case ecRedo:
        Redo();
        break;
    case ecCut:
        if (writable && SelAvail())
            CutToClipboard();
        break;
    case ecPaste:
        if (writable)
            PasteFromClipboard();
        break;
    case ecBlockIndent:
        if (writable)
            DoBlockIndent();
        break;
    case ecBlockUnindent:
        if (writable)
            DoBlockUnindent();
        break;
    case ecTab:
        DoTabKey();
        break;
    case ecShiftTab:
        DoShiftTabKey();
        break;
    case ecUpperCase:
    case ecLowerCase:
    case ecToggleCase:
    case ecTitleCase:
    case ecUpperCaseBlock:
    case ecLowerCaseBlock:
    case ecToggleCaseBlock:
        DoCaseChange(command);
        break;
    default:
        break;
    }
}

// Works out the target as a buffer column first and, with word wrap, moves it onto the caret's own
// display row afterwards.
void TCustomSxEdit::DoHomeKey(bool selection)
{
    const QString line = CaretLineText();
    int x = 1;
    // An empty text has no wrapped row: Home goes to its start as without word wrap.
    const bool wrapped = WordWrap() && FLines->Count() > 0;
    const int firstRow = LineToRow(FCaretY);
    // The enhanced key looks for the first nonblank character, which makes sense on the first
    // display row of a line; on a continuation row x stays 1.
    if (HasOption(eoEnhanceHomeKey) && (!wrapped || DisplayY() == firstRow)) {
        const int limit = wrapped ? FWordWrapPlugin->GetRowLength(firstRow) : int(line.size());
        x = 1;
        // Both limits are needed: the row length keeps the search inside the first wrapped row,
        // and the line size keeps at() within the string. On a row of blanks x ends one past them.
        while (x <= std::min<int>(limit, int(line.size())) &&
               (line.at(x - 1) == u' ' || line.at(x - 1) == u'\t'))
            ++x;
        // Home toggles between the text and column 1. With four leading blanks x is 5: a caret at
        // 9 goes to 5, a caret at 5 or inside the blanks goes to 1, and a caret at 1 goes to 5.
        if (x >= FCaretX && FCaretX != 1)
            x = 1;
    }
    TBufferCoord target{x, FCaretY};
    // Just the display column of the target is kept and applied to the caret's row, so on a
    // continuation row Home goes to the start of that row and not to the start of the whole line.
    if (wrapped) {
        const int column = BufferToDisplayPos(target).Column;
        target = DisplayToBufferPos(DisplayCoord(column, DisplayY()));
    }
    MoveCaretAndSelection(CaretXY(), target, selection);
}

// Without word wrap the target is a buffer column; with it the target is a column of the caret's
// display row, and the enhanced key applies on the last row of a line.
void TCustomSxEdit::DoEndKey(bool selection)
{
    const QString line = CaretLineText();
    const int row = DisplayY();
    // An empty text has no wrapped row to end: End stays at its start.
    const bool wrapped = WordWrap() && FLines->Count() > 0;
    int lastRow = row;
    if (wrapped) {
        // The last row of a line is the one before the next line's first row; the last line has no
        // next one, so the total row count serves. Empty rows at the end are then skipped, but not
        // past the caret's own row.
        lastRow = FCaretY < FLines->Count() ? LineToRow(FCaretY + 1) - 1 : DisplayLineCount();
        while (lastRow > row && FWordWrapPlugin->GetRowLength(lastRow) == 0)
            --lastRow;
    }
    const bool enhanced = HasOption(eoEnhanceEndKey) && row == lastRow;
    int end = int(line.size());
    if (enhanced) {
        end = int(line.size());
        // Trailing blanks are skipped first. For "foo" with two blanks after it, end is 3 and the
        // caret goes to column 4; pressed again at column 4, the test below sets end to 5 and the
        // caret goes to column 6.
        while (end > 0 && (line.at(end - 1) == u' ' || line.at(end - 1) == u'\t'))
            --end;
        // If the blanks reach back over the wrap, the trimmed end would lie on an earlier row;
        // this holds it at the start of the caret's row.
        if (wrapped)
            end = std::max(end, DisplayToBufferPos(DisplayCoord(1, row)).Char - 1);
        if (FCaretX == end + 1)
            end = int(line.size());
    }
    if (!wrapped) {
        MoveCaretAndSelection(CaretXY(), BufferCoord(end + 1, FCaretY), selection);
        return;
    }
    int column = enhanced ? BufferToDisplayPos(BufferCoord(end + 1, FCaretY)).Column
                          : FWordWrapPlugin->GetRowLength(row) + 1;
    // Keeps the caret at most one column beyond the window's width, even when blanks make the row
    // longer.
    column = std::min(column, FCharsInWindow + 1);
    MoveCaretAndSelection(CaretXY(), DisplayToBufferPos(DisplayCoord(column, row)), selection);
    // The end of a wrapped row and the start of the next can be the same buffer position, so the
    // move above may not say which row is meant. Setting the display position afterwards keeps the
    // caret on this row.
    SetInternalDisplayXY(DisplayCoord(column, row));
}

void TCustomSxEdit::DoPageMove(int command)
{
    // A window of 20 rows gives 10 with half paging and then 9 with one row less. View and caret
    // are moved by the same count, so the caret tends to keep its place in the window.
    int rows = FLinesInWindow;
    if (HasOption(eoHalfPageScroll))
        rows >>= 1;
    if (HasOption(eoScrollByOneLess))
        --rows;
    // The number arrives unreduced, so the plain and the selecting form of paging up are both
    // compared.
    if (command == ecPageUp || command == ecSelPageUp)
        rows = -rows;
    SetTopLine(FTopLine + rows);
    MoveCaretVert(rows, IsSelectingCommand(TSxEditorCommand(command)));
    Update();
}

void TCustomSxEdit::DoScrollCommand(bool up)
{
    const int row = DisplayY();
    // With the caret outside the window the command brings it back into view and does no scrolling
    // of its own.
    if (row < FTopLine || row > FTopLine + FLinesInWindow - 1) {
        EnsureCursorPosVisible();
        return;
    }
    if (up) {
        // The bottom row is worked out after the scroll, from the top line that SetTopLine really
        // left. With ten rows, top 5 and the caret on row 14, scrolling up gives top 4 and bottom
        // 13, so the caret moves by -1.
        SetTopLine(FTopLine - 1);
        const int bottom = FTopLine + FLinesInWindow - 1;
        if (row > bottom)
            MoveCaretVert(bottom - row, false);
    } else {
        // The other direction checks the top edge: a caret on the old top row is pushed down with
        // the view, without selecting.
        SetTopLine(FTopLine + 1);
        if (row < FTopLine)
            MoveCaretVert(FTopLine - row, false);
    }
    EnsureCursorPosVisible();
    Update();
}

void TCustomSxEdit::DoToggleBookmark(int number, void *data)
{
    // The data may carry a position to use in place of the caret's.
    const TBufferCoord at = data ? *static_cast<const TBufferCoord *>(data) : CaretXY();
    int x = 0;
    int y = 0;
    if (GetBookMark(number, x, y)) {
        ClearBookMark(number);
        if (y != at.Line)
            SetBookMark(number, at.Char, at.Line);
    } else {
        SetBookMark(number, at.Char, at.Line);
    }
}

// ---- The command pipeline -------------------------------------------------------------------

void TCustomSxEdit::CommandProcessor(TSxEditorCommand command, QChar aChar, void *data)
{
    // The event may replace the command or set it to ecNone, as it receives it by reference; the
    // stages below work with whatever it leaves. The final event is raised even for ecNone.
    DoOnProcessCommand(command, aChar, data);
    if (command != ecNone) {
        // First round of the hooks, before execution. A handler that reports the command as
        // handled turns it into ecNone, which skips both the execution and the second round.
        NotifyHookedCommandHandlers(false, command, aChar, data);
        // Commands from ecUserFirst on have no action of their own here; the events and hooks give
        // them one.
        if (command != ecNone && command < ecUserFirst)
            ExecuteCommand(command, aChar, data);
        if (command != ecNone)
            NotifyHookedCommandHandlers(true, command, aChar, data);
    }
    DoOnCommandProcessed(command, aChar, data);
}

void TCustomSxEdit::DoOnProcessCommand(TSxEditorCommand &command, QChar &aChar, void *data)
{
    // The event is chosen once, from the number as it came in. If OnProcessCommand turns the
    // command into a user command, OnProcessUserCommand is not called for it as well.
    const TProcessCommandEvent &event =
        command < ecUserFirst ? OnProcessCommand : OnProcessUserCommand;
    if (event)
        event(*this, command, aChar, data);
}

void TCustomSxEdit::DoOnCommandProcessed(TSxEditorCommand command, QChar aChar, void *data)
{
    if (OnCommandProcessed)
        OnCommandProcessed(*this, command, aChar, data);
}

void TCustomSxEdit::NotifyHookedCommandHandlers(bool afterProcessing, TSxEditorCommand &command,
                                                QChar &aChar, void *data)
{
    bool handled = false;
    // A copy, so that a handler may unregister itself.
    const auto handlers = FHookedCommandHandlers;
    // The loop does not stop at the first handler that sets handled: the later ones are called too
    // and see the flag. Working on the copy also means that a handler removed during the round is
    // still called in it.
    for (const auto &[handler, handlerData] : handlers)
        handler(*this, afterProcessing, handled, command, aChar, data, handlerData);
    if (handled)
        command = ecNone;
}

void TCustomSxEdit::RegisterCommandHandler(const THookedCommandEvent &handler, void *handlerData)
{
    // An empty handler is not stored, because the notification loop calls its entries without
    // testing them.
    if (handler)
        FHookedCommandHandlers.emplace_back(handler, handlerData);
}

void TCustomSxEdit::UnregisterCommandHandler(void *handlerData)
{
    // The data pointer is the key, so handlers registered with the same pointer are removed
    // together.
    std::erase_if(FHookedCommandHandlers,
                  [handlerData](const auto &entry) { return entry.second == handlerData; });
}

// ---- Keyboard -------------------------------------------------------------------------------

void TCustomSxEdit::KeyDown(TKey &key, TShiftState shift)
{
    // The keyboard handlers come first and receive the key by reference, so the translation below
    // works on what they leave of it.
    FKbdHandler->RunKeyDown(this, key, shift);
    const TSxEditorCommand command = TranslateKeyCode(key, shift);
    if (command != ecNone) {
        // A zero key tells the caller that it was used. The flag makes KeyPressW drop the one
        // character that follows the same key press, which would otherwise be typed in addition to
        // the command.
        key = 0;
        SetStateFlag(sfIgnoreNextChar, true);
        CommandProcessor(command, QChar(0), nullptr);
    } else {
        // A key without a command clears a flag left from an earlier key whose character did not
        // come, so that this key's own character is typed.
        SetStateFlag(sfIgnoreNextChar, false);
    }
}

void TCustomSxEdit::KeyUp(TKey &key, TShiftState shift)
{
    // Digits are gathered as their keys go up while Alt is held, and the number is complete when
    // Alt itself goes up.
    if ((shift & ssAlt) && key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        FAltNumpadDigits += QChar(u'0' + (key - VK_NUMPAD0));
    if (key == VK_MENU) {
        bool ok = false;
        const int code = FAltNumpadDigits.toInt(&ok);
        FAltNumpadDigits.clear();
        // Releasing 9, 6 and 0 gives code 960, which is typed here as one UTF-16 unit. Codes below
        // 256 are not typed here, larger ones than 65535 do not fit one unit, and an empty digit
        // string fails the conversion.
        if (ok && code >= 256 && code <= 65535) {
            FAltNumpadChar = QChar(char16_t(code));
            DoKeyPressW(FAltNumpadChar);
            // Set after the call above and not before it: DoKeyPressW swallows a character while
            // this flag is set and would drop the very one being typed.
            FAltNumpadCharDone = true;
        }
    }
    FKbdHandler->RunKeyUp(this, key, shift);
}

void TCustomSxEdit::AltNumpadNextChar(QChar next)
{
    // A different character cannot be the system's copy of the one typed in KeyUp, so the flag is
    // dropped and it will be typed. An equal one leaves the flag set and is swallowed by
    // DoKeyPressW. This has to run before DoKeyPressW sees that character.
    if (next != FAltNumpadChar)
        FAltNumpadCharDone = false;
}

void TCustomSxEdit::DoKeyPressW(QChar key)
{
    // A character while Alt+numpad digits are held is the sequence's own, composed by the
    // system: the digits must not type it once more when Alt goes up.
    FAltNumpadDigits.clear();
    if (FAltNumpadCharDone) {
        // The system's own character for the Alt sequence typed above.
        FAltNumpadCharDone = false;
        return;
    }
    if (OnKeyPress)
        OnKeyPress(*this, key);
    // Tested after the event, so a key that is zero by then goes no further.
    if (key.unicode() != 0)
        KeyPressW(key);
}

void TCustomSxEdit::KeyPressW(QChar &key)
{
    // Drops exactly one character, the one belonging to a key that KeyDown has already turned into
    // a command, and takes the flag off so that the next one is typed.
    if (StateFlag(sfIgnoreNextChar)) {
        SetStateFlag(sfIgnoreNextChar, false);
        return;
    }
    FKbdHandler->RunKeyPress(this, key);
    // A typed character is a command like the others: it passes through the events and hooks, and
    // is inserted by the ecChar case if they leave it alone.
    CommandProcessor(ecChar, key, nullptr);
}

// Resolves single keys and pairs of keys. FLastKey and FLastShiftState carry the first key of a
// possible pair from one call to the next.
TSxEditorCommand TCustomSxEdit::TranslateKeyCode(TKey code, TShiftState shift)
{
    int index = -1;
    // A remembered key is tried as the first half of a pair; if there is no such pair, the new key
    // is looked up by itself.
    if (FLastKey != 0)
        index = FKeyStrokes->FindKeyPair(FLastKey, FLastShiftState, code, shift);
    if (index < 0)
        index = FKeyStrokes->FindKey(code, shift);
    const TSxEditorCommand command = index >= 0 ? FKeyStrokes->Items(index).Command() : ecNone;
    // A key that gave no command is remembered, within this range of codes, as the possible start
    // of a pair. A found command, or a key outside the range, forgets it, so a pair has to be two
    // consecutive keys.
    if (command == ecNone && code >= 30 && code <= 145) {
        FLastKey = code;
        FLastShiftState = shift;
    } else {
        FLastKey = 0;
        FLastShiftState = 0;
    }
    return command;
}

// ---- Clipboard ------------------------------------------------------------------------------

bool TCustomSxEdit::CanPaste() const
{
    return !ReadOnly() && ClipboardHasText();
}

void TCustomSxEdit::CopyToClipboard()
{
    if (!SelAvail())
        return;
    // Rows of a column selection come padded to the rectangle.
    const TSxEditorOptions options = FOptions;
    // The option is taken off just while GetSelText builds the text, so that the padding survives.
    // The guard puts the options back at the end of the inner block, before anything goes to the
    // clipboard.
    if (FActiveSelectionMode == smColumn)
        FOptions &= ~EditorOption(eoTrimTrailingSpaces);
    QString text;
    {
        TScopeExit restore([this, options] { FOptions = options; });
        text = GetSelText();
    }
    DoCopyToClipboard(text);
}

void TCustomSxEdit::DoCopyToClipboard(const QString &selected)
{
    ISxClipboard *clipboard = SxClipboard();
    // An empty text leaves the present clipboard content alone.
    if (selected.isEmpty() || !clipboard)
        return;
    const QString text = LfLineBreaks(selected);
    // The block: the selection mode, then the text in the 8-bit code page ending in a zero
    // byte, cut to the block's size of the text's UTF-16 length + 2.
    const qsizetype size = text.size() + 2;
    QByteArray block(1, char(FActiveSelectionMode));
    block += (text.toUtf8() + '\0').left(size - 1);
    block.resize(size, '\0');
    // Both formats at once: the clipboard service replaces its content on every write.
    clipboard->SetData({{SxCfUnicodeText, text.toUtf8()}, {SxCfBlockType, block}});
}

void TCustomSxEdit::CutToClipboard()
{
    if (ReadOnly() || !SelAvail())
        return;
    // One undo block around the removal makes the whole cut a single undo step. The text is copied
    // first, since it is read from the selection that the removal takes away.
    TUndoBlock block(*FUndoList);
    DoCopyToClipboard(GetSelText());
    SetSelText(QString());
}

void TCustomSxEdit::ClearSelection()
{
    if (SelAvail() && !ReadOnly())
        SetSelText(QString());
}

void TCustomSxEdit::PasteFromClipboard()
{
    // Passing this test also means that a clipboard is installed, because ClipboardHasText is
    // false without one; the pointer taken below relies on that.
    if (!CanPaste())
        return;
    DoOnPaintTransient(ttBefore);
    {
        TUndoBlock block(*FUndoList);
        // The editor's own mode applies unless the private block names another. Its first byte is
        // read as unsigned, so that a byte above 127 cannot pass the range test as a negative
        // number, and a value beyond smColumn is ignored.
        TSxSelectionMode mode = FSelectionMode;
        if (ISxClipboard *clipboard = SxClipboard();
            clipboard->Formats().contains(SxCfBlockType)) {
            const QByteArray data = clipboard->Data(SxCfBlockType);
            if (!data.isEmpty() && quint8(data.at(0)) <= smColumn)
                mode = TSxSelectionMode(quint8(data.at(0)));
        }
        // The markers bracket whatever the paste records, so that undo and redo replay it as one
        // group.
        FUndoList->AddChange(urPasteBegin, GetBlockBegin(), GetBlockEnd(), QString(), smNormal);
        // Declared after the undo block, so it runs before that block closes and the end marker
        // still gets the group's change number. It also runs if the paste leaves early through an
        // exception.
        TScopeExit pasteEnd([this] {
            FUndoList->AddChange(urPasteEnd, GetBlockBegin(), GetBlockEnd(), QString(), smNormal);
        });
        // The removed text has to be recorded while it still stands in the document;
        // DeleteSelectionBefore takes it out further down.
        if (SelAvail())
            FUndoList->AddChange(urDelete, FBlockBegin, FBlockEnd, SelTextRemoved(),
                                 FActiveSelectionMode);
        else
            SetActiveSelectionMode(FSelectionMode);
        OrderBlock();
        // The selection goes first, in its own mode: the text goes in where that leaves the
        // caret, which after a column selection is on its last line, not at its begin.
        const QString text = GetClipboardText();
        if (SelAvail()) {
            DeleteSelectionBefore(mode, text);
            RecordTrimmedBlanks();
        }
        // Both positions are taken after the old selection is gone and before the new text goes
        // in, as either change can move the caret. Line mode inserts whole lines and therefore
        // counts from column 1.
        const TBufferCoord at = mode == smLine ? BufferCoord(1, FCaretY) : CaretXY();
        const TBufferCoord start = InsertionStart(CaretXY());
        SetSelTextPrimitive(mode, text, true);
        const TBufferCoord pasted = InsertedTextEnd(at, text);
        if (mode == smNormal) {
            FUndoList->AddChange(urPaste, start, pasted, GetSelText(), smNormal);
        } else if (mode == smLine) {
            // Whole lines when the text ends with a line break; the caret cannot tell, as it is
            // kept at the end of a line that trimming shortened.
            if (pasted.Char == 1 && pasted.Line > at.Line)
                FUndoList->AddChange(urPaste, BufferCoord(1, start.Line),
                                     BufferCoord(FCharsInWindow, pasted.Line - 1), GetSelText(),
                                     smLine);
            else
                FUndoList->AddChange(urPaste, BufferCoord(1, start.Line), pasted, GetSelText(),
                                     smNormal);
        }
        // Still inside the inner block, so these changes fall between the two paste markers and
        // are undone with the paste.
        RecordTrimmedBlanks();
    }
    if (HasOption(eoHideShowScrollbars))
        UpdateScrollBars();
    EnsureCursorPosVisible();
    StatusChanged(StatusChange(scSelection));
    DoOnPaintTransient(ttAfter);
}

// ---- Edit actions ---------------------------------------------------------------------------

bool TCustomSxEdit::ExecuteEditAction(TEditAction action)
{
    // False tells the caller that the editor did not take the action. Once focused the answer is
    // true, even if the command then found nothing to do, such as a cut without a selection.
    if (!Focused())
        return false;
    switch (action) {
    case eaCut:
        CommandProcessor(ecCut, u' ', nullptr);
        break;
    case eaCopy:
        CommandProcessor(ecCopy, u' ', nullptr);
        break;
    case eaPaste:
        CommandProcessor(ecPaste, u' ', nullptr);
        break;
    // With a selection the action removes it directly; without one it becomes the command that
    // deletes a character and goes through the events and hooks.
    case eaDelete:
        if (SelAvail())
            ClearSelection();
        else
            CommandProcessor(ecDeleteChar, u' ', nullptr);
        break;
    case eaUndo:
        CommandProcessor(ecUndo, u' ', nullptr);
        break;
    case eaSelectAll:
        CommandProcessor(ecSelectAll, u' ', nullptr);
        break;
    }
    return true;
}

bool TCustomSxEdit::EditActionEnabled(TEditAction action) const
{
    if (!Focused())
        return false;
    switch (action) {
    case eaCut:
        return SelAvail() && !ReadOnly();
    case eaCopy:
        return SelAvail();
    case eaPaste:
        return CanPaste();
    // No selection is needed, because the action then deletes a single character.
    case eaDelete:
        return !ReadOnly();
    case eaUndo:
        return CanUndo();
    case eaSelectAll:
        return true;
    }
    return false;
}

// ---- Undo and redo --------------------------------------------------------------------------

bool TCustomSxEdit::CanUndo() const
{
    return !ReadOnly() && FUndoList->CanUndo();
}

bool TCustomSxEdit::CanRedo() const
{
    // The redo list is of the same type as the undo list, so its CanUndo tells whether there is
    // something to redo.
    return !ReadOnly() && FRedoList->CanUndo();
}

void TCustomSxEdit::UpdateModified()
{
    // The flag is derived from the undo list, so getting back to the list's initial state makes
    // the text unmodified again.
    SetModified(!FUndoList->InitialState());
}

void TCustomSxEdit::Undo()
{
    if (ReadOnly())
        return;
    // A break on top would be taken for the first item of the step. It goes to the redo list
    // before the step's items do and so lies beneath them, where Redo finds it after replaying
    // them.
    if (FUndoList->LastChangeReason() == urGroupBreak)
        MoveGroupBreak(*FUndoList, *FRedoList);
    const TSxEditUndoItem *first = FUndoList->PeekItem();
    if (!first)
        return;
    // Copied now, because UndoItem pops the item and destroys it, after which the pointer must not
    // be used.
    const TSxUndoReason opening = first->Reason;
    {
        // Every redo item made by this undo shares one change number, so one redo replays it.
        TUndoBlock redoBlock(*FRedoList);
        for (;;) {
            // A copy for the same reason: it is compared with the next item once its original is
            // gone. The list is not empty here, as the loop goes on only when there is a next
            // item.
            const TSxEditUndoItem previous = *FUndoList->PeekItem();
            UndoItem();
            const TSxEditUndoItem *next = FUndoList->PeekItem();
            if (!next || !ContinueReplay(opening, previous, *next, HasOption(eoGroupUndo)))
                break;
        }
        // The loop stops in front of the begin marker. For a paste recorded as begin, delete,
        // paste, end, it replays end, paste and delete, and this call replays begin, so the redo
        // list receives the complete bracket.
        if (IsEndMarker(opening) && FUndoList->LastChangeReason() == MatchingMarker(opening)) {
            UndoItem();
            UpdateModified();
        }
    }
}

void TCustomSxEdit::Redo()
{
    if (ReadOnly())
        return;
    const TSxEditUndoItem *first = FRedoList->PeekItem();
    if (!first)
        return;
    const TSxUndoReason opening = first->Reason;
    // The old value is kept and put back rather than set to false. RedoItem does the same, so the
    // end of one item does not switch the flag off for the rest of the step.
    const bool wasInsideRedo = FUndoList->InsideRedo();
    FUndoList->SetInsideRedo(true);
    TScopeExit insideRedo([this, wasInsideRedo] { FUndoList->SetInsideRedo(wasInsideRedo); });
    {
        // One redo step forms one undo step again.
        TUndoBlock undoBlock(*FUndoList);
        // Every undo step left its redo items under one change number, so a redo gives back
        // exactly one undo step: grouping like reasons here would take in part of an older step.
        for (;;) {
            // A copy, since RedoItem destroys the item that the list points to.
            const TSxEditUndoItem previous = *FRedoList->PeekItem();
            RedoItem();
            const TSxEditUndoItem *next = FRedoList->PeekItem();
            if (!next || !ContinueReplay(opening, previous, *next, false))
                break;
        }
        // The mirror of Undo: the loop started at the begin marker and stopped before the end
        // marker, which is replayed here to close the bracket in the undo list.
        if (IsBeginMarker(opening) && FRedoList->LastChangeReason() == MatchingMarker(opening)) {
            RedoItem();
            UpdateModified();
        }
    }
    // This is the break that Undo put beneath the step; it now goes back on top of the redone
    // items, so that the same boundary stands in the undo list again.
    if (FRedoList->LastChangeReason() == urGroupBreak)
        MoveGroupBreak(*FRedoList, *FUndoList);
    UpdateModified();
}

// Takes the newest undo item, reverses it in the text and pushes its counterpart on the redo list.
// Text in an undo item is what must be put back, while text in an insertion's redo item is what
// must be typed again.
void TCustomSxEdit::UndoItem()
{
    // The item is owned by this call and freed on return, whatever case handles it; an empty list
    // gives null.
    std::unique_ptr<TSxEditUndoItem> item = FUndoList->PopItem();
    if (!item)
        return;
    const TBufferCoord start = item->StartPos;
    const TBufferCoord end = item->EndPos;
    const TSxSelectionMode mode = item->SelMode;
    SetActiveSelectionMode(mode);
    // These four objects last for the whole replay and end with the method, so the cases below can
    // break out without restoring anything.
    TPaintLock lock(*this);
    TOwnSelection own(*this);
    TReplayModes modes(*this, mode);
    TScrollPastEol pastEol(*this);
    switch (item->Reason) {
    case urInsert:
    case urPaste:
    case urDragDropInsert: {
        // The inserted range is selected so that the next step can replace it. For an X typed over
        // an a, the item's text is "a": the X is selected, kept for the redo and replaced by the
        // a. For a plain insertion the text is empty and the range just goes.
        SetCaretAndSelection(start, start, end);
        // Read before the replacement, as this is the last moment at which the typed text is still
        // in the document.
        const QString kept = SelTextRemoved();
        SetSelTextPrimitive(mode, item->ChangeText, false);
        FRedoList->AddChange(item->Reason, start, end, kept, mode);
        // An overwrite put back what the typing replaced; redo takes it away again before it
        // types anew.
        if (!item->ChangeText.isEmpty())
            FRedoList->AddChange(urSilentDeleteAfterCaret, start, CaretXY(), QString(), mode);
        // The caret returns to where the typing began.
        SetCaretXY(start);
        break;
    }
    case urDelete:
    case urDeleteAfterCaret:
    case urSilentDelete:
    case urSilentDeleteAfterCaret:
    case urDeleteAll: {
        const bool afterCaret =
            item->Reason == urDeleteAfterCaret || item->Reason == urSilentDeleteAfterCaret;
        TBufferCoord point = MinBufferCoord(start, end);
        // A column selection may run between any two opposite corners, so the smallest column and
        // the smallest line are taken separately. From (8, 2) to (3, 5) the text belongs at (3,
        // 2), while the earlier of the two positions would be (8, 2).
        if (mode == smColumn)
            point = BufferCoord(std::min(start.Char, end.Char), std::min(start.Line, end.Line));
        if (afterCaret && point.Line > FLines->Count()) {
            SetCaretXY(BufferCoord(1, std::max(FLines->Count(), 1)));
            FLines->Add(QString());
        }
        SetCaretXY(point);
        SetSelTextPrimitive(mode, item->ChangeText, false);
        // A deletion after the caret had the caret at the recorded start, other deletions had it
        // at the recorded end.
        const TBufferCoord caret = afterCaret ? start : end;
        // The silent reasons bring back the caret alone; the others also select the restored text
        // again.
        if (item->Reason == urSilentDelete || item->Reason == urSilentDeleteAfterCaret)
            SetCaretXY(caret);
        else
            SetCaretAndSelection(caret, start, end);
        // The redo item needs no text, because RedoItem reads what it removes from the document.
        FRedoList->AddChange(item->Reason, start, end, QString(), mode);
        // After the whole text is back the view starts at its top, with the caret and the end of
        // the selection at the first position.
        if (item->Reason == urDeleteAll) {
            SetCaretXY(BufferCoord(1, 1));
            SetBlockEnd(BufferCoord(1, 1));
        }
        EnsureCursorPosVisible();
        break;
    }
    case urLineBreak:
        SetCaretXY(start);
        if (start.Line <= FLines->Count()) {
            QString line = FLines->Get(start.Line - 1);
            const QString &text = item->ChangeText;
            // Blanks before the break may have been trimmed since. If the break was at column 6
            // and the line is now "foo", two blanks are put back before the text is joined, unless
            // the text begins with a blank itself.
            if (line.size() < start.Char - 1 && !text.isEmpty() && text.at(0) != u' ' &&
                text.at(0) != u'\t')
                line += QString(start.Char - 1 - line.size(), u' ');
            FLines->Put(start.Line - 1, line + text);
            if (end.Line < FLines->Count())
                FLines->Delete(end.Line);
            DoLinesDeleted(start.Line, 1);
        }
        // No text is stored, as RedoItem splits the line again at the start position.
        FRedoList->AddChange(urLineBreak, start, end, QString(), mode);
        break;
    // Brings back the selection and passes the item on; the text itself is not changed in this
    // case.
    case urIndent:
        SetCaretAndSelection(end, start, end);
        FRedoList->AddChange(urIndent, start, end, item->ChangeText, mode);
        break;
    case urUnindent: {
        // The item's text holds the removed characters row by row. They go back in at column 1, or
        // at the left edge of the rectangle for a column selection.
        const int column = mode == smColumn ? std::min(start.Char, end.Char) : 1;
        InsertBlock(BufferCoord(column, start.Line), BufferCoord(column, start.Line),
                    item->ChangeText, false);
        SetActiveSelectionMode(mode);
        SetCaretAndSelection(start, start, end);
        FRedoList->AddChange(urUnindent, start, end, item->ChangeText, mode);
        break;
    }
    case urCaret:
        // The present caret is recorded before it moves, so that redo can return to it; in the
        // other order the item would hold the position just restored.
        FRedoList->AddChange(urCaret, CaretXY(), CaretXY(), QString(), mode);
        InternalSetCaretXY(start);
        break;
    case urSelection:
        // The same order as for the caret: the selection in force is recorded first and replaced
        // afterwards.
        FRedoList->AddChange(urSelection, GetBlockBegin(), GetBlockEnd(), QString(), mode);
        SetCaretAndSelection(CaretXY(), start, end);
        break;
    // The added blanks are selected, kept for the redo and replaced by the item's text, like an
    // insertion.
    case urWhiteSpaceAdd: {
        SetCaretAndSelection(start, start, end);
        const QString kept = SelTextRemoved();
        SetSelTextPrimitive(mode, item->ChangeText, true);
        FRedoList->AddChange(urWhiteSpaceAdd, start, end, kept, mode);
        SetCaretXY(start);
        break;
    }
    default:
        // A bracket's marker goes along, so that the step stays one step when redone and
        // undone again, apart from a like step next to it.
        if (IsBeginMarker(item->Reason) || IsEndMarker(item->Reason))
            FRedoList->AddChange(item->Reason, start, end, item->ChangeText, mode);
        break;
    }
}

// The reverse of UndoItem: takes the newest redo item, makes its change again and records it in
// the undo list, so that the pair can be repeated.
void TCustomSxEdit::RedoItem()
{
    std::unique_ptr<TSxEditUndoItem> item = FRedoList->PopItem();
    if (!item)
        return;
    const TBufferCoord start = item->StartPos;
    const TBufferCoord end = item->EndPos;
    const TSxSelectionMode mode = item->SelMode;
    SetActiveSelectionMode(mode);
    TPaintLock lock(*this);
    TOwnSelection own(*this);
    TReplayModes modes(*this, mode);
    // Saved and restored here as well as in Redo, so the nested setting leaves the outer one in
    // force.
    const bool wasInsideRedo = FUndoList->InsideRedo();
    FUndoList->SetInsideRedo(true);
    TScopeExit insideRedo([this, wasInsideRedo] { FUndoList->SetInsideRedo(wasInsideRedo); });
    TScrollPastEol pastEol(*this);
    switch (item->Reason) {
    case urInsert:
    case urPaste:
    case urDragDropInsert:
        // The selection is collapsed at the start, so the text goes in without replacing anything.
        // What an overwrite replaces has been removed by then, because its
        // urSilentDeleteAfterCaret item lies above this one in the redo list.
        SetCaretAndSelection(start, start, start);
        SetSelTextPrimitive(mode, item->ChangeText, false);
        InternalSetCaretXY(end);
        FUndoList->AddChange(item->Reason, start, end, GetSelText(), mode);
        // Dropped text is left selected, with the caret at its end.
        if (item->Reason == urDragDropInsert)
            SetCaretAndSelection(end, start, end);
        break;
    case urDeleteAfterCaret:
    case urSilentDeleteAfterCaret:
    case urDelete:
    case urSilentDelete: {
        SetCaretAndSelection(start, start, end);
        // The removed text has to be read before it goes, because the undo item made from it is
        // what UndoItem will put back.
        const QString kept = SelTextRemoved();
        SetSelTextPrimitive(mode, item->ChangeText, false);
        FUndoList->AddChange(item->Reason, start, end, kept, mode);
        const bool afterCaret =
            item->Reason == urDeleteAfterCaret || item->Reason == urSilentDeleteAfterCaret;
        // The caret goes to the end of the item opposite to the one UndoItem uses.
        SetCaretXY(afterCaret ? end : start);
        break;
    }
    case urLineBreak: {
        // The break alone, without running the command again: an indentation that came with
        // it was recorded on its own and is redone from its own items.
        if (FLines->Count() == 0)
            FLines->Add(QString());
        // Line and column are held within the present text. A break recorded beyond the end of a
        // shorter line then splits at its end and gives an empty new line.
        const int line = Clamp(start.Line, 1, FLines->Count());
        const QString text = FLines->Get(line - 1);
        const int at = std::clamp(start.Char - 1, 0, int(text.size()));
        // For "foobar" with the break at column 4, at is 3: the line keeps "foo" and the new line
        // below it gets "bar".
        FLines->Put(line - 1, text.left(at));
        FLines->Insert(line, text.mid(at));
        DoLinesInserted(at > 0 ? line + 1 : line, 1);
        // The text to the right of the break is stored, since UndoItem joins the lines from the
        // item and not from the line below.
        FUndoList->AddChange(urLineBreak, start, end, text.mid(at), mode);
        SetCaretXY(BufferCoord(1, line + 1));
        break;
    }
    // As in the undo, the selection alone is restored and the item goes back to the other list.
    case urIndent:
        SetCaretAndSelection(end, start, end);
        FUndoList->AddChange(urIndent, start, end, item->ChangeText, mode);
        break;
    case urUnindent: {
        const int column = mode == smColumn ? std::min(start.Char, end.Char) : 1;
        const QStringList rows = SplitRows(item->ChangeText);
        // Each row gives the number of characters to take from its line, starting at the column: a
        // row of four blanks removes four characters. The loop ends early if the text has fewer
        // lines than the item has rows.
        for (qsizetype i = 0; i < rows.size() && start.Line + i <= FLines->Count(); ++i) {
            QString line = FLines->Get(int(start.Line + i - 1));
            line.remove(column - 1, rows.at(i).size());
            ProperSetLine(int(start.Line + i - 1), line);
        }
        // A rectangle keeps its corners. Otherwise the selection follows the text to the left: the
        // start by the tab width, the end by the length of the last row. An end at column 10 with
        // four characters removed becomes 6, and neither goes below 1.
        if (mode == smColumn)
            SetCaretAndSelection(end, start, end);
        else
            SetCaretAndSelection(
                end, BufferCoord(std::max(1, start.Char - FTabWidth), start.Line),
                BufferCoord(std::max(1, end.Char - int(rows.last().size())), end.Line));
        // The removed text is passed on unchanged, so that UndoItem can insert the same characters
        // again.
        FUndoList->AddChange(urUnindent, start, end, item->ChangeText, mode);
        break;
    }
    case urCaret:
        // Recorded before the move, for the same reason as in UndoItem.
        FUndoList->AddChange(urCaret, CaretXY(), CaretXY(), QString(), mode);
        InternalSetCaretXY(start);
        break;
    case urSelection:
        FUndoList->AddChange(urSelection, GetBlockBegin(), GetBlockEnd(), QString(), mode);
        SetCaretAndSelection(CaretXY(), start, end);
        break;
    case urWhiteSpaceAdd:
        // Undo takes the padding away again: the recorded item carries no text.
        FUndoList->AddChange(urWhiteSpaceAdd, start, end, QString(), mode);
        // The blanks go in at the recorded end with nothing selected, so no text is replaced; the
        // caret then returns to the start.
        SetCaretAndSelection(end, end, end);
        SetSelTextPrimitive(mode, item->ChangeText, true);
        SetCaretXY(start);
        break;
    default:
        // Markers change no text, but they must return to the undo list, or Undo could no longer
        // recognise the group by them.
        if (IsBeginMarker(item->Reason) || IsEndMarker(item->Reason))
            FUndoList->AddChange(item->Reason, start, end, item->ChangeText, mode);
        break;
    }
}

} // namespace tolvane
