#include "scheduler/platform/UTaskRunner.h"

#include "platform/UFileIO.h"
#include "scheduler/platform/UTaskBackend.h"
#include "scheduler/platform/UTaskCalendar.h"
#include "scheduler/platform/UTaskStore.h"
#include "scheduler/saTaskTypes.h"
#include "scheduler/saTaskUtils.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

std::vector<const IAction *> ProgramActions(const ITaskDefinition &definition)
{
    std::vector<const IAction *> actions;
    for (const auto &action : definition.Actions.Items)
        if (action && action->Type == TASK_ACTION_EXEC)
            actions.push_back(action.get());
    return actions;
}

bool IsTimeTrigger(int type)
{
    switch (type) {
    case TASK_TRIGGER_TIME: case TASK_TRIGGER_DAILY: case TASK_TRIGGER_WEEKLY:
    case TASK_TRIGGER_MONTHLY: case TASK_TRIGGER_MONTHLYDOW:
        return true;
    default:
        return false;
    }
}

QString ReasonOption(TTaskStartReason reason)
{
    switch (reason) {
    case TTaskStartReason::Scheduled: return "--scheduled";
    case TTaskStartReason::Startup: return "--scheduled --at-startup";
    case TTaskStartReason::Logon: return "--scheduled --at-logon";
    case TTaskStartReason::Demand: break;
    }
    return "--demand";
}

// True when a route table of /proc/net has a line, after its header, whose interface (column
// `ifaceColumn`) is not "lo" and whose flags (hex, column `flagsColumn`) say it is up.
bool HasRouteUp(const QString &fileName, int ifaceColumn, int flagsColumn, bool header)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = header ? 1 : 0; i < lines.size(); ++i) {
        const QList<QByteArray> columns = lines[i].simplified().split(' ');
        if (columns.size() <= std::max(ifaceColumn, flagsColumn))
            continue;
        constexpr uint RouteUp = 0x1;
        if (columns[ifaceColumn] != "lo" && (columns[flagsColumn].toUInt(nullptr, 16) & RouteUp))
            return true;
    }
    return false;
}

// The result of a finished child as shells report it.
int ResultOf(int status)
{
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : TaskResultNotExecutable;
}

// Stops the runner of a running instance, for a start that stops the existing one: SIGTERM
// asks it to end its programs as the task allows, and a second one after the grace period
// insists (it then no longer waits for a program that ignores the first but may not be killed).
// The runner is never killed: its programs would keep the task's lock, with none to end them.
class TRunnerStop
{
public:
    // `running` names a runner that is alive; a later one than the last asked is asked anew.
    void Ask(const TTaskRunState &running, TDateTime now, int graceSeconds)
    {
        if (running.RunningPid != FPid || running.RunningPidStart != FPidStart) {
            FPid = running.RunningPid;
            FPidStart = running.RunningPidStart;
            FInsistAt = AddSeconds(now, graceSeconds);
        } else if (now < FInsistAt) {
            return; // asked, within the grace period; or insisted on already
        } else {
            FInsistAt = Never;
        }
        ::kill(pid_t(FPid), SIGTERM);
    }

private:
    qint64 FPid = 0;
    qint64 FPidStart = 0;
    TDateTime FInsistAt = 0;
};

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

bool IsNetworkAvailable(const QString &routeFolder)
{
    return HasRouteUp(routeFolder + "/route", 0, 3, true)
           || HasRouteUp(routeFolder + "/ipv6_route", 9, 8, false);
}

qint64 ProcessStartTime(qint64 pid)
{
    if (pid <= 0)
        return 0;
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return 0;
    // after the name: the state (field 3) ... the start time (field 22)
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
        return 0;
    return fields[19].toLongLong();
}

bool IsRecordedRunnerAlive(const TTaskRunState &state)
{
    return state.RunningPid > 0 && state.RunningPidStart > 0
           && ProcessStartTime(state.RunningPid) == state.RunningPidStart;
}

