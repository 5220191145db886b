#include "ui/workbench/pages/session/data/USessionSaveController.h"

#include "core/model/UConvertTypeOptions.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UPrompter.h"

#include <QDir>
#include <QFileInfo>

namespace tolvane {

void TSessionSaveController::SetCaption(const QString &sessionCaption)
{
    Description = QStringLiteral("Save Session (")
                  + QString(sessionCaption).replace(QStringLiteral("\r\n"), QStringLiteral("  "))
                  + u')';
}

bool TSessionSaveController::Refuse(const QString &message)
{
    Prompter().MessageDlg(message, mtInformation, mbOK);
    if (FocusFileEdit)
        FocusFileEdit();
    return false;
}

bool TSessionSaveController::ValidateFileName()
{
    QString name = FileName.trimmed();
    if (name.isEmpty())
        return Refuse(QStringLiteral("Please choose/enter Sessoin file."));
    // A folder's name (the edit ends it with a separator) would otherwise get the default
    // extension and the session a hidden file inside the folder.
    if (name.endsWith(u'/'))
        return RefuseCreate(QDir::cleanPath(name), QStringLiteral("it is a folder"));
    const QFileInfo info(name);
    if (info.fileName() == name) {
        // Only a bare name gets a folder of ours, and only there are blanks unwelcome.
        name.replace(u' ', u'_');
        const QString folder = GetMyDocumentsFolder() + QStringLiteral("/Tolvane2");
        QDir().mkdir(folder);
        name = folder + u'/' + name;
    }
    if (!QFileInfo(name).fileName().contains(u'.'))
        name += u'.' + DefaultExt;
    if (QFileInfo(name).isDir())
        return RefuseCreate(name, QStringLiteral("it is a folder"));
    FileName = name;
    if (QFileInfo::exists(name))
        return MayReplace(name); // then replaced after its ".bak" copy
    const QString error = CheckFileCreatable(name);
    return error.isEmpty() || RefuseCreate(name, error);
}

bool TSessionSaveController::RefuseCreate(const QString &name, const QString &why)
{
    return Refuse(QStringLiteral("Can not create Session file \"") + name + QStringLiteral("\": ") + why
                  + QStringLiteral(", please select another file."));
}

bool TSessionSaveController::MayReplace(const QString &name)
{
    if (!MayHoldSession(name))
        return Refuse(NotSessionFileText(name));
    // The session's own file is saved without a question; any other is another session's.
    if (IsSameFile(name, OwnFileName))
        return true;
    if (Prompter().MessageDlg(name + QStringLiteral(" already exists.\r\nDo you want to replace it?"),
                              mtConfirmation, mbYes | mbNo)
        == mrYes)
        return true;
    if (FocusFileEdit)
        FocusFileEdit();
    return false;
}

bool TSessionSaveController::btnSaveClick()
{
    if (!ValidateFileName())
        return false;
    Saved = true;
    return true;
}

bool TSessionSaveController::btnBatchClick()
{
    if (!ValidateFileName())
        return false;
    MakeBatch = true;
    Saved = true;
    return true;
}

void TSessionSaveController::btnCancelClick()
{
    Saved = false;
}

} // namespace tolvane
