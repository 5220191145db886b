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

    void TitleClick(int column);
    void CellClick(const QModelIndex &index);
    void IndicatorClick(int row);
    void selectAll() override;

signals:
    // A data cell was clicked.
    void cellClicked(int column);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent *event) override;

private:
    // Widens the record-number column for the last row in sight.
    void LayoutChanged();

    TResultGridModel FModel;
    TDBGridSelectOptions FSelectOptions;
    int FIndicatorWidth = 30;
};

} // namespace tolvane
