#pragma once
// The model of the second editor family's base control: caret, selection in four block formats,
// view position and scroll-bar ranges, update locking, notifications, bookmarks, macros and the
// edit actions. It keeps no text: the memo editor (VxEditorState) answers the line queries. What
// needs a display (fonts, painting, the caret shape, the clipboard, posting) is asked of the
// view through IVxEditorView and IVxEditorClipboard.
#include "platform/UException.h"
#include "ui/base/data/UColorValues.h"
#include "ui/base/data/UControlTypes.h"
#include "ui/base/data/UFontStyles.h"
#include "ui/vxeditor/data/VxKeyboard.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolvane {

class TVxUndoBuffer;
class TVxBracketHighlighting;
class TVxErrorHighlighting;
class TVxLineInformationList;

// The widest column a line is edited or drawn to, and the end column of line-mode selections.
constexpr int VxMaxCols = 1024;

// Private messages of the control.
constexpr unsigned VX_COMMAND = 0x501;
constexpr unsigned VX_COMPOUND = 0x502;
constexpr unsigned VX_RESTORECAPTURE = 0xB209;
// The window messages the control answers.
constexpr unsigned VX_WM_GETTEXT = 0x0D;
constexpr unsigned VX_WM_GETTEXTLENGTH = 0x0E;
constexpr unsigned VX_WM_CUT = 0x300;
constexpr unsigned VX_WM_COPY = 0x301;
constexpr unsigned VX_WM_PASTE = 0x302;
constexpr unsigned VX_WM_CLEAR = 0x303;
constexpr unsigned VX_WM_UNDO = 0x304;
constexpr unsigned VX_EM_GETSEL = 0xB0;
constexpr unsigned VX_EM_SETSEL = 0xB1;
constexpr unsigned VX_EM_CANUNDO = 0xC6;
constexpr unsigned VX_EM_SETREADONLY = 0xCF;

enum class TVxSelBlockFormat : uint8_t { bfInclusive = 0, bfLine = 1, bfColumn = 2, bfNonInclusive = 3 };

enum class TTextChangeKind { tckAll = 0, tckInsert, tckDelete, tckInsertColumn, tckDeleteColumn, tckReplace };

enum class TVxBorderStyle { bsNone, bsSingle };
enum class TVxScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum class TVxScrollBarKind { sbHorizontal, sbVertical };
enum class TVxHighlighter {
    hlNone, hlPascal, hlCBuilder, hlSql, hlPython, hlJava, hlJScript, hlVB, hlHtml, hlPerl, hlIni,
    hlCocoR, hlPhp, hlNQC, hlCSharp, hlSyntaxHighlighter
};

struct TVxSelectionRec
{
    bool IsSelected = false;
    bool Selecting = false;
    TVxSelBlockFormat SelBlockFormat = TVxSelBlockFormat::bfNonInclusive;
    int SelBegX = 0, SelBegY = 0;
    int SelEndX = 0, SelEndY = 0;
    int SelStartX = 0, SelStartY = 0;
    int SelLineOrgBegX = 0, SelLineOrgEndX = 0;

    bool operator==(const TVxSelectionRec &) const = default;
    // bfLine keeps the real columns aside and spans whole lines; Restore puts them back.
    void ToggleLineModeColumns(bool restore);
};

struct TBookmark
{
    int X = 0, Y = 0;
    bool Valid = false;
};

// How one character is drawn: text and background colour, font style bits (TFontStyle) and
// the colour of a frame around its run (clNone: no frame).
struct TLineAttr
{
    TColor FC = clWindowText;
    TColor BC = clWindow;
    uint8_t Style = 0;
    TColor Border = clNone;
    bool operator==(const TLineAttr &) const = default;
};
// The attributes of the row being drawn: entry k (k >= 1) is column k - 1; entry 0 seeds them.
using TLineAttrs = std::vector<TLineAttr>;

