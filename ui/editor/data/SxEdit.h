#pragma once
// The syntax-highlighting editor without its window: the text (line store), the caret and the
// selection, scrolling in rows and columns, the undo and redo lists, the commands, marks and
// search. Everything a key, a mouse click or a caller does to the editor runs here; the window
// (a widget, or a test's host) answers the few questions about pixels, focus and the system
// caret through the pure virtual operations of the section "The window" and paints the state.
//
// Positions are 1-based (TBufferCoord: character and line; TDisplayCoord: column and row).
#include "ui/base/data/UColorValues.h"
#include "ui/base/data/UControlTypes.h"
#include "ui/base/data/UKeyCodes.h"
#include "ui/editor/data/SxEditMiscClasses.h"
#include "ui/editor/data/SxEditTypes.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class TSxEditStringList;
class TSxEditUndoList;
struct TSxEditUndoItem;
class TSxGutter;
class TSxSelectedColor;
class TSxBookMarkOpt;
class TSxEditKeyStrokes;
class TSxEditKbdHandler;
class TSxCustomHighlighter;
class TSxEditSearchCustom;
class TCustomSxEdit;
class TCustomImageList;
class TFreeNotifier;

using TSxEditorCommand = quint16;

class ESxEditError : public ESxError
{
public:
    using ESxError::ESxError;
};

enum TSxEditorOption : quint8 {
    eoAltSetsColumnMode,
    eoAutoIndent,
    eoAutoSizeMaxScrollWidth,
    eoDisableScrollArrows,
    eoDragDropEditing,
    eoDropFiles,
    eoEnhanceHomeKey,
    eoEnhanceEndKey,
    eoGroupUndo,
    eoHalfPageScroll,
    eoHideShowScrollbars,
    eoKeepCaretX,
    eoNoCaret,
    eoNoSelection,
    eoRightMouseMovesCursor,
    eoScrollByOneLess,
    eoScrollHintFollows,
    eoScrollPastEof,
    eoScrollPastEol,
    eoShowScrollHint,
    eoShowSpecialChars,
    eoSmartTabDelete,
    eoSmartTabs,
    eoSpecialLineDefaultFg,
    eoTabIndent,
    eoTabsToSpaces,
    eoTrimTrailingSpaces,
};
// A set of TSxEditorOption: bit n is the option of ordinal n.
using TSxEditorOptions = quint32;
constexpr TSxEditorOptions EditorOption(TSxEditorOption option) { return 1u << option; }
// eoAutoIndent, eoDragDropEditing, eoEnhanceEndKey, eoGroupUndo, eoScrollPastEol,
// eoShowScrollHint, eoSmartTabDelete, eoSmartTabs, eoTabsToSpaces.
constexpr TSxEditorOptions SX_DEFAULT_OPTIONS = 40632722;

enum TSxStatusChange : quint8 {
    scAll,
    scCaretX,
    scCaretY,
    scLeftChar,
    scTopLine,
    scInsertMode,
    scModified,
    scSelection,
    scReadOnly,
};
using TSxStatusChanges = quint16;
constexpr TSxStatusChanges StatusChange(TSxStatusChange change) { return 1u << change; }

// The editor's state bits.
enum TSxStateFlag : quint8 {
    sfCaretChanged,
    sfScrollbarChanged,
    sfLinesChanging,
    sfIgnoreNextChar,
    sfCaretVisible,
    sfDblClicked,
    sfPossibleGutterClick,
    sfWaitForDragging,
    sfInsideRedo,
    sfGutterDragging,
};

enum TSxEditCaretType : quint8 { ctVerticalLine, ctHorizontalLine, ctHalfBlock, ctBlock };
enum TSxFontSmoothMethod : quint8 { fsmNone, fsmAntiAlias, fsmClearType };
enum TScrollHintFormat : quint8 { shfTopLineOnly, shfTopToBottom };
enum TTransientType : quint8 { ttBefore, ttAfter };
enum TSxReplaceAction : quint8 { raCancel, raSkip, raReplace, raReplaceAll };


// The commands the editor sends itself when it gets and loses the focus (no names).
constexpr TSxEditorCommand ecGotFocus = 480;
constexpr TSxEditorCommand ecLostFocus = 481;

// One mark in the gutter; bookmarks 0-9 are marks with their number.
class TSxEditMark
{
public:
    explicit TSxEditMark(TCustomSxEdit *edit);
    virtual ~TSxEditMark() = default;

    qint32 Line() const { return FLine; }
    qint32 Char() const { return FChar; }
    qint32 ImageIndex() const { return FImageIndex; }
    bool Visible() const { return FVisible; }
    bool InternalImage() const { return FInternalImage; }
    qint32 BookmarkNumber() const { return FBookmarkNumber; }
    void SetBookmarkNumber(qint32 value) { FBookmarkNumber = value; }
    bool IsBookmark() const { return FBookmarkNumber >= 0; }

    // The editor, or none once the mark is no longer in that editor's mark list.
    virtual TCustomSxEdit *GetEdit();
    virtual void SetChar(qint32 value);
    virtual void SetImageIndex(qint32 value);
    virtual void SetLine(qint32 value);
    void SetVisible(bool value);
    void SetInternalImage(bool value);

private:
    void InvalidateGutterRow(qint32 line);

    qint32 FLine = 0;
    qint32 FChar = 0;
    qint32 FImageIndex = 0;
    TCustomSxEdit *FEdit = nullptr;
    bool FVisible = false;
    bool FInternalImage = false;
    qint32 FBookmarkNumber = -1;
};

// The marks of an editor, owning them. OnChange fires on every add, extract and delete.
class TSxEditMarkList
{
public:
    using TMarksForLine = std::array<TSxEditMark *, 16>;

