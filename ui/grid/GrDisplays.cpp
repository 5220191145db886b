/*
 * Paints the parts of a grid around its data cells: headers, footers, input cells, the indicator
 * column and dividers, each in one of several looks. TStyleDisplay holds the shared work of
 * measuring, placing and drawing text, glyphs and sort arrows, and the other display classes
 * supply backgrounds and small corrections to the text area. A header is painted as background,
 * then content, then the caller's hook; a footer follows the same path inside a clip. Everything
 * goes to the one Painter, which must be set before drawing starts. Rectangles are half open:
 * Right and Bottom lie just outside the painted pixels.
 */
#include "ui/grid/GrDisplays.h"

#include "platform/UFormatFloat.h"
#include "platform/UFormatSettings.h"
#include "ui/grid/GrSharedCommon.h"
#include "ui/grid/GrSharedDraw.h"
#include "ui/grid/GrThemes.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace tolvane {

namespace {

// The extra room a sorted column keeps for its arrow right of a right-aligned caption.
constexpr int SortArrowRoom = 19;
// The shift for a sorted, right-aligned caption that stands beside a glyph. It exceeds
// SortArrowRoom, so the arrow, placed that far after the text, still has 12 pixels before the
// padding.
constexpr int SortedGlyphRoom = 31;

// The Office-like looks take their lines from these slots of the colour scheme.
constexpr int SchemeLineSlot = 2;
// Parts neighbouring headers in the Office look; the last column draws no such line.
constexpr int SchemeSeparatorSlot = 10;
// Serves both as the lower gradient colour and as the divider fill of the 2007 look.
constexpr int SchemeFillSlot = 11;

// A single line is centred in the height; the lines of a multi-line text start at the top.
// Right-to-left reading changes the order of the characters, not the side the text keeps to.
int TextFlags(TAlignment alignment, bool multiLine)
{
    // Without AlignAbsolute Qt would swap left and right once DrawCaption sets the painter to
    // right-to-left.
    const int flags = int(HorizontalAlignment(alignment) | Qt::AlignAbsolute);
    return multiLine ? flags | Qt::AlignTop : flags | Qt::AlignVCenter | Qt::TextSingleLine;
}

// The filled 9 × 5 sort arrow at (x, y), pointing up for ascending.
QPolygon SortTriangle(int x, int y, bool ascending)
{
    // At (10, 20) the ascending arrow has its corners at (10, 24), (14, 20) and (18, 24).
    if (ascending)
        return QPolygon({QPoint(x, y + 4), QPoint(x + 4, y), QPoint(x + 8, y + 4)});
    return QPolygon({QPoint(x, y), QPoint(x + 4, y + 4), QPoint(x + 8, y)});
}

// One place of an edit mask: a placeholder that takes a character of the text, in the case
// the mask asks for there, or a literal.
struct TMaskPlace
{
    // Tells which other field counts: Literal is read only when this is false, CaseMode only when
    // it is true.
    bool Placeholder;
    QChar Literal;
    int CaseMode; // 1 upper, -1 lower, 0 as typed
};

// The places of a mask. Placeholders are L l A a C c 0 9 #; other characters are literals
// ("\" makes the next one literal, ":" and "/" are the time and date separators). ">" and "<"
// turn what follows to upper or lower case, "<>" ends that. "!" marks a mask whose text fills
// it from the right.
std::vector<TMaskPlace> MaskPlaces(const QString &mask, bool &fromRight)
{
    static const QString placeholders = QStringLiteral("LlAaCc09#");
    std::vector<TMaskPlace> places;
    fromRight = false;
    // Stays in force for all placeholders that follow until another case mark changes it. Literals
    // are stored with 0 and keep the case they have in the mask.
    int caseMode = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar m = mask[i];
        if (m == u'!') {
            // The mark sets the direction for the whole mask wherever it stands, and takes no
            // place of its own.
            fromRight = true;
        } else if (m == u'<' && i + 1 < mask.size() && mask[i + 1] == u'>') {
            // This pair has to be tested before the single marks, or "<>" would be read as lower
            // case followed by upper case.
            caseMode = 0;
            ++i;
        } else if (m == u'>' || m == u'<') {
            caseMode = m == u'>' ? 1 : -1;
        } else if (placeholders.contains(m)) {
            places.push_back({true, QChar(), caseMode});
        } else if (m == u'\\' && i + 1 < mask.size()) {
            // Stepping over the escaped character keeps it from being read as a placeholder or
            // mark. A backslash at the very end has nothing to escape and falls through to the
            // last branch as a literal.
            places.push_back({false, mask[++i], 0});
        } else if (m == u':') {
            // The separator comes from the current format settings, so the shown character may
            // differ from the one in the mask.
            places.push_back({false, FormatSettings().TimeSeparator, 0});
        } else if (m == u'/') {
            places.push_back({false, FormatSettings().DateSeparator, 0});
        } else {
            places.push_back({false, m, 0});
        }
    }
    return places;
}

