#include "ui/workbench/report/UExceptionReport.h"

#include "ReportTestSupport.h"
#include "core/app/UWebSite.h"
#include "core/base/ULog.h"
#include "ui/workbench/report/UExceptionReportDlg.h"
#include "ui/workbench/report/UWebBrowserForm.h"

#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A picture for the screenshot, saved as the report saves it.
QString WriteScreenshot(const QTemporaryDir &folder)
{
    QWidget window;
    window.resize(120, 80);
    const QString file = folder.filePath(QStringLiteral("screenshot.jpg"));
    CaptureScreenToJpeg(window, file);
    return file;
}

// The names of the parts of a posted multipart form, in order.
QStringList PartNames(const QByteArray &request)
{
    QStringList names;
    qsizetype at = 0;
    while ((at = request.indexOf("form-data; name=\"", at)) >= 0) {
        at += 17;
        names.append(QString::fromUtf8(request.mid(at, request.indexOf('"', at) - at)));
    }
    return names;
}

// Clears the debug log around the test, which adds lines of its own.
struct TDebugLogFixture
{
    TDebugLogFixture() { TDebugHelper::ClearLog(); }
    ~TDebugLogFixture() { TDebugHelper::ClearLog(); }
};

} // namespace

TEST(ExceptionReport, PasswordsNeverReachTheTexts)
{
    const struct { const char *text, *masked; } cases[] = {
        {"Connect: DATABASE=sample;UID=ann;PWD=s3cret;HOSTNAME=db",
         "Connect: DATABASE=sample;UID=ann;PWD=******;HOSTNAME=db"},
        {"db2_user=ann db2_password=s3cret db2_server=db",
         "db2_user=ann db2_password=****** db2_server=db"},
        {"-logon user=\"ann\" password=\"s 3cret\" database=\"sample\"",
         "-logon user=\"ann\" password=\"******\" database=\"sample\""},
        {"Password: s3cret", "Password: ******"},
        {"fetch https://ann:s3cret@host/a.xml failed", "fetch https://ann@host/a.xml failed"},
        {"pwdfile=keep;NEWPWD=n3w", "pwdfile=keep;NEWPWD=******"},
        // Whole values: in braces, in quotes with escaped or doubled quotes, and "passwd".
        {"Connect: PWD={se;cret};UID=ann", "Connect: PWD={******};UID=ann"},
        {"PWD={s}};UID=x};UID=ann", "PWD={******};UID=ann"},
        {"Password=\"a\\\"b;c\";x=1", "Password=\"******\";x=1"},
        {"password='it''s me' user=ann", "password='******' user=ann"},
        {"passwd=s3cret user=ann", "passwd=****** user=ann"},
        {"PWD={no;end;UID=ann", "PWD={******}"},
        {"nothing secret here", "nothing secret here"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MaskPasswords(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked));
    }

    TDebugLogFixture log;
    TLog::GetGlobalLogger().Debug(QStringLiteral("Logon: UID=ann;PWD=s3cret"));
    const TExceptionReport report(QString(), QStringLiteral("Failed: PWD=s3cret;UID=ann"),
                                  QString(), QStringLiteral("Dest DB Version: password=s3cret"));
    for (const auto &[name, value] : report.Fields()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(value.contains(QLatin1String("s3cret")));
    }
    EXPECT_FALSE(report.Message().contains(QLatin1String("s3cret")));
    EXPECT_FALSE(report.LogText().contains(QLatin1String("s3cret")));
    EXPECT_TRUE(report.LogText().contains(QLatin1String("PWD=******")));
}

