#include "ui/workbench/pages/summary/USimpleSummaryDlg.h"

namespace tolvane {

TSimpleSummaryDlg::TSimpleSummaryDlg(QWidget *parent) : TSummaryDlg(parent)
{
    SetUpSummaryWorkArea(FUi, WorkPanel());
    // The same work area without its preview.
    delete FUi.pnlPreview;
    FUi.pnlPreview = nullptr;
    FUi.Label2 = nullptr;
    FUi.grdPreview = nullptr;
}

void TSimpleSummaryDlg::ShowSummary(TConvertSession &session)
{
    ShowSessionSummary(FUi, session);
}

} // namespace tolvane
