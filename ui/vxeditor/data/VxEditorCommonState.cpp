/*
 * Keeps the editing state of a text editor apart from its drawing: caret, selection, scroll
 * position, bookmarks, macros and options. Keys and typed characters end in Command, which records
 * macros and passes on to RunCommand; that works out a target position and gives it to SetCaret,
 * which adds an undo step, or to MoveCaret, which does not. MoveCaret limits the position to the
 * text and scrolls it into sight. Selecting works on the shared FSelection record, which
 * ExtendSelection grows from an anchor. BeginUpdate and BeginCompound raise counters that hold
 * back painting and bracket undo steps, so each needs its matching end call.
 */
#include "ui/vxeditor/data/VxEditorCommonState.h"

#include "ui/vxeditor/data/VxBracketHighlighting.h"
#include "ui/vxeditor/data/VxCompletion.h"
#include "ui/vxeditor/data/VxEditorCommonUndo.h"
#include "ui/vxeditor/data/VxErrorHighlighting.h"
#include "ui/vxeditor/data/VxLineInformation.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tolvane {

namespace {

// MoveCaret asks this before it repaints the rows the caret leaves and enters; for the two
// excluded values there is no highlight to move.
bool IsLineHighlightColor(TColor color)
{
    return color != 0x1FFFFFFF && color != 0x20000000;
}

} // namespace

// Line format widens the block to whole rows, so the real columns are parked in the SelLineOrg
// fields and fetched back when the format is left. Saving twice without a restore or new columns
// in between would overwrite the parked columns with 0 and VxMaxCols.
void TVxSelectionRec::ToggleLineModeColumns(bool restore)
{
    if (restore) {
        SelBegX = SelLineOrgBegX;
        SelEndX = SelLineOrgEndX;
    } else {
        SelLineOrgBegX = SelBegX;
        SelLineOrgEndX = SelEndX;
        SelBegX = 0;
        SelEndX = VxMaxCols;
    }
}

EVxAssertionFailed::EVxAssertionFailed() : Exception(QStringLiteral("Assertion failure")) {}

void TVxSymbolColor::SetColor(TColor foreColor, TColor backColor, uint8_t style)
{
    ForeColor = foreColor;
    BackColor = backColor;
    Style = style;
}

TVxColors::TVxColors()
{
    Preproc.ForeColor = clGreen;
    Comment.SetColor(clOlive, clWindow, fsItalic);
    Number.ForeColor = clNavy;
    Strings.ForeColor = clPurple;
    Symbol.ForeColor = 0xFF0000;
    Reserved.Style = fsBold;
    Statement.Style = fsBold;
}

// ---- scroll bar

void TVxControlScrollBar95::SetParams(int min, int max, int page, int position)
{
    // The check comes before the first assignment, so a refused call leaves the old range in
    // force.
    if (max < min)
        throw EInvalidOperation(QStringLiteral("Scrollbar property out of range"));
    FMin = min;
    FMax = max;
    FPage = page;
    // LastPosition reads FMin, FMax and FPage, so these must already hold the new values. It never
    // returns less than FMin, which keeps the bounds of the clamp in order.
    FPosition = std::clamp(position, min, LastPosition());
    if (FApply)
        FApply(*this);
}

// The highest position at which a full page still fits into the range. With a range of 0 to 99 and
// a page of 20 it is 99 - 20 + 1 = 80; a page larger than the range gives FMin, and a page of 0
// counts as 1.
int TVxControlScrollBar95::LastPosition() const
{
    return std::max(FMin, FMax - std::max(FPage, 1) + 1);
}

// The new callback is called at once with the current values, so a control attached late starts
// out in step. An empty callback detaches it.
void TVxControlScrollBar95::SetHandle(TApply apply)
{
    FApply = std::move(apply);
    if (FApply)
        FApply(*this);
}

