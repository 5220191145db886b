#include "ui/workbench/pages/dest/data/U1ItemDestSetController.h"

#include "core/model/UDestOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/USourceSetOptions.h"
#include "ui/workbench/pages/dest/data/UDestController.h"

namespace tolvane {

T1ItemDestSetController::T1ItemDestSetController(const QString &destType,
                                                 std::unique_ptr<TDestController> destController)
    : TDestSetController(destType), FDestController(std::move(destController))
{
    AddSubController(FDestController.get());
    FDestController->OnChange = [this](QObject *sender) { ViewChanged(sender); };
}

T1ItemDestSetController::~T1ItemDestSetController() = default;

void T1ItemDestSetController::SetModel(TDataConvertModel *model)
{
    TDestSetController::SetModel(model);
    FDestController->SetModel(&DestSetOptions()->DestOptions());
}

void T1ItemDestSetController::SetSourceSetOptions(TSourceSetOptions *options)
{
    TDestSetController::SetSourceSetOptions(options);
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
