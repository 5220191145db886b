#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct TRun
{
    QProcess::ExitStatus Status = QProcess::CrashExit;
    int ExitCode = -1;
    QString Stdout;
    QString Stderr;
};

class AppStartupTest : public testing::Test
{
protected:
    // A private home, and no display of any kind unless one is given.
    QProcessEnvironment Environment(const QStringList &extraEnvironment) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), FHome.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), FHome.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), FHome.filePath(QStringLiteral("config")));
        for (const QString &entry : extraEnvironment)
            environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        return environment;
    }

    // The program in the environment above, run to its end.
    TRun Start(const QStringList &arguments, const QStringList &extraEnvironment)
    {
        QProcess process;
        process.setProcessEnvironment(Environment(extraEnvironment));
        process.start(QStringLiteral(TOLVANE2_EXECUTABLE), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        TRun run;
        run.Status = process.exitStatus();
        run.ExitCode = process.exitCode();
        run.Stdout = QString::fromUtf8(process.readAllStandardOutput());
        run.Stderr = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QTemporaryDir FHome;
};

// Whether the process waits for a file lock, as the kernel's list of locks shows it.
bool WaitsForAFileLock(qint64 pid)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields[1] == "->" && fields[5].toLongLong() == pid)
            return true;
    }
    return false;
}

} // namespace

TEST_F(AppStartupTest, AnyParameterRunsWithoutADisplay)
{
    // Without a logon the run fails, and says why on stderr; what matters here is that it never
    // asked for a window system, which would have aborted the process.
    const TRun run = Start({QStringLiteral("nothing=known")}, {});
    EXPECT_EQ(run.Status, QProcess::NormalExit);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_FALSE(run.Stderr.contains(QStringLiteral("qt.qpa"))) << run.Stderr.toStdString();
    EXPECT_TRUE(run.Stderr.contains(
        QStringLiteral("Can not logon Target DB, no cmd params, no ini values.")));
    EXPECT_TRUE(run.Stdout.isEmpty());
}

TEST_F(AppStartupTest, HelpAndUnknownParametersAnswerWithTheUsage)
{
    TRun run = Start({QStringLiteral("--help")}, {});
    EXPECT_EQ(run.Status, QProcess::NormalExit);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Stdout.startsWith(QStringLiteral("Usage: tolvane2 session=<file>.xif")))
        << run.Stdout.toStdString();
    EXPECT_TRUE(run.Stdout.contains(QStringLiteral("db2_password=")));
    EXPECT_TRUE(run.Stderr.isEmpty()) << run.Stderr.toStdString();

    run = Start({QStringLiteral("orders.xif")}, {});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Stderr.startsWith(QStringLiteral("Unknown parameter: orders.xif\nUsage: ")))
        << run.Stderr.toStdString();
    EXPECT_FALSE(run.Stderr.contains(QStringLiteral("Can not logon")));
    EXPECT_TRUE(run.Stdout.isEmpty());
}

// Any local account can read a process's arguments. A password among them is overwritten before
// the program builds anything: the program is held at its first read of its settings, while its
// application object is built, by a lock this test holds on them, and its arguments are read
// while it waits.
TEST_F(AppStartupTest, APasswordArgumentIsOverwrittenBeforeTheProgramIsBuilt)
{
    const QString settingsLock =
        FHome.filePath(QStringLiteral("config/Brenvoll/registry.ini.lock"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsLock).path()));
    const int lock =
        ::open(QFile::encodeName(settingsLock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    QProcess process;
    process.setProcessEnvironment(Environment({}));
    process.start(QStringLiteral(TOLVANE2_EXECUTABLE),
                  {QStringLiteral("db2_password=secret"), QStringLiteral("nothing=known")});
    bool waiting = false;
    for (QDeadlineTimer deadline(60000); process.waitForStarted() && !waiting
                                         && !deadline.hasExpired();) {
        waiting = WaitsForAFileLock(process.processId());
        if (!waiting && process.waitForFinished(5))
            break;
    }
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(process.processId()));
    const QByteArray arguments =
        commandLine.open(QIODevice::ReadOnly) ? commandLine.readAll() : QByteArray();
    ::close(lock);
    EXPECT_TRUE(process.waitForFinished(60000));
    ASSERT_TRUE(waiting) << "the program never waited for its settings";
    EXPECT_TRUE(arguments.contains(QByteArray("\0db2_password=xxxxxx\0", 21)))
        << arguments.toStdString();
    EXPECT_FALSE(arguments.contains("secret"));
}

// Each said once, in its own words, before any logon is tried.
TEST_F(AppStartupTest, FilesThatCannotBeUsedAreNamedOnce)
{
    const struct
    {
        const char *name;
        QStringList arguments;
        QString error;
    } cases[] = {
        {"missing session", {QStringLiteral("session=/none/a.xif")},
         QStringLiteral("session file: /none/a.xif not exists.\n")},
        {"log file in no folder",
         {QStringLiteral("session=/none/a.xif"), QStringLiteral("logfile=/none/run.log")},
         QStringLiteral("Can not write the log file \"/none/run.log\": No such file or "
                        "directory\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TRun run = Start(c.arguments, {});
        EXPECT_EQ(run.Status, QProcess::NormalExit);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Stderr, c.error);
    }
}

TEST_F(AppStartupTest, WithoutParametersAndDisplayTheWorkbenchSaysWhatItNeeds)
{
    const TRun run = Start({}, {});
    EXPECT_EQ(run.Status, QProcess::NormalExit);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Stderr.startsWith(
        QStringLiteral("The Tolvane2 workbench needs a graphical session")))
        << run.Stderr.toStdString();
    EXPECT_TRUE(run.Stderr.contains(QStringLiteral("tolvane2 --help")));
}

TEST_F(AppStartupTest, WithoutParametersTheMainWindowOpens)
{
    const TRun run = Start({}, {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                QStringLiteral("TOLVANE_CLOSE_WHEN_SHOWN=1")});
    EXPECT_EQ(run.Status, QProcess::NormalExit);
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr.toStdString();
    EXPECT_EQ(run.Stdout, QStringLiteral("Tolvane2\n"));
}
