#pragma once
#include <QEventLoop>
#include <QString>

#include <functional>

namespace tolvane {

// Runs the work on a worker thread while the calling thread serves its events (repaints,
// timers; user input waits unless the flags let it in, as for a Cancel button), so that long
// reading does not freeze the window; what the work raises is raised again on the calling
// thread. The work must touch no widget. Without an event loop (no application object) it runs
// on the calling thread.
void RunBesideEventLoop(const std::function<void()> &work,
                        QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents);

// Parses the XML file and counts its lines beside the event loop, so that opening a large file
// does not freeze the window; the reader then finds the document in the process-wide cache.
// Errors are left for the reader, which reports them with its own messages.
void WarmUpXmlFile(const QString &fileName);

} // namespace tolvane
