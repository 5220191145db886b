// What the editor draws and in which order: the gutter (numbers, wrap glyphs, border, marks) and
// the text rows (tokens merged into runs of equal look, the selection, the caret line, special
// characters, the right margin), only within the rows and columns of the paint's rectangle.
#include "ui/editor/SxEditView.h"

#include "ui/base/data/UColors.h"
#include "ui/editor/SxEditTextExtent.h"
#include "ui/editor/data/SxEditHighlighter.h"
#include "ui/editor/data/SxEditMiscClasses.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/widgets/data/UCustomImageList.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace tolvane {

namespace {

// Marks the extra cells of a wide glyph. Fillers stand before the glyph's own character and are
// removed before the text is drawn.
constexpr QChar kFiller(0xE000);
constexpr QChar kSpaceGlyph(0x2219);
constexpr QChar kTabGlyph(0x2192);
constexpr QChar kLineEndGlyph(0x00B6);

bool OnlySpaces(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
}

// A one-pixel vertical line from top to bottom (both included). Filled, not stroked: a pen would
// straddle two device pixels at ratio 2, and the text drawer keeps the text colour in the pen.
void VerticalLine(QPainter &canvas, const QColor &color, int x, int top, int bottom)
{
    canvas.fillRect(QRect(x, top, 1, bottom - top + 1), color);
}

} // namespace

// One PaintTextLines: the working state of the rows being painted.
class TSxTextLinesPainter
{
public:
    // Keeps references to the editor, canvas and text drawer, so it must not outlive the paint
    // step that creates it.
    TSxTextLinesPainter(TSxEdit &edit, QPainter &canvas, const QRect &clip, int firstCol,
                        int lastCol)
        : FEdit(edit), FCanvas(canvas), FDrawer(*edit.FTextDrawer), FClip(clip),
          FFirstCol(firstCol), FLastCol(lastCol)
    {
        FToken.reserve(std::max(edit.CharsInWindow(), 128));
    }

    void ComputeSelection(int firstLine, int lastLine);
    void PaintLines(int firstLine, int lastLine, int firstRow, int lastRow, int rightEdgeX);

private:
    // Columns count from 1 and TextOffset is the x of column 1. Column 5 with cells of 8 pixels
    // starts 32 pixels after it.
    int ColumnToX(int col) const { return (col - 1) * FEdit.CharWidth() + FEdit.TextOffset(); }
    // The cell of the expanded line shown at a column of a wrapped row: the line's text is
    // painted expanded, so its tabs and wide glyphs count as the cells they take.
    int WrappedCell(int col, int row) const
    {
        return FEdit.WordWrapPlugin()->DisplayToBufferPos(DisplayCoord(col, row)).Char;
    }
    void PaintRow(int line, int row, const QString &tabExpanded, const QString &text, bool wrap);
    void AddToken(QStringView token, int pos, quint8 style, TColor background,
                  TColor foreground);
    // Paints the collected token. With fillToEnd it also paints the background from there to the
    // right end of the row.
    void Flush(bool fillToEnd);
    void SetColors(bool selected);
    void PaintPiece(const QString &token, int colsBefore, int first, int last);
    void FillTo(int right, bool selected);

    TSxEdit &FEdit;
    QPainter &FCanvas;
    TheTextDrawer &FDrawer;
    QRect FClip;
    // Both are display columns. FLastCol lies one past the last column the clip touches, so pieces
    // may end at FLastCol - 1.
    int FFirstCol;
    int FLastCol;

    // FSelStart and FSelEnd hold display positions that are meaningful only while this is true.
    bool FAnySelection = false;
    TDisplayCoord FSelStart;
    TDisplayCoord FSelEnd;

    // The line.
    int FLine = 0;
    bool FCaretLine = false;
    bool FSpecial = false;
    // The colours of the line. Flush puts the token's colours here for a while and restores them,
    // because SetColors and FillTo read these fields.
    TColor FFg = clNone;
    TColor FBg = clNone;
    TColor FSelFg = clNone;
    TColor FSelBg = clNone;
    TColor FEditorBg = clNone;
    bool FWordWrap = false;
    int FLineLastRow = 0;

    // The row.
    int FRowSelStart = 0;
    // The selected columns of the row run from FRowSelStart up to, but not including, FRowSelEnd.
    // Both are 0 when the row has no selection.
    int FRowSelEnd = 0;
    // True when an edge of the selection falls inside the visible columns, so the row needs both
    // colour pairs.
    bool FComplex = false;
    bool FFullySelected = false;
    QRect FRowRect;
    // The part of the row still to be painted. Its left edge moves right with each piece, and
    // callers set the right edge before painting one.
    QRect FTokenRect;

    // The token accumulator.
    QString FToken;
    // Cells of the row before the token, so its first character is at column FTokenColsBefore + 1.
    int FTokenColsBefore = 0;
    TColor FTokenFg = clNone;
    TColor FTokenBg = clNone;
    quint8 FTokenStyle = 0;
};

