#include "scheduler/platform/UTaskRunner.h"

#include "scheduler/platform/UTaskCalendar.h"
#include "scheduler/platform/UTaskStore.h"
#include "scheduler/saTaskTypes.h"
#include "scheduler/saTaskUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tolvane {

namespace {

constexpr TDateTime Never = std::numeric_limits<TDateTime>::max();

void Report(const QString &message)
{
    std::fprintf(stderr, "tolvane2-taskrun: %s\n", message.toLocal8Bit().constData());
}

bool IsProcessAlive(qint64 pid)
{
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM))
        return false;
    // a runner that ended but was not reaped (no reaping init, as in some containers) is a
    // zombie: it has ended all the same
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd < 0 || line.mid(nameEnd + 2, 1) != "Z";
}

TDateTime AddSeconds(TDateTime moment, qint64 seconds)
{
    return moment + double(seconds) / SecsPerDay;
}

QString ReadLine(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// A batch file we may run through /bin/sh although it lacks its run bit.
bool IsScript(const QString &fileName)
{
    if (fileName.endsWith(".sh", Qt::CaseInsensitive) || fileName.endsWith(".bat", Qt::CaseInsensitive))
        return true;
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "#!";
}

const IAction *FirstProgramAction(const ITaskDefinition &definition)
{
    for (const auto &action : definition.Actions.Items)
        if (action && action->Type == TASK_ACTION_EXEC)
            return action.get();
    return nullptr;
}

// The result of a finished child as shells report it.
int ResultOf(int status)
{
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : TaskResultNotExecutable;
}

} // namespace

QStringList SplitCommandArguments(const QString &text)
{
    QStringList words;
    QString word;
    bool inWord = false;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\\') {
            if (++i == length)
                throw ETaskError(QString("The arguments end with a lone backslash: %1").arg(text));
            word += text[i];
        } else if (c == '\'') {
            const qsizetype close = text.indexOf('\'', i + 1);
            if (close < 0)
                throw ETaskError(QString("The arguments have a ' that is not closed: %1").arg(text));
            word += text.mid(i + 1, close - i - 1);
            i = close;
        } else if (c == '"') {
            for (++i; i < length && text[i] != '"'; ++i) {
                // inside double quotes a backslash escapes only these
                if (text[i] == '\\' && i + 1 < length && QStringView(u"\"\\$`").contains(text[i + 1]))
                    ++i;
                word += text[i];
            }
            if (i == length)
                throw ETaskError(QString("The arguments have a \" that is not closed: %1").arg(text));
        } else {
            word += c;
        }
    }
    if (inWord)
        words << word;
    return words;
}

bool IsOnBatteries(const QString &powerSupplyFolder)
{
    const QDir folder(powerSupplyFolder);
    bool hasMains = false;
    for (const QString &supply : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (ReadLine(folder.filePath(supply + "/type")) != "Mains")
            continue;
        hasMains = true;
        if (ReadLine(folder.filePath(supply + "/online")) == "1")
            return false;
    }
    return hasMains;
}

TTaskRunner::TTaskRunner(TTaskStore &store, TTaskRunnerEnvironment environment)
    : FStore(store), FEnvironment(std::move(environment))
{
    if (!FEnvironment.Now)
        FEnvironment.Now = [] { return tolvane::Now(); };
    if (!FEnvironment.Sleep)
        FEnvironment.Sleep = [](int msecs) { QThread::msleep(msecs); };
    if (!FEnvironment.StopRequested)
        FEnvironment.StopRequested = [] { return false; };
}

int TTaskRunner::Run(const QString &name, TTaskStartReason reason)
{
    const auto definition = FStore.Load(name);
    if (!definition)
        throw ETaskError(QString("The task \"%1\" does not exist.").arg(name));
    if (reason == TTaskStartReason::Demand) {
        if (!definition->Settings.AllowDemandStart)
            throw ETaskError(QString("The task \"%1\" does not allow a start on demand.").arg(name));
    } else if (!IsDue(*definition, reason)) {
        return 0;
    }
    if (definition->Settings.DisallowStartIfOnBatteries && IsOnBatteries(FEnvironment.PowerSupplyFolder))
        return 0;
    if (!WaitForOtherInstance(name, *definition))
        return 0;
    TTaskRunState state = FStore.LoadState(name);
    state.Queued = false;
    state.RestartsDone = 0;
    return RunWithRestarts(name, *definition, state);
}

bool TTaskRunner::IsDue(const ITaskDefinition &definition, TTaskStartReason reason) const
{
    if (!definition.Settings.Enabled)
        return false;
    const TDateTime now = FEnvironment.Now();
    for (const auto &trigger : definition.Triggers.Items) {
        if (!trigger || !trigger->Enabled)
            continue;
        switch (trigger->Type) {
        case TASK_TRIGGER_BOOT:
            if (reason == TTaskStartReason::Startup)
                return true;
            break;
        case TASK_TRIGGER_LOGON:
            if (reason == TTaskStartReason::Logon)
                return true;
            break;
        case TASK_TRIGGER_TIME: case TASK_TRIGGER_DAILY: case TASK_TRIGGER_WEEKLY:
        case TASK_TRIGGER_MONTHLY: case TASK_TRIGGER_MONTHLYDOW:
            if (reason == TTaskStartReason::Scheduled && IsTriggerDue(*trigger, now))
                return true;
            break;
        default: // event, idle and session kinds are kept but never started here
            break;
        }
    }
    return false;
}