    explicit TSxEditMarkList(TCustomSxEdit *edit);
    ~TSxEditMarkList();

    int Count() const { return static_cast<int>(FItems.size()); }
    TSxEditMark *GetItem(int index) const { return FItems.at(index).get(); }
    void SetItem(int index, std::unique_ptr<TSxEditMark> mark);
    void Add(std::unique_ptr<TSxEditMark> mark);
    // Removes and frees the mark; nothing when it is not in the list.
    void Remove(TSxEditMark *mark);
    // Removes the mark and hands it to the caller.
    std::unique_ptr<TSxEditMark> Extract(TSxEditMark *mark);
    void Delete(int index);
    void Clear();
    int IndexOf(const TSxEditMark *mark) const;
    // The marks of a line in list order, at most 16; the rest of the array is empty.
    TMarksForLine GetMarksForLine(qint32 line) const;
    TCustomSxEdit *Edit() const { return FEdit; }

    std::function<void()> OnChange;

private:
    void Notify();

    TCustomSxEdit *FEdit;
    std::vector<std::unique_ptr<TSxEditMark>> FItems;
};

// What the editor asks of a buffer plug-in (the word wrap): rows of display positions over the
// lines of the store. Buffer characters here are columns of the expanded line; indexes are
// 0-based line indexes, rows 1-based.
class ISxEditBufferPlugin
{
public:
    virtual ~ISxEditBufferPlugin() = default;
    virtual TDisplayCoord BufferToDisplayPos(const TBufferCoord &p) = 0;
    virtual TBufferCoord DisplayToBufferPos(const TDisplayCoord &p) = 0;
    virtual int RowCount() = 0;
    virtual int GetRowLength(int row) = 0;
    // Each returns the change of the row count (rows removed for LinesDeleted).
    virtual int LinesInserted(int index, int count) = 0;
    virtual int LinesDeleted(int index, int count) = 0;
    virtual int LinesPutted(int index, int count) = 0;
    virtual void DisplayChanged() = 0;
    virtual void Reset() = 0;
};

// A plug-in that paints after the text and follows inserted and deleted lines. The program
// registers none; the editor calls the ones it has at the points the editor names.
class TSxEditPlugin
{
public:
    virtual ~TSxEditPlugin() = default;
    virtual void AfterPaint(const QRect &clip, int firstLine, int lastLine) = 0;
    virtual void PaintTransient(TTransientType transientType) = 0;
    virtual void LinesInserted(int firstLine, int count) = 0;
    virtual void LinesDeleted(int firstLine, int count) = 0;
};

// A scroll bar as the editor sets it.
struct TSxScrollBarInfo
{
    int Min = 0;
    int Max = 0;
    int Page = 0;
    int Pos = 0;
    bool Visible = false;
    // Unless eoHideShowScrollbars: a bar that cannot scroll is disabled, not hidden.
    bool DisableNoScroll = false;
    bool LowArrowEnabled = true;  // left / up
    bool HighArrowEnabled = true; // right / down
};

class TCustomSxEdit
{
public:
    using TNotifyEvent = std::function<void(TCustomSxEdit &sender)>;
    using TPlaceMarkEvent = std::function<void(TCustomSxEdit &sender, TSxEditMark *&mark)>;
    using TProcessCommandEvent = std::function<void(TCustomSxEdit &sender,
                                                    TSxEditorCommand &command, QChar &aChar,
                                                    void *data)>;
    using TContextHelpEvent = std::function<void(TCustomSxEdit &sender, const QString &word)>;
    using TDropFilesEvent =
        std::function<void(TCustomSxEdit &sender, int x, int y, const QStringList &files)>;
    using TGutterClickEvent = std::function<void(TCustomSxEdit &sender, TMouseButton button,
                                                 int x, int y, int line, TSxEditMark *mark)>;
    using TGutterGetTextEvent =
        std::function<void(TCustomSxEdit &sender, int line, QString &text)>;
    using TGutterPaintEvent = std::function<void(TCustomSxEdit &sender, int line, int x, int y)>;
    using TKeyPressWEvent = std::function<void(TCustomSxEdit &sender, QChar &key)>;
    using TMouseCursorEvent =
        std::function<void(TCustomSxEdit &sender, const TBufferCoord &aLineCharPos, int &cursor)>;
    using TReplaceTextEvent =
        std::function<void(TCustomSxEdit &sender, const QString &aSearch, const QString &aReplace,
                           int line, int column, TSxReplaceAction &action)>;
    using TScrollEvent = std::function<void(TCustomSxEdit &sender, int scrollBar)>;
    using TSpecialLineColorsEvent = std::function<void(TCustomSxEdit &sender, int line,
                                                       bool &special, TColor &fg, TColor &bg)>;
    using TStatusChangeEvent =
        std::function<void(TCustomSxEdit &sender, TSxStatusChanges changes)>;
    using TCustomSxEditSearchNotFoundEvent =
        std::function<void(TCustomSxEdit &sender, const QString &findText)>;
    // A hooked command handler: (sender, afterProcessing, handled, command, aChar, data,
    // handlerData).
    using THookedCommandEvent =
        std::function<void(TCustomSxEdit &sender, bool afterProcessing, bool &handled,
                           TSxEditorCommand &command, QChar &aChar, void *data,
                           void *handlerData)>;

    // The constructor asks nothing of the window: the window calls FontChanged() once it can
    // measure its font.
    TCustomSxEdit();
    virtual ~TCustomSxEdit();
    TCustomSxEdit(const TCustomSxEdit &) = delete;
    TCustomSxEdit &operator=(const TCustomSxEdit &) = delete;

