/*
 * Takes edits back. Each record holds what one edit or caret move changed, and the buffer runs
 * them from the newest to the oldest until one undo step is complete. A record runs while it is
 * the buffer's current one; it may step the index back over neighbours it can undo together with
 * itself, and must leave the index on the oldest record it covered. The buffer relies on that: it
 * reads the modified flag and the saved selection from the record that is current afterwards, then
 * moves one further back. Records added meanwhile are dropped, so the edits an undo makes do not
 * record themselves.
 */
#include "ui/vxeditor/data/VxEditorCommonUndo.h"

#include "platform/UTextFiles.h"
#include "ui/vxeditor/data/VxEditorState.h"
#include "ui/widgets/data/UVxSupportStrings.h"

#include <algorithm>

namespace tolvane {

namespace {

// Column and row of the last character of the text inserted at (x, y).
void EndOfText(const QString &text, int x, int y, int &endX, int &endY)
{
    CaretAfterText(text, x, y, endX, endY);
}

// The text, written at (x, y), ends just before (atX, atY): a record made there continues it.
bool TextEndsAt(const QString &text, int x, int y, int atX, int atY)
{
    int endX = 0;
    int endY = 0;
    EndOfText(text, x, y, endX, endY);
    // "abc" written at column 4 ends at column 6, so only a record whose caret stands at column 7
    // of that row continues it.
    return endX + 1 == atX && endY == atY;
}

} // namespace

// The modified flag is read as the record is made, and the buffer writes it back after the undo. A
// record is therefore created before its edit is announced as a change.
TVxUndo::TVxUndo(TVxCustomEditorBaseState &editor)
    : FVxEditor(editor), FModified(editor.Modified())
{
}

TVxUndoBuffer &TVxUndo::Buffer() const
{
    return FVxEditor.UndoBuffer();
}

void TVxUndo::Redo()
{
    throw EVxEditorError(QStringLiteral("Redo not yet implemented"));
}

// Called from record constructors, so it captures the selection as it stands at that moment. An
// edit that clears or shifts the selection has to create its record first.
void TVxUndo::SaveSelection()
{
    FSelection = FVxEditor.Selection();
}

void TVxUndo::RestoreSelection()
{
    if (!FSelection)
        return;
    FVxEditor.SelectionRef() = *FSelection;
    FVxEditor.WidenSelectionRepaint(FSelection->SelBegY, FSelection->SelEndY);
}

// ---- caret and selection records

TVxCaretUndo::TVxCaretUndo(TVxCustomEditorBaseState &editor, int caretX, int caretY)
    : TVxUndo(editor), FCaretX(caretX), FCaretY(caretY)
{
}

void TVxCaretUndo::Undo()
{
    TVxUndoBuffer &buffer = Buffer();
    const TVxCaretUndo *oldest = this;
    // Steps back over the caret records directly below this one and keeps the oldest, so a run of
    // moves goes back to where it began. The loop ends on the first record that is not part of the
    // run, hence the step forward after it.
    if (FVxEditor.GroupUndo) {
        for (;;) {
            buffer.StepBack();
            TVxUndo *current = buffer.Current();
            if (!current || current->Kind() != TVxUndoKind::Caret)
                break;
            oldest = static_cast<TVxCaretUndo *>(current);
        }
        buffer.StepForward();
    }
    FVxEditor.MoveCaret(oldest->FCaretX, oldest->FCaretY);
}

TVxSelectUndo::TVxSelectUndo(TVxCustomEditorBaseState &editor, int caretX, int caretY)
    : TVxCaretUndo(editor, caretX, caretY)
{
    SaveSelection();
}

void TVxSelectUndo::Undo()
{
    TVxUndoBuffer &buffer = Buffer();
    TVxSelectUndo *oldestSelect = this;
    // The run mixes records of this exact kind with plain caret records. The selection comes from
    // the oldest record of this kind, and the caret position from the oldest caret record if the
    // run holds one.
    TVxCaretUndo *oldestCaret = nullptr;
    for (;;) {
        buffer.StepBack();
        TVxUndo *current = buffer.Current();
        if (!FVxEditor.GroupUndo || !current ||
            (current->Kind() != Kind() && current->Kind() != TVxUndoKind::Caret))
            break;
        if (current->Kind() == Kind())
            oldestSelect = static_cast<TVxSelectUndo *>(current);
        else
            oldestCaret = static_cast<TVxCaretUndo *>(current);
    }
    buffer.StepForward();
    // Restored here because the run may end on a caret record, which saved no selection for the
    // buffer to put back.
    oldestSelect->RestoreSelection();
    if (oldestCaret)
        FVxEditor.MoveCaret(oldestCaret->FCaretX, oldestCaret->FCaretY);
    else
        FVxEditor.MoveCaret(oldestSelect->FCaretX, oldestSelect->FCaretY);
}

// ---- text records

TVxInsertUndo::TVxInsertUndo(TVxCustomEditorState &editor, int caretX, int caretY, const QString &text)
    : TVxCaretUndo(editor, caretX, caretY), FText(text), FMemo(editor)
{
    // Blocks that persist stay selected while text is typed and shift with it. Undo() of this
    // class does not restore them; the buffer does, from the oldest record of the run.
    if (editor.PersistentBlocks)
        SaveSelection();
}

// Must be called while this record is the current one: the first round then always matches, so
// oldest is set when it returns. The kind compared is that of the derived class, so a run of
// deletions never mixes with insertions.
QString TVxInsertUndo::Gather(bool olderBehind, TVxInsertUndo *&oldest, bool adjoining) const
{
    TVxUndoBuffer &buffer = Buffer();
    QString text;
    oldest = nullptr;
    for (;;) {
        TVxUndo *current = buffer.Current();
        if (!current || current->Kind() != Kind())
            break;
        auto *record = static_cast<TVxInsertUndo *>(current);
        if (adjoining && oldest && !record->EndsAt(oldest->FCaretX, oldest->FCaretY))
            break;
        text = olderBehind ? text + record->FText : record->FText + text;
        oldest = record;
        buffer.StepBack();
        // Without grouping the loop stops after one record, and the step forward below makes that
        // record current again.
        if (!FVxEditor.GroupUndo)
            break;
    }
    buffer.StepForward();
    return text;
}

bool TVxInsertUndo::EndsAt(int x, int y) const
{
    return TextEndsAt(FText, FCaretX, FCaretY, x, y);
}

void TVxInsertUndo::Undo()
{
    // Only a run whose texts follow one another is one text: an insertion elsewhere (a break
    // recorded at a line's end, a pad) is undone by itself, in the same step.
    TVxInsertUndo *oldest = nullptr;
    const QString text = Gather(false, oldest, true);
    int endX = 0;
    int endY = 0;
    // The end column belongs to the range, as DeleteText expects: "abc" inserted at column 2 is
    // removed as columns 2 to 4.
    EndOfText(text, oldest->FCaretX, oldest->FCaretY, endX, endY);
    FMemo.Lines().DeleteText(oldest->FCaretX, oldest->FCaretY, endX, endY);
    FMemo.NotifyTextChange(oldest->FCaretX, oldest->FCaretY, text, TTextChangeKind::tckDelete);
    FMemo.MoveCaret(oldest->FCaretX, oldest->FCaretY);
}

TVxOverwriteUndo::TVxOverwriteUndo(TVxCustomEditorState &editor, int caretX, int caretY,
                                   const QString &oldText, const QString &newText)
    : TVxCaretUndo(editor, caretX, caretY), FOldText(oldText), FNewText(newText), FMemo(editor)
{
}

void TVxOverwriteUndo::Undo()
{
    TVxUndoBuffer &buffer = Buffer();
    QString oldText;
    QString newText;
    TVxOverwriteUndo *oldest = this;
    for (;;) {
        TVxUndo *current = buffer.Current();
        if (!current || current->Kind() != Kind())
            break;
        auto *record = static_cast<TVxOverwriteUndo *>(current);
        // Only characters written one after the other are one text: a record at another place
        // (the caret put back by an undo in between) is undone by itself, in the same step.
        if (record != oldest &&
            !TextEndsAt(record->FNewText, record->FCaretX, record->FCaretY, oldest->FCaretX,
                        oldest->FCaretY))
            break;
        oldest = record;
        // Older text goes in front, since the walk is from new to old. Overwriting "ab" with "xyz"
        // leaves the pairs a/x, b/y and nothing/z; undo deletes three characters and puts back
        // "ab".
        oldText = oldest->FOldText + oldText;
        newText = oldest->FNewText + newText;
        buffer.StepBack();
        if (!FVxEditor.GroupUndo)
            break;
    }
    buffer.StepForward();
    int endX = 0;
    int endY = 0;
    EndOfText(newText, oldest->FCaretX, oldest->FCaretY, endX, endY);
    FMemo.Lines().DeleteText(oldest->FCaretX, oldest->FCaretY, endX, endY);
    FMemo.Lines().InsertText(oldest->FCaretX, oldest->FCaretY, oldText);
    FMemo.NotifyTextChange(oldest->FCaretX, oldest->FCaretY, oldText, TTextChangeKind::tckReplace);
    FMemo.MoveCaret(oldest->FCaretX, oldest->FCaretY);
}

void TVxInsertColumnUndo::Undo()
{
    const QStringList pieces = SplitVxText(FText);
    // Rows of a block can differ in width, so each is cut by the width of its own piece. Rows that
    // had to be added for the block carry older records of their own and are undone after this
    // one.
    for (int i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].isEmpty())
            Memo().Lines().DeleteColumnText(FCaretX, FCaretY + i, FCaretX + pieces[i].size() - 1,
                                            FCaretY + i);
    }
    Memo().NotifyTextChange(FCaretX, FCaretY, FText, TTextChangeKind::tckDelete);
    Memo().MoveCaret(FCaretX, FCaretY);
}

