#pragma once
// Makes the task list window known to a program that opens windows by class name. The
// program hands in how it keeps a class; the window's class name is "TaskList.TTaskListForm".
#include <QString>

#include <functional>

class QWidget;

namespace tolvane {

using TKeepFormClass = std::function<void(const QString &name,
                                          std::function<QWidget *(QWidget *parent)> creator)>;

void KeepTaskListClasses(const TKeepFormClass &keep);

} // namespace tolvane
