/*
 * Drives the task properties window against a task store in a temporary folder and a backend that
 * records its calls. A test adjusts Definition, which Show saves and opens; the scripted steps
 * then act on the widgets by object name and end with OK or Cancel. Afterwards the test reads the
 * task again through Stored, or looks at the recorded calls, to see what was kept. Actions.Item
 * and Triggers.Item count from 1, while grid rows, list rows and the Items containers count from
 * 0.
 */
#include "ui/scheduler/Props.h"

#include "RecordingTaskBackend.h"
#include "scheduler/platform/UTaskBackend.h"
#include "scheduler/platform/UTaskCalendar.h"
#include "scheduler/platform/UTaskService.h"
#include "scheduler/platform/UTaskStore.h"
#include "scheduler/saTask.h"
#include "scheduler/saTaskUtils.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The item is a row number. For ListVistaFlags the tfv constants serve as rows, so their order has
// to match the order of the list; for the weekday and month day lists the row is the bit position
// in the stored mask.
bool Checked(QWidget &dialog, const char *list, int item)
{
    return test::FindChild<QListWidget>(dialog, list).item(item)->checkState() == Qt::Checked;
}

// The returned pointer shares the action that now sits in the definition, so a caller can still
// change a field afterwards, as the COM handler test does with Path.
std::shared_ptr<IAction> ExecAction(ITaskDefinition &definition)
{
    auto action = definition.Actions.Create(TASK_ACTION_EXEC);
    action->Path = "/usr/bin/import";
    action->Arguments = "-r x.ini";
    action->WorkingDirectory = "/srv/imports";
    return action;
}

// A scheduler over a store in a temporary folder; the window run through a scripted prompter.
class PropsDlg : public ::testing::Test
{
protected:
    PropsDlg()
        : Store(std::make_shared<TTaskStore>(Dir.path()))
        , Backend(std::make_shared<test::TRecordingTaskBackend>())
        , Scheduler(std::make_shared<ITaskService>(Store, Backend))
    {
        Scheduler.SetActive(true);
        // These values are the baseline for the fixture's tests. Each of the three durations fits
        // an item of its list, and the restart interval and the delete delay are left at their
        // defaults, which the window shows as unchecked boxes.
        Definition.Settings.ExecutionTimeLimit = "PT8H";
        Definition.Settings.IdleSettings.IdleDuration = "PT5M";
        Definition.Settings.IdleSettings.WaitTimeout = "PT1H";
        Definition.RegistrationInfo.Description = "nightly import";
        ExecAction(Definition);
        auto trigger = Definition.Triggers.Create(TASK_TRIGGER_DAILY);
        trigger->StartBoundary = "2031-03-05T07:30:00";
        // Anything but 1 makes the window choose "every N days" over "every day", so the load test
        // can tell the two apart.
        trigger->DaysInterval = 3;
    }

    // Stores the definition as "Nightly", held by the system scheduler, and shows its
    // properties; `steps` drives the window, OK or Cancel (clicked by the steps) ends it.
    bool Show(const std::function<void(QDialog &)> &steps)
    {
        // Saving on each call puts the stored task back to Definition, so a test may call Show in
        // a loop without one pass seeing what OK wrote in the pass before.
        Store->Save("Nightly", Definition);
        Backend->Held.insert("Nightly");
        Scheduler.Refresh();
        TTaskItem *task = Scheduler.ActivateTask("Nightly");
        // A fatal gtest assertion needs a function returning void, and this one returns bool.
        // Throwing fails the test before a null task can be used.
        if (!task)
            throw std::runtime_error("task not stored");
        // Takes the place of the modal loop: the window is shown without blocking, the steps run
        // straight through, and only then is the result read, since the OK or Cancel click sets
        // it. A failed ASSERT inside the steps leaves just that lambda; if nothing was accepted by
        // then, the result is still Rejected and Show reports a cancel.
        Prompter->OnShowModal = [&](QDialog &dialog) {
            dialog.show();
            steps(dialog);
            const bool accepted = dialog.result() == QDialog::Accepted;
            dialog.hide();
            return accepted ? mrOk : mrCancel;
        };
        return ShowTaskProperties(task);
    }

    // Loads the task by name from the store, so the checks see what was written there and not the
    // Definition the test filled in.
    std::shared_ptr<ITaskDefinition> Stored() const { return Store->Load("Nightly"); }

    // Widgets on a page that is not in front are not visible, so a test that sends them mouse or
    // key events brings their page forward first. Reading or setting a value directly works
    // without it.
    static void ShowPage(QDialog &dialog, const char *page)
    {
        test::FindChild<QTabWidget>(dialog, "PageControl").setCurrentWidget(&test::FindChild<QWidget>(dialog, page));
    }

    // A check box or radio button reacts only to clicks on its indicator and text. The default
    // target, the centre of the widget, can miss both when a layout stretches it; a point near the
    // top left corner lands on the indicator.
    static void Click(QDialog &dialog, const char *button)
    {
        QTest::mouseClick(&test::FindChild<QAbstractButton>(dialog, button), Qt::LeftButton, {}, QPoint(5, 5));
    }

    // The order of declaration matters: Store is built from the path of Dir, and Scheduler from
    // Store and Backend. Members are destroyed in reverse, so the folder is removed only after
    // everything that uses it is gone.
    QTemporaryDir Dir;
    test::TScriptedPrompterScope Prompter;
    std::shared_ptr<TTaskStore> Store;
    std::shared_ptr<test::TRecordingTaskBackend> Backend;
    TTaskScheduler Scheduler;
    ITaskDefinition Definition;
};

} // namespace

