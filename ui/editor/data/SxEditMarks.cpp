// The editor's marks and bookmarks, gutter clicks, search and replace, dragging text within and
// between editors, dropped files and text composed by an input method.
#include "ui/editor/data/SxEdit.h"

#include "platform/UScopeGuard.h"
#include "ui/editor/data/SxEditKeyCmds.h"
#include "ui/editor/data/SxEditMiscClasses.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxEditUndoList.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tolvane {

namespace {

// The drag cursors (ui/base/data/UCursors.h holds them with Qt Gui, which the model does not use).
constexpr int crDrag = -12;
constexpr int crMultiDrag = -16;

// Bookmark numbers run from 0 to 9 and serve directly as indexes into FBookmarks.
constexpr int MaxBookmarks = 10;

bool IsBookmarkNumber(int number)
{
    return number >= 0 && number < MaxBookmarks;
}

// Value limited to Low ... High, Low winning when the range is empty.
int MinMax(int value, int low, int high)
{
    // The inner min comes first so that an empty range still gives a usable value: with low 5,
    // high 4 and value 9 the min gives 4 and the max lifts it to 5. std::clamp would be undefined
    // there.
    return std::max(low, std::min(value, high));
}

} // namespace

// ---- TSxEditMark ----------------------------------------------------------------------------

TSxEditMark::TSxEditMark(TCustomSxEdit *edit) : FEdit(edit) {}

// The mark checks its membership on request: once the editor's list no longer holds it, the
// pointer is dropped and null is returned from then on. Asking before the mark has been added to
// the list drops the pointer too, so add it first.
TCustomSxEdit *TSxEditMark::GetEdit()
{
    if (FEdit && (!FEdit->FMarks || FEdit->FMarks->IndexOf(this) < 0))
        FEdit = nullptr;
    return FEdit;
}

void TSxEditMark::SetChar(qint32 value)
{
    FChar = value;
}

void TSxEditMark::SetImageIndex(qint32 value)
{
    FImageIndex = value;
    if (FVisible)
        InvalidateGutterRow(FLine);
}

void TSxEditMark::SetLine(qint32 value)
{
    // A visible mark that moves has two gutter rows to repaint: the one it leaves and the one it
    // enters. A line of 0 or less means it had no row to leave. A hidden mark, or one without an
    // editor, only stores the number.
    if (FVisible && FEdit) {
        if (FLine > 0)
            InvalidateGutterRow(FLine);
        FLine = value;
        InvalidateGutterRow(FLine);
    } else {
        FLine = value;
    }
}

void TSxEditMark::SetVisible(bool value)
{
    if (FVisible == value)
        return;
    FVisible = value;
    // Repaints when hiding as well as when showing, since the old picture must also disappear from
    // the gutter.
    InvalidateGutterRow(FLine);
}

void TSxEditMark::SetInternalImage(bool value)
{
    FInternalImage = value;
    if (FVisible)
        InvalidateGutterRow(FLine);
}

// A mark not yet placed in the list still has its editor: it repaints there.
void TSxEditMark::InvalidateGutterRow(qint32 line)
{
    // Reads FEdit directly, because GetEdit would clear it for a mark that is still outside the
    // list.
    if (FEdit)
        FEdit->InvalidateGutterLines(line, line);
}

// ---- TSxEditMarkList ------------------------------------------------------------------------

TSxEditMarkList::TSxEditMarkList(TCustomSxEdit *edit) : FEdit(edit) {}

// The marks go without notifications: the editor that listens is being destroyed.
TSxEditMarkList::~TSxEditMarkList() = default;

void TSxEditMarkList::SetItem(int index, std::unique_ptr<TSxEditMark> mark)
{
    // The old mark is destroyed before the new one goes in, so the first notification arrives
    // while this slot is null and the second when it is filled. An index out of range throws here,
    // before anything has changed.
    FItems.at(index).reset();
    Notify();
    FItems.at(index) = std::move(mark);
    Notify();
}

void TSxEditMarkList::Add(std::unique_ptr<TSxEditMark> mark)
{
    FItems.push_back(std::move(mark));
    Notify();
}

void TSxEditMarkList::Remove(TSxEditMark *mark)
{
    // A null or foreign mark gives -1 and is ignored. A mark that is found is destroyed, so the
    // caller's pointer is dead afterwards; Extract is the way to keep it alive.
    const int index = IndexOf(mark);
    if (index >= 0)
        Delete(index);
}

