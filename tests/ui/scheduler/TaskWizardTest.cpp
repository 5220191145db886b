/*
 * Drives the real new-task wizard through its widgets and then checks what reached the task store
 * and the scheduler backend. The fixture keeps the store in a temporary folder, records backend
 * calls instead of installing anything, and replaces the modal dialog run by a callback that
 * carries out the steps of a test. A test walks the pages with clicks, keys or direct setters, and
 * Finish or Cancel ends the run. The fixture's objects live for a whole test, so a test that runs
 * the wizard several times clears the messages between runs and gives the tasks different names.
 */
#include "ui/scheduler/TaskWizard.h"

#include "RecordingTaskBackend.h"
#include "scheduler/platform/UTaskBackend.h"
#include "scheduler/platform/UTaskRunner.h"
#include "scheduler/platform/UTaskService.h"
#include "scheduler/platform/UTaskStore.h"
#include "scheduler/saTask.h"
#include "scheduler/saTaskUtils.h"
#include "tests/support/QStringPrinter.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <array>

using namespace tolvane;

namespace {

// The page is known by the object name of the stack's current widget, so the tests do not depend
// on page numbers or captions.
QString PageOf(QWidget &wizard)
{
    return test::FindChild<QStackedWidget>(wizard, "PageControl").currentWidget()->objectName();
}

// A real mouse click, unlike a call of the button's slot, does nothing on a disabled button. A
// test that clicks a disabled Next therefore stays on the page and fails at its next page check.
void Click(QWidget &wizard, const char *button)
{
    QTest::mouseClick(&test::FindChild<QPushButton>(wizard, button), Qt::LeftButton);
}

// A scheduler over a store in a temporary folder, the wizard run through a scripted prompter.
class NewTaskWizard : public ::testing::Test
{
protected:
    // The test keeps its own pointers to the store and the backend it hands to the scheduler, so
    // it can look at the results from behind the wizard's back.
    NewTaskWizard()
        : Store(std::make_shared<TTaskStore>(Dir.path()))
        , Backend(std::make_shared<test::TRecordingTaskBackend>())
        , Scheduler(std::make_shared<ITaskService>(Store, Backend))
    {
        Scheduler.SetActive(true);
    }

    // Runs the wizard; `steps` drives it and the run ends with the dialog's own result.
    bool Run(const std::function<void(QDialog &)> &steps, const QString &application = {})
    {
        // The steps run inside this callback, with the dialog shown but no modal loop, so they
        // finish before ShowModal returns. It is set anew for each run because it refers to the
        // steps of that run.
        Prompter->OnShowModal = [&](QDialog &dialog) {
            dialog.show();
            steps(dialog);
            // Read before hide(), which would make isHidden() true in any case. Steps that leave
            // the wizard open thus count as a cancel, even without a click on Cancel.
            const bool accepted = dialog.result() == QDialog::Accepted && dialog.isHidden();
            dialog.hide();
            return accepted ? mrOk : mrCancel;
        };
        return RunNewTaskWizard(Scheduler, Task, application);
    }

    // From the first page to Trigger Details (or past it) with a name and a kind.
    static void NameAndKind(QDialog &wizard, const QString &name, int kind)
    {
        // Assumes the wizard is on its first page. The second Next ends on the schedule page for
        // kinds 0 to 3 and on the last page for 4 and 5, or stays on Task Name when the name or
        // the choice is refused.
        Click(wizard, "btnNext");
        test::FindChild<QLineEdit>(wizard, "edtTaskName").setText(name);
        test::FindChild<QComboBox>(wizard, "ComboBox1").setCurrentIndex(kind);
        Click(wizard, "btnNext");
    }

    // The order of these members matters: Store is built from Dir, and Scheduler from Store and
    // Backend. Destruction runs the other way, so the folder is removed only after the objects
    // that use it are gone.
    QTemporaryDir Dir;
    test::TScriptedPrompterScope Prompter;
    std::shared_ptr<TTaskStore> Store;
    std::shared_ptr<test::TRecordingTaskBackend> Backend;
    TTaskScheduler Scheduler;
    // Filled by RunNewTaskWizard when a task is made; still null after a run that was cancelled.
    TTaskItem *Task = nullptr;
};

} // namespace

