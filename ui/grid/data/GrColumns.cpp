/*
 * Stores the columns' settings, lays the columns out and walks them in screen order. A typical
 * setter stores its value, then reports it as a code through Changed to the collection's
 * OnColumnChanged, or asks the grid through Refresh to repaint an area; header, footer and slide
 * bounds do the same through callbacks that their column installs. The collection keeps two lists
 * that must hold the same columns: FItems owns them in index order, FPositions points to them in
 * screen order. RecomputePositions turns widths into left edges, and AutoSizeColumns spreads the
 * free width through ClampWidth, which recomputes the left edges again. While the grid reads its
 * columns, positions are only stored and no free width is spread.
 */
#include "ui/grid/data/GrColumns.h"

#include "data/memory/UDlClasses.h"


#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// The width of the indicator column left of the first column.
constexpr int IndicatorColumnWidth = 12;

} // namespace

// Works on a converted copy, so the caller's picture stays as it was. The conversion to ARGB32 is
// what allows each scan line to be read as an array of QRgb values.
QImage MakeTransparent(const QImage &picture, QRgb key)
{
    QImage glyph = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < glyph.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(glyph.scanLine(y));
        // Both sides get full alpha before the comparison, so only red, green and blue decide: a
        // half-transparent pixel of the key colour is cleared as well.
        for (int x = 0; x < glyph.width(); ++x)
            if ((line[x] | 0xFF000000u) == (key | 0xFF000000u))
                line[x] = qRgba(0, 0, 0, 0);
    }
    return glyph;
}

QImage TransparentGlyph(const QImage &picture)
{
    // A null picture has no bottom-left pixel to read the key from, so it is returned as it came.
    if (picture.isNull())
        return picture;
    return MakeTransparent(picture, picture.pixel(0, picture.height() - 1));
}


// ---- header and footer ----

TColumnPart::TColumnPart(TColor color) : FColor(color) {}

// Goes through the setters, so the receiving part fires its own callbacks for each setting;
// OnChange and OnRefresh themselves are not taken over, because they are bound to the source's
// column.
void TColumnPart::Assign(const TColumnPart &source)
{
    SetCaption(source.FCaption);
    SetColor(source.FColor);
    SetDisplayMode(source.FDisplayMode);
    SetGlyph(source.FGlyph);
}

// Does nothing for a part that no column has connected yet.
void TColumnPart::Change()
{
    if (OnChange)
        OnChange();
}

void TColumnPart::Refresh(int area)
{
    if (OnRefresh)
        OnRefresh(area);
}

void TColumnPart::SetCaption(const QString &value)
{
    FCaption = value;
    Refresh(caClient);
}

void TColumnPart::SetColor(TColor value)
{
    FColor = value;
    Refresh(caClient);
}

void TColumnPart::SetDisplayMode(TDisplayMode value)
{
    FDisplayMode = value;
    Change();
}

void TColumnPart::SetDrawingOptions(TDrawingOptions value)
{
    FDrawingOptions = value;
    Change();
}

void TColumnPart::SetGlyph(const QImage &value)
{
    FGlyph = TransparentGlyph(value);
    Change();
}

TColumnHeader::TColumnHeader() : TColumnPart(clBtnFace) {}

// A source that is not a header can only hand over what every part has, so the failed cast falls
// back to the shared settings.
void TColumnHeader::Assign(const TColumnPart &source)
{
    const auto *header = dynamic_cast<const TColumnHeader *>(&source);
    if (!header) {
        TColumnPart::Assign(source);
        return;
    }
    // Protected access reaches the source's private fields here because the cast has shown it to
    // be the same class.
    SetAlignment(header->FAlignment);
    TColumnPart::Assign(source);
    SetHint(header->Hint());
    SetMultiLine(header->FMultiLine);
    SetOrientation(header->FOrientation);
}

void TColumnHeader::SetAlignment(TAlignment value)
{
    FAlignment = value;
    Refresh(caHeader);
}

void TColumnHeader::SetHideArrow(bool value)
{
    FHideArrow = value;
    Refresh(caHeader);
}

void TColumnHeader::SetMultiLine(bool value)
{
    FMultiLine = value;
    Refresh(caHeader);
}

void TColumnHeader::SetOrientation(THeaderOrientation value)
{
    FOrientation = value;
    Refresh(caHeader);
}

