/*
 * Connects a session to the "Save Session" dialog and carries the user's answer out. SaveSession
 * runs the dialog through a short-lived TSessionSaver, then looks for the file on disk, and only
 * after both succeed passes its name to the batch-file creator. ConfirmSaveChanged takes the
 * shorter path, which asks and writes nothing.
 */
#include "ui/workbench/pages/session/data/USessionSaver.h"

#include "core/app/UBatchFileCreator.h"
#include "core/app/USessionManager.h"
#include "core/base/URttiUtil.h"
#include "core/model/UTaskSession.h"
#include "platform/UPrompter.h"
#include "ui/workbench/pages/session/data/USessionSaveController.h"

#include <QFileInfo>

#include <memory>

namespace tolvane {

bool TSessionSaver::ShouldSave() const
{
    return !FSession.IsBlank() && FSession.IsChanged();
}

bool TSessionSaver::AskSave() const
{
    return ShouldSave()
           && Prompter().MessageDlg(QStringLiteral("Save changed session now?\r\n")
                                        + FSession.GetCaption(),
                                    mtConfirmation, mbYes | mbNo)
                  == mrYes;
}

bool TSessionSaver::SaveWithDialog()
{
    // Created without a parent, so this pointer alone deletes the dialog; the two references below
    // must not be used after it goes.
    const std::unique_ptr<QObject> owner(
        TRttiUtil::CreateComponent(ISessionSaveDialog::ClassName, nullptr));
    ISessionSaveDialog &dialog = *TRttiUtil::CastTo<ISessionSaveDialog>(owner.get());
    TSessionSaveController &controller = dialog.Controller();
    controller.FileName = FSession.FileName();
    controller.OwnFileName = FSession.FileName();
    controller.Filter = FSession.Filter();
    controller.DefaultExt = FSession.DefaultExt();
    controller.SetCaption(FSession.GetCaption());
    const bool confirmed = dialog.Execute();
    if (confirmed)
        FSession.SaveToFile(controller.FileName);
    // Copied after a cancel too, which does no harm: SaveSession looks at the flag only once the
    // save has succeeded.
    FMakeBatch = controller.MakeBatch;
    return confirmed;
}

bool ConfirmSaveChanged(TTaskSession &session)
{
    return TSessionSaver(session).AskSave();
}

bool SaveSession(TSessionManager &manager, TTaskSession &session)
{
    TSessionSaver saver(session);
    // The order matters: the file name is read after the dialog, when a save may have changed it.
    const bool saved = saver.SaveWithDialog() && !session.FileName().isEmpty()
                       && QFileInfo::exists(session.FileName());
    if (saved && saver.MakeBatch() && manager.BatchFileCreator())
        manager.BatchFileCreator()->ExecuteForSession(session.FileName());
    return saved;
}

} // namespace tolvane
