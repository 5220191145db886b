// The editor's positions, caret, selection, words, scrolling and mouse.
#include "ui/editor/data/SxEdit.h"

#include "ui/editor/data/SxEditHighlighter.h"
#include "ui/editor/data/SxEditKeyCmds.h"
#include "ui/editor/data/SxEditMiscClasses.h"
#include "ui/editor/data/SxEditMiscProcs.h"
#include "ui/editor/data/SxEditScopes.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxEditUndoList.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace tolvane {

namespace {

// Stands in for the extra cells of a wide glyph, so that a string index can equal a cell index.
// ExpandWideGlyphs inserts it and ShrinkWideGlyphs drops it again.
constexpr QChar WideGlyphFiller(0xE000);
// Ranges up to this size go to the scroll bar as they are; UpdateScrollBars scales longer ones
// down to it, and the thumb codes in WMHScroll and WMVScroll scale back up.
constexpr int ScrollBarLimit = 32767;
constexpr int crArrow = -2;
// Two characters long, which RowColToCharIndex and CharIndexToRowCol rely on when they count 2 for
// a line break; the three have to change together.
const QString LineBreak = QStringLiteral("\r\n");

// a * b / c rounded half away from zero, in 64 bits.
int MulDiv(int a, int b, int c)
{
    // The half is added with the sign of the product, because the division truncates towards zero.
    // MulDiv(7, 1, 2) is (7 + 1) / 2 = 4 and MulDiv(-7, 1, 2) is (-7 - 1) / 2 = -4. The divisor
    // must not be zero; the callers here pass a range above ScrollBarLimit or ScrollBarLimit
    // itself.
    const qint64 product = qint64(a) * b;
    const qint64 half = std::abs(qint64(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    return int((product + (negative == (c < 0) ? half : -half)) / c);
}

bool DefaultWordBreakChar(QChar c)
{
    // The first range takes in control characters, the space and the punctuation below the digits.
    // The underscore, 0x5F, falls in the gap between 0x5E and 0x60 and so stays part of a word.
    const ushort u = c.unicode();
    return u <= 0x2F || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x5E) || u == 0x60 ||
           (u >= 0x7B && u <= 0x7E) || u == 0xA7 || u == 0xB0 || u == 0xB4;
}

// Both arrows off when the bar can move neither way; else the arrow towards an end is off.
void SetArrows(TSxScrollBarInfo &info, bool atStart, bool cannotMove, bool atEnd)
{
    // The flag cannotMove matters just at the start: at the start of a range that can still move,
    // the low arrow goes off and the high one stays on, even if atEnd is set.
    if (atStart && cannotMove) {
        info.LowArrowEnabled = false;
        info.HighArrowEnabled = false;
        return;
    }
    info.LowArrowEnabled = !atStart;
    info.HighArrowEnabled = atStart || !atEnd;
}

// Document order: the line decides, and the character counts just between positions on one line.
bool Less(const TBufferCoord &a, const TBufferCoord &b)
{
    return a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char);
}

} // namespace

// ---- Coordinates --------------------------------------------------------------------------

int TCustomSxEdit::CharCellCount(QChar c) const
{
    // The count is measured once per UTF-16 unit and kept through this reference. 0xFF marks a
    // unit not measured yet, which is why a real count is capped at 0xFE. Widths round up to whole
    // cells: 13 pixels at a character width of 8 give (13 + 7) / 8 = 2. A stored count stays valid
    // just as long as the font metrics do.
    quint8 &cells = FCellCounts[c.unicode()];
    if (cells == 0xFF) {
        const int width = CharPixelWidth(c);
        if (FCharWidth <= 0)
            cells = width > 0 ? 1 : 0;
        else
            cells = quint8(std::min((width + FCharWidth - 1) / FCharWidth, 0xFE));
    }
    return cells;
}

TDisplayCoord TCustomSxEdit::BufferToDisplayPos(const TBufferCoord &p) const
{
    // Works in two steps: the character becomes a cell column of the unwrapped line, then the word
    // wrap plugin splits that column into row and column. The plugin therefore gets cells in the
    // Char field, not characters. On a line outside the text the character itself serves as the
    // column.
    TDisplayCoord result = DisplayCoord(p.Char, p.Line);
    if (p.Line >= 1 && p.Line <= FLines->Count())
        result.Column = DisplayColumnIn(FLines->Get(p.Line - 1), p.Char);
    if (FWordWrapPlugin && result.Column >= 1 && result.Row >= 1)
        result = FWordWrapPlugin->BufferToDisplayPos(BufferCoord(result.Column, result.Row));
    return result;
}

int TCustomSxEdit::DisplayColumnIn(const QString &line, int character) const
{
    // Tabs run to the next multiple of FTabWidth, so the width of a tab depends on the cells
    // before it. In "a, tab, b" with a tab width of 8, character 3 has 1 + 7 = 8 cells before it
    // and gets column 9; character 6, past the end, gets 9 + 2 + 1 = 12. A character below 1 gives
    // column 1.
    const int chars = std::clamp(character - 1, 0, int(line.size()));
    int cells = 0;
    for (int i = 0; i < chars; ++i) {
        const QChar c = line[i];
        cells += c == QLatin1Char('\t') ? FTabWidth - cells % FTabWidth : CharCellCount(c);
    }
    // Past the line end every position is one cell.
    return cells + std::max(character - 1 - chars, 0) + 1;
}

TBufferCoord TCustomSxEdit::DisplayToBufferPos(const TDisplayCoord &p) const
{
    // Reverses BufferToDisplayPos in the opposite order: the plugin first joins the rows into an
    // unwrapped cell column, then the loop below turns cells into characters.
    TBufferCoord result = BufferCoord(p.Column, p.Row);
    if (FWordWrapPlugin && p.Column >= 1 && p.Row >= 1)
        result = FWordWrapPlugin->DisplayToBufferPos(p);
    if (result.Line < 1 || result.Line > FLines->Count())
        return result;
    const QString line = FLines->Get(result.Line - 1);
    // Characters are consumed until their cells reach the target, so a column inside a tab or wide
    // glyph yields that character. In "a, tab, b" with a tab width of 8, column 5 stops after the
    // tab, at character 2; column 12 uses up 3 characters and 9 cells and gives 3 + 3 = 6.
    const int target = result.Char;
    int cells = 0;
    int chars = 0;
    while (cells < target && chars < line.size()) {
        const QChar c = line[chars++];
        cells += c == QLatin1Char('\t') ? FTabWidth - cells % FTabWidth : CharCellCount(c);
    }
    // Past the line end every cell is one position.
    result.Char = chars + std::max(target - cells, 0);
    return result;
}

int TCustomSxEdit::LineToRow(int line) const
{
    // Under word wrap this is the row of the line's first character; the later rows of a wrapped
    // line are not considered.
    return FWordWrapPlugin ? BufferToDisplayPos(BufferCoord(1, line)).Row : line;
}

int TCustomSxEdit::RowToLine(int row) const
{
    return FWordWrapPlugin ? DisplayToBufferPos(DisplayCoord(1, row)).Line : row;
}

int TCustomSxEdit::DisplayLineCount() const
{
    // An empty text has no rows, whatever the plugin would count.
    if (!FWordWrapPlugin)
        return FLines->Count();
    return FLines->Count() == 0 ? 0 : FWordWrapPlugin->RowCount();
}

QPoint TCustomSxEdit::RowColumnToPixels(const TDisplayCoord &p) const
{
    // FTextOffset already holds the horizontal scroll, see SetLeftChar, so FLeftChar is not
    // subtracted here, while FTopLine is. With a gutter of 30, cells of 8 pixels and FLeftChar 5
    // the offset is 32 - 32 = 0, and column 5 starts at pixel 32, the left edge of the text.
    return QPoint((p.Column - 1) * FCharWidth + FTextOffset, (p.Row - FTopLine) * FLineHeight);
}