TColumnFooter::TColumnFooter() : TColumnPart(clWindow) {}

void TColumnFooter::Assign(const TColumnPart &source)
{
    const auto *footer = dynamic_cast<const TColumnFooter *>(&source);
    if (!footer) {
        TColumnPart::Assign(source);
        return;
    }
    SetAlignment(footer->FAlignment);
    SetDrawingOptions(footer->DrawingOptions());
    SetFormulaKind(footer->FFormulaKind);
    SetFormatMask(footer->FFormatMask);
    SetTextAfter(footer->FTextAfter);
    SetTextBefore(footer->FTextBefore);
}

void TColumnFooter::SetAlignment(TAlignment value)
{
    FAlignment = value;
    Refresh(caFooter);
}

void TColumnFooter::SetFormulaKind(TFormulaKind value)
{
    FFormulaKind = value;
    Change();
}

void TColumnFooter::SetFormatMask(const QString &value)
{
    FFormatMask = value;
    Change();
}

void TColumnFooter::SetFormatMaskKind(TFormatMaskKind value)
{
    FFormatMaskKind = value;
    Change();
}

void TColumnFooter::SetTextAfter(const QString &value)
{
    FTextAfter = value;
    Change();
}

void TColumnFooter::SetTextBefore(const QString &value)
{
    FTextBefore = value;
    Change();
}

void TColumnFooter::SetValue(double value)
{
    FValue = value;
    Change();
}

// ---- slide bounds ----

void TGrSlideBounds::Change()
{
    if (OnChange)
        OnChange();
}

void TGrSlideBounds::SetLeft(int value)
{
    FLeft = value;
    Change();
}

void TGrSlideBounds::SetTop(int value)
{
    FTop = value;
    Change();
}

// An equal value returns without a report, whereas SetLeft and SetTop report on each call.
void TGrSlideBounds::SetWidth(int value)
{
    if (FWidth == value)
        return;
    FWidth = value;
    Change();
}

void TGrSlideBounds::SetHeight(int value)
{
    if (FHeight == value)
        return;
    FHeight = value;
    Change();
}

// Copies the four numbers straight into the fields, so no OnChange fires and the caller has to
// report the change. OnChange is left alone: it captures the column that owns the bounds, and a
// copied one would report for the source's column.
void TGrSlideBounds::Assign(const TGrSlideBounds &source)
{
    FLeft = source.FLeft;
    FTop = source.FTop;
    FWidth = source.FWidth;
    FHeight = source.FHeight;
}

// Gives only the horizontal flag; a vertical one has to be combined with it by the caller. Left
// alignment is the default branch.
Qt::Alignment HorizontalAlignment(TAlignment alignment)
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

// ---- column ----

TGrCustomColumn::TGrCustomColumn()
{
    // The callbacks capture this, which stays valid because the parts are members of the column
    // and the column can be neither copied nor moved. Until the column is attached they end in
    // Changed or Refresh without effect.
    FHeader.OnChange = [this] { Changed(gcAppearance); };
    FHeader.OnRefresh = [this](int area) { Refresh(area); };
    FFooter.OnChange = [this] { Changed(gcAppearance); };
    FFooter.OnRefresh = [this](int area) { Refresh(area); };
    FSlideBounds.OnChange = [this] { Changed(gcSlide); };
}

TGrCustomColumn::~TGrCustomColumn() = default;

// The place in creation order, found by a linear search, not the place on screen; -1 while the
// column belongs to no collection.
int TGrCustomColumn::Index() const
{
    return FColumns ? FColumns->IndexOf(*this) : -1;
}

TGrColumnsHost *TGrCustomColumn::Host() const
{
    return FColumns ? FColumns->Grid() : nullptr;
}

bool TGrCustomColumn::IsLoading() const
{
    return FColumns && FColumns->IsReading();
}

void TGrCustomColumn::Changed(int code, int value)
{
    if (FColumns)
        FColumns->ColumnChanged(*this, code, value);
}

void TGrCustomColumn::Refresh(int area)
{
    if (TGrColumnsHost *grid = Host())
        grid->RefreshColumn(*this, area);
}

// FColumns has to be set first, since Host reaches the grid through it. A column with a font of
// its own keeps that font.
void TGrCustomColumn::AttachTo(TGrColumns *columns)
{
    FColumns = columns;
    if (FParentFont && Host())
        FFont = Host()->GridFont();
}

