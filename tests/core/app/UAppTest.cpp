/*
 * Runs the program's main block with a scripted application object and checks the exit codes, the
 * stderr text, the reports and the logs. A test fills the global Script, then RunMain() passes
 * CreateTestApp to RunApplication, and the overrides of TTestApp read Script to throw, to answer a
 * result or to call the test's own function. The application object, the report handler and the
 * update check starter are shared by the whole process, so the fixture resets them after each
 * test. It also points the user's data folder at a temporary one, where the error log is then
 * written.
 */
#include "core/app/UTolvane2.h"

#include "QStringPrinter.h"
#include "core/base/ULog.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UScopeGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace tolvane;

namespace {

// What the next test application does; set before it is created, since creation wires it.
struct TTestAppScript
{
    // The command line is the default, so a test of the window has to clear this.
    bool CommandLine = true;
    QString WiringError;
    QString FreeingError;
    std::function<bool(TApp &)> RunCommandLine;
    std::function<void(TApp &)> RunGUI;
};
TTestAppScript Script;

// The real application class with its run methods replaced. The using declaration makes
// ConvertCode public, so a test can call it through this type.
class TTestApp : public TTolvane
{
public:
    using TTolvane::ConvertCode;
    bool HasCommandLine() const override { return Script.CommandLine; }

protected:
    std::unique_ptr<TSessionObjectFactory> CreateSessionObjectFactory() override
    {
        // Thrown while the object is still being wired, so RunApplication sees a start-up failure
        // rather than a failed run.
        if (!Script.WiringError.isEmpty())
            throw Exception(Script.WiringError);
        return TTolvane::CreateSessionObjectFactory();
    }
    void FreeDBFactories() override
    {
        // The real factories go first, so the scripted failure leaves none of them behind for the
        // next test.
        TTolvane::FreeDBFactories();
        if (!Script.FreeingError.isEmpty())
            throw Exception(Script.FreeingError);
    }
    // Without a scripted function the answer is false, which the main block turns into ecFailed; a
    // test that expects success must set one.
    bool RunCommandLine() override { return Script.RunCommandLine ? Script.RunCommandLine(*this) : false; }
    void RunGUI() override
    {
        if (Script.RunGUI)
            Script.RunGUI(*this);
    }
};

TApp &CreateTestApp()
{
    return TConvertApp::Create<TTestApp>();
}

class AppTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what an earlier test scripted, since Script outlives each fixture object.
        Script = TTestAppScript();
        FOldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(FDir.path()));
    }
    void TearDown() override
    {
        // Needed by the tests that create the object without RunMain(); after a full run the
        // object is already gone.
        TApp::FreeInstance();
        // The handlers capture locals of the test body by reference, and those are destroyed by
        // now, so a later call would use dead variables.
        TApp::SetReportHandler(nullptr);
        TApp::SetUpdateCheckStarter(nullptr);
        qputenv("XDG_DATA_HOME", FOldDataHome);
        Script = TTestAppScript();
    }

    // Runs the main block and answers its exit code and what it wrote to stderr.
    static std::pair<int, QString> RunMain()
    {
        testing::internal::CaptureStderr();
        const int exitCode = RunApplication(CreateTestApp);
        return {exitCode, QString::fromStdString(testing::internal::GetCapturedStderr())};
    }

    // Each getter must throw its own message once the object is gone. A getter that returns is
    // counted as a failure, since it would hand out a reference to a freed object.
    static void ExpectGettersRaise()
    {
        const struct
        {
            std::function<void()> get;
            const char *message;
        } getters[] = {{[] { TApp::Instance(); }, "TApp not create."},
                       {[] { TConvertApp::GetConvertApp(); }, "TConvertApp not create."},
                       {[] { TDBConvertApp::GetDBConvertApp(); }, "TDBConvertApp not create."}};
        for (const auto &getter : getters) {
            try {
                getter.get();
                ADD_FAILURE() << "no error for " << getter.message;
            } catch (const Exception &error) {
                EXPECT_EQ(error.Message(), QString::fromUtf8(getter.message));
            }
        }
    }

    QTemporaryDir FDir;
    QByteArray FOldDataHome;
};

} // namespace

