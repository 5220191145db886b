/*
 * Keeps a grid in plain containers, so code written against the grid interface can run and be
 * checked without a widget. The length of the width list is the column count, while texts sit in a
 * hash keyed by column and row, independent of the grid's size. The last selection and scroll
 * position are only recorded, with -1 meaning that no call came.
 */
#pragma once
// A grid of texts in memory, as the preview and the source-data mapper fill it.
#include "ui/workbench/pages/summary/data/UStringGridAccess.h"

#include <QHash>
#include <QList>
#include <QPair>

namespace tolvane::test {

class TFakeStringGrid : public IStringGrid
{
public:
    static constexpr int DefaultWidth = 16;

    TFakeStringGrid() { SetColCount(2); }
    int ColCount() const override { return int(Widths.size()); }
    void SetColCount(int count) override
    {
        // Shrinking drops widths from the right but leaves the texts in Cells, so they reappear
        // when the grid grows again.
        while (Widths.size() > count)
            Widths.removeLast();
        while (Widths.size() < count)
            Widths.append(DefaultWidth);
    }
    int RowCount() const override { return Rows; }
    void SetRowCount(int count) override { Rows = count; }
    int ColWidth(int column) const override { return Widths.at(column); }
    void SetColWidth(int column, int width) override { Widths[column] = width; }
    QString Cell(int column, int row) const override { return Cells.value({column, row}); }
    void SetCell(int column, int row, const QString &text) override
    {
        Cells.insert({column, row}, text);
    }
    int FontSize() const override { return 8; }
    // An unlisted text measures 0, which leaves a caller's estimate from the font size to decide.
    int TextWidth(const QString &text) const override { return TextWidths.value(text); }
    int ClientWidth() const override { return Client; }
    void SelectColumn(int column) override { SelectedColumn = column; }
    void SetLeftCol(int column) override { LeftCol = column; }

    // The texts of a row inside the grid's size.
    QStringList Row(int row) const
    {
        QStringList texts;
        for (int c = 0; c < ColCount(); ++c)
            texts.append(Cell(c, row));
        return texts;
    }

    QList<int> Widths;
    QHash<QString, int> TextWidths; // drawn widths; 0 for the others
    int Rows = 2;
    QHash<QPair<int, int>, QString> Cells;
    int Client = 300;
    int SelectedColumn = -1;
    int LeftCol = -1;
};

} // namespace tolvane::test