void TSxTextLinesPainter::ComputeSelection(int firstLine, int lastLine)
{
    // Cleared first, so the early returns below mean that nothing is selected and leftover
    // positions are not read.
    FAnySelection = false;
    if (FEdit.HideSelection() && !FEdit.hasFocus())
        return;
    const TBufferCoord begin = FEdit.GetBlockBegin();
    const TBufferCoord end = FEdit.GetBlockEnd();
    if (begin == end || end.Line < firstLine || begin.Line > lastLine)
        return;
    FAnySelection = true;
    FSelStart = FEdit.BufferToDisplayPos(begin);
    FSelEnd = FEdit.BufferToDisplayPos(end);
    // A column selection dragged down and to the left has its smaller column on the later row.
    // Only the columns are swapped: row 2, column 9 to row 5, column 4 becomes columns 4 to 9 on
    // rows 2 to 5.
    if (FEdit.ActiveSelectionMode() == smColumn && FSelEnd.Column < FSelStart.Column)
        std::swap(FSelStart.Column, FSelEnd.Column);
}

void TSxTextLinesPainter::PaintLines(int firstLine, int lastLine, int firstRow, int lastRow,
                                     int rightEdgeX)
{
    FWordWrap = FEdit.WordWrap();
    for (int line = firstLine; line <= lastLine; ++line) {
        FLine = line;
        // Lines count from 1 here and from 0 in the text buffer.
        const QString tabExpanded = FEdit.Lines().GetExpandedString(line - 1);
        const QString text = FEdit.ExpandWideGlyphs(tabExpanded);
        FCaretLine = FEdit.CaretY() == line;
        FFg = FEdit.FontColor();
        FBg = FEdit.EditorBackground(line);
        // Taken before the call for special line colours, so the editor's own background stays
        // known for tokens that have none.
        FEditorBg = FBg;
        FSpecial = FEdit.DoOnSpecialLineColors(line, FFg, FBg);
        if (FSpecial) {
            // A special line shows its selection by exchanging its two colours, so the selection
            // stays visible whatever colours the line has.
            FSelFg = FBg;
            FSelBg = FFg;
        } else {
            FSelFg = FEdit.SelectedColor().Foreground();
            FSelBg = FEdit.SelectedColor().Background();
        }
        const int lineFirstRow = FWordWrap ? FEdit.LineToRow(line) : line;
        // With word wrap a line ends on the row before the next line's first row. The last line
        // has no next one and ends with the display's last row.
        FLineLastRow =
            FWordWrap ? (line < FEdit.Lines().Count() ? FEdit.LineToRow(line + 1) - 1
                                                      : FEdit.DisplayLineCount())
                      : line;
        // A long wrapped line may begin above the painted rows or end below them, so its rows are
        // cut to the requested range.
        for (int row = std::max(lineFirstRow, firstRow); row <= std::min(FLineLastRow, lastRow);
             ++row) {
            PaintRow(line, row, tabExpanded, text, FWordWrap);
            // Drawn after the row, whose background would otherwise cover it. A negative x means
            // the margin is outside the clip.
            if (rightEdgeX >= 0)
                VerticalLine(FCanvas, FEdit.ToColor(FEdit.RightEdgeColor()), rightEdgeX,
                               FRowRect.top(), FRowRect.bottom() + 1);
        }
    }
}

