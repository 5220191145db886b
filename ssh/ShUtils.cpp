/*
 * Gives the SSH library its byte-array and text helpers, its report of last resort for errors, and
 * the owner's side of its timers. A timer object holds only its settings, while its schedule lives
 * in the timer service, so each setter kills the schedule, changes its field and arms again. Ticks
 * arrive through Tick(), whose errors go to the installed handler or, when there is none, to the
 * cleanup log.
 */
#include "ssh/ShUtils.h"
#include "ssh/ShTimerService.h"

#include "ssh/ShConsts.h"

#include "platform/UCleanupLog.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane {

// --- ArrayUtil and text functions ---

int ArrayUtil::CompareRange(const TBytes &a, int aOffset, const TBytes &b, int bOffset,
                            int count)
{
    // The negative values are refused first, since as unsigned numbers they would wrap in the sums
    // below. With 4 bytes in a, an offset of 2 and a count of 3 reach 5 and raise.
    if (count < 0 || aOffset < 0 || bOffset < 0 ||
        static_cast<std::size_t>(aOffset) + count > a.size() ||
        static_cast<std::size_t>(bOffset) + count > b.size())
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
    for (int i = 0; i < count; ++i) {
        // The sign is the reverse of memcmp: 1 in a against 3 in b gives 2.
        if (a[aOffset + i] != b[bOffset + i])
            return int(b[bOffset + i]) - int(a[aOffset + i]);
    }
    return 0;
}

int ArrayUtil::Compare(const TBytes &a, const TBytes &b)
{
    if (a.size() != b.size())
        return static_cast<int>(b.size()) - static_cast<int>(a.size());
    return CompareRange(a, 0, b, 0, static_cast<int>(a.size()));
}

void ArrayUtil::PutUInt32LE(std::uint32_t value, TBytes &array, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) + 4 > array.size())
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
    // The lowest byte goes first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        array[index + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

QString BytesToHex(const TBytes &bytes, const QString &separator)
{
    static constexpr char digits[] = "0123456789abcdef";
    QString text;
    // Counts one separator more than is written: 16 bytes with ":" reserve 48 characters and fill
    // 47.
    text.reserve(static_cast<qsizetype>(bytes.size()) * (2 + separator.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += separator;
        text += QLatin1Char(digits[bytes[i] >> 4]);
        text += QLatin1Char(digits[bytes[i] & 0x0F]);
    }
    return text;
}

std::unique_ptr<TStringList> SplitText(char delimiter, const QByteArray &text)
{
    auto list = std::make_unique<TStringList>();
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = text.indexOf(delimiter, start);
        // The rest after the last delimiter is added below the loop, so "a,b," cut at commas gives
        // "a", "b" and an empty entry.
        if (at < 0)
            break;
        list->Add(QString::fromUtf8(text.mid(start, at - start)));
        start = at + 1;
    }
    list->Add(QString::fromUtf8(text.mid(start)));
    return list;
}

int GetLastSocketError()
{
    // Read it right after the failed call, as a later library call may overwrite errno.
    return errno;
}

// --- The library's exception handler ---

namespace {

std::mutex HandlerLock;
TShExceptionHandler Handler;

} // namespace

TShExceptionHandler SetShExceptionHandler(TShExceptionHandler handler)
{
    const std::lock_guard lock(HandlerLock);
    std::swap(Handler, handler);
    return handler;
}

void ShShowException(const std::exception &error) noexcept
{
    try {
        TShExceptionHandler handler;
        {
            // Copied under the lock but called outside it, so a handler may install another one
            // without locking the mutex twice.
            const std::lock_guard lock(HandlerLock);
            handler = Handler;
        }
        if (handler) {
            handler(error);
            return;
        }
        try {
            // The cleanup log reads the message of the exception being handled.
            throw Exception(ErrorMessage(error));
        } catch (...) {
            LogCleanupFailure(QStringLiteral("SSH library notice"));
        }
    } catch (...) {
        LogCleanupFailure(QStringLiteral("SSH library exception handler"));
    }
}

// --- The timer thread ---

TShTimer::TShTimer() = default;

TShTimer::~TShTimer()
{
    // Cleared before the kill, so a tick that begins meanwhile returns at once.
    FEnabled = false;
    TTimerService::Instance().Kill(this);
}

void TShTimer::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    TTimerService::Instance().Kill(this);
    FEnabled = enabled;
    ReArm();
}

void TShTimer::SetInterval(int milliseconds)
{
    if (milliseconds == FInterval)
        return;
    TTimerService::Instance().Kill(this);
    FInterval = milliseconds;
    ReArm();
}

void TShTimer::SetOnTimer(TNotifyEvent handler)
{
    // The kill waits for a tick on another thread, which may be copying FOnTimer; a std::function
    // must not be replaced during that copy.
    TTimerService::Instance().Kill(this);
    FOnTimer = std::move(handler);
    ReArm();
}

void TShTimer::ReArm()
{
    TTimerService &service = TTimerService::Instance();
    service.Kill(this);
    if (FInterval > 0 && FEnabled && FOnTimer)
        service.Arm(this, FInterval);
}

bool TShTimer::IsArmed() const
{
    return TTimerService::Instance().IsArmed(this);
}

void TShTimer::Tick()
{
    if (!FEnabled || !FOnTimer)
        return;
    try {
        // A copy runs, so a handler that destroys its timer keeps its own captures alive.
        const TNotifyEvent handler = FOnTimer;
        handler(*this);
    } catch (const std::exception &error) {
        ShShowException(error);
    } catch (...) {
        LogCleanupFailure(QStringLiteral("SSH timer"));
    }
}

bool TShTimer::IsTimerThread()
{
    return TTimerService::Instance().IsServiceThread();
}

} // namespace tolvane