std::unique_ptr<TSxEditMark> TSxEditMarkList::Extract(TSxEditMark *mark)
{
    const int index = IndexOf(mark);
    if (index < 0)
        return nullptr;
    // Ownership passes to the caller. Listeners are told only after the slot is gone, so they see
    // the list without the mark.
    std::unique_ptr<TSxEditMark> result = std::move(FItems[index]);
    FItems.erase(FItems.begin() + index);
    Notify();
    return result;
}

void TSxEditMarkList::Delete(int index)
{
    // The mark leaves the list before it is destroyed, so the list holds no empty slot meanwhile,
    // and listeners hear of it when both steps are done.
    std::unique_ptr<TSxEditMark> doomed = std::move(FItems.at(index));
    FItems.erase(FItems.begin() + index);
    doomed.reset();
    Notify();
}

void TSxEditMarkList::Clear()
{
    // Deleting from the end moves no other items. Listeners get one notification for each mark
    // removed, not one for the whole list.
    while (!FItems.empty())
        Delete(Count() - 1);
}

int TSxEditMarkList::IndexOf(const TSxEditMark *mark) const
{
    // Without this test a null argument could match the slot that SetItem leaves empty during its
    // first notification.
    if (!mark)
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].get() == mark)
            return i;
    return -1;
}

// Fills a fixed-size array in list order. Unused places stay null, and marks beyond its size are
// left out. The pointers are borrowed from the list and die with their marks.
TSxEditMarkList::TMarksForLine TSxEditMarkList::GetMarksForLine(qint32 line) const
{
    TMarksForLine result{};
    std::size_t found = 0;
    for (const auto &mark : FItems) {
        if (mark->Line() != line)
            continue;
        result[found++] = mark.get();
        if (found == result.size())
            break;
    }
    return result;
}

void TSxEditMarkList::Notify()
{
    if (OnChange)
        OnChange();
}

// ---- Bookmarks ------------------------------------------------------------------------------

TSxEditMark *TCustomSxEdit::Bookmark(int number) const
{
    // Null stands both for a number outside the range and for a bookmark that is not set, so
    // callers need only one test.
    return IsBookmarkNumber(number) ? FBookmarks[number] : nullptr;
}

bool TCustomSxEdit::GetBookMark(int number, int &x, int &y) const
{
    const TSxEditMark *mark = Bookmark(number);
    // On failure x and y keep the values the caller gave them.
    if (!mark)
        return false;
    x = mark->Char();
    y = mark->Line();
    return true;
}

void TCustomSxEdit::SetBookMark(int number, int x, int y)
{
    if (!IsBookmarkNumber(number) || y < 1 || y > std::max(1, FLines->Count()))
        return;
    auto created = std::make_unique<TSxEditMark>(this);
    created->SetLine(y);
    created->SetChar(x);
    created->SetImageIndex(number);
    created->SetBookmarkNumber(number);
    // Shown only after line, column and image are set: until then the setters have nothing to
    // repaint.
    created->SetVisible(true);
    created->SetInternalImage(FBookMarkOptions->BookmarkImages() == nullptr);
    TSxEditMark *mark = created.get();
    // The handler receives the pointer by reference and may replace it, or set it to null to
    // refuse the bookmark. After a refusal the new mark is freed on return, and an existing
    // bookmark of this number stays as it was.
    DoOnPlaceMark(mark);
    if (!mark)
        return;
    // A handler that puts another mark in place of ours hands it over (made with new).
    std::unique_ptr<TSxEditMark> placed(mark == created.get() ? created.release() : mark);
    // The old bookmark goes only once the new one is accepted, and before the slot is filled,
    // because ClearBookMark sets the slot to null.
    if (FBookmarks[number])
        ClearBookMark(number);
    // The slot is filled before ownership moves into the list: after the move the smart pointer
    // would be null, and listeners called by Add can already find the bookmark.
    FBookmarks[number] = placed.get();
    FMarks->Add(std::move(placed));
}

void TCustomSxEdit::ClearBookMark(int number)
{
    if (!Bookmark(number))
        return;
    // The handler runs while the mark still exists. Remove then destroys it, as the list owns it
    // and FBookmarks holds just a plain pointer, which has to be reset afterwards.
    DoOnClearBookmark(FBookmarks[number]);
    FMarks->Remove(FBookmarks[number]);
    FBookmarks[number] = nullptr;
}

