/*
 * Runs the task scheduler component against a real task store in a temporary folder, with a
 * backend that records install and uninstall calls as text. The usual path is to create an item,
 * change it through its properties or its definition record, write the triggers into that record,
 * and save with Deactivate(true). Refresh then rebuilds the list from the store, and a listed item
 * is activated before its contents are read. The tests check both ends of that path: the
 * definition record or backend calls on one side, and the property values and texts on the other.
 */
#include "scheduler/saTask.h"

#include "platform/UFormatSettings.h"
#include "RecordingTaskBackend.h"
#include "scheduler/platform/UTaskBackend.h"
#include "scheduler/platform/UTaskService.h"
#include "scheduler/platform/UTaskStore.h"
#include "scheduler/saTaskUtils.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A scheduler over a store in a temporary folder.
class TaskScheduler : public ::testing::Test
{
protected:
    TaskScheduler()
        : Store(std::make_shared<TTaskStore>(Dir.path()))
        , Backend(std::make_shared<test::TRecordingTaskBackend>())
        , Service(std::make_shared<ITaskService>(Store, Backend))
        , Scheduler(Service)
    {
        // Refresh throws ESchedulerError on an inactive scheduler, so the fixture activates it
        // before a test body runs.
        Scheduler.SetActive(true);
    }

    // A saved task running `program` daily at 07:30 from 2024-03-05.
    TTaskItem *SaveDailyTask(const QString &name, const QString &program = "/bin/true")
    {
        TTaskItem *task = Scheduler.CreateNewItem(name);
        task->SetApplicationName(program);
        TTrigger *trigger = task->Triggers()->Add(ttDaily);
        trigger->SetBeginDate(EncodeDate(2024, 3, 5));
        trigger->SetStartTime(EncodeTime(7, 30, 0, 0));
        // The date and time set above reach the task definition only through this call, so it has
        // to come before the save.
        task->Triggers()->UpdateTriggers();
        // Passing true saves the task: the store gets its file and the backend records an install.
        task->Deactivate(true);
        return task;
    }

    // Members are built in this order and destroyed in reverse. Dir must stay first, because Store
    // takes its path and the folder is deleted when Dir is destroyed.
    QTemporaryDir Dir;
    std::shared_ptr<TTaskStore> Store;
    std::shared_ptr<test::TRecordingTaskBackend> Backend;
    std::shared_ptr<ITaskService> Service;
    TTaskScheduler Scheduler;
};

// Expected times go through TimeToStr instead of literals, so the comparisons don't depend on one
// locale's time format.
QString Time(int hour, int minute)
{
    return TimeToStr(EncodeTime(hour, minute, 0, 0));
}

} // namespace

TEST_F(TaskScheduler, ASavedTaskIsListedWithItsActionAndSchedule)
{
    SaveDailyTask("Nightly");
    // Compares the whole call list, so one save must cause exactly one install and nothing else.
    EXPECT_EQ(Backend->Calls, QStringList{"install Nightly"});
    Scheduler.Refresh();
    // Stops the test on a wrong count, because Items(0) throws on an empty list.
    ASSERT_EQ(Scheduler.Count(), 1);
    TTaskItem *task = Scheduler.Items(0);
    task->Activate();
    EXPECT_EQ(task->Name(), "Nightly");
    EXPECT_EQ(task->ApplicationName(), "/bin/true");
    EXPECT_EQ(task->TriggerString(), QStringLiteral("At %1 every day").arg(Time(7, 30)));
    EXPECT_EQ(task->Status(), ts2Ready);
    EXPECT_EQ(Scheduler.Version(), "2.0.9");
}

