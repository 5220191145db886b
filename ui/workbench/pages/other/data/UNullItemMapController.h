#pragma once
#include "ui/workbench/pages/other/data/UItemMapController.h"

namespace tolvane {

// The item map of sessions with one destination (1 to 1, N to 1): nothing to map.
class TNullItemMapController : public TItemMapController
{
public:
    void SourceSetChanged() override {}
    void DestSetChanged() override {}
    void AfterRun() override {}
};

} // namespace tolvane