// Turns a scroll code into a position, limits it, and lets OnScroll move the text before the
// position is stored. The handler gets the position by reference, so what is stored is the value
// it leaves behind. An unknown code keeps the position but still reaches the handler.
void TVxControlScrollBar95::DoScroll(int scrollCode, int trackPosition)
{
    int pos = FPosition;
    switch (scrollCode) {
    case SB_LINEUP: pos -= SmallChange; break;
    case SB_LINEDOWN: pos += SmallChange; break;
    case SB_PAGEUP: pos -= LargeChange; break;
    case SB_PAGEDOWN: pos += LargeChange; break;
    case SB_TOP: pos = FMin; break;
    case SB_BOTTOM: pos = LastPosition(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = trackPosition; break;
    default: break;
    }
    // Line and page steps, and a tracked thumb, can land outside the range; the handler is only
    // given positions within it.
    pos = std::clamp(pos, FMin, LastPosition());
    if (OnScroll)
        OnScroll(*this, scrollCode, pos);
    SetPosition(pos);
}

QString ClassicEditorBlockTypeFormat()
{
    return QStringLiteral("Classic Editor Block Type");
}

int RegisteredBlockTypeFormat()
{
    // Private formats are numbered from 0xC000 like registered clipboard formats; the number
    // only has to stay the same for the process.
    static const int format = 0xC000 + static_cast<int>(qHash(ClassicEditorBlockTypeFormat()) % 0x3FFF);
    return format;
}

// ---- construction

TVxCustomEditorBaseState::TVxCustomEditorBaseState()
    : FUndoBuffer(std::make_unique<TVxUndoBuffer>(*this)),
      FBracketHighlighting(std::make_unique<TVxBracketHighlighting>(*this)),
      FErrorHighlighting(std::make_unique<TVxErrorHighlighting>(*this)),
      FLineInformations(std::make_unique<TVxLineInformationList>(*this))
{
    // Both scroll bars share this handler, and ScrollBarScrolled tells them apart by Kind(). It
    // captures this, so the bars must not call it after the editor state is gone.
    const auto handler = [this](TVxControlScrollBar95 &sender, int code, int &pos) {
        ScrollBarScrolled(sender, code, pos);
    };
    FScrollBarHorz.OnScroll = handler;
    FScrollBarVert.OnScroll = handler;
    Keyboard.SetDefLayout();
    RegisteredBlockTypeFormat();
}

// Defaulted here, below the includes that give the full types which the unique_ptr members have to
// destroy.
TVxCustomEditorBaseState::~TVxCustomEditorBaseState() = default;

// ---- layout

int TVxCustomEditorBaseState::ListTabStop(int x, bool next) const
{
    // FTabStops lists 1-based columns separated by spaces, turned into 0-based ones here. They are
    // searched in the order given, so they have to ascend. With "9 17" the stops are 8 and 16:
    // from column 3 the next stop is 8, and from column 12 the previous one is 8.
    QList<int> stops;
    for (const QString &entry : FTabStops.split(u' ', Qt::SkipEmptyParts))
        stops.append(entry.trimmed().toInt() - 1);
    // Without a list each column is a stop, and stepping back ends at column 0.
    if (stops.isEmpty())
        return next ? x + 1 : std::max(x - 1, 0);
    int previous = 0;
    int current = next ? 1 : 0;
    for (int stop : stops) {
        previous = current;
        current = stop;
        if (next && stop > x)
            return stop;
        if (!next && stop >= x)
            return previous;
    }
    const int last = current;
    const int interval = last - previous;
    // A list that gives no interval past its end: every column is a stop there.
    if (interval <= 0)
        return next ? x + 1 : std::max(x - 1, 0);
    // Past the last stop the distance between the last two repeats. With stops 8 and 16, column 20
    // gives 20 + 8 - (4 % 8) = 24, and column 16 itself also gives 24.
    if (next)
        return x + interval - ((x - last) % interval);
    return x - (interval - ((x - last) % interval));
}

// Derives everything that depends on the cell size: visible counts, last visible column and row,
// and the scroll ranges. Only whole cells count, so 805 pixels at 8 per cell make 100 columns. A
// cell size of 0 gives 0 visible cells instead of a division by zero.
void TVxCustomEditorBaseState::SetCellLayout(TCellRect cell, int textAreaWidth, int textAreaHeight)
{
    FCellRect = cell;
    FVisibleColCount = cell.Width > 0 ? textAreaWidth / cell.Width : 0;
    FVisibleRowCount = cell.Height > 0 ? textAreaHeight / cell.Height : 0;
    FLastVisibleCol = FLeftCol + FVisibleColCount - 1;
    FLastVisibleRow = FTopRow + FVisibleRowCount - 1;
    FRows = std::max(GetLineCount(), 1);
    FCols = VxMaxCols;
    // At least 1, so that a page command still moves something when the area is smaller than one
    // cell.
    FScrollBarHorz.LargeChange = static_cast<uint16_t>(std::max(FVisibleColCount, 1));
    FScrollBarVert.LargeChange = static_cast<uint16_t>(std::max(FVisibleRowCount, 1));
    FScrollBarHorz.SetParams(0, FCols - 1, FVisibleColCount, FScrollBarHorz.Position());
    // VertScrollMax uses FRows and FVisibleRowCount, so both have to be set before this call.
    FScrollBarVert.SetParams(0, VertScrollMax(), FVisibleRowCount, FScrollBarVert.Position());
}

// With 100 rows and 30 visible the maximum is 128, and LastPosition then gives 128 - 30 + 1 = 99,
// the index of the last row.
int TVxCustomEditorBaseState::VertScrollMax() const
{
    // The last line may scroll up to the top row.
    return std::max(1, FRows + FVisibleRowCount - 2);
}

// An empty text still counts as one row, because the caret needs a row to stand on.
void TVxCustomEditorBaseState::SetRows(int value)
{
    FRows = std::max(value, 1);
    FScrollBarVert.SetMax(VertScrollMax());
}

// The layout is recalculated even while updates are locked, since later steps read the visible
// counts; the repaint is left to the outermost EndUpdate.
void TVxCustomEditorBaseState::RecalcAndRepaint()
{
    if (!FView)
        return;
    FView->RecalcCellLayout();
    if (FUpdateLock == 0)
        FView->Invalidate();
}

// Sets the scroll bar and the text for each axis that really changes; an unchanged axis causes no
// scrolling and no OnScroll call. Negative values become 0, so callers may subtract half a page
// without checking.
void TVxCustomEditorBaseState::SetLeftTop(int leftCol, int topRow)
{
    leftCol = std::max(leftCol, 0);
    topRow = std::max(topRow, 0);
    if (leftCol != FLeftCol) {
        FScrollBarHorz.SetPosition(leftCol);
        Scroll(false, leftCol);
    }
    if (topRow != FTopRow) {
        FScrollBarVert.SetPosition(topRow);
        Scroll(true, topRow);
    }
}

// Moves the text on one axis. While updates are locked only the position is stored; otherwise the
// caret is hidden before the view shifts its contents and shown again afterwards, so that its
// image is not moved along. OnScroll is called in both cases.
void TVxCustomEditorBaseState::Scroll(bool vertical, int position)
{
    if (FUpdateLock > 0) {
        if (vertical)
            FTopRow = position;
        else
            FLeftCol = std::min(position, VxMaxCols - 1);
    } else {
        if (FView)
            FView->PaintCaret(false);
        const int old = vertical ? FTopRow : FLeftCol;
        if (vertical)
            FTopRow = position;
        else
            FLeftCol = std::min(position, VxMaxCols - 1);
        if (FView)
            FView->ScrollView(vertical, old, vertical ? FTopRow : FLeftCol);
    }
    // These follow the new origin at once because MoveCaret and MakeRowVisible decide from them
    // whether to scroll again.
    FLastVisibleRow = FTopRow + FVisibleRowCount - 1;
    FLastVisibleCol = FLeftCol + FVisibleColCount - 1;
    if (FUpdateLock == 0 && FView)
        FView->PaintCaret(true);
    if (OnScroll)
        OnScroll();
}

void TVxCustomEditorBaseState::ScrollBarScrolled(TVxControlScrollBar95 &sender, int scrollCode,
                                                 int &scrollPos)
{
    switch (scrollCode) {
    case SB_LINEUP:
    case SB_LINEDOWN:
    case SB_PAGEUP:
    case SB_PAGEDOWN:
    case SB_THUMBTRACK:
    // Top and Bottom move the thumb: the text goes with it, or the next step would jump.
    case SB_TOP:
    case SB_BOTTOM:
        Scroll(sender.Kind() == TVxScrollBarKind::sbVertical, scrollPos);
        break;
    default: break;
    }
}

// A row already in sight causes no scrolling. Otherwise it is put about half a page down: row 100
// with 30 visible rows makes row 85 the top one.
void TVxCustomEditorBaseState::MakeRowVisible(int row)
{
    if (row < FTopRow || row > FLastVisibleRow)
        SetLeftTop(FLeftCol, std::max(row - FVisibleRowCount / 2, 0));
}

// ---- update locking and notifications

void TVxCustomEditorBaseState::BeginUpdate()
{
    ++FUpdateLock;
}

// Only the outermost call refreshes the view. An EndUpdate without a BeginUpdate throws before the
// counter could turn negative, which would upset the tests for a lock.
void TVxCustomEditorBaseState::EndUpdate()
{
    if (FUpdateLock <= 0)
        throw EVxAssertionFailed();
    if (--FUpdateLock > 0)
        return;
    AllRepaint = true;
    // The layout comes first, as the status handlers and the repaint that follow may rely on the
    // new visible counts.
    if (FView)
        FView->RecalcCellLayout();
    StatusChanged();
    if (FView)
        FView->Invalidate();
}

// Brings the caret, the row count and the scroll range back in line with the text after rows were
// added or removed. A caret on row 12 of a text that now has 10 rows goes to row 9; with no rows
// left it goes to row 0.
void TVxCustomEditorBaseState::LinesChanged()
{
    if (FUpdateLock == 0 && FView)
        FView->Invalidate();
    const int count = GetLineCount();
    if (FCaretY >= count) {
        const int lastRow = std::max(count - 1, 0);
        // An edit under way places the caret itself: pulling it up to the text is no undo step
        // of its own, or undoing the edit would first only move the caret back.
        if (FUpdateLock > 0) {
            MoveCaret(FCaretX, lastRow);
            NoteCaretLeftBlock();
        } else {
            SetCaretY(lastRow);
        }
    }
    SetRows(count);
    Changed();
}

bool TVxCustomEditorBaseState::CurrentLineEnabled() const
{
    return FCurrentLineHighlight != clNone && FCurrentLineHighlight != clDefault;
}

// Lays colours over the prepared attributes of row y, later layers winning: marker colours,
// brackets, the current line, then the selection. Column c is kept in LineAttrs[c + 1], which is
// why the limits below are shifted by one.
void TVxCustomEditorBaseState::OverlayLineAttrs(int y, int colBeg, int colEnd)
{
    using enum TVxSelBlockFormat;
    if (LineAttrs.empty())
        return;
    const int last = std::min(colEnd + 1, static_cast<int>(LineAttrs.size()) - 1);
    colBeg = std::clamp(colBeg, 0, last);
    TColor markerFC = clNone;
    TColor markerBC = clNone;
    const bool marked = FLineInformations->MarkerColors(y, markerFC, markerBC);
    if (marked) {
        LineAttrs[colBeg].FC = markerFC;
        LineAttrs[colBeg].BC = markerBC;
        for (int k = colBeg + 1; k <= last; ++k) {
            LineAttrs[k].FC = markerFC;
            LineAttrs[k].BC = markerBC;
            // The border of the first entry is carried along, so that a marked row has the same
            // border over its whole length.
            LineAttrs[k].Border = LineAttrs[colBeg].Border;
        }
    }
    FBracketHighlighting->ApplyBracketAttrs(y, LineAttrs);
    if (y == FCaretY && CurrentLineEnabled())
        for (int k = colBeg; k <= last; ++k)
            if (LineAttrs[k].BC == Color)
                LineAttrs[k].BC = FCurrentLineHighlight;

    const TVxSelectionRec &s = FSelection;
    if (!s.IsSelected || y < s.SelBegY || y > s.SelEndY)
        return;
    // The end column belongs to the block in inclusive format only. For columns 2 to 5 on one row
    // that paints 2 to 5, otherwise 2 to 4. The column format below does not use this offset and
    // includes its end column.
    const int endOffset = s.SelBlockFormat == bfInclusive ? 0 : 1;
    int from = colBeg;
    int to = colEnd;
    if (s.SelBlockFormat == bfColumn) {
        from = s.SelBegX;
        to = s.SelEndX;
    } else if (s.SelBegY == s.SelEndY) {
        from = s.SelBegX;
        to = s.SelEndX - endOffset;
    } else if (y == s.SelBegY) {
        from = s.SelBegX;
        // The first row of a longer block is selected to beyond the right edge of the window; the
        // loop below stops at the last entry.
        to = s.SelBegX + FLeftCol + FVisibleColCount;
    } else if (y == s.SelEndY) {
        to = s.SelEndX - endOffset;
    }
    const int lastEntry = static_cast<int>(LineAttrs.size()) - 1;
    for (int c = std::max(from, 0); c <= to && c + 1 <= lastEntry; ++c) {
        TLineAttr &a = LineAttrs[c + 1];
        // On a marked row the two colours are swapped, so the selection can be told from the
        // marker and the marker's colours remain recognisable.
        if (marked)
            std::swap(a.FC, a.BC);
        else {
            a.FC = FSelForeColor;
            a.BC = FSelBackColor;
        }
        a.Border = clNone;
    }
}

// The begin and end of the block stay stored when it is unselected; only the flags are cleared.
void TVxCustomEditorBaseState::ResetView(bool unselect)
{
    if (unselect) {
        FSelection.IsSelected = false;
        FSelection.Selecting = false;
    }
    UpdateBracketHighlighting(FCaretX, FCaretY, false);
}

void TVxCustomEditorBaseState::Changed()
{
    FModified = true;
    if (OnChange)
        OnChange();
    StatusChanged();
}

// The bracket highlighting is updated first, so a status handler already finds it matching the
// caret.
void TVxCustomEditorBaseState::StatusChanged()
{
    UpdateBracketHighlighting(FCaretX, FCaretY, false);
    if (OnChangeStatus)
        OnChangeStatus();
}

void TVxCustomEditorBaseState::BookmarkChanged(int)
{
    if (FView)
        FView->InvalidateGutter();
}

void TVxCustomEditorBaseState::LineDeleted(int y)
{
    if (OnLineDeleted)
        OnLineDeleted(y);
}

void TVxCustomEditorBaseState::LineInserted(int y)
{
    if (OnLineInserted)
        OnLineInserted(y);
}

void TVxCustomEditorBaseState::CaretChanged(int lastCaretX, int lastCaretY)
{
    if (OnCaretChanged)
        OnCaretChanged(lastCaretX, lastCaretY);
}

void TVxCustomEditorBaseState::UpdateBracketHighlighting(int x, int y, bool nested)
{
    FBracketHighlighting->Update(x, y, nested);
}

void TVxCustomEditorBaseState::RepaintAll()
{
    if (FView)
        FView->Invalidate();
}

void TVxCustomEditorBaseState::RepaintRows(int begY, int endY)
{
    if (FView && begY <= endY)
        FView->InvalidateRows(begY, endY);
}

// ---- caret

void TVxCustomEditorBaseState::SetCaret(int x, int y)
{
    if (x == FCaretX && y == FCaretY)
        return;
    FUndoBuffer->Add(std::make_unique<TVxCaretUndo>(*this, FCaretX, FCaretY));
    MoveCaret(x, y);
    if (FUpdateLock == 0)
        StatusChanged();
}

void TVxCustomEditorBaseState::SetCaretX(int value)
{
    SetCaret(value, FCaretY);
    NoteCaretLeftBlock();
}

void TVxCustomEditorBaseState::SetCaretY(int value)
{
    SetCaret(FCaretX, value);
    NoteCaretLeftBlock();
}

// Sets the flag that makes ExtendSelection drop a persistent block and start a new one. Column and
// row are tested together: for a block from column 5, row 2 to column 9, row 4, a caret at column
// 3, row 2 sets it, and one at column 6, row 3 does not.
void TVxCustomEditorBaseState::NoteCaretLeftBlock()
{
    const TVxSelectionRec &s = FSelection;
    if (s.IsSelected && ((FCaretX < s.SelBegX && FCaretY <= s.SelBegY) ||
                         (FCaretX >= s.SelEndX && FCaretY >= s.SelEndY)))
        PersistentBlocksCaretChanged = true;
}

// Limits the target, scrolls it into sight, then stores it and notifies. It adds no undo step, so
// edits and undo-recorded selection changes can place the caret with it.
void TVxCustomEditorBaseState::MoveCaret(int x, int y)
{
    if (x == FCaretX && y == FCaretY)
        return;
    if (!CursorBeyondEOF)
        y = std::min(y, GetLineCount() - 1);
    // This has to follow the limit to the last row, which is -1 when the text is empty.
    y = std::max(y, 0);
    x = std::max(std::min(x, VxMaxCols), 0);
    // Needs the final row, because the length of that row is the limit.
    ClampToLineEnd(x, y);
    if (y < FTopRow)
        SetLeftTop(FLeftCol, y);
    else if (y > std::max(FLastVisibleRow, 0))
        SetLeftTop(FLeftCol, y - FVisibleRowCount + 1);
    if (x < FLeftCol)
        SetLeftTop(x, FTopRow);
    else if (x > FLastVisibleCol)
        SetLeftTop(x - FVisibleColCount + 1, FTopRow);
    // The limits may have led back to the old position, as when stepping right at the end of the
    // text. There may have been scrolling by then, but the caret has not changed and nobody is
    // notified.
    if (x == FCaretX && y == FCaretY)
        return;
    const int oldX = FCaretX;
    const int oldY = FCaretY;
    FCaretX = x;
    FCaretY = y;
    if (FView && FView->Focused())
        FView->PaintCaret(true);
    if (IsLineHighlightColor(FCurrentLineHighlight)) {
        // The highlight leaves one row and enters another, so both have to be painted.
        RepaintRows(oldY, oldY);
        RepaintRows(y, y);
    }
    StatusChanged();
    CaretChanged(oldX, oldY);
}

// Does nothing when the caret may stand beyond the line end. Otherwise a row outside the text
// counts as empty and gives column 0.
void TVxCustomEditorBaseState::ClampToLineEnd(int &x, int y) const
{
    if (CursorBeyondEOL)
        return;
    x = (y < 0 || y >= GetLineCount()) ? 0 : std::min(x, GetLineLength(y));
}

void TVxCustomEditorBaseState::Mouse2Caret(int pixelX, int pixelY, int textAreaLeft, int &x,
                                           int &y) const
{
    const int w = std::max(FCellRect.Width, 1);
    const int h = std::max(FCellRect.Height, 1);
    // The column is rounded to the nearest cell edge, so a click on the right half of a character
    // lands after it: 13 pixels at 8 per cell is 1.625 and gives 2. The row is cut off instead, as
    // a click anywhere within a row's height means that row.
    x = std::max(static_cast<int>(std::nearbyint(double(pixelX - textAreaLeft) / w)), 0) + FLeftCol;
    y = std::max(pixelY / h, 0) + FTopRow;
    x = std::min(x, FLastVisibleCol);
    if (!CursorBeyondEOF)
        y = std::min(y, GetLineCount() - 1);
    ClampToLineEnd(x, y);
}

// Positions count two units for each line break. With lines of 5 and 3 characters, position 5 is
// the end of row 0 and position 7 the start of row 1. Position 6, inside the break, gives column
// -1 on row 1, which CaretInText raises to 0. Positions outside the text give -1 for both.
void TVxCustomEditorBaseState::CaretFromPos(int pos, int &x, int &y) const
{
    x = y = -1;
    if (pos < 0)
        return;
    int sum = 0;
    for (int line = 0; line < GetLineCount(); ++line) {
        const int length = GetLineLength(line);
        if (sum + length >= pos) {
            y = line;
            x = pos - sum;
            return;
        }
        sum += length + 2;
    }
}

void TVxCustomEditorBaseState::CaretInText(qint64 pos, int &x, int &y) const
{
    // A selection end outside the text would leave rows the editing operations cannot
    // address and text that undo cannot restore: a position before the text is its start,
    // one past it is its end, and one inside a line break is the start of the next line.
    const int last = GetLineCount() - 1;
    if (last < 0) {
        x = y = 0;
        return;
    }
    const int end = PosFromCaret(GetLineLength(last), last);
    // The clamp is done in 64 bits before narrowing, so a start plus a huge length ends at the end
    // of the text instead of overflowing.
    CaretFromPos(static_cast<int>(std::clamp<qint64>(pos, 0, end)), x, y);
    x = std::max(x, 0);
}

// The reverse of CaretFromPos: with a first line of 5 characters, column 2 on row 1 is 5 + 2 + 2 =
// 9. A column beyond the line end counts as the line end, and a row outside the text gives -1.
int TVxCustomEditorBaseState::PosFromCaret(int x, int y) const
{
    if (y < 0 || y >= GetLineCount())
        return -1;
    int sum = 0;
    for (int line = 0; line < y; ++line)
        sum += GetLineLength(line) + 2;
    return sum + std::min(x, GetLineLength(y));
}

// ---- selection

void TVxCustomEditorBaseState::SetSelBlockFormat(TVxSelBlockFormat format)
{
    // Goes through Command so that the change is recorded in a macro. The block commands must be
    // numbered in the order of the enum, as RunCommand converts the difference back.
    Command(edcBlockInclusive + static_cast<TEditCommand>(format));
}

// Without a selection in progress the first call plants an anchor at x, y and selects nothing;
// later calls span the block from that anchor to the new position. Callers therefore call it once
// before and once after moving.
void TVxCustomEditorBaseState::ExtendSelection(int x, int y)
{
    using enum TVxSelBlockFormat;
    TVxSelectionRec &s = FSelection;
    FUndoBuffer->Add(std::make_unique<TVxSelectUndo>(*this, FCaretX, FCaretY));
    x = std::max(x, 0);
    y = std::max(y, 0);
    const bool stream = s.SelBlockFormat == bfInclusive || s.SelBlockFormat == bfNonInclusive;
    const int count = GetLineCount();
    // A target below the text goes to the last row, and in the stream formats to the end of that
    // row, so that the whole rest is taken in.
    if (y >= count) {
        y = std::max(count - 1, 0);
        if (stream)
            x = count > 0 ? GetLineLength(y) : 0;
    }
    if (stream && y < count)
        x = std::min(x, GetLineLength(y));
    if (PersistentBlocks) {
        if (PersistentBlocksCaretChanged) {
            s.IsSelected = false;
            s.Selecting = false;
        }
        PersistentBlocksCaretChanged = false;
    }
    const int oldBegY = s.SelBegY;
    const int oldEndY = s.SelEndY;
    // An edit may have taken the anchor's row away (a line joined to the one above while
    // nothing was selected yet); a selection from there would span rows the text no longer
    // has, so selecting starts anew here.
    if (s.Selecting && !s.IsSelected && s.SelStartY >= count)
        s.Selecting = false;
    if (!s.Selecting) {
        s.SelStartX = s.SelBegX = s.SelEndX = x;
        s.SelStartY = s.SelBegY = s.SelEndY = y;
        s.IsSelected = false;
        s.Selecting = true;
        if (s.SelBlockFormat == bfLine)
            s.ToggleLineModeColumns(false);
    } else {
        if (s.SelBlockFormat == bfLine)
            s.ToggleLineModeColumns(true);
        // The repaint range restarts at the old block and is widened by the new one at the end, so
        // a later repaint covers rows of both.
        FUpdateSelBegY = s.SelBegY;
        FUpdateSelEndY = s.SelEndY;
        if (y <= s.SelStartY) {
            s.SelBegY = y;
            s.SelEndY = s.SelStartY;
        } else {
            s.SelBegY = s.SelStartY;
            s.SelEndY = y;
        }
        // A column block orders its columns apart from its rows. From an anchor at column 8, row 2
        // to column 3, row 5 it spans columns 3 to 8, while a stream block begins at column 8 on
        // row 2 and ends at column 3 on row 5.
        const bool column = s.SelBlockFormat == bfColumn;
        if (y < s.SelStartY || (y == s.SelStartY && x <= s.SelStartX)) {
            if (column && x > s.SelStartX) {
                s.SelBegX = s.SelStartX;
                s.SelEndX = x;
            } else {
                s.SelBegX = x;
                s.SelEndX = s.SelStartX;
            }
        } else if (column && x < s.SelStartX) {
            s.SelBegX = x;
            s.SelEndX = s.SelStartX;
        } else {
            s.SelBegX = s.SelStartX;
            s.SelEndX = x;
        }
        if (s.SelBlockFormat == bfLine)
            s.ToggleLineModeColumns(false);
        // A stream block that came back to its anchor is not a selection. In line format the
        // columns are now 0 and VxMaxCols, so a single row counts as selected.
        s.IsSelected = s.SelBegY < s.SelEndY || (s.SelBegY == s.SelEndY && s.SelBegX < s.SelEndX);
    }
    // Inside a compound neither painting nor notification happens for the intermediate steps.
    if (FCompound == 0) {
        // A change of columns affects each row of a column block, so the whole block is painted.
        // In the other formats only the rows between the old and new ends can differ.
        if (s.SelBlockFormat == bfColumn) {
            RepaintRows(std::min(oldBegY, s.SelBegY), std::max(oldBegY, s.SelBegY));
            RepaintRows(s.SelBegY, s.SelEndY);
            RepaintRows(std::min(oldEndY, s.SelEndY), std::max(oldEndY, s.SelEndY));
        } else {
            RepaintRows(std::min(oldBegY, s.SelBegY), std::max(oldBegY, s.SelBegY));
            RepaintRows(std::min(oldEndY, s.SelEndY), std::max(oldEndY, s.SelEndY));
        }
        SelectionChanged();
        if (OnSelectionChange)
            OnSelectionChange();
    }
    WidenSelectionRepaint(s.SelBegY, s.SelEndY);
}

// Selects a given range without an anchor; Selecting stays off, so the next ExtendSelection starts
// anew. The undo step is made before the old selection is dropped. A range that ends above its
// begin or starts below the text leaves nothing selected.
void TVxCustomEditorBaseState::SelectRange(int begX, int begY, int endX, int endY)
{
    TVxSelectionRec &s = FSelection;
    FUndoBuffer->Add(std::make_unique<TVxSelectUndo>(*this, FCaretX, FCaretY));
    s.IsSelected = false;
    s.Selecting = false;
    begX = std::max(begX, 0);
    begY = std::max(begY, 0);
    endX = std::min(endX, VxMaxCols);
    if (endY < begY || begY >= GetLineCount())
        return;
    endY = std::min(endY, GetLineCount() - 1);
    if (endY < 0)
        return;
    s.SelBegX = begX;
    s.SelBegY = begY;
    s.SelEndX = endX;
    s.SelEndY = endY;
    // The parked columns are set as well, so leaving line format later restores this range and not
    // that of an earlier block.
    s.SelLineOrgBegX = begX;
    s.SelLineOrgEndX = endX;
    s.IsSelected = true;
    WidenSelectionRepaint(begY, endY);
    if (FCompound == 0)
        RepaintSelectionRows();
}

void TVxCustomEditorBaseState::SelectAll()
{
    SelectRange(0, 0, VxMaxCols, INT_MAX);
}

void TVxCustomEditorBaseState::Deselect()
{
    if (!FSelection.IsSelected)
        return;
    FSelection.IsSelected = false;
    FSelection.Selecting = false;
    FUndoBuffer->Add(std::make_unique<TVxUnselectUndo>(*this, FCaretX, FCaretY));
    RepaintSelectionRows();
}

// Called when the caret moves without selecting. A persistent block stays visible, but the flag
// makes the next ExtendSelection start a new one.
void TVxCustomEditorBaseState::ReleaseSelection()
{
    PersistentBlocksCaretChanged = true;
    if (!PersistentBlocks)
        Deselect();
}

// Typing replaces the block with BlockOverwrite and merely unselects it without; a persistent
// block is left alone.
void TVxCustomEditorBaseState::PrepareSelectionForInput()
{
    if (!FSelection.IsSelected || PersistentBlocks)
        return;
    if (BlockOverwrite)
        DeleteSelected();
    else
        Deselect();
}

// True when a selecting command must call ExtendSelection at the current caret first, so that the
// block starts there and not at the position after the move.
bool TVxCustomEditorBaseState::SelectionNeedsAnchor() const
{
    if (!PersistentBlocks)
        return !FSelection.IsSelected;
    return !FSelection.IsSelected || PersistentBlocksCaretChanged;
}

// SelectRange accepts equal ends, and SetSelLength at the end of the text yields them, so
// IsSelected alone does not mean that there is text in the block.
bool TVxCustomEditorBaseState::IsEmptySelection() const
{
    const TVxSelectionRec &s = FSelection;
    return s.IsSelected && s.SelBegX == s.SelEndX && s.SelBegY == s.SelEndY;
}

int TVxCustomEditorBaseState::SelStart() const
{
    if (FSelection.IsSelected)
        return PosFromCaret(FSelection.SelBegX, FSelection.SelBegY);
    return PosFromCaret(FCaretX, FCaretY);
}

void TVxCustomEditorBaseState::SetSelStart(int value)
{
    FSelection.IsSelected = false;
    FSelection.Selecting = false;
    CaretInText(value, FSelection.SelBegX, FSelection.SelBegY);
    // With nothing selected SelStart gives the caret's position, so the caret has to be here
    // before SetSelLength(0) reads it.
    MoveCaret(FSelection.SelBegX, FSelection.SelBegY);
    SetSelLength(0);
    MakeRowVisible(FSelection.SelBegY);
}

void TVxCustomEditorBaseState::SetSelLength(int value)
{
    // The length counts from the selection's begin, the one SelStart gives once the selection
    // is active; the begin is put at that text position too (not beyond its line's end or
    // below the text), so that it never lies after the end.
    FSelection.IsSelected = value > 0;
    FSelection.Selecting = false;
    const int start = SelStart();
    CaretInText(start, FSelection.SelBegX, FSelection.SelBegY);
    CaretInText(static_cast<qint64>(start) + value, FSelection.SelEndX, FSelection.SelEndY);
    WidenSelectionRepaint(FSelection.SelBegY, FSelection.SelEndY);
    MoveCaret(FSelection.SelEndX, FSelection.SelEndY);
    if (FView)
        FView->Invalidate();
}

int TVxCustomEditorBaseState::GetSelLength() const
{
    using enum TVxSelBlockFormat;
    const TVxSelectionRec &s = FSelection;
    if (!s.IsSelected)
        return 0;
    const int count = GetLineCount();
    if (s.SelBegY < 0 || s.SelBegY >= count || s.SelEndY < 0 || s.SelEndY >= count) {
        if (BeepOnError && FView)
            FView->Beep();
        return 0;
    }
    // In inclusive format the character at the end column belongs to the block and adds one.
    const int inclusive = s.SelBlockFormat == bfInclusive ? 1 : 0;
    if (s.SelBlockFormat == bfColumn) {
        int total = 0;
        for (int y = s.SelBegY; y <= s.SelEndY; ++y)
            total += std::clamp(GetLineLength(y) - s.SelBegX, 0, std::max(s.SelEndX - s.SelBegX + 1, 0)) + 2;
        return total > 0 ? total - 2 : total;
    }
    if (s.SelBegY == s.SelEndY) {
        // The part beyond the line end is not counted: inclusive columns 2 to 5 make 4, but on a
        // line of 4 characters only 2.
        int n = s.SelEndX - s.SelBegX + inclusive;
        if (GetLineLength(s.SelBegY) < s.SelBegX + n)
            n = GetLineLength(s.SelBegY) - s.SelBegX;
        return std::max(n, 0);
    }
    int total = std::max(GetLineLength(s.SelBegY) - s.SelBegX, 0) + 2;
    for (int y = s.SelBegY + 1; y < s.SelEndY; ++y)
        total += GetLineLength(y) + 2;
    return total + std::min(s.SelEndX + inclusive, GetLineLength(s.SelEndY));
}

void TVxCustomEditorBaseState::RepaintSelectionRows()
{
    RepaintRows(FUpdateSelBegY, FUpdateSelEndY);
}

// Only widens the range; ExtendSelection is where it starts over.
void TVxCustomEditorBaseState::WidenSelectionRepaint(int begY, int endY)
{
    FUpdateSelBegY = std::min(FUpdateSelBegY, begY);
    FUpdateSelEndY = std::max(FUpdateSelEndY, endY);
}

// Keeps a persistent block on its text when the text changes at x, y. Actions 0 and 1 shift
// columns by deltas[0] for inserted and removed characters, 2 takes row y away, 3 joins it to the
// row above, and 4 splits it at x. deltas is read for 0, 1 and 3, and for 3 possibly its second
// entry too. Column blocks ignore 0 and 1 and follow row changes only.
void TVxCustomEditorBaseState::AdjustSelectionAfterEdit(int x, int y, const int *deltas, int action)
{
    TVxSelectionRec &s = FSelection;
    if (!PersistentBlocks || !s.IsSelected)
        return;
    const bool column = s.SelBlockFormat == TVxSelBlockFormat::bfColumn;
    if (column && action < 2)
        return;
    const bool oneRow = s.SelBegY == s.SelEndY;
    switch (action) {
    case 0:
        if (y == s.SelBegY && x <= s.SelBegX)
            s.SelBegX += deltas[0];
        // The tests differ on purpose of the edges: two characters inserted at the begin of a
        // block from 4 to 8 move it to 6 to 10, while text inserted exactly at its end stays
        // outside and leaves it at 4 to 8.
        if (y == s.SelEndY && x < s.SelEndX)
            s.SelEndX += deltas[0];
        break;
    case 1:
        if (y == s.SelBegY && x <= s.SelBegX)
            s.SelBegX -= deltas[0];
        if (y == s.SelEndY && x <= s.SelEndX)
            s.SelEndX -= deltas[0];
        break;
    case 2:
        // The only selected row is gone, so the selection ends here without the undo step that
        // Deselect would add.
        if (oneRow && s.SelBegY == y) {
            s.IsSelected = false;
            s.Selecting = false;
            return;
        }
        if (s.SelBegY > y)
            --s.SelBegY;
        if (s.SelEndY > y)
            --s.SelEndY;
        break;
    case 3:
        if (s.SelBegY > y) {
            --s.SelBegY;
            --s.SelEndY;
        } else if (s.SelBegY == y) {
            s.SelBegX += deltas[0];
            if (oneRow && !column)
                s.SelEndX += deltas[0];
            --s.SelBegY;
            --s.SelEndY;
        } else if (s.SelEndY > y) {
            --s.SelEndY;
        } else if (s.SelEndY == y) {
            if (!column)
                s.SelEndX += GetLineLength(deltas[1]);
            --s.SelEndY;
        }
        break;
    case 4:
        if (s.SelBegY > y) {
            ++s.SelBegY;
            ++s.SelEndY;
        } else if (s.SelBegY == y && x <= s.SelBegX) {
            // What followed the split starts the new row at column 0. A block beginning at column
            // 5 of row 2 and split at column 3 begins at column 2 of row 3.
            s.SelBegX -= x;
            if (oneRow && !column)
                s.SelEndX -= x;
            ++s.SelBegY;
            ++s.SelEndY;
        } else if (s.SelEndY > y) {
            ++s.SelEndY;
        } else if (s.SelEndY == y && x < s.SelEndX) {
            if (!column)
                s.SelEndX -= x;
            ++s.SelEndY;
        }
        break;
    default: break;
    }
    s.SelBegY = std::max(s.SelBegY, 0);
    // A block whose ends have crossed, or which begins below the text, has no text left to stand
    // for.
    if (s.SelBegY > s.SelEndY || s.SelBegY >= GetLineCount() ||
        (s.SelBegY == s.SelEndY && s.SelEndX < s.SelBegX)) {
        Deselect();
        return;
    }
    s.SelBegX = std::max(s.SelBegX, 0);
    s.SelEndX = std::min(s.SelEndX, VxMaxCols);
    WidenSelectionRepaint(s.SelBegY, s.SelEndY);
}

// ---- edit actions

bool TVxCustomEditorBaseState::CanUndo() const
{
    return FUndoBuffer->CanUndo();
}

bool TVxCustomEditorBaseState::CanRedo()
{
    return FUndoBuffer->CanRedo();
}

bool TVxCustomEditorBaseState::CanPaste() const
{
    const int count = GetLineCount();
    // A caret below the last row refuses pasting, except in an empty text, where there is no valid
    // row yet.
    if (count > 0 && FCaretY >= count)
        return false;
    try {
        return FClipboard && FClipboard->HasText();
    } catch (...) {
        return false;
    }
}

bool TVxCustomEditorBaseState::CanSelectAll() const
{
    const TVxSelectionRec &s = FSelection;
    const int last = std::max(GetLineCount() - 1, 0);
    const int lastLength = GetLineCount() > 0 ? GetLineLength(last) : 0;
    return s.SelBegX > 0 || s.SelBegY > 0 || s.SelEndX < lastLength || s.SelEndY < last;
}

void TVxCustomEditorBaseState::Undo()
{
    FUndoBuffer->Undo();
}

void TVxCustomEditorBaseState::Redo()
{
    FUndoBuffer->Redo();
}

// Each row counts two units for its break, the last one included: lines of 5 and 3 characters give
// 12.
int TVxCustomEditorBaseState::GetTextLen() const
{
    int total = 0;
    for (int y = 0; y < GetLineCount(); ++y)
        total += GetLineLength(y) + 2;
    return total;
}

void TVxCustomEditorBaseState::ClipboardCut()
{
    ClipboardCopy();
    DeleteSelected();
}

// ---- commands

namespace {

// Hides the caret for a key's handling and shows it again, also when the handling throws.
class CaretHidden
{
public:
    // The view is not owned and may be null. Objects may nest, as KeyDown and RunCommand each
    // create one.
    explicit CaretHidden(IVxEditorView *view) : FView(view)
    {
        if (FView)
            FView->PaintCaret(false);
    }
    ~CaretHidden()
    {
        if (FView)
            FView->PaintCaret(true);
    }
    CaretHidden(const CaretHidden &) = delete;
    CaretHidden &operator=(const CaretHidden &) = delete;

private:
    IVxEditorView *FView;
};

} // namespace

// Offers the key to the list first, then looks it up as a command, either alone or as the second
// of two strokes. Returns the command it ran, or 0 if there was none or a second key is awaited.
TEditCommand TVxCustomEditorBaseState::KeyDown(TKey &key, TShiftState shift, bool mouseDown)
{
    const CaretHidden hidden(FView);
    if (HandleListKey(key, shift)) {
        IgnoreKeyPress = true;
        return 0;
    }
    // A key without Shift ends the selection in progress, so the next selecting command plants a
    // new anchor; a held mouse button keeps it going.
    if ((shift & ssShift) == 0 && !mouseDown)
        FSelection.Selecting = false;
    TEditCommand command = 0;
    if (WaitSecondKey) {
        IgnoreKeyPress = true;
        command = Keyboard.Command2(Key1, Shift1, key, shift);
        WaitSecondKey = false;
    } else {
        if (OnKeyDown)
            OnKeyDown(key, shift);
        Key1 = key;
        Shift1 = shift;
        command = Keyboard.Command(key, shift);
        if (command == VxSecondKeyPending) {
            IgnoreKeyPress = true;
            WaitSecondKey = true;
        } else {
            // A key that ran a command must not also arrive as a typed character, so the KeyPress
            // that follows is skipped.
            IgnoreKeyPress = command != 0;
        }
    }
    if (command == 0 || command == VxSecondKeyPending)
        return 0;
    Command(command);
    // Tells the caller that the key has been used up.
    key = 0;
    if (command == edcBackspace)
        CompletionKey(QChar(8));
    return command;
}

void TVxCustomEditorBaseState::KeyPress(QChar key)
{
    // The flag is good for one character only and is cleared as that character is dropped.
    if (IgnoreKeyPress || FReadOnly) {
        IgnoreKeyPress = false;
        return;
    }
    const CaretHidden hidden(FView);
    if (OnKeyPress)
        OnKeyPress(key);
    // Character codes lie below 0x10000, the range that RunCommand treats as text to insert.
    Command(key.unicode());
}

void TVxCustomEditorBaseState::Command(TEditCommand command)
{
    // Commands inside a compound are not recorded, as the command that opened it stands for them.
    // edcBeginCompound is named because it arrives before the counter rises; without that, a macro
    // would hold a begin with no end.
    if (FRecording && command != edcRecordMacro && command != edcBeginCompound &&
        command != edcPlayMacro && FCompound == 0) {
        // A command takes two units, the low half first: 0x10005 is stored as 0x0005, 0x0001.
        // PlayMacro puts them together in the same order.
        FMacro.append(QChar(static_cast<char16_t>(command & 0xFFFF)));
        FMacro.append(QChar(static_cast<char16_t>(command >> 16)));
    }
    RunCommand(command);
}

// Runs a command without recording it. Most branches only change the local x and y, and the end of
// the method moves the caret there. A branch that has placed the caret itself sets placed, and one
// that has added its own undo step clears caretUndo.
void TVxCustomEditorBaseState::RunCommand(TEditCommand command)
{
    const CaretHidden hidden(FView);
    int x = FCaretX;
    int y = FCaretY;
    bool caretUndo = true;
    bool placed = false;
    if (command < 0x10000) {
        if (!FReadOnly)
            InsertChar(QChar(static_cast<char16_t>(command)));
        placed = true;
    } else if (command >= edcSetBookmark0 && command <= edcSetBookmark9) {
        SetBookmark(static_cast<int>(command - edcSetBookmark0));
    } else if (command >= edcGotoBookmark0 && command <= edcGotoBookmark9) {
        GotoBookmark(static_cast<int>(command - edcGotoBookmark0));
        // The caret has already moved; without the new values the end of the method would take it
        // back.
        x = FCaretX;
        y = FCaretY;
    } else if (command >= edcBlockInclusive && command <= edcBlockInclusive + 3) {
        using enum TVxSelBlockFormat;
        const auto format = static_cast<TVxSelBlockFormat>(command - edcBlockInclusive);
        TVxSelectionRec &s = FSelection;
        if (format != s.SelBlockFormat) {
            // Columns are parked on entering line format and restored on leaving it; switching
            // between the other formats leaves them as they are.
            if (s.IsSelected && format == bfLine)
                s.ToggleLineModeColumns(false);
            else if (s.IsSelected && s.SelBlockFormat == bfLine)
                s.ToggleLineModeColumns(true);
            s.SelBlockFormat = format;
            RepaintSelectionRows();
            StatusChanged();
        }
    } else {
        switch (command) {
        case edcCaretLeft:
        case edcCaretRight:
            StepHorizontal(command == edcCaretLeft ? -1 : 1, x, y);
            ReleaseSelection();
            break;
        case edcCaretUp:
        case edcCaretDown:
            StepVertical(command == edcCaretUp ? -1 : 1, y);
            ReleaseSelection();
            break;
        case edcSelectLeft:
        case edcSelectRight:
        case edcSelectUp:
        case edcSelectDown:
            if (SelectionNeedsAnchor())
                ExtendSelection(x, y);
            if (command == edcSelectLeft || command == edcSelectRight)
                StepHorizontal(command == edcSelectLeft ? -1 : 1, x, y);
            else
                StepVertical(command == edcSelectUp ? -1 : 1, y);
            ExtendSelection(x, y);
            // ExtendSelection has already recorded the caret in its undo step; a second one would
            // make undo stop in between.
            caretUndo = false;
            break;
        case edcColumnSelectLeft:
        case edcColumnSelectUp:
        case edcColumnSelectRight:
        case edcColumnSelectDown:
            SetSelBlockFormat(TVxSelBlockFormat::bfColumn);
            // Relies on the column commands having the same order and spacing as the plain
            // selecting ones.
            RunCommand(edcSelectLeft + (command - edcColumnSelectLeft));
            placed = true;
            break;
        case edcWindowTop: y = FTopRow; break;
        case edcWindowBottom: y = FTopRow + FVisibleRowCount - 1; break;
        case edcPageUp:
        case edcPageDown:
            PageMove(command == edcPageUp ? -1 : 1, y);
            ReleaseSelection();
            break;
        case edcSelectPageUp:
        case edcSelectPageDown: {
            BeginUpdate();
            try {
                ExtendSelection(x, y);
                PageMove(command == edcSelectPageUp ? -1 : 1, y);
                // PageMove may go below the text, so the block is limited to the last row; the
                // caret is limited later by MoveCaret.
                ExtendSelection(x, std::min(y, std::max(GetLineCount() - 1, 0)));
            } catch (...) {
                EndUpdate();
                throw;
            }
            EndUpdate();
            caretUndo = false;
            break;
        }
        case edcLineStart:
        case edcLineEnd:
        case edcTextStart:
        case edcTextEnd:
            JumpTarget(command, x, y);
            ReleaseSelection();
            break;
        case edcSelectLineStart:
        case edcSelectLineEnd:
        case edcSelectTextStart:
        case edcSelectTextEnd:
            if (SelectionNeedsAnchor())
                ExtendSelection(FCaretX, y);
            // The selecting jumps lie at a fixed distance from the plain ones, so one subtraction
            // finds the matching target.
            JumpTarget(command - (edcSelectLineStart - edcLineStart), x, y);
            ExtendSelection(x, y);
            caretUndo = false;
            break;
        case edcScrollUp:
        case edcScrollDown: ScrollLine(command == edcScrollUp ? -1 : 1, y); break;
        case edcIndent:
        case edcUnindent:
            if (!FReadOnly && FSelection.IsSelected) {
                const TVxSelectionRec &sel = FSelection;
                const bool unindent = command == edcUnindent;
                if (sel.SelBlockFormat == TVxSelBlockFormat::bfColumn) {
                    if (unindent)
                        UnIndentColumns(sel.SelBegX, sel.SelBegY, sel.SelEndY);
                    else
                        IndentColumns(sel.SelBegX, sel.SelBegY, sel.SelEndY);
                } else {
                    IndentSelLines(unindent);
                }
            }
            placed = true;
            break;
        case edcDeleteWord:
            if (!FReadOnly)
                DeleteWord();
            placed = true;
            break;
        case edcCompleteIdentifier:
        case edcCompleteTemplate:
            if (!FReadOnly)
                DoCompletion(command == edcCompleteTemplate);
            placed = true;
            break;
        case edcSelectAll:
            SelectAll();
            placed = true;
            break;
        case edcNewLine:
            if (!FReadOnly) {
                InsertChar(QChar(13));
                placed = true;
            } else if (y + 1 < GetLineCount()) {
                ++y;
                if (GetLineLength(y) > 0)
                    x = std::min(x, FirstNonBlankInLine(y) - 1);
            }
            break;
        case edcToggleInsertMode: SetInsertMode(!FInsertMode); break;
        case edcDeleteSelection:
            if (!FReadOnly && FSelection.IsSelected) {
                DeleteSelected();
                x = FCaretX;
                y = FCaretY;
                caretUndo = false;
            }
            break;
        case edcCopy: ClipboardCopy(); break;
        case edcCut:
        case edcPaste:
            if (!FReadOnly) {
                if (command == edcCut)
                    ClipboardCut();
                else
                    ClipboardPaste();
                x = FCaretX;
                y = FCaretY;
                caretUndo = false;
            }
            break;
        case edcUndo:
        case edcRedo:
            if (!FReadOnly) {
                if (command == edcUndo)
                    Undo();
                else
                    Redo();
            }
            placed = true;
            break;
        case edcBeginCompound: BeginCompound(); break;
        case edcEndCompound: EndCompound(); break;
        case edcBeginUpdate: BeginUpdate(); break;
        case edcEndUpdate: EndUpdate(); break;
        case edcRecordMacro:
            // Starting empties the buffer; stopping makes the recording the one that PlayMacro
            // plays. An unfinished recording thus never replaces the playable macro.
            FRecording = !FRecording;
            if (FRecording)
                FMacro.clear();
            else
                FDefMacro = FMacro;
            StatusChanged();
            break;
        case edcPlayMacro:
            PlayMacro();
            placed = true;
            break;
        default: placed = EditCommand(command, x, caretUndo, y); break;
        }
    }
    if (!placed) {
        if (caretUndo)
            SetCaret(x, y);
        else
            MoveCaret(x, y);
    }
}

// Stepping left from column 0 goes to the end of the row above, and stepping right past the end
// goes to the start of the next one. On the first and last row x is left outside the text for
// MoveCaret to limit. When the caret may stand beyond the line end, rows are never changed.
void TVxCustomEditorBaseState::StepHorizontal(int step, int &x, int &y) const
{
    x += step;
    if (CursorBeyondEOL)
        return;
    const int count = GetLineCount();
    if (x < 0 && y >= 1 && y <= count) {
        --y;
        x = GetLineLength(y);
    } else if (y < count && x > GetLineLength(y) && !CursorBeyondEOF && y < count - 1) {
        x = 0;
        ++y;
    }
}

void TVxCustomEditorBaseState::StepVertical(int step, int &y) const
{
    if (step < 0)
        --y;
    else if (y < FRows - 1 || CursorBeyondEOF)
        ++y;
}

void TVxCustomEditorBaseState::PageMove(int direction, int &y)
{
    // Position() is read back after it is set, so the text follows the scroll bar even if that
    // stopped at the end of its range.
    FScrollBarVert.SetPosition(FScrollBarVert.Position() + direction * FScrollBarVert.LargeChange);
    Scroll(true, FScrollBarVert.Position());
    y += direction * FVisibleRowCount;
}

void TVxCustomEditorBaseState::ScrollLine(int direction, int &y)
{
    const bool atEnd = y >= GetLineCount() - 1 && y == FTopRow;
    if (direction < 0 || !atEnd) {
        FScrollBarVert.SetPosition(FScrollBarVert.Position() + direction);
        Scroll(true, FScrollBarVert.Position());
    }
    // The caret is kept within the window: if the top row goes from 10 to 11, a caret on row 10
    // goes along to 11. The inner maximum keeps the bounds in order when no row is visible.
    y = std::clamp(y, FTopRow, std::max(FTopRow, FLastVisibleRow));
}

void TVxCustomEditorBaseState::JumpTarget(TEditCommand plain, int &x, int &y)
{
    switch (plain) {
    case edcLineStart: x = 0; break;
    case edcLineEnd: x = y < GetLineCount() ? GetLineLength(y) : 0; break;
    case edcTextStart:
        x = y = 0;
        SetLeftTop(0, 0);
        break;
    default: // text end
        y = std::max(GetLineCount() - 1, 0);
        if (y < GetLineCount()) {
            x = GetLineLength(y);
            // The last row is put about half a page down; SetLeftTop raises negative values to 0
            // for a short text.
            SetLeftTop(x - FVisibleColCount, y - FVisibleRowCount / 2);
        }
        break;
    }
}

void TVxCustomEditorBaseState::DeleteWord()
{
    // The open compound also keeps the two format changes, which pass through Command, out of a
    // macro being recorded.
    BeginCompound();
    BeginUpdate();
    try {
        const TVxSelBlockFormat format = FSelection.SelBlockFormat;
        // The word is deleted as the stream it was selected in; in another format the same
        // record would take the next word's first character too, or whole lines.
        SetSelBlockFormat(TVxSelBlockFormat::bfNonInclusive);
        RunCommand(edcSelectWordRight);
        RunCommand(edcDeleteSelection);
        SetSelBlockFormat(format);
    } catch (...) {
        EndUpdate();
        EndCompound();
        throw;
    }
    EndUpdate();
    EndCompound();
}

void TVxCustomEditorBaseState::PlayMacro()
{
    // A play command met while a macro plays is ignored, so a macro never starts itself.
    if (FPlaying)
        return;
    FPlaying = true;
    BeginUpdate();
    BeginCompound();
    // Plays from a copy, so a change to FDefMacro during playback does not affect the loop.
    const QString macro = FDefMacro;
    try {
        // Two units make one command, and an odd unit at the end is ignored. As a compound is
        // open, the played commands are not recorded again.
        for (int i = 0; i + 1 < macro.size(); i += 2)
            Command(TEditCommand(macro[i + 1].unicode()) * 65536u + macro[i].unicode());
    } catch (...) {
        EndCompound();
        EndUpdate();
        FPlaying = false;
        throw;
    }
    EndCompound();
    EndUpdate();
    FPlaying = false;
}

void TVxCustomEditorBaseState::BeginCompound()
{
    ++FCompound;
    BeginCompoundMarker();
}

// The marker is added while the counter is still raised, mirroring BeginCompound, so both markers
// fall inside the compound.
void TVxCustomEditorBaseState::EndCompound()
{
    EndCompoundMarker();
    --FCompound;
}

void TVxCustomEditorBaseState::BeginCompoundMarker()
{
    FUndoBuffer->Add(std::make_unique<TVxBeginCompoundUndo>(*this));
}

void TVxCustomEditorBaseState::EndCompoundMarker()
{
    FUndoBuffer->Add(std::make_unique<TVxEndCompoundUndo>(*this));
}

// Setting a bookmark again on its own row removes it, whatever the column; on another row it moves
// there.
void TVxCustomEditorBaseState::SetBookmark(int index)
{
    TBookmark &b = FBookmarks.at(static_cast<size_t>(index));
    if (b.Valid && b.Y == FCaretY)
        b.Valid = false;
    else
        b = TBookmark{FCaretX, FCaretY, true};
    BookmarkChanged(index);
}

void TVxCustomEditorBaseState::GotoBookmark(int index)
{
    const TBookmark &b = FBookmarks.at(static_cast<size_t>(index));
    if (!b.Valid)
        return;
    int top = FTopRow;
    int left = FLeftCol;
    if (b.Y < FTopRow || b.Y > FLastVisibleRow)
        top = b.Y - FVisibleRowCount / 2;
    if (b.X < FLeftCol || b.X > FLastVisibleCol)
        left = b.X - FVisibleColCount / 2;
    // Scrolling first puts a distant bookmark about the middle of the window; SetCaret alone would
    // bring it only just to the edge.
    SetLeftTop(left, top);
    SetCaret(b.X, b.Y);
    BookmarkChanged(index);
}

intptr_t TVxCustomEditorBaseState::HandleMessage(unsigned message, intptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case VX_COMMAND: Command(static_cast<TEditCommand>(wParam)); return 1;
    case VX_COMPOUND:
        if (wParam != 0)
            EndCompound();
        else
            BeginCompound();
        return 1;
    case VX_WM_CUT:
    case VX_WM_PASTE:
        // Cut, paste and copy are posted through the view and so not carried out within this call.
        if (!FReadOnly && FView)
            FView->PostCommand(message == VX_WM_CUT ? edcCut : edcPaste);
        return 1;
    case VX_WM_COPY:
        if (FView)
            FView->PostCommand(edcCopy);
        return 1;
    case VX_WM_CLEAR:
        if (FReadOnly)
            return 1;
        DeleteSelected();
        return 0;
    case VX_WM_UNDO:
        // Undoing is an edit: a read-only editor refuses it as it refuses the undo command.
        if (!FReadOnly)
            Undo();
        return 1;
    case VX_EM_GETSEL: {
        const int start = SelStart();
        const int end = start + GetSelLength();
        if (wParam)
            *reinterpret_cast<int32_t *>(wParam) = start;
        if (lParam)
            *reinterpret_cast<int32_t *>(lParam) = end;
        // Both numbers must fit into 16 bits to be packed: start 3 and end 10 give 0x000A0003. If
        // one does not fit the result is -1, but the pointers above have already received the full
        // values.
        if (start > 0xFFFF || end > 0xFFFF)
            return -1;
        return static_cast<intptr_t>((static_cast<uint32_t>(end) << 16) | static_cast<uint32_t>(start));
    }
    case VX_EM_SETSEL:
        // 0 and -1 select everything. Otherwise lParam is a length counted from wParam, not an end
        // position, and the start has to be set first because SetSelLength counts from it.
        if (wParam == 0 && lParam == -1) {
            SelectAll();
        } else {
            SetSelStart(static_cast<int>(wParam));
            SetSelLength(static_cast<int>(lParam));
        }
        return 1;
    case VX_EM_CANUNDO: return CanUndo() ? 1 : 0;
    case VX_EM_SETREADONLY: SetReadOnly(wParam == 1); return 1;
    case VX_WM_GETTEXT: {
        // lParam is a buffer of wParam UTF-16 units.
        if (lParam == 0 || FDestroying)
            return 0;
        const QString text = GetText();
        // Copies no more than the buffer holds and adds no terminator, so the caller goes by the
        // returned count.
        const int n = std::min(static_cast<int>(wParam), static_cast<int>(text.size()));
        std::copy_n(text.utf16(), n, reinterpret_cast<char16_t *>(lParam));
        return n;
    }
    case VX_WM_GETTEXTLENGTH: return FDestroying ? 0 : GetTextLen();
    default: return 0;
    }
}