// Follows one daily task from the first page to the stored definition, so a value lost between the
// page, the trigger and the store shows up here.
TEST_F(NewTaskWizard, ADailyTaskIsStoredWithItsTriggerAndInstalled)
{
    EXPECT_TRUE(Run([&](QDialog &wizard) {
        EXPECT_EQ(PageOf(wizard), "tsCustomData");
        EXPECT_FALSE(test::FindChild<QPushButton>(wizard, "btnBack").isEnabled());
        test::FindChild<QLineEdit>(wizard, "edtParameters").setText("/run x.ini");
        NameAndKind(wizard, "Nightly", 1);
        EXPECT_EQ(PageOf(wizard), "tsTriggerDetails");
        EXPECT_EQ(test::FindChild<QStackedWidget>(wizard, "pnlTriggerPanels").currentWidget()->objectName(), "pnlDaily");
        test::FindChild<QTimeEdit>(wizard, "dtStartTimeDaily").setTime(QTime(7, 30));
        test::FindChild<QDateEdit>(wizard, "dtStartDateDaily").setDate(QDate(2031, 3, 5));
        // The click goes near the left edge because a radio button reacts only on its mark and
        // text; the middle of a wide button can miss both.
        QTest::mouseClick(&test::FindChild<QRadioButton>(wizard, "rbEveryNDays"), Qt::LeftButton, {}, QPoint(5, 5));
        test::FindChild<QSpinBox>(wizard, "seIntervalDaily").setValue(3);
        Click(wizard, "btnNext");
        EXPECT_EQ(PageOf(wizard), "tsFinished");
        EXPECT_EQ(test::FindChild<QPushButton>(wizard, "btnNext").text(), "&Finish");
        EXPECT_EQ(test::FindChild<QLabel>(wizard, "lblTaskResult").text(), "Nightly");
        EXPECT_FALSE(test::FindChild<QLabel>(wizard, "lblTaskNextTime").text().isEmpty());
        EXPECT_TRUE(test::FindChild<QPushButton>(wizard, "btnAdvanced").isHidden());
        Click(wizard, "btnNext");
    }));
    ASSERT_NE(Task, nullptr);
    // The whole list is compared, so a second install, or one made before Finish, would fail too.
    EXPECT_EQ(Backend->Calls, QStringList{"install Nightly"});
    const auto stored = Store->Load("Nightly");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->Triggers.Count(), 1);
    // Triggers and actions are counted from 1, as in the Windows task interfaces, so Item(1) is
    // the first one.
    const ITrigger &trigger = *stored->Triggers.Item(1);
    EXPECT_EQ(trigger.Type, TASK_TRIGGER_DAILY);
    // Only the start of the text is compared, which leaves room for whatever may follow the
    // seconds.
    EXPECT_TRUE(trigger.StartBoundary.startsWith("2031-03-05T07:30:00")) << trigger.StartBoundary.toStdString();
    EXPECT_EQ(trigger.DaysInterval, 3);
    ASSERT_EQ(stored->Actions.Count(), 1);
    // No application was given to Run, so the action falls back to the path of the running
    // program, here the test itself.
    EXPECT_EQ(stored->Actions.Item(1)->Path, QCoreApplication::applicationFilePath());
    EXPECT_EQ(stored->Actions.Item(1)->Arguments, "/run x.ini");
}

// A task that runs the program itself gets the parameters as typed: the program takes name=value
// items only, and any word more makes every run fail ("Unknown parameter").
TEST_F(NewTaskWizard, TheProgramItselfGetsItsParametersAsTyped)
{
    // The quotes hold a path with a blank together. If they were lost on the way, the path would
    // split in two at "my".
    const QString typed = "session='/home/ann/my orders.xif' logfile=/home/ann/run.log";
    EXPECT_TRUE(Run([&](QDialog &wizard) {
        auto &parameters = test::FindChild<QLineEdit>(wizard, "edtParameters");
        parameters.setFocus();
        QTest::keyClicks(&parameters, typed);
        // Return in an edit works like Next, so this key leaves the first page and the one in the
        // name edit leaves the second.
        QTest::keyClick(&parameters, Qt::Key_Return);
        auto &name = test::FindChild<QLineEdit>(wizard, "edtTaskName");
        name.setFocus();
        QTest::keyClicks(&name, "Nightly import");
        test::FindChild<QComboBox>(wizard, "ComboBox1").setCurrentIndex(4);
        QTest::keyClick(&name, Qt::Key_Return);
        EXPECT_EQ(PageOf(wizard), "tsFinished");
        Click(wizard, "btnNext");
    }));
    const auto stored = Store->Load("Nightly import");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Actions.Item(1)->Path, QCoreApplication::applicationFilePath());
    // The stored text still has its quotes. Splitting it drops them and yields two items, with the
    // blank kept inside the first.
    EXPECT_EQ(stored->Actions.Item(1)->Arguments, typed);
    EXPECT_EQ(SplitCommandArguments(stored->Actions.Item(1)->Arguments),
              (QStringList{"session=/home/ann/my orders.xif", "logfile=/home/ann/run.log"}));
}