// Paints one display row in three steps: find the cells of the line it shows, find its part of the
// selection, then paint. With a highlighter, tokens are collected and flushed; without one, the
// row is painted in at most three pieces.
void TSxTextLinesPainter::PaintRow(int line, int row, const QString &tabExpanded,
                                   const QString &text, bool wrap)
{
    // Visible characters of the row.
    TSxCustomHighlighter *highlighter = FEdit.Highlighter();
    const bool highlighting = highlighter && highlighter->Enabled();
    int first = FFirstCol;
    int last = FLastCol;
    if (wrap) {
        // Here first and last become cells of the whole line. Without a highlighter the row is
        // taken from its column 1, so PaintPiece can look back to the start of a tab.
        first = WrappedCell(highlighting ? FFirstCol : 1, row);
        last = WrappedCell(FLastCol, row);
        // Past a row's end the column falls on the next row's first cell, which is not ours.
        if (row < FLineLastRow)
            last = std::min(last, WrappedCell(1, row + 1) - 1);
    }

    // The row's part of the selection.
    FRowSelStart = FRowSelEnd = 0;
    FComplex = false;
    if (FAnySelection && FSelStart.Row <= row && row <= FSelEnd.Row) {
        // Starts with the whole visible width and trims it below. With columns 1 to 80 visible, a
        // normal selection from row 3, column 10 to row 6, column 5 gives 10 to 81 on row 3, 1 to
        // 81 on rows 4 and 5, and 1 to 5 on row 6, the end not included.
        FRowSelStart = FFirstCol;
        FRowSelEnd = FLastCol + 1;
        const TSxSelectionMode mode = FEdit.ActiveSelectionMode();
        bool none = false;
        // The start column matters on every row in column mode, but just on the first row in
        // normal mode. Other modes keep whole rows.
        if (mode == smColumn || (mode == smNormal && row == FSelStart.Row)) {
            if (FSelStart.Column > FLastCol)
                none = true;
            else if (FSelStart.Column > FFirstCol) {
                FRowSelStart = FSelStart.Column;
                FComplex = true;
            }
        }
        if (!none && (mode == smColumn || (mode == smNormal && row == FSelEnd.Row))) {
            if (FSelEnd.Column < FFirstCol)
                none = true;
            else if (FSelEnd.Column < FLastCol) {
                FRowSelEnd = FSelEnd.Column;
                FComplex = true;
            }
        }
        // A row inside the selection's rows may still show none of it, when the selected columns
        // are scrolled out of view.
        if (none) {
            FRowSelStart = FRowSelEnd = 0;
            FComplex = false;
        }
    }
    FFullySelected = !FComplex && FRowSelStart > 0;

    const int top = (row - FEdit.TopLine()) * FEdit.LineHeight();
    FRowRect = QRect(FClip.left(), top, FClip.width(), FEdit.LineHeight());
    FTokenRect = FRowRect;
    FToken.clear();

    if (highlighting) {
        if (line == 1)
            highlighter->ResetRangeState();
        else
            highlighter->RestoreRange(FEdit.Lines().GetRange(line - 2));
        // The highlighter scans the line with its tabs expanded: it steps one cell of the
        // painted text per character it scans, passing over the fillers of wide glyphs only.
        highlighter->SetLineWithExpansion(tabExpanded, text, line - 1);
        TSxHighlighterAttributes *lastAttribute = nullptr;
        while (!highlighter->EndOfLine()) {
            const QString token = highlighter->ExpandedTokenText();
            int pos = highlighter->ExpandedTokenStart();
            int length = int(token.size());
            // pos counts from 0, so the token covers cells pos + 1 to pos + length. Tokens that
            // end before the first visible cell are scanned but not painted.
            if (pos + length >= first) {
                if (pos + length > last) {
                    if (pos > last)
                        break;
                    // Cuts the token at the last cell: with pos 4 and last 6, cells 5 and 6
                    // remain.
                    length = last - pos;
                }
                // Changes a cell of the line into a column of the row. A wrapped row that begins
                // at cell 41 and shows it in column 1 turns pos 40 into 0. Without wrapping the
                // shift is zero.
                pos += FFirstCol - first;
                TSxHighlighterAttributes *attribute = highlighter->TokenAttribute();
                lastAttribute = attribute;
                if (attribute)
                    AddToken(QStringView(token).left(std::max(length, 0)), pos,
                             quint8(attribute->StyleAsInteger()), attribute->Background(),
                             attribute->Foreground());
                else
                    AddToken(QStringView(token).left(std::max(length, 0)), pos,
                             FEdit.FontStyle(), FBg, FFg);
            }
            highlighter->NextToken();
        }
        // The line-end mark is added when the text stops before the last visible cell.
        if (FEdit.ShowSpecialChars() && int(text.size()) < last) {
            // The mark takes the last token's look only if that is DefaultAttribute(0), otherwise
            // DefaultAttribute(4), or the line's colours when there is neither.
            TSxHighlighterAttributes *look = lastAttribute &&
                                                     lastAttribute == highlighter->DefaultAttribute(0)
                                                 ? lastAttribute
                                                 : highlighter->DefaultAttribute(4);
            const QString glyph(kLineEndGlyph);
            AddToken(glyph, int(text.size()) + FFirstCol - first, 0,
                     look ? look->Background() : FBg, look ? look->Foreground() : FFg);
        }
        // Paints the last collected token, which no later token would push out, and the background
        // after it.
        Flush(true);
        return;
    }

    // Without a highlighter: the visible characters in two colours, from the row's column 1 (a
    // piece that starts inside a tab finds where the tab begins).
    const int from = wrap ? first : 1;
    QString visible = text.mid(from - 1, last - from + 1);
    if (FEdit.ShowSpecialChars() && int(text.size()) < last)
        visible.append(kLineEndGlyph);
    FDrawer.SetStyle(FEdit.FontStyle());
    // The unselected parts on the left and right come first, the selected middle last. PaintPiece
    // moves the left edge of FTokenRect, so both edges are set again for the later pieces.
    if (FComplex) {
        SetColors(false);
        FTokenRect.setRight(ColumnToX(FRowSelStart) - 1);
        PaintPiece(visible, 0, FFirstCol, FRowSelStart - 1);
        FTokenRect.setLeft(ColumnToX(FRowSelEnd));
        FTokenRect.setRight(FRowRect.right());
        PaintPiece(visible, 0, FRowSelEnd, FLastCol);
        SetColors(true);
        FTokenRect.setLeft(ColumnToX(FRowSelStart));
        FTokenRect.setRight(ColumnToX(FRowSelEnd) - 1);
        PaintPiece(visible, 0, FRowSelStart, FRowSelEnd - 1);
        FTokenRect.setLeft(FRowRect.left());
    } else {
        SetColors(FFullySelected);
        PaintPiece(visible, 0, FFirstCol, FLastCol);
    }
    // Cells left and right of the text are the row's background (the pieces paint only text).
    FToken.clear();
    // FToken is empty now, so Flush paints no text and just fills from the end of the text: 12
    // visible cells start the fill at column 13.
    FTokenRect = FRowRect;
    FTokenRect.setLeft(ColumnToX(1 + int(visible.size())));
    // A row scrolled beyond its text would start the fill left of the clip, over the gutter.
    if (FTokenRect.left() < FClip.left())
        FTokenRect.setLeft(FClip.left());
    Flush(true);
}

