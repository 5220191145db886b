#pragma once
#include "ui/workbench/pages/summary/data/UStringGridAccess.h"

#include <QHash>
#include <QPair>
#include <QTableWidget>

namespace tolvane {

// A grid of texts with a fixed first row (the headers) and a fixed first column, shown as plain
// cells in the button colour. Cells outside the current size keep their texts.
class TStringGrid : public QTableWidget, public IStringGrid
{
    Q_OBJECT

public:
    explicit TStringGrid(QWidget *parent = nullptr);

    int ColCount() const override { return columnCount(); }
    void SetColCount(int count) override;
    int RowCount() const override { return rowCount(); }
    void SetRowCount(int count) override;
    // Widths of the text a column shows: the cell's own margins come on top, and a hidden
    // column (width 0) stays hidden.
    int ColWidth(int column) const override;
    void SetColWidth(int column, int width) override;
    QString Cell(int column, int row) const override;
    void SetCell(int column, int row, const QString &text) override;
    int FontSize() const override;
    int TextWidth(const QString &text) const override;
    int ClientWidth() const override;
    void SelectColumn(int column) override;
    void SetLeftCol(int column) override;

    void SetDefaultColWidth(int width);
    void SetDefaultRowHeight(int height);

private:
    // Shows the kept text of the cell when it lies inside the grid.
    void ShowCell(int column, int row);
    void ShowAll();

    QHash<QPair<int, int>, QString> FCells; // (column, row)
    int FDefaultColWidth = 64;
};

} // namespace tolvane
