#pragma once
#include "platform/UException.h"

#include <QString>

namespace tolvane {

// The program's name. Its data folder below the user's data folder is named after it, and it is
// the application name the program gives itself.
inline constexpr char ProgramName[] = "Tolvane2";

// The path of the running program's executable file; empty when the system does not say.
QString ExecutablePath();

// The user's data folder: $XDG_DATA_HOME, default ~/.local/share. Not created here.
QString UserDataHome();

// The user's configuration folder: $XDG_CONFIG_HOME, default ~/.config. Not created here.
QString UserConfigHome();

// The program's own data folder, UserDataHome() + "/" + ProgramName, created when missing with
// mode 0700: every file of the program lives below it (config.ini, exception.log), and some are
// private.
QString AppDataFolder();

// The file of the user's settings store: UserConfigHome() + "/Brenvoll/registry.ini", below the
// vendor's folder as the settings are below the vendor's key. Not created here.
QString SettingsFileName();

// The user's documents folder: XDG_DOCUMENTS_DIR of the user-dirs file, else $HOME; created
// when missing.
QString DocumentsFolder();

// Creates the folder with its parents when missing, each new one with what the umask leaves of
// mode (a folder that exists keeps its mode); raises "Cannot create " and the folder in double
// quotes when that fails.
void ForceFolders(const QString &folder, int mode = 0777);

// The same folders under the names the engine's callers use: the user's data folder, the
// documents folder, and GetAppDataFolder() + "/" + name + "/" (created when missing, raising as
// ForceFolders does).
QString GetAppDataFolder();
QString GetMyDocumentsFolder();
QString GetAppDataSubFolder(const QString &name);
// "exception.log" in the program's one data folder (AppDataFolder), which is created when
// missing.
QString GetExceptionLogFileName();

} // namespace tolvane
