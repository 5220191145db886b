/*
 * Moves the folder settings between the view and the folder choice options, in either direction.
 * SetModel and CreateView must both have run before a load or a save, which use the pointers these
 * two store. Saving writes the settings alone; loading also shows the file count and the first
 * file that the options report.
 */
#include "ui/workbench/pages/source/data/UFolderChoiceController.h"

#include "core/base/URttiUtil.h"
#include "core/model/UFolderChoiceOptions.h"
#include "platform/UException.h"
#include "platform/UFileNames.h"
#include "platform/UScopeGuard.h"
#include "ui/workbench/pages/source/data/UFolderChoiceUIPackage.h"
#include "ui/workbench/pages/source/data/UFolderChoiceView.h"
#include "ui/workbench/pages/source/data/USourceController.h"

namespace tolvane {

void TFolderChoiceController::SetModel(TDataConvertModel *model)
{
    // The cast comes before the base call, so a model of the wrong type throws while the
    // controller still holds its former one.
    auto *options = dynamic_cast<TFolderChoiceOptions *>(model);
    if (!options)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    TDataConvertController::SetModel(model);
    FFolderOptions = options;
}

void TFolderChoiceController::CreateView()
{
    auto *package = TRttiUtil::Cast<TFolderChoiceUIPackage>(UIPackage());
    std::unique_ptr<TFolderChoiceView> view = package->NewView();
    // The plain pointer is taken before the move, which leaves the local unique_ptr empty.
    FFolderView = view.get();
    SetView(std::move(view));
}

void TFolderChoiceController::SaveSessionOptions()
{
    FFolderOptions->SetDataFolder(AbsolutePath(FFolderView->GetDataFolder()));
    FFolderOptions->SetFilter(FFolderView->GetFilter());
    FFolderOptions->SetRecursive(FFolderView->GetRecursive());
    FFolderOptions->SetFileNameAsColumn(FFolderView->GetFileNameAsColumn());
    FFolderOptions->SetWithoutExt(FFolderView->GetWithoutExt());
    FFolderOptions->SetMoveFiles(FFolderView->GetMoveFiles());
    FFolderOptions->SetMoveToFolder(FFolderView->GetMoveToFolder());
}

void TFolderChoiceController::LoadSessionOptions()
{
    // Filling in the folder, filter or recursive flag must not count as a change by the user,
    // which would reset the scan and show the preview hint. The guard turns the events on again
    // however the method is left.
    FFolderView->DisableEvents();
    const TScopeExit enable([this] { FFolderView->EnableEvents(); });
    FFolderView->SetDataFolder(FFolderOptions->DataFolder());
    FFolderView->SetFilter(FFolderOptions->Filter());
    FFolderView->SetRecursive(FFolderOptions->Recursive());
    FFolderView->SetFileNameAsColumn(FFolderOptions->FileNameAsColumn());
    FFolderView->SetWithoutExt(FFolderOptions->WithoutExt());
    FFolderView->SetMoveFiles(FFolderOptions->MoveFiles());
    FFolderView->SetMoveToFolder(FFolderOptions->MoveToFolder());
    // These two come from the options, not from a scan by the view.
    FFolderView->SetFileCount(QStringLiteral("Files : ")
                              + QString::number(FFolderOptions->GetItemCount()));
    FFolderView->SetFirstFile(FFolderOptions->GetFirstItem());
}

} // namespace tolvane
