#include "ui/workbench/pages/summary/UPreviewSummaryDlg.h"

namespace tolvane {

TPreviewSummaryDlg::TPreviewSummaryDlg(QWidget *parent) : TSummaryDlg(parent)
{
    SetUpSummaryWorkArea(FUi, WorkPanel());
}

void TPreviewSummaryDlg::ShowSummary(TConvertSession &session)
{
    ShowSessionSummary(FUi, session);
}

} // namespace tolvane
