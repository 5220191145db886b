#include "scheduler/platform/UTaskBackend.h"

#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "scheduler/platform/UTaskCalendar.h"
#include "scheduler/saTaskTypes.h"

#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <optional>

namespace tolvane {
namespace {

constexpr char RunnerName[] = "tolvane2-taskrun";
constexpr char UnitPrefix[] = "tolvane2-task-";
// The runner's options for the calls of the startup and logon triggers; plain "--scheduled"
// runs only a start of a time trigger that fell due lately and has not run yet.
constexpr char AtStartupOption[] = "--at-startup";
constexpr char AtLogonOption[] = "--at-logon";
constexpr char CronBeginMarker[] = "# BEGIN tolvane2 tasks";
constexpr char CronEndMarker[] = "# END tolvane2 tasks";
constexpr int ToolTimeoutMs = 30000;
// Detection runs while a window opens: a user manager that does not answer soon is none.
constexpr int DetectTimeoutMs = 3000;

// ---- system tools ---------------------------------------------------------------------------

struct TToolResult
{
    bool Succeeded = false;
    QByteArray Output;
    QByteArray Errors;
};

// Runs a tool found on PATH with an explicit argument list (no shell in between) and waits.
TToolResult RunTool(const QString &program, const QStringList &arguments, int timeoutMs)
{
    TToolResult result;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        result.Errors = "not found on PATH";
        return result;
    }
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(timeoutMs)) {
        result.Errors = process.errorString().toUtf8();
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.Errors = "did not finish in time";
        return result;
    }
    result.Output = process.readAllStandardOutput();
    result.Errors = process.readAllStandardError();
    result.Succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!result.Succeeded && result.Errors.trimmed().isEmpty())
        result.Errors = QStringLiteral("exit code %1").arg(process.exitCode()).toUtf8();
    return result;
}

[[noreturn]] void RaiseToolError(const QString &program, const QStringList &arguments,
                                 const TToolResult &result)
{
    throw ETaskError(QStringLiteral("%1 failed: %2")
                         .arg(QStringList{program, arguments.join(u' ')}.join(u' '),
                              QString::fromUtf8(result.Errors).trimmed()));
}

QByteArray RunChecked(const QString &program, const QStringList &arguments)
{
    const TToolResult result = RunTool(program, arguments, ToolTimeoutMs);
    if (!result.Succeeded)
        RaiseToolError(program, arguments, result);
    return result.Output;
}

// ---- names and quoting ----------------------------------------------------------------------

bool IsAsciiAlnum(uchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The longest file name the backends make from the base name is the one of the temporary file
// an atomic write of the startup service uses: "." and up to 13 random characters after it.
constexpr int MaxFileNameBytes = 255 - 14;
constexpr char StartupSuffix[] = "-startup.service";
constexpr int MaxBaseNameBytes = MaxFileNameBytes - int(sizeof StartupSuffix - 1);
constexpr int HashChars = 16;

} // namespace

QString TaskUnitBaseName(const QString &taskName)
{
    // ASCII letters, digits, ":", "_" and "." (not leading) stay, every other byte of the UTF-8
    // text becomes \xNN: one to one, so the result also tells the task's crontab lines apart.
    const QByteArray bytes = taskName.toUtf8();
    QString escaped = QString::fromLatin1(UnitPrefix);
    qsizetype cut = -1; // where the escaped text is cut when it is too long
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = uchar(bytes[i]);
        const qsizetype before = escaped.size();
        if (IsAsciiAlnum(c) || c == ':' || c == '_' || (c == '.' && i > 0))
            escaped += QChar(c);
        else
            escaped += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QChar(u'0'));
        if (cut < 0 && escaped.size() > MaxBaseNameBytes - 1 - HashChars)
            cut = before;
    }
    if (escaped.size() <= MaxBaseNameBytes)
        return escaped;
    // "-" is always escaped in a name, so a shortened name never equals a whole one
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return escaped.left(cut) + u'-' + QString::fromLatin1(hash.left(HashChars));
}