    // ---- Text, lines and the whole control ----------------------------------------------
    TSxEditStringList &Lines() const { return *FLines; }
    QString Text() const;
    void SetText(const QString &value);
    void ClearAll();
    TSxEditUndoList &UndoList() const { return *FUndoList; }
    TSxEditUndoList &RedoList() const { return *FRedoList; }
    // Sharing: this editor uses Other's line store and undo lists, and both follow every change
    // (Other's notification handlers are saved and still called). Nothing in the program shares.
    void ShareLinesWith(TCustomSxEdit &other);
    // Back to the own store and lists, restoring the shared ones' saved handlers; nothing when
    // not sharing. Also done when the other editor goes away and on destruction.
    void ReleaseSharedLines();
    // The editor whose store is in use, none when the own one is.
    TCustomSxEdit *ChainedEditor() const { return FChainedEditor; }
    bool Modified() const { return FModified; }
    void SetModified(bool value);
    bool ReadOnly() const { return GetReadOnly(); }

    // ---- Properties ----------------------------------------------------------------------
    TColor ActiveLineColor() const { return FActiveLineColor; }
    void SetActiveLineColor(TColor value);
    TSxBookMarkOpt &BookMarkOptions() const { return *FBookMarkOptions; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    // The colour of the text without a highlighter (the font's colour).
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor value);
    int ExtraLineSpacing() const { return FExtraLineSpacing; }
    void SetExtraLineSpacing(int value);
    TSxFontSmoothMethod FontSmoothing() const { return FFontSmoothing; }
    void SetFontSmoothing(TSxFontSmoothMethod value);
    TSxGutter &Gutter() const { return *FGutter; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    TSxCustomHighlighter *Highlighter() const { return FHighlighter; }
    void SetHighlighter(TSxCustomHighlighter *value);
    TSxEditCaretType InsertCaret() const { return FInsertCaret; }
    void SetInsertCaret(TSxEditCaretType value);
    bool InsertMode() const { return FInsertMode; }
    void SetInsertMode(bool value);
    TSxEditKeyStrokes &Keystrokes() const { return *FKeyStrokes; }
    // None clears the table; otherwise the table is copied.
    void SetKeystrokes(const TSxEditKeyStrokes *value);
    // The table a stored form compares the keystrokes with: the ancestor's, or without one a
    // freshly reset default table. The differences are written only when the tables differ.
    std::unique_ptr<TSxEditKeyStrokes> KeystrokesReference(const TCustomSxEdit *ancestor) const;
    bool KeystrokesStored(const TCustomSxEdit *ancestor) const;
    TSxEditKbdHandler &KbdHandler() const { return *FKbdHandler; }
    int MaxScrollWidth() const { return FMaxScrollWidth; }
    void SetMaxScrollWidth(int value);
    int MaxUndo() const;
    void SetMaxUndo(int value);
    TSxEditorOptions Options() const { return FOptions; }
    void SetOptions(TSxEditorOptions value);
    bool HasOption(TSxEditorOption option) const { return FOptions & EditorOption(option); }
    TSxEditCaretType OverwriteCaret() const { return FOverwriteCaret; }
    void SetOverwriteCaret(TSxEditCaretType value);
    void SetReadOnly(bool value) { DoSetReadOnly(value); }
    int RightEdge() const { return FRightEdge; }
    void SetRightEdge(int value);
    TColor RightEdgeColor() const { return FRightEdgeColor; }
    void SetRightEdgeColor(TColor value);
    TColor ScrollHintColor() const { return FScrollHintColor; }
    void SetScrollHintColor(TColor value) { FScrollHintColor = value; }
    TScrollHintFormat ScrollHintFormat() const { return FScrollHintFormat; }
    void SetScrollHintFormat(TScrollHintFormat value) { FScrollHintFormat = value; }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    TSxEditSearchCustom *SearchEngine() const { return FSearchEngine; }
    void SetSearchEngine(TSxEditSearchCustom *value);
    TSxSelectedColor &SelectedColor() const { return *FSelectedColor; }
    TSxSelectionMode SelectionMode() const { return FSelectionMode; }
    void SetSelectionMode(TSxSelectionMode value);
    TSxSelectionMode ActiveSelectionMode() const { return FActiveSelectionMode; }
    void SetActiveSelectionMode(TSxSelectionMode value);
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int value);
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool value) { FWantReturns = value; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool value) { FWantTabs = value; }
    bool WordWrap() const { return FWordWrapPlugin != nullptr; }
    void SetWordWrap(bool value);
    ISxEditBufferPlugin *WordWrapPlugin() const { return FWordWrapPlugin.get(); }
    bool AlwaysShowCaret() const { return FAlwaysShowCaret; }
    void SetAlwaysShowCaret(bool value) { FAlwaysShowCaret = value; }
    // Extra word-break and identifier characters (at most U+00FF) used without a highlighter.
    QString AdditionalWordBreakChars() const { return FAdditionalWordBreakChars; }
    void SetAdditionalWordBreakChars(const QString &value) { FAdditionalWordBreakChars = value; }
    QString AdditionalIdentChars() const { return FAdditionalIdentChars; }
    void SetAdditionalIdentChars(const QString &value) { FAdditionalIdentChars = value; }

    // ---- Metrics (set from the window's font and size) ----------------------------------
    int CharWidth() const { return FCharWidth; }
    int LineHeight() const { return FLineHeight; }
    int CharsInWindow() const { return FCharsInWindow; }
    int LinesInWindow() const { return FLinesInWindow; }
    int GutterWidth() const { return FGutterWidth; }
    void SetGutterWidth(int value);
    int TextOffset() const { return FTextOffset; }
    int TopLine() const { return FTopLine; }
    void SetTopLine(int value);
    int LeftChar() const { return FLeftChar; }
    void SetLeftChar(int value);
    bool IsScrolling() const { return FIsScrolling; }
    QPoint CaretOffset() const { return FCaretOffset; }
    QSize CaretSize() const { return FCaretSize; }
    bool StateFlag(TSxStateFlag flag) const { return FStateFlags & (1u << flag); }
    // The font changed: measure the cell anew and lay out (the window calls this).
    void FontChanged();
    // The window's size or font changed.
    void SizeOrFontChanged(bool fontChanged);
    void RecalcCharExtent();
    void GutterChanged();
    // The line store's lengths are stale after a font change.
    void InvalidateExpandedLengths();

    // ---- Update lock and status -----------------------------------------------------------
    void IncPaintLock();
    void DecPaintLock();
    int PaintLock() const { return FPaintLock; }
    void StatusChanged(TSxStatusChanges changes);
    TSxStatusChanges PendingStatusChanges() const { return FStatusChanges; }

    // ---- Highlighter ranges -----------------------------------------------------------------
    // Rescans from line Index (0-based) while the range at the end of a line changes; returns
    // the last line examined.
    int ScanFrom(int index);
    void ScanRanges();

    // ---- Coordinates ---------------------------------------------------------------------
    TDisplayCoord BufferToDisplayPos(const TBufferCoord &p) const;
    // The display column of a character position (1-based) in a line's text: tabs expanded,
    // wide characters two cells, one cell for each position past the end.
    int DisplayColumnIn(const QString &line, int character) const;
    TBufferCoord DisplayToBufferPos(const TDisplayCoord &p) const;
    int LineToRow(int line) const;
    int RowToLine(int row) const;
    int DisplayLineCount() const;
    QPoint RowColumnToPixels(const TDisplayCoord &p) const;
    TDisplayCoord PixelsToRowColumn(int x, int y) const;
    TDisplayCoord PixelsToNearestRowColumn(int x, int y) const;
    // S with every glyph of n >= 2 cells preceded by n - 1 fillers U+E000.
    QString ExpandWideGlyphs(const QString &s) const;
    // Count cells of S from index First (0-based), skipping fillers; the characters copied.
    QString ShrinkWideGlyphs(const QString &s, int first, int &count) const;
    // Cells of a character: ceil(its drawn width / CharWidth). Remembered per character until
    // the cell or the font changes, since every caret move converts a line's characters.
    int CharCellCount(QChar c) const;

    // ---- Caret ---------------------------------------------------------------------------
    TBufferCoord CaretXY() const { return {FCaretX, FCaretY}; }
    int CaretX() const { return FCaretX; }
    int CaretY() const { return FCaretY; }
    void SetCaretX(int value);
    void SetCaretY(int value);
    virtual void InternalSetCaretXY(const TBufferCoord &value);
    virtual void SetCaretXY(const TBufferCoord &value);
    virtual void SetCaretXYEx(bool ensureVisible, TBufferCoord value);
    TDisplayCoord DisplayXY() const;
    int DisplayX() const;
    int DisplayY() const;
    void UpdateLastCaretX();
    void SetInternalDisplayXY(const TDisplayCoord &p);
    QString CaretLineText() const;
    void SetCaretLineText(const QString &value);
    bool CaretInView() const;
    void EnsureCursorPosVisible();
    void EnsureCursorPosVisibleEx(bool forceToMiddle, bool evenIfVisible = false);
    void MoveCaretHorz(int dx, bool select);
    void MoveCaretVert(int dy, bool select);
    void MoveCaretAndSelection(const TBufferCoord &before, const TBufferCoord &after,
                               bool select);
    void SetCaretAndSelection(const TBufferCoord &caret, const TBufferCoord &before,
                              const TBufferCoord &after);
    bool CaretAtEndOfRow() const { return FCaretAtEndOfRow; }
    int LastCaretX() const { return FLastCaretX; }
    void InitializeCaret();
    void HideCaret();
    void ShowCaret();
    void UpdateCaret();

    // ---- Selection -----------------------------------------------------------------------
    TBufferCoord BlockBegin() const { return FBlockBegin; }
    TBufferCoord BlockEnd() const { return FBlockEnd; }
    TBufferCoord GetBlockBegin() const;
    TBufferCoord GetBlockEnd() const;
    void SetBlockBegin(TBufferCoord value);
    // A block end limited to the text: past a line end only where the caret may go and the
    // selection mode keeps columns.
    TBufferCoord LimitedBlockPoint(TBufferCoord value) const;
    void SetBlockEnd(TBufferCoord value);
    bool SelAvail() const;
    bool IsPointInSelection(const TBufferCoord &value) const;
    QString GetSelText() const;
    void SetSelText(const QString &value);
    int SelStart() const;
    void SetSelStart(int value);
    int SelLength() const;
    void SetSelLength(int value);
    int RowColToCharIndex(const TBufferCoord &p) const;
    TBufferCoord CharIndexToRowCol(int index) const;
    void SelectAll();
    void SetWordBlock(TBufferCoord value);
    QString GetWordAtRowCol(const TBufferCoord &p) const;

    // ---- Words ---------------------------------------------------------------------------
    virtual bool IsIdentChar(QChar aChar) const;
    virtual bool IsWhiteChar(QChar aChar) const;
    virtual bool IsWordBreakChar(QChar aChar) const;
    virtual TBufferCoord NextWordPos() const;
    virtual TBufferCoord NextWordPosEx(const TBufferCoord &xy) const;
    virtual TBufferCoord WordStart() const;
    virtual TBufferCoord WordStartEx(const TBufferCoord &xy) const;
    virtual TBufferCoord WordEnd() const;
    virtual TBufferCoord WordEndEx(const TBufferCoord &xy) const;
    virtual TBufferCoord PrevWordPos() const;
    virtual TBufferCoord PrevWordPosEx(const TBufferCoord &xy) const;

    // ---- Scrolling -------------------------------------------------------------------------
    void UpdateScrollBars();
    // Scroll-bar messages (SB_* codes; the position as the bar reports it).
    void WMHScroll(TScrollCode code, int position);
    void WMVScroll(TScrollCode code, int position);
    // A wheel turn of Delta (120 per notch); false when the inherited handling took it.
    bool DoMouseWheel(TShiftState shift, int wheelDelta);
    QString ScrollHintText() const;

    // ---- Mouse -----------------------------------------------------------------------------
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void DblClick();
    // The mouse went to another window before its button came up (a modal box opened while
    // dragging): the auto-scroll stops.
    void CaptureChanged();
    void ComputeCaret(int x, int y);
    void ComputeScroll(int x, int y);
    // One tick of the auto-scroll timer (every 100 ms while the pointer is outside the text).
    void ScrollTimerHandler();
    virtual void UpdateMouseCursor();
    QTimer &ScrollTimer() { return FScrollTimer; }
    int ScrollDeltaX() const { return FScrollDeltaX; }
    int ScrollDeltaY() const { return FScrollDeltaY; }

    // ---- Keyboard and commands -------------------------------------------------------------
    void KeyDown(TKey &key, TShiftState shift);
    void KeyUp(TKey &key, TShiftState shift);
    // A typed character (the window's character message).
    void DoKeyPressW(QChar key);
    virtual void KeyPressW(QChar &key);
    TSxEditorCommand TranslateKeyCode(TKey code, TShiftState shift);
    virtual void CommandProcessor(TSxEditorCommand command, QChar aChar, void *data);
    virtual void ExecuteCommand(TSxEditorCommand command, QChar aChar, void *data);
    void RegisterCommandHandler(const THookedCommandEvent &handler, void *handlerData);
    void UnregisterCommandHandler(void *handlerData);
    virtual void ResetDefaultKeystrokes();

    // ---- Clipboard and undo ----------------------------------------------------------------
    bool CanPaste() const;
    bool CanUndo() const;
    bool CanRedo() const;
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void ClearSelection();
    // The text as the clipboard keeps it: with LF line breaks.
    void DoCopyToClipboard(const QString &selected);
    void Undo();
    void Redo();
    // The six edit actions of the window's Edit menu: what they do and when they are enabled.
    enum TEditAction { eaCut, eaCopy, eaPaste, eaDelete, eaUndo, eaSelectAll };
    bool ExecuteEditAction(TEditAction action);
    bool EditActionEnabled(TEditAction action) const;

    // ---- Text-changing operations ----------------------------------------------------------
    void SetSelTextPrimitive(TSxSelectionMode mode, const QString &value, bool addToUndoList);
    // The first of the lines an insertion from start in mode added: a column insertion adds
    // its lines below the last line.
    int FirstAddedLine(TSxSelectionMode mode, const TBufferCoord &start, int added) const;
    void InsertBlock(const TBufferCoord &blockBegin, const TBufferCoord &blockEnd,
                     const QString &text, bool addToUndoList);
    virtual void FindMatchingBracket();
    virtual TBufferCoord GetMatchingBracket();
    virtual TBufferCoord GetMatchingBracketEx(const TBufferCoord &aPoint);
    void DoLinesDeleted(int firstLine, int count);
    void DoLinesInserted(int firstLine, int count);

    // ---- Marks, bookmarks, search, drag and drop, dropped files, input methods -------------
    TSxEditMarkList &Marks() const { return *FMarks; }
    TSxEditMark *Bookmark(int number) const;
    bool GetBookMark(int number, int &x, int &y) const;
    void SetBookMark(int number, int x, int y);
    void ClearBookMark(int number);
    virtual void GotoBookMark(int bookMark);
    virtual void GotoLineAndCenter(int line);
    int SearchReplace(const QString &aSearch, const QString &aReplace, TSxSearchOptions options);
    // What the window's find or replace dialog asks for (its options by their dialog names).
    struct TSxFindDialogRequest
    {
        QString FindText;
        QString ReplaceText;
        bool Replace = false;
        bool ReplaceAll = false;
        bool MatchCase = false;
        bool WholeWord = false;
        bool Down = true;
    };
    // The dialogs' search: SearchReplace with the dialog's options; when nothing is found the
    // selection is restored and OnSearchNotFound, or else a notice, says so. Answers the count.
    int FindDialogFind(const TSxFindDialogRequest &request);
    // The find dialog opens: the selection is remembered for its first search.
    void FindDialogOpened();
    // The dialog's first search: from the top when the selection is unchanged since the dialog
    // opened, and with that selection back when nothing is found.
    int FindDialogFindFirst(const TSxFindDialogRequest &request);
    // The drag protocol: Source is the editor a drag of text started from.
    void DragOver(TCustomSxEdit *source, int x, int y, bool leaving, TShiftState shift,
                  bool &accept, int &dragCursor);
    void DragDrop(TCustomSxEdit *source, int x, int y, TShiftState shift);
    void DragCanceled();
    // Files dropped at (x, y).
    void DropFiles(int x, int y, const QStringList &files);
    // The text an input method composed.
    void ImeComposition(const QString &result);

    // ---- Invalidation ----------------------------------------------------------------------
    void InvalidateLines(int firstLine, int lastLine);
    void InvalidateGutterLines(int firstLine, int lastLine);
    void InvalidateLine(int line);
    void InvalidateSelection();
    void InvalidateGutter();
    // Part of the window to repaint; collected while the line store changes.
    void InvalidateClientRect(const QRect &rect);
    void Invalidate();

    // ---- Plug-ins --------------------------------------------------------------------------
    void AddPlugin(TSxEditPlugin *plugin);
    void RemovePlugin(TSxEditPlugin *plugin);
    const std::vector<TSxEditPlugin *> &Plugins() const { return FPlugins; }

    // ---- Events ----------------------------------------------------------------------------
    TNotifyEvent OnChange;
    TPlaceMarkEvent OnClearBookmark;
    TPlaceMarkEvent OnPlaceBookmark;
    TProcessCommandEvent OnCommandProcessed;
    TProcessCommandEvent OnProcessCommand;
    TProcessCommandEvent OnProcessUserCommand;
    TContextHelpEvent OnContextHelp;
    TDropFilesEvent OnDropFiles;
    TGutterClickEvent OnGutterClick;
    TGutterGetTextEvent OnGutterGetText;
    TGutterPaintEvent OnGutterPaint;
    TKeyPressWEvent OnKeyPress;
    TMouseCursorEvent OnMouseCursor;
    TReplaceTextEvent OnReplaceText;
    TScrollEvent OnScroll;
    TSpecialLineColorsEvent OnSpecialLineColors;
    TStatusChangeEvent OnStatusChange;
    TCustomSxEditSearchNotFoundEvent OnSearchNotFound;

    // ---- Hooks the painter and the window call ---------------------------------------------
    virtual bool DoOnSpecialLineColors(int line, TColor &foreground, TColor &background);
    void DoOnPaintTransientEx(TTransientType transientType, bool lock);
    void DoOnPaintTransient(TTransientType transientType);
    virtual void DoOnGutterClick(TMouseButton button, int x, int y);
    // The editor background of a line: the active-line colour, the highlighter's whitespace
    // background or the control's colour.
    TColor EditorBackground(int line) const;
    bool ShowSpecialChars() const { return FShowSpecialChars; }
    // The window's focus changed (the window calls these from its focus events).
    void FocusIn();
    void FocusOut();

