#pragma once
// Where a window goes on its screen: as large as it asked to be, but not larger than the
// screen's available area (never smaller than its minimum), and moved inside that area; a window
// whose minimum is still larger keeps its top left corner, where its caption and menus are,
// on the screen.
#include <QRect>
#include <QSize>

namespace tolvane {

QRect FitWindowRect(const QRect &window, const QSize &minimum, const QRect &available);

} // namespace tolvane
