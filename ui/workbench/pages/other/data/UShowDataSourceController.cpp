/*
 * Runs a source page around an inner source controller made for the page's type, and refills a
 * data grid when that controller reports a change. SetPartTypes must come first, since the later
 * calls use the inner controller unchecked. Model, UI part and data file are handed on to it, and
 * its changes come back through SourceDataChanged.
 */
#include "ui/workbench/pages/other/data/UShowDataSourceController.h"

#include "core/base/URttiUtil.h"
#include "core/model/USourceOptions.h"
#include "ui/workbench/pages/other/data/UShowDataSourceUIPackage.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

namespace tolvane {

TShowDataSourceController::TShowDataSourceController() = default;

TShowDataSourceController::~TShowDataSourceController() = default;

void TShowDataSourceController::SetPartTypes(const TSessionWindowFactory &factory,
                                             const QString &sourceType, const QString &)
{
    std::unique_ptr<TDataConvertController> controller = factory.NewSourceController(sourceType);
    // Ownership moves only after the cast: should the cast throw, the first pointer still frees
    // the controller.
    FSourceController.reset(TRttiUtil::Cast<TSourceController>(controller.get()));
    controller.release();
    AddSubController(FSourceController.get());
    FSourceController->OnChange = [this](QObject *sender) { SourceDataChanged(sender); };
}

void TShowDataSourceController::SetModel(TDataConvertModel *model)
{
    TSourceController::SetModel(model);
    FSourceController->SetModel(model);
    FGridMapper.SetSourceOptions(TRttiUtil::CastTo<TSourceOptions>(model));
}

void TShowDataSourceController::InitUIForSubControllers()
{
    auto *package = TRttiUtil::Cast<TShowDataSourceUIPackage>(UIPackage());
    FSourceController->Init(&package->SourcePart());
    // Without a grid the mapper's pointer stays null, and SourceDataChanged then skips the fill.
    if (package->DataGrid())
        FGridMapper.SetGrid(package->DataGrid());
}

void TShowDataSourceController::SetDataFile(const QString &fileName)
{
    FSourceController->SetDataFile(fileName);
}

void TShowDataSourceController::SourceDataChanged(QObject *sender)
{
    if (FGridMapper.Grid())
        FGridMapper.Fill();
    ViewChanged(sender);
}

} // namespace tolvane
