#pragma once
#include <QEventLoop>
#include <QString>

#include <functional>
#include <memory>

namespace tolvane {

// How the user cancels work that runs beside the event loop: shown once the work lasts, then
// asked whether the user cancelled, and closed when the work ends.
class ICancelPrompt
{
public:
    virtual ~ICancelPrompt() = default;
    // Shown over the window and holding off input to it (but for the prompt's own Cancel).
    virtual void Show() = 0;
    virtual bool Cancelled() const = 0;
    virtual void Close() = 0;
};

// Makes the prompt for the load of a file, shown over the window that is active. The window
// installs it (answered: the one installed before); without one a load cannot be cancelled.
using TLoadPromptMaker = std::function<std::unique_ptr<ICancelPrompt>(const QString &fileName)>;
TLoadPromptMaker SetLoadPromptMaker(TLoadPromptMaker maker);
std::unique_ptr<ICancelPrompt> NewLoadPrompt(const QString &fileName);

// Runs the work on a worker thread while the calling thread serves its events (repaints,
// timers; user input waits unless the flags let it in, as for a Cancel button of the caller's
// own), so that long reading does not freeze the window; what the work raises is raised again on
// the calling thread. The work must touch no widget. Without an event loop (no application
// object) it runs on the calling thread. With a prompt, work that lasts shows it; a cancel
// requests the work to stop (TCancelScope), and EAbort is raised here once the work ended,
// whether it stopped, failed or ran to its end.
void RunBesideEventLoop(const std::function<void()> &work, ICancelPrompt *prompt = nullptr,
                        QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents);

} // namespace tolvane
