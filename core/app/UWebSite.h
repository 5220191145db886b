#pragma once
#include <QString>

namespace tolvane {

// The address of the maker's web site that the update check asks and the exception report
// posts to: "BaseUrl" in the section "WebSite" of config.ini, without a trailing "/". It is
// empty unless configured, and then no request is ever made.
class TWebSiteSettings
{
public:
    // The setting of config.ini in the program's data folder, read once.
    static QString BaseUrl();
    // The setting as read from a config.ini of that name; empty when the file is missing or
    // another user could have changed it.
    static QString BaseUrlFrom(const QString &configFileName);
};

} // namespace tolvane