// An edit mask applied to a text: "mask;save literals;blank". Each placeholder takes the next
// character of the text, or the mask's blank (a space when it names none) when the text is
// used up; when the mask saves literals the text holds them too, and a literal of the text in
// its place is passed over. A text shorter than the mask leaves its blanks at the end, or with
// "!" at the start: the text is then matched from its last character and the mask's last place
// backwards.
QString FormatMaskText(const QString &editMask, const QString &value)
{
    // Splitting yields at least one section even for an empty mask, so sections.front() below is
    // valid.
    const QStringList sections = editMask.split(u';');
    // Only a second section of exactly "0" says that the text holds no literals; a missing one
    // counts as saving them.
    const bool saveLiterals = sections.size() < 2 || sections[1] != QLatin1String("0");
    const QChar blank =
        sections.size() > 2 && !sections[2].isEmpty() ? sections[2].front() : QChar(u' ');
    bool fromRight = false;
    const std::vector<TMaskPlace> places = MaskPlaces(sections.front(), fromRight);
    const qsizetype count = qsizetype(places.size());
    const qsizetype step = fromRight ? -1 : 1;
    // Starting from blanks means that a placeholder the text does not reach needs no further work.
    QString result(count, blank);
    // Points at the next unused character. Running backwards it ends at -1, forwards at
    // value.size(), which is why textLeft tests both ends.
    qsizetype next = fromRight ? value.size() - 1 : 0;
    for (qsizetype k = 0; k < count; ++k) {
        // k counts the steps and i is the place filled. With "000-0000;0;_" the text "51234" gives
        // "512-34__"; with "!" in front of the mask it gives "__5-1234".
        const qsizetype i = fromRight ? count - 1 - k : k;
        const TMaskPlace &place = places[size_t(i)];
        const bool textLeft = next >= 0 && next < value.size();
        if (!place.Placeholder) {
            // The text moves on only if it really has the literal here. So with "000-0000" both
            // "555-1234" and "5551234" come out as "555-1234", and no digit is lost.
            if (saveLiterals && textLeft && value[next] == place.Literal)
                next += step;
            result[i] = place.Literal;
        } else if (textLeft) {
            const QChar c = value[next];
            next += step;
            // The character is not checked against the kind of placeholder; only its case may
            // change. Characters left over after the last place are dropped.
            result[i] = place.CaseMode > 0 ? c.toUpper() : place.CaseMode < 0 ? c.toLower() : c;
        }
    }
    return result;
}

} // namespace

TStyleDisplay::TStyleDisplay(QWidget *owner) : FOwner(owner) {}

// Copies the look settings only. The painter, the owner and the two painted hooks of this object
// stay as they are.
void TStyleDisplay::Assign(const TStyleDisplay &source)
{
    RightToLeft = source.RightToLeft;
    DrawSortArrows = source.DrawSortArrows;
    DrawHeaderBackgrounds = source.DrawHeaderBackgrounds;
    Themed = source.Themed;
    OwnerColor = source.OwnerColor;
}

// Every drawing method reaches the painter through here, so Painter has to be set first; the
// assertion checks this only in builds that keep assertions.
QPainter &TStyleDisplay::Canvas() const
{
    Q_ASSERT(Painter);
    return *Painter;
}

// Draws horizontal and vertical lines only; a slanted line or a single point gives nothing. The
// larger coordinate is left out whichever way round the points come, so 0 to 10 and 10 to 0 both
// cover pixels 0 to 9. Filling a rectangle leaves the painter's pen and brush alone.
void TStyleDisplay::Line(int x1, int y1, int x2, int y2, TColor color) const
{
    // Lines end before their last point, as the platform draws them.
    if (x1 == x2 && y1 != y2)
        Canvas().fillRect(QRect(x1, std::min(y1, y2), 1, std::abs(y2 - y1)), SysQColor(color));
    else if (y1 == y2 && x1 != x2)
        Canvas().fillRect(QRect(std::min(x1, x2), y1, std::abs(x2 - x1), 1), SysQColor(color));
}

void TStyleDisplay::Pixel(int x, int y, TColor color) const
{
    Canvas().fillRect(QRect(x, y, 1, 1), SysQColor(color));
}

// An empty rectangle is skipped, so callers may pass one they have shrunk to nothing.
void TStyleDisplay::Fill(const TRect &rect, TColor color) const
{
    if (!rect.IsEmpty())
        Canvas().fillRect(rect.ToQRect(), SysQColor(color));
}

// Shortens the text to the width of the rectangle and draws it with the painter's current font and
// pen, which the caller must have set beforehand.
void TStyleDisplay::DrawCaption(const TRect &rect, const QString &text, TAlignment alignment,
                                bool multiLine) const
{
    QPainter &painter = Canvas();
    const QFontMetrics metrics(painter.font());
    // Each line of a caption of several lines ends in an ellipsis where it is cut.
    const auto cut = [&](const QString &line) {
        return metrics.elidedText(line, Qt::ElideRight, rect.Width());
    };
    const QString shown = multiLine ? CutEachLine(text, cut) : cut(text);
    // The painter is shared with later drawing, so its direction is kept here and put back after
    // the text. When RightToLeft is off, the painter's own direction applies.
    const Qt::LayoutDirection direction = painter.layoutDirection();
    if (RightToLeft)
        painter.setLayoutDirection(Qt::RightToLeft);
    painter.drawText(rect.ToQRect(), TextFlags(alignment, multiLine), shown);
    painter.setLayoutDirection(direction);
}