namespace {

// One argument of a unit's ExecStart=: double quotes with C escapes; "%" starts a specifier and
// "$" a variable, so both are doubled.
QString SystemdQuoted(const QString &text)
{
    QString argument = text;
    argument.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    argument.replace(u'%', QLatin1String("%%")).replace(u'$', QLatin1String("$$"));
    return u'"' + argument + u'"';
}

// One argument of a desktop entry's Exec key: double quotes with ", `, $ and \ escaped by a
// backslash; the key's value is a string, whose own escaping then doubles every backslash;
// "%" starts a field code and is doubled.
QString DesktopQuoted(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QLatin1String("\\\\")).replace(u'%', QLatin1String("%%"));
    return u'"' + quoted + u'"';
}

// One argument for /bin/sh: single quotes, an embedded one closed, escaped and reopened.
QString ShellQuoted(const QString &text)
{
    QString argument = text;
    argument.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + argument + u'\'';
}

// What the system scheduler runs for the task, each argument quoted by the backend's rule;
// `option` names the trigger kind of the call (none for the calendar).
QString RunnerCommand(const QString &taskName, QString (*quoted)(const QString &),
                      const char *option = nullptr)
{
    QString command = quoted(TaskRunnerPath()) + QLatin1String(" --scheduled ");
    if (option)
        command += QLatin1String(option) + u' ';
    return command + quoted(taskName);
}

bool HasTrigger(const ITaskDefinition &definition, int type)
{
    for (const auto &trigger : definition.Triggers.Items)
        if (trigger->Type == type)
            return true;
    return false;
}

void RemoveFileIfAny(const QString &fileName)
{
    QFile file(fileName);
    if (file.exists() && !file.remove())
        throw ETaskError(QStringLiteral("Cannot remove \"%1\": %2").arg(fileName, file.errorString()));
}

void WriteTextFile(const QString &fileName, const QString &text)
{
    ForceFolders(QFileInfo(fileName).absolutePath());
    WriteFileAtomic(fileName, text.toUtf8());
}

// ---- at logon: an XDG autostart entry, the same in every backend ----------------------------

QString AutostartFileName(const QString &taskName)
{
    return UserConfigHome() + QLatin1String("/autostart/") + TaskUnitBaseName(taskName)
           + QLatin1String(".desktop");
}

// Writes the entry when the definition has an at-logon trigger, else removes it; nullptr (the
// task is uninstalled) removes it.
void SyncAutostartEntry(const QString &taskName, const ITaskDefinition *definition)
{
    const QString fileName = AutostartFileName(taskName);
    if (!definition || !HasTrigger(*definition, TASK_TRIGGER_LOGON)) {
        RemoveFileIfAny(fileName);
        return;
    }
    WriteTextFile(fileName, QLatin1String("[Desktop Entry]\n"
                                          "Type=Application\n"
                                          "Name=Tolvane2 scheduled task\n"
                                          "NoDisplay=true\n"
                                          "Exec=")
                                + RunnerCommand(taskName, DesktopQuoted, AtLogonOption) + u'\n');
}

// ---- systemd user timers --------------------------------------------------------------------

class TSystemdTaskBackend final : public TTaskBackend
{
public:
    QString Name() const override { return QStringLiteral("systemd"); }

    void Install(const QString &taskName, const ITaskDefinition &definition) override
    {
        const QString timer = TimerText(definition);
        const bool atStartup = HasTrigger(definition, TASK_TRIGGER_BOOT);
        bool changed = false;
        if (timer.isEmpty()) {
            changed = RemoveTimerUnits(taskName);
        } else {
            WriteTextFile(UnitFileName(taskName, ".service"), ServiceText(taskName, nullptr, {}));
            WriteTextFile(UnitFileName(taskName, ".timer"), timer);
            changed = true;
        }
        if (atStartup) {
            WriteTextFile(UnitFileName(taskName, StartupSuffix),
                          ServiceText(taskName, AtStartupOption,
                                      QStringLiteral("\n[Install]\nWantedBy=default.target\n")));
            changed = true;
        } else {
            changed = RemoveStartupUnit(taskName) || changed;
        }
        if (changed)
            Systemctl({QStringLiteral("daemon-reload")});
        if (!timer.isEmpty())
            Systemctl({QStringLiteral("enable"), QStringLiteral("--now"), TimerUnit(taskName)});
        // Enabled for the next start of the user manager only: now is not a startup.
        if (atStartup)
            Systemctl({QStringLiteral("enable"), StartupUnit(taskName)});
        SyncAutostartEntry(taskName, &definition);
    }