// Takes over colours only, not text, caret or options. The fields are written directly, and the
// closing EndUpdate repaints once for all of them.
void TVxCustomEditorBaseState::Assign(const TVxCustomEditorBaseState &source)
{
    BeginUpdate();
    FSelForeColor = source.FSelForeColor;
    FSelBackColor = source.FSelBackColor;
    Color = source.Color;
    FRightMarginColor = source.FRightMarginColor;
    EndUpdate();
}

// ---- options

void TVxCustomEditorBaseState::SetInsertMode(bool value)
{
    if (value == FInsertMode)
        return;
    FInsertMode = value;
    StatusChanged();
}

void TVxCustomEditorBaseState::SetReadOnly(bool value)
{
    if (value == FReadOnly)
        return;
    FReadOnly = value;
    if (FView)
        FView->ReadOnlyStyleChanged(value);
    StatusChanged();
}

void TVxCustomEditorBaseState::SetGutterWidth(int value)
{
    if (value == FGutterWidth)
        return;
    FGutterWidth = value;
    // The gutter takes width from the text area, so the visible columns have to be worked out
    // again and a plain repaint is not enough.
    RecalcAndRepaint();
}

void TVxCustomEditorBaseState::SetGutterColor(TColor value)
{
    if (value == FGutterColor)
        return;
    FGutterColor = value;
    if (FView)
        FView->InvalidateGutter();
}

