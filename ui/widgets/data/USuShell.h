#pragma once
#include <QString>

namespace tolvane {

// Releases the item list of a shell item and clears the variable. The shell here names an item
// by its path, so the list is that text and nothing else holds it: it is always released.
// True when released or already empty.
bool FreeShellItemList(QString &itemList);

} // namespace tolvane