int TStyleDisplay::GetHeaderIndent(const TGrCustomColumn &column) const
{
    if (!DrawSortArrows || !DrawHeaderBackgrounds)
        return 0;
    return Themed && column.Header().DisplayMode() == dmTextOnly ? 11 : 2;
}

// The width the header's content needs, without margins or arrow room. It measures with the
// column's font instead of the painter's, so it can be called outside painting.
int TStyleDisplay::HeaderWidth(const TGrCustomColumn &column) const
{
    const TColumnHeader &header = column.Header();
    const QFontMetrics metrics(column.Font());
    // Vertical text runs along the height, so it takes only one font height of the width.
    const int text = header.Orientation() == hoVertical
                         ? metrics.height()
                         : TextWidthByDrawText(metrics, header.Caption());
    const int glyph = header.Glyph().width();
    switch (header.DisplayMode()) {
    case dmImageOnly:
        return glyph;
    // A gap of 2 parts the two: a glyph of 16 and a text of 40 need 58. A missing glyph counts as
    // 0 wide.
    case dmTextAndImage:
        return glyph + text + 2;
    case dmTextOnly:
        return text;
    }
    return 8;
}

// Works out where glyph and text start, for headers and footers alike. A GlyphX of -1 tells the
// caller that there is no glyph to draw, and TextWidth includes 2 spare pixels.
TStyleDisplay::TContentPlace TStyleDisplay::PlaceContent(const TGrCustomColumn &column,
                                                         const TColumnPart &part,
                                                         TAlignment alignment,
                                                         const QString &text, const TRect &rect,
                                                         bool vertical, bool multiLine,
                                                         int sortedGlyphShift) const
{
    // Measures with the painter's font, so the font must be set before the call or the text will
    // not fit its place.
    const QFontMetrics metrics(Canvas().font());
    TContentPlace place;
    if (vertical)
        place.TextWidth = metrics.height() + 2;
    else if (!text.isEmpty())
        place.TextWidth =
            (multiLine ? TextWidthByDrawText(metrics, text) : TextWidthW(metrics, text)) + 2;
    else
        place.TextWidth = 2;
    const QImage &glyph = part.Glyph();
    const int glyphWidth = glyph.width();
    // A part without an image is laid out as text only, whatever its display mode says.
    if (glyph.isNull() || part.DisplayMode() == dmTextOnly) {
        switch (alignment) {
        case taRightJustify:
            place.TextStart = rect.Right - place.TextWidth - 2;
            if (column.Sorted())
                place.TextStart -= SortArrowRoom;
            break;
        case taCenter:
            // In a rectangle from 0 to 100 a text of 40 has a TextWidth of 42 and starts at 29.
            place.TextStart = rect.Left + (rect.Width() - place.TextWidth) / 2;
            break;
        default:
            place.TextStart = rect.Left + 2;
        }
        place.GlyphX = -1;
        return place;
    }
    switch (alignment) {
    case taRightJustify:
        // Counted back from the right edge. With Right 200, a glyph of 16, a TextWidth of 42 and a
        // padding of 4, the glyph starts at 136 and the text at 154, so the text ends at 196, just
        // before the padding.
        place.GlyphX = rect.Right - glyphWidth - place.TextWidth - column.Padding() - 2;
        // In the same example a shift of 31 moves the text's end to 165. The arrow then starts 19
        // further on, at 184, and its last pixel is at 192, inside the column.
        if (column.Sorted())
            place.GlyphX -= sortedGlyphShift;
        place.TextStart = place.GlyphX + glyphWidth + 2;
        break;
    case taCenter: {
        // Glyph, gap and text are centred as one block, not each by itself.
        const int block = glyphWidth + 2 + place.TextWidth;
        place.GlyphX = rect.Left + (rect.Width() - block) / 2;
        place.TextStart = place.GlyphX + glyphWidth + 2;
        break;
    }
    default:
        // Text after a glyph of 16 starts 24 pixels from the left edge: 3 before the glyph and 5
        // after it.
        place.GlyphX = rect.Left + 3;
        place.TextStart = place.GlyphX + glyphWidth + 5;
    }
    return place;
}

// Centres the glyph in the height; one taller than the rectangle begins above its top.
void TStyleDisplay::DrawGlyph(const QImage &glyph, int x, const TRect &rect) const
{
    DrawBitmapMasked(Canvas(), x, rect.Top + (rect.Height() - glyph.height()) / 2, glyph);
}

