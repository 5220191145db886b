/*
 * Carries the XML source part's choices between its view and the session's options, in both
 * directions. SetModel and CreateView must both have run before options are loaded or saved, as
 * those methods use the two pointers unchecked.
 */
#include "ui/workbench/pages/source/data/UXmlSourceController.h"

#include "core/base/URttiUtil.h"
#include "core/model/UXmlSourceOptions.h"
#include "platform/UException.h"
#include "platform/UFileNames.h"
#include "platform/UScopeGuard.h"
#include "ui/workbench/pages/source/data/UXmlSourceUIPackage.h"
#include "ui/workbench/pages/source/data/UXmlSourceView.h"

namespace tolvane {

void TXmlSourceController::SetModel(TDataConvertModel *model)
{
    // Checked before the base takes the model, so a wrong one leaves the controller as it was.
    auto *options = dynamic_cast<TXmlSourceOptions *>(model);
    if (!options)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    TSourceController::SetModel(model);
    FSourceOptions = options;
}

void TXmlSourceController::CreateView()
{
    auto *package = TRttiUtil::Cast<TXmlSourceUIPackage>(UIPackage());
    std::unique_ptr<TXmlSourceView> view = package->NewView();
    // Taken before the move below, which empties the local pointer.
    FXmlView = view.get();
    SetView(std::move(view));
}

void TXmlSourceController::SaveSessionOptions()
{
    FSourceOptions->SetSourceFile(AbsolutePath(FXmlView->GetDataFile()));
    FSourceOptions->SetDataItem(FXmlView->DataItem());
    FSourceOptions->SetSublevel(FXmlView->GetSublevel());
    FSourceOptions->SetRecordOn(FXmlView->GetRecordOn());
}

void TXmlSourceController::LoadSessionOptions()
{
    // With events off the view loads the file directly, without reporting a change.
    FXmlView->DisableEvents();
    const TScopeExit enable([this] { FXmlView->EnableEvents(); });
    // The file comes first, as the other choices are looked up in its content. The sublevel
    // precedes the record-on name because setting it refills the list that name is selected from.
    SetDataFile(FSourceOptions->GetSourceFile());
    FXmlView->SetDataItem(FSourceOptions->DataItem());
    FXmlView->SetSublevel(FSourceOptions->Sublevel());
    FXmlView->SetRecordOn(FSourceOptions->RecordOn());
}

void TXmlSourceController::SetDataFile(const QString &fileName)
{
    FXmlView->SetDataFile(fileName);
}

QString TXmlSourceController::DataFile() const
{
    return FXmlView ? FXmlView->LoadedFile() : QString();
}

} // namespace tolvane
