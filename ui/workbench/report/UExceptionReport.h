#pragma once
// The exception report without its dialog: the headline, the fields sent to the maker's web
// site, the proposed solution, the post and the site's answer. No text of it holds a password.
#include "ui/workbench/report/UOfficeVersionSolution.h"
#include "ui/workbench/report/UWebRoutines.h"

#include <QString>

#include <atomic>

namespace tolvane {

// The text with every password replaced by "******": the password of a URL, and the whole value
// of a "PWD", "NEWPWD", "PASSWD" or "...password" key in a connection string or a logon text,
// in braces, in quotes or bare.
QString MaskPasswords(const QString &text);

class TExceptionReport
{
public:
    // baseUrl: the maker's web site, empty when none is configured (then nothing is sent);
    // screenshotFile: the screenshot taken, empty when none.
    TExceptionReport(QString baseUrl, const QString &message, QString screenshotFile,
                     const QString &systemInfo, const TOfficeFacts &facts = {});

    // "Assertion failure", "Memory Error", "Database Error" for the known kinds of message,
    // otherwise the message.
    static QString Headline(const QString &message);

    const QString &Message() const { return FMessage; }
    const QString &ScreenshotFile() const { return FScreenshotFile; }
    // The debug log as the dialog shows it.
    QString LogText() const;
    // The solution found for the message or the debug log; empty when none.
    const QString &Solution() const { return FSolution; }

    const TFormFields &Fields() const { return FFields; }
    QString Field(const QString &name) const;
    // Sets a field in place, or appends it; an empty value removes it.
    void SetField(const QString &name, const QString &value);

    bool CanSend() const { return !FBaseUrl.isEmpty(); }
    // Posts the report with or without the screenshot and the log (sending the log clears the
    // debug log). The upload runs on a thread of its own while the calling thread serves its
    // events, user input included, and ends once cancel is set. A failure is shown in a message
    // box and leaves the answer empty, and so does an address other than "https://" unless plain
    // HTTP is allowed; a cancelled upload answers nothing silently. Nothing without an address.
    void Send(bool withScreenshot, bool withLog, const std::atomic_bool *cancel = nullptr);
    // The web site's answer (HTML), empty when nothing was answered.
    const QString &Answer() const { return FAnswer; }

    TWebTimeouts Timeouts;
    // Reports go over "https://" only, unless config.ini allows plain HTTP.
    bool AllowPlainHttp = false;

private:
    QString FBaseUrl;
    QString FMessage;
    QString FScreenshotFile;
    QString FSolution;
    TFormFields FFields;
    QString FAnswer;
};

} // namespace tolvane
