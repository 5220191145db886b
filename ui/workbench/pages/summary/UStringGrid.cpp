/*
 * Keeps the cells' texts in a hash keyed by (column, row) and mirrors them into table items;
 * reading a cell asks the hash, not the item. Writing a cell updates the hash first and then its
 * item. A change of the row or column count shows the whole grid again, which brings back texts
 * kept for cells that lay outside.
 */
#include "ui/workbench/pages/summary/UStringGrid.h"

#include "platform/UFormatSettings.h"
#include "ui/base/UFonts.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tolvane {

TStringGrid::TStringGrid(QWidget *parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setWordWrap(false);
    // Tab leaves the grid for the page's next control.
    setTabKeyNavigation(false);
    setColumnCount(2);
    setRowCount(2);
    ShowAll();
}

void TStringGrid::SetDefaultColWidth(int width)
{
    // This width is the whole section's, padding included, unlike the one SetColWidth takes.
    FDefaultColWidth = width;
    horizontalHeader()->setDefaultSectionSize(width);
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, width);
}

void TStringGrid::SetDefaultRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, height);
}

void TStringGrid::SetColCount(int count)
{
    const int old = columnCount();
    setColumnCount(count);
    // Just the added columns get the default: going from 2 to 5 sets columns 2, 3 and 4, and
    // shrinking sets none.
    for (int c = old; c < count; ++c)
        setColumnWidth(c, FDefaultColWidth);
    ShowAll();
}

void TStringGrid::SetRowCount(int count)
{
    setRowCount(count);
    ShowAll();
}

int TStringGrid::ColWidth(int column) const
{
    return std::max(0, columnWidth(column) - TableCellPadding(*this));
}

void TStringGrid::SetColWidth(int column, int width)
{
    setColumnWidth(column, width > 0 ? width + TableCellPadding(*this) : 0);
}

QString TStringGrid::Cell(int column, int row) const
{
    // A cell never written gives an empty string; a long text comes back whole, though the grid
    // shows it cut.
    return FCells.value({column, row});
}

void TStringGrid::SetCell(int column, int row, const QString &text)
{
    FCells.insert({column, row}, text);
    ShowCell(column, row);
}

int TStringGrid::FontSize() const
{
    return FontSizeOf(font());
}

int TStringGrid::TextWidth(const QString &text) const
{
    // Rounded up: a column a fraction of a pixel too narrow cuts its text.
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text)));
}

int TStringGrid::ClientWidth() const
{
    return viewport()->width();
}

void TStringGrid::SelectColumn(int column)
{
    selectColumn(column);
}

void TStringGrid::SetLeftCol(int column)
{
    // The viewport position is relative to the scrolling, so the offset is added back: a column at
    // 300 seen with 120 scrolled lies at 180, and 180 + 120 = 300. This needs the scrolling per
    // pixel set in the constructor.
    horizontalScrollBar()->setValue(columnViewportPosition(column) + horizontalOffset());
}

void TStringGrid::ShowCell(int column, int row)
{
    if (column >= columnCount() || row >= rowCount())
        return;
    QTableWidgetItem *cell = item(row, column);
    // Shrinking the table drops the items outside it, so a grown grid makes them anew here, header
    // colours included.
    if (!cell) {
        cell = new QTableWidgetItem;
        if (row == 0 || column == 0) {
            cell->setBackground(palette().button());
            cell->setForeground(palette().buttonText());
        }
        setItem(row, column, cell);
    }
    // A value of megabytes would be laid out again at every paint: the cell shows its start.
    cell->setText(CutShown(FCells.value({column, row})));
}

void TStringGrid::ShowAll()
{
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            ShowCell(c, r);
}

} // namespace tolvane
