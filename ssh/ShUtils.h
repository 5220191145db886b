#pragma once
#include "ssh/ShSSHUtil.h"

#include "platform/UStringList.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

// Array and text functions of the SSH library, and its timer.

namespace tolvane {

class ArrayUtil
{
public:
    // 0 when the `count` bytes are equal, else b[bOffset + i] - a[aOffset + i] of the first
    // byte that differs. A range outside an array raises EShError.
    static int CompareRange(const TBytes &a, int aOffset, const TBytes &b, int bOffset,
                            int count);
    // The length of b minus the length of a when they differ, else CompareRange over both.
    static int Compare(const TBytes &a, const TBytes &b);
    static void PutUInt32LE(std::uint32_t value, TBytes &array, int index);
};

// Each byte as two lower-case hex digits, joined by the separator (fingerprints use ":").
QString BytesToHex(const TBytes &bytes, const QString &separator);

// The 8-bit text cut at each delimiter; the last piece is always added, so an empty text or a
// trailing delimiter gives a last empty entry.
std::unique_ptr<TStringList> SplitText(char delimiter, const QByteArray &text);

// The error number of the last failed socket call of this thread.
int GetLastSocketError();

// Where the library reports an error that no caller can receive (a timer handler's, a posted
// notice's, a worker's failure that nobody took): the program installs its global handler here.
// Until one is installed, such errors go to the cleanup log. Returns the previous handler.
using TShExceptionHandler = std::function<void(const std::exception &error)>;
TShExceptionHandler SetShExceptionHandler(TShExceptionHandler handler);
// Hands the error to the installed handler; never throws.
void ShShowException(const std::exception &error) noexcept;

// A periodic timer that needs no event loop: every armed timer of the process is run by one
// timer thread, one tick at a time, so ticks of different timers never overlap. A timer runs
// while it is enabled, its interval is not 0 and OnTimer is assigned; changing any of these
// re-arms it, and the next tick comes one interval later. Tick() runs a tick at once on the
// calling thread, as tests do. Destroying a timer waits for a tick of it that runs on another
// thread; a timer may be destroyed from inside its own tick.
class TShTimer
{
public:
    using TNotifyEvent = std::function<void(TShTimer &sender)>;

    TShTimer();
    ~TShTimer();
    TShTimer(const TShTimer &) = delete;
    TShTimer &operator=(const TShTimer &) = delete;

    bool Enabled() const { return FEnabled.load(); }
    void SetEnabled(bool enabled);
    int Interval() const { return FInterval.load(); }
    void SetInterval(int milliseconds);
    void SetOnTimer(TNotifyEvent handler);
    // Whether the timer thread will tick this timer.
    bool IsArmed() const;
    // One tick: OnTimer when enabled and assigned; an error it raises goes to ShShowException.
    void Tick();
    // Whether the calling thread is the timer thread.
    static bool IsTimerThread();

private:
    void ReArm();

    // Changed only while the timer is not armed and no tick of it runs elsewhere; atomic since
    // the owner reads them while the timer thread ticks.
    std::atomic<std::int32_t> FInterval{1000};
    TNotifyEvent FOnTimer;
    std::atomic<bool> FEnabled{true};
};

} // namespace tolvane
