/*
 * Releases a shell item by emptying the caller's string.
 */
#include "ui/widgets/data/USuShell.h"

namespace tolvane {

bool FreeShellItemList(QString &itemList)
{
    itemList.clear();
    return true;
}

} // namespace tolvane
