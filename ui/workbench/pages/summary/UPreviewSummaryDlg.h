#pragma once
#include "ui/workbench/pages/USummaryDlg.h"

#include <memory>

namespace Ui {
class TSummaryWorkArea;
}

namespace tolvane {

// The summary page of a table destination: the session's description, a preview of the first
// source rows under the destination's field names, the rows to convert, the errors to allow and
// the run's log file.
class TPreviewSummaryDlg : public TSummaryDlg
{
    Q_OBJECT

public:
    explicit TPreviewSummaryDlg(QWidget *parent = nullptr);
    ~TPreviewSummaryDlg() override;
    void ShowSummary(TConvertSession &session) override;

private:
    std::unique_ptr<Ui::TSummaryWorkArea> FUi;
};

} // namespace tolvane
