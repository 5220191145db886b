#pragma once
#include "ui/workbench/pages/UWizardDlg.h"

namespace tolvane {

class TConvertSession;

// A summary page: shows what the session will do.
class TSummaryDlg : public TWizardDlg
{
    Q_OBJECT
public:
    using TWizardDlg::TWizardDlg;
    virtual void ShowSummary(TConvertSession &session) = 0;
};

} // namespace tolvane
