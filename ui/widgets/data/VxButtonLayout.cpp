/*
 * Computes where a button's glyph, caption and drop-down mark go, and the colours and frame rings
 * they are painted with, from values passed in and with no state kept between calls.
 * ComputeGlyphLayout is the centre: it works out the room left for the caption, fits and measures
 * the text, resolves automatic margin and spacing, then places both parts and shifts them into the
 * client rectangle. Its glyph position and text bounds have the form PopupMarkPosition takes,
 * whose point in turn suits PopupMarkRows. The colour functions work on separate red, green and
 * blue bytes, and SpeedButtonFrame derives its light and dark edges from the face through them.
 */
#include "ui/widgets/data/VxButtonLayout.h"

#include "ui/widgets/data/UVxSupportUtils.h"

#include <algorithm>

namespace tolvane {

namespace {

bool Horizontal(TButtonLayout layout)
{
    return layout == blGlyphLeft || layout == blGlyphRight;
}

// An automatic value reserves no room while the caption is being fitted, since it can only be
// worked out once the text has been measured.
int Given(int value)
{
    return value == -1 ? 0 : value;
}

// The axis value of a point or size: x/width for a horizontal layout, y/height otherwise.
int &Along(QPoint &point, bool horizontal)
{
    // rx() and ry() return references, so the caller can assign through this overload;
    // ComputeGlyphLayout places both parts that way along the layout's axis.
    return horizontal ? point.rx() : point.ry();
}
int Along(QSize size, bool horizontal)
{
    return horizontal ? size.width() : size.height();
}

QSize MeasureCaption(const QString &caption, const QFontMetrics &metrics, QSize available,
                     int flags)
{
    if (caption.isEmpty())
        return {};
    // The height of 0 does not limit the measurement, and vertical centring may shift the measured
    // rectangle, so just its width and height are used. Both are capped at the available room; a
    // wrapped caption that is too tall is cut there.
    const QRect measured =
        metrics.boundingRect(QRect(0, 0, available.width(), 0), flags, caption);
    return {std::min(measured.width(), available.width()),
            std::min(measured.height(), available.height())};
}

// Margin and spacing once the -1 ("automatic") values are resolved.
void ResolveMarginAndSpacing(const TVxGlyphLayoutParams &params, QSize client, QSize glyph,
                             QSize text, QPoint glyphPos, int &margin, int &spacing)
{
    const bool horizontal = Horizontal(params.Layout);
    const int clientAxis = Along(client, horizontal);
    const int glyphAxis = Along(glyph, horizontal);
    const int textAxis = Along(text, horizontal);
    const bool centred = params.Alignment & Qt::AlignHCenter;
    const bool right = params.Alignment & Qt::AlignRight;
    // The free room is split in three: with a client of 100, a glyph of 16 and a text of 40, 44 /
    // 3 gives 14, so the glyph starts at 14 and the text at 44. Alignment plays no part along the
    // axis here.
    if (margin == -1 && spacing == -1) {
        margin = spacing = (clientAxis - (glyphAxis + textAxis)) / 3;
    } else if (margin == -1) {
        // The group is centred as a whole: client 100, glyph 16, spacing 4 and text 40 total 60,
        // so the margin is 50 - 30 = 20. Vertical layouts take this path whatever the alignment,
        // which for them moves the caption sideways only.
        const int total = glyphAxis + spacing + textAxis;
        if (centred || !horizontal)
            margin = clientAxis / 2 - total / 2;
        else if (params.Layout == blGlyphRight)
            margin = right ? 0 : client.width() - text.width() - glyph.width();
        else
            margin = glyphPos.x();
    } else if (spacing == -1) {
        // Centres the text in the room beyond the glyph: client 100, margin 4, glyph 16 and text
        // 40 give 80 / 2 - 20 = 20.
        spacing = (clientAxis - (margin + glyphAxis)) / 2 - textAxis / 2;
    }
}

} // namespace

int CaptionTextFlags(Qt::Alignment alignment, bool wordWrap)
{
    // The caption's accelerator is shown underlined.
    return int(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextShowMnemonic
           | (wordWrap ? Qt::TextWordWrap : 0);
}

QString FitCaption(const QString &caption, const QFontMetrics &metrics, int width, bool wordWrap)
{
    if (wordWrap)
        return caption;
    // Lines are shortened one by one, so a long line gets its ellipsis without costing the others
    // their text.
    QStringList lines = caption.split(u'\n');
    for (QString &line : lines)
        if (metrics.horizontalAdvance(line) > width)
            line = ShortenTextToWidth(line, metrics, width);
    QString result = lines.join(u'\n');
    while (result.endsWith(u'\n') || result.endsWith(u'\r'))
        result.chop(1);
    return result;
}

TVxGlyphLayout ComputeGlyphLayout(const TVxGlyphLayoutParams &params, const QFontMetrics &metrics)
{
    const QSize client = params.Client.size();
    QSize glyph = params.GlyphSize;
    const bool horizontal = Horizontal(params.Layout);

    // A client 100 wide with a glyph of 16, margin 4, automatic spacing and a drop-down mark
    // leaves 100 - 16 - 4 - 0 - 9 = 71 for the caption.
    QSize available = horizontal
                          ? QSize(client.width() - glyph.width() - Given(params.Margin)
                                      - Given(params.Spacing)
                                      - (params.PopupMark ? PopupMarkWidth : 0),
                                  client.height())
                          : QSize(client.width(), client.height() - glyph.height()
                                                      - Given(params.Margin)
                                                      - Given(params.Spacing));
    // A button smaller than its glyph and margins would otherwise give a negative size to the
    // fitting and measuring below.
    available = available.expandedTo(QSize(0, 0));

    const int flags = CaptionTextFlags(params.Alignment, params.WordWrap);
    const QString caption = FitCaption(params.Caption, metrics, available.width(), params.WordWrap);
    QSize text = MeasureCaption(caption, metrics, available, flags);

    // The mark's room goes to the part it is drawn beside, by the same choice as in
    // PopupMarkPosition. This has to follow the measuring and precede the placing, so that glyph,
    // caption and mark are positioned as one group; the returned text bounds include the added
    // width.
    if (params.PopupMark) {
        if (glyph.width() == 0 || glyph.height() == 0 || params.Layout == blGlyphLeft)
            text.rwidth() += PopupMarkWidth;
        else
            glyph.rwidth() += 6;
    }

    QPoint glyphPos;
    QPoint textPos;
    if (horizontal) {
        glyphPos.setY((client.height() - glyph.height()) / 2);
        textPos.setY((client.height() - text.height()) / 2);
    } else {
        glyphPos.setX((client.width() - glyph.width()) / 2);
        textPos.setX((client.width() - text.width()) / 2);
    }

    // In a horizontal layout these x values are provisional: the switch below overwrites them, and
    // the glyph's x matters only as a possible automatic margin. In a vertical layout the
    // caption's x is final, while the glyph stays centred.
    if (!(params.Alignment & Qt::AlignHCenter)) {
        if (params.Alignment & Qt::AlignRight) {
            textPos.setX(client.width() - text.width());
            if (horizontal)
                glyphPos.setX(client.width() - glyph.width() - text.width());
        } else if (horizontal) {
            glyphPos.setX(0);
            textPos.setX(glyph.width());
        } else {
            textPos.setX(0);
        }
    }

    int margin = params.Margin;
    int spacing = params.Spacing;
    // Without a glyph there is nothing to space, and a spacing of 0 also steers an automatic
    // margin to the centring branch: a text of 40 in 100 starts at 30 and not at a third of the
    // free room.
    if (text.width() == 0 || glyph.width() == 0)
        spacing = 0;
    ResolveMarginAndSpacing(params, client, glyph, text, glyphPos, margin, spacing);

    // The glyph is set from its edge first because the text is set from the glyph. With client
    // 100, margin 20, glyph 16, spacing 4 and text 40, a left glyph gives 20 and 40, a right glyph
    // 64 and 20.
    switch (params.Layout) {
    case blGlyphLeft:
    case blGlyphTop:
        Along(glyphPos, horizontal) = margin;
        Along(textPos, horizontal) =
            Along(glyphPos, horizontal) + Along(glyph, horizontal) + spacing;
        break;
    case blGlyphRight:
    case blGlyphBottom:
        Along(glyphPos, horizontal) =
            Along(client, horizontal) - margin - Along(glyph, horizontal);
        Along(textPos, horizontal) =
            Along(glyphPos, horizontal) - spacing - Along(text, horizontal);
        break;
    }

    // Up to here positions count from the client's own corner.
    const QPoint shift = params.Client.topLeft() + params.Offset;
    return {glyphPos + shift, QRect(textPos + shift, text), caption};
}

QPoint PopupMarkPosition(const QRect &client, TButtonLayout layout, const QPoint &glyphPos,
                         const QSize &drawnGlyphSize, const QRect &textBounds, bool hasCaption)
{
    if (layout != blGlyphLeft && drawnGlyphSize.width() > 0 && drawnGlyphSize.height() > 0)
        return {glyphPos.x() + drawnGlyphSize.width() + 1,
                glyphPos.y() + drawnGlyphSize.height() / 2};
    // Rectangles here end one past their last pixel, as the layout rules count.
    const int x = hasCaption ? textBounds.x() + textBounds.width() + 3
                             : (client.left() + client.left() + client.width() - 7) / 2;
    return {x, textBounds.y() + textBounds.height() / 2};
}

std::vector<QRect> PopupMarkRows(int x, int y)
{
    std::vector<QRect> rows;
    // Each row starts one pixel further right and is two narrower, which keeps the triangle
    // symmetric about x + 3; y is its second row.
    for (int row = 0; row < 4; ++row)
        rows.emplace_back(x + row, y - 1 + row, 7 - 2 * row, 1);
    return rows;
}

TColor GrayedColor(TColor color, TColor transparentColor, TColor btnFace)
{
    if (color == transparentColor || (color & 0xFFFFFF) == (btnFace & 0xFFFFFF))
        return color;
    // The weights add up to 256, so the shift by 8 divides by their sum and white stays 255. A
    // colour of (200, 100, 50) gives 31850 >> 8 = 124.
    const int gray =
        (GetRValue(color) * 77 + GetGValue(color) * 150 + GetBValue(color) * 29) >> 8;
    return RGB(gray, gray, gray);
}

QPoint DropDownMenuPoint(TVxDropDownMenuPos position, TPopupAlignment alignment, QSize button)
{
    const int width = button.width();
    const int height = button.height();
    if (position == dmpBottom) {
        switch (alignment) {
        case paLeft: return {-1, height};
        case paRight: return {width + 1, height};
        case paCenter: return {width / 2, height};
        }
    }
    switch (alignment) {
    case paLeft: return {width, -1};
    case paRight: return {-1, -1};
    case paCenter: return {width / 2, height};
    }
    return {};
}

TColor LightenBy64(TColor color)
{
    // Channels stop at 255 rather than wrapping into a dark value: 240 becomes 255.
    return RGB(std::min(GetRValue(color) + 64, 255), std::min(GetGValue(color) + 64, 255),
               std::min(GetBValue(color) + 64, 255));
}

TColor DarkenBy64(TColor color)
{
    return RGB(std::max(GetRValue(color) - 64, 0), std::max(GetGValue(color) - 64, 0),
               std::max(GetBValue(color) - 64, 0));
}

TVxFrameLook SpeedButtonFrame(bool pressed, TButtonStyle style, bool flat, TColor face)
{
    const TColor light = LightenBy64(face);
    const TColor dark = DarkenBy64(face);
    // bsAutoDetect counts as the new style.
    const bool newStyle = style != bsWin31;
    if (pressed) {
        if (newStyle)
            return flat ? TVxFrameLook{{{dark, light}}}
                        : TVxFrameLook{{{clWindowFrame, light}, {dark, face}}};
        return flat ? TVxFrameLook{{{clWindowFrame, light}}}
                    : TVxFrameLook{{{clWindowFrame, clWindowFrame}}, true};
    }
    if (newStyle)
        return flat ? TVxFrameLook{{{light, dark}}}
                    : TVxFrameLook{{{light, clWindowFrame}, {face, dark}}};
    return flat ? TVxFrameLook{{{light, clWindowFrame}}}
                : TVxFrameLook{{{clWindowFrame, clWindowFrame}, {light, dark}}};
}

} // namespace tolvane
