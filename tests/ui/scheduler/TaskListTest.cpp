/*
 * Checks the task list at three levels: the plain rules for texts, paths and enabled commands, the
 * controller that turns stored tasks into rows, and the window that shows those rows and runs
 * commands on them. The fixture tests fill a store in a temporary folder, build a scheduler or a
 * window over the same service, and compare the rows shown with what the store holds afterwards. A
 * recording backend stands in for the system scheduler, while callbacks and scripted answers stand
 * in for dialogs and questions. What is saved before a window is made appears in its first list;
 * later changes reach it through a command, a refresh or its watch on the store.
 */
#include "ui/scheduler/TaskList.h"

#include "platform/UFormatSettings.h"
#include "RecordingTaskBackend.h"
#include "scheduler/platform/UTaskBackend.h"
#include "scheduler/platform/UTaskRunner.h"
#include "scheduler/platform/UTaskService.h"
#include "scheduler/platform/UTaskStore.h"
#include "scheduler/saTask.h"
#include "ui/scheduler/data/UTaskListController.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tolvane;

namespace {

// A store in a temporary folder with a scheduler over it.
class TaskListFixture : public ::testing::Test
{
protected:
    TaskListFixture()
        : Store(std::make_shared<TTaskStore>(Dir.path()))
        , Service(std::make_shared<ITaskService>(Store, std::make_shared<test::TRecordingTaskBackend>()))
    {
    }

    // A task running /bin/true daily at 07:30, or unscheduled.
    void SaveTask(const QString &name, bool scheduled = true)
    {
        // Uses a scheduler of its own, so a scheduler or window that already exists learns of the
        // task only by reading the store again. When the backend refuses the install this function
        // throws ETaskError although the task file has been stored, which the test with the
        // "Failed" task relies on.
        TTaskScheduler scheduler(Service);
        scheduler.SetActive(true);
        TTaskItem *task = scheduler.CreateNewItem(name);
        task->SetApplicationName("/bin/true");
        task->SetCreator("tester");
        if (scheduled) {
            TTrigger *trigger = task->Triggers()->Add(ttDaily);
            // The begin date is long past and the trigger repeats daily, so there is a next run
            // whatever day the tests run on. Tests that expect a next run time other than "Never"
            // depend on this.
            trigger->SetBeginDate(EncodeDate(2024, 3, 5));
            trigger->SetStartTime(EncodeTime(7, 30, 0, 0));
            task->Triggers()->UpdateTriggers();
        }
        task->Deactivate(true);
    }

    // Members are built in the order they are declared, so the folder has to come before Store,
    // which takes its path, and Store before Service. Destruction goes the other way round, which
    // leaves the removal of the folder for last.
    QTemporaryDir Dir;
    std::shared_ptr<TTaskStore> Store;
    std::shared_ptr<ITaskService> Service;
};

} // namespace

TEST(TaskListRules, RunTimesAboveOneShowTheirDateElseNever)
{
    // A date counts whole days and a time is a fraction of a day, so adding them gives the moment:
    // 07:30 adds 7.5 / 24 = 0.3125.
    const TDateTime when = EncodeDate(2024, 3, 5) + EncodeTime(7, 30, 0, 0);
    // The limit is exclusive: 1.0 still gives "Never" and 1.5 gives a date. Zero, a negative value
    // and a bare time of day such as 0.5 count as no run at all.
    const struct
    {
        TDateTime Value;
        QString Text;
    } cases[] = {{0, "Never"}, {-693594, "Never"}, {0.5, "Never"}, {1.0, "Never"},
                 {1.5, DateTimeToStr(1.5)}, {when, DateTimeToStr(when)}};
    for (const auto &c : cases)
        EXPECT_EQ(RunTimeText(c.Value), c.Text) << c.Value;
}

TEST(TaskListRules, PropertiesNeedExactlyOneRowRunAndDeleteAny)
{
    // Two and five rows both stand for "several": going from one row to more takes away Properties
    // alone, while Run and Delete stay.
    const struct
    {
        int Selected;
        bool Properties, Run, Delete;
    } cases[] = {{0, false, false, false}, {1, true, true, true}, {2, false, true, true},
                 {5, false, true, true}};
    for (const auto &c : cases) {
        // The flags come from the number of selected rows alone, so the rule can be checked
        // without a window. TheSelectionEnablesTheCommands checks that the window's actions obey
        // it.
        const TTaskListEnabling e = TTaskListEnabling::For(c.Selected);
        EXPECT_EQ(e.Properties, c.Properties) << c.Selected;
        EXPECT_EQ(e.Run, c.Run) << c.Selected;
        EXPECT_EQ(e.Delete, c.Delete) << c.Selected;
    }
}

TEST(TaskListRules, StatusTextsFollowTheStatusOrder)
{
    // The status value is used directly as an index into TaskStatusText, so that table must keep
    // the order of the enum. A status inserted in only one of the two would shift the texts after
    // it, and these pairs would no longer match.
    const struct
    {
        TTaskStatus Status;
        const char *Text;
    } cases[] = {{tsReady, "Ready"},         {tsHasNotRun, "Has not run"},
                 {tsNoValidTriggers, "No valid triggers"}, {ts2Unknown, "Unknown"},
                 {ts2Disabled, "Disabled"},  {ts2Queued, "Queued"},
                 {ts2Ready, "Ready"},        {ts2Running, "Running"}};
    // EXPECT_STREQ compares the characters; comparing two const char pointers with EXPECT_EQ would
    // compare addresses.
    for (const auto &c : cases)
        EXPECT_STREQ(TaskStatusText[size_t(c.Status)], c.Text);
}