// Joins neighbouring tokens that look the same, so they are drawn with one call. A token that does
// not fit makes Flush paint the collected one and starts a new collection.
void TSxTextLinesPainter::AddToken(QStringView token, int pos, quint8 style, TColor background,
                                   TColor foreground)
{
    // On the caret line, token backgrounds give way to the line's background when an active line
    // colour is set, so the band is unbroken.
    if (background == clNone || (FCaretLine && FEdit.ActiveLineColor() != clNone))
        background = FEditorBg;
    if (foreground == clNone)
        foreground = FEdit.FontColor();
    if (!FToken.isEmpty()) {
        const bool spaces = OnlySpaces(token);
        // Spaces look alike in bold, italic and plain, so they may join a token of another style.
        // An underline is visible under spaces, so neither side may have one.
        const bool styleFits = style == FTokenStyle ||
                               (!(style & sbUnderline) && !(FTokenStyle & sbUnderline) && spaces);
        // Colours need no match where the line's or the selection's colours replace them.
        // Otherwise backgrounds must be equal, and text colours too unless the token is only
        // spaces.
        const bool colorsFit =
            (FSpecial && !FEdit.HasOption(eoSpecialLineDefaultFg)) || FFullySelected ||
            (background == FTokenBg && (foreground == FTokenFg || spaces));
        if (styleFits && colorsFit) {
            FToken.append(token);
            return;
        }
        Flush(false);
    }
    FToken = token.toString();
    FTokenColsBefore = pos;
    FTokenFg = foreground;
    FTokenBg = background;
    FTokenStyle = style;
}

// Reads FFg and FBg at the moment of the call, so Flush must put the token's colours there first.
void TSxTextLinesPainter::SetColors(bool selected)
{
    const TColor fg = selected ? FSelFg : FFg;
    const TColor bg = selected ? FSelBg : FBg;
    FDrawer.SetForeColor(fg);
    FDrawer.SetBackColor(bg);
    FCanvas.setBrush(FEdit.ToColor(bg));
}

// Paints the collected token in up to three pieces: before, inside and after the selection. Each
// piece begins where FTokenRect was left by the one before, so the order is left to right.
void TSxTextLinesPainter::Flush(bool fillToEnd)
{
    // The token covers columns c1 up to, but not including, c2, cut to the visible range. With 6
    // cells before it and 5 characters, c1 is 7 and c2 is 12.
    const int c1 = std::max(FFirstCol, FTokenColsBefore + 1);
    const int c2 = std::min(FLastCol, FTokenColsBefore + int(FToken.size()) + 1);
    bool selected = FFullySelected;
    bool before = false;
    bool after = false;
    // For c1 = 7 and c2 = 12 with columns 9 and 10 selected, all three flags are true, and the
    // pieces are columns 7 to 8, 9 to 10 and 11.
    if (FComplex) {
        before = c1 < FRowSelStart;
        selected = c1 < FRowSelEnd && c2 >= FRowSelStart;
        after = c2 >= FRowSelEnd;
    }
    const bool split = selected && (before || after);
    const TColor lineFg = FFg;
    const TColor lineBg = FBg;
    if (!FToken.isEmpty()) {
        // A special line keeps its own colours, except that the option lets the token's text
        // colour through.
        if (!FSpecial) {
            FFg = FTokenFg;
            FBg = FTokenBg;
        } else if (FEdit.HasOption(eoSpecialLineDefaultFg)) {
            FFg = FTokenFg;
        }
        FDrawer.SetStyle(FTokenStyle);
        if (split) {
            // Only the parts the token has: a part it lacks would move the rectangle back over
            // what is painted already.
            if (before) {
                SetColors(false);
                FTokenRect.setRight(ColumnToX(FRowSelStart) - 1);
                PaintPiece(FToken, FTokenColsBefore, c1, FRowSelStart - 1);
            }
            SetColors(true);
            FTokenRect.setRight(ColumnToX(std::min(FRowSelEnd, c2)) - 1);
            PaintPiece(FToken, FTokenColsBefore, std::max(FRowSelStart, c1),
                       std::min(FRowSelEnd, c2) - 1);
            if (after) {
                SetColors(false);
                FTokenRect.setRight(ColumnToX(c2) - 1);
                PaintPiece(FToken, FTokenColsBefore, FRowSelEnd, c2 - 1);
            }
        } else {
            // The whole token lies on one side of the selection's edges, so one colour pair is
            // enough.
            SetColors(selected);
            FTokenRect.setRight(ColumnToX(c2) - 1);
            PaintPiece(FToken, FTokenColsBefore, c1, c2 - 1);
        }
    }
    if (fillToEnd && FTokenRect.left() <= FRowRect.right()) {
        // The token's background ends with its text; the rest of the row has the editor's.
        if (!FSpecial)
            FBg = FEditorBg;
        if (FComplex) {
            // The three calls run from left to right, and FillTo skips a part that is already
            // painted. With text up to column 12 and columns 9 to 19 selected, the first does
            // nothing, the second fills to column 19 as selected and the third fills the rest.
            FillTo(ColumnToX(FRowSelStart), false);
            FillTo(ColumnToX(FRowSelEnd), true);
            FillTo(FRowRect.right() + 1, false);
        } else {
            FillTo(FRowRect.right() + 1, FFullySelected);
        }
    }
    // The next token compares and paints with the line's colours, so the token's must not stay
    // here.
    FFg = lineFg;
    FBg = lineBg;
    // After a fill to the end the text may stay: PaintRow clears it before it collects the next
    // row.
    if (!fillToEnd)
        FToken.clear();
}

