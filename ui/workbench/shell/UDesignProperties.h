#pragma once
// The designer files keep the texts of our own controls, which have no Qt properties, as
// dynamic properties: "Caption" of the smoothed labels, arrow buttons and radio groups, and
// "Items", "Columns" and "ItemIndex" of the radio groups. This hands them to the controls.
class QWidget;

namespace tolvane {

void ApplyDesignProperties(QWidget &form);

} // namespace tolvane