void TCustomSxEdit::GotoBookMark(int bookMark)
{
    const TSxEditMark *mark = Bookmark(bookMark);
    // The stored line may lie beyond the end of a text that has become shorter; the caret then
    // stays where it is.
    if (!mark || mark->Line() < 1 || mark->Line() > FLines->Count())
        return;
    SetCaretXYEx(false, BufferCoord(mark->Char(), mark->Line()));
    EnsureCursorPosVisibleEx(true, false);
    SetBlockBegin(CaretXY());
    SetBlockEnd(CaretXY());
}

void TCustomSxEdit::GotoLineAndCenter(int line)
{
    SetCaretXYEx(false, BufferCoord(1, line));
    SetBlockBegin(CaretXY());
    SetBlockEnd(CaretXY());
    EnsureCursorPosVisibleEx(true, false);
}

void TCustomSxEdit::DoOnPlaceMark(TSxEditMark *&mark)
{
    if (OnPlaceBookmark)
        OnPlaceBookmark(*this, mark);
}

void TCustomSxEdit::DoOnClearBookmark(TSxEditMark *&mark)
{
    if (OnClearBookmark)
        OnClearBookmark(*this, mark);
}

// ---- Gutter clicks --------------------------------------------------------------------------

void TCustomSxEdit::DoOnGutterClick(TMouseButton button, int x, int y)
{
    if (!OnGutterClick)
        return;
    const int line = RowToLine(PixelsToRowColumn(x, y).Row);
    // A click below the last line of text is not reported.
    if (line > FLines->Count())
        return;
    // Each mark of the line takes Xoffset pixels, in list order.
    TSxEditMark *clicked = nullptr;
    // Offset is the right edge of the current mark. With an Xoffset of 12, a click at x = 15 fails
    // against 12 and hits the second mark, whose edge is 24. A click to the right of the last mark
    // still reaches the handler, with a null mark.
    int offset = 0;
    for (TSxEditMark *mark : FMarks->GetMarksForLine(line)) {
        if (!mark)
            continue;
        offset += FBookMarkOptions->Xoffset();
        if (x < offset) {
            clicked = mark;
            break;
        }
    }
    OnGutterClick(*this, button, x, y, line, clicked);
}

// ---- Search and replace ---------------------------------------------------------------------

TSxReplaceAction TCustomSxEdit::DoOnReplaceText(const QString &aSearch, const QString &aReplace,
                                                int line, int column)
{
    // A handler that leaves the action alone therefore stops the search.
    TSxReplaceAction action = raCancel;
    if (OnReplaceText)
        OnReplaceText(*this, aSearch, aReplace, line, column, action);
    return action;
}