void TGrCustomColumn::SetLayout(int left, int visibleIndex)
{
    FLeft = left;
    FVisibleIndex = visibleIndex;
}

void TGrCustomColumn::Assign(const TGrCustomColumn &source)
{
    SetAlignment(source.FAlignment);
    FAutoEdit = source.FAutoEdit;
    SetColor(source.FColor);
    SetCursor(source.FCursor);
    SetDefaultValue(source.FDefaultValue);
    SetDrawingOptions(source.FDrawingOptions);
    SetFont(source.FFont);
    SetFontColor(source.FFontColor);
    FFooter.Assign(source.FFooter);
    FHeader.Assign(source.FHeader);
    SetInputCaption(source.FInputCaption);
    SetInputValue(source.FInputValue);
    SetOptions(source.FOptions);
    // Must come after SetFont and SetFontColor, which both turn ParentFont off. When the source
    // follows its grid, this also replaces the font just copied with the font of the grid this
    // column belongs to.
    SetParentFont(source.FParentFont);
    SetPosition(source.FPosition);
    FSlideBounds.Assign(source.FSlideBounds);
    Changed(gcAppearance);
    SetSorted(source.FSorted);
    SetSortKind(source.FSortKind);
    SetVerticalAlignment(source.FVerticalAlignment);
    SetVisible(source.FVisible);
    SetWidth(source.FWidth);
    SetWrapKind(source.FWrapKind);
}

void TGrCustomColumn::SetAlignment(TAlignment value)
{
    FAlignment = value;
    Changed(gcAppearance);
}

void TGrCustomColumn::SetBiDiMode(TBiDiMode value)
{
    FBiDiMode = value;
    Changed(gcAppearance);
}

void TGrCustomColumn::SetColor(TColor value)
{
    FColor = value;
    Changed(gcAppearance);
}

void TGrCustomColumn::SetCursor(TCursor value)
{
    FCursor = value;
    Changed(gcAppearance);
}

void TGrCustomColumn::SetDrawingOptions(TDrawingOptions value)
{
    FDrawingOptions = value;
    Changed(gcAppearance);
}

void TGrCustomColumn::SetFont(const QFont &value)
{
    FFont = value;
    FParentFont = false;
    Changed(gcAppearance);
}

void TGrCustomColumn::SetFontColor(TColor value)
{
    FFontColor = value;
    FParentFont = false;
    Changed(gcAppearance);
}

// Called for all columns when the grid's font changes; the test lets those with their own font
// keep it. SetParentFont therefore has to set the flag before it calls this.
void TGrCustomColumn::CopyGridFont(const QFont &font)
{
    if (!FParentFont)
        return;
    FFont = font;
    // The grid's font is drawn in the window text colour: a colour of the column's own goes
    // with its own font.
    FFontColor = clWindowText;
}

// Made on demand because CreateViews is pure virtual here and cannot be called from the base
// constructor. InplaceEdit looks at FViews directly, so merely asking for a user editor creates
// nothing.
TGrColumnViews &TGrCustomColumn::Views()
{
    if (!FViews)
        FViews = CreateViews();
    return *FViews;
}

TGrCustomEdit *TGrCustomColumn::Editor()
{
    if (TGrCustomEdit *edit = InplaceEdit())
        return edit;
    return DefaultEditor();
}

void TGrCustomColumn::SetInputCaption(const QString &value)
{
    FInputCaption = value;
    Changed(gcAppearance);
}

void TGrCustomColumn::SetInputValue(const QString &value)
{
    FInputValue = value;
    Changed(gcInputValue);
}

void TGrCustomColumn::SetOptions(TColumnOptions value)
{
    // The other columns lose the flag before this one gains it, so at most one search column
    // remains. The nested SetOptions calls pass a value without the flag and so do not come back
    // here.
    if (value.testFlag(coSearchColumn) && !FOptions.testFlag(coSearchColumn) && FColumns)
        FColumns->ClearSearchColumnExcept(*this);
    // A column that was and stays auto-sized needs no new spread. In the other cases the free
    // width is shared out again from this column on, itself included.
    const bool autoSizeKept = FOptions.testFlag(coAutoSize) && value.testFlag(coAutoSize);
    FOptions = value;
    if (!FColumns || IsLoading())
        return;
    if (!autoSizeKept)
        FColumns->AutoSizeColumns(this, true);
    Changed(gcAppearance);
}

