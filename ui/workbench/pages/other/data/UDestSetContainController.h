#pragma once
#include "ui/workbench/pages/data/UDataConvertController.h"

namespace tolvane {

class TSourceSetOptions;

// The base of the controllers of what holds the destinations of a set (a folder of files): told
// when the source set changed.
class TDestSetContainController : public TDataConvertController
{
public:
    virtual void SourceSetChanged(TSourceSetOptions *) {}
};

} // namespace tolvane
