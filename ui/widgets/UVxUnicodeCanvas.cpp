/*
 * Draws text by its top left corner on a QPainter, with the fill, clip and per-unit advances
 * confined to a single save and restore.
 */
#include "ui/widgets/UVxUnicodeCanvas.h"

#include "ui/widgets/data/UVxUnicodeCanvasLayout.h"

namespace tolvane {

bool TVxUnicodeCanvas::ExtTextOut(int x, int y, TVxExtTextOutOptions options, const QRect *rect,
                                  const QString &text, const int *dx)
{
    if (!isActive())
        return false;
    save();
    if (rect && options.testFlag(etoOpaque))
        fillRect(*rect, background());
    // Intersecting keeps an outer clip from being widened.
    if (rect && options.testFlag(etoClipped))
        setClipRect(*rect, hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // QPainter places text by its baseline: y 10 with an ascent of 12 draws at 22.
    const qreal baseline = y + fontMetrics().ascent();
    if (!dx) {
        drawText(QPointF(x, baseline), text);
    } else {
        for (const TVxSpacedChar &c : SpacedCharacters(x, text, dx))
            drawText(QPointF(c.X, baseline), text.mid(c.Start, c.Length));
    }
    restore();
    return true;
}

} // namespace tolvane
