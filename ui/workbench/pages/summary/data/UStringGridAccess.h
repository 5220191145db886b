#pragma once
#include <QString>

namespace tolvane {

// A grid of texts as the page parts fill it: columns and rows counted with the fixed first row
// and column, cells addressed (column, row). Cells outside the current size keep their texts, so
// a grid made smaller and larger again shows them anew.
class IStringGrid
{
public:
    virtual ~IStringGrid() = default;
    virtual int ColCount() const = 0;
    virtual void SetColCount(int count) = 0;
    virtual int RowCount() const = 0;
    virtual void SetRowCount(int count) = 0;
    virtual int ColWidth(int column) const = 0;
    virtual void SetColWidth(int column, int width) = 0;
    virtual QString Cell(int column, int row) const = 0;
    virtual void SetCell(int column, int row, const QString &text) = 0;
    // The size of the grid's font, the unit of the width a text is given.
    virtual int FontSize() const = 0;
    // The width the text takes drawn in the grid's font.
    virtual int TextWidth(const QString &text) const = 0;
    // The width the columns are shown in.
    virtual int ClientWidth() const = 0;
    // Selects the column over all rows.
    virtual void SelectColumn(int column) = 0;
    // Scrolls so that the column is the first one shown after the fixed one.
    virtual void SetLeftCol(int column) = 0;
};

// Widens an existing column of at most 200 to the font size times the text's length when it is
// narrower than that (even past 200), and at least to the width the text is drawn in, so that
// a short title of wide letters shows whole; brings a column wider than 200 back to 200.
void FitGridColumn(IStringGrid &grid, int column, const QString &text);

} // namespace tolvane