TEST_F(PropsDlg, LoadShowsTheActionFlagsTimeListsAndDailySchedule)
{
    EXPECT_FALSE(Show([&](QDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Nightly Properties");
        // isHidden() asks for the widget's own state. It can be checked for a panel on any page,
        // where isVisible() would be false just because another page is in front.
        EXPECT_TRUE(test::FindChild<QWidget>(dialog, "PanelXPTask").isHidden());
        EXPECT_TRUE(test::FindChild<QWidget>(dialog, "PanelXPSettings").isHidden());
        EXPECT_TRUE(test::FindChild<QWidget>(dialog, "btnEdit").isHidden());
        EXPECT_TRUE(test::FindChild<QWidget>(dialog, "btnAdd").isHidden());
        QTableWidget &grid = test::FindChild<QTableWidget>(dialog, "StringGrid1");
        ASSERT_EQ(grid.rowCount(), 1);
        EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "Action");
        EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), "Details");
        EXPECT_EQ(grid.item(0, 0)->text(), "Start a programm");
        EXPECT_EQ(grid.item(0, 1)->text(), "/usr/bin/import");
        // The first row is selected on opening, which is why the program panel below is filled
        // without a click.
        EXPECT_EQ(grid.currentRow(), 0);
        EXPECT_FALSE(test::FindChild<QWidget>(dialog, "PanelExec").isHidden());
        EXPECT_TRUE(test::FindChild<QWidget>(dialog, "PanelEMail").isHidden());
        EXPECT_EQ(test::FindChild<QLineEdit>(dialog, "LabeledEditName").text(), "/usr/bin/import");
        EXPECT_EQ(test::FindChild<QLineEdit>(dialog, "LabeledEditParameters").text(), "-r x.ini");
        EXPECT_EQ(test::FindChild<QLineEdit>(dialog, "LabeledEditWorkDir").text(), "/srv/imports");
        EXPECT_EQ(test::FindChild<QPlainTextEdit>(dialog, "memComments").toPlainText(), "nightly import");

        EXPECT_TRUE(Checked(dialog, "ListVistaFlags", tfvEnabled));
        EXPECT_TRUE(Checked(dialog, "ListVistaFlags", tfvAllowDemandStart));
        EXPECT_FALSE(Checked(dialog, "ListVistaFlags", tfvRunOnlyIfIdle));
        EXPECT_EQ(test::FindChild<QListWidget>(dialog, "ListVistaFlags").item(1)->text(), "Force stop runing task");
        // The idle flags are checked through the item's enabled bit, since a list item has no
        // isEnabled() of its own.
        EXPECT_FALSE(test::FindChild<QListWidget>(dialog, "ListVistaFlags").item(tfvStopOnIdleEnd)->flags() & Qt::ItemIsEnabled);
        EXPECT_EQ(test::FindChild<QComboBox>(dialog, "EditStopRuning").currentText(), "8 hours");
        EXPECT_TRUE(test::FindChild<QCheckBox>(dialog, "CheckStopRuning").isChecked());
        // No restart interval was set, so the box is off and both the interval and the count are
        // out of reach.
        EXPECT_FALSE(test::FindChild<QCheckBox>(dialog, "CheckTaskFails").isChecked());
        EXPECT_FALSE(test::FindChild<QComboBox>(dialog, "EditRestartTime").isEnabled());
        EXPECT_FALSE(test::FindChild<QSpinBox>(dialog, "udRestartCount").isEnabled());
        EXPECT_FALSE(test::FindChild<QCheckBox>(dialog, "CheckDeleteAfter").isChecked());
        // The idle lists show the stored durations even though they are disabled, so the values
        // stay readable and OK can keep them.
        EXPECT_EQ(test::FindChild<QComboBox>(dialog, "EditIdle").currentText(), "5 minutes");
        EXPECT_EQ(test::FindChild<QComboBox>(dialog, "EditIdleWait").currentText(), "1 hour");
        EXPECT_FALSE(test::FindChild<QComboBox>(dialog, "EditIdle").isEnabled());
        // No scheduler here knows when the computer is idle: even a task that asks for it
        // leaves the idle lists and flags disabled.
        test::FindChild<QListWidget>(dialog, "ListVistaFlags").item(tfvRunOnlyIfIdle)->setCheckState(Qt::Checked);
        EXPECT_FALSE(test::FindChild<QComboBox>(dialog, "EditIdle").isEnabled());
        EXPECT_FALSE(test::FindChild<QListWidget>(dialog, "ListVistaFlags").item(tfvRestartOnIdle)->flags() & Qt::ItemIsEnabled);

        // The task has not run, so the last run is "Never", while its daily trigger does give a
        // next run. The exact text is not compared, as it depends on the trigger and the clock.
        EXPECT_EQ(test::FindChild<QLabel>(dialog, "lblLastRunTime").text(), "Never");
        EXPECT_NE(test::FindChild<QLabel>(dialog, "lblNextRunTime").text(), "Never");
        // One entry for the one trigger of the task.
        EXPECT_EQ(test::FindChild<QComboBox>(dialog, "cbSchedule").count(), 1);
        EXPECT_FALSE(test::FindChild<QWidget>(dialog, "pnlDaily").isHidden());
        EXPECT_TRUE(test::FindChild<QWidget>(dialog, "pnlWeekly").isHidden());
        // An interval of 3 selects this button and enables its spin box; "every day" would go with
        // an interval of 1.
        EXPECT_TRUE(test::FindChild<QRadioButton>(dialog, "rbEvery").isChecked());
        EXPECT_TRUE(test::FindChild<QSpinBox>(dialog, "seDaysInterval").isEnabled());
        EXPECT_EQ(test::FindChild<QSpinBox>(dialog, "seDaysInterval").value(), 3);
        EXPECT_EQ(test::FindChild<QTimeEdit>(dialog, "dtStartTimeDaily").time(), QTime(7, 30));
        EXPECT_EQ(test::FindChild<QDateEdit>(dialog, "dtStartDateDaily").date(), QDate(2031, 3, 5));
        Click(dialog, "CancelBtn");
    }));
}