// Goes through the range line by line, lets the engine list a line's occurrences, then selects
// each one and replaces it if asked. Returns how many were taken up, less those skipped at the
// prompt; without ssoReplaceAll it ends after the first one inside the range.
int TCustomSxEdit::SearchReplace(const QString &aSearch, const QString &aReplace,
                                 TSxSearchOptions options)
{
    if (!FSearchEngine)
        throw ESxEditError(QStringLiteral("No search engine has been assigned"));
    if (aSearch.isEmpty())
        return 0;
    // Captures options by reference, so it also sees the removal of ssoSelectedOnly just below.
    const auto has = [&options](TSxSearchOption option) { return (options & option) != 0; };

    // The range searched: the selection, or the text from or up to the caret, or all of it.
    if (!SelAvail())
        options &= ~TSxSearchOptions(ssoSelectedOnly);
    const bool backwards = has(ssoBackwards);
    const bool selectedOnly = has(ssoSelectedOnly);
    const bool replace = has(ssoReplace);
    bool replaceAll = has(ssoReplaceAll);
    bool prompt = has(ssoPrompt);
    // A replacement takes the occurrence selected, also where the user may not select.
    std::optional<TOwnSelection> own;
    if (replace || replaceAll)
        own.emplace(*this);
    TBufferCoord start;
    TBufferCoord end;
    if (selectedOnly) {
        start = GetBlockBegin();
        end = GetBlockEnd();
        // Line mode covers whole lines whatever the columns were. The end column is exclusive,
        // hence the length plus 1.
        if (FActiveSelectionMode == smLine) {
            start.Char = 1;
            end.Char = FLines->Get(end.Line - 1).length() + 1;
        } else if (FActiveSelectionMode == smColumn && start.Char > end.Char) {
            // A column block may start to the right of its end: columns 9 and 4 become 4 and 9,
            // while the lines stay as they are.
            std::swap(start.Char, end.Char);
        }
    } else {
        start = BufferCoord(1, 1);
        end.Line = FLines->Count();
        end.Char = end.Line > 0 ? FLines->Get(end.Line - 1).length() + 1 : 1;
        if (!has(ssoEntireScope)) {
            if (backwards)
                end = CaretXY();
            else
                start = CaretXY();
        }
    }
    TBufferCoord current = backwards ? end : start;

    // Whether an occurrence from First to Last (exclusive) lies inside the range.
    const auto inRange = [&](int first, int last) {
        if (selectedOnly && FActiveSelectionMode == smLine)
            return true;
        // Both edges must lie within the block's columns on each line. A block of zero width
        // limits the search by lines alone.
        if (selectedOnly && FActiveSelectionMode == smColumn)
            return (first >= start.Char && last <= end.Char) || end.Char - start.Char < 1;
        return !((current.Line == start.Line && first < start.Char) ||
                 (current.Line == end.Line && last > end.Char));
    };

    FSearchEngine->SetOptions(options);
    FSearchEngine->SetPattern(aSearch);
    DoOnPaintTransient(ttBefore);
    bool paintLocked = false;
    bool undoBlockOpen = false;
    // Called at the start or later from the prompt; the two flags keep the lock and the undo block
    // from being opened twice. All replacements that follow share one undo block.
    const auto openReplaceAll = [&] {
        if (!paintLocked) {
            IncPaintLock();
            paintLocked = true;
        }
        if (!undoBlockOpen) {
            FUndoList->BeginBlock();
            undoBlockOpen = true;
        }
    };
    // Runs on each return below and on an exception, undoing only what was opened and matching the
    // ttBefore call above.
    TScopeExit close([&] {
        if (paintLocked)
            DecPaintLock();
        if (undoBlockOpen)
            FUndoList->EndBlock();
        DoOnPaintTransient(ttAfter);
    });
    // While prompting, painting stays unlocked so that the user can see the occurrence being asked
    // about.
    if (replaceAll && !prompt)
        openReplaceAll();

    int result = 0;
    while (current.Line >= start.Line && current.Line <= end.Line) {
        // All positions of a line are collected before it is changed, so they refer to its text as
        // it stood here.
        int inLine = FSearchEngine->FindAll(FLines->Get(current.Line - 1));
        int offset = 0;
        // Backwards starts with the last result: a replacement then shifts only text already dealt
        // with, and offset stays 0.
        int n = backwards ? FSearchEngine->ResultCount() - 1 : 0;
        for (; inLine > 0; --inLine) {
            // An earlier replacement on the line may have shifted this occurrence.
            const int found = FSearchEngine->GetResult(n) + offset;
            const int length = FSearchEngine->GetLength(n);
            // Advances before the range test, since the continue below would otherwise look at the
            // same result again.
            n += backwards ? -1 : 1;
            if (!inRange(found, found + length))
                continue;
            ++result;
            current.Char = found;
            SetBlockBegin(current);
            SetCaretXYEx(false, BufferCoord(1, current.Line));
            EnsureCursorPosVisibleEx(true, false);
            current.Char += length;
            SetBlockEnd(current);
            // The caret stops on the far side of the occurrence in the search direction, so that
            // the next search from the caret goes on past it. After a forward hit from column 3 to
            // 6 the caret is at 6.
            InternalSetCaretXY(backwards ? GetBlockBegin() : current);
            // Either replace option alone is enough to go on; a plain search ends at its first
            // hit.
            if (!replace && !replaceAll)
                return result;

            // Stays raReplace when prompting is asked for but no handler is set, so the text is
            // replaced without a question.
            TSxReplaceAction action = raReplace;
            if (prompt && OnReplaceText) {
                action = DoOnReplaceText(aSearch, aReplace, current.Line, found);
                if (action == raCancel)
                    return result;
            }
            int replaceLength = length;
            if (action == raSkip) {
                --result;
            } else {
                // This answer also covers the current occurrence: prompting ends, the lock and
                // undo block open, and the replacement below goes ahead.
                if (action == raReplaceAll) {
                    replaceAll = true;
                    prompt = false;
                    openReplaceAll();
                }
                // The engine builds the new text from the selected one, so its length may differ
                // from that of aReplace. The length is therefore measured from the caret: found at
                // 5 with the caret at 8 afterwards means 3.
                SetSelText(FSearchEngine->Replace(GetSelText(), aReplace));
                replaceLength = FCaretX - found;
            }
            if (!backwards) {
                InternalSetCaretXY(BufferCoord(found + replaceLength, FCaretY));
                if (replaceLength != length && action != raSkip) {
                    // Replacing each "a" in "a a a" with "bbb" finds columns 1, 3 and 5. The
                    // offset grows by 2 each time, so the later ones are met at 3 + 2 = 5 and 5 +
                    // 4 = 9.
                    offset += replaceLength - length;
                    // On the last line the range's end moves with the text, or occurrences near it
                    // would fall outside. A column block keeps its fixed columns.
                    if (FActiveSelectionMode != smColumn && FCaretY == end.Line) {
                        end.Char += replaceLength - length;
                        SetBlockEnd(end);
                    }
                }
            }
            if (!replaceAll)
                return result;
        }
        current.Line += backwards ? -1 : 1;
    }
    return result;
}