// The folder is dropped before the suffix is looked for: "/opt/a.exe.d/b.exe.exe" becomes
// "b.exe.exe", and removing the first ".exe" leaves "b.exe". The search is case-sensitive, so
// "Tolvane2.EXE" stays whole.
TEST(App, NameIsTheFileNameWithoutItsFirstLowerCaseExe)
{
    const struct
    {
        const char *path, *name;
    } cases[] = {{"/opt/tolvane/tolvane2", "tolvane2"},
                 {"/opt/tolvane/Tolvane2.exe", "Tolvane2"},
                 {"/opt/tolvane/Tolvane2.EXE", "Tolvane2.EXE"},
                 {"/opt/a.exe.d/b.exe.exe", "b.exe"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TApp::AppNameFromPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.name));
    }
}

TEST_F(AppTest, StartUpFailureOnTheCommandLineReportsOnStderrAndExitsOne)
{
    Script.WiringError = QStringLiteral("Can not find class type: UXml.TXml");
    int reports = 0;
    TApp::SetReportHandler([&](const QString &) { ++reports; });
    const auto [exitCode, stderrText] = RunMain();
    EXPECT_EQ(exitCode, ecFailed);
    // Only the beginning is compared, because the system information after it depends on the
    // machine.
    EXPECT_TRUE(stderrText.startsWith(
        QStringLiteral("Exception: Can not find class type: UXml.TXml\n\nSystem Info: ")))
        << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(QStringLiteral("\nSystem Decimal Separator: ")));
    EXPECT_EQ(reports, 0); // no window in command-line mode
    ExpectGettersRaise();
}

TEST_F(AppTest, StartUpFailureWithoutParametersShowsTheReportAndExitsOne)
{
    Script.CommandLine = false;
    Script.WiringError = QStringLiteral("broken");
    bool ran = false;
    // Must stay uncalled: a failed start-up may not go on to open the window.
    Script.RunGUI = [&](TApp &) { ran = true; };
    QStringList reports;
    TApp::SetReportHandler([&](const QString &message) { reports.append(message); });
    const auto [exitCode, stderrText] = RunMain();
    EXPECT_EQ(exitCode, ecFailed);
    EXPECT_EQ(reports, QStringList({"broken"}));
    EXPECT_TRUE(stderrText.isEmpty());
    EXPECT_FALSE(ran);
    EXPECT_FALSE(TApp::HasInstance());
}

// Two failures in a row: the wiring throws, then the handler that should show it throws too. Both
// messages reach stderr, the original one first, and the half-made object is still freed.
TEST_F(AppTest, AStartUpFailureWhoseReportFailsStillFreesTheObject)
{
    Script.CommandLine = false;
    Script.WiringError = QStringLiteral("broken");
    TApp::SetReportHandler([](const QString &) { throw Exception(QStringLiteral("no display")); });
    const auto [exitCode, stderrText] = RunMain();
    EXPECT_EQ(exitCode, ecFailed);
    EXPECT_EQ(stderrText, QStringLiteral("broken\nno display\n"));
    ExpectGettersRaise();
}

// The second creation ends in EAbort, the exception that is not reported to the user, and must
// leave the first object registered.
TEST_F(AppTest, ASecondApplicationObjectIsRefusedSilently)
{
    TApp &first = CreateTestApp();
    EXPECT_THROW(CreateTestApp(), EAbort);
    EXPECT_EQ(&TApp::Instance(), &first);
}