TEST_F(PropsDlg, WeeklyAndMonthlySchedulesShowTheirPanels)
{
    struct Case { int Type; int16_t DaysOfWeek, WeeksOfMonth, Months; int32_t DaysOfMonth; const char *Panel; };
    // The masks hold one bit for each choice, lowest first. Days of the week start at Sunday, so 2
    // | 32 is Monday and Friday; week 4 is the third; months 1 | 2048 are January and December;
    // days 1 | (1 << 14) are the 1st and the 15th. Both monthly types share one panel.
    const Case cases[] = {
        {TASK_TRIGGER_WEEKLY, 2 | 32, 0, 0, 0, "pnlWeekly"},
        {TASK_TRIGGER_MONTHLYDOW, 2, 4, 1 | 2048, 0, "pnlMonthly"},
        {TASK_TRIGGER_MONTHLY, 0, 0, 1 | 2, 1 | (1 << 14), "pnlMonthly"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Type);
        // The constructor has already added a daily trigger, and each pass adds its own. Clearing
        // them leaves the trigger of this case as the only one, so it is the one whose panel
        // shows.
        Definition.Triggers.Items.clear();
        auto trigger = Definition.Triggers.Create(c.Type);
        trigger->StartBoundary = "2031-03-05T06:15:00";
        trigger->WeeksInterval = 2;
        trigger->DaysOfWeek = c.DaysOfWeek;
        trigger->WeeksOfMonth = c.WeeksOfMonth;
        trigger->MonthsOfYear = c.Months;
        trigger->DaysOfMonth = c.DaysOfMonth;
        Show([&](QDialog &dialog) {
            // Exactly one of the four panels may be showing: for a weekly trigger the expected
            // hidden states are true, true, false, true.
            for (const char *panel : {"pnlOneTimeOnly", "pnlDaily", "pnlWeekly", "pnlMonthly"})
                EXPECT_EQ(test::FindChild<QWidget>(dialog, panel).isHidden(), QString(panel) != c.Panel) << panel;
            if (c.Type == TASK_TRIGGER_WEEKLY) {
                EXPECT_EQ(test::FindChild<QTimeEdit>(dialog, "dtStartTimeWeekly").time(), QTime(6, 15));
                EXPECT_EQ(test::FindChild<QSpinBox>(dialog, "seWeeksInterval").value(), 2);
                EXPECT_TRUE(test::FindChild<QCheckBox>(dialog, "ckbMonday").isChecked());
                EXPECT_TRUE(test::FindChild<QCheckBox>(dialog, "ckbFriday").isChecked());
                EXPECT_FALSE(test::FindChild<QCheckBox>(dialog, "ckbSunday").isChecked());
            } else if (c.Type == TASK_TRIGGER_MONTHLYDOW) {
                EXPECT_TRUE(test::FindChild<QRadioButton>(dialog, "rbThe").isChecked());
                // A schedule by weekday keeps its kind: the choice by date and its day list are
                // disabled, not merely unselected.
                EXPECT_FALSE(test::FindChild<QRadioButton>(dialog, "rbDay").isEnabled());
                EXPECT_FALSE(test::FindChild<QListWidget>(dialog, "seMonthDays").isEnabled());
                EXPECT_EQ(test::FindChild<QComboBox>(dialog, "cbWhichWeek").currentText(), "Third");
                // Row 1 is Monday, from the mask 2 = 1 << 1; row 0 is Sunday, whose bit is not
                // set.
                EXPECT_TRUE(Checked(dialog, "cbDaysOfTheWeeks", 1));
                EXPECT_FALSE(Checked(dialog, "cbDaysOfTheWeeks", 0));
                EXPECT_TRUE(test::FindChild<QCheckBox>(dialog, "ckbJanuary").isChecked());
                EXPECT_TRUE(test::FindChild<QCheckBox>(dialog, "ckbDecember").isChecked());
                EXPECT_FALSE(test::FindChild<QCheckBox>(dialog, "ckbMarch").isChecked());
            } else {
                EXPECT_TRUE(test::FindChild<QRadioButton>(dialog, "rbDay").isChecked());
                // The reverse of the case above: for a schedule by date the week list is the part
                // that is disabled.
                EXPECT_FALSE(test::FindChild<QComboBox>(dialog, "cbWhichWeek").isEnabled());
                // Row n stands for day n + 1, so bits 0 and 14 check the rows of the 1st and the
                // 15th.
                EXPECT_TRUE(Checked(dialog, "seMonthDays", 0));
                EXPECT_TRUE(Checked(dialog, "seMonthDays", 14));
                EXPECT_FALSE(Checked(dialog, "seMonthDays", 1));
                EXPECT_TRUE(test::FindChild<QCheckBox>(dialog, "ckbFebruary").isChecked());
            }
            if (c.Type != TASK_TRIGGER_WEEKLY) {
                EXPECT_EQ(test::FindChild<QTimeEdit>(dialog, "dtStartTimeMonthly").time(), QTime(6, 15));
            }
            Click(dialog, "CancelBtn");
        });
    }
}

// The week chosen for a monthly schedule by weekday is the week saved; weeks the window does
// not show one by one stay as stored while no other week is chosen.
TEST_F(PropsDlg, OkSavesTheWeekChosenForAMonthlyScheduleByWeekday)
{
    // Weeks are bits 1, 2, 4 and 8, and 16 for the last one, which also has its own flag. Choosing
    // "Last" must set both, and going from 16 to "First" must clear the flag again. In the final
    // case 1 | 4 = 5 holds two weeks; picking "Third" there has to leave 5 and not cut it down to
    // 4.
    const struct { int16_t Stored; const char *Chosen; int16_t Saved; bool Last; } cases[] = {
        {1, "Third", 4, false},
        {1, "Last", 16, true},
        {16, "First", 1, false},
        {1 | 4, "Third", 1 | 4, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Stored << " " << c.Chosen);
        Definition.Triggers.Items.clear();
        auto trigger = Definition.Triggers.Create(TASK_TRIGGER_MONTHLYDOW);
        trigger->StartBoundary = "2031-03-05T06:15:00";
        trigger->DaysOfWeek = 2; // Monday
        trigger->WeeksOfMonth = c.Stored;
        // Keeps the flag in step with bit 16, so the stored trigger does not contradict itself
        // before the window opens it.
        trigger->RunOnLastWeekOfMonth = (c.Stored & 16) != 0;
        trigger->MonthsOfYear = 0xFFF;
        EXPECT_TRUE(Show([&](QDialog &dialog) {
            test::FindChild<QComboBox>(dialog, "cbWhichWeek").setCurrentText(c.Chosen);
            Click(dialog, "OKBtn");
        }));
        const auto stored = Stored();
        // Must be fatal: front() on an empty list would be undefined behaviour.
        ASSERT_EQ(stored->Triggers.Items.size(), 1u);
        EXPECT_EQ(stored->Triggers.Items.front()->WeeksOfMonth, c.Saved);
        EXPECT_EQ(stored->Triggers.Items.front()->RunOnLastWeekOfMonth, c.Last);
        EXPECT_EQ(stored->Triggers.Items.front()->DaysOfWeek, 2);
    }
}

