#pragma once
// The geometry of the arrow button: which part a mouse position hits, where glyph and caption
// go on the face, the pixel rows of the drop-down arrow, and how many glyphs a glyph bitmap
// holds.
#include "ui/widgets/data/VxButtonLayout.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace tolvane {

enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };

// A press at the point drops the menu: it is on the arrow part (the right ArrowWidth pixels,
// both ends included), or the whole button acts as the arrow part.
bool IsArrowPress(QPoint point, QSize size, int arrowWidth, bool dropOnButtonClick);
// A release at the point clicks: it is on the button part (both ends included) and the button
// part does not drop the menu.
bool IsButtonClick(QPoint point, QSize size, int arrowWidth, bool dropOnButtonClick);

// Glyphs in a bitmap of the size: width / height when the width is a multiple of the height
// and that is below 5, else 1; 0 when the width is no multiple (the count stays as it was).
int GlyphCountOf(QSize bitmapSize);

// The pixels between glyph and caption: none without both or for -1; a spacing below -1 pulls
// them together.
int EffectiveSpacing(int spacing, int textWidth, int glyphWidth);

struct TVxGlyphPlacement
{
    QPoint GlyphPos;
    QRect TextBounds;
};
// Places a glyph and a caption of the sizes on the face rectangle, moved by the offset.
TVxGlyphPlacement PlaceGlyphAndCaption(const QRect &client, QSize glyph, QSize text,
                                       int spacing, int margin, TButtonLayout layout,
                                       TAlignment alignment,
                                       TVerticalAlignment verticalAlignment, QPoint offset);

// The rows of the arrow in the arrow part, each a one-pixel-high rectangle: the first row a
// quarter of the part's width in from either side, each next one a pixel lower and shorter at
// both ends. shortenRight takes one pixel off every row's right end.
std::vector<QRect> ArrowRows(const QRect &arrowPart, QPoint offset, bool shortenRight);

} // namespace tolvane