TEST_F(NewTaskWizard, ABatchFileKeepsItsParameters)
{
    EXPECT_TRUE(Run([&](QDialog &wizard) {
        test::FindChild<QLineEdit>(wizard, "edtParameters").setText("/run x.ini");
        // Kind 4 has no schedule to fill in, so after this call a single Next finishes the wizard.
        NameAndKind(wizard, "Batch", 4);
        Click(wizard, "btnNext");
    }, "/home/ann/import.sh"));
    const auto stored = Store->Load("Batch");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Actions.Item(1)->Path, "/home/ann/import.sh");
    EXPECT_EQ(stored->Actions.Item(1)->Arguments, "/run x.ini");
}

TEST_F(NewTaskWizard, AtStartupGoesFromTaskNamePastTheSchedule)
{
    EXPECT_TRUE(Run([&](QDialog &wizard) {
        // Index 4 is the startup kind; the Next at the end of this helper goes straight from Task
        // Name to the last page.
        NameAndKind(wizard, "Boot", 4);
        EXPECT_EQ(PageOf(wizard), "tsFinished");
        Click(wizard, "btnNext");
    }));
    const auto stored = Store->Load("Boot");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Triggers.Item(1)->Type, TASK_TRIGGER_BOOT);
}

// Back from the last page leads to the schedule page (two pages back: the account page is passed
// over), for an event kind without a schedule shown; Next from there keeps the kind and its
// user, and Back once more leads to the Task Name page, where another kind, also another event
// kind, is scheduled without a word.
TEST_F(NewTaskWizard, BackFromTheLastPageAndAnotherKindScheduleTheKindChosenLast)
{
    // The values are the positions in the kind list, and chooseKind compares them with
    // currentIndex(). NextAgain is -1, so it cannot be mistaken for a position.
    enum { Once, Daily, Weekly, Monthly, AtStartup, AtLogon, NextAgain = -1 };
    const struct
    {
        int First;
        int Second; // NextAgain: Next from the schedule page after Back
        int Stored;
        bool SpecificUser; // "Specific User", this account, for "When I log on"
    } cases[] = {
        {AtLogon, AtStartup, TASK_TRIGGER_BOOT, false},
        {AtStartup, AtLogon, TASK_TRIGGER_LOGON, true},
        {AtLogon, Daily, TASK_TRIGGER_DAILY, true},
        {Daily, AtLogon, TASK_TRIGGER_LOGON, false},
        {Once, Weekly, TASK_TRIGGER_WEEKLY, false},
        {Weekly, Monthly, TASK_TRIGGER_MONTHLY, false},
        {AtLogon, NextAgain, TASK_TRIGGER_LOGON, true},
        {AtStartup, NextAgain, TASK_TRIGGER_BOOT, false},
        {Monthly, NextAgain, TASK_TRIGGER_MONTHLY, false},
    };
    const QString me = CurrentUserName();
    const auto chooseKind = [&](QDialog &wizard, int kind, bool specificUser) {
        auto &kinds = test::FindChild<QComboBox>(wizard, "ComboBox1");
        // Home and then one Down for each step reach the kind from wherever the list stands, and
        // pass through the kinds between as a user would: for 5, the list changes five times after
        // Home.
        QTest::keyClick(&kinds, Qt::Key_Home);
        for (int i = 0; i < kind; ++i)
            QTest::keyClick(&kinds, Qt::Key_Down);
        // A failed ASSERT leaves only this lambda, not the test; the page checks of the callers
        // then report the rest.
        ASSERT_EQ(kinds.currentIndex(), kind);
        if (kind == AtLogon && specificUser) {
            QTest::mouseClick(&test::FindChild<QRadioButton>(wizard, "rbSpecificUser"), Qt::LeftButton, {},
                              QPoint(5, 5));
            // Emptied first, as typing would otherwise add to what the edit already holds.
            auto &edit = test::FindChild<QLineEdit>(wizard, "edUser");
            edit.clear();
            QTest::keyClicks(&edit, me);
        }
        Click(wizard, "btnNext");
    };
    // From the Task Name page to the last page.
    const auto toLastPage = [&](QDialog &wizard, int kind, bool specificUser) {
        chooseKind(wizard, kind, specificUser);
        if (PageOf(wizard) == "tsTriggerDetails") {
            // Both boxes are set whatever the kind: weekly needs a day and monthly a month before
            // Next is enabled, and the other kinds do not ask for either.
            test::FindChild<QCheckBox>(wizard, "ckbFriday").setChecked(true);
            test::FindChild<QCheckBox>(wizard, "ckbMarch").setChecked(true);
            Click(wizard, "btnNext");
        }
        EXPECT_EQ(PageOf(wizard), "tsFinished");
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        // A name for each case keeps the question about replacing an existing task out of the run,
        // and lets Load find the task of this case alone.
        const QString name = QStringLiteral("Task%1").arg(i);
        Prompter->Messages.clear();
        EXPECT_TRUE(Run([&](QDialog &wizard) {
            Click(wizard, "btnNext");
            QTest::keyClicks(&test::FindChild<QLineEdit>(wizard, "edtTaskName"), name);
            toLastPage(wizard, c.First, c.SpecificUser);
            Click(wizard, "btnBack");
            EXPECT_EQ(PageOf(wizard), "tsTriggerDetails");
            // An event kind still gets the schedule page on the way back, but with its panels
            // hidden, since it has no start to choose.
            const bool eventKind = c.First == AtStartup || c.First == AtLogon;
            EXPECT_EQ(test::FindChild<QStackedWidget>(wizard, "pnlTriggerPanels").isVisible(), !eventKind);
            if (c.Second == NextAgain) {
                Click(wizard, "btnNext");
            } else {
                Click(wizard, "btnBack");
                EXPECT_EQ(PageOf(wizard), "tsTaskName");
                toLastPage(wizard, c.Second, c.SpecificUser);
            }
            EXPECT_EQ(PageOf(wizard), "tsFinished");
            Click(wizard, "btnNext");
        }));
        // Going back and forth must not ask about replacing a task that this same run has made,
        // nor complain about the change of kind.
        EXPECT_EQ(Prompter->Messages, QStringList());
        const auto stored = Store->Load(name);
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->Triggers.Count(), 1);
        const ITrigger &trigger = *stored->Triggers.Item(1);
        EXPECT_EQ(trigger.Type, c.Stored);
        // The user belongs to the logon trigger alone. In the third case it was typed for logon
        // before the kind changed to daily, and it must not be carried over.
        EXPECT_EQ(trigger.UserId, c.Stored == TASK_TRIGGER_LOGON && c.SpecificUser ? me : QString());
    }
}