// The weekly and monthly-by-date panels show no start day. OK on an unchanged schedule keeps
// its start day: an every-2-weeks schedule keeps its weeks and a later start stays later. A
// schedule changed there starts today.
TEST_F(PropsDlg, OkKeepsTheStartDayOfAnUnchangedScheduleAndStartsAChangedOneToday)
{
    // An edit that does nothing. It is a named variable because its type is used further down to
    // recognise the cases without an edit.
    const auto none = [](QDialog &) {};
    const struct
    {
        const char *Name;
        int Type;
        int StartInDays;
        // Runs after the window has loaded the task and before OK is clicked, so it acts like a
        // change made by the user.
        std::function<void(QDialog &)> Edit;
        bool StartsToday;
        const char *Time;
    } cases[] = {
        {"weekly, started last week", TASK_TRIGGER_WEEKLY, -7, none, false, "06:15"},
        {"weekly, starting later", TASK_TRIGGER_WEEKLY, 21, none, false, "06:15"},
        // The days or the time alone keep the weeks an every-N-weeks schedule runs in.
        {"weekly, a day unchecked", TASK_TRIGGER_WEEKLY, -7,
         [](QDialog &d) { test::FindChild<QCheckBox>(d, "ckbSunday").setChecked(false); }, false, "06:15"},
        {"weekly, other interval", TASK_TRIGGER_WEEKLY, -7,
         [](QDialog &d) { test::FindChild<QSpinBox>(d, "seWeeksInterval").setValue(3); }, true, "06:15"},
        {"weekly, other time", TASK_TRIGGER_WEEKLY, -7,
         [](QDialog &d) { test::FindChild<QTimeEdit>(d, "dtStartTimeWeekly").setTime(QTime(7, 40)); }, false,
         "07:40"},
        {"monthly, starting later", TASK_TRIGGER_MONTHLY, 40, none, false, "06:15"},
        {"monthly, a day added", TASK_TRIGGER_MONTHLY, 40,
         [](QDialog &d) { test::FindChild<QListWidget>(d, "seMonthDays").item(2)->setCheckState(Qt::Checked); },
         true, "06:15"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Definition.Triggers.Items.clear();
        auto trigger = Definition.Triggers.Create(c.Type);
        // The start is counted from today, so "last week" and "later" stay true on whatever day
        // the test runs.
        const QDate start = QDate::currentDate().addDays(c.StartInDays);
        trigger->StartBoundary = start.toString("yyyy-MM-dd") + "T06:15:00";
        trigger->WeeksInterval = 2;
        // All seven days are set, so unchecking Sunday turns 127 into 126 and still leaves days to
        // run on. Days of the month are the 1st and 15th; the edit that checks row 2 adds the 3rd.
        // The fields that do not belong to the trigger's type are filled in as well, which keeps
        // the set-up the same for every case.
        trigger->DaysOfWeek = 0x7F;
        trigger->DaysOfMonth = 1 | (1 << 14);
        trigger->MonthsOfYear = 0xFFF;
        // Taken from the definition before the window sees it, to compare with the stored task
        // afterwards. With a start 7 days ago and an interval of 2, the current week is one that
        // is skipped; moving the start to today would make it a running week and so change the
        // next run, even though days and time look the same.
        const auto nextRun = NextTaskRun(Definition, Now());
        EXPECT_TRUE(Show([&](QDialog &dialog) {
            c.Edit(dialog);
            Click(dialog, "OKBtn");
        }));
        const auto stored = Stored();
        ASSERT_EQ(stored->Triggers.Count(), 1);
        // Only the day part depends on StartsToday. The time is expected from the case, since a
        // new time alone must not move the day.
        const QDate startDay = c.StartsToday ? QDate::currentDate() : start;
        EXPECT_EQ(stored->Triggers.Item(1)->StartBoundary,
                  startDay.toString("yyyy-MM-dd") + "T" + c.Time + ":00");
        // Each lambda has a type of its own, so comparing the type held by the std::function with
        // that of none finds the cases without an edit. An edited time or day may rightly change
        // the next run, so those are left out.
        if (!c.StartsToday && c.Edit.target_type() == typeid(none)) // nothing edited
            EXPECT_EQ(NextTaskRun(*stored, Now()), nextRun);
    }
}

// OK keeps the stored settings the user did not touch: the wizard's limit of 72 hours is the item
// "3 days", and a value that fits no item is shown and kept as it is.
TEST_F(PropsDlg, OkKeepsTheTimeSettingsAsStored)
{
    // PT72H and P3D are both 259200 seconds, so the text may change on saving but the length may
    // not. PT90M and P1DT2H fit no item and must come back letter for letter. The delete delays
    // include PT0S, a delay of zero, which is a different setting from no deletion.
    const struct { const char *Limit, *Shown, *Saved; const char *DeleteAfter; } cases[] = {
        {"PT72H", "3 days", "P3D", "P30D"},
        {"PT90M", "PT90M", "PT90M", "PT0S"},
        {"P1DT2H", "P1DT2H", "P1DT2H", "P7D"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Limit);
        Definition.Settings.ExecutionTimeLimit = c.Limit;
        Definition.Settings.DeleteExpiredTaskAfter = c.DeleteAfter;
        EXPECT_TRUE(Show([&](QDialog &dialog) {
            QComboBox &limit = test::FindChild<QComboBox>(dialog, "EditStopRuning");
            EXPECT_EQ(limit.currentText(), c.Shown);
            EXPECT_TRUE(limit.isEnabled());
            EXPECT_TRUE(test::FindChild<QCheckBox>(dialog, "CheckStopRuning").isChecked());
            // Also holds for PT0S: the box follows whether a value is stored, not whether the
            // delay is longer than zero.
            EXPECT_TRUE(test::FindChild<QCheckBox>(dialog, "CheckDeleteAfter").isChecked());
            QWidget &ok = test::FindChild<QWidget>(dialog, "OKBtn");
            // Ends the window from the keyboard: Return on the focused OK button has to accept it
            // just as a click does.
            ok.setFocus();
            QTest::keyClick(&ok, Qt::Key_Return);
        }));
        const auto stored = Stored();
        EXPECT_EQ(stored->Settings.ExecutionTimeLimit, c.Saved);
        // Compares lengths in seconds, because "3 days" is saved as P3D where PT72H was stored.
        EXPECT_EQ(DurationToSeconds(stored->Settings.ExecutionTimeLimit), DurationToSeconds(c.Limit));
        EXPECT_EQ(DurationToSeconds(stored->Settings.DeleteExpiredTaskAfter), DurationToSeconds(c.DeleteAfter));
        // An empty delay means no deletion at all, as the restart test shows for the unchecked
        // box. Comparing seconds alone might not tell that from the zero of PT0S, so the text
        // itself is checked too.
        EXPECT_FALSE(stored->Settings.DeleteExpiredTaskAfter.isEmpty());
    }
}

TEST_F(PropsDlg, AnEMailRowShowsItsFieldsAndOkSavesThem)
{
    // Added after the fixture's program action, so it is grid row 1 and Actions.Item(2).
    auto mail = Definition.Actions.Create(TASK_ACTION_SEND_EMAIL);
    mail->From = "ann@example.org";
    mail->To = "ops@example.org";
    mail->Subject = "Import done";
    mail->Body = "See the log.";
    mail->Server = "smtp.example.org";
    EXPECT_TRUE(Show([&](QDialog &dialog) {
        QTableWidget &grid = test::FindChild<QTableWidget>(dialog, "StringGrid1");
        ASSERT_EQ(grid.rowCount(), 2);
        EXPECT_EQ(grid.item(1, 0)->text(), "Send e-mail");
        // Typed while row 0 is current and not confirmed in any way. The click on the next row
        // switches the panel, and the text must still reach the first action.
        test::FindChild<QLineEdit>(dialog, "LabeledEditParameters").setText("-r y.ini");
        // The viewport is the widget that receives the table's mouse events, and visualItemRect
        // gives its rectangle in viewport coordinates, so both must be used together.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualItemRect(grid.item(1, 0)).center());
        EXPECT_EQ(grid.currentRow(), 1);
        EXPECT_TRUE(test::FindChild<QWidget>(dialog, "PanelExec").isHidden());
        EXPECT_FALSE(test::FindChild<QWidget>(dialog, "PanelEMail").isHidden());
        EXPECT_EQ(test::FindChild<QLineEdit>(dialog, "EditFrom").text(), "ann@example.org");
        EXPECT_EQ(test::FindChild<QLineEdit>(dialog, "EditTo").text(), "ops@example.org");
        EXPECT_EQ(test::FindChild<QLineEdit>(dialog, "EditSubject").text(), "Import done");
        EXPECT_EQ(test::FindChild<QLineEdit>(dialog, "EditMailMessage").text(), "See the log.");
        EXPECT_EQ(test::FindChild<QLineEdit>(dialog, "EditSMTPServer").text(), "smtp.example.org");
        // Setting the text from code works even though this panel is disabled for the user, so the
        // test can check that the fields of an e-mail action are written back on OK.
        test::FindChild<QLineEdit>(dialog, "EditSubject").setText("Import finished");
        Click(dialog, "OKBtn");
    }));
    const auto stored = Stored();
    EXPECT_EQ(stored->Actions.Item(1)->Arguments, "-r y.ini");
    EXPECT_EQ(stored->Actions.Item(2)->Subject, "Import finished");
    EXPECT_EQ(stored->Actions.Item(2)->Server, "smtp.example.org");
}

// Two program actions share one panel: each row shows its own action, and OK keeps both.
TEST_F(PropsDlg, TwoProgramRowsEachShowAndKeepTheirOwnAction)
{
    auto second = Definition.Actions.Create(TASK_ACTION_EXEC);
    second->Path = "/usr/bin/second";
    second->Arguments = "-s";
    second->WorkingDirectory = "/srv/second";
    // Checks all three fields together, since a row switch that updated only some of them would
    // mix two actions.
    const auto expectPanel = [](QDialog &dialog, const QString &path, const QString &arguments,
                                const QString &workDir) {
        EXPECT_EQ(test::FindChild<QLineEdit>(dialog, "LabeledEditName").text(), path);
        EXPECT_EQ(test::FindChild<QLineEdit>(dialog, "LabeledEditParameters").text(), arguments);
        EXPECT_EQ(test::FindChild<QLineEdit>(dialog, "LabeledEditWorkDir").text(), workDir);
    };
    // Uses a real click instead of setCurrentCell, so the switch goes the way it does for a user;
    // the check on the current row shows that the click hit.
    const auto clickRow = [](QTableWidget &grid, int row) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualItemRect(grid.item(row, 0)).center());
        EXPECT_EQ(grid.currentRow(), row);
    };
    // With false, the second row is never shown, and OK must not write the panel's contents, which
    // belong to row 0, into the second action. With true, an edit is made in row 1 and row 0 is
    // visited again before OK, so both directions of the switch are covered.
    for (const bool walkRows : {false, true}) {
        SCOPED_TRACE(walkRows ? "walking the rows" : "OK at once");
        EXPECT_TRUE(Show([&](QDialog &dialog) {
            QTableWidget &grid = test::FindChild<QTableWidget>(dialog, "StringGrid1");
            ASSERT_EQ(grid.rowCount(), 2);
            EXPECT_EQ(grid.currentRow(), 0);
            expectPanel(dialog, "/usr/bin/import", "-r x.ini", "/srv/imports");
            if (walkRows) {
                clickRow(grid, 1);
                expectPanel(dialog, "/usr/bin/second", "-s", "/srv/second");
                test::FindChild<QLineEdit>(dialog, "LabeledEditParameters").setText("-s -v");
                // Going back must store "-s -v" in the second action and reload the first. If the
                // panel were read after the current row had changed, the edit would end up in the
                // wrong action.
                clickRow(grid, 0);
                expectPanel(dialog, "/usr/bin/import", "-r x.ini", "/srv/imports");
            }
            Click(dialog, "OKBtn");
        }));
        const auto stored = Stored();
        ASSERT_EQ(stored->Actions.Count(), 2);
        EXPECT_EQ(stored->Actions.Item(1)->Path, "/usr/bin/import");
        EXPECT_EQ(stored->Actions.Item(1)->Arguments, "-r x.ini");
        EXPECT_EQ(stored->Actions.Item(1)->WorkingDirectory, "/srv/imports");
        EXPECT_EQ(stored->Actions.Item(2)->Path, "/usr/bin/second");
        EXPECT_EQ(stored->Actions.Item(2)->Arguments, walkRows ? "-s -v" : "-s");
        EXPECT_EQ(stored->Actions.Item(2)->WorkingDirectory, "/srv/second");
    }
}

