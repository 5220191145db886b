/*
 * Computes the integer geometry of a button with an arrow part, keeping no state between calls.
 * The hit tests divide the width between button and arrow. PlaceGlyphAndCaption first sets glyph
 * and text relative to each other by layout, then Align moves the pair along each axis, and last
 * the glyph is held inside the face and both are shifted to the client rectangle and offset.
 */
#include "ui/widgets/data/UVxArrowButtonLayout.h"

#include <algorithm>

namespace tolvane {

namespace {

// Both ends count, so a height of 20 accepts 0 to 20.
bool WithinHeight(QPoint point, QSize size)
{
    return point.y() >= 0 && point.y() <= size.height();
}

// Places the text position p and the glyph position q (relative to p) along one axis; kind
// 0 is the near side, 1 the far side, 2 the centre.
void Align(int &p, int &q, int available, int text, int margin, int kind)
{
    // On entry p is positive when the glyph goes before the text and negative when it goes after.
    // The near side keeps only the room before the text, the far side only the room after it, and
    // the centre uses both. With glyph 16, spacing 4, text 40 and 100 available, p = 20 becomes
    // (20 + 100 - 40) / 2 = 40 and q = -20 becomes 20, so the pair fills 20 to 80.
    if (kind == 0)
        p = std::max(p, 0) + margin;
    else if (kind == 1)
        p = std::min(p, 0) + available - text;
    else
        p = (p + available - text) / 2;
    q += p;
}

} // namespace

bool IsArrowPress(QPoint point, QSize size, int arrowWidth, bool dropOnButtonClick)
{
    // With dropOnButtonClick the point is not looked at, so even one outside the button counts.
    return dropOnButtonClick
           || (point.x() >= size.width() - arrowWidth && point.x() <= size.width()
               && WithinHeight(point, size));
}

bool IsButtonClick(QPoint point, QSize size, int arrowWidth, bool dropOnButtonClick)
{
    // The ranges meet in one column: with width 100 and arrow width 20, x = 80 passes here and in
    // IsArrowPress.
    return !dropOnButtonClick && point.x() >= 0 && point.x() <= size.width() - arrowWidth
           && WithinHeight(point, size);
}

int GlyphCountOf(QSize bitmapSize)
{
    // The height test comes first, as it also keeps the remainder from dividing by zero.
    if (bitmapSize.height() <= 0 || bitmapSize.width() % bitmapSize.height() != 0)
        return 0;
    const int count = bitmapSize.width() / bitmapSize.height();
    // 64 by 16 gives 4 glyphs, while 80 by 16 gives 5 and so counts as one. A width of 0 also ends
    // as 1.
    return count > 0 && count < 5 ? count : 1;
}

int EffectiveSpacing(int spacing, int textWidth, int glyphWidth)
{
    return textWidth == 0 || glyphWidth == 0 || spacing == -1 ? 0 : spacing;
}

TVxGlyphPlacement PlaceGlyphAndCaption(const QRect &client, QSize glyph, QSize text,
                                       int spacing, int margin, TButtonLayout layout,
                                       TAlignment alignment,
                                       TVerticalAlignment verticalAlignment, QPoint offset)
{
    spacing = EffectiveSpacing(spacing, text.width(), glyph.width());
    margin = std::max(margin, 0); // -1 is the only negative margin a button takes
    // The margin comes off once: far-side text ends that far from the edge, and Align adds it for
    // the near side.
    const QSize available(client.width() - margin, client.height() - margin);
    QPoint p(0, 0); // text
    QPoint q(0, 0); // glyph, relative to the text until aligned
    switch (layout) {
    case blGlyphLeft:
    case blGlyphRight:
        p.setX(layout == blGlyphLeft ? glyph.width() + spacing : -glyph.width() - spacing);
        q.setX(layout == blGlyphLeft ? -glyph.width() - spacing : text.width() + spacing);
        q.setY((text.height() - glyph.height()) / 2);
        break;
    case blGlyphTop:
    case blGlyphBottom:
        p.setY(layout == blGlyphTop ? glyph.height() + spacing : -glyph.height() - spacing);
        q.setY(layout == blGlyphTop ? -glyph.height() - spacing : text.height() + spacing);
        q.setX((text.width() - glyph.width()) / 2);
        break;
    }
    // Both alignments run near side, far side, centre.
    Align(p.rx(), q.rx(), available.width(), text.width(), margin, alignment);
    Align(p.ry(), q.ry(), available.height(), text.height(), margin, verticalAlignment);
    // std::clamp needs an upper bound not below the lower one, hence the inner max; a glyph larger
    // than the face starts at 0. The text is not clamped.
    q.setX(std::clamp(q.x(), 0, std::max(available.width() - glyph.width(), 0)));
    q.setY(std::clamp(q.y(), 0, std::max(available.height() - glyph.height(), 0)));
    return {q + client.topLeft() + offset,
            QRect(p + client.topLeft() + offset, text)};
}

std::vector<QRect> ArrowRows(const QRect &arrowPart, QPoint offset, bool shortenRight)
{
    const int w = arrowPart.width() / 2;
    const int h = arrowPart.height() / 2;
    const int q = w / 2;
    // For a part 16 wide and 20 high at the origin, w = 8, h = 10 and q = 4, so y starts at 7 and
    // the rows span 4 to 12, with widths 8, 6, 4 and 2. With shortenRight they are 7, 5, 3 and 1.
    int y = arrowPart.top() + arrowPart.height() - h - q + 1;
    int left = arrowPart.left() + q;
    int right = arrowPart.left() + arrowPart.width() - q - (shortenRight ? 1 : 0); // exclusive
    std::vector<QRect> rows;
    while (left < right) {
        rows.emplace_back(left + offset.x(), y + offset.y(), right - left, 1);
        ++y;
        ++left;
        --right;
    }
    return rows;
}

} // namespace tolvane
