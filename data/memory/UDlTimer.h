#pragma once
// A minimal timer that raises an event at a fixed interval on the thread that runs it; the
// memory dataset uses one to delay the refresh of a detail dataset after its master moves.
// Where the ticks come from is a small host interface: the default host runs on the Qt event
// loop of the thread that starts the timer, tests install a host that they tick by hand.
#include "platform/UException.h"

#include <QtGlobal>
#include <exception>
#include <functional>
#include <memory>

namespace tolvane {

class TDlTimer;

// The source of timer ticks. A started timer gets TDlTimer::Tick every interval milliseconds
// on the thread that started it until it is killed; starting a running timer restarts its
// interval.
class IDlTimerHost
{
public:
    virtual ~IDlTimerHost() = default;
    // False when the system has no timer left.
    virtual bool StartTimer(TDlTimer &timer, quint32 interval) = 0;
    // Does nothing for a timer that does not run.
    virtual void KillTimer(TDlTimer &timer) = 0;
};

// Installs the host of the timers started from now on (nullptr: the event-loop host) and
// answers the previous one. For the main thread while no timer runs (tests, start-up).
std::unique_ptr<IDlTimerHost> SetDlTimerHost(std::unique_ptr<IDlTimerHost> host);

// Where an exception that escapes OnTimer goes; the timer keeps running. The program installs
// its global error handler here; until then the failure goes to the cleanup log.
using TDlTimerErrorHandler = std::function<void(const std::exception &error)>;
TDlTimerErrorHandler SetDlTimerErrorHandler(TDlTimerErrorHandler handler);

class TDlTimer
{
public:
    using TNotifyEvent = std::function<void(TDlTimer &sender)>;

    TDlTimer();
    virtual ~TDlTimer();
    TDlTimer(const TDlTimer &) = delete;
    TDlTimer &operator=(const TDlTimer &) = delete;

    // A system timer runs only while Enabled is on, Interval is not 0 and OnTimer is set. Each
    // setter restarts the interval; "Not enough timers available" (EOutOfResources) when no
    // timer can be started.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    quint32 Interval() const { return FInterval; }
    void SetInterval(quint32 value);
    const TNotifyEvent &OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent value);
    bool Running() const { return FHost != nullptr; }

    // One tick, as the host delivers it.
    void Tick();

protected:
    // Calls OnTimer.
    virtual void Timer();

private:
    void UpdateTimer();

    bool FEnabled = true;
    quint32 FInterval = 1000;
    TNotifyEvent FOnTimer;
    IDlTimerHost *FHost = nullptr; // the host the running timer was started on
};

} // namespace tolvane