bool TTaskRunner::WaitForOtherInstance(const QString &name, const ITaskDefinition &definition)
{
    TTaskRunState state = FStore.LoadState(name);
    const qint64 other = state.RunningPid;
    if (other == qint64(::getpid()) || !IsProcessAlive(other))
        return true;
    const auto ended = [other] { return !IsProcessAlive(other); };
    switch (definition.Settings.MultipleInstances) {
    case TASK_INSTANCES_PARALLEL:
        return true;
    case TASK_INSTANCES_QUEUE:
        state.Queued = true;
        FStore.SaveState(name, state);
        SleepUntil(Never, [&] { return ended() || FEnvironment.StopRequested(); });
        if (!ended()) {
            state = FStore.LoadState(name);
            state.Queued = false;
            FStore.SaveState(name, state);
            return false;
        }
        return true;
    case TASK_INSTANCES_STOP_EXISTING:
        Terminate(pid_t(other), ended);
        return true;
    default: // ignore new
        return false;
    }
}

int TTaskRunner::RunWithRestarts(const QString &name, const ITaskDefinition &definition,
                                 TTaskRunState &state)
{
    const auto &settings = definition.Settings;
    for (;;) {
        // the runner stays the running instance through the restart intervals
        state.RunningPid = ::getpid();
        state.LastRunTime = FEnvironment.Now();
        FStore.SaveState(name, state);
        state.LastTaskResult = RunAction(definition);
        const bool restart = state.LastTaskResult != 0 && state.RestartsDone < settings.RestartCount
            && !FEnvironment.StopRequested();
        if (restart) {
            FStore.SaveState(name, state);
            const TDateTime at =
                AddSeconds(FEnvironment.Now(), DurationToSeconds(settings.RestartInterval));
            if (!SleepUntil(at, FEnvironment.StopRequested)) {
                ++state.RestartsDone;
                continue;
            }
        }
        state.RunningPid = 0;
        FStore.SaveState(name, state);
        return state.LastTaskResult;
    }
}

int TTaskRunner::RunAction(const ITaskDefinition &definition)
{
    const IAction *action = FirstProgramAction(definition);
    if (!action) {
        Report("The task has no program to start.");
        return TaskResultBadCommand;
    }
    QStringList arguments;
    try {
        arguments = SplitCommandArguments(action->Arguments);
    } catch (const ETaskError &error) {
        Report(error.Message());
        return TaskResultBadCommand;
    }
    QString program = action->Path;
    if (!program.contains('/'))
        program = QStandardPaths::findExecutable(program);
    const QFileInfo programInfo(program);
    if (program.isEmpty() || !programInfo.isFile()) {
        Report(QString("The program \"%1\" does not exist.").arg(action->Path));
        return TaskResultNotFound;
    }
    if (!programInfo.isExecutable()) {
        if (!IsScript(program)) {
            Report(QString("The program \"%1\" is not executable.").arg(action->Path));
            return TaskResultNotExecutable;
        }
        arguments.prepend(program);
        program = "/bin/sh";
    }
    const QString folder = action->WorkingDirectory.isEmpty() ? QDir::homePath() : action->WorkingDirectory;
    if (!QFileInfo(folder).isDir()) {
        Report(QString("The working folder \"%1\" does not exist.").arg(folder));
        return TaskResultNotFound;
    }

    // everything the child needs is made before fork: after it only async-signal-safe calls
    const QByteArray programPath = QFile::encodeName(program);
    const QByteArray folderPath = QFile::encodeName(folder);
    std::vector<QByteArray> words{programPath};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        Report(QString("The program \"%1\" could not be started: %2").arg(program, qt_error_string(errno)));
        return TaskResultNotExecutable;
    }
    if (pid == 0) {
        ::setpgid(0, 0); // its own group, so a time limit also ends what the action started
        if (::chdir(folderPath.constData()) != 0)
            ::_exit(TaskResultNotFound);
        ::execv(programPath.constData(), argv.data());
        ::_exit(errno == ENOENT ? TaskResultNotFound : TaskResultNotExecutable);
    }
    ::setpgid(pid, pid); // also here: the group must exist before we may signal it
    return WaitForAction(pid, DurationToSeconds(definition.Settings.ExecutionTimeLimit));
}

int TTaskRunner::WaitForAction(pid_t pid, qint64 limitSeconds)
{
    int status = 0;
    bool reaped = false;
    const auto ended = [&] {
        reaped = reaped || ::waitpid(pid, &status, WNOHANG) == pid;
        return reaped;
    };
    const TDateTime deadline =
        limitSeconds > 0 ? AddSeconds(FEnvironment.Now(), limitSeconds) : Never;
    if (!SleepUntil(deadline, [&] { return ended() || FEnvironment.StopRequested(); }) || !ended())
        Terminate(-pid, ended);
    if (!reaped)
        ::waitpid(pid, &status, 0); // after SIGKILL this does not wait long
    return ResultOf(status);
}

void TTaskRunner::Terminate(pid_t target, const std::function<bool()> &ended)
{
    ::kill(target, SIGTERM);
    if (SleepUntil(AddSeconds(FEnvironment.Now(), FEnvironment.GraceSeconds), ended))
        return;
    ::kill(target, SIGKILL);
    SleepUntil(AddSeconds(FEnvironment.Now(), FEnvironment.GraceSeconds), ended);
}

bool TTaskRunner::SleepUntil(TDateTime until, const std::function<bool()> &done)
{
    while (!done()) {
        if (FEnvironment.Now() >= until)
            return false;
        FEnvironment.Sleep(FEnvironment.PollMsecs);
    }
    return true;
}

} // namespace tolvane
