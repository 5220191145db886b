// The grid's header actions: clicks that press a header and toggle its column's sorting,
// resizing a column at its header grip, moving a column by dragging its header with the drag
// box and its arrows, the hot header and the header hints.
#include "ui/base/data/UCursors.h"
#include "ui/base/UGuard.h"
#include "ui/grid/GrColumnDragBox.h"
#include "ui/grid/GrCustomGridControl.h"
#include "ui/grid/GrDisplays.h"
#include "ui/grid/GrHints.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

namespace tolvane {

namespace {

// Cursor numbers the grid installs.
constexpr TCursor crHorzSplit = 3000;
constexpr TCursor crColumnNoDrag = 3001;
constexpr TCursor crVertSplit = 3003;
constexpr TCursor crIndicatorSelect = 3006;

// A press must move this far before a header drag starts.
constexpr int DragThreshold = 3;

} // namespace

// The drag box reports its moves and its drop back through the two callbacks, which pass screen
// coordinates on to DragBoxMove and DragBoxDrop. The box, the arrows and the hint window must
// exist before the mouse and hint methods run, since these use the pointers without a check.
void TGrCustomGridControl::CreateHeaderTools()
{
    InstallCursorResource(crHorzSplit, QStringLiteral("HORZSPLIT"));
    InstallCursorResource(crColumnNoDrag, QStringLiteral("COLUMNNODRAG"));
    InstallCursorResource(crVertSplit, QStringLiteral("VERTSPLIT"));
    InstallCursorResource(crIndicatorSelect, QStringLiteral("INDICATORSELECT"));
    // Without tracking, Qt delivers moves only while a button is held, and the hot header, the
    // hints and the grip cursors would not follow a free pointer.
    viewport()->setMouseTracking(true);
    FDragBox = new TColumnDragBox(this);
    FDragBox->SetOnMove([this](TColumnDragBox &, int x, int y) { DragBoxMove(x, y); });
    FDragBox->SetOnDrop([this](TColumnDragBox &, int x, int y) { DragBoxDrop(x, y); });
    FUpperArrow = new TDragArrow(this);
    FUpperArrow->SetOrientation(2);
    FLowerArrow = new TDragArrow(this);
    FLowerArrow->SetOrientation(1);
    FHintWindow = new TGrHintWindow(this);
}

// ---- finding columns ----

int TGrCustomGridControl::ColumnResizeGripAt(int x) const
{
    return Geometry().ColumnResizeGripAt(x);
}

int TGrCustomGridControl::HeaderColumnAt(int x) const
{
    return Geometry().HeaderColumnAt(x);
}

// Turns a view x into the display position to hand to MoveColumn, not a column index. The dragged
// column's own position means no move, and is also the answer when x meets no column; -1 means
// there is no valid dragged column. Dragging position 1 over four visible columns, the left half
// of position 3 gives 2 and its right half gives 3, while the left half of position 2 gives 1, so
// nothing moves.
int TGrCustomGridControl::DropPosition(int x) const
{
    if (!FColumns->IsValidIndex(FDragColumn))
        return -1;
    const int dragPos = FColumns->Item(FDragColumn).Position();
    int previous = dragPos;
    int result = dragPos;
    for (int pos = 0; pos < FColumns->Count(); ++pos) {
        const TGrCustomColumn &column = FColumns->PositionItem(pos);
        // Hidden columns do not become the previous position either. With position 2 hidden and
        // position 1 dragged, the left half of position 3 gives 1, no move, because the two
        // columns already look adjacent.
        if (!column.Visible() && pos != dragPos)
            continue;
        const int left = column.ScreenLeft();
        if (x >= left && x < left + column.Width()) {
            // Right half: after this column; left half: before it. The column list removes
            // the dragged column before inserting it, so the place before a column right of
            // the dragged one is the previous column's position.
            if (x >= left + column.Width() / 2)
                result = dragPos > pos ? pos + 1 : pos;
            else
                result = dragPos > pos ? pos : previous;
            break;
        }
        previous = pos;
    }
    // A scrollable column whose left edge has slid under the fixed columns is refused as a target,
    // and the dragged column keeps its place.
    if (result >= FixedCols() && result < FColumns->Count() &&
        FColumns->PositionItem(result).ScreenLeft() < ScrollableLeft())
        return dragPos;
    return result;
}

int TGrCustomGridControl::ScrollableLeft() const
{
    return (HasIndicator() ? IndicatorWidth : 0) + GetFixedWidth();
}

int TGrCustomGridControl::VisibleLeft(const TGrCustomColumn &column) const
{
    // A scrolled column may lie partly under the indicator and the fixed columns.
    return column.Position() >= FixedCols() ? std::max(column.ScreenLeft(), ScrollableLeft())
                                            : column.ScreenLeft();
}

// ---- header mouse steps ----

void TGrCustomGridControl::HeaderMouseDown(QPoint point, bool doubleClick)
{
    // The grip is looked up before the column and wins over it, so a press there resizes and does
    // not click, sort or drag. A double click on a grip without cbGripFit goes on to the header's
    // double click event.
    const int grip = ColumnResizeGripAt(point.x());
    if (doubleClick) {
        if (grip >= 0 && (FColumns->Item(grip).BehaviourFlags() & cbGripFit)) {
            FitColumnToContent(FColumns->Item(grip), fkRowsOnly, true);
            return;
        }
        const int column = HeaderColumnAt(point.x());
        if (column >= 0 && FOnHeaderDblClick)
            FOnHeaderDblClick(*this, column);
        return;
    }
    if (grip >= 0 && FOptions.testFlag(goHeader)) {
        const TGrCustomColumn &column = FColumns->Item(grip);
        FResizingColumn = grip;
        FResizeDelta = 0;
        // The left line stands one pixel before the column, except at position 0, where it stands
        // on the column's first pixel. A column at 100 with width 80 gets its lines at 99 and 179.
        FResizeLeftLine = column.ScreenLeft() - (column.Position() == 0 ? 0 : 1);
        FResizeRightLine = column.ScreenLeft() + column.Width() - 1;
        InvalidateResizeLines();
        return;
    }
    FDragColumn = HeaderColumnAt(point.x());
    FPressPoint = point;
    if (FDragColumn < 0)
        return;
    // A column without coCanClick gives up FDragColumn too, so it can be neither dragged nor
    // sorted by this press.
    if (FColumns->Item(FDragColumn).Options().testFlag(coCanClick)) {
        FHeaderPressed = true;
        SetPressedColumn(FDragColumn);
    } else {
        FDragColumn = -1;
    }
}

void TGrCustomGridControl::HeaderMouseMove(QPoint point, Qt::MouseButtons buttons)
{
    DropDeletedColumns();
    if (FResizingColumn >= 0) {
        const TGrCustomColumn &column = FColumns->Item(FResizingColumn);
        // Left() does not include the scroll offset, so columns after the fixed ones need it added
        // back. With Left 300, width 80 and scroll 50 the right edge shows at 330; a pointer at
        // 350 gives 350 - 300 - 80 + 50 = 20 pixels of growth, and the right line goes to 349.
        const int scroll = column.Position() >= FixedCols() ? HorzScrollPos() : 0;
        FResizeDelta = point.x() - column.Left() - column.Width() + scroll;
        // The delta is held here so that the line stops where the column will end. With width 80
        // and minimum 30, a delta of -70 becomes -50.
        if (column.Width() + FResizeDelta < column.MinWidth())
            FResizeDelta = column.MinWidth() - column.Width();
        // The strip of the old line must be invalidated before FResizeRightLine changes, and the
        // new one after it, or the old line would stay on the screen.
        InvalidateResizeLines();
        FResizeRightLine = column.Left() + column.Width() + FResizeDelta - 1 - scroll;
        InvalidateResizeLines();
        return;
    }
    viewport()->setCursor(Cursor(ColumnResizeGripAt(point.x()) >= 0 ? crHorzSplit : crDefault));
    // A drag needs a held left button, a valid pressed column, no option against moving, and more
    // than DragThreshold pixels on either axis, so a slightly shaky click still counts as a click.
    // Once FDraggingColumn is set, mouseMoveEvent sends the moves to the drag box and this branch
    // is not entered again.
    if (FColumns->IsValidIndex(FDragColumn) && buttons.testFlag(Qt::LeftButton) &&
        !FColumns->Item(FDragColumn).Options().testFlag(coDisableMoving) &&
        !FOptions.testFlag(goDisableColumnMoving) &&
        (std::abs(point.x() - FPressPoint.x()) > DragThreshold ||
         std::abs(point.y() - FPressPoint.y()) > DragThreshold)) {
        TGrCustomColumn &column = FColumns->Item(FDragColumn);
        FDraggingColumn = true;
        HideHint();
        FDragBox->setFont(font());
        // The copy shows the header in the look the grid paints it in.
        FDragBox->Display().Themed = Themed();
        FDragBox->setGeometry(QRect(viewport()->mapToGlobal(QPoint(column.Left(), 0)),
                                    QSize(column.Width(), FHeaderSize)));
        const QPoint screen = viewport()->mapToGlobal(point);
        FDragBox->BeginDrag(screen.x(), screen.y(), false, &column);
        return;
    }
    const int hot = HeaderColumnAt(point.x());
    // The hint is decided once per header entered. FHintColumn is stored even when no hint is
    // shown, so moving within the same header does not ask again.
    if (hot != FHintColumn) {
        FHintColumn = hot;
        const QString hint = hot >= 0 ? FColumns->Item(hot).Header().Hint() : QString();
        if (hint.isEmpty() || !IsParentFormActive(this)) {
            HideHint();
        } else {
            const TGrCustomColumn &column = FColumns->Item(hot);
            ShowHint(THintKind::Header, {VisibleLeft(column), FHeaderSize + 2}, hint,
                     column.HeaderRect());
        }
    }
    SetHotColumn(hot);
}

void TGrCustomGridControl::HeaderMouseUp(QPoint point)
{
    DropDeletedColumns();
    if (FResizingColumn >= 0) {
        TGrCustomColumn &column = FColumns->Item(FResizingColumn);
        // The lines are invalidated while their positions still hold, and FResizingColumn is
        // cleared before SetWidth, so that repainting caused by the new width finds no resize in
        // progress.
        InvalidateResizeLines();
        FResizingColumn = -1;
        column.SetWidth(column.Width() + FResizeDelta);
        return;
    }
    FHeaderPressed = false;
    const int pressed = FPressedColumn;
    if (pressed >= 0) {
        // The header is released before the click handler runs, so the handler sees the finished
        // state.
        SetPressedColumn(-1);
        if (FOnHeaderClick)
            FOnHeaderClick(*this, pressed);
    }
    // FDragColumn is read after the click handler. If the handler deletes the column, or causes a
    // ResetHeaderState that clears the field, the sort below is skipped.
    const int dragColumn = FDragColumn;
    FDragColumn = -1;
    // Sorting needs the release over the same header that was pressed; letting go elsewhere
    // cancels it, though the click event above has already been sent.
    if (dragColumn < 0 || !FColumns->IsValidIndex(dragColumn) || point.y() < 0 ||
        point.y() >= GetHeaderRect().Bottom || HeaderColumnAt(point.x()) != dragColumn)
        return;
    TGrCustomColumn &column = FColumns->Item(dragColumn);
    if (!column.Options().testFlag(coCanSort))
        return;
    // A first click makes the column sorted with the sort kind it already has; later clicks swap
    // ascending and descending.
    if (column.Sorted())
        column.SetSortKind(column.SortKind() == skAscending ? skDescending : skAscending);
    else
        column.SetSorted(true);
}

void TGrCustomGridControl::DropDeletedColumns()
{
    // A column deleted by an event handler in the middle of an action takes the action along.
    if (!FColumns->IsValidIndex(FResizingColumn))
        FResizingColumn = -1;
    if (!FColumns->IsValidIndex(FPressedColumn))
        FPressedColumn = -1;
}

// Abandons the header, footer and row actions without applying a width, a height or a row move.
// The repaint requests for the resize lines come before the fields are cleared, because they
// depend on those fields. A running drag box is not touched here; Deactivated cancels it first.
void TGrCustomGridControl::ResetHeaderState()
{
    if (FResizingColumn >= 0)
        InvalidateResizeLines();
    if (FResizingRow >= 0)
        viewport()->update(0, FRowLine, ClientWidth(), 1);
    FResizingColumn = -1;
    FResizingRow = -1;
    if (FMovingRow)
        viewport()->update();
    FMovingRow = false;
    FRowMoveSource = -1;
    FRowMoveTarget = -1;
    FFooterHintColumn = -1;
    FHeaderPressed = false;
    FDragColumn = -1;
    FHintColumn = -1;
    FHintCellColumn = FHintCellRow = -1;
    SetPressedColumn(-1);
    SetHotColumn(-1);
    HideHint();
}

void TGrCustomGridControl::SetHotColumn(int column)
{
    if (column == FHotColumn)
        return;
    const int old = FHotColumn;
    FHotColumn = column;
    // FHotColumn is kept current for styles without hot tracking too; the capability decides only
    // whether the two headers are repainted.
    if (!(StyleDisplay().GetCapabilities() & scHotTrack))
        return;
    // Either index can be -1, and the old one may belong to a column that is gone, so both are
    // checked before use.
    for (int index : {old, column})
        if (FColumns->IsValidIndex(index))
            RefreshColumn(FColumns->Item(index), gaHeader);
}

void TGrCustomGridControl::SetPressedColumn(int column)
{
    if (column == FPressedColumn)
        return;
    const int old = FPressedColumn;
    FPressedColumn = column;
    for (int index : {old, column})
        if (FColumns->IsValidIndex(index))
            RefreshColumn(FColumns->Item(index), gaHeader);
}

// ---- rows at the indicator, footer ----

int TGrCustomGridControl::RowResizeEdgeAt(QPoint point) const
{
    return Geometry().RowResizeEdgeAt(point);
}

// Starts a row resize when the press is on a row edge. FRowLine holds the y of the line drawn
// during the resize, and IndicatorMouseUp turns it into the new height.
void TGrCustomGridControl::IndicatorMouseDown(QPoint point)
{
    FResizingRow = RowResizeEdgeAt(point);
    if (FResizingRow < 0)
        return;
    FRowLine = point.y();
    viewport()->update(0, FRowLine, ClientWidth(), 1);
}

void TGrCustomGridControl::IndicatorMouseMove(QPoint point)
{
    if (FResizingRow >= 0) {
        viewport()->update(0, FRowLine, ClientWidth(), 1);
        // The line stays at least 8 pixels below the row's top. For a row starting at 100, a
        // pointer at 103 puts the line at 108, which gives a height of 8 on release.
        FRowLine = std::max(point.y(), GetRowTop(FResizingRow) + 8);
        viewport()->update(0, FRowLine, ClientWidth(), 1);
        return;
    }
    TCursor cursor = crDefault;
    if (RowResizeEdgeAt(point) >= 0)
        cursor = crVertSplit;
    else if (point.y() >= GetBodyRect().Top && point.y() < GetRowRect(FLastRowInView).Bottom)
        cursor = crIndicatorSelect;
    viewport()->setCursor(Cursor(cursor));
}

void TGrCustomGridControl::IndicatorMouseUp()
{
    const int row = FResizingRow;
    if (row < 0)
        return;
    viewport()->update(0, FRowLine, ClientWidth(), 1);
    FResizingRow = -1;
    // The row is checked again because rows may have gone since the press.
    if (IsValidRow(row))
        SetRowHeight(row, FRowLine - GetRowTop(row));
}

// Follows the same scheme as the header hint: FFooterHintColumn remembers the column last decided
// on, and the hint opens 2 pixels below the view. mouseMoveEvent clears the field outside the
// footer, so coming back to the same column shows the hint again.
void TGrCustomGridControl::FooterMouseMove(QPoint point)
{
    const int col = HeaderColumnAt(point.x());
    if (col == FFooterHintColumn)
        return;
    FFooterHintColumn = col;
    const QString hint = col >= 0 ? FColumns->Item(col).Footer().Hint() : QString();
    if (hint.isEmpty() || !IsParentFormActive(this)) {
        HideHint();
        return;
    }
    const TGrCustomColumn &column = FColumns->Item(col);
    ShowHint(THintKind::Footer, {VisibleLeft(column), ClientHeight() + 2}, hint,
             column.FooterRect());
}

void TGrCustomGridControl::FooterMouseUp(QPoint point)
{
    const int col = HeaderColumnAt(point.x());
    if (col >= 0 && FOnFooterClick)
        FOnFooterClick(*this, col);
}

// ---- hints ----

void TGrCustomGridControl::ShowHint(THintKind kind, QPoint at, const QString &text,
                                    const TRect &area)
{
    // The kind and area outlive this call: HideHintOutside closes the hint once the pointer leaves
    // the area, and CellHover uses the kind to tell its own hints from those of the header and
    // footer.
    FHintKind = kind;
    FHintArea = area;
    FHintWindow->ShowAt(*viewport(), at, text);
}

void TGrCustomGridControl::HideHint()
{
    FHintKind = THintKind::None;
    FHintWindow->hide();
}

void TGrCustomGridControl::HideHintOn(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::Hide:
        HideHint();
        break;
    default:
        break;
    }
}

