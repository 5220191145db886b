#include "ui/base/data/UScreenFit.h"

#include <algorithm>

namespace tolvane {

namespace {

// The start of a stretch of the length inside [low, low + room): moved back to fit, and to
// low when it cannot.
int FitStart(int start, int length, int low, int room)
{
    return std::max(low, std::min(start, low + room - length));
}

} // namespace

QRect FitWindowRect(const QRect &window, const QSize &minimum, const QRect &available)
{
    if (available.isEmpty())
        return window;
    const QSize size(std::max(minimum.width(), std::min(window.width(), available.width())),
                     std::max(minimum.height(), std::min(window.height(), available.height())));
    const QPoint topLeft(FitStart(window.x(), size.width(), available.x(), available.width()),
                         FitStart(window.y(), size.height(), available.y(), available.height()));
    return QRect(topLeft, size);
}

} // namespace tolvane