TDisplayCoord TCustomSxEdit::PixelsToRowColumn(int x, int y) const
{
    // Picks the cell that contains the pixel, for hit tests; PixelsToNearestRowColumn picks the
    // nearest border, for placing the caret. The lower limits of 1 prevent a division by zero
    // while the metrics are not set.
    const int column = (x - FGutterWidth - 2) / std::max(FCharWidth, 1) + FLeftChar;
    const int row = y / std::max(FLineHeight, 1) + FTopLine;
    return DisplayCoord(std::max(column, 1), std::max(row, 1));
}

TDisplayCoord TCustomSxEdit::PixelsToNearestRowColumn(int x, int y) const
{
    // A point below the last full row counts as being in that row, so a press or drag there does
    // not reach a row further down.
    const int bottom = FLinesInWindow * FLineHeight;
    if (y >= bottom)
        y = std::max(bottom - 1, 0);
    // The nearest cell border: halves go to the even column, computed in single precision.
    const float cells = float(x - FGutterWidth - 2) / float(std::max(FCharWidth, 1));
    // With cells of 8 pixels, 4 pixels into the text are 0.5 cells and round to 0, while 12 pixels
    // are 1.5 and round to 2.
    const int column = int(std::lrintf(cells)) + FLeftChar;
    const int row = y / std::max(FLineHeight, 1) + FTopLine;
    return DisplayCoord(std::max(column, 1), std::max(row, 1));
}

QString TCustomSxEdit::ExpandWideGlyphs(const QString &s) const
{
    // The fillers go before their glyph: a glyph of two cells becomes one filler and the glyph.
    // Nothing is copied until the first wide glyph turns up, and a string without one is returned
    // as it is.
    QString result;
    bool widened = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The cells of a tab are the characters its expansion already gave it.
        const int cells = s[i] == u'\t' ? 1 : CharCellCount(s[i]);
        if (cells >= 2) {
            if (!widened) {
                result.reserve(s.size() + 16);
                result = s.left(i);
                widened = true;
            }
            result.append(QString(cells - 1, WideGlyphFiller));
        }
        if (widened)
            result.append(s[i]);
    }
    return widened ? result : s;
}

QString TCustomSxEdit::ShrinkWideGlyphs(const QString &s, int first, int &count) const
{
    QString result;
    // On entry count is a number of cells starting at the zero-based index first; on return it is
    // the number of characters left. A filler, a wide glyph and "a" with first 0 and count 3 give
    // two characters. A slice that ends between a filler and its glyph loses the glyph, and one
    // that starts there keeps it.
    const int last = std::min(int(s.size()), first + count);
    result.reserve(std::max(last - first, 0));
    for (int i = std::max(first, 0); i < last; ++i) {
        if (s[i] != WideGlyphFiller)
            result.append(s[i]);
    }
    count = int(result.size());
    return result;
}

// ---- Caret --------------------------------------------------------------------------------

void TCustomSxEdit::SetCaretX(int value)
{
    SetCaretXY(BufferCoord(value, FCaretY));
}

void TCustomSxEdit::SetCaretY(int value)
{
    SetCaretXY(BufferCoord(FCaretX, value));
}

void TCustomSxEdit::InternalSetCaretXY(const TBufferCoord &value)
{
    // Moves the caret and scrolls to it but leaves the block ends alone; SetCaretXY also collapses
    // the selection.
    SetCaretXYEx(true, value);
}

void TCustomSxEdit::SetCaretXY(const TBufferCoord &value)
{
    TPaintLock lock(*this);
    StatusChanged(StatusChange(scSelection));
    SetCaretXYEx(true, value);
    // The selected area has to be invalidated before the ends are collapsed below, since
    // afterwards SelAvail is false and the old extent is gone.
    if (SelAvail())
        InvalidateSelection();
    // A caret past the line end anchors a later selection at the text it can change: a
    // replacement recorded past the end would be put back elsewhere by undo.
    FBlockBegin = FBlockEnd = LimitedBlockPoint(CaretXY());
}

void TCustomSxEdit::SetCaretXYEx(bool ensureVisible, TBufferCoord value)
{
    // A plain move drops the end-of-row display. Callers that want the caret shown at the end of a
    // wrapped row set the flag again after the move, as SetInternalDisplayXY and MoveCaretVert do.
    FCaretAtEndOfRow = false;
    if (HandleAllocated())
        DoOnPaintTransient(ttBefore);
    const bool pastEol = HasOption(eoScrollPastEol);
    int maxX = FWordWrapPlugin ? INT_MAX : FMaxScrollWidth + 1;
    value.Line = std::min(value.Line, FLines->Count());
    if (value.Line < 1) {
        value.Line = 1;
        if (!pastEol)
            maxX = 1;
    } else if (!pastEol) {
        maxX = int(FLines->Get(value.Line - 1).size()) + 1;
    }
    // With both options on, the limit does not apply: the caret may pass FMaxScrollWidth, and
    // scrolling to it lets SetLeftChar enlarge that width.
    if (value.Char > maxX && (!pastEol || !HasOption(eoAutoSizeMaxScrollWidth)))
        value.Char = maxX;
    value.Char = std::max(value.Char, 1);
    // A move that changes nothing raises no status change, but it still makes the present column
    // the one that vertical moves aim for.
    if (value == CaretXY()) {
        UpdateLastCaretX();
    } else {
        TPaintLock lock(*this);
        if (value.Char != FCaretX) {
            FCaretX = value.Char;
            StatusChanged(StatusChange(scCaretX));
        }
        if (value.Line != FCaretY) {
            // The highlight leaves one line and enters another, so both need painting. This has to
            // happen while FCaretY still holds the old line.
            if (FActiveLineColor != clNone) {
                InvalidateLine(value.Line);
                InvalidateLine(FCaretY);
            }
            FCaretY = value.Line;
            StatusChanged(StatusChange(scCaretY));
        }
        // Runs after both fields are set because it derives the column from them, and before the
        // scrolling so that the column belongs to the new position.
        UpdateLastCaretX();
        if (ensureVisible)
            EnsureCursorPosVisible();
        SetStateFlag(sfCaretChanged, true);
        SetStateFlag(sfScrollbarChanged, true);
    }
    if (HandleAllocated())
        DoOnPaintTransient(ttAfter);
}

TDisplayCoord TCustomSxEdit::DisplayXY() const
{
    TDisplayCoord result = BufferToDisplayPos(CaretXY());
    // A buffer position at the start of a wrapped row can also be shown behind the last cell of
    // the row above. With the flag set and a row 1 of length 80, row 2 column 1 is reported as row
    // 1 column 81. If the position is not such a row start, the flag is out of date and is cleared
    // here, even though the method is const.
    if (FWordWrapPlugin && FCaretAtEndOfRow) {
        if (result.Column == 1 && result.Row > 1) {
            --result.Row;
            result.Column = FWordWrapPlugin->GetRowLength(result.Row) + 1;
        } else {
            FCaretAtEndOfRow = false;
        }
    }
    return result;
}

int TCustomSxEdit::DisplayX() const
{
    return DisplayXY().Column;
}

int TCustomSxEdit::DisplayY() const
{
    // Without word wrap rows are lines, so the cells of the caret line need not be measured.
    return FWordWrapPlugin ? DisplayXY().Row : FCaretY;
}

void TCustomSxEdit::UpdateLastCaretX()
{
    // FLastCaretX is the display column that MoveCaretVert returns to under eoKeepCaretX. It
    // depends on FCaretAtEndOfRow, so code that changes the flag calls this afterwards.
    FLastCaretX = DisplayX();
}

void TCustomSxEdit::SetInternalDisplayXY(const TDisplayCoord &p)
{
    {
        TPaintLock lock(*this);
        InternalSetCaretXY(DisplayToBufferPos(p));
        // The move has just cleared the flag, so DisplayY gives the natural row. If the wanted
        // column lies behind the end of row p.Row and the caret came out in a different row, the
        // position is the shared one at the wrap, and the flag shows it in the row asked for.
        FCaretAtEndOfRow = FWordWrapPlugin && p.Row >= 1 && p.Row <= FWordWrapPlugin->RowCount() &&
                           p.Column > FWordWrapPlugin->GetRowLength(p.Row) && DisplayY() != p.Row;
    }
    UpdateLastCaretX();
}

