#include "scheduler/platform/UTaskBackend.h"

#include "scheduler/platform/UTaskCalendar.h"
#include "scheduler/saTaskTypes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Fake `systemctl` and `crontab` first (and alone) on PATH: they log their arguments, the
// crontab lives in a file, and FAKE_FAIL makes them fail with a message on stderr. HOME and
// XDG_CONFIG_HOME point into the temporary folder, so nothing of the real user is touched.
class TTaskBackendTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        for (const char *name : {"PATH", "HOME", "XDG_CONFIG_HOME", "FAKE_LOG", "FAKE_CRONTAB",
                                 "FAKE_FAIL", "FAKE_NO_MANAGER"})
            FSaved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        QDir(FDir.path()).mkpath(QStringLiteral("bin"));
        QDir(FDir.path()).mkpath(QStringLiteral("home"));
        qputenv("PATH", QFile::encodeName(Path("bin")));
        qputenv("HOME", QFile::encodeName(Path("home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Path("home/config")));
        qputenv("FAKE_LOG", QFile::encodeName(Path("calls.log")));
        qputenv("FAKE_CRONTAB", QFile::encodeName(Path("crontab")));
        qunsetenv("FAKE_FAIL");
        qunsetenv("FAKE_NO_MANAGER");
    }

    void TearDown() override
    {
        for (const auto &[name, wasSet, value] : FSaved) {
            if (wasSet)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
        SetTaskBackendFactory(nullptr);
    }

    QString Path(const char *relative) const { return FDir.filePath(QString::fromUtf8(relative)); }

    void WriteFile(const QString &fileName, const QByteArray &content, bool executable = false)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    static QByteArray ReadFile(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void InstallFakeSystemctl()
    {
        WriteFile(Path("bin/systemctl"),
                  "#!/bin/sh\n"
                  "echo \"systemctl $*\" >> \"$FAKE_LOG\"\n"
                  "if [ \"$2\" = show-environment ] && [ -n \"$FAKE_NO_MANAGER\" ]; then\n"
                  "  echo 'Failed to connect to bus' >&2; exit 1\n"
                  "fi\n"
                  "if [ -n \"$FAKE_FAIL\" ]; then echo \"$FAKE_FAIL\" >&2; exit 1; fi\n",
                  true);
    }

    void InstallFakeCrontab()
    {
        WriteFile(Path("bin/crontab"),
                  "#!/bin/sh\n"
                  "if [ \"$1\" = -l ]; then\n"
                  "  echo 'crontab -l' >> \"$FAKE_LOG\"\n"
                  "  [ -f \"$FAKE_CRONTAB\" ] || { echo 'no crontab for tester' >&2; exit 1; }\n"
                  "  exec /bin/cat \"$FAKE_CRONTAB\"\n"
                  "fi\n"
                  "echo 'crontab FILE' >> \"$FAKE_LOG\"\n"
                  "if [ -n \"$FAKE_FAIL\" ]; then echo \"$FAKE_FAIL\" >&2; exit 1; fi\n"
                  "/bin/cat \"$1\" > \"$FAKE_CRONTAB\"\n",
                  true);
    }

    // The calls logged since the last look.
    QStringList TakeCalls()
    {
        const QString log = QString::fromUtf8(ReadFile(Path("calls.log")));
        QFile::remove(Path("calls.log"));
        return log.split(u'\n', Qt::SkipEmptyParts);
    }

    QByteArray Crontab() const { return ReadFile(Path("crontab")); }

    static QString ConfigFile(const QString &relative)
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + u'/' + relative;
    }

    QTemporaryDir FDir;
    struct TSaved
    {
        const char *Name;
        bool WasSet;
        QByteArray Value;
    };
    std::vector<TSaved> FSaved;
};

ITaskDefinition DefinitionWith(std::initializer_list<std::pair<int, const char *>> triggers)
{
    ITaskDefinition definition;
    for (const auto &[type, start] : triggers) {
        auto trigger = definition.Triggers.Create(type);
        trigger->StartBoundary = QString::fromUtf8(start);
        // Masks that give every calendar kind at least one start: Mondays, the 1st, every month.
        trigger->DaysOfWeek = 0x02;
        trigger->DaysOfMonth = 0x01;
        trigger->MonthsOfYear = 0xFFF;
    }
    return definition;
}

// The command every backend makes the system scheduler run, with the quoting of the backend.
QString RunnerArgument() { return TaskRunnerPath(); }

// The crontab lines of a task: `command` is "'<runner>' --scheduled ", `tail` the quoted name
// and the tag; a startup trigger's @reboot line calls the runner with --at-startup.
QByteArray CronLines(const ITaskDefinition &definition, const QByteArray &command,
                     const QByteArray &tail)
{
    QByteArray lines;
    for (const auto &trigger : definition.Triggers.Items)
        for (const QString &fields : CronTimeFields(*trigger))
            lines += fields.toUtf8() + ' ' + command
                     + (fields == QLatin1String("@reboot") ? "--at-startup " : "") + tail + '\n';
    return lines;
}

} // namespace

// Names become unit and file names the way systemd-escape writes them, and each backend quotes
// the name so that the runner gets it back unchanged.
TEST_F(TTaskBackendTest, NamesAreEscapedAndQuotedForEachSyntax)
{
    InstallFakeSystemctl();
    InstallFakeCrontab();
    const QString runner = RunnerArgument();
    const struct
    {
        const char *name, *unit, *execStart, *cronCommand, *desktopExec;
    } cases[] = {
        {"Nightly import", "Nightly\\x20import", "\"Nightly import\"", "'Nightly import'",
         "\"Nightly import\""},
        {"a.b-c_d:e", "a.b\\x2dc_d:e", "\"a.b-c_d:e\"", "'a.b-c_d:e'", "\"a.b-c_d:e\""},
        {"it's \"100%\" $HOME", "it\\x27s\\x20\\x22100\\x25\\x22\\x20\\x24HOME",
         "\"it's \\\"100%%\\\" $$HOME\"", "'it'\\''s \"100'\\%'\" $HOME'",
         "\"it's \\\\\"100%%\\\\\" \\\\$HOME\""},
        {"Käse\\Brot`x`", "K\\xc3\\xa4se\\x5cBrot\\x60x\\x60", "\"Käse\\\\Brot`x`\"",
         "'Käse\\Brot`x`'", "\"Käse\\\\\\\\Brot\\\\`x\\\\`\""},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString unit = QStringLiteral("tolvane2-task-") + QString::fromUtf8(c.unit);
        SCOPED_TRACE(c.name);
        const ITaskDefinition definition = DefinitionWith(
            {{TASK_TRIGGER_DAILY, "2025-03-01T07:30:00"}, {TASK_TRIGGER_LOGON, ""},
             {TASK_TRIGGER_BOOT, ""}});

        NewSystemdTaskBackend()->Install(name, definition);
        const QString service = QString::fromUtf8(
            ReadFile(ConfigFile(QStringLiteral("systemd/user/") + unit + ".service")));
        EXPECT_TRUE(service.contains(QStringLiteral("\nExecStart=\"%1\" --scheduled %2\n")
                                         .arg(runner, QString::fromUtf8(c.execStart))))
            << service.toStdString();
        const QString desktop = QString::fromUtf8(
            ReadFile(ConfigFile(QStringLiteral("autostart/") + unit + ".desktop")));
        EXPECT_TRUE(desktop.contains(QStringLiteral("\nExec=\"%1\" --scheduled --at-logon %2\n")
                                         .arg(runner, QString::fromUtf8(c.desktopExec))))
            << desktop.toStdString();
        const QString startup = QString::fromUtf8(
            ReadFile(ConfigFile(QStringLiteral("systemd/user/") + unit + "-startup.service")));
        EXPECT_TRUE(startup.contains(QStringLiteral("\nExecStart=\"%1\" --scheduled --at-startup %2\n")
                                         .arg(runner, QString::fromUtf8(c.execStart))))
            << startup.toStdString();
        EXPECT_EQ(TakeCalls(), (QStringList{"systemctl --user daemon-reload",
                                            "systemctl --user enable --now " + unit + ".timer",
                                            "systemctl --user enable " + unit + "-startup.service"}));

        NewCronTaskBackend()->Install(name, definition);
        EXPECT_EQ(Crontab(), "# BEGIN tolvane2 tasks\n"
                                 + CronLines(definition, "'" + runner.toUtf8() + "' --scheduled ",
                                             QByteArray(c.cronCommand) + " # " + unit.toUtf8())
                                 + "# END tolvane2 tasks\n");
        NewCronTaskBackend()->Uninstall(name);
        EXPECT_EQ(Crontab(), "");
        NewSystemdTaskBackend()->Uninstall(name);
        TakeCalls();
    }
}

// Install writes the unit pair and starts the timer, and a startup trigger gets a service of
// its own, enabled for the next start only; a reinstall replaces them; a definition without
// calendar or startup triggers takes them away; uninstall disables and removes, and is quiet
// when nothing is installed.
TEST_F(TTaskBackendTest, SystemdInstallsReplacesAndRemovesTheUnits)
{
    InstallFakeSystemctl();
    const auto backend = NewSystemdTaskBackend();
    const QString unit = QStringLiteral("tolvane2-task-Backup");
    const QString timerFile = ConfigFile("systemd/user/" + unit + ".timer");
    const QString serviceFile = ConfigFile("systemd/user/" + unit + ".service");
    const QString startupFile = ConfigFile("systemd/user/" + unit + "-startup.service");
    const QString desktopFile = ConfigFile("autostart/" + unit + ".desktop");

    ITaskDefinition definition = DefinitionWith(
        {{TASK_TRIGGER_DAILY, "2025-03-01T07:30:00"}, {TASK_TRIGGER_WEEKLY, "2025-03-01T22:05:00"},
         {TASK_TRIGGER_BOOT, ""}});
    backend->Install(QStringLiteral("Backup"), definition);
    QByteArray expectedTimer = "[Timer]\n";
    for (const auto &trigger : definition.Triggers.Items)
        for (const QString &line : OnCalendarLines(*trigger))
            expectedTimer += "OnCalendar=" + line.toUtf8() + '\n';
    // To the second, so a start is never a minute late.
    expectedTimer += "AccuracySec=1s\nPersistent=false\n";
    // The boot trigger is no timer setting: a startup in the past would fire on enable --now.
    EXPECT_TRUE(ReadFile(timerFile).contains(expectedTimer)) << ReadFile(timerFile).toStdString();
    EXPECT_FALSE(ReadFile(timerFile).contains("OnStartupSec"));
    EXPECT_TRUE(ReadFile(timerFile).contains("[Install]\nWantedBy=timers.target\n"));
    EXPECT_TRUE(ReadFile(serviceFile).contains("\nType=oneshot\n"));
    EXPECT_FALSE(ReadFile(serviceFile).contains("[Install]"));
    const QByteArray startup = ReadFile(startupFile);
    EXPECT_TRUE(startup.contains("\nType=oneshot\nExecStart=\"" + TaskRunnerPath().toUtf8()
                                 + "\" --scheduled --at-startup \"Backup\"\n"))
        << startup.toStdString();
    EXPECT_TRUE(startup.contains("\n[Install]\nWantedBy=default.target\n"));
    EXPECT_FALSE(QFile::exists(desktopFile));
    const QStringList enable{"systemctl --user daemon-reload",
                             "systemctl --user enable --now " + unit + ".timer"};
    EXPECT_EQ(TakeCalls(), enable + QStringList{"systemctl --user enable " + unit + "-startup.service"});

    // The reinstall replaces the schedule, drops the startup service and adds the autostart
    // entry.
    definition = DefinitionWith({{TASK_TRIGGER_TIME, "2025-04-02T09:15:00"}, {TASK_TRIGGER_LOGON, ""}});
    backend->Install(QStringLiteral("Backup"), definition);
    const QByteArray timer = ReadFile(timerFile);
    EXPECT_TRUE(timer.contains("OnCalendar=" + OnCalendarLines(*definition.Triggers.Item(1)).value(0).toUtf8()));
    EXPECT_EQ(timer.count("OnCalendar="), 1);
    EXPECT_FALSE(timer.contains("OnStartupSec"));
    EXPECT_FALSE(timer.contains("WakeSystem"));
    EXPECT_TRUE(QFile::exists(desktopFile));
    EXPECT_FALSE(QFile::exists(startupFile));
    EXPECT_EQ(TakeCalls(), (QStringList{"systemctl --user disable " + unit + "-startup.service"} + enable));

    // Only at logon: no timer at all, the old one disabled first.
    backend->Install(QStringLiteral("Backup"), DefinitionWith({{TASK_TRIGGER_LOGON, ""}}));
    EXPECT_FALSE(QFile::exists(timerFile));
    EXPECT_FALSE(QFile::exists(serviceFile));
    EXPECT_TRUE(QFile::exists(desktopFile));
    const QStringList disable{"systemctl --user disable --now " + unit + ".timer",
                              "systemctl --user daemon-reload"};
    EXPECT_EQ(TakeCalls(), disable);

    // Only at startup: the startup service without a timer.
    backend->Install(QStringLiteral("Backup"), DefinitionWith({{TASK_TRIGGER_BOOT, ""}}));
    EXPECT_FALSE(QFile::exists(timerFile));
    EXPECT_TRUE(QFile::exists(startupFile));
    EXPECT_FALSE(QFile::exists(desktopFile));
    EXPECT_EQ(TakeCalls(), (QStringList{"systemctl --user daemon-reload",
                                        "systemctl --user enable " + unit + "-startup.service"}));

    backend->Install(QStringLiteral("Backup"),
                     DefinitionWith({{TASK_TRIGGER_DAILY, "2025-03-01T07:30:00"}, {TASK_TRIGGER_BOOT, ""}}));
    TakeCalls();
    backend->Uninstall(QStringLiteral("Backup"));
    EXPECT_FALSE(QFile::exists(timerFile));
    EXPECT_FALSE(QFile::exists(serviceFile));
    EXPECT_FALSE(QFile::exists(startupFile));
    EXPECT_EQ(TakeCalls(), (QStringList{"systemctl --user disable --now " + unit + ".timer",
                                        "systemctl --user disable " + unit + "-startup.service",
                                        "systemctl --user daemon-reload"}));

    EXPECT_NO_THROW(backend->Uninstall(QStringLiteral("Backup")));
    EXPECT_TRUE(TakeCalls().isEmpty());
}

TEST_F(TTaskBackendTest, FailingToolRaisesWithWhatItSaid)
{
    InstallFakeSystemctl();
    InstallFakeCrontab();
    const ITaskDefinition definition = DefinitionWith({{TASK_TRIGGER_DAILY, "2025-03-01T07:30:00"}});
    qputenv("FAKE_FAIL", "Access denied by the test");
    for (const auto &backend : {NewSystemdTaskBackend(), NewCronTaskBackend()}) {
        SCOPED_TRACE(backend->Name().toStdString());
        try {
            backend->Install(QStringLiteral("Backup"), definition);
            ADD_FAILURE() << "no error";
        } catch (const ETaskError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Access denied by the test")))
                << e.what();
        }
    }
    EXPECT_FALSE(QFile::exists(Path("crontab")));
}

// Lines outside the managed block stay byte for byte (odd spacing, a carriage return, other
// tools' comments); each task's lines are replaced on their own; the last uninstall gives back
// the crontab as it was.
TEST_F(TTaskBackendTest, CronKeepsForeignLinesAndReplacesOnlyTheTasksLines)
{
    InstallFakeCrontab();
    const auto backend = NewCronTaskBackend();
    EXPECT_NO_THROW(backend->Uninstall(QStringLiteral("A"))); // no crontab yet: nothing to do
    EXPECT_FALSE(QFile::exists(Path("crontab")));

    const QByteArray before = "MAILTO=\"\"\n# my own jobs\n*/5 * * * *   /usr/bin/true  \n";
    const QByteArray after = "0 3 * * 1 echo 'weekly % job'\r\n\n#   trailing comment";
    WriteFile(Path("crontab"), before + after);
    const QByteArray command = "'" + RunnerArgument().toUtf8() + "' --scheduled ";

    // Two startup triggers give one @reboot line.
    const ITaskDefinition a1 = DefinitionWith(
        {{TASK_TRIGGER_DAILY, "2025-03-01T07:30:00"}, {TASK_TRIGGER_BOOT, ""}, {TASK_TRIGGER_BOOT, ""}});
    const ITaskDefinition b = DefinitionWith({{TASK_TRIGGER_MONTHLY, "2025-03-01T23:59:00"}});
    backend->Install(QStringLiteral("A"), a1);
    backend->Install(QStringLiteral("B"), b);
    const QByteArray linesA1 = CronLines(DefinitionWith({{TASK_TRIGGER_DAILY, "2025-03-01T07:30:00"},
                                                         {TASK_TRIGGER_BOOT, ""}}),
                                         command, "'A' # tolvane2-task-A");
    ASSERT_TRUE(linesA1.contains(" --scheduled --at-startup 'A' # tolvane2-task-A\n"));
    const QByteArray linesB = CronLines(b, command, "'B' # tolvane2-task-B");
    ASSERT_EQ(Crontab(), before + after + "\n# BEGIN tolvane2 tasks\n" + linesA1 + linesB
                             + "# END tolvane2 tasks\n");

    // The block now sits between foreign lines; those after it must stay there too.
    WriteFile(Path("crontab"), before + "# BEGIN tolvane2 tasks\n" + linesA1 + linesB
                                   + "# END tolvane2 tasks\n" + after);
    const ITaskDefinition a2 = DefinitionWith({{TASK_TRIGGER_WEEKLY, "2025-03-01T06:10:00"}});
    backend->Install(QStringLiteral("A"), a2);
    const QByteArray linesA2 = CronLines(a2, command, "'A' # tolvane2-task-A");
    EXPECT_EQ(Crontab(), before + "# BEGIN tolvane2 tasks\n" + linesB + linesA2
                             + "# END tolvane2 tasks\n" + after + "\n");

    backend->Uninstall(QStringLiteral("B"));
    EXPECT_EQ(Crontab(), before + "# BEGIN tolvane2 tasks\n" + linesA2 + "# END tolvane2 tasks\n"
                             + after + "\n");
    TakeCalls();
    backend->Uninstall(QStringLiteral("B")); // gone already: read, nothing written
    EXPECT_EQ(TakeCalls(), QStringList{"crontab -l"});
    backend->Uninstall(QStringLiteral("A"));
    EXPECT_EQ(Crontab(), before + after + "\n");
}

namespace {

// What cron hands to "/bin/sh -c" for a crontab line, and what it writes to the command's input.
struct TCronCommand
{
    QByteArray Command;
    QByteArray Input;
};

// Cron's reading of a line: the time fields (five, or one "@" word), then the command up to the
// first "%" that no backslash escapes; "\%" gives "%", any other backslash stays with the
// character after it (so "\\%" is a kept "\\" and then the end).
TCronCommand CronCommand(const QByteArray &line)
{
    qsizetype at = 0;
    const auto skip = [&](bool blanks) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t') == blanks)
            ++at;
    };
    for (int field = 0; field < (line.startsWith('@') ? 1 : 5); ++field) {
        skip(true);
        skip(false);
    }
    skip(true);
    TCronCommand result;
    bool escaped = false;
    for (; at < line.size(); ++at) {
        const char c = line[at];
        if (escaped) {
            if (c == '%')
                result.Command.chop(1);
            escaped = false;
        } else if (c == '%') {
            result.Input = line.mid(at + 1);
            break;
        } else if (c == '\\') {
            escaped = true;
        }
        result.Command += c;
    }
    return result;
}

// The words /bin/sh makes of the command, the program's name first.
QStringList ShellWords(const QByteArray &command)
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("words() { for w; do printf '%s\\0' \"$w\"; done; }; words ")
                                           + QString::fromUtf8(command)});
    if (!shell.waitForFinished(10000))
        return {QStringLiteral("(the shell did not end)")};
    QStringList words = QString::fromUtf8(shell.readAllStandardOutput()).split(QChar(0));
    words.removeLast();
    return words;
}

} // namespace

