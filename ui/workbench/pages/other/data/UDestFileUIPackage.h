#pragma once
#include "ui/workbench/pages/data/UPartUIPackage.h"

#include <memory>

namespace tolvane {

class TDestFileView;

// The file part of a file destination: edtDataFile (optional) and cbbEncoding.
class TDestFileUIPackage : public TPartUIPackage
{
public:
    virtual std::unique_ptr<TDestFileView> NewView() = 0;
};

} // namespace tolvane
