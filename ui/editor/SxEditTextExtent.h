#pragma once
// The size of a text in a font, as the editor measures its glyphs and the gutter's numbers.
#include <QSize>
#include <QString>

class QFontMetrics;
class QPainter;

namespace tolvane {

// Width and height of the first count characters of text.
QSize TextExtentOf(const QFontMetrics &metrics, const QString &text, int count);
// The same for a whole text in the painter's font, on the painter's device.
QSize CanvasTextExtent(const QPainter &painter, const QString &text);

} // namespace tolvane
