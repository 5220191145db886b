/*
 * Keeps an editor's state in step with its text store, highlighter, gutter and window. Changes to
 * the lines and undo lists arrive through the handlers set by HookTextStore, which rescan
 * highlighter ranges, adjust the word wrap and mark areas for repainting. Between LinesChanging
 * and LinesChanged these areas gather in one rectangle; under a paint lock, caret updates and
 * status reports wait for DecPaintLock. RecalcCharExtent finds the cell, and SizeOrFontChanged
 * derives the visible columns and rows from it. FLines, FUndoList and FRedoList may point into
 * another editor's store, which this editor does not own.
 */
#include "ui/editor/data/SxEdit.h"

#include "ui/editor/data/SxEditHighlighter.h"
#include "ui/editor/data/SxEditKeyCmds.h"
#include "ui/editor/data/SxEditMiscClasses.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxEditUndoList.h"
#include "ui/editor/data/SxEditWordWrap.h"
#include "platform/UFreeNotifier.h"
#include "platform/UScopeGuard.h"

#include <QObject>

#include <algorithm>
#include <climits>

namespace tolvane {

namespace {

// The highlighter's default attribute for blanks.
constexpr int WhitespaceAttributeIndex = 4;

} // namespace

// A separate object rather than a part of the editor itself, so that the destructor can end it
// early and tell the editors sharing the store while the store still exists.
class TCustomSxEdit::TOwnFreeNotifier : public TFreeNotifier
{
};

// The handlers a shared store and its lists had before this editor hooked them.
struct TCustomSxEdit::TSavedStoreHandlers
{
    TSxEditStringList::TNotifyEvent OnChange;
    TSxEditStringList::TNotifyEvent OnChanging;
    TSxEditStringList::TNotifyEvent OnCleared;
    TSxEditStringList::TStringListChangeEvent OnDeleted;
    TSxEditStringList::TStringListChangeEvent OnInserted;
    TSxEditStringList::TStringListChangeEvent OnPutted;
    TSxEditUndoList::TNotifyEvent OnAddedUndo;
    // Taken from the redo list's OnAddedUndo, as both lists raise an event of that name.
    TSxEditUndoList::TNotifyEvent OnAddedRedo;
};

TCustomSxEdit::TCustomSxEdit()
{
    FCellCounts.fill(0xFF);
    FFreeNotifier = std::make_unique<TOwnFreeNotifier>();
    FOrigLines = std::make_unique<TSxEditStringList>(
        [this](const QString &line) { return ExpandWideGlyphs(line); });
    FLines = FOrigLines.get();
    FOrigUndoList = std::make_unique<TSxEditUndoList>();
    FOrigRedoList = std::make_unique<TSxEditUndoList>();
    FUndoList = FOrigUndoList.get();
    FRedoList = FOrigRedoList.get();
    // The hooks go onto whatever FLines, FUndoList and FRedoList point to, so those must be set
    // first.
    HookTextStore();

    FSelectedColor = std::make_unique<TSxSelectedColor>();
    FSelectedColor->OnChange = [this] { InvalidateSelection(); };
    FBookMarkOptions = std::make_unique<TSxBookMarkOpt>();
    FBookMarkOptions->OnChange = [this] { InvalidateGutter(); };
    FBookMarkOptions->RequestFreeNotification = [this](TCustomImageList *list) {
        WatchBookmarkImages(list);
    };
    FGutter = std::make_unique<TSxGutter>();
    FGutter->OnChange = [this] { GutterChanged(); };
    FGutterWidth = FGutter->Width();
    // The 2 pixels keep the caret of column 1 clear of the gutter: a vertical line is drawn 1
    // pixel left of its cell and so lands at FGutterWidth + 1.
    FTextOffset = FGutterWidth + 2;

    FKbdHandler = std::make_unique<TSxEditKbdHandler>();
    FKeyStrokes = std::make_unique<TSxEditKeyStrokes>(this);
    FMarks = std::make_unique<TSxEditMarkList>(this);
    FMarks->OnChange = [this] { InvalidateGutter(); };
    ResetDefaultKeystrokes();

    FScrollTimer.setInterval(100);
    QObject::connect(&FScrollTimer, &QTimer::timeout, [this] { ScrollTimerHandler(); });
}

TCustomSxEdit::~TCustomSxEdit()
{
    // From here on nothing may reach the window: the part of the object that answers for it is
    // already gone.
    FDestroying = true;
    FScrollTimer.stop();
    FFreeNotifier.reset(); // editors sharing our store release it while it still exists
    // With FDestroying set this just unregisters; the measuring and scanning that otherwise follow
    // are skipped.
    SetHighlighter(nullptr);
    SetSearchEngine(nullptr);
    WatchBookmarkImages(nullptr);
    ReleaseSharedLines();
    FMarks->OnChange = nullptr;
    FMarks.reset();
    FGutter->OnChange = nullptr;
    FSelectedColor->OnChange = nullptr;
    FBookMarkOptions->OnChange = nullptr;
    // ReleaseSharedLines has made FLines our own store again, so no other editor's handlers are
    // lost here. Clearing comes after the sharing editors have let go, because they put back the
    // handlers they had saved.
    FLines->OnChange = nullptr;
    FLines->OnChanging = nullptr;
    FLines->OnCleared = nullptr;
    FLines->OnDeleted = nullptr;
    FLines->OnInserted = nullptr;
    FLines->OnPutted = nullptr;
    FOrigUndoList->OnAddedUndo = nullptr;
    FOrigRedoList->OnAddedUndo = nullptr;
}

// ---- Line store in use ----------------------------------------------------------------------

void TCustomSxEdit::HookTextStore()
{
    // Each handler captures its own copy of the saved set and calls the earlier handler before
    // this editor's reaction, so the editor that had the store first also updates first. On our
    // own store nothing is saved and the copies are empty.
    const TSavedStoreHandlers saved = FSavedHandlers ? *FSavedHandlers : TSavedStoreHandlers{};
    FLines->OnChange = [this, saved](TSxEditStringList &sender) {
        if (saved.OnChange)
            saved.OnChange(sender);
        LinesChanged();
    };
    FLines->OnChanging = [this, saved](TSxEditStringList &sender) {
        if (saved.OnChanging)
            saved.OnChanging(sender);
        LinesChanging();
    };
    FLines->OnCleared = [this, saved](TSxEditStringList &sender) {
        if (saved.OnCleared)
            saved.OnCleared(sender);
        ListCleared();
    };
    FLines->OnDeleted = [this, saved](TSxEditStringList &sender, int index, int count) {
        if (saved.OnDeleted)
            saved.OnDeleted(sender, index, count);
        ListDeleted(index, count);
    };
    FLines->OnInserted = [this, saved](TSxEditStringList &sender, int index, int count) {
        if (saved.OnInserted)
            saved.OnInserted(sender, index, count);
        ListInserted(index, count);
    };
    FLines->OnPutted = [this, saved](TSxEditStringList &sender, int index, int count) {
        if (saved.OnPutted)
            saved.OnPutted(sender, index, count);
        ListPutted(index, count);
    };
    FUndoList->OnAddedUndo = [this, saved](TSxEditUndoList &sender) {
        if (saved.OnAddedUndo)
            saved.OnAddedUndo(sender);
        UndoRedoAdded(sender);
    };
    FRedoList->OnAddedUndo = [this, saved](TSxEditUndoList &sender) {
        if (saved.OnAddedRedo)
            saved.OnAddedRedo(sender);
        UndoRedoAdded(sender);
    };
}

void TCustomSxEdit::ShareLinesWith(TCustomSxEdit &other)
{
    if (&other == this || other.FLines == FLines)
        return;
    // A store shared earlier is let go first; its saved handlers would otherwise be overwritten
    // below and could not be put back.
    ReleaseSharedLines();
    const bool wordWrap = WordWrap();
    // The word wrap is built for the lines in use, so it is switched off before the pointers
    // change and built again on the new store at the end.
    SetWordWrap(false);
    FSavedHandlers = std::make_unique<TSavedStoreHandlers>(TSavedStoreHandlers{
        other.FLines->OnChange, other.FLines->OnChanging, other.FLines->OnCleared,
        other.FLines->OnDeleted, other.FLines->OnInserted, other.FLines->OnPutted,
        other.FUndoList->OnAddedUndo, other.FRedoList->OnAddedUndo});
    FLines = other.FLines;
    FUndoList = other.FUndoList;
    FRedoList = other.FRedoList;
    HookTextStore();
    FChainedEditor = &other;
    // When the other editor goes, the link is cleared before the unhooking, which asserts that
    // none is left.
    other.FFreeNotifier->FreeNotification(this, [this] {
        FChainedEditor = nullptr;
        UnhookTextStore();
    });
    Invalidate();
    // One column past the longest line, so that the caret can stand behind its end. A greater
    // width already in use is kept.
    SetMaxScrollWidth(std::max(FMaxScrollWidth, FLines->LengthOfLongestLine() + 1));
    UpdateScrollBars();
    SetWordWrap(wordWrap);
}

void TCustomSxEdit::ReleaseSharedLines()
{
    if (FChainedEditor) {
        FChainedEditor->FFreeNotifier->RemoveFreeNotification(this);
        FChainedEditor = nullptr;
    }
    UnhookTextStore();
}

void TCustomSxEdit::UnhookTextStore()
{
    Q_ASSERT(!FChainedEditor);
    // On our own store there is nothing to put back, which lets ReleaseSharedLines be called
    // whether or not a store is shared.
    if (FLines == FOrigLines.get())
        return;
    const bool wordWrap = WordWrap();
    SetWordWrap(false);
    FLines->OnChange = FSavedHandlers->OnChange;
    FLines->OnChanging = FSavedHandlers->OnChanging;
    FLines->OnCleared = FSavedHandlers->OnCleared;
    FLines->OnDeleted = FSavedHandlers->OnDeleted;
    FLines->OnInserted = FSavedHandlers->OnInserted;
    FLines->OnPutted = FSavedHandlers->OnPutted;
    FUndoList->OnAddedUndo = FSavedHandlers->OnAddedUndo;
    FRedoList->OnAddedUndo = FSavedHandlers->OnAddedRedo;
    FSavedHandlers.reset();
    FLines = FOrigLines.get();
    FUndoList = FOrigUndoList.get();
    FRedoList = FOrigRedoList.get();
    Invalidate();
    SetMaxScrollWidth(std::max(FMaxScrollWidth, FLines->LengthOfLongestLine() + 1));
    UpdateScrollBars();
    SetWordWrap(wordWrap);
}

// ---- Text ---------------------------------------------------------------------------------

QString TCustomSxEdit::Text() const
{
    return FLines->Text();
}

void TCustomSxEdit::SetText(const QString &value)
{
    FLines->SetText(value);
}

void TCustomSxEdit::ClearAll()
{
    FLines->Clear();
    FMarks->Clear();
    // The slots hold pointers, so they are emptied along with the mark list.
    FBookmarks.fill(nullptr);
    FUndoList->ClearList();
    FRedoList->ClearList();
    SetModified(false);
}

void TCustomSxEdit::SetModified(bool value)
{
    if (value == FModified)
        return;
    FModified = value;
    // On becoming unmodified, a group break ends the current undo group, so that later typing does
    // not join the changes made before this point. It is added before the list records its initial
    // state.
    if (!value && HasOption(eoGroupUndo) && FUndoList->CanUndo())
        FUndoList->AddGroupBreak();
    FUndoList->SetInitialState(!value);
    StatusChanged(StatusChange(scModified));
}

void TCustomSxEdit::UndoRedoAdded(TSxEditUndoList &sender)
{
    // The flag follows the undo list's initial state instead of simply being set, so it can also
    // return to unmodified.
    SetModified(!FUndoList->InitialState());
    const TSxEditUndoItem *newest = FUndoList->PeekItem();
    // A new change makes what was undone unreachable; replaying a redo does not.
    if (&sender == FUndoList && !StateFlag(sfInsideRedo) && !FUndoList->InsideRedo() && newest &&
        newest->Reason != urGroupBreak)
        FRedoList->ClearList();
    // While a block is open on the reporting list, OnChange is held back, so a block of ten
    // changes does not raise it ten times.
    if (sender.BlockCount() == 0)
        DoChange();
}

void TCustomSxEdit::DoChange()
{
    if (OnChange)
        OnChange(*this);
}

// ---- Properties ---------------------------------------------------------------------------

void TCustomSxEdit::SetActiveLineColor(TColor value)
{
    if (value == FActiveLineColor)
        return;
    FActiveLineColor = value;
    // EditorBackground uses this colour for the caret line alone, so repainting that line is
    // enough.
    InvalidateLine(FCaretY);
}

void TCustomSxEdit::SetBorderStyle(TBorderStyle value)
{
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    RecreateWnd();
}

void TCustomSxEdit::SetColor(TColor value)
{
    if (value == FColor)
        return;
    FColor = value;
    Invalidate();
}

void TCustomSxEdit::SetFontColor(TColor value)
{
    if (value == FFontColor)
        return;
    FFontColor = value;
    Invalidate();
}

void TCustomSxEdit::SetExtraLineSpacing(int value)
{
    FExtraLineSpacing = value;
    FontChanged();
}

void TCustomSxEdit::SetFontSmoothing(TSxFontSmoothMethod value)
{
    if (value == FFontSmoothing)
        return;
    FFontSmoothing = value;
    Invalidate();
}

void TCustomSxEdit::SetHideSelection(bool value)
{
    if (value == FHideSelection)
        return;
    FHideSelection = value;
    InvalidateSelection();
}

void TCustomSxEdit::SetInsertMode(bool value)
{
    if (value == FInsertMode)
        return;
    FInsertMode = value;
    InitializeCaret();
    StatusChanged(StatusChange(scInsertMode));
}

void TCustomSxEdit::SetInsertCaret(TSxEditCaretType value)
{
    if (value == FInsertCaret)
        return;
    FInsertCaret = value;
    InitializeCaret();
}

void TCustomSxEdit::SetOverwriteCaret(TSxEditCaretType value)
{
    if (value == FOverwriteCaret)
        return;
    FOverwriteCaret = value;
    InitializeCaret();
}

void TCustomSxEdit::SetKeystrokes(const TSxEditKeyStrokes *value)
{
    if (value)
        FKeyStrokes->Assign(*value);
    else
        FKeyStrokes->Clear();
}

std::unique_ptr<TSxEditKeyStrokes>
TCustomSxEdit::KeystrokesReference(const TCustomSxEdit *ancestor) const
{
    // The reference is the ancestor's set, or the defaults when there is no ancestor.
    // KeystrokesStored compares with it, so an unchanged set counts as not stored.
    auto reference = std::make_unique<TSxEditKeyStrokes>(FKeyStrokes->Owner());
    if (ancestor)
        reference->Assign(ancestor->Keystrokes());
    else
        reference->LoadDefaults();
    return reference;
}

bool TCustomSxEdit::KeystrokesStored(const TCustomSxEdit *ancestor) const
{
    return !FKeyStrokes->SameAs(*KeystrokesReference(ancestor));
}

void TCustomSxEdit::ResetDefaultKeystrokes()
{
    FKeyStrokes->LoadDefaults();
}

void TCustomSxEdit::SetMaxScrollWidth(int value)
{
    // The upper limit stays one below INT_MAX, so that adding one more column to the stored width
    // cannot overflow.
    value = std::clamp(value, 1, INT_MAX - 1);
    if (value == FMaxScrollWidth)
        return;
    FMaxScrollWidth = value;
    if (HasOption(eoScrollPastEol))
        UpdateScrollBars();
}

int TCustomSxEdit::MaxUndo() const
{
    return FUndoList->MaxUndoActions();
}

void TCustomSxEdit::SetMaxUndo(int value)
{
    if (value < 0)
        return;
    FUndoList->SetMaxUndoActions(value);
    FRedoList->SetMaxUndoActions(value);
}

void TCustomSxEdit::SetOptions(TSxEditorOptions value)
{
    if (value == FOptions)
        return;
    const TSxEditorOptions old = FOptions;
    if (!(old & EditorOption(eoScrollPastEol)))
        SetLeftChar(FLeftChar);
    if (!(old & EditorOption(eoScrollPastEof)))
        SetTopLine(FTopLine);
    FOptions = value;
    // Setting the caret to its present place puts it through the limits of the new options, which
    // must already be stored in FOptions.
    InternalSetCaretXY(CaretXY());
    if (HasOption(eoScrollPastEol)) {
        // Re-limiting the ends keeps the active mode: undo switches this option on after
        // choosing the mode of the item it puts back.
        const TSxSelectionMode mode = FActiveSelectionMode;
        // Both ends are copied before either is set, so one setter cannot spoil the value meant
        // for the other.
        const TBufferCoord blockBegin = FBlockBegin;
        const TBufferCoord blockEnd = FBlockEnd;
        SetBlockBegin(blockBegin);
        SetBlockEnd(blockEnd);
        SetActiveSelectionMode(mode);
    }
    // XOR leaves the bits that differ: 0101 against 0110 gives 0011. An option that keeps its
    // value thus triggers nothing below.
    const TSxEditorOptions changed = old ^ value;
    if ((changed & EditorOption(eoDropFiles)) && HandleAllocated())
        DragAcceptFiles(HasOption(eoDropFiles));
    if (FShowSpecialChars != HasOption(eoShowSpecialChars)) {
        FShowSpecialChars = HasOption(eoShowSpecialChars);
        Invalidate();
    }
    constexpr TSxEditorOptions scrollOptions =
        EditorOption(eoDisableScrollArrows) | EditorOption(eoHideShowScrollbars) |
        EditorOption(eoScrollPastEof) | EditorOption(eoScrollPastEol);
    if (changed & scrollOptions)
        UpdateScrollBars();
}

void TCustomSxEdit::DoSetReadOnly(bool value)
{
    if (value == FReadOnly)
        return;
    FReadOnly = value;
    StatusChanged(StatusChange(scReadOnly));
}

void TCustomSxEdit::SetRightEdge(int value)
{
    if (value == FRightEdge)
        return;
    FRightEdge = value;
    Invalidate();
}

void TCustomSxEdit::SetRightEdgeColor(TColor value)
{
    if (value == FRightEdgeColor)
        return;
    FRightEdgeColor = value;
    if (HandleAllocated()) {
        // With the edge at 80, a cell of 8 and an offset of 32, x is 672 and the strip covers
        // pixels 671 and 672.
        const int x = FRightEdge * FCharWidth + FTextOffset;
        InvalidateClientRect(QRect(x - 1, 0, 2, ClientSize().height()));
    }
}

void TCustomSxEdit::SetScrollBars(TScrollStyle value)
{
    if (value == FScrollBars)
        return;
    FScrollBars = value;
    UpdateScrollBars();
    Invalidate();
}

void TCustomSxEdit::SetSearchEngine(TSxEditSearchCustom *value)
{
    if (value == FSearchEngine)
        return;
    if (FSearchEngine)
        FSearchEngine->RemoveFreeNotification(this);
    FSearchEngine = value;
    // The engine is not owned, so the callback drops the pointer when the engine is destroyed. The
    // old engine had to be unregistered above, or its end would clear the pointer to the new one.
    if (value)
        value->FreeNotification(this, [this] { FSearchEngine = nullptr; });
}

TFreeNotifier *TCustomSxEdit::ImageListNotifier(TCustomImageList *) const
{
    return nullptr;
}

void TCustomSxEdit::WatchBookmarkImages(TCustomImageList *list)
{
    if (FWatchedImages)
        FWatchedImages->RemoveFreeNotification(this);
    FWatchedImages = list ? ImageListNotifier(list) : nullptr;
    if (FWatchedImages) {
        FWatchedImages->FreeNotification(this, [this] {
            // Cleared before the options are told: should they come back through
            // RequestFreeNotification, WatchBookmarkImages finds no notifier to unregister from.
            FWatchedImages = nullptr;
            FBookMarkOptions->SetBookmarkImages(nullptr); // its OnChange invalidates the gutter
        });
    }
}

void TCustomSxEdit::SetTabWidth(int value)
{
    value = std::clamp(value, 1, 256);
    if (value == FTabWidth)
        return;
    FTabWidth = value;
    FLines->SetTabWidth(value);
    Invalidate();
    // Tabs of another width change where lines break, so the wrap is computed anew. Lines may then
    // start on other rows, which moves what the gutter shows.
    if (FWordWrapPlugin) {
        FWordWrapPlugin->Reset();
        InvalidateGutter();
    }
}

void TCustomSxEdit::SetWordWrap(bool value)
{
    if (value == WordWrap())
        return;
    Invalidate();
    const bool caretWasInView = CaretInView();
    const int topLine = RowToLine(FTopLine);
    if (value) {
        FWordWrapPlugin = std::make_unique<TSxWordWrapPlugin>(this);
        // A horizontal scroll position left from the unwrapped view would hide the start of the
        // rows.
        SetLeftChar(1);
    } else {
        FWordWrapPlugin.reset();
    }
    SetTopLine(LineToRow(topLine));
    UpdateScrollBars();
    if (HasOption(eoScrollPastEol)) {
        const TBufferCoord blockBegin = FBlockBegin;
        const TBufferCoord blockEnd = FBlockEnd;
        InternalSetCaretXY(CaretXY());
        SetBlockBegin(blockBegin);
        SetBlockEnd(blockEnd);
    }
    if (caretWasInView)
        EnsureCursorPosVisible();
}

void TCustomSxEdit::AddPlugin(TSxEditPlugin *plugin)
{
    // A plugin added twice is kept once, so it paints once per pass.
    if (std::find(FPlugins.begin(), FPlugins.end(), plugin) == FPlugins.end())
        FPlugins.push_back(plugin);
}

void TCustomSxEdit::RemovePlugin(TSxEditPlugin *plugin)
{
    FPlugins.erase(std::remove(FPlugins.begin(), FPlugins.end(), plugin), FPlugins.end());
}

void TCustomSxEdit::SetStateFlag(TSxStateFlag flag, bool on)
{
    if (on)
        FStateFlags |= quint16(1u << flag);
    else
        FStateFlags &= quint16(~(1u << flag));
}

// ---- Line store reactions -------------------------------------------------------------------

void TCustomSxEdit::LinesChanging()
{
    SetStateFlag(sfLinesChanging, true);
}

void TCustomSxEdit::LinesChanged()
{
    // The flag goes first, so that what is invalidated from here on reaches the window directly
    // instead of joining FInvalidRect.
    SetStateFlag(sfLinesChanging, false);
    if (!HandleAllocated())
        return;
    UpdateScrollBars();
    // The block starts anew at the caret, since its old ends may lie in text that has changed. The
    // active mode is saved around the setter so that it survives.
    const TSxSelectionMode mode = FActiveSelectionMode;
    SetBlockBegin(CaretXY());
    SetActiveSelectionMode(mode);
    if (!FInvalidRect.isEmpty())
        InvalidateRect(FInvalidRect, false);
    FInvalidRect = QRect();
    if (FGutter->ShowLineNumbers() && FGutter->AutoSize())
        FGutter->UpdateAutoSizeDigits(FLines->Count());
    // With fewer lines the top may lie past the end, and setting it again puts it through its
    // limits.
    if (!HasOption(eoScrollPastEof))
        SetTopLine(FTopLine);
}

void TCustomSxEdit::ListCleared()
{
    if (FWordWrapPlugin)
        FWordWrapPlugin->Reset();
    FUndoList->ClearList();
    FRedoList->ClearList();
    // The areas gathered so far can be dropped, because Invalidate marks the whole client area.
    FInvalidRect = QRect();
    Invalidate();
    SetCaretXY(BufferCoord(1, 1));
    SetTopLine(1);
    SetLeftChar(1);
    // The bits are added without going through StatusChanged, so this line reports nothing itself
    // and they go out with the next report.
    FStatusChanges |= StatusChange(scAll);
}

void TCustomSxEdit::ListDeleted(int index, int count)
{
    // The line that moved up to index now follows another line, so its starting state may differ.
    // Indexes count from 0 and line numbers from 1, hence the index + 1 below.
    if (FHighlighter && FLines->Count() > 0)
        ScanFrom(index);
    if (FWordWrapPlugin)
        FWordWrapPlugin->LinesDeleted(index, count);
    InvalidateLines(index + 1, INT_MAX);
    InvalidateGutterLines(index + 1, INT_MAX);
}

void TCustomSxEdit::ListInserted(int index, int count)
{
    if (FHighlighter && FLines->Count() > 0) {
        // The inserted lines have no range yet, so each is scanned once.
        int line = index;
        do
            line = ScanFrom(line) + 1;
        while (line < index + count);
    }
    if (FWordWrapPlugin)
        FWordWrapPlugin->LinesInserted(index, count);
    InvalidateLines(index + 1, INT_MAX);
    InvalidateGutterLines(index + 1, INT_MAX);
    GrowMaxScrollWidthTo(index, count);
}

void TCustomSxEdit::ListPutted(int index, int count)
{
    int last = index + 1;
    // A result other than 0 is treated as a shift of the rows below, so text and gutter are
    // repainted to the bottom.
    if (FWordWrapPlugin && FWordWrapPlugin->LinesPutted(index, count) != 0) {
        last = INT_MAX;
        InvalidateGutterLines(index + 1, last);
    }
    if (FHighlighter) {
        const int scanned = ScanFrom(index) + 1;
        // Another editor's highlighter may have left other ranges in a shared store.
        last = FLines != FOrigLines.get() ? INT_MAX : std::max(last, scanned);
    }
    InvalidateLines(index + 1, last);
    GrowMaxScrollWidthTo(index, count);
}

void TCustomSxEdit::GrowMaxScrollWidthTo(int index, int count)
{
    // Written text is never out of reach: the scroll width grows past every written line (so
    // the caret can stand, and type, at its end), with or without eoAutoSizeMaxScrollWidth
    // (which also grows it with the scroll position). Otherwise the caret, a selection of all
    // and the view would stop at the width inside a longer line, and what lies beyond would
    // still run.
    const int end = std::min(index + std::max(count, 1), FLines->Count());
    // A line can show at most a tab's width (or a wide glyph's two columns) per character:
    // one that cannot reach the width is not measured.
    const qint64 widest = std::max(FTabWidth, 2);
    for (int line = std::max(index, 0); line < end; ++line) {
        // With a tab width of 8 and a scroll width of 1024, 100 characters reach at most 800
        // columns and are skipped; 200 could reach 1600 and are measured. The 64-bit factor keeps
        // the product from overflowing.
        if (FLines->LineLength(line) * widest < FMaxScrollWidth)
            continue;
        const int length = FLines->GetExpandedStringLength(line);
        if (length >= FMaxScrollWidth)
            SetMaxScrollWidth(length + 1);
    }
}

// ---- Highlighter ranges -------------------------------------------------------------------

int TCustomSxEdit::ScanFrom(int index)
{
    if (index >= FLines->Count())
        return index;
    if (index == 0)
        FHighlighter->ResetRangeState();
    else
        FHighlighter->RestoreRange(FLines->GetRange(index - 1));
    for (;;) {
        FHighlighter->SetLineText(FLines->Get(index), index);
        FHighlighter->SkipToEndOfLine();
        const TSxEditRange range = TSxEditRange(FHighlighter->CurrentRange());
        // An unchanged end state means that the next line starts as before, so the scan can stop.
        // The index returned is then the last line scanned, which ListInserted and ListPutted
        // build on.
        if (range == FLines->GetRange(index))
            break;
        FLines->PutRange(index, range);
        if (index + 1 >= FLines->Count())
            break;
        // No range is restored for the next line, as the highlighter carries its state over from
        // the end of this one.
        ++index;
    }
    return index;
}

void TCustomSxEdit::ScanRanges()
{
    if (!FHighlighter || FLines->Count() == 0)
        return;
    FHighlighter->ResetRangeState();
    // Unlike ScanFrom, this does not stop at an equal range: the stored ranges may stem from other
    // scanning rules, and a chance match would say nothing about the lines below.
    for (int i = 0; i < FLines->Count(); ++i) {
        FHighlighter->SetLineText(FLines->Get(i), i);
        FHighlighter->SkipToEndOfLine();
        FLines->PutRange(i, TSxEditRange(FHighlighter->CurrentRange()));
    }
}

void TCustomSxEdit::SetHighlighter(TSxCustomHighlighter *value)
{
    if (value == FHighlighter)
        return;
    // The same listener value serves to add and to remove, so it has to be built alike on each
    // call, with this and 0 beside the function.
    const TSxNotifyEvent listener{[this](TObject *sender) {
                                      HighlighterAttrChanged(
                                          dynamic_cast<TSxCustomHighlighter *>(sender));
                                  },
                                  this, 0};
    if (FHighlighter) {
        FHighlighter->RemoveChangeListener(listener);
        FHighlighter->RemoveFreeNotification(this);
    }
    if (value) {
        value->AddChangeListener(listener);
        value->FreeNotification(this, [this] { HighlighterFreed(); });
    }
    FHighlighter = value;
    // Passing the new highlighter leads to a full scan; null leads to a repaint with the stored
    // ranges left as they are.
    if (!FDestroying)
        HighlighterAttrChanged(FHighlighter);
}

// The highlighter is being destroyed: its listeners went with it, so it is only dropped.
void TCustomSxEdit::HighlighterFreed()
{
    FHighlighter = nullptr;
    HighlighterAttrChanged(nullptr);
}

// Sender is the highlighter when its scanning may have changed, none when only a colour or
// style did.
void TCustomSxEdit::HighlighterAttrChanged(void *sender)
{
    RecalcCharExtent();
    if (sender) {
        FLines->BeginUpdate();
        {
            // A highlighter that fails must not leave the store's bracket open for good.
            const TScopeFail close([this] { FLines->EndUpdate(); });
            // On failure the guard closes the bracket, on success the call after the block does,
            // so EndUpdate runs once either way.
            ScanRanges();
        }
        FLines->EndUpdate();
    } else {
        Invalidate();
    }
    SizeOrFontChanged(true);
}

// ---- Metrics ------------------------------------------------------------------------------

void TCustomSxEdit::RecalcCharExtent()
{
    // Which of regular, bold, italic and bold italic (the style's bits 0 and 1) are drawn.
    std::array<bool, 4> used{};
    if (FHighlighter && FHighlighter->AttributeCount() > 0) {
        for (int i = 0; i < FHighlighter->AttributeCount(); ++i)
            used[FHighlighter->GetAttribute(i)->Style() & 3] = true;
    } else {
        used[FontStyle() & 3] = true;
    }
    FLineHeight = 0;
    FCharWidth = 0;
    FCellCounts.fill(0xFF);
    for (const quint8 style : {quint8(0), quint8(2), quint8(1), quint8(3)}) {
        if (!used[style])
            continue;
        const QSize cell = MeasureCell(style);
        // The cell takes the greatest height and width of the styles in use, so that none is cut
        // off: 7 x 15 and 8 x 14 give a cell of 8 x 15.
        FLineHeight = std::max(FLineHeight, cell.height());
        FCharWidth = std::max(FCharWidth, cell.width());
    }
    FLineHeight += FExtraLineSpacing;
}

void TCustomSxEdit::SizeOrFontChanged(bool fontChanged)
{
    // A cell width of 0 means that nothing has been measured yet, and the column count below would
    // divide by it.
    if (!HandleAllocated() || FCharWidth == 0)
        return;
    const QSize client = ClientSize();
    // This is the pixel position of column 1, which turns negative when scrolled. With a gutter of
    // 30, FLeftChar 11 and a cell of 8 it is 32 - 80 = -48, which puts column 11 at pixel 32.
    FTextOffset = FGutterWidth + 2 - (FLeftChar - 1) * FCharWidth;
    FCharsInWindow = std::max(0, client.width() - FGutterWidth - 2) / FCharWidth;
    FLinesInWindow = FLineHeight > 0 ? client.height() / FLineHeight : 0;
    if (FWordWrapPlugin) {
        FWordWrapPlugin->DisplayChanged();
        Invalidate();
    }
    if (fontChanged) {
        if (FGutter->ShowLineNumbers())
            GutterChanged();
        else
            UpdateScrollBars();
        InitializeCaret();
        SetStateFlag(sfCaretChanged, false);
        Invalidate();
    } else {
        UpdateScrollBars();
    }
    SetStateFlag(sfScrollbarChanged, false);
    if (!HasOption(eoScrollPastEol))
        SetLeftChar(FLeftChar);
    if (!HasOption(eoScrollPastEof))
        SetTopLine(FTopLine);
}

void TCustomSxEdit::FontChanged()
{
    RecalcCharExtent();
    SizeOrFontChanged(true);
}

void TCustomSxEdit::InvalidateExpandedLengths()
{
    FLines->InvalidateExpandedLengths();
}

void TCustomSxEdit::GutterChanged()
{
    // The digits are settled before the width is asked for, since they may change it. A new width
    // goes through SetGutterWidth, which also shifts the text; with the old width repainting the
    // gutter will do.
    if (FGutter->ShowLineNumbers() && FGutter->AutoSize())
        FGutter->UpdateAutoSizeDigits(FLines->Count());
    const int width =
        FGutter->RealWidth(FGutter->UseFontStyle() ? GutterCharWidth() : FCharWidth);
    if (width == FGutterWidth)
        InvalidateGutter();
    else
        SetGutterWidth(width);
}

void TCustomSxEdit::SetGutterWidth(int value)
{
    value = std::max(value, 0);
    if (value == FGutterWidth)
        return;
    FGutterWidth = value;
    FTextOffset = FGutterWidth + 2 - (FLeftChar - 1) * FCharWidth;
    // The text offset is kept right even without a window. The rest needs a client size and a cell
    // width, and SizeOrFontChanged computes it once they exist.
    if (!HandleAllocated() || FCharWidth == 0)
        return;
    FCharsInWindow = std::max(0, ClientSize().width() - FGutterWidth - 2) / FCharWidth;
    if (FWordWrapPlugin)
        FWordWrapPlugin->DisplayChanged();
    UpdateScrollBars();
    Invalidate();
}

// ---- Update lock and status ---------------------------------------------------------------

void TCustomSxEdit::IncPaintLock()
{
    ++FPaintLock;
}

void TCustomSxEdit::DecPaintLock()
{
    Q_ASSERT(FPaintLock > 0);
    --FPaintLock;
    // Locks nest, and the delayed work waits for the outermost unlock. Scroll bars and caret come
    // before the status report, so that a listener finds them settled.
    if (FPaintLock > 0 || !HandleAllocated())
        return;
    if (StateFlag(sfScrollbarChanged))
        UpdateScrollBars();
    constexpr TSxStatusChanges caretMoves = StatusChange(scCaretX) | StatusChange(scCaretY);
    if (FWordWrapPlugin && (FStatusChanges & caretMoves)) {
        // A caret beyond the window's right edge stands at the end of its row.
        TDisplayCoord display = DisplayXY();
        if (display.Column > FCharsInWindow + 1 && FCharsInWindow > 0) {
            if (FCaretAtEndOfRow) {
                FCaretAtEndOfRow = false;
            } else if (FStatusChanges & StatusChange(scCaretY)) {
                // With 80 columns in the window, a caret at column 90 goes to column 81 after a
                // vertical move. The buffer column changes with it, so scCaretX joins the report
                // below.
                display.Column = FCharsInWindow + 1;
                FCaretX = DisplayToBufferPos(display).Char;
                FStatusChanges |= StatusChange(scCaretX);
                UpdateLastCaretX();
            }
            SetStateFlag(sfCaretChanged, true);
        }
    }
    if (StateFlag(sfCaretChanged))
        UpdateCaret();
    if (FStatusChanges != 0)
        DoOnStatusChange(FStatusChanges);
}

void TCustomSxEdit::StatusChanged(TSxStatusChanges changes)
{
    // Changes add up as bits, so several made under one lock reach the listener in a single
    // report.
    FStatusChanges |= changes;
    if (FPaintLock == 0)
        DoOnStatusChange(FStatusChanges);
}

void TCustomSxEdit::DoOnStatusChange(TSxStatusChanges)
{
    // Without a listener the changes wait for the next report.
    if (!OnStatusChange)
        return;
    OnStatusChange(*this, FStatusChanges);
    FStatusChanges = 0;
}

// ---- Caret shape and focus ----------------------------------------------------------------

void TCustomSxEdit::InitializeCaret()
{
    // With a line height of 18, the horizontal line is 2 high and starts at 16, the half block is
    // 8 high and starts at 8, and the block is 16 high from the top. UpdateCaret adds the offset
    // to the corner of the cell.
    switch (FInsertMode ? FInsertCaret : FOverwriteCaret) {
    case ctHorizontalLine:
        FCaretSize = QSize(FCharWidth, 2);
        FCaretOffset = QPoint(0, FLineHeight - 2);
        break;
    case ctHalfBlock:
        FCaretSize = QSize(FCharWidth, (FLineHeight - 2) / 2);
        FCaretOffset = QPoint(0, FCaretSize.height());
        break;
    case ctBlock:
        FCaretSize = QSize(FCharWidth, FLineHeight - 2);
        FCaretOffset = QPoint(0, 0);
        break;
    case ctVerticalLine:
        FCaretSize = QSize(2, FLineHeight - 2);
        FCaretOffset = QPoint(-1, 0);
        break;
    }
    // The caret created below has not been shown yet. With the flag still set, ShowCaret would
    // take it for visible and skip the system call.
    SetStateFlag(sfCaretVisible, false);
    if (Focused() || FAlwaysShowCaret) {
        CreateSystemCaret(FCaretSize.width(), FCaretSize.height());
        UpdateCaret();
    }
}

void TCustomSxEdit::HideCaret()
{
    // The flag changes when the system call succeeds and not otherwise, so it keeps matching what
    // the system really did.
    if (StateFlag(sfCaretVisible) && HideSystemCaret())
        SetStateFlag(sfCaretVisible, false);
}

void TCustomSxEdit::ShowCaret()
{
    if (!HasOption(eoNoCaret) && !StateFlag(sfCaretVisible) && ShowSystemCaret())
        SetStateFlag(sfCaretVisible, true);
}

void TCustomSxEdit::UpdateCaret()
{
    // The move is noted for later: DecPaintLock looks at this flag, and FocusIn places the caret
    // through InitializeCaret.
    if (FPaintLock > 0 || !(Focused() || FAlwaysShowCaret)) {
        SetStateFlag(sfCaretChanged, true);
        return;
    }
    SetStateFlag(sfCaretChanged, false);
    TDisplayCoord display = DisplayXY();
    if (FWordWrapPlugin)
        display.Column = std::min(display.Column, FCharsInWindow + 1);
    // Column 11 with a cell of 8, a text offset of 32 and a vertical line's offset of -1 gives 80
    // + 32 - 1 = 111.
    const int x = (display.Column - 1) * FCharWidth + FTextOffset + FCaretOffset.x();
    const int y = (display.Row - FTopLine) * FLineHeight + FCaretOffset.y();
    SetSystemCaretPos(x, y);
    const QSize client = ClientSize();
    // A caret scrolled under the gutter or out of the window is hidden instead of being drawn
    // there. The composition position is updated in either case.
    if (QRect(FGutterWidth, 0, client.width() - FGutterWidth, client.height()).contains(x, y))
        ShowCaret();
    else
        HideCaret();
    SetCompositionPos(x, y);
}

void TCustomSxEdit::FocusIn()
{
    CommandProcessor(ecGotFocus, QChar(0), nullptr);
    InitializeCaret();
    // With FHideSelection the selection looks different with and without the focus, so FocusIn and
    // FocusOut both repaint it.
    if (FHideSelection && SelAvail())
        InvalidateSelection();
}

void TCustomSxEdit::FocusOut()
{
    CommandProcessor(ecLostFocus, QChar(0), nullptr);
    if (Focused() || FAlwaysShowCaret)
        return;
    HideCaret();
    DestroySystemCaret();
    SetStateFlag(sfCaretVisible, false);
    if (FHideSelection && SelAvail())
        InvalidateSelection();
}

// ---- Invalidation -------------------------------------------------------------------------

void TCustomSxEdit::InvalidateClientRect(const QRect &rect)
{
    if (FDestroying || !HandleAllocated() || !Showing() || rect.isEmpty())
        return;
    if (StateFlag(sfLinesChanging))
        FInvalidRect |= rect;
    else
        InvalidateRect(rect, false);
}

void TCustomSxEdit::Invalidate()
{
    // Tested here as well as in InvalidateClientRect, because ClientSize would otherwise be called
    // before that test is reached.
    if (FDestroying)
        return;
    InvalidateClientRect(QRect(QPoint(0, 0), ClientSize()));
}

// Rows firstRow ... lastRow (lastRow may lie far below the window) as a band from x to right.
static QRect RowBand(int left, int right, int firstRow, int lastRow, int topLine,
                     int linesInWindow, int lineHeight)
{
    firstRow = std::max(firstRow, topLine);
    // One row more than fits is allowed, for the partly visible row at the bottom, and INT_MAX is
    // brought down before it is multiplied. With top row 10, 20 rows in the window and a height of
    // 16, rows 12 to INT_MAX become 12 to 30, or pixels 32 to 335.
    lastRow = std::min(lastRow, topLine + linesInWindow);
    if (lastRow < firstRow)
        return {};
    return QRect(QPoint(left, (firstRow - topLine) * lineHeight),
                 QPoint(right - 1, (lastRow - topLine + 1) * lineHeight - 1));
}

void TCustomSxEdit::InvalidateLines(int firstLine, int lastLine)
{
    if (FDestroying || !HandleAllocated() || !Showing())
        return;
    const QSize client = ClientSize();
    // The pair -1, -1 stands for the whole text area, including the space below the last line.
    if (firstLine == -1 && lastLine == -1) {
        InvalidateClientRect(
            QRect(FGutterWidth, 0, client.width() - FGutterWidth, client.height()));
        return;
    }
    firstLine = std::max(firstLine, 1);
    lastLine = std::max(lastLine, 1);
    if (lastLine < firstLine)
        std::swap(firstLine, lastLine);
    // A range that reaches the last line is extended to the bottom of the window, where lines
    // since deleted may still be showing.
    const bool toBottom = lastLine >= FLines->Count();
    if (toBottom)
        lastLine = INT_MAX;
    if (FWordWrapPlugin) {
        firstLine = LineToRow(firstLine);
        if (!toBottom)
            lastLine = LineToRow(lastLine + 1) - 1;
    }
    InvalidateClientRect(RowBand(FGutterWidth, client.width(), firstLine, lastLine, FTopLine,
                                 FLinesInWindow, FLineHeight));
}

void TCustomSxEdit::InvalidateGutterLines(int firstLine, int lastLine)
{
    if (FDestroying || !HandleAllocated() || !Showing())
        return;
    const QSize client = ClientSize();
    if (firstLine == -1 && lastLine == -1) {
        InvalidateClientRect(QRect(0, 0, FGutterWidth, client.height()));
        return;
    }
    if (lastLine < firstLine)
        std::swap(firstLine, lastLine);
    if (FWordWrapPlugin) {
        firstLine = LineToRow(firstLine);
        lastLine = lastLine > FLines->Count() ? INT_MAX : LineToRow(lastLine);
    }
    InvalidateClientRect(
        RowBand(0, FGutterWidth, firstLine, lastLine, FTopLine, FLinesInWindow, FLineHeight));
}

void TCustomSxEdit::InvalidateLine(int line)
{
    if (FDestroying || !HandleAllocated() || !Showing() || line < 1 || line > FLines->Count())
        return;
    if (FWordWrapPlugin) {
        InvalidateLines(line, line);
        return;
    }
    InvalidateClientRect(RowBand(FGutterWidth, ClientSize().width(), line, line, FTopLine,
                                 FLinesInWindow, FLineHeight));
}

void TCustomSxEdit::InvalidateSelection()
{
    InvalidateLines(GetBlockBegin().Line, GetBlockEnd().Line);
}

void TCustomSxEdit::InvalidateGutter()
{
    InvalidateGutterLines(-1, -1);
}

// ---- Painting hooks -----------------------------------------------------------------------

TColor TCustomSxEdit::EditorBackground(int line) const
{
    // The order decides: the active line's colour wins, then the highlighter's background for
    // blanks, then the editor's own colour. clNone counts as not set.
    if (FActiveLineColor != clNone && line == FCaretY)
        return FActiveLineColor;
    if (FHighlighter) {
        const TSxHighlighterAttributes *blanks =
            FHighlighter->DefaultAttribute(WhitespaceAttributeIndex);
        if (blanks && blanks->Background() != clNone)
            return blanks->Background();
    }
    return FColor;
}

void TCustomSxEdit::DoOnPaintTransientEx(TTransientType transientType, bool lock)
{
    // Nested locked pairs paint once on either side. The first ttBefore finds 0, paints and raises
    // the count to 1; an inner pair goes to 2 and back to 1 without painting; the last ttAfter
    // returns to 0 and paints.
    bool paint = FPaintTransientLock == 0;
    if (lock) {
        if (transientType == ttBefore) {
            ++FPaintTransientLock;
        } else {
            --FPaintTransientLock;
            paint = FPaintTransientLock == 0;
        }
    }
    if (!paint)
        return;
    for (TSxEditPlugin *plugin : FPlugins)
        plugin->PaintTransient(transientType);
    PaintTransient(transientType);
}

void TCustomSxEdit::DoOnPaintTransient(TTransientType transientType)
{
    DoOnPaintTransientEx(transientType, false);
}

bool TCustomSxEdit::DoOnSpecialLineColors(int line, TColor &foreground, TColor &background)
{
    // The colours are references, so a handler changes them in place and sets special to say that
    // they count. Without a handler they stay as passed in and the answer is false.
    bool special = false;
    if (OnSpecialLineColors)
        OnSpecialLineColors(*this, line, special, foreground, background);
    return special;
}

} // namespace tolvane
