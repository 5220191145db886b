/*
 * Checks the store that keeps each task as a .task file, with its run state in a .state file
 * beside it, under a lock file shared by those who use the folder. Definitions go out through Save
 * and come back through Load, and some tests change the files, their permissions or the links
 * between them in between. The later tests cover DefaultFolder, which also moves tasks out of an
 * older folder and records what it had to leave there. Calls that could wait for ever run in a
 * child process or under a bounded lock, so a failure cannot hang the suite.
 */
#include "scheduler/platform/UTaskStore.h"

#include "PrivateHome.h"
#include "platform/UFileIO.h"
#include "scheduler/saTaskTypes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvane;

namespace {

// Points HOME and the XDG variables at a temporary folder, so no test touches the user's own.
class TTaskStoreTest : public ::testing::Test
{
protected:
    // Builds the path the store itself should use, so that a test can read, damage or open up the
    // file directly.
    QString TaskFile(const QString &name) const
    {
        return FStore.Folder() + u'/' + TTaskStore::EscapedName(name) + QStringLiteral(".task");
    }
    // Has to come first: the folder of the store lies inside this temporary home.
    test::TPrivateHome FHome;
    const QTemporaryDir &FDir = FHome.Dir();
    TTaskStore FStore{FDir.filePath(QStringLiteral("tasks"))};
};

// Texts that an INI line cannot hold raw, or that a reader would change.
const QString Awkward[] = {
    QStringLiteral("a=b;c # d"),
    QStringLiteral("  leading and trailing blanks\t "),
    QStringLiteral("line one\nline two\r\nline three\rend"),
    QStringLiteral("Zürich – 東京 \u00A0"),
    QStringLiteral("100% done %41 [Section] ;comment"),
    QStringLiteral("\u3000wide blank"),
    QString(),
};

// A definition with every field set off its default, the texts drawn from Awkward.
ITaskDefinition FullDefinition()
{
    // Counts the texts handed out. It goes up before it is used, so the first text is Awkward[1]
    // with "1" added and the seventh is Awkward[7 % 7], that is Awkward[0], with "7" added. The
    // number makes each text different, so two fields swapped in the file show up as a difference,
    // and it keeps the text drawn from the empty entry from being empty.
    int next = 0;
    const auto text = [&] {
        ++next;
        return Awkward[size_t(next) % std::size(Awkward)] + QString::number(next);
    };
    ITaskDefinition d;
    d.RegistrationInfo.Description = text();
    d.RegistrationInfo.Author = text();
    ITaskSettings &s = d.Settings;
    s.AllowDemandStart = false;
    s.AllowHardTerminate = false;
    s.DisallowStartIfOnBatteries = false;
    s.StopIfGoingOnBatteries = false;
    s.Enabled = false;
    s.Hidden = true;
    s.RunOnlyIfIdle = true;
    s.RunOnlyIfNetworkAvailable = true;
    s.StartWhenAvailable = true;
    s.WakeToRun = true;
    s.ExecutionTimeLimit = QStringLiteral("PT2H30M");
    s.RestartInterval = QStringLiteral("PT5M");
    // Some of these values are searched for as text in the saved file by the test for damaged
    // files, such as RestartCount=7, PT2H30M and the DaysInterval of 3 below. Change them in both
    // places.
    s.RestartCount = 7;
    s.DeleteExpiredTaskAfter = QStringLiteral("P30D");
    s.MultipleInstances = TASK_INSTANCES_QUEUE;
    s.IdleSettings = {QStringLiteral("PT3M"), QStringLiteral("PT2H"), false, true};
    d.Principal = {text(), TASK_LOGON_PASSWORD, TASK_RUNLEVEL_HIGHEST};
    for (int type : {TASK_ACTION_EXEC, TASK_ACTION_SEND_EMAIL, TASK_ACTION_COM_HANDLER}) {
        // Each action gets all the text fields, also those that its kind has no use for, so the
        // store must not drop fields by kind. The reference is to the item inside the collection,
        // so the writes change d itself.
        IAction &a = *d.Actions.Create(type);
        for (QString *field : {&a.Path, &a.Arguments, &a.WorkingDirectory, &a.From, &a.To,
                               &a.Subject, &a.Body, &a.Server, &a.Title, &a.MessageBody,
                               &a.ClassId, &a.Data})
            *field = text();
    }
    // Kinds this system does not schedule, and one it does not know at all, keep every field.
    for (int type : {int(TASK_TRIGGER_MONTHLYDOW), int(TASK_TRIGGER_IDLE),
                     int(TASK_TRIGGER_SESSION_STATE_CHANGE), 42}) {
        ITrigger &t = *d.Triggers.Create(type);
        t.Id = text();
        t.StartBoundary = QStringLiteral("2026-03-01T07:30:00");
        t.EndBoundary = QStringLiteral("2027-03-01T00:00:00");
        t.Enabled = false;
        t.Repetition = {QStringLiteral("PT15M"), QStringLiteral("PT4H"), true};
        t.DaysInterval = 3;
        // Negative on purpose: the sign has to survive the way through text. DaysOfMonth below has
        // its highest and lowest bits set, which as a signed number is -2147483647.
        t.WeeksInterval = -2;
        t.DaysOfWeek = 0x55;
        t.DaysOfMonth = int32_t(0x80000001u);
        t.MonthsOfYear = 0xFFF;
        t.WeeksOfMonth = 0x1F;
        t.RunOnLastWeekOfMonth = true;
        t.UserId = text();
        t.StateChange = TASK_SESSION_LOCK;
    }
    d.Data = text();
    return d;
}

// What `call` writes to stderr, run in a child process so that a call that waits for ever fails
// its test after `msecs` instead of hanging the suite; nullopt when it did not end in time or
// raised.
std::optional<QByteArray> StderrOfCall(const std::function<void()> &call, const QString &capture,
                                       int msecs = 10000)
{
    // The child works on a copy of this process's memory, so what the call changes there is lost.
    // Only its files and its stderr can be checked afterwards.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Truncated, so that what an earlier call said is not read again as if this one had said
        // it.
        const int fd = ::open(QFile::encodeName(capture).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        // An exception must not leave the child, or it would go on running the parent's tests.
        // Exit code 1 tells the parent that the call raised.
        try {
            call();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    const QDeadlineTimer deadline(msecs);
    int status = 0;
    // With WNOHANG waitpid gives 0 as long as the child runs, so this looks every 10 ms until the
    // child ends or the deadline passes.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // The child has been killed and then waited for, so neither a running process nor a
            // zombie is left behind.
            return std::nullopt;
        }
        QThread::msleep(10);
    }
    // A child ended by a signal has no exit code, so that is asked first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    QFile file(capture);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares field by field and reports a difference per group, not per field. A field added to the
// definition has to be added here too, or its loss in the file goes unnoticed.
void ExpectSameDefinition(const ITaskDefinition &a, const ITaskDefinition &b)
{
    EXPECT_EQ(a.RegistrationInfo.Description, b.RegistrationInfo.Description);
    EXPECT_EQ(a.RegistrationInfo.Author, b.RegistrationInfo.Author);
    const ITaskSettings &s = a.Settings, &t = b.Settings;
    // std::tie compares through references, so no text is copied.
    EXPECT_EQ(std::tie(s.AllowDemandStart, s.AllowHardTerminate, s.DisallowStartIfOnBatteries,
                       s.StopIfGoingOnBatteries, s.Enabled, s.Hidden, s.RunOnlyIfIdle,
                       s.RunOnlyIfNetworkAvailable, s.StartWhenAvailable, s.WakeToRun,
                       s.ExecutionTimeLimit, s.RestartInterval, s.RestartCount,
                       s.DeleteExpiredTaskAfter, s.MultipleInstances),
              std::tie(t.AllowDemandStart, t.AllowHardTerminate, t.DisallowStartIfOnBatteries,
                       t.StopIfGoingOnBatteries, t.Enabled, t.Hidden, t.RunOnlyIfIdle,
                       t.RunOnlyIfNetworkAvailable, t.StartWhenAvailable, t.WakeToRun,
                       t.ExecutionTimeLimit, t.RestartInterval, t.RestartCount,
                       t.DeleteExpiredTaskAfter, t.MultipleInstances));
    const IIdleSettings &i = s.IdleSettings, &j = t.IdleSettings;
    EXPECT_EQ(std::tie(i.IdleDuration, i.WaitTimeout, i.StopOnIdleEnd, i.RestartOnIdle),
              std::tie(j.IdleDuration, j.WaitTimeout, j.StopOnIdleEnd, j.RestartOnIdle));
    EXPECT_EQ(std::tie(a.Principal.UserId, a.Principal.LogonType, a.Principal.RunLevel),
              std::tie(b.Principal.UserId, b.Principal.LogonType, b.Principal.RunLevel));
    // An ASSERT, as a different count has to leave this function before the loop asks the shorter
    // list for an item it does not have. The items are numbered from 1.
    ASSERT_EQ(a.Actions.Count(), b.Actions.Count());
    for (int n = 1; n <= a.Actions.Count(); ++n) {
        const IAction &x = *a.Actions.Item(n), &y = *b.Actions.Item(n);
        EXPECT_EQ(std::tie(x.Type, x.Path, x.Arguments, x.WorkingDirectory, x.From, x.To,
                           x.Subject, x.Body, x.Server, x.Title, x.MessageBody, x.ClassId, x.Data),
                  std::tie(y.Type, y.Path, y.Arguments, y.WorkingDirectory, y.From, y.To,
                           y.Subject, y.Body, y.Server, y.Title, y.MessageBody, y.ClassId, y.Data))
            << "action " << n;
    }
    ASSERT_EQ(a.Triggers.Count(), b.Triggers.Count());
    for (int n = 1; n <= a.Triggers.Count(); ++n) {
        const ITrigger &x = *a.Triggers.Item(n), &y = *b.Triggers.Item(n);
        EXPECT_EQ(std::tie(x.Type, x.Id, x.StartBoundary, x.EndBoundary, x.Enabled,
                           x.Repetition.Interval, x.Repetition.Duration,
                           x.Repetition.StopAtDurationEnd, x.DaysInterval, x.WeeksInterval,
                           x.DaysOfWeek, x.DaysOfMonth, x.MonthsOfYear, x.WeeksOfMonth,
                           x.RunOnLastWeekOfMonth, x.UserId, x.StateChange),
                  std::tie(y.Type, y.Id, y.StartBoundary, y.EndBoundary, y.Enabled,
                           y.Repetition.Interval, y.Repetition.Duration,
                           y.Repetition.StopAtDurationEnd, y.DaysInterval, y.WeeksInterval,
                           y.DaysOfWeek, y.DaysOfMonth, y.MonthsOfYear, y.WeeksOfMonth,
                           y.RunOnLastWeekOfMonth, y.UserId, y.StateChange))
            << "trigger " << n;
    }
    EXPECT_EQ(a.Data, b.Data);
}

} // namespace

TEST_F(TTaskStoreTest, DefinitionsReadBackExactly)
{
    const ITaskDefinition full = FullDefinition();
    const ITaskDefinition fresh;
    // Holds pointers, so both definitions must outlive the table. The names mix blanks at the
    // ends, "=", ";", "%20" and letters beyond ASCII, to show that the file name can be turned
    // back into the exact task name.
    struct Case
    {
        QString Name;
        const ITaskDefinition *Definition;
    } cases[] = {
        {QStringLiteral("Nightly import"), &full},
        {QStringLiteral("Import = a;b"), &fresh},
        {QStringLiteral("  Ünïcode 東京 %20 "), &full},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        FStore.Save(c.Name, *c.Definition);
        const auto loaded = FStore.Load(c.Name);
        ASSERT_TRUE(loaded);
        ExpectSameDefinition(*loaded, *c.Definition);
    }
    // Sorted, not in the order of saving: the blank comes before "I", and "I" before "N".
    EXPECT_EQ(FStore.Names(), (QStringList{QStringLiteral("  Ünïcode 東京 %20 "),
                                           QStringLiteral("Import = a;b"),
                                           QStringLiteral("Nightly import")}));
    // Every value stands on its own line: no text of the definition breaks one.
    const QByteArray bytes = ReadFileBytes(TaskFile(QStringLiteral("Nightly import")));
    // A raw line break in a text would show here: the text "line one\nline two\r\nline three\rend"
    // would leave a line "line two" that is neither empty nor a section nor holds a "=".
    for (const QByteArray &line : bytes.split('\n'))
        EXPECT_TRUE(line.isEmpty() || line.startsWith('[') || line.contains('=')) << line.data();
}

TEST_F(TTaskStoreTest, SavingReplacesAndRemovingForgets)
{
    const QString name = QStringLiteral("Weekly");
    // Leaves three actions and four triggers in the file. The next save must replace the file as a
    // whole, or their sections would stay behind.
    FStore.Save(name, FullDefinition());
    FStore.Save(name, ITaskDefinition()); // fewer actions and triggers than before
    ExpectSameDefinition(*FStore.Load(name), ITaskDefinition());
    // Gives Remove a state file to delete. If it stayed, a later task of the same name would start
    // with the run record of this one.
    FStore.SaveState(name, {45000.5, 3, 0, 0, false});

    FStore.Remove(name);
    EXPECT_FALSE(FStore.Exists(name));
    EXPECT_EQ(FStore.Load(name), nullptr);
    EXPECT_EQ(FStore.LoadState(name).LastRunTime, 0); // the state file went with the task
    EXPECT_TRUE(FStore.Names().isEmpty());
    try {
        // Removing a task that is gone raises; it is not passed over as already done.
        FStore.Remove(name);
        FAIL() << "removing a missing task did not raise";
    } catch (const ETaskError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The task \"Weekly\" does not exist."));
    }
}