bool TGrCustomGridControl::viewportEvent(QEvent *event)
{
    // The hint goes away before the event is handled, and the event itself is still passed on.
    HideHintOn(*event);
    return TGrScrollControl::viewportEvent(event);
}

void TGrCustomGridControl::HideHintOutside(QPoint point)
{
    if (FHintKind != THintKind::None && !FHintArea.Contains(point))
        HideHint();
}

// Sets the cursor and hint when the pointer enters another cell. The last cell is remembered, so
// the measuring and the events below run once per entry; it is forgotten over no cell or over the
// editor, so coming back starts afresh.
void TGrCustomGridControl::CellHover(int col, int row)
{
    const bool cellHint = FHintKind == THintKind::Cell || FHintKind == THintKind::TextFit;
    if (!IsValidCell(col, row)) {
        FHintCellColumn = FHintCellRow = -1;
        // The header or the footer may own the hint shown.
        if (cellHint)
            HideHint();
        viewport()->setCursor(Cursor(crDefault));
        return;
    }
    if (EditorCovers(col, row)) {
        // The editor shows the value itself.
        FHintCellColumn = FHintCellRow = -1;
        HideHint();
        return;
    }
    if (col == FHintCellColumn && row == FHintCellRow)
        return;
    FHintCellColumn = col;
    FHintCellRow = row;
    TGrCustomColumn &column = FColumns->Item(col);
    viewport()->setCursor(Cursor(column.Cursor()));
    if (!IsParentFormActive(this)) {
        HideHint();
        return;
    }
    const TRect cell = GetCellRect(col, row);
    // The text is measured as it will be drawn, after FOnApplyCell has had its chance to change it
    // and in the cell's drawn font. Five pixels of the width are kept for margins: in a column of
    // 100 a text of 95 fits and one of 96 gets the hint. This hint takes precedence over the
    // cell's own.
    if (column.Options().testFlag(coShowTextFitHint)) {
        TCellInfo info;
        GetCellInfo(col, row, info);
        QString text = column.CellDrawText(info);
        if (FOnApplyCell)
            FOnApplyCell(*this, col, row, text);
        const int width = column.Display().ContentWidth(text, DrawnCellFont(col, row));
        if (width > column.Width() - 5) {
            ShowHint(THintKind::TextFit, {cell.Left, cell.Top}, WrapHintText(text, ClientWidth()),
                     cell);
            return;
        }
    }
    const QString hint = GetCellHint(col, row);
    if (hint.isEmpty()) {
        HideHint();
        return;
    }
    // A cell that runs past the right edge of the view would otherwise put its hint outside the
    // grid.
    const int left = std::min(cell.Right, ClientWidth());
    ShowHint(THintKind::Cell, {left, cell.Top - 20}, WrapHintText(hint, 250), cell);
}

