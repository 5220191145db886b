// Selection, navigation between cells and the in-place editor of the grid control.
#include "ui/grid/GrCustomGridControl.h"

#include "platform/UException.h"
#include "platform/UGuard.h"
#include "ui/grid/GrEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopeGuard>

namespace tolvane {

// SelectCell hands this answer to OnBeforeSelect as the starting value of accept, while MoveDown
// and MoveUp step over rows for which it is false without asking the event.
bool TGrCustomGridControl::CanSelectCell(int, int) const
{
    return true;
}

void TGrCustomGridControl::FireDeselectCell(int column, int row)
{
    if (FOnDeselectCell)
        FOnDeselectCell(*this, column, row);
}

// Without a handler accept keeps the value the caller gave it, so callers set it to true before
// the call.
void TGrCustomGridControl::FireEditAccept(int column, int row, const QString &value,
                                          bool &accept)
{
    if (FOnEditAccept)
        FOnEditAccept(*this, column, row, value, accept);
}

void TGrCustomGridControl::FireAfterEdit(int column, int row, const QString &value)
{
    if (FOnAfterEdit)
        FOnAfterEdit(*this, column, row, value);
}

void TGrCustomGridControl::DataChange(TDataChange change, int index)
{
    if (FOnDataChange)
        FOnDataChange(*this, change, index);
}

// The steps run in a fixed order: ask, drop an old multiple selection, store the new place, tell
// about the cell left, end its edit, scroll, then mark and repaint. The early returns matter: the
// input row, an empty grid and a Shift or Ctrl selection each end the call before an editor could
// open.
void TGrCustomGridControl::SelectCell(int column, int row, bool edit, bool resetMultiSelect,
                                      TShiftState shift)
{
    bool accept = CanSelectCell(column, row);
    if (FOnBeforeSelect)
        FOnBeforeSelect(*this, column, row, accept);
    if (!accept)
        return;
    // A plain selection ends a multiple one. Setting the selected row to -1 makes the code below
    // see a change even when the same cell is chosen again, so that cell is marked and painted
    // anew. The update bracket surrounds the loop because each row's flag is cleared on its own.
    if (FMultiSelecting && resetMultiSelect && !(shift & (ssShift | ssCtrl))) {
        BeginUpdate();
        for (int index = 0; index < GetRowCount(); ++index)
            SetSelected(index, false);
        EndUpdate();
        FMultiSelecting = false;
        FSelectedRow = -1;
        FSelectedColumn = 0;
    }
    if (!FColumns->IsValidIndex(column) || !FColumns->Item(column).Enabled())
        return;
    const int oldColumn = FSelectedColumn;
    const int oldRow = FSelectedRow;
    // The new place is stored before the handlers run, so OnDeselectCell gets the old cell in its
    // arguments while the grid's selection already names the new one.
    FSelectedColumn = column;
    FSelectedRow = row;
    const bool changed = oldColumn != column || oldRow != row;
    if (changed) {
        if (IsValidCell(oldColumn, oldRow))
            FireDeselectCell(oldColumn, oldRow);
        if (FEditing)
            EndEditing();
    }
    if (FAutoScroll && IsValidRow(row))
        ScrollToRow(row);
    // While the input row is selected just the column counts: no row is marked and no editor opens
    // here. Callers that mean a row call SetInputSelected(false) first.
    if (FInputSelected) {
        if (oldColumn != column) {
            if (FOnInputSelectCell)
                FOnInputSelectCell(*this, column);
            RefreshArea(gaInput);
        }
        return;
    }
    if (GetRowCount() == 0)
        return;
    if (IsMultiSelecting() && MarkRows(row, shift)) {
        RefreshRowsOrSlides(oldRow, row);
        if (FOnSelectCell)
            FOnSelectCell(*this, column, row);
        return;
    }
    // With full rows the old row loses its mark and the new one becomes the anchor from which a
    // later Shift selection extends. During a multiple selection the old row keeps its mark.
    if (FOptions.testFlag(goSelectFullRow)) {
        if (oldRow != row && !FMultiSelecting)
            SetSelected(oldRow, false);
        SetSelected(row, true);
        FAnchorRow = row;
        // A move within the row changes no row mark, so two cells are repainted, and those just
        // when the selected cell has an indication of its own.
        if (oldRow != row) {
            RefreshRowsOrSlides(oldRow, row);
        } else if (oldColumn != column && FAppearanceOptions.testFlag(aoIndicateSelectedCell)) {
            RefreshCell(column, row);
            RefreshCell(oldColumn, oldRow);
        }
    } else if (changed) {
        // Without full-row selection the report style needs the indicator and the two cells
        // repainted; in slides the whole old and new slides are.
        if (oldRow != row) {
            if (FGridStyle == gsSlides)
                RefreshRowsOrSlides(oldRow, row);
            else
                RefreshArea(gaIndicator);
        }
        RefreshCell(oldColumn, oldRow);
        RefreshCell(column, row);
    }
    if (FOnSelectCell)
        FOnSelectCell(*this, column, row);
    if (edit)
        EditCell(column, row, QString());
}

// Returns false when neither Shift nor Ctrl is held, and SelectCell then goes on with a single
// selection. Ctrl alone toggles the row and moves the anchor to it. Shift leaves the anchor, so a
// second Shift selection starts from the same row and can shrink as well as grow.
bool TGrCustomGridControl::MarkRows(int row, TShiftState shift)
{
    if ((shift & ssCtrl) && !(shift & ssShift)) {
        SetSelected(row, !GetSelected(row));
        FAnchorRow = row;
    } else if (shift & ssShift) {
        // The anchor may lie on either side of the row, and an anchor of -1 counts as row 0. With
        // anchor 5 and row 2 the range is 2 to 5; with anchor -1 and row 3 it is 0 to 3. Rows
        // outside the range lose their mark unless Ctrl is held too.
        const int from = std::min(std::max(FAnchorRow, 0), row);
        const int to = std::max(std::max(FAnchorRow, 0), row);
        for (int index = 0; index < GetRowCount(); ++index) {
            if (index >= from && index <= to)
                SetSelected(index, true);
            else if (!(shift & ssCtrl))
                SetSelected(index, false);
        }
    } else {
        return false;
    }
    FMultiSelecting = true;
    return true;
}

void TGrCustomGridControl::RefreshRowsOrSlides(int oldRow, int row)
{
    for (const int index : {oldRow, row}) {
        if (FGridStyle == gsSlides)
            RefreshSlide(index, false);
        else
            RefreshRow(index, false);
    }
}

// An index of -1 is allowed and means no selected row; other indexes outside the grid are ignored,
// as is the call on an empty grid. The input row is given up first, since SelectCell would
// otherwise return in its input branch before marking the row.
void TGrCustomGridControl::SetSelectedRow(int index)
{
    if (GetRowCount() == 0 || index < -1 || index >= GetRowCount())
        return;
    SetInputSelected(false);
    SelectCell(FSelectedColumn, index, false, true, 0);
}

void TGrCustomGridControl::SelectColumn(int column)
{
    if (FColumns->IsValidIndex(column))
        SelectCell(column, FSelectedRow, false, true, 0);
}

// At the last visible row the move ends here: wrapAtEnd selects the first row, leaveAtEnd passes
// the focus on, and with both the wrap comes first, so the grid is left with its first row
// selected.
void TGrCustomGridControl::MoveDown(TShiftState shift, bool leaveAtEnd, bool wrapAtEnd)
{
    if (GetRowCount() == 0)
        return;
    if (FInputSelected) {
        // The input row gives the selection back; the move goes on from the selected row.
        SetInputSelected(false);
    } else if (FSelectedRow < 0) {
        return;
    }
    if (FSelectedRow >= FLastVisibleRow) {
        if (wrapAtEnd)
            SelectFirstRow(shift);
        // The scroll area's own focus chain: the grid may keep Tab for itself.
        if (leaveAtEnd)
            TGrScrollControl::focusNextPrevChild(true);
        return;
    }
    // Hidden rows and rows that may not be selected are stepped over. From row 3 with rows 4 and 5
    // hidden, the target is 6. Running past the last row leaves the selection alone.
    int target = FSelectedRow + 1;
    while (target < GetRowCount() &&
           (!GetRowVisible(target) || !CanSelectCell(FSelectedColumn, target)))
        ++target;
    if (target >= GetRowCount())
        return;
    const bool autoEdit =
        FColumns->IsValidIndex(FSelectedColumn) && FColumns->Item(FSelectedColumn).AutoEdit();
    SelectCell(FSelectedColumn, target, autoEdit, true, shift);
    // The last row that fits fully counts as well, so the target is scrolled to as soon as the
    // bottom of the view is reached and not just when it lies beyond.
    if (target >= LastFullyVisibleRowInBody())
        ScrollToRow(target);
}

void TGrCustomGridControl::MoveUp(TShiftState shift)
{
    if (FSelectedRow < 0)
        return;
    // Above the first visible row lies the input row when goInput shows one in the report style;
    // the selected row is kept so that MoveDown can go on from it.
    if (FSelectedRow == FFirstVisibleRow && FOptions.testFlag(goInput) && FGridStyle == gsReport) {
        SetInputSelected(true);
        return;
    }
    if (FInputSelected || GetRowCount() == 0)
        return;
    int target = FSelectedRow - 1;
    while (target >= 0 && (!GetRowVisible(target) || !CanSelectCell(FSelectedColumn, target)))
        --target;
    if (target < 0)
        return;
    const bool autoEdit =
        FColumns->IsValidIndex(FSelectedColumn) && FColumns->Item(FSelectedColumn).AutoEdit();
    SelectCell(FSelectedColumn, target, autoEdit, true, shift);
    if (target < FFirstRow)
        VertScrollBar().LineUp();
}

// Counts visible rows and stops early at the first or last visible one. A count of 3 from row 4
// with row 6 hidden passes 5, 6, 7 and 8 and uses up the count at 5, 7 and 8, so row 8 is
// selected. A negative count goes up in the same way.
void TGrCustomGridControl::MoveBy(int count)
{
    int row = FSelectedRow;
    const int step = count < 0 ? -1 : 1;
    for (int left = std::abs(count); left > 0;) {
        const int next = row + step;
        if (next < FFirstVisibleRow || next > FLastVisibleRow || next >= GetRowCount())
            break;
        row = next;
        if (GetRowVisible(row))
            --left;
    }
    SetSelectedRow(row);
}

// With no selectable column further on, the target is the current column itself, so
// OnSelectionMove is still raised and a column with AutoEdit still gets its editor.
void TGrCustomGridControl::MoveRight(TMoveSelectionKey key)
{
    if (!FColumns->IsValidIndex(FSelectedColumn))
        return;
    TGrCustomColumn &current = FColumns->Item(FSelectedColumn);
    TGrCustomColumn *next = current.NextSelectable();
    int target = FColumns->IndexOf(next ? *next : current);
    if (FOnSelectionMove)
        FOnSelectionMove(*this, target, FSelectedRow, key);
    // Checked after the handler, and the column is fetched anew by index below: the reference
    // taken before the event is not used again.
    if (!FColumns->IsValidIndex(target))
        return;
    SelectCell(target, FSelectedRow, FColumns->Item(target).AutoEdit(), true, 0);
    if (FGridStyle == gsReport)
        ScrollColumnIntoView(FColumns->Item(target));
}

// The mirror of MoveRight: the same event and the same checks, with the current column as the
// target when there is no selectable one before it.
void TGrCustomGridControl::MoveLeft(TMoveSelectionKey key)
{
    if (!FColumns->IsValidIndex(FSelectedColumn))
        return;
    TGrCustomColumn &current = FColumns->Item(FSelectedColumn);
    TGrCustomColumn *prior = current.PriorSelectable();
    int target = FColumns->IndexOf(prior ? *prior : current);
    if (FOnSelectionMove)
        FOnSelectionMove(*this, target, FSelectedRow, key);
    if (!FColumns->IsValidIndex(target))
        return;
    SelectCell(target, FSelectedRow, FColumns->Item(target).AutoEdit(), true, 0);
    if (FGridStyle == gsReport)
        ScrollColumnIntoView(FColumns->Item(target));
}

// Moves along the selectable columns and, from the last one, to the first column of the next row.
// With tab false, the last column of the last row leads back to the first column of that same row;
// with tab true, the selection wraps to the first row and the focus leaves when FTabLeaveControl
// is set.
void TGrCustomGridControl::TabForward(bool tab)
{
    if (!FColumns->IsValidIndex(FSelectedColumn))
        return;
    const TMoveSelectionKey key = tab ? mkTab : mkUndefined;
    if (!FColumns->Item(FSelectedColumn).IsLastSelectable()) {
        MoveRight(key);
        return;
    }
    if (FInputSelected) {
        // The input row is the last: Tab leaves the grid from it.
        if (FTabLeaveControl)
            TGrScrollControl::focusNextPrevChild(true);
        return;
    }
    MoveDown(0, tab && FTabLeaveControl, tab);
    // The row has changed already when OnSelectionMove is raised, so the handler gets the new row
    // together with the column about to be selected.
    TGrCustomColumn *first = FColumns->FirstSelectable();
    if (!first)
        return;
    int target = FColumns->IndexOf(*first);
    if (FOnSelectionMove)
        FOnSelectionMove(*this, target, FSelectedRow, key);
    SelectColumn(target);
}

// Goes from the first selectable column to the last one of the row above. Unlike TabForward it
// does not wrap: at the first visible row, or in the input row, the focus leaves backwards or
// nothing happens.
void TGrCustomGridControl::TabBackward(bool tab)
{
    if (!FColumns->IsValidIndex(FSelectedColumn))
        return;
    const TMoveSelectionKey key = tab ? mkTab : mkUndefined;
    if (!FColumns->Item(FSelectedColumn).IsFirstSelectable()) {
        MoveLeft(key);
        return;
    }
    // The strict comparison keeps MoveUp out of its branch for the first visible row, which would
    // select the input row.
    if (!FInputSelected && FSelectedRow > FFirstVisibleRow) {
        MoveUp(0);
        TGrCustomColumn *last = FColumns->LastSelectable();
        if (!last)
            return;
        int target = FColumns->IndexOf(*last);
        if (FOnSelectionMove)
            FOnSelectionMove(*this, target, FSelectedRow, key);
        SelectColumn(target);
    } else if (FTabLeaveControl) {
        TGrScrollControl::focusNextPrevChild(false);
    }
}

void TGrCustomGridControl::SelectFirstColumn()
{
    if (TGrCustomColumn *column = FColumns->FirstSelectable()) {
        SelectColumn(FColumns->IndexOf(*column));
        ScrollColumnIntoView(*column);
    }
}

void TGrCustomGridControl::SelectLastColumn()
{
    // Goes through the positions from the last one and turns the column found into its index,
    // because SelectColumn takes an index and the two orders may differ.
    for (int pos = FColumns->Count() - 1; pos >= 0; --pos) {
        TGrCustomColumn &column = FColumns->PositionItem(pos);
        if (column.Visible()) {
            SelectColumn(FColumns->IndexOf(column));
            ScrollColumnIntoView(column);
            return;
        }
    }
}

void TGrCustomGridControl::SelectFirstRow(TShiftState shift)
{
    SetInputSelected(false);
    SelectCell(FSelectedColumn, FFirstVisibleRow, false, true, shift);
    // Scrolling is asked for here as well, since SelectCell does it just under FAutoScroll.
    VertScrollBar().SetPosition(0);
}

void TGrCustomGridControl::SelectLastRow(TShiftState shift)
{
    SetInputSelected(false);
    SelectCell(FSelectedColumn, FLastVisibleRow, false, true, shift);
    VertScrollBar().Last();
}

// Clears the rows' marks and no more: the selected cell, the anchor and FMultiSelecting stay as
// they are.
void TGrCustomGridControl::ClearSelection()
{
    for (int row = 0; row < GetRowCount(); ++row)
        SetSelected(row, false);
}

// Adds marks without clearing others, and leaves hidden rows out. The lower index comes first:
// with from above to, no row is marked. Ends outside the grid are cut, so -2 to 3 marks rows 0 to
// 3. Equal ends are no range and do not start a multiple selection.
void TGrCustomGridControl::MarkRowRange(int from, int to)
{
    if (from == to)
        return;
    FMultiSelecting = true;
    for (int row = std::max(from, 0); row <= to && row < GetRowCount(); ++row) {
        if (GetRowVisible(row))
            SetSelected(row, true);
    }
}

// ---- in-place editing ----

TGrCustomEdit *TGrCustomGridControl::ActiveEditor() const
{
    // Null when nothing is edited. During OnEditExit it still names the editor being closed, which
    // is hidden by then.
    return FActiveEditor;
}

// The grid's and the column's own conditions come first, so OnBeforeEdit is asked just for cells
// that could be edited. The call may also leave by Abort, from AcceptBeforeEdit, instead of
// returning.
bool TGrCustomGridControl::MayEdit(int column, int row)
{
    if (!IsValidCell(column, row))
        return false;
    TGrCustomColumn &col = FColumns->Item(column);
    if (!(col.EditingFlags() & ceCells) || FReadOnly || !CanEdit() || !col.Editor())
        return false;
    return AcceptBeforeEdit(column, row);
}

bool TGrCustomGridControl::AcceptBeforeEdit(int column, int row)
{
    if (!FOnBeforeEdit)
        return true;
    // The column and the row record are remembered by address and afterwards just compared, never
    // read through, because the handler may have deleted them. Added rows are accepted: if 10 rows
    // become 11 and the same record still stands at row 3, the edit of row 3 goes on, while 9 rows
    // end it.
    const TGrCustomColumn *const asked = &FColumns->Item(column);
    const TRow *const record = RowRecord(row);
    const int rows = GetRowCount();
    bool accept = true;
    FOnBeforeEdit(*this, column, row, accept);
    // A handler that deleted or moved the column, or deleted, inserted or reordered rows, may
    // have left another cell at this place or none: the press or key that asked ends quietly,
    // since its callers still hold the column and the cell's place.
    if (!FColumns->IsValidIndex(column) || &FColumns->Item(column) != asked ||
        !IsValidRow(row) || GetRowCount() < rows || RowRecord(row) != record)
        Abort();
    return accept;
}

// Makes the editor the grid's active one but leaves it without text and place: callers then load
// the text and call UpdateEditorPosition, which shows it. When the edit still open refuses to end,
// false comes back and that edit stays as it was.
bool TGrCustomGridControl::AttachEditor(TGrCustomEdit &editor, TGrCustomColumn &column, int col,
                                        int row)
{
    if (!EndEditForAnother())
        return false;
    // The caller's row is stored as given: the input row passes -1 and turns the cell edit into an
    // input edit afterwards.
    FEditing = true;
    FEditCol = col;
    FEditRow = row;
    FActiveEditor = &editor;
    editor.setParent(viewport());
    // A press on the viewport passes the focus on to the grid unless the viewport's focus proxy
    // holds it already: with the editor as the proxy, a press beside the edited cell leaves the
    // keyboard with the editor, and the press itself decides whether the edit ends.
    viewport()->setFocusProxy(&editor);
    // Emptied before textChanged is connected below, so that text left from an earlier edit is not
    // reported through OnEdit as a change by the user.
    editor.clear();
    editor.SetWantTabs(FWantTabs);
    editor.setLayoutDirection(layoutDirection());
    // A user editor handles its own keys and changes under goInplaceEditEvents.
    const bool ownEditor = &editor == column.DefaultEditor();
    if (ownEditor || !FOptions.testFlag(goInplaceEditEvents)) {
        // HideEditor takes back both the filter and the connection. An editor is attached again
        // for each edit, and a connection left standing would report each change twice.
        editor.installEventFilter(this);
        connect(&editor, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (!FSettingEditorText && (FEditing || FInputEditing) && FOnEdit)
                FOnEdit(*this, FEditCol, FEditRow, text);
        });
    }
    // The column's default editor takes its look from the cell and column; a user editor keeps its
    // own.
    if (ownEditor) {
        column.PrepareEditor();
        editor.SetColor(GetCellColor(col, row));
        editor.setFont(column.Font());
        editor.SetFontColor(column.FontColor());
    }
    return true;
}

