#pragma once
// The SQL window's result grid: a table view over the query's rows whose vertical header holds
// the record numbers and widens as they grow (never narrower again), and whose clicks choose
// what a copy takes: a title its column, a record number its row, a cell, the corner all.
#include "ui/workbench/sql/data/UDBGridSelectOptions.h"
#include "ui/workbench/sql/data/UResultGridModel.h"

#include <QTableView>

namespace tolvane {

class TPanDBGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TPanDBGrid(QWidget *parent = nullptr);

    TResultGridModel &Model() { return FModel; }
    TDBGridSelectOptions &SelectOptions() { return FSelectOptions; }
    int IndicatorWidth() const { return FIndicatorWidth; }
    // Copies the selection to the clipboard.
    void CopySelection();
    // The dataset opened or closed: the rows anew, columns no wider than 200 pixels.
    void DataSetChanged();
    // Makes the row current, in the column the grid is in (the first without one), and scrolls
    // it into sight; nothing outside the rows.
    void MoveToRow(int row);
    // Hands the text of an open cell editor to its cell and closes the editor, as Enter does;
    // an editor nobody typed into is closed without writing.
    void CommitEditor();
    // Closes an open cell editor without handing its text to its cell.
    void DropEditor();
    // The current row's edits not yet applied are taken back, a new record not yet posted goes
    // (an open cell editor is closed without writing); the row stays current, or the last row
    // when it went.
    void CancelCurrentRecord();
    // A cell editor is open and holds text the user changed.
    bool EditorChanged() const;

    void TitleClick(int column);
    void CellClick(const QModelIndex &index);
    void IndicatorClick(int row);
    // A click on a fixed cell: the top-left corner (column and row 0) selects everything.
    void FixedCellClick(int column, int row);
    // The corner button.
    void selectAll() override;
    // The hook of each data cell's painting, before the cell is drawn: a cell of the first
    // column widens the record-number column for its record.
    void DrawColumnCell(const QModelIndex &index);

signals:
    // A data cell was clicked.
    void cellClicked(int column);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent *event) override;
    // A new font resizes the rows to it.
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Row and cell copies take the record the user moved to, by mouse or keyboard.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // The rows take the height of the grid's font, so that no text is cut.
    void FitRowsToFont();
    // Widens the record-number column for the last row in sight.
    void WidenForRowsInSight();
    // Widens the record-number column when the record number needs more room.
    void WidenIndicator(int recordNumber);
    // The record-number column takes the indicator width.
    void LayoutChanged();
    // The selection highlights whole rows or single cells as the dgRowSelect option says.
    void ApplyOptions();

    TResultGridModel FModel;
    TDBGridSelectOptions FSelectOptions;
    int FIndicatorWidth = 30;
    // The rows are being drawn: the layout waits for the drawing to end.
    bool FPainting = false;
};

} // namespace tolvane
