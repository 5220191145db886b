/*
 * Collects named text fields about an error and posts them as a web form; the message, the system
 * information and the log pass through MaskPasswords on their way in. The constructor fills the
 * fixed fields and looks for a solution. Send then adds or removes the screenshot and the log,
 * posts the list and keeps the reply for the caller. SetField alone changes the list, and the
 * upload reads it by reference, so it must stay unchanged until Send returns.
 */
#include "ui/workbench/report/UExceptionReport.h"

#include "core/base/ULog.h"
#include "core/base/USystemInfo.h"
#include "platform/UException.h"
#include "platform/UPrompter.h"
#include "ui/workbench/pages/source/data/UXmlWarmUp.h"

#include <QRegularExpression>

namespace tolvane {

namespace {

// "Facts (arch)" of a program the report names.
QString VersionWithArch(const QString &version, const QString &arch)
{
    // With empty facts this gives " ()", which is not an empty text, so SetField still keeps the
    // field. Both values are put in by one arg call, so a "%2" inside the version is not replaced.
    return QStringLiteral("%1 (%2)").arg(version, arch);
}

} // namespace

QString MaskPasswords(const QString &text)
{
    // The key, "=" or ":", then the whole value: one in braces ("}" doubled inside, as the
    // connection string builder writes it), in double or single quotes (a quote escaped by a
    // backslash or doubled inside), or one that runs to ";", "&", a blank or the end. A value
    // whose closing brace or quote is missing runs to the end.
    static const QRegularExpression keyed(
        QStringLiteral(R"(((?:\bpwd|\bnewpwd|\bpasswd|password)\s*[=:]\s*))"
                       R"((\{(?:[^}]|\}\})*(?:\}|$)|"(?:[^"\\]|\\.|"")*(?:"|$))"
                       R"(|'(?:[^'\\]|\\.|'')*(?:'|$)|[^;&\s]*))"),
        QRegularExpression::CaseInsensitiveOption);
    // URL passwords go first. The match positions below count in this masked text, so the pieces
    // between the matches must be copied from it and not from the parameter.
    const QString masked = MaskUrlPasswords(text);
    QString result;
    qsizetype last = 0;
    for (auto it = keyed.globalMatch(masked); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString value = match.captured(2);
        QString shown = QStringLiteral("******");
        // The delimiters are put back so that the text keeps its form: PWD={a;b};UID=x becomes
        // PWD={******};UID=x. An empty value matches too, so "PWD=;" becomes "PWD=******;" and
        // does not show that there was no password.
        if (value.startsWith(u'{'))
            shown = u'{' + shown + u'}';
        else if (value.startsWith(u'"') || value.startsWith(u'\''))
            shown = value.at(0) + shown + value.at(0);
        result += masked.mid(last, match.capturedStart(2) - last) + shown;
        last = match.capturedEnd(2);
    }
    return result + masked.mid(last);
}

TExceptionReport::TExceptionReport(QString baseUrl, const QString &message,
                                   QString screenshotFile, const QString &systemInfo,
                                   const TOfficeFacts &facts)
    : FBaseUrl(std::move(baseUrl)), FMessage(MaskPasswords(message)),
      FScreenshotFile(std::move(screenshotFile))
{
    SetField(QStringLiteral("app_name"), QStringLiteral("Tolvane2"));
    SetField(QStringLiteral("os_version"), GetOSVersionText());
    SetField(QStringLiteral("app_version"), GetAppVersionText());
    SetField(QStringLiteral("user_name"), qEnvironmentVariable("USER"));
    SetField(QStringLiteral("access_version"),
             VersionWithArch(facts.EngineVersion, facts.EngineArch));
    SetField(QStringLiteral("excel_version"),
             VersionWithArch(facts.SpreadsheetVersion, facts.SpreadsheetArch));
    SetField(QStringLiteral("info"), QStringLiteral("Exception: ") + FMessage
                                         + QStringLiteral("\r\n\r\nSystem Info: ")
                                         + MaskPasswords(systemInfo));
    SetField(QStringLiteral("msg"), FMessage);
    TOfficeVersionSolution solution(facts);
    // The log is searched only when the message itself gives no solution, since a later Check
    // would overwrite the first one's result. The keyword field exists only when a solution was
    // found; ShowExceptionReport relies on that.
    if (solution.Check(message) || solution.Check(TDebugHelper::GetLogText())) {
        FSolution = solution.Solution();
        SetField(QStringLiteral("keyword"), solution.Keyword());
    }
}

QString TExceptionReport::Headline(const QString &message)
{
    // The tests match case and run in this order, so an "Access violation" message that also
    // contains "Vessik" is a memory error.
    if (message.startsWith(QLatin1String("Assertion failure")))
        return QStringLiteral("Assertion failure");
    if (message.startsWith(QLatin1String("Access violation")))
        return QStringLiteral("Memory Error");
    if (message.contains(QLatin1String("Vessik")))
        return QStringLiteral("Database Error");
    return message;
}

QString TExceptionReport::LogText() const
{
    return MaskPasswords(TDebugHelper::GetLogText());
}

QString TExceptionReport::Field(const QString &name) const
{
    for (const auto &[fieldName, value] : FFields)
        if (fieldName == name)
            return value;
    return QString();
}

void TExceptionReport::SetField(const QString &name, const QString &value)
{
    // Names stay unique, because a known name is replaced or removed and never appended again.
    // Removing inside the loop is sound only because the method returns at once, before the index
    // is used again.
    for (qsizetype i = 0; i < FFields.size(); ++i)
        if (FFields[i].first == name) {
            if (value.isEmpty())
                FFields.removeAt(i);
            else
                FFields[i].second = value;
            return;
        }
    if (!value.isEmpty())
        FFields.append({name, value});
}

void TExceptionReport::Send(bool withScreenshot, bool withLog, const std::atomic_bool *cancel)
{
    // Cleared before the early returns, so that a send which does not take place cannot leave the
    // answer of an earlier one.
    FAnswer.clear();
    if (!CanSend())
        return;
    // The report holds the user's log and screenshot: it never crosses the network in clear
    // text unless the user's own config.ini says so.
    if (!AllowPlainHttp && !FBaseUrl.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        Prompter().MessageDlg(QStringLiteral("The report is sent only to an https:// address "
                                             "(AllowPlainHttp=1 in the section [WebSite] of "
                                             "config.ini allows http://)."),
                              mtError, mbOK);
        return;
    }
    // An unticked choice passes an empty text, which also removes a field left from an earlier
    // Send on the same report. The log must be copied into its field before ClearLog empties the
    // source.
    SetField(QStringLiteral("screenshot"), withScreenshot ? FScreenshotFile : QString());
    SetField(QStringLiteral("log"), withLog ? LogText() : QString());
    if (withLog)
        TDebugHelper::ClearLog();
    const QString url = FBaseUrl + QStringLiteral("/report_exception.php");
    QByteArray answer;
    try {
        // The lambda writes to a local variable by reference, which works because the call comes
        // back only when the upload has ended. The bytes become FAnswer after that, on the calling
        // thread.
        RunBesideEventLoop([&] { answer = HttpPostForm(url, FFields, Timeouts, cancel); },
                           nullptr, QEventLoop::AllEvents);
        FAnswer = QString::fromUtf8(answer);
    } catch (const EAbort &) {
        // cancelled by the user: nothing to say
    } catch (const std::exception &error) {
        Prompter().MessageDlg(MaskPasswords(ErrorMessage(error)), mtError, mbOK);
    }
}

} // namespace tolvane
