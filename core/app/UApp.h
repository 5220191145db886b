#pragma once
#include "core/base/URunResult.h"
#include "data/memory/UDlTimer.h"
#include "platform/UCleanupLog.h"
#include "platform/UException.h"
#include "platform/UGuard.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

namespace tolvane {

class TFileLogAppender;

// The application object: the one instance that drives the program. It knows the
// application's name, chooses between command-line mode (any parameter) and the window,
// keeps the window's error logs and is the global handler of errors that escape an event
// handler (it installs itself into Guarded's hook while it exists). While it exists, the failures that cleanup paths swallow go to the "Global" log at
// error level. The getters reach it from everywhere while it exists. It is the sink of the run's
// result.
class TApp : public IRunResultSink
{
public:
    ~TApp() override;
    TApp(const TApp &) = delete;
    TApp &operator=(const TApp &) = delete;

    // The existing application object; raises "TApp not create." when there is none.
    static TApp &Instance();
    static bool HasInstance();
    // True while an application object runs the window.
    static bool IsGUI();
    // Frees the application object and clears the getters; nothing when there is none. The
    // getters are cleared even when freeing a part raises, and the error is raised again.
    static void FreeInstance();

    // The executable's file name without folder and without its first ".exe" (with regard
    // to case).
    static QString AppNameFromPath(const QString &executablePath);
    const QString &AppName() const { return FAppName; }

    // The arguments of the Qt application object (the program's path first): main gives it a
    // copy, made before the process's own argument memory lost its passwords.
    const QStringList &Arguments() const { return FArguments; }
    virtual bool HasCommandLine() const;
    // Runs the command line or the window and answers the process's exit code: the run's result
    // on the command line, success for the window (its imports show their results there).
    virtual int Run();
    // The system's facts for the exception report, one per line.
    virtual QString GetSystemInfo() const;

    // Logs an error that escaped an event handler; in the window also shows the exception
    // report.
    void HandleException(const std::exception &error);
    // Shows the exception report: in command-line mode its text goes to stderr, in the window
    // to the report handler (stderr as well while none is installed).
    void ShowExceptionReport(const QString &message);
    // The same, but a report that fails goes to stderr with the message instead of raising.
    void TryShowExceptionReport(const QString &message);
    static void SetReportHandler(std::function<void(const QString &message)> handler);
    // Installs what starts the automatic update check of the window's start (it runs on a
    // thread of its own); none starts nothing. The engine knows no network client or window.
    static void SetUpdateCheckStarter(std::function<void()> starter);

    // Records the outcome of a part of a command-line run; the run ends with the worst one:
    // failed over partly over success.
    void NoteRunResult(TExitCode code) override;
    int ExitCode() const { return FExitCode; }

protected:
    TApp();
    // The application object as a T; raises missing when there is none or it is of another
    // kind.
    template <class T> static T &InstanceAs(const QString &missing)
    {
        auto *app = HasInstance() ? dynamic_cast<T *>(&Instance()) : nullptr;
        if (!app)
            throw Exception(missing);
        return *app;
    }
    // Makes the object the one the getters answer; the object then belongs to the getters.
    static void Publish(std::unique_ptr<TApp> app);

    // True when the command line ran its action.
    virtual bool RunCommandLine();
    virtual void RunGUI() = 0;
    // Frees what the object holds while every override is still in place.
    virtual void BeforeDestruction();

    // Begins the automatic update check through the installed starter.
    void StartUpdateCheck();

private:
    void RunCommandLineMode();
    void RunWindowMode();
    void InitLogs();
    void FreeLogs();

    QString FAppName;
    QStringList FArguments;
    TCleanupLogSink FPreviousCleanupLogSink;
    TExceptionHandler FPreviousExceptionHandler;
    TDlTimerErrorHandler FPreviousTimerErrorHandler;
    bool FGUI = false;
    int FExitCode = ecSuccess;
    std::unique_ptr<TFileLogAppender> FExceptionLog;
};

// The main block: creates the application object, runs it and answers the exit code. A
// failure while the object is created has been reported by then and ends with ecFailed.
int RunApplication(const std::function<TApp &()> &createApp);

// True when the environment names a window system for the workbench (Qt's platform, an X11 or a
// Wayland display). Without one, Qt would abort the process.
bool HasGraphicalSession(const QProcessEnvironment &environment);
// What the program says, started without parameters, when there is none.
QString NoGraphicalSessionMessage();

// Write a text and a line feed to stderr or stdout. Each CR LF, CR or LF of the text ends a
// line; every other control character but the tab is shown escaped as the log shows it, so that
// no text can steer the terminal.
void WriteToStderr(const QString &text);
void WriteToStdout(const QString &text);

} // namespace tolvane
