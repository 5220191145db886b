#include "ui/workbench/pages/session/data/USessionSaveController.h"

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
    FileName = name;
    if (QFileInfo::exists(name))
        return true; // replaced after its ".bak" copy
    const QString error = CheckFileCreatable(name);
    if (!error.isEmpty())
        return Refuse(QStringLiteral("Can not create Session file \"") + name + QStringLiteral("\": ")
                      + error + QStringLiteral(", please select another file."));
    return true;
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
