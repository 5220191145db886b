#pragma once
// The thread that ticks the SSH library's timers: it stands in for the window timers of a
// message loop. It keeps the armed timers and runs each one's tick when it is due, one at a
// time. A tick is re-scheduled before it runs, as a periodic system timer is, so a tick that
// re-arms its own timer simply replaces that schedule.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane {

class TShTimer;

class TTimerService
{
public:
    using Clock = std::chrono::steady_clock;
    // Starts the thread that runs the given body; std::system_error when the system refuses.
    using TThreadStarter = std::function<std::thread(std::function<void()> body)>;

    // The service of the process's timers.
    static TTimerService &Instance();

    explicit TTimerService(TThreadStarter starter);
    ~TTimerService();
    TTimerService(const TTimerService &) = delete;
    TTimerService &operator=(const TTimerService &) = delete;

    // Ticks the timer every interval from now on; the first timer starts the thread.
    // "Not enough timers available" (EOutOfResources) with the system's reason when the
    // thread cannot be made; the timer is then not armed.
    void Arm(TShTimer *timer, int interval);
    // Stops the timer; waits for a tick of it that another thread runs at this moment.
    void Kill(TShTimer *timer);
    bool IsArmed(const TShTimer *timer);
    bool IsServiceThread();

private:
    struct TArmed
    {
        TShTimer *Timer;
        int Interval;
        Clock::time_point Due;
    };

    void RemoveLocked(const TShTimer *timer);
    void Run();

    TThreadStarter FStarter;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::condition_variable FTickDone;
    std::vector<TArmed> FTimers;
    TShTimer *FCurrent = nullptr;
    std::thread FThread;
    std::thread::id FThreadId;
    bool FStopping = false;
};

} // namespace tolvane
