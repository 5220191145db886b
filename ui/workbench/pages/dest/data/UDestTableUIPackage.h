#pragma once
// The controls of the destination's table part; the widget side finds them on the page.
#include "ui/workbench/pages/data/UPartUIPackage.h"
#include "ui/workbench/pages/dest/data/UDestTableView.h"

#include <memory>

namespace tolvane {

class TDestTableUIPackage : public TPartUIPackage
{
public:
    virtual std::unique_ptr<TDestTableView> NewView() = 0;
};

} // namespace tolvane
