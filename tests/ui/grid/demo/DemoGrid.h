#pragma once
// A report grid with the three column kinds the workbench's grids use (text, check box, list)
// and the content of its rows; the grid demo and the grid benchmark share it.
#include "ui/grid/GrColumnClasses.h"
#include "ui/grid/GrGrid.h"

#include <QString>

#include <memory>

namespace tolvane::demo {

inline const QString kDemoItems = QStringLiteral("CHAR,VARCHAR,INTEGER,DECIMAL,DATE,TIMESTAMP");
constexpr int kDemoItemCount = 6;

inline QString DemoText(int row)
{
    return QStringLiteral("Field %1").arg(row, 6, 10, QLatin1Char('0'));
}
inline bool DemoChecked(int row) { return row % 3 == 0; }
inline int DemoItem(int row) { return (row * 7) % kDemoItemCount; }

// Header, indicator and grid lines; every column sorts by a header click.
inline void SetUpDemoColumns(TGrReportGrid &grid)
{
    grid.SetOptions(TGridOptions(goGrid) | goHeader | goIndicator);
    grid.SetGridLinesStyle(lsActiveRows);
    auto &text = grid.Columns().Add(std::make_unique<TGrTextColumn>());
    text.SetWidth(160);
    text.SetOptions(text.Options() | coEditing | coCanSort | coShowTextFitHint);
    auto &check = grid.Columns().Add(std::make_unique<TGrCheckBoxColumn>());
    check.SetWidth(60);
    check.SetOptions(check.Options() | coCanSort);
    auto &list = grid.Columns().Add(std::make_unique<TGrListColumn>());
    list.SetWidth(120);
    list.Items().SetCommaText(kDemoItems);
    list.SetOptions(list.Options() | coEditing | coCanSort);
}

// Inside an update, as a fill should be: each cell would otherwise repaint itself.
inline void FillDemoRows(TGrReportGrid &grid, int rows)
{
    grid.BeginUpdate();
    grid.SetRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        grid.Cell(0, row).SetAsString(DemoText(row));
        grid.Cell(1, row).SetAsBoolean(DemoChecked(row));
        grid.Cell(2, row).SetAsInteger(DemoItem(row));
    }
    grid.EndUpdate();
}

} // namespace tolvane::demo