// ---- column dragging ----

bool TGrCustomGridControl::InHeaderBand(QPoint point) const
{
    const int right = std::min(GetHeaderRect().Right, ClientWidth());
    return point.x() >= 0 && point.x() < right && point.y() >= 0 && point.y() < GetBodyRect().Top;
}

// With goLockFixedCols no column may cross the border of the fixed ones, nor may fixed columns
// change places. With two fixed columns, moving position 3 to 1 is refused and 3 to 2 is allowed.
// FDragColumn must be valid; the callers check it.
bool TGrCustomGridControl::DropAllowed(int dropPosition) const
{
    if (!FOptions.testFlag(goLockFixedCols))
        return true;
    return FColumns->Item(FDragColumn).Position() >= FixedCols() && dropPosition >= FixedCols();
}

void TGrCustomGridControl::PlaceDragArrows(int dropPosition)
{
    const int dragPos = FColumns->Item(FDragColumn).Position();
    const TGrCustomColumn &target = FColumns->PositionItem(dropPosition);
    if (dropPosition == dragPos || !target.Visible()) {
        FUpperArrow->hide();
        FLowerArrow->hide();
        return;
    }
    // The arrows mark the edge where the column will land. Moving position 1 to 3 puts it after
    // the column now at 3, so they stand at that column's right edge; moving 3 to 1 puts it before
    // the column at 1, at the left edge.
    const int x = target.ScreenLeft() + (dropPosition > dragPos ? target.Width() : 0);
    const QPoint screen = viewport()->mapToGlobal(QPoint(x, 0));
    FUpperArrow->move(screen.x() - 4, screen.y() - 12);
    FLowerArrow->move(screen.x() - 4, screen.y() + FHeaderSize - 1);
    FUpperArrow->show();
    FLowerArrow->show();
}

