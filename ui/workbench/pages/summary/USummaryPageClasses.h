#pragma once

namespace tolvane {

// Makes the summary pages and their parts, and the parts of the page kinds this program's
// sessions do not open (file and folder destinations, item maps), known for creation by name.
void KeepSummaryPageClasses();

} // namespace tolvane