TEST(TaskListRules, CurPathJoinsTheNodesBelowTheRoot)
{
    // The names run from the node up to the root, so the path is their reverse without the last
    // one: {"Nightly", "root"} with "Backups" gives \Nightly\Backups. An empty text adds no part,
    // as in {"b", "a", "root"}, which gives \a\b with no trailing backslash. With nothing left to
    // join, the path is a single backslash.
    const struct
    {
        QStringList NodeToRoot;
        QString Text, Path;
    } cases[] = {{{}, "", "\\"},
                 {{}, "Backups", "\\Backups"},
                 {{"root"}, "", "\\"},
                 {{"root"}, "Backups", "\\Backups"},
                 {{"Nightly", "root"}, "Backups", "\\Nightly\\Backups"},
                 {{"b", "a", "root"}, "", "\\a\\b"}};
    for (const auto &c : cases)
        EXPECT_EQ(GetCurPath(c.NodeToRoot, c.Text), c.Path) << c.NodeToRoot.join('/').toStdString();
}

// The tree's top-level node has no parent, so its text is not part of the path.
TEST(TaskListRules, CurPathOfATreeNodeLeavesOutTheTopLevelNode)
{
    // The tree owns its items and a parent item owns its children, so the raw pointers below stay
    // valid until the tree goes out of scope and need no delete.
    QTreeWidget tree;
    auto *root = new QTreeWidgetItem(&tree, QStringList{"root"});
    auto *backups = new QTreeWidgetItem(root, QStringList{"Backups"});
    auto *nightly = new QTreeWidgetItem(backups, QStringList{"Nightly"});
    // No node and the top-level node give the same result. From nightly the walk meets Nightly,
    // Backups and then root, which has no parent and is dropped, so "x" ends up as
    // \Backups\Nightly\x.
    const struct
    {
        const QTreeWidgetItem *Node;
        QString Text, Path;
    } cases[] = {{nullptr, "", "\\"},   {nullptr, "x", "\\x"},          {root, "", "\\"},
                 {root, "x", "\\x"},    {backups, "", "\\Backups"}, {nightly, "x", "\\Backups\\Nightly\\x"}};
    for (const auto &c : cases)
        EXPECT_EQ(TTaskListForm::GetCurPath(c.Node, c.Text), c.Path) << c.Path.toStdString();
}

TEST_F(TaskListFixture, RowsShowScheduleRunsStatusAndCreator)
{
    SaveTask("Nightly");
    SaveTask("Loose", false);
    TTaskRunState state;
    state.LastRunTime = EncodeDate(2024, 3, 6) + EncodeTime(7, 30, 0, 0);
    // This flag alone has to turn the status of the row into "Queued"; no process is recorded in
    // the state.
    state.Queued = true;
    Store->SaveState("Nightly", state);

    // Created after the tasks and the state are saved, so that the first Refresh already finds
    // them.
    TTaskScheduler scheduler(Service);
    scheduler.SetActive(true);
    TTaskListController controller(scheduler);
    const std::vector<TTaskRow> rows = controller.Refresh();
    ASSERT_EQ(rows.size(), 2u);
    // Rows are ordered by name and not by when they were saved: "Nightly" was saved first but
    // comes second. The checks by index below rest on that order.
    EXPECT_EQ(rows[0].Name, "Loose");
    EXPECT_EQ(rows[0].Schedule, "Task not scheduled");
    EXPECT_EQ(rows[0].NextRunTime, "Never");
    EXPECT_EQ(rows[0].LastRunTime, "Never");
    EXPECT_EQ(rows[0].Creator, "tester");
    EXPECT_EQ(rows[0].ApplicationName, "/bin/true");
    EXPECT_EQ(rows[1].Name, "Nightly");
    EXPECT_EQ(rows[1].LastRunTime, DateTimeToStr(state.LastRunTime));
    // The exact time depends on the day the test runs, so only its presence is checked.
    EXPECT_NE(rows[1].NextRunTime, "Never");
    EXPECT_EQ(rows[1].Status, "Queued");
    EXPECT_EQ(controller.TargetText(), " Scheduled tasks on " + Service->TargetServer());
}

