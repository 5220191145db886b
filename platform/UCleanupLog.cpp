#include "platform/UCleanupLog.h"

#include "platform/UException.h"

#include <cstdio>
#include <exception>
#include <mutex>

namespace tolvane {

namespace {

std::mutex &SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

TCleanupLogSink &Sink()
{
    static TCleanupLogSink sink;
    return sink;
}

QString HandledExceptionMessage()
{
    if (!std::current_exception())
        return QStringLiteral("unknown error");
    try {
        throw;
    } catch (const Exception &error) {
        return error.Message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

TCleanupLogSink SetCleanupLogSink(TCleanupLogSink sink)
{
    const std::lock_guard lock(SinkMutex());
    std::swap(Sink(), sink);
    return sink;
}

void LogCleanupFailure(const QString &step) noexcept
{
    try {
        const QString line = step + QStringLiteral(" failed: ") + HandledExceptionMessage();
        TCleanupLogSink sink;
        {
            const std::lock_guard lock(SinkMutex());
            sink = Sink();
        }
        // Called outside the lock: a sink that logs through code which itself cleans up may
        // come back here.
        if (sink) {
            sink(line);
        } else {
            const QByteArray bytes = line.toUtf8() + '\n';
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        }
    } catch (...) {
        // Out of memory or a throwing sink: the cleanup goes on without its log line.
    }
}

} // namespace tolvane
