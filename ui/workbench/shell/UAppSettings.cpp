#include "ui/workbench/shell/UAppSettings.h"

#include "platform/UFormatSettings.h"
#include "platform/USettingsStore.h"

namespace tolvane {

const QString &TAppSettings::Key()
{
    static const QString key = QStringLiteral("Software\\Brenvoll\\Tolvane2");
    return key;
}

const QString &TAppSettings::NotShowLaunch()
{
    static const QString name = QStringLiteral("NotShowLaunch");
    return name;
}

std::optional<bool> &TAppSettings::Value()
{
    static std::optional<bool> value;
    return value;
}

bool TAppSettings::ShowLaunch()
{
    if (!Value())
        LoadSettings();
    return *Value();
}

void TAppSettings::SetShowLaunch(bool value)
{
    Value() = value;
}

void TAppSettings::LoadSettings()
{
    bool notShow = false; // an empty or unreadable value leaves it: "show"
    TryStrToBool(RegReadString(Key(), NotShowLaunch()), notShow);
    Value() = !notShow;
}

void TAppSettings::SaveSettings()
{
    // The numeric boolean text, as the rest of the store's flags are written.
    RegWriteString(Key(), NotShowLaunch(), ShowLaunch() ? QStringLiteral("0") : QStringLiteral("-1"));
}

} // namespace tolvane