void TGrCustomColumn::SetPadding(int value)
{
    FPadding = value;
    Refresh(caBody);
}

void TGrCustomColumn::SetParentFont(bool value)
{
    FParentFont = value;
    // Without a grid the column's present font is passed back in, so only the font colour returns
    // to the window text colour. Turning the flag off leaves font and colour as they are.
    if (value)
        CopyGridFont(Host() ? Host()->GridFont() : FFont);
}

void TGrCustomColumn::SetParentCellColor(bool value)
{
    FParentCellColor = value;
    Refresh(caBody);
}

// In a laid-out grid this moves the column, and MoveColumn renumbers all positions. While the grid
// is reading, the number is only stored, and ReadColumn uses it to find the column's place.
void TGrCustomColumn::SetPosition(int value)
{
    if (FColumns && !IsLoading() && FColumns->Count() > 0) {
        // A position beyond the columns means the last place.
        value = std::clamp(value, 0, FColumns->Count() - 1);
        // The start is looked up in the list because a stored position can differ from it: columns
        // read with positions 10 and 20 stand at places 0 and 1.
        FColumns->MoveColumn(FColumns->PositionOf(*this), value);
    }
    FPosition = value;
}

void TGrCustomColumn::SetSlideCaption(const QString &value)
{
    FSlideCaption = value;
    Refresh(caClient);
}

void TGrCustomColumn::SetSlideCaptionLocation(TSlideCatpionLocation value)
{
    FSlideCaptionLocation = value;
    Changed(gcAppearance);
}

void TGrCustomColumn::SetSlideOptions(TSlideOptions value)
{
    FSlideOptions = value;
    Changed(gcSlide);
}

// A kind with cbCannotSort ignores both turning on and turning off. When turning on, the
// previously sorted column is cleared first, so its gcSortOff arrives before this column's
// gcSortOn.
void TGrCustomColumn::SetSorted(bool value)
{
    if (BehaviourFlags() & cbCannotSort)
        return;
    if (value) {
        if (FColumns)
            FColumns->ClearSortedExcept(*this);
        FSorted = true;
        Changed(gcSortOn);
    } else {
        FSorted = false;
        Changed(gcSortOff);
    }
}

void TGrCustomColumn::SetSortKind(TSortKind value)
{
    FSortKind = value;
    Changed(gcSortKind);
}

void TGrCustomColumn::SetSortType(TSortType value)
{
    FSortType = value;
    Changed(gcSortKind);
}

void TGrCustomColumn::SetVerticalAlignment(TVerticalAlignment value)
{
    FVerticalAlignment = value;
    Changed(gcAppearance);
}

void TGrCustomColumn::SetVisible(bool value)
{
    if (FVisible == value)
        return;
    FVisible = value;
    if (FColumns && !IsLoading()) {
        FColumns->RecomputePositions(false);
        FColumns->AutoSizeColumns(nullptr, false);
    }
    // Told once the lefts have moved, so that the grid places its editor on them.
    Changed(gcVisibility);
}

// The reported value is the change that really took place: asking for 3 with a width of 80 and a
// minimum of 8 stores 8 and reports -72. The left edges are recomputed before the report, so its
// receiver sees the new layout.
void TGrCustomColumn::ClampWidth(int value)
{
    const int old = FWidth;
    FWidth = std::max(value, FMinWidth);
    if (FColumns && !IsLoading())
        FColumns->RecomputePositions(false);
    Changed(gcWidth, FWidth - old);
}

// The width set here stands, apart from the minimum; only auto-size columns to the right of this
// one give way to it.
void TGrCustomColumn::SetWidth(int value)
{
    ClampWidth(value);
    if (FColumns)
        FColumns->AutoSizeColumns(this, false);
}

void TGrCustomColumn::SetWrapKind(TWrapKind value)
{
    FWrapKind = value;
    Refresh(caBody);
}

