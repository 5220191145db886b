#pragma once
// The controls of the destination's schema part; the widget side finds them on the page.
#include "ui/workbench/pages/data/UPartUIPackage.h"
#include "ui/workbench/pages/dest/data/UDestSchemaView.h"

#include <memory>

namespace tolvane {

class TDestSchemaUIPackage : public TPartUIPackage
{
public:
    virtual std::unique_ptr<TDestSchemaView> NewView() = 0;
};

} // namespace tolvane
