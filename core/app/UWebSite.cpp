#include "core/app/UWebSite.h"

#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"

#include <QFileInfo>

namespace tolvane {

QString TWebSiteSettings::BaseUrl()
{
    static const QString value = [] {
        try {
            return BaseUrlFrom(AppDataFolder() + QStringLiteral("/config.ini"));
        } catch (const Exception &) {
            return QString(); // no data folder: no address, so no request
        }
    }();
    return value;
}

QString TWebSiteSettings::BaseUrlFrom(const QString &configFileName)
{
    // A config.ini that another user could change is ignored, as every other setting of it: its
    // address would receive this user's error reports.
    if (!QFileInfo::exists(configFileName) || !IsTrustedFile(configFileName))
        return QString();
    QString url = TIniFile(configFileName)
                      .ReadString(QStringLiteral("WebSite"), QStringLiteral("BaseUrl"), QString())
                      .trimmed();
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

} // namespace tolvane