// A task with a schedule that the system scheduler does not hold (its install failed, or its entry
// was removed there) never starts: the list says so with the reason, and shows no next run, until
// saving it again installs it.
TEST_F(TaskListFixture, ATaskTheSystemSchedulerDoesNotHoldIsNotScheduledWithoutANextRun)
{
    // The cast holds because the fixture's constructor passes exactly this backend type to the
    // service. The service keeps the backend alive, so the reference stays valid for the whole
    // test.
    auto &backend = static_cast<test::TRecordingTaskBackend &>(*Service->Backend());
    SaveTask("Held");
    SaveTask("Loose", false);
    SaveTask("Removed");
    // Takes the entry out of the backend only. The task file stays in the store, as if the entry
    // had been removed in the system scheduler itself.
    backend.Uninstall("Removed");
    // While this text is set, an install fails with an error. It is therefore set after the three
    // tasks that have to be saved without trouble.
    backend.Failure = "The crontab has the line without its end; it was left unchanged.";
    EXPECT_THROW(SaveTask("Failed"), ETaskError);
    // An ASSERT, because the rows expected below count on this file; without it the indexes would
    // be off.
    ASSERT_TRUE(Store->Exists("Failed")) << "kept for the user to correct or delete";

    const QString notHeld = "Not scheduled: the system scheduler (test) does not hold it; OK in "
                            "its properties schedules it again";
    // Each call reads the store through a fresh scheduler, so no state is carried over from an
    // earlier call. The scheduler is gone when the lambda returns; the rows are used after it.
    const auto rowsOver = [&](std::shared_ptr<ITaskService> service) {
        TTaskScheduler scheduler(std::move(service));
        scheduler.SetActive(true);
        return TTaskListController(scheduler).Refresh();
    };
    std::vector<TTaskRow> rows = rowsOver(Service);
    ASSERT_EQ(rows.size(), 4u);
    // Listed in name order so that cases[i] belongs to rows[i]. The size check above keeps the
    // loop from reading past the end of this table.
    const struct { QString Name, Status; bool HasNextRun; } cases[] = {
        {"Failed", notHeld, false},
        {"Held", "Ready", true},
        {"Loose", "Ready", false}, // nothing to schedule
        {"Removed", notHeld, false}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Name, cases[i].Name);
        EXPECT_EQ(rows[i].Status, cases[i].Status) << cases[i].Name.toStdString();
        // Compares two yes-or-no values, since the time itself changes from day to day.
        EXPECT_EQ(rows[i].NextRunTime != "Never", cases[i].HasNextRun) << cases[i].Name.toStdString();
    }

    // With the failure cleared, saving under the same name installs the task that is already in
    // the store, and row 0 turns from not scheduled into "Ready".
    backend.Failure.clear();
    SaveTask("Failed");
    rows = rowsOver(Service);
    EXPECT_EQ(rows[0].Status, "Ready");
    EXPECT_NE(rows[0].NextRunTime, "Never");

    // The same store over a backend that stands for having no scheduler. Row 1 is "Held", which
    // was "Ready" a moment ago, so the changed status comes from the backend and not from the
    // task.
    rows = rowsOver(std::make_shared<ITaskService>(Store, std::shared_ptr<TTaskBackend>(NewNoTaskBackend())));
    EXPECT_EQ(rows[1].Status, "Not scheduled: no system scheduler (systemd user manager or cron) is "
                              "available");
    EXPECT_EQ(rows[1].NextRunTime, "Never");
}

TEST(TaskListRules, TheStatusSaysALastRunThatFailed)
{
    const TDateTime ran = EncodeDate(2024, 3, 6) + EncodeTime(7, 30, 0, 0);
    // An exit code is reported only if it is not zero, the task has run, and no run is under way
    // or waiting. So ts2Ready with code 143 gets the addition, but the same status with a last run
    // of 0 does not, nor does ts2Running with code 1.
    const struct
    {
        TTaskStatus Status;
        TDateTime LastRun;
        int Result;
        const char *Text;
    } cases[] = {{ts2Ready, ran, 0, "Ready"},
                 {ts2Ready, ran, 1, "Ready; last run failed (exit code 1)"},
                 {ts2Ready, ran, 143, "Ready; last run failed (exit code 143)"},
                 {ts2Disabled, ran, 2, "Disabled; last run failed (exit code 2)"},
                 {ts2Ready, 0, 1, "Ready"},        // never ran: no result
                 {ts2Running, ran, 1, "Running"},  // the run under way has none yet
                 {ts2Queued, ran, 1, "Queued"}};
    for (const auto &c : cases)
        EXPECT_EQ(TaskStatusLine(c.Status, c.LastRun, c.Result), c.Text) << c.Text;
    // The reason belongs to the status and comes before the failed run, so both can appear in one
    // line.
    EXPECT_EQ(TaskStatusLine(tsNotScheduled, ran, 1, "why"),
              "Not scheduled: why; last run failed (exit code 1)");
}

