#include "ui/workbench/pages/source/data/UPreviewGrid.h"

#include "core/read/UDataReader.h"

#include <algorithm>

namespace tolvane {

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
            grid.SetColumnWidth(i + 1, grid.FontSize() * int(name.size()));
    }
    for (int r = 1; r <= rows; ++r) {
        grid.SetCell(0, r, QString::number(r));
        for (int i = 0; i < fields; ++i) {
            const QString value = reader.GetValue(i);
            grid.SetCell(i + 1, r, value);
            const int width = grid.ColumnWidth(i + 1);
            if (width >= PreviewColumnMaxWidth)
                grid.SetColumnWidth(i + 1, PreviewColumnMaxWidth);
            else if (grid.FontSize() * int(value.size()) > width)
                grid.SetColumnWidth(i + 1, grid.FontSize() * int(value.size()));
        }
        if (r < rows)
            reader.Next();
    }
}

} // namespace tolvane
