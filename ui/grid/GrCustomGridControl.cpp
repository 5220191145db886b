/*
 * Implements the part of the grid that does not depend on how rows are stored: settings, area and
 * cell geometry, scrolling, repaint marking and the reaction to column changes. Setters store a
 * value and then mark or recompute what depends on it, while positions come from a geometry object
 * built from the current settings and the first row. Column changes arrive through callbacks
 * hooked up in the constructor; they repaint, move or close the editor and tell the grid's own
 * handlers. Scrolling shifts the first row by visible rows and returns the pixel distance. Where
 * cells are about to move, an open edit is dealt with first, because it is tied to a column and
 * row index.
 */
#include "ui/grid/GrCustomGridControl.h"

#include "ui/base/UGuard.h"
#include "ui/grid/GrDisplays.h"
#include "ui/grid/GrThemes.h"

#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace tolvane {

// The columns object gets this grid as its host and reports back through the three callbacks. The
// virtual methods called from here run in this class's version, since a derived grid is not
// constructed yet.
TGrCustomGridControl::TGrCustomGridControl(QWidget *parent)
    : TGrScrollControl(parent), FColumns(std::make_unique<TGrColumns>(this))
{
    setFocusPolicy(Qt::StrongFocus);
    resize(250, 150);
    // The field already holds bsSingle; the call is needed because it also applies the matching
    // frame through UpdateBorder.
    SetBorderStyle(bsSingle);
    FColumns->OnColumnChanged = [this](TGrCustomColumn &column, int code, int value) {
        ColumnChanged(column, code, value);
    };
    FColumns->OnColumnsChanged = [this](int kind) { ColumnsChanged(kind); };
    FColumns->OnDataChange = [this](int kind, int index) { ColumnsDataChange(kind, index); };
    // StyleDisplay() indexes this array with FHeaderStyle, so each display has to stand at the
    // number of its enum value: hsAuto is 0 and gets TDefaultStyleDisplay, hsVista is 6 and gets
    // TVistaStyleDisplay.
    FDisplays = {std::make_unique<TDefaultStyleDisplay>(this),
                 std::make_unique<TFlatStyleDisplay>(this),
                 std::make_unique<TOffice2007StyleDisplay>(this),
                 std::make_unique<TOffice2010StyleDisplay>(this),
                 std::make_unique<TOldStyleDisplay>(this),
                 std::make_unique<TOutlookStyleDisplay>(this),
                 std::make_unique<TVistaStyleDisplay>(this)};
    for (const auto &display : FDisplays) {
        // The handler is looked up at each call, not captured, so one set or replaced after
        // construction still takes effect.
        display->OnHeaderPainted = [this](TStyleDisplay &, int column, const TRect &rect) {
            if (FOnCustomDrawHeader)
                FOnCustomDrawHeader(*this, column, rect);
        };
        display->OnFooterPainted = [this](TStyleDisplay &, int column, const TRect &rect) {
            if (FOnCustomDrawFooter)
                FOnCustomDrawFooter(*this, column, rect);
        };
    }
    UpdateGridSpace();
    CreateHeaderTools();
    FColumns->GridFontChanged();
    FitSizesToFont();
}

TGrCustomGridControl::~TGrCustomGridControl()
{
    // Members are destroyed after this body, so columns torn down then can already find
    // IsDestroying() true.
    FDestroying = true;
}

// ---- properties ----

void TGrCustomGridControl::SetAppearanceOptions(TAppearanceOptions value)
{
    FAppearanceOptions = value;
    // ao3DGridLines adds a line at the left and top of cells, which changes how much room each row
    // takes.
    UpdateGridSpace();
    viewport()->update();
}

void TGrCustomGridControl::SetBorderStyle(TBorderStyle value)
{
    FBorderStyle = value;
    UpdateBorder();
}

namespace {

bool IsOfficeLook(THeaderStyle style)
{
    return style == hsOffice2007 || style == hsOffice2010;
}

} // namespace

// The order of the tests matters: no border wins over everything, and an Office header style wins
// over theming, so its plain one-pixel box is kept even when visual styles are on.
void TGrCustomGridControl::UpdateBorder()
{
    if (FBorderStyle == bsNone) {
        setFrameStyle(QFrame::NoFrame);
    } else if (IsOfficeLook(FHeaderStyle)) {
        setFrameStyle(QFrame::Box | QFrame::Plain); // painted over in the scheme's colour
        setLineWidth(1);
    } else if (Themed()) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    } else {
        // The classic client edge: two sunken lines.
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
    }
    // The frame belongs to the control around the viewport, so the control itself is marked;
    // viewport()->update() would leave the old border on the screen.
    update();
}

