#pragma once
// The new-task wizard: what to run, the task's name and kind of schedule, the schedule's
// details, the account and a summary; Finish registers the task with the scheduler.
#include "scheduler/saTaskTypes.h"
#include "ui/scheduler/data/TaskWizardRules.h"

#include <QDialog>
#include <QWidget>

#include <memory>

namespace Ui {
class TNewTaskWizard;
}

namespace tolvane {

class TTaskScheduler;
class TTaskItem;
class TTrigger;

// The picture on the left of every page: our own, painted at the screen's pixel ratio.
class TWizardPicture : public QWidget
{
    Q_OBJECT
public:
    explicit TWizardPicture(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TNewTaskWizard : public QDialog
{
    Q_OBJECT
public:
    explicit TNewTaskWizard(QWidget *parent = nullptr);
    ~TNewTaskWizard() override;

    void SetScheduler(TTaskScheduler *scheduler) { FScheduler = scheduler; }
    void SetApplication(const QString &application);
    TTaskItem *Task() const { return FTask; }
    // Drops the task being built when it was never saved (the scheduler's list is re-read).
    void DropTask();
    TTriggerType SelectedTriggerType() const;
    // Enables Next for the page's inputs.
    void UpdateActions();
    void UpdateButtons();

private:
    void FormCreate();
    void ShowPage(TWizardPage page);
    TWizardPage CurrentPage() const;
    void NextClick();
    void BackClick();
    void Finish();
    // False when the user declined to replace a task of the same name.
    bool BuildTask();
    void NextFromTaskName();
    void NextFromTriggerDetails();
    // An event kind's trigger: starts now, for the user and the connection chosen on the Task
    // Name page.
    void SetEventTrigger(TTrigger &trigger) const;
    // Refuses a "Specific User" for a logon trigger that the task could never start for.
    void CheckLogonUser() const;
    // The one-time start the pickers hold.
    TDateTime OneTimeStart() const;
    // Moves the one-time pickers to the first start that is accepted when theirs has passed.
    void OpenOneTimeStart();
    // Raises ETaskError when the one-time start the pickers hold has passed.
    void CheckOneTimeStart() const;
    void NextFromAccountInfo();
    void UpdateFinishTexts();
    void KindClick();
    void UpdateChoiceEnabling();
    void BrowseClick();
    TWizardSchedule Schedule() const;
    uint16_t CheckedTags(const QWidget &boxes) const;

    std::unique_ptr<Ui::TNewTaskWizard> FUi;
    TTaskScheduler *FScheduler = nullptr;
    TTaskItem *FTask = nullptr;
    TTriggerType FTriggerType = ttOnce;
    int FCommentsDesignHeight = 34;
};

// Shows the wizard for the scheduler, the application preset when `application` is not empty;
// true when a task was saved, which `task` then points to (nullptr otherwise).
bool RunNewTaskWizard(TTaskScheduler &scheduler, TTaskItem *&task, const QString &application);

} // namespace tolvane
