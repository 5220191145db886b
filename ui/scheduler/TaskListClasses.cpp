/*
 * Registers, under the task list window's class name, a function that makes the window for a given
 * parent.
 */
#include "ui/scheduler/TaskListClasses.h"

#include "ui/scheduler/TaskList.h"

namespace tolvane {

void KeepTaskListClasses(const TKeepFormClass &keep)
{
    keep(QStringLiteral("TaskList.TTaskListForm"),
         [](QWidget *parent) -> QWidget * { return new TTaskListForm(parent); });
}

} // namespace tolvane
