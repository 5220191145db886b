#pragma once
// Colour arithmetic and the low-level drawing the style displays and editors share: blends,
// vertical gradients, 32-bit pictures with alpha, clipping. System colours (negative values)
// are first turned into the application palette's colour, as the platform's table of system
// colours would give them.
#include "ui/base/data/UColors.h"
#include "ui/grid/data/GrClasses.h"

#include <QColor>
#include <QRgb>
#include <QString>

#include <functional>

class QImage;
class QPainter;

namespace tolvane {

// A colour as QColor, system colours from the application palette.
QColor SysQColor(TColor color);

// Blends two colours with a factor of 0 to 255 (255: color1, 0: color2), dividing by 256 as the
// masks' integer arithmetic does; a factor outside 0-255 raises.
TColor BlendColor(TColor color1, TColor color2, int factor);
// Mixes two colours channel by channel: ratio 0 gives color1, 1 gives color2; halves round to
// the even neighbour.
TColor MixColors(TColor color1, TColor color2, double ratio);
// One line per pixel row from the top colour towards the bottom colour.
void DrawVerticalGradient(QPainter &painter, const TRect &rect, TColor top, TColor bottom);
// Draws a picture at (x, y): a picture with an alpha channel is blended into what lies below by
// BlendColor (so alpha 0 leaves channel × 255 div 256 of the background), others as they are.
void DrawBitmapMasked(QPainter &painter, int x, int y, const QImage &picture);
// The same blend, for a picture with an alpha channel.
void AlphaDrawMasked(QPainter &painter, int x, int y, const QImage &picture);
// Draws a picture at (x, y) with each pixel replaced by blend(picture pixel, pixel below). The
// pixels below are read where the painter draws into an image; on other surfaces Qt blends the
// picture by its alpha instead.
void DrawBlended(QPainter &painter, int x, int y, const QImage &picture,
                 const std::function<QRgb(QRgb source, QRgb background)> &blend);
// Replaces the painter's clip by the rectangle.
void SetClipRect(QPainter &painter, const TRect &rect);
// A text of several lines (ended by CR, LF or both) with each line cut on its own, joined by
// LF: cut gives what of a line is shown.
QString CutEachLine(const QString &text, const std::function<QString(const QString &)> &cut);

} // namespace tolvane