// A disabled task, or one that does not allow it, does not run on demand from the list.
TEST_F(TaskListFixture, RunningATaskThatRefusesItPropagatesTheError)
{
    // Each case switches off exactly one setting, so the message shows which of the two checks
    // refused the start.
    const struct { bool AllowDemandStart, Enabled; const char *Message; } cases[] = {
        {false, true, "The task \"Nightly\" does not allow starting on demand."},
        {true, false, "The task \"Nightly\" is disabled: enable it in its properties to run it."},
    };
    SaveTask("Nightly");
    TTaskScheduler scheduler(Service);
    scheduler.SetActive(true);
    TTaskItem *task = scheduler.ActivateTask("Nightly");
    for (const auto &c : cases) {
        // Both settings are written on every pass; otherwise the second case would keep the false
        // left by the first and might be refused for the wrong reason.
        task->TaskDefinition()->Settings.AllowDemandStart = c.AllowDemandStart;
        task->TaskDefinition()->Settings.Enabled = c.Enabled;
        task->Deactivate(true);
        try {
            TTaskListController::RunTask(*task);
            // Reached only when RunTask returns normally. An exception of another type is not
            // caught here, and googletest reports it as a failure.
            ADD_FAILURE() << "started: " << c.Message;
        } catch (const ETaskError &e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        // A refusal has to come before anything is recorded: 0 means that the store knows of no
        // run.
        EXPECT_EQ(Store->LoadState("Nightly").LastRunTime, 0);
    }
}

// The window over the fixture's store, with fake wizard and properties windows.
class TaskListForm : public TaskListFixture
{
protected:
    // Each call builds a new window that reads the store as it is at that moment. The callbacks
    // capture the fixture, so the window must not outlive it; the tests keep it in a local
    // variable.
    std::unique_ptr<TTaskListForm> MakeForm()
    {
        auto form = std::make_unique<TTaskListForm>(nullptr, Service);
        // Records the application it was opened for, which is empty for the plain New command.
        // Returning true tells the window that a task was saved, and it then rereads the list.
        form->NewTaskWizard = [this](TTaskScheduler &, const QString &app) {
            Wizard << app;
            if (WizardSaves)
                SaveTask("Added");
            return WizardSaves;
        };
        // The returned value picks the path in the window: true refills only the row of the task,
        // false rereads the whole list. PropertiesRefillTheRowOrRefreshTheList tells the two
        // apart.
        form->TaskProperties = [this](TTaskItem &task) {
            Properties << task.Name();
            return PropertiesSave;
        };
        return form;
    }

    static QTreeView &List(TTaskListForm &form) { return test::FindChild<QTreeView>(form, "ListView"); }
    static QAction &Action(TTaskListForm &form, const char *name) { return test::FindChild<QAction>(form, name); }
    // Reads column 0 of the model and not the painted view, so it also works on a window that is
    // not shown.
    static QStringList Names(TTaskListForm &form)
    {
        QStringList names;
        QAbstractItemModel *model = List(form).model();
        for (int r = 0; r < model->rowCount(); ++r)
            names << model->index(r, 0).data().toString();
        return names;
    }
    // Replaces the selection with the given whole rows. It goes through the selection model, which
    // needs no visible window and leaves the current row alone; tests that depend on the current
    // row set it themselves.
    static void Select(TTaskListForm &form, std::initializer_list<int> rows)
    {
        QTreeView &list = List(form);
        list.clearSelection();
        for (int r : rows)
            list.selectionModel()->select(list.model()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The result follows the order of this array, whatever the selection, so tests can compare it
    // with a literal list.
    QStringList Enabled(TTaskListForm &form)
    {
        QStringList on;
        for (const char *name : {"acNew", "acRun", "acDelete", "acProperties", "acRefresh"})
            if (Action(form, name).isEnabled())
                on << name;
        return on;
    }

    // Answers holds the replies to coming questions, and Messages gathers the texts over the whole
    // test without being cleared between steps. OnShowModal takes the place of running a dialog.
    test::TScriptedPrompterScope Prompter;
    QStringList Wizard;
    QStringList Properties;
    bool WizardSaves = true;
    bool PropertiesSave = true;
};

TEST_F(TaskListForm, ShowsTheTasksWithTheColumnsCaptionAndTarget)
{
    // Saved against the alphabet, so that the expected order below shows the sorting.
    SaveTask("Nightly");
    SaveTask("Backup");
    auto form = MakeForm();
    EXPECT_EQ(form->windowTitle(), "Task Scheduler");
    EXPECT_EQ(Names(*form), (QStringList{"Backup", "Nightly"}));
    QTreeView &list = List(*form);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    // The position in this list is the column number that the tests below use: 1 is the schedule,
    // 3 the last run, 4 the status and 5 the creator.
    const QStringList captions{"Name", "Schedule", "Next Run Time", "Last Run Time", "Status",
                               "Creator"};
    const int widths[] = {148, 200, 123, 123, 80, 90};
    for (int c = 0; c < captions.size(); ++c) {
        EXPECT_EQ(list.model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
        EXPECT_EQ(list.header()->sectionSize(c), widths[c]) << c;
    }
    EXPECT_EQ(list.model()->index(0, 5).data().toString(), "tester");
    EXPECT_EQ(test::FindChild<QLabel>(*form, "pnlTarget").text(),
              " Scheduled tasks on " + Service->TargetServer());
    EXPECT_EQ(Action(*form, "acDelete").statusTip(), "Deletes the seleceted task(s)");
    EXPECT_EQ(Action(*form, "acNew").toolTip(), "New");
}

TEST_F(TaskListForm, TheSelectionEnablesTheCommands)
{
    SaveTask("A");
    SaveTask("B");
    auto form = MakeForm();
    EXPECT_EQ(Enabled(*form), (QStringList{"acNew", "acRefresh"}));
    Select(*form, {1});
    EXPECT_EQ(Enabled(*form), (QStringList{"acNew", "acRun", "acDelete", "acProperties", "acRefresh"}));
    Select(*form, {0, 1});
    EXPECT_EQ(Enabled(*form), (QStringList{"acNew", "acRun", "acDelete", "acRefresh"}));
}

TEST_F(TaskListForm, DeleteAsksAndRemovesTheSelectedTasks)
{
    SaveTask("A");
    SaveTask("B");
    SaveTask("C");
    auto form = MakeForm();
    // Two rows with one between them: a deletion that took the whole range, or only the first row,
    // would show in what is left.
    Select(*form, {0, 2});
    Prompter->Answers = {mrNo};
    Action(*form, "acDelete").trigger();
    EXPECT_EQ(Prompter->Messages, QStringList{"Are you sure you want to delete the selected task(s)?"});
    EXPECT_EQ(Names(*form), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(Store->Names(), (QStringList{"A", "B", "C"}));

    // The rows are not selected again, so after "No" the window must have kept the selection for
    // the second attempt to remove A and C.
    Prompter->Answers = {mrYes};
    Action(*form, "acDelete").trigger();
    EXPECT_EQ(Names(*form), QStringList{"B"});
    EXPECT_EQ(Store->Names(), QStringList{"B"});
}

TEST_F(TaskListForm, ATaskThatCannotBeDeletedKeepsItsRowAndStillWorks)
{
    SaveTask("A");
    SaveTask("B");
    auto form = MakeForm();
    // Gone behind the window's back: deleting it fails, B still goes.
    Store->Remove("A");
    // A comes first and fails, so B disappears only if the loop goes on after an error. The row of
    // A stays because its deletion did not succeed.
    Select(*form, {0, 1});
    Prompter->Answers = {mrYes};
    Action(*form, "acDelete").trigger();
    EXPECT_EQ(Names(*form), QStringList{"A"});
    // The row that stayed must not point at a dropped task.
    Select(*form, {0});
    Action(*form, "acRun").trigger();
    Action(*form, "acProperties").trigger();
    // The task is no longer in the store, so the properties window must not have been opened for
    // it.
    EXPECT_TRUE(Properties.isEmpty());
}

TEST_F(TaskListForm, NewTaskRunsTheWizardAndRefreshesWhenItSaved)
{
    SaveTask("A");
    auto form = MakeForm();
    form->NewTaskForApplication("/home/u/import.sh");
    EXPECT_EQ(Wizard, QStringList{"/home/u/import.sh"});
    EXPECT_EQ(Names(*form), (QStringList{"A", "Added"}));

    // Makes a reread visible: if the window refreshed after a wizard that saved nothing, the row
    // "Added" would vanish.
    Store->Remove("Added");
    WizardSaves = false;
    Action(*form, "acNew").trigger();
    EXPECT_EQ(Wizard, (QStringList{"/home/u/import.sh", ""}));
    // Not refreshed: the row of the removed task is still there.
    EXPECT_EQ(Names(*form), (QStringList{"A", "Added"}));
}

TEST_F(TaskListForm, PropertiesRefillTheRowOrRefreshTheList)
{
    SaveTask("A");
    auto form = MakeForm();
    Select(*form, {0});
    // Serves as a marker. "Other" is in the store but not in the list, so it shows up only when
    // the whole list is read again, and not when a single row is refilled.
    SaveTask("Other");
    Action(*form, "acProperties").trigger();
    EXPECT_EQ(Properties, QStringList{"A"});
    EXPECT_EQ(Names(*form), QStringList{"A"});

    PropertiesSave = false;
    Select(*form, {0});
    Action(*form, "acProperties").trigger();
    EXPECT_EQ(Names(*form), (QStringList{"A", "Other"}));
}

// A task file that cannot be read, or a state file that cannot, keeps none of the other tasks
// from the list: its row is marked, says why, and can still be deleted.
TEST_F(TaskListForm, ATaskThatCannotBeReadIsMarkedAndTheOthersListed)
{
    SaveTask("Nightly");
    SaveTask("Report");
    SaveTask("Weekly");
    // The name of the file makes it a task called "Broken" in this store, though its content
    // cannot be read as one.
    QFile broken(Dir.filePath("Broken.task"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x01\x02 not a task");
    broken.close();
    // The state file has to exist before its permissions can be changed. Group write access is
    // what makes the store refuse it. setPermissions replaces the whole set, so the owner's rights
    // are repeated in the call.
    Store->SaveState("Report", {});
    QFile(Dir.filePath("Report.state")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::WriteGroup);
    auto form = MakeForm();
    EXPECT_EQ(Names(*form), (QStringList{"Broken", "Nightly", "Report", "Weekly"}));
    QAbstractItemModel &model = *List(*form).model();
    const auto cell = [&](int row, int column) { return model.index(row, column).data().toString(); };
    // Row 0 fails on its task file and row 2 only on its state file. In both the reason takes the
    // place of the schedule in column 1, and it is repeated as the tooltip of the name.
    for (int row : {0, 2}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(row, 4), "Cannot be read");
        const QString why = cell(row, 1);
        EXPECT_TRUE(why.contains(row == 0 ? "Broken.task\" is damaged" : "Report.state\" is refused"))
            << why.toStdString();
        EXPECT_EQ(model.index(row, 0).data(Qt::ToolTipRole).toString(), why);
    }
    for (int row : {1, 3}) {
        EXPECT_EQ(cell(row, 4), "Ready");
        EXPECT_TRUE(model.index(row, 0).data(Qt::ToolTipRole).toString().isEmpty());
    }
    // The Delete key is tested as a user presses it, which needs a window that is shown and active
    // and a list that has the focus.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    List(*form).setFocus();
    // Down followed by Up ends on the first row, whether Down started from no current row or from
    // row 0. That selects "Broken" for the Delete key.
    QTest::keyClick(&List(*form), Qt::Key_Down);
    QTest::keyClick(&List(*form), Qt::Key_Up);
    Prompter->Answers = {mrYes};
    QTest::keyClick(&List(*form), Qt::Key_Delete);
    EXPECT_EQ(Names(*form), (QStringList{"Nightly", "Report", "Weekly"}));
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("Broken.task")));
}

// Run on a disabled task says that it is disabled, as a message, and starts nothing.
TEST_F(TaskListForm, RunOnADisabledTaskSaysSoAndStartsNothing)
{
    SaveTask("Nightly");
    // The setting is changed in the store before the window is made, so the window's first read
    // already finds the task disabled.
    auto definition = Store->Load("Nightly");
    definition->Settings.Enabled = false;
    Store->Save("Nightly", *definition);
    auto form = MakeForm();
    form->show();
    Select(*form, {0});
    // Clicks the button that the toolbar made for the action, so the path from the button to the
    // command is covered as well. The text expected below is the one RunTask throws in the test of
    // the controller.
    QTest::mouseClick(test::FindChild<QToolBar>(*form, "ToolBar").widgetForAction(&Action(*form, "acRun")),
                      Qt::LeftButton);
    EXPECT_EQ(Prompter->Messages,
              QStringList{"The task \"Nightly\" is disabled: enable it in its properties to run it."});
    EXPECT_EQ(Store->LoadState("Nightly").LastRunTime, 0);
    EXPECT_EQ(List(*form).model()->index(0, 4).data().toString(), "Disabled");
}

// The list says when a task's last run failed, not only its state file.
TEST_F(TaskListForm, ALastRunThatFailedShowsInTheStatus)
{
    SaveTask("Failed");
    SaveTask("Passed");
    TTaskRunState state;
    state.LastRunTime = EncodeDate(2024, 3, 6) + EncodeTime(7, 30, 0, 0);
    // Saved while the result still has its default value, and only then is the same variable
    // changed for "Failed". The other order would give "Passed" a failed run too.
    Store->SaveState("Passed", state);
    state.LastTaskResult = 1;
    Store->SaveState("Failed", state);
    auto form = MakeForm();
    QAbstractItemModel &model = *List(*form).model();
    EXPECT_EQ(model.index(0, 4).data().toString(), "Ready; last run failed (exit code 1)");
    // in full where the column is too narrow for it
    EXPECT_EQ(model.index(0, 4).data(Qt::ToolTipRole).toString(), "Ready; last run failed (exit code 1)");
    EXPECT_EQ(model.index(1, 4).data().toString(), "Ready");
}

TEST_F(TaskListForm, SmokeAtTheScaleOfTheRun)
{
    SaveTask("Nightly import");
    SaveTask("Weekly report", false);
    auto form = MakeForm();
    form->resize(768, 516);
    form->show();
    Select(*form, {0});
    // Sizes are read only after the window is on the screen, since the toolbar has not laid out
    // its buttons before.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QToolBar &bar = test::FindChild<QToolBar>(*form, "ToolBar");
    for (QAction *action : bar.actions()) {
        if (action->isSeparator())
            continue;
        QWidget *button = bar.widgetForAction(action);
        EXPECT_FALSE(button->accessibleName().isEmpty());
        EXPECT_GE(button->width(), 56);
        // The button has to ask for at least the width of its text in its own font, or the label
        // would be cut off at some scales.
        EXPECT_GE(button->sizeHint().width(), button->fontMetrics().horizontalAdvance(action->text()));
    }
    EXPECT_FALSE(List(*form).accessibleName().isEmpty());
    // The scale is part of the name, so that runs with different values of QT_SCALE_FACTOR do not
    // overwrite each other's picture. An unset or empty variable counts as 1.
    test::SaveArtifact(*form, QStringLiteral("TaskList-scale%1").arg(qgetenv("QT_SCALE_FACTOR").isEmpty() ? "1" : qgetenv("QT_SCALE_FACTOR")));
}

TEST_F(TaskListForm, WithoutStandInsTheWizardAndThePropertiesWindowOpen)
{
    SaveTask("A");
    // Built directly and not with MakeForm, which would replace the wizard and the properties
    // window with callbacks.
    TTaskListForm form(nullptr, Service);
    QStringList shown;
    // Gets the real dialog in place of its modal loop, so the test does not block. The class name
    // shows which dialog was about to open, and mrCancel closes it without a change.
    Prompter->OnShowModal = [&](QDialog &dialog) {
        shown << QLatin1String(dialog.metaObject()->className());
        return mrCancel;
    };
    Action(form, "acNew").trigger();
    Select(form, {0});
    Action(form, "acProperties").trigger();
    EXPECT_EQ(shown, (QStringList{"tolvane::TNewTaskWizard", "tolvane::TPropsDlg"}));
    EXPECT_EQ(Names(form), QStringList{"A"});
}

// The wizard drops a task it made and never saved by reading the scheduler's list again, which
// frees every item of it. However the wizard is left once it holds a task, the rows still reach
// their own tasks afterwards: Run and Properties act on the task of the row.
TEST_F(TaskListForm, RowsReachTheirTasksAfterTheWizardDroppedItsTask)
{
    const auto click = [](QWidget &wizard, const char *button) {
        QTest::mouseClick(&test::FindChild<QPushButton>(wizard, button), Qt::LeftButton);
    };
    const auto page = [](QWidget &wizard) {
        return test::FindChild<QStackedWidget>(wizard, "PageControl").currentWidget()->objectName();
    };
    const struct
    {
        const char *Case;
        int KindDowns; // Down presses in the kind list: 1 Daily, 5 "When I log on"
        std::function<void(QDialog &)> Leave;
    } cases[] = {
        {"Cancel on the schedule page", 1, [&](QDialog &wizard) { click(wizard, "btnCancel"); }},
        {"Back from the schedule page, then Cancel", 1,
         [&](QDialog &wizard) {
             click(wizard, "btnBack");
             EXPECT_EQ(page(wizard), "tsTaskName");
             click(wizard, "btnCancel");
         }},
        {"Escape on the finish page of an event kind", 5,
         [&](QDialog &wizard) {
             EXPECT_EQ(page(wizard), "tsFinished");
             QTest::keyClick(&wizard, Qt::Key_Escape);
         }},
    };
    SaveTask("A");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TTaskListForm form(nullptr, Service);
        QStringList started, opened;
        // Only the name is recorded and nothing starts. The name is read from the item that the
        // row hands over, so a row tied to a freed item would be noticed here.
        form.RunTask = [&](TTaskItem &task) { started << task.Name(); };
        form.TaskProperties = [&](TTaskItem &task) {
            opened << task.Name();
            return true;
        };
        // Goes through the wizard as a user would: Next to the name page, the name "B", the kind
        // by arrow keys, then Return to move on. After that the wizard holds its task, and Leave
        // decides how it ends.
        Prompter->OnShowModal = [&](QDialog &wizard) {
            wizard.show();
            click(wizard, "btnNext");
            auto &name = test::FindChild<QLineEdit>(wizard, "edtTaskName");
            QTest::keyClicks(&name, "B");
            for (int i = 0; i < c.KindDowns; ++i)
                QTest::keyClick(&test::FindChild<QComboBox>(wizard, "ComboBox1"), Qt::Key_Down);
            QTest::keyClick(&name, Qt::Key_Return);
            c.Leave(wizard);
            // Leave must really have closed the dialog. Its result is then translated into the
            // value the window would get from a modal call.
            EXPECT_TRUE(wizard.isHidden());
            return wizard.result() == QDialog::Accepted ? mrOk : mrCancel;
        };
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QToolBar &bar = test::FindChild<QToolBar>(form, "ToolBar");
        // The click returns only when OnShowModal has finished, so the wizard is already closed
        // and "B" must be in neither the list nor the store.
        QTest::mouseClick(bar.widgetForAction(&Action(form, "acNew")), Qt::LeftButton);
        EXPECT_EQ(Names(form), QStringList{"A"});
        EXPECT_EQ(Store->Names(), QStringList{"A"});

        QTreeView &list = List(form);
        // Item views take mouse events on their viewport, and visualRect uses its coordinates, so
        // the click lands on the row of "A".
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualRect(list.model()->index(0, 0)).center());
        QTest::mouseClick(bar.widgetForAction(&Action(form, "acRun")), Qt::LeftButton);
        QTest::mouseClick(bar.widgetForAction(&Action(form, "acProperties")), Qt::LeftButton);
        EXPECT_EQ(started, QStringList{"A"});
        EXPECT_EQ(opened, QStringList{"A"});
    }
}

TEST(TaskListRules, ARunIsFollowedUntilItHasEndedOrNeverCame)
{
    const auto row = [](const char *status, const char *lastRun) {
        TTaskRow r;
        r.Status = status;
        r.LastRunTime = lastRun;
        return r;
    };
    // The last run time before the start was "Never". Following ends when that time has changed
    // and the task is neither running nor queued, or when 30 ticks pass without a run. A queued
    // task is followed even at tick 40, because its run is still to come.
    const struct { TTaskRow now; int ticks; bool done; } cases[] = {
        {row("Ready", "Never"), 1, false},             // the runner has not come yet
        {row("Running", "Never"), 1, false},
        {row("Running", "2/3/2026 7:30:00"), 3, false},
        {row("Queued", "Never"), 40, false},           // waits for another instance
        {row("Ready", "2/3/2026 7:30:00"), 4, true},   // ran and ended
        {row("Ready", "Never"), 30, true},             // refused, or never started
    };
    for (const auto &c : cases)
        EXPECT_EQ(RunFollowDone("Never", c.now, c.ticks, 30), c.done)
            << c.now.Status.toStdString() << " " << c.now.LastRunTime.toStdString() << " " << c.ticks;
}

TEST_F(TaskListForm, TheListFollowsARunItStartedAndRefreshKeepsTheSelection)
{
    SaveTask("A");
    SaveTask("B");
    SaveTask("C");
    auto form = MakeForm();
    // A short interval lets the row catch up well inside the 5000 ms allowed below.
    form->FollowMsecs = 10;
    QStringList started;
    form->RunTask = [&](TTaskItem &task) {
        started << task.Name();
        // what the runner records when it starts
        TTaskRunState state;
        // The process of the test is certain to be alive, so the state counts as running. The
        // start time goes with the number because a process number can be reused by a later
        // process.
        state.RunningPid = ::getpid();
        state.RunningPidStart = ProcessStartTime(state.RunningPid);
        state.LastRunTime = EncodeDate(2026, 3, 2) + EncodeTime(7, 30, 0, 0);
        Store->SaveState(task.Name(), state);
    };
    QAbstractItemModel &model = *List(*form).model();
    const auto text = [&](int row, int column) { return model.index(row, column).data().toString(); };
    Select(*form, {1});
    Action(*form, "acRun").trigger();
    EXPECT_EQ(started, QStringList{"B"});
    EXPECT_EQ(text(1, 4), "Running");
    EXPECT_EQ(text(1, 3), RunTimeText(EncodeDate(2026, 3, 2) + EncodeTime(7, 30, 0, 0)));

    // The run ends: the row shows it without a Refresh.
    TTaskRunState ended = Store->LoadState("B");
    // No process and an exit code of 3 is what an ended run leaves. It is written to the store
    // only; the window is not told.
    ended.RunningPid = 0;
    ended.LastTaskResult = 3;
    Store->SaveState("B", ended);
    // The wait keeps processing events, which the window needs to notice the change by itself. It
    // gives up after 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text(1, 4) != "Running"; }, 5000));
    EXPECT_EQ(text(1, 4), "Ready; last run failed (exit code 3)");

    // Refresh rereads every row and keeps the selection and the current row.
    Select(*form, {0, 2});
    // NoUpdate moves the current row to C and leaves A and C selected; an ordinary call could
    // change the selection.
    List(*form).selectionModel()->setCurrentIndex(model.index(2, 0), QItemSelectionModel::NoUpdate);
    // "AA" sorts between A and B and moves C from row 2 to row 3. A refresh that restored row
    // numbers would select A and B, so the check shows that the tasks themselves are remembered.
    SaveTask("AA");
    Action(*form, "acRefresh").trigger();
    EXPECT_EQ(Names(*form), (QStringList{"A", "AA", "B", "C"}));
    QStringList selected;
    for (const QModelIndex &index : List(*form).selectionModel()->selectedRows())
        selected << index.data().toString();
    // selectedRows promises no order, so the names are sorted before they are compared.
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"A", "C"}));
    EXPECT_EQ(List(*form).currentIndex().data().toString(), "C");
    EXPECT_EQ(Enabled(*form), (QStringList{"acNew", "acRun", "acDelete", "acRefresh"}));
}

