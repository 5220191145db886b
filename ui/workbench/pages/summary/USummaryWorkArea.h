#pragma once
#include "ui_USummaryWorkArea.h"

namespace tolvane {

class TConvertSession;

// The controls both summary pages share, set up in a page's work panel: spin edits that keep
// to 0 or more, the preview grid's cell size, the part controls hidden until "Part".
void SetUpSummaryWorkArea(Ui::TSummaryWorkArea &ui, QWidget *workPanel);
// The session's description in the summary memo.
void ShowSessionSummary(Ui::TSummaryWorkArea &ui, const TConvertSession &session);

} // namespace tolvane
