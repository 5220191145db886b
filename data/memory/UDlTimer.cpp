#include "data/memory/UDlTimer.h"

#include "platform/UCleanupLog.h"
#include "platform/UMainThread.h"

#include <QTimer>
#include <climits>
#include <map>
#include <mutex>

namespace tolvane {

namespace {

// Ticks from the event loop of the thread that starts a timer, through single-shot Qt timers
// (so no QObject of ours): each shot arms the next one before it ticks. A restart or a kill
// drops the timer's arm; a shot still queued for a dropped arm finds it gone and does nothing.
// Without an event loop on that thread no tick arrives. Qt takes intervals up to 24.8 days; a
// longer one is cut to that.
class TEventLoopTimerHost : public IDlTimerHost
{
public:
    bool StartTimer(TDlTimer &timer, quint32 interval) override
    {
        auto arm = std::make_shared<TArm>();
        arm->Interval = int(std::min<quint32>(interval, INT_MAX));
        {
            std::lock_guard guard(FLock); // timers of several threads share the host
            FArms[&timer] = arm;
        }
        Schedule(timer, arm);
        return true;
    }
    void KillTimer(TDlTimer &timer) override
    {
        std::shared_ptr<TArm> dropped; // released outside the lock
        std::lock_guard guard(FLock);
        const auto found = FArms.find(&timer);
        if (found != FArms.end()) {
            dropped = std::move(found->second);
            FArms.erase(found);
        }
    }

private:
    struct TArm
    {
        int Interval = 0;
    };
    static void Schedule(TDlTimer &timer, const std::shared_ptr<TArm> &arm)
    {
        QTimer::singleShot(arm->Interval, Qt::CoarseTimer,
                           [&timer, weak = std::weak_ptr<TArm>(arm)] {
                               const std::shared_ptr<TArm> live = weak.lock();
                               if (!live)
                                   return;
                               Schedule(timer, live);
                               timer.Tick();
                           });
    }
    std::mutex FLock;
    std::map<TDlTimer *, std::shared_ptr<TArm>> FArms;
};

std::unique_ptr<IDlTimerHost> &HostSlot()
{
    static std::unique_ptr<IDlTimerHost> host = std::make_unique<TEventLoopTimerHost>();
    return host;
}

TDlTimerErrorHandler &ErrorHandler()
{
    static TDlTimerErrorHandler handler;
    return handler;
}

} // namespace

std::unique_ptr<IDlTimerHost> SetDlTimerHost(std::unique_ptr<IDlTimerHost> host)
{
    AssertMainThread("SetDlTimerHost");
    if (!host)
        host = std::make_unique<TEventLoopTimerHost>();
    std::swap(HostSlot(), host);
    return host;
}

TDlTimerErrorHandler SetDlTimerErrorHandler(TDlTimerErrorHandler handler)
{
    AssertMainThread("SetDlTimerErrorHandler");
    std::swap(ErrorHandler(), handler);
    return handler;
}

TDlTimer::TDlTimer() = default;

TDlTimer::~TDlTimer()
{
    FEnabled = false;
    if (FHost)
        FHost->KillTimer(*this);
}

void TDlTimer::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    UpdateTimer();
}

void TDlTimer::SetInterval(quint32 value)
{
    if (value == FInterval)
        return;
    FInterval = value;
    UpdateTimer();
}

void TDlTimer::SetOnTimer(TNotifyEvent value)
{
    FOnTimer = std::move(value);
    UpdateTimer();
}

void TDlTimer::UpdateTimer()
{
    if (FHost) {
        FHost->KillTimer(*this);
        FHost = nullptr;
    }
    if (FInterval == 0 || !FEnabled || !FOnTimer)
        return;
    IDlTimerHost &host = *HostSlot();
    if (!host.StartTimer(*this, FInterval))
        throw EOutOfResources(QStringLiteral("Not enough timers available"));
    FHost = &host;
}

void TDlTimer::Tick()
{
    try {
        Timer();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        // The tick comes from the event loop, which must not see an exception.
        try {
            if (!ErrorHandler())
                throw;
            ErrorHandler()(e);
        } catch (...) {
            LogCleanupFailure(QStringLiteral("Timer event"));
        }
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Timer event"));
    }
}

void TDlTimer::Timer()
{
    if (FOnTimer)
        FOnTimer(*this);
}

} // namespace tolvane