TEST_F(TaskListForm, ASchedulerThatWillNotStartTasksIsSaidAboveTheList)
{
    SaveTask("A");
    auto form = MakeForm();
    auto &problem = test::FindChild<QLabel>(*form, "lblSchedulerProblem");
    // The window is not shown in this test, so isVisible would be false in any case. isHidden
    // tells whether the label itself is hidden.
    EXPECT_TRUE(problem.isHidden());
    std::static_pointer_cast<test::TRecordingTaskBackend>(Service->Backend())->ProblemText =
        "No cron daemon runs on this computer.";
    Action(*form, "acRefresh").trigger();
    EXPECT_FALSE(problem.isHidden());
    EXPECT_EQ(problem.text(), "No cron daemon runs on this computer.");
}

// The Delete key deletes the selected tasks as the Delete command does: after its question, and
// not at all without a selection.
TEST_F(TaskListForm, TheDeleteKeyDeletesTheSelectedTasksAfterTheQuestion)
{
    SaveTask("A");
    SaveTask("B");
    SaveTask("C");
    auto form = MakeForm();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTreeView &list = List(*form);
    list.setFocus();
    const QString question = "Are you sure you want to delete the selected task(s)?";

    // Nothing is selected yet, so the key must not even ask.
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(Prompter->Messages, QStringList());
    // Home goes to A and Down to B, and moving the current row by key also selects it.
    QTest::keyClick(&list, Qt::Key_Home);
    QTest::keyClick(&list, Qt::Key_Down);
    Prompter->Answers = {mrNo};
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(Prompter->Messages, QStringList{question});
    EXPECT_EQ(Names(*form), (QStringList{"A", "B", "C"}));

    Prompter->Answers = {mrYes};
    // No new selection is made: after "No" the row of B is still selected, and the same key now
    // deletes it.
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(Names(*form), (QStringList{"A", "C"}));
    EXPECT_EQ(Store->Names(), (QStringList{"A", "C"}));

    // Home selects A, and Shift+End extends the selection to the last row, so both remaining tasks
    // go after one question.
    QTest::keyClick(&list, Qt::Key_Home);
    QTest::keyClick(&list, Qt::Key_End, Qt::ShiftModifier);
    Prompter->Answers = {mrYes};
    QTest::keyClick(&list, Qt::Key_Delete);
    // Messages adds up over the test: one question for "No" and two for "Yes", and none for the
    // first key press without a selection.
    EXPECT_EQ(Prompter->Messages, (QStringList{question, question, question}));
    EXPECT_EQ(Names(*form), QStringList());
    EXPECT_EQ(Store->Names(), QStringList());
}

