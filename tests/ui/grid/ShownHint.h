#pragma once
#include "ui/grid/GrCustomGridControl.h"
#include "ui/grid/GrHints.h"

#include <QString>

namespace tolvane::test {

// The text of the grid's hint window while it shows, else empty.
inline QString ShownHint(const TGrCustomGridControl &grid)
{
    const TGrHintWindow &hint = grid.HintWindow();
    return hint.isVisible() ? hint.text() : QString();
}

} // namespace tolvane::test
