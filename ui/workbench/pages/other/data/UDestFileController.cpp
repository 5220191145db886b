/*
 * Moves the file name and encoding between the options and the file view. SetModel has to run
 * before CreateView, which reads the options, and CreateView before loading or saving, which go
 * through the view.
 */
#include "ui/workbench/pages/other/data/UDestFileController.h"

#include "core/base/URttiUtil.h"
#include "core/model/UDestFileOptions.h"
#include "ui/workbench/pages/other/data/UDestFileUIPackage.h"
#include "ui/workbench/pages/other/data/UDestFileView.h"

namespace tolvane {

void TDestFileController::SetModel(TDataConvertModel *model)
{
    TDataConvertController::SetModel(model);
    FFileOptions = TRttiUtil::CastTo<TDestFileOptions>(model);
}

void TDestFileController::CreateView()
{
    std::unique_ptr<TDestFileView> view =
        TRttiUtil::Cast<TDestFileUIPackage>(UIPackage())->NewView();
    // The plain pointer is taken first because the move below leaves view empty.
    FFileView = view.get();
    SetView(std::move(view));
    if (FFileOptions->DestFile.isEmpty())
        FFileOptions->DestFile = FFileView->FileName();
}

void TDestFileController::SaveSessionOptions()
{
    FFileOptions->DestFile = FFileView->FileName();
    FFileOptions->Encoding = FFileView->EncodingText();
}

void TDestFileController::LoadSessionOptions()
{
    // Events are off until both widgets are filled, so that loading does not pass for a change
    // made by the user.
    FFileView->DisableEvents();
    FFileView->SetFileName(FFileOptions->DestFile);
    FFileView->SetEncodingText(FFileOptions->Encoding);
    FFileView->EnableEvents();
}

void TDestFileController::SetFileBaseName(const QString &name)
{
    FFileView->SetFileBaseName(name);
}

void TDestFileController::SetFileType(const QString &fileType)
{
    FFileView->SetFileType(fileType);
}

} // namespace tolvane