// "When I log on" with a "Specific User" other than this account is refused on the Task Name
// page, which stays for another choice; "Any User" and this account go on as before.
TEST_F(NewTaskWizard, ALogonTaskForAnotherUserIsRefusedAndThePageKept)
{
    enum { AtLogon = 5 };
    const QString me = CurrentUserName();
    // With "Any User" the typed name is ignored, even a foreign one. With "Specific User" a blank
    // name is stored as no user, and blanks around the own name are cut off. The last row swaps
    // "root" for "nobody" when the tests run as root, so the name is foreign in either case.
    const struct
    {
        bool SpecificUser;
        QString Typed;
        bool Refused;
        QString Stored;
    } cases[] = {
        {false, me + "-other", false, ""},
        {true, "", false, ""},
        {true, me, false, me},
        {true, " " + me + " ", false, me},
        {true, me + "-other", true, ""},
        {true, "root" == me ? "nobody" : "root", true, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        const QString name = QStringLiteral("Logon%1").arg(i);
        Prompter->Messages.clear();
        const bool finished = Run([&](QDialog &wizard) {
            Click(wizard, "btnNext");
            test::FindChild<QLineEdit>(wizard, "edtTaskName").setText(name);
            test::FindChild<QComboBox>(wizard, "ComboBox1").setCurrentIndex(AtLogon);
            test::FindChild<QRadioButton>(wizard, c.SpecificUser ? "rbSpecificUser" : "rbAnyUser").setChecked(true);
            test::FindChild<QLineEdit>(wizard, "edUser").setText(c.Typed);
            Click(wizard, "btnNext");
            // A refused case goes on in the same dialog: "Any User" is chosen and Next tried
            // again. This proves the page is still usable, and is why refused rows are stored with
            // an empty user.
            if (c.Refused) {
                EXPECT_EQ(PageOf(wizard), "tsTaskName");
                ASSERT_EQ(Prompter->Messages.size(), 1);
                EXPECT_TRUE(Prompter->Messages[0].contains(QString("never start when %1 logs on").arg(c.Typed)))
                    << Prompter->Messages[0].toStdString();
                // The refusal comes before anything is written, so the store does not know the
                // name yet.
                EXPECT_FALSE(Store->Load(name));
                test::FindChild<QRadioButton>(wizard, "rbAnyUser").setChecked(true);
                Click(wizard, "btnNext");
            }
            EXPECT_EQ(PageOf(wizard), "tsFinished");
            Click(wizard, "btnNext");
        });
        EXPECT_TRUE(finished);
        // One message at the refusal and none after it; the second Next and Finish stay silent.
        EXPECT_EQ(Prompter->Messages.size(), c.Refused ? 1 : 0);
        const auto stored = Store->Load(name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->Triggers.Item(1)->Type, TASK_TRIGGER_LOGON);
        EXPECT_EQ(stored->Triggers.Item(1)->UserId, c.Stored);
    }
    // The backend's list is not cleared between cases, so it holds one call for each case: a
    // refused attempt adds none, and its later success adds one.
    EXPECT_EQ(Backend->Calls.size(), qsizetype(std::size(cases)));
}

TEST_F(NewTaskWizard, AWeeklyScheduleWithoutADayKeepsNextDisabled)
{
    // The result of Run does not matter here: the steps leave the wizard open, which Run turns
    // into a cancel.
    Run([&](QDialog &wizard) {
        NameAndKind(wizard, "Weekly", 2);
        // The same button serves all pages, so the reference stays good. It must follow the box at
        // once in both directions, not only when the page opens.
        QPushButton &next = test::FindChild<QPushButton>(wizard, "btnNext");
        EXPECT_FALSE(next.isEnabled());
        test::FindChild<QCheckBox>(wizard, "ckbFriday").setChecked(true);
        EXPECT_TRUE(next.isEnabled());
        test::FindChild<QCheckBox>(wizard, "ckbFriday").setChecked(false);
        EXPECT_FALSE(next.isEnabled());
    });
}

TEST_F(NewTaskWizard, TheKindsLinuxCannotStartAreNotOffered)
{
    Run([&](QDialog &wizard) {
        QComboBox &kinds = test::FindChild<QComboBox>(wizard, "ComboBox1");
        // The other tests choose kinds by position, so a change in the number or order of the
        // entries should be noticed here first.
        ASSERT_EQ(kinds.count(), 6);
        EXPECT_EQ(kinds.itemText(4), "Wen my computer starts");
        EXPECT_EQ(kinds.itemText(5), "When I log on");
    });
}

TEST_F(NewTaskWizard, DecliningTheReplacementKeepsThePageAndTheTask)
{
    // The task to be replaced is made through the scheduler itself, without the wizard.
    // Deactivate(true) writes it to the store, where the last check finds it again.
    TTaskItem *existing = Scheduler.CreateNewItem("Nightly");
    existing->SetApplicationName("/bin/true");
    existing->Deactivate(true);
    // The answer the scripted prompter gives to the question about replacing the task; without a
    // script the outcome would not be under the test's control.
    Prompter->Answers = {mrNo};
    EXPECT_FALSE(Run([&](QDialog &wizard) {
        NameAndKind(wizard, "Nightly", 1);
        EXPECT_EQ(PageOf(wizard), "tsTaskName");
        Click(wizard, "btnCancel");
    }));
    EXPECT_EQ(Prompter->Messages, QStringList{
        "A task with the name Nightly already exists.  Do you want to replace it?"});
    EXPECT_EQ(Task, nullptr);
    // The path is still the old one, so declining left the stored definition as it was.
    EXPECT_EQ(Store->Load("Nightly")->Actions.Item(1)->Path, "/bin/true");
}

// A replaced task runs what the wizard shows, and nothing more: a second, empty action would make
// every run end with "not found".
TEST_F(NewTaskWizard, ReplacingATaskKeepsOnlyTheActionTheWizardShows)
{
    // The old task differs in everything that is checked later: program, parameters and trigger.
    // Whatever survives the replacement shows up as a wrong value or a count of 2.
    TTaskItem *existing = Scheduler.CreateNewItem("Nightly");
    existing->SetApplicationName("/bin/true");
    existing->SetParameters("old");
    existing->Triggers()->Add(ttAtStartup);
    existing->Triggers()->UpdateTriggers();
    existing->Deactivate(true);
    Prompter->Answers = {mrYes};
    EXPECT_TRUE(Run([&](QDialog &wizard) {
        test::FindChild<QLineEdit>(wizard, "edtParameters").setText("new");
        NameAndKind(wizard, "Nightly", 1);
        // The first Next takes the daily schedule as it opens, the second is Finish.
        Click(wizard, "btnNext");
        Click(wizard, "btnNext");
    }, "/home/ann/import.sh"));
    const auto stored = Store->Load("Nightly");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->Actions.Count(), 1);
    EXPECT_EQ(stored->Actions.Item(1)->Path, "/home/ann/import.sh");
    EXPECT_EQ(stored->Actions.Item(1)->Arguments, "new");
    // The startup trigger must be gone, not joined by the daily one, or the task would still run
    // at every boot.
    ASSERT_EQ(stored->Triggers.Count(), 1);
    EXPECT_EQ(stored->Triggers.Item(1)->Type, TASK_TRIGGER_DAILY);
}

