#pragma once
// The task scheduler's window: the scheduled tasks with their schedule, next and last run,
// status and creator; new tasks through the new-task wizard, a task's properties, running and
// deleting tasks.
#include "scheduler/saTask.h"
#include "ui/scheduler/data/UTaskListController.h"

#include <QDialog>

#include <functional>
#include <memory>

class QMenu;
class QStandardItemModel;
class QTimer;
class QTreeWidgetItem;

namespace Ui {
class TTaskListForm;
}

namespace tolvane {

class ITaskService;

class TTaskListForm : public QDialog
{
    Q_OBJECT

public:
    // Opens the scheduler over the service (the system's when null); when the scheduler cannot
    // be opened the window is not made and the error propagates with its message.
    explicit TTaskListForm(QWidget *parent = nullptr,
                           std::shared_ptr<ITaskService> service = nullptr);
    ~TTaskListForm() override;

    // Runs the new-task wizard with the application preset; refreshes the list when a task
    // was saved.
    void NewTaskForApplication(const QString &AppName);
    void TaskSchedulerRefresh();
    // Enables the commands for the selection.
    void UpdateActions();
    // A folder path from a tree node (see the controller's GetCurPath); the top-level node, which
    // has no parent, stands for the root.
    static QString GetCurPath(const QTreeWidgetItem *node, const QString &text);

    // The new-task wizard (answers whether a task was saved; an empty application name starts
    // with the program itself) and the properties window (answers whether the task was
    // saved). Tests put their own in.
    std::function<bool(TTaskScheduler &scheduler, const QString &appName)> NewTaskWizard;
    std::function<bool(TTaskItem &task)> TaskProperties;
    // Starts a task at once (TTaskListController::RunTask); tests put their own in.
    std::function<void(TTaskItem &task)> RunTask;
    // How often the rows of tasks the window started are read again, and how many reads
    // without a change end the following.
    int FollowMsecs = 1000;
    int FollowMaxTicks = 30;
    // How long the list lets the task folder settle after a change before it reads it again (a
    // runner writes several files).
    int StoreSettleMsecs = 200;

    TTaskScheduler Scheduler;

protected:
    bool event(QEvent *event) override;

private:
    void FormCreate();
    void CreateMenus();
    void ShowTaskDetails(int row, TTaskItem &task);
    void SetRowTexts(int row, const TTaskRow &texts);
    // The selected rows, ascending.
    std::vector<int> SelectedRows() const;
    // The task the row shows, nullptr when the scheduler no longer has it.
    TTaskItem *RowTask(int row);
    void acNewExecute();
    void acRunExecute();
    void acDeleteExecute();
    void acPropertiesExecute();
    void ListViewContextMenu(const QPoint &pos);
    int RowOfTask(const QString &name) const;
    void SelectTasks(const QStringList &names, const QString &current);
    // Reads the rows of the tasks being followed again; stops following those that are done.
    void FollowRuns();
    // The task folder changed (a run the system scheduler started, a task saved elsewhere):
    // the list is read again once the folder has settled, and when a command of the window is
    // under way (its dialogs hold the scheduler's items) only after it has ended.
    void StoreChanged();
    void RefreshForStore();
    class TCommandScope;

    // A task whose run the window started and follows until it has ended.
    struct TFollowedRun
    {
        QString Name;
        QString LastRunBefore;
        int Ticks = 0;
    };

    std::unique_ptr<Ui::TTaskListForm> FUi;
    TTaskListController FController;
    QStandardItemModel *FModel;
    QMenu *popSelected = nullptr;
    QMenu *popView = nullptr;
    QTimer *FFollowTimer = nullptr;
    std::vector<TFollowedRun> FFollowed;
    QTimer *FStoreTimer = nullptr;
    bool FStoreChanged = false;
    int FCommands = 0; // commands under way
};

} // namespace tolvane