// Every crontab line of a task whose name holds what cron or the shell would read (a "%", a
// backslash before it, quotes, "$", blanks) runs, through cron's own rule and the shell, the
// runner with exactly the task's name.
TEST_F(TTaskBackendTest, CronLinesGiveTheRunnerTheExactNameThroughCronAndTheShell)
{
    InstallFakeCrontab();
    const QString runner = RunnerArgument();
    const ITaskDefinition definition =
        DefinitionWith({{TASK_TRIGGER_DAILY, "2025-03-01T07:30:00"}, {TASK_TRIGGER_BOOT, ""}});
    const char *const names[] = {
        "a\\%b", "100%", "%%", "%", "\\", "a\\", "\\%", "%\\", "a\\\\%b", "\\%\\%",
        "it's", "'%'", "\\'%\\'", "\"quoted\" %", "$HOME ${x} $(id) `id`", "  blanks  at both ends  ",
        "tab\\t%n", "50% off \\%s \\\\%d 'x' \"y\" $z",
    };
    for (const char *text : names) {
        const QString name = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        NewCronTaskBackend()->Install(name, definition);
        const QList<QByteArray> lines = Crontab().split('\n');
        ASSERT_EQ(lines.size(), 5) << Crontab().toStdString(); // markers, two lines, the end
        for (const QByteArray &line : {lines[1], lines[2]}) {
            SCOPED_TRACE(line.toStdString());
            const TCronCommand cron = CronCommand(line);
            EXPECT_EQ(cron.Input, QByteArray());
            QStringList expected{runner, QStringLiteral("--scheduled")};
            if (line.startsWith("@reboot"))
                expected << QStringLiteral("--at-startup");
            EXPECT_EQ(ShellWords(cron.Command), expected << name);
        }
        NewCronTaskBackend()->Uninstall(name);
    }
}

