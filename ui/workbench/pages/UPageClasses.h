#pragma once

namespace tolvane {

// Makes every page form, page part, import wizard and table dialog known by its class name,
// once, before the main window shows.
void KeepPageClasses();

} // namespace tolvane
