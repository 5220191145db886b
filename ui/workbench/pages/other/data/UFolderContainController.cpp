/*
 * Runs a folder part and an export format part side by side for a destination made of many files.
 * SetPartTypes creates both, and the model, UI and source steps then hand each part its own piece.
 * Unlike a single file destination, it wires no changes between the two parts and gives the export
 * part no file name.
 */
#include "ui/workbench/pages/other/data/UFolderContainController.h"

#include "core/model/UFolderContainOptions.h"
#include "core/model/UDestFileOptions.h"
#include "core/model/UFileExportOptions.h"
#include "ui/workbench/pages/other/data/UDestFolderController.h"
#include "ui/workbench/pages/other/data/UDestFolderUIPackage.h"
#include "ui/workbench/pages/other/data/UFileExportController.h"
#include "ui/workbench/pages/other/data/UFolderContainUIPackage.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

namespace tolvane {

TFolderContainController::TFolderContainController() = default;

TFolderContainController::~TFolderContainController() = default;

void TFolderContainController::SetPartTypes(const TSessionWindowFactory &factory,
                                            const QString &destType, const QString &)
{
    FFolderController = std::make_unique<TDestFolderController>();
    AddSubController(FFolderController.get());
    FExportController = CastPart<TFileExportController>(factory.NewFileExportController(destType));
    AddSubController(FExportController.get());
}

// Both parts get addresses of objects reached through the options, so those options must outlive
// their use by the controllers.
void TFolderContainController::SetModel(TDataConvertModel *model)
{
    TDestSetContainController::SetModel(model);
    auto *options = TRttiUtil::CastTo<TFolderContainOptions>(model);
    FFolderController->SetModel(&options->FolderOptions());
    FExportController->SetModel(&options->ExportOptions());
}

void TFolderContainController::InitUIForSubControllers()
{
    auto *package = TRttiUtil::Cast<TFolderContainUIPackage>(UIPackage());
    FFolderController->Init(&package->FolderPart());
    FExportController->Init(&package->ExportPart());
}

// The export part alone needs the source; the folder does not depend on it.
void TFolderContainController::SourceSetChanged(TSourceOptions *options)
{
    FExportController->SetSourceOptions(options);
}

} // namespace tolvane
