#include "ui/grid/GrGrid.h"

#include "platform/UException.h"
#include "platform/UFormatSettings.h"
#include "ui/grid/GrEdit.h"

#include <QSet>

namespace tolvane {

TGrReportGrid::TGrReportGrid(QWidget *parent)
    : TGrCustomGrid(parent), FCellStore(std::make_unique<TCells>(Columns()))
{
    FCellStore->SetDefaultRowHeight(RowSize());
    FCellStore->OnChange = [this](TCells &, int col, int row) {
        if (IsUpdating())
            return;
        RefreshCell(col, row);
        if (FOnChange)
            FOnChange(*this, col, row);
    };
    FCellStore->OnCompare = [this](TCells &, TCell &cell1, TCell &cell2, int &compare) {
        if (FOnCompare)
            FOnCompare(*this, cell1, cell2, compare);
    };
    FCellStore->OnDisplayColor = [this](int col, int row) {
        return GetCellBackground(col, row, IsCellSelected(col, row));
    };
    FCellStore->OnDisplayFontColor = [this](int col, int row) {
        return IsCellSelected(col, row) && IsFocused() ? HighlightedTextColor()
                                                       : Columns().Item(col).FontColor();
    };
}

TGrReportGrid::~TGrReportGrid()
{
    // An editor leaving with the grid must not write into the store freed below.
    ReleaseEditor();
}

void TGrReportGrid::ChangeColumnCells(int kind, int index)
{
    FCellStore->ColumnsChanged(kind, index);
}

TCell &TGrReportGrid::CellByName(const QString &name, int row)
{
    const TGrCustomColumn *column = ColumnByName(name);
    return Cell(column ? column->Index() : -1, row);
}

// ---- rows ----

int TGrReportGrid::GetRowHeight(int index) const
{
    if (!IsValidRow(index))
        return RowSize();
    int height = FCellStore->GetRow(index).Height;
    MeasureRowHeight(index, height);
    return height;
}

int TGrReportGrid::GetRowImageIndex(int index) const
{
    return IsValidRow(index) ? FCellStore->GetRow(index).ImageIndex : -1;
}

int TGrReportGrid::GetRowLevel(int index) const
{
    return IsValidRow(index) ? FCellStore->GetRow(index).Level : 0;
}

void TGrReportGrid::SetRowHeight(int index, int height)
{
    if (!IsValidRow(index) || height == GetRowHeight(index))
        return;
    FCellStore->GetRow(index).Height = height;
    TGrCustomGrid::SetRowHeight(index, height);
    viewport()->update();
    UpdateVertScrollBar();
}

bool TGrReportGrid::GetRowVisible(int index) const
{
    if (!IsValidRow(index))
        return true;
    const TRow &row = FCellStore->GetRow(index);
    return row.Visible && row.Shown;
}

void TGrReportGrid::SetRowVisible(int index, bool visible)
{
    if (!IsValidRow(index) || FCellStore->GetRow(index).Visible == visible)
        return;
    FCellStore->SetRowVisible(index, visible);
    // A row under a collapsed parent stays off the screen either way. While the grid is
    // updating too, as in an expansion, the first row in view and the bar's count of the
    // visible rows above it follow the change: the end of the update repaints, but a bar left
    // counting one row too many or too few would keep the top rows out of reach.
    if (FCellStore->GetRow(index).Shown)
        ScrollRowsBelow(index, visible ? TRowChange::Shown : TRowChange::Hidden);
    TGrCustomGrid::SetRowVisible(index, visible);
    // The rows below moved on the screen: the editor follows its cell, or the edit ends.
    MoveEditor();
}

void TGrReportGrid::SetRowSize(int value)
{
    TGrCustomGrid::SetRowSize(value);
    if (value > 0)
        FCellStore->SetDefaultRowHeight(value);
}

bool TGrReportGrid::GetSelected(int row) const
{
    return IsValidRow(row) && FCellStore->GetRow(row).Selected;
}

void TGrReportGrid::AddRow(int count)
{
    if (count < 1)
        return;
    const int oldCount = GetRowCount();
    FCellStore->AddRows(count);
    FillDefaultValues(oldCount, GetRowCount());
    FLastAddedRow = GetRowCount() - 1;
    FLastVisibleRow = FLastAddedRow;
    if (!IsUpdating()) {
        RefreshArea(gaBody);
        RefreshArea(gaIndicator);
        UpdateVertScrollBar();
    }
    DataChange(dcAddRow, FLastAddedRow);
}

void TGrReportGrid::FillDefaultValues(int fromRow, int toRow)
{
    if (!Options().testFlag(goUseDefaultValues))
        return;
    for (int col = 0; col < Columns().Count(); ++col) {
        const QString &value = Columns().Item(col).DefaultValue();
        if (value.isEmpty())
            continue;
        for (int row = fromRow; row < toRow; ++row)
            SetCells(col, row, value);
    }
}

void TGrReportGrid::FindVisibleRows()
{
    FFirstVisibleRow = FirstVisibleRowFrom(0);
    FLastVisibleRow = LastVisibleRowAtOrBefore(GetRowCount() - 1);
}

void TGrReportGrid::FollowReorderedRows()
{
    // Reordering keeps the count of visible rows, so the bar's position still fits.
    int above = VertScrollBar().Position();
    FFirstRow = FirstVisibleRowFrom(0);
    while (above > 0 && FFirstRow < GetRowCount() - 1) {
        FFirstRow = FirstVisibleRowFrom(FFirstRow + 1);
        --above;
    }
    FindVisibleRows();
}

int TGrReportGrid::AddChildRow(int index, bool asLastChild)
{
    CloseEditorForMovedCells();
    const int place = index + 1 + (asLastChild ? FCellStore->DescendantCount(index) : 0);
    FCellStore->AddChildRow(index, place);
    FillDefaultValues(place, place + 1);
    // The rows in view stay: a first row at or after the new place follows the store's shift,
    // so a shown child lands above the view, as a row shown above it. The last row in view
    // follows it too, or a hidden child would leave the bottom rows out of their repaints.
    if (FFirstRow >= place)
        ++FFirstRow;
    if (FLastRowInView >= place)
        ++FLastRowInView;
    if (GetRowVisible(place))
        ScrollRowsBelow(place, TRowChange::Shown);
    if (!IsUpdating() && GetRowVisible(index) && FCellStore->GetRow(index).ChildCount == 1)
        RefreshRow(index, false);
    FLastAddedRow = place;
    FindVisibleRows();
    UpdateVertScrollBar();
    DataChange(dcAddChildRow, place);
    return place;
}

void TGrReportGrid::SetExpanded(int index, bool value)
{
    TRow &row = FCellStore->GetRow(index);
    if (row.Expanded == value)
        return;
    row.Expanded = value;
    RefreshRow(index, false);
    // Under a collapsed ancestor the rows stay hidden, whatever this row shows.
    if (!row.Shown) {
        if (FOnExpand)
            FOnExpand(*this, index);
        return;
    }
    const int last = index + FCellStore->DescendantCount(index);
    for (int child = index + 1; child <= last; ++child) {
        TRow &descendant = FCellStore->GetRow(child);
        if (descendant.Shown == value)
            continue;
        FCellStore->SetRowShown(child, value);
        if (descendant.Visible)
            ScrollRowsBelow(child, value ? TRowChange::Shown : TRowChange::Hidden);
        // The rows under a collapsed descendant stay hidden.
        if (value && !descendant.Expanded)
            child += FCellStore->DescendantCount(child);
    }
    FindVisibleRows();
    UpdateVertScrollBar();
    MoveEditor();
    if (FOnExpand)
        FOnExpand(*this, index);
}

void TGrReportGrid::InsertRow(int index)
{
    CloseEditorForMovedCells();
    if (index < FFirstVisibleRow) {
        FFirstVisibleRow = index;
        if (VertScrollBar().Position() == 0)
            FFirstRow = FFirstVisibleRow;
    }
    FLastAddedRow = index;
    FCellStore->InsertRow(index);
    ScrollRowsBelow(index, TRowChange::Inserted);
    SetSelectedRow(SelectedRow() + 1);
    if (FLastVisibleRow < index || GetVisibleRowCount() == 1)
        FLastVisibleRow = index;
    else
        ++FLastVisibleRow;
    UpdateVertScrollBar();
    DataChange(dcInsertRow, index);
}

void TGrReportGrid::DeleteRow(int index)
{
    CloseEditorForMovedCells();
    // The row's descendants go first, from the last: the store keeps the parents' child counts
    // and links as rows go, and each leaves the screen as a row deleted alone does, so the rows
    // in view stay where they are also when the descendants lay above them.
    for (int row = index + FCellStore->DescendantCount(index); row >= index; --row)
        DeleteStoreRow(row);
    if (SelectedRow() >= FLastVisibleRow && SelectedRow() >= 0) {
        FireDeselectCell(SelectedColumn(), SelectedRow());
        SetSelectedCellDirect(SelectedColumn(), FLastVisibleRow);
    }
    RepaintSelection();
    UpdateVertScrollBar();
    DataChange(dcDeleteRow, index);
    FLastAddedRow = std::min(FLastAddedRow, GetRowCount() - 1);
}

void TGrReportGrid::DeleteStoreRow(int index)
{
    const bool visible = GetRowVisible(index);
    FCellStore->DeleteRow(index);
    // The rows after it move up by one, hidden ones too; a hidden row leaves the screen as
    // it is.
    FindVisibleRows();
    if (visible)
        ScrollRowsBelow(index, TRowChange::Deleted);
    else if (index < FFirstRow)
        --FFirstRow;
}

void TGrReportGrid::ClearRows()
{
    CloseEditorForMovedCells();
    SetSelectedCellDirect(0, -1);
    FCellStore->ClearRows();
    FFirstRow = 0;
    FFirstVisibleRow = 0;
    FLastVisibleRow = 0;
    RefreshArea(gaBody);
    RefreshArea(gaFooter);
    RefreshArea(gaIndicator);
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
    DataChange(dcClearRows, -1);
}

void TGrReportGrid::AppendRows(int count)
{
    if (count < 1)
        return;
    FCellStore->AddRows(count);
    FLastAddedRow = GetRowCount() - 1;
    FLastVisibleRow = FLastAddedRow;
    viewport()->update();
    UpdateEditorPosition();
    UpdateVertScrollBar();
}

void TGrReportGrid::MoveRow(int fromIndex, int toIndex)
{
    TGrCustomGrid::MoveRow(fromIndex, toIndex);
    if (fromIndex == toIndex)
        return;
    FCellStore->MoveRow(fromIndex, toIndex);
    FollowReorderedRows();
    UpdateVertScrollBar();
}

void TGrReportGrid::SwapRows(int index1, int index2)
{
    CloseEditorForMovedCells();
    FCellStore->ExchangeRows(index1, index2);
    // A hidden row may have taken a visible one's place, above the view or in it.
    const int firstRow = FFirstRow;
    FollowReorderedRows();
    if (IsUpdating())
        return;
    if (FFirstRow == firstRow) {
        RefreshRow(index1, false);
        RefreshRow(index2, false);
    } else {
        viewport()->update(); // the rows in view moved by one
    }
    UpdateVertScrollBar();
}

void TGrReportGrid::SelectRange(int fromIndex, int toIndex, bool value)
{
    if (!IsValidRow(fromIndex) || !IsValidRow(toIndex))
        return;
    for (int row = fromIndex; row <= toIndex; ++row)
        FCellStore->GetRow(row).Selected = value;
    RefreshArea(gaBody);
}

void TGrReportGrid::SetSelected(int index, bool value)
{
    if (!IsValidRow(index) || FCellStore->GetRow(index).Selected == value)
        return;
    FCellStore->GetRow(index).Selected = value;
    if (GridStyle() == gsReport)
        RefreshRow(index, false);
    else
        RefreshSlide(index, SlidesOptions().testFlag(soHideSelection));
}

int TGrReportGrid::SelectedCount() const
{
    int count = 0;
    for (int row = 0; row < GetRowCount(); ++row)
        count += GetSelected(row) ? 1 : 0;
    return count;
}

void TGrReportGrid::SetStartRowCount(int value)
{
    if (value == FStartRowCount || value < 0)
        return;
    if (value > FStartRowCount) {
        AddRow(value - FStartRowCount);
    } else {
        for (int i = std::min(FStartRowCount, GetRowCount()) - value; i > 0; --i)
            DeleteRow(0);
    }
    FStartRowCount = value;
    viewport()->update();
}

void TGrReportGrid::ScrollRowsBelow(int index, TRowChange change)
{
    const bool shown = change == TRowChange::Inserted || change == TRowChange::Shown;
    TGrScrollBar &bar = VertScrollBar();
    // The bar still counts the rows before the change. At its end, a row removed in view pulls
    // the row above the first into view instead of leaving an empty line at the bottom, and a
    // row shown below the first steps the view one line up as well.
    const bool atEnd = !bar.IsFirst() && bar.IsLast() && GetVisibleRowCount() > 0;
    const bool stepUp = atEnd && (shown ? index > FFirstRow : index >= FFirstRow);
    if (GetVisibleRowCount() == 0) {
        FFirstRow = 0;
    } else if (index == FFirstRow && !shown && !stepUp) {
        FFirstRow = FirstVisibleRowFrom(std::min(index, GetRowCount() - 1));
    } else if (stepUp) {
        bar.LineUp();
    } else if (index < FFirstRow) {
        if (bar.Position() == 0 && shown) {
            FFirstRow = index;
        } else if (bar.Position() > 0) {
            // The rows in view stay where they are: the bar's position follows the count of
            // visible rows above them, and the first row's index the store's shift.
            UpdateVertScrollBar();
            bar.BeginUpdate();
            bar.SetPosition(bar.Position() + (shown ? 1 : -1));
            bar.EndUpdate();
            if (change == TRowChange::Inserted)
                ++FFirstRow;
            else if (change == TRowChange::Deleted)
                --FFirstRow;
        }
    }
    viewport()->update();
    UpdateVertScrollBar();
}

void TGrReportGrid::SortColumn(TGrCustomColumn &column, bool ascending)
{
    TGrCustomGrid::SortColumn(column, ascending);
    if (!column.Options().testFlag(coCanSort))
        return;
    const TRow *selected = IsValidRow(SelectedRow()) ? &FCellStore->GetRow(SelectedRow()) : nullptr;
    const int col = Columns().IndexOf(column);
    FCellStore->Sort(col, column.SortType(), column.Options().testFlag(coFullResort), !ascending);
    if (selected) {
        const int row = FCellStore->IndexOfRow(*selected);
        SetSelectedCellDirect(SelectedColumn(), row);
        ScrollToRow(row);
    }
    FollowReorderedRows();
    RefreshArea(gaBody);
    RefreshArea(gaIndicator);
    if (FOnAfterSort)
        FOnAfterSort(*this, col);
}

// ---- footer ----

void TGrReportGrid::CalculateFooter(bool visibleOnly)
{
    for (int col = 0; col < Columns().Count(); ++col) {
        TColumnFooter &footer = Columns().Item(col).Footer();
        if (footer.FormulaKind() == fkNone)
            continue;
        double value = 0;
        if (GetRowCount() > 0)
            value = FooterValue(col, footer.FormulaKind(), visibleOnly);
        if (FOnColumnFooterValue)
            FOnColumnFooterValue(*this, col, value);
        footer.SetValue(value);
        footer.SetCaption(GetRowCount() > 0 ? FloatToStr(value) : QStringLiteral("0"));
    }
}

// Every counted row takes part once, whichever row is the first visible one.
double TGrReportGrid::FooterValue(int column, TFormulaKind kind, bool visibleOnly)
{
    const int divisor = visibleOnly ? GetVisibleRowCount() : GetRowCount();
    if (kind == fkCount)
        return divisor;
    if (kind == fkCustom) {
        double value = 0;
        if (FOnFooterCalculate)
            FOnFooterCalculate(*this, column, value);
        return value;
    }
    double sum = 0;
    double low = 0;
    double high = 0;
    bool first = true;
    QSet<QString> texts;
    for (int row = 0; row < GetRowCount(); ++row) {
        bool accept = !visibleOnly || GetRowVisible(row);
        if (accept && FOnCalculateRow)
            FOnCalculateRow(*this, row, accept);
        if (!accept)
            continue;
        TCell &cell = FCellStore->GetCell(column, row);
        if (kind == fkDistinct) {
            texts.insert(cell.GetAsString());
            continue;
        }
        const double value = cell.GetAsFloat();
        sum += value;
        low = first ? value : std::min(low, value);
        high = first ? value : std::max(high, value);
        first = false;
    }
    switch (kind) {
    case fkSum:
        return sum;
    case fkAverage:
        return divisor > 0 ? sum / divisor : 0;
    case fkDistinct:
        return texts.size();
    case fkMaximum:
        return high;
    case fkMinimum:
        return low;
    default:
        return 0;
    }
}

// ---- cells ----

QString TGrReportGrid::GetCells(int column, int row) const
{
    if (!IsValidCell(column, row))
        return {};
    return FCellStore->GetCell(column, row).GetAsString();
}

void TGrReportGrid::SetCells(int column, int row, const QString &value)
{
    if (IsValidCell(column, row))
        FCellStore->GetCell(column, row).SetAsString(value);
}

void TGrReportGrid::FillCellInfo(int column, int row, TCellInfo &info) const
{
    info.Column = column;
    info.Row = row;
    const int kind = Columns().Item(column).DataKind();
    info.DataKind = kind;
    TCell &cell = FCellStore->GetCell(column, row);
    switch (kind) {
    case dkIncrement:
        info.AsInteger = row;
        break;
    case dkBoolean:
        info.AsBoolean = cell.GetAsBoolean();
        break;
    case dkDateTime:
        info.AsDateTime = cell.GetAsDateTime();
        break;
    case dkFloat:
        info.AsFloat = cell.GetAsFloat();
        break;
    case dkReference:
        info.Reference = reinterpret_cast<void *>(cell.Reference());
        break;
    case dkGuid:
    case dkText:
    case dkVirtual:
        info.Text = cell.GetAsString();
        break;
    case dkInteger:
        info.AsInteger = cell.GetAsInteger();
        break;
    default:
        break;
    }
}

void TGrReportGrid::GetCellInfo(int column, int row, TCellInfo &info) const
{
    if (IsValidCell(column, row))
        FillCellInfo(column, row, info);
}

TColor TGrReportGrid::GetCellColor(int column, int row) const
{
    if (!IsValidCell(column, row) || Columns().Item(column).ParentCellColor())
        return TGrCustomGrid::GetCellColor(column, row);
    return FCellStore->GetCell(column, row).Color();
}

QString TGrReportGrid::GetCellHint(int column, int row)
{
    return CellHintAfterEvent(
        column, row, IsValidCell(column, row) ? FCellStore->GetCell(column, row).Hint() : QString());
}

bool TGrReportGrid::IsCellHidden(int column, int row)
{
    return (IsValidCell(column, row) && FCellStore->GetCell(column, row).Hidden()) ||
           TGrCustomGrid::IsCellHidden(column, row);
}

void TGrReportGrid::PrepareCellText(int column, int row, TCellState state, TColor &textColor,
                                    QFont &font)
{
    if (!IsValidCell(column, row))
        return;
    TCell &cell = FCellStore->GetCell(column, row);
    TFontStyles style = cell.FontStyle();
    if (!state.testFlag(csSelected))
        textColor = cell.FontColor();
    if (state.testFlag(csBoldTextSelection))
        style |= fsBold;
    if (FOnCellFormating)
        FOnCellFormating(*this, column, row, textColor, style, state);
    font.setBold(style.testFlag(fsBold));
    font.setItalic(style.testFlag(fsItalic));
    font.setUnderline(style.testFlag(fsUnderline));
    font.setStrikeOut(style.testFlag(fsStrikeOut));
}

// ---- play ----

void TGrReportGrid::LoadPlay(TColumnPlay &play)
{
    play.Level = GetRowLevel(play.Row);
    play.OnExpandToggle = [this](TColumnPlay &toggled) {
        SetExpanded(toggled.Row, !GetExpanded(toggled.Row));
    };
    TCell &cell = FCellStore->GetCell(play.Col, play.Row);
    switch (play.Column().DataKind()) {
    case dkBoolean:
        play.BoolValue = cell.GetAsBoolean();
        break;
    case dkInteger:
        play.Text = QString::number(cell.GetAsInteger());
        break;
    case dkText:
        play.Text = GetCells(play.Col, play.Row);
        break;
    default:
        break;
    }
}

void TGrReportGrid::ApplyPlay(TColumnPlay &play)
{
    if (!IsValidCell(play.Col, play.Row))
        return;
    // A handler may delete the column, and the play with it, or the row, so that another row
    // takes its place: the toggle then ends.
    const int col = play.Col;
    const int row = play.Row;
    const TGrCustomColumn *const column = &play.Column();
    const TRow *const played = &Row(row);
    const bool boolValue = play.BoolValue;
    const QString text = play.Text;
    const auto abortUnlessCellStands = [&] {
        AbortUnlessPlayedCellStands(col, row, column);
        if (&Row(row) != played)
            Abort();
    };
    bool accept = true;
    FireEditAccept(col, row, text, accept);
    abortUnlessCellStands();
    if (!accept)
        return;
    TCell &cell = FCellStore->GetCell(col, row);
    if (column->DataKind() == dkBoolean)
        cell.SetAsBoolean(boolValue);
    else if (column->DataKind() == dkInteger)
        cell.SetAsInteger(text.toInt());
    FireAfterEdit(col, row, GetCells(col, row));
    abortUnlessCellStands();
}

} // namespace tolvane
