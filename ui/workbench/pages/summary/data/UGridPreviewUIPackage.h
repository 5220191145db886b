#pragma once
#include "ui/workbench/pages/data/UPartUIPackage.h"

namespace tolvane {

class IStringGrid;

// The preview grid (grdPreview) of the summary page.
class TGridPreviewUIPackage : public TPartUIPackage
{
public:
    virtual IStringGrid *PreviewGrid() const = 0;
};

} // namespace tolvane
