#include "ui/workbench/pages/summary/data/UStringGridAccess.h"

#include <algorithm>

namespace tolvane {

namespace {
constexpr int FittedWidthLimit = 200;
}

void FitGridColumn(IStringGrid &grid, int column, const QString &text)
{
    if (column < 0 || column >= grid.ColCount())
        return;
    const int width = grid.ColWidth(column);
    const int wanted = std::max(grid.FontSize() * int(text.length()), grid.TextWidth(text));
    if (width <= FittedWidthLimit) {
        if (width < wanted)
            grid.SetColWidth(column, wanted);
    } else {
        grid.SetColWidth(column, FittedWidthLimit);
    }
}

} // namespace tolvane
