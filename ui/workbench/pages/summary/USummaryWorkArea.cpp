/*
 * Prepares the generated controls of a summary page for a new session, and later writes the
 * session's description into the memo.
 */
#include "ui/workbench/pages/summary/USummaryWorkArea.h"

#include "core/model/UConvertSession.h"

#include <algorithm>

namespace tolvane {

namespace {
constexpr int PreviewCellSize = 16;
}

void SetUpSummaryWorkArea(Ui::TSummaryWorkArea &ui, QWidget *workPanel)
{
    // Creates the widgets that the ui pointers name, so it must come before the lines below that
    // use them.
    ui.setupUi(workPanel);
    for (TVxSpinEdit *edit : {ui.edtConvertRows, ui.edtSkipRows, ui.edtErrorsToAllow}) {
        edit->SetCheckMinValue(true);
        edit->SetMinValue(0);
        edit->SetValue(0);
    }
    ui.edtConvertRows->hide();
    ui.edtSkipRows->hide();
    ui.lblSkipRows->hide();
    ui.grdPreview->SetDefaultColWidth(PreviewCellSize);
    // Leaves room for the font: a font 20 high gives rows of 22, while one 12 high needs 14 and
    // stays at 16.
    ui.grdPreview->SetDefaultRowHeight(
        std::max(PreviewCellSize, ui.grdPreview->fontMetrics().height() + 2));
}

void ShowSessionSummary(Ui::TSummaryWorkArea &ui, const TConvertSession &session)
{
    ui.memSummary->setPlainText(session.GetDescription());
}

} // namespace tolvane