protected:
    // ---- The window --------------------------------------------------------------------------
    // The window exists and can paint (false before it is shown and after it is destroyed).
    virtual bool HandleAllocated() const = 0;
    virtual bool Focused() const = 0;
    virtual bool Showing() const = 0;
    virtual QSize ClientSize() const = 0;
    virtual void InvalidateRect(const QRect &rect, bool erase) = 0;
    // Paints the invalid parts at once.
    virtual void Update() = 0;
    // Moves the pixels of Area by (dx, dy) and invalidates what they uncover.
    virtual void ScrollWindow(int dx, int dy, const QRect &area) = 0;
    virtual void SetScrollBar(int bar, const TSxScrollBarInfo &info) = 0;
    virtual void CreateSystemCaret(int width, int height) = 0;
    virtual void DestroySystemCaret() = 0;
    // Each answers whether the system did it.
    virtual bool ShowSystemCaret() = 0;
    virtual bool HideSystemCaret() = 0;
    virtual void SetSystemCaretPos(int x, int y) = 0;
    // The input method's composition window follows the caret.
    virtual void SetCompositionPos(int x, int y) = 0;
    // The cell of the base font in a style (bold 1, italic 2): advance and height.
    virtual QSize MeasureCell(quint8 style) = 0;
    // The pixel width of one digit cell of the gutter font.
    virtual int GutterCharWidth() = 0;
    // The style of the control's font (bold 1, italic 2, underline 4, strike-out 8).
    virtual quint8 FontStyle() const = 0;
    // Drawn pixel width of a character in the base font (0 for a zero-width character).
    virtual int CharPixelWidth(QChar c) const = 0;
    virtual void SetMouseCapture(bool capture) = 0;
    virtual bool MouseCapture() const = 0;
    virtual QPoint CursorClientPos() const = 0;
    virtual TShiftState KeyboardShiftState() const = 0;
    virtual void SetScreenCursor(int cursor) = 0;
    // The cursor the control shows over its text (crIBeam unless changed).
    virtual int ControlCursor() const = 0;
    virtual QSize DragDistance() const = 0;
    virtual void BeginDrag() = 0;
    virtual bool Dragging() const = 0;
    virtual bool HasPopupMenu() const = 0;
    virtual void TakeFocus() = 0;
    virtual void ShowScrollHint(const QString &text) = 0;
    virtual void HideScrollHint() = 0;
    virtual void DragAcceptFiles(bool accept) = 0;
    // "Text not found" and other notices of the search.
    virtual void ShowMessage(const QString &text) = 0;
    // The event's transient painting around caret moves, after the plug-ins painted theirs.
    virtual void PaintTransient(TTransientType transientType) = 0;
    // The window's own border and style changed.
    virtual void RecreateWnd() = 0;
    // The free notifier of a bookmark image list (the window knows the list's class); the
    // editor hooks it to drop the list when it goes. None leaves the reference unwatched.
    virtual TFreeNotifier *ImageListNotifier(TCustomImageList *list) const;

    // ---- Overridable steps -------------------------------------------------------------------
    virtual void DoChange();
    virtual bool GetReadOnly() const { return FReadOnly; }
    virtual void DoSetReadOnly(bool value);
    virtual void LinesChanged();
    virtual void NotifyHookedCommandHandlers(bool afterProcessing, TSxEditorCommand &command,
                                             QChar &aChar, void *data);
    virtual void DoOnClearBookmark(TSxEditMark *&mark);
    virtual void DoOnCommandProcessed(TSxEditorCommand command, QChar aChar, void *data);
    virtual void DoOnPlaceMark(TSxEditMark *&mark);
    virtual void DoOnProcessCommand(TSxEditorCommand &command, QChar &aChar, void *data);
    virtual TSxReplaceAction DoOnReplaceText(const QString &aSearch, const QString &aReplace,
                                             int line, int column);
    virtual void DoOnStatusChange(TSxStatusChanges changes);

    void SetStateFlag(TSxStateFlag flag, bool on);
    // For windows whose system sends no character of its own after an Alt+numpad sequence, or
    // sends the composed one: a next character other than the one the sequence typed is the
    // user's and is not dropped.
    void AltNumpadNextChar(QChar next);

