#include "ui/workbench/logon/UConfigCliController.h"

#include "data/access/providers/UODBCCall.h"
#include "platform/UPrompter.h"
#include "platform/USettingsStore.h"

namespace tolvane {

namespace {

const QString DB2ListKey = QStringLiteral("Software\\Brenvoll\\DB2List");
const QString FolderValue = QStringLiteral("CLIDriverFolder");

} // namespace

QString GetCLIDriverFolder()
{
    return RegReadString(DB2ListKey, FolderValue);
}

void SetCLIDriverFolder(const QString &folder)
{
    RegWriteString(DB2ListKey, FolderValue, folder);
}

void TConfigCliController::Load()
{
    Folder = GetCLIDriverFolder();
}

bool TConfigCliController::Save()
{
    if (Folder.trimmed().isEmpty()) {
        Prompter().MessageDlg(QStringLiteral("Please enter DB2 CLI driver folder."), mtWarning, mbOK);
        if (OnFocusControl)
            OnFocusControl(QStringLiteral("edtFolder"));
        return false;
    }
    // The driver's library is loaded from the folder's "lib" (the program reads the stored
    // folder when it starts); this run's next load of the driver takes it at once.
    SetDB2CliDriverFolder(Folder);
    SetCLIDriverFolder(Folder);
    OK = true;
    return true;
}

} // namespace tolvane
