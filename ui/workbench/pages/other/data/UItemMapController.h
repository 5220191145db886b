#pragma once
#include "ui/workbench/pages/data/UDataConvertController.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

namespace tolvane {

// The controller between a session's source set and its destination set: told when either
// changes and when a run ended.
class TItemMapController : public TDataConvertController, public IItemMapControllerRole
{
};

} // namespace tolvane
