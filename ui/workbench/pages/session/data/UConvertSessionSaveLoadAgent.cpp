#include "ui/workbench/pages/session/data/UConvertSessionSaveLoadAgent.h"

#include "core/app/UConvertApp.h"
#include "core/model/UConvertSession.h"
#include "core/model/UConvertTypeOptions.h"
#include "core/model/USourceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "platform/UException.h"
#include "platform/UPrompter.h"
#include "platform/UScopeGuard.h"
#include "ui/workbench/pages/session/data/USessionSaver.h"
#include "ui/workbench/pages/source/data/UXmlWarmUp.h"
#include "ui/workbench/pages/wizard/data/UConvertSessionFormMapper.h"

namespace tolvane {

namespace {

QString KindText(const TConvertTypeOptions &options)
{
    const QString type = options.SourceType() + QStringLiteral("To") + options.DestType();
    if (options.Is1To1())
        return QStringLiteral("a 1 To 1 session (%1)").arg(type);
    if (options.IsNTo1())
        return QStringLiteral("an N To 1 session (%1)").arg(type);
    return QStringLiteral("a session of %1").arg(type);
}

// A session of another kind would fill only the pages the two kinds share, and be saved back
// as this kind without the settings of the others (a folder session its folder). A file that
// names no kind opens in either wizard.
void RefuseOtherKind(const QString &fileName, const TConvertTypeOptions &own)
{
    const auto stored = TConvertTypeOptions::CreateFromSessionFile(fileName);
    if (stored && (stored->SourceType() != own.SourceType() || stored->DestType() != own.DestType()))
        throw Exception(QStringLiteral("Session file \"%1\" holds %2, not %3.")
                            .arg(fileName, KindText(*stored), KindText(own)));
}

} // namespace

TSessionManager &TConvertSessionSaveLoadAgent::SessionManager() const
{
    return Manager ? *Manager : TConvertApp::GetConvertApp().SessionManager();
}

bool TConvertSessionSaveLoadAgent::QuerySaveOnClose()
{
    try {
        FFormMapper.SaveAllControllers();
    } catch (const std::exception &error) {
        // Nothing the user can change makes these views save: the page closes, but not
        // without a word.
        ShowSaveError(error);
        return true;
    }
    return !ConfirmSaveChanged(*Session) || SaveBeforeClose();
}

bool TConvertSessionSaveLoadAgent::SaveBeforeClose()
{
    try {
        // The pages' checks may read a file again (and be cancelled there): a failure keeps the
        // page as a refused check does.
        if (!FFormMapper.ValidateAllControllers())
            return false;
        // A cancelled save dialog keeps the page, and with it the wizard, as it is.
        return tolvane::SaveSession(SessionManager(), *Session);
    } catch (const std::exception &error) {
        // The session the user chose to keep is not lost: the page stays for another try.
        ShowSaveError(error);
        return false;
    }
}

void TConvertSessionSaveLoadAgent::ShowSaveError(const std::exception &error)
{
    if (!dynamic_cast<const EAbort *>(&error))
        Prompter().MessageDlg(ErrorMessage(error), mtError, mbOK);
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
    RefuseOtherKind(fileName, Session->ConvertTypeOptions());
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
