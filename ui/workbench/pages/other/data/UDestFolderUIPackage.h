#pragma once
#include "ui/workbench/pages/data/UPartUIPackage.h"

#include <memory>

namespace tolvane {

class TDestFolderView;

// The folder part of a folder destination: edtDataFolder and cbbEncoding.
class TDestFolderUIPackage : public TPartUIPackage
{
public:
    // The view, its folder proposed.
    virtual std::unique_ptr<TDestFolderView> NewView() = 0;
};

} // namespace tolvane