TEST_F(TTaskBackendTest, CronRefusesABlockWithoutItsEndMarker)
{
    InstallFakeCrontab();
    const QByteArray broken = "# BEGIN tolvane2 tasks\n0 1 * * * /usr/bin/true\n";
    WriteFile(Path("crontab"), broken);
    try {
        NewCronTaskBackend()->Install(QStringLiteral("A"),
                                      DefinitionWith({{TASK_TRIGGER_DAILY, "2025-03-01T07:30:00"}}));
        ADD_FAILURE() << "no error";
    } catch (const ETaskError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("# END tolvane2 tasks"))) << e.what();
    }
    EXPECT_EQ(Crontab(), broken);
}

TEST_F(TTaskBackendTest, DetectionFollowsTheToolsThatAnswer)
{
    const struct
    {
        bool systemctl, managerAnswers, crontab;
        const char *expected;
    } cases[] = {
        {true, true, true, "systemd"}, {true, true, false, "systemd"},
        {true, false, true, "cron"},   {false, false, true, "cron"},
        {true, false, false, "none"},  {false, false, false, "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        QFile::remove(Path("bin/systemctl"));
        QFile::remove(Path("bin/crontab"));
        if (c.systemctl)
            InstallFakeSystemctl();
        if (c.crontab)
            InstallFakeCrontab();
        if (c.managerAnswers)
            qunsetenv("FAKE_NO_MANAGER");
        else
            qputenv("FAKE_NO_MANAGER", "1");
        EXPECT_EQ(DetectTaskBackend()->Name().toStdString(), c.expected);
        EXPECT_EQ(CreateTaskBackend()->Name().toStdString(), c.expected);
    }

    SetTaskBackendFactory([] { return NewNoTaskBackend(); });
    InstallFakeSystemctl();
    qunsetenv("FAKE_NO_MANAGER");
    EXPECT_EQ(CreateTaskBackend()->Name(), QStringLiteral("none"));
    SetTaskBackendFactory(nullptr);
    EXPECT_EQ(CreateTaskBackend()->Name(), QStringLiteral("systemd"));
}

TEST_F(TTaskBackendTest, NoSchedulerRefusesInstallAndNothingElse)
{
    const auto backend = NewNoTaskBackend();
    EXPECT_FALSE(backend->Available());
    try {
        backend->Install(QStringLiteral("Backup"), DefinitionWith({{TASK_TRIGGER_LOGON, ""}}));
        ADD_FAILURE() << "no error";
    } catch (const ETaskError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The task \"Backup\" cannot be scheduled: no system "
                                              "scheduler (systemd user manager or cron) is "
                                              "available."));
    }
    EXPECT_FALSE(QFile::exists(ConfigFile(QStringLiteral("autostart/tolvane2-task-Backup.desktop"))));
    EXPECT_NO_THROW(backend->Uninstall(QStringLiteral("Backup")));
}

