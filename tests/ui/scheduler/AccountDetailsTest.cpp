/*
 * Checks how a task's account and password are edited and what the task properties dialog demands
 * of its input. The account tests go from the rule TaskAccountIsSystem through TfrmTaskAccount,
 * filled by Setup and read by Result, to EditTaskAccount, which runs the window modally and writes
 * back on OK. The TTaskPropertiesDialog tests cover the conditions of Execute, the link to a
 * scheduler that either side may outlive, and the set of pages.
 */
#include "ui/scheduler/AccountDetails.h"

#include "RecordingTaskBackend.h"
#include "scheduler/platform/UTaskBackend.h"
#include "scheduler/platform/UTaskService.h"
#include "scheduler/platform/UTaskStore.h"
#include "scheduler/saTask.h"
#include "ui/scheduler/data/UTaskAccountRules.h"
#include "ui/scheduler/saDialogs.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

} // namespace

// The name is compared as a whole and without regard to case, whatever the password, so "systemd"
// is an ordinary account. An empty name counts only together with an empty password: with "secret"
// it is not the system account.
TEST(TaskAccountRules, TheSystemAccountIsEmptyOrNamedSystem)
{
    const struct
    {
        const char *Account, *Password;
        bool System;
    } cases[] = {{"", "", true},          {"System", "secret", true}, {"SYSTEM", "", true},
                 {"system", "x", true},   {"", "secret", false},      {"anna", "", false},
                 {"systemd", "", false}};
    for (const auto &c : cases)
        EXPECT_EQ(TaskAccountIsSystem(c.Account, c.Password), c.System) << c.Account;
}

TEST(TaskAccountWindow, TheSystemBoxDisablesTheAccountAndEmptiesTheAnswer)
{
    TfrmTaskAccount form;
    form.Setup("System", "pw", true);
    auto &useSystem = test::FindChild<QCheckBox>(form, "ckbUseSystem");
    EXPECT_TRUE(useSystem.isChecked());
    for (const char *name : {"labUserName", "edUserName", "labPassword", "edPassword", "ckbShowPassword"})
        EXPECT_FALSE(test::FindChild<QWidget>(form, name).isEnabled()) << name;
    // Filled beforehand, so that the empty texts must come from Result.
    QString account = "x", password = "y";
    form.Result(account, password);
    EXPECT_TRUE(account.isEmpty() && password.isEmpty());

    useSystem.click();
    for (const char *name : {"labUserName", "edUserName", "labPassword", "edPassword", "ckbShowPassword"})
        EXPECT_TRUE(test::FindChild<QWidget>(form, name).isEnabled()) << name;
    // The box does not wipe the fields: once it is unchecked, what Setup put in comes back, even
    // the name "System".
    form.Result(account, password);
    EXPECT_EQ(account, "System");
    EXPECT_EQ(password, "pw");
}

TEST(TaskAccountWindow, ForAUserWhoIsNotAdministratorTheSystemBoxIsDisabled)
{
    TfrmTaskAccount form;
    // The third argument tells whether the user is an administrator. Without that right the box
    // cannot be switched on, while the account itself stays editable.
    form.Setup("anna", "pw", false);
    EXPECT_FALSE(test::FindChild<QCheckBox>(form, "ckbUseSystem").isEnabled());
    EXPECT_FALSE(test::FindChild<QCheckBox>(form, "ckbUseSystem").isChecked());
    EXPECT_TRUE(test::FindChild<QLineEdit>(form, "edUserName").isEnabled());
}

TEST(TaskAccountWindow, ShowPasswordShowsItInClear)
{
    TfrmTaskAccount form;
    form.Setup("anna", "pw", true);
    auto &edit = test::FindChild<QLineEdit>(form, "edPassword");
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    test::FindChild<QCheckBox>(form, "ckbShowPassword").click();
    EXPECT_EQ(edit.echoMode(), QLineEdit::Normal);
    test::FindChild<QCheckBox>(form, "ckbShowPassword").click();
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
}

TEST(TaskAccountWindow, EditTaskAccountAnswersOnOkOnly)
{
    test::TScriptedPrompterScope prompter;
    QString account = "anna", password = "old";
    // The callback runs in place of the modal loop, and its return value is the dialog's result.
    // It changes the password before cancelling, to show that the change is dropped.
    prompter->OnShowModal = [](QDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Task Account Details");
        test::FindChild<QLineEdit>(dialog, "edPassword").setText("new");
        return mrCancel;
    };
    EXPECT_FALSE(EditTaskAccount(account, password));
    EXPECT_EQ(password, "old");
    prompter->OnShowModal = [](QDialog &dialog) {
        test::FindChild<QLineEdit>(dialog, "edPassword").setText("new");
        return mrOk;
    };
    EXPECT_TRUE(EditTaskAccount(account, password));
    EXPECT_EQ(account, "anna");
    EXPECT_EQ(password, "new");
    // An empty account starts on the system account: OK answers two empty texts.
    account.clear();
    password.clear();
    prompter->OnShowModal = [](QDialog &) { return mrOk; };
    EXPECT_TRUE(EditTaskAccount(account, password));
    EXPECT_TRUE(account.isEmpty() && password.isEmpty());
}