void TSxTextLinesPainter::FillTo(int right, bool selected)
{
    if (FTokenRect.left() >= right)
        return;
    int left = FTokenRect.left();
    // The token collected last is still there, and its last character tells how far its ink
    // reaches into the area to fill.
    if (!FToken.isEmpty() && FTokenStyle != 0) {
        // An overhanging (italic, bold) last glyph keeps the pixels it reaches into.
        QFont font = FEdit.Font();
        font.setBold(FTokenStyle & sbBold);
        font.setItalic(FTokenStyle & sbItalic);
        const QFontMetrics metrics(font, FCanvas.device());
        const QChar lastChar = FToken.back();
        // The pixels by which the ink passes the character's cell: a right edge at 9 and an
        // advance of 8 give 9 + 1 - 8 = 2.
        const int overhang = metrics.boundingRect(lastChar).right() + 1 -
                             metrics.horizontalAdvance(lastChar);
        if (overhang > 0)
            left += overhang;
    }
    const TColor bg = selected ? FSelBg : FBg;
    FCanvas.fillRect(QRect(left, FRowRect.top(), right - left, FRowRect.height()),
                     FEdit.ToColor(bg));
    // Moves on to the requested edge, not to the shifted start of the fill, so the next part joins
    // without a gap.
    FTokenRect.setLeft(right);
}

// Draws columns first to last of the token into FTokenRect and then moves the rectangle's left
// edge past its right one. The early returns move it too, so the next piece starts in the right
// place.
void TSxTextLinesPainter::PaintPiece(const QString &token, int colsBefore, int first, int last)
{
    // An empty piece is normal: a token that ends just before a selection starting at column 9
    // asks for columns 9 to 8 as its selected part.
    if (last < first || FTokenRect.width() <= 0) {
        FTokenRect.setLeft(FTokenRect.right() + 1);
        return;
    }
    const int charWidth = FEdit.CharWidth();
    const bool special = FEdit.ShowSpecialChars();
    // With 6 cells before the token, column 9 is its character 2.
    int index = first - colsBefore - 1; // 0-based
    if (index < 0 || index >= int(token.size())) {
        FTokenRect.setLeft(FTokenRect.right() + 1);
        return;
    }
    // Replacements go into a copy. The original keeps its tab characters, which are needed below
    // to place the arrows.
    QString work = token;
    bool tabs = false;
    for (int i = index; i < std::min(int(work.size()), index + last - first + 1); ++i) {
        if (work[i] == u' ' && special)
            work[i] = kSpaceGlyph;
        else if (work[i] == u'\t') {
            work[i] = u' ';
            tabs = tabs || special;
        }
    }
    int x = ColumnToX(first);
    // A piece that starts on the fillers of a wide glyph draws the glyph from its first cell:
    // the fillers before the piece's start are cells the glyph begins to the left.
    if (work[index] == kFiller) {
        int fillersBefore = 0;
        while (index - fillersBefore > 0 && work[index - fillersBefore - 1] == kFiller)
            ++fillersBefore;
        // In the cells filler, filler, glyph, a piece that starts on the second filler has one
        // before it, so x moves one cell to the left. The clipping hides what lies outside the
        // piece.
        x -= charWidth * fillersBefore;
    }
    int cells = std::min(last - first + 1, int(work.size()) - index);
    if (FWordWrap) {
        // On wrapped rows, cells that would pass the right edge of the client area are dropped.
        while (cells > 0 && charWidth * cells + x > FEdit.ClientSize().width())
            --cells;
        // Fillers left at the end belong to a glyph beyond the cut, so they are dropped too.
        while (cells > 0 && work[index + cells - 1] == kFiller)
            --cells;
    }
    QString drawn;
    drawn.reserve(cells);
    for (int i = index; i < index + cells; ++i) {
        // The wide glyph covers the cells of its fillers, so drawn may have fewer characters than
        // the piece has cells.
        if (work[i] != kFiller)
            drawn.append(work[i]);
    }
    // The opaque option paints the background of the whole rectangle, so cells for which drawn has
    // no character are covered as well.
    FDrawer.ExtTextOut(x, FTokenRect.top(), ETO_OPAQUE | ETO_CLIPPED, FTokenRect,
                       drawn.constData(), int(drawn.size()));
    if (tabs) {
        const int tabWidth = FEdit.TabWidth();
        for (int i = index; i < index + cells; ++i) {
            if (token[i] != u'\t')
                continue;
            // Every cell of an expanded tab holds the tab: its arrow is centred on all its cells,
            // also when the piece starts inside it, and drawn only within the piece.
            int start = i;
            // Goes back to the tab's first cell, but not across a tab stop, where the cells of
            // another tab would begin.
            while (start > 0 && token[start - 1] == u'\t' && (start + colsBefore) % tabWidth != 0)
                --start;
            const int position = start + 1;
            int width = 1;
            // Counts cells up to the next tab stop. With a tab width of 4 and a tab that starts in
            // column 3, the count stops at 2, at column 4.
            while ((position + colsBefore + width - 1) % tabWidth != 0)
                ++width;
            // An odd width has a middle cell: columns 2 to 4 put the arrow in column 3. An even
            // width has none, so for columns 3 and 4 it starts half a cell into column 3.
            const int arrowX = ColumnToX(position + colsBefore + width / 2 - 1) +
                               ((width & 1) ? charWidth : charWidth / 2);
            const QRect arrowRect =
                QRect(arrowX, FTokenRect.top(), charWidth, FTokenRect.height()) & FTokenRect;
            const QString arrow(kTabGlyph);
            if (!arrowRect.isEmpty())
                FDrawer.ExtTextOut(arrowX, FTokenRect.top(), ETO_CLIPPED, arrowRect,
                                   arrow.constData(), 1);
            // Jumps to the tab's last cell, so one tab gets one arrow.
            i = start + width - 1;
        }
    }
    FTokenRect.setLeft(FTokenRect.right() + 1);
}