void TGrCustomGridControl::DragBoxMove(int screenX, int screenY)
{
    if (!FColumns->IsValidIndex(FDragColumn))
        return;
    const QPoint point = viewport()->mapFromGlobal(QPoint(screenX, screenY));
    const int drop = DropPosition(point.x());
    if (InHeaderBand(point) && DropAllowed(drop)) {
        PlaceDragArrows(drop);
        FDragBox->setCursor(Cursor(crDefault));
    } else {
        FUpperArrow->hide();
        FLowerArrow->hide();
        FDragBox->setCursor(Cursor(crColumnNoDrag));
    }
}

// Inside the header band the column moves if the position is allowed, otherwise it stays; outside
// the band it is hidden when goCanHideColumn is set. The state after that is cleared even if the
// column was deleted during the drag.
void TGrCustomGridControl::DragBoxDrop(int screenX, int screenY)
{
    FDragBox->setCursor(Cursor(crDefault));
    if (FColumns->IsValidIndex(FDragColumn)) {
        TGrCustomColumn &column = FColumns->Item(FDragColumn);
        const QPoint point = viewport()->mapFromGlobal(QPoint(screenX, screenY));
        const int drop = DropPosition(point.x());
        if (InHeaderBand(point)) {
            if (DropAllowed(drop))
                FColumns->MoveColumn(column.Position(), drop);
        } else if (FOptions.testFlag(goCanHideColumn)) {
            column.SetVisible(false);
        }
        RefreshColumn(column, gaHeader);
    }
    FDragColumn = -1;
    FPressPoint = {};
    FHeaderPressed = false;
    SetPressedColumn(-1);
    FUpperArrow->hide();
    FLowerArrow->hide();
    FDraggingColumn = false;
}