// Returns true when the way is free for a new editor. An open edit is applied and then closed, so
// moving to another cell by opening its editor writes the old text first.
bool TGrCustomGridControl::EndEditForAnother()
{
    if (FEndingEdit) {
        // Opened from OnEditExit: the editor being closed is hidden already and goes now.
        ClearEditState();
        return true;
    }
    if (!(FEditing || FInputEditing))
        return true;
    ApplyEditing();
    return CloseEditor();
}

// Changes made here are kept from OnEdit unless givenToEdit is set. EditCell sets it for a text
// handed in by its caller, so that text is reported as an edit, while loading the cell's own text
// is silent.
void TGrCustomGridControl::SetEditorText(const QString &text, TGrCustomColumn *loadedBy,
                                         bool givenToEdit)
{
    FSettingEditorText = !givenToEdit;
    FActiveEditor->EditStarting();
    FActiveEditor->setText(text);
    if (loadedBy)
        loadedBy->EditorTextLoaded();
    FSettingEditorText = false;
}

// An empty text asks for the cell's own text. If this very cell is being edited already the call
// does nothing, and a given text is then dropped as well.
void TGrCustomGridControl::EditCell(int column, int row, const QString &text)
{
    if (EditorCovers(column, row))
        return;
    if (!MayEdit(column, row))
        return;
    TGrCustomColumn &col = FColumns->Item(column);
    TGrCustomEdit &editor = *col.Editor();
    if (!AttachEditor(editor, col, column, row))
        return;
    QString value = text.isEmpty() ? GetCells(column, row) : text;
    if (FOnApplyEditText)
        FOnApplyEditText(*this, column, row, value);
    // A given text counts as an edit; the cell's own text does not.
    SetEditorText(value, &col, !text.isEmpty());
    UpdateEditorPosition();
    if (col.Options().testFlag(coEditorAutoSelect))
        editor.selectAll();
    else
        editor.end(false);
    // Raised last, when the editor has its text, place and focus.
    if (FOnEditEnter)
        FOnEditEnter(*this);
}

