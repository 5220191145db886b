#pragma once

namespace tolvane {

// Makes the two import wizards (one file, or the files of a folder, into one table) and the
// batch-file dialog known to the main window, which enables their commands.
void KeepConvertWizards();

} // namespace tolvane