int TCustomSxEdit::FindDialogFind(const TSxFindDialogRequest &request)
{
    TSxSearchOptions options = 0;
    if (request.ReplaceAll)
        options |= ssoReplaceAll;
    if (request.Replace)
        options |= ssoReplace;
    // SearchReplace drops this option when nothing is selected, and the caret then bounds the
    // range.
    if (!request.ReplaceAll && !request.Replace)
        options |= ssoSelectedOnly;
    if (request.MatchCase)
        options |= ssoMatchCase;
    if (request.WholeWord)
        options |= ssoWholeWord;
    if (!request.Down)
        options |= ssoBackwards;

    // Kept so that a failed search can put the selection back.
    const int oldSelStart = SelStart();
    const int oldSelLength = SelLength();
    if (GetSelText().compare(request.FindText, Qt::CaseInsensitive) == 0 || request.Replace ||
        request.ReplaceAll)
        SetSelLength(0);
    else
        SetSelStart(SelStart() + SelLength());

    const int found = SearchReplace(request.FindText, request.ReplaceText, options);
    if (found == 0) {
        SetSelStart(oldSelStart);
        SetSelLength(oldSelLength);
        if (OnSearchNotFound)
            OnSearchNotFound(*this, request.FindText);
        else
            ShowMessage(QStringLiteral("Text not found: \"%1\"").arg(request.FindText));
    } else if (request.Replace) {
        SetSelStart(SelStart() - request.FindText.length() - 1);
        SetSelLength(request.FindText.length() + 1);
    }
    return found;
}

void TCustomSxEdit::FindDialogOpened()
{
    // FindDialogFindFirst compares with these values to learn whether the selection has changed
    // since the dialog opened.
    FSelStartBeforeSearch = SelStart();
    FSelLengthBeforeSearch = SelLength();
}

int TCustomSxEdit::FindDialogFindFirst(const TSxFindDialogRequest &request)
{
    // With the selection unchanged the first search starts at the top of the text; otherwise it
    // starts from the new position.
    if (SelStart() == FSelStartBeforeSearch && SelLength() == FSelLengthBeforeSearch) {
        SetSelStart(0);
        SetSelLength(0);
    }
    const int found = FindDialogFind(request);
    // FindDialogFind has restored only the selection it met, possibly the empty one at 0, so the
    // one from the dialog's opening is put back here.
    if (found == 0) {
        SetSelStart(FSelStartBeforeSearch);
        SetSelLength(FSelLengthBeforeSearch);
    }
    return found;
}

// ---- Drag and drop --------------------------------------------------------------------------

void TCustomSxEdit::DragOver(TCustomSxEdit *source, int x, int y, bool leaving,
                             TShiftState shift, bool &accept, int &dragCursor)
{
    accept = source && !ReadOnly();
    if (!accept)
        return;
    dragCursor = (shift & ssCtrl) ? crMultiDrag : crDrag;
    if (!Dragging()) {
        // Text from another editor: the caret shows where it would land.
        ComputeCaret(x, y);
    } else if (leaving) {
        // Leaving the editor where the drag began returns the caret to the point where the mouse
        // was pressed.
        ComputeCaret(FMouseDownX, FMouseDownY);
    } else {
        TDisplayCoord p = PixelsToNearestRowColumn(x, y);
        // Keeps the caret within the visible part: with FLeftChar 11 and 80 columns it stays in 11
        // to 90. ComputeScroll gets the raw mouse position instead.
        p.Column = MinMax(p.Column, FLeftChar, FLeftChar + FCharsInWindow - 1);
        p.Row = MinMax(p.Row, FTopLine, FTopLine + FLinesInWindow - 1);
        InternalSetCaretXY(DisplayToBufferPos(p));
        ComputeScroll(x, y);
    }
}