TEST_F(NewTaskWizard, CancelDropsTheUnsavedTask)
{
    EXPECT_FALSE(Run([&](QDialog &wizard) {
        // Stops on the schedule page, where the wizard already has a task in hand, so Cancel has
        // something to drop.
        NameAndKind(wizard, "Unsaved", 1);
        Click(wizard, "btnCancel");
    }));
    EXPECT_EQ(Task, nullptr);
    // The scheduler is asked by name as well, since a null Task alone would not show that the
    // unsaved task is gone.
    EXPECT_EQ(Scheduler.ActivateTask("Unsaved"), nullptr);
    EXPECT_TRUE(Backend->Calls.isEmpty());
}

TEST_F(NewTaskWizard, ASchedulerErrorIsShownAndTheWizardStaysOpen)
{
    // Makes the recording backend fail with this text when the task is installed at Finish.
    Backend->Failure = "No system scheduler is available.";
    EXPECT_FALSE(Run([&](QDialog &wizard) {
        NameAndKind(wizard, "Boot", 4);
        Click(wizard, "btnNext");
        EXPECT_TRUE(wizard.isVisible());
        EXPECT_EQ(PageOf(wizard), "tsFinished");
        Click(wizard, "btnCancel");
    }));
    // Exactly one message: the error is shown once, and the Cancel after it adds nothing.
    EXPECT_EQ(Prompter->Messages, QStringList{"No system scheduler is available."});
}

