/*
 * Fills the dialog's grids as a user would start to, with real clicks on the insert buttons, then
 * writes the cells directly.
 */
#include "CreateTableSteps.h"

#include "ui/grid/GrGrid.h"
#include "ui/workbench/tables/UCreateTableDlg.h"

#include <QTest>
#include <QToolButton>

namespace tolvane::test {

void AddColumns(TCreateTableDlg &dialog, const QStringList &columns)
{
    auto &grid = *dialog.findChild<TGrReportGrid *>(QStringLiteral("grdColumns"));
    auto &insert = *dialog.findChild<QToolButton *>(QStringLiteral("btnInsertColumn"));
    const int first = grid.RowCount();
    // All rows are added before any is filled, so the new ones are addressed from the old row
    // count on.
    for (int i = 0; i < columns.size(); ++i)
        QTest::mouseClick(&insert, Qt::LeftButton);
    for (int i = 0; i < columns.size(); ++i) {
        // Splits at the first blank only: "PRICE decimal(10, 2)" gives "PRICE" and "decimal(10,
        // 2)".
        grid.SetCells(0, first + i, columns[i].section(u' ', 0, 0));
        grid.SetCells(1, first + i, columns[i].section(u' ', 1));
    }
}

void AddIndexes(TCreateTableDlg &dialog, const QStringList &indexes)
{
    auto &grid = *dialog.findChild<TGrReportGrid *>(QStringLiteral("grdIndexes"));
    auto &insert = *dialog.findChild<QToolButton *>(QStringLiteral("btnInsertIndex"));
    const int first = grid.RowCount();
    for (int i = 0; i < indexes.size(); ++i)
        QTest::mouseClick(&insert, Qt::LeftButton);
    for (int i = 0; i < indexes.size(); ++i) {
        grid.SetCells(0, first + i, indexes[i].section(u' ', 0, 0));
        grid.SetCells(1, first + i, indexes[i].section(u' ', 1));
        // "0" makes the index unique; "1" gives a plain one.
        grid.SetCells(2, first + i, QStringLiteral("0"));
    }
}

} // namespace tolvane::test