TEST(ExceptionReport, HeadlineNamesTheKnownKinds)
{
    const struct { const char *message, *headline; } cases[] = {
        {"Assertion failure (x.cpp, line 3)", "Assertion failure"},
        {"Access violation at address 0", "Memory Error"},
        {"access violation at address 0", "access violation at address 0"},
        {"[Vessik][CLI] SQL0204N", "Database Error"},
        {"File not found", "File not found"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TExceptionReport::Headline(QLatin1String(c.message)), QLatin1String(c.headline));
}

TEST(ExceptionReport, FieldsInOrderWithoutEmptyOnes)
{
    TDebugLogFixture log;
    const QString message = QStringLiteral("Access violation at address 0");
    TExceptionReport report(QString(), message, QString(), QStringLiteral("Linux"));
    QStringList names;
    for (const auto &field : report.Fields())
        names.append(field.first);
    QStringList expected = {"app_name", "os_version", "app_version", "user_name",
                            "access_version", "excel_version", "info", "msg"};
    if (qEnvironmentVariable("USER").isEmpty())
        expected.removeOne(QStringLiteral("user_name"));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(report.Field(QStringLiteral("msg")), message);
    EXPECT_EQ(report.Field(QStringLiteral("info")),
              QStringLiteral("Exception: ") + message + QStringLiteral("\r\n\r\nSystem Info: Linux"));
    report.SetField(QStringLiteral("msg"), QString());
    EXPECT_EQ(report.Field(QStringLiteral("msg")), QString());
    EXPECT_EQ(report.Fields().size(), expected.size() - 1);
}

TEST(ExceptionReport, OfficeSolutionForKnownEngineProblems)
{
    const struct {
        const char *name, *message, *arch, *version, *program; bool found; const char *keyword;
    } cases[] = {
        {"accdb with a 64-bit engine", "Cannot open C:\\a.accdb", "x64", "v14.0", "x86", true,
         "office_engine"},
        {"accdb with an old 32-bit engine", "Cannot open a.accdb", "x86", "v11.0", "x86", true,
         "office_engine"},
        {"accdb with a new 32-bit engine", "Cannot open a.accdb", "x86", "v12.0", "x86", false, ""},
        {"mdb on x86 never", "Cannot open a.mdb", "x64", "v14.0", "x86", false, ""},
        {"nothing known", "Cannot open a.xml", "x64", "", "x86", false, ""},
        {"x64 program without engine", "Cannot create ODBC alias", "", "", "x64", true, "arch"},
        {"x64 program, accdb, 32-bit engine", "a.accdb", "x86", "v15.0", "x64", true,
         "office_engine"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TOfficeVersionSolution solution(
            {QLatin1String(c.arch), QLatin1String(c.version), QString(), QString()},
            QLatin1String(c.program));
        EXPECT_EQ(solution.Check(QLatin1String(c.message)), c.found);
        EXPECT_EQ(solution.Keyword(), QLatin1String(c.keyword));
    }
    TOfficeVersionSolution reinstall({}, QStringLiteral("x64"));
    ASSERT_TRUE(reinstall.Check(QStringLiteral("a.mdb")));
    EXPECT_EQ(reinstall.Solution(), QStringLiteral("Please reinstall Tolvane2 x64 version. "));

    TDebugLogFixture log;
    const TExceptionReport report(QString(), QStringLiteral("Cannot open a.accdb"), QString(),
                                  QString(), {QStringLiteral("x64"), QStringLiteral("v14.0"), QString(), QString()});
    EXPECT_EQ(report.Field(QStringLiteral("keyword")), QStringLiteral("office_engine"));
    EXPECT_TRUE(report.Solution().startsWith(QLatin1String("If you can not open Office 2007")));
}

TEST(ExceptionReport, PostsTheFieldsAndTheScreenshot)
{
    TDebugLogFixture log;
    QTemporaryDir folder;
    const QString screenshot = WriteScreenshot(folder);
    const struct { const char *name; bool screenshot, log; } cases[] = {
        {"both", true, true}, {"neither", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TLog::GetGlobalLogger().Debug(QStringLiteral("the run's line"));
        TLocalWebSite site;
        site.Body = "<html><body>Thanks</body></html>";
        TExceptionReport report(site.Url(), QStringLiteral("Failed"), screenshot, QString());
        report.AllowPlainHttp = true;
        report.Send(c.screenshot, c.log);
        ASSERT_EQ(site.Requests.size(), 1);
        const QByteArray &request = site.Requests[0];
        EXPECT_TRUE(request.startsWith("POST /report_exception.php HTTP/1.1\r\n"));
        QStringList names = PartNames(request);
        EXPECT_EQ(names.contains(QStringLiteral("screenshot")), c.screenshot);
        EXPECT_EQ(names.contains(QStringLiteral("log")), c.log);
        EXPECT_EQ(names.mid(0, 3), (QStringList{"app_name", "os_version", "app_version"}));
        EXPECT_TRUE(request.contains("name=\"msg\"\r\n\r\nFailed\r\n")
                    || request.contains("\r\n\r\nFailed\r\n"));
        EXPECT_TRUE(request.contains("Content-Transfer-Encoding: 8bit"));
        if (c.screenshot) {
            EXPECT_TRUE(request.contains("Content-Type: mime/jpeg"));
            QFile file(screenshot);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(request.contains(file.readAll()));
        }
        EXPECT_EQ(request.contains("the run's line"), c.log);
        // Sending the log clears it; keeping it back leaves it.
        EXPECT_EQ(TDebugHelper::GetLogText().contains(QLatin1String("the run's line")), !c.log);
        EXPECT_EQ(report.Answer(), QStringLiteral("<html><body>Thanks</body></html>"));
        TDebugHelper::ClearLog();
    }
}

TEST(ExceptionReport, AFailedPostIsShownAndAnswersNothing)
{
    TPrompterFixture prompter;
    TLocalWebSite site;
    site.Body = "broken";
    TExceptionReport report(site.Url(), QStringLiteral("Failed"), QString(), QString());
    report.AllowPlainHttp = true;
    // Only a 2xx answer took the report: a redirect that leads nowhere or a note took nothing.
    for (const int status : {500, 404, 304, 302}) {
        SCOPED_TRACE(status);
        prompter.Script->Messages.clear();
        site.Status = status;
        report.Send(false, false);
        EXPECT_EQ(report.Answer(), QString());
        ASSERT_EQ(prompter.Script->Messages.size(), 1);
        EXPECT_TRUE(prompter.Script->Messages[0].contains(QString::number(status))
                    || prompter.Script->Messages[0].contains(QLatin1String("Canned")))
            << prompter.Script->Messages[0].toStdString();
    }
    prompter.Script->Messages.clear();
    site.Status = 201;
    site.Body = "<html>Taken</html>";
    report.Send(false, false);
    EXPECT_EQ(report.Answer(), QStringLiteral("<html>Taken</html>"));
    EXPECT_TRUE(prompter.Script->Messages.isEmpty());

    prompter.Script->Messages.clear();
    site.Status = 200;
    site.Silent = true;
    report.Timeouts.StallMs = 100;
    report.Send(false, false);
    EXPECT_EQ(report.Answer(), QString());
    EXPECT_EQ(prompter.Script->Messages.size(), 1);
}

TEST(ExceptionReport, NothingIsSentWithoutAnAddress)
{
    TPrompterFixture prompter;
    TExceptionReport report(QString(), QStringLiteral("Failed"), QString(), QString());
    EXPECT_FALSE(report.CanSend());
    report.Send(true, true);
    EXPECT_EQ(report.Answer(), QString());
    EXPECT_TRUE(prompter.Script->Messages.isEmpty());
    TExceptionReportDlg dialog(report);
    EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("OKBtn"))->isEnabled());
}

TEST(ExceptionReport, ScreenshotIsAJpegOfQuality70)
{
    QTemporaryDir folder;
    QWidget window;
    window.resize(120, 80);
    const QString file = folder.filePath(QStringLiteral("shot.jpg"));
    CaptureScreenToJpeg(window, file);
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(120, 80));
    // The same picture written at quality 70 gives the same bytes.
    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    QImageWriter writer(&expected, "jpeg");
    writer.setQuality(70);
    ASSERT_TRUE(writer.write(window.grab().toImage()));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), expected.data());
    EXPECT_THROW(CaptureScreenToJpeg(window, folder.filePath(QStringLiteral("no/such/shot.jpg"))),
                 Exception);
}

