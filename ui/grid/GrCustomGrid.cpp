#include "ui/grid/GrCustomGrid.h"

#include "platform/UGuard.h"
#include "ui/grid/GrEdit.h"

#include <QApplication>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tolvane {

namespace {

// The text a key event types as characters: none for a key pressed as a command.
QString TypedText(const QKeyEvent &event)
{
    // Alt, Ctrl or Meta with a key make a command, though X11 gives Alt with a letter its
    // letter. AltGr types: it comes as the group switch, or on some setups as Ctrl with Alt.
    const Qt::KeyboardModifiers commands =
        event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool altGr = event.modifiers().testFlag(Qt::GroupSwitchModifier) ||
                       commands == (Qt::ControlModifier | Qt::AltModifier);
    return commands && !altGr ? QString() : event.text();
}

} // namespace

TGrCustomGrid::TGrCustomGrid(QWidget *parent) : TGrCustomGridControl(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->grabGesture(Qt::PanGesture);
    HorzScrollBar().SetLargeChange(10);
    HorzScrollBar().SetSmallChange(5);
    VertScrollBar().SetLargeChange(10);
    FSearchTimer.SetInterval(700);
    FSearchTimer.SetOnTimer([this] {
        FSearchText.clear();
        FSearchTimer.SetEnabled(false);
    });
}

TGridHitArea TGrCustomGrid::AreaAt(QPoint point) const
{
    return Geometry().AreaAt(point);
}

TGridCellPos TGrCustomGrid::CellAt(QPoint point) const
{
    return Geometry().CellAt(point);
}

bool TGrCustomGrid::CanPlay(const TGrCustomColumn &column, int row) const
{
    return const_cast<TGrCustomColumn &>(column).Play() &&
           (column.Options().testFlag(coEditing) || (column.BehaviourFlags() & cbPlayCells)) &&
           IsValidRow(row) && !ReadOnly();
}

bool TGrCustomGrid::PreparePlay(int column, int row, bool fireBeforeEdit)
{
    if (fireBeforeEdit && !AcceptBeforeEdit(column, row))
        return false;
    TColumnPlay &play = *Columns().Item(column).Play();
    play.Col = column;
    play.Row = row;
    LoadPlay(play);
    play.OnValueChanged = [this](TColumnPlay &changed) { ApplyPlay(changed); };
    return true;
}

void TGrCustomGrid::AbortUnlessPlayedCellStands(int column, int row,
                                                const TGrCustomColumn *played)
{
    if (!Columns().IsValidIndex(column) || &Columns().Item(column) != played || !IsValidRow(row))
        Abort();
}

// ---- mouse ----

void TGrCustomGrid::mousePressEvent(QMouseEvent *event)
{
    TGrCustomGridControl::mousePressEvent(event);
    Guarded([&] {
        const QPoint point = event->position().toPoint();
        FPressCell = CellAt(point);
        FPressRow = RowRecord(FPressCell.Row);
        FCellPressPoint = point;
        FDragPending = false;
        // The grid's focused editor keeps the keyboard: a press that ends the edit passes it to
        // the grid as the editor hides, and one that leaves the edit open (a header that does
        // not sort, the footer) leaves the typing going on. The grid losing the focus again
        // within the press would clear the header and resize state the press has just set.
        const TGrCustomEdit *editor = ActiveEditor();
        if (isVisible() && isEnabled() && !(editor && editor->hasFocus()))
            setFocus(Qt::MouseFocusReason);
        if (Columns().Count() == 0 || event->button() == Qt::MiddleButton)
            return;
        switch (AreaAt(point)) {
        case haCells:
            CellPress(FPressCell, *event);
            break;
        case haIndicator:
            // The base has started a row resize when the press was on a row's edge.
            if (!IsResizingRow()) {
                // The edit ends, its text kept as a press on another cell keeps it, whether
                // or not the row changes; below the last row no row stays current.
                ApplyEditing();
                EndEditing();
                SetSelectedRow(FPressCell.Row);
            }
            break;
        case haNone:
            ApplyEditing();
            EndEditing();
            break;
        default:
            break;
        }
    });
}

