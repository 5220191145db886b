#include "ui/workbench/pages/other/data/UNItemDestSetController.h"

#include "core/model/UDestOptions.h"
#include "core/model/UDestSetContainOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/USourceSetOptions.h"
#include "ui/workbench/pages/dest/data/UDestController.h"
#include "ui/workbench/pages/other/data/UDestSetContainController.h"
#include "ui/workbench/pages/other/data/UNItemDestSetUIPackage.h"
#include "ui/workbench/pages/other/data/UTypePartFactory.h"

namespace tolvane {

namespace {

template <class T> std::unique_ptr<T> CastOwned(std::unique_ptr<TDataConvertController> part)
{
    T *typed = TRttiUtil::Cast<T>(part.get());
    part.release();
    return std::unique_ptr<T>(typed);
}

} // namespace

TNItemDestSetController::TNItemDestSetController() = default;

TNItemDestSetController::~TNItemDestSetController() = default;

void TNItemDestSetController::SetPartTypes(const TSessionWindowFactory &factory,
                                           const QString &destType, const QString &setType)
{
    TDestSetController::SetPartTypes(factory, destType, setType);
    FContainController = CastOwned<TDestSetContainController>(
        NewTypePart<TDataConvertController>(factory, TTypeSide::Dest, destType,
                                            QStringLiteral("DestSetContainController")));
    AddSubController(FContainController.get());
    FContainController->OnChange = [this](QObject *sender) { ViewChanged(sender); };
    FDestController = CastOwned<TDestController>(factory.NewDestController(destType));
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

void TNItemDestSetController::SourceSetChanged()
{
    FContainController->SourceSetChanged(&SourceSetOptions()->SourceOptions());
}

void TNItemDestSetController::ShowResult()
{
    FDestController->ShowResult();
}

} // namespace tolvane