bool TGrCustomGridControl::event(QEvent *event)
{
    HideHintOn(*event);
    const bool result = TGrScrollControl::event(event);
    // Runs after the base has handled the paint event, so the scheme's colour ends up on top of
    // the plain box drawn there.
    if (event->type() == QEvent::Paint && FBorderStyle == bsSingle &&
        IsOfficeLook(FHeaderStyle)) {
        Guarded([this] {
            QPainter painter(this);
            painter.setPen(ToQColor(SchemeColor(2), palette()));
            // A one-pixel outline reaches one pixel past the rectangle's width and height. For a
            // control of 250 by 150 the rectangle becomes 249 by 149, and the line covers pixels 0
            // to 249 and 0 to 149.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        });
    }
    if (event->type() == QEvent::WindowDeactivate)
        Guarded([this] { Deactivated(); });
    return result;
}

void TGrCustomGridControl::SetEnableVisualStyles(bool value)
{
    FEnableVisualStyles = value;
    UpdateBorder();
    viewport()->update();
}

bool TGrCustomGridControl::Themed() const
{
    return FEnableVisualStyles && IsThemed();
}

void TGrCustomGridControl::SetHeaderStyle(THeaderStyle value)
{
    if (value == FHeaderStyle)
        return;
    FHeaderStyle = value;
    // The Office styles have their own frame, so a change of header style can change the border as
    // well.
    UpdateBorder();
    viewport()->update();
}

void TGrCustomGridControl::SetIndicatorDrawingOptions(TDrawingOptions value)
{
    FIndicatorDrawingOptions = value;
    RefreshArea(gaIndicator);
}

void TGrCustomGridControl::SetCaption(const QString &value)
{
    FCaption = value;
    const TRect body = GetBodyRect();
    // Just the band at the top of the body that holds the caption is marked: with a text height of
    // 15 it is 23 pixels high.
    InvalidateRect({0, body.Top, ClientWidth(), body.Top + fontMetrics().height() + 8});
}

void TGrCustomGridControl::SetColor(TColor value)
{
    FColor = value;
    viewport()->update();
}

void TGrCustomGridControl::SetFixedCols(int value)
{
    FColumns->SetFixedCols(value);
    viewport()->update();
}

void TGrCustomGridControl::SetFooterSize(int value)
{
    FFooterSize = value;
    viewport()->update();
}

void TGrCustomGridControl::SetGridStyle(TGridStyle value)
{
    if (value == FGridStyle)
        return;
    FGridStyle = value;
    // Slides have no in-place editing and no input row.
    if (value == gsSlides) {
        if (FEditing || FInputEditing) {
            // EndEditing does not write the cell, so the typed text has to be written back before
            // it.
            ApplyEditing();
            EndEditing();
        }
        SetInputSelected(false);
    }
    viewport()->update();
    // The new style lays the body out differently, so the editor and both scroll bars follow.
    // UpdateHorzScrollBar hides its bar for slides, and the vertical bar counts lines by slide
    // size instead of row height.
    MoveEditor();
    UpdateHorzScrollBar();
    UpdateVertScrollBar();
}

void TGrCustomGridControl::SetGridLinesColor(TColor value)
{
    FGridLinesColor = value;
    viewport()->update();
}

void TGrCustomGridControl::SetGridLinesStyle(TGridLinesStyle value)
{
    FGridLinesStyle = value;
    UpdateGridSpace();
    viewport()->update();
}

void TGrCustomGridControl::SetHeaderSize(int value)
{
    FHeaderSize = value;
    viewport()->update();
    // The header's height is part of the layout, so an open editor has to be placed again.
    UpdateEditorPosition();
}

void TGrCustomGridControl::SetHideScrollBar(bool value)
{
    FHideScrollBar = value;
    VertScrollBar().SetAutoHide(value);
}

void TGrCustomGridControl::SetHighlightedTextColor(TColor value)
{
    FHighlightedTextColor = value;
    viewport()->update();
}

void TGrCustomGridControl::SetSelectionColor(TColor value)
{
    FSelectionColor = value;
    viewport()->update();
}

void TGrCustomGridControl::SetInactiveSelectionColor(TColor value)
{
    FInactiveSelectionColor = value;
    viewport()->update();
}

void TGrCustomGridControl::SetInputSize(int value)
{
    FInputSize = value;
    viewport()->update();
}

void TGrCustomGridControl::SetOptions(TGridOptions value)
{
    // Compared before FOptions is overwritten, as the old flag is gone afterwards.
    const bool indicatorChanged =
        value.testFlag(goIndicator) != FOptions.testFlag(goIndicator);
    // Stored before IndicatorChanged is called, since HasIndicator() answers from FOptions and has
    // to give the new state.
    FOptions = value;
    if (indicatorChanged)
        FColumns->IndicatorChanged();
    // goGrid decides whether cells have any line space at all.
    UpdateGridSpace();
    viewport()->update();
    MoveEditor();
    UpdateHorzScrollBar();
}

void TGrCustomGridControl::SetRowSize(int value)
{
    // A zero or negative size is ignored and the previous one stays.
    if (value <= 0)
        return;
    FRowSize = value;
    viewport()->update();
    UpdateEditorPosition();
}

// Derives the four band heights from one text line. A line of 15 gives rows and input 17, header
// and footer 19; a line of 12 would give 14 and 16, so the minimums of 16 and 18 apply. Sizes set
// by hand earlier are replaced, also when the font changes later.
void TGrCustomGridControl::FitSizesToFont()
{
    const int line = fontMetrics().height();
    SetRowSize(std::max(16, line + 2));
    SetInputSize(std::max(16, line + 2));
    SetHeaderSize(std::max(18, line + 4));
    SetFooterSize(std::max(18, line + 4));
}

void TGrCustomGridControl::changeEvent(QEvent *event)
{
    TGrScrollControl::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    Guarded([this] {
        // The columns take the new font first; the scroll bar comes last because the number of
        // rows that fit depends on the new row size.
        FColumns->GridFontChanged();
        FitSizesToFont();
        UpdateVertScrollBar();
    });
}

void TGrCustomGridControl::SetSlideSize(int value)
{
    FSlideSize = value;
    UpdateVertScrollBar();
    viewport()->update();
}

void TGrCustomGridControl::SetSlidesOptions(TGridSlideOptions value)
{
    FSlidesOptions = value;
    viewport()->update();
}

void TGrCustomGridControl::SetSlideSelectionColor(TColor value)
{
    FSlideSelectionColor = value;
    viewport()->update();
}

void TGrCustomGridControl::SetSortedStyle(TSortedStyle value)
{
    FSortedStyle = value;
    viewport()->update();
}

// Recomputes the room grid lines take on each side of a cell, and has to run after a change of
// FOptions, FGridLinesStyle or FAppearanceOptions. With goGrid and lsNormal the right and bottom
// get 1 and the sum lpTopBottom is 1, so a row of 16 takes 17 pixels; with ao3DGridLines all four
// sides get 1 and the row takes 18.
void TGrCustomGridControl::UpdateGridSpace()
{
    FGridSpace.fill(0);
    if (FOptions.testFlag(goGrid)) {
        const bool threeD = FAppearanceOptions.testFlag(ao3DGridLines);
        // lsActiveHorzOnly reserves no vertical line space but keeps the horizontal one below;
        // lsActiveRows and lsFramed are spaced like lsNormal.
        if (FGridLinesStyle != lsHorizontalOnly && FGridLinesStyle != lsActiveHorzOnly) {
            FGridSpace[lpRight] = 1;
            FGridSpace[lpLeft] = threeD ? 1 : 0;
        }
        if (FGridLinesStyle != lsVerticalOnly) {
            FGridSpace[lpBottom] = 1;
            FGridSpace[lpTop] = threeD ? 1 : 0;
        }
    }
    FGridSpace[lpTopBottom] = FGridSpace[lpTop] + FGridSpace[lpBottom];
}

// ---- rows ----

int TGrCustomGridControl::GetRowHeight(int) const
{
    return FRowSize;
}

void TGrCustomGridControl::SetRowHeight(int index, int height)
{
    if (FOnChangeRowHeight)
        FOnChangeRowHeight(*this, index, height);
}

bool TGrCustomGridControl::GetRowVisible(int) const
{
    return true;
}

// Keeps just the first and last visible row in step. The flag passed is not used: the result is
// read back through GetRowVisible, so an override has to store its flag before calling this.
void TGrCustomGridControl::SetRowVisible(int index, bool)
{
    // The row's own flag is set: whether it shows also depends on its collapsed parents.
    if (GetRowVisible(index)) {
        // A row that shows can only widen the range, so comparing indexes is enough and no rows
        // are searched.
        FFirstVisibleRow = std::min(FFirstVisibleRow, index);
        FLastVisibleRow = std::max(FLastVisibleRow, index);
    } else {
        // Hiding a row inside the range leaves the first visible row as it is; hiding the first
        // one itself needs a search downwards.
        if (index == FFirstVisibleRow)
            FFirstVisibleRow = FirstVisibleRowFrom(index);
        FLastVisibleRow = LastVisibleRowAtOrBefore(FLastVisibleRow);
    }
}

void TGrCustomGridControl::SetRowCount(int value)
{
    if (value < 0)
        return;
    // Taken once, before any row is added or deleted, so the number of steps stays fixed while the
    // count changes.
    const int count = GetRowCount();
    if (count < value) {
        AddRow(value - count);
        return;
    }
    // The last index is asked for again at each step because every deletion lowers it: going from
    // 10 rows to 7 deletes rows 9, 8 and 7.
    for (int i = 0; i < count - value; ++i)
        DeleteRow(GetRowCount() - 1);
}

// ---- areas ----

TGridLayout TGrCustomGridControl::Layout() const
{
    // A snapshot taken by value. Geometry() makes a new one for each call, so a changed FFirstRow
    // or scroll position counts at once and there is no cache to invalidate; a geometry object
    // kept across such a change would be out of date.
    TGridLayout layout;
    layout.Style = FGridStyle;
    layout.Header = FOptions.testFlag(goHeader);
    layout.Input = FOptions.testFlag(goInput);
    layout.Footer = FOptions.testFlag(goFooter);
    layout.Indicator = HasIndicator();
    layout.RowResizing = FOptions.testFlag(goRowResizing);
    layout.HeaderSize = FHeaderSize;
    layout.InputSize = FInputSize;
    layout.FooterSize = FFooterSize;
    layout.RowSize = FRowSize;
    layout.SlideSize = FSlideSize;
    layout.GridSpace = FGridSpace;
    layout.ClientWidth = ClientWidth();
    layout.ClientHeight = ClientHeight();
    layout.HorzScrollPos = HorzScrollPos();
    layout.FirstRow = FFirstRow;
    return layout;
}

int TGrCustomGridControl::ClientWidth() const
{
    return viewport()->width();
}

int TGrCustomGridControl::ClientHeight() const
{
    return viewport()->height();
}

int TGrCustomGridControl::HorzScrollPos() const
{
    return HorzScrollBar().Position();
}

TRect TGrCustomGridControl::GetBodyRect() const
{
    return Geometry().BodyRect();
}

TRect TGrCustomGridControl::GetHeaderRect() const
{
    return Geometry().HeaderRect();
}

TRect TGrCustomGridControl::GetInputRect() const
{
    return Geometry().InputRect();
}

TRect TGrCustomGridControl::GetFooterRect() const
{
    return Geometry().FooterRect();
}

TRect TGrCustomGridControl::GetIndicatorRect() const
{
    return Geometry().IndicatorRect();
}

int TGrCustomGridControl::GetFixedWidth() const
{
    return FColumns->FixedWidth();
}

TRect TGrCustomGridControl::GetScrollableRect() const
{
    return Geometry().ScrollableRect();
}

// ---- rows and cells ----

int TGrCustomGridControl::GetRowTop(int index) const
{
    return Geometry().RowTop(index);
}

TRect TGrCustomGridControl::GetRowRect(int index) const
{
    return Geometry().RowRect(index);
}

int TGrCustomGridControl::GetSlideTop(int index) const
{
    return Geometry().SlideTop(index);
}

TRect TGrCustomGridControl::GetSlideRect(int index) const
{
    return Geometry().SlideRect(index);
}

TRect TGrCustomGridControl::GetCellRect(int column, int row) const
{
    return Geometry().CellRect(column, row);
}

TRect TGrCustomGridControl::GetInputCellRect(int column) const
{
    // An index outside the columns gives a default rectangle and does not reach Item().
    if (!FColumns->IsValidIndex(column))
        return {};
    return FColumns->Item(column).InputCellRect();
}

int TGrCustomGridControl::FirstVisibleRowFrom(int index) const
{
    return Geometry().FirstVisibleRowFrom(index);
}

int TGrCustomGridControl::LastVisibleRowAtOrBefore(int index) const
{
    return Geometry().LastVisibleRowAtOrBefore(index);
}

int TGrCustomGridControl::LastFullyVisibleRow() const
{
    return Geometry().LastFullyVisibleRow();
}

int TGrCustomGridControl::LastFullyVisibleRowInBody() const
{
    return Geometry().LastFullyVisibleRowInBody();
}

int TGrCustomGridControl::CountRowsInView(bool includeAbove) const
{
    return Geometry().CountRowsInView(includeAbove);
}

int TGrCustomGridControl::RowBelowFirst(int count) const
{
    return Geometry().RowBelowFirst(count);
}

int TGrCustomGridControl::VisibleRowsBetween(int from, int to) const
{
    return Geometry().VisibleRowsBetween(from, to);
}

// ---- scrolling ----

void TGrCustomGridControl::UpdateVertScrollBar()
{
    // The bar works in visible rows, not pixels, so hidden rows take no part in its range.
    TGrScrollBar &bar = VertScrollBar();
    // A single row counts as none, so it gets no scroll range even when it is taller than the
    // body.
    const int count = GetRowCount() == 1 ? 0 : GetVisibleRowCount();
    int fitting = 0;
    const TRect body = GetBodyRect();
    int used = 0;
    // Counts the lines from the first row on that fit whole. With a body of 100 and lines of 17,
    // five end at 85 and the sixth would end at 102, so fitting is 5.
    for (int row = FFirstRow; row < GetRowCount(); ++row) {
        if (!GetRowVisible(row))
            continue;
        used += LineHeight(row) + FGridSpace[lpTopBottom];
        if (used > body.Height())
            break;
        ++fitting;
    }
    if (fitting < count) {
        // With 20 visible rows and 5 fitting, the range is 20 and the page 6.
        bar.SetMax(count);
        bar.SetPageSize(fitting + 1);
        bar.SetLargeChange(bar.PageSize());
    } else {
        bar.SetMax(0);
    }
    // Once at most one visible row does not fit, the position is set from FFirstRow itself: the
    // number of visible rows above it.
    if (fitting + 1 >= count)
        bar.SetPosition(VisibleRowsBetween(0, FFirstRow));
}

void TGrCustomGridControl::UpdateHorzScrollBar()
{
    TGrScrollBar &bar = HorzScrollBar();
    // Slides do not scroll sideways, so the bar is hidden and its range left alone.
    if (FGridStyle == gsSlides) {
        bar.SetVisible(false);
        return;
    }
    bar.SetMax(FColumns->VisibleWidth() + (HasIndicator() ? IndicatorWidth : 0));
    bar.SetPageSize(ClientWidth() + 1);
    // Paging moves a little less than a full view, so a strip of the old view stays in sight: a
    // client width of 250 gives a page of 251 and a step of 241.
    bar.SetLargeChange(bar.PageSize() - 10);
    bar.SetPosition(bar.GetTrackPosition());
    const int barHeight = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Shown when the content is wider than the page and the control is taller than the bar itself.
    // At a client width of 250 the page is 251, so content of 251 shows no bar and content of 252
    // does.
    bar.SetVisible(height() > barHeight && bar.PageSize() < bar.Max());
}

// Limits the shift to the scrollable area and returns its distance in pixels: from position 0 to
// 30 the result is -30, which moves the content to the left.
int TGrCustomGridControl::HorzScrollOffset(int oldPos, int newPos)
{
    SetHorzScrollArea(GetScrollableRect());
    return oldPos - newPos;
}

// Moves FFirstRow by the change in visible rows and returns how far the body shifts, negative when
// scrolling down. With lines of 17 and row 1 hidden, going from 0 to 2 counts row 0, passes row 1
// without using up a step, counts row 2, and ends with FFirstRow at 3 and a distance of -34.
int TGrCustomGridControl::VertScrollOffset(int oldPos, int newPos)
{
    const TRect body = GetBodyRect();
    SetVertScrollArea({0, body.Top, ClientWidth(), body.Bottom});
    const int space = FGridSpace[lpTop] + FGridSpace[lpBottom];
    int distance = 0;
    if (newPos > oldPos) {
        // The bound keeps FFirstRow on an existing row, however far the new position lies.
        for (int steps = newPos - oldPos; steps > 0 && FFirstRow < GetRowCount() - 1;) {
            if (GetRowVisible(FFirstRow)) {
                distance -= GetRowHeight(FFirstRow) + space;
                --steps;
            }
            ++FFirstRow;
        }
        // The last step may have landed on a hidden row; the top line has to be a visible one.
        FFirstRow = FirstVisibleRowFrom(FFirstRow);
    } else {
        // Going up, the row is stepped onto before it is tested, so the loop uses its last step on
        // a visible row and needs no correction afterwards.
        for (int steps = oldPos - newPos; steps > 0 && FFirstRow > 0;) {
            --FFirstRow;
            if (GetRowVisible(FFirstRow)) {
                distance += GetRowHeight(FFirstRow) + space;
                --steps;
            }
        }
    }
    return distance;
}

void TGrCustomGridControl::AfterScroll(int)
{
    MoveEditor();
}

int TGrCustomGridControl::HorizontalOverflow() const
{
    return Geometry().HorizontalOverflow();
}

void TGrCustomGridControl::ScrollToRow(int index)
{
    if (index < 0 || index >= GetRowCount())
        return;
    TGrScrollBar &bar = VertScrollBar();
    // Rows up to the last fully visible one need scrolling only when they lie above the first row;
    // the distance is then the visible rows in between.
    if (index <= LastFullyVisibleRow()) {
        if (index < FFirstRow)
            bar.SetPosition(bar.Position() - VisibleRowsBetween(index, FFirstRow));
        return;
    }
    const int bodyBottom = GetBodyRect().Bottom;
    int edge = GetRowTop(index) + GetRowHeight(index);
    int count = 0;
    // Takes lines off the target's bottom edge until it lies within the body; the number taken is
    // how far to scroll. With the body ending at 100, an edge at 130 and lines of 17, it goes to
    // 113 and then 96, so the count is 2.
    for (int row = index; row >= FFirstRow && edge > bodyBottom; --row) {
        if (!GetRowVisible(row))
            continue;
        edge -= GetRowHeight(row) + FGridSpace[lpTopBottom];
        ++count;
    }
    bar.MoveBy(count);
}

void TGrCustomGridControl::ScrollColumnIntoView(TGrCustomColumn &column)
{
    // Fixed columns do not move with the scroll position, so there is nothing to bring into view.
    if (column.Position() < FixedCols())
        return;
    const int x = column.Left() - HorzScrollPos();
    const TRect scrollable = GetScrollableRect();
    // Scrolls by just the part that is cut off. In a scrollable area from 20 to 250, a column at
    // 230 with a width of 60 ends at 290, so the bar moves by 40; a column at 5 moves it by -15.
    if (x < scrollable.Left)
        HorzScrollBar().MoveBy(x - scrollable.Left);
    else if (x + column.Width() > scrollable.Right)
        HorzScrollBar().MoveBy(x + column.Width() - scrollable.Right);
}

// ---- update counter and invalidation ----

void TGrCustomGridControl::EndUpdate()
{
    // A call without a matching BeginUpdate leaves the counter at 0 and still repaints.
    if (FUpdateCount > 0)
        --FUpdateCount;
    if (FUpdateCount > 0)
        return;
    // Reached when the outermost update ends. Row operations skipped their screen work until now,
    // so the areas are marked together and the scroll bar is brought up to date once.
    RefreshArea(gaBody);
    RefreshArea(gaHeader);
    RefreshArea(gaFooter);
    RefreshArea(gaIndicator);
    UpdateVertScrollBar();
}

void TGrCustomGridControl::InvalidateRect(const TRect &rect)
{
    if (!rect.IsEmpty())
        viewport()->update(rect.ToQRect());
}

void TGrCustomGridControl::RefreshArea(TGridArea area)
{
    switch (area) {
    case gaBody:
        InvalidateRect(GetBodyRect());
        break;
    case gaFooter:
        if (FOptions.testFlag(goFooter))
            InvalidateRect(GetFooterRect());
        break;
    case gaHeader:
        if (FOptions.testFlag(goHeader))
            InvalidateRect(GetHeaderRect());
        break;
    case gaIndicator:
        if (FOptions.testFlag(goIndicator))
            InvalidateRect(GetIndicatorRect());
        break;
    case gaInput:
        if (FOptions.testFlag(goInput))
            InvalidateRect(GetInputRect());
        break;
    // gaClient has no case of its own and marks the whole viewport here.
    default:
        viewport()->update();
    }
}

void TGrCustomGridControl::RefreshCell(int column, int row)
{
    // A row off screen has nothing to repaint; finding its rectangle would walk every row
    // above it, which made filling a grid cell by cell grow with the square of its rows.
    if (!IsValidCell(column, row) || row < FFirstRow || row > FLastRowInView)
        return;
    TRect rect = GetCellRect(column, row);
    rect.Right += FGridSpace[lpBottom];
    rect.Bottom += FGridSpace[lpBottom];
    InvalidateRect(rect);
}

void TGrCustomGridControl::RefreshRow(int index, bool keepInside)
{
    if (!IsValidRow(index) || index < FFirstRow || index > FLastRowInView)
        return;
    TRect rect = GetRowRect(index);
    // The band is widened to the client's left edge, so what lies left of the row's own rectangle
    // is repainted with it.
    rect.Left = 0;
    rect.Right = GetBodyRect().Right;
    if (keepInside)
        InvalidateFrame(rect, 1);
    else
        InvalidateRect(rect);
}

void TGrCustomGridControl::RefreshSlide(int index, bool keepInside)
{
    if (!IsValidRow(index) || index < FFirstRow || index > FLastRowInView)
        return;
    const TRect rect = GetSlideRect(index);
    // The focus frames of a slide lie within its outer four pixels.
    if (keepInside)
        InvalidateFrame(rect, 4);
    else
        InvalidateRect(rect);
}

// Marks four thin strips instead of the whole rectangle, so the content between them is not drawn
// again. The strips overlap at the corners.
void TGrCustomGridControl::InvalidateFrame(const TRect &rect, int width)
{
    InvalidateRect({rect.Left, rect.Top, rect.Right, rect.Top + width});
    InvalidateRect({rect.Left, rect.Bottom - width, rect.Right, rect.Bottom});
    InvalidateRect({rect.Left, rect.Top, rect.Left + width, rect.Bottom});
    InvalidateRect({rect.Right - width, rect.Top, rect.Right, rect.Bottom});
}

// The area gives the strip its top and bottom, the column its left and right. Nothing is marked
// during an update, as EndUpdate repaints the areas.
void TGrCustomGridControl::RefreshColumn(TGrCustomColumn &column, int area)
{
    if (IsUpdating())
        return;
    TRect rect;
    switch (area) {
    case gaBody:
        rect = GetBodyRect();
        break;
    case gaFooter:
        rect = GetFooterRect();
        break;
    case gaHeader:
        rect = GetHeaderRect();
        break;
    case gaIndicator:
        rect = GetIndicatorRect();
        break;
    case gaInput:
        rect = GetInputRect();
        break;
    default:
        rect = {0, 0, ClientWidth(), ClientHeight()};
    }
    rect.Left = column.ScreenLeft();
    rect.Right = rect.Left + column.Width();
    InvalidateRect(rect);
}

// ---- column notifications ----

void TGrCustomGridControl::ColumnChanged(TGrCustomColumn &column, int code, int value)
{
    // Before Qt has created the widget nothing is on the screen. Returning here also means that no
    // handler is told and that a column marked as sorted does not start a sort.
    if (!testAttribute(Qt::WA_WState_Created))
        return;
    const int col = column.Index();
    switch (code) {
    case gcInputValue:
        InvalidateRect(column.InputCellRect());
        break;
    case gcPosition:
        if (FOnColumnMove)
            FOnColumnMove(*this, col, value, column.Position());
        viewport()->update();
        break;
    case gcSlide:
        viewport()->update();
        if (FOnSlideChange)
            FOnSlideChange(*this, col);
        break;
    case gcSortOn:
    case gcSortKind:
        // A new sort direction on a column that is not sorted has no effect on the rows.
        if (column.Sorted()) {
            RefreshColumn(column, gaHeader);
            SortColumn(column, column.SortKind() == skAscending);
        }
        break;
    case gcAppearance:
        RefreshColumn(column, gaClient);
        break;
    case gcVisibility:
        UpdateHorzScrollBar();
        viewport()->update();
        break;
    case gcSortOff:
        RefreshColumn(column, gaHeader);
        if (FAppearanceOptions.testFlag(aoIndicateSortedColumn))
            RefreshArea(gaBody);
        // Another column may have become the sorted one in the meantime, and its pointer must not
        // be cleared.
        if (FSortedColumn == &column)
            FSortedColumn = nullptr;
        break;
    case gcWidth:
        if (IsUpdating())
            break;
        {
            // The column's strip repaints; everything right of its new edge moves by the
            // change of width.
            RefreshColumn(column, gaClient);
            const int right = column.ScreenLeft() + column.Width();
            // In the slides style just the header's height is shifted, not the slides below it.
            const int bottom = FGridStyle == gsSlides ? FHeaderSize : ClientHeight();
            // The painted pixels are shifted instead of drawn again. If a column grows by 10 to a
            // right edge of 110, the strip from 100 on moves right by 10; if it shrinks by 10 to
            // 90, the strip from 90 on moves left, bringing what stood at 100 to 90.
            viewport()->scroll(value, 0, QRect(right - std::max(value, 0), 0,
                                               ClientWidth() - right + std::max(value, 0),
                                               bottom));
            if (FOnColumnResize)
                FOnColumnResize(*this, col);
            UpdateHorzScrollBar();
        }
        break;
    default:
        break;
    }
    // These changes can move cells or reorder them, so an open editor has to follow. A width
    // change during an update leaves the switch early but still gets here.
    if (code == gcPosition || code == gcSortOn || code == gcSortKind || code == gcVisibility ||
        code == gcWidth)
        MoveEditor();
}

void TGrCustomGridControl::ColumnsChanged(int kind)
{
    // With the columns cleared there is no cell left for an editor to follow.
    if (kind != cdClearColumns)
        MoveEditor();
    viewport()->update();
}

void TGrCustomGridControl::ColumnsDataChange(int kind, int index)
{
    // The edited column may be the one gone, and the indexes have moved: the edit cannot be
    // written back, and no editor of a freed column may stay.
    if (kind == cdDeleteColumn || kind == cdClearColumns)
        CloseEditorForMovedCells();
    UpdateHorzScrollBar();
    ChangeColumnCells(kind, index);
    // A negative index stands for no single column: the cells have followed the change, but
    // OnDataChange is not told.
    if (index < 0 || !FOnDataChange)
        return;
    // Kinds other than deletion and insertion are reported as dcAddColumn.
    const TDataChange change = kind == cdDeleteColumn   ? dcDeleteColumn
                               : kind == cdInsertColumn ? dcInsertColumn
                                                        : dcAddColumn;
    FOnDataChange(*this, change, index);
}

void TGrCustomGridControl::CloseEditorForMovedCells()
{
    // No editor may stay, neither one whose close a handler refuses nor one OnEditExit opens:
    // its cell is elsewhere now, and the text would be written into another row or column.
    if ((FEditing || FInputEditing) && !CloseEditor())
        ReleaseEditor();
}

void TGrCustomGridControl::SortColumn(TGrCustomColumn &column, bool)
{
    if (!column.Options().testFlag(coCanSort))
        return;
    // The text being typed belongs to its record wherever the sort puts it: written back first,
    // as leaving the cell any other way does.
    ApplyEditing();
    CloseEditorForMovedCells();
    // Set before the handler is called, so that anything it triggers already finds the new sorted
    // column.
    FSortedColumn = &column;
    // Told the column's own order, whatever the caller passed.
    if (FOnSortColumn)
        FOnSortColumn(*this, column.Index(), column.SortKind() == skAscending);
}

QString TGrCustomGridControl::GetCellHint(int column, int row)
{
    return CellHintAfterEvent(column, row, QString());
}

QString TGrCustomGridControl::CellHintAfterEvent(int column, int row, QString hint)
{
    if (FOnCellHint)
        FOnCellHint(*this, column, row, hint);
    return hint;
}

// Searches in index order and compares case-sensitively, so the first of several columns with the
// same name is found. The pointer refers to a column the grid owns and must not be kept past that
// column's deletion.
TGrCustomColumn *TGrCustomGridControl::ColumnByName(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (int index = 0; index < FColumns->Count(); ++index) {
        if (FColumns->Item(index).Name() == name)
            return &FColumns->Item(index);
    }
    return nullptr;
}

QString TGrCustomGridControl::CellsByName(const QString &name, int row) const
{
    const TGrCustomColumn *column = ColumnByName(name);
    return column ? GetCells(column->Index(), row) : QString();
}

void TGrCustomGridControl::SetCellsByName(const QString &name, int row, const QString &value)
{
    if (const TGrCustomColumn *column = ColumnByName(name))
        SetCells(column->Index(), row, value);
}

bool TGrCustomGridControl::IsCellHidden(int column, int row)
{
    // Starts as showing, so without a handler no cell is hidden.
    bool showing = true;
    if (FOnCellShowing)
        FOnCellShowing(*this, column, row, showing);
    return !showing;
}

void TGrCustomGridControl::MeasureRowHeight(int index, int &height) const
{
    if (FOnMeasuringRowHeight)
        FOnMeasuringRowHeight(*this, index, height);
}

void TGrCustomGridControl::FitColumnToContent(TGrCustomColumn &column, TFitKind kind,
                                              bool skipHiddenRows)
{
    // The starting width keeps an empty column usable: with a padding of 2 and nothing wider than
    // 8, the column becomes 2 * 2 + 8 + 5 = 17 wide.
    int widest = 8;
    if (kind != fkRowsOnly)
        widest = std::max(widest, StyleDisplay().HeaderWidth(column));
    if (kind != fkHeaderOnly) {
        const int col = column.Index();
        TCellInfo info;
        // Goes through every row, not just those in view, so the cost grows with the row count and
        // a handler on OnApplyCell is called for each row measured.
        for (int row = 0; row < GetRowCount(); ++row) {
            if (skipHiddenRows && !GetRowVisible(row))
                continue;
            GetCellInfo(col, row, info);
            QString value = column.CellDrawText(info);
            if (FOnApplyCell)
                FOnApplyCell(*this, col, row, value);
            widest = std::max(widest,
                              column.Display().ContentWidth(value, DrawnCellFont(col, row)));
        }
    }
    column.SetWidth(2 * column.Padding() + widest + 5);
}

void TGrCustomGridControl::FitRowToContent(int row)
{
    if (!IsValidRow(row))
        return;
    // Starting from the standard size means short content cannot make the row lower than FRowSize.
    int tallest = FRowSize;
    TCellInfo info;
    for (int col = 0; col < FColumns->Count(); ++col) {
        TGrCustomColumn &column = FColumns->Item(col);
        if (!column.Visible())
            continue;
        GetCellInfo(col, row, info);
        tallest = std::max(tallest, column.Display().ContentHeight(column.CellDrawText(info),
                                                                   DrawnCellFont(col, row)));
    }
    SetRowHeight(row, tallest);
}

QString TGrCustomGridControl::GridAsText(QChar separator) const
{
    // The two-character break comes first in the pattern, so it is matched as one break and not
    // replaced twice.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // Two rows with the cells a, b and c, d and the separator ; give ";a;b;", a line break and
    // "c;d". A grid without rows gives just the separator.
    QString text(separator);
    for (int row = 0; row < GetRowCount(); ++row) {
        for (int col = 0; col < FColumns->Count(); ++col) {
            if (col > 0)
                text += separator;
            // GetCells returns its text by value, so the replacement works on a copy and the
            // stored cell keeps its own line breaks.
            text += GetCells(col, row).replace(lineBreak, QStringLiteral("%\n"));
        }
        if (row < GetRowCount() - 1) {
            text += separator;
            text += u'\n';
        }
    }
    return text;
}

void TGrCustomGridControl::resizeEvent(QResizeEvent *event)
{
    TGrScrollControl::resizeEvent(event);
    Guarded([&] {
        const QSize old = event->oldSize();
        // Only growth can open space below the last row. The old size is invalid on the first
        // resize, when there is no earlier height to compare with.
        if (old.isValid() && event->size().height() > old.height())
            ScrollRowsIntoSpaceBelow();
        if (event->size().width() != old.width())
            FColumns->AutoSizeColumns(nullptr, false);
        // Both the frame and the viewport report their resizes: the client width is compared
        // with the one last seen, so the slides move once.
        if (FSlidesWidth >= 0 && ClientWidth() != FSlidesWidth)
            FColumns->ResizeSlides(FSlidesWidth, ClientWidth());
        FSlidesWidth = ClientWidth();
        // The scroll bars come after the columns and slides, because their range depends on the
        // widths just set.
        UpdateHorzScrollBar();
        UpdateVertScrollBar();
        // A new size ends an open edit, written back first as scrolling writes it: a scroll bar
        // that comes when another column widens must not lose what was typed. The first size a
        // shown grid gets is no resize.
        if (old.isValid() && (FEditing || FInputEditing)) {
            ApplyEditing();
            // When OnEndEditing keeps the editor open, it has to be moved to where its cell is
            // now.
            if (!EndEditing())
                UpdateEditorPosition();
        }
    });
}

int TGrCustomGridControl::LineHeight(int row) const
{
    return FGridStyle == gsSlides ? FSlideSize : GetRowHeight(row);
}

// Adds up the visible lines from the first row on and stops as soon as they reach the bottom. In a
// body of 100, three lines of 17 end at 51 and leave 49.
int TGrCustomGridControl::SpaceBelowRows() const
{
    const TRect body = GetBodyRect();
    int bottom = body.Top;
    for (int row = FFirstRow; row < GetRowCount(); ++row) {
        if (!GetRowVisible(row))
            continue;
        bottom += LineHeight(row) + FGridSpace[lpTopBottom];
        if (bottom >= body.Bottom)
            return 0;
    }
    return body.Bottom - bottom;
}

// Space and first row are worked out anew for each line. With 49 pixels free and lines of 17, two
// rows come in, 15 pixels remain, and the next row no longer fits.
void TGrCustomGridControl::ScrollRowsIntoSpaceBelow()
{
    while (FFirstRow > 0) {
        const int above = LastVisibleRowAtOrBefore(FFirstRow - 1);
        // The search upwards can end on a hidden row when no visible one lies above, and then
        // there is nothing to scroll in.
        if (!GetRowVisible(above) ||
            LineHeight(above) + FGridSpace[lpTopBottom] > SpaceBelowRows())
            return;
        // If LineUp does not move the first row, say because the bar is already at its start, the
        // loop has to end here or it would run forever.
        const int before = FFirstRow;
        VertScrollBar().LineUp();
        if (FFirstRow == before)
            return;
    }
}

} // namespace tolvane
