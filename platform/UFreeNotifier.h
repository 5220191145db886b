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
    // Moves a listener's hook from the object it referred to onto the one it refers to now;
    // either may be null.
    static void MoveFreeNotification(TFreeNotifier *from, TFreeNotifier *to, const void *listener,
                                     const std::function<void()> &onFree);

protected:
    ~TFreeNotifier();
    // Runs the hooks now, for an object whose listeners must let go before its own clean-up
    // frees what they may still use.
    void NotifyFree();

private:
    std::vector<std::pair<const void *, std::function<void()>>> FListeners;
};

} // namespace tolvane