// The drawing options decide which steps run: doCustomOnly leaves everything to the hook, doNormal
// and doCustom draw both steps, and another value gets a background without content. The hook
// comes last so that it can paint over the rest.
void TStyleDisplay::DrawHeader(TGrCustomColumn &column, const TRect &rect)
{
    const TDrawingOptions options = column.Header().DrawingOptions();
    if (DrawHeaderBackgrounds && options != doCustomOnly)
        DrawHeaderBackground(column, rect);
    if (options == doNormal || options == doCustom)
        DrawHeaderContent(column, rect);
    if (OnHeaderPainted)
        OnHeaderPainted(*this, column.Index(), rect);
}

void TStyleDisplay::DrawHeaderContent(TGrCustomColumn &column, const TRect &rect)
{
    const TColumnHeader &header = column.Header();
    const bool vertical = header.Orientation() == hoVertical;
    // The alignment is settled here, so the caption below is drawn left-justified from TextStart.
    // Passing the header's alignment on again would move the text away from the glyph and the
    // arrow.
    const TContentPlace place =
        PlaceContent(column, header, header.Alignment(), header.Caption(), rect, vertical,
                     header.MultiLine(), SortedGlyphRoom);
    if (place.GlyphX >= 0)
        DrawGlyph(header.Glyph(), place.GlyphX, rect);
    if (header.DisplayMode() != dmImageOnly) {
        // A centred or right-aligned caption that is too wide would start left of the column.
        // Holding it at the left edge makes it lose its end to the ellipsis and not its beginning.
        const TRect textRect =
            AdjustTextRect({std::max(place.TextStart, rect.Left), rect.Top, rect.Right, rect.Bottom});
        Canvas().setPen(SysQColor(clBtnText));
        if (vertical)
            DrawVerticalText(Canvas(), textRect, header.Caption(), header.MultiLine());
        else
            DrawCaption(textRect, header.Caption(), taLeftJustify, header.MultiLine());
    }
    if (DrawSortArrows && column.Sorted()) {
        // Follows the text, not the column edge: with TextStart 2 and TextWidth 42 the arrow
        // covers 63 to 71. If the header hides arrows that do not fit, Right must then be at least
        // 72.
        const int x = place.TextStart + place.TextWidth + SortArrowRoom;
        if ((x + 8 < rect.Right || !header.HideArrow()) && !(GetCapabilities() & scNoSortArrow))
            DrawSortArrow(x, rect.Top + rect.Height() / 2 - 4, column.SortKind() == skAscending);
    }
    if (column.IsPressed() && (GetCapabilities() & scInvertPressed)) {
        TRect inverted = rect;
        if (column.IsOnlyVisible())
            --inverted.Left;
        else
            --inverted.Right;
        QPainter &painter = Canvas();
        painter.save();
        // XOR with white turns each colour into its opposite, so this has to come after
        // background, caption and arrow. The save and restore keep the mode from affecting later
        // drawing.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(inverted.ToQRect(), Qt::white);
        painter.restore();
    }
}

// Takes the top left corner of the arrow. The themed form is a flat grey triangle, the other one
// is made of single lines.
void TStyleDisplay::DrawSortArrow(int x, int y, bool ascending)
{
    QPainter &painter = Canvas();
    if (Themed) {
        painter.save();
        painter.setPen(SysQColor(clGrayText));
        painter.setBrush(SysQColor(clGrayText));
        painter.drawPolygon(SortTriangle(x, y, ascending));
        painter.restore();
        return;
    }
    // An 8 × 7 triangle in relief: lit from the top left.
    painter.save();
    // The left side is in shadow while the right side and the base are light, which makes the
    // arrow look sunk. The base is drawn last and so lightens the lower left corner it shares with
    // the shadow side.
    if (ascending) {
        painter.setPen(SysQColor(clBtnShadow));
        painter.drawLine(x + 3, y, x, y + 6);
        painter.setPen(SysQColor(clBtnHighlight));
        painter.drawLine(x + 4, y, x + 7, y + 6);
        painter.drawLine(x, y + 6, x + 7, y + 6);
    } else {
        painter.setPen(SysQColor(clBtnShadow));
        painter.drawLine(x, y, x + 7, y);
        painter.drawLine(x, y, x + 3, y + 6);
        painter.setPen(SysQColor(clBtnHighlight));
        painter.drawLine(x + 7, y, x + 4, y + 6);
    }
    painter.restore();
}

// Builds the shown text from the caption: a mask of kind mkFloat formats it as a number, any other
// kind goes through FormatMaskText. TextBefore and TextAfter are added afterwards, so the mask
// never touches them.
QString TStyleDisplay::FooterText(const TColumnFooter &footer)
{
    QString text = footer.Caption();
    if (!footer.FormatMask().isEmpty() && footer.FormatMaskKind() == mkFloat) {
        double value = 0;
        // A caption that is no number is shown as a formatted 0. The value is set again because
        // the failed conversion may have changed it.
        if (!TryStrToFloat(text, value))
            value = 0;
        text = FormatFloat(footer.FormatMask(), value);
    } else if (!footer.FormatMask().isEmpty()) {
        text = FormatMaskText(footer.FormatMask(), text);
    }
    return footer.TextBefore() + text + footer.TextAfter();
}