struct TCellRect
{
    int Width = 0, Height = 0;
};

// "Assertion failure": an invariant of the editor was broken by its caller.
class EVxAssertionFailed : public Exception
{
public:
    EVxAssertionFailed();
};

class EInvalidOperation : public Exception
{
public:
    using Exception::Exception;
};

// Colour of one kind of symbol in the highlighting editor's scheme.
class TVxSymbolColor
{
public:
    uint8_t Style = 0;
    TColor ForeColor = clWindowText;
    TColor BackColor = clWindow;
    void SetColor(TColor foreColor, TColor backColor, uint8_t style);
    void Assign(const TVxSymbolColor &source) { *this = source; }
};

struct TVxColors
{
    TVxColors();
    void Assign(const TVxColors &source) { *this = source; }
    TVxSymbolColor Comment, Number, Strings, Symbol, Reserved, Identifier, Preproc, FunctionCall,
        Declaration, Statement, PlainText;
};

// A window's own scroll bar: range, page and position, clamped; the view shows it.
class TVxControlScrollBar95
{
public:
    using TScrollEvent = std::function<void(TVxControlScrollBar95 &sender, int scrollCode, int &scrollPos)>;
    // The view's bar: told every change once bound (Handle), asked for the thumb's track position.
    using TApply = std::function<void(const TVxControlScrollBar95 &)>;

    explicit TVxControlScrollBar95(TVxScrollBarKind kind) : FKind(kind) {}

    TVxScrollBarKind Kind() const { return FKind; }
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    int Page() const { return FPage; }
    // The thumb's last position, as a system bar with a page has it: the page ends at Max.
    int LastPosition() const;
    uint16_t SmallChange = 1;
    uint16_t LargeChange = 1;
    TScrollEvent OnScroll;

    // Raises "Scrollbar property out of range" for Max below Min; Position is clamped to the
    // thumb's positions.
    void SetParams(int min, int max, int page, int position);
    void SetMin(int value) { SetParams(value, FMax, FPage, FPosition); }
    void SetMax(int value) { SetParams(FMin, value, FPage, FPosition); }
    void SetPosition(int value) { SetParams(FMin, FMax, FPage, value); }
    void SetPage(int value) { SetParams(FMin, FMax, value, FPosition); }
    // Binds the view's bar (or unbinds with an empty function).
    void SetHandle(TApply apply);
    bool HasHandle() const { return static_cast<bool>(FApply); }
    // A scroll message: the new position from the code, clamped, offered to OnScroll.
    void DoScroll(int scrollCode, int trackPosition);

private:
    TVxScrollBarKind FKind;
    int FMin = 0, FMax = 100, FPosition = 0, FPage = 1;
    TApply FApply;
};

// What the model asks of the control that shows it.
class IVxEditorView
{
public:
    virtual ~IVxEditorView() = default;
    // Cell size and text-area size from the font; the view then calls SetCellLayout.
    virtual void RecalcCellLayout() = 0;
    virtual void Invalidate() = 0;
    virtual void InvalidateRows(int begRow, int endRow) = 0;
    virtual void InvalidateGutter() = 0;
    // The view moved by whole cells; old and new first visible column or row.
    virtual void ScrollView(bool vertical, int oldPos, int newPos) = 0;
    virtual void PaintCaret(bool show) = 0;
    virtual bool Focused() const = 0;
    virtual void PostCommand(TEditCommand command) = 0;
    virtual void Beep() = 0;
    virtual int ClientHeight() const = 0;
    // Visible and enabled.
    virtual bool Showing() const { return true; }
    // The read-only flag changed: the view's own marks of a read-only control follow it.
    virtual void ReadOnlyStyleChanged(bool /*readOnly*/) {}
};

