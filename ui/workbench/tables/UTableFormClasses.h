#pragma once

namespace tolvane {

// Makes the create-table dialog known by its class name, once, before the window shows.
void KeepTableFormClasses();

} // namespace tolvane
