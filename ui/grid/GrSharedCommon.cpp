/*
 * Places boxes in rectangles and paints button faces, focus frames, text and alpha pictures onto a
 * caller's QPainter. Nothing is kept between calls: font, pen and clip come from the painter, so a
 * caller sets them first, and painter settings changed here are put back before the call ends.
 * Horizontal text goes through one local helper that settles reading order and sides, while
 * pictures with alpha go to DrawBlended with a formula for each pixel. The painting code takes
 * Right and Bottom as one past the last pixel.
 */
#include "ui/grid/GrSharedCommon.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

Qt::Alignment HorizontalFlag(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// Draws with the painter's layout direction set for the text's reading order; the alignment
// stands as given (right-to-left reading orders the characters, it does not swap the sides).
void DrawText(QPainter &painter, const QRect &rect, int flags, const QString &text,
              bool rightToLeft)
{
    const Qt::LayoutDirection previous = painter.layoutDirection();
    if (rightToLeft)
        painter.setLayoutDirection(Qt::RightToLeft);
    // Without AlignAbsolute Qt would swap left and right while the layout direction is
    // right-to-left.
    painter.drawText(rect, flags | Qt::AlignAbsolute, text);
    painter.setLayoutDirection(previous);
}

} // namespace

bool TCalcProvider::RectsOverlap(const TRect &a, const TRect &b)
{
    return !(a.Right < b.Left || a.Left > b.Right || a.Bottom < b.Top || a.Top > b.Bottom);
}

// Centring ignores the margin and halves both lengths on their own: a box 5 wide in a rectangle 10
// wide starts at 5 - 2 = 3, not at (10 - 5) / 2 = 2. A box 20 wide starts at -5, left of the
// rectangle.
QPoint TCalcProvider::PlaceInRect(int width, int height, TVerticalAlignment verticalAlignment,
                                  TAlignment alignment, const TRect &rect, int margin)
{
    int x = rect.Left + margin;
    if (alignment == taRightJustify)
        x = rect.Right - width - margin;
    else if (alignment == taCenter)
        x = rect.Left + rect.Width() / 2 - width / 2;
    int y = rect.Top + margin;
    if (verticalAlignment == taAlignBottom)
        y = rect.Bottom - height - margin;
    else if (verticalAlignment == taVerticalCenter)
        y = rect.Top + rect.Height() / 2 - height / 2;
    return {x, y};
}

// The deltas are added to the edges, so shrinking takes positive dLeft and dTop but negative
// dRight and dBottom.
TRect TCalcProvider::ResizeRect(const TRect &rect, int dLeft, int dTop, int dRight, int dBottom)
{
    return {rect.Left + dLeft, rect.Top + dTop, rect.Right + dRight, rect.Bottom + dBottom};
}

void TGraphicsProvider::DrawRaisedFace(QPainter &painter, const TRect &rect, bool dark)
{
    painter.fillRect(TCalcProvider::ResizeRect(rect, 1, 1, -1, -1).ToQRect(),
                     SysQColor(clBtnFace));
    const QColor light = SysQColor(clBtnHighlight);
    const QColor shadow = SysQColor(dark ? clWindowFrame : clBtnShadow);
    // The light lines stop one pixel short, which leaves the top-right and bottom-left corners to
    // the shadow lines.
    painter.fillRect(QRect(rect.Left, rect.Top, rect.Width() - 1, 1), light);
    painter.fillRect(QRect(rect.Left, rect.Top, 1, rect.Height() - 1), light);
    painter.fillRect(QRect(rect.Left, rect.Bottom - 1, rect.Width(), 1), shadow);
    painter.fillRect(QRect(rect.Right - 1, rect.Top, 1, rect.Height()), shadow);
}

void TGraphicsProvider::DrawFocus(QPainter &painter, const TRect &rect, bool solid)
{
    if (rect.IsEmpty())
        return;
    if (solid) {
        const QColor color = SysQColor(clHighlight);
        painter.fillRect(QRect(rect.Left, rect.Top, rect.Width(), 1), color);
        painter.fillRect(QRect(rect.Left, rect.Bottom - 1, rect.Width(), 1), color);
        painter.fillRect(QRect(rect.Left, rect.Top, 1, rect.Height()), color);
        painter.fillRect(QRect(rect.Right - 1, rect.Top, 1, rect.Height()), color);
        return;
    }
    // Every second pixel of the frame inverted, as the platform's focus frame: it shows on any
    // colour, and drawn twice it is gone.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    // The parity follows painter coordinates, not the frame's corner. The raster operation ignores
    // the source colour, so the black passed here has no effect on the result.
    for (int x = rect.Left; x < rect.Right; ++x) {
        for (const int y : {rect.Top, rect.Bottom - 1})
            if ((x + y) % 2 == 0)
                painter.fillRect(x, y, 1, 1, Qt::black);
    }
    // Runs one row inside at both ends: the corners belong to the loop above, and inverting them a
    // second time would undo them.
    for (int y = rect.Top + 1; y < rect.Bottom - 1; ++y) {
        for (const int x : {rect.Left, rect.Right - 1})
            if ((x + y) % 2 == 0)
                painter.fillRect(x, y, 1, 1, Qt::black);
    }
    painter.restore();
}