QString TCustomSxEdit::CaretLineText() const
{
    return FCaretY >= 1 && FCaretY <= FLines->Count() ? FLines->Get(FCaretY - 1) : QString();
}

void TCustomSxEdit::SetCaretLineText(const QString &value)
{
    // The lower limit of 1 on the count admits the caret line of an empty text, where the line
    // does not exist yet and is added instead of replaced.
    if (FCaretY < 1 || FCaretY > std::max(FLines->Count(), 1))
        return;
    if (FCaretY > FLines->Count())
        FLines->Add(value);
    else
        FLines->Put(FCaretY - 1, value);
}

bool TCustomSxEdit::CaretInView() const
{
    const TDisplayCoord display = DisplayXY();
    const int row = FWordWrapPlugin ? display.Row : FCaretY;
    // One column and one row beyond the full ones still count as in view. EnsureCursorPosVisibleEx
    // is stricter and scrolls for them.
    return display.Column >= FLeftChar && display.Column <= FLeftChar + FCharsInWindow &&
           row >= FTopLine && row <= FTopLine + FLinesInWindow;
}

void TCustomSxEdit::EnsureCursorPosVisible()
{
    EnsureCursorPosVisibleEx(false, false);
}

void TCustomSxEdit::EnsureCursorPosVisibleEx(bool forceToMiddle, bool evenIfVisible)
{
    TPaintLock lock(*this);
    const int x = DisplayX();
    // Scrolls no further than needed: with 80 columns in the window, caret column 85 gives
    // FLeftChar 85 - 80 + 1 = 6, which puts the caret in the last column. A visible caret still
    // sets the same value again, so that SetLeftChar can pull the view back if its limits have
    // shrunk.
    if (x < FLeftChar)
        SetLeftChar(x);
    else if (x >= FLeftChar + FCharsInWindow)
        SetLeftChar(x - FCharsInWindow + 1);
    else
        SetLeftChar(FLeftChar);
    const int y = DisplayY();
    const int middle = FLinesInWindow / 2;
    if (forceToMiddle) {
        // With 20 rows in the window the middle is 10. A caret on row 100, below the view, sets
        // the top to 100 - 19 + 10 = 91; one on row 50, above it, sets 50 - 10 + 1 = 41. Both put
        // the caret on the tenth row shown.
        if (y < FTopLine - 1)
            SetTopLine(y - middle < 0 ? 1 : y - middle + 1);
        else if (y > FTopLine + FLinesInWindow - 2)
            SetTopLine(y - (FLinesInWindow - 1) + middle);
        else if (evenIfVisible)
            SetTopLine(y - middle + 1);
    } else {
        // The least scroll that shows the row: a caret above becomes the top row, one below
        // becomes the last full row. The lower limit of 1 keeps the top row from counting as below
        // a window without a full row.
        if (y < FTopLine)
            SetTopLine(y);
        else if (y > FTopLine + std::max(1, FLinesInWindow) - 1)
            SetTopLine(y - (FLinesInWindow - 1));
        else
            SetTopLine(FTopLine);
    }
}

void TCustomSxEdit::MoveCaretAndSelection(const TBufferCoord &before, const TBufferCoord &after,
                                          bool select)
{
    // A caret move ends the current undo group, so that edits made before and after it are not
    // merged into one step.
    if (HasOption(eoGroupUndo) && FUndoList->CanUndo())
        FUndoList->AddGroupBreak();
    TPaintLock lock(*this);
    if (select) {
        // An existing selection keeps its anchor in FBlockBegin and just its other end moves;
        // before becomes the anchor when nothing is selected. Without select, SetBlockBegin
        // collapses both ends to the new position.
        if (!SelAvail())
            SetBlockBegin(before);
        SetBlockEnd(after);
    } else {
        SetBlockBegin(after);
    }
    InternalSetCaretXY(after);
}

void TCustomSxEdit::SetCaretAndSelection(const TBufferCoord &caret, const TBufferCoord &before,
                                         const TBufferCoord &after)
{
    // SetBlockBegin and SetBlockEnd switch the active mode back to FSelectionMode, so a temporary
    // mode has to be saved here and put back at the end. SetBlockBegin moves both ends and must
    // therefore come before SetBlockEnd.
    const TSxSelectionMode mode = FActiveSelectionMode;
    TPaintLock lock(*this);
    InternalSetCaretXY(caret);
    SetBlockBegin(before);
    SetBlockEnd(after);
    SetActiveSelectionMode(mode);
}

void TCustomSxEdit::MoveCaretHorz(int dx, bool select)
{
    if (FWordWrapPlugin) {
        // Under word wrap the end of a row and the start of the next are one buffer position;
        // the first keystroke only moves the caret between the two.
        if (dx <= 0 && !FCaretAtEndOfRow && FCaretX > 1 && DisplayX() == 1) {
            // The buffer position stays the same, so SetCaretXYEx is not involved and the caret
            // has to be marked as changed by hand. If the row reaches beyond the window, the caret
            // is brought to the window edge instead.
            FCaretAtEndOfRow = true;
            UpdateLastCaretX();
            if (DisplayX() > FCharsInWindow + 1) {
                SetInternalDisplayXY(DisplayCoord(FCharsInWindow + 1, DisplayY()));
            } else {
                TPaintLock lock(*this);
                SetStateFlag(sfCaretChanged, true);
            }
            return;
        }
        if (dx > 0 && FCaretAtEndOfRow) {
            FCaretAtEndOfRow = false;
            UpdateLastCaretX();
            TPaintLock lock(*this);
            SetStateFlag(sfCaretChanged, true);
            return;
        }
    }
    const bool pastEol = HasOption(eoScrollPastEol);
    const int length = int(CaretLineText().size());
    TBufferCoord destination = CaretXY();
    // Without eoScrollPastEol a single step crosses the line break: from character 1 to the end of
    // the line above, or from behind the last character to the start of the next line. Larger
    // steps stay on their line: in a line of 5 characters, 3 steps from character 4 aim at 7 and
    // stop at 6.
    if (!pastEol && dx == -1 && FCaretX == 1 && FCaretY > 1) {
        destination = BufferCoord(int(FLines->Get(FCaretY - 2).size()) + 1, FCaretY - 1);
    } else if (!pastEol && dx == 1 && FCaretX > length && FCaretY < FLines->Count()) {
        destination = BufferCoord(1, FCaretY + 1);
    } else {
        destination.Char = std::max(1, FCaretX + dx);
        if (!pastEol && dx > 0)
            destination.Char = std::min(destination.Char, length + 1);
    }
    MoveCaretAndSelection(FBlockBegin, destination, select);
    // A step right that arrives at the start of a later row of the same line is first shown at the
    // end of the row it came from; the next keystroke moves it over. The first row of a line is
    // excluded, as it has no wrapped row before it.
    if (FWordWrapPlugin && dx > 0 && FCaretX < length) {
        const TDisplayCoord display = DisplayXY();
        if (display.Column == 1 && LineToRow(FCaretY) != display.Row) {
            FCaretAtEndOfRow = true;
            UpdateLastCaretX();
        } else if (display.Column > FCharsInWindow + 1) {
            SetInternalDisplayXY(DisplayCoord(1, display.Row + 1));
        }
    }
}

void TCustomSxEdit::MoveCaretVert(int dy, bool select)
{
    // The move below overwrites FLastCaretX through UpdateLastCaretX, so it is restored at the
    // end. With eoKeepCaretX and no scrolling past the line end, going from column 40 through a
    // line of 10 characters puts the caret at 11, and the next step down aims for 40 again.
    const int savedLastCaretX = FLastCaretX;
    TDisplayCoord target = DisplayXY();
    int row = target.Row + dy;
    // A move below the text stops at the last row, and row 1 is used when the text is empty. A
    // move above it stops at row 1.
    if (dy >= 0) {
        if (RowToLine(row) > FLines->Count())
            row = std::max(1, DisplayLineCount());
    } else if (row < 1) {
        row = 1;
    }
    if (row != target.Row && HasOption(eoKeepCaretX))
        target.Column = FLastCaretX;
    target.Row = row;
    const TBufferCoord destination = DisplayToBufferPos(target);
    {
        TPaintLock lock(*this);
        MoveCaretAndSelection(FBlockBegin, destination, select);
        if (FWordWrapPlugin) {
            // When the wanted column falls on the wrap, the buffer position belongs to the start
            // of the next row. The flag keeps the caret on the row moved to, otherwise one step
            // down would look like two.
            const TDisplayCoord reached = BufferToDisplayPos(destination);
            FCaretAtEndOfRow = reached.Column == 1 && reached.Row != row;
        }
    }
    FLastCaretX = savedLastCaretX;
}