void TVxDeleteUndo::Undo()
{
    TVxInsertUndo *oldest = nullptr;
    // Deleting "abc" forwards leaves a, b and c all recorded at the same caret position. With the
    // older texts in front they join to "abc" again, inserted at that position.
    const QString text = Gather(false, oldest);
    Memo().Lines().InsertText(oldest->FCaretX, oldest->FCaretY, text);
    Memo().NotifyTextChange(oldest->FCaretX, oldest->FCaretY, text, TTextChangeKind::tckInsert);
    Memo().MoveCaret(oldest->FCaretX, oldest->FCaretY);
}

TVxDeleteLineUndo::TVxDeleteLineUndo(TVxCustomEditorState &editor, int caretX, int caretY,
                                     const QString &text, bool lastLineDelete)
    : TVxInsertUndo(editor, caretX, caretY, text), FLastLineDelete(lastLineDelete)
{
}

void TVxDeleteLineUndo::Undo()
{
    Memo().LockSilently();
    // The last line is emptied by the delete but stays in the store, so its text is written back
    // into it. Inserting it would leave an extra empty line.
    if (FLastLineDelete) {
        Memo().Lines().SetInternal(FCaretY, FText);
        Memo().NotifyTextChange(0, FCaretY, FText, TTextChangeKind::tckReplace);
    } else {
        Memo().Lines().Insert(FCaretY, FText);
        Memo().NotifyTextChange(0, FCaretY, FText, TTextChangeKind::tckInsert);
    }
    Memo().UnlockSilently();
    Memo().MoveCaret(FCaretX, FCaretY);
}

