#include "ui/widgets/data/VxEditRules.h"

#include <QFontMetrics>
#include <QList>
#include <QTextBoundaryFinder>

namespace tolvane {

TVxCaretKind CaretKindOf(int width, int height, bool gray, bool bitmapEmpty)
{
    if (width == 0 && height == 0 && !gray)
        return bitmapEmpty ? TVxCaretKind::Default : TVxCaretKind::Bitmap;
    return gray ? TVxCaretKind::Gray : TVxCaretKind::Solid;
}

bool CutTextToPixels(QString &text, const QFontMetrics &metrics, int length)
{
    if (length == 0)
        return true;
    if (metrics.horizontalAdvance(text) <= length)
        return false;
    // The cut falls between whole characters only (never inside a surrogate pair or between a
    // letter and its accents). A pasted text may be long: the longest prefix that fits is
    // searched by halving, not by measuring the text again for each character taken off.
    QList<qsizetype> ends; // where the text's 1st, 2nd, ... character ends
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary())
        ends << end;
    const auto prefix = [&](qsizetype count) { return count == 0 ? 0 : ends[count - 1]; };
    qsizetype fits = 0;                    // the empty text always fits
    qsizetype tooWide = ends.size();       // the whole text does not
    while (tooWide - fits > 1) {
        const qsizetype middle = fits + (tooWide - fits) / 2;
        if (metrics.horizontalAdvance(text.left(prefix(middle))) <= length)
            fits = middle;
        else
            tooWide = middle;
    }
    text.truncate(prefix(fits));
    return true;
}

} // namespace tolvane