// The typed character replaces the cell's text unless the column keeps it: in a cell holding 120
// the key 5 starts the edit from an empty editor, not from 120.
void TGrCustomGridControl::EditCellByKey(int column, int row, char32_t key)
{
    if (!MayEdit(column, row))
        return;
    TGrCustomColumn &col = FColumns->Item(column);
    TGrCustomEdit &editor = *col.Editor();
    if (!AttachEditor(editor, col, column, row))
        return;
    if (col.KeyEditKeepsCellText())
        SetEditorText(GetCells(column, row), &col);
    else
        SetEditorText(QString());
    UpdateEditorPosition();
    // The character goes to the editor as a key press, so the editor's own input rules apply and
    // OnEdit hears of it. The press has key code 0, which EditorKeyPress does not claim, so the
    // event filter lets it through to the editor.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&key, 1));
    QApplication::sendEvent(&editor, &press);
    editor.end(false);
    if (FOnEditEnter)
        FOnEditEnter(*this);
}

// Entering the input row takes the mark off the selected row but keeps its index, from which the
// selection can go on later. Leaving it ends the edit without applying it; a caller that wants the
// text kept calls ApplyEditing first.
void TGrCustomGridControl::SetInputSelected(bool value)
{
    if (FInputSelected == value)
        return;
    FInputSelected = value;
    if (value)
        SetSelected(FSelectedRow, false);
    else
        EndEditing();
    RefreshArea(gaInput);
    RefreshArea(gaIndicator);
    RepaintSelection();
}