// ---- The editor's paint steps ----------------------------------------------------------------

void TSxEdit::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // FCanvas points to a local painter and is valid just during this event. It is set before
    // Paint, which reads it, and cleared before the painter is destroyed.
    FCanvas = &painter;
    Paint(event->rect());
    // The caret and the input method's text come after Paint, so they lie on top of the rows.
    DrawCaret(painter);
    DrawPreedit(painter);
    FCanvas = nullptr;
}

void TSxEdit::Paint(const QRect &clip)
{
    // The sizes are divisors below, so they are kept at 1 or more.
    const int charWidth = std::max(CharWidth(), 1);
    const int lineHeight = std::max(LineHeight(), 1);
    const int gutterWidth = GutterWidth();
    const int clipRight = clip.right() + 1;
    const int clipBottom = clip.bottom() + 1;
    int firstCol = LeftChar();
    // Text begins 2 pixels after the gutter. With a gutter of 40, cells of 8, LeftChar 1 and a
    // clip from x = 74, the first column is (74 - 42) / 8 + 1 = 5.
    if (clip.left() > gutterWidth + 2)
        firstCol = (clip.left() - gutterWidth - 2) / charWidth + LeftChar();
    // Gives the column after the last one touched: in the same example, a clip up to pixel 105
    // ends in column 8, and the result is 9. The row painter relies on this extra column as its
    // end.
    const int lastCol = LeftChar() + (clipRight - gutterWidth - 3 + charWidth) / charWidth;
    const int firstRow = std::max(clip.top() / lineHeight + TopLine(), TopLine());
    // Reaches one row past the last one touched, but stays within the existing rows. An empty text
    // still counts as one row.
    const int lastRow = std::clamp(TopLine() + (lineHeight + clipBottom - 1) / lineHeight, 1,
                                   std::max(DisplayLineCount(), 1));
    HideCaret();
    // Brings the caret back when Paint is left, also when a plugin or handler throws.
    struct TCaretBack
    {
        TSxEdit *Edit;
        ~TCaretBack() { Edit->UpdateCaret(); }
    } caretBack{this};
    if (clip.left() < gutterWidth)
        PaintGutter(QRect(QPoint(clip.left(), clip.top()),
                          QPoint(std::min(clip.right(), gutterWidth - 1), clip.bottom())),
                    firstRow, lastRow);
    if (clipRight > gutterWidth) {
        QRect text = clip;
        text.setLeft(std::max(clip.left(), gutterWidth));
        PaintTextLines(text, firstRow, lastRow, firstCol, lastCol);
    }
    // Plugins and handlers run after the gutter and text, so what they draw is not painted over.
    for (TSxEditPlugin *plugin : Plugins())
        plugin->AfterPaint(clip, firstRow, lastRow);
    DoOnPaint();
    DoOnPaintTransient(ttAfter);
}

void TSxEdit::DoOnPaint()
{
    if (!FCanvas)
        return;
    // The painting before left its own font and brush on the canvas, so handlers get the editor's
    // instead.
    PrepareEventCanvas();
    emit OnPaint(FCanvas);
}

void TSxEdit::PrepareEventCanvas()
{
    FCanvas->setFont(FFont);
    FCanvas->setBrush(ToColor(Color()));
}

