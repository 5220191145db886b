#pragma once
// The controls of the field map; the widget side finds them on the page.
#include "ui/workbench/pages/data/UPartUIPackage.h"
#include "ui/workbench/pages/dest/data/UTableFieldMapView.h"

#include <memory>

namespace tolvane {

class TFieldMapUIPackage : public TPartUIPackage
{
public:
    virtual std::unique_ptr<TTableFieldMapView> NewView() = 0;
};

} // namespace tolvane
