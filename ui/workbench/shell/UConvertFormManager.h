#pragma once
// The form manager of a program that converts: its child windows, plus the task list and the
// log viewer, each shown modally.
#include "ui/workbench/shell/UMDIFormManager.h"

namespace tolvane {

class TConvertFormManager : public TMDIFormManager
{
public:
    using TMDIFormManager::TMDIFormManager;

    // The scheduled-task list ("Task Scheduler").
    void ShowTaskList();
    // The log viewer with the text of the debug memory log.
    void ShowLog();

protected:
    QWidget *OwnerForm() const;
};

} // namespace tolvane