void TStyleDisplay::DrawFooter(TGrCustomColumn &column, const TRect &rect, bool gridLines)
{
    const TColumnFooter &footer = column.Footer();
    TRect cell = rect;
    // The last pixel column and row belong to the grid lines. A rectangle of 100 × 20 leaves a
    // cell of 99 × 19, with the lines in column 99 and row 19.
    if (gridLines) {
        --cell.Right;
        --cell.Bottom;
    }
    QPainter &painter = Canvas();
    painter.save();
    // Must come before the content, since both placing and cutting the text measure with the
    // painter's font.
    painter.setFont(column.Font());
    if (footer.DrawingOptions() != doCustomOnly)
        Fill(cell, footer.Color());
    if (gridLines) {
        Line(rect.Left, cell.Bottom, rect.Right, cell.Bottom, clBtnFace);
        Line(cell.Right, rect.Top, cell.Right, rect.Bottom, clBtnFace);
    }
    // Set only after the grid lines, which lie outside the cell and would be cut away.
    // Intersecting keeps a clip the painter already has, and the new one also holds for the hook.
    painter.setClipRect(cell.ToQRect(), Qt::IntersectClip);
    if (footer.DrawingOptions() == doNormal || footer.DrawingOptions() == doCustom)
        DrawFooterContent(column, cell);
    if (OnFooterPainted)
        OnFooterPainted(*this, column.Index(), cell);
    painter.restore();
}

void TStyleDisplay::DrawFooterContent(TGrCustomColumn &column, const TRect &rect)
{
    const TColumnFooter &footer = column.Footer();
    const QString text = FooterText(footer);
    TContentPlace place =
        PlaceContent(column, footer, footer.Alignment(), text, rect, false, false, SortedGlyphRoom);
    // PlaceContent takes the padding off only when there is a glyph, so a right-aligned text alone
    // gets it here. Doing it in both cases would count the padding twice.
    if (place.GlyphX < 0 && footer.Alignment() == taRightJustify)
        place.TextStart -= column.Padding();
    if (place.GlyphX >= 0)
        DrawGlyph(footer.Glyph(), place.GlyphX, rect);
    if (footer.DisplayMode() == dmImageOnly)
        return;
    Canvas().setPen(SysQColor(column.FontColor()));
    DrawCaption(AdjustTextRect({std::max(place.TextStart, rect.Left), rect.Top, rect.Right,
                                rect.Bottom}),
                text, taLeftJustify, false);
}

// Draws the cell in which a value can be typed: its value, or a centred prompt while it is empty.
void TStyleDisplay::DrawInputCell(TGrCustomColumn &column, const TRect &rect, bool focused,
                                  bool selected, bool gridLines)
{
    QPainter &painter = Canvas();
    painter.save();
    QFont font = column.Font();
    // These changes go to a copy, so the column's own font keeps its styles.
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    painter.setFont(font);
    TColor text = clGrayText;
    TColor brush = column.Color();
    // A selected cell takes the selection colours except in the current column, which keeps its
    // own colour. Without focus the selection is shown in clBtnFace.
    if (selected && !column.InputEditing()) {
        if (column.IsCurrent()) {
            brush = column.Color();
        } else {
            text = clHighlightText;
            brush = focused ? clHighlight : clBtnFace;
        }
    }
    TRect cell = rect;
    // Only a selected cell draws its own grid lines, so only then is room kept for them.
    if (selected && gridLines) {
        --cell.Right;
        --cell.Bottom;
    }
    // During editing only a frame is drawn and the inside stays untouched. A one-pixel pen covers
    // one pixel more than the size it is given, hence the - 1: a cell 50 wide is framed on pixels
    // 0 to 49.
    if (column.InputEditing()) {
        painter.setPen(SysQColor(brush));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.Left, cell.Top, cell.Width() - 1, cell.Height() - 1);
    } else {
        Fill(cell, brush);
    }
    if (selected && gridLines) {
        Line(rect.Left, cell.Bottom, rect.Right, cell.Bottom, clHighlight);
        Line(cell.Right, rect.Top, cell.Right, rect.Bottom, clHighlight);
    }
    painter.setPen(SysQColor(text));
    const TRect textRect = TCalcProvider::ResizeRect(cell, 2, 0, -2, 0);
    if (!column.InputValue().isEmpty())
        DrawCaption(textRect, column.GetInputDrawText(), column.Alignment(), false);
    else
        DrawCaption(textRect, column.InputCaption(), taCenter, false);
    painter.restore();
}

void TStyleDisplay::DrawIndicatorBox(const TRect &rect, bool)
{
    Fill(rect, OwnerColor);
}

void TStyleDisplay::DrawHeaderSpace(const TRect &rect)
{
    Fill(rect, OwnerColor);
}

