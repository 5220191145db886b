#pragma once

namespace tolvane {

// Makes every page form, page part, import wizard, table dialog and SQL window known by its
// class name, once, before the main window shows.
void KeepPageClasses();

} // namespace tolvane