// The clipboard as the editor uses it: text plus the one-byte block format.
class IVxEditorClipboard
{
public:
    virtual ~IVxEditorClipboard() = default;
    // Throws on an access error; CanPaste treats that as false.
    virtual bool HasText() = 0;
    virtual QString Text() = 0;
    virtual std::optional<uint8_t> BlockFormat() = 0;
    virtual void SetTextAndFormat(const QString &text, uint8_t blockFormat) = 0;
};

// The clipboard format that carries the block format, registered once per process.
QString ClassicEditorBlockTypeFormat();
int RegisteredBlockTypeFormat();

class TVxCompletionBase;

class TVxCustomEditorBaseState
{
public:
    using TNotifyEvent = std::function<void()>;
    using TLineChangeEvent = std::function<void(int line)>;
    using TCaretChangedEvent = std::function<void(int lastCaretX, int lastCaretY)>;

    TVxCustomEditorBaseState();
    virtual ~TVxCustomEditorBaseState();
    TVxCustomEditorBaseState(const TVxCustomEditorBaseState &) = delete;
    TVxCustomEditorBaseState &operator=(const TVxCustomEditorBaseState &) = delete;

    void SetView(IVxEditorView *view) { FView = view; }
    void SetClipboard(IVxEditorClipboard *clipboard) { FClipboard = clipboard; }
    IVxEditorClipboard *Clipboard() const { return FClipboard; }

    // ---- line queries and edits the memo editor answers
    virtual int GetLineCount() const = 0;
    virtual int GetLineLength(int y) const = 0;
    virtual int FirstNonBlankInLine(int y) const = 0;
    virtual bool ReadLineText(int y, QString &text) const = 0;
    virtual QString ReadWordOnCaret() const = 0;
    virtual QString GetText() const = 0;
    virtual void ReLine() = 0;
    virtual int SmartTabStop(int x, int y, bool next) = 0;
    virtual int BackspaceStop(int x, int y) = 0;
    virtual int AutoIndentColumn(int y) const = 0;
    virtual void InsertChar(QChar key) = 0;
    virtual bool EditCommand(TEditCommand command, int &x, bool &caretUndo, int &y) = 0;
    virtual void ClipboardCopy() = 0;
    virtual void ClipboardPaste() = 0;
    virtual void DeleteSelected() = 0;
    virtual void SelectWordOnCaret() = 0;
    virtual void IndentColumns(int x, int begY, int endY) = 0;
    virtual void UnIndentColumns(int x, int begY, int endY) = 0;
    virtual void ClipboardCut();

    // ---- layout and view
    virtual int ListTabStop(int x, bool next) const;
    // Steps 3-5 of the cell layout: visible counts, rows, columns and the scroll-bar ranges.
    void SetCellLayout(TCellRect cell, int textAreaWidth, int textAreaHeight);
    void RecalcAndRepaint();
    TCellRect CellRect() const { return FCellRect; }
    int LeftCol() const { return FLeftCol; }
    int TopRow() const { return FTopRow; }
    int VisibleColCount() const { return FVisibleColCount; }
    int VisibleRowCount() const { return FVisibleRowCount; }
    int LastVisibleCol() const { return FLastVisibleCol; }
    int LastVisibleRow() const { return FLastVisibleRow; }
    int Cols() const { return FCols; }
    int Rows() const { return FRows; }
    // At least 1; the vertical scroll bar takes the new maximum.
    void SetRows(int value);
    TVxControlScrollBar95 &ScrollBarHorz() { return FScrollBarHorz; }
    TVxControlScrollBar95 &ScrollBarVert() { return FScrollBarVert; }
    void SetLeftTop(int leftCol, int topRow);
    virtual void Scroll(bool vertical, int position);
    void MakeRowVisible(int row);
    bool AllRepaint = false;