TEST(ExceptionReport, BrowserTextBeginsWithHtml)
{
    EXPECT_EQ(PrepareHtmlText(QStringLiteral("  <b>Fixed</b>\n")), QStringLiteral("<html><b>Fixed</b>"));
    EXPECT_EQ(PrepareHtmlText(QStringLiteral("<html><b>Fixed</b></html>")),
              QStringLiteral("<html><b>Fixed</b></html>"));
}

TEST(ExceptionReportDlg, SmokeAndSending)
{
    TDebugLogFixture log;
    TOpenerFixture opener;
    QTemporaryDir folder;
    TLog::GetGlobalLogger().Debug(QStringLiteral("Connect: UID=ann;PWD=s3cret"));
    TLocalWebSite site;
    site.Body = "answer";
    TExceptionReport report(site.Url(), QStringLiteral("Access violation at address 0 in a.accdb, PWD=s3cret"),
                            WriteScreenshot(folder), QString(),
                            {QStringLiteral("x64"), QStringLiteral("v14.0"), QString(), QString()});
    report.AllowPlainHttp = true;
    TExceptionReportDlg dialog(report);
    SmokeTest(dialog, QStringLiteral("ExceptionReportDlg"),
              {"lblNotify", "chkScreenshot", "chkLog", "memLog", "OKBtn", "CancelBtn"});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Error Message"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("lblMessage"))->text(),
              QStringLiteral("Memory Error"));
    auto *memLog = dialog.findChild<QPlainTextEdit *>(QStringLiteral("memLog"));
    EXPECT_TRUE(memLog->toPlainText().contains(QLatin1String("PWD=******")));
    EXPECT_FALSE(memLog->toPlainText().contains(QLatin1String("s3cret")));
    auto *image = dialog.findChild<QLabel *>(QStringLiteral("imgScreenshot"));
    EXPECT_TRUE(dialog.findChild<QCheckBox *>(QStringLiteral("chkScreenshot"))->isChecked());
    QTest::mouseClick(image, Qt::LeftButton);
    EXPECT_EQ(opener.Recorder->Opened, QStringList{report.ScreenshotFile()});
    QTest::mouseClick(dialog.findChild<QCheckBox *>(QStringLiteral("chkLog")), Qt::LeftButton);
    EXPECT_FALSE(memLog->isVisible());

    QTest::mouseClick(dialog.findChild<QLabel *>(QStringLiteral("lblNotify")), Qt::LeftButton);
    ASSERT_EQ(site.Requests.size(), 1);
    EXPECT_FALSE(PartNames(site.Requests[0]).contains(QStringLiteral("log")));
    EXPECT_TRUE(site.Requests[0].contains("office_engine"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(report.Answer(), QStringLiteral("answer"));
}

// The upload runs beside the window's event loop: the window answers while it runs, and Cancel
// ends it without a word and closes the dialog.
TEST(ExceptionReportDlg, TheUploadRunsBesideTheWindowAndCancelEndsIt)
{
    TPrompterFixture prompter;
    TLocalWebSite site;
    site.Silent = true; // takes the report and never answers
    TExceptionReport report(site.Url(), QStringLiteral("Failed"), QString(), QString());
    report.AllowPlainHttp = true;
    report.Timeouts = {60000, 60000};
    TExceptionReportDlg dialog(report);
    dialog.show();
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("OKBtn"));
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("CancelBtn"));
    bool servedWhileSending = false;
    // Clicked once the report has arrived, so the upload is surely running.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (site.Requests.isEmpty())
            return;
        poll.stop();
        servedWhileSending = !ok->isEnabled() && cancel->isEnabled();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    poll.start(10);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(servedWhileSending);
    EXPECT_EQ(site.Requests.size(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(report.Answer(), QString());
    EXPECT_TRUE(prompter.Script->Messages.isEmpty());
    EXPECT_TRUE(ok->isEnabled());
}

// An answer whose head never ended kept the upload going until Close, and its connection open
// with a core busy after it: header lines as fast as the server can send them meet the headers'
// cap at once, one a second goes on until Cancel ends it, and either way the connection is closed
// when the upload ends.
TEST(ExceptionReportDlg, AnUploadWhoseAnswerHeadersNeverEndEndsAndClosesItsConnection)
{
    const struct { const char *name; int lineMs; bool cancel; const char *message; } cases[] = {
        {"as fast as the server can", 0, false, "headers larger than the limit of 65536 bytes"},
        {"one a second, cancelled", 1000, true, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TPrompterFixture prompter;
        TLocalWebSite site;
        site.HeaderLineMs = c.lineMs;
        TExceptionReport report(site.Url(), QStringLiteral("Failed"), QString(), QString());
        report.AllowPlainHttp = true;
        report.Timeouts = {4000, 8000};
        TExceptionReportDlg dialog(report);
        dialog.show();
        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("OKBtn"));
        auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("CancelBtn"));
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            if (site.Requests.isEmpty())
                return;
            poll.stop();
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        if (c.cancel)
            poll.start(10);
        QElapsedTimer clock;
        clock.start();

        QTest::mouseClick(ok, Qt::LeftButton);

        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return site.Ended == 1; }, 2000));
        EXPECT_EQ(report.Answer(), QString());
        if (c.message) {
            ASSERT_EQ(prompter.Script->Messages.size(), 1);
            EXPECT_TRUE(prompter.Script->Messages[0].contains(QLatin1String(c.message)))
                << prompter.Script->Messages[0].toStdString();
        } else {
            EXPECT_TRUE(prompter.Script->Messages.isEmpty());
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
        }
    }
}

