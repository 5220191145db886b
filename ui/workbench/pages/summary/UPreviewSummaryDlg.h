#pragma once
#include "ui/workbench/pages/UWizardDlg.h"
#include "ui/workbench/pages/summary/USummaryWorkArea.h"

namespace tolvane {

// The summary page of a table destination: the session's description, a preview of the first source
// rows under the destination's field names, the rows to convert, the errors to allow and the
// run's log file.
class TPreviewSummaryDlg : public TSummaryDlg
{
    Q_OBJECT

public:
    explicit TPreviewSummaryDlg(QWidget *parent = nullptr);
    void ShowSummary(TConvertSession &session) override;

private:
    Ui::TSummaryWorkArea FUi;
};

} // namespace tolvane
