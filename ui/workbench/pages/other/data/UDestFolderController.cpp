/*
 * Moves a destination folder and its file encoding between the options and the page. SetModel and
 * CreateView set the two pointers that saving and loading dereference, so both must run first.
 */
#include "ui/workbench/pages/other/data/UDestFolderController.h"

#include "core/base/URttiUtil.h"
#include "core/model/UDestFileOptions.h"
#include "ui/workbench/pages/other/data/UDestFolderUIPackage.h"
#include "ui/workbench/pages/other/data/UDestFolderView.h"

namespace tolvane {

void TDestFolderController::SetModel(TDataConvertModel *model)
{
    TDestController::SetModel(model);
    FFolderOptions = TRttiUtil::CastTo<TDestFolderOptions>(model);
}

void TDestFolderController::CreateView()
{
    std::unique_ptr<TDestFolderView> view =
        TRttiUtil::Cast<TDestFolderUIPackage>(UIPackage())->NewView();
    // Taken before the move, which leaves the local pointer null; it stays valid while the base
    // keeps this view.
    FFolderView = view.get();
    SetView(std::move(view));
}

void TDestFolderController::SaveSessionOptions()
{
    FFolderOptions->DestFolder = FFolderView->Folder();
    FFolderOptions->Encoding = FFolderView->EncodingText();
}

void TDestFolderController::LoadSessionOptions()
{
    // Events stay off until both controls are filled, so loading is not reported as a user's edit
    // of a half-filled page.
    FFolderView->DisableEvents();
    FFolderView->SetFolder(FFolderOptions->DestFolder);
    FFolderView->SetEncodingText(FFolderOptions->Encoding);
    FFolderView->EnableEvents();
}

} // namespace tolvane