// Back from the schedule lets the task go and re-reads the folder; when the folder cannot be
// read, the error is said and the wizard still goes back, so that Next builds the task anew.
TEST_F(NewTaskWizard, BackWhoseRefreshFailsLeavesNoTaskBehindNext)
{
    EXPECT_TRUE(Run([&](QDialog &wizard) {
        NameAndKind(wizard, "Nightly", 1);
        ASSERT_EQ(PageOf(wizard), "tsTriggerDetails");
        // A file takes the task folder's place.
        QDir(Dir.path()).removeRecursively();
        // A plain file at the folder's path makes reading the folder fail for every user; taking
        // away permissions would not stop root.
        QFile blocker(Dir.path());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Click(wizard, "btnBack");
        EXPECT_EQ(Prompter->Messages.size(), 1);
        EXPECT_EQ(PageOf(wizard), "tsTaskName");
        // The folder is put back before Next, as the task built anew has to be saved in it.
        QFile::remove(Dir.path());
        QDir().mkpath(Dir.path());
        Click(wizard, "btnNext");
        EXPECT_EQ(PageOf(wizard), "tsTriggerDetails");
        Click(wizard, "btnNext");
        // Normally the page is already the last one and the loop does nothing. The limit of 5
        // keeps a wizard that is stuck on a page from hanging the test.
        for (int page = 0; page < 5 && PageOf(wizard) != "tsFinished"; ++page)
            Click(wizard, "btnNext");
        Click(wizard, "btnNext");
    }));
    ASSERT_NE(Task, nullptr);
    EXPECT_EQ(Task->Name(), QStringLiteral("Nightly"));
}

// The names Tab visits on the controls named: a date or time edit holds the focus for each of
// its sections before Tab leaves it.
QStringList TabStops(QWidget &wizard, const QStringList &controls)
{
    QStringList stops;
    for (const QString &name : controls) {
        // The lookup also finds date edits and time edits, as both derive from QDateTimeEdit. Any
        // other control gives null and counts as one stop, while a time edit with an hour and a
        // minute section is listed twice.
        const auto *picker = wizard.findChild<QDateTimeEdit *>(name);
        for (int section = 0; section < (picker ? picker->sectionCount() : 1); ++section)
            stops << name;
    }
    return stops;
}