// The list follows the task folder without Refresh: a run the system scheduler started and
// ended, a task saved or deleted by another window. While a command's window is open (it holds
// the scheduler's items) the list is not read again under it; after it, the change shows.
TEST_F(TaskListForm, TheListFollowsTheStoreWithoutRefresh)
{
    SaveTask("A");
    SaveTask("B");
    auto form = MakeForm();
    // Kept far below the 300 ms and 5000 ms used below, so that a reread has time to happen in
    // either case.
    form->StoreSettleMsecs = 20;
    QAbstractItemModel &model = *List(*form).model();
    const auto status = [&](int row) { return model.index(row, 4).data().toString(); };
    const auto shows = [&](const QStringList &names) {
        return QTest::qWaitFor([&] { return Names(*form) == names; }, 5000);
    };

    // Written straight to the store, as a run that this window did not start would be. The test's
    // own process number makes it count as running.
    TTaskRunState run;
    run.RunningPid = ::getpid();
    run.RunningPidStart = ProcessStartTime(run.RunningPid);
    run.LastRunTime = EncodeDate(2026, 3, 2) + EncodeTime(7, 30, 0, 0);
    Store->SaveState("B", run);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status(1) == "Running"; }, 5000)) << status(1).toStdString();
    EXPECT_EQ(model.index(1, 3).data().toString(), RunTimeText(run.LastRunTime));
    run.RunningPid = 0;
    Store->SaveState("B", run);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status(1) == "Ready"; }, 5000)) << status(1).toStdString();

    SaveTask("C");
    EXPECT_TRUE(shows({"A", "B", "C"})) << Names(*form).join(',').toStdString();
    Store->Remove("A");
    EXPECT_TRUE(shows({"B", "C"})) << Names(*form).join(',').toStdString();

    QStringList during;
    // Saves a task while the command is open and waits long enough for a reread to show it. The
    // list must still be "B,C", and the item passed in must still give its name.
    form->TaskProperties = [&](TTaskItem &task) {
        SaveTask("D");
        QTest::qWait(300);
        during << Names(*form).join(',') << task.Name();
        return true;
    };
    Select(*form, {0});
    Action(*form, "acProperties").trigger();
    EXPECT_EQ(during, (QStringList{"B,C", "B"}));
    // The callback returned true, which refills only one row, so "D" gets here through the
    // postponed reread of the store.
    EXPECT_TRUE(shows({"B", "C", "D"})) << Names(*form).join(',').toStdString();
}

