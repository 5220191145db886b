#pragma once
// The highlighters of this library, registered with HighlighterList. Called at start-up by the
// program and by tests; a static library would drop registrations made by unreferenced units.
namespace tolvane {

// Registers the SQL, XML, INI-file, batch-file and JavaScript highlighters; registering again
// changes nothing.
void RegisterStandardHighlighters();

} // namespace tolvane
