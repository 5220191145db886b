/*
 * Runs each timer from one of two sources: its own QTimer, or a shared manual clock that is moved
 * by hand. Constructors and destructors keep a list of the living timers, through which a change
 * of clock restarts them all and the manual clock reaches them. Both sources end in Tick, which
 * runs the handler inside Guarded.
 */
#include "ui/base/UTimer.h"

#include "ui/base/UGuard.h"

#include <QTimer>

#include <algorithm>
#include <vector>

namespace tolvane {

namespace {

bool UsingManualClock = false;

std::vector<TTimer *> &LiveTimers()
{
    static std::vector<TTimer *> timers;
    return timers;
}

} // namespace

TTimer::TTimer(QObject *parent) : QObject(parent), FTimer(new QTimer(this))
{
    LiveTimers().push_back(this);
    connect(FTimer, &QTimer::timeout, this, &TTimer::Tick);
}

TTimer::~TTimer()
{
    auto &timers = LiveTimers();
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void TTimer::SetEnabled(bool value)
{
    FEnabled = value;
    Restart();
}

void TTimer::SetInterval(int value)
{
    FInterval = std::max(value, 1);
    if (FEnabled)
        Restart();
}

void TTimer::Restart()
{
    FElapsed = 0;
    FTimer->stop();
    if (FEnabled && !UsingManualClock)
        FTimer->start(FInterval);
}

void TTimer::Tick()
{
    Guarded([this] {
        if (FOnTimer)
            FOnTimer();
    });
}

void TTimer::UseManualClock(bool manual)
{
    UsingManualClock = manual;
    for (TTimer *timer : LiveTimers())
        timer->Restart();
}

bool TTimer::ManualClock()
{
    return UsingManualClock;
}

void TTimer::AdvanceManualClock(int milliseconds)
{
    // Ticks can create, free, enable or re-time timers: each step works on a copy and checks
    // that a timer still lives before it ticks.
    for (int step = 0; step < milliseconds; ++step) {
        // A timer created during a tick is missing from this copy and first counts in the next
        // step.
        const std::vector<TTimer *> timers = LiveTimers();
        for (TTimer *timer : timers) {
            const auto &live = LiveTimers();
            // The search compares addresses only, so a freed timer is skipped before anything
            // reads it.
            if (std::find(live.begin(), live.end(), timer) == live.end() || !timer->FEnabled)
                continue;
            // With an interval of 3, advancing by 7 ticks at steps 3 and 6 and leaves 1 elapsed.
            if (++timer->FElapsed >= timer->FInterval) {
                timer->FElapsed = 0;
                timer->Tick();
            }
        }
    }
}

} // namespace tolvane