void TGrCustomGrid::CellPress(const TGridCellPos &pressed, const QMouseEvent &event)
{
    if (IsEditing() || IsInputEditing()) {
        const bool input = IsInputEditing();
        ApplyEditing();
        if (input)
            AddInputRow();
        EndEditing();
        AbortUnlessPressedRowStands(pressed.Row);
    }
    FSecondClick = pressed.Col == SelectedColumn() && pressed.Row == SelectedRow();
    if (!IsValidRow(pressed.Row))
        return;
    const QPoint point = event.position().toPoint();
    SetRowMoveSource(pressed.Row, point);
    const int col = Columns().IsValidIndex(pressed.Col) ? pressed.Col : SelectedColumn();
    if (!Columns().IsValidIndex(col))
        return;
    TGrCustomColumn &column = Columns().Item(col);
    const TRect cellRect = GetCellRect(col, pressed.Row);
    if (CanPlay(column, pressed.Row) && PreparePlay(col, pressed.Row, true)) {
        column.Play()->MouseDown(point - QPoint(cellRect.Left, cellRect.Top));
        AbortUnlessPlayedCellStands(col, pressed.Row, &column);
    }
    const TShiftState shift = ShiftStateFromQt(event.modifiers(), event.buttons());
    SelectCell(col, pressed.Row, column.AutoEdit(),
               PressResetsSelection(event.button(), pressed.Row, shift), shift);
    if (GridStyle() == gsReport) {
        if (GetBodyRect().Bottom < cellRect.Bottom)
            ScrollToRow(pressed.Row);
    } else if (GetSlideRect(pressed.Row).Bottom > GetBodyRect().Bottom) {
        VertScrollBar().LineDown();
    }
}

bool TGrCustomGrid::PressResetsSelection(Qt::MouseButton button, int row, TShiftState shift)
{
    if (!IsMultiSelecting())
        return button == Qt::LeftButton;
    // The right button starts afresh only off the marked rows, so a menu can act on the rows
    // marked. A plain left press on a marked row keeps the marks, which may yet be dragged;
    // Ctrl and Shift presses mark rows and never drag.
    if (button == Qt::RightButton) {
        FDragPending = !GetSelected(row);
        return FDragPending;
    }
    if (button == Qt::LeftButton && GetSelected(row) && !(shift & (ssShift | ssCtrl))) {
        FDragPending = true;
        return false;
    }
    return button == Qt::LeftButton;
}

void TGrCustomGrid::DragCanceled()
{
    if (!FDragPending)
        return;
    FDragPending = false;
    SelectCell(SelectedColumn(), SelectedRow(), false, true, 0);
}

void TGrCustomGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // A column resize ends with the release and nothing more: where it ends is no click.
    const bool resizing = IsResizingColumn();
    TGrCustomGridControl::mouseReleaseEvent(event);
    Guarded([&] {
        const TGridCellPos pressed = FPressCell;
        FPressCell = {};
        if (resizing)
            return;
        DragCanceled();
        FinishRowMove();
        if (event->button() != Qt::LeftButton) {
            // The text typed is kept, as a press on another cell keeps it.
            ApplyEditing();
            EndEditing();
            return;
        }
        const QPoint point = event->position().toPoint();
        const TGridHitArea area = AreaAt(point);
        if (area == haCells)
            CellClick(pressed, *event);
        else if (area == haInput && Columns().IsValidIndex(CellAt(point).Col))
            EditInput(Columns().Item(CellAt(point).Col), QString());
        else if (area == haNone && HasMultiSelection())
            ClearSelection();
    });
}

void TGrCustomGrid::CellClick(const TGridCellPos &pressed, const QMouseEvent &event)
{
    const QPoint point = event.position().toPoint();
    const TGridCellPos released = CellAt(point);
    const bool same = released == pressed;
    if (same && IsValidRow(released.Row)) {
        AbortUnlessPressedRowStands(released.Row);
        if (FOnCellClick) {
            FOnCellClick(*this, released.Col, released.Row);
            AbortUnlessPressedRowStands(released.Row);
        }
    }
    if (!Columns().IsValidIndex(released.Col))
        return;
    if (released.Row < 0 && HasMultiSelection()) {
        ClearSelection();
        return;
    }
    if (!same || !IsValidRow(released.Row))
        return;
    TGrCustomColumn &column = Columns().Item(released.Col);
    const TRect cellRect = GetCellRect(released.Col, released.Row);
    if (CanPlay(column, released.Row) && PreparePlay(released.Col, released.Row, true)) {
        column.Play()->MouseUp(point - QPoint(cellRect.Left, cellRect.Top), cellRect);
        AbortUnlessPlayedCellStands(released.Col, released.Row, &column);
    }
    if ((!Options().testFlag(goSecondClickEdit) || FSecondClick) &&
        CanSelectCell(released.Col, released.Row))
        EditCell(released.Col, released.Row, QString());
}