TEST(TaskAccountWindow, SmokeAtTheScaleOfTheRun)
{
    TfrmTaskAccount form;
    form.Setup("anna", "secret", true);
    form.show();
    // The layout is settled once the window is shown; the widths compared below mean little before
    // that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (const char *name : {"ckbUseSystem", "ckbShowPassword", "btOK", "btCancel"}) {
        auto &button = test::FindChild<QAbstractButton>(form, name);
        EXPECT_GE(button.width(), button.sizeHint().width()) << name;
    }
    EXPECT_EQ(test::FindChild<QLabel>(form, "labUserName").buddy(), &test::FindChild<QLineEdit>(form, "edUserName"));
    EXPECT_FALSE(test::FindChild<QLineEdit>(form, "edPassword").accessibleName().isEmpty());
    // The tab order: the next widget taking Tab after each one.
    QStringList order;
    QWidget *w = &test::FindChild<QLineEdit>(form, "edUserName");
    for (int i = 0; i < 6; ++i) {
        order << w->objectName();
        // The focus chain is a ring that also holds widgets Tab passes over, such as labels, so
        // these are skipped. The search ends at the latest back at edUserName, which takes Tab
        // itself.
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
    }
    EXPECT_EQ(order, (QStringList{"edUserName", "edPassword", "ckbShowPassword", "ckbUseSystem",
                                  "btOK", "btCancel"}));
    // The scale is part of the name, so runs at different scales keep separate pictures; without
    // the variable it is "TaskAccount-scale1".
    test::SaveArtifact(form, QStringLiteral("TaskAccount-scale%1")
                                 .arg(qEnvironmentVariable("QT_SCALE_FACTOR", "1")));
}

TEST(TaskPropertiesDialog, ExecuteChecksSchedulerAndTaskAndShowsNothing)
{
    // Declared first and so destroyed last, after the scheduler and the store that uses its path.
    QTemporaryDir dir;
    auto store = std::make_shared<TTaskStore>(dir.path());
    TTaskScheduler scheduler(std::make_shared<ITaskService>(store, std::make_shared<test::TRecordingTaskBackend>()));
    scheduler.SetActive(true);
    TTaskItem *task = scheduler.CreateNewItem("Nightly");
    task->SetApplicationName("/bin/true");
    task->Deactivate(true);

    TTaskPropertiesDialog dialog;
    dialog.SetTaskName("Nightly");
    // The task name is already set, so the message shows that the scheduler is checked first.
    // ADD_FAILURE is reached only if Execute does not throw.
    try {
        dialog.Execute();
        ADD_FAILURE();
    } catch (const ETaskDialogError &e) {
        EXPECT_EQ(e.Message(), "Task Scheduler not found.");
    }
    dialog.SetTaskScheduler(&scheduler);
    // Scheduler and task are both found here, so Execute returns false instead of throwing.
    EXPECT_FALSE(dialog.Execute());
    dialog.SetTaskName("Missing");
    try {
        dialog.Execute();
        ADD_FAILURE();
    } catch (const ETaskDialogError &e) {
        EXPECT_EQ(e.Message(), "Could not activate the task \"Missing\".");
    }
}

// A dialog outliving its scheduler has none: it says so instead of using the destroyed one.
TEST(TaskPropertiesDialog, ForgetsItsSchedulerWhenTheSchedulerGoes)
{
    QTemporaryDir dir;
    auto store = std::make_shared<TTaskStore>(dir.path());
    TTaskPropertiesDialog dialog;
    {
        // The block ends the scheduler's life while the dialog lives on. The store is shared and
        // serves the second scheduler below.
        TTaskScheduler scheduler(std::make_shared<ITaskService>(store, std::make_shared<test::TRecordingTaskBackend>()));
        dialog.SetTaskScheduler(&scheduler);
        EXPECT_EQ(dialog.TaskScheduler(), &scheduler);
    }
    EXPECT_EQ(dialog.TaskScheduler(), nullptr);
    dialog.SetTaskName("Nightly");
    try {
        dialog.Execute();
        ADD_FAILURE();
    } catch (const ETaskDialogError &e) {
        EXPECT_EQ(e.Message(), "Task Scheduler not found.");
    }
    // A dialog that goes first leaves the scheduler nothing to call.
    TTaskScheduler scheduler(std::make_shared<ITaskService>(store, std::make_shared<test::TRecordingTaskBackend>()));
    {
        // No expectation follows: the check is that the scheduler, destroyed at the end of the
        // test, does not reach for this dialog, which is gone by then.
        TTaskPropertiesDialog other;
        other.SetTaskScheduler(&scheduler);
    }
}

TEST(TaskPropertiesDialog, PagesRefuseTheEmptySetAndKeepTheirs)
{
    TTaskPropertiesDialog dialog;
    EXPECT_EQ(dialog.Pages(), (TPageTypes{ptSchedule, ptSettings}));
    // Differs from the default set, so a fall back to the default after the refusal would show.
    dialog.SetPages({ptTask});
    try {
        dialog.SetPages({});
        ADD_FAILURE();
    } catch (const ETaskDialogError &e) {
        EXPECT_EQ(e.Message(), "At least one page must be specified.");
    }
    EXPECT_EQ(dialog.Pages(), TPageTypes{ptTask});
}