// Returns 0 for a disabled column, and for a kind that does not edit values unless a user editor
// is set. Otherwise the cells and the input row are each decided by their own option.
int TGrCustomColumn::EditingFlags() const
{
    if (!FEnabled || (!(BehaviourFlags() & cbEditsValues) && !InplaceEdit()))
        return 0;
    int flags = 0;
    if (FOptions.testFlag(coEditing))
        flags |= ceCells;
    if (FOptions.testFlag(coCanInput))
        flags |= ceInput;
    return flags;
}

// A kind that supplies its own texts has to override this and SetVirtualText; the base versions
// only raise EAbstractError.
QString TGrCustomColumn::VirtualText(int, int) const
{
    throw EAbstractError();
}

void TGrCustomColumn::SetVirtualText(int, int, const QString &)
{
    throw EAbstractError();
}

// Fixed columns do not scroll. For the others the scroll position is taken off, so a left edge of
// 212 scrolled by 50 gives 162, and the result can be negative.
int TGrCustomColumn::ScreenLeft() const
{
    const TGrColumnsHost *grid = Host();
    if (!grid || (FColumns && FPosition < FColumns->FixedCols()))
        return FLeft;
    return FLeft - grid->HorzScrollPos();
}

namespace {

TRect ColumnStrip(const TRect &band, int left, int width)
{
    return {left, band.Top, left + width, band.Bottom};
}

} // namespace

TRect TGrCustomColumn::HeaderRect() const
{
    const TGrColumnsHost *grid = Host();
    return grid ? ColumnStrip(grid->HeaderRect(), ScreenLeft(), FWidth) : TRect();
}

// The height comes from InputSize rather than from the bottom of the grid's input rectangle; only
// the top is taken from that.
TRect TGrCustomColumn::InputCellRect() const
{
    const TGrColumnsHost *grid = Host();
    if (!grid)
        return TRect();
    const int top = grid->InputRect().Top;
    return {ScreenLeft(), top, ScreenLeft() + FWidth, top + grid->InputSize()};
}

TRect TGrCustomColumn::FooterRect() const
{
    const TGrColumnsHost *grid = Host();
    return grid ? ColumnStrip(grid->FooterRect(), ScreenLeft(), FWidth) : TRect();
}

// A hidden column has the visible index -1 and so gets 2 when at least two others are visible;
// with one visible column or none, the answer is 0 for every column.
int TGrCustomColumn::PositionKind() const
{
    const int visible = FColumns ? FColumns->VisibleCount() : 0;
    if (visible <= 1)
        return 0;
    if (FVisibleIndex == 0)
        return 1;
    if (FVisibleIndex == visible - 1)
        return 3;
    return 2;
}

// The grid counts in index order, so Index is compared, not Position. The Host test also keeps an
// unattached column, whose index is -1, from matching the grid's -1 for no column; IsHot and
// IsPressed work the same way.
bool TGrCustomColumn::IsCurrent() const
{
    return Host() && Host()->CurrentColumn() == Index();
}

bool TGrCustomColumn::IsHot() const
{
    return Host() && Host()->HotColumn() == Index();
}

bool TGrCustomColumn::IsPressed() const
{
    return Host() && Host()->PressedColumn() == Index();
}

bool TGrCustomColumn::IsOnlyVisible() const
{
    return FVisible && FColumns && FColumns->VisibleCount() == 1;
}

TRect TGrCustomColumn::SlideRect() const
{
    return {FSlideBounds.Left(), FSlideBounds.Top(), FSlideBounds.Right(), FSlideBounds.Bottom()};
}

int TGrCustomColumn::SlideWidth() const
{
    return FSlideBounds.Width();
}

bool TGrCustomColumn::IsSelectable() const
{
    return FVisible && FEnabled;
}

TGrCustomColumn *TGrCustomColumn::NextSelectable() const
{
    return FColumns ? FColumns->NextSelectable(*this) : nullptr;
}

TGrCustomColumn *TGrCustomColumn::PriorSelectable() const
{
    return FColumns ? FColumns->PriorSelectable(*this) : nullptr;
}

bool TGrCustomColumn::IsFirstSelectable() const
{
    return FColumns && FColumns->FirstSelectable() == this;
}

bool TGrCustomColumn::IsLastSelectable() const
{
    return FColumns && FColumns->LastSelectable() == this;
}

// ---- collection ----

TGrColumns::TGrColumns(TGrColumnsHost *grid) : FGrid(grid) {}