// A COM handler, kept as read but never run here, has no row: each row still shows and saves its
// own action, and OK keeps the handler.
TEST_F(PropsDlg, RowsSkipAComHandlerAndOkKeepsIt)
{
    const struct
    {
        const char *Name;
        std::vector<int> Types;
        // EditedRow counts grid rows from 0, EditedAction counts actions from 1 with the handler
        // included. With the handler between the programs, row 1 is action 3; a plain row + 1
        // would give 2, the handler itself.
        int EditedRow, EditedAction;
    } cases[] = {
        {"handler first", {TASK_ACTION_COM_HANDLER, TASK_ACTION_EXEC}, 0, 2},
        {"handler between programs", {TASK_ACTION_EXEC, TASK_ACTION_COM_HANDLER, TASK_ACTION_EXEC}, 1, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Definition.Actions.Items.clear();
        for (int type : c.Types) {
            // Count() is read before the action is created, so the number in the path equals the
            // action's position: the program behind a leading handler gets /usr/bin/import2.
            const QString path = QStringLiteral("/usr/bin/import%1").arg(Definition.Actions.Count() + 1);
            if (type == TASK_ACTION_EXEC) {
                ExecAction(Definition)->Path = path;
            } else {
                auto handler = Definition.Actions.Create(type);
                // These two fields are all the test stores in a handler. They have no place in the
                // window, so OK can keep them only by leaving the action alone.
                handler->ClassId = "{0D4F6A3C-7B1E-4C2A-9F15-3E8D2B6C4A71}";
                handler->Data = "nightly";
            }
        }
        const QString editedPath = QStringLiteral("/usr/bin/import%1").arg(c.EditedAction);
        EXPECT_TRUE(Show([&](QDialog &dialog) {
            QTableWidget &grid = test::FindChild<QTableWidget>(dialog, "StringGrid1");
            // Each case holds exactly one handler, so there is one row fewer than there are
            // actions.
            ASSERT_EQ(grid.rowCount(), int(c.Types.size()) - 1);
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                              grid.visualItemRect(grid.item(c.EditedRow, 0)).center());
            EXPECT_EQ(grid.item(c.EditedRow, 1)->text(), editedPath);
            EXPECT_EQ(test::FindChild<QLineEdit>(dialog, "LabeledEditName").text(), editedPath);
            test::FindChild<QLineEdit>(dialog, "LabeledEditParameters").setText("-r y.ini");
            Click(dialog, "OKBtn");
        }));
        const auto stored = Stored();
        ASSERT_EQ(stored->Actions.Count(), int(c.Types.size()));
        for (int i = 1; i <= stored->Actions.Count(); ++i) {
            const IAction &action = *stored->Actions.Item(i);
            // The order has to survive as well: a handler moved to the end would change what runs
            // first.
            EXPECT_EQ(action.Type, c.Types[size_t(i - 1)]) << i;
            if (action.Type == TASK_ACTION_COM_HANDLER) {
                EXPECT_EQ(action.ClassId, "{0D4F6A3C-7B1E-4C2A-9F15-3E8D2B6C4A71}");
                EXPECT_EQ(action.Data, "nightly");
            } else {
                EXPECT_EQ(action.Path, QStringLiteral("/usr/bin/import%1").arg(i));
                // Only the edited action may carry the new arguments; the other program keeps
                // those set by ExecAction.
                EXPECT_EQ(action.Arguments, i == c.EditedAction ? "-r y.ini" : "-r x.ini") << i;
            }
        }
    }
}

