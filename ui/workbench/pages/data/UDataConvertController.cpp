#include "ui/workbench/pages/data/UDataConvertController.h"

#include "core/base/ULog.h"
#include "core/base/URttiUtil.h"
#include "core/model/UDataConvertModel.h"
#include "platform/UException.h"

#include <typeinfo>

namespace tolvane {

namespace {

// Runs one level of a load or save; a failure is logged with the controller's class and
// raised again as the given text, so a failure deep in the tree logs a line per level. The
// operation text goes between the class name and the message. A load the user cancelled is no
// failure: its EAbort goes on as it is, so that nothing says the session could not be loaded.
template <class TStep>
void LoggedStep(const TDataConvertController &controller, const char *operation,
                const char *failure, TStep step)
{
    try {
        step();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        TLog::GetGlobalLogger().Error(QStringLiteral("Class: ")
                                      + TRttiUtil::ClassName(typeid(controller))
                                      + QLatin1String(operation) + error.Message());
        throw Exception(QLatin1String(failure));
    }
}

} // namespace

TDataConvertController::~TDataConvertController() = default;

void TDataConvertController::Init(TPartUIPackage *package)
{
    FUIPackage = package;
    CreateView();
    if (FView)
        FView->OnChange = [this](QObject *sender) { ViewChanged(sender); };
    InitUIForSubControllers();
}

void TDataConvertController::ViewChanged(QObject *sender)
{
    SaveSessionOptions();
    NotifyChange(sender);
}

void TDataConvertController::NotifyChange(QObject *sender)
{
    if (!OnChange)
        return;
    if (FModel)
        FModel->Refresh();
    OnChange(sender);
}

void TDataConvertController::LoadAllSessionOptions()
{
    LoggedStep(*this, ".LoadSessionOptions, ", "Can not load session", [this] {
        LoadSessionOptions();
        for (TDataConvertController *sub : FSubControllers)
            sub->LoadAllSessionOptions();
    });
}

void TDataConvertController::SaveAllSessionOptions()
{
    LoggedStep(*this, ".SaveSessionOptions, ", "Can not save session", [this] {
        for (TDataConvertController *sub : FSubControllers)
            sub->SaveAllSessionOptions();
        SaveSessionOptions();
    });
}

bool TDataConvertController::ValidateAll()
{
    if (FView && !FView->Validate())
        return false;
    if (!Validate())
        return false;
    for (TDataConvertController *sub : FSubControllers)
        if (!sub->ValidateAll())
            return false;
    return true;
}

void TDataConvertController::SaveAllAndNotify()
{
    SaveAllSessionOptions();
    NotifyChange(nullptr);
}

void TDataConvertController::SaveSessionOptions()
{
}

void TDataConvertController::LoadSessionOptions()
{
}

void TDataConvertController::CreateView()
{
}

void TDataConvertController::InitUIForSubControllers()
{
    if (!FSubControllers.isEmpty())
        throw Exception(QStringLiteral("Should inherited InitUIForSubControllers for ")
                        + TRttiUtil::ClassName(typeid(*this)));
}

bool TDataConvertController::Validate()
{
    return true;
}

void TDataConvertController::SetModel(TDataConvertModel *model)
{
    FModel = model;
}

void TDataConvertController::SetView(std::unique_ptr<TDataConvertView> view)
{
    FView = std::move(view);
}

void TDataConvertController::AddSubController(TDataConvertController *controller)
{
    FSubControllers.append(controller);
}

} // namespace tolvane
