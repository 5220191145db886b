/*
 * Runs one piece of work at a time on its own thread and returns the outcome as queued calls on
 * FContext. Start takes the state from Idle to Running, Stop to Stopping, and Finish, posted last,
 * joins the thread and restores Idle. Only FWorkEnded is shared with the worker.
 */
#include "ui/workbench/sql/data/USqlRun.h"

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <exception>

namespace tolvane {

namespace {

constexpr int StopInterval = 100;

} // namespace

TSqlRun::TSqlRun()
{
    FStopAgain.setInterval(StopInterval);
    QObject::connect(&FStopAgain, &QTimer::timeout, &FContext, [this] {
        if (OnStop)
            OnStop();
    });
}

TSqlRun::~TSqlRun()
{
    // Joining here does not run done: a Finish still queued is dropped when FContext is destroyed.
    if (FThread.joinable())
        FThread.join();
}

bool TSqlRun::Start(std::function<void()> work, std::function<void(const QString &)> done)
{
    if (Busy())
        return false;
    FState = TState::Running;
    FDone = std::move(done);
    FWorkEnded = false;
    FThread = std::thread([this, work = std::move(work)] {
        QString error;
        try {
            work();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("Unknown error");
        }
        // Set before Finish is posted, so Wait must still join the thread before it delivers the
        // posted calls.
        FWorkEnded = true;
        Post([this, error] { Finish(error); });
    });
    return true;
}

void TSqlRun::Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(&FContext, std::move(call), Qt::QueuedConnection);
}

void TSqlRun::Stop()
{
    if (FState != TState::Running)
        return;
    FState = TState::Stopping;
    if (OnStop)
        OnStop();
    FStopAgain.start();
}

void TSqlRun::Wait()
{
    if (!Busy())
        return;
    auto stopped = std::chrono::steady_clock::now();
    while (!FWorkEnded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto now = std::chrono::steady_clock::now();
        // FStopAgain cannot fire while this loop blocks the event loop, so OnStop is repeated from
        // here.
        if (FState == TState::Stopping && now - stopped >= std::chrono::milliseconds(StopInterval)
            && !FWorkEnded && OnStop) {
            OnStop();
            stopped = now;
        }
    }
    FThread.join();
    // What the work posted, its end the last of it.
    QCoreApplication::sendPostedEvents(&FContext, QEvent::MetaCall);
}

void TSqlRun::Finish(const QString &error)
{
    if (FThread.joinable())
        FThread.join();
    FStopAgain.stop();
    // Idle must come before done, or a Start made inside it would be refused.
    FState = TState::Idle;
    // Done may start the next run.
    const auto done = std::move(FDone);
    FDone = nullptr;
    if (done)
        done(error);
}

} // namespace tolvane
