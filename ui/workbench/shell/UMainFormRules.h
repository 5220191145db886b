#pragma once
// The main window's commands as data: caption, hint, and whether each is enabled before a logon
// and while logged on; plus the window captions. The window makes one action per row and sets
// them all from here, so the logon state decides every command in one place.
#include <QString>

#include <span>

namespace tolvane {

struct TMainAction
{
    const char *Name;
    const char *Caption;
    const char *Hint;
    bool AtStart;
    bool WhileConnected;
    // Whether what the command needs is there (the window it opens is known); none: always.
    bool (*Available)();
};

class TMainFormRules
{
public:
    static std::span<const TMainAction> Actions();
    // The enabled state of the command (by its name) in the logon state; false for an unknown
    // name, and while what it needs is missing.
    static bool Enabled(const QString &name, bool connected);

    static QString LoggedOnCaption();  // "Tolvane2"
    static QString LoggedOffCaption(); // "Tolvane2 -- Not Logged On"
};

} // namespace tolvane