    // ---- update locking and notifications
    void BeginUpdate();
    void EndUpdate();
    int UpdateLock() const { return FUpdateLock; }
    // The silent lock: only the count, none of EndUpdate's follow-ups.
    void LockSilently() { ++FUpdateLock; }
    void UnlockSilently() { --FUpdateLock; }
    virtual void LinesChanged();
    virtual void ResetView(bool unselect);
    void ResetViewUnselect() { ResetView(true); }
    virtual void Changed();
    virtual void StatusChanged();
    virtual void SelectionChanged() {}
    virtual void BookmarkChanged(int index);
    virtual void LineDeleted(int y);
    virtual void LineInserted(int y);
    virtual void CaretChanged(int lastCaretX, int lastCaretY);
    // The bracket highlighting for the item at (x, y).
    void UpdateBracketHighlighting(int x, int y, bool nested);

    // ---- drawing attributes
    TLineAttrs LineAttrs;
    // The font the text is drawn in, as colour and style bits.
    TColor FontColor = clWindowText;
    uint8_t FontStyle = 0;
    // The caret row is highlighted (CurrentLineHighlight is a colour).
    bool CurrentLineEnabled() const;
    // A highlighting subclass colours entries colBeg..colEnd from the row's tokens.
    virtual void FillLineAttrs(int /*y*/, int /*colBeg*/, int /*colEnd*/) {}
    // Line marker, brackets, current line and selection over entries colBeg..colEnd + 1.
    void OverlayLineAttrs(int y, int colBeg, int colEnd);
    TVxBracketHighlighting &BracketHighlighting() { return *FBracketHighlighting; }
    TVxErrorHighlighting &ErrorHighlighting() { return *FErrorHighlighting; }
    TVxLineInformationList &LineInformations() { return *FLineInformations; }

    // ---- caret
    int CaretX() const { return FCaretX; }
    int CaretY() const { return FCaretY; }
    void SetCaretX(int value);
    void SetCaretY(int value);
    void SetCaret(int x, int y);
    void MoveCaret(int x, int y);
    void ClampToLineEnd(int &x, int y) const;
    void Mouse2Caret(int pixelX, int pixelY, int textAreaLeft, int &x, int &y) const;
    void CaretFromPos(int pos, int &x, int &y) const;
    void CaretInText(qint64 pos, int &x, int &y) const;
    int PosFromCaret(int x, int y) const;

    // ---- selection
    const TVxSelectionRec &Selection() const { return FSelection; }
    TVxSelectionRec &SelectionRef() { return FSelection; }
    TVxSelBlockFormat SelBlockFormat() const { return FSelection.SelBlockFormat; }
    void SetSelBlockFormat(TVxSelBlockFormat format);
    void ExtendSelection(int x, int y);
    void SelectRange(int begX, int begY, int endX, int endY);
    void SelectAll();
    virtual void Deselect();
    void ReleaseSelection();
    void PrepareSelectionForInput();
    bool SelectionNeedsAnchor() const;
    bool IsEmptySelection() const;
    int SelStart() const;
    void SetSelStart(int value);
    int GetSelLength() const;
    void SetSelLength(int value);
    void RepaintSelectionRows();
    void RepaintRows(int begY, int endY);
    void RepaintAll();
    // The view is visible and enabled.
    bool ViewShowing() const { return FView && FView->Showing(); }
    bool ViewFocused() const { return FView && FView->Focused(); }
    void WidenSelectionRepaint(int begY, int endY);
    void AdjustSelectionAfterEdit(int x, int y, const int *deltas, int action);
    int UpdateSelBegY() const { return FUpdateSelBegY; }
    int UpdateSelEndY() const { return FUpdateSelEndY; }
    bool PersistentBlocksCaretChanged = false;

    // ---- edit actions
    bool CanUndo() const;
    bool CanRedo();
    bool HasSelection() const { return FSelection.IsSelected && !IsEmptySelection(); }
    bool CanCopy() const { return HasSelection(); }
    bool CanCut() const { return CanCopy() && !FReadOnly; }
    bool CanPaste() const;
    bool CanSelectAll() const;
    void Undo();
    void Redo();
    int GetTextLen() const;