// The input row is selected and the column made current even if no editor can open, as in a
// read-only grid or for a column without an input editor.
void TGrCustomGridControl::OpenInputEditor(TGrCustomColumn &column, const QString &text,
                                           char32_t key)
{
    SetInputSelected(true);
    FSelectedColumn = FColumns->IndexOf(column);
    if (!EndEditForAnother())
        return;
    TGrCustomEdit *editor = column.Editor();
    if (!editor || !(column.EditingFlags() & ceInput) || FReadOnly)
        return;
    const int col = FColumns->IndexOf(column);
    if (!AttachEditor(*editor, column, col, -1))
        return;
    FEditing = false; // the input row, not a cell, is edited
    FInputEditing = true;
    FInputCol = col;
    column.SetInputEditing(true);
    // With a stored input value of 12, the key 3 starts from an empty editor, unless the column
    // keeps its text on a key. Without a key, a given text is loaded, and an empty one brings back
    // the 12.
    const bool startsEmpty = key != 0 && !column.KeyEditKeepsCellText();
    SetEditorText(startsEmpty ? QString() : (text.isEmpty() ? column.InputValue() : text),
                  &column);
    FEditCol = col;
    FEditRow = -1;
    UpdateEditorPosition();
    // After a key the text is not selected, even under coEditorAutoSelect: the next key typed
    // would replace the first.
    if (key != 0) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&key, 1));
        QApplication::sendEvent(editor, &press);
        editor->end(false);
    } else if (column.Options().testFlag(coEditorAutoSelect)) {
        editor->selectAll();
    } else {
        editor->end(false);
    }
    if (FOnInputSelectCell)
        FOnInputSelectCell(*this, col);
}

