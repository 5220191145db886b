/*
 * Implements the field map's rules on top of the grid access that derived classes supply: which
 * rows take part, which columns show, and whether the map is complete. Initialize wires the
 * controls, and the optional map-columns box switches the whole map on or off. Validate looks only
 * at included rows and stops at the first problem, moving the grid to the row at fault.
 */
#include "ui/workbench/pages/dest/data/UFieldMapView.h"

#include <cmath>

namespace tolvane {

void TFieldMapView::Initialize(bool supportsNullIf)
{
    const QString onClick = QStringLiteral("OnClick");
    SetEvent(SelectAllButton, onClick, [this](QObject *sender) {
        SetAllIncluded(true);
        DoChange(sender);
    });
    SetEvent(SelectNoneButton, onClick, [this](QObject *sender) {
        SetAllIncluded(false);
        DoChange(sender);
    });
    SetEvent(Grid, QStringLiteral("OnEnter"), [this](QObject *) { GridEntered(); });
    if (MapColumnsBox) {
        SetEvent(MapColumnsBox, onClick,
                 [this](QObject *) { SetMapControlsVisible(MapColumnsChecked()); });
        SetMapControlsVisible(false);
    }
    if (!supportsNullIf)
        HideNullIfColumn();
}

bool TFieldMapView::IsMapColumns() const
{
    // A page without the box always maps its columns.
    return !MapColumnsBox || MapColumnsChecked();
}

void TFieldMapView::SetMapColumns(bool value)
{
    if (!MapColumnsBox)
        return;
    SetMapColumnsChecked(value);
    SetMapControlsVisible(value);
}

void TFieldMapView::SetAllIncluded(bool value)
{
    for (int row = 0; row < RowCount(); ++row)
        SetInclude(row, value);
}

QList<int> TFieldMapView::GetIncludedRows() const
{
    QList<int> rows;
    for (int row = 0; row < RowCount(); ++row)
        if (GetInclude(row))
            rows << row;
    return rows;
}

void TFieldMapView::SetDateFormats(const QStringList &formats)
{
    if (formats.isEmpty()) {
        HideDataFormatColumn();
        return;
    }
    SetDataFormatItems(formats);
    FormatsAssigned();
}

void TFieldMapView::HideDataFormatColumn()
{
    SetColumnVisible(clmDataFormat, false);
    // Half the width to each neighbour, a half rounded to the even number.
    const int half = int(std::nearbyint(ColumnWidth(clmDataFormat) / 2.0));
    // Ties go to the even number under the default rounding mode: a width of 75 gives 37.5 and so
    // 38, while 77 gives 38.5 and also 38.
    SetColumnWidth(clmFileData, ColumnWidth(clmFileData) + half);
    SetColumnWidth(clmFieldName, ColumnWidth(clmFieldName) + half);
}

void TFieldMapView::HideNullIfColumn()
{
    SetColumnVisible(clmNullIf, false);
    // Integer division drops the half here: a width of 75 gives each neighbour 37.
    const int half = ColumnWidth(clmNullIf) / 2;
    SetColumnWidth(clmFileData, ColumnWidth(clmFileData) + half);
    SetColumnWidth(clmFieldName, ColumnWidth(clmFieldName) + half);
    // With the format column still showing, each neighbour hands back 5 and that column gains 8.
    // For a NULLIF width of 80, the neighbours end up 35 wider.
    if (ColumnVisible(clmDataFormat)) {
        SetColumnWidth(clmFileData, ColumnWidth(clmFileData) - 5);
        SetColumnWidth(clmFieldName, ColumnWidth(clmFieldName) - 5);
        SetColumnWidth(clmDataFormat, ColumnWidth(clmDataFormat) + 8);
    }
}

bool TFieldMapView::Validate()
{
    // An unused map, or one waiting for its source, has nothing to check and must not block the
    // page.
    if ((MapColumnsBox && !MapColumnsChecked()) || WaitsForSource())
        return true;
    const QList<int> rows = GetIncludedRows();
    if (rows.isEmpty()) {
        ShowProblem(Grid, QStringLiteral("please select table fields."));
        return false;
    }
    for (int row : rows)
        if (GetFieldName(row).isEmpty()) {
            // Rows count from 0 but the message from 1, so row 0 is reported as field #1.
            Problem(QStringLiteral("please config field #") + QString::number(row + 1), row);
            return false;
        }
    // Included rows ascend, so the first pair found has i before j: equal names in rows 0 and 2
    // report field #3 against field #1 and show row 2. Names differing in letter case alone pass.
    for (int i : rows)
        for (int j : rows)
            if (i != j && GetFieldName(i) == GetFieldName(j)) {
                Problem(QStringLiteral("field #%1 should not same as field #%2 please change it.")
                            .arg(j + 1)
                            .arg(i + 1),
                        j);
                return false;
            }
    return true;
}

void TFieldMapView::Problem(const QString &text, int row)
{
    ShowProblem(Grid, text);
    ShowRow(row);
}

void TFieldMapView::GridEntered()
{
    // An empty grid has no row to select.
    if (RowCount() > 0 && SelectedRow() < 0)
        ShowRow(0);
}

} // namespace tolvane