void TGrCustomGrid::AbortUnlessPressedRowStands(int row) const
{
    if (RowRecord(row) != FPressRow)
        Abort();
}

void TGrCustomGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    TGrCustomGridControl::mouseDoubleClickEvent(event);
    Guarded([&] {
        const TGridCellPos cell = CellAt(event->position().toPoint());
        if (IsValidCell(cell.Col, cell.Row) && FOnCellDblClick)
            FOnCellDblClick(*this, cell.Col, cell.Row);
        FPressCell = {};
    });
}

void TGrCustomGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Before the base, so leaving the cells for the header does not undo its hint or cursor.
    // While the middle button rolls the view, the mouse only rolls it.
    Guarded([&] {
        if (Rolling())
            return;
        const QPoint point = event->position().toPoint();
        const TGridCellPos cell = CellAt(point);
        if (FDragPending && (event->buttons() & Qt::LeftButton) &&
            (point - FCellPressPoint).manhattanLength() >= QApplication::startDragDistance())
            FDragPending = false; // the drag begins: the marked rows stay marked
        const bool inCells = AreaAt(point) == haCells && !IsResizingColumn() && !IsResizingRow();
        if (Columns().Count() > 0)
            PlayHover(inCells ? cell : TGridCellPos{}, point);
        if (RowMoveMouseMove(point, event->buttons()))
            return;
        if (event->buttons() == Qt::NoButton && inCells && IsValidCell(cell.Col, cell.Row)) {
            FHoveringCell = true;
            CellHover(cell.Col, cell.Row);
        } else {
            LeaveCells();
        }
    });
    TGrCustomGridControl::mouseMoveEvent(event);
}

void TGrCustomGrid::enterEvent(QEnterEvent *event)
{
    TGrCustomGridControl::enterEvent(event);
    Guarded([this] { emit OnMouseEnter(); });
}

void TGrCustomGrid::leaveEvent(QEvent *event)
{
    TGrCustomGridControl::leaveEvent(event);
    Guarded([this] {
        LeaveCells();
        PlayHover({}, {});
        emit OnMouseLeave();
    });
}

void TGrCustomGrid::Deactivated()
{
    TGrCustomGridControl::Deactivated();
    FPressCell = {};
}

void TGrCustomGrid::LeaveCells()
{
    // Only once on the way out: elsewhere the header and footer own the hint.
    if (FHoveringCell) {
        FHoveringCell = false;
        CellHover(-1, -1);
    }
}

void TGrCustomGrid::PlayHover(const TGridCellPos &cell, QPoint point)
{
    if (!(cell == FHotCell)) {
        if (IsValidCell(FHotCell.Col, FHotCell.Row))
            if (TColumnPlay *play = Columns().Item(FHotCell.Col).Play())
                play->MouseLeave();
        FHotCell = cell;
    }
    if (!IsValidCell(cell.Col, cell.Row) || ReadOnly())
        return;
    TColumnPlay *play = Columns().Item(cell.Col).Play();
    if (!play)
        return;
    PreparePlay(cell.Col, cell.Row, false);
    const TRect cellRect = GetCellRect(cell.Col, cell.Row);
    play->MouseMove(point - QPoint(cellRect.Left, cellRect.Top));
}

// ---- gestures ----

bool TGrCustomGrid::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (auto *pan = static_cast<QPanGesture *>(gestures->gesture(Qt::PanGesture))) {
            gestures->accept(pan);
            Guarded([&] { Pan(*pan); });
            return true;
        }
    }
    return TGrCustomGridControl::event(event);
}

void TGrCustomGrid::Pan(const QPanGesture &pan)
{
    // Its first step only gives the place the pan starts from.
    if (pan.state() == Qt::GestureStarted)
        return;
    const QPoint moved = pan.delta().toPoint();
    HorzScrollBar().SetPosition(HorzScrollBar().Position() - moved.x());
    VertScrollBar().SetPosition(VertScrollBar().Position() - moved.y());
}