void TVxBackspaceUndo::Undo()
{
    const int newestX = FCaretX;
    const int newestY = FCaretY;
    TVxInsertUndo *oldest = nullptr;
    // Backspacing over "abc" from column 3 records c at 3, b at 2 and a at 1. The newest record
    // lies leftmost, so the older texts go behind, the insertion starts at 1 - 1 = 0, and the
    // caret returns to 3.
    const QString text = Gather(true, oldest);
    Memo().Lines().InsertText(newestX - 1, newestY, text);
    Memo().NotifyTextChange(newestX - 1, newestY, text, TTextChangeKind::tckInsert);
    // A joined line is recorded one column past the end of the upper row, where the caret never
    // stood. It belongs at the start of the lower row instead.
    if (oldest->FText == u"\n" || oldest->FText == u"\r")
        Memo().MoveCaret(0, oldest->FCaretY + 1);
    else
        Memo().MoveCaret(oldest->FCaretX, oldest->FCaretY);
}

void TVxBackspaceUnindentUndo::Undo()
{
    TVxInsertUndo *oldest = nullptr;
    const QString text = Gather(true, oldest);
    // The oldest record has the rightmost caret. If one press took 4 blanks from column 8 and the
    // next took 2 from column 4, the 6 blanks go back at column 8 - 6 = 2.
    const int x = oldest->FCaretX - static_cast<int>(text.size());
    Memo().Lines().InsertText(x, oldest->FCaretY, text);
    Memo().NotifyTextChange(x, oldest->FCaretY, text, TTextChangeKind::tckInsert);
    Memo().MoveCaret(oldest->FCaretX, oldest->FCaretY);
}

