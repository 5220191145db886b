#include "ui/workbench/pages/session/data/UConvertSessionSaveLoadAgent.h"

#include "core/app/UConvertApp.h"
#include "core/model/UConvertSession.h"
#include "core/model/USourceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "platform/UException.h"
#include "platform/UScopeGuard.h"
#include "ui/workbench/pages/session/data/USessionSaver.h"
#include "ui/workbench/pages/source/data/UXmlWarmUp.h"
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
    // The source's file is read as the XML page reads it: beside the event loop, with a prompt
    // that lets the user cancel a read that lasts (a document of hundreds of megabytes).
    TSourceOptions &source = Session->SourceSetOptions().SourceOptions();
    source.SetSampleReadRunner([](const QString &name, const std::function<void()> &read) {
        RunBesideEventLoop(read, NewLoadPrompt(name).get());
    });
    {
        const TScopeExit inPlace([&] { source.SetSampleReadRunner(nullptr); });
        Session->LoadFromFile(fileName);
    }
    FFormMapper.LoadAllControllers();
}

} // namespace tolvane
