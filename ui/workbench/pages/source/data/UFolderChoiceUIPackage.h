#pragma once
#include "ui/workbench/pages/data/UPartUIPackage.h"

#include <memory>

namespace tolvane {

class TFolderChoiceView;

// The controls of the folder part; the page form's package makes the view over them.
class TFolderChoiceUIPackage : public TPartUIPackage
{
public:
    virtual std::unique_ptr<TFolderChoiceView> NewView() = 0;
};

} // namespace tolvane