// ---- Selection ----------------------------------------------------------------------------

TBufferCoord TCustomSxEdit::GetBlockBegin() const
{
    // FBlockBegin is the anchor and FBlockEnd the end that moves, so they can be in reverse order.
    // This and GetBlockEnd give them in document order. In a column selection the first may still
    // have the larger Char.
    return Less(FBlockEnd, FBlockBegin) ? FBlockEnd : FBlockBegin;
}

TBufferCoord TCustomSxEdit::GetBlockEnd() const
{
    return Less(FBlockEnd, FBlockBegin) ? FBlockBegin : FBlockEnd;
}

bool TCustomSxEdit::SelAvail() const
{
    // A column selection without width selects nothing, however many lines it spans. In the line
    // mode too, two equal ends count as no selection.
    return FBlockBegin.Char != FBlockEnd.Char ||
           (FBlockBegin.Line != FBlockEnd.Line && FActiveSelectionMode != smColumn);
}

void TCustomSxEdit::SetSelectionMode(TSxSelectionMode value)
{
    if (value == FSelectionMode)
        return;
    // FSelectionMode is the lasting choice. The active mode may differ for one selection, until
    // SetBlockBegin or SetBlockEnd next brings it back to this one.
    FSelectionMode = value;
    SetActiveSelectionMode(value);
}

// A block end limited to the text: characters past the line end only where the caret may go.
static TBufferCoord LimitBlockPoint(TBufferCoord p, int maxChar, int lineCount,
                                    const TSxEditStringList &lines, bool normalMode)
{
    p.Char = std::clamp(p.Char, 1, std::max(maxChar, 1));
    p.Line = Clamp(p.Line, 1, lineCount);
    if (normalMode) {
        // An empty text has no line to measure; its length counts as 0, which leaves Char at 1.
        const int length = p.Line <= lineCount ? int(lines.Get(p.Line - 1).size()) : 0;
        p.Char = std::min(p.Char, length + 1);
    }
    return p;
}

void TCustomSxEdit::SetActiveSelectionMode(TSxSelectionMode value)
{
    if (value == FActiveSelectionMode)
        return;
    // The same two ends cover different areas in different modes, so the area is invalidated once
    // in the old mode and once more in the new one.
    if (SelAvail())
        InvalidateSelection();
    FActiveSelectionMode = value;
    if (value == smNormal) {
        // Ends that a column or line selection left past a line end would be deleted and put
        // back by undo with blanks the text never had: a run of characters ends in the text.
        FBlockBegin = LimitBlockPoint(FBlockBegin, INT_MAX, FLines->Count(), *FLines, true);
        FBlockEnd = LimitBlockPoint(FBlockEnd, INT_MAX, FLines->Count(), *FLines, true);
    }
    if (SelAvail())
        InvalidateSelection();
    StatusChanged(StatusChange(scSelection));
}

TBufferCoord TCustomSxEdit::LimitedBlockPoint(TBufferCoord value) const
{
    // INT_MAX leaves the character unlimited here. In normal mode LimitBlockPoint then cuts it at
    // the line end, while column and line selections may keep ends beyond it.
    const int maxChar =
        HasOption(eoScrollPastEol) && !FWordWrapPlugin ? FMaxScrollWidth + 1 : INT_MAX;
    return LimitBlockPoint(value, maxChar, FLines->Count(), *FLines,
                           FActiveSelectionMode == smNormal);
}

void TCustomSxEdit::SetBlockBegin(TBufferCoord value)
{
    SetActiveSelectionMode(FSelectionMode);
    value = LimitedBlockPoint(value);
    if (SelAvail()) {
        // The repainted range covers the old selection and the new position, because the old ends
        // are lost with the assignment that follows.
        const auto [low, high] = std::minmax({FBlockBegin.Line, FBlockEnd.Line, value.Line});
        InvalidateLines(low, high);
        FBlockBegin = FBlockEnd = value;
        StatusChanged(StatusChange(scSelection));
    } else {
        const bool changed = !(FBlockBegin == value) || !(FBlockEnd == value);
        FBlockBegin = FBlockEnd = value;
        if (changed)
            StatusChanged(StatusChange(scSelection));
    }
}

void TCustomSxEdit::SetBlockEnd(TBufferCoord value)
{
    SetActiveSelectionMode(FSelectionMode);
    if (HasOption(eoNoSelection))
        return;
    value = LimitedBlockPoint(value);
    if (value == FBlockEnd)
        return;
    // Moving the side of a column block changes its width on every line it spans, so the whole
    // span is repainted. Otherwise just the lines between the old and the new end change, and a
    // block of zero width has nothing to repaint.
    if (FActiveSelectionMode == smColumn && value.Char != FBlockEnd.Char) {
        const auto [low, high] = std::minmax({FBlockBegin.Line, FBlockEnd.Line, value.Line});
        InvalidateLines(low, high);
        FBlockEnd = value;
    } else {
        const int oldLine = FBlockEnd.Line;
        FBlockEnd = value;
        if (FActiveSelectionMode != smColumn || FBlockBegin.Char != value.Char)
            InvalidateLines(oldLine, value.Line);
    }
    StatusChanged(StatusChange(scSelection));
}

bool TCustomSxEdit::IsPointInSelection(const TBufferCoord &value) const
{
    const TBufferCoord begin = GetBlockBegin();
    const TBufferCoord end = GetBlockEnd();
    // Equal ends hold no point, in line mode as well. In the other modes the end is exclusive: a
    // selection from character 3 to 6 contains 3, 4 and 5.
    if (value.Line < begin.Line || value.Line > end.Line || begin == end)
        return false;
    switch (FActiveSelectionMode) {
    case smLine:
        return true;
    case smColumn: {
        // The ends are ordered by line, so the left side of the block may come from either of
        // them.
        const auto [low, high] = std::minmax(begin.Char, end.Char);
        return value.Char >= low && value.Char < high;
    }
    case smNormal:
        break;
    }
    return (value.Line > begin.Line || value.Char >= begin.Char) &&
           (value.Line < end.Line || value.Char < end.Char);
}

QString TCustomSxEdit::GetSelText() const
{
    if (!SelAvail())
        return {};
    const TBufferCoord begin = GetBlockBegin();
    const TBufferCoord end = GetBlockEnd();
    // Lines outside the text read as empty, which keeps a block end on an empty text from reaching
    // into the list.
    const auto lineText = [this](int line) {
        return line >= 1 && line <= FLines->Count() ? FLines->Get(line - 1) : QString();
    };
    QString result;
    switch (FActiveSelectionMode) {
    case smNormal:
        if (begin.Line == end.Line)
            return lineText(begin.Line).mid(begin.Char - 1, end.Char - begin.Char);
        result = lineText(begin.Line).mid(begin.Char - 1) + LineBreak;
        for (int line = begin.Line + 1; line < end.Line; ++line)
            result += lineText(line) + LineBreak;
        return result + lineText(end.Line).left(end.Char - 1);
    case smLine:
        for (int line = begin.Line; line <= end.Line; ++line) {
            result += lineText(line);
            // A break follows each selected line except the last line of the text, which has none
            // after it.
            if (line < end.Line || end.Line < FLines->Count())
                result += LineBreak;
        }
        return result;
    case smColumn:
        break;
    }
    // A column block is cut by display rows and columns, so tabs and wide glyphs line up as on the
    // screen and wrapped rows count one by one. Each row's two edges are mapped back to characters
    // separately.
    const TDisplayCoord first = BufferToDisplayPos(begin);
    const TDisplayCoord last = BufferToDisplayPos(end);
    const auto [left, right] = std::minmax(first.Column, last.Column);
    const bool pad = !HasOption(eoTrimTrailingSpaces);
    for (int row = first.Row; row <= last.Row; ++row) {
        const TBufferCoord from = DisplayToBufferPos(DisplayCoord(left, row));
        const TBufferCoord to = DisplayToBufferPos(DisplayCoord(right, row));
        // Positions continue past the line end, so count is the full width even on a short line.
        // For columns 3 to 6 in "abcd", from is 3, to is 6, and the piece "cd" is padded to "cd "
        // unless eoTrimTrailingSpaces is set.
        const int count = to.Char - from.Char;
        QString piece = lineText(from.Line).mid(from.Char - 1, count);
        if (pad && piece.size() < count)
            piece += QString(count - piece.size(), QLatin1Char(' '));
        if (row > first.Row)
            result += LineBreak;
        result += piece;
    }
    return result;
}