// Ends whatever the mouse was doing when the grid is deactivated. The drag box is cancelled while
// FDragColumn is still set, since ResetHeaderState clears it.
void TGrCustomGridControl::Deactivated()
{
    if (FDraggingColumn) {
        FDragBox->Cancel();
        FDraggingColumn = false;
    }
    FUpperArrow->hide();
    FLowerArrow->hide();
    FPressPoint = {};
    ResetHeaderState();
    viewport()->setCursor(Cursor(crDefault));
    RepaintSelection();
}

// ---- resize lines ----

void TGrCustomGridControl::InvalidateResizeLines()
{
    for (int x : {FResizeLeftLine, FResizeRightLine})
        viewport()->update(x, 0, 1, ClientHeight());
}

void TGrCustomGridControl::PaintResizeLines(QPainter &painter)
{
    if (FResizingColumn < 0 && FResizingRow < 0)
        return;
    painter.save();
    // Drawing white with XOR inverts the pixels below, which keeps the lines visible on light and
    // dark cells alike. A second drawing over the same pixels would erase them, so this must run
    // once per paint, over the finished cells.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::white);
    if (FResizingColumn >= 0)
        for (int x : {FResizeLeftLine, FResizeRightLine})
            painter.drawLine(x, 0, x, ClientHeight() - 1);
    if (FResizingRow >= 0)
        painter.drawLine(0, FRowLine, ClientWidth() - 1, FRowLine);
    painter.restore();
}