// The longest names the store takes (200 bytes, non-ASCII: four escaped characters a byte) still
// give unit and autostart file names a file system takes: cut, with a hash of the whole name.
TEST_F(TTaskBackendTest, LongNamesGetUnitNamesThatFitAndStayApart)
{
    InstallFakeSystemctl();
    const QString longest = QString(100, QChar(0x00E4));         // 200 bytes, 800 escaped
    const QString sibling = QString(99, QChar(0x00E4)) + u'x';   // the same beginning
    const QString fits = QString(200, u'a');
    EXPECT_EQ(TaskUnitBaseName(fits), "tolvane2-task-" + fits);
    EXPECT_NE(TaskUnitBaseName(longest), TaskUnitBaseName(sibling));
    for (const QString &name : {longest, sibling}) {
        const QString base = TaskUnitBaseName(name);
        EXPECT_LE(base.toUtf8().size() + int(strlen("-startup.service")), 255 - 14); // and a temporary name
        EXPECT_TRUE(base.startsWith("tolvane2-task-\\xc3\\xa4"));
        EXPECT_TRUE(QRegularExpression("(\\\\x[0-9a-f]{2})*-[0-9a-f]{16}$")
                        .match(base.mid(int(strlen("tolvane2-task-")))).hasMatch()) << base.toStdString();
        NewSystemdTaskBackend()->Install(name, DefinitionWith({{TASK_TRIGGER_DAILY, "2025-03-01T07:30:00"},
                                                               {TASK_TRIGGER_BOOT, ""},
                                                               {TASK_TRIGGER_LOGON, ""}}));
        for (const QString &file : {"systemd/user/" + base + "-startup.service",
                                    "systemd/user/" + base + ".timer", "autostart/" + base + ".desktop"})
            EXPECT_TRUE(QFile::exists(ConfigFile(file))) << file.toStdString();
    }
}