    // ---- keys and commands
    // The key map; filled with the default bindings by the constructor.
    TVxKeyboard Keyboard;
    // A key went down: the command it maps to runs (a two-key sequence waits for its second
    // key); key becomes 0 when a command ran. Answers the command run, 0 for none.
    TEditCommand KeyDown(TKey &key, TShiftState shift, bool mouseDown);
    // A typed character: dropped after a key that ran a command and in a read-only editor.
    void KeyPress(QChar key);
    bool IgnoreKeyPress = false;
    bool WaitSecondKey = false;
    TKey Key1 = 0;
    TShiftState Shift1 = 0;
    // The owner's key events; they may clear the key or change the character.
    std::function<void(TKey &key, TShiftState shift)> OnKeyDown;
    std::function<void(QChar &key)> OnKeyPress;
    // Records the command in a macro being recorded, then runs it.
    virtual void Command(TEditCommand command);
    // The completion drop-down attaches here: it sees keys first while it is shown (and stops
    // its delay timer while it is not), typed characters, and the completion commands.
    virtual bool HandleListKey(TKey, TShiftState) { return false; }
    virtual void CompletionKey(QChar) {}
    virtual void DoCompletion(bool /*templates*/) {}
    virtual void IndentSelLines(bool unindent) = 0;

    // ---- undo groups, bookmarks, macros, messages
    void BeginCompound();
    void EndCompound();
    // The group markers alone, without the count (a mouse press and its release).
    void BeginCompoundMarker();
    void EndCompoundMarker();
    int Compound() const { return FCompound; }
    TVxUndoBuffer &UndoBuffer() { return *FUndoBuffer; }
    void SetBookmark(int index);
    void GotoBookmark(int index);
    const TBookmark &Bookmark(int index) const { return FBookmarks.at(index); }
    bool Recording() const { return FRecording; }
    const QString &DefMacro() const { return FDefMacro; }
    // A window message the control answers; wParam and lParam as the message gives them.
    intptr_t HandleMessage(unsigned message, intptr_t wParam, intptr_t lParam);
    // Marks the control as being destroyed: text messages answer 0.
    void SetDestroying() { FDestroying = true; }
    void Assign(const TVxCustomEditorBaseState &source);

    // ---- options
    bool InsertMode() const { return FInsertMode; }
    void SetInsertMode(bool value);
    bool ReadOnly() const { return FReadOnly; }
    virtual void SetReadOnly(bool value);
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    bool KeepTrailingBlanks() const { return FKeepTrailingBlanks || !CursorBeyondEOL; }
    void SetKeepTrailingBlanks(bool value) { FKeepTrailingBlanks = value; }
    const QString &TabStops() const { return FTabStops; }
    void SetTabStops(const QString &value) { FTabStops = value; }
    int GutterWidth() const { return FGutterWidth; }
    void SetGutterWidth(int value);
    TColor CurrentLineHighlight() const { return FCurrentLineHighlight; }
    void SetCurrentLineHighlight(TColor value);
    TColor SelForeColor() const { return FSelForeColor; }
    TColor SelBackColor() const { return FSelBackColor; }
    void SetSelForeColor(TColor value);
    void SetSelBackColor(TColor value);
    // The gutter's colour repaints the gutter, the right margin repaints the text area.
    TColor GutterColor() const { return FGutterColor; }
    void SetGutterColor(TColor value);
    bool RightMarginVisible() const { return FRightMarginVisible; }
    void SetRightMarginVisible(bool value);
    int RightMargin() const { return FRightMargin; }
    void SetRightMargin(int value);
    TColor RightMarginColor() const { return FRightMarginColor; }
    void SetRightMarginColor(TColor value);
    // Which scroll bars the control shows; a change lays the control out again.
    TVxScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TVxScrollStyle value);
    TColor Color = clWindow;
    bool DoubleClickLine = false;
    bool SmartTab = true;
    bool BackSpaceUnindents = true;
    bool AutoIndent = true;
    bool CursorBeyondEOF = false;
    bool CursorBeyondEOL = true;
    bool BlockOverwrite = true;
    bool PersistentBlocks = false;
    bool HideCaret = false;
    bool GroupUndo = true;
    bool BeepOnError = false;
    bool UseFixedPopup = false;
    TVxBorderStyle BorderStyle = TVxBorderStyle::bsSingle;

    // ---- events
    TNotifyEvent OnChange, OnSelectionChange, OnChangeStatus, OnScroll;
    TLineChangeEvent OnLineInserted, OnLineDeleted;
    TCaretChangedEvent OnCaretChanged;

    // The completion drop-down the memo editor gives the editor (none before that).
    TVxCompletionBase *Completion() const { return FCompletion.get(); }

