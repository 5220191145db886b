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
    // Whether exception reports may go over plain "http://": "AllowPlainHttp" in the section
    // "WebSite" of config.ini, off unless set to 1. Read as BaseUrl is.
    static bool AllowPlainHttp();
    static bool AllowPlainHttpFrom(const QString &configFileName);

private:
    // A value of the section "WebSite" of a config.ini no other user could have changed; empty
    // otherwise.
    static QString ValueFrom(const QString &configFileName, const QString &key);
};

} // namespace tolvane