TEST_F(NewTaskWizard, SmokeAtScaleOneAndTwo)
{
    Run([&](QDialog &wizard) {
        const auto smoke = [&](const QString &page, const QStringList &controls) {
            SCOPED_TRACE(page.toStdString());
            // Used as a number below: mid(1) drops btnBack on the first page, where it is disabled
            // and Tab passes it, and mid(0) keeps all three buttons elsewhere.
            const bool first = page == "CustomData";
            test::SmokeForm(wizard,
                            TabStops(wizard, controls + QStringList{"btnBack", "btnNext", "btnCancel"}.mid(first)),
                            "TaskWizard-" + page);
        };
        smoke("CustomData", {"edtApplicationName", "btnBrowse", "edtParameters", "edtWorkDir", "edtCreator",
                             "memComments", "ckbVistaHighestPrivileges"});
        Click(wizard, "btnNext");
        test::FindChild<QLineEdit>(wizard, "edtTaskName").setText("Nightly");
        smoke("TaskName", {"edtTaskName", "ComboBox1"});
        // Indexed by kind, 0 to 3. Of a group of radio buttons only the checked one is listed,
        // because Tab stops at that one alone.
        const QStringList panels[] = {
            {"dtStartTimeOnce", "dtStartDateOnce"},
            {"dtStartTimeDaily", "rbEveryDay", "dtStartDateDaily"},
            {"dtStartTimeWeekly", "seWeekInterval", "ckbMonday", "ckbTuesday", "ckbWednesday", "ckbThursday",
             "ckbFriday", "ckbSaturday", "ckbSunday"},
            {"dtStartTimeMonthly", "rbDay", "seMonthDay", "ckbJanuary", "ckbFebruary", "ckbMarch", "ckbApril",
             "ckbMay", "ckbJune", "ckbJuly", "ckbAugust", "ckbSeptember", "ckbOctober", "ckbNovember",
             "ckbDecember"},
        };
        for (int kind : {0, 1, 2, 3}) {
            test::FindChild<QComboBox>(wizard, "ComboBox1").setCurrentIndex(kind);
            Click(wizard, "btnNext");
            // Next waits for a week day or a month.
            if (const char *box = std::array{"", "", "ckbMonday", "ckbJanuary"}[kind]; *box)
                test::FindChild<QCheckBox>(wizard, box).setChecked(true);
            // Done after the box is checked: with Next still disabled, Tab would not stop there
            // and the expected list would not match.
            smoke(QStringLiteral("TriggerDetails%1").arg(kind), panels[kind]);
            Click(wizard, "btnBack");
        }
        // Daily needs no box, so two clicks on Next reach the last page.
        test::FindChild<QComboBox>(wizard, "ComboBox1").setCurrentIndex(1);
        Click(wizard, "btnNext");
        Click(wizard, "btnNext");
        smoke("Finished", {});
        // The wizard passes over the account page here, so the stack is switched to it directly.
        // This needs wpAccountInfo to equal the page's position in the stack.
        test::FindChild<QStackedWidget>(wizard, "PageControl").setCurrentIndex(wpAccountInfo);
        smoke("AccountInfo", {"edtAccount", "edtPassword1"});
    });
}

TEST_F(NewTaskWizard, TheCommentsPlaceholderIsNeverStored)
{
    // The empty text is the case that matters: the placeholder is on show then, and the stored
    // description must still be empty. The lengths 0 and 16 also give the two tasks different
    // names.
    for (const QString &typed : {QString(), QStringLiteral("Loads the orders")}) {
        SCOPED_TRACE(typed.toStdString());
        const QString name = "Commented" + QString::number(typed.size());
        EXPECT_TRUE(Run([&](QDialog &wizard) {
            auto &comments = test::FindChild<QPlainTextEdit>(wizard, "memComments");
            EXPECT_EQ(comments.placeholderText(), "Type your comments here...");
            comments.setFocus();
            QTest::keyClicks(&comments, typed);
            NameAndKind(wizard, name, 4);
            Click(wizard, "btnNext");
        }));
        const auto stored = Store->Load(name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->RegistrationInfo.Description, typed);
    }
}

// The one-time schedule opens on a start its check accepts; a start typed that has passed is
// refused.
TEST_F(NewTaskWizard, AOneTimeStartOpensAheadAndOneThatHasPassedIsRefused)
{
    // Taken before the wizard opens, so the distance to the offered start can only grow with a
    // slow run.
    const QDateTime before = QDateTime::currentDateTime();
    QDateTime opened;
    EXPECT_TRUE(Run([&](QDialog &wizard) {
        NameAndKind(wizard, "Once", 0);
        EXPECT_EQ(PageOf(wizard), "tsTriggerDetails");
        auto &date = test::FindChild<QDateEdit>(wizard, "dtStartDateOnce");
        auto &time = test::FindChild<QTimeEdit>(wizard, "dtStartTimeOnce");
        opened = QDateTime(date.date(), time.time());
        // a minute or two ahead, on a whole minute
        EXPECT_GE(before.secsTo(opened), 60) << opened.toString().toStdString();
        // The start lies 60 to just under 120 seconds after the moment the schedule is filled in;
        // the bound of 180 leaves a minute for a slow computer.
        EXPECT_LE(before.secsTo(opened), 180) << opened.toString().toStdString();
        EXPECT_EQ(opened.time().second(), 0);
        Click(wizard, "btnNext");
        EXPECT_EQ(PageOf(wizard), "tsFinished");
        EXPECT_EQ(Prompter->Messages, QStringList());

        // back, and a start typed that has passed: the hour before, or yesterday at midnight
        Click(wizard, "btnBack");
        EXPECT_EQ(PageOf(wizard), "tsTriggerDetails");
        // clicked into the hour, the hour is typed over it
        QLineEdit &timeText = *time.findChild<QLineEdit *>();
        // Four pixels from the left edge is inside the first section, the hour, so the digits
        // typed next go there.
        QTest::mouseClick(&timeText, Qt::LeftButton, {}, QPoint(4, timeText.height() / 2));
        // Only the hour is typed. At 07:30 that is 06; between midnight and one there is no
        // earlier hour on the same day, so the date goes back by one day and the hour is 00.
        const QTime past = before.time().hour() > 0 ? QTime(before.time().hour() - 1, 0) : QTime(0, 0);
        if (before.time().hour() == 0)
            date.setDate(before.date().addDays(-1));
        QTest::keyClicks(&time, past.toString("HH"));
        // Tab ends the entry in the hour, so that the value is settled before Next is clicked.
        QTest::keyClick(&time, Qt::Key_Tab);
        EXPECT_EQ(time.time().hour(), past.hour());
        Click(wizard, "btnNext");
        EXPECT_EQ(PageOf(wizard), "tsTriggerDetails");
        ASSERT_EQ(Prompter->Messages.size(), 1);
        EXPECT_TRUE(Prompter->Messages[0].contains("has passed")) << Prompter->Messages[0].toStdString();
        // Any time of day tomorrow is ahead, so the typed hour can stay and the same page now lets
        // Next through.
        date.setDate(before.date().addDays(1));
        Click(wizard, "btnNext");
        EXPECT_EQ(PageOf(wizard), "tsFinished");
        Click(wizard, "btnNext");
    }));
    const auto stored = Store->Load("Once");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->Triggers.Item(1)->StartBoundary.startsWith(before.date().addDays(1).toString(Qt::ISODate)));
    // The refused start left no trace at the backend; the one install belongs to Finish.
    EXPECT_EQ(Backend->Calls, QStringList{"install Once"});
}

