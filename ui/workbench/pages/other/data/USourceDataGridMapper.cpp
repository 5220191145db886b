/*
 * Copies the source's column names and sample rows into the grid, shifted by one row and one
 * column for the headers and row numbers. Both pointers must be set before Fill.
 */
#include "ui/workbench/pages/other/data/USourceDataGridMapper.h"

#include "core/model/USourceOptions.h"
#include "ui/workbench/pages/summary/data/UStringGridAccess.h"

#include <algorithm>

namespace tolvane {

void TSourceDataGridMapper::Fill()
{
    const QStringList &names = FSourceOptions->OriginColumnNames();
    const TSampleRows &rows = FSourceOptions->SampleRows();
    // At least one data column and one data row remain: 3 names and no rows give 4 columns and 2
    // rows.
    FGrid->SetColCount(std::max(int(names.size()), 1) + 1);
    FGrid->SetRowCount(std::max(int(rows.size()), 1) + 1);
    for (int c = 0; c < names.size(); ++c) {
        FGrid->SetCell(c + 1, 0, names[c]);
        FGrid->SetColWidth(c + 1, FGrid->FontSize() * int(names[c].length()));
    }
    for (int r = 0; r < rows.size(); ++r) {
        FGrid->SetCell(0, r + 1, QString::number(r + 1));
        for (int c = 0; c < rows[r].size(); ++c) {
            FGrid->SetCell(c + 1, r + 1, rows[r][c]);
            FitGridColumn(*FGrid, c + 1, rows[r][c]);
        }
    }
}

} // namespace tolvane