void TGraphicsProvider::DrawTextLine(QPainter &painter, const TRect &rect, bool rightToLeft,
                                     const QString &text, TAlignment alignment)
{
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.Width());
    DrawText(painter, rect.ToQRect(),
             HorizontalFlag(alignment) | Qt::AlignVCenter | Qt::TextSingleLine, shown,
             rightToLeft);
}

void TGraphicsProvider::DrawTextBlock(QPainter &painter, const TRect &rect, bool rightToLeft,
                                      const QString &text, bool wordWrap,
                                      TVerticalAlignment verticalAlignment, TAlignment alignment)
{
    int flags = HorizontalFlag(alignment);
    TRect area = rect;
    QString shown = text;
    if (wordWrap) {
        // Lines break at every line end, measured as drawn.
        shown = WithLineFeeds(text);
        // The height of 0x10000 only gives the measuring room; width and wrap flag match the
        // drawing below, so both break lines alike.
        const int height = painter.fontMetrics()
                               .boundingRect(QRect(0, 0, rect.Width(), 0x10000),
                                             flags | Qt::TextWordWrap, shown)
                               .height();
        // The text is laid out from the top and the area's top edge moves instead. In a rectangle
        // 20 high, centred text 15 high moves down by 2.5, rounded to 2, and text 17 high by 1.5,
        // also 2; text 30 high starts 5 above the rectangle.
        flags |= Qt::TextWordWrap | Qt::AlignTop;
        if (verticalAlignment == taAlignBottom)
            area.Top = area.Bottom - height;
        else if (verticalAlignment == taVerticalCenter) // a half goes to the even neighbour
            area.Top += static_cast<int>(std::nearbyint((rect.Height() - height) / 2.0));
    } else {
        flags |= Qt::TextSingleLine;
        flags |= verticalAlignment == taAlignBottom      ? Qt::AlignBottom
                 : verticalAlignment == taVerticalCenter ? Qt::AlignVCenter
                                                         : Qt::AlignTop;
    }
    DrawText(painter, area.ToQRect(), flags, shown, rightToLeft);
}

void TDrawProvider::DrawBitmapAlpha(QPainter &painter, int x, int y, const QImage &picture)
{
    if (!picture.hasAlphaChannel()) {
        painter.drawImage(x, y, picture);
        return;
    }
    // DrawBlended hands over source channels not multiplied by alpha, as this formula needs. The
    // two parts round apart: alpha 51, source 3 and background 2 give round(0.6) + round(1.6) = 3,
    // where rounding the sum 2.2 would give 2.
    DrawBlended(painter, x, y, picture, [](QRgb source, QRgb background) {
        const double alpha = qAlpha(source);
        const auto channel = [alpha](int from, int below) {
            const long value = std::lround(alpha * from / 255.0) +
                               std::lround((1.0 - alpha / 255.0) * below);
            return static_cast<int>(std::clamp(value, 0L, 255L));
        };
        return qRgb(channel(qRed(source), qRed(background)),
                    channel(qGreen(source), qGreen(background)),
                    channel(qBlue(source), qBlue(background)));
    });
}

void DrawVerticalText(QPainter &painter, const TRect &rect, const QString &text, bool multiLine)
{
    QStringList lines{text};
    // Only a carriage return starts the split, so text with bare line feeds stays one line. The
    // pattern tries the CR LF pair first, or each pair would count as two breaks.
    if (multiLine && text.contains(u'\r'))
        lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    const int step = painter.fontMetrics().height();
    TRect area = rect;
    for (const QString &line : lines) {
        // Turned about the bottom-left corner: the text's baseline runs upwards from there.
        painter.save();
        painter.translate(area.Left, area.Bottom);
        painter.rotate(-90);
        // After the turn x runs up the page and y to the right, so the area's height serves as the
        // text's width and its width as the text's height.
        painter.drawText(QRect(0, 0, area.Height(), area.Width()),
                         Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop | Qt::TextSingleLine,
                         line);
        painter.restore();
        area.Left += step;
    }
}

} // namespace tolvane
