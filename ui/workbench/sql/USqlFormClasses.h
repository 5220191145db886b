#pragma once
// Makes the SQL window and the log viewer known to the main window by their class names, and
// lets the destination page show a table's rows in a modal SQL window.
namespace tolvane {

// Again has no further effect than replacing the same creators.
void KeepSqlFormClasses();

} // namespace tolvane