void TCustomSxEdit::DragDrop(TCustomSxEdit *source, int x, int y, TShiftState shift)
{
    if (ReadOnly() || !source || !source->SelAvail())
        return;
    IncPaintLock();
    TScopeExit unlock([this] { DecPaintLock(); });
    ComputeCaret(x, y);
    TBufferCoord drop = CaretXY();

    // Within one editor Ctrl copies and a drop onto the selection itself does nothing; from
    // another editor Shift moves.
    const bool sameEditor = source == this;
    const TBufferCoord b = GetBlockBegin();
    const TBufferCoord e = GetBlockEnd();
    bool move = (shift & ssShift) != 0;
    bool dropAfter = false;
    if (sameEditor) {
        move = (shift & ssCtrl) == 0;
        // When moving, both edges count as part of the selection, since a drop there would change
        // nothing. When copying they are valid targets: with a selection from column 5 to 9, a
        // drop at 9 does nothing as a move but inserts as a copy.
        dropAfter = drop.Line > e.Line ||
                    (drop.Line == e.Line && (drop.Char > e.Char || (!move && drop.Char == e.Char)));
        const bool dropBefore =
            b.Line > drop.Line ||
            (b.Line == drop.Line && (b.Char > drop.Char || (!move && b.Char == drop.Char)));
        if (!dropAfter && !dropBefore)
            return;
    }

    FUndoList->BeginBlock();
    // Declared after the paint guard and so destroyed before it: the undo block closes while
    // painting is still locked.
    TScopeExit endBlock([this] { FUndoList->EndBlock(); });
    // Read before the removal below empties the selection.
    const QString text = source->GetSelText();
    if (move) {
        if (sameEditor) {
            SetSelText(QString());
            // The drop point stood behind the text just removed.
            if (dropAfter && drop.Line == e.Line)
                drop.Char -= e.Char - b.Char;
            if (dropAfter && e.Line > b.Line)
                drop.Line -= e.Line - b.Line;
        } else if (!source->ReadOnly()) {
            // A read-only source gives a copy: its text stays.
            source->SetSelText(QString());
        }
    }
    {
        const TSxEditorOptions savedOptions = FOptions;
        // Lets the caret stand past a line's end at the drop point. The guard restores the options
        // at the end of this inner block, before the closing command runs.
        FOptions |= EditorOption(eoScrollPastEol);
        TScopeExit restoreOptions([&] { FOptions = savedOptions; });
        InternalSetCaretXY(drop);
        SetBlockBegin(drop);
        if (FSelectionMode == smNormal) {
            // One item for the dropped text; past the line end it starts at the end, so that its
            // undo takes the pad away too. The blanks trimming took from the line are recorded
            // after it, so that undo puts them back before it takes the text away.
            const TBufferCoord at = CaretXY();
            // Worked out before the insertion, because it depends on the line as it is now.
            const TBufferCoord start = InsertionStart(at);
            SetSelTextPrimitive(smNormal, text, true);
            FUndoList->AddChange(sameEditor ? urDragDropInsert : urInsert, start,
                                 InsertedTextEnd(at, text), QString(), smNormal);
            RecordTrimmedBlanks();
        } else {
            // Lines and column blocks record their own items: the lines they add and the pads.
            SetSelText(text);
        }
    }
    SetBlockEnd(CaretXY());
    // The drop point travels as the command's data. It is a local variable, so the pointer is good
    // only during this call.
    CommandProcessor(ecSelGotoXY, QChar(), &drop);
}

void TCustomSxEdit::DragCanceled()
{
    // Otherwise the view could go on scrolling after the drag has ended.
    FScrollTimer.stop();
}

// ---- Dropped files and input methods --------------------------------------------------------

void TCustomSxEdit::DropFiles(int x, int y, const QStringList &files)
{
    // Needs both the option and a handler; without either one the files are ignored.
    if (HasOption(eoDropFiles) && OnDropFiles)
        OnDropFiles(*this, x, y, files);
}

void TCustomSxEdit::ImeComposition(const QString &result)
{
    // An empty result issues no command. Otherwise the command gets a pointer into this string's
    // own buffer, valid only while the caller's string lives and stays unchanged.
    if (result.isEmpty())
        return;
    // The command takes the text as UTF-16 ending in U+0000.
    CommandProcessor(ecImeStr, QChar(), const_cast<ushort *>(result.utf16()));
}

} // namespace tolvane