// Paints from back to front: background and numbers, wrap glyphs, border, then marks and the paint
// handler. Later steps draw over earlier ones.
void TSxEdit::PaintGutter(const QRect &clip, int firstRow, int lastRow)
{
    QPainter &canvas = *FCanvas;
    const int firstLine = RowToLine(firstRow);
    const int lastLine = RowToLine(lastRow);
    const int clientHeight = ClientSize().height();
    const int gutterWidth = GutterWidth();
    const TSxGutter &gutter = Gutter();
    const bool gradient = gutter.Gradient();
    // Covers the whole gutter, not just the clip, so the bands have the same place and colour in a
    // partial repaint.
    if (gradient)
        DrawGradient(canvas, gutter.GradientStartColor(), gutter.GradientEndColor(),
                     gutter.GradientSteps(), QRect(0, 0, gutterWidth, clientHeight), true,
                     palette());
    const QColor gutterColor = ToColor(gutter.Color());
    canvas.setBrush(gutterColor);

    if (gutter.ShowLineNumbers()) {
        QFont numberFont = FFont;
        if (gutter.UseFontStyle()) {
            numberFont.fromString(gutter.Font());
            // The drawer is shared with the text rows, so its base font is set back after the
            // numbers.
            FTextDrawer->SetBaseFont(&numberFont);
        }
        canvas.setFont(numberFont);
        FTextDrawer->BeginDrawing(&canvas);
        FTextDrawer->SetStyle(gutter.UseFontStyle() ? StyleBitsOf(numberFont) : 0);
        FTextDrawer->SetForeColor(gutter.UseFontStyle() ? gutter.FontColor() : FontColor());
        FTextDrawer->SetBackColor(gutter.Color());
        const int right = std::max(clip.right() + 1, gutterWidth - 2);
        // On a gradient the numbers are drawn without a background, which would hide it.
        const TSxTextOutOptions opaque = gradient ? 0 : ETO_OPAQUE;
        int previousBottom = (firstRow - TopLine()) * LineHeight();
        for (int line = firstLine; line <= lastLine; ++line) {
            const int top = (LineToRow(line) - TopLine()) * LineHeight();
            // Continuation rows have no number, so the gap they leave is filled here. With rows of
            // 16 pixels, a line on three rows ends its number at 16 and the next begins at 48, so
            // 16 to 48 is filled.
            if (WordWrap() && !gradient && top > previousBottom)
                FTextDrawer->ExtTextOut(clip.left(), previousBottom, ETO_OPAQUE,
                                        QRect(clip.left(), previousBottom, right - clip.left(),
                                              top - previousBottom),
                                        nullptr, 0);
            QString number = gutter.FormatLineNumber(line);
            // The handler runs before the text is measured, so a changed number is still aligned
            // to the right.
            if (OnGutterGetText)
                OnGutterGetText(*this, line, number);
            const QSize extent = CanvasTextExtent(canvas, number);
            const QRect rect(clip.left(), top, right - clip.left(), LineHeight());
            const int x = gutterWidth - gutter.RightOffset() - extent.width() - 2;
            const int y = top + (LineHeight() - extent.height()) / 2;
            FTextDrawer->ExtTextOut(x, y, opaque, rect, number.constData(), int(number.size()));
            previousBottom = top + LineHeight();
        }
        // The area below the last number has not been painted yet; a gradient already covers it.
        if (!gradient && previousBottom <= clip.bottom())
            canvas.fillRect(QRect(clip.left(), previousBottom, right - clip.left(),
                                  clip.bottom() + 1 - previousBottom),
                            gutterColor);
        FTextDrawer->EndDrawing();
        if (gutter.UseFontStyle())
            FTextDrawer->SetBaseFont(&FFont);
    } else if (!gradient) {
        canvas.fillRect(clip, gutterColor);
    }

    if (WordWrap() && FWordWrapGlyph->Visible()) {
        const int x = gutterWidth - gutter.RightOffset() - FWordWrapGlyph->GlyphWidth() - 2;
        for (int row = firstRow; row <= lastRow; ++row) {
            // A row that is not the first of its line is a continuation and gets the wrap glyph.
            if (LineToRow(RowToLine(row)) != row)
                FWordWrapGlyph->Draw(canvas, x, (row - TopLine()) * LineHeight(), LineHeight());
        }
    }

    if (gutter.BorderStyle() != gbsNone && clip.right() + 1 >= gutterWidth - 2) {
        const QColor border = ToColor(gutter.BorderColor());
        // The middle style puts the border one pixel further left and fills the last pixel with
        // the gutter's colour.
        if (gutter.BorderStyle() == gbsMiddle) {
            VerticalLine(canvas, border, gutterWidth - 2, clip.top(), clip.bottom());
            VerticalLine(canvas, gutterColor, gutterWidth - 1, clip.top(), clip.bottom());
        } else {
            VerticalLine(canvas, border, gutterWidth - 1, clip.top(), clip.bottom());
        }
    }

    // Marks: bookmarks and the other kind in two passes, one offset per painted row.
    const TSxBookMarkOpt &options = BookMarkOptions();
    if (options.GlyphsVisible() && Marks().Count() > 0 && lastLine >= firstLine) {
        // One entry for each painted line, indexed by line - firstLine. The range check in the
        // loop below keeps the index valid.
        std::vector<int> offsets(size_t(lastLine - firstLine + 1), 0);
        TCustomImageList *images = options.BookmarkImages();
        auto drawMark = [&](TSxEditMark *mark) {
            int &offset = offsets[size_t(mark->Line() - firstLine)];
            const int top = (LineToRow(mark->Line()) - TopLine()) * LineHeight();
            // A mark without an image draws nothing and takes no place on its row.
            if (mark->ImageIndex() < 0)
                return;
            if (mark->InternalImage() || !images) {
                // The built-in strip has the digits 0 to 9, and such a mark is drawn only when
                // nothing else took a place on the row.
                if (mark->ImageIndex() > 9 || offset != 0)
                    return;
                // Created when first needed, so an editor without such marks holds no share of the
                // bitmap.
                if (!FInternalBookmarkImage)
                    FInternalBookmarkImage = std::make_unique<TSxInternalImage>(
                        QStringLiteral("SxEditInternalImages"), 10);
                FInternalBookmarkImage->Draw(canvas, mark->ImageIndex(), options.LeftMargin(), top,
                                             LineHeight());
            } else {
                if (mark->ImageIndex() >= images->Count())
                    return;
                // Marks of the first kind all go to the left margin, one over the other. The other
                // kind starts one step to the right even when the first place is empty: with a
                // step of 12, it is drawn at 12, 24 and so on.
                if (mark->IsBookmark() == options.DrawBookmarksFirst())
                    offset = 0;
                else if (offset == 0)
                    offset = options.Xoffset();
                canvas.drawPixmap(options.LeftMargin() + offset, top,
                                  images->Images()[size_t(mark->ImageIndex())]);
            }
            offset += options.Xoffset();
        };
        bool skipped = false;
        // The second pass runs only if the first one met a visible mark of the other kind.
        for (int pass = 0; pass < 2 && (pass == 0 || skipped); ++pass) {
            for (int i = 0; i < Marks().Count(); ++i) {
                TSxEditMark *mark = Marks().GetItem(i);
                if (!mark->Visible() || mark->Line() < firstLine || mark->Line() > lastLine)
                    continue;
                const bool firstKind = mark->IsBookmark() == options.DrawBookmarksFirst();
                if (firstKind == (pass == 0))
                    drawMark(mark);
                else
                    skipped = true;
            }
        }
        // The handler also gets the offset reached by the marks, so it can draw beside them.
        if (OnGutterPaint) {
            for (int line = firstLine; line <= lastLine; ++line)
                OnGutterPaint(*this, line, offsets[size_t(line - firstLine)],
                              (LineToRow(line) - TopLine()) * LineHeight());
        }
    } else if (OnGutterPaint) {
        for (int line = firstLine; line <= lastLine; ++line)
            OnGutterPaint(*this, line, 0, (LineToRow(line) - TopLine()) * LineHeight());
    }
}

