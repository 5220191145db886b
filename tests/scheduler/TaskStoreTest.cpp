#include "scheduler/platform/UTaskStore.h"

#include "PrivateHome.h"
#include "platform/UFileIO.h"
#include "scheduler/saTaskTypes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Points HOME and the XDG variables at a temporary folder, so no test touches the user's own.
class TTaskStoreTest : public ::testing::Test
{
protected:
    QString TaskFile(const QString &name) const
    {
        return FStore.Folder() + u'/' + TTaskStore::EscapedName(name) + QStringLiteral(".task");
    }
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
    s.RestartCount = 7;
    s.DeleteExpiredTaskAfter = QStringLiteral("P30D");
    s.MultipleInstances = TASK_INSTANCES_QUEUE;
    s.IdleSettings = {QStringLiteral("PT3M"), QStringLiteral("PT2H"), false, true};
    d.Principal = {text(), TASK_LOGON_PASSWORD, TASK_RUNLEVEL_HIGHEST};
    for (int type : {TASK_ACTION_EXEC, TASK_ACTION_SEND_EMAIL, TASK_ACTION_COM_HANDLER}) {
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

void ExpectSameDefinition(const ITaskDefinition &a, const ITaskDefinition &b)
{
    EXPECT_EQ(a.RegistrationInfo.Description, b.RegistrationInfo.Description);
    EXPECT_EQ(a.RegistrationInfo.Author, b.RegistrationInfo.Author);
    const ITaskSettings &s = a.Settings, &t = b.Settings;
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
    EXPECT_EQ(FStore.Names(), (QStringList{QStringLiteral("  Ünïcode 東京 %20 "),
                                           QStringLiteral("Import = a;b"),
                                           QStringLiteral("Nightly import")}));
    // Every value stands on its own line: no text of the definition breaks one.
    const QByteArray bytes = ReadFileBytes(TaskFile(QStringLiteral("Nightly import")));
    for (const QByteArray &line : bytes.split('\n'))
        EXPECT_TRUE(line.isEmpty() || line.startsWith('[') || line.contains('=')) << line.data();
}

TEST_F(TTaskStoreTest, SavingReplacesAndRemovingForgets)
{
    const QString name = QStringLiteral("Weekly");
    FStore.Save(name, FullDefinition());
    FStore.Save(name, ITaskDefinition()); // fewer actions and triggers than before
    ExpectSameDefinition(*FStore.Load(name), ITaskDefinition());
    FStore.SaveState(name, {45000.5, 3, 0, 0, false});

    FStore.Remove(name);
    EXPECT_FALSE(FStore.Exists(name));
    EXPECT_EQ(FStore.Load(name), nullptr);
    EXPECT_EQ(FStore.LoadState(name).LastRunTime, 0); // the state file went with the task
    EXPECT_TRUE(FStore.Names().isEmpty());
    try {
        FStore.Remove(name);
        FAIL() << "removing a missing task did not raise";
    } catch (const ETaskError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The task \"Weekly\" does not exist."));
    }
}

TEST_F(TTaskStoreTest, RunStateReadsBack)
{
    const QString name = QStringLiteral("Stateful");
    const TTaskRunState none = FStore.LoadState(name);
    EXPECT_EQ(std::tie(none.LastRunTime, none.LastTaskResult, none.RunningPid, none.RestartsDone,
                       none.Queued),
              std::make_tuple(0.0, 0, qint64(0), 0, false));
    const TTaskRunState state{46001.123456789012, -1073741510, 4194303, 2, true};
    FStore.SaveState(name, state);
    const TTaskRunState read = FStore.LoadState(name);
    EXPECT_EQ(std::tie(read.LastRunTime, read.LastTaskResult, read.RunningPid, read.RestartsDone,
                       read.Queued),
              std::tie(state.LastRunTime, state.LastTaskResult, state.RunningPid,
                       state.RestartsDone, state.Queued));
}

TEST_F(TTaskStoreTest, NamesThatCannotBeFileNamesAreRefused)
{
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
            FStore.Save(c.Name, ITaskDefinition());
            ADD_FAILURE() << "the name was accepted";
        } catch (const ETaskError &e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    EXPECT_TRUE(QDir(FStore.Folder()).entryList({QStringLiteral("*.task")}, QDir::Files | QDir::Hidden).isEmpty());
    // The longest name allowed, and names that merely look odd, are fine.
    for (const QString &name : {QString(200, u'a'), QString(39, u'é') + QStringLiteral("a"),
                                QStringLiteral("a.b."), QStringLiteral("-x"),
                                QStringLiteral("back\\slash")}) {
        EXPECT_NO_THROW(TTaskStore::CheckTaskName(name));
        FStore.Save(name, ITaskDefinition());
        EXPECT_TRUE(FStore.Exists(name));
    }
}

TEST_F(TTaskStoreTest, EscapedNamesKeepOnlyPlainCharacters)
{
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
    const QByteArray good = ReadFileBytes(TaskFile(name));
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
    TTaskStore other(FStore.Folder());
    FStore.Save(QStringLiteral("first"), ITaskDefinition());
    ITaskDefinition changed;
    changed.Data = QStringLiteral("from the other store");
    other.Save(QStringLiteral("second"), changed);
    EXPECT_EQ(FStore.Names(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(FStore.Load(QStringLiteral("second"))->Data, changed.Data);

    changed.Data = QStringLiteral("replaced");
    FStore.Save(QStringLiteral("second"), changed);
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
    EXPECT_EQ(QFile(folder).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    EXPECT_FALSE(QDir(FDir.filePath(QStringLiteral("data/Tasks"))).exists());
}

TEST_F(TTaskStoreTest, TasksOfTheOldFolderAreMovedOnceAndNothingOfOursStays)
{
    // An earlier version's store in the folder name any program may use.
    const QString oldFolder = FDir.filePath(QStringLiteral("data/Tasks"));
    TTaskStore old(oldFolder);
    ITaskDefinition definition;
    definition.Data = QStringLiteral("old");
    for (const char *name : {"Nightly", "Zürich import", "Written by others"})
        old.Save(QString::fromUtf8(name), definition);
    old.SaveState(QStringLiteral("Nightly"), {1.5, 9, 0, 0, false});
    QFile::setPermissions(oldFolder + QStringLiteral("/Written by others.task"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteOther);

    const TTaskStore moved(TTaskStore::DefaultFolder());
    EXPECT_EQ(moved.Names(), (QStringList{QStringLiteral("Nightly"), QStringLiteral("Zürich import")}));
    EXPECT_EQ(moved.Load(QStringLiteral("Nightly"))->Data, QStringLiteral("old"));
    EXPECT_EQ(moved.LoadState(QStringLiteral("Nightly")).LastTaskResult, 9);
    // Only the file others could have written stays, and is never taken in.
    EXPECT_EQ(QDir(oldFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Written by others.task")});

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
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteGroup));
        const QString refused = QStringLiteral("The task file \"%1\" is refused: other accounts can change it.").arg(file);
        try {
            if (file == state)
                FStore.LoadState(name);
            else
                FStore.Load(name);
            ADD_FAILURE() << "read";
        } catch (const ETaskError &e) {
            EXPECT_TRUE(e.Message().startsWith(refused)) << e.Message().toStdString();
        }
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}