TVxReplaceUndo::TVxReplaceUndo(TVxCustomEditorState &editor, int caretX, int caretY, int begX,
                               int begY, const QString &text, const QString &newText)
    : TVxCaretUndo(editor, caretX, caretY), FBegX(begX), FBegY(begY), FText(text),
      FNewText(newText), FMemo(editor)
{
}

void TVxReplaceUndo::Undo()
{
    int endX = 0;
    int endY = 0;
    EndOfText(FNewText, FBegX, FBegY, endX, endY);
    FMemo.Lines().DeleteText(FBegX, FBegY, endX, endY);
    FMemo.Lines().InsertText(FBegX, FBegY, FText);
    FMemo.NotifyTextChange(FBegX, FBegY, FText, TTextChangeKind::tckReplace);
    FMemo.MoveCaret(FCaretX, FCaretY);
}

TVxDeleteSelectedUndo::TVxDeleteSelectedUndo(TVxCustomEditorState &editor, int caretX, int caretY,
                                             const QString &text)
    : TVxDeleteUndo(editor, caretX, caretY, text)
{
    SaveSelection();
}

void TVxDeleteSelectedUndo::Undo()
{
    // The constructor always saves a selection, so it can be read without a check. It also gives
    // the place for the text, as the caret may have been at either end of the block.
    const TVxSelectionRec &s = *SavedSelection();
    if (s.SelBlockFormat == TVxSelBlockFormat::bfColumn) {
        // GetSelText joins the rows of a column block with the same break and keeps empty ones, so
        // piece 0 belongs to row SelBegY, piece 1 to the next, and so on.
        const QStringList pieces = FText.split(CrLf);
        for (int y = s.SelBegY; y <= s.SelEndY && y - s.SelBegY < pieces.size(); ++y)
            Memo().Lines().InsertColumnText(s.SelBegX, y, pieces[y - s.SelBegY]);
        Memo().NotifyTextChange(s.SelBegX, s.SelBegY, FText, TTextChangeKind::tckInsertColumn);
    } else {
        Memo().Lines().InsertText(s.SelBegX, s.SelBegY, FText);
        Memo().NotifyTextChange(s.SelBegX, s.SelBegY, FText, TTextChangeKind::tckInsert);
    }
    RestoreSelection();
    Memo().MoveCaret(FCaretX, FCaretY);
}

TVxUnindentColumnUndo::TVxUnindentColumnUndo(TVxCustomEditorState &editor, int caretX, int caretY,
                                             int begX, int begY, const QString &text)
    : TVxInsertUndo(editor, caretX, caretY, text), FBegX(begX), FBegY(begY)
{
    SaveSelection();
}

void TVxUnindentColumnUndo::Undo()
{
    TVxUndoBuffer &buffer = Buffer();
    int minX = FBegX;
    int minY = FBegY;
    TVxUnindentColumnUndo *oldest = this;
    for (;;) {
        TVxUndo *current = buffer.Current();
        if (!current || current->Kind() != Kind())
            break;
        oldest = static_cast<TVxUnindentColumnUndo *>(current);
        // Each record is put back by itself, since its block has its own corner. The smallest row
        // and column seen are kept only for the change notice after the loop.
        Memo().Lines().InsertColumnText(oldest->FBegX, oldest->FBegY, oldest->FText);
        minX = std::min(minX, oldest->FBegX);
        minY = std::min(minY, oldest->FBegY);
        buffer.StepBack();
        if (!FVxEditor.GroupUndo)
            break;
    }
    buffer.StepForward();
    QString rowText;
    Memo().ReadLineText(minY, rowText);
    Memo().NotifyTextChange(minX, minY, rowText, TTextChangeKind::tckInsert);
    RestoreSelection();
    Memo().MoveCaret(oldest->FCaretX, oldest->FCaretY);
}