// ---- row moving ----

namespace {

// The pointer must travel this far from the press before a row move starts.
constexpr int RowMoveThreshold = 5;

// An arrow 7 pixels wide and 11 high with its point at (tipX, y), pointing right for a
// positive direction, left for a negative one.
QPolygon RowMoveArrow(int tipX, int y, int direction)
{
    // For a tip at 6 and direction 1 the base is at 0 and the neck at 3; direction -1 mirrors this
    // to the right of the tip.
    const int base = tipX - 6 * direction;
    const int neck = tipX - 3 * direction;
    return QPolygon({QPoint(base, y - 2), QPoint(neck, y - 2), QPoint(neck, y - 5),
                     QPoint(tipX, y), QPoint(neck, y + 5), QPoint(neck, y + 2),
                     QPoint(base, y + 2)});
}

} // namespace

// Moves no data itself: the row numbers are ignored, the view is repainted and the editor is
// closed.
void TGrCustomGridControl::MoveRow(int, int)
{
    viewport()->update();
    CloseEditorForMovedCells();
}

// Arms a row move without starting it; RowMoveMouseMove starts it once the pointer has gone far
// enough. A negative row means no move can start.
void TGrCustomGridControl::SetRowMoveSource(int row, QPoint point)
{
    FRowMoveSource = row;
    FRowMovePress = point;
}