// The columns go without notifying anyone: the grid that owns the collection goes with it.
TGrColumns::~TGrColumns() = default;

int TGrColumns::IndexOf(const TGrCustomColumn &column) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == &column)
            return int(i);
    return -1;
}

// Searches the list itself, so the answer holds even while stored positions have not been
// renumbered; -1 for a column that is not listed.
int TGrColumns::PositionOf(const TGrCustomColumn &column) const
{
    const auto it = std::find(FPositions.begin(), FPositions.end(), &column);
    return it == FPositions.end() ? -1 : int(it - FPositions.begin());
}

int TGrColumns::VisibleCount() const
{
    return int(std::count_if(FPositions.begin(), FPositions.end(),
                             [](const TGrCustomColumn *column) { return column->Visible(); }));
}

int TGrColumns::VisibleWidth() const
{
    int width = 0;
    for (const TGrCustomColumn *column : FPositions)
        if (column->Visible())
            width += column->Width();
    return width;
}

bool TGrColumns::IsReading() const
{
    return FGrid && FGrid->IsReadingColumns();
}

int TGrColumns::IndicatorWidth() const
{
    return FGrid && FGrid->HasIndicator() ? IndicatorColumnWidth : 0;
}

// The indicator is taken off only in report style. Without a grid the result is 0, which makes
// AutoSizeColumns shrink auto-size columns to their minimum width.
int TGrColumns::AvailableWidth() const
{
    if (!FGrid)
        return 0;
    int width = FGrid->ClientWidth();
    if (FGrid->IsReportStyle() && FGrid->HasIndicator())
        width -= IndicatorColumnWidth;
    return width;
}

void TGrColumns::ColumnChanged(TGrCustomColumn &column, int code, int value)
{
    if (OnColumnChanged)
        OnColumnChanged(column, code, value);
}

void TGrColumns::DataChange(int kind, int index)
{
    if (OnDataChange)
        OnDataChange(kind, index);
}

void TGrColumns::ColumnsChanged(int kind)
{
    if (OnColumnsChanged)
        OnColumnsChanged(kind);
}

void TGrColumns::Attach(std::unique_ptr<TGrCustomColumn> column)
{
    // The test comes before any change, so a refused column leaves both lists untouched and is
    // freed with the argument. With 1024 columns present one more is accepted, with 1025 it is
    // refused.
    if (Count() >= MaxGridColumns)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Count()));
    column->AttachTo(this);
    FItems.push_back(std::move(column));
}

TGrCustomColumn &TGrColumns::Add(std::unique_ptr<TGrCustomColumn> column)
{
    Attach(std::move(column));
    // The argument has been moved from by now, so the column is reached through the list that owns
    // it.
    TGrCustomColumn &added = *FItems.back();
    FPositions.push_back(&added);
    added.StorePosition(int(FPositions.size()) - 1);
    RecomputePositions(false);
    AutoSizeColumns(nullptr, false);
    DataChange(cdAddColumn, Count() - 1);
    ColumnsChanged(cdAddColumn);
    return added;
}

TGrCustomColumn &TGrColumns::ReadColumn(std::unique_ptr<TGrCustomColumn> column)
{
    Attach(std::move(column));
    TGrCustomColumn &read = *FItems.back();
    // The row store is told before the name is compared, so a column that turns out to be a
    // duplicate has to be taken back with cdDeleteColumn.
    DataChange(cdAddColumn, Count() - 1);
    const auto sameName = std::find_if(FPositions.begin(), FPositions.end(),
                                       [&](const TGrCustomColumn *listed) {
                                           return !read.Name().isEmpty()
                                                  && listed->Name() == read.Name();
                                       });
    if (sameName != FPositions.end()) {
        // The column listed under that name takes the settings; the new one leaves again, so
        // that both lists keep holding the same columns.
        TGrCustomColumn &listed = **sameName;
        listed.Assign(read);
        const int index = Count() - 1;
        // Freed on return, after the row store has let go of its cells.
        auto leaving = std::move(FItems.back());
        FItems.pop_back();
        DataChange(cdDeleteColumn, index);
        return listed;
    }
    // Inserts before the first column with a greater position; equal positions keep the order in
    // which they were read.
    const auto place = std::find_if(FPositions.begin(), FPositions.end(),
                                    [&](const TGrCustomColumn *listed) {
                                        return listed->Position() > read.Position();
                                    });
    FPositions.insert(place, &read);
    // The stored positions must stay as read, because later columns are compared with them. If a
    // first column with position 5 were renumbered to 0, a following one with position 3 would
    // land after it instead of before it.
    RecomputePositions(false);
    return read;
}