// Files the move from the old task folder left there are named above the list.
TEST_F(TaskListForm, WhatStayedInTheOldFolderIsNamedAboveTheList)
{
    auto form = MakeForm();
    EXPECT_TRUE(test::FindChild<QLabel>(*form, "lblNotMoved").isHidden());

    const QTemporaryDir home;
    const QString oldFolder = home.filePath("Tasks");
    TTaskStore old(oldFolder);
    old.Save("Mine", ITaskDefinition());
    old.Save("Others", ITaskDefinition());
    // A file that other accounts can write to is left behind by the move, while "Mine" with its
    // normal permissions is taken over.
    ASSERT_TRUE(QFile::setPermissions(oldFolder + "/Others.task",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteOther));
    TTaskStore::MoveOldTasks(oldFolder, Dir.path());
    // The move happened after the first window was made, so a new one is built to read the result.
    // The old window is destroyed only once the new one exists.
    form = MakeForm();
    EXPECT_EQ(Names(*form), QStringList{"Mine"});
    auto &notMoved = test::FindChild<QLabel>(*form, "lblNotMoved");
    EXPECT_FALSE(notMoved.isHidden());
    // The message shows the target folder in its cleaned form, so the expected text has to pass
    // the path through cleanPath as well.
    EXPECT_EQ(notMoved.text(), QString("The task file \"%1/Others.task\" was not moved to \"%2\": other accounts "
                                       "can change it.").arg(oldFolder, QDir::cleanPath(Dir.path())));
}
