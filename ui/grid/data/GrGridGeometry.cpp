/*
 * Computes where the grid's parts lie and maps points back to areas, cells and resize edges.
 * Vertical positions start from BodyRect; RowTop and SlideTop then walk down from FirstRow, adding
 * heights and line space and passing over hidden rows. The counting and hit-test loops repeat
 * similar sums, so a change to a height or gap has to be made in each of them. The layout is
 * copied at construction, but columns and rows are held by reference and must outlive the object.
 */
#include "ui/grid/data/GrGridGeometry.h"

#include <algorithm>
#include <utility>

namespace tolvane {

namespace {

// An area holds a point when the point lies inside it short of its last column and row.
bool AreaHolds(const TRect &rect, QPoint point)
{
    return TRect{rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1}.Contains(point);
}

} // namespace

// ---- areas ----

TRect TGrGridGeometry::BodyRect() const
{
    const int top = FLayout.Header ? FLayout.HeaderSize : 0;
    // Slides fill the client below the header: indicator, input row and footer take no space in
    // this style.
    if (FLayout.Style == gsSlides)
        return {0, top, FLayout.ClientWidth, FLayout.ClientHeight};
    TRect body;
    body.Left = IndicatorSpace();
    body.Top = top;
    if (FLayout.Input)
        body.Top += FLayout.InputSize + 6 + Space(lpBottom);
    // The right edge follows the scrolled columns but stops at the client. With an indicator of
    // 12, columns 300 wide and a scroll of 50 it is 262, or 200 in a client 200 wide.
    body.Right = std::min(body.Left + FColumns.VisibleWidth() - FLayout.HorzScrollPos,
                          FLayout.ClientWidth);
    body.Bottom = FLayout.ClientHeight;
    if (FLayout.Footer)
        body.Bottom -= FLayout.FooterSize + 4 + Space(lpBottom);
    return body;
}

// Computed whether or not the header is shown, so callers test FLayout.Header first. Scrolling
// moves only the right edge, which is not limited to the client width.
TRect TGrGridGeometry::HeaderRect() const
{
    const int indicator = IndicatorSpace();
    return {indicator, 0, indicator + FColumns.VisibleWidth() - FLayout.HorzScrollPos,
            FLayout.HeaderSize};
}

TRect TGrGridGeometry::InputRect() const
{
    TRect input = HeaderRect();
    input.Top = FLayout.Header ? FLayout.HeaderSize : 0;
    // The same sum BodyRect adds for the input row, so the body starts exactly where this area
    // ends; keep the two equal.
    input.Bottom = input.Top + FLayout.InputSize + 6 + Space(lpBottom);
    return input;
}

TRect TGrGridGeometry::FooterRect() const
{
    if (FLayout.Style == gsSlides)
        return {};
    TRect footer = HeaderRect();
    // Matches the bottom BodyRect gives when the footer is shown, so body and footer meet without
    // a gap.
    footer.Top = FLayout.ClientHeight - FLayout.FooterSize - 4 - Space(lpBottom);
    footer.Bottom = FLayout.ClientHeight;
    return footer;
}

TRect TGrGridGeometry::IndicatorRect() const
{
    return {0, 0, IndicatorWidth, FLayout.ClientHeight};
}

TRect TGrGridGeometry::ScrollableRect() const
{
    return {FColumns.FixedWidth() + IndicatorSpace(), 0, FLayout.ClientWidth,
            FLayout.ClientHeight};
}

// ---- rows and cells ----

int TGrGridGeometry::LayoutHeight(int index) const
{
    // The count is tested first so that FRows is not asked about a row past the end.
    if (index >= FRows.GetRowCount())
        return FLayout.RowSize;
    return FRows.GetRowVisible(index) ? FRows.GetRowHeight(index) : 0;
}

// An index at or above FirstRow gives the top of the first row, as nothing is summed for rows
// scrolled off.
int TGrGridGeometry::RowTop(int index) const
{
    int top = BodyRect().Top + Space(lpTop);
    for (int row = FLayout.FirstRow; row < index; ++row) {
        const int height = LayoutHeight(row);
        // A hidden row adds neither height nor line space. With a body top of 20, lpTop 1,
        // lpTopBottom 2 and rows of 18, hidden and 18, the next row starts at 20 + 1 + 20 + 20 =
        // 61.
        if (height > 0 || row >= FRows.GetRowCount())
            top += height + Space(lpTopBottom);
    }
    return top;
}

TRect TGrGridGeometry::RowRect(int index) const
{
    const int top = RowTop(index);
    // Uses GetRowHeight and not LayoutHeight, so a hidden row gets the height the rows report for
    // it, not 0.
    const int height = index >= FRows.GetRowCount() ? FLayout.RowSize : FRows.GetRowHeight(index);
    return {0, top, BodyRect().Right, top + height + Space(lpBottom)};
}

// The top of the slide's band, before the lpTop space that SlideRect adds. Indexes past the last
// row count as shown slides.
int TGrGridGeometry::SlideTop(int index) const
{
    int top = BodyRect().Top;
    for (int row = FLayout.FirstRow; row < index; ++row) {
        if (row >= FRows.GetRowCount() || FRows.GetRowVisible(row))
            top += FLayout.SlideSize + Space(lpTopBottom);
    }
    return top;
}

TRect TGrGridGeometry::SlideRect(int index) const
{
    const int top = SlideTop(index) + Space(lpTop);
    return {0, top, FLayout.ClientWidth, top + FLayout.SlideSize};
}

// The column is an index, not a display position; CellAt converts positions with IndexOf to match.
// Visibility is not checked here.
TRect TGrGridGeometry::CellRect(int column, int row) const
{
    if (!FColumns.IsValidIndex(column))
        return {};
    const TGrCustomColumn &item = FColumns.Item(column);
    if (FLayout.Style == gsSlides) {
        const TGrSlideBounds &bounds = item.SlideBounds();
        // Slide bounds are measured from the band's top, without lpTop, and SlideCellAt subtracts
        // the same top.
        const int top = SlideTop(row) + bounds.Top();
        return {bounds.Left(), top, bounds.Left() + bounds.Width(), top + bounds.Height()};
    }
    const int left = item.ScreenLeft();
    const int top = RowTop(row);
    const int height = row >= FRows.GetRowCount() ? FLayout.RowSize : FRows.GetRowHeight(row);
    return {left, top, left + item.Width(), top + height};
}

// ---- visible rows ----

int TGrGridGeometry::FirstVisibleRowFrom(int index) const
{
    for (int row = std::max(index, 0); row < FRows.GetRowCount(); ++row) {
        if (FRows.GetRowVisible(row))
            return row;
    }
    // Returned unchanged, even when negative or hidden, so callers can't take the result for a
    // visible row.
    return index;
}

int TGrGridGeometry::LastVisibleRowAtOrBefore(int index) const
{
    for (int row = std::min(index, FRows.GetRowCount() - 1); row >= 0; --row) {
        if (FRows.GetRowVisible(row))
            return row;
    }
    return index;
}

// Falls back to FirstRow when no visible row fits, so the result may be a row that is cut off or
// hidden.
int TGrGridGeometry::LastFullyVisibleRow() const
{
    const TRect body = BodyRect();
    int bottom = body.Top;
    int last = FLayout.FirstRow;
    for (int row = FLayout.FirstRow; row < FRows.GetRowCount(); ++row) {
        if (!FRows.GetRowVisible(row))
            continue;
        bottom += FRows.GetRowHeight(row) + Space(lpTopBottom);
        // A row ending exactly on the body's bottom still counts: in a body from 20 to 100, rows
        // taking 20 each end at 40, 60, 80 and 100, and the fourth is the result.
        if (bottom > body.Bottom)
            break;
        last = row;
    }
    return last;
}

int TGrGridGeometry::LastFullyVisibleRowInBody() const
{
    const int space = BodyRect().Height();
    int used = 0;
    int last = FLayout.FirstRow;
    for (int row = FLayout.FirstRow; row < FRows.GetRowCount(); ++row) {
        if (!FRows.GetRowVisible(row))
            continue;
        used += FRows.GetRowHeight(row) + Space(lpTopBottom);
        if (used > space)
            break;
        last = row;
    }
    return last;
}

int TGrGridGeometry::CountRowsInView(bool includeAbove) const
{
    const int space = BodyRect().Height();
    int used = 0;
    int count = 0;
    int row = FLayout.FirstRow;
    for (; row < FRows.GetRowCount(); ++row) {
        if (!FRows.GetRowVisible(row))
            continue;
        const int height = FRows.GetRowHeight(row) + Space(lpTopBottom);
        // Returning here leaves out the rows above even with includeAbove: they count only once
        // the rows below have run out.
        if (used + height > space)
            return count;
        used += height;
        ++count;
    }
    if (includeAbove) {
        // Fills the space left at the end of the list. With room for 100, rows taking 20 and three
        // rows left from FirstRow, two more above fit and the count is 5.
        for (row = FLayout.FirstRow - 1; row >= 0; --row) {
            if (!FRows.GetRowVisible(row))
                continue;
            const int height = FRows.GetRowHeight(row) + Space(lpTopBottom);
            if (used + height > space)
                break;
            used += height;
            ++count;
        }
    }
    return count;
}

int TGrGridGeometry::RowBelowFirst(int count) const
{
    if (count <= 0)
        return FLayout.FirstRow;
    int row = FLayout.FirstRow;
    int passed = 0;
    // FirstRow counts as the first, so count - 1 visible rows are passed. From row 10 with row 11
    // hidden, a count of 3 ends at row 13. The walk stops at the last row even if that one is
    // hidden.
    while (row < FRows.GetRowCount() - 1 && passed < count - 1) {
        ++row;
        if (FRows.GetRowVisible(row))
            ++passed;
    }
    return row;
}

int TGrGridGeometry::VisibleRowsBetween(int from, int to) const
{
    // The order of the arguments doesn't matter: 5 and 2 count rows 2, 3 and 4, just as 2 and 5
    // do.
    if (from > to)
        std::swap(from, to);
    int count = 0;
    for (int row = std::max(from, 0); row < to && row < FRows.GetRowCount(); ++row) {
        if (FRows.GetRowVisible(row))
            ++count;
    }
    return count;
}

int TGrGridGeometry::HorizontalOverflow() const
{
    // Leaves the current scroll position out, so this is the whole overflow and not what remains
    // to scroll.
    return std::max(FColumns.VisibleWidth() + IndicatorSpace() - FLayout.ClientWidth, 0);
}

// ---- hit testing ----

TGridHitArea TGrGridGeometry::AreaAt(QPoint point) const
{
    // The area methods ignore the flags, so each flag is tested here to keep a hidden area from
    // claiming points.
    if (FLayout.Header && AreaHolds(HeaderRect(), point))
        return haHeader;
    // Anything outside the header counts as cells, including the space between and below slides.
    if (FLayout.Style == gsSlides)
        return haCells;
    if (FLayout.Input && AreaHolds(InputRect(), point))
        return haInput;
    if (AreaHolds(BodyRect(), point))
        return haCells;
    if (FLayout.Footer && AreaHolds(FooterRect(), point))
        return haFooter;
    if (FLayout.Indicator && AreaHolds(IndicatorRect(), point))
        return haIndicator;
    return haNone;
}

TGridCellPos TGrGridGeometry::CellAt(QPoint point) const
{
    if (FLayout.Style == gsSlides)
        return SlideCellAt(point);
    TGridCellPos cell;
    for (int pos = 0; pos < FColumns.Count(); ++pos) {
        const TGrCustomColumn &column = FColumns.PositionItem(pos);
        const int left = column.ScreenLeft();
        // Both edges are included, so an x on the edge two columns share goes to the earlier
        // position. Going by position also lets a fixed column win over one scrolled beneath it.
        if (column.Visible() && left <= point.x() && point.x() <= left + column.Width()) {
            cell.Col = FColumns.IndexOf(column);
            break;
        }
    }
    // Above the body the column is still reported, with Row left at -1.
    if (point.y() < BodyRect().Top)
        return cell;
    for (int row = FLayout.FirstRow; row < FRows.GetRowCount(); ++row) {
        if (!FRows.GetRowVisible(row))
            continue;
        // Only the bottom is compared, so the line space above a row belongs to it. The body's
        // bottom is not checked: a point over the footer can still get a row, and AreaAt tells
        // them apart.
        if (point.y() < RowTop(row) + FRows.GetRowHeight(row) + Space(lpBottom)) {
            cell.Row = row;
            break;
        }
    }
    return cell;
}

TGridCellPos TGrGridGeometry::SlideCellAt(QPoint point) const
{
    TGridCellPos cell;
    if (point.y() < BodyRect().Top)
        return cell;
    int top = BodyRect().Top;
    for (int row = FLayout.FirstRow; row < FRows.GetRowCount(); ++row) {
        if (!FRows.GetRowVisible(row))
            continue;
        const int bottom = top + FLayout.SlideSize + Space(lpTopBottom);
        if (point.y() < bottom) {
            cell.Row = row;
            break;
        }
        // Moves on only after a miss, so top stays at the hit slide's band. With a body top of 20,
        // slides of 100 and lpTopBottom 2, a y of 130 falls in the second band, from 122, at 8
        // inside it.
        top = bottom;
    }
    if (cell.Row < 0)
        return cell;
    const QPoint inSlide(point.x(), point.y() - top);
    for (int pos = 0; pos < FColumns.Count(); ++pos) {
        const TGrCustomColumn &column = FColumns.PositionItem(pos);
        const TGrSlideBounds &bounds = column.SlideBounds();
        if (column.Visible() && inSlide.x() >= bounds.Left() && inSlide.x() < bounds.Right() &&
            inSlide.y() >= bounds.Top() && inSlide.y() < bounds.Bottom()) {
            cell.Col = FColumns.IndexOf(column);
            break;
        }
    }
    return cell;
}

int TGrGridGeometry::HeaderColumnAt(int x) const
{
    const int fixedRight = IndicatorSpace() + FColumns.FixedWidth();
    for (int pos = 0; pos < FColumns.Count(); ++pos) {
        const TGrCustomColumn &column = FColumns.PositionItem(pos);
        // Left of fixedRight the fixed columns cover the scrolled ones, so those can't be hit
        // there.
        if (!column.Visible() || (pos >= FColumns.FixedCols() && x < fixedRight))
            continue;
        const int left = column.ScreenLeft();
        if (x >= left && x < left + column.Width())
            return column.Index();
    }
    return -1;
}

int TGrGridGeometry::ColumnResizeGripAt(int x) const
{
    const int fixedRight = IndicatorSpace() + FColumns.FixedWidth();
    for (int pos = 0; pos < FColumns.Count(); ++pos) {
        const TGrCustomColumn &column = FColumns.PositionItem(pos);
        if (!column.Visible() || column.Options().testFlag(coFixedSize))
            continue;
        const int right = column.ScreenLeft() + column.Width();
        // A scrolled column whose right edge is hidden under the fixed ones offers no grip; an
        // edge exactly at fixedRight still does.
        if (pos >= FColumns.FixedCols() && right < fixedRight)
            continue;
        // For a right edge at 100 the grip covers x from 98 to 103. Where grips overlap, the
        // earlier position wins.
        if (right >= x - 3 && right <= x + 2)
            return column.Index();
    }
    return -1;
}

int TGrGridGeometry::RowResizeEdgeAt(QPoint point) const
{
    const TRect body = BodyRect();
    if (!FLayout.RowResizing || point.x() > IndicatorWidth || point.y() <= body.Top)
        return -1;
    for (int row = FLayout.FirstRow; row < FRows.GetRowCount(); ++row) {
        if (!FRows.GetRowVisible(row))
            continue;
        const TRect rect = RowRect(row);
        // Later rows lie lower still, so the search can end here.
        if (rect.Top > body.Bottom)
            break;
        // For a bottom of 60 this accepts y from 58 to 60.
        if (rect.Bottom - 3 < point.y() && point.y() < rect.Bottom + 1)
            return row;
    }
    return -1;
}

} // namespace tolvane
