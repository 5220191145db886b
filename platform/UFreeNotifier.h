#pragma once
// Objects that others refer to without owning tell them when they go, so that no reference to
// a destroyed object is kept.
#include <functional>
#include <utility>
#include <vector>

namespace tolvane {

class TFreeNotifier
{
public:
    TFreeNotifier() = default;
    TFreeNotifier(const TFreeNotifier &) = delete;
    TFreeNotifier &operator=(const TFreeNotifier &) = delete;

    // The listener's hook runs when this object is destroyed; a listener has one hook, so a
    // second call replaces the first. A listener that goes first removes its hook.
    void FreeNotification(const void *listener, std::function<void()> onFree);
    void RemoveFreeNotification(const void *listener);

protected:
    ~TFreeNotifier();

private:
    std::vector<std::pair<const void *, std::function<void()>>> FListeners;
};

} // namespace tolvane
