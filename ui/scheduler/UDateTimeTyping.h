#pragma once
// Typing into the time and date boxes of the scheduler's windows as into the system's date and
// time picker: a digit typed where the section under the cursor takes no more (the user clicked
// into "07" and types "9") replaces that section instead of being dropped, so that the hour and
// the date can be typed, not only stepped with the arrow keys. A month shown by name takes its
// number in digits ("1", "01", "12") and hands on to the next section.
class QWidget;

namespace tolvane {

// Makes every date, time and date-time box below `form` take typed digits so; the helper lives
// as long as the form.
void TypeOverDateTimeSections(QWidget &form);

} // namespace tolvane