// ---- wheel ----

bool TGrCustomGrid::DoMouseWheelDown(TShiftState shift, QPoint point)
{
    const bool handled = TGrCustomGridControl::DoMouseWheelDown(shift, point);
    if (handled && !IsEditing())
        WheelScroll(true, shift);
    return handled;
}

bool TGrCustomGrid::DoMouseWheelUp(TShiftState shift, QPoint point)
{
    const bool handled = TGrCustomGridControl::DoMouseWheelUp(shift, point);
    if (handled && !IsEditing())
        WheelScroll(false, shift);
    return handled;
}

int TGrCustomGrid::WheelLineHeight() const
{
    return RowSize() + GridSpace(lpTopBottom);
}

void TGrCustomGrid::ScrollMessage(int kind, TScrollCode code)
{
    if (IsEditing() || IsInputEditing()) {
        ApplyEditing();
        EndEditing();
    }
    TGrCustomGridControl::ScrollMessage(kind, code);
}

void TGrCustomGrid::WheelScroll(bool down, TShiftState shift)
{
    TGrScrollBar &vert = VertScrollBar();
    TGrScrollBar &horz = HorzScrollBar();
    const bool page = shift & ssCtrl;
    const auto move = [&](TGrScrollBar &bar) {
        if (page)
            down ? bar.PageDown() : bar.PageUp();
        else
            down ? bar.LineDown() : bar.LineUp();
    };
    if (vert.Max() > 0 && (!down || vert.Position() < vert.Max()))
        move(vert);
    else if (GridStyle() == gsReport && horz.Max() > 0 && (!down || !vert.Visible()))
        move(horz);
}

// ---- keyboard ----

bool TGrCustomGrid::focusNextPrevChild(bool next)
{
    if (WantTabs() && Columns().VisibleCount() > 0 && (GetRowCount() > 0 || InputSelected()))
        return false;
    return TGrCustomGridControl::focusNextPrevChild(next);
}

void TGrCustomGrid::keyPressEvent(QKeyEvent *event)
{
    // Ignored, the key goes on to the form: its default and cancel buttons take it.
    if (LeavesKeyToForm(*event)) {
        event->ignore();
        return;
    }
    Guarded([&] {
        GridKeyDown(event->key(), ShiftStateFromQt(event->modifiers()), TypedText(*event));
    });
}

bool TGrCustomGrid::LeavesKeyToForm(const QKeyEvent &event) const
{
    // An open editor keeps its own Return and Escape.
    if (IsEditing() || IsInputEditing())
        return false;
    switch (event.key()) {
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return !FWantReturns || Options().testFlag(goDisableKeys);
    default:
        return false;
    }
}

void TGrCustomGrid::GridKeyDown(int key, TShiftState shift, const QString &text)
{
    HandleNavigationKey(key, shift);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        KeyPress(13);
        return;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return;
    // A key that types one character, whole; the control characters of Backspace, Delete,
    // Escape or Ctrl with a letter neither start an edit nor search.
    const QList<char32_t> typed = TypedCharacters(text);
    if (typed.size() == 1)
        KeyPress(typed.front());
}

