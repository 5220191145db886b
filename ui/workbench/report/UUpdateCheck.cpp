/*
 * Asks the web site for the latest version, compares it with the version of the running program
 * file and words the result for a dialog. Two stored values carry the state between runs: whether
 * automatic checks are off and the day of the last check. RunAutomatic obeys both and stays silent
 * unless there is an update, while RunUserRequested ignores both and always answers texts. Both
 * store the day, so a check by the user also puts off the next automatic one.
 */
#include "ui/workbench/report/UUpdateCheck.h"

#include "core/base/USystemInfo.h"
#include "platform/UException.h"
#include "platform/UFolders.h"
#include "platform/UFormatSettings.h"
#include "platform/USettingsStore.h"
#include "ui/workbench/report/UWebRoutines.h"

#include <QUrl>

namespace tolvane {

const QString TUpdateCheck::RegKey = QStringLiteral("Software\\Brenvoll\\Tolvane2");
const QString TUpdateCheck::NotNotifyUpdateValue = QStringLiteral("NotNotifyUpdate");
const QString TUpdateCheck::CheckUpdateDateValue = QStringLiteral("CheckUpdateDate");

namespace {

// Eight characters long; IsCheckDue reads back exactly the first eight, so the two must change
// together.
const QString DateFormat = QStringLiteral("yyyyMMdd");

} // namespace

TUpdateCheck::TUpdateCheck(QString baseUrl, QString userName)
    : FBaseUrl(std::move(baseUrl)), FUserName(std::move(userName))
{
}

QString TUpdateCheck::CurrentVersion()
{
    // The short form is what the site's answer is compared with; the request itself carries the
    // full version.
    return GetFileVersionMajorMinor(ExecutablePath());
}

QString TUpdateCheck::FullVersion()
{
    return GetFileVersionText(ExecutablePath());
}

QString TUpdateCheck::VersionCheckUrl() const
{
    // Percent-encoded: a login name holding "&", "#" or a blank must not add parameters or
    // end the address.
    const auto encoded = [](const QString &value) {
        // The encoded form holds only ASCII characters, so Latin-1 loses nothing.
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    return FBaseUrl + QStringLiteral("/versioncheck.php?product=Tolvane2&version=")
           + encoded(FullVersion()) + QStringLiteral("&username=") + encoded(FUserName);
}

QString TUpdateCheck::GetLatestVersion() const
{
    // With no address or an empty reply the current version stands in for the latest, which
    // IsUpdateAvailable then finds equal: no update.
    if (FBaseUrl.isEmpty())
        return CurrentVersion();
    const QString latest = HttpGetText(VersionCheckUrl(), Timeouts).trimmed();
    return latest.isEmpty() ? CurrentVersion() : latest;
}

bool TUpdateCheck::IsUpdateAvailable(const QString &latest, const QString &current)
{
    double number = 0;
    // The reply must read as a number other than zero, so an error page sent in place of a version
    // does not count as an update. The versions themselves are compared as texts.
    return TryStrToFloat(latest, number) && number != 0 && latest != current;
}

bool TUpdateCheck::IsCheckDue(const QDateTime &now)
{
    const QString stored = RegReadString(RegKey, CheckUpdateDateValue);
    if (stored.isEmpty()) {
        // With no stored day, the waiting time starts now and this run makes no check.
        StoreCheckDate(now);
        return false;
    }
    const QDate date = QDate::fromString(stored.left(8), DateFormat);
    // A date that does not read makes the check due rather than never again.
    return !date.isValid() || QDateTime(date, QTime(0, 0)).msecsTo(now) > 24LL * 3600 * 1000;
}

std::optional<TUpdateTexts> TUpdateCheck::RunAutomatic(const QDateTime &now) const
{
    const QString notNotify = RegReadString(RegKey, NotNotifyUpdateValue);
    const bool firstRun = notNotify.isEmpty();
    if (firstRun)
        RegWriteString(RegKey, NotNotifyUpdateValue, QStringLiteral("False"));
    bool off = false; // a value that does not read as a boolean leaves the checks on
    TryStrToBool(notNotify, off);
    // On the first run || skips IsCheckDue, so the check goes ahead at once and the missing date
    // cannot hold it back.
    if (off || !(firstRun || IsCheckDue(now)))
        return std::nullopt;
    QString latest;
    try {
        latest = GetLatestVersion();
    } catch (const std::exception &) {
        latest = CurrentVersion(); // nobody asked: a check that failed shows nothing
    }
    // Stored after a failed request too, so a site that cannot be reached is not asked again at
    // every start.
    StoreCheckDate(now);
    if (!IsUpdateAvailable(latest, CurrentVersion()))
        return std::nullopt;
    return UpdateTexts(latest);
}

TUpdateTexts TUpdateCheck::RunUserRequested(const QDateTime &now) const
{
    TUpdateTexts texts;
    try {
        const QString latest = GetLatestVersion();
        texts = IsUpdateAvailable(latest, CurrentVersion()) ? UpdateTexts(latest) : CurrentTexts();
    } catch (const std::exception &e) {
        texts = FailedTexts(ErrorMessage(e));
    }
    // Replaces the caption that each of the three texts brings along. The date is stored outside
    // the try block, so a failure to write it reaches the caller; StartCheck catches it.
    texts.Caption = QStringLiteral("Check Update");
    StoreCheckDate(now);
    return texts;
}

void TUpdateCheck::SetNotShow(bool ticked)
{
    // RunAutomatic reads this value back through TryStrToBool. Both texts are non-empty, so
    // neither choice is later taken for a first run.
    RegWriteString(RegKey, NotNotifyUpdateValue, ticked ? QStringLiteral("-1") : QStringLiteral("0"));
}

QString TUpdateCheck::MenuText(const QString &baseUrl)
{
    return baseUrl.isEmpty()
               ? QStringLiteral("Check Update (no web site address in config.ini)")
               : QStringLiteral("Check Update");
}

TUpdateTexts TUpdateCheck::UpdateTexts(const QString &latest) const
{
    // The values fill the structure by position: caption, header, notice, link. Their order must
    // follow its fields.
    return {QStringLiteral("Upgrade Notify"),
            QStringLiteral("Updates are available for Tolvane2, version ") + latest,
            QStringLiteral("Please download and install latest version from "),
            FBaseUrl + QStringLiteral("/tolvane2/")};
}

TUpdateTexts TUpdateCheck::CurrentTexts() const
{
    return {QStringLiteral("Upgrade Notify"),
            QStringLiteral("This is the latest version (") + CurrentVersion()
                + QStringLiteral(") of Tolvane2"),
            QStringLiteral("You can see update news on this page: "),
            FBaseUrl + QStringLiteral("/update_news.php?product=Tolvane2")};
}

TUpdateTexts TUpdateCheck::FailedTexts(const QString &reason) const
{
    // Only the header changes; the notice and the link to the news page stay useful when the
    // request has failed.
    TUpdateTexts texts = CurrentTexts();
    texts.Header = QStringLiteral("The update check failed: ") + reason;
    return texts;
}

void TUpdateCheck::StoreCheckDate(const QDateTime &now)
{
    RegWriteString(RegKey, CheckUpdateDateValue, now.date().toString(DateFormat));
}

} // namespace tolvane
