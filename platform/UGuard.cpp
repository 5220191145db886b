/*
 * Runs an action and passes a std::exception that escapes it to one process-wide handler, which a
 * mutex guards while it is swapped or copied.
 */
#include "platform/UGuard.h"

#include "platform/UException.h"

#include <cstdio>
#include <mutex>

namespace tolvane {

namespace {

std::mutex &HandlerMutex()
{
    // Built on first use, so static initialisers can reach it too.
    static std::mutex mutex;
    return mutex;
}

TExceptionHandler &Handler()
{
    static TExceptionHandler handler;
    return handler;
}

} // namespace

TExceptionHandler SetExceptionHandler(TExceptionHandler handler)
{
    const std::lock_guard lock(HandlerMutex());
    // After the swap the parameter holds the previous handler.
    std::swap(Handler(), handler);
    return handler;
}

void Guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EAbort &) {
    } catch (const std::exception &error) {
        TExceptionHandler handler;
        {
            const std::lock_guard lock(HandlerMutex());
            // The copy stays alive even if another thread replaces the handler during the call.
            handler = Handler();
        }
        // Called outside the lock: the handler may run guarded code of its own (a report
        // dialog's event loop).
        if (handler) {
            handler(error);
        } else {
            const QByteArray bytes = ErrorMessage(error).toUtf8() + '\n';
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
            std::fflush(stderr);
        }
    }
}

} // namespace tolvane