void TGrCustomGridControl::EditInput(TGrCustomColumn &column, const QString &text)
{
    OpenInputEditor(column, text, 0);
}

void TGrCustomGridControl::EditInputByKey(TGrCustomColumn &column, char32_t key)
{
    OpenInputEditor(column, QString(), key);
}

// When OnInputAccept refuses, the columns keep their input values, so the user can go on from
// them. Otherwise they fill the new last row and are emptied for the next one; a column without an
// input value gives its default value.
void TGrCustomGridControl::AddInputRow()
{
    bool accept = true;
    if (FOnInputAccept)
        FOnInputAccept(*this, accept);
    if (!accept)
        return;
    AddRow(1);
    const int row = GetRowCount() - 1;
    for (int col = 0; col < FColumns->Count(); ++col) {
        TGrCustomColumn &column = FColumns->Item(col);
        const QString value =
            column.InputValue().isEmpty() ? column.DefaultValue() : column.InputValue();
        if (!value.isEmpty())
            SetCells(col, row, value);
        column.SetInputValue(QString());
    }
    if (FOnInputAdded)
        FOnInputAdded(*this);
}

// Writes the editor's text but leaves the editor open; closing is the work of EndEditing. Most
// ways out of an edit call the two in this order, while Escape closes without this call, and so
// the cell keeps its old value. True means that the text was stored.
bool TGrCustomGridControl::ApplyEditing()
{
    // OnEditExit runs for an edit already closed: whatever its handler does, a cancelled text
    // is not written.
    if (FEndingEdit)
        return false;
    if (FInputEditing && FActiveEditor && FColumns->IsValidIndex(FInputCol)) {
        // The input row has no cell yet: the text waits in the column until AddInputRow moves it
        // to a new row.
        TGrCustomColumn &column = FColumns->Item(FInputCol);
        FActiveEditor->EditEnding();
        QString value = FActiveEditor->text();
        column.EditorValueToText(value);
        column.SetInputValue(value);
        column.SetInputEditing(false);
        return true;
    }
    if (!FEditing || !FActiveEditor)
        return false;
    FActiveEditor->EditEnding();
    QString value = FActiveEditor->text();
    if (FColumns->IsValidIndex(FEditCol))
        FColumns->Item(FEditCol).EditorValueToText(value);
    // A handler that changes the rows or columns closes the edit: its text then has no cell
    // to go to, and nothing is written.
    bool accept = true;
    // The edit's column and row are read from the fields again after each event and not kept in
    // locals: a handler that closes the edit sets them to -1, which the validity check then
    // catches.
    FireEditAccept(FEditCol, FEditRow, value, accept);
    if (!accept || !IsValidCell(FEditCol, FEditRow))
        return false;
    if (FOnEditText) {
        FOnEditText(*this, FEditCol, FEditRow, value);
        if (!IsValidCell(FEditCol, FEditRow))
            return false;
    }
    SetCells(FEditCol, FEditRow, value);
    FireAfterEdit(FEditCol, FEditRow, value);
    return true;
}