bool IsTaskLockHeld(const QString &lockFile)
{
    // Read from the kernel's list of locks, never by taking the lock: a lock taken only to look
    // keeps, for its moment, a runner from taking it, and a task that ignores new starts would
    // then refuse a start that is due.
    struct stat file {};
    if (::lstat(QFile::encodeName(lockFile).constData(), &file) != 0 || !S_ISREG(file.st_mode))
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a waiter has "->" after the number
    const QByteArray held = QByteArray::number(major(file.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(minor(file.st_dev), 16).rightJustified(2, '0')
                            + ':' + QByteArray::number(quint64(file.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields[1] == "FLOCK" && fields[5] == held)
            return true;
    }
    return false;
}

// The task's lock file, held by the runner that decides and runs; parallel runners take it only
// to decide. The programs of a run hold it with their runner (it is handed down on exec, see
// FInheritedLock), and the kernel drops it when all of them have ended, however they end.
class TTaskRunner::TInstanceLock
{
public:
    explicit TInstanceLock(const QString &fileName)
        : FFileName(fileName), FHandle(Open(fileName))
    {
    }
    ~TInstanceLock() { Release(); }
    TInstanceLock(const TInstanceLock &) = delete;
    TInstanceLock &operator=(const TInstanceLock &) = delete;

    // True when the lock was taken now or is held already.
    bool TryTake()
    {
        while (!FHeld && ::flock(FHandle.Get(), LOCK_EX | LOCK_NB) == 0) {
            FHeld = IsStillTheFile();
            // The task's removal took the file away meanwhile (TTaskStore::Remove): a lock on
            // it would keep no other runner out.
            if (!FHeld)
                FHandle = Open(FFileName);
        }
        return FHeld;
    }
    int Handle() const { return FHandle.Get(); }
    void Release()
    {
        if (FHeld)
            ::flock(FHandle.Get(), LOCK_UN);
        FHeld = false;
    }
    // Leaves the lock to the programs that inherited it, when one was left running: it stays
    // held until they end, where unlocking would free it for them too.
    void LeaveToPrograms() { FHeld = false; }

private:
    static TFileHandle Open(const QString &fileName)
    {
        TFileHandle handle(::open(QFile::encodeName(fileName).constData(),
                                  O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!handle.IsOpen())
            throw ETaskError(QString("Cannot open the task's lock file \"%1\": %2")
                                 .arg(fileName, SystemErrorText(errno)));
        return handle;
    }
    // Whether the file the handle holds still bears the name.
    bool IsStillTheFile() const
    {
        struct stat held {};
        struct stat named {};
        return ::fstat(FHandle.Get(), &held) == 0
               && ::lstat(QFile::encodeName(FFileName).constData(), &named) == 0
               && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    }

    QString FFileName;
    TFileHandle FHandle;
    bool FHeld = false;
};

TTaskRunner::TTaskRunner(TTaskStore &store, TTaskRunnerEnvironment environment)
    : FStore(store), FEnvironment(std::move(environment))
{
    if (!FEnvironment.Now)
        FEnvironment.Now = [] { return tolvane::Now(); };
    if (!FEnvironment.Sleep)
        FEnvironment.Sleep = [](int msecs) { QThread::msleep(msecs); };
    if (!FEnvironment.StopRequested)
        FEnvironment.StopRequested = [] { return false; };
    if (!FEnvironment.StopInsisted)
        FEnvironment.StopInsisted = [] { return false; };
}

int TTaskRunner::Run(const QString &name, TTaskStartReason reason)
{
    try {
        return RunTask(name, reason);
    } catch (const ETaskError &error) {
        // A refused task or state file, or a refused demand start: said in the task's log too,
        // where the store can say it safely.
        FStore.AppendLogWhereSafe(name, FEnvironment.Now(),
                                  QString("Not started (%1): %2").arg(ReasonOption(reason), error.Message()));
        throw;
    }
}

int TTaskRunner::RunTask(const QString &name, TTaskStartReason reason)
{
    const auto definition = FStore.Load(name);
    if (!definition)
        throw ETaskError(QString("The task \"%1\" does not exist.").arg(name));
    const ITaskSettings &settings = definition->Settings;
    if (reason == TTaskStartReason::Demand && !settings.AllowDemandStart)
        throw ETaskError(QString("The task \"%1\" does not allow a start on demand.").arg(name));
    if (reason == TTaskStartReason::Demand && !settings.Enabled)
        throw ETaskError(QString("The task \"%1\" is disabled.").arg(name));
    if (!settings.Enabled) {
        Refuse(name, reason, "the task is disabled");
        return 0;
    }
    if (settings.DisallowStartIfOnBatteries && IsOnBatteries(FEnvironment.PowerSupplyFolder)) {
        Refuse(name, reason, "the computer runs on batteries");
        return 0;
    }
    if (settings.RunOnlyIfNetworkAvailable && !IsNetworkAvailable(FEnvironment.RouteFolder)) {
        Refuse(name, reason, "no network is available");
        return 0;
    }
    // A call that is not due never waits for, nor stops, a running instance; under the lock
    // below the state is read again.
    if (const QString why = NotDueReason(name, *definition, reason, FStore.LoadState(name).LastRunTime);
        !why.isEmpty()) {
        // the call installed for the deletion of an expired task is not due for a run
        if (!DeleteWhenExpired(name, *definition))
            Refuse(name, reason, why);
        return 0;
    }
    TInstanceLock lock(FStore.InstanceLockFile(name));
    if (!TakeInstance(name, *definition, reason, lock))
        return 0;
    // The state is read only under the lock, so a repeated call sees the run recorded here.
    TTaskRunState state = FStore.LoadState(name);
    const QString why = NotDueReason(name, *definition, reason, state.LastRunTime);
    if (!why.isEmpty()) {
        Refuse(name, reason, why);
        return 0;
    }
    state.Queued = false;
    state.RestartsDone = 0;
    state.RunningPid = ::getpid();
    state.RunningPidStart = ProcessStartTime(state.RunningPid);
    state.LastRunTime = FEnvironment.Now();
    FStore.SaveState(name, state);
    // Runs of the parallel policy only needed the lock to record their start; the programs of
    // the others hold it with the runner, so that it outlives a runner killed mid-run as long
    // as its program runs.
    if (settings.MultipleInstances == TASK_INSTANCES_PARALLEL)
        lock.Release();
    else
        FInheritedLock = lock.Handle();
    const int result = RunWithRestarts(name, *definition, state);
    FInheritedLock = -1;
    if (FActionLeftRunning)
        lock.LeaveToPrograms();
    else
        lock.Release();
    // a task deleted while it ran leaves no state or lock behind
    FStore.RemoveLeftovers(name);
    DeleteWhenExpired(name, *definition);
    return result;
}

bool TTaskRunner::DeleteWhenExpired(const QString &name, const ITaskDefinition &definition)
{
    const QString &delay = definition.Settings.DeleteExpiredTaskAfter;
    if (delay.isEmpty())
        return false;
    const TDateTime now = FEnvironment.Now();
    const auto expiry = TaskExpiry(definition, now);
    if (!expiry)
        return false;
    const TDateTime deletion = AddSeconds(*expiry, DurationToSeconds(delay));
    if (deletion <= now) {
        UninstallEverywhere(Backend(), name);
        FStore.Remove(name);
        Report(name + ": deleted, as the task has expired.");
        return true;
    }
    // the calendar counts whole minutes: the call comes at the first one after the delay
    const TDateTime call = AddSeconds(deletion, 59);
    ITaskDefinition wakeUp = definition;
    wakeUp.Triggers = {};
    wakeUp.Triggers.Create(TASK_TRIGGER_TIME)->StartBoundary =
        FormatDateTime("yyyy-mm-dd", call) + 'T' + FormatDateTime("hh:nn", call) + ":00";
    Backend().Install(name, wakeUp);
    return false;
}

TTaskBackend &TTaskRunner::Backend()
{
    if (!FEnvironment.Backend)
        FEnvironment.Backend = CreateTaskBackend();
    return *FEnvironment.Backend;
}

QString TTaskRunner::NotDueReason(const QString &name, const ITaskDefinition &definition,
                                  TTaskStartReason reason, TDateTime lastRun) const
{
    if (reason == TTaskStartReason::Demand)
        return {};
    const int wanted = reason == TTaskStartReason::Startup ? TASK_TRIGGER_BOOT
                       : reason == TTaskStartReason::Logon ? TASK_TRIGGER_LOGON
                                                           : -1;
    const TDateTime now = FEnvironment.Now();
    // The starts a calendar call may be for: from LateSeconds ago, or for a task that starts
    // when available from the last run or the task's saving on, and never one at or before the
    // recorded last run (to the minute: that one has run).
    TDateTime since = AddSeconds(now, -FEnvironment.LateSeconds);
    if (definition.Settings.StartWhenAvailable)
        since = std::min(since, std::max(lastRun, FStore.SavedTime(name)));
    since = std::max(since, lastRun);
    // The runner is started at the logon of the account the task is scheduled in: a logon
    // trigger for another user never falls due.
    QString otherUser;
    for (const auto &trigger : definition.Triggers.Items) {
        if (!trigger || !trigger->Enabled)
            continue;
        if (trigger->Type == wanted) {
            const QString &user = trigger->UserId;
            if (wanted != TASK_TRIGGER_LOGON || user.isEmpty() || user == CurrentUserName())
                return {};
            otherUser = user;
            continue;
        }
        if (reason == TTaskStartReason::Scheduled && IsTimeTrigger(trigger->Type)) {
            // NextTriggerOccurrence is strictly after its minute: a start in the first minute
            // counts, unless that is the minute of the last run
            const TDateTime from = std::max(AddSeconds(since, -60), lastRun);
            const auto start = NextTriggerOccurrence(*trigger, from);
            if (start && *start <= now)
                return {};
        }
    }
    if (!otherUser.isEmpty())
        return QString("the task's logon trigger is for the user \"%1\", not for \"%2\", who logged on")
            .arg(EscapeControlChars(otherUser), EscapeControlChars(CurrentUserName()));
    if (reason != TTaskStartReason::Scheduled)
        return QString("the task has no enabled trigger for the call %1").arg(ReasonOption(reason));
    return QString("no start of the task fell due since %1 that has not run yet (last run: %2)")
        .arg(FormatDateTime("yyyy-mm-dd hh:nn:ss", since),
             lastRun > 0 ? FormatDateTime("yyyy-mm-dd hh:nn:ss", lastRun) : QString("never"));
}

bool TTaskRunner::TakeInstance(const QString &name, const ITaskDefinition &definition,
                               TTaskStartReason reason, TInstanceLock &lock)
{
    if (lock.TryTake())
        return true;
    const auto taken = [&] { return lock.TryTake(); };
    const int policy = definition.Settings.MultipleInstances;
    switch (policy) {
    case TASK_INSTANCES_IGNORE_NEW:
        Refuse(name, reason, "an instance of the task is running and the task ignores new starts");
        return false;
    case TASK_INSTANCES_QUEUE:
        // One step: the running runner may be recording its start right now.
        FStore.UpdateState(name, [](TTaskRunState &state) { state.Queued = true; });
        break;
    default:
        // stop existing: the wait below stops the running instance; parallel: the lock is held
        // only while a runner records its start
        break;
    }
    const QString lockFile = FStore.InstanceLockFile(name);
    FStore.AppendLog(name, FEnvironment.Now(),
                     QString("Waiting (%1) for the task's lock file \"%2\", which another runner holds.")
                         .arg(ReasonOption(reason), EscapeControlChars(lockFile)));
    // Real time, not the clock of the calendar: what is waited for is another process.
    const int waitMsecs = FEnvironment.LockWaitSeconds * 1000;
    QDeadlineTimer giveUp(waitMsecs);
    const bool waitsForRuns = policy != TASK_INSTANCES_PARALLEL;
    TRunnerStop stop;
    QString notDue;
    // Whether the wait ends without the lock. The state is read at every look: the holder may
    // record its run only now, and another runner may follow it.
    const auto givesUp = [&] {
        const TTaskRunState state = FStore.LoadState(name);
        if (policy == TASK_INSTANCES_STOP_EXISTING) {
            // the holder may have started the very run this call is for: that one goes on
            notDue = NotDueReason(name, definition, reason, state.LastRunTime);
            if (!notDue.isEmpty())
                return true;
        }
        if (!waitsForRuns || !IsRecordedRunnerAlive(state))
            return giveUp.hasExpired();
        giveUp.setRemainingTime(waitMsecs);
        if (policy == TASK_INSTANCES_STOP_EXISTING)
            stop.Ask(state, FEnvironment.Now(), FEnvironment.GraceSeconds);
        return false;
    };
    if (SleepUntil(Never, [&] { return taken() || FEnvironment.StopRequested() || givesUp(); })
        && taken())
        return true;
    if (policy == TASK_INSTANCES_QUEUE)
        FStore.UpdateState(name, [](TTaskRunState &state) { state.Queued = false; });
    if (FEnvironment.StopRequested())
        Refuse(name, reason, "the runner was stopped while it waited for the running instance");
    else if (!notDue.isEmpty())
        Refuse(name, reason, notDue);
    else
        Refuse(name, reason,
               QString("the task's lock file \"%1\" was held for %2 seconds while no run of the "
                       "task went on")
                   .arg(EscapeControlChars(lockFile))
                   .arg(FEnvironment.LockWaitSeconds));
    return false;
}

void TTaskRunner::Refuse(const QString &name, TTaskStartReason reason, const QString &why)
{
    Tell(name, QString("Not started (%1): %2.").arg(ReasonOption(reason), why));
}

void TTaskRunner::Tell(const QString &name, const QString &line)
{
    Report(name + ": " + line);
    // A task deleted while it ran keeps no log: a task made later under its name would begin
    // with this run's lines.
    if (FStore.Exists(name))
        FStore.AppendLog(name, FEnvironment.Now(), line);
}

int TTaskRunner::RunWithRestarts(const QString &name, const ITaskDefinition &definition,
                                 TTaskRunState &state)
{
    const auto &settings = definition.Settings;
    for (;;) {
        state.LastTaskResult = RunActions(name, definition);
        // a program left running is not started a second time beside itself
        const bool restart = state.LastTaskResult != 0 && state.RestartsDone < settings.RestartCount
            && !FEnvironment.StopRequested() && !FActionLeftRunning;
        if (restart) {
            SaveRunState(name, state);
            const TDateTime at =
                AddSeconds(FEnvironment.Now(), DurationToSeconds(settings.RestartInterval));
            if (!SleepUntil(at, FEnvironment.StopRequested)) {
                // the runner stays the running instance through the restart intervals
                ++state.RestartsDone;
                state.LastRunTime = FEnvironment.Now();
                SaveRunState(name, state);
                continue;
            }
        }
        state.RunningPid = 0;
        state.RunningPidStart = 0;
        SaveRunState(name, state);
        return state.LastTaskResult;
    }
}

void TTaskRunner::SaveRunState(const QString &name, const TTaskRunState &run)
{
    FStore.UpdateState(name, [&run](TTaskRunState &stored) {
        stored.LastTaskResult = run.LastTaskResult;
        // A run of the parallel policy that started later keeps its start and its running
        // mark: set back, they would make the later start due once more. A start waiting in
        // the queue keeps its mark.
        if (stored.LastRunTime > run.LastRunTime)
            return;
        const bool queued = stored.Queued;
        stored = run;
        stored.Queued = queued;
    });
}

TDateTime TTaskRunner::Deadline(const ITaskDefinition &definition) const
{
    const TDateTime now = FEnvironment.Now();
    const qint64 limitSeconds = DurationToSeconds(definition.Settings.ExecutionTimeLimit);
    TDateTime deadline = limitSeconds > 0 ? AddSeconds(now, limitSeconds) : Never;
    for (const auto &trigger : definition.Triggers.Items) {
        if (!trigger || !trigger->Enabled || !trigger->Repetition.StopAtDurationEnd)
            continue;
        if (const auto end = RepetitionEnd(*trigger, now))
            deadline = std::min(deadline, *end);
    }
    return deadline;
}

int TTaskRunner::RunActions(const QString &name, const ITaskDefinition &definition)
{
    const std::vector<const IAction *> actions = ProgramActions(definition);
    if (actions.empty()) {
        Tell(name, "The task has no program to start.");
        return TaskResultBadCommand;
    }
    const TDateTime deadline = Deadline(definition);
    int result = 0;
    for (const IAction *action : actions) {
        result = RunAction(name, *action, deadline, definition.Settings);
        if (result != 0 || FEnvironment.StopRequested())
            break;
    }
    return result;
}

int TTaskRunner::RunAction(const QString &name, const IAction &action, TDateTime deadline,
                           const ITaskSettings &settings)
{
    QStringList arguments;
    try {
        arguments = SplitCommandArguments(action.Arguments);
    } catch (const ETaskError &error) {
        Tell(name, error.Message());
        return TaskResultBadCommand;
    }
    QString program = action.Path;
    if (!program.contains('/'))
        program = QStandardPaths::findExecutable(program);
    const QFileInfo programInfo(program);
    if (program.isEmpty() || !programInfo.isFile()) {
        Tell(name, QString("The program \"%1\" does not exist.").arg(action.Path));
        return TaskResultNotFound;
    }
    if (!programInfo.isExecutable()) {
        if (!IsScript(program)) {
            Tell(name, QString("The program \"%1\" is not executable.").arg(action.Path));
            return TaskResultNotExecutable;
        }
        arguments.prepend(program);
        program = "/bin/sh";
    }
    const QString folder = action.WorkingDirectory.isEmpty() ? QDir::homePath() : action.WorkingDirectory;
    if (!QFileInfo(folder).isDir()) {
        Tell(name, QString("The working folder \"%1\" does not exist.").arg(folder));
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

    // A stop signal sent to the program's group before the program runs would meet the
    // runner's own handler in the child and be lost: it waits, blocked, until the child has the
    // default handling back, and ends the program then.
    sigset_t stopSignal, before;
    sigemptyset(&stopSignal);
    sigaddset(&stopSignal, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &stopSignal, &before);
    const pid_t pid = ::fork();
    if (pid != 0)
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) {
        Tell(name, QString("The program \"%1\" could not be started: %2")
                       .arg(program, qt_error_string(errno)));
        return TaskResultNotExecutable;
    }
    if (pid == 0) {
        ::signal(SIGTERM, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        ::setpgid(0, 0); // its own group, so a time limit also ends what the action started
        if (FInheritedLock >= 0)
            ::fcntl(FInheritedLock, F_SETFD, 0); // the program keeps the task's instance
        if (::chdir(folderPath.constData()) != 0)
            ::_exit(TaskResultNotFound);
        ::execv(programPath.constData(), argv.data());
        ::_exit(errno == ENOENT ? TaskResultNotFound : TaskResultNotExecutable);
    }
    ::setpgid(pid, pid); // also here: the group must exist before we may signal it
    return WaitForAction(name, program, pid, deadline, settings);
}

int TTaskRunner::WaitForAction(const QString &name, const QString &program, pid_t pid,
                               TDateTime deadline, const ITaskSettings &settings)
{
    int status = 0;
    bool reaped = false;
    const auto ended = [&] {
        reaped = reaped || ::waitpid(pid, &status, WNOHANG) == pid;
        return reaped;
    };
    const auto mustStop = [&] {
        return FEnvironment.StopRequested()
               || (settings.StopIfGoingOnBatteries && IsOnBatteries(FEnvironment.PowerSupplyFolder));
    };
    if (SleepUntil(deadline, [&] { return ended() || mustStop(); }) && ended())
        return ResultOf(status);
    // The task's log says why its program ended before its time; without a hard stop it is
    // only asked to, and a later line says when it does not.
    const QString why = FEnvironment.StopRequested() ? QStringLiteral("on a stop request (SIGTERM)")
                        : mustStop() ? QStringLiteral("as the computer went on batteries")
                                     : QString("after the task's time limit (%1)")
                                           .arg(settings.ExecutionTimeLimit);
    Tell(name, QString("The program \"%1\" is %2 %3.")
                   .arg(EscapeControlChars(program),
                        settings.AllowHardTerminate ? QStringLiteral("stopped")
                                                    : QStringLiteral("asked to stop"),
                        why));
    if (settings.AllowHardTerminate) {
        Terminate(-pid, ended);
    } else if (const QString gaveUp = AskToEnd(-pid, ended, settings.ExecutionTimeLimit);
               !gaveUp.isEmpty()) {
        // Not reaped: the program goes on, without the runner.
        const QString line =
            QString("The program \"%1\" (process group %2) did not end on SIGTERM, and the task "
                    "does not allow a hard stop: the runner stopped waiting for it %3 and left it "
                    "running.")
                .arg(EscapeControlChars(program))
                .arg(pid)
                .arg(gaveUp);
        Tell(name, line);
        FActionLeftRunning = true;
        return 128 + SIGTERM;
    }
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

QString TTaskRunner::AskToEnd(pid_t target, const std::function<bool()> &ended, const QString &limit)
{
    ::kill(target, SIGTERM);
    // Real time, not the clock of the calendar: what is waited for is another process.
    const qint64 limitSeconds = DurationToSeconds(limit);
    const QDeadlineTimer giveUp = limitSeconds > 0 ? QDeadlineTimer(std::chrono::seconds(limitSeconds))
                                                   : QDeadlineTimer(QDeadlineTimer::Forever);
    SleepUntil(Never, [&] { return ended() || FEnvironment.StopInsisted() || giveUp.hasExpired(); });
    if (ended())
        return {};
    if (FEnvironment.StopInsisted())
        return QStringLiteral("on a second stop request (SIGTERM)");
    return QString("after the task's time limit (%1)").arg(limit);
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
