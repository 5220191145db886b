/*
 * Sets up the shared summary work area, takes its preview out, and fills the rest from a session
 * on ShowSummary.
 */
#include "ui/workbench/pages/summary/USimpleSummaryDlg.h"

#include "ui/workbench/pages/summary/USummaryWorkArea.h"

namespace tolvane {

TSimpleSummaryDlg::TSimpleSummaryDlg(QWidget *parent)
    : TSummaryDlg(parent), FUi(std::make_unique<Ui::TSummaryWorkArea>())
{
    SetUpSummaryWorkArea(*FUi, WorkPanel());
    // The same work area without its preview.
    delete FUi->pnlPreview;
    // Deleting the widget does not clear the form's pointers, so they are emptied by hand.
    FUi->pnlPreview = nullptr;
    FUi->Label2 = nullptr;
    FUi->grdPreview = nullptr;
}

TSimpleSummaryDlg::~TSimpleSummaryDlg() = default;

void TSimpleSummaryDlg::ShowSummary(TConvertSession &session)
{
    ShowSessionSummary(*FUi, session);
}

} // namespace tolvane