// Returns false just when OnEndEditing refuses, and the edit then stays open; with nothing to
// close the answer is true. The text is not written here.
bool TGrCustomGridControl::EndEditing()
{
    // Closed from a handler of OnEditExit: the edit is ending already.
    if (FEndingEdit)
        return true;
    if (FEditing && FActiveEditor) {
        QString value = FActiveEditor->text();
        bool accept = true;
        // Asked once: a close that the handler brings about itself is not asked again.
        if (FOnEndEditing && !FAskingEndEditing) {
            // False means that the handler closed the edit itself. There may be no active editor
            // any more, so this must return before SetEditorText uses it.
            if (!AskEndEditing(value, accept))
                return true;
            SetEditorText(value);
        }
        if (!accept)
            return false;
    }
    // The edit closes now; a handler of OnEndEditing that brought this about learns it here.
    FAskingEndEditing = false;
    // Taken before the state is cleared. An edit in the input row has no cell and raises no
    // OnEditExit.
    const bool cellEdit = FEditing && FEditRow >= 0;
    HideEditor();
    // Told while EditCol and EditRow still name the cell left, with the editor already gone: a
    // handler that moves the focus or opens another editor meets no half-open one.
    FEndingEdit = true;
    if (cellEdit && FOnEditExit)
        FOnEditExit(*this);
    // A handler that opened another editor has let this edit go already.
    if (FEndingEdit)
        ClearEditState();
    return true;
}

// Returns whether the edit still waits for the answer. An EndEditing called by the handler skips
// the question and lowers the flag as it closes, which is what the result reports. The guard
// lowers the flag also when the handler leaves by an exception; otherwise later edits would close
// without being asked.
bool TGrCustomGridControl::AskEndEditing(QString &value, bool &accept)
{
    FAskingEndEditing = true;
    const auto reset = qScopeGuard([this] { FAskingEndEditing = false; });
    FOnEndEditing(*this, FEditCol, FEditRow, value, accept);
    return FAskingEndEditing;
}

