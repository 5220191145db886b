#pragma once
#include "ui/workbench/pages/source/data/USourceUIPackage.h"

#include <memory>

namespace tolvane {

class TXmlSourceView;

// The controls of the XML source part; the page form's package makes the view over them.
class TXmlSourceUIPackage : public TSourceUIPackage
{
public:
    virtual std::unique_ptr<TXmlSourceView> NewView() = 0;
};

} // namespace tolvane