// A run's exit code is the worst result noted, whatever the order: success, partly, success gives
// ecPartly, and failed followed by partly stays ecFailed. These cases return true, so the code can
// come only from the notes. A false answer or an exception gives ecFailed, and only the exception
// with a message writes to stderr.
TEST_F(AppTest, CommandLineExitCodes)
{
    const struct
    {
        const char *name;
        std::function<bool(TApp &)> run;
        int exitCode;
        const char *stderrText;
    } cases[] = {
        {"every item succeeded", [](TApp &) { return true; }, ecSuccess, ""},
        {"rows rejected",
         [](TApp &app) {
             app.NoteRunResult(ecSuccess);
             app.NoteRunResult(ecPartly);
             app.NoteRunResult(ecSuccess);
             return true;
         },
         ecPartly, ""},
        {"one item failed, another partly",
         [](TApp &app) {
             app.NoteRunResult(ecFailed);
             app.NoteRunResult(ecPartly);
             return true;
         },
         ecFailed, ""},
        {"logon failed", [](TApp &) { return false; }, ecFailed, ""},
        {"escaped error", [](TApp &) -> bool { throw Exception(QStringLiteral("boom")); }, ecFailed,
         "boom\n"},
        {"silent abort", [](TApp &) -> bool { Abort(); }, ecFailed, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Script.RunCommandLine = c.run;
        const auto [exitCode, stderrText] = RunMain();
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(stderrText, QString::fromUtf8(c.stderrText));
        EXPECT_FALSE(TApp::HasInstance());
    }
}

// The run itself succeeds, so ecFailed can come only from the freeing. The exact comparison of
// stderr proves that the message is written once, and the getters prove that the object is
// unregistered although its cleanup threw.
TEST_F(AppTest, AFailureWhileFreeingIsReportedOnceAndExitsOne)
{
    Script.RunCommandLine = [](TApp &) { return true; };
    Script.FreeingError = QStringLiteral("Connection lost while closing");
    const auto [exitCode, stderrText] = RunMain();
    EXPECT_EQ(exitCode, ecFailed);
    EXPECT_EQ(stderrText, QStringLiteral("Connection lost while closing\n"));
    ExpectGettersRaise();
}

// Guarded must let nothing out, even when the report of the error it caught fails as well. Both
// messages go to stderr, and the exit code stays ecSuccess because the window's run ended
// normally.
TEST_F(AppTest, AReportThatCannotBeShownStaysInsideTheGuard)
{
    Script.CommandLine = false;
    TApp::SetReportHandler([](const QString &) { throw Exception(QStringLiteral("no display")); });
    bool escaped = false;
    Script.RunGUI = [&](TApp &) {
        try {
            Guarded([] { throw Exception(QStringLiteral("clicked wrong")); });
        } catch (...) {
            escaped = true;
        }
    };
    const auto [exitCode, stderrText] = RunMain();
    EXPECT_FALSE(escaped);
    EXPECT_EQ(exitCode, ecSuccess);
    EXPECT_EQ(stderrText, QStringLiteral("clicked wrong\nno display\n"));
}

TEST_F(AppTest, AnEscapedErrorReachesTheCommandLineLogAndAnUnwritableLogIsReported)
{
    TMemoryLogAppender memory;
    TLogger &cmdline = TLog::GetLogger(QStringLiteral("cmdline"));
    cmdline.AddAppender(&memory);
    // An ordinary file stands where the log's folder would have to be, so "blocker/run.log" cannot
    // be created, whatever rights the test runs with.
    WriteFileAtomic(FDir.filePath(QStringLiteral("blocker")), QByteArray());
    TFileLogAppender unwritable(FDir.filePath(QStringLiteral("blocker/run.log")));
    unwritable.SetInfoLevel();
    cmdline.AddAppender(&unwritable);

    Script.RunCommandLine = [](TApp &) -> bool { throw Exception(QStringLiteral("Logon failed")); };
    const auto [exitCode, stderrText] = RunMain();
    // The logger outlives this test, while both appenders are locals, so they have to be taken out
    // before the function returns.
    cmdline.RemoveAppender(&unwritable);
    cmdline.RemoveAppender(&memory);

    EXPECT_EQ(exitCode, ecFailed);
    // The appender that works gets the line although the other one on the same logger fails.
    EXPECT_TRUE(memory.GetText().contains(QStringLiteral("[error]\tLogon failed\n")));
    EXPECT_TRUE(stderrText.contains(QStringLiteral("I/O error ")));
    EXPECT_TRUE(stderrText.endsWith(QStringLiteral("Logon failed\n")));
    EXPECT_TRUE(TDebugHelper::GetLogText().contains(QStringLiteral("[debug]\tLogon failed\n")));
}

TEST_F(AppTest, TheWindowRunsWithTheErrorLogsAndHandlesEscapedErrors)
{
    Script.CommandLine = false;
    QStringList reports;
    TApp::SetReportHandler([&](const QString &message) { reports.append(message); });
    bool wasGUI = false;
    bool hadErrors = true;
    Script.RunGUI = [&](TApp &) {
        wasGUI = TApp::IsGUI();
        Guarded([] { throw Exception(QStringLiteral("clicked wrong")); });
        // An abort is silent: the list of reports below holds the errors before and after it, but
        // nothing for this call.
        Guarded([] { Abort(); });
        // A timer's failing OnTimer is shown like any escaped error.
        TDlTimerErrorHandler timerErrors = SetDlTimerErrorHandler({});
        // Setting an empty handler answers the installed one, which is put back at once, so the
        // two lines only read it.
        SetDlTimerErrorHandler(timerErrors);
        if (timerErrors)
            timerErrors(Exception(QStringLiteral("tick failed")));
        hadErrors = TExceptionStat::HasErrors(); // cleared once reported
    };
    const auto [exitCode, stderrText] = RunMain();
    EXPECT_EQ(exitCode, ecSuccess);
    EXPECT_TRUE(wasGUI);
    EXPECT_FALSE(hadErrors);
    EXPECT_EQ(reports, QStringList({"clicked wrong", "tick failed"}));
    EXPECT_FALSE(TApp::IsGUI());

    // In the program's one data folder (not one named after the executable), private like it.
    const QString logFile = AppDataFolder() + QStringLiteral("/exception.log");
    const QString log = QString::fromUtf8(ReadFileBytes(logFile));
    EXPECT_TRUE(log.contains(QStringLiteral("[error]\tclicked wrong\n"))) << log.toStdString();
    // The tick was the last error, so nothing may follow it in the file.
    EXPECT_TRUE(log.endsWith(QStringLiteral("[error]\ttick failed\n"))) << log.toStdString();
    // In Qt's permission flags the lowest two hex digits stand for the group and for others;
    // masked with 0x0077 the result must be empty, which leaves access to the owner alone.
    EXPECT_EQ(QFileInfo(logFile).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(AppDataFolder()).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_FALSE(QFileInfo::exists(UserDataHome() + u'/'
                                   + TApp::AppNameFromPath(ExecutablePath())
                                   + QStringLiteral("/exception.log")));
    EXPECT_TRUE(TDebugHelper::GetLogText().contains(QStringLiteral("\t[debug]\tStart ")));
}

// An error that escapes a handler on another thread (an event of a worker's own loop) is shown
// on the user-interface thread, where windows may be made.
TEST_F(AppTest, AnErrorOfAnotherThreadIsShownOnTheWindowsThread)
{
    int argc = 1;
    // QCoreApplication keeps using argc and argv, so they are locals that outlive it.
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    Script.CommandLine = false;
    QStringList reports;
    bool shownOnWindowsThread = false;
    TApp::SetReportHandler([&](const QString &message) {
        reports.append(message);
        shownOnWindowsThread = QThread::currentThread() == application.thread();
    });
    Script.RunGUI = [&](TApp &) {
        std::thread worker([] { Guarded([] { throw Exception(QStringLiteral("worker failed")); }); });
        worker.join();
        // The worker has been joined, so its error is already posted and this check does not race.
        // The report appears only when the posted events are delivered on this thread.
        EXPECT_TRUE(reports.isEmpty()); // not from the worker
        QCoreApplication::sendPostedEvents();
    };
    RunMain();
    EXPECT_EQ(reports, QStringList({"worker failed"}));
    EXPECT_TRUE(shownOnWindowsThread);
}

// The starter notes whether the window mode was already on when it was called. The expected
// "check" before "window" shows that it is called once, ahead of the window and before IsGUI()
// turns true; on the command line it is not called at all.
TEST_F(AppTest, TheUpdateCheckStartsWithTheWindowOnlyBeforeItRuns)
{
    for (const bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine ? "command line" : "window");
        Script.CommandLine = commandLine;
        QStringList steps;
        TApp::SetUpdateCheckStarter(
            [&] { steps << (TApp::IsGUI() ? u"check in window"_qs : u"check"_qs); });
        Script.RunGUI = [&](TApp &) { steps << u"window"_qs; };
        RunMain();
        EXPECT_EQ(steps, commandLine ? QStringList() : QStringList({u"check"_qs, u"window"_qs}));
    }
}

TEST_F(AppTest, TheProductHasATargetDatabaseOnly)
{
    CreateTestApp();
    const TDBConvertApp &app = TDBConvertApp::GetDBConvertApp();
    // The cast is needed because ConvertCode is public only in TTestApp.
    EXPECT_EQ(dynamic_cast<const TTestApp &>(app).ConvertCode(), QStringLiteral("XmlFileToDB2"));
    EXPECT_EQ(app.TargetDBType(), QStringLiteral("DB2"));
    EXPECT_TRUE(app.SourceDBType().isEmpty());
    EXPECT_EQ(app.SourceDBFactory(), nullptr);
    // Stops the test here, since the next line uses the pointer.
    ASSERT_NE(app.TargetDBFactory(), nullptr);
    EXPECT_EQ(app.TargetDBFactory()->GetDBTypeName(), QStringLiteral("DB2"));
    // Only the target side's conversion factory works on a connection.
    EXPECT_EQ(app.TargetConvertFactory().GetDBTypeName(), QStringLiteral("DB2"));
    EXPECT_EQ(app.SourceConvertFactory().GetDBTypeName(), QString());
    // The reference app is dead after this call; the getters are checked instead.
    TApp::FreeInstance();
    ExpectGettersRaise();
}

TEST_F(AppTest, SessionsAreHandedTheRunModeAndTheRunAsResultSink)
{
    // Starts with the window's mode set, so the later check for false proves that the run replaced
    // it.
    TSessionContext commandLine{true, nullptr};
    Script.RunCommandLine = [&](TApp &) {
        commandLine = TConvertApp::GetConvertApp().SessionContext();
        commandLine.NoteRunResult(ecPartly); // a model's part that completed with rejected rows
        return true;
    };
    EXPECT_EQ(RunMain().first, ecPartly);
    EXPECT_FALSE(commandLine.GUI);

    // Drops the command-line function of the first half, so the second run depends on the window's
    // script alone.
    Script = TTestAppScript();
    Script.CommandLine = false;
    bool windowGUI = false;
    // An import of the window that failed is the window's to show: the workbench itself
    // ends well after File > Exit.
    Script.RunGUI = [&](TApp &) {
        const TSessionContext window = TConvertApp::GetConvertApp().SessionContext();
        windowGUI = window.GUI;
        // The same call that decides the exit code on the command line has no effect on it here:
        // the run still answers ecSuccess.
        window.NoteRunResult(ecFailed);
    };
    EXPECT_EQ(RunMain().first, ecSuccess);
    EXPECT_TRUE(windowGUI);
}

TEST_F(AppTest, ACleanupFailureAfterStartUpLandsInTheGlobalLog)
{
    // The guard's function throws as the lambda returns. The error must not escape from the
    // destructor; it becomes a log line, and where that line goes is what this test checks.
    const auto failingCleanup = [](const char *what) {
        const TScopeExit close([what] { throw Exception(QString::fromUtf8(what)); });
    };
    TMemoryLogAppender log;
    log.SetErrorLevel();
    TLog::GetGlobalLogger().AddAppender(&log);
    // Declared after the appender, so it is destroyed first and the global logger never keeps a
    // pointer to a dead local.
    const auto remove = qScopeGuard([&] { TLog::GetGlobalLogger().RemoveAppender(&log); });

    CreateTestApp();
    failingCleanup("disk gone");
    // Also ends the routing of cleanup failures into the global log, which the second half relies
    // on.
    TApp::FreeInstance();
    EXPECT_TRUE(log.GetText().contains(
        QStringLiteral("[error]\tCleanup on leaving a scope failed: disk gone")))
        << log.GetText().toStdString();

    // Without the application object the lines go to stderr again.
    testing::internal::CaptureStderr();
    failingCleanup("after the run");
    const QString stderrText = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_FALSE(log.GetText().contains(QStringLiteral("after the run")));
    EXPECT_EQ(stderrText, QStringLiteral("Cleanup on leaving a scope failed: after the run\n"));
}
