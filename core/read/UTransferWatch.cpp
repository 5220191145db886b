/*
 * Holds one transfer to its time and size limits. Two single-shot timers run between Start and
 * Stop; a timeout sets a flag and calls the end callback, and RaiseExpired later turns that flag
 * into an exception for the caller. The size checks throw at once, with messages built from the
 * texts in the limits.
 */
#include "core/read/UTransferWatch.h"

#include "platform/UException.h"

namespace tolvane {

namespace {

constexpr qint64 MegaByte = 1048576;

QString SizeText(qint64 bytes)
{
    // Only whole megabytes are shortened, so the message shows the exact limit: 2097152 gives "2
    // MB", 1572864 gives "1572864 bytes".
    if (bytes % MegaByte == 0)
        return QStringLiteral("%1 MB").arg(bytes / MegaByte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString SecondsText(int milliseconds)
{
    // Dividing by a double keeps fractions: 1500 gives "1.5".
    return QString::number(milliseconds / 1000.0);
}

} // namespace

TTransferWatch::TTransferWatch(const TTransferLimits &limits, std::function<void()> end)
    : FLimits(limits), FEnd(std::move(end))
{
    FStall.setSingleShot(true);
    FStall.setInterval(limits.StallTimeout);
    QObject::connect(&FStall, &QTimer::timeout, [this] {
        // Set before FEnd, so the reason is already recorded if the callback leads straight to
        // RaiseExpired.
        FStalled = true;
        FEnd();
    });
    FDeadline.setSingleShot(true);
    FDeadline.setInterval(limits.Deadline);
    QObject::connect(&FDeadline, &QTimer::timeout, [this] {
        FOverdue = true;
        FEnd();
    });
}

void TTransferWatch::Start()
{
    FStall.start();
    FDeadline.start();
}

void TTransferWatch::Alive()
{
    // Starting a running QTimer begins its interval anew; the deadline is left alone.
    FStall.start();
}

void TTransferWatch::Stop()
{
    FStall.stop();
    FDeadline.stop();
}

QString TTransferWatch::Hint(const char *key) const
{
    if (FLimits.SettingsHint.isEmpty())
        return QString();
    return QStringLiteral(" (%1 %2)").arg(QLatin1String(key), FLimits.SettingsHint);
}

void TTransferWatch::CheckAnnounced(qint64 length) const
{
    if (length > FLimits.MaxSize)
        throw Exception(QStringLiteral("The server announces %1 bytes, more than %2 of %3%4.")
                            .arg(length)
                            .arg(FLimits.LimitName, SizeText(FLimits.MaxSize), Hint("MaxSizeMB")));
}

void TTransferWatch::CheckReceived(qint64 received, qint64 piece) const
{
    // Subtracting avoids the overflow that received + piece could cause. With a limit of 100 and
    // 90 received, a piece of 10 passes and one of 11 raises.
    if (piece > FLimits.MaxSize - received)
        throw Exception(QStringLiteral("%1 is larger than the limit of %2%3.")
                            .arg(FLimits.Subject, SizeText(FLimits.MaxSize), Hint("MaxSizeMB")));
}

void TTransferWatch::CheckHeaders(qint64 received) const
{
    if (received > FLimits.MaxHeaderSize)
        throw Exception(QStringLiteral("%1 has headers larger than the limit of %2.")
                            .arg(FLimits.Subject, SizeText(FLimits.MaxHeaderSize)));
}

void TTransferWatch::RaiseExpired() const
{
    // If both timers have fired, the stall is the one reported.
    if (FStalled)
        throw Exception(QStringLiteral("%1 received nothing for %2 seconds%3.")
                            .arg(FLimits.Subject, SecondsText(FLimits.StallTimeout),
                                 Hint("StallSeconds")));
    if (FOverdue)
        throw Exception(QStringLiteral("%1 did not finish within %2 seconds%3.")
                            .arg(FLimits.Subject, SecondsText(FLimits.Deadline),
                                 Hint("DeadlineMinutes")));
}

void TTransferWatch::RaiseFailure() const
{
    if (FFailure)
        std::rethrow_exception(FFailure);
}

} // namespace tolvane