void TGrCustomGrid::HandleNavigationKey(int key, TShiftState shift)
{
    if (Options().testFlag(goDisableKeys))
        return;
    // The arrows move along the row when a cell of it is the selection, as in the input row.
    const bool sideways = InputSelected() || !Options().testFlag(goSelectFullRow)
                          || AppearanceOptions().testFlag(aoIndicateSelectedCell);
    switch (key) {
    case Qt::Key_Tab:
        TabForward(true);
        return;
    case Qt::Key_Backtab:
        TabBackward(true);
        return;
    default:
        break;
    }
    // The editor keeps the caret keys; the paging keys would take the selection off the edited
    // cell or input row and drop what was typed.
    if (IsEditing() || IsInputEditing())
        return;
    switch (key) {
    case Qt::Key_Left:
        if (sideways)
            MoveLeft(mkArrows);
        else
            HorzScrollBar().LineUp();
        break;
    case Qt::Key_Right:
        if (sideways)
            MoveRight(mkArrows);
        else
            HorzScrollBar().LineDown();
        break;
    case Qt::Key_Up:
        MoveUp(shift);
        break;
    case Qt::Key_Down:
        MoveDown(shift, false, false);
        break;
    case Qt::Key_Home:
        if (IsMultiSelecting())
            MarkRowRange(0, SelectedRow());
        if (FHomeEndBehaviour == hebLeftRight)
            SelectFirstColumn();
        else if (Columns().IsValidIndex(SelectedColumn()))
            SelectFirstRow(shift);
        break;
    case Qt::Key_End:
        if (IsMultiSelecting())
            MarkRowRange(SelectedRow(), GetRowCount() - 1);
        if (FHomeEndBehaviour == hebLeftRight)
            SelectLastColumn();
        else if (Columns().IsValidIndex(SelectedColumn()))
            SelectLastRow(shift);
        break;
    case Qt::Key_PageUp:
        PageUp();
        break;
    case Qt::Key_PageDown:
        PageDown();
        break;
    default:
        break;
    }
}

void TGrCustomGrid::PageUp()
{
    if (VertScrollBar().IsFirst())
        return;
    const int n = CountRowsInView(false);
    if (SelectedRow() > FFirstRow) {
        SetSelectedRow(FFirstRow);
        return;
    }
    MoveBy(-n);
    ScrollToRow(SelectedRow());
}

void TGrCustomGrid::PageDown()
{
    if (VertScrollBar().IsLast())
        return;
    const int n = CountRowsInView(false);
    const int lastInView = RowBelowFirst(n);
    if (SelectedRow() < lastInView)
        SetSelectedRow(lastInView);
    else if (SelectedRow() + n >= GetRowCount())
        SelectLastRow(0);
    else {
        MoveBy(n);
        ScrollToRow(SelectedRow());
    }
}

void TGrCustomGrid::KeyPress(char32_t key)
{
    if (IsEditing() || IsInputEditing() || Options().testFlag(goDisableKeys) ||
        key == 27)
        return;
    if (InputSelected()) {
        // No input cell is edited here (its editor takes its own Enter), so the row is
        // appended from the input values as they stand.
        if (key == 13 && FWantReturns && FInputEnterMode == imAllways)
            AddInputRow();
        else if (Columns().IsValidIndex(SelectedColumn()) && key != 13 &&
                 Columns().Item(SelectedColumn()).IsEditKey(key))
            EditInputByKey(Columns().Item(SelectedColumn()), key);
        return;
    }
    if (key == 13 && FWantReturns) {
        switch (FSelectionMoveDirection) {
        case mdUp:
            MoveUp(0);
            break;
        case mdDown:
            MoveDown(0, false, false);
            break;
        case mdLeft:
            MoveLeft(mkEnter);
            break;
        case mdRight:
            MoveRight(mkEnter);
            break;
        case mdNone:
            break;
        }
    }
    const int col = SelectedColumn();
    const int row = SelectedRow();
    if (!IsValidCell(col, row))
        return;
    TGrCustomColumn &column = Columns().Item(col);
    if (CanPlay(column, row) && PreparePlay(col, row, true)) {
        column.Play()->KeyPress(key);
        AbortUnlessPlayedCellStands(col, row, &column);
    }
    if (key != 13 && key != 9 && column.IsEditKey(key))
        EditCellByKey(col, row, key);
    if (column.Options().testFlag(coEditing))
        return;
    for (int index = 0; index < Columns().Count(); ++index) {
        if (Columns().Item(index).Options().testFlag(coSearchColumn)) {
            FSearchTimer.SetEnabled(false);
            FSearchTimer.SetEnabled(true);
            FSearchText += QString::fromUcs4(&key, 1);
            IncrementalSearch(index);
            return;
        }
    }
}

void TGrCustomGrid::IncrementalSearch(int column)
{
    const int count = GetRowCount();
    for (int step = 1; step <= count; ++step) {
        const int row = (SelectedRow() + step) % count;
        if (GetRowVisible(row) &&
            GetCells(column, row).left(FSearchText.size()).compare(FSearchText,
                                                                   Qt::CaseInsensitive) == 0) {
            SetSelectedRow(row);
            if (!IsUpdating())
                ScrollToRow(row);
            return;
        }
    }
}

} // namespace tolvane