// Draws a raised button for one row of the indicator column.
void TStyleDisplay::DrawIndicator(const TRect &rect, int row, bool, bool)
{
    Fill(TCalcProvider::ResizeRect(rect, 1, 1, -1, -1), clBtnFace);
    Line(rect.Left, rect.Top, rect.Left, rect.Bottom, clBtnHighlight);
    // Row 0 keeps a straight top edge. In later rows the two upper corners are set back to the
    // face colour, which must follow the left line because that line also covers the corner.
    if (row == 0) {
        Line(rect.Left, rect.Top, rect.Right, rect.Top, clBtnHighlight);
    } else {
        Line(rect.Left + 1, rect.Top, rect.Right - 1, rect.Top, clBtnHighlight);
        Pixel(rect.Left, rect.Top, clBtnFace);
        Pixel(rect.Right - 1, rect.Top, clBtnFace);
    }
    Line(rect.Right - 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1, clBtnShadow);
    Line(rect.Left + 1, rect.Bottom - 1, rect.Right - 1, rect.Bottom - 1, clBtnShadow);
    Pixel(rect.Right - 1, rect.Bottom - 1, clBtnFace);
}

void TStyleDisplay::DrawIndicatorState(const TRect &rect, bool selected, bool highlighted)
{
    QPainter &painter = Canvas();
    if (selected) {
        // A filled 6 × 11 triangle pointing right, centred.
        const int x = rect.Left + (rect.Width() - 6) / 2;
        const int y = rect.Top + (rect.Height() - 11) / 2;
        const QPoint triangle[] = {QPoint(x, y), QPoint(x + 5, y + 5), QPoint(x, y + 10)};
        painter.save();
        painter.setPen(SysQColor(clWindowText));
        painter.setBrush(SysQColor(clWindowText));
        painter.drawPolygon(triangle, 3);
        painter.restore();
    }
    // Done after the triangle, so the mark is inverted together with its box and stays visible.
    if (highlighted) {
        painter.save();
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(rect.ToQRect(), Qt::white);
        painter.restore();
    }
}

// Draws the relief edges that tell apart the outer ends of the header row from the joints between
// columns. Kind 0 counts as both first and last, 1 as first and 3 as last; other kinds have a
// joint on both sides.
void TStyleDisplay::DrawClassicHeaderEdges(const TGrCustomColumn &column, const TRect &rect,
                                           TColor fill, bool bottomLine) const
{
    const int kind = column.PositionKind();
    const bool first = kind == 0 || kind == 1;
    const bool last = kind == 0 || kind == 3;
    Line(rect.Left, rect.Top, rect.Right, rect.Top, clBtnHighlight);
    if (first) {
        Line(rect.Left, rect.Top + 1, rect.Left, rect.Bottom - 1, clBtnHighlight);
    } else {
        // A joint is shorter than an outer edge: from Top 0 to Bottom 20 it covers rows 2 to 17,
        // an outer left edge rows 1 to 18. The pixels in rows 1 and 18 get the fill colour because
        // DrawHeaderBody leaves the outermost pixels unfilled.
        Line(rect.Left, rect.Top + 2, rect.Left, rect.Bottom - 2, clBtnHighlight);
        Pixel(rect.Left, rect.Top + 1, fill);
        Pixel(rect.Left, rect.Bottom - 2, fill);
    }
    // Outlook passes false here and draws its own shaded bottom instead.
    if (bottomLine)
        Line(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1, clBtnShadow);
    if (last) {
        Line(rect.Right - 1, rect.Top, rect.Right - 1, rect.Bottom - 1, clBtnShadow);
    } else {
        Line(rect.Right - 1, rect.Top + 2, rect.Right - 1, rect.Bottom - 2, clBtnShadow);
        Pixel(rect.Right - 1, rect.Top + 1, fill);
        Pixel(rect.Right - 1, rect.Bottom - 2, fill);
    }
}

// ---- default ----

void TDefaultStyleDisplay::DrawHeaderBackground(TGrCustomColumn &column, const TRect &rect)
{
    if (Themed)
        DrawThemedHeaderBody(column, rect);
    else
        DrawHeaderBody(column, rect);
}

void TDefaultStyleDisplay::DrawHeaderBody(TGrCustomColumn &column, const TRect &rect)
{
    const TColor fill = column.Header().Color();
    Fill(TCalcProvider::ResizeRect(rect, 1, 1, -1, -1), fill);
    // A single column has no neighbours and gets a closed frame. The shadow lines come last and
    // take the corners they share with the light ones.
    if (column.IsOnlyVisible()) {
        Line(rect.Left, rect.Top, rect.Right - 1, rect.Top, clBtnHighlight);
        Line(rect.Left, rect.Top, rect.Left, rect.Bottom - 1, clBtnHighlight);
        Line(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1, clBtnShadow);
        Line(rect.Right - 1, rect.Top, rect.Right - 1, rect.Bottom, clBtnShadow);
        return;
    }
    DrawClassicHeaderEdges(column, rect, fill, true);
}

void TDefaultStyleDisplay::DrawThemedHeaderBody(TGrCustomColumn &column, const TRect &rect)
{
    // Pressed is tested before hot, so a header pressed under the mouse shows as pressed.
    const int state = column.IsPressed() ? themes::STATE_PRESSED
                      : column.IsHot()   ? themes::STATE_HOT
                                         : themes::STATE_NORMAL;
    DrawThemed(Owner(), Canvas(), rect, "header", themes::HP_HEADERITEM, state);
}

