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
    // Only a short text is measured: a longer one is given more than the limit anyway, and
    // measuring a value of megabytes would hold the window for seconds.
    int wanted = grid.FontSize() * int(text.length());
    if (wanted <= FittedWidthLimit)
        wanted = std::max(wanted, grid.TextWidth(text));
    if (width <= FittedWidthLimit) {
        if (width < wanted)
            grid.SetColWidth(column, wanted);
    } else {
        grid.SetColWidth(column, FittedWidthLimit);
    }
}

} // namespace tolvane
