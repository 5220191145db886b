#include "ui/workbench/pages/session/data/UConvertSessionSaveLoadAgent.h"

#include "core/app/UConvertApp.h"
#include "core/model/UConvertSession.h"
#include "platform/UException.h"
#include "ui/workbench/pages/session/data/USessionSaver.h"
#include "ui/workbench/pages/wizard/data/UConvertSessionFormMapper.h"

namespace tolvane {

TSessionManager &TConvertSessionSaveLoadAgent::SessionManager() const
{
    return Manager ? *Manager : TConvertApp::GetConvertApp().SessionManager();
}

bool TConvertSessionSaveLoadAgent::QuerySaveOnClose()
{
    bool canClose = true;
    try {
        FFormMapper.SaveAllControllers();
        if (!ConfirmSaveChanged(*Session))
            return true;
        canClose = FFormMapper.ValidateAllControllers();
        if (canClose)
            tolvane::SaveSession(SessionManager(), *Session); // cancelled or not, the page closes
    } catch (const std::exception &) {
        // Closing must not fail for a session that cannot be saved; the answer stands as it is.
    }
    return canClose;
}

bool TConvertSessionSaveLoadAgent::SaveSession()
{
    if (!FFormMapper.ValidateAllControllers())
        return false;
    FFormMapper.SaveAllControllers();
    return tolvane::SaveSession(SessionManager(), *Session);
}

void TConvertSessionSaveLoadAgent::LoadSession(const QString &fileName)
{
    Session->LoadFromFile(fileName);
    FFormMapper.LoadAllControllers();
}

} // namespace tolvane
