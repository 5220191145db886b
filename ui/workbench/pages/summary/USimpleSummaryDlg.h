#pragma once
#include "ui/workbench/pages/USummaryDlg.h"

#include <memory>

namespace Ui {
class TSummaryWorkArea;
}

namespace tolvane {

// The summary page of a destination without a preview: the session's description, the rows to
// convert, the errors to allow and the run's log file.
class TSimpleSummaryDlg : public TSummaryDlg
{
    Q_OBJECT

public:
    explicit TSimpleSummaryDlg(QWidget *parent = nullptr);
    ~TSimpleSummaryDlg() override;
    void ShowSummary(TConvertSession &session) override;

private:
    std::unique_ptr<Ui::TSummaryWorkArea> FUi;
};

} // namespace tolvane
