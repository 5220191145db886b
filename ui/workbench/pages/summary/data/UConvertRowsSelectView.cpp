/*
 * Wires the three input controls to the view and keeps the part controls in step with the combo. A
 * change of the combo first adjusts what is visible and then goes on to DoChange, while the two
 * edits go there directly.
 */
#include "ui/workbench/pages/summary/data/UConvertRowsSelectView.h"

namespace tolvane {

namespace {
const QString OnChangeEvent = QStringLiteral("OnChange");
}

// Only attaches handlers. Reset calls pure virtual setters that the derived class supplies, so it
// must wait until the whole view is built; the rows controller calls it after NewView.
TConvertRowsSelectView::TConvertRowsSelectView(QObject *convertRowsCombo, QObject *rowsEdit,
                                               QObject *skipRowsEdit, QObject *skipRowsLabel)
    : FConvertRowsCombo(convertRowsCombo), FRowsEdit(rowsEdit), FSkipRowsEdit(skipRowsEdit),
      FSkipRowsLabel(skipRowsLabel)
{
    SetEvent(FConvertRowsCombo, OnChangeEvent,
             [this](QObject *sender) { ConvertRowsChanged(sender); });
    const TNotifyEvent change = [this](QObject *sender) { DoChange(sender); };
    SetEvent(FRowsEdit, OnChangeEvent, change);
    SetEvent(FSkipRowsEdit, OnChangeEvent, change);
    RegisterEvent(FConvertRowsCombo, OnChangeEvent);
    RegisterEvent(FRowsEdit, OnChangeEvent);
}

void TConvertRowsSelectView::Reset()
{
    DisableEvents();
    SetConvertRowsIndex(0);
    // Hidden directly, because the combo's handler is silenced here and would not do it.
    SetPartControlsVisible(false);
    EnableEvents();
}

void TConvertRowsSelectView::ConvertRowsChanged(QObject *sender)
{
    // Index 0 is "All" and hides the part controls; index 1, "Part", shows them.
    SetPartControlsVisible(ConvertRowsIndex() != 0);
    DoChange(sender);
}

} // namespace tolvane
