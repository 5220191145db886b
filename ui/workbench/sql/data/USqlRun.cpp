#include "ui/workbench/sql/data/USqlRun.h"

#include <QCoreApplication>
#include <QEvent>

#include <exception>

namespace tolvane {

TSqlRun::TSqlRun() = default;

TSqlRun::~TSqlRun()
{
    if (FThread.joinable())
        FThread.join();
}

bool TSqlRun::Start(std::function<void()> work, std::function<void(const QString &)> done)
{
    if (Busy())
        return false;
    FState = TState::Running;
    FDone = std::move(done);
    FThread = std::thread([this, work = std::move(work)] {
        QString error;
        try {
            work();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("Unknown error");
        }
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
}

void TSqlRun::Wait()
{
    if (!Busy())
        return;
    FThread.join();
    // What the work posted, its end the last of it.
    QCoreApplication::sendPostedEvents(&FContext, QEvent::MetaCall);
}

void TSqlRun::Finish(const QString &error)
{
    if (FThread.joinable())
        FThread.join();
    FState = TState::Idle;
    // Done may start the next run.
    const auto done = std::move(FDone);
    FDone = nullptr;
    if (done)
        done(error);
}

} // namespace tolvane
