#include "ui/widgets/data/VxEditRules.h"

#include <QFontMetrics>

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
    const bool wider = metrics.horizontalAdvance(text) > length;
    while (!text.isEmpty() && metrics.horizontalAdvance(text) > length)
        text.chop(1);
    return wider;
}

} // namespace tolvane
