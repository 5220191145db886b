#pragma once
// The hourglass over the window while a destination view asks the database: the widget side
// installs the hook, the scope restores the cursor however the work ends.
#include <functional>

namespace tolvane {

using TBusyCursorHook = std::function<void(bool busy)>;

class TDestBusyCursor
{
public:
    explicit TDestBusyCursor(const TBusyCursorHook &hook) : FHook(hook)
    {
        if (FHook)
            FHook(true);
    }
    ~TDestBusyCursor()
    {
        if (FHook)
            FHook(false);
    }
    TDestBusyCursor(const TDestBusyCursor &) = delete;
    TDestBusyCursor &operator=(const TDestBusyCursor &) = delete;

private:
    const TBusyCursorHook &FHook;
};

} // namespace tolvane
