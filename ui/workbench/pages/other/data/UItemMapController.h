#pragma once
#include "ui/workbench/pages/data/UDataConvertController.h"

namespace tolvane {

// The controller between a session's source set and its destination set: told when either
// changes and when a run ended.
class TItemMapController : public TDataConvertController
{
public:
    virtual void SourceSetChanged() = 0;
    virtual void DestSetChanged() = 0;
    virtual void AfterRun() = 0;
};

} // namespace tolvane