// Stricter than EndEditing: it is false also when the edit did close but an OnEditExit handler
// opened another editor, so callers do not move the focus or pass a key on over it.
bool TGrCustomGridControl::CloseEditor()
{
    return EndEditing() && !(FEditing || FInputEditing);
}

// Ends an edit without asking, writing or raising an edit event, for use when no handler may run,
// as while the grid is being destroyed.
void TGrCustomGridControl::ReleaseEditor()
{
    HideEditor();
    ClearEditState();
}

// Takes the editor off the screen but leaves the edit's fields set, since the repaint below and
// OnEditExit still need the cell. ClearEditState has to follow.
void TGrCustomGridControl::HideEditor()
{
    if (FActiveEditor) {
        // The filter goes before the focus moves, so the loss of focus brought about here does not
        // come back through eventFilter.
        FActiveEditor->removeEventFilter(this);
        disconnect(FActiveEditor, &QLineEdit::textChanged, this, nullptr);
        // The grid takes the focus before the editor hides, so that it passes to no other
        // control on the way.
        if (FActiveEditor->hasFocus())
            setFocus(Qt::OtherFocusReason);
        FActiveEditor->hide();
    }
    if (FInputEditing)
        RefreshArea(gaInput);
    else if (FEditing)
        RefreshCell(FEditCol, FEditRow);
}

// Lowering FEndingEdit here is also the sign by which EndEditing sees that a handler has opened
// another editor and that there is nothing left to clear.
void TGrCustomGridControl::ClearEditState()
{
    if (FColumns->IsValidIndex(FInputCol))
        FColumns->Item(FInputCol).SetInputEditing(false);
    FEditing = false;
    FInputEditing = false;
    FEndingEdit = false;
    FInputCol = -1;
    FEditCol = -1;
    FEditRow = -1;
    FActiveEditor = nullptr;
    // Undoes the proxy set in AttachEditor; otherwise a press on the viewport would send the focus
    // to the hidden editor.
    viewport()->setFocusProxy(this);
}

// An edit that is ending no longer covers its cell, so an OnEditExit handler can open the same
// cell again.
bool TGrCustomGridControl::EditorCovers(int column, int row) const
{
    return FEditing && !FEndingEdit && column == FEditCol && row == FEditRow;
}

void TGrCustomGridControl::UpdateEditorPosition()
{
    // An editor being closed stays hidden.
    if (!FActiveEditor || FEndingEdit)
        return;
    const TRect body = GetBodyRect();
    TRect rect;
    if (FEditing && IsValidCell(FEditCol, FEditRow)) {
        rect = GetCellRect(FEditCol, FEditRow);
        FColumns->Item(FEditCol).AdjustEditorRect(GetRowLevel(FEditRow), rect);
        // With a cell from 40 to 120, spaces of 2 on both sides and no grid lines, the edges
        // become 42 and 117, and the inset of one further down makes them 43 and 116.
        rect.Left += FGridSpace[lpLeft];
        rect.Right -= FGridSpace[lpRight];
        if (!FOptions.testFlag(goGrid))
            --rect.Right;
        // A cell cut off by the top of the body gets no partly covered editor: it is hidden, the
        // edit itself stays open, and a later call shows it again.
        if (rect.Top < body.Top) {
            FActiveEditor->hide();
            return;
        }
        rect.Left = std::max(rect.Left, body.Left);
    } else if (FInputEditing && FColumns->IsValidIndex(FInputCol)) {
        rect = GetInputCellRect(FInputCol);
    } else {
        return;
    }
    // Keeps the editor out of the area left of the body when the cell is partly scrolled away.
    // With the body starting at 30, an input cell starting at 10 gets its editor at 30.
    rect.Left = std::max({rect.Left + 1, 0, body.Left});
    rect.Top += 1;
    rect.Right -= 1;
    rect.Bottom -= 1;
    // Moved where it stands: hiding the focused editor first would pass the keyboard on, and
    // the editor losing it ends the edit under the caller's feet.
    FActiveEditor->setGeometry(rect.ToQRect());
    // Shown before the focus is asked for, because a hidden widget does not get the keyboard.
    FActiveEditor->show();
    FActiveEditor->setFocus(Qt::OtherFocusReason);
}

// Called after rows or columns moved on the screen. The editor follows a cell that is still in
// view; otherwise the text is applied and the edit ends. If OnEndEditing refuses the end, the
// editor is placed again for the edit that goes on.
void TGrCustomGridControl::MoveEditor()
{
    if (!(FEditing || FInputEditing) || !FActiveEditor)
        return;
    if (EditedCellInView()) {
        UpdateEditorPosition();
        return;
    }
    ApplyEditing();
    if (!EndEditing())
        UpdateEditorPosition();
}

