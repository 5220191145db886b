#pragma once

namespace tolvane {

// Makes the session dialogs of the wizards known by their qualified class names: the "Save
// Session" dialog the session saver creates and the "Create Batch File" dialog of the
// batch-file creator.
void KeepWizardPageClasses();

} // namespace tolvane