TEST_F(TaskScheduler, NamesAreFoundWithOrWithoutJobAndDuplicatesFollowThePolicy)
{
    SaveDailyTask("Nightly");
    Scheduler.Refresh();
    EXPECT_EQ(Scheduler.ActivateTask("Nightly"), Scheduler.Items(0));
    EXPECT_EQ(Scheduler.ActivateTask("Nightly.job"), Scheduler.Items(0));
    EXPECT_EQ(Scheduler.ActivateTask("Missing"), nullptr);
    // Lookup is case-sensitive, although the list is sorted without regard to case.
    EXPECT_EQ(Scheduler.ActivateTask("nightly"), nullptr);
    try {
        Scheduler.CreateNewItem("Nightly");
        FAIL() << "a duplicate name was accepted";
    } catch (const ETaskError &e) {
        EXPECT_EQ(e.Message(), "Task with the name \"Nightly\" already exists.");
    }
    // The same duplicate name that raised an error now returns the existing item, and the count
    // stays at 1.
    Scheduler.SetDuplicate(tdActivateFirst);
    EXPECT_EQ(Scheduler.CreateNewItem("Nightly"), Scheduler.Items(0));
    EXPECT_EQ(Scheduler.Count(), 1);
    // An item made here, not yet read back from the store, is found as one read from it.
    Scheduler.SetDuplicate(tdError);
    TTaskItem *made = Scheduler.CreateNewItem("Nightly-2");
    EXPECT_THROW(Scheduler.CreateNewItem("Nightly-2"), ETaskError);
    Scheduler.SetDuplicate(tdActivateFirst);
    // The ".job" suffix is ignored in the duplicate check too, so this name matches "Nightly-2"
    // and returns that very item.
    EXPECT_EQ(Scheduler.CreateNewItem("Nightly-2.job"), made);
    EXPECT_EQ(Scheduler.ActivateTask("Nightly"), Scheduler.Items(0));
    EXPECT_EQ(Scheduler.Count(), 2);
}

// The character '-' (0x2D) sorts before '.' (0x2E), so "Import-2.job" comes before "Import.job"
// while "Import" comes before "Import-2". A search comparing suffixed names against this list
// order could miss one of the pair, hence the lookups in both forms.
TEST_F(TaskScheduler, TheListIsSortedWithoutCaseAndFindsEveryName)
{
    // "Import-2" sorts after "Import", but before it with ".job" after each name.
    for (const char *name : {"beta", "Import-2", "Alpha", "gamma", "Import", "Delta"})
        SaveDailyTask(name);
    Scheduler.Refresh();
    QStringList names;
    for (int i = 0; i < Scheduler.Count(); ++i)
        names << Scheduler.Items(i)->Name();
    // Plain character order would put all the capitalised names ahead of "beta" and "gamma".
    EXPECT_EQ(names, (QStringList{"Alpha", "beta", "Delta", "gamma", "Import", "Import-2"}));
    for (const QString &name : names) {
        EXPECT_EQ(Scheduler.ActivateTask(name), Scheduler.Items(int(names.indexOf(name))))
            << name.toStdString();
        EXPECT_EQ(Scheduler.ActivateTask(name + ".job"), Scheduler.Items(int(names.indexOf(name))))
            << name.toStdString();
    }
    EXPECT_EQ(Scheduler.Count(), 6);
}

TEST_F(TaskScheduler, FiltersHiddenTasksAndCallsTheAddFilter)
{
    SaveDailyTask("Shown");
    TTaskItem *hidden = Scheduler.CreateNewItem("Hidden");
    // Hidden has no trigger or action counterpart here; it is set straight on the definition and
    // must be there before the save to be read back by Refresh.
    hidden->TaskDefinition()->Settings.Hidden = true;
    hidden->Deactivate(true);
    Scheduler.Refresh();
    EXPECT_EQ(Scheduler.Count(), 1);
    Scheduler.SetShowHidden(true);
    Scheduler.Refresh();
    EXPECT_EQ(Scheduler.Count(), 2);
    // The callback decides through canAdd, and takes effect at the next Refresh. Hidden tasks are
    // still shown at this point, so rejecting "Shown" leaves exactly the hidden one.
    Scheduler.SetOnBeforeTaskAdded([](TObject *, TTaskItem *task, bool &canAdd) {
        canAdd = task->Name() != "Shown";
    });
    Scheduler.Refresh();
    ASSERT_EQ(Scheduler.Count(), 1);
    EXPECT_EQ(Scheduler.Items(0)->Name(), "Hidden");
}