void TGrColumns::Delete(TGrCustomColumn &column)
{
    const int index = IndexOf(column);
    if (index < 0)
        return;
    // Ownership moves to a local, so the column lives until the function returns and the reference
    // stays valid for the row store's notice and the search in FPositions. A reference into the
    // deleted column must not be used after the call.
    std::unique_ptr<TGrCustomColumn> leaving = std::move(FItems[size_t(index)]);
    FItems.erase(FItems.begin() + index);
    DataChange(cdDeleteColumn, index);
    FPositions.erase(std::find(FPositions.begin(), FPositions.end(), &column));
    // A grid that is being destroyed needs no new layout and gets no cdDeleteColumn through
    // ColumnsChanged.
    if (FGrid && FGrid->IsDestroying())
        return;
    RecomputePositions(true);
    AutoSizeColumns(nullptr, false);
    ColumnsChanged(cdDeleteColumn);
}

// The target counts in the list after the column has been taken out, so it is also the final
// place: moving A in A B C D from 0 to 2 gives B C A D. Equal or invalid places are ignored
// without a report.
void TGrColumns::MoveColumn(int fromPos, int toPos)
{
    const int count = int(FPositions.size());
    if (fromPos == toPos || fromPos < 0 || fromPos >= count || toPos < 0 || toPos >= count)
        return;
    TGrCustomColumn *moving = FPositions[size_t(fromPos)];
    FPositions.erase(FPositions.begin() + fromPos);
    FPositions.insert(FPositions.begin() + toPos, moving);
    RecomputePositions(true);
    ColumnChanged(*FPositions[size_t(toPos)], gcPosition, fromPos);
}

void TGrColumns::SetFixedCols(int count)
{
    FFixedCols = count;
    RecomputePositions(false);
}

// Walks the screen order and adds up the widths. With an indicator of 12 and columns of 80, hidden
// and 50, the lefts are 12, unchanged and 92, and the visible indexes 0, -1 and 1. Stored
// positions are rewritten only when renumber is set.
void TGrColumns::RecomputePositions(bool renumber)
{
    FFixedWidth = 0;
    int left = IndicatorWidth();
    int visibleIndex = 0;
    for (size_t position = 0; position < FPositions.size(); ++position) {
        TGrCustomColumn &column = *FPositions[position];
        if (column.Visible()) {
            // Hidden columns use up fixed places too: with two fixed columns of which the second
            // is hidden, only the first one's width is counted.
            if (int(position) < FFixedCols)
                FFixedWidth += column.Width();
            column.SetLayout(left, visibleIndex++);
            left += column.Width();
        } else {
            column.SetLayout(column.Left(), -1);
        }
        if (renumber)
            column.StorePosition(int(position));
    }
}

