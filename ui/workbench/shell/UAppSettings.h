#pragma once
// The workbench's own settings in the settings store. One so far: whether the start-task dialog
// shows after the first logon of a run, kept as its negation "NotShowLaunch" so that a store
// without the value means "show".
#include <QString>

#include <optional>

namespace tolvane {

class TAppSettings
{
public:
    static const QString &Key();          // "Software\Brenvoll\Tolvane2"
    static const QString &NotShowLaunch(); // the value's name

    // Read from the store on first use.
    static bool ShowLaunch();
    static void SetShowLaunch(bool value);
    // Reads "NotShowLaunch" (created empty when missing): show unless it holds a true boolean.
    static void LoadSettings();
    // Writes "-1" for do-not-show, "0" for show.
    static void SaveSettings();

private:
    static std::optional<bool> &Value();
};

} // namespace tolvane