// One task file that cannot be read (damaged, or writable by others), or one removed while the
// list is read, leaves the others listed; the unreadable ones are listed with what is wrong.
TEST_F(TaskScheduler, RefreshListsTheOthersWhenATaskCannotBeRead)
{
    // The names matter: "Alpha" sorts before "Gone", so the callback below runs for it while
    // "Gone" has been listed but not yet read.
    for (const char *name : {"Alpha", "Damaged", "Gone", "Open", "Zulu"})
        SaveDailyTask(name);
    QFile damaged(Dir.filePath("Damaged.task"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("\x01\x02 not a task");
    damaged.close();
    // The content stays valid; write permission for others is what gets this file refused.
    QFile(Dir.filePath("Open.task")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::WriteOther | QFileDevice::ReadOther);
    // "Gone" is removed after the folder was listed, as another window or a runner may do.
    Scheduler.SetOnBeforeTaskAdded([&](TObject *, TTaskItem *task, bool &) {
        if (task->Name() == "Alpha")
            Store->Remove("Gone");
    });
    Scheduler.Refresh();
    QStringList names, problems;
    for (int i = 0; i < Scheduler.Count(); ++i) {
        TTaskItem *task = Scheduler.Items(i);
        names << task->Name();
        try {
            // Refresh keeps unreadable tasks in the list, and their error surfaces here, when the
            // item is activated.
            task->Activate();
            // An empty entry keeps problems aligned with names, so the same index means the same
            // task in both.
            problems << QString();
        } catch (const ETaskError &e) {
            problems << e.Message();
        }
    }
    EXPECT_EQ(names, (QStringList{"Alpha", "Damaged", "Open", "Zulu"}));
    // A fatal check, since the lines below index problems up to 3.
    ASSERT_EQ(problems.size(), 4);
    EXPECT_TRUE(problems[0].isEmpty());
    EXPECT_TRUE(problems[1].contains("Damaged.task\" is damaged")) << problems[1].toStdString();
    EXPECT_TRUE(problems[2].contains("Open.task\" is refused")) << problems[2].toStdString();
    EXPECT_TRUE(problems[3].isEmpty());
    // What can be done to an unreadable task still works: it can be deleted.
    Scheduler.DeleteTask("Damaged");
    EXPECT_FALSE(Store->Exists("Damaged"));
}

TEST_F(TaskScheduler, ErrorsOfTheComponent)
{
    try {
        Scheduler.Items(0);
        FAIL();
    } catch (const ESchedulerError &e) {
        EXPECT_EQ(e.Message(), "Task index out of bounds (0)");
    }
    // Tasks are stored as files carrying their name, so a slash would turn the name into a path.
    EXPECT_THROW(Scheduler.CreateNewItem("a/b"), ETaskError);
    // A second scheduler on the same service, so the refusal below comes from its own setting and
    // not from the service.
    TTaskScheduler older(Service);
    older.SetUseTaskScheduler1Only(true);
    try {
        older.SetActive(true);
        FAIL();
    } catch (const ESchedulerError &e) {
        EXPECT_EQ(e.Message(), "Task Scheduler service is not running.");
    }
    // A failed activation must leave the scheduler inactive, and Refresh must then refuse to work.
    EXPECT_FALSE(older.Active());
    EXPECT_THROW(older.Refresh(), ESchedulerError);
}

TEST_F(TaskScheduler, DeleteRemovesTheTaskFromListStoreAndSystem)
{
    SaveDailyTask("Nightly");
    Scheduler.Refresh();
    Scheduler.DeleteTask("Nightly");
    EXPECT_EQ(Scheduler.Count(), 0);
    EXPECT_FALSE(Store->Exists("Nightly"));
    EXPECT_EQ(Backend->Calls.last(), "uninstall Nightly");
}

TEST_F(TaskScheduler, ActionPropertiesOfATask)
{
    TTaskItem *task = Scheduler.CreateNewItem("Actions");
    EXPECT_EQ(task->ApplicationName(), "Empty");
    // Setting a parameter on a task without a program yields one action and selects it. Action
    // numbers start at 1.
    task->SetParameters("/run x.ini");
    EXPECT_EQ(task->ActionsCount(), 1);
    EXPECT_EQ(task->CurrentAction(), 1);
    task->InsertAction(TASK_ACTION_SEND_EMAIL);
    // Zero selects no single action, so with two actions present the name becomes a summary text.
    task->SetCurrentAction(0);
    EXPECT_EQ(task->ApplicationName(), "Multiple actions");
    task->SetCurrentAction(2);
    EXPECT_EQ(task->ApplicationName(), "Send e-mail");
    task->SetMailSendTo("ops@example.org");
    EXPECT_EQ(task->MailSendTo(), "ops@example.org");
    // Message properties don't apply to the selected e-mail action, and setting one raises an
    // error.
    EXPECT_THROW(task->SetMessTitle("x"), EInvalidCast);
    task->Deactivate(true);
    QStringList details, kinds;
    task->GetTasksLists(details, kinds);
    EXPECT_EQ(kinds, (QStringList{"Start a programm", "Send e-mail"}));
    // The first action has parameters but no program path, and its detail is empty. The mail
    // detail is the recipient followed by a space.
    EXPECT_EQ(details, (QStringList{"", "ops@example.org "}));
    // Number 3 is past the end of the two actions and removes nothing; only the next call lowers
    // the count.
    task->RemoveAction(3);
    task->RemoveAction(1);
    EXPECT_EQ(task->ActionsCount(), 1);
}

TEST_F(TaskScheduler, SettingsBehindFlagsAndTimeProperties)
{
    TTaskItem *task = Scheduler.CreateNewItem("Settings");
    // The set replaces all flags at once: leaving out tfvEnabled disables the task, and leaving
    // out tfvNeedLogon below switches the logon type to password.
    task->SetVistaFlags(TTaskVistaFlags{tfvNeedLogon});
    EXPECT_EQ(task->VistaFlags(), TTaskVistaFlags{tfvNeedLogon});
    EXPECT_FALSE(task->TaskDefinition()->Settings.Enabled);
    task->SetVistaFlags(TTaskVistaFlags{tfvEnabled, tfvWakeToRun});
    EXPECT_EQ(task->TaskDefinition()->Principal.LogonType, TASK_LOGON_PASSWORD);
    EXPECT_EQ(task->VistaFlags(), (TTaskVistaFlags{tfvEnabled, tfvWakeToRun}));
    // The largest 32-bit value means no limit, which the definition expresses as a zero duration.
    // The limit below is in milliseconds: 7200000 / 1000 / 3600 = 2 hours.
    task->SetMaxRunTime(0xFFFFFFFF);
    EXPECT_EQ(task->TaskDefinition()->Settings.ExecutionTimeLimit, "PT0S");
    task->SetMaxRunTime(7200000);
    EXPECT_EQ(task->TaskDefinition()->Settings.ExecutionTimeLimit, "PT2H0M");
    // A policy number outside the known values reads as tipIgnoreNew instead of failing.
    task->TaskDefinition()->Settings.MultipleInstances = 9;
    EXPECT_EQ(task->TaskInstancesPolicy(), tipIgnoreNew);
    task->SetTimeProperties({"PT8H", "PT15M", "3", "P90D", "PT5M", "PT10M"});
    QStringList values;
    task->GetTimeProperties(values);
    EXPECT_EQ(values, (QStringList{"PT8H", "PT15M", "3", "P90D", "PT5M", "PT10M"}));
    // The third entry is the restart count and must be a number. After the error the earlier count
    // of 3 is still in place.
    EXPECT_THROW(task->SetTimeProperties({"", "", "many"}), EConvertError);
    EXPECT_EQ(task->TaskDefinition()->Settings.RestartCount, 3);

    QBuffer in;
    // The explicit length is needed because a plain literal would end at the first zero byte. The
    // four bytes are two UTF-16 little-endian characters, "a" and "b".
    in.setData(QByteArray("a\0b\0", 4));
    in.open(QIODevice::ReadOnly);
    task->SetBinaryData(in);
    EXPECT_EQ(task->TaskDefinition()->Data, "ab");
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    task->GetBinaryData(out);
    EXPECT_EQ(out.data(), QByteArray("a\0b\0", 4));
}

TEST_F(TaskScheduler, AnUnsavedTaskHasNoRunStateAndOlderPropertiesAreRefused)
{
    TTaskItem *task = Scheduler.CreateNewItem("New");
    try {
        task->Run();
        FAIL();
    } catch (const ETaskError &e) {
        EXPECT_EQ(e.Message(), "Task \"New\" is not activated.");
    }
    task->Deactivate(true);
    EXPECT_THROW(task->Flags(), EInvalidCast);
    EXPECT_THROW(task->DisplayTaskPages(nullptr, TPageTypes{ptSchedule}, "x"), EInvalidCast);
    // Date-times count in days, so a value below 1.0 holds no real date: the task has not run.
    EXPECT_LT(task->MostRecentRunTime(), 1.0);
}

TEST_F(TaskScheduler, TriggerTextsOfEveryKind)
{
    // Must precede T and D, which are formatted with the settings in force at that moment.
    TFormatSettingsOverride english(TFormatSettings::FromLocaleName("en_US"));
    TTaskItem *task = Scheduler.CreateNewItem("Texts");
    const QString T = Time(7, 30), D = DateToStr(EncodeDate(2024, 3, 5));
    // Builds a single trigger, writes it to the definition, then lets the caller edit the record
    // directly. AsString sees those edits without another UpdateTriggers. Clearing first keeps the
    // new trigger's record at Item(1).
    const auto text = [&](TTriggerType type, const std::function<void(ITrigger &)> &set) {
        task->Triggers()->Clear();
        TTrigger *trigger = task->Triggers()->Add(type);
        trigger->SetBeginDate(EncodeDate(2024, 3, 5));
        trigger->SetStartTime(EncodeTime(7, 30, 0, 0));
        task->Triggers()->UpdateTriggers();
        set(*task->TaskDefinition()->Triggers.Item(1));
        return trigger->AsString();
    };
    const auto none = [](ITrigger &) {};
    EXPECT_EQ(text(ttOnce, none), QStringLiteral("At %1 on %2").arg(T, D));
    EXPECT_EQ(text(ttDaily, none), QStringLiteral("At %1 every day").arg(T));
    EXPECT_EQ(text(ttDaily, [](ITrigger &t) { t.DaysInterval = 3; }), QStringLiteral("At %1 every 3 days").arg(T));
    // Bit 0 is Sunday, so 0x41 sets bits 0 and 6: Sunday and Saturday.
    EXPECT_EQ(text(ttWeekly, [](ITrigger &t) { t.DaysOfWeek = 0x41; t.WeeksInterval = 2; }),
              QStringLiteral("At %1 every Sunday, Saturday of every 2 weeks, starting %2").arg(T, D));
    // Days and months also count from bit 0: 0x40000001 has bits 0 and 30, days 1 and 31; 0x801
    // has bits 0 and 11, months 1 and 12.
    EXPECT_EQ(text(ttMonthlyDate, [](ITrigger &t) { t.DaysOfMonth = 0x40000001; t.MonthsOfYear = 0x801; }),
              QStringLiteral("At %1 on day 1, 31 of month 1, 12, starting %2").arg(T, D));
    // 0x5 has bits 0 and 2, the first and third weeks; the last week comes from its own flag.
    EXPECT_EQ(text(ttMonthlyDow, [](ITrigger &t) {
                  t.WeeksOfMonth = 0x5; t.RunOnLastWeekOfMonth = true; t.DaysOfWeek = 2; t.MonthsOfYear = 1; }),
              QStringLiteral("Runs at %1 on the First, Third, Last Monday of month 1, starting %2").arg(T, D));
    EXPECT_EQ(text(ttOnIdle, none), "When computer is idle");
    EXPECT_EQ(text(ttAtStartup, none), "On system startup");
    EXPECT_EQ(text(ttAtLogon, none), "At logon");
    EXPECT_EQ(text(ttOnLock, none), "At session lock");
    EXPECT_EQ(text(ttOnConnect, none), "At connect to user session");
    // The trigger was added as ttOnce, so this shows that the text follows the record's type. A
    // type without a text of its own falls back to its number, as below.
    EXPECT_EQ(text(ttOnce, [](ITrigger &t) { t.Type = TASK_TRIGGER_REGISTRATION; }), "At task creation/modification");
    EXPECT_EQ(text(ttOnce, [](ITrigger &t) { t.Type = 12; }), "Trigger 12");
    EXPECT_EQ(task->Triggers()->Add(ttUnknown), nullptr);
    EXPECT_EQ(task->Triggers()->Count(), 1);
}

TEST_F(TaskScheduler, TriggersWriteAndReadBackTheirRecords)
{
    TTaskItem *task = Scheduler.CreateNewItem("Records");
    QStringList lines;
    task->Triggers()->GetTriggerStrings(lines);
    // An empty schedule gives one bracketed line here but plain text from TriggerString.
    EXPECT_EQ(lines, QStringList{"<Task not scheduled>"});
    EXPECT_EQ(task->TriggerString(), "Task not scheduled");

    TTrigger *daily = task->Triggers()->Add(ttDaily);
    daily->SetBeginDate(EncodeDate(2024, 3, 5));
    daily->SetStartTime(EncodeTime(7, 30, 0, 0));
    TTrigger *dow = task->Triggers()->Add(ttMonthlyDow);
    _TRIGGER_TYPE_UNION details{};
    // Week 3, weekday mask 0x2 (Monday) and all twelve months. The week is a number here but a bit
    // in the definition: 1 << (3 - 1) = 0x4.
    details.MonthlyDOW = {3, 0x2, 0xFFF};
    dow->SetDetails(details);
    dow->SetBeginDate(EncodeDate(2024, 3, 5));
    task->Triggers()->UpdateTriggers();
    EXPECT_EQ(task->TaskDefinition()->Triggers.Item(1)->DaysInterval, 1);
    EXPECT_EQ(task->TaskDefinition()->Triggers.Item(1)->StartBoundary, "2024-03-05T07:30:00");
    EXPECT_EQ(task->TaskDefinition()->Triggers.Item(2)->WeeksOfMonth, 0x4);
    // Several weeks at once can't be expressed by the single week number in details, so they are
    // set on the record.
    task->TaskDefinition()->Triggers.Item(2)->WeeksOfMonth = 0x5;
    task->TaskDefinition()->Triggers.Item(2)->RunOnLastWeekOfMonth = true;
    // The same list is passed again, and its earlier line must be replaced rather than added to.
    task->Triggers()->GetTriggerStrings(lines);
    EXPECT_TRUE(lines[0].startsWith("1. ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("2. ")) << lines[1].toStdString();

    task->Deactivate(true);
    Scheduler.Refresh();
    TTaskItem *read = Scheduler.ActivateTask("Records");
    ASSERT_NE(read, nullptr);
    read->Activate();
    ASSERT_EQ(read->Triggers()->Count(), 2);
    TTrigger *readDow = read->Triggers()->Items(1);
    EXPECT_EQ(readDow->TriggerType(), ttMonthlyDow);
    // The older structure has room for one week and reports 3, while VistaMonthlyDOWWeeks returns
    // all three.
    EXPECT_EQ(readDow->Details().MonthlyDOW.wWhichWeek, 3);
    EXPECT_EQ(readDow->VistaMonthlyDOWWeeks(),
              (TVistaMDOWWeeks{tvmdowFirst, tvmdowThird, tvmdowLast}));
    EXPECT_EQ(read->Triggers()->Items(0)->StartTime(), EncodeTime(7, 30, 0, 0));
    try {
        // Items counts from 0, unlike the definition's Item, which counts from 1; with two
        // triggers, 2 is the first invalid index.
        read->Triggers()->Items(2);
        FAIL();
    } catch (const ETriggerError &e) {
        EXPECT_EQ(e.Message(), "Trigger index out of bounds (2)");
    }
}

// A monthly trigger by weekday writes the bit of its week; a week past the 16 bits of the
// weeks-of-month value names no week.
TEST_F(TaskScheduler, AMonthlyWeekdayTriggerWritesTheBitOfItsWeek)
{
    TTaskItem *task = Scheduler.CreateNewItem("Weeks");
    TTrigger *trigger = task->Triggers()->Add(ttMonthlyDow);
    trigger->SetBeginDate(EncodeDate(2024, 3, 5));
    // Week 0 and weeks above 16 must give no bit. Weeks 33 and 40 would need shifts of 32 and 39,
    // which C++ leaves undefined for a 32-bit value and which may wrap round to a valid-looking
    // bit.
    const struct
    {
        uint16_t Week;
        // Signed 16-bit, so week 16 (0x8000) is stored as a negative number, hence the cast in its
        // case.
        int16_t WeeksOfMonth;
        // Only week 5 sets the last-week flag, along with its bit 0x10. The case after it expects
        // false, so the flag must be cleared when the trigger is rewritten.
        bool Last;
    } cases[] = {{0, 0, false},  {1, 0x1, false},  {3, 0x4, false}, {5, 0x10, true},
                 {16, int16_t(0x8000), false}, {17, 0, false}, {33, 0, false}, {40, 0, false},
                 {0xFFFF, 0, false}};
    for (const auto &c : cases) {
        // Zeroed on each pass so that nothing from the previous case carries over.
        _TRIGGER_TYPE_UNION details{};
        details.MonthlyDOW = {c.Week, 0x2, 0xFFF};
        trigger->SetDetails(details);
        task->Triggers()->UpdateTriggers();
        const ITrigger &written = *task->TaskDefinition()->Triggers.Item(1);
        EXPECT_EQ(written.WeeksOfMonth, c.WeeksOfMonth) << c.Week;
        EXPECT_EQ(written.RunOnLastWeekOfMonth, c.Last) << c.Week;
    }
}
