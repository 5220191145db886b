#pragma once
#include "ui/workbench/pages/UWizardDlg.h"
#include "ui/workbench/pages/summary/USummaryWorkArea.h"

namespace tolvane {

// The summary page of a destination without a preview: the session's description, the rows to
// convert, the errors to allow and the run's log file.
class TSimpleSummaryDlg : public TSummaryDlg
{
    Q_OBJECT

public:
    explicit TSimpleSummaryDlg(QWidget *parent = nullptr);
    void ShowSummary(TConvertSession &session) override;

private:
    Ui::TSummaryWorkArea FUi;
};

} // namespace tolvane