// Shares the width left over by the other columns among the visible auto-size columns, in
// proportion to their present widths. Starting from a column, it leaves everything to its left
// alone: with 400 available and a first column just set to 100, a single auto-size column after it
// gets 300.
void TGrColumns::AutoSizeColumns(TGrCustomColumn *fromColumn, bool includeIt)
{
    if (IsReading())
        return;
    int start = 0;
    int offset = 0;
    if (fromColumn) {
        start = fromColumn->Position() + (includeIt ? 0 : 1);
        offset = fromColumn->Left();
        if (!includeIt && fromColumn->Visible())
            offset += fromColumn->Width();
        // Lefts count from the client's edge; the free width counts from the body's left.
        offset -= IndicatorWidth();
    }
    start = std::max(start, 0);
    const int available = AvailableWidth();

    double autoWidth = 0;
    int fixedWidth = 0;
    for (size_t position = size_t(start); position < FPositions.size(); ++position) {
        const TGrCustomColumn &column = *FPositions[position];
        if (!column.Visible())
            continue;
        if (column.Options().testFlag(coAutoSize))
            autoWidth += column.Width();
        else
            fixedWidth += column.Width();
    }

    // Becomes negative when the other columns already overfill the grid; the shares are then
    // negative and ClampWidth raises each one to its minimum width. The columns together can
    // therefore be wider than the grid.
    const double freeWidth = available - offset - fixedWidth;
    double carry = 0;
    TGrCustomColumn *lastWithoutExtra = nullptr;
    for (size_t position = size_t(start); position < FPositions.size(); ++position) {
        TGrCustomColumn &column = *FPositions[position];
        if (!column.Visible() || !column.Options().testFlag(coAutoSize))
            continue;
        // The total was taken before any width changed, so the shares add up to the free width.
        // Two columns of 50 sharing 101 get 50.5 each: the first is set to 50, the carry reaches 1
        // at the second, and that one is set to 51. A total of 0 would otherwise divide by zero.
        const double share = autoWidth == 0 ? 0 : column.Width() / autoWidth * freeWidth;
        const double whole = std::trunc(share);
        int width = int(whole);
        carry += share - whole;
        if (carry >= 1) {
            ++width;
            carry -= 1;
        } else {
            lastWithoutExtra = &column;
        }
        // SetWidth would not do here, as it starts AutoSizeColumns again.
        column.ClampWidth(width);
    }
    // Rounding can leave the carry just under 1 after the last column, as with three shares of
    // 83.33. The missing pixel then goes to the last column that got no extra one; the small
    // threshold ignores mere rounding noise.
    if (carry > 0.001 && lastWithoutExtra)
        lastWithoutExtra->ClampWidth(lastWithoutExtra->Width() + 1);
}

void TGrColumns::GridFontChanged()
{
    if (!FGrid)
        return;
    const QFont font = FGrid->GridFont();
    for (const auto &column : FItems)
        column->CopyGridFont(font);
}

// Only slides anchored on the right react. When the width goes from 400 to 450, a cell anchored on
// both sides grows from 80 to 130, while one anchored on the right alone moves its left edge from
// 8 to 58.
void TGrColumns::ResizeSlides(int oldWidth, int newWidth)
{
    const int change = newWidth - oldWidth;
    for (const auto &column : FItems) {
        if (!column->SlideAnchors().testFlag(akRight))
            continue;
        TGrSlideBounds &bounds = column->SlideBounds();
        if (column->SlideAnchors().testFlag(akLeft))
            bounds.SetWidth(bounds.Width() + change);
        else
            bounds.SetLeft(bounds.Left() + change);
    }
}

void TGrColumns::ClearSearchColumnExcept(const TGrCustomColumn &column)
{
    for (const auto &other : FItems)
        if (other.get() != &column && other->Options().testFlag(coSearchColumn))
            other->SetOptions(other->Options() & ~TColumnOptions(coSearchColumn));
}

// SetSorted(false) takes the branch that does not call back here, so the two methods do not
// recurse endlessly.
void TGrColumns::ClearSortedExcept(const TGrCustomColumn &column)
{
    for (const auto &other : FItems)
        if (other.get() != &column && other->Sorted())
            other->SetSorted(false);
}

TGrCustomColumn *TGrColumns::FirstSelectable() const
{
    for (TGrCustomColumn *column : FPositions)
        if (column->IsSelectable())
            return column;
    return nullptr;
}

TGrCustomColumn *TGrColumns::LastSelectable() const
{
    for (auto it = FPositions.rbegin(); it != FPositions.rend(); ++it)
        if ((*it)->IsSelectable())
            return *it;
    return nullptr;
}

// Looks strictly to the right of the column in screen order and does not wrap around; null after
// the last selectable column or for a column that is not listed.
TGrCustomColumn *TGrColumns::NextSelectable(const TGrCustomColumn &column) const
{
    auto it = std::find(FPositions.begin(), FPositions.end(), &column);
    if (it == FPositions.end())
        return nullptr;
    for (++it; it != FPositions.end(); ++it)
        if ((*it)->IsSelectable())
            return *it;
    return nullptr;
}

TGrCustomColumn *TGrColumns::PriorSelectable(const TGrCustomColumn &column) const
{
    auto it = std::find(FPositions.begin(), FPositions.end(), &column);
    // The iterator is stepped back before it is read, so the given column itself is skipped and
    // the first place ends the search.
    while (it != FPositions.begin()) {
        --it;
        if ((*it)->IsSelectable())
            return *it;
    }
    return nullptr;
}

} // namespace tolvane
