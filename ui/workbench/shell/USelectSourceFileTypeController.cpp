/*
 * Looks up the chosen item's text; an index outside the list, such as -1, gives an empty string.
 */
#include "ui/workbench/shell/USelectSourceFileTypeController.h"

namespace tolvane {

QString TSelectSourceFileTypeController::SourceFrom(const QStringList &items, int itemIndex)
{
    return itemIndex >= 0 && itemIndex < items.size() ? items[itemIndex] : QString();
}

} // namespace tolvane