int TCustomSxEdit::SelStart() const
{
    return RowColToCharIndex(SelAvail() ? GetBlockBegin() : CaretXY());
}

void TCustomSxEdit::SetSelStart(int value)
{
    // The caret goes first, so that the block starts at the position that remains after the
    // caret's limits are applied.
    InternalSetCaretXY(CharIndexToRowCol(value));
    SetBlockBegin(CaretXY());
}

int TCustomSxEdit::SelLength() const
{
    if (!SelAvail())
        return 0;
    return RowColToCharIndex(GetBlockEnd()) - RowColToCharIndex(GetBlockBegin());
}

void TCustomSxEdit::SetSelLength(int value)
{
    const TBufferCoord begin = GetBlockBegin();
    const int newEnd = RowColToCharIndex(begin) + value;
    // A negative length selects backwards: a start at index 10 with -4 gives a selection from 6 to
    // 10 with the caret at 6. With a positive length the caret goes to the far end.
    if (value < 0 && newEnd >= 0) {
        const TBufferCoord p = CharIndexToRowCol(newEnd);
        SetCaretAndSelection(p, p, begin);
        return;
    }
    TBufferCoord p;
    if (newEnd < 0) {
        const int count = FLines->Count();
        p = BufferCoord(count > 0 ? int(FLines->Get(count - 1).size()) + 1 : 1, count);
    } else {
        p = CharIndexToRowCol(newEnd);
    }
    SetCaretAndSelection(p, begin, p);
}

int TCustomSxEdit::RowColToCharIndex(const TBufferCoord &p) const
{
    const int line = std::max(std::min(p.Line, FLines->Count()), 1);
    return FLines->LineCharIndex(line - 1) + 2 * (line - 1) + p.Char - 1;
}

