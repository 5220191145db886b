/*
 * Splits a set of destinations between two controllers of the same type: one for the container,
 * shown on the page, and one for a single destination, used to show the result. Both get their
 * models from the set's options, but only the container takes part in UI set-up and change
 * reporting. SetPartTypes has to come first, since the other steps dereference both.
 */
#include "ui/workbench/pages/other/data/UNItemDestSetController.h"

#include "core/model/UDestOptions.h"
#include "core/model/UDestSetContainOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/USourceSetOptions.h"
#include "ui/workbench/pages/dest/data/UDestController.h"
#include "ui/workbench/pages/other/data/UDestSetContainController.h"
#include "ui/workbench/pages/other/data/UNItemDestSetUIPackage.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

namespace tolvane {

TNItemDestSetController::TNItemDestSetController() = default;

TNItemDestSetController::~TNItemDestSetController() = default;

void TNItemDestSetController::SetPartTypes(const TSessionWindowFactory &factory,
                                           const QString &destType, const QString &setType)
{
    TDestSetController::SetPartTypes(factory, destType, setType);
    FContainController =
        CastPart<TDestSetContainController>(factory.NewDestSetContainController(destType));
    AddSubController(FContainController.get());
    FContainController->OnChange = [this](QObject *sender) { ViewChanged(sender); };
    // Not added as a sub-controller and given no UI part here, so it must work from its model
    // alone when asked for a result.
    FDestController = CastPart<TDestController>(factory.NewDestController(destType));
}

void TNItemDestSetController::SetModel(TDataConvertModel *model)
{
    TDestSetController::SetModel(model);
    auto *options = TRttiUtil::CastTo<TNItemDestSetOptions>(model);
    FContainController->SetModel(&options->ContainOptions());
    FDestController->SetModel(&options->DestOptions());
}

void TNItemDestSetController::InitUIForSubControllers()
{
    FContainController->Init(&TRttiUtil::Cast<TNItemDestSetUIPackage>(UIPackage())->ContainPart());
}

// The container gets the source options wrapped by the set, not the set itself.
void TNItemDestSetController::SourceSetChanged()
{
    FContainController->SourceSetChanged(&SourceSetOptions()->SourceOptions());
}

void TNItemDestSetController::ShowResult()
{
    FDestController->ShowResult();
}

} // namespace tolvane