void TDefaultStyleDisplay::DrawIndicatorBox(const TRect &rect, bool footer)
{
    if (!footer) {
        if (Themed)
            DrawThemed(Owner(), Canvas(), rect, "header", themes::HP_HEADERITEM,
                       themes::STATE_NORMAL);
        else
            TGraphicsProvider::DrawRaisedFace(Canvas(), rect, false);
        return;
    }
    // The footer box has a groove along its top, a shadow row above a light one. The x values 1
    // and 2 are fixed, so the pieces meet only for a rectangle that starts at 0.
    Fill({1, rect.Top + 1, rect.Right - 1, rect.Bottom}, clBtnFace);
    Line(rect.Left, rect.Top, rect.Left, rect.Bottom, clBtnHighlight);
    Line(2, rect.Top + 1, rect.Right - 2, rect.Top + 1, clBtnHighlight);
    Line(2, rect.Top, rect.Right - 2, rect.Top, clBtnShadow);
    Line(rect.Right - 1, rect.Top, rect.Right - 1, rect.Bottom, clBtnShadow);
    Line(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1, clBtnShadow);
    // Face-coloured pixels at both ends keep the groove from touching the side lines.
    for (int y : {rect.Top, rect.Top + 1}) {
        Pixel(1, y, clBtnFace);
        Pixel(rect.Right - 2, y, clBtnFace);
    }
}

void TDefaultStyleDisplay::DrawHeaderSpace(const TRect &rect)
{
    if (Themed)
        DrawThemed(Owner(), Canvas(), rect, "header", themes::HP_HEADERITEMLEFT,
                   themes::STATE_NORMAL);
    else
        Fill(rect, OwnerColor);
}

// ---- flat ----

namespace {

// Only the right and bottom edges get a line, so boxes side by side are parted by one line and not
// two.
void FlatBox(QPainter &painter, const TRect &rect, TColor fill)
{
    painter.fillRect(rect.ToQRect(), SysQColor(fill));
    painter.fillRect(QRect(rect.Right - 1, rect.Top, 1, rect.Height()), SysQColor(clGrayText));
    painter.fillRect(QRect(rect.Left, rect.Bottom - 1, rect.Width(), 1), SysQColor(clGrayText));
}

} // namespace

void TFlatStyleDisplay::DrawHeaderBackground(TGrCustomColumn &column, const TRect &rect)
{
    FlatBox(Canvas(), rect, column.Header().Color());
}

void TFlatStyleDisplay::DrawIndicatorBox(const TRect &rect, bool)
{
    FlatBox(Canvas(), rect, clBtnFace);
}

void TFlatStyleDisplay::DrawIndicator(const TRect &rect, int, bool, bool)
{
    FlatBox(Canvas(), rect, clBtnFace);
}

void TFlatStyleDisplay::DrawDivider(const TRect &rect)
{
    Fill(rect, clBtnFace);
}

// ---- old style ----

void TOldStyleDisplay::DrawHeaderBackground(TGrCustomColumn &, const TRect &rect)
{
    // The column is not consulted, so its header colour and pressed state have no effect on this
    // background.
    TGraphicsProvider::DrawRaisedFace(Canvas(), rect, true);
}

void TOldStyleDisplay::DrawIndicatorBox(const TRect &rect, bool)
{
    TGraphicsProvider::DrawRaisedFace(Canvas(), rect, true);
}

void TOldStyleDisplay::DrawIndicator(const TRect &rect, int, bool, bool)
{
    TGraphicsProvider::DrawRaisedFace(Canvas(), rect, true);
}

// ---- Outlook ----

TRect TOutlookStyleDisplay::AdjustTextRect(const TRect &rect) const
{
    // Raises the text off the shaded bottom edge; glyphs are placed from the full rectangle and do
    // not move.
    return TCalcProvider::ResizeRect(rect, 0, 0, 0, -3);
}

void TOutlookStyleDisplay::DrawBottomEdge(const TRect &rect, TColor fill) const
{
    Line(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1, clBtnShadow);
    const int weights[] = {50, 100, 150};
    // Each row further up gets a larger blend weight. With Bottom 20 the shadow line is row 19 and
    // the blended rows are 18, 17 and 16.
    for (int i = 0; i < 3; ++i) {
        const TColor blended = BlendColor(clBtnShadow, fill, weights[i]);
        Line(rect.Left, rect.Bottom - 2 - i, rect.Right, rect.Bottom - 2 - i, blended);
    }
}

void TOutlookStyleDisplay::DrawHeaderBackground(TGrCustomColumn &column, const TRect &rect)
{
    const TColor fill = column.Header().Color();
    Fill(rect, fill);
    // The side lines reach down into the shaded rows, so DrawBottomEdge has to come afterwards to
    // run unbroken across the width.
    DrawClassicHeaderEdges(column, rect, fill, false);
    DrawBottomEdge(rect, fill);
}

