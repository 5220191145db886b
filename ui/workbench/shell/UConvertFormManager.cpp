/*
 * Shows the task list and the log viewer as modal dialogs, each created by its class name, held
 * for the call and destroyed at its end. Their parent is the top-level window around the pager's
 * owner.
 */
#include "ui/workbench/shell/UConvertFormManager.h"

#include "core/base/ULog.h"
#include "core/base/URttiUtil.h"
#include "ui/base/UPrompter.h"
#include "ui/workbench/shell/UWorkbenchClasses.h"

#include <QDialog>
#include <QMdiArea>

namespace tolvane {

namespace {

// A dialog of the class, shown modally and freed; prepare sets it up before.
template <class T>
void ShowDialog(const QString &name, QWidget *parent, const std::function<void(T &)> &prepare)
{
    const std::unique_ptr<QWidget> form(TWorkbenchClasses::CreateForm(name, parent));
    auto *dialog = TRttiUtil::CastTo<QDialog>(form.get());
    // Runs before the dialog is shown, so the log text is already in place. The created form has
    // to be both a QDialog and the type asked for.
    if (prepare)
        prepare(*TRttiUtil::CastTo<T>(form.get()));
    Prompter().ShowModal(*dialog);
}

} // namespace

QWidget *TConvertFormManager::OwnerForm() const
{
    return Pager().Owner().window();
}

void TConvertFormManager::ShowTaskList()
{
    ShowDialog<QDialog>(TWorkbenchClasses::TaskListForm, OwnerForm(), {});
}

void TConvertFormManager::ShowLog()
{
    ShowDialog<ILogViewer>(TWorkbenchClasses::LogViewerForm, OwnerForm(),
                           [](ILogViewer &viewer) {
                               viewer.SetLogText(TDebugHelper::GetLogText());
                           });
}

} // namespace tolvane
