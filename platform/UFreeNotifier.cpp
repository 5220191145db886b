/*
 * Keeps one hook for each listener address and runs them in order of registration when the object
 * ends, or earlier on request.
 */
#include "platform/UFreeNotifier.h"

#include <algorithm>

namespace tolvane {

void TFreeNotifier::FreeNotification(const void *listener, std::function<void()> onFree)
{
    // A listener registered again moves to the end of the order.
    RemoveFreeNotification(listener);
    FListeners.emplace_back(listener, std::move(onFree));
}

void TFreeNotifier::RemoveFreeNotification(const void *listener)
{
    std::erase_if(FListeners, [listener](const auto &entry) { return entry.first == listener; });
}

void TFreeNotifier::MoveFreeNotification(TFreeNotifier *from, TFreeNotifier *to,
                                         const void *listener,
                                         const std::function<void()> &onFree)
{
    if (from)
        from->RemoveFreeNotification(listener);
    if (to)
        to->FreeNotification(listener, onFree);
}

void TFreeNotifier::NotifyFree()
{
    // A hook may remove listeners: run each from a list of our own.
    const auto listeners = std::move(FListeners);
    // Empty before the first hook runs, so the destructor's call after an earlier NotifyFree does
    // not run these hooks again.
    FListeners.clear();
    for (const auto &[listener, onFree] : listeners)
        onFree();
}

TFreeNotifier::~TFreeNotifier()
{
    NotifyFree();
}

} // namespace tolvane