void TVxCustomEditorBaseState::SetRightMarginVisible(bool value)
{
    if (value == FRightMarginVisible)
        return;
    FRightMarginVisible = value;
    if (FView)
        FView->Invalidate();
}

void TVxCustomEditorBaseState::SetRightMargin(int value)
{
    if (value == FRightMargin)
        return;
    FRightMargin = value;
    if (FView)
        FView->Invalidate();
}

void TVxCustomEditorBaseState::SetRightMarginColor(TColor value)
{
    if (value == FRightMarginColor)
        return;
    FRightMarginColor = value;
    if (FView)
        FView->Invalidate();
}

void TVxCustomEditorBaseState::SetScrollBars(TVxScrollStyle value)
{
    if (value == FScrollBars)
        return;
    FScrollBars = value;
    RecalcAndRepaint();
}

void TVxCustomEditorBaseState::SetCurrentLineHighlight(TColor value)
{
    if (value == FCurrentLineHighlight)
        return;
    FCurrentLineHighlight = value;
    // Only the caret's row shows this colour, so the other rows need no painting.
    RepaintRows(FCaretY, FCaretY);
}

void TVxCustomEditorBaseState::SetSelForeColor(TColor value)
{
    if (value == FSelForeColor)
        return;
    FSelForeColor = value;
    // Without a selection the colour is not on screen, and the next selection picks it up when it
    // is painted.
    if (HasSelection() && FView)
        FView->Invalidate();
}

void TVxCustomEditorBaseState::SetSelBackColor(TColor value)
{
    if (value == FSelBackColor)
        return;
    FSelBackColor = value;
    if (HasSelection() && FView)
        FView->Invalidate();
}

} // namespace tolvane
