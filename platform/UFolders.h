#pragma once
#include "platform/UException.h"

#include <QString>

namespace tolvane {

// The user's data folder: $XDG_DATA_HOME, default ~/.local/share. Not created here.
QString UserDataHome();

// The user's configuration folder: $XDG_CONFIG_HOME, default ~/.config. Not created here.
QString UserConfigHome();

// The program's own data folder, UserDataHome() + "/Tolvane2", created when missing with mode
// 0700: every file of the program lives below it (config.ini, exception.log), and some are
// private.
QString AppDataFolder();

// The user's documents folder: XDG_DOCUMENTS_DIR of the user-dirs file, else $HOME; created
// when missing.
QString DocumentsFolder();

// Creates the folder with its parents when missing, each new one with what the umask leaves of
// mode (a folder that exists keeps its mode); raises "Cannot create " and the folder in double
// quotes when that fails.
void ForceFolder(const QString &folder, int mode = 0777);

} // namespace tolvane
