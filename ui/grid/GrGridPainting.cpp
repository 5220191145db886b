// How the grid paints itself (TGrCustomGridControl): the rows with their cells, grid lines and
// indicator, the empty rows below the last one, the focus rectangle, the headers, and the
// caption of a grid without rows. The areas and rectangles come from the grid's geometry.
#include "ui/grid/GrCustomGridControl.h"

#include "ui/base/UGuard.h"
#include "ui/grid/GrDisplays.h"
#include "ui/grid/GrSharedCommon.h"
#include "ui/grid/GrThemes.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>

namespace tolvane {

namespace {

// Darkened by 10 of 255 toward black, as a sorted column shows.
TColor Darker(TColor color)
{
    return BlendColor(color, clBlack, 245);
}

} // namespace

// The row parameter is unnamed because colour here depends on the column alone. An index outside
// the column list falls back to the control's own FColor instead of reaching Item().
TColor TGrCustomGridControl::GetCellColor(int column, int) const
{
    return FColumns->IsValidIndex(column) ? FColumns->Item(column).Color() : FColor;
}

// Focus inside a child widget counts as well, so a selection keeps its active colours while such a
// child, for instance an editor, has the keyboard.
bool TGrCustomGridControl::IsFocused() const
{
    return hasFocus() || viewport()->hasFocus() || isAncestorOf(QApplication::focusWidget());
}

// Decides the highlight for one cell from the current selection, the options and the focus. The
// early returns are vetoes that hold in both selection modes, so they must stay ahead of the
// full-row test below.
bool TGrCustomGridControl::IsCellSelected(int column, int row) const
{
    if (row < 0 || FInputSelected)
        return false;
    if (FGridStyle == gsSlides && !FAppearanceOptions.testFlag(aoHighlightSlideCells))
        return false;
    if (FColumns->IsValidIndex(column) &&
        FColumns->Item(column).Options().testFlag(coDontHighlight))
        return false;
    if (!IsFocused() && FAppearanceOptions.testFlag(aoHideSelection))
        return false;
    const bool current = column == FSelectedColumn && row == FSelectedRow;
    // The editor shows the edited cell's value; the cell under it is not highlighted.
    const bool edited = EditorCovers(column, row);
    // In full-row mode the whole row lights up except a current cell that has to stand out. With
    // column 2 of row 5 current and aoIndicateSelectedCell set, the other cells of row 5 return
    // true and column 2 returns false.
    if (FOptions.testFlag(goSelectFullRow)) {
        const bool cellShownApart = FAppearanceOptions.testFlag(aoIndicateSelectedCell) || edited;
        return GetSelected(row) && !(current && cellShownApart);
    }
    // Without full-row selection GetSelected() is not asked, so a single cell at most is
    // highlighted.
    return current && !edited;
}

// Takes the selected flag from the caller instead of working it out, so it must be the result of
// IsCellSelected() for the same cell. Selection wins over the sorted-column shade.
TColor TGrCustomGridControl::GetCellBackground(int column, int row, bool selected) const
{
    if (selected) {
        // Tested before the blending option, so an unfocused grid shows the plain inactive colour
        // even with aoAlphaBlendedSelection set.
        if (!IsFocused())
            return FInactiveSelectionColor;
        if (FAppearanceOptions.testFlag(aoAlphaBlendedSelection))
            return MixColors(FSelectionColor, clHighlight, 0.25);
        return FSelectionColor;
    }
    const TColor color = GetCellColor(column, row);
    const bool sorted = FColumns->IsValidIndex(column) && FColumns->Item(column).Sorted();
    if (sorted && FAppearanceOptions.testFlag(aoIndicateSortedColumn))
        return Darker(color);
    return color;
}

void TGrCustomGridControl::paintEvent(QPaintEvent *event)
{
    Guarded([&] {
        QPainter painter(viewport());
        Paint(painter, event->rect());
    });
}

// Draws back to front. In report style the headers come after the rows and cover whatever the rows
// left in their area; in slide style the headers and slides each keep to their own strip. Caption,
// resize lines and move marker follow, and the FOnPostDraw handler draws over the finished
// picture.
void TGrCustomGridControl::Paint(QPainter &painter, const QRect &clip)
{
    const TRect body = GetBodyRect();
    const int indicator = HasIndicator() ? IndicatorWidth : 0;
    // Client x where the last column ends. With an indicator of 12, visible columns of 300 and a
    // scroll position of 80 this is 232, so a client width of 500 leaves 232 to 500 to fill.
    const int columnsRight = indicator + FColumns->VisibleWidth() - HorzScrollPos();
    if (FGridStyle == gsSlides) {
        SetHorzScrollArea({0, 0, ClientWidth(), ClientHeight()});
        SetVertScrollArea({0, body.Top, ClientWidth(), ClientHeight()});
        PaintSlideHeaders(painter);
        PaintSlides(painter, clip);
    } else {
        // Sideways scrolling moves the part right of the fixed columns, headers and footer
        // included, while vertical scrolling moves the body between them. Both areas are set again
        // at each paint, so they follow changes of size or fixed columns.
        SetHorzScrollArea({body.Left + GetFixedWidth(), 0, ClientWidth(), ClientHeight()});
        SetVertScrollArea({0, body.Top, ClientWidth(), body.Bottom});
        PaintRows(painter, clip);
        PaintHeaders(painter);
    }
    // Right of the columns the control's own colour shows.
    if (FGridStyle == gsReport && columnsRight < ClientWidth()) {
        // Scrolled far enough, the columns can end left of the indicator's edge. The maximum then
        // keeps this fill from painting over the indicator.
        TRect rest{std::max(columnsRight, indicator), 0, ClientWidth(), ClientHeight()};
        if (FOptions.testFlag(goHeader) && FHeaderStyle == hsAuto && Themed()) {
            PrepareDisplay(painter).DrawHeaderSpace({rest.Left, 0, rest.Right, FHeaderSize});
            // The header strip has just been drawn by the style, so the plain fill has to start
            // below it.
            rest.Top = FHeaderSize;
        }
        painter.fillRect(rest.ToQRect(), ToQColor(FColor, palette()));
    }
    // Counts visible rows, so the caption also appears when rows exist but are all hidden. Its box
    // is the client width shifted by the scroll position, which makes the text move along with the
    // columns.
    if (GetVisibleRowCount() == 0 && !FCaption.isEmpty()) {
        painter.setFont(font());
        painter.setPen(ToQColor(isEnabled() ? clWindowText : clGrayText, palette()));
        const int top = body.Top + 4;
        TGraphicsProvider::DrawTextLine(
            painter,
            {body.Left - HorzScrollPos(), top, ClientWidth() - HorzScrollPos(),
             top + fontMetrics().height()},
            false, FCaption, taCenter);
    }
    PaintResizeLines(painter);
    PaintRowMoveMarker(painter);
    if (FOnPostDraw)
        FOnPostDraw(*this);
}

// True for a scrollable column that has slid completely under the fixed ones. With a fixed width
// of 100 and an indicator of 12, a column at 112 with width 60 ends at 92 when scrolled by 80, so
// it is skipped; scrolled by 60 it ends at exactly 112 and is still visited. Fixed columns never
// qualify.
bool TGrCustomGridControl::IsBehindFixedColumns(const TGrCustomColumn &column) const
{
    const int indicator = HasIndicator() ? IndicatorWidth : 0;
    return column.Position() >= FixedCols() &&
           column.Left() + column.Width() - HorzScrollPos() < GetFixedWidth() + indicator;
}

// Walks down from FFirstRow, past the last real row if there is room, and sends each cell to
// DrawCell() or DrawEmptyCell(). Both find their rectangle through GetCellRect(); y here serves to
// decide when the body is full.
void TGrCustomGridControl::PaintRows(QPainter &painter, const QRect &clip)
{
    const TRect body = GetBodyRect();
    int y = body.Top;
    int row = FFirstRow;
    FLastRowInView = FFirstRow;
    const int rowCount = GetRowCount();
    // To the body's bottom even for a small clip: LastRowInView tells later refreshes which
    // rows are on screen. Cells outside the clip are skipped cheaply.
    while (y <= body.Bottom) {
        const bool exists = row < rowCount;
        // A hidden row takes no height, so y stays put. The loop still ends, because past rowCount
        // each step adds FRowSize and the bottom spacing.
        if (exists && !GetRowVisible(row)) {
            ++row;
            continue;
        }
        for (int position = 0; position < FColumns->Count(); ++position) {
            TGrCustomColumn &column = FColumns->PositionItem(position);
            if (!column.Visible() || IsBehindFixedColumns(column))
                continue;
            // Positions run from left to right, so the columns after this one start beyond the
            // right edge too.
            if (column.ScreenLeft() >= ClientWidth())
                break;
            // With ClipLastRow() a row that does not fit is drawn as an empty one. For a body
            // bottom of 200, a row at 190 with height 20 would reach 210 and shows no content.
            const bool cut = exists && ClipLastRow() &&
                             GetRowTop(row) + GetRowHeight(row) > body.Bottom;
            if (exists && !cut)
                DrawCell(painter, clip, column, row);
            else
                DrawEmptyCell(painter, clip, column, row);
        }
        if (HasIndicator()) {
            // While the input row holds the selection, no body row is marked.
            const bool current = exists && row == FSelectedRow && !FInputSelected;
            DrawIndicator(painter, row, current,
                          current || (exists && !FInputSelected && GetSelected(row)));
        }
        y += (exists ? GetRowHeight(row) : FRowSize) + FGridSpace[lpBottom];
        ++row;
        // One past the row just drawn. It can exceed GetRowCount() when empty rows fill the body,
        // so code that loops up to it must also check the row count, as RepaintSelection() does.
        FLastRowInView = row;
    }
    // The full-row rectangle crosses many cells and must wait until they are painted. In cell mode
    // DrawCell() draws the focus itself.
    if (FOptions.testFlag(goSelectFullRow))
        DrawFocusRect(painter);
}

// Cuts off the part of a scrollable column that lies under the fixed ones. A cell from 90 to 150
// with the scrollable area starting at 112 becomes 112 to 150; a fixed column's cell comes back
// unchanged.
TRect TGrCustomGridControl::PaintRect(const TGrCustomColumn &column, const TRect &cellRect) const
{
    TRect rect = cellRect;
    if (column.Position() >= FixedCols())
        rect.Left = std::max(rect.Left, GetScrollableRect().Left);
    return rect;
}

// Widens the cell by the line spacing on each side, so its grid lines stay inside the clip, then
// stops at the body's bottom to protect what lies below. It replaces the painter's clip, so
// callers wrap it in save() and restore().
void TGrCustomGridControl::ClipCell(QPainter &painter, const TRect &rect) const
{
    TRect clip{rect.Left - FGridSpace[lpLeft], rect.Top - FGridSpace[lpTop],
               rect.Right + FGridSpace[lpRight], rect.Bottom + FGridSpace[lpBottom]};
    clip.Bottom = std::min(clip.Bottom, GetBodyRect().Bottom);
    painter.setClipRect(clip.ToQRect());
}

// Horizontal lines lie just outside the rectangle, vertical ones inside it. For x 100 to 160 and y
// 20 to 40, the bottom line is at y 40 and the top one at y 19, while the left is at x 100 and the
// right at x 159. This is why callers narrow the rectangle by the left and right spacing before
// filling it.
void TGrCustomGridControl::DrawGridLines(QPainter &painter, const TRect &rect, TColor gridColor,
                                         bool lastRow, bool lastColumn) const
{
    const QColor grid = ToQColor(gridColor, palette());
    const QColor black = Qt::black;
    const QColor light = ToQColor(clBtnHighlight, palette());
    const bool framed = FGridLinesStyle == lsFramed;
    if (FGridSpace[lpBottom] > 0)
        painter.fillRect(QRect(rect.Left, rect.Bottom, rect.Width() + 1, 1),
                         framed && lastRow ? black : grid);
    if (FGridSpace[lpTop] > 0)
        painter.fillRect(QRect(rect.Left, rect.Top - 1, rect.Width() + 1, 1), light);
    if (FGridSpace[lpLeft] > 0)
        painter.fillRect(QRect(rect.Left, rect.Top - 1, 1, rect.Height() + 2), light);
    if (FGridSpace[lpRight] > 0)
        painter.fillRect(QRect(rect.Right - 1, rect.Top - 1, 1, rect.Height() + 2),
                         framed && lastColumn ? black : grid);
}

// Draws one existing cell in layers: grid lines, background, content, hint mark, custom drawing,
// focus. Both the report and the slide style come through here.
void TGrCustomGridControl::DrawCell(QPainter &painter, const QRect &clip,
                                    TGrCustomColumn &column, int row)
{
    const TRect cellRect = GetCellRect(column.Index(), row);
    // Grown by a pixel on each side, because a clip that touches just the cell's lines still needs
    // them redrawn.
    if (!clip.intersects(cellRect.ToQRect().adjusted(-1, -1, 1, 1)))
        return;
    const int col = column.Index();
    painter.setFont(column.Font());
    const bool selected = IsCellSelected(col, row);
    TColor background = GetCellBackground(col, row, selected);
    const TCellState state = CellDrawState(selected);
    TColor gridColor = FGridLinesColor;
    if (FOnCellColoring)
        FOnCellColoring(*this, col, row, background, gridColor, state);
    // Comes after the colouring handler, so with soWhite an unselected cell of a sorted column
    // turns white whatever background the handler chose.
    if (column.Sorted() && !selected) {
        if (FSortedStyle == soDarker)
            background = Darker(background);
        else if (FSortedStyle == soWhite)
            background = clWhite;
    }
    TRect rect = PaintRect(column, cellRect);
    painter.save();
    ClipCell(painter, rect);
    // Slides get no lines around their cells; PaintSlides() draws one line below each slide
    // instead.
    if (FOptions.testFlag(goGrid) && FGridStyle == gsReport) {
        const bool lastColumn = column.PositionKind() == 3 || column.PositionKind() == 0;
        DrawGridLines(painter, rect, gridColor, row == GetRowCount() - 1, lastColumn);
    }
    rect.Left += FGridSpace[lpLeft];
    rect.Right -= FGridSpace[lpRight];
    // Has to precede the background fill, which would otherwise paint across the area of the open
    // editor.
    if (EditorCovers(col, row))
        ExcludeEditor(painter, column, row, rect);
    bool defaultDrawing = !FAppearanceOptions.testFlag(aoDontFillCells) &&
                          column.DrawingOptions() != doCustomOnly;
    // The handler runs before the default fill and receives the flag that decides whether that
    // fill takes place.
    if (FOnDrawCellBackground)
        FOnDrawCellBackground(*this, col, row, rect, state, defaultDrawing);
    TColumnDisplay &display = column.Display();
    // The display object belongs to the column and serves its cells in turn. Without the reset, a
    // cell that gets no default fill would carry the background of the cell drawn before it.
    display.Background.reset();
    if (defaultDrawing) {
        display.Background = ToQColor(background, palette());
        painter.fillRect(rect.ToQRect(), *display.Background);
    }
    display.CellRect = {rect.Left + column.Padding(), rect.Top, rect.Right - column.Padding(),
                        rect.Bottom};
    display.Selected = selected;
    display.Focused = selected && IsFocused();
    display.HighlightTextColor = FHighlightedTextColor;
    GetCellInfo(col, row, display.Value);
    display.ImageIndex = GetRowImageIndex(row);
    TColor textColor;
    painter.setFont(CellTextFont(column, row, state, textColor));
    painter.setPen(ToQColor(textColor, palette()));
    // The remaining drawing options leave the content out: doBackgroundOnly stops at the
    // background, and doCustomOnly leaves both to the handlers.
    if ((column.DrawingOptions() == doNormal || column.DrawingOptions() == doCustom) &&
        !IsCellHidden(col, row))
        display.Paint(painter);
    if (FAppearanceOptions.testFlag(aoHintMarks) && !GetCellHint(col, row).isEmpty())
        TColumnDisplay::DrawHintMark(painter, rect);
    // Receives the uncut cellRect, not the part right of the fixed columns. The call sits before
    // restore(), so the cell's clip still applies and painter settings changed by the handler are
    // undone.
    if (column.DrawingOptions() != doNormal && FOnCustomDrawCell)
        FOnCustomDrawCell(*this, col, row, cellRect, state);
    painter.restore();
    // Follows restore(), so the focus rectangle is not bound by this cell's clip.
    if (!FOptions.testFlag(goSelectFullRow) && col == FSelectedColumn && row == FSelectedRow)
        DrawFocusRect(painter);
}

// csFocused tells that the grid has the focus, whichever cell is asked about, while
// csBoldTextSelection can occur only together with csSelected.
TCellState TGrCustomGridControl::CellDrawState(bool selected) const
{
    TCellState state;
    if (selected) {
        state |= csSelected;
        if (FAppearanceOptions.testFlag(aoBoldTextSelection))
            state |= csBoldTextSelection;
    }
    if (IsFocused() && !FAppearanceOptions.testFlag(aoHideFocus))
        state |= csFocused;
    return state;
}

// Picks font and text colour in order of strength: disabled grey, then the highlight colour, then
// the column's own. PrepareCellText() runs last, when the defaults and the bold flag are already
// in place.
QFont TGrCustomGridControl::CellTextFont(TGrCustomColumn &column, int row, TCellState state,
                                         TColor &textColor)
{
    textColor = !isEnabled()                 ? clGrayText
                : state.testFlag(csSelected) ? FHighlightedTextColor
                                             : column.FontColor();
    QFont font = column.Font();
    if (state.testFlag(csBoldTextSelection))
        font.setBold(true);
    PrepareCellText(column.Index(), row, state, textColor, font);
    return font;
}

// Takes the same path as DrawCell(), so code that needs a cell's font outside painting gets the
// one it is drawn with. The column must be a valid index, as it is not checked here, and the text
// colour is dropped.
QFont TGrCustomGridControl::DrawnCellFont(int column, int row)
{
    TColor textColor;
    return CellTextFont(FColumns->Item(column), row, CellDrawState(IsCellSelected(column, row)),
                        textColor);
}

// Takes the rectangle by value, so the inset for the editor does not reach the caller's copy.
// ClipCell() must have run before: clipBoundingRect() is empty without a clip, and then nothing of
// the cell would be drawn.
void TGrCustomGridControl::ExcludeEditor(QPainter &painter, const TGrCustomColumn &column,
                                         int row, TRect rect) const
{
    column.AdjustEditorRect(GetRowLevel(row), rect);
    const TRect editor{rect.Left + 1, rect.Top + 1, rect.Right - 2, rect.Bottom - 1};
    painter.setClipRegion(QRegion(painter.clipBoundingRect().toAlignedRect()) -
                              QRegion(editor.ToQRect()),
                          Qt::IntersectClip);
}

// Serves the rows below the last one and also an existing last row that does not fit, so the row
// passed to the handlers may be a real one.
void TGrCustomGridControl::DrawEmptyCell(QPainter &painter, const QRect &clip,
                                         TGrCustomColumn &column, int row)
{
    const TRect cellRect = GetCellRect(column.Index(), row);
    if (!clip.intersects(cellRect.ToQRect().adjusted(-1, -1, 1, 1)))
        return;
    TColor background = FColor;
    if (column.Sorted() && FAppearanceOptions.testFlag(aoIndicateSortedColumn))
        background = Darker(background);
    // Active-rows styles show lines only where rows exist.
    const bool activeOnly = FGridLinesStyle == lsActiveRows || FGridLinesStyle == lsActiveHorzOnly;
    // The lines are still drawn in the active-rows styles, but in the background's colour, so they
    // do not show and the spacing stays the same.
    TColor gridColor = activeOnly ? background : FGridLinesColor;
    const TCellState state = csEmpty;
    if (FOnCellColoring)
        FOnCellColoring(*this, column.Index(), row, background, gridColor, state);
    TRect rect = PaintRect(column, cellRect);
    painter.save();
    ClipCell(painter, rect);
    if (FOptions.testFlag(goGrid))
        DrawGridLines(painter, rect, gridColor, false, false);
    rect.Left += FGridSpace[lpLeft];
    rect.Right -= FGridSpace[lpRight];
    bool fill = true;
    if (FOnDrawCellBackground)
        FOnDrawCellBackground(*this, column.Index(), row, rect, state, fill);
    if (fill)
        painter.fillRect(rect.ToQRect(), ToQColor(background, palette()));
    painter.restore();
}

// Rows past the last one have no height of their own and use FRowSize. The rectangle includes the
// spacing above and below, which leaves no gaps between the boxes of neighbouring rows.
void TGrCustomGridControl::DrawIndicator(QPainter &painter, int row, bool selected,
                                         bool highlighted)
{
    const int top = GetRowTop(row) - FGridSpace[lpTop];
    const int height = row < GetRowCount() ? GetRowHeight(row) : FRowSize;
    const TRect rect{0, top, IndicatorWidth, top + height + FGridSpace[lpTop] +
                                                 FGridSpace[lpBottom]};
    TStyleDisplay &display = PrepareDisplay(painter);
    // doNormal draws both background and state mark, doBackgroundOnly just the former and doCustom
    // just the latter. The handler is called for each option except doNormal.
    if (FIndicatorDrawingOptions == doNormal || FIndicatorDrawingOptions == doBackgroundOnly)
        display.DrawIndicator(rect, row, highlighted, selected);
    if (FIndicatorDrawingOptions == doNormal || FIndicatorDrawingOptions == doCustom)
        display.DrawIndicatorState(rect, selected, highlighted);
    if (FIndicatorDrawingOptions != doNormal && FOnCustomDrawIndicator)
        FOnCustomDrawIndicator(*this, row, rect, selected, highlighted);
}

void TGrCustomGridControl::DrawFocusRect(QPainter &painter)
{
    if (!IsValidCell(FSelectedColumn, FSelectedRow) || FSelectedRow < FFirstRow || FInputSelected ||
        !IsFocused() || FAppearanceOptions.testFlag(aoHideFocus))
        return;
    TRect rect;
    const TRect body = GetBodyRect();
    if (FOptions.testFlag(goSelectFullRow)) {
        const int top = GetRowTop(FSelectedRow);
        rect = {body.Left, top, body.Left + FColumns->VisibleWidth(),
                top + GetRowHeight(FSelectedRow)};
    } else {
        const TGrCustomColumn &column = FColumns->Item(FSelectedColumn);
        rect = PaintRect(column, GetCellRect(FSelectedColumn, FSelectedRow));
        rect.Left += FGridSpace[lpLeft];
        rect.Right -= FGridSpace[lpRight];
    }
    // Leaves out a rectangle wholly above or below the body, which would land on the headers or
    // footer.
    if (rect.Bottom <= body.Top || rect.Top >= body.Bottom)
        return;
    TGraphicsProvider::DrawFocus(painter, rect, FAppearanceOptions.testFlag(aoAlphaBlendedSelection));
}

// Refreshes just the places where the selection shows, after a change of focus for example,
// instead of the whole grid.
void TGrCustomGridControl::RepaintSelection()
{
    if (FInputSelected)
        RefreshArea(gaInput);
    if (FColumns->Count() == 0 || GetRowCount() == 0)
        return;
    if (FGridStyle == gsSlides) {
        for (int row = FFirstRow; row < GetRowCount() && row <= FLastRowInView; ++row) {
            if (row == FSelectedRow || GetSelected(row))
                RefreshSlide(row, false);
        }
        return;
    }
    if (!FOptions.testFlag(goSelectFullRow)) {
        RefreshCell(FSelectedColumn, FSelectedRow);
        return;
    }
    const int last = FFirstRow + CountRowsInView(false);
    // The end is inclusive, so one row more than the count is covered. From first row 10 with a
    // count of 8, rows 10 to 18 are checked.
    for (int row = FFirstRow; row <= last && row < GetRowCount(); ++row) {
        if (row == FSelectedRow || GetSelected(row))
            RefreshRow(row, false);
    }
}

void TGrCustomGridControl::focusInEvent(QFocusEvent *event)
{
    TGrScrollControl::focusInEvent(event);
    Guarded([this] {
        RefreshArea(gaIndicator);
        // With no rows to select, the input row takes the selection, so typing goes there.
        if (GetRowCount() == 0 && FOptions.testFlag(goInput))
            SetInputSelected(true);
        RepaintSelection();
    });
}

void TGrCustomGridControl::focusOutEvent(QFocusEvent *event)
{
    TGrScrollControl::focusOutEvent(event);
    Guarded([this, event] {
        ResetHeaderState();
        // Comes before the repaint, because IsCellSelected() leaves a cell covered by the editor
        // without highlight.
        CloseEditorOnLeaving(event->reason());
        RepaintSelection();
    });
}

// Binds the style display to the current painter and copies the grid's present settings into it.
// The pointer is good only while that painter lives, so each painting method calls this again
// before using the display.
TStyleDisplay &TGrCustomGridControl::PrepareDisplay(QPainter &painter)
{
    TStyleDisplay &display = StyleDisplay();
    display.Painter = &painter;
    display.Themed = Themed();
    display.OwnerColor = FColor;
    display.RightToLeft = layoutDirection() == Qt::RightToLeft;
    return display;
}

void TGrCustomGridControl::PaintHeaders(QPainter &painter)
{
    TStyleDisplay &display = PrepareDisplay(painter);
    const QRect all(0, 0, ClientWidth(), ClientHeight());
    const bool gridLines = FOptions.testFlag(goGrid);
    const TRect input = GetInputRect();
    const TRect footer = GetFooterRect();
    for (int position = 0; position < FColumns->Count(); ++position) {
        TGrCustomColumn &column = FColumns->PositionItem(position);
        if (!column.Visible() || IsBehindFixedColumns(column))
            continue;
        const int left = column.ScreenLeft();
        if (left >= ClientWidth())
            break;
        // A scrollable column half hidden under the fixed ones would otherwise draw its header
        // across theirs.
        painter.setClipRect(column.Position() >= FixedCols() ? GetScrollableRect().ToQRect()
                                                             : all);
        painter.setFont(font());
        const int right = left + column.Width();
        if (FOptions.testFlag(goHeader))
            display.DrawHeader(column, {left, 0, right, FHeaderSize});
        // The lowest 6 pixels of the input area belong to the divider. For an input area from 20
        // to 46 the cells cover 20 to 40 and the divider 40 to 46. In the footer the divider takes
        // the top 4 pixels instead.
        if (FOptions.testFlag(goInput))
            display.DrawInputCell(column, {left, input.Top, right, input.Bottom - 6},
                                  IsFocused(), FInputSelected, gridLines);
        if (FOptions.testFlag(goFooter))
            display.DrawFooter(column, {left, footer.Top + 4, right, ClientHeight()}, gridLines);
    }
    // The dividers and indicator boxes reach beyond the scrollable area and would be cut by the
    // clip of the last column.
    painter.setClipping(false);
    if (FOptions.testFlag(goInput))
        display.DrawDivider({footer.Left - HorzScrollPos(), input.Bottom - 6, input.Right,
                             input.Bottom});
    if (FOptions.testFlag(goFooter))
        display.DrawDivider({footer.Left - HorzScrollPos(), footer.Top, footer.Right,
                             footer.Top + 4});
    // Drawn last, as the dividers start further left when the grid is scrolled and would show over
    // the indicator's strip.
    if (HasIndicator()) {
        if (FOptions.testFlag(goInput))
            display.DrawIndicatorBox({0, input.Top, IndicatorWidth, input.Bottom}, false);
        if (FOptions.testFlag(goFooter))
            display.DrawIndicatorBox({0, footer.Top, IndicatorWidth, footer.Bottom}, true);
        if (FOptions.testFlag(goHeader))
            display.DrawIndicatorBox({0, 0, IndicatorWidth, FHeaderSize}, false);
    }
}

void TGrCustomGridControl::PaintSlideHeaders(QPainter &painter)
{
    if (!FOptions.testFlag(goHeader))
        return;
    TStyleDisplay &display = PrepareDisplay(painter);
    painter.setFont(font());
    const int indicator = HasIndicator() ? IndicatorWidth : 0;
    int right = indicator;
    for (int position = 0; position < FColumns->Count(); ++position) {
        TGrCustomColumn &column = FColumns->PositionItem(position);
        if (!column.Visible())
            continue;
        const int left = column.ScreenLeft();
        display.DrawHeader(column, {left, 0, left + column.Width(), FHeaderSize});
        // Keeps the furthest right edge seen, so the result does not depend on the order in which
        // the columns lie. With no visible column it stays at the indicator and the whole strip is
        // filled.
        right = std::max(right, left + column.Width());
    }
    if (right < ClientWidth())
        painter.fillRect(QRect(right, 0, ClientWidth() - right, FHeaderSize),
                         ToQColor(FColor, palette()));
    if (HasIndicator())
        display.DrawIndicatorBox({0, 0, IndicatorWidth, FHeaderSize}, false);
}

// Stacks the slides from FFirstRow down to the client's bottom. Each one is filled first, then
// gets its cells and captions, then the frame, and finally the line below it.
void TGrCustomGridControl::PaintSlides(QPainter &painter, const QRect &clip)
{
    const int width = ClientWidth();
    int y = GetBodyRect().Top;
    FLastRowInView = FFirstRow;
    for (int row = FFirstRow; row < GetRowCount() && y <= ClientHeight(); ++row) {
        // Set before the visibility test, so hidden rows passed on the way count as well.
        FLastRowInView = row + 1;
        if (!GetRowVisible(row))
            continue;
        y += FGridSpace[lpTop];
        // The bottom spacing is part of the slide. With y at 20, both spacings 1 and a slide size
        // of 60, the slide runs from 21 to 82, y moves on to 82, and the grid line at 81 covers
        // the slide's last pixel row.
        const TRect slide{0, y, width, y + FSlideSize + FGridSpace[lpBottom]};
        if (FAppearanceOptions.testFlag(ao3DGridLines))
            painter.fillRect(QRect(0, y - 1, width, 1), ToQColor(FColor, palette()));
        TSlideState state;
        TColor color = FColor;
        if (row == FSelectedRow)
            state = FSlidesOptions.testFlag(soFrame) ? TSlideState(stFocused) | stSelected
                                                     : TSlideState(stSelected);
        // Every marked row shows selected; only the current one is framed.
        if ((row == FSelectedRow || GetSelected(row)) &&
            !FSlidesOptions.testFlag(soHideSelection))
            color = IsFocused() ? FSlideSelectionColor : clBtnFace;
        TColor gridColor = FGridLinesColor;
        if (FOnSlideColoring)
            FOnSlideColoring(*this, row, color, gridColor, state);
        painter.save();
        painter.setClipRect(slide.ToQRect());
        painter.fillRect(slide.ToQRect(), ToQColor(color, palette()));
        for (int position = 0; position < FColumns->Count(); ++position) {
            TGrCustomColumn &column = FColumns->PositionItem(position);
            if (!column.Visible())
                continue;
            DrawCell(painter, clip, column, row);
            // DrawCell() has restored the slide's clip by now, so the caption may lie outside its
            // cell but not outside the slide.
            DrawSlideCaption(painter, column, row);
        }
        if (state.testFlag(stFocused)) {
            const QColor frame =
                ToQColor(IsFocused() ? FSelectionColor : FInactiveSelectionColor, palette());
            painter.setPen(frame);
            painter.setBrush(Qt::NoBrush);
            // Two nested one-pixel rectangles. QPainter::drawRect() covers one pixel more than the
            // given size, hence the extra 1 in the width; the 2 in the height also leaves room for
            // the grid line. A slide 300 wide gets its outer frame from x 1 to 298.
            for (const int inset : {1, 2}) {
                painter.drawRect(QRect(slide.Left + inset, slide.Top + inset,
                                       slide.Width() - 2 * inset - 1,
                                       slide.Height() - 2 * inset - 2));
            }
        }
        painter.restore();
        y += FSlideSize + FGridSpace[lpBottom];
        if (FOptions.testFlag(goGrid))
            painter.fillRect(QRect(0, y - 1, width, 1), ToQColor(gridColor, palette()));
    }
    if (y < ClientHeight())
        painter.fillRect(QRect(0, y, width, ClientHeight() - y), ToQColor(FColor, palette()));
}

void TGrCustomGridControl::DrawSlideCaption(QPainter &painter, const TGrCustomColumn &column,
                                            int row)
{
    if (column.SlideCaption().isEmpty())
        return;
    const TRect cell = GetCellRect(column.Index(), row);
    QFont plain = font();
    plain.setBold(false);
    plain.setItalic(false);
    plain.setUnderline(false);
    painter.setFont(plain);
    // Read after setFont(), so the caption is measured in the plain font it is drawn with.
    const QFontMetrics metrics = painter.fontMetrics();
    TRect box;
    if (column.SlideCaptionLocation() == clLeft) {
        // One pixel more than the advance: the last glyph may reach past it.
        const int width = metrics.horizontalAdvance(column.SlideCaption()) + 1;
        box = {cell.Left - 2 - width, cell.Top, cell.Left - 2, cell.Bottom};
    } else {
        // Any other location puts the caption above the cell with a gap of 2 pixels. For a cell
        // top of 50 and a font height of 14 the box runs from 34 to 48.
        box = {cell.Left + 2, cell.Top - 2 - metrics.height(), cell.Right, cell.Top - 2};
    }
    painter.setPen(ToQColor(clGrayText, palette()));
    TGraphicsProvider::DrawTextLine(painter, box, false, column.SlideCaption(), taLeftJustify);
}

} // namespace tolvane
