/*
 * Builds the shared summary work area inside the dialog's work panel once, at construction, then
 * refills those same controls from the session at each ShowSummary.
 */
#include "ui/workbench/pages/summary/UPreviewSummaryDlg.h"

#include "ui/workbench/pages/summary/USummaryWorkArea.h"

namespace tolvane {

TPreviewSummaryDlg::TPreviewSummaryDlg(QWidget *parent)
    : TSummaryDlg(parent), FUi(std::make_unique<Ui::TSummaryWorkArea>())
{
    SetUpSummaryWorkArea(*FUi, WorkPanel());
}

TPreviewSummaryDlg::~TPreviewSummaryDlg() = default;

void TPreviewSummaryDlg::ShowSummary(TConvertSession &session)
{
    ShowSessionSummary(*FUi, session);
}

} // namespace tolvane
