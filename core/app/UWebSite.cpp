#include "core/app/UWebSite.h"

#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"

#include <QFileInfo>

namespace tolvane {

namespace {

QString ConfigFileName()
{
    return AppDataFolder() + QStringLiteral("/config.ini");
}

} // namespace

QString TWebSiteSettings::BaseUrl()
{
    static const QString value = [] {
        try {
            return BaseUrlFrom(ConfigFileName());
        } catch (const Exception &) {
            return QString(); // no data folder: no address, so no request
        }
    }();
    return value;
}

QString TWebSiteSettings::BaseUrlFrom(const QString &configFileName)
{
    QString url = ValueFrom(configFileName, QStringLiteral("BaseUrl")).trimmed();
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

bool TWebSiteSettings::AllowPlainHttp()
{
    static const bool value = [] {
        try {
            return AllowPlainHttpFrom(ConfigFileName());
        } catch (const Exception &) {
            return false;
        }
    }();
    return value;
}

bool TWebSiteSettings::AllowPlainHttpFrom(const QString &configFileName)
{
    return ValueFrom(configFileName, QStringLiteral("AllowPlainHttp")).trimmed() == u'1';
}

QString TWebSiteSettings::ValueFrom(const QString &configFileName, const QString &key)
{
    // A config.ini that another user could change is ignored, as every other setting of it: its
    // address would receive this user's error reports.
    if (!QFileInfo::exists(configFileName) || !IsTrustedFile(configFileName))
        return QString();
    return TIniFile(configFileName).ReadString(QStringLiteral("WebSite"), key, QString());
}

} // namespace tolvane