TBufferCoord TCustomSxEdit::CharIndexToRowCol(int index) const
{
    // The lines' starts (each break counts two) rise with the line, so the line is found by
    // bisection over the store's cached offsets.
    const auto lineStart = [this](int line) { return FLines->LineCharIndex(line) + 2 * line; };
    // The loop keeps in found the last line that starts at or before index. It stays -1 for an
    // empty text or a negative index.
    int low = 0;
    int high = FLines->Count() - 1;
    int found = -1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        if (lineStart(middle) <= index) {
            found = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (found < 0 || index >= lineStart(found) + int(FLines->Get(found).size()) + 2)
        return BufferCoord(1, FLines->Count() + 1);
    return BufferCoord(index - lineStart(found) + 1, found + 1);
}

void TCustomSxEdit::SelectAll()
{
    const int count = FLines->Count();
    const TBufferCoord end =
        count > 0 ? BufferCoord(int(FLines->Get(count - 1).size()) + 1, count) : BufferCoord(1, 1);
    SetCaretAndSelection(end, BufferCoord(1, 1), end);
    StatusChanged(StatusChange(scSelection));
}

void TCustomSxEdit::SetWordBlock(TBufferCoord value)
{
    value.Char = std::max(value.Char, 1);
    if (HasOption(eoScrollPastEol) && !FWordWrapPlugin)
        value.Char = std::min(value.Char, FMaxScrollWidth + 1);
    value.Line = Clamp(value.Line, 1, FLines->Count());
    // The appended zero character ends every word.
    const QString text =
        (value.Line <= FLines->Count() ? FLines->Get(value.Line - 1) : QString()) + QChar(0);
    // The text is one longer than the line, so a position right behind the last character still
    // goes on to look for a word. Further right, just the caret moves, to the line end.
    if (value.Char > text.size()) {
        InternalSetCaretXY(BufferCoord(int(text.size()), value.Line));
        return;
    }
    // On a character that is not part of a word the end stays put, but the start still walks left.
    // In "foo bar" with character 4, the space, this selects "foo" from 1 to 4. With no word on
    // either side the selection is empty.
    int end = value.Char;
    while (IsIdentChar(text[end - 1]))
        ++end;
    int begin = value.Char;
    while (begin > 1 && IsIdentChar(text[begin - 2]))
        --begin;
    SetCaretAndSelection(BufferCoord(end, value.Line), BufferCoord(begin, value.Line),
                         BufferCoord(end, value.Line));
    InvalidateLine(value.Line);
    StatusChanged(StatusChange(scSelection));
}

QString TCustomSxEdit::GetWordAtRowCol(const TBufferCoord &p) const
{
    if (p.Line < 1 || p.Line > FLines->Count())
        return {};
    const QString line = FLines->Get(p.Line - 1);
    // Unlike SetWordBlock, this needs an identifier character at the position itself; right behind
    // a word the result is empty.
    if (p.Char < 1 || p.Char > line.size() || !IsIdentChar(line[p.Char - 1]))
        return {};
    int begin = p.Char;
    while (begin > 1 && IsIdentChar(line[begin - 2]))
        --begin;
    // Both begin and end are one-based and inclusive here. In "foo bar" character 6 gives begin 5
    // and end 7, so mid(4, 3) returns "bar".
    int end = p.Char;
    while (end < line.size() && IsIdentChar(line[end]))
        ++end;
    return line.mid(begin - 1, end - begin + 1);
}

// ---- Words --------------------------------------------------------------------------------

// The control's additional sets hold 8-bit characters and stand in for a highlighter's
// character classes: they count only while no highlighter is set.
bool TCustomSxEdit::InAdditionalSet(const QString &set, QChar aChar) const
{
    return !FHighlighter && aChar.unicode() <= 0xFF && set.contains(aChar);
}

bool TCustomSxEdit::IsWordBreakChar(QChar aChar) const
{
    // The additional identifier characters are tested first, so a character in both sets counts as
    // part of a word.
    if (InAdditionalSet(FAdditionalIdentChars, aChar))
        return false;
    if (InAdditionalSet(FAdditionalWordBreakChars, aChar))
        return true;
    return FHighlighter ? FHighlighter->IsWordBreakChar(aChar) : DefaultWordBreakChar(aChar);
}

bool TCustomSxEdit::IsIdentChar(QChar aChar) const
{
    // Without a highlighter, whatever lies above the space is a candidate, letters outside ASCII
    // included. The break test afterwards has the last word, so a character cannot be both
    // identifier and break.
    const bool result = FHighlighter ? FHighlighter->IsIdentChar(aChar)
                                     : aChar.unicode() > 0x20 || InAdditionalSet(FAdditionalIdentChars, aChar);
    return result && !IsWordBreakChar(aChar);
}

bool TCustomSxEdit::IsWhiteChar(QChar aChar) const
{
    if (FHighlighter)
        return FHighlighter->IsWhiteChar(aChar);
    return aChar.unicode() <= 0x20 || (!IsIdentChar(aChar) && !IsWordBreakChar(aChar));
}

TBufferCoord TCustomSxEdit::NextWordPos() const
{
    return NextWordPosEx(CaretXY());
}

TBufferCoord TCustomSxEdit::NextWordPosEx(const TBufferCoord &xy) const
{
    if (xy.Line < 1 || xy.Line > FLines->Count())
        return xy;
    const auto ident = [this](QChar c) { return IsIdentChar(c); };
    const auto wordBreak = [this](QChar c) { return IsWordBreakChar(c); };
    const QString line = FLines->Get(xy.Line - 1);
    const int length = int(line.size());
    // On the last character or behind it the search goes on to the next line, and on the last line
    // the position is returned unchanged.
    if (xy.Char < length) {
        int c = xy.Char;
        // First leaves the word under the position, then looks for the next identifier character.
        // In "foo bar" from character 2 the scans stop at 4 and then at 5. A scan without a hit
        // gives 0, which becomes the position behind the line end.
        if (IsIdentChar(line[c - 1]))
            c = ScanForward(line, c, wordBreak);
        if (c > 0)
            c = ScanForward(line, c, ident);
        return BufferCoord(c > 0 ? c : length + 1, xy.Line);
    }
    if (xy.Line < FLines->Count()) {
        const int c = ScanForward(FLines->Get(xy.Line), 1, ident);
        return BufferCoord(c > 0 ? c : 1, xy.Line + 1);
    }
    return xy;
}

TBufferCoord TCustomSxEdit::WordStart() const
{
    return WordStartEx(CaretXY());
}

TBufferCoord TCustomSxEdit::WordStartEx(const TBufferCoord &xy) const
{
    if (xy.Line < 1 || xy.Line > FLines->Count())
        return xy;
    const QString line = FLines->Get(xy.Line - 1);
    int c = std::min(xy.Char, int(line.size()) + 1);
    // Looks at the character left of the position, so right behind a word its start is still
    // found. In "foo bar" character 6 scans back to the space at 4 and gives 5; with no break
    // before it, 0 + 1 gives the start of the line. After a break the position stays.
    if (c > 1 && !IsWordBreakChar(line[c - 2]))
        c = ScanBackward(line, c - 1, [this](QChar ch) { return IsWordBreakChar(ch); }) + 1;
    return BufferCoord(c, xy.Line);
}

TBufferCoord TCustomSxEdit::WordEnd() const
{
    return WordEndEx(CaretXY());
}

TBufferCoord TCustomSxEdit::WordEndEx(const TBufferCoord &xy) const
{
    if (xy.Line < 1 || xy.Line > FLines->Count())
        return xy;
    const QString line = FLines->Get(xy.Line - 1);
    // A position already on a break character is its own word end.
    const int c = ScanForward(line, xy.Char, [this](QChar ch) { return IsWordBreakChar(ch); });
    return BufferCoord(c > 0 ? c : int(line.size()) + 1, xy.Line);
}

TBufferCoord TCustomSxEdit::PrevWordPos() const
{
    return PrevWordPosEx(CaretXY());
}

TBufferCoord TCustomSxEdit::PrevWordPosEx(const TBufferCoord &xy) const
{
    if (xy.Line < 1 || xy.Line > FLines->Count())
        return xy;
    const QString line = FLines->Get(xy.Line - 1);
    const auto endOfPreviousLine = [&]() {
        if (xy.Line > 1)
            return BufferCoord(int(FLines->Get(xy.Line - 2).size()) + 1, xy.Line - 1);
        return BufferCoord(1, xy.Line);
    };
    int c = std::min(xy.Char, int(line.size()) + 1);
    if (c <= 1)
        return endOfPreviousLine();
    // Right behind a break the scan first goes back to the last character of the word before, then
    // to that word's start. In "foo  bar", with two spaces, character 6 gives 3 and then 0 + 1 =
    // 1.
    if (IsWordBreakChar(line[c - 2]))
        c = ScanBackward(line, c - 1, [this](QChar ch) { return IsIdentChar(ch); });
    if (c > 0)
        c = ScanBackward(line, c - 1, [this](QChar ch) { return IsWordBreakChar(ch); }) + 1;
    // Zero is left just when breaks alone precede the position; the caret then goes to the end of
    // the line above, or to character 1 on the first line.
    if (c == 0)
        return endOfPreviousLine();
    return BufferCoord(c, xy.Line);
}

// ---- Scrolling ----------------------------------------------------------------------------

void TCustomSxEdit::SetTopLine(int value)
{
    // With eoScrollPastEof the last row may become the top one; otherwise it stops at the bottom
    // of the window, so 100 rows in a window of 20 allow a top of 81. A text shorter than the
    // window gives a limit below 1, hence the outer maximum.
    const int max = HasOption(eoScrollPastEof) ? DisplayLineCount()
                                               : DisplayLineCount() - FLinesInWindow + 1;
    value = std::max(std::min(value, max), 1);
    if (value == FTopLine)
        return;
    const int delta = FTopLine - value;
    FTopLine = value;
    if (!FDestroying && HandleAllocated()) {
        // If some rows stay visible their pixels are shifted, and a positive delta moves them
        // down. A jump of a window or more leaves nothing to reuse.
        if (std::abs(delta) < FLinesInWindow)
            ScrollWindow(0, FLineHeight * delta, QRect(QPoint(0, 0), ClientSize()));
        else
            Invalidate();
        Update();
    }
    UpdateScrollBars();
    StatusChanged(StatusChange(scTopLine));
}

void TCustomSxEdit::SetLeftChar(int value)
{
    int max;
    if (HasOption(eoScrollPastEol)) {
        // Subtracting the window width keeps FLeftChar + FCharsInWindow, computed further down,
        // within int.
        max = HasOption(eoAutoSizeMaxScrollWidth) ? INT_MAX - FCharsInWindow
                                                  : FMaxScrollWidth - FCharsInWindow + 1;
    } else {
        const int longest = FLines->LengthOfLongestLine();
        max = longest > FCharsInWindow ? longest - FCharsInWindow + 1 : 1;
    }
    if (FWordWrapPlugin)
        value = 1;
    value = std::max(std::min(value, max), 1);
    if (value == FLeftChar)
        return;
    const int delta = FLeftChar - value;
    FLeftChar = value;
    // The offset has to follow FLeftChar before anything is painted, since RowColumnToPixels takes
    // the horizontal scroll from it alone.
    FTextOffset = FGutterWidth + 2 - (FLeftChar - 1) * FCharWidth;
    if (!FDestroying && HandleAllocated()) {
        if (std::abs(delta) < FCharsInWindow) {
            const QSize client = ClientSize();
            // The rectangle starts right of the gutter, so the gutter stays in place while the
            // text moves.
            ScrollWindow(delta * FCharWidth, 0,
                         QRect(FGutterWidth + 2, 0, client.width() - FGutterWidth - 2,
                               client.height()));
        } else {
            InvalidateLines(-1, -1);
        }
    }
    if (HasOption(eoAutoSizeMaxScrollWidth) && HasOption(eoScrollPastEol) &&
        FMaxScrollWidth < FLeftChar + FCharsInWindow)
        SetMaxScrollWidth(FLeftChar + FCharsInWindow);
    else
        UpdateScrollBars();
    StatusChanged(StatusChange(scLeftChar));
}

void TCustomSxEdit::UpdateScrollBars()
{
    // While painting is locked or there is no window, the request is just remembered in the state
    // flag, which is cleared again when the bars are really set.
    if (FDestroying || !HandleAllocated() || FPaintLock > 0) {
        SetStateFlag(sfScrollbarChanged, true);
        return;
    }
    SetStateFlag(sfScrollbarChanged, false);
    const bool hideShow = HasOption(eoHideShowScrollbars);
    const bool disableArrows = HasOption(eoDisableScrollArrows);
    // Range, page and position of a bar over n units, scaled into 16 bits for long texts.
    const auto fill = [hideShow](TSxScrollBarInfo &info, int n, int page, int pos) {
        info.DisableNoScroll = !hideShow;
        if (n <= ScrollBarLimit) {
            info.Min = 1;
            info.Max = std::max(n, 1);
            info.Page = page;
            info.Pos = pos;
        } else {
            info.Min = 0;
            info.Max = ScrollBarLimit;
            // For a range of 65534, a page of 100 becomes 50 and a position of 1000 becomes 500.
            info.Page = MulDiv(ScrollBarLimit, page, n);
            info.Pos = MulDiv(ScrollBarLimit, pos, n);
        }
        info.Visible = !(hideShow && n <= ScrollBarLimit && n <= page);
    };

    TSxScrollBarInfo horizontal;
    if ((FScrollBars == ssHorizontal || FScrollBars == ssBoth) && !FWordWrapPlugin) {
        const int n = HorizontalScrollRange();
        fill(horizontal, n, FCharsInWindow, FLeftChar);
        if (disableArrows || n <= FCharsInWindow) {
            const bool atStart = FLeftChar <= 1;
            // For the horizontal bar, having reached the end and being unable to move further are
            // the same test. A range of 200 in a window of 80 is at its end from FLeftChar 121 on.
            const bool atEnd = n <= FLeftChar + FCharsInWindow - 1;
            SetArrows(horizontal, atStart, atEnd, atEnd);
        }
    }
    SetScrollBar(sbHorizontal, horizontal);

    TSxScrollBarInfo vertical;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
        const int rows = DisplayLineCount();
        // The extra rows let the last row reach the top: 100 rows in a window of 20 give a range
        // of 119, whose last position is 119 - 20 + 1 = 100, the limit that SetTopLine uses.
        const int n = rows + (HasOption(eoScrollPastEof) ? FLinesInWindow - 1 : 0);
        fill(vertical, n, FLinesInWindow, FTopLine);
        if (disableArrows || n <= FLinesInWindow) {
            SetArrows(vertical, FTopLine <= 1, n <= FLinesInWindow,
                      rows - FTopLine - FLinesInWindow + 1 == 0);
        }
    }
    SetScrollBar(sbVertical, vertical);
}

