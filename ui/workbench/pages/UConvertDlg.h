#pragma once
#include "ui/workbench/pages/UWizardDlg.h"

#include <functional>

namespace tolvane {

// A run page: its buttons follow the run, and it tells the wizard of Stop, Save Session, View
// and whether it may close.
class TConvertDlg : public TWizardDlg
{
    Q_OBJECT
public:
    using TWizardDlg::TWizardDlg;
    virtual void SetRunningState() = 0;
    virtual void SetFinishedState() = 0;

    TNotifyEvent OnStop;
    TNotifyEvent OnSaveSession;
    std::function<void(QObject *sender, bool &canClose)> OnCloseQuery;
    TNotifyEvent OnView;
};

} // namespace tolvane
