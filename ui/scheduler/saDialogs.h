#pragma once
// The property-pages dialog of a named task. The pages belong to the older scheduler
// generation, which this system does not have: Execute checks the scheduler and the task and
// answers false without showing anything.
#include "platform/UObject.h"
#include "scheduler/saTaskTypes.h"

#include <QString>

namespace tolvane {

class TTaskScheduler;

class TTaskCommonDialog : public TObject
{
public:
    TTaskCommonDialog() = default;
    TTaskCommonDialog(const TTaskCommonDialog &) = delete;
    TTaskCommonDialog &operator=(const TTaskCommonDialog &) = delete;
    ~TTaskCommonDialog() override;

    TTaskScheduler *TaskScheduler() const { return FTaskScheduler; }
    // The dialog forgets the scheduler when the scheduler is destroyed.
    void SetTaskScheduler(TTaskScheduler *value);

protected:
    TTaskScheduler *FTaskScheduler = nullptr;
};

class TTaskPropertiesDialog : public TTaskCommonDialog
{
public:
    QString Caption;
    TTaskPropDlgOptions Options;
    TTaskApplyEvent OnApply;

    TPageTypes Pages() const { return FPages; }
    // An empty set raises ETaskDialogError and keeps the pages.
    void SetPages(TPageTypes value);
    const QString &TaskName() const { return FTaskName; }
    void SetTaskName(const QString &value) { FTaskName = value; }

    // Raises ETaskDialogError without a scheduler or when the task cannot be activated;
    // answers whether the user saved the pages (never here).
    bool Execute();

private:
    TTaskItem *FTask = nullptr;
    TPageTypes FPages{ptSchedule, ptSettings};
    QString FTaskName;
};

} // namespace tolvane