// ---- buffer

TVxUndo *TVxUndoBuffer::Current() const
{
    // Null stands for "nothing left". The walks above step the index down to -1 at the front of
    // the buffer and depend on this answer to stop.
    if (FPtr < 0 || FPtr >= Count())
        return nullptr;
    return FItems[static_cast<size_t>(FPtr)].get();
}

void TVxUndoBuffer::TrimAboveCurrent()
{
    // With the index at 2, records 0 to 2 stay; with -1 everything goes.
    FItems.resize(static_cast<size_t>(std::max(FPtr + 1, 0)));
}

void TVxUndoBuffer::Add(std::unique_ptr<TVxUndo> record)
{
    // Apart from recording the undo's own edits, adding here would trim the buffer while the index
    // is stepped back, and so free the record whose Undo() is still running.
    if (InUndo)
        return;
    TrimAboveCurrent();
    FItems.push_back(std::move(record));
    FPtr = Count() - 1;
}

void TVxUndoBuffer::Clear()
{
    FItems.clear();
    FPtr = -1;
}

void TVxUndoBuffer::Undo()
{
    if (InUndo)
        return;
    const TVxSelectionRec savedSelection = FVxEditor.Selection();
    const bool savedModified = FVxEditor.Modified();
    InUndo = true;
    struct TClear
    {
        bool &flag;
        ~TClear() { flag = false; }
    } clear{InUndo};
    if (!Current())
        return;
    auto isCaretKind = [](std::optional<TVxUndoKind> kind) {
        return kind == TVxUndoKind::Caret || kind == TVxUndoKind::Select ||
               kind == TVxUndoKind::Unselect;
    };
    std::optional<TVxUndoKind> undoClass = Current()->Kind();
    bool undoClassCompound = Current()->Implements<IVxUndoCompound>();
    const bool undoClassBackspace = Current()->Implements<IVxBackspaceUndo>();
    int compound = 0;
    bool caretOnly = true;
    for (;;) {
        TVxUndo *current = Current();
        if (!current)
            break;
        // The marker class lets added lines and trimmed blanks join whatever is being undone, and
        // an open compound group takes in records of all kinds.
        const bool sameGroup =
            current->Kind() == undoClass || current->Implements<IVxUndoCompound>() || compound > 0;
        const bool backspaceRun = undoClassBackspace && current->Implements<IVxBackspaceUnindentUndo>();
        if (!sameGroup && !backspaceRun)
            break;
        // Going backwards, the end marker is met first and opens the group, and the begin marker
        // closes it. Clearing the class there ends the step, unless an outer group is still open
        // or the next older record carries the compound marker.
        if (current->Kind() == TVxUndoKind::BeginCompound) {
            --compound;
            undoClass.reset();
        } else if (current->Kind() == TVxUndoKind::EndCompound) {
            ++compound;
        }
        current->Undo();
        // Current() may now be an older record than the one that was run. Its flag and selection
        // are those from before the whole run.
        if (TVxUndo *now = Current()) {
            if (now->SavedSelection())
                now->RestoreSelection();
            FVxEditor.SetModified(now->Modified());
        }
        --FPtr;
        // A step that starts on a marker-class record takes over the class of the record below. If
        // trimmed blanks lie on top of typed text, the blanks are undone first and the typing
        // follows in the same step.
        if (undoClassCompound) {
            TVxUndo *now = Current();
            undoClass = now ? std::optional(now->Kind()) : std::nullopt;
            undoClassCompound = now && now->Implements<IVxUndoCompound>();
        }
        if (!isCaretKind(undoClass))
            caretOnly = false;
        if (!FVxEditor.GroupUndo)
            break;
    }
    // Back in the unmodified state, the undo is reported as a change of status and not as a change
    // of text.
    if (!FVxEditor.Modified())
        caretOnly = true;
    if (!(FVxEditor.Selection() == savedSelection))
        FVxEditor.RepaintSelectionRows();
    FVxEditor.RecalcAndRepaint();
    if (FVxEditor.UpdateLock() == 0) {
        if (!caretOnly)
            FVxEditor.Changed();
        else if (savedModified)
            FVxEditor.StatusChanged();
    }
}

} // namespace tolvane
