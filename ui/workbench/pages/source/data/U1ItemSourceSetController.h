#pragma once
#include "ui/workbench/pages/source/data/USourceSetController.h"

namespace tolvane {

// The source side of a 1-to-1 session: one source page, whose controls are this controller's
// whole package.
class T1ItemSourceSetController : public TSourceSetController
{
public:
    T1ItemSourceSetController() = default;

    // Makes the source controller of the source type.
    void SetPartTypes(const TSessionWindowFactory &factory, const QString &type,
                      const QString &setType) override;

    // The source controller gets the source options the set wraps.
    void SetModel(TDataConvertModel *model) override;

protected:
    void InitUIForSubControllers() override;
};

} // namespace tolvane
