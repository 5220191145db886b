// The task list reached from the workbench: the main window's "Scheduled Tasks" and the batch
// file dialog's "Create && Schedule Task", over a task store in a temporary folder.
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "RecordingTaskBackend.h"
#include "core/app/UBatchFileCreator.h"
#include "scheduler/platform/UTaskBackend.h"
#include "scheduler/platform/UTaskService.h"
#include "scheduler/platform/UTaskStore.h"
#include "ui/scheduler/TaskList.h"
#include "ui/scheduler/TaskListClasses.h"
#include "ui/widgets/VxFileDirEdit.h"
#include "ui/workbench/UMainForm.h"
#include "ui/workbench/pages/wizard/UKeepWizardPageClasses.h"
#include "ui/workbench/shell/UDBFacade.h"
#include "ui/workbench/shell/UWorkbenchClasses.h"

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// Stands in for a database session that never comes up: logging on fails, logging off succeeds and
// no connection is ever reported, so the main window can be built without a server.
class TOfflineFacade : public IDBFacade
{
public:
    bool Logon() override { return false; }
    bool Logoff() override { return true; }
    bool IsConnected() const override { return false; }
};

// The program's data folder and the system scheduler stand in a temporary folder and a quiet
// backend while a test runs; the prompter is scripted.
class TaskListWiring : public testing::Test
{
protected:
    // The old value is read in the initializer list because the body overwrites the variable;
    // reading it later would save the temporary folder instead.
    TaskListWiring() : FPreviousData(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", Dir.path().toLocal8Bit());
        SetTaskBackendFactory([] { return std::make_unique<test::TRecordingTaskBackend>(); });
    }
    ~TaskListWiring() override
    {
        // The form registry outlives the fixture, and the second test registers a lambda holding
        // references to its own locals. Without this call a later test could run it after those
        // locals are gone.
        TWorkbenchClasses::Forget(TWorkbenchClasses::TaskListForm);
        SetTaskBackendFactory(nullptr);
        qputenv("XDG_DATA_HOME", FPreviousData);
    }

    QTemporaryDir Dir;
    test::TPrivateStore Settings;
    test::TScriptedPrompterScope Prompter;

private:
    QByteArray FPreviousData;
};

TEST_F(TaskListWiring, ScheduledTasksOfTheMainWindowOpensTheTaskList)
{
    TMainForm form{std::make_unique<TOfflineFacade>()};
    // Registers the task list form through the function passed in, so the action can create it by
    // class. The fixture's destructor removes the registration.
    KeepTaskListClasses(&TWorkbenchClasses::KeepForm);
    form.UpdateActions(false);
    ASSERT_TRUE(form.Action(QStringLiteral("ScheduledTasks1"))->isEnabled());
    QStringList shown;
    // The prompter calls this in place of a modal loop, and the returned value is the dialog's
    // result, so nothing waits for a user.
    Prompter->OnShowModal = [&](QDialog &dialog) {
        shown << dialog.windowTitle() + u'/' + QLatin1String(dialog.metaObject()->className());
        EXPECT_EQ(dialog.parentWidget(), &form);
        return mrCancel;
    };
    form.Action(QStringLiteral("ScheduledTasks1"))->trigger();
    EXPECT_EQ(shown, QStringList{"Task Scheduler/tolvane::TTaskListForm"});
}

TEST_F(TaskListWiring, TheBatchDialogSchedulesTheBatchFileItWrote)
{
    KeepWizardPageClasses();
    QStringList wizard;
    const auto service =
        std::make_shared<ITaskService>(std::make_shared<TTaskStore>(Dir.filePath("tasks")),
                                       std::make_shared<test::TRecordingTaskBackend>());
    // Captures by reference, so the registered function may run only while this test's locals
    // live. The service it hands over keeps its tasks under the temporary folder and works through
    // a recording backend.
    TWorkbenchClasses::KeepForm(TWorkbenchClasses::TaskListForm, [&](QWidget *parent) {
        auto *list = new TTaskListForm(parent, service);
        // Replaces the wizard with a stub that notes the path it was given and returns false, so
        // no further dialog has to be answered.
        list->NewTaskWizard = [&](TTaskScheduler &, const QString &app) {
            wizard << app;
            return false;
        };
        return list;
    });
    const QString batchFile = Dir.filePath("run.bat");
    QStringList shown;
    // Answers both dialogs of the flow. The task list is recognised first and cancelled, since the
    // code below it needs controls of the batch dialog.
    Prompter->OnShowModal = [&](QDialog &dialog) {
        shown << QLatin1String(dialog.metaObject()->className());
        if (auto *list = qobject_cast<TTaskListForm *>(&dialog)) {
            // Unowned, and the wizard ran before the list showed.
            EXPECT_EQ(list->parentWidget(), nullptr);
            EXPECT_EQ(wizard, QStringList{batchFile});
            return mrCancel;
        }
        dialog.show();
        dialog.findChild<TVxFilenameEdit *>("edtBatchFile")->SetFileName(batchFile);
        dialog.findChild<QPushButton *>("btnScheduleTask")->click();
        return dialog.result();
    };
    TLogonBatchFileCreator creator(nullptr, nullptr);
    creator.ExecuteForSession(Dir.filePath("a.xif"));
    EXPECT_EQ(shown, (QStringList{"tolvane::TLogonBatchFileCreateDlg", "tolvane::TTaskListForm"}));
    EXPECT_EQ(wizard, QStringList{batchFile});
    // Checked on disk because the stub would record the path even if no file had been written.
    EXPECT_TRUE(QFileInfo::exists(batchFile));
}

} // namespace
} // namespace tolvane
