#include "core/app/UApp.h"

#include "common/src/xml/XmlTree.h"
#include "core/base/ULog.h"
#include "core/base/USystemInfo.h"
#include "core/read/UUrlDocumentFetch.h"
#include "platform/UException.h"
#include "platform/UFolders.h"
#include "platform/UScopeGuard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>

namespace tolvane {

namespace {

// The application object, owned here so that the getters can answer while it exists.
std::unique_ptr<TApp> &AppInstance()
{
    static std::unique_ptr<TApp> instance;
    return instance;
}

std::function<void(const QString &)> &ReportHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

std::function<void()> &UpdateCheckStarter()
{
    static std::function<void()> starter;
    return starter;
}

// Logs a line, or reports on stderr when the log itself cannot be written (a log file on a
// full disk must not hide the error it was asked to record).
void LogOrReport(TLogger &logger, TLogLevel level, const QString &text)
{
    try {
        logger.Log(level, text);
    } catch (const std::exception &error) {
        WriteToStderr(ErrorMessage(error));
    }
}

// The handler of errors that escape a guarded event handler: the application object's while it
// is published, else the program's log and stderr.
void HandleEscapedError(const std::exception &error)
{
    if (TApp::HasInstance()) {
        TApp::Instance().HandleException(error);
    } else {
        LogOrReport(TLog::GetGlobalLogger(), llError, ErrorMessage(error));
        WriteToStderr(ErrorMessage(error));
    }
}

} // namespace

namespace {

void WriteLine(const QString &text, std::FILE *stream)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    // A driver's message often ends with its own line break: no empty line after it.
    while (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        line = EscapeLogText(line);
    const QByteArray bytes = (lines.join(u'\n') + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

bool HasGraphicalSession(const QProcessEnvironment &environment)
{
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!environment.value(QLatin1String(name)).isEmpty())
            return true;
    return false;
}

QString NoGraphicalSessionMessage()
{
    return QStringLiteral("The Tolvane2 workbench needs a graphical session, and none was found "
                          "(neither DISPLAY nor WAYLAND_DISPLAY is set). To run a saved import "
                          "without a window, see: tolvane2 --help");
}

void WriteToStderr(const QString &text)
{
    WriteLine(text, stderr);
}

void WriteToStdout(const QString &text)
{
    WriteLine(text, stdout);
}

TApp::TApp()
    : FAppName(AppNameFromPath(ExecutablePath())),
      FArguments(QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList())
{
    // The layers below the engine cannot reach the program's log; what their destructors and
    // scope guards swallow is routed to it from here on.
    FPreviousCleanupLogSink = SetCleanupLogSink(
        [](const QString &line) { LogOrReport(TLog::GetGlobalLogger(), llError, line); });
    FPreviousExceptionHandler = SetExceptionHandler(HandleEscapedError);
    FPreviousTimerErrorHandler = SetDlTimerErrorHandler(HandleEscapedError);
    // An XML document loaded from a URL comes through the program's own HTTP transfer.
    TXmlTree::SetUrlFetcher(FetchUrlDocument);
}

TApp::~TApp()
{
    FreeLogs();
    TXmlTree::SetUrlFetcher({});
    SetDlTimerErrorHandler(std::move(FPreviousTimerErrorHandler));
    SetExceptionHandler(std::move(FPreviousExceptionHandler));
    SetCleanupLogSink(std::move(FPreviousCleanupLogSink));
}

TApp &TApp::Instance()
{
    if (!AppInstance())
        throw Exception(QStringLiteral("TApp not create."));
    return *AppInstance();
}

bool TApp::HasInstance()
{
    return AppInstance() != nullptr;
}

bool TApp::IsGUI()
{
    return AppInstance() && AppInstance()->FGUI;
}

void TApp::Publish(std::unique_ptr<TApp> app)
{
    AppInstance() = std::move(app);
}

void TApp::FreeInstance()
{
    if (!AppInstance())
        return;
    // The getters keep answering while the object frees its parts; a part that fails to close
    // must not leave a half-freed object behind that a second attempt would free again.
    const TScopeExit clear([] { AppInstance().reset(); });
    AppInstance()->BeforeDestruction();
}

QString TApp::AppNameFromPath(const QString &executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const int ext = name.indexOf(QStringLiteral(".exe"));
    if (ext >= 0)
        name.remove(ext, 4);
    return name;
}

bool TApp::HasCommandLine() const
{
    return FArguments.size() > 1;
}

int TApp::Run()
{
    TLog::GetGlobalLogger().Debug(QStringLiteral("Start ") + FAppName);
    if (!HasCommandLine()) {
        // The imports of the window note their results as well; they are shown there, and the
        // window itself ends well.
        RunWindowMode();
        return ecSuccess;
    }
    RunCommandLineMode();
    return FExitCode;
}

void TApp::RunCommandLineMode()
{
    bool ran = false;
    try {
        ran = RunCommandLine();
    } catch (const EAbort &) {
    } catch (const std::exception &error) {
        // Nobody watches a scheduled run: besides the debug log, the error goes to the
        // command-line log and to stderr.
        const QString message = ErrorMessage(error);
        LogOrReport(TLog::GetGlobalLogger(), llDebug, message);
        LogOrReport(TLog::GetLogger(QStringLiteral("cmdline")), llError, message);
        WriteToStderr(message);
    }
    if (!ran)
        NoteRunResult(ecFailed);
}

void TApp::RunWindowMode()
{
    StartUpdateCheck();
    FGUI = true;
    InitLogs();
    const TScopeExit freeLogs([this] { FreeLogs(); });
    RunGUI();
}

void TApp::InitLogs()
{
    // Private, like the folder it is in: the errors it keeps may name the user's files, tables
    // and servers.
    FExceptionLog = TFileLogAppender::CreateForFile(GetExceptionLogFileName(), 0600);
    FExceptionLog->SetErrorLevel();
    TLog::GetGlobalLogger().AddAppender(FExceptionLog.get());
    TExceptionStat::InitErrorLog();
}

void TApp::FreeLogs()
{
    if (FExceptionLog) {
        TLog::GetGlobalLogger().RemoveAppender(FExceptionLog.get());
        FExceptionLog.reset();
    }
    TExceptionStat::FreeErrorLog();
}

bool TApp::RunCommandLine()
{
    return false;
}

void TApp::BeforeDestruction()
{
    FreeLogs();
}

QString TApp::GetSystemInfo() const
{
    return GetOSVersionText() + QStringLiteral("\r\nSystem Language: ") + GetSystemLanguageName()
           + QStringLiteral("\r\nSystem Decimal Separator: ") + GetDecimalSeparator();
}

void TApp::HandleException(const std::exception &error)
{
    const QString message = ErrorMessage(error);
    LogOrReport(TLog::GetGlobalLogger(), llError, message);
    if (FGUI) {
        // Windows are shown on the user-interface thread only: the error of another thread's
        // handler is reported there once that thread's loop takes it.
        QCoreApplication *application = QCoreApplication::instance();
        if (application && application->thread() != QThread::currentThread())
            QMetaObject::invokeMethod(
                application,
                [message] {
                    if (HasInstance())
                        Instance().TryShowExceptionReport(message);
                },
                Qt::QueuedConnection);
        else
            TryShowExceptionReport(message);
    }
    TExceptionStat::ClearErrors();
}

// Used where an error is being handled already (an event handler's guard, a failed start-up):
// a report that cannot be shown must not replace the error it reports.
void TApp::TryShowExceptionReport(const QString &message)
{
    try {
        ShowExceptionReport(message);
    } catch (const std::exception &reportError) {
        WriteToStderr(message);
        WriteToStderr(ErrorMessage(reportError));
    }
}

void TApp::ShowExceptionReport(const QString &message)
{
    if (!HasCommandLine() && ReportHandler()) {
        ReportHandler()(message);
        return;
    }
    QString text = QStringLiteral("Exception: ") + message
                   + QStringLiteral("\n\nSystem Info: ") + GetSystemInfo();
    WriteToStderr(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TApp::SetReportHandler(std::function<void(const QString &message)> handler)
{
    ReportHandler() = std::move(handler);
}

void TApp::SetUpdateCheckStarter(std::function<void()> starter)
{
    UpdateCheckStarter() = std::move(starter);
}

void TApp::StartUpdateCheck()
{
    if (UpdateCheckStarter())
        UpdateCheckStarter()();
}

void TApp::NoteRunResult(TExitCode code)
{
    if (code == ecFailed || (code == ecPartly && FExitCode == ecSuccess))
        FExitCode = code;
}

int RunApplication(const std::function<TApp &()> &createApp)
{
    TApp *app = nullptr;
    try {
        app = &createApp();
    } catch (const EAbort &) {
        return ecFailed; // the exception report has been shown
    } catch (const std::exception &error) {
        WriteToStderr(ErrorMessage(error));
        return ecFailed;
    }
    int exitCode = ecFailed;
    try {
        exitCode = app->Run();
    } catch (const std::exception &error) {
        WriteToStderr(ErrorMessage(error));
    }
    // Freeing closes the connections and the tunnel; a failure there is an escaped error too.
    try {
        TApp::FreeInstance();
    } catch (const std::exception &error) {
        WriteToStderr(ErrorMessage(error));
        exitCode = ecFailed;
    }
    return exitCode;
}

} // namespace tolvane