TEST_F(PropsDlg, UncheckingRestartStoresAnEmptyRestartInterval)
{
    // With an interval stored, the window opens with the restart box checked and its fields
    // enabled, which is the state the first click then undoes.
    Definition.Settings.RestartInterval = "PT15M";
    Definition.Settings.RestartCount = 3;
    EXPECT_TRUE(Show([&](QDialog &dialog) {
        ShowPage(dialog, "tsSettings");
        QCheckBox &fails = test::FindChild<QCheckBox>(dialog, "CheckTaskFails");
        EXPECT_TRUE(fails.isChecked());
        EXPECT_EQ(test::FindChild<QComboBox>(dialog, "EditRestartTime").currentText(), "15 minutes");
        EXPECT_EQ(test::FindChild<QSpinBox>(dialog, "udRestartCount").value(), 3);
        EXPECT_TRUE(test::FindChild<QLineEdit>(dialog, "EditRestartCount").isEnabled());
        Click(dialog, "CheckTaskFails");
        EXPECT_FALSE(fails.isChecked());
        // Unchecking clears the selection as well as disabling the list. No selected item is what
        // OK turns into an empty interval.
        EXPECT_EQ(test::FindChild<QComboBox>(dialog, "EditRestartTime").currentIndex(), -1);
        EXPECT_FALSE(test::FindChild<QComboBox>(dialog, "EditRestartTime").isEnabled());
        // Checking a box again picks the fourth item.
        Click(dialog, "CheckStopRuning");
        // The second click turns the box on again. Its list has no selection left by then, so the
        // default applies: index 3, which in the stop list is "8 hours".
        Click(dialog, "CheckStopRuning");
        EXPECT_EQ(test::FindChild<QComboBox>(dialog, "EditStopRuning").currentText(), "8 hours");
        EXPECT_TRUE(test::FindChild<QComboBox>(dialog, "EditStopRuning").isEnabled());
        Click(dialog, "OKBtn");
    }));
    const auto stored = Stored();
    EXPECT_EQ(stored->Settings.RestartInterval, "");
    // The delete box was never checked, so its delay is empty too.
    EXPECT_EQ(stored->Settings.DeleteExpiredTaskAfter, "");
    EXPECT_EQ(stored->Settings.ExecutionTimeLimit, "PT8H");
    // The idle list was disabled all along, yet its stored value must not be lost on OK.
    EXPECT_EQ(stored->Settings.IdleSettings.IdleDuration, "PT5M");
}

TEST_F(PropsDlg, OkSavesTheTaskAndInstallsItWithoutAskingForAnAccount)
{
    EXPECT_TRUE(Show([&](QDialog &dialog) {
        test::FindChild<QPlainTextEdit>(dialog, "memComments").setPlainText("changed");
        // Turned off so that the run without a logged-on user is part of what OK saves; the checks
        // below show that this brings up no prompt.
        test::FindChild<QListWidget>(dialog, "ListVistaFlags").item(tfvNeedLogon)->setCheckState(Qt::Unchecked);
        test::FindChild<QListWidget>(dialog, "ListVistaFlags").item(tfvWakeToRun)->setCheckState(Qt::Checked);
        ShowPage(dialog, "tsSchedule");
        Click(dialog, "rbEveryDay");
        test::FindChild<QTimeEdit>(dialog, "dtStartTimeDaily").setTime(QTime(22, 5));
        Click(dialog, "OKBtn");
    }));
    EXPECT_TRUE(Prompter->Messages.isEmpty());
    // Compares the whole list, so a second install or any other recorded call fails the test too.
    EXPECT_EQ(Backend->Calls, QStringList{"install Nightly"});
    const auto stored = Stored();
    EXPECT_EQ(stored->RegistrationInfo.Description, "changed");
    EXPECT_TRUE(stored->Settings.WakeToRun);
    // "Every day" has no number of its own and is stored as an interval of 1, in place of the 3
    // from the fixture.
    EXPECT_EQ(stored->Triggers.Item(1)->DaysInterval, 1);
    // The date part is unchanged and only the time is new. startsWith leaves room for anything
    // that may follow the seconds.
    EXPECT_TRUE(stored->Triggers.Item(1)->StartBoundary.startsWith("2031-03-05T22:05:00"))
        << stored->Triggers.Item(1)->StartBoundary.toStdString();
}

