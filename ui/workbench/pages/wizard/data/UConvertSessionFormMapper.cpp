/*
 * Applies one operation to the registered controllers in the order they were added. Loading and
 * saving visit all of them, while validation stops at the first failure.
 */
#include "ui/workbench/pages/wizard/data/UConvertSessionFormMapper.h"

#include "ui/workbench/pages/data/UDataConvertController.h"

namespace tolvane {

void TConvertSessionFormMapper::LoadAllControllers()
{
    for (TDataConvertController *controller : FControllers)
        controller->LoadAllSessionOptions();
}

void TConvertSessionFormMapper::SaveAllControllers()
{
    for (TDataConvertController *controller : FControllers)
        controller->SaveAllSessionOptions();
}

bool TConvertSessionFormMapper::ValidateAllControllers()
{
    for (TDataConvertController *controller : FControllers)
        if (!controller->ValidateAll())
            return false;
    // An empty mapper also ends here and counts as valid.
    return true;
}

} // namespace tolvane
