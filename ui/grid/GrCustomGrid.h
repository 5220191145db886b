#pragma once
// The grid's input: mouse presses and releases on cells, the navigation keys and typed
// characters become selection, in-place editing and the play of check-box cells.
#include "ui/base/UTimer.h"
#include "ui/grid/GrCustomGridControl.h"

class QPanGesture;

namespace tolvane {

enum TSelectionMoveDirection { mdNone, mdUp, mdDown, mdLeft, mdRight };
enum THomeEndBehaviour { hebTopBottom, hebLeftRight };
// Whether Enter on the selected input row appends a row even while no input cell is edited.
enum TInputEnterMode { imAllways, imEditing };

class TGrCustomGrid : public TGrCustomGridControl
{
    Q_OBJECT

public:
    explicit TGrCustomGrid(QWidget *parent = nullptr);

    TGridHitArea AreaAt(QPoint point) const;
    // The cell under a point of the body.
    TGridCellPos CellAt(QPoint point) const;

    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool value) { FWantReturns = value; }
    TSelectionMoveDirection SelectionMoveDirection() const { return FSelectionMoveDirection; }
    void SetSelectionMoveDirection(TSelectionMoveDirection value)
    {
        FSelectionMoveDirection = value;
    }
    THomeEndBehaviour HomeEndBehaviour() const { return FHomeEndBehaviour; }
    void SetHomeEndBehaviour(THomeEndBehaviour value) { FHomeEndBehaviour = value; }
    TInputEnterMode InputEnterMode() const { return FInputEnterMode; }
    void SetInputEnterMode(TInputEnterMode value) { FInputEnterMode = value; }

    void SetOnCellClick(TCellEvent value) { FOnCellClick = std::move(value); }
    void SetOnCellDblClick(TCellEvent value) { FOnCellDblClick = std::move(value); }

protected:
    // Readies the column's play for a cell: OnBeforeEdit when asked (false when refused), then
    // the cell's value. Aborts when the handler took the cell away.
    bool PreparePlay(int column, int row, bool fireBeforeEdit);
    // Aborts when a handler has deleted or moved the played column, or deleted the row: the
    // press or key that played ends there, touching nothing that is gone.
    void AbortUnlessPlayedCellStands(int column, int row, const TGrCustomColumn *played);
    // Loads the cell's value into the play.
    virtual void LoadPlay(TColumnPlay &play) = 0;
    // Writes the play's value into its cell.
    virtual void ApplyPlay(TColumnPlay &play) = 0;
    virtual void HandleNavigationKey(int key, TShiftState shift);
    // A key down and the character it types, as the grid or its editor received them.
    void GridKeyDown(int key, TShiftState shift, const QString &text) override;
    // A typed character that no editor took.
    void KeyPress(char32_t key);

    // The wheel scrolls the rows a line (a page with Ctrl), or the columns when the rows
    // cannot move; not while a cell is edited.
    bool DoMouseWheelDown(TShiftState shift, QPoint point) override;
    bool DoMouseWheelUp(TShiftState shift, QPoint point) override;
    int WheelLineHeight() const override;
    // A user action on a bar ends an edit, written back as leaving the cell does.
    void ScrollMessage(int kind, TScrollCode code) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Pan gestures scroll the grid.
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Moves over the cells show their hints; leaving the cells hides them. A pending drag
    // becomes a drag once the mouse travels the platform's start-drag distance.
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // A pending drag was given up (the button came up before the mouse travelled far enough):
    // the press that kept the marked rows selects its cell afresh after all.
    virtual void DragCanceled();
    // Also forgets the pressed cell.
    void Deactivated() override;
    // Tab stays in the grid only when it wants tabs and has something to walk through.
    bool focusNextPrevChild(bool next) override;

private:
    void CellPress(const TGridCellPos &cell, const QMouseEvent &event);
    void CellClick(const TGridCellPos &cell, const QMouseEvent &event);
    // Aborts when a handler has deleted or inserted rows since the press, so that another
    // record, or none, stands at the pressed row: the press or click ends there, quietly.
    void AbortUnlessPressedRowStands(int row) const;
    // Whether a press of the button on a row ends a multi-selection; notes a pending drag
    // where the press may start dragging rows instead.
    bool PressResetsSelection(Qt::MouseButton button, int row, TShiftState shift);
    void LeaveCells();
    // The play of the cell under the mouse (none: {-1, -1}) follows the mouse; the play of the
    // hot cell before it is told that the mouse left.
    void PlayHover(const TGridCellPos &cell, QPoint point);
    bool CanPlay(const TGrCustomColumn &column, int row) const;
    // Return and Escape that the grid has no use for: no editor is open, and Return moves
    // nothing without WantReturns.
    bool LeavesKeyToForm(const QKeyEvent &event) const;
    void WheelScroll(bool down, TShiftState shift);
    // Moves both bars against the distance the pan travelled since its last step.
    void Pan(const QPanGesture &pan);
    // Selects the next row, after the selected one and round again from the top, whose text in
    // the column starts with the search text, ignoring case.
    void IncrementalSearch(int column);
    void PageUp();
    void PageDown();

    bool FWantReturns = false;
    TSelectionMoveDirection FSelectionMoveDirection = mdDown;
    THomeEndBehaviour FHomeEndBehaviour = hebTopBottom;
    TInputEnterMode FInputEnterMode = imEditing;
    QString FSearchText;
    // Clears the search text after a pause in typing.
    TTimer FSearchTimer;
    TGridCellPos FPressCell;
    const TRow *FPressRow = nullptr;
    bool FHoveringCell = false;
    // The cell whose play last had the mouse.
    TGridCellPos FHotCell;
    bool FSecondClick = false;
    // A press in a multi-selection that becomes a drag only when the mouse moves far enough.
    bool FDragPending = false;
    QPoint FCellPressPoint;
    TCellEvent FOnCellClick;
    TCellEvent FOnCellDblClick;
};

} // namespace tolvane
