#pragma once
#include "ui/workbench/pages/data/UDataConvertController.h"

namespace tolvane {

class TSourceOptions;

// The base of the controllers of what holds the destinations of a set (a folder of files): told
// the source options the source set wraps when the set changed.
class TDestSetContainController : public TDataConvertController
{
public:
    virtual void SourceSetChanged(TSourceOptions *) {}
};

} // namespace tolvane
