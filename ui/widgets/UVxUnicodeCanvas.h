#pragma once
// A painter that draws a string the way the second editor family lays out its text: from a top
// left point, optionally over a filled rectangle and clipped to it, and optionally with an
// advance given for every character instead of the font's.
#include <QFlags>
#include <QPainter>

namespace tolvane {

enum TVxExtTextOutOption { etoClipped = 0x1, etoOpaque = 0x2 };
Q_DECLARE_FLAGS(TVxExtTextOutOptions, TVxExtTextOutOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVxExtTextOutOptions)

class TVxUnicodeCanvas : public QPainter
{
public:
    using QPainter::QPainter;

    // Draws the text with its cell's top left at (x, y) in the painter's font and pen. With a
    // rectangle, etoOpaque first fills it with the background brush and etoClipped keeps the
    // text inside it; without one, the options do nothing. dx, when given, holds the advance of
    // every UTF-16 unit of the text. Answers false when the painter has no device.
    bool ExtTextOut(int x, int y, TVxExtTextOutOptions options, const QRect *rect,
                    const QString &text, const int *dx);
};

} // namespace tolvane