bool TGrCustomGridControl::EditedCellInView() const
{
    const TRect body = GetBodyRect();
    if (FInputEditing) {
        if (!FOptions.testFlag(goInput) || FGridStyle != gsReport ||
            !FColumns->IsValidIndex(FInputCol) || !FColumns->Item(FInputCol).Visible())
            return false;
        const TRect cell = GetInputCellRect(FInputCol);
        return cell.Left < body.Right && cell.Right > body.Left;
    }
    if (!IsValidCell(FEditCol, FEditRow) || !FColumns->Item(FEditCol).Visible() ||
        !GetRowVisible(FEditRow) || FEditRow < FFirstRow)
        return false;
    const TRect cell = GetCellRect(FEditCol, FEditRow);
    // Partly visible is enough. With a body from 30 to 400 a cell from 380 to 460 counts as in
    // view, while one starting at 400 does not.
    return cell.Top < body.Bottom && cell.Left < body.Right && cell.Right > body.Left;
}

// Lets the grid act on the key as if no editor had been open, for instance to move the selection.
// If the edit refuses to end, or another editor opened meanwhile, the key goes no further. The
// text is not applied here, so a caller that wants it written does that first.
void TGrCustomGridControl::CloseEditorAndPassOn(const QKeyEvent &key)
{
    if (!CloseEditor())
        return;
    setFocus(Qt::OtherFocusReason);
    GridKeyDown(key.key(), ShiftStateFromQt(key.modifiers()), key.text());
}

// True means that the key is used up and must not reach the editor; false leaves it to the editor.
bool TGrCustomGridControl::EditorKeyPress(const QKeyEvent &key)
{
    const TShiftState shift = ShiftStateFromQt(key.modifiers());
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // When the edit refuses to end, the key is still used up, so the focus stays in the
        // editor.
        ApplyEditing();
        if (!CloseEditor())
            return true;
        // A grid that wants no Tab lets the focus go on to the form's next control.
        if (FWantTabs) {
            GridKeyDown(key.key(), shift, key.text());
        } else {
            setFocus(Qt::OtherFocusReason);
            // Forward just for Tab without Shift; Backtab, or Tab with Shift, goes backward.
            TGrScrollControl::focusNextPrevChild(key.key() == Qt::Key_Tab &&
                                                 !key.modifiers().testFlag(Qt::ShiftModifier));
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (key.modifiers().testFlag(Qt::ControlModifier))
            return false;
        // Enter in the input row adds the row and keeps the editor open for the next one.
        // ApplyEditing has switched the column's input state off and AddInputRow has emptied its
        // value, so both are loaded again below.
        if (FInputEditing) {
            ApplyEditing();
            AddInputRow();
            // A handler of the new row (accept, added, data change) may have ended the edit,
            // say by selecting the row it added: then there is no editor left to reload.
            if (FInputEditing && FActiveEditor && FInputCol >= 0) {
                SetEditorText(FColumns->Item(FInputCol).InputValue());
                FColumns->Item(FInputCol).SetInputEditing(true);
            }
            return true;
        }
        if (FColumns->Item(FEditCol).BehaviourFlags() & cbEnterKeepsEditor)
            return false;
        ApplyEditing();
        CloseEditorAndPassOn(key);
        return true;
    case Qt::Key_Escape:
        if (FActiveEditor->KeepsEscape())
            return false;
        // Under this option Escape empties the editor and the edit goes on; without it the edit
        // closes with its text dropped.
        if (FOptions.testFlag(goEscClearEdit)) {
            FActiveEditor->clear();
            return true;
        }
        CloseEditorAndPassOn(key);
        return true;
    default:
        return false;
    }
}

bool TGrCustomGridControl::eventFilter(QObject *watched, QEvent *event)
{
    // Events are handled just for the active editor of an open edit; anything else takes the base
    // class's way.
    if (watched != FActiveEditor || !(FEditing || FInputEditing))
        return TGrScrollControl::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        // Used up when a handler the key reached ended it quietly.
        bool used = true;
        Guarded([&] { used = EditorKeyPress(*static_cast<QKeyEvent *>(event)); });
        return used;
    }
    if (event->type() == QEvent::FocusOut)
        CloseEditorOnLeaving(static_cast<QFocusEvent *>(event)->reason());
    // The grid's own focus events do not come when the focus goes between its editor and
    // another control: the selection and focus marks are painted anew here.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // The focus-out handling above may have closed the edit and set the active editor to null,
        // which is why the pointer is tested again.
        const QWidget *now = QApplication::focusWidget();
        if (now != this && (!FActiveEditor || now != FActiveEditor))
            viewport()->update();
    }
    return TGrScrollControl::eventFilter(watched, event);
}

// Runs when the editor loses the focus. The edit is applied and closed if the focus went outside
// the grid; the grid itself and its child widgets do not count as leaving.
void TGrCustomGridControl::CloseEditorOnLeaving(Qt::FocusReason reason)
{
    // A popup of the editor or another window taking the focus does not leave the grid.
    if (!(FEditing || FInputEditing) || reason == Qt::PopupFocusReason ||
        reason == Qt::ActiveWindowFocusReason)
        return;
    // Qt has already set the new focus widget when the old one gets its focus-out event. It may be
    // null, and then the grid counts as left too.
    QWidget *now = QApplication::focusWidget();
    if (now != this && !isAncestorOf(now)) {
        ApplyEditing();
        EndEditing();
    }
}

} // namespace tolvane