TEST_F(TTaskStoreTest, RunStateReadsBack)
{
    const QString name = QStringLiteral("Stateful");
    // A task without a state file reads as never run, with all fields zero, and raises nothing.
    const TTaskRunState none = FStore.LoadState(name);
    EXPECT_EQ(std::tie(none.LastRunTime, none.LastTaskResult, none.RunningPid, none.RestartsDone,
                       none.Queued),
              std::make_tuple(0.0, 0, qint64(0), 0, false));
    // The time is compared exactly, so the file has to hold enough digits to give the same double
    // back. The result is negative, to check that its sign is kept.
    const TTaskRunState state{46001.123456789012, -1073741510, 4194303, 2, true};
    FStore.Save(name, ITaskDefinition());
    FStore.SaveState(name, state);
    const TTaskRunState read = FStore.LoadState(name);
    EXPECT_EQ(std::tie(read.LastRunTime, read.LastTaskResult, read.RunningPid, read.RestartsDone,
                       read.Queued),
              std::tie(state.LastRunTime, state.LastTaskResult, state.RunningPid,
                       state.RestartsDone, state.Queued));
}

TEST_F(TTaskStoreTest, NamesThatCannotBeFileNamesAreRefused)
{
    // Each message shows a control character as \x and its hex digits, so the message itself stays
    // printable. The name with a NUL is built with its length, as the NUL would otherwise end it.
    // The 101 "é" take two bytes each in UTF-8, 202 in all, and so pass the limit of 200 bytes.
    const struct
    {
        QString Name;
        QString Message;
    } cases[] = {
        {QString(), QStringLiteral("A task needs a name.")},
        {QStringLiteral("a/b"), QStringLiteral("The task name \"a/b\" cannot be used: it holds a \"/\".")},
        {QString::fromUtf16(u"a\0b", 3), QStringLiteral("The task name \"a\\x00b\" cannot be used: it holds a control character.")},
        {QStringLiteral("two\nlines"), QStringLiteral("The task name \"two\\x0Alines\" cannot be used: it holds a control character.")},
        {QStringLiteral("c1\u0085"), QStringLiteral("The task name \"c1\\x85\" cannot be used: it holds a control character.")},
        {QStringLiteral(".hidden"), QStringLiteral("The task name \".hidden\" cannot be used: it starts with \".\".")},
        {QStringLiteral(".."), QStringLiteral("The task name \"..\" cannot be used: it starts with \".\".")},
        {QString(101, u'é'), QStringLiteral("The task name \"%1\" cannot be used: it is longer than 200 bytes.").arg(QString(101, u'é'))},
        // 39 characters that escape to six bytes each, and two plain ones: 236 bytes
        {QString(39, u'é') + QStringLiteral("ab"), QStringLiteral("The task name \"%1\" cannot be used: its file name, escaped, would be longer than 235 bytes.").arg(QString(39, u'é') + QStringLiteral("ab"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        try {
            // The name has to be checked before anything is written; the look into the folder
            // after the loop relies on it.
            FStore.Save(c.Name, ITaskDefinition());
            ADD_FAILURE() << "the name was accepted";
        } catch (const ETaskError &e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // Hidden files are listed too, or a file made for ".hidden" would go unseen.
    EXPECT_TRUE(QDir(FStore.Folder()).entryList({QStringLiteral("*.task")}, QDir::Files | QDir::Hidden).isEmpty());
    // The longest name allowed, and names that merely look odd, are fine.
    for (const QString &name : {QString(200, u'a'), QString(39, u'é') + QStringLiteral("a"),
                                QStringLiteral("a.b."), QStringLiteral("-x"),
                                QStringLiteral("back\\slash")}) {
        // Two of these names sit exactly on a limit: 200 times "a" is 200 bytes, and 39 "é" with
        // one plain letter escape to 39 * 6 + 1 = 235 bytes.
        EXPECT_NO_THROW(TTaskStore::CheckTaskName(name));
        FStore.Save(name, ITaskDefinition());
        EXPECT_TRUE(FStore.Exists(name));
    }
}

TEST_F(TTaskStoreTest, EscapedNamesKeepOnlyPlainCharacters)
{
    // Letters, digits, blanks, "_" and "-" stay as they are. Other characters become "%" and two
    // upper-case hex digits for each UTF-8 byte, so "ü" gives %C3%BC. The "%" is escaped as well,
    // to %25, which keeps a name that holds a "%" apart from an escape.
    const struct
    {
        QString Name, Escaped;
    } cases[] = {
        {QStringLiteral("Daily import_2-b"), QStringLiteral("Daily import_2-b")},
        {QStringLiteral("a.b%c\\d"), QStringLiteral("a%2Eb%25c%5Cd")},
        {QStringLiteral("Zürich"), QStringLiteral("Z%C3%BCrich")},
        {QStringLiteral("x:y=z;"), QStringLiteral("x%3Ay%3Dz%3B")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TTaskStore::EscapedName(c.Name), c.Escaped);
}

TEST_F(TTaskStoreTest, DamagedTaskFileRaisesNamingIt)
{
    const QString name = QStringLiteral("Broken");
    FStore.Save(name, FullDefinition());
    // The cases start from these bytes and change one place each. If the text to replace were not
    // in the file, the content would stay whole, Load would succeed and the case would fail, so a
    // renamed key cannot slip by.
    const QByteArray good = ReadFileBytes(TaskFile(name));
    // Reason is the part of the message after "is damaged:". It names the first thing that does
    // not fit: with TriggerCount=5 the reader looks for a fifth trigger and misses its Type, and
    // "PT%2" has only one hex digit after the "%". The numbers are held to the range of their
    // field, so 40000 is refused for DaysInterval, whose upper limit is 32767.
    const struct
    {
        QByteArray Content;
        QString Reason;
    } cases[] = {
        {QByteArray(), QStringLiteral("the key \"Format\" of section [Task] is missing")},
        {QByteArray("\x00\xff\xfe garbage", 12), QStringLiteral("the key \"Format\" of section [Task] is missing")},
        {QByteArray(good).replace("Format=1", "Format=2"), QStringLiteral("its format 2 is not known")},
        {QByteArray(good).replace("TriggerCount=4", "TriggerCount=5"), QStringLiteral("the key \"Type\" of section [Trigger5] is missing")},
        {QByteArray(good).replace("RestartCount=7", "RestartCount=7x"), QStringLiteral("the key \"RestartCount\" of section [Settings] is not a number from -2147483648 to 2147483647")},
        {QByteArray(good).replace("Hidden=1", "Hidden=yes"), QStringLiteral("the key \"Hidden\" of section [Settings] is not a number from 0 to 1")},
        {QByteArray(good).replace("DaysInterval=3", "DaysInterval=40000"), QStringLiteral("the key \"DaysInterval\" of section [Trigger1] is not a number from -32768 to 32767")},
        {QByteArray(good).replace("ExecutionTimeLimit=PT2H30M", "ExecutionTimeLimit=PT%2"), QStringLiteral("the key \"ExecutionTimeLimit\" of section [Settings] holds a broken escape")},
        {QByteArray(good).replace("[Action2]", "[Action 2]"), QStringLiteral("the key \"Type\" of section [Action2] is missing")},
        {QByteArray(good).replace("MultipleInstances=1", "MultipleInstances=4"), QStringLiteral("the key \"MultipleInstances\" of section [Settings] is not a number from 0 to 3")},
        {QByteArray(good).replace("MultipleInstances=1", "MultipleInstances=-1"), QStringLiteral("the key \"MultipleInstances\" of section [Settings] is not a number from 0 to 3")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Reason.toStdString());
        // Goes around the store, which would not write such content itself.
        WriteFileAtomic(TaskFile(name), c.Content);
        try {
            const auto loaded = FStore.Load(name);
            ADD_FAILURE() << "a damaged file was read";
        } catch (const ETaskError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("The task file \"%1\" is damaged: %2.")
                                       .arg(TaskFile(name), c.Reason));
        }
    }
    // A damaged state file is refused as well, never read as a made-up state.
    WriteFileAtomic(FStore.Folder() + QStringLiteral("/Broken.state"), "[State]\nQueued=1\n");
    EXPECT_THROW(FStore.LoadState(name), ETaskError);
}

TEST_F(TTaskStoreTest, TwoStoresOnOneFolderSeeEachOthersWrites)
{
    // Two objects on one folder stand in for two programs. Each reads after the other has written,
    // so a store that kept tasks in memory would give old answers here.
    TTaskStore other(FStore.Folder());
    FStore.Save(QStringLiteral("first"), ITaskDefinition());
    ITaskDefinition changed;
    changed.Data = QStringLiteral("from the other store");
    other.Save(QStringLiteral("second"), changed);
    EXPECT_EQ(FStore.Names(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(FStore.Load(QStringLiteral("second"))->Data, changed.Data);

    changed.Data = QStringLiteral("replaced");
    FStore.Save(QStringLiteral("second"), changed);
    // This store wrote "second" itself; it still has to see the replacement made by the other one.
    EXPECT_EQ(other.Load(QStringLiteral("second"))->Data, QStringLiteral("replaced"));
    other.SaveState(QStringLiteral("first"), {1.5, 9, 0, 1, false});
    EXPECT_EQ(FStore.LoadState(QStringLiteral("first")).LastTaskResult, 9);
    other.Remove(QStringLiteral("first"));
    EXPECT_EQ(FStore.Names(), QStringList{QStringLiteral("second")});
}

TEST_F(TTaskStoreTest, DefaultFolderIsPrivateInTheProgramsDataFolder)
{
    const QString folder = QDir::cleanPath(TTaskStore::DefaultFolder());
    EXPECT_EQ(folder, FDir.filePath(QStringLiteral("data/Tolvane2/Tasks")));
    // Qt reports the rights of the owner and those of the current user as separate flags. The user
    // owns the folder, so both sets are expected, and none for the group or others.
    EXPECT_EQ(QFile(folder).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    // Asking for the default folder must not create the old one.
    EXPECT_FALSE(QDir(FDir.filePath(QStringLiteral("data/Tasks"))).exists());
}

TEST_F(TTaskStoreTest, TasksOfTheOldFolderAreMovedOnceAndNothingOfOursStays)
{
    // An earlier version's store in the folder name any program may use.
    const QString oldFolder = FDir.filePath(QStringLiteral("data/Tasks"));
    // An ordinary store on the old path fills it with the same kind of files.
    TTaskStore old(oldFolder);
    ITaskDefinition definition;
    definition.Data = QStringLiteral("old");
    for (const char *name : {"Nightly", "Zürich import", "Written by others"})
        old.Save(QString::fromUtf8(name), definition);
    old.SaveState(QStringLiteral("Nightly"), {1.5, 9, 0, 0, false});
    // Write permission for others is what keeps this one task from being moved.
    QFile::setPermissions(oldFolder + QStringLiteral("/Written by others.task"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteOther);

    // DefaultFolder does the move before it returns, so the store opened on its result already
    // finds the tasks.
    const TTaskStore moved(TTaskStore::DefaultFolder());
    EXPECT_EQ(moved.Names(), (QStringList{QStringLiteral("Nightly"), QStringLiteral("Zürich import")}));
    EXPECT_EQ(moved.Load(QStringLiteral("Nightly"))->Data, QStringLiteral("old"));
    EXPECT_EQ(moved.LoadState(QStringLiteral("Nightly")).LastTaskResult, 9);
    // Only the file others could have written stays, and is never taken in.
    EXPECT_EQ(QDir(oldFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Written by others.task")});

    // With the last foreign file gone, the next call finds the old folder empty and removes it.
    QFile::remove(oldFolder + QStringLiteral("/Written by others.task"));
    TTaskStore::DefaultFolder();
    EXPECT_FALSE(QDir(oldFolder).exists());
    // A second look finds nothing to move and changes nothing.
    EXPECT_EQ(TTaskStore(TTaskStore::DefaultFolder()).Names(), moved.Names());
}

TEST_F(TTaskStoreTest, FilesOthersCanWriteAreRefusedNamingThem)
{
    const QString name = QStringLiteral("Shared");
    FStore.Save(name, ITaskDefinition());
    FStore.SaveState(name, {});
    const QString state = FStore.Folder() + QStringLiteral("/Shared.state");
    for (const QString &file : {TaskFile(name), state}) {
        SCOPED_TRACE(file.toStdString());
        // Write permission for the group alone is enough for a refusal.
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteGroup));
        const QString refused = QStringLiteral("The task file \"%1\" is refused: other accounts can change it.").arg(file);
        try {
            if (file == state)
                FStore.LoadState(name);
            else
                FStore.Load(name);
            ADD_FAILURE() << "read";
        } catch (const ETaskError &e) {
            // Only the start is compared, so the message may go on after this sentence.
            EXPECT_TRUE(e.Message().startsWith(refused)) << e.Message().toStdString();
        }
        // Puts the permissions back, so that in the next round only the other file is at fault.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// A link made for programs that still use the old folder's name (or the other way round) makes
// one folder of the two: nothing is moved, nothing waits for itself, nothing is said.
TEST_F(TTaskStoreTest, AnOldFolderThatIsTheNewOneIsLeftAlone)
{
    const QString data = FDir.filePath(QStringLiteral("data"));
    const QString newFolder = data + QStringLiteral("/Tolvane2/Tasks");
    const QString oldFolder = data + QStringLiteral("/Tasks");
    // Real is the folder that holds the task, Link the path that leads to it, and LinkText what is
    // written into the link. A relative text is resolved from the folder the link lies in, so
    // "Tolvane2/Tasks" starts at data.
    const struct
    {
        const char *What;
        QString Real, Link, LinkText;
    } cases[] = {
        {"the old name links to the new folder", newFolder, oldFolder, newFolder},
        {"the old name links to it relatively", newFolder, oldFolder, QStringLiteral("Tolvane2/Tasks")},
        {"the new name links to the old folder", oldFolder, newFolder, oldFolder},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Clears the folder and the link of the round before; symlink fails if its name is already
        // taken.
        QDir(data).removeRecursively();
        // Makes the parent folder only, since the last case needs the name Tasks inside it free
        // for the link.
        ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/Tolvane2")));
        TTaskStore(c.Real).Save(QStringLiteral("Nightly"), ITaskDefinition());
        ASSERT_EQ(::symlink(QFile::encodeName(c.LinkText).constData(),
                            QFile::encodeName(c.Link).constData()), 0);

        // Run in a child because a wrong move would lock the same file twice through two names and
        // wait for itself without end.
        const auto said = StderrOfCall([] { TTaskStore::DefaultFolder(); }, FDir.filePath(QStringLiteral("stderr")));
        ASSERT_TRUE(said) << "the move of the old tasks did not end";
        EXPECT_EQ(*said, QByteArray());
        const TTaskStore store(newFolder);
        EXPECT_EQ(store.Names(), QStringList{QStringLiteral("Nightly")});
        EXPECT_EQ(store.NotMoved(), QStringList());
        // The link must still be a link, neither removed as an emptied folder nor replaced by a
        // real one.
        EXPECT_TRUE(QFileInfo(c.Link).isSymLink());
    }
}

// What stays in the old folder (a file others can write, the old lock file when it is a link)
// is named in the new folder's record and said on stderr once, not at every call; a lock file
// that links to the new folder's is not taken (it would wait for itself), and the other tasks
// are moved all the same.
TEST_F(TTaskStoreTest, WhatStaysInTheOldFolderIsNamedOnceAndALinkedLockIsNotUsed)
{
    const QString data = FDir.filePath(QStringLiteral("data"));
    const QString newFolder = data + QStringLiteral("/Tolvane2/Tasks");
    const QString oldFolder = data + QStringLiteral("/Tasks");
    const QString oldLock = oldFolder + QStringLiteral("/.lock");
    const QString newLock = newFolder + QStringLiteral("/.lock");
    const QString capture = FDir.filePath(QStringLiteral("stderr"));
    // Puts a symbolic link in the place of the old folder's lock file; the target need not exist.
    const auto plantSymlink = [&](const QString &target) {
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(oldLock).constData()) == 0;
    };
    // Three ways to make the old lock file a link. A hard link looks like a regular file, so a
    // check for symbolic links alone would miss it and then wait on the lock already held through
    // the new name.
    const struct
    {
        const char *What;
        std::function<bool()> Plant;
    } cases[] = {
        {"a link to the new folder's lock file", [&] { return plantSymlink(newLock); }},
        {"a hard link to the new folder's lock file",
         [&] { return ::link(QFile::encodeName(newLock).constData(), QFile::encodeName(oldLock).constData()) == 0; }},
        {"a link to nowhere", [&] { return plantSymlink(data + QStringLiteral("/missing")); }},
    };
    // Adds write permission for others to the owner's own, which makes the store leave the file
    // where it is.
    const auto makeTrustedOnlyByOthers = [](const QString &file) {
        return QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteOther);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QDir(data).removeRecursively();
        // Opened by its path and not through DefaultFolder, which would already start the move.
        const TTaskStore moved(newFolder);
        moved.Names(); // makes the folder and its lock file
        TTaskStore old(oldFolder);
        old.Save(QStringLiteral("Nightly"), ITaskDefinition());
        old.SaveState(QStringLiteral("Nightly"), {1.5, 9, 0, 0, false});
        old.Save(QStringLiteral("Others"), ITaskDefinition());
        ASSERT_TRUE(makeTrustedOnlyByOthers(oldFolder + QStringLiteral("/Others.task")));
        // The saves above made a real lock file in the old folder. It has to go before a link can
        // take its name.
        ASSERT_TRUE(QFile::remove(oldLock));
        ASSERT_TRUE(c.Plant());

        // This first call does the move and has to name what it leaves behind.
        const auto first = StderrOfCall([] { TTaskStore::DefaultFolder(); }, capture);
        ASSERT_TRUE(first) << "the move of the old tasks did not end";
        EXPECT_EQ(moved.Names(), QStringList{QStringLiteral("Nightly")});
        EXPECT_EQ(moved.LoadState(QStringLiteral("Nightly")).LastTaskResult, 9);
        // QDir::System is needed for the case of the link to nowhere: Qt leaves broken links out
        // of the list without it.
        EXPECT_EQ(QDir(oldFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral(".lock"), QStringLiteral("Others.task")}));
        // Reads the record kept in the new folder. The move ran in a child process, so this list
        // can only have come from the disk.
        const QStringList left = moved.NotMoved();
        ASSERT_EQ(left.size(), 2) << left.join(u'\n').toStdString();
        EXPECT_TRUE(left[0].startsWith(QStringLiteral("The lock file \"%1\" of the old task folder was not used: it is a link.").arg(oldLock)))
            << left[0].toStdString();
        EXPECT_TRUE(left[1].startsWith(QStringLiteral("The task file \"%1/Others.task\" was not moved").arg(oldFolder)))
            << left[1].toStdString();
        // The output is exactly the record, one message per line, with nothing before or after it.
        EXPECT_EQ(*first, (left.join(u'\n') + u'\n').toUtf8());

        // Said once: the next calls find the same and say nothing.
        for (int call = 0; call < 2; ++call)
            EXPECT_EQ(StderrOfCall([] { TTaskStore::DefaultFolder(); }, capture), QByteArray());
        // Staying silent must not empty the record: what was left is still listed.
        EXPECT_EQ(moved.NotMoved(), left);

        // A file that stays later is said on its own; once all is gone, nothing is named.
        WriteFileAtomic(oldFolder + QStringLiteral("/Later.task"), "[Task]\n");
        // Without this the new file would be moved like any other and there would be nothing to
        // say.
        ASSERT_TRUE(makeTrustedOnlyByOthers(oldFolder + QStringLiteral("/Later.task")));
        const auto later = StderrOfCall([] { TTaskStore::DefaultFolder(); }, capture);
        ASSERT_TRUE(later);
        EXPECT_TRUE(later->startsWith("The task file \"" + QFile::encodeName(oldFolder) + "/Later.task\" was not moved"))
            << later->toStdString();
        // One line break means one message; the two that were said before are not repeated, though
        // the record now holds 2 + 1 = 3.
        EXPECT_EQ(later->count('\n'), 1);
        EXPECT_EQ(moved.NotMoved().size(), 3);
        // Takes away everything that was left, so the next call has to clear the record without a
        // word.
        QDir(oldFolder).removeRecursively();
        EXPECT_EQ(StderrOfCall([] { TTaskStore::DefaultFolder(); }, capture), QByteArray());
        EXPECT_EQ(moved.NotMoved(), QStringList());
    }
}

// A lock file of the folder that another process keeps is waited for only so long, and a stop
// request (the runner's SIGTERM) ends even a wait without a limit; readers still share it.
TEST_F(TTaskStoreTest, AWaitForTheFolderLockIsBoundedAndEndsOnAStopRequest)
{
    // The wait is set for the whole process, not per store, so it has to be put back for the tests
    // that follow.
    const TLockWait before = TTaskStore::LockWait();
    // Restores the wait when the test ends, also when an ASSERT leaves early. It holds a
    // reference, so the value it refers to must be declared before it.
    struct TRestore
    {
        const TLockWait &Wait;
        ~TRestore() { TTaskStore::SetLockWait(Wait); }
    } restore{before};
    EXPECT_EQ(before.LimitMsecs, 60000);
    FStore.Save(QStringLiteral("A"), ITaskDefinition());
    const QString lockFile = FStore.Folder() + QStringLiteral("/.lock");
    {
        // Passing false takes the lock shared, and Names has to get its own shared lock beside it.
        // The block ends here so that this lock is gone before the exclusive one is taken below;
        // flock would otherwise wait for it.
        const TFileLock shared(lockFile, false, QStringLiteral("test's lock"));
        EXPECT_EQ(FStore.Names(), QStringList{QStringLiteral("A")});
    }

    // Set by the helper thread and read by the waiting Save, so it has to be atomic.
    std::atomic<bool> stop = false;
    const struct
    {
        const char *What;
        // The limit in milliseconds, then the function asked whether to stop. 300 is shown as 0.3
        // seconds in the message, and -1 sets no limit, so in the second case only the stop
        // request can end the wait.
        TLockWait Wait;
        const char *Reason;
    } cases[] = {
        {"a limit", {300, {}}, "Another process has held it for 0.3 seconds."},
        {"a stop request", {-1, [&] { return stop.load(); }}, "The wait for it was stopped."},
    };
    // A flock belongs to the opened file, not to the process. A descriptor opened here separately
    // therefore shuts the store out just as another process would.
    const int holder = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TTaskStore::SetLockWait(c.Wait);
        // The first round leaves this set; the second would otherwise stop at once.
        stop = false;
        std::atomic<bool> done = false;
        // Asks to stop after a moment; lets go of the lock after a while, so that a wait that
        // neither ends nor stops fails the test instead of hanging it.
        std::thread stopper([&] {
            // The stop comes after about 300 ms. The loop then waits up to 500 times 10 ms, so the
            // lock is let go after some 5.3 seconds at the latest, or soon after done is set.
            QThread::msleep(300);
            stop = true;
            for (int i = 0; i < 500 && !done; ++i)
                QThread::msleep(10);
            ::flock(holder, LOCK_UN);
        });
        QElapsedTimer timer;
        timer.start();
        // From here to the join the checks are ones that do not return: leaving while the thread
        // can still be joined would end the whole program.
        try {
            FStore.Save(QStringLiteral("B"), ITaskDefinition());
            ADD_FAILURE() << "saved under another process's lock";
        } catch (const ETaskError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Cannot lock the task folder's lock file \"%1\". %2")
                                       .arg(lockFile, QLatin1String(c.Reason)));
        }
        // Well under the 5.3 seconds after which the lock is let go, so Save must have given up by
        // itself.
        EXPECT_LT(timer.elapsed(), 4000);
        // Both cases wait about 300 ms. The bound is a little lower because the timer starts after
        // the thread does.
        EXPECT_GE(timer.elapsed(), 250);
        done = true;
        // The thread unlocks the holder as its last step, so it must be finished before the lock
        // is taken again for the next round. In the other order its unlock would drop the new
        // lock.
        stopper.join();
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    }
    ::close(holder);
    // The refused saves left no task behind, now that the lock is gone with its closed descriptor.
    EXPECT_FALSE(FStore.Exists(QStringLiteral("B")));
}
