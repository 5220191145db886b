#pragma once
// The controls' timer: fires OnTimer every Interval milliseconds while it is enabled, on the
// main thread. Its ticks come from the Qt event loop; a test switches all timers to a manual
// clock and moves that clock on by hand, so that a behaviour which waits for ticks (auto-repeat,
// roll scrolling) runs without real time passing.
#include <QObject>

#include <functional>

class QTimer;

namespace tolvane {

class TTimer : public QObject
{
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void()>;

    explicit TTimer(QObject *parent = nullptr);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    // Enabling (again) restarts the interval.
    void SetEnabled(bool value);
    int Interval() const { return FInterval; }
    // Restarts the interval of an enabled timer; values below 1 become 1.
    void SetInterval(int value);
    void SetOnTimer(TNotifyEvent value) { FOnTimer = std::move(value); }

    // One tick: calls OnTimer inside the guard that hands an error to the global handler.
    void Tick();

    // Switches every timer, present and future, to the manual clock (tests only; main thread).
    static void UseManualClock(bool manual);
    static bool ManualClock();
    // Moves the manual clock on: each enabled timer ticks once for every full interval that
    // passed since it was started or last ticked, in the order the timers were created.
    static void AdvanceManualClock(int milliseconds);

private:
    void Restart();

    QTimer *FTimer;
    bool FEnabled = false;
    int FInterval = 1000;
    int FElapsed = 0; // manual clock: milliseconds since the last tick
    TNotifyEvent FOnTimer;
};

} // namespace tolvane
