#pragma once
// The rules of the plain edit box that need no widget: the kind of caret its settings describe
// and the cut of a text to a width in pixels.
#include <QString>

class QFontMetrics;

namespace tolvane {

enum class TVxCaretKind {
    Default, // the edit keeps its own caret
    Bitmap,  // the shape of a bitmap
    Solid,   // a block of the given size
    Gray     // a block of the given size in a half-tone pattern
};

TVxCaretKind CaretKindOf(int width, int height, bool gray, bool bitmapEmpty);

// Cuts the text to its longest run of leading whole characters that is at most length pixels
// wide in the metrics' font; answers whether it was wider. A length of 0 is no limit: the text stays and the answer is true.
bool CutTextToPixels(QString &text, const QFontMetrics &metrics, int length);

} // namespace tolvane
