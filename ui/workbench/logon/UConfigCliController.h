#pragma once
#include <QString>

#include <functional>

namespace tolvane {

// The folder of the DB2 CLI driver as the user saved it (value "CLIDriverFolder" of the DB2
// logons' key in the settings store; reading creates it empty when missing).
QString GetCLIDriverFolder();
void SetCLIDriverFolder(const QString &folder);

// The rules of the dialog that names the DB2 CLI driver's folder: the folder is required; a
// saved one is stored for later runs and used by this run's next load of the driver.
class TConfigCliController
{
public:
    QString Folder;
    // Whether the dialog ended with the folder saved.
    bool OK = false;

    // The stored folder, for the dialog to show.
    void Load();
    // False, after telling the user and focusing the folder edit, for an empty folder.
    bool Save();
    void Cancel() { OK = false; }

    // A check failed: the control of that name takes the focus.
    std::function<void(const QString &control)> OnFocusControl;
};

} // namespace tolvane
