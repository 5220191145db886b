#include "ui/workbench/sql/data/UDBGridSelectOptions.h"

#include "platform/dataset/UDataSet.h"
#include "ui/workbench/sql/data/UResultGridModel.h"

#include <QScopeGuard>

namespace tolvane {

namespace {

// Ends each line of a column or all copy: the system's line break. A value's own line breaks
// are copied as they stand, so that it pastes back unchanged.
const QString LineEnd = QStringLiteral("\n");

QString ValueText(const TField *field)
{
    return field->IsNull() ? QString() : field->AsString();
}

// Walks every record from the first with the controls off, and puts the position back after
// it, also after a failure.
template <typename Visit>
void ForEachRecord(TResultGridModel &grid, Visit visit)
{
    TDataSet &dataSet = *grid.DataSet();
    dataSet.DisableControls();
    const TBookmark bookmark = dataSet.GetBookmark();
    // Walking to the end fetches the rows the grid has not shown yet: it takes them, or its
    // scrolling would stop at the rows it knew before.
    const auto back = [&] {
        dataSet.GotoBookmark(bookmark);
        dataSet.EnableControls();
        grid.RowsFetched();
    };
    try {
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            visit();
    } catch (...) {
        back();
        throw;
    }
    back();
}

} // namespace

void TDBGridSelectOptions::SelectColumn(int index)
{
    FMode = smColumn;
    FColumnIndex = index;
    FRow = -1;
    if (FGrid) {
        FGrid->SetOption(dgRowSelect, false);
        FGrid->MarkColumns(index, false);
    }
}

void TDBGridSelectOptions::SelectRow(int row)
{
    FMode = smRow;
    FColumnIndex = -1;
    FRow = row;
    // The click that chose the mode made its record current.
    FCurrentRow = row - 1;
    if (FGrid) {
        FGrid->SetOption(dgRowSelect, true);
        FGrid->MarkColumns(-1, false);
    }
}

void TDBGridSelectOptions::SelectCell(int index, int row)
{
    FMode = smCell;
    FColumnIndex = index;
    FRow = row;
    FCurrentRow = row;
    if (FGrid) {
        FGrid->SetOption(dgRowSelect, false);
        FGrid->MarkColumns(-1, false);
    }
}

void TDBGridSelectOptions::SelectAll()
{
    if (FMode == smAll)
        return;
    FMode = smAll;
    FColumnIndex = -1;
    FRow = -1;
    if (FGrid) {
        FGrid->SetOption(dgRowSelect, false);
        FGrid->MarkColumns(-1, true);
    }
}

void TDBGridSelectOptions::RemarkColumns() const
{
    if (FGrid)
        FGrid->MarkColumns(FMode == smColumn ? FColumnIndex : -1, FMode == smAll);
}

bool TDBGridSelectOptions::HasRecords() const
{
    return FGrid && FGrid->DataSet() && FGrid->DataSet()->Active() && !FGrid->DataSet()->IsEmpty();
}

QString TDBGridSelectOptions::CopyText() const
{
    if (!HasRecords())
        return {};
    switch (FMode) {
    case smColumn:
        return ColumnCopy();
    case smRow:
        return RowCopy();
    case smCell:
        return CellCopy();
    case smAll:
        return AllCopy();
    case smNone:
        break;
    }
    return {};
}

void TDBGridSelectOptions::CopyToClipboard() const
{
    // An empty value copied replaces what the clipboard held all the same: pasted, the old text
    // would pass for the cell's.
    // A column chosen in an earlier result with more columns is no selection.
    const bool columnGone = (FMode == smColumn || FMode == smCell) && !FGrid->Field(FColumnIndex);
    if (HasRecords() && FMode != smNone && !columnGone && SetClipboardText)
        SetClipboardText(CopyText());
}

QString TDBGridSelectOptions::ColumnCopy() const
{
    TField *field = FGrid->Field(FColumnIndex);
    if (!field)
        return {};
    QString text = field->DisplayName() + LineEnd;
    ForEachRecord(*FGrid, [&] { text += ValueText(field) + LineEnd; });
    return text;
}

// The grid's own texts: a record's values, or those typed into the new row not yet posted.
QString TDBGridSelectOptions::RowCopy() const
{
    if (!FGrid->index(FCurrentRow, 0).isValid())
        return {};
    TDataSet &dataSet = *FGrid->DataSet();
    dataSet.DisableControls();
    const auto enable = qScopeGuard([&] { dataSet.EnableControls(); });
    QStringList values;
    for (int column = 0; column < FGrid->columnCount(); ++column)
        values << FGrid->index(FCurrentRow, column).data().toString();
    return values.join(u'\t');
}

QString TDBGridSelectOptions::CellCopy() const
{
    return FGrid->index(FCurrentRow, FColumnIndex).data().toString();
}

QString TDBGridSelectOptions::AllCopy() const
{
    const int columns = FGrid->columnCount();
    QStringList labels;
    for (int column = 0; column < columns; ++column)
        labels << FGrid->Field(column)->DisplayName();
    QString text = labels.join(u'\t') + LineEnd;
    ForEachRecord(*FGrid, [&] {
        QStringList values;
        for (int column = 0; column < columns; ++column)
            values << ValueText(FGrid->Field(column));
        text += values.join(u'\t') + LineEnd;
    });
    return text;
}

} // namespace tolvane
