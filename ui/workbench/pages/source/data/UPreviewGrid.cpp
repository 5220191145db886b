#include "ui/workbench/pages/source/data/UPreviewGrid.h"

#include "core/read/UDataReader.h"

#include <algorithm>

namespace tolvane {

namespace {

// The font size for each character, and at least the width a short text is drawn in, so that
// a few wide letters show whole. A longer text is given the most a column grows anyway, and
// measuring a value of megabytes would hold the window.
int WidthFor(const IPreviewGrid &grid, const QString &text)
{
    const int width = grid.FontSize() * int(text.size());
    return width < PreviewColumnMaxWidth ? std::max(width, grid.TextWidth(text)) : width;
}

} // namespace

void FillPreviewGrid(IPreviewGrid &grid, TDataReader &reader, int maxRows)
{
    const int rows = std::max(0, std::min(maxRows, reader.GetRowCount()));
    const int fields = reader.GetFieldCount();
    grid.SetSize(fields + 1, rows + 1);
    const bool header = reader.HasHeader();
    for (int i = 0; i < fields; ++i) {
        const QString name = header ? reader.GetFieldName(i) : QString();
        grid.SetCell(i + 1, 0, name);
        if (!name.isEmpty())
            grid.SetColumnWidth(i + 1, WidthFor(grid, name));
    }
    for (int r = 1; r <= rows; ++r) {
        grid.SetCell(0, r, QString::number(r));
        for (int i = 0; i < fields; ++i) {
            const QString value = reader.GetValue(i);
            grid.SetCell(i + 1, r, value);
            const int width = grid.ColumnWidth(i + 1);
            const int wanted = WidthFor(grid, value);
            if (width >= PreviewColumnMaxWidth)
                grid.SetColumnWidth(i + 1, PreviewColumnMaxWidth);
            else if (wanted > width)
                grid.SetColumnWidth(i + 1, wanted);
        }
        if (r < rows)
            reader.Next();
    }
}

} // namespace tolvane