// Returns true while a row move owns the mouse. FRowMoveTarget is a gap, not a row: the value n
// means before row n, and the row count means after the last one.
bool TGrCustomGridControl::RowMoveMouseMove(QPoint point, Qt::MouseButtons buttons)
{
    if (!FMovingRow) {
        const QPoint moved = point - FRowMovePress;
        if (FRowMoveSource < 0 || !FOptions.testFlag(goRowMoving) ||
            !buttons.testFlag(Qt::LeftButton) ||
            std::max(std::abs(moved.x()), std::abs(moved.y())) <= RowMoveThreshold)
            return false;
        FMovingRow = true;
        viewport()->setCursor(Cursor(crDrag));
    }
    int target = -1;
    const int bodyBottom = GetBodyRect().Bottom;
    for (int row = FFirstRow; row < GetRowCount(); ++row) {
        if (!GetRowVisible(row))
            continue;
        const TRect band = GetRowRect(row);
        if (band.Top >= bodyBottom)
            break;
        if (point.y() >= band.Top && point.y() < band.Bottom) {
            // The upper half of a row chooses the gap above it, the lower half the gap below. For
            // a row from 100 to 120, y 109 gives the row itself and y 110 gives the next number.
            target = point.y() >= (band.Top + band.Bottom) / 2 ? row + 1 : row;
            break;
        }
    }
    if (target == FRowMoveTarget)
        return true;
    viewport()->update();
    FRowMoveTarget = target;
    // Reaching the gap at either end of the visible rows scrolls by one line. An unchanged target
    // has already returned above, so holding the pointer still does not keep scrolling.
    if (target == FFirstRow && target > 0)
        VertScrollBar().LineUp();
    else if (target >= 0 && target == LastFullyVisibleRow() + 1)
        VertScrollBar().LineDown();
    return true;
}

void TGrCustomGridControl::FinishRowMove()
{
    const bool moving = FMovingRow;
    const int source = FRowMoveSource;
    int target = FRowMoveTarget;
    // The fields are copied and cleared first, so the handlers below run with no row move in
    // progress.
    FMovingRow = false;
    FRowMoveSource = -1;
    FRowMoveTarget = -1;
    if (!moving)
        return;
    viewport()->setCursor(Cursor(crDefault));
    viewport()->update();
    if (target < 0)
        return;
    // The gap becomes the row's final index. Taking out row 2 shifts the later rows up, so gap 5
    // means index 4. Both gaps next to the source give the source index itself, and the events
    // still run for them.
    if (target > source)
        --target;
    bool accept = true;
    if (FOnRowMove)
        FOnRowMove(*this, source, target, accept);
    // The handler can refuse the move through accept, and it may have removed rows, so the source
    // is checked after it.
    if (!accept || !IsValidRow(source))
        return;
    MoveRow(source, target);
    if (FOnAfterRowMove)
        FOnAfterRowMove(*this, source, target);
    SetSelectedRow(target);
}

void TGrCustomGridControl::PaintRowMoveMarker(QPainter &painter)
{
    if (!FMovingRow || FRowMoveTarget < 0)
        return;
    // The marker lies in the space above the target row rather than on the row's first pixels.
    const int y = GetRowTop(FRowMoveTarget) - FGridSpace[lpTop];
    const int right = GetBodyRect().Right - 1;
    painter.save();
    painter.setPen(Qt::red);
    painter.setBrush(Qt::red);
    painter.drawLine(6, y, right - 6, y);
    painter.drawPolygon(RowMoveArrow(6, y, 1));
    painter.drawPolygon(RowMoveArrow(right - 6, y, -1));
    painter.restore();
}

// ---- dispatch ----

