#pragma once
#include "ui/workbench/pages/data/UUIPackage.h"

namespace tolvane {

// The base of every package of one part of a page, and the type through which a controller
// receives its package.
class TPartUIPackage : public TUIPackage
{
};

} // namespace tolvane