// A task that starts when available makes up a missed start: systemd keeps the timer's last
// start (Persistent=), cron gets a calendar call at startup; wake to run wakes the computer.
TEST_F(TTaskBackendTest, StartWhenAvailableAndWakeToRun)
{
    InstallFakeSystemctl();
    InstallFakeCrontab();
    ITaskDefinition definition = DefinitionWith({{TASK_TRIGGER_DAILY, "2025-03-01T07:30:00"}});
    definition.Settings.StartWhenAvailable = true;
    definition.Settings.WakeToRun = true;
    NewSystemdTaskBackend()->Install(QStringLiteral("Late"), definition);
    const QByteArray timer = ReadFile(ConfigFile(QStringLiteral("systemd/user/tolvane2-task-Late.timer")));
    EXPECT_TRUE(timer.contains("\nPersistent=true\nWakeSystem=true\n")) << timer.toStdString();

    NewCronTaskBackend()->Install(QStringLiteral("Late"), definition);
    const QByteArray command = "'" + RunnerArgument().toUtf8() + "' --scheduled 'Late' # tolvane2-task-Late\n";
    EXPECT_EQ(Crontab(), "# BEGIN tolvane2 tasks\n30 7 * * * " + command + "@reboot " + command
                             + "# END tolvane2 tasks\n");
    // Only at startup: nothing to make up.
    NewCronTaskBackend()->Install(QStringLiteral("Late"), [] {
        ITaskDefinition d = DefinitionWith({{TASK_TRIGGER_BOOT, ""}});
        d.Settings.StartWhenAvailable = true;
        return d;
    }());
    EXPECT_EQ(Crontab().count("@reboot"), 1);
    EXPECT_TRUE(Crontab().contains("--at-startup"));
}