// "Every day" and "Every N days" sit in different rows but are one choice: checking one clears
// the other, and the number of days checked last is what OK stores.
TEST_F(PropsDlg, TheDailyIntervalIsOneChoice)
{
    EXPECT_TRUE(Show([&](QDialog &dialog) {
        ShowPage(dialog, "tsSchedule");
        auto &everyDay = test::FindChild<QRadioButton>(dialog, "rbEveryDay");
        auto &every = test::FindChild<QRadioButton>(dialog, "rbEvery");
        // Qt makes radio buttons exclusive on its own only when they share a parent, so for
        // buttons in separate rows this has to be arranged by the window. Both directions are
        // clicked, since one could work without the other.
        Click(dialog, "rbEveryDay");
        EXPECT_TRUE(everyDay.isChecked());
        EXPECT_FALSE(every.isChecked());
        Click(dialog, "rbEvery");
        EXPECT_FALSE(everyDay.isChecked());
        EXPECT_TRUE(every.isChecked());
        // Set after the switch back, so the stored 4 can come neither from the 3 that was loaded
        // nor from the 1 of "every day".
        test::FindChild<QSpinBox>(dialog, "seDaysInterval").setValue(4);
        Click(dialog, "OKBtn");
    }));
    EXPECT_EQ(Stored()->Triggers.Item(1)->DaysInterval, 4);
}

// The start time and date take what the user types where the pointer put the cursor, not only
// the arrow keys.
TEST_F(PropsDlg, TheStartTimeAndDateTakeTypedDigits)
{
    EXPECT_TRUE(Show([&](QDialog &dialog) {
        ShowPage(dialog, "tsSchedule");
        // The click on the inner line edit puts the cursor at x, which decides the section that is
        // edited; the keys then go to the box, which handles them.
        const auto typeAt = [](QDateTimeEdit &box, int x, const QString &digits) {
            QLineEdit &text = *box.findChild<QLineEdit *>();
            QTest::mouseClick(&text, Qt::LeftButton, {}, QPoint(x, text.height() / 2));
            QTest::keyClicks(&box, digits);
        };
        auto &time = test::FindChild<QTimeEdit>(dialog, "dtStartTimeDaily");
        // Near the left edge lies the hour. Two digits fill it and the cursor moves on by itself,
        // so "2205" gives 22 and then 05.
        typeAt(time, 4, "2205");
        EXPECT_EQ(time.time(), QTime(22, 5));
        auto &date = test::FindChild<QDateEdit>(dialog, "dtStartDateDaily");
        // Puts the year first whatever the locale, so a click at the left edge reaches it. "2032"
        // then changes only the year and leaves 5 March.
        date.setDisplayFormat("yyyy-MM-dd");
        typeAt(date, 4, "2032");
        EXPECT_EQ(date.date(), QDate(2032, 3, 5));
        // the minutes alone, clicked at their end; Return takes them and OK
        QLineEdit &timeText = *time.findChild<QLineEdit *>();
        // A single digit leaves the minutes incomplete, so the value is still open when Return
        // arrives. Return has to take it as 04 and also accept the window, which gives 22:04.
        typeAt(time, timeText.width() - 8, "4");
        QTest::keyClick(&time, Qt::Key_Return);
    }));
    EXPECT_TRUE(Stored()->Triggers.Item(1)->StartBoundary.startsWith("2032-03-05T22:04:00"))
        << Stored()->Triggers.Item(1)->StartBoundary.toStdString();
}

TEST_F(PropsDlg, CancelLeavesTheStoreUnchanged)
{
    EXPECT_FALSE(Show([&](QDialog &dialog) {
        test::FindChild<QPlainTextEdit>(dialog, "memComments").setPlainText("changed");
        test::FindChild<QLineEdit>(dialog, "LabeledEditName").setText("/bin/false");
        ShowPage(dialog, "tsSettings");
        Click(dialog, "CheckStopRuning");
        EXPECT_FALSE(test::FindChild<QCheckBox>(dialog, "CheckStopRuning").isChecked());
        Click(dialog, "CancelBtn");
    }));
    // Show writes to the store directly and not through the scheduler, so the recorded list starts
    // empty and a call in it would have come from opening or cancelling the window.
    EXPECT_TRUE(Backend->Calls.isEmpty());
    // One field from each of three groups is enough here: the description, the action's path, and
    // the time limit whose box was unchecked.
    const auto stored = Stored();
    EXPECT_EQ(stored->RegistrationInfo.Description, "nightly import");
    EXPECT_EQ(stored->Actions.Item(1)->Path, "/usr/bin/import");
    EXPECT_EQ(stored->Settings.ExecutionTimeLimit, "PT8H");
}

TEST_F(PropsDlg, HighestPrivilegesFollowIsUserAdmin)
{
    Show([&](QDialog &dialog) {
        QCheckBox &box = test::FindChild<QCheckBox>(dialog, "ckbVistaHighestPrivileges");
        EXPECT_FALSE(box.isHidden());
        // The expected value is asked at run time, so the test holds both for an ordinary user and
        // for an administrator. The box stays visible in either case.
        EXPECT_EQ(box.isEnabled(), IsUserAdmin());
        Click(dialog, "CancelBtn");
    });
}

TEST_F(PropsDlg, TheOlderGenerationsPropertiesRaise)
{
    Store->Save("Nightly", Definition);
    // This test builds the dialog itself and does not go through Show, since it calls methods that
    // the normal way of opening the window does not reach.
    TTaskItem *task = Scheduler.ActivateTask("Nightly");
    task->Activate();
    TPropsDlg dialog;
    dialog.SetTask(task);
    // Passing false shows the panels that the load test finds hidden.
    dialog.ShowLayouts(false);
    EXPECT_FALSE(test::FindChild<QWidget>(dialog, "PanelXPTask").isHidden());
    EXPECT_FALSE(test::FindChild<QWidget>(dialog, "btnEdit").isHidden());
    // Loading and saving must both raise: a silent return would look as if the properties had been
    // handled.
    EXPECT_THROW(dialog.LoadXPProperties(), EInvalidCast);
    EXPECT_THROW(dialog.SaveXPProperties(), EInvalidCast);
}

