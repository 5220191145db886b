#pragma once
// The update check without its dialog: the version request, the rules that decide whether an
// update is available and whether the automatic check is due, the settings it keeps in the
// settings store, and the texts the dialog shows.
#include "ui/workbench/report/UWebRoutines.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tolvane {

// What the update dialog shows.
struct TUpdateTexts
{
    QString Caption;
    QString Header;
    QString Notify;
    QString Link; // the link's caption and its target
};

class TUpdateCheck
{
public:
    // The maker's web site without a trailing "/"; empty: no request is made.
    explicit TUpdateCheck(QString baseUrl, QString userName = QString());

    // The settings store's key and values of the update check.
    static const QString RegKey;
    static const QString NotNotifyUpdateValue;
    static const QString CheckUpdateDateValue;

    // The program's version as the dialog names it ("2.0"), and in full ("2.0.0.0").
    static QString CurrentVersion();
    static QString FullVersion();
    // The address of the version request.
    QString VersionCheckUrl() const;
    // The version the web site names; the current version when there is no address or the
    // answer is empty. Raises why the request failed (no server, no answer in time, a status
    // other than 200).
    QString GetLatestVersion() const;
    // True when latest is a number other than 0 (the locale's decimal separator) and differs
    // from current as a text.
    static bool IsUpdateAvailable(const QString &latest, const QString &current);
    // True when more than a day has passed since the midnight of the stored check date; an
    // empty date stores today's and is not due.
    static bool IsCheckDue(const QDateTime &now);

    // The automatic check at start-up: the texts to show, or none when nothing is shown (also
    // when the request fails). Makes no request when automatic checks are off or none is due.
    std::optional<TUpdateTexts> RunAutomatic(const QDateTime &now) const;
    // The check the user asked for: always texts to show; a failed request says so, with why.
    TUpdateTexts RunUserRequested(const QDateTime &now) const;
    // The "Do not remind me again" box changed.
    static void SetNotShow(bool ticked);

    // The menu's caption of the check; it names the missing setting when there is no address.
    static QString MenuText(const QString &baseUrl);

    TWebTimeouts Timeouts;

private:
    TUpdateTexts UpdateTexts(const QString &latest) const;
    TUpdateTexts CurrentTexts() const;
    TUpdateTexts FailedTexts(const QString &reason) const;
    static void StoreCheckDate(const QDateTime &now);

    QString FBaseUrl;
    QString FUserName;
};

} // namespace tolvane