int TCustomSxEdit::HorizontalScrollRange() const
{
    // UpdateScrollBars and the thumb codes in WMHScroll both take the range from here; their
    // scaling matches just as long as they share it.
    return HasOption(eoScrollPastEol) ? FMaxScrollWidth : std::max(FLines->LengthOfLongestLine(), 1);
}

void TCustomSxEdit::WMHScroll(TScrollCode code, int position)
{
    // One less than the window keeps one column of the previous view visible after a page.
    const int page = HasOption(eoScrollByOneLess) ? FCharsInWindow - 1 : FCharsInWindow;
    switch (code) {
    case SB_LINEUP:
        SetLeftChar(FLeftChar - 1);
        break;
    case SB_LINEDOWN:
        SetLeftChar(FLeftChar + 1);
        break;
    case SB_PAGEUP:
        SetLeftChar(FLeftChar - page);
        break;
    case SB_PAGEDOWN:
        SetLeftChar(FLeftChar + page);
        break;
    case SB_TOP:
        SetLeftChar(1);
        break;
    case SB_BOTTOM:
        SetLeftChar(HasOption(eoScrollPastEol) ? FMaxScrollWidth - FCharsInWindow + 1
                                               : FLines->LengthOfLongestLine());
        break;
    case SB_ENDSCROLL:
        FIsScrolling = false;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        FIsScrolling = true;
        const int n = HorizontalScrollRange();
        // Reverses the scaling of UpdateScrollBars: thumb position 500 in a range of 65534 leads
        // back to column 1000. SetLeftChar applies the limits.
        SetLeftChar(n <= ScrollBarLimit ? position : MulDiv(n, position, ScrollBarLimit));
        break;
    }
    }
    if (OnScroll)
        OnScroll(*this, sbHorizontal);
}

void TCustomSxEdit::WMVScroll(TScrollCode code, int position)
{
    const int page = HasOption(eoScrollByOneLess) ? FLinesInWindow - 1 : FLinesInWindow;
    switch (code) {
    case SB_LINEUP:
        SetTopLine(FTopLine - 1);
        break;
    case SB_LINEDOWN:
        SetTopLine(FTopLine + 1);
        break;
    case SB_PAGEUP:
        SetTopLine(FTopLine - page);
        break;
    case SB_PAGEDOWN:
        SetTopLine(FTopLine + page);
        break;
    case SB_TOP:
        SetTopLine(1);
        break;
    case SB_BOTTOM:
        SetTopLine(DisplayLineCount());
        break;
    case SB_ENDSCROLL:
        FIsScrolling = false;
        if (HasOption(eoShowScrollHint))
            HideScrollHint();
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        FIsScrolling = true;
        const int rows = DisplayLineCount();
        SetTopLine(rows <= ScrollBarLimit
                       ? position
                       : MulDiv(rows + FLinesInWindow - 1, position, ScrollBarLimit));
        if (HasOption(eoShowScrollHint))
            ScrollHintShow();
        break;
    }
    }
    Update();
    if (OnScroll)
        OnScroll(*this, sbVertical);
}

QString TCustomSxEdit::ScrollHintText() const
{
    if (FScrollHintFormat == shfTopToBottom) {
        // Counts rows, then reports lines, which differ under word wrap. With top row 81, 20 rows
        // in the window and 100 rows in total, last is 81 + 19 = 100.
        const int last = FTopLine + std::min(FLinesInWindow, DisplayLineCount() - FTopLine);
        return QStringLiteral("%1 - %2").arg(RowToLine(FTopLine)).arg(RowToLine(last));
    }
    return QStringLiteral("Top Line: %1").arg(RowToLine(FTopLine));
}

void TCustomSxEdit::ScrollHintShow()
{
    ShowScrollHint(ScrollHintText());
}

bool TCustomSxEdit::DoMouseWheel(TShiftState shift, int wheelDelta)
{
    int step = 3;
    if (shift & ssCtrl)
        step = HasOption(eoHalfPageScroll) ? FLinesInWindow >> 1 : FLinesInWindow;
    // Fine-grained wheels send less than a notch; the rest waits for the next turn.
    FMouseWheelAccumulator += wheelDelta;
    // Three turns of 50 add up to 150: one notch is used and 30 remain. Division and remainder
    // both keep the sign, so turning the other way works alike.
    const int notches = FMouseWheelAccumulator / 120;
    FMouseWheelAccumulator %= 120;
    SetTopLine(FTopLine - notches * step);
    Update();
    if (OnScroll)
        OnScroll(*this, sbVertical);
    return true;
}

// ---- Mouse --------------------------------------------------------------------------------

void TCustomSxEdit::ComputeCaret(int x, int y)
{
    TDisplayCoord p = PixelsToNearestRowColumn(x, y);
    // A click below the text goes to its last row; the column may still lie behind the row's end,
    // which SetInternalDisplayXY handles.
    p.Row = Clamp(p.Row, 1, DisplayLineCount());
    SetInternalDisplayXY(p);
}

void TCustomSxEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The ends are saved unordered, so that restoring them keeps which one is the anchor.
    const TBufferCoord oldBegin = FBlockBegin;
    const TBufferCoord oldEnd = FBlockEnd;
    const bool hadSelection = button == mbLeft && SelAvail();
    // The press point serves MouseMove for the drag distance, and a drag can start just from an
    // existing selection.
    if (hadSelection) {
        FMouseDownX = x;
        FMouseDownY = y;
    }
    // The second press of a double click moves nothing, so DblClick finds the caret where the
    // first press put it.
    if (button == mbLeft && (shift & ssDouble))
        return;
    FKbdHandler->RunMouseDown(this, button, shift, x, y);
    const auto clickedPoint = [&] { return DisplayToBufferPos(PixelsToRowColumn(x, y)); };
    if (button == mbRight) {
        // A right press inside the selection leaves it as it is; elsewhere the selection collapses
        // and the caret follows the pointer.
        if (!HasOption(eoRightMouseMovesCursor) || (SelAvail() && IsPointInSelection(clickedPoint())))
            return;
        InvalidateSelection();
        FBlockEnd = FBlockBegin;
        ComputeCaret(x, y);
    } else if (button == mbLeft) {
        ComputeCaret(x, y);
    }
    bool startDrag = false;
    if (button == mbLeft) {
        // The press may have moved the caret; a drag takes the selection as it was.
        FBlockBegin = oldBegin;
        FBlockEnd = oldEnd;
        SetMouseCapture(true);
        SetStateFlag(sfWaitForDragging, false);
        // The selection is tested with the cell under the pointer, not with the caret, which goes
        // to the nearest border and could fall outside. Drags are limited to normal selections and
        // to presses right of the gutter.
        startDrag = hadSelection && HasOption(eoDragDropEditing) && x >= FGutterWidth + 2 &&
                    FSelectionMode == smNormal && IsPointInSelection(clickedPoint());
    }
    if (startDrag) {
        // Nothing is selected yet: MouseMove turns the press into a drag, or MouseUp treats it as
        // a plain click.
        SetStateFlag(sfWaitForDragging, true);
    } else if (!StateFlag(sfDblClicked)) {
        if (shift & ssShift) {
            SetBlockEnd(CaretXY());
        } else {
            // The mode is set before the block, because SetBlockBegin applies FSelectionMode and
            // limits the point by it.
            if (HasOption(eoAltSetsColumnMode) && FActiveSelectionMode != smLine)
                SetSelectionMode((shift & ssAlt) ? smColumn : smNormal);
            SetBlockBegin(CaretXY());
        }
    }
    // A right click in the gutter is reported at once; the other buttons wait for MouseUp, which
    // checks that the release is in the gutter too.
    if (x < FGutterWidth)
        SetStateFlag(sfPossibleGutterClick, true);
    if (StateFlag(sfPossibleGutterClick) && button == mbRight)
        DoOnGutterClick(button, x, y);
    TakeFocus();
}

