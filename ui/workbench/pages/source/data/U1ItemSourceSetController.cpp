#include "ui/workbench/pages/source/data/U1ItemSourceSetController.h"

#include "core/model/USourceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "ui/workbench/pages/source/data/USourceController.h"

namespace tolvane {

T1ItemSourceSetController::T1ItemSourceSetController(const TConvertSessionObjectFactory &factory,
                                                     const QString &sourceType)
    : TSourceSetController(factory, sourceType)
{
    AddSourceController(sourceType);
}

void T1ItemSourceSetController::SetModel(TDataConvertModel *model)
{
    TSourceSetController::SetModel(model);
    SourceController()->SetModel(&SourceSetOptions()->SourceOptions());
}

void T1ItemSourceSetController::InitUIForSubControllers()
{
    SourceController()->Init(UIPackage());
}

} // namespace tolvane
