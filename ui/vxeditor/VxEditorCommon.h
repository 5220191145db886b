#pragma once
// The second editor family's base control: a grid of equal character cells with a gutter at the
// left, drawn on the model of VxEditorCommonState. It turns Qt's events into the model's
// operations: paint, mouse selection with auto-scroll, the wheel, focus, its own scroll bars,
// posted commands and the clipboard with the block-format byte.
#include "ui/vxeditor/data/VxEditorCommonState.h"
#include "ui/widgets/UVxExCustomControl.h"
#include "ui/widgets/UVxFixedPopup.h"

#include "ui/widgets/UVxUnicodeCanvas.h"

#include <QHash>
#include <QStyle>
#include <QTimer>

#include <limits>
#include <memory>
#include <vector>

class QScrollBar;
class QSinglePointEvent;

namespace tolvane {

class TVxCustomEditorBase;

// The standard edit actions a host asks of an editor (the popup menu uses IFixedPopupIntf,
// which adds HasSelection).
class IStandardEditActions
{
public:
    static constexpr const char *IID = "{38A87FE4-A1F4-4D47-A882-F7A3F9458264}";
    virtual ~IStandardEditActions() = default;

    virtual bool CanUndo() = 0;
    virtual bool CanRedo() = 0;
    virtual bool CanCut() = 0;
    virtual bool CanCopy() = 0;
    virtual bool CanPaste() = 0;
    virtual bool CanSelectAll() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void ClipboardCut() = 0;
    virtual void ClipboardCopy() = 0;
    virtual void ClipboardPaste() = 0;
    virtual void DeleteSelected() = 0;
    virtual void SelectAll() = 0;
};

// The strip at the left of the text: filled in the gutter colour, set off by two lines in the
// control colour with a grey one between; the owner draws on it through OnPaintGutter.
class TVxGutter
{
public:
    explicit TVxGutter(TVxCustomEditorBase &editor) : FEditor(editor) {}
    void Paint(QPainter &canvas);
    void Invalidate();

private:
    TVxCustomEditorBase &FEditor;
};

// The text area's geometry: right of the gutter (and its two-pixel gap), the whole client height.
class TVxEditorClient
{
public:
    explicit TVxEditorClient(const TVxCustomEditorBase &editor) : FEditor(editor) {}
    int Left() const;
    int Top() const { return 0; }
    int Height() const;
    int Width() const;
    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    // The text area in client coordinates, and the same size at the origin.
    QRect ClientRect() const { return QRect(Left(), Top(), Width(), Height()); }
    QRect BoundsRect() const { return QRect(0, 0, Width(), Height()); }
    // The editor's wide-text canvas; only while it paints.
    TVxUnicodeCanvas *Canvas() const;

private:
    const TVxCustomEditorBase &FEditor;
};

class TVxCustomEditorBase : public TVxExCustomControl,
                            public IVxEditorView,
                            public IVxEditorClipboard,
                            public IStandardEditActions,
                            public IFixedPopupIntf
{
    Q_OBJECT

public:
    ~TVxCustomEditorBase() override;

    TVxCustomEditorBaseState &State() { return *FState; }
    const TVxCustomEditorBaseState &State() const { return *FState; }
    // Client coordinates (text area, gutter, scroll bars) start inside the border: the
    // single-line frame of bsSingle takes one pixel on each side, bsNone none.
    TVxBorderStyle BorderStyle() const { return FState->BorderStyle; }
    void SetBorderStyle(TVxBorderStyle value);
    int FrameWidth() const;
    // Repaints a rectangle given in client coordinates.
    void UpdateClient(const QRect &rect);
    const TVxEditorClient &EditorClient() const { return FEditorClient; }
    // Text-area geometry: left of the text, right of the gutter.
    int TextAreaLeft() const { return FEditorClient.Left(); }
    QRect CalcCellRect(int x, int y) const;
    void PostCommand(TEditCommand command) override;
    // Any of the private or window messages the model answers; VX_RESTORECAPTURE (lParam: the
    // widget that held the mouse before an Alt command, or 0) gives the mouse back.
    intptr_t Perform(unsigned message, intptr_t wParam, intptr_t lParam);
    QTimer &TimerScroll() { return FTimerScroll; }
    TVxGutter &Gutter() { return FGutter; }
    // Fire OnPaintGutter, OnGutterClick and OnGutterDblClick.
    void DoPaintGutter(QPainter &canvas);
    virtual void DoGutterClick(int line);
    virtual void DoGutterDblClick(int line);

    // IStandardEditActions and IFixedPopupIntf
    bool CanUndo() override { return FState->CanUndo(); }
    bool CanRedo() override { return FState->CanRedo(); }
    bool CanCut() override { return FState->CanCut(); }
    bool CanCopy() override { return FState->CanCopy(); }
    bool CanPaste() override { return FState->CanPaste(); }
    bool CanSelectAll() override { return FState->CanSelectAll(); }
    bool HasSelection() override { return FState->HasSelection(); }
    // The actions that change the text do nothing in a read-only editor (the popup menu and the
    // host reach them directly, not through the key map's guarded commands).
    void Undo() override;
    void Redo() override;
    void ClipboardCut() override;
    void ClipboardCopy() override { FState->ClipboardCopy(); }
    void ClipboardPaste() override;
    void DeleteSelected() override;
    void SelectAll() override { FState->SelectAll(); }

    // IVxEditorView
    void RecalcCellLayout() override;
    void Invalidate() override { update(); }
    void InvalidateRows(int begRow, int endRow) override;
    void InvalidateGutter() override;
    void ScrollView(bool vertical, int oldPos, int newPos) override;
    void PaintCaret(bool show) override;
    bool Focused() const override { return hasFocus(); }
    void Beep() override;
    int ClientHeight() const override;
    bool Showing() const override { return isVisible() && isEnabled(); }
    // A read-only editor takes no input-method composition (there is no window style to mark).
    void ReadOnlyStyleChanged(bool readOnly) override;

    // IVxEditorClipboard over the application clipboard.
    bool HasText() override;
    QString Text() override;
    std::optional<uint8_t> BlockFormat() override;
    void SetTextAndFormat(const QString &text, uint8_t blockFormat) override;

signals:
    void OnDblClick();
    void OnGutterClick(int line);
    void OnGutterDblClick(int line);
    void OnPaintGutter(QPainter *canvas);
    // The completion list's items are drawn (owner-drawn styles) and, for the variable style,
    // measured by the editor's owner when these are connected.
    void OnCompletionDrawItem(QPainter *canvas, int index, const QRect &rect, QStyle::State state);
    void OnCompletionMeasureItem(int index, int &height);

public:
    bool HasCompletionDrawItem() const;
    bool HasCompletionMeasureItem() const;

protected:
    TVxCustomEditorBase(std::unique_ptr<TVxCustomEditorBaseState> state, QWidget *parent);

    // Row y of the text from column colPainted up to colEnd, in runs of equal attributes; the
    // memo editor prepares the row's attributes and calls DrawRuns. Only inside paintEvent.
    virtual void PaintLineRuns(int y, int colBeg, int &colPainted, int colEnd) = 0;
    // Draws the runs of the text by the state's LineAttrs; colPainted tells how far it got.
    void DrawRuns(const QString &text, int y, int colBeg, int &colPainted, int colEnd);
    // A red wave under the cells of a run (from column col, count cells of the given widths,
    // the first in cellRect) that the error highlighting marks on row y.
    void PaintError(QPainter &canvas, int col, const int *widths, int count, const QRect &cellRect, int y);
    // Row y (all visible columns, or colFrom..colTo), only inside paintEvent.
    void PaintLine(int y);
    void PaintLineRange(int y, int colFrom, int colTo);
    void PaintRightMargin();

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Text an input method commits (accents, compose sequences, other scripts) is typed as
    // the characters of keys are.
    void inputMethodEvent(QInputMethodEvent *event) override;
    // Focus shows the caret; losing it closes the completion list unapplied and hides the caret.
    void HandleSetFocus(QWidget *previous) override;
    void HandleKillFocus(QWidget *next) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void HandleGetDlgCode(TVxDlgCodes &codes) override;
    void HandleMouseEnter(QWidget *control) override;
    void HandleMouseLeave(QWidget *control) override;
    void HandleCursorChanged() override;

private:
    friend class TVxEditorClient;
    // The client width inside the border, less the vertical scroll bar when shown.
    int ClientWidth() const;
    void ScrollTimerTick();
    void RestoreCapture(QWidget *previous);
    void BindScrollBar(QScrollBar *bar, TVxControlScrollBar95 &wrapper);
    // The pointer in client coordinates.
    QPoint ClientPos(const QSinglePointEvent &event) const;
    void PaintBorder(QPainter &canvas);
    // Over the gutter the arrow stands in for the I-beam; any other cursor of the control stays.
    void UpdateCursorShape();
    // Background of row y beyond its text: the current-line colour or the control colour.
    QColor RowColor(int y) const;
    struct TCachedFont
    {
        QFont Font;
        QColor Color;
    };
    // The control's font in a colour and style, made on first use.
    const TCachedFont &CachedFont(TColor color, uint8_t style);

    std::unique_ptr<TVxCustomEditorBaseState> FState;
    QScrollBar *FHorzBar = nullptr;
    QScrollBar *FVertBar = nullptr;
    QTimer FTimerScroll;
    TVxGutter FGutter{*this};
    TVxEditorClient FEditorClient{*this};
    QHash<quint64, TCachedFont> FFontCache;
    std::vector<int> FMyDi;
    TVxUnicodeCanvas *FCanvas = nullptr;
    int MouseMoveY = 0, MouseMoveXX = 0, MouseMoveYY = 0;
    bool FMouseDown = false;
    bool FCaretVisible = false;
    // The plain wheel's turn not yet a whole row (a touchpad sends small deltas).
    int FWheelRest = 0;
    // The cursor the control was given, the one it shows, and the pointer's client X (INT_MAX
    // while outside).
    Qt::CursorShape FCursor = Qt::IBeamCursor;
    Qt::CursorShape FShownCursor = Qt::IBeamCursor;
    int FPointerX = std::numeric_limits<int>::max();
};

} // namespace tolvane