private:
    friend class TSxEditMark;
    class TOwnFreeNotifier;
    struct TSavedStoreHandlers;

    // Our reactions on the store and lists in use, after the saved handlers of a shared one.
    void HookTextStore();
    // Sharing's release proper: the chained editor is dropped already.
    void UnhookTextStore();
    void HighlighterFreed();
    void WatchBookmarkImages(TCustomImageList *list);

    // The model's own steps select the ranges they change or put back (undo and redo, word
    // deletion, case changes) also where the user may not select (eoNoSelection); this lifts
    // the option for the length of such a step.
    class TOwnSelection
    {
    public:
        explicit TOwnSelection(TCustomSxEdit &edit)
            : FEdit(edit), FWasOn(edit.HasOption(eoNoSelection))
        {
            FEdit.FOptions &= ~EditorOption(eoNoSelection);
        }
        ~TOwnSelection()
        {
            if (FWasOn)
                FEdit.FOptions |= EditorOption(eoNoSelection);
        }
        TOwnSelection(const TOwnSelection &) = delete;
        TOwnSelection &operator=(const TOwnSelection &) = delete;

    private:
        TCustomSxEdit &FEdit;
        bool FWasOn;
    };

    // Lets the caret stand in the virtual space right of the text for the length of an
    // operation. Only the option itself is switched: going through SetOptions would put the
    // caret back into the line when the option is restored, and blanks typed or tabbed past a
    // trimmed line end would be lost.
    class TScrollPastEol
    {
    public:
        explicit TScrollPastEol(TCustomSxEdit &edit)
            : FEdit(edit), FWasOn(edit.HasOption(eoScrollPastEol))
        {
            FEdit.FOptions |= EditorOption(eoScrollPastEol);
        }
        ~TScrollPastEol()
        {
            if (!FWasOn)
                FEdit.FOptions &= ~EditorOption(eoScrollPastEol);
        }
        TScrollPastEol(const TScrollPastEol &) = delete;
        TScrollPastEol &operator=(const TScrollPastEol &) = delete;

    private:
        TCustomSxEdit &FEdit;
        bool FWasOn;
    };

    // While an undo item is replayed, the selection mode is the item's, typing inserts and lines
    // are stored untrimmed: a mode set since must not change what the replay selects or writes,
    // and the blanks an edit's trimming took away are undo items of their own.
    class TReplayModes
    {
    public:
        TReplayModes(TCustomSxEdit &edit, TSxSelectionMode mode)
            : FEdit(edit), FSelectionMode(edit.FSelectionMode), FInsertMode(edit.FInsertMode),
              FTrim(edit.FOptions & EditorOption(eoTrimTrailingSpaces))
        {
            FEdit.FSelectionMode = mode;
            FEdit.FInsertMode = true;
            FEdit.FOptions &= ~EditorOption(eoTrimTrailingSpaces);
        }
        ~TReplayModes()
        {
            FEdit.FSelectionMode = FSelectionMode;
            FEdit.FInsertMode = FInsertMode;
            FEdit.FOptions |= FTrim;
        }
        TReplayModes(const TReplayModes &) = delete;
        TReplayModes &operator=(const TReplayModes &) = delete;

    private:
        TCustomSxEdit &FEdit;
        TSxSelectionMode FSelectionMode;
        bool FInsertMode;
        TSxEditorOptions FTrim;
    };

    bool InAdditionalSet(const QString &set, QChar aChar) const;

    // Line store notifications.
    void LinesChanging();
    void ListCleared();
    void ListDeleted(int index, int count);
    void ListInserted(int index, int count);
    void ListPutted(int index, int count);
    void UndoRedoAdded(TSxEditUndoList &sender);
    void HighlighterAttrChanged(void *sender);
    // Grows MaxScrollWidth past the lines index .. index + count - 1.
    void GrowMaxScrollWidthTo(int index, int count);
    void ScrollHintShow();
    // Columns the horizontal bar scrolls over.
    int HorizontalScrollRange() const;
    // Command steps.
    void DoHomeKey(bool selection);
    void DoEndKey(bool selection);
    void DoPageMove(int command);
    void DoScrollCommand(bool up);
    void DoToggleBookmark(int number, void *data);
    void ExecuteOtherCommand(TSxEditorCommand command, QChar aChar, void *data);
    void UndoItem();
    void RedoItem();
    void UpdateModified();
    // Text-changing steps.
    void DoDeleteLastChar();
    void DoDeleteChar();
    void DoDeleteWordOrEol(bool word);
    TBufferCoord DeleteWordEnd(const TBufferCoord &caret) const;
    void DoDeleteLastWordOrBol(bool word);
    void DoDeleteLine();
    void DoLineBreak(bool moveCaret);
    void DoTypeChar(QChar ch);
    void DoImeStr(const QString &text);
    void DoTabKey();
    void DoShiftTabKey();
    void DoBlockIndent();
    void DoBlockUnindent();
    void DoCaseChange(TSxEditorCommand command);
    void ProperSetLine(int index, const QString &text);
    void RecordTrimmedBlanks();
    int StoredCaretChar(int line, const QString &edited, int character) const;
    int LeftSpacesEx(const QString &line, bool wantTabs) const;
    int LeftSpaces(const QString &line) const { return LeftSpacesEx(line, false); }
    QString GetLeftSpacing(int count, bool wantTabs) const;
    void DeleteSelectionPrimitive(const TBufferCoord &begin, const TBufferCoord &end,
                                  bool textFollows);
    void DeleteSelectionBefore(TSxSelectionMode mode, const QString &text);
    // Each inserts the segments of a text at the caret and answers the lines added.
    int InsertNormal(const QStringList &segments);
    int InsertColumn(const QStringList &segments, bool addToUndoList);
    int InsertLines(const QStringList &segments);
    QString SelTextRemoved() const;
    TBufferCoord InsertionStart(const TBufferCoord &at) const;
    TBufferCoord InsertedTextEnd(const TBufferCoord &at, const QString &text) const;
    void OrderBlock();
    void ScrollAfterTyping();
    void DeleteSelectionRecorded();
    void PadToCaretRecorded();
    int NarrowerIndentAbove(int width, bool wantTabs) const;
    bool TabActsOnBlock() const;
    int SmartTabStep() const;
    std::vector<bool> QuotedCharacters(int index) const;
    QString RemoveRange(const TBufferCoord &from, const TBufferCoord &to,
                        const QString &replacement = QString());

    std::unique_ptr<TSxEditStringList> FOrigLines;
    TSxEditStringList *FLines = nullptr;
    std::unique_ptr<TSxEditUndoList> FOrigUndoList;
    std::unique_ptr<TSxEditUndoList> FOrigRedoList;
    TSxEditUndoList *FUndoList = nullptr;
    TSxEditUndoList *FRedoList = nullptr;
    std::unique_ptr<TSxGutter> FGutter;
    std::unique_ptr<TSxSelectedColor> FSelectedColor;
    std::unique_ptr<TSxBookMarkOpt> FBookMarkOptions;
    std::unique_ptr<TSxEditKeyStrokes> FKeyStrokes;
    std::unique_ptr<TSxEditKbdHandler> FKbdHandler;
    std::unique_ptr<TSxEditMarkList> FMarks;
    std::array<TSxEditMark *, 10> FBookmarks{};
    std::unique_ptr<ISxEditBufferPlugin> FWordWrapPlugin;
    std::vector<TSxEditPlugin *> FPlugins;
    std::vector<std::pair<THookedCommandEvent, void *>> FHookedCommandHandlers;
    TSxCustomHighlighter *FHighlighter = nullptr;
    TSxEditSearchCustom *FSearchEngine = nullptr;
    TFreeNotifier *FWatchedImages = nullptr;
    TCustomSxEdit *FChainedEditor = nullptr;
    std::unique_ptr<TSavedStoreHandlers> FSavedHandlers; // of a shared store
    // Tells the editors sharing our store that we go, while we are still whole.
    std::unique_ptr<TOwnFreeNotifier> FFreeNotifier;
    // Trailing blanks that storing a line took away and that are not recorded for undo yet:
    // the line index, the length the line kept and the blanks.
    struct TTrimmedBlanks
    {
        int Index;
        int Kept;
        QString Blanks;
    };
    std::vector<TTrimmedBlanks> FTrimmedBlanks;
    int FSelStartBeforeSearch = 0;
    int FSelLengthBeforeSearch = 0;
    QTimer FScrollTimer;

    bool FAlwaysShowCaret = false;
    TBufferCoord FBlockBegin{1, 1};
    TBufferCoord FBlockEnd{1, 1};
    int FCaretX = 1;
    int FLastCaretX = 1;
    int FCaretY = 1;
    int FCharsInWindow = 0;
    int FCharWidth = 0;
    TSxFontSmoothMethod FFontSmoothing = fsmNone;
    bool FInsertMode = true;
    int FLinesInWindow = 0;
    int FLeftChar = 1;
    int FMaxScrollWidth = 1024;
    int FPaintLock = 0;
    bool FReadOnly = false;
    int FRightEdge = 80;
    TColor FRightEdgeColor = clSilver;
    TColor FScrollHintColor = clInfoBk;
    TScrollHintFormat FScrollHintFormat = shfTopLineOnly;
    TScrollStyle FScrollBars = ssBoth;
    int FLineHeight = 0;
    int FTextOffset = 0;
    int FTopLine = 1;
    TColor FActiveLineColor = clNone;
    TColor FColor = clWindow;
    TColor FFontColor = clWindowText;
    int FMouseDownX = 0;
    int FMouseDownY = 0;
    TBorderStyle FBorderStyle = bsSingle;
    bool FHideSelection = false;
    int FMouseWheelAccumulator = 0;
    TSxEditCaretType FOverwriteCaret = ctBlock;
    TSxEditCaretType FInsertCaret = ctVerticalLine;
    QPoint FCaretOffset;
    QSize FCaretSize;
    bool FModified = false;
    int FExtraLineSpacing = 0;
    TSxSelectionMode FSelectionMode = smNormal;
    TSxSelectionMode FActiveSelectionMode = smNormal;
    bool FWantReturns = true;
    bool FWantTabs = false;
    mutable bool FCaretAtEndOfRow = false; // DisplayXY drops a stale end-of-row mark
    int FTabWidth = 8;
    QRect FInvalidRect;
    quint16 FStateFlags = 0;
    TSxEditorOptions FOptions = SX_DEFAULT_OPTIONS;
    TSxStatusChanges FStatusChanges = 0;
    TKey FLastKey = 0;
    TShiftState FLastShiftState = 0;
    int FScrollDeltaX = 0;
    int FScrollDeltaY = 0;
    bool FShowSpecialChars = false;
    int FPaintTransientLock = 0;
    bool FIsScrolling = false;
    QString FAdditionalWordBreakChars;
    QString FAdditionalIdentChars;
    bool FAltNumpadCharDone = false;
    QChar FAltNumpadChar; // the character the last Alt+numpad sequence typed
    QString FAltNumpadDigits;
    int FGutterWidth = 0;
    bool FDestroying = false;
    // Cells of the characters measured since the last font change (0xFF: not measured yet).
    mutable std::array<quint8, 65536> FCellCounts;
};

} // namespace tolvane
