/*
 * Writes the progress of a set into the cells of a bound grid and colours its status column.
 * BindGrid must come first, since the other calls work through the grid it stores. BeginItem then
 * picks the row that SetStatus, SetRows and SetDestName write to. The grid is not owned.
 */
#include "ui/workbench/run/UGridBatchOutputer.h"

#include "ui/base/data/UColorValues.h"
#include "ui/grid/GrColumnClasses.h"
#include "ui/grid/GrGrid.h"

namespace tolvane {

TGridBatchOutputer::TGridBatchOutputer(const TItemMapColumnConfig &columns) : FColumns(columns) {}

TGridBatchOutputer::~TGridBatchOutputer()
{
    // The grid may be destroyed first, which leaves the pointer null; one still alive would go on
    // colouring if it kept the handler.
    if (FGrid)
        FGrid->SetOnCellFormating(nullptr);
}

void TGridBatchOutputer::BindGrid(TGrReportGrid *grid)
{
    FGrid = grid;
    // Copied so that the handler needs no pointer to this outputer.
    const int statusColumn = FColumns.ResultColumn;
    grid->SetOnCellFormating([statusColumn](TGrReportGrid &sender, int col, int row,
                                            TColor &textColor, TFontStyles &, TCellState) {
        if (col != statusColumn || row >= sender.RowCount())
            return;
        const QString status = sender.GetCells(col, row);
        if (status == QLatin1String("Failed"))
            textColor = clRed;
        else if (status == QLatin1String("Partly"))
            textColor = clPurple;
        else if (status == QLatin1String("Success"))
            textColor = clGreen;
        else
            textColor = clOlive;
    });
}

int TGridBatchOutputer::FindRow(const QString &name, Qt::CaseSensitivity sensitivity) const
{
    for (int row = 0; row < FGrid->RowCount(); ++row)
        if (FGrid->GetCells(FColumns.SourceItemColumn, row).compare(name, sensitivity) == 0)
            return row;
    return -1;
}

void TGridBatchOutputer::BeginItem(const QString &itemName)
{
    // An exact match wins over an earlier row that differs in case: with rows "orders" and
    // "Orders", the item "Orders" gets row 1, not row 0.
    int row = FindRow(itemName, Qt::CaseSensitive);
    if (row < 0)
        row = FindRow(itemName, Qt::CaseInsensitive);
    if (row >= 0)
        FRow = row;
}

void TGridBatchOutputer::SetStatus(const QString &statusText)
{
    FGrid->SetCells(FColumns.ResultColumn, FRow, statusText);
}

void TGridBatchOutputer::SetRows(qint64 count)
{
    FGrid->SetCells(FColumns.RowsColumn, FRow, QString::number(count));
}

void TGridBatchOutputer::SetDestName(const QString &name)
{
    const int column = FColumns.DestItemColumn;
    if (column < 0 || !FGrid->Columns().IsValidIndex(column) || FRow >= FGrid->RowCount())
        return;
    // A list cell is set by an index into the column's items, so a name not yet among them is
    // added first.
    if (auto *list = dynamic_cast<TGrListColumn *>(&FGrid->Columns().Item(column))) {
        int index = list->Items().IndexOf(name);
        if (index < 0)
            index = list->Items().Add(name);
        FGrid->Cell(column, FRow).SetAsInteger(index);
    } else if (dynamic_cast<TGrTextColumn *>(&FGrid->Columns().Item(column))) {
        FGrid->SetCells(column, FRow, name);
    }
}

// Destination names and the current row stay as they are.
void TGridBatchOutputer::Reset()
{
    for (int row = 0; row < FGrid->RowCount(); ++row) {
        FGrid->SetCells(FColumns.ResultColumn, row, QString());
        FGrid->SetCells(FColumns.RowsColumn, row, QString());
    }
}

} // namespace tolvane