void TCustomSxEdit::MouseMove(TShiftState shift, int x, int y)
{
    if (MouseCapture() && StateFlag(sfWaitForDragging)) {
        const QSize distance = DragDistance();
        if (std::abs(FMouseDownX - x) >= distance.width() ||
            std::abs(FMouseDownY - y) >= distance.height()) {
            SetStateFlag(sfWaitForDragging, false);
            // The drag takes the mouse over: its auto-scroll moves the caret, while the
            // selection stays the text being dragged.
            SetMouseCapture(false);
            BeginDrag();
        }
        return;
    }
    if (!(shift & ssLeft) || !MouseCapture())
        return;
    // Sets the scroll deltas used below. In a direction that is scrolling, the caret keeps its
    // present row or column and ScrollTimerHandler moves it, so that mouse events do not add to
    // the timer's pace.
    ComputeScroll(x, y);
    TDisplayCoord p = PixelsToNearestRowColumn(x, y);
    p.Row = Clamp(p.Row, 1, DisplayLineCount());
    if (FScrollDeltaX != 0)
        p.Column = DisplayX();
    if (FScrollDeltaY != 0)
        p.Row = DisplayY();
    const TBufferCoord point = DisplayToBufferPos(p);
    InternalSetCaretXY(point);
    SetBlockEnd(CaretXY());
    if (StateFlag(sfPossibleGutterClick) && point.Line != FBlockBegin.Line)
        SetStateFlag(sfGutterDragging, true);
}

void TCustomSxEdit::ComputeScroll(int x, int y)
{
    if (!MouseCapture() && !Dragging()) {
        FScrollTimer.stop();
        return;
    }
    QRect text(FGutterWidth, 0, FCharsInWindow * FCharWidth, FLinesInWindow * FLineHeight);
    // Without a border the text area shrinks by 2 pixels on each side, so scrolling starts
    // slightly inside the edge.
    if (FBorderStyle == bsNone)
        text.adjust(2, 2, -2, -2);
    // Right and bottom are the first pixels outside.
    const int right = text.left() + text.width();
    const int bottom = text.top() + text.height();
    // The step grows with the distance from the area. With a unit of 8 and a lower edge of 30,
    // position 29 gives -1 and position 14 gives -2 - 1 = -3; the upper edge itself gives 1.
    const auto delta = [](int pos, int low, int high, int unit) {
        if (pos < low)
            return (pos - low) / unit - 1;
        if (pos >= high)
            return (pos - high) / unit + 1;
        return 0;
    };
    FScrollDeltaX = delta(x, text.left(), right, std::max(FCharWidth, 1));
    FScrollDeltaY = delta(y, text.top(), bottom, std::max(FLineHeight, 1));
    if (FScrollDeltaX != 0 || FScrollDeltaY != 0) {
        if (!FScrollTimer.isActive())
            FScrollTimer.start();
    } else {
        FScrollTimer.stop();
    }
}

void TCustomSxEdit::ScrollTimerHandler()
{
    const QPoint cursor = CursorClientPos();
    TDisplayCoord p = PixelsToRowColumn(cursor.x(), cursor.y());
    p.Row = Clamp(p.Row, 1, DisplayLineCount());
    if (FScrollDeltaX != 0) {
        SetLeftChar(FLeftChar + FScrollDeltaX);
        // The caret follows the edge that comes into view, taken from FLeftChar after SetLeftChar
        // has applied its limits.
        p.Column = FLeftChar + (FScrollDeltaX > 0 ? FCharsInWindow : 0);
    }
    if (FScrollDeltaY != 0) {
        const int step = (KeyboardShiftState() & ssShift) ? FScrollDeltaY * FLinesInWindow
                                                           : FScrollDeltaY;
        SetTopLine(FTopLine + step);
        p.Row = Clamp(FTopLine + (FScrollDeltaY > 0 ? FLinesInWindow - 1 : 0), 1,
                      DisplayLineCount());
    }
    const TBufferCoord point = DisplayToBufferPos(p);
    if (!(point == CaretXY())) {
        TPaintLock lock(*this);
        InternalSetCaretXY(point);
        // During a drag the capture has been released, so the caret shows the drop position while
        // the selection stays unchanged.
        if (MouseCapture())
            SetBlockEnd(CaretXY());
    }
    // The pointer may have moved since the last mouse event; this adjusts the speed and stops the
    // timer once it is back inside the text.
    ComputeScroll(cursor.x(), cursor.y());
}

void TCustomSxEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    FKbdHandler->RunMouseUp(this, button, shift, x, y);
    FScrollTimer.stop();
    if (button == mbRight && (shift & (ssLeft | ssRight | ssMiddle)) == ssRight &&
        HasPopupMenu())
        return;
    SetMouseCapture(false);
    if (StateFlag(sfPossibleGutterClick) && x < FGutterWidth && button != mbRight) {
        DoOnGutterClick(button, x, y);
    } else if (StateFlag(sfWaitForDragging) && !StateFlag(sfDblClicked)) {
        // The press on the selection did not become a drag: it places the caret.
        ComputeCaret(x, y);
        // A plain click collapses the selection at the caret; with Shift the anchor stays and just
        // the end moves.
        if (!(shift & ssShift))
            SetBlockBegin(CaretXY());
        SetBlockEnd(CaretXY());
        SetStateFlag(sfWaitForDragging, false);
    }
    // These flags describe a single press and must not carry over to the next one.
    SetStateFlag(sfDblClicked, false);
    SetStateFlag(sfPossibleGutterClick, false);
    SetStateFlag(sfGutterDragging, false);
}

void TCustomSxEdit::CaptureChanged()
{
    FScrollTimer.stop();
}

void TCustomSxEdit::DblClick()
{
    if (CursorClientPos().x() < FGutterWidth + 2)
        return;
    if (!HasOption(eoNoSelection))
        SetWordBlock(CaretXY());
    // Keeps the release that follows from being handled as a click on the selection. Giving up the
    // capture then stops MouseMove from changing the selected word.
    SetStateFlag(sfDblClicked, true);
    SetMouseCapture(false);
}

void TCustomSxEdit::UpdateMouseCursor()
{
    const QPoint pos = CursorClientPos();
    int cursor;
    if (pos.x() < FGutterWidth) {
        cursor = FGutter->Cursor();
    } else {
        const TBufferCoord p = DisplayToBufferPos(PixelsToRowColumn(pos.x(), pos.y()));
        // The arrow marks text that can be dragged. While a selection is being made the mouse is
        // captured, and the normal cursor stays even over selected text.
        cursor = HasOption(eoDragDropEditing) && !MouseCapture() && IsPointInSelection(p)
                     ? crArrow
                     : ControlCursor();
        if (OnMouseCursor)
            OnMouseCursor(*this, p, cursor);
        FKbdHandler->RunMouseCursor(this, p, cursor);
    }
    SetScreenCursor(cursor);
}

} // namespace tolvane
