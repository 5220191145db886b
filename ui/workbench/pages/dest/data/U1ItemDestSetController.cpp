/*
 * Forwards the work of a destination set to a single destination controller, which it owns.
 * SetPartTypes or SetDestController must come first, because the other calls use that controller
 * without a null check. Changes travel back through its OnChange to ViewChanged.
 */
#include "ui/workbench/pages/dest/data/U1ItemDestSetController.h"

#include "core/model/UDestOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/USourceSetOptions.h"
#include "core/base/URttiUtil.h"
#include "ui/workbench/pages/dest/data/UDestController.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

namespace tolvane {

T1ItemDestSetController::T1ItemDestSetController() = default;

T1ItemDestSetController::~T1ItemDestSetController() = default;

void T1ItemDestSetController::SetPartTypes(const TSessionWindowFactory &factory,
                                           const QString &destType, const QString &setType)
{
    TDestSetController::SetPartTypes(factory, destType, setType);
    std::unique_ptr<TDataConvertController> controller = factory.NewDestController(destType);
    // The cast raises on a wrong type while the first pointer still owns the controller, so it is
    // freed; release follows only after success.
    TDestController *dest = TRttiUtil::Cast<TDestController>(controller.get()); // raises first
    controller.release();
    SetDestController(std::unique_ptr<TDestController>(dest));
}

void T1ItemDestSetController::SetDestController(std::unique_ptr<TDestController> destController)
{
    FDestController = std::move(destController);
    AddSubController(FDestController.get());
    FDestController->OnChange = [this](QObject *sender) { ViewChanged(sender); };
}

void T1ItemDestSetController::SetModel(TDataConvertModel *model)
{
    // The base takes the model first, since DestSetOptions is read right after to find the
    // destination's part of it.
    TDestSetController::SetModel(model);
    FDestController->SetModel(&DestSetOptions()->DestOptions());
}

void T1ItemDestSetController::SetSourceSetOptions(TSourceSetOptions *options)
{
    TDestSetController::SetSourceSetOptions(options);
    // Null options are passed on as a null source, so the controller does not keep the former one.
    FDestController->SetSourceOptions(options ? &options->SourceOptions() : nullptr);
}

void T1ItemDestSetController::InitUIForSubControllers()
{
    FDestController->Init(UIPackage());
}

void T1ItemDestSetController::SourceSetChanged()
{
    FDestController->SourceChanged();
}

void T1ItemDestSetController::ShowResult()
{
    FDestController->ShowResult();
}

} // namespace tolvane
