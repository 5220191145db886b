/*
 * Runs the ticks of many timers on one shared thread, started by the first arming. Arming and
 * killing edit a list under the lock, and the thread sleeps until the earliest due time in it.
 * Ticks run with the lock released, so a handler can arm or kill timers itself.
 */
#include "ssh/ShTimerService.h"

#include "platform/UException.h"
#include "ssh/ShConsts.h"
#include "ssh/ShUtils.h"

#include <QString>

#include <system_error>

namespace tolvane {

TTimerService &TTimerService::Instance()
{
    static TTimerService service(
        [](std::function<void()> body) { return std::thread(std::move(body)); });
    return service;
}

TTimerService::TTimerService(TThreadStarter starter) : FStarter(std::move(starter)) {}

TTimerService::~TTimerService()
{
    {
        const std::lock_guard lock(FLock);
        FStopping = true;
    }
    FChanged.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TTimerService::Arm(TShTimer *timer, int interval)
{
    std::unique_lock lock(FLock);
    // Arming again replaces the old entry, so a timer is listed at most once and its interval
    // restarts.
    RemoveLocked(timer);
    if (!FThread.joinable()) {
        try {
            FThread = FStarter([this] { Run(); });
        } catch (const std::system_error &error) {
            // The timer stays unarmed here; a later call tries to start the thread again.
            throw EOutOfResources(QStringLiteral("%1\r\n%2").arg(
                QLatin1String(SNotEnoughTimers), QString::fromStdString(error.code().message())));
        }
    }
    FTimers.push_back({timer, interval, Clock::now() + std::chrono::milliseconds(interval)});
    lock.unlock();
    FChanged.notify_all();
}

void TTimerService::Kill(TShTimer *timer)
{
    std::unique_lock lock(FLock);
    RemoveLocked(timer);
    // Waits out a tick in progress, except on the service thread, where a handler would wait for
    // itself.
    if (std::this_thread::get_id() != FThreadId)
        FTickDone.wait(lock, [&] { return FCurrent != timer; });
}

bool TTimerService::IsArmed(const TShTimer *timer)
{
    const std::lock_guard lock(FLock);
    for (const TArmed &armed : FTimers) {
        if (armed.Timer == timer)
            return true;
    }
    return false;
}

bool TTimerService::IsServiceThread()
{
    const std::lock_guard lock(FLock);
    return std::this_thread::get_id() == FThreadId;
}

void TTimerService::RemoveLocked(const TShTimer *timer)
{
    std::erase_if(FTimers, [&](const TArmed &armed) { return armed.Timer == timer; });
}

void TTimerService::Run()
{
    std::unique_lock lock(FLock);
    FThreadId = std::this_thread::get_id();
    while (!FStopping) {
        TArmed *next = nullptr;
        for (TArmed &armed : FTimers) {
            if (!next || armed.Due < next->Due)
                next = &armed;
        }
        if (!next) {
            FChanged.wait(lock);
            continue;
        }
        if (Clock::now() < next->Due) {
            // A copy: the list may grow while we wait, which moves its entries.
            const Clock::time_point due = next->Due;
            FChanged.wait_until(lock, due);
            continue;
        }
        // Counted from now, so missed ticks are not made up: with interval 10, a tick from 100 to
        // 125 is followed by one at 125, then 135.
        next->Due = Clock::now() + std::chrono::milliseconds(next->Interval);
        FCurrent = next->Timer;
        lock.unlock();
        // The entry may be gone by now, so only FCurrent is used.
        FCurrent->Tick();
        lock.lock();
        FCurrent = nullptr;
        FTickDone.notify_all();
    }
}

} // namespace tolvane