protected:
    IVxEditorView *View() const { return FView; }
    // Created and freed by the memo editor.
    std::unique_ptr<TVxCompletionBase> FCompletion;
    // Scratch marks of the smart tab and the back stop.
    std::array<bool, VxMaxCols + 1> FTabPos{};

private:
    int VertScrollMax() const;
    // The caret now lies before a selection's begin or at or after its end.
    void NoteCaretLeftBlock();
    void ScrollBarScrolled(TVxControlScrollBar95 &sender, int scrollCode, int &scrollPos);
    void PlayMacro();
    void RunCommand(TEditCommand command);
    // Caret moves of the commands; x and y are the working caret.
    void StepHorizontal(int step, int &x, int &y) const;
    void StepVertical(int step, int &y) const;
    void PageMove(int direction, int &y);
    void ScrollLine(int direction, int &y);
    // Line and text start and end: x and y for the command (its plain form).
    void JumpTarget(TEditCommand plain, int &x, int &y);
    void DeleteWord();

    IVxEditorView *FView = nullptr;
    IVxEditorClipboard *FClipboard = nullptr;
    TColor FGutterColor = clBtnFace;
    bool FRightMarginVisible = true;
    int FRightMargin = 80;
    TColor FRightMarginColor = 0xC0C0C0;
    TVxScrollStyle FScrollBars = TVxScrollStyle::ssBoth;
    TVxControlScrollBar95 FScrollBarHorz{TVxScrollBarKind::sbHorizontal};
    TVxControlScrollBar95 FScrollBarVert{TVxScrollBarKind::sbVertical};
    std::unique_ptr<TVxUndoBuffer> FUndoBuffer;
    std::unique_ptr<TVxBracketHighlighting> FBracketHighlighting;
    std::unique_ptr<TVxErrorHighlighting> FErrorHighlighting;
    std::unique_ptr<TVxLineInformationList> FLineInformations;
    int FUpdateLock = 0;
    TColor FCurrentLineHighlight = 0x1FFFFFFF;
    int FCols = 1, FRows = 1;
    int FLeftCol = 0, FTopRow = 0;
    int FLastVisibleCol = 0, FLastVisibleRow = 0;
    int FVisibleColCount = 0, FVisibleRowCount = 0;
    TCellRect FCellRect;
    int FUpdateSelBegY = 0, FUpdateSelEndY = 0;
    TColor FSelBackColor = clHighlight, FSelForeColor = clHighlightText;
    QString FTabStops = QStringLiteral("3 5");
    int FCompound = 0;
    int FGutterWidth = 0;
    bool FKeepTrailingBlanks = false;
    bool FInsertMode = true;
    bool FReadOnly = false;
    bool FModified = false;
    bool FRecording = false;
    bool FPlaying = false;
    bool FDestroying = false;
    TVxSelectionRec FSelection;
    int FCaretX = 0, FCaretY = 0;
    QString FMacro, FDefMacro;
    std::array<TBookmark, 10> FBookmarks{};
};

} // namespace tolvane
