#pragma once
#include <QString>

namespace tolvane {

class TDataReader;

// The string grid a preview is written into: row 0 holds the field names, column 0 the row
// numbers. Widths are in pixels.
class IPreviewGrid
{
public:
    virtual ~IPreviewGrid() = default;
    virtual void SetSize(int columnCount, int rowCount) = 0;
    virtual void SetCell(int column, int row, const QString &text) = 0;
    virtual int ColumnWidth(int column) const = 0;
    virtual void SetColumnWidth(int column, int width) = 0;
    // The size of the grid's font, which a column is widened by per character.
    virtual int FontSize() const = 0;
    // The width the text takes drawn in the grid's font.
    virtual int TextWidth(const QString &text) const = 0;
};

// Widest a column grows for its values (a header name may make it wider).
inline constexpr int PreviewColumnMaxWidth = 300;

// Fills the grid from a reader the caller opened: the header and at most maxRows rows, the
// reader moved on between rows (not after the last one shown).
void FillPreviewGrid(IPreviewGrid &grid, TDataReader &reader, int maxRows);

} // namespace tolvane
