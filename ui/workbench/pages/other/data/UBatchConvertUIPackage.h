#pragma once
#include "ui/workbench/pages/wizard/data/UConvertUIPackage.h"

namespace tolvane {

// The parts of a session of N sources into N destinations: its run part must show the items of
// the set, on the grid laid out as the item map lays it out.
class TBatchConvertUIPackage : public TConvertUIPackage
{
public:
    // Raises "Cast Error: " for a run part that does not show a set.
    TBatchConvertUIPackage(const TSessionWindowFactory &factory, const TConvertTypeOptions &options);
};

} // namespace tolvane
