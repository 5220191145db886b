#include "ui/workbench/pages/source/data/UXmlWarmUp.h"

#include "platform/UCancel.h"
#include "platform/UException.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

namespace tolvane {

namespace {

// Work shorter than this shows no prompt.
constexpr int PromptDelayMs = 400;
constexpr int CancelPollMs = 50;

TLoadPromptMaker &LoadPromptMaker()
{
    static TLoadPromptMaker maker;
    return maker;
}

} // namespace

TLoadPromptMaker SetLoadPromptMaker(TLoadPromptMaker maker)
{
    return std::exchange(LoadPromptMaker(), std::move(maker));
}

std::unique_ptr<ICancelPrompt> NewLoadPrompt(const QString &fileName)
{
    return LoadPromptMaker() ? LoadPromptMaker()(fileName) : nullptr;
}

void RunBesideEventLoop(const std::function<void()> &work, ICancelPrompt *prompt,
                        QEventLoop::ProcessEventsFlags flags)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    std::exception_ptr error;
    std::atomic<bool> cancelRequested{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        const TCancelScope scope(cancelRequested);
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QTimer promptDelay;
    promptDelay.setSingleShot(true);
    QObject::connect(&promptDelay, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (prompt)
        promptDelay.start(PromptDelayMs);
    worker->start();
    loop.exec(flags);
    if (!worker->isFinished() && prompt) {
        // The prompt takes the input now; the window behind it waits.
        prompt->Show();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (prompt->Cancelled())
                cancelRequested = true;
        });
        poll.start(CancelPollMs);
        if (!worker->isFinished())
            loop.exec();
        // A Cancel pressed since the last look, as the work ended, counts as well.
        if (prompt->Cancelled())
            cancelRequested = true;
        prompt->Close();
    }
    worker->wait();
    // The user cancelled: what the work did is not wanted, even when it ran to its end (work
    // with no point to stop at, a document already parsed) or failed meanwhile.
    if (cancelRequested)
        throw EAbort();
    if (error)
        std::rethrow_exception(error);
}

} // namespace tolvane
