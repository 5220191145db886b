/*
 * Runs a source set that has just one source controller. SetPartTypes makes that controller and so
 * has to come before SetModel and the UI setup, which pass it the wrapped source options and the
 * whole UI package.
 */
#include "ui/workbench/pages/source/data/U1ItemSourceSetController.h"

#include "core/model/USourceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "ui/workbench/pages/source/data/USourceController.h"

namespace tolvane {

void T1ItemSourceSetController::SetPartTypes(const TSessionWindowFactory &factory,
                                             const QString &type, const QString &setType)
{
    TSourceSetController::SetPartTypes(factory, type, setType);
    AddSourceController(factory, type);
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
