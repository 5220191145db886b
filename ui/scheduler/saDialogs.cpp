/*
 * Keeps a dialog's link to its scheduler and checks that a named task can be activated. The link
 * is cleared when the scheduler is destroyed first, and the dialog withdraws its notification when
 * it goes first.
 */
#include "ui/scheduler/saDialogs.h"

#include "scheduler/saTask.h"

namespace tolvane {

void TTaskPropertiesDialog::SetPages(TPageTypes value)
{
    if (value.Empty())
        throw ETaskDialogError(QStringLiteral("At least one page must be specified."));
    FPages = value;
}

TTaskCommonDialog::~TTaskCommonDialog()
{
    SetTaskScheduler(nullptr);
}

void TTaskCommonDialog::SetTaskScheduler(TTaskScheduler *value)
{
    // The old scheduler's notification must go before the pointer changes, or its end would clear
    // the link to the new one.
    if (FTaskScheduler)
        FTaskScheduler->RemoveFreeNotification(this);
    FTaskScheduler = value;
    if (FTaskScheduler)
        FTaskScheduler->FreeNotification(this, [this] { FTaskScheduler = nullptr; });
}

bool TTaskPropertiesDialog::Execute()
{
    if (!FTaskScheduler)
        throw ETaskDialogError(QStringLiteral("Task Scheduler not found."));
    FTask = FTaskScheduler->ActivateTask(FTaskName);
    if (!FTask)
        throw ETaskDialogError(QStringLiteral("Could not activate the task \"%1\".").arg(FTaskName));
    // The newer generation has no property pages to show.
    return false;
}

} // namespace tolvane
