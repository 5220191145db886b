/*
 * Builds the preview in the grid from the source's sample rows and the mapping of source columns
 * to destination fields. Grid column 0 holds row numbers and row 0 the field names, so source
 * column c sits in grid column c + 1 and sample row r in grid row r + 1. Loading options does the
 * full fill, a new source set refills the rows, and a new field map renews the titles and hides
 * unmapped columns. CreateView must come first, as it fetches the grid the other methods write to.
 */
#include "ui/workbench/pages/summary/data/UGridPreviewController.h"

#include "core/base/URttiUtil.h"
#include "core/model/UDestOptions.h"
#include "core/model/USourceOptions.h"
#include "ui/workbench/pages/summary/data/UGridPreviewUIPackage.h"
#include "ui/workbench/pages/summary/data/UStringGridAccess.h"

namespace tolvane {

namespace {
constexpr int ResetColumnWidth = 64;
constexpr int NumberColumnWidth = 20;
} // namespace

void TGridPreviewController::CreateView()
{
    FPreviewGrid = TRttiUtil::CastTo<TGridPreviewUIPackage>(UIPackage())->PreviewGrid();
}

void TGridPreviewController::LoadSessionOptions()
{
    // Titles may be written before the grid has enough columns: cells outside its size keep their
    // texts, and FillRows fits the widths to them once it has set the column count.
    FillHeader();
    FillRows();
    // Has to come last, because FillRows fits columns to their texts and would widen a column of
    // width 0 again.
    HideUnselectedColumns();
}

void TGridPreviewController::SourceSetChanged()
{
    FillRows();
}

void TGridPreviewController::FieldMapChanged()
{
    FillHeader();
    HideUnselectedColumns();
}

int TGridPreviewController::SourceColumnCount() const
{
    return SourceOptions() ? SourceOptions()->OriginColumnCount() : 0;
}

QString TGridPreviewController::DestFieldOf(int sourceColumn) const
{
    // Both options must be set here; FillHeader calls this only when there are columns and items.
    // An item number past the last field, such as 3 when there are 3 items, gives an empty name
    // like a negative one.
    const int item = SourceOptions()->ItemOfColumn(sourceColumn);
    if (item < 0 || item >= DestOptions()->GetItemCount())
        return QString();
    return DestOptions()->GetItemName(item);
}

void TGridPreviewController::ResetGrid()
{
    // The smallest grid shown: the fixed column and row plus one empty data column and row. It is
    // also what remains when the source has no columns.
    FPreviewGrid->SetColCount(2);
    FPreviewGrid->SetRowCount(2);
    FPreviewGrid->SetColWidth(1, ResetColumnWidth);
}

void TGridPreviewController::FillRows()
{
    ResetGrid();
    const int columns = SourceColumnCount();
    if (columns == 0)
        return;
    FPreviewGrid->SetColCount(columns + 1);
    for (int c = 0; c < FPreviewGrid->ColCount(); ++c) {
        const QString header = FPreviewGrid->Cell(c, 0);
        if (!header.isEmpty())
            FitGridColumn(*FPreviewGrid, c, header);
        // The grid keeps texts outside its size, so an old first row would reappear here if the
        // source had no sample rows.
        FPreviewGrid->SetCell(c, 1, QString());
    }
    const TSampleRows &rows = SourceOptions()->SampleRows();
    for (int r = 0; r < rows.size(); ++r) {
        // One row for the titles and one for each sample row so far: the first sample, r = 0,
        // makes 2 rows and the fifth makes 6.
        FPreviewGrid->SetRowCount(r + 2);
        FPreviewGrid->SetColWidth(0, NumberColumnWidth);
        FPreviewGrid->SetCell(0, r + 1, QString::number(r + 1));
        const QStringList &values = rows[r];
        for (int c = 0; c < values.size(); ++c) {
            FPreviewGrid->SetCell(c + 1, r + 1, values[c]);
            FitGridColumn(*FPreviewGrid, c + 1, values[c]);
        }
    }
}

void TGridPreviewController::FillHeader()
{
    const int items = DestOptions() ? DestOptions()->GetItemCount() : 0;
    const int columns = SourceColumnCount();
    // Equal counts of 0 also land here, and the loop then does nothing. With more columns than 0,
    // equality means that both options are set.
    if (items == columns) {
        for (int c = 0; c < columns; ++c) {
            const QString name = DestFieldOf(c);
            FPreviewGrid->SetCell(c + 1, 0, name);
            FitGridColumn(*FPreviewGrid, c + 1, name);
        }
    } else if (items != 0 && columns != 0) {
        for (int c = 0; c < columns; ++c) {
            // Cleared first, so that a column no longer mapped to a field loses its old title.
            FPreviewGrid->SetCell(c + 1, 0, QString());
            if (SourceOptions()->ItemOfColumn(c) >= 0) {
                const QString name = DestFieldOf(c);
                FPreviewGrid->SetCell(c + 1, 0, name);
                FitGridColumn(*FPreviewGrid, c + 1, name);
            }
        }
    }
}

void TGridPreviewController::HideUnselectedColumns()
{
    const int columns = SourceColumnCount();
    // A field map change does not resize the grid, so the grid's own column count limits the loop
    // too. Width 0 hides a column without shifting the numbers of those after it.
    for (int i = 0; i < columns && i + 1 < FPreviewGrid->ColCount(); ++i)
        if (SourceOptions()->ItemOfColumn(i) < 0)
            FPreviewGrid->SetColWidth(i + 1, 0);
}

void TGridPreviewController::SelectPreviewColumn(int column)
{
    // The number is a grid column, with the fixed one counted, so the first source column is 1.
    if (column < 0 || column >= FPreviewGrid->ColCount())
        return;
    FPreviewGrid->SelectColumn(column);
    int total = 0;
    for (int c = 0; c < FPreviewGrid->ColCount(); ++c)
        total += FPreviewGrid->ColWidth(c);
    // Scrolls only when the columns do not fit: widths of 20, 200 and 200 make 420 and scroll in a
    // client width of 400, but not in one of 500. Hidden columns add 0.
    if (total > FPreviewGrid->ClientWidth())
        FPreviewGrid->SetLeftCol(column);
}

} // namespace tolvane