TEST_F(PropsDlg, SmokeAtScaleOneAndTwo)
{
    // Stored so that the restart fields are enabled in the pictures.
    Definition.Settings.RestartInterval = "PT15M";
    Show([&](QDialog &dialog) {
        // QImage::save does not create folders, so the folder has to exist first.
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        QTabWidget &pages = test::FindChild<QTabWidget>(dialog, "PageControl");
        for (int page = 0; page < pages.count(); ++page) {
            // Must come before the widgets are looked at: those on a page that is not current are
            // not visible to the dialog and would all be skipped.
            pages.setCurrentIndex(page);
            for (QWidget *w : pages.currentWidget()->findChildren<QWidget *>()) {
                // Leaves out widgets without a name and the helpers Qt creates itself, whose names
                // start with "qt_"; the window has no say over those.
                if (!w->isVisibleTo(&dialog) || w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
                    continue;
                SCOPED_TRACE(w->objectName().toStdString());
                // A widget narrower than its minimum hint would have its text cut off.
                EXPECT_GE(w->width(), w->minimumSizeHint().width());
                // Buttons are exempt because their text already serves as the accessible name.
                // Parts inside a line edit are left out too, as is EditRestartCount.
                if (w->focusPolicy() != Qt::NoFocus && !qobject_cast<QAbstractButton *>(w)
                    && !qobject_cast<QLineEdit *>(w->parentWidget()) && w->objectName() != "EditRestartCount") {
                    EXPECT_FALSE(w->accessibleName().isEmpty());
                }
            }
            for (qreal ratio : {1.0, 2.0}) {
                // The image has ratio times as many pixels each way, and setDevicePixelRatio makes
                // the painter keep using the dialog's own units. At 2.0 a 600 by 400 dialog fills
                // 1200 by 800 pixels; without that call it would be drawn in one quarter of the
                // image.
                QImage image(dialog.size() * ratio, QImage::Format_RGB32);
                image.setDevicePixelRatio(ratio);
                dialog.render(&image);
                image.save(QStringLiteral(TOLVANE_ARTIFACT_DIR "/Props-%1@%2.png")
                               .arg(pages.tabText(page)).arg(int(ratio)));
            }
        }
        Click(dialog, "CancelBtn");
    });
}

// Every setting the window offers is kept by the runner or the desktop scheduler, or shown
// disabled with a tooltip saying it is not available on this system.
TEST_F(PropsDlg, EMailAndMessageActionsAreShownDisabledAndSaySo)
{
    Definition.Actions.Create(TASK_ACTION_SEND_EMAIL)->Subject = "Import done";
    // Together with the fixture's program action this makes three rows, one for each kind of
    // action with a panel.
    Definition.Actions.Create(TASK_ACTION_SHOW_MESSAGE)->Title = "Import";
    EXPECT_FALSE(Show([&](QDialog &dialog) {
        QTableWidget &grid = test::FindChild<QTableWidget>(dialog, "StringGrid1");
        ASSERT_EQ(grid.rowCount(), 3);
        // The program row is the control: it is available, so it must carry no tooltip and its
        // panel must stay enabled.
        EXPECT_TRUE(grid.item(0, 0)->toolTip().isEmpty());
        EXPECT_TRUE(test::FindChild<QWidget>(dialog, "PanelExec").isEnabled());
        const struct { int row; const char *panel; } rows[] = {{1, "PanelEMail"}, {2, "PanelMessageBox"}};
        for (const auto &r : rows) {
            SCOPED_TRACE(r.panel);
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                              grid.visualItemRect(grid.item(r.row, 0)).center());
            EXPECT_EQ(grid.currentRow(), r.row);
            const QWidget &panel = test::FindChild<QWidget>(dialog, r.panel);
            // The panel is shown and disabled rather than left out, so the stored fields can still
            // be read.
            EXPECT_FALSE(panel.isHidden());
            EXPECT_FALSE(panel.isEnabled());
            EXPECT_TRUE(panel.toolTip().startsWith("Not available on this system")) << panel.toolTip().toStdString();
            // The row and its panel must give the same reason, so the user finds it in either
            // place.
            EXPECT_EQ(grid.item(r.row, 0)->toolTip(), panel.toolTip());
        }
        Click(dialog, "CancelBtn");
    }));
}

TEST_F(PropsDlg, SettingsThisSystemCannotKeepAreDisabledAndSaySo)
{
    // Only the systemd backend keeps the wake setting. The name "test" stands for a backend the
    // window does not know, which must be treated like one without it.
    const struct { const char *backend; bool wake; } backends[] = {{"systemd", true}, {"cron", false}, {"test", false}};
    for (const auto &b : backends) {
        SCOPED_TRACE(b.backend);
        // Set before Show, because the window decides while it opens which flags are available.
        Backend->BackendName = b.backend;
        EXPECT_FALSE(Show([&](QDialog &dialog) {
            QListWidget &flags = test::FindChild<QListWidget>(dialog, "ListVistaFlags");
            for (int flag = 0; flag < flags.count(); ++flag) {
                // The three idle flags are unavailable with each backend here, while waking
                // depends on the table. Under cron that makes four disabled flags, under systemd
                // three.
                const bool kept = !(flag == tfvRunOnlyIfIdle || flag == tfvStopOnIdleEnd
                                    || flag == tfvRestartOnIdle || (flag == tfvWakeToRun && !b.wake));
                const QListWidgetItem &item = *flags.item(flag);
                SCOPED_TRACE(item.text().toStdString());
                if (kept) {
                    EXPECT_TRUE(item.toolTip().isEmpty());
                } else {
                    EXPECT_FALSE(item.flags() & Qt::ItemIsEnabled);
                    // Both bits have to be clear: the item is greyed out and its box cannot be
                    // toggled either.
                    EXPECT_FALSE(item.flags() & Qt::ItemIsUserCheckable);
                    EXPECT_TRUE(item.toolTip().startsWith("Not available on this system")) << item.toolTip().toStdString();
                }
            }
            // Flags that are kept stay in reach: stop on batteries, network, start when available.
            for (int flag : {int(tfvStopIfGoingOnBatteries), int(tfvRunOnlyIfNetworkAvailable), int(tfvStartWhenAvailable)})
                EXPECT_TRUE(flags.item(flag)->flags() & Qt::ItemIsUserCheckable) << flag;
            // the runner deletes an expired task: the setting is in reach
            QCheckBox &deleteAfter = test::FindChild<QCheckBox>(dialog, "CheckDeleteAfter");
            EXPECT_TRUE(deleteAfter.isEnabled());
            EXPECT_TRUE(deleteAfter.toolTip().isEmpty());
            // Checking the box must also enable its list, which shows that the setting can really
            // be used and is not just drawn as available.
            deleteAfter.setChecked(true);
            EXPECT_TRUE(test::FindChild<QWidget>(dialog, "EditDeleteAfter").isEnabled());
            Click(dialog, "CancelBtn");
        }));
    }
}