// Deleting a task removes what any backend installed for it, not only the one detected now.
TEST_F(TTaskBackendTest, UninstallEverywhereReachesEveryBackendWithFiles)
{
    InstallFakeSystemctl();
    InstallFakeCrontab();
    WriteFile(Path("crontab"), "MAILTO=\"\"\n");
    const ITaskDefinition definition = DefinitionWith({{TASK_TRIGGER_DAILY, "2025-03-01T07:30:00"}});
    NewSystemdTaskBackend()->Install(QStringLiteral("Moved"), definition); // before cron was used
    NewCronTaskBackend()->Install(QStringLiteral("Moved"), definition);
    NewCronTaskBackend()->Install(QStringLiteral("Other"), definition);
    EXPECT_TRUE(NewSystemdTaskBackend()->Installed(QStringLiteral("Moved")));
    EXPECT_TRUE(NewCronTaskBackend()->Installed(QStringLiteral("Moved")));
    EXPECT_FALSE(NewSystemdTaskBackend()->Installed(QStringLiteral("Other")));

    UninstallEverywhere(*NewCronTaskBackend(), QStringLiteral("Moved"));
    EXPECT_FALSE(NewSystemdTaskBackend()->Installed(QStringLiteral("Moved")));
    EXPECT_FALSE(NewCronTaskBackend()->Installed(QStringLiteral("Moved")));
    EXPECT_TRUE(NewCronTaskBackend()->Installed(QStringLiteral("Other")));
    EXPECT_TRUE(TakeCalls().contains("systemctl --user disable --now tolvane2-task-Moved.timer"));
    EXPECT_TRUE(Crontab().startsWith("MAILTO=\"\"\n"));
}

// Without a cron daemon the crontab backend installs, and says its tasks will not start.
TEST_F(TTaskBackendTest, CronWithoutADaemonSaysSo)
{
    const auto process = [this](const char *pid, const QByteArray &name) {
        QDir().mkpath(Path("proc/") + pid);
        WriteFile(Path("proc/") + pid + "/comm", name + '\n');
    };
    process("1", "systemd");
    process("42", "bash");
    QDir().mkpath(Path("proc/sys"));
    EXPECT_FALSE(IsCronDaemonRunning(Path("proc")));
    for (const char *daemon : {"cron", "crond"}) {
        process("77", daemon);
        EXPECT_TRUE(IsCronDaemonRunning(Path("proc"))) << daemon;
    }
    EXPECT_TRUE(NewSystemdTaskBackend()->Problem().isEmpty());
    EXPECT_EQ(NewCronTaskBackend()->Problem().isEmpty(), IsCronDaemonRunning());
}
