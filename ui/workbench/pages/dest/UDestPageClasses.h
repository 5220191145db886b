#pragma once

namespace tolvane {

// Makes the destination page, its packages and controllers known by the names the session object factory
// creates them under.
void KeepDestPageClasses();

} // namespace tolvane