    bool Installed(const QString &taskName) const override
    {
        for (const char *suffix : {".service", ".timer", StartupSuffix})
            if (QFileInfo::exists(UnitFileName(taskName, suffix)))
                return true;
        return false;
    }

    void Uninstall(const QString &taskName) override
    {
        const bool hadTimer = RemoveTimerUnits(taskName);
        if (RemoveStartupUnit(taskName) || hadTimer)
            Systemctl({QStringLiteral("daemon-reload")});
        SyncAutostartEntry(taskName, nullptr);
    }

private:
    static QString TimerUnit(const QString &taskName)
    {
        return TaskUnitBaseName(taskName) + QLatin1String(".timer");
    }

    static QString StartupUnit(const QString &taskName)
    {
        return TaskUnitBaseName(taskName) + QLatin1String(StartupSuffix);
    }

    static QString UnitFileName(const QString &taskName, const char *suffix)
    {
        return UserConfigHome() + QLatin1String("/systemd/user/") + TaskUnitBaseName(taskName)
               + QLatin1String(suffix);
    }

    static void Systemctl(QStringList arguments)
    {
        arguments.prepend(QStringLiteral("--user"));
        RunChecked(QStringLiteral("systemctl"), arguments);
    }

    // The timer's service (no option, no install section) or the startup service.
    static QString ServiceText(const QString &taskName, const char *option, const QString &install)
    {
        return QLatin1String("[Unit]\n"
                             "Description=Tolvane2 scheduled task\n"
                             "\n"
                             "[Service]\n"
                             "Type=oneshot\n"
                             "ExecStart=")
               + RunnerCommand(taskName, SystemdQuoted, option) + u'\n' + install;
    }

    // Empty when no trigger has a time the timer can keep (at logon is the autostart entry, at
    // startup a service of its own).
    static QString TimerText(const ITaskDefinition &definition)
    {
        QString schedule;
        for (const auto &trigger : definition.Triggers.Items)
            for (const QString &line : OnCalendarLines(*trigger))
                schedule += QLatin1String("OnCalendar=") + line + u'\n';
        if (schedule.isEmpty())
            return {};
        return QLatin1String("[Unit]\n"
                             "Description=Tolvane2 scheduled task\n"
                             "\n"
                             "[Timer]\n")
               + schedule
               // at the second, so the runner is not started after the minute of its start
               + QLatin1String("AccuracySec=1s\n")
               // a start missed while the computer was off or asleep is made up at once
               + QLatin1String(definition.Settings.StartWhenAvailable ? "Persistent=true\n"
                                                                      : "Persistent=false\n")
               + QLatin1String(definition.Settings.WakeToRun ? "WakeSystem=true\n" : "")
               + QLatin1String("\n"
                               "[Install]\n"
                               "WantedBy=timers.target\n");
    }

    // Disables and removes the timer and its service; true when there was one (the caller
    // reloads the manager).
    static bool RemoveTimerUnits(const QString &taskName)
    {
        const QString service = UnitFileName(taskName, ".service");
        const QString timer = UnitFileName(taskName, ".timer");
        const bool hadTimer = QFileInfo::exists(timer);
        if (!hadTimer && !QFileInfo::exists(service))
            return false;
        if (hadTimer)
            Systemctl({QStringLiteral("disable"), QStringLiteral("--now"), TimerUnit(taskName)});
        RemoveFileIfAny(timer);
        RemoveFileIfAny(service);
        return true;
    }

    static bool RemoveStartupUnit(const QString &taskName)
    {
        const QString service = UnitFileName(taskName, StartupSuffix);
        if (!QFileInfo::exists(service))
            return false;
        Systemctl({QStringLiteral("disable"), StartupUnit(taskName)});
        RemoveFileIfAny(service);
        return true;
    }
};

// ---- the user's crontab ---------------------------------------------------------------------

// The trailing comment that marks the task's lines in the managed block.
QByteArray CronTag(const QString &taskName)
{
    return "# " + TaskUnitBaseName(taskName).toUtf8();
}

// One argument of a crontab command: quoted for /bin/sh, then for cron, which ends the command
// at the first "%" that is not written "\%" and passes every other backslash on. A "\" of the
// text right before its "%" would read as that escape's own backslash: so each "%" stands
// outside the quotes, after the closing one, as "\%", which cron hands to the shell as "%".
QString CronQuoted(const QString &text)
{
    QString argument = ShellQuoted(text);
    argument.replace(u'%', QLatin1String("'\\%'"));
    return argument;
}

