/*
 * Measures text with Qt font metrics; the painter variant passes its whole text to the counting
 * one.
 */
#include "ui/editor/SxEditTextExtent.h"

#include <QFontMetrics>
#include <QPainter>

namespace tolvane {

QSize TextExtentOf(const QFontMetrics &metrics, const QString &text, int count)
{
    // A negative count measures as zero characters.
    return QSize(metrics.horizontalAdvance(text.left(std::max(count, 0))), metrics.height());
}

QSize CanvasTextExtent(const QPainter &painter, const QString &text)
{
    return TextExtentOf(painter.fontMetrics(), text, static_cast<int>(text.size()));
}

} // namespace tolvane