bool TGrCustomGridControl::InHeader(QPoint point) const
{
    return FGridStyle == gsReport && FOptions.testFlag(goHeader) && point.y() >= 0 &&
           point.y() < GetHeaderRect().Bottom;
}

bool TGrCustomGridControl::InFooter(QPoint point) const
{
    return FGridStyle == gsReport && FOptions.testFlag(goFooter) &&
           point.y() >= GetFooterRect().Top && point.y() < ClientHeight();
}

bool TGrCustomGridControl::InIndicator(QPoint point) const
{
    return FGridStyle == gsReport && HasIndicator() && point.x() < IndicatorWidth &&
           point.y() >= GetBodyRect().Top && point.y() < GetBodyRect().Bottom;
}

void TGrCustomGridControl::mousePressEvent(QMouseEvent *event)
{
    TGrScrollControl::mousePressEvent(event);
    Guarded([&] {
        const QPoint point = event->position().toPoint();
        if (event->button() != Qt::LeftButton)
            return;
        if (InHeader(point))
            HeaderMouseDown(point, false);
        else if (InIndicator(point))
            IndicatorMouseDown(point);
    });
}

// Qt sends this event in place of the second press. No pressed or drag column is set here, so the
// release that follows does not click or sort again.
void TGrCustomGridControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    Guarded([&] {
        const QPoint point = event->position().toPoint();
        if (event->button() != Qt::LeftButton)
            return;
        if (InHeader(point))
            HeaderMouseDown(point, true);
        else if (InIndicator(point))
            FitRowToContent(RowResizeEdgeAt(point));
    });
}

void TGrCustomGridControl::mouseMoveEvent(QMouseEvent *event)
{
    TGrScrollControl::mouseMoveEvent(event);
    Guarded([&] {
        // A roll of the view by the middle button lights no header and shows no hint.
        if (Rolling())
            return;
        const QPoint point = event->position().toPoint();
        if (FDraggingColumn) {
            FDragBox->MouseMovedTo(viewport()->mapToGlobal(point));
            return;
        }
        // A header action that has begun keeps the mouse even when the pointer leaves the header,
        // so a resize or a press goes on over the cells.
        const bool header = FResizingColumn >= 0 || FColumns->IsValidIndex(FDragColumn) ||
                            InHeader(point);
        // An outdated hint is closed before the areas below may show their own; the other way
        // round, the new hint could be tested against a point it does not belong to.
        HideHintOutside(point);
        if (!header) {
            // Forgetting the column lets its hint appear again when the pointer returns to the
            // same header.
            FHintColumn = -1;
            SetHotColumn(-1);
        }
        if (!InFooter(point))
            FFooterHintColumn = -1;
        if (header)
            HeaderMouseMove(point, event->buttons());
        else if (FResizingRow >= 0 || InIndicator(point))
            IndicatorMouseMove(point);
        else if (InFooter(point))
            FooterMouseMove(point);
        else if (!FMovingRow && Geometry().AreaAt(point) == haNone)
            // No area owns the mouse here: no resize grip or row edge cursor stays behind.
            viewport()->setCursor(Cursor(crDefault));
    });
}

void TGrCustomGridControl::mouseReleaseEvent(QMouseEvent *event)
{
    TGrScrollControl::mouseReleaseEvent(event);
    Guarded([&] {
        const QPoint point = event->position().toPoint();
        if (event->button() != Qt::LeftButton)
            return;
        // The drag must be tested first: FHeaderPressed and FDragColumn are still set during it,
        // and HeaderMouseUp would treat the drop as a click.
        if (FDraggingColumn)
            FDragBox->LeftReleasedAt(viewport()->mapToGlobal(point));
        else if (FResizingColumn >= 0 || FHeaderPressed || FDragColumn >= 0)
            HeaderMouseUp(point);
        else if (FResizingRow >= 0)
            IndicatorMouseUp();
        else if (InFooter(point))
            FooterMouseUp(point);
    });
}

void TGrCustomGridControl::leaveEvent(QEvent *event)
{
    TGrScrollControl::leaveEvent(event);
    Guarded([this] {
        // A column drag or a resize goes on outside the grid and ends with its release, so leaving
        // the view must not reset it.
        if (!FDraggingColumn && FResizingColumn < 0 && FResizingRow < 0)
            ResetHeaderState();
    });
}

} // namespace tolvane