// Digits typed into the start date fill its day, month and year in turn, though the month is
// shown by name.
TEST_F(NewTaskWizard, TypedDigitsFillTheStartDatesDayMonthAndYear)
{
    // The sections fill from the left and move on when full: "15012027" is 15, 01, 2027. In
    // "2832031" the month is the single digit 3, which no second digit could extend to a valid
    // month, so 2031 goes to the year.
    const struct {
        const char *typed;
        QDate expected;
    } cases[] = {
        {"15012027", QDate(2027, 1, 15)},
        {"05122030", QDate(2030, 12, 5)},
        {"2832031", QDate(2031, 3, 28)},
    };
    Run([&](QDialog &wizard) {
        NameAndKind(wizard, "Once", 0);
        auto &date = test::FindChild<QDateEdit>(wizard, "dtStartDateOnce");
        QLineEdit &text = *date.findChild<QLineEdit *>();
        for (const auto &c : cases) {
            // Each row starts from the same date, so a section the digits failed to reach shows an
            // old value instead of one left by the row before.
            date.setDate(QDate(2026, 12, 14));
            QTest::mouseClick(&text, Qt::LeftButton, {}, QPoint(4, text.height() / 2));
            QTest::keyClicks(&date, c.typed);
            QTest::keyClick(&date, Qt::Key_Tab);
            EXPECT_EQ(date.date(), c.expected) << c.typed << " shows " << date.text().toStdString();
        }
        Click(wizard, "btnCancel");
    });
}

// The last page shows the task with the wizard's own texts and, when the desktop's scheduler
// will not start it, says so, once.
TEST_F(NewTaskWizard, TheFinishPageShowsTheTaskAndSaysWhenNoSchedulerRuns)
{
    const QString problem = "No cron daemon runs on this computer.";
    for (const bool schedulerRuns : {true, false}) {
        SCOPED_TRACE(schedulerRuns);
        // An empty text stands for a running scheduler; any other text is the reason the wizard
        // has to show.
        Backend->ProblemText = schedulerRuns ? QString() : problem;
        Prompter->Messages.clear();
        const QString name = schedulerRuns ? "Boot" : "Boot without cron";
        EXPECT_TRUE(Run([&](QDialog &wizard) {
            NameAndKind(wizard, name, 4);
            QStringList texts;
            // Labels hidden inside the page are left out, so the problem text counts only when a
            // user would see it.
            for (const QLabel *label : test::FindChild<QWidget>(wizard, "tsFinished").findChildren<QLabel *>())
                if (label->isVisibleTo(&wizard))
                    texts << label->text();
            const QString page = texts.join('\n');
            for (const char *text : {"You have successfully scheduled the following task:",
                                     "Windows will perform this task:",
                                     "Click Advanced to set up additional properties for this task.",
                                     "Click Finish to add this task to your schedule."})
                EXPECT_TRUE(texts.contains(QString::fromLatin1(text))) << text;
            EXPECT_TRUE(texts.contains(name)) << page.toStdString();
            EXPECT_EQ(texts.contains(problem), !schedulerRuns) << page.toStdString();
            Click(wizard, "btnNext");
        }));
        // Saved, and nothing more is said after Finish.
        EXPECT_EQ(Backend->Calls.last(), "install " + name);
        // The problem appears as a label on the page only; a message box would say it a second
        // time.
        EXPECT_EQ(Prompter->Messages, QStringList());
    }
}