void TOutlookStyleDisplay::DrawIndicatorBox(const TRect &rect, bool)
{
    Fill(rect, clBtnFace);
    DrawBottomEdge(rect, clBtnFace);
}

void TOutlookStyleDisplay::DrawDivider(const TRect &rect)
{
    TGraphicsProvider::DrawRaisedFace(Canvas(), rect, false);
}

// ---- Vista ----

TRect TVistaStyleDisplay::AdjustTextRect(const TRect &rect) const
{
    return TCalcProvider::ResizeRect(rect, 2, 0, 0, 0);
}

void TVistaStyleDisplay::DrawHeaderBackground(TGrCustomColumn &column, const TRect &rect)
{
    constexpr TColor VistaFill = RGB(240, 240, 240);
    // A sorted column shows its direction in the background: a small white arrow on the coloured
    // strip at the top. The header's own colour is not used in either case.
    if (column.Sorted()) {
        DrawVerticalGradient(Canvas(), {rect.Left, rect.Top, rect.Right, rect.Top + 6},
                             RGB(175, 220, 240), clWhite);
        Fill({rect.Left, rect.Top + 6, rect.Right, rect.Bottom}, clWhite);
        // The arrow is 7 wide, so going back 3 from the middle centres it: in a column from 0 to
        // 100 it covers 47 to 53.
        const int x = rect.Left + rect.Width() / 2 - 3;
        const QPoint up[] = {QPoint(x, rect.Top + 3), QPoint(x + 3, rect.Top),
                             QPoint(x + 6, rect.Top + 3)};
        const QPoint down[] = {QPoint(x, rect.Top), QPoint(x + 3, rect.Top + 3),
                               QPoint(x + 6, rect.Top)};
        QPainter &painter = Canvas();
        painter.save();
        painter.setPen(Qt::white);
        painter.setBrush(Qt::white);
        painter.drawPolygon(column.SortKind() == skAscending ? up : down, 3);
        painter.restore();
    } else {
        Fill(rect, VistaFill);
    }
    Line(rect.Left, rect.Top, rect.Left, rect.Bottom, clWhite);
    Line(rect.Right - 1, rect.Top, rect.Right - 1, rect.Bottom, clBtnFace);
}

void TVistaStyleDisplay::DrawIndicator(const TRect &rect, int, bool, bool)
{
    // The same fill and side lines as an unsorted header, so the indicator column matches the
    // header row.
    Fill(rect, RGB(240, 240, 240));
    Line(rect.Left, rect.Top, rect.Left, rect.Bottom, clWhite);
    Line(rect.Right - 1, rect.Top, rect.Right - 1, rect.Bottom, clBtnFace);
}

// ---- Office ----

TColor TOffice2007StyleDisplay::BottomColor() const
{
    return SchemeColor(SchemeFillSlot);
}

TRect TOffice2007StyleDisplay::AdjustTextRect(const TRect &rect) const
{
    return TCalcProvider::ResizeRect(rect, 2, 0, 0, 0);
}

void TOffice2007StyleDisplay::DrawHeaderBackground(TGrCustomColumn &column, const TRect &rect)
{
    const bool pressed = column.IsPressed();
    // Pressing swaps the two ends of the gradient, which makes the header look pushed in.
    DrawVerticalGradient(Canvas(), rect, pressed ? BottomColor() : TopColor(),
                         pressed ? TopColor() : BottomColor());
    Line(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1, SchemeColor(SchemeLineSlot));
    // Kinds 0 and 3 are the last column, with no neighbour to be parted from. The separator stops
    // above the bottom line so that it does not cross it.
    if (column.PositionKind() != 3 && column.PositionKind() != 0)
        Line(rect.Right - 1, rect.Top, rect.Right - 1, rect.Bottom - 1,
             SchemeColor(SchemeSeparatorSlot));
}

void TOffice2007StyleDisplay::DrawIndicatorBox(const TRect &rect, bool)
{
    // Uses the gradient and bottom line of an unpressed header, so the box continues the header
    // row.
    DrawVerticalGradient(Canvas(), rect, TopColor(), BottomColor());
    Line(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1, SchemeColor(SchemeLineSlot));
}

void TOffice2007StyleDisplay::DrawDivider(const TRect &rect)
{
    Fill(rect, SchemeColor(SchemeFillSlot));
}

TColor TOffice2010StyleDisplay::TopColor() const
{
    return SchemeColor(6);
}

TColor TOffice2010StyleDisplay::BottomColor() const
{
    return SchemeColor(7);
}

// Draws the filled triangle whether or not Themed is set, with a black outline around a grey fill.
void TOffice2010StyleDisplay::DrawSortArrow(int x, int y, bool ascending)
{
    QPainter &painter = Canvas();
    painter.save();
    painter.setPen(Qt::black);
    painter.setBrush(SysQColor(RGB(165, 172, 181)));
    painter.drawPolygon(SortTriangle(x, y, ascending));
    painter.restore();
}

} // namespace tolvane