QByteArray CronLine(const QString &timeFields, const QString &taskName, const char *option)
{
    return timeFields.toUtf8() + ' ' + RunnerCommand(taskName, CronQuoted, option).toUtf8() + ' '
           + CronTag(taskName);
}

// The crontab with the task's lines of the managed block replaced by `taskLines`; every line
// outside the block stays as it is, an emptied block goes with its markers. nullopt when
// nothing changes.
std::optional<QByteArray> ReplaceTaskLines(const QByteArray &crontab, const QByteArray &tag,
                                           const QList<QByteArray> &taskLines)
{
    QList<QByteArray> lines = crontab.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast(); // the final line break, or an empty crontab
    qsizetype begin = lines.indexOf(QByteArray(CronBeginMarker));
    qsizetype end = begin < 0 ? -1 : lines.indexOf(QByteArray(CronEndMarker), begin + 1);
    if (begin >= 0 && end < 0)
        throw ETaskError(QStringLiteral("The crontab has the line \"%1\" without the line \"%2\"; "
                                        "it was left unchanged.")
                             .arg(QLatin1String(CronBeginMarker), QLatin1String(CronEndMarker)));
    if (begin < 0)
        begin = end = lines.size();

    QList<QByteArray> block;
    bool removed = false;
    for (qsizetype i = begin + 1; i < end; ++i) {
        if (lines[i].endsWith(' ' + tag))
            removed = true;
        else
            block.append(lines[i]);
    }
    if (!removed && taskLines.isEmpty())
        return std::nullopt;
    block += taskLines;

    QList<QByteArray> result = lines.mid(0, begin);
    if (!block.isEmpty())
        result << QByteArray(CronBeginMarker) << block << QByteArray(CronEndMarker);
    result += lines.mid(std::min(end + 1, lines.size()));
    return result.isEmpty() ? QByteArray() : result.join('\n') + '\n';
}

class TCronTaskBackend final : public TTaskBackend
{
public:
    QString Name() const override { return QStringLiteral("cron"); }

    void Install(const QString &taskName, const ITaskDefinition &definition) override
    {
        QList<QByteArray> lines;
        const auto add = [&](const QByteArray &line) {
            // Each line once: the runner's call serves every trigger due (one @reboot line).
            if (!lines.contains(line))
                lines.append(line);
        };
        bool calendar = false;
        for (const auto &trigger : definition.Triggers.Items)
            for (const QString &fields : CronTimeFields(*trigger)) {
                const bool atStartup = fields == QLatin1String("@reboot");
                calendar = calendar || !atStartup;
                add(CronLine(fields, taskName, atStartup ? AtStartupOption : nullptr));
            }
        // cron does not make up starts missed while the computer was off: a calendar call at
        // startup lets the runner take the one missed since the last run
        if (calendar && definition.Settings.StartWhenAvailable)
            add(CronLine(QStringLiteral("@reboot"), taskName, nullptr));
        UpdateCrontab(taskName, lines);
        SyncAutostartEntry(taskName, &definition);
    }

    void Uninstall(const QString &taskName) override
    {
        UpdateCrontab(taskName, {});
        SyncAutostartEntry(taskName, nullptr);
    }

    bool Installed(const QString &taskName) const override
    {
        // A crontab that cannot be read (no crontab tool, cron not allowed) holds no task.
        const TToolResult crontab =
            RunTool(QStringLiteral("crontab"), {QStringLiteral("-l")}, ToolTimeoutMs);
        if (!crontab.Succeeded)
            return false;
        const QByteArray tag = ' ' + CronTag(taskName);
        for (const QByteArray &line : crontab.Output.split('\n'))
            if (line.endsWith(tag))
                return true;
        return false;
    }

    QString Problem() const override
    {
        if (IsCronDaemonRunning())
            return {};
        return QStringLiteral("No cron daemon runs on this computer, and no systemd user manager "
                              "answers: the tasks are kept in your crontab, but none of them "
                              "will start until a cron daemon runs.");
    }

private:
    static void UpdateCrontab(const QString &taskName, const QList<QByteArray> &lines)
    {
        const auto updated = ReplaceTaskLines(ReadCrontab(), CronTag(taskName), lines);
        if (updated)
            WriteCrontab(*updated);
    }