// A report holds the user's log and screenshot: it goes over plain HTTP only when config.ini
// says so.
TEST(ExceptionReport, ReportsGoOnlyOverHttpsUnlessConfigAllowsHttp)
{
    TPrompterFixture prompter;
    TLocalWebSite site;
    TExceptionReport report(site.Url(), QStringLiteral("Failed"), QString(), QString());
    report.Send(false, false);
    EXPECT_TRUE(site.Requests.isEmpty());
    ASSERT_EQ(prompter.Script->Messages.size(), 1);
    EXPECT_TRUE(prompter.Script->Messages[0].contains(QLatin1String("https://")));

    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("config.ini"));
    EXPECT_FALSE(TWebSiteSettings::AllowPlainHttpFrom(config)); // no file
    const struct { const char *text; bool allowed; } cases[] = {
        {"[WebSite]\nAllowPlainHttp=1\n", true},
        {"[WebSite]\nAllowPlainHttp=0\n", false},
        {"[WebSite]\nAllowPlainHttp=yes\n", false},
        {"[WebSite]\nBaseUrl=http://example.test\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        EXPECT_EQ(TWebSiteSettings::AllowPlainHttpFrom(config), c.allowed);
    }
}

TEST(WebBrowserForm, Smoke)
{
    TWebBrowserForm form;
    LoadHtmlText(form.WebBrowser(), QStringLiteral("<h3>Solution</h3><p>Install the driver.</p>"));
    SmokeTest(form, QStringLiteral("WebBrowserForm"), {"WebBrowser"});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Web Browser"));
}
