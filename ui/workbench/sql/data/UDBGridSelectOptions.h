#pragma once
// The result grid's selection: a column, a row, a cell or everything, chosen by where the user
// clicked, and the text a copy of it gives.
#include <QString>

#include <functional>

namespace tolvane {

class TResultGridModel;

class TDBGridSelectOptions
{
public:
    enum TMode { smNone = 0, smColumn = 1, smRow = 2, smCell = 3, smAll = 4 };

    TDBGridSelectOptions() = default;
    void SetGrid(TResultGridModel *grid) { FGrid = grid; }

    void SelectColumn(int index);
    // The row's record number.
    void SelectRow(int row);
    // The row counted from 0.
    void SelectCell(int index, int row);
    void SelectAll();
    // Marks the grid's columns blue again as the selection has them (a reset of the grid's
    // rows clears the marks, not the selection).
    void RemarkColumns() const;
    // The grid's current record moved (row counted from 0): row and cell copies take it.
    void SetCurrentRow(int row) { FCurrentRow = row; }

    // The selection as text; empty for no selection or no records.
    QString CopyText() const;
    // Puts CopyText on the clipboard; nothing without a selection or records.
    void CopyToClipboard() const;

    TMode Mode() const { return FMode; }
    int ColumnIndex() const { return FColumnIndex; }
    int Row() const { return FRow; }

    // The grid's clipboard.
    std::function<void(const QString &)> SetClipboardText;

private:
    bool HasRecords() const;
    QString ColumnCopy() const;
    QString RowCopy() const;
    QString CellCopy() const;
    QString AllCopy() const;

    TResultGridModel *FGrid = nullptr;
    TMode FMode = smNone;
    int FColumnIndex = -1;
    int FRow = -1;
    int FCurrentRow = -1;
};

} // namespace tolvane
