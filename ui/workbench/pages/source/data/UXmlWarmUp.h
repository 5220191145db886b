#pragma once
#include <QString>

namespace tolvane {

// Parses the XML file and counts its lines on a worker thread while the calling thread serves
// its events (repaints, timers; user input waits), so that opening a large file does not freeze
// the window; the reader then finds the document in the process-wide cache. Errors are left
// for the reader, which reports them with its own messages. Without an event loop (no
// application object) the work runs on the calling thread.
void WarmUpXmlFile(const QString &fileName);

} // namespace tolvane