// Paints the text area from left to right and top to bottom: the strip beside the gutter, the
// rows, then the space below them. The clip is a copy because its left edge is moved.
void TSxEdit::PaintTextLines(QRect clip, int firstRow, int lastRow, int firstCol, int lastCol)
{
    QPainter &canvas = *FCanvas;
    const int firstLine = RowToLine(firstRow);
    const int lastLine = RowToLine(lastRow);
    const int gutterWidth = GutterWidth();
    // Stays -1 when there is no right margin or it is outside the clip.
    int rightEdgeX = -1;
    if (RightEdge() > 0) {
        const int x = RightEdge() * CharWidth() + TextOffset();
        if (clip.left() <= x && x <= clip.right() + 1)
            rightEdgeX = x;
    }
    // The 2 pixels between gutter and text belong to no column, so they are filled here, and the
    // rows start after them.
    if (clip.left() < gutterWidth + 2) {
        const int left = std::max(clip.left(), gutterWidth);
        canvas.fillRect(QRect(left, clip.top(), gutterWidth + 2 - left, clip.height()),
                        ToColor(EditorBackground(-1)));
        clip.setLeft(gutterWidth + 2);
    }
    if (Lines().Count() > 0 && lastLine >= firstLine) {
        TSxTextLinesPainter painter(*this, canvas, clip, firstCol, lastCol);
        // Must come before PaintLines, which reads the selection in display positions.
        painter.ComputeSelection(firstLine, lastLine);
        FTextDrawer->BeginDrawing(&canvas);
        FTextDrawer->SetStyle(FontStyle());
        painter.PaintLines(firstLine, lastLine, firstRow, lastRow, rightEdgeX);
        FTextDrawer->EndDrawing();
    }
    // The first y below the painted rows. An empty text has no rows, so the fill starts at 0 and
    // covers the whole clip.
    const int below = Lines().Count() > 0 ? (lastRow - TopLine() + 1) * LineHeight() : 0;
    if (below <= clip.bottom()) {
        canvas.fillRect(QRect(clip.left(), below, clip.width(), clip.bottom() + 1 - below),
                        ToColor(EditorBackground(-1)));
        // Continues the margin line through the empty area, where no row draws it.
        if (rightEdgeX >= 0)
            VerticalLine(canvas, ToColor(RightEdgeColor()), rightEdgeX, below,
                           clip.bottom() + 1);
    }
}

} // namespace tolvane
