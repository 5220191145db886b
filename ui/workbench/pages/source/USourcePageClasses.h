#pragma once

namespace tolvane {

// Makes the source pages, their parts and the set controllers known by their qualified class
// names, for the session object factory.
void KeepSourcePageClasses();

} // namespace tolvane
