#include "platform/UFreeNotifier.h"

#include <algorithm>

namespace tolvane {

void TFreeNotifier::FreeNotification(const void *listener, std::function<void()> onFree)
{
    RemoveFreeNotification(listener);
    FListeners.emplace_back(listener, std::move(onFree));
}

void TFreeNotifier::RemoveFreeNotification(const void *listener)
{
    std::erase_if(FListeners, [listener](const auto &entry) { return entry.first == listener; });
}

TFreeNotifier::~TFreeNotifier()
{
    // A hook may remove listeners: run each from a list of our own.
    const auto listeners = std::move(FListeners);
    for (const auto &[listener, onFree] : listeners)
        onFree();
}

} // namespace tolvane
