#pragma once
// The colour values as the widgets paint them: system colours follow the widget's palette, so a
// control themed by the desktop or by a test's fixed palette paints in that palette's colours.
#include "ui/base/data/UColorValues.h"

#include <QColor>
#include <QPalette>

namespace tolvane {
// The palette colour a system colour stands for; other values give an invalid QColor.
QColor SystemColor(TColor color, const QPalette &palette);

// The colour as a QColor: system colours through the palette, plain colours as they are.
QColor ToQColor(TColor color, const QPalette &palette);
// The plain colour ($00BBGGRR) of any colour, system colours through the palette.
TColor ColorToRGB(TColor color, const QPalette &palette);
// A QColor as a plain colour; alpha is dropped.
TColor FromQColor(const QColor &color);

} // namespace tolvane