    static QByteArray ReadCrontab()
    {
        const QStringList arguments{QStringLiteral("-l")};
        const TToolResult result = RunTool(QStringLiteral("crontab"), arguments, ToolTimeoutMs);
        if (result.Succeeded)
            return result.Output;
        // A user who never had a crontab gets "no crontab for <user>" and exit code 1.
        if (result.Errors.toLower().contains("no crontab"))
            return {};
        RaiseToolError(QStringLiteral("crontab"), arguments, result);
    }

    static void WriteCrontab(const QByteArray &content)
    {
        QTemporaryFile file;
        if (!file.open() || file.write(content) != content.size() || !file.flush())
            throw ETaskError(QStringLiteral("Cannot write the new crontab to \"%1\": %2")
                                 .arg(file.fileName(), file.errorString()));
        RunChecked(QStringLiteral("crontab"), {file.fileName()});
    }
};

// ---- no system scheduler --------------------------------------------------------------------

class TNoTaskBackend final : public TTaskBackend
{
public:
    QString Name() const override { return QStringLiteral("none"); }
    bool Available() const override { return false; }

    void Install(const QString &taskName, const ITaskDefinition &) override
    {
        throw ETaskError(QStringLiteral("The task \"%1\" cannot be scheduled: no system scheduler "
                                        "(systemd user manager or cron) is available.")
                             .arg(taskName));
    }

    // An entry left from a backend used before still goes.
    void Uninstall(const QString &taskName) override { SyncAutostartEntry(taskName, nullptr); }
};

TTaskBackendFactory &InstalledFactory()
{
    static TTaskBackendFactory factory;
    return factory;
}

} // namespace

QString TaskRunnerPath()
{
    const QString executable = ExecutablePath();
    const QString beside = executable.isEmpty()
                               ? QString()
                               : QFileInfo(executable).absolutePath() + u'/' + QLatin1String(RunnerName);
    if (!beside.isEmpty() && QFileInfo(beside).isExecutable())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(QLatin1String(RunnerName));
    // Neither: the place it is installed to, so the schedule works once it is there.
    return onPath.isEmpty() ? beside : onPath;
}

void UninstallEverywhere(TTaskBackend &current, const QString &taskName)
{
    current.Uninstall(taskName);
    for (const auto &other : {NewSystemdTaskBackend(), NewCronTaskBackend()})
        if (other->Name() != current.Name() && other->Installed(taskName))
            other->Uninstall(taskName);
}

bool IsCronDaemonRunning(const QString &procFolder)
{
    static const QStringList DaemonNames = {QStringLiteral("cron"), QStringLiteral("crond"),
                                            QStringLiteral("cronie"), QStringLiteral("fcron"),
                                            QStringLiteral("dcron")};
    const QDir proc(procFolder);
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly)
            && DaemonNames.contains(QString::fromUtf8(comm.readAll()).trimmed()))
            return true;
    }
    return false;
}

std::unique_ptr<TTaskBackend> DetectTaskBackend()
{
    if (RunTool(QStringLiteral("systemctl"),
                {QStringLiteral("--user"), QStringLiteral("show-environment")}, DetectTimeoutMs)
            .Succeeded)
        return NewSystemdTaskBackend();
    if (!QStandardPaths::findExecutable(QStringLiteral("crontab")).isEmpty())
        return NewCronTaskBackend();
    return NewNoTaskBackend();
}

void SetTaskBackendFactory(TTaskBackendFactory factory)
{
    InstalledFactory() = std::move(factory);
}

std::unique_ptr<TTaskBackend> CreateTaskBackend()
{
    const TTaskBackendFactory &factory = InstalledFactory();
    return factory ? factory() : DetectTaskBackend();
}

std::unique_ptr<TTaskBackend> NewSystemdTaskBackend()
{
    return std::make_unique<TSystemdTaskBackend>();
}

std::unique_ptr<TTaskBackend> NewCronTaskBackend()
{
    return std::make_unique<TCronTaskBackend>();
}

std::unique_ptr<TTaskBackend> NewNoTaskBackend()
{
    return std::make_unique<TNoTaskBackend>();
}

} // namespace tolvane
