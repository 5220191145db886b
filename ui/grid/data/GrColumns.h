#pragma once
// The column side of the grid: the abstract column with its header, footer and slide parts, and
// the collection that keeps the columns in index order and in position order and lays them out.
// What paints a column's cells, reacts in them and edits them is the widget side's
// (ui/grid/GrColumnViews.h); the column reaches it through TGrColumnViews.
#include "platform/UDateTime.h"
#include "platform/UException.h"
#include "ui/base/data/UColors.h"
#include "ui/base/data/UCursors.h"
#include "ui/grid/data/GrClasses.h"

#include <QFlags>
#include <QFont>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class TGrColumns;
class TGrCustomColumn;
// The widget side's display, play object and editor of a column (ui/grid/GrColumnViews.h,
// ui/grid/GrEdit.h).
class TColumnDisplay;
class TColumnPlay;
class TGrCustomEdit;

// The row store holds at most this many columns; the collection refuses one more.
constexpr int MaxGridColumns = 1025;

// The Qt flag of a horizontal alignment.
Qt::Alignment HorizontalAlignment(TAlignment alignment);

// The picture with every pixel of the key colour made transparent; TransparentGlyph takes the
// colour of the bottom-left pixel as key, as glyphs are drawn.
QImage MakeTransparent(const QImage &picture, QRgb key);
QImage TransparentGlyph(const QImage &picture);

enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum TAnchorKind { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
Q_DECLARE_FLAGS(TAnchors, TAnchorKind)

enum TDisplayMode { dmImageOnly, dmTextAndImage, dmTextOnly };
enum THeaderOrientation { hoHorizontal, hoVertical };
enum TFormulaKind { fkNone, fkAverage, fkCount, fkDistinct, fkMaximum, fkMinimum, fkSum, fkCustom };
enum TFormatMaskKind { mkText, mkFloat };
enum TSlideCatpionLocation { clLeft, clTop };
enum TSlideOption { soAutoSize = 1 };
Q_DECLARE_FLAGS(TSlideOptions, TSlideOption)
enum TSortKind { skAscending, skDescending };
enum TSortType { stAlphabetic, stBoolean, stCaseInsensitive, stCustom, stNumeric, stDate, stIP };

// Bit n of the set is the n-th option.
enum TColumnOption {
    coAutoSize = 1 << 0,
    coCanClick = 1 << 1,
    coCanInput = 1 << 2,
    coCanSort = 1 << 3,
    coDisableMoving = 1 << 4,
    coDontHighlight = 1 << 5,
    coEditing = 1 << 6,
    coEditorAutoSelect = 1 << 7,
    coFixedSize = 1 << 8,
    coImageForIcon = 1 << 9,
    coPublicUsing = 1 << 10,
    coFullResort = 1 << 11,
    coSearchColumn = 1 << 12,
    coShowTextFitHint = 1 << 13,
    coTextForCaption = 1 << 14,
};
Q_DECLARE_FLAGS(TColumnOptions, TColumnOption)

// What a column reports to the grid when one of its settings changes; the value is the change
// of width in pixels for gcWidth and the old position for gcPosition.
enum TColumnChange {
    gcInputValue = 1,
    gcPosition = 2,
    gcSlide = 3,
    gcSortOn = 4,
    gcSortKind = 5,
    gcAppearance = 6,
    gcVisibility = 7,
    gcSortOff = 8,
    gcWidth = 9,
};

// The areas a column asks the grid to repaint over the column's horizontal extent.
enum TColumnArea { caClient = 0, caBody = 1, caFooter = 2, caHeader = 3 };

// The changes of the column set that the row store follows (its cells per column).
enum TColumnsDataChange {
    cdAddColumn = 0,
    cdDeleteColumn = 1,
    cdClearColumns = 2,
    cdInsertColumn = 3,
    cdMoveColumn = 4,
};

// Data kinds of a column: they decide the class of its cells and which value of a cell the
// grid hands to the column's display.
enum TColumnDataKind {
    dkIncrement = 0,
    dkBoolean = 1,
    dkDateTime = 3,
    dkFloat = 4,
    dkReference = 5,
    dkGuid = 6,
    dkInteger = 7,
    dkText = 8,
    dkVirtual = 11,
};

// Behaviour bits of a column kind as the grid reads them.
enum TColumnBehaviour {
    cbPlayCells = 1 << 0,
    cbEditsValues = 1 << 1,
    cbCannotSort = 1 << 2,
    cbGripFit = 1 << 3,
    cbRedrawEditor = 1 << 4,
    cbTextLike = 1 << 5,
    cbEnterKeepsEditor = 1 << 6,
};

// Editing flags of a column: its cells, and its input-row cell, may be edited in place.
enum TColumnEditing { ceCells = 1 << 0, ceInput = 1 << 1 };

// The value of one cell as the grid hands it to a column: the member that the column's data
// kind selects is set (Text for the text kinds).
struct TCellInfo
{
    int Column = -1;
    int Row = -1;
    int DataKind = dkText;
    bool AsBoolean = false;
    TDateTime AsDateTime = 0;
    double AsFloat = 0;
    int AsInteger = 0;
    void *Reference = nullptr;
    QString Text;
};

// What the columns need of the grid they belong to. The grid implements it and hands itself
// to its collection.
class TGrColumnsHost
{
public:
    virtual ~TGrColumnsHost() = default;
    // The grid builds its columns from its form description, or is being destroyed: the
    // columns then keep their settings without laying themselves out.
    virtual bool IsReadingColumns() const = 0;
    virtual bool IsDestroying() const = 0;
    virtual bool HasIndicator() const = 0; // goIndicator
    virtual bool IsReportStyle() const = 0;
    virtual int ClientWidth() const = 0;
    virtual int HorzScrollPos() const = 0;
    virtual QFont GridFont() const = 0;
    virtual TRect HeaderRect() const = 0;
    virtual TRect InputRect() const = 0;
    virtual TRect FooterRect() const = 0;
    virtual int InputSize() const = 0;
    // The column of the selected cell, the header under the mouse and the pressed header
    // (-1 when none).
    virtual int CurrentColumn() const = 0;
    virtual int HotColumn() const = 0;
    virtual int PressedColumn() const = 0;
    // Marks the area (TColumnArea) over the column's horizontal extent for repainting.
    virtual void RefreshColumn(TGrCustomColumn &column, int area) = 0;
};

// A header or footer of a column: caption, colour, glyph and how they are drawn.
class TColumnPart
{
public:
    explicit TColumnPart(TColor color);
    virtual ~TColumnPart() = default;
    virtual void Assign(const TColumnPart &source);

    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TDisplayMode DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TDisplayMode value);
    TDrawingOptions DrawingOptions() const { return FDrawingOptions; }
    void SetDrawingOptions(TDrawingOptions value);
    // The picture; its bottom-left pixel's colour becomes transparent.
    const QImage &Glyph() const { return FGlyph; }
    void SetGlyph(const QImage &value);
    const QString &Hint() const { return FHint; }
    void SetHint(const QString &value) { FHint = value; }

    // Set by the column: fires on changes of the part's appearance.
    std::function<void()> OnChange;
    // Set by the column: repaints the column's area of the part, or the whole column.
    std::function<void(int area)> OnRefresh;

protected:
    void Change();
    void Refresh(int area);

private:
    QString FCaption;
    TColor FColor;
    TDisplayMode FDisplayMode = dmTextOnly;
    TDrawingOptions FDrawingOptions = doNormal;
    QImage FGlyph;
    QString FHint;
};

class TColumnHeader : public TColumnPart
{
public:
    TColumnHeader();
    void Assign(const TColumnPart &source) override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool HideArrow() const { return FHideArrow; }
    void SetHideArrow(bool value);
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool value);
    THeaderOrientation Orientation() const { return FOrientation; }
    void SetOrientation(THeaderOrientation value);

private:
    TAlignment FAlignment = taLeftJustify;
    bool FHideArrow = true;
    bool FMultiLine = false;
    THeaderOrientation FOrientation = hoHorizontal;
};

class TColumnFooter : public TColumnPart
{
public:
    TColumnFooter();
    void Assign(const TColumnPart &source) override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TFormulaKind FormulaKind() const { return FFormulaKind; }
    void SetFormulaKind(TFormulaKind value);
    const QString &FormatMask() const { return FFormatMask; }
    void SetFormatMask(const QString &value);
    TFormatMaskKind FormatMaskKind() const { return FFormatMaskKind; }
    void SetFormatMaskKind(TFormatMaskKind value);
    const QString &TextAfter() const { return FTextAfter; }
    void SetTextAfter(const QString &value);
    const QString &TextBefore() const { return FTextBefore; }
    void SetTextBefore(const QString &value);
    // The computed aggregate of the column.
    double Value() const { return FValue; }
    void SetValue(double value);

private:
    TAlignment FAlignment = taLeftJustify;
    TFormulaKind FFormulaKind = fkNone;
    QString FFormatMask;
    TFormatMaskKind FFormatMaskKind = mkText;
    QString FTextAfter;
    QString FTextBefore;
    double FValue = 0;
};

// The place of a column's cell inside a slide.
class TGrSlideBounds
{
public:
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Right() const { return FLeft + FWidth; }
    int Bottom() const { return FTop + FHeight; }
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    void Assign(const TGrSlideBounds &source);

    // Set by the column: reports the change to the grid.
    std::function<void()> OnChange;

private:
    void Change();

    int FLeft = 8;
    int FTop = 8;
    int FWidth = 80;
    int FHeight = 16;
};

// What the widget side keeps for a column: the display that paints its cells, the play object
// that reacts in them and its editors. A column makes it on first use through CreateViews and
// owns it.
class TGrColumnViews
{
public:
    virtual ~TGrColumnViews() = default;
    virtual TColumnDisplay &Display() = 0;
    // None for a kind without one.
    virtual TColumnPlay *Play() = 0;
    virtual TGrCustomEdit *DefaultEditor() = 0;
    virtual TGrCustomEdit *InplaceEdit() const = 0;
    virtual void SetInplaceEdit(TGrCustomEdit *value) = 0;
};

// The abstract column. A column kind decides its editor, display, play object, data kind and
// how a value becomes text through the virtual operations below.
class TGrCustomColumn
{
public:
    TGrCustomColumn();
    virtual ~TGrCustomColumn();
    TGrCustomColumn(const TGrCustomColumn &) = delete;
    TGrCustomColumn &operator=(const TGrCustomColumn &) = delete;

    virtual void Assign(const TGrCustomColumn &source);

    TGrColumns *Columns() const { return FColumns; }
    int Index() const;
    const QString &Name() const { return FName; }
    void SetName(const QString &value) { FName = value; }

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool value) { FAutoEdit = value; }
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);
    const QString &DefaultValue() const { return FDefaultValue; }
    void SetDefaultValue(const QString &value) { FDefaultValue = value; }
    int DefaultWidth() const { return FDefaultWidth; }
    void SetDefaultWidth(int value) { FDefaultWidth = value; }
    TDrawingOptions DrawingOptions() const { return FDrawingOptions; }
    void SetDrawingOptions(TDrawingOptions value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    const QFont &Font() const { return FFont; }
    TColor FontColor() const { return FFontColor; }
    // A font of the program's own turns ParentFont off.
    void SetFont(const QFont &value);
    void SetFontColor(TColor value);
    TColumnFooter &Footer() { return FFooter; }
    const TColumnFooter &Footer() const { return FFooter; }
    TColumnHeader &Header() { return FHeader; }
    const TColumnHeader &Header() const { return FHeader; }
    // A user editor used instead of the default one; the column does not own it and forgets
    // it when it is destroyed.
    TGrCustomEdit *InplaceEdit() const { return FViews ? FViews->InplaceEdit() : nullptr; }
    void SetInplaceEdit(TGrCustomEdit *value) { Views().SetInplaceEdit(value); }
    const QString &InputCaption() const { return FInputCaption; }
    void SetInputCaption(const QString &value);
    const QString &InputValue() const { return FInputValue; }
    void SetInputValue(const QString &value);
    bool InputEditing() const { return FInputEditing; }
    void SetInputEditing(bool value) { FInputEditing = value; }
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int value) { FMinWidth = value; }
    void *ObjectReference() const { return FObjectReference; }
    void SetObjectReference(void *value) { FObjectReference = value; }
    TColumnOptions Options() const { return FOptions; }
    void SetOptions(TColumnOptions value);
    int Padding() const { return FPadding; }
    void SetPadding(int value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);
    bool ParentCellColor() const { return FParentCellColor; }
    void SetParentCellColor(bool value);
    int Position() const { return FPosition; }
    void SetPosition(int value);
    TAnchors SlideAnchors() const { return FSlideAnchors; }
    void SetSlideAnchors(TAnchors value) { FSlideAnchors = value; }
    TGrSlideBounds &SlideBounds() { return FSlideBounds; }
    const TGrSlideBounds &SlideBounds() const { return FSlideBounds; }
    const QString &SlideCaption() const { return FSlideCaption; }
    void SetSlideCaption(const QString &value);
    TSlideCatpionLocation SlideCaptionLocation() const { return FSlideCaptionLocation; }
    void SetSlideCaptionLocation(TSlideCatpionLocation value);
    TSlideOptions SlideOptions() const { return FSlideOptions; }
    void SetSlideOptions(TSlideOptions value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    TSortKind SortKind() const { return FSortKind; }
    void SetSortKind(TSortKind value);
    TSortType SortType() const { return FSortType; }
    void SetSortType(TSortType value);
    const QString &StyleClass() const { return FStyleClass; }
    void SetStyleClass(const QString &value) { FStyleClass = value; }
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }
    TVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
    void SetVerticalAlignment(TVerticalAlignment value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    int Width() const { return FWidth; }
    void SetWidth(int value);
    TWrapKind WrapKind() const { return FWrapKind; }
    void SetWrapKind(TWrapKind value);

    int DataKind() const { return FDataKind; }
    // Left edge in body coordinates before horizontal scrolling (the indicator included), and
    // the index among the visible columns in position order (-1 while hidden).
    int Left() const { return FLeft; }
    int VisibleIndex() const { return FVisibleIndex; }

    // Made on first use from the classes the kind names and owned by the column.
    TColumnDisplay &Display() { return Views().Display(); }
    TColumnPlay *Play() { return Views().Play(); }
    // The column's own editor, hidden between edits (none for a kind without one).
    TGrCustomEdit *DefaultEditor() { return Views().DefaultEditor(); }
    // The editor the grid edits with: the user's one, else the default one.
    TGrCustomEdit *Editor();

    // Queries of the grid and its displays.
    int ScreenLeft() const;
    TRect HeaderRect() const;
    TRect InputCellRect() const;
    TRect FooterRect() const;
    // 0 when it is the only visible column, 1 the first, 3 the last visible one, 2 otherwise.
    int PositionKind() const;
    bool IsCurrent() const;
    bool IsHot() const;
    bool IsPressed() const;
    bool IsOnlyVisible() const;
    TRect SlideRect() const;
    int SlideWidth() const;
    bool IsSelectable() const;
    TGrCustomColumn *NextSelectable() const;
    TGrCustomColumn *PriorSelectable() const;
    bool IsFirstSelectable() const;
    bool IsLastSelectable() const;

    // Operations of the kinds, called by the grid.
    int EditingFlags() const;
    virtual int BehaviourFlags() const { return 0; }
    virtual void SetDataKind(int kind) { FDataKind = kind; }
    virtual bool TextStyle() const { return false; }
    virtual QString CellDrawText(const TCellInfo &info) const { return info.Text; }
    virtual QString CellEditText(const TCellInfo &info) const { return CellDrawText(info); }
    virtual QString GetInputDrawText() const { return FInputValue; }
    virtual QString GetInputText() const { return FInputValue; }
    // Whether the typed character (whole, a character beyond the BMP is one) starts an edit.
    virtual bool IsEditKey(char32_t key) const
    {
        (void)key;
        return false;
    }
    // Whether an edit that a typed key opens starts from the cell's text: by default it starts
    // empty and the key begins the new value.
    virtual bool KeyEditKeepsCellText() const { return false; }
    virtual void AdjustEditorRect(int level, TRect &rect) const
    {
        (void)level;
        (void)rect;
    }
    virtual void EditorValueToText(QString &text) const { (void)text; }
    // Sets the default editor up for an edit; the widget side's columns do.
    virtual void PrepareEditor() {}
    virtual void EditorTextLoaded() {}
    // The text of a cell of a column that supplies its cells' texts itself; the base has none.
    virtual QString VirtualText(int col, int row) const;
    virtual void SetVirtualText(int col, int row, const QString &text);

    // Called by the collection.
    void AttachTo(TGrColumns *columns);
    void SetLayout(int left, int visibleIndex);
    void StorePosition(int position) { FPosition = position; }
    void CopyGridFont(const QFont &font);
    // Raises the width to MinWidth and stores it, relays the columns out and reports the
    // change of width, without spreading free width over the auto-size columns.
    void ClampWidth(int value);

protected:
    // The widget side's objects of the column, made once.
    virtual std::unique_ptr<TGrColumnViews> CreateViews() = 0;
    // Reports a change to the grid (TColumnChange).
    void Changed(int code, int value = 0);
    void Refresh(int area);
    bool IsLoading() const;
    TGrColumnsHost *Host() const;

private:
    TGrColumnViews &Views();

    TGrColumns *FColumns = nullptr;
    QString FName;
    TAlignment FAlignment = taLeftJustify;
    bool FAutoEdit = false;
    TBiDiMode FBiDiMode = bdLeftToRight;
    TColor FColor = clWindow;
    TCursor FCursor = crDefault;
    QString FDefaultValue;
    int FDefaultWidth = 80;
    TDrawingOptions FDrawingOptions = doNormal;
    bool FEnabled = true;
    QFont FFont;
    TColor FFontColor = clWindowText;
    TColumnFooter FFooter;
    TColumnHeader FHeader;
    QString FInputCaption;
    QString FInputValue;
    int FMinWidth = 8;
    void *FObjectReference = nullptr;
    TColumnOptions FOptions = TColumnOptions(coCanClick | coCanInput | coCanSort | coPublicUsing);
    int FPadding = 0;
    bool FParentFont = true;
    bool FParentCellColor = false;
    int FPosition = -1;
    TAnchors FSlideAnchors = TAnchors(akLeft | akTop);
    TGrSlideBounds FSlideBounds;
    QString FSlideCaption;
    TSlideCatpionLocation FSlideCaptionLocation = clTop;
    TSlideOptions FSlideOptions;
    bool FSorted = false;
    TSortKind FSortKind = skAscending;
    TSortType FSortType = stAlphabetic;
    QString FStyleClass;
    int FTag = 0;
    TVerticalAlignment FVerticalAlignment = taVerticalCenter;
    bool FVisible = true;
    int FWidth = 80;
    TWrapKind FWrapKind = wkEllipsis;

    int FDataKind = dkText;
    int FLeft = 0;
    int FVisibleIndex = -1;
    bool FInputEditing = false;
    std::unique_ptr<TGrColumnViews> FViews;
};

// The grid's columns, in index order (creation and attachment order) and in position order
// (the order on screen). The collection owns its columns.
class TGrColumns
{
public:
    explicit TGrColumns(TGrColumnsHost *grid);
    ~TGrColumns();
    TGrColumns(const TGrColumns &) = delete;
    TGrColumns &operator=(const TGrColumns &) = delete;

    TGrColumnsHost *Grid() const { return FGrid; }
    int Count() const { return int(FItems.size()); }
    TGrCustomColumn &Item(int index) const { return *FItems[size_t(index)]; }
    TGrCustomColumn &PositionItem(int index) const { return *FPositions[size_t(index)]; }
    bool IsValidIndex(int index) const { return index >= 0 && index < Count(); }
    int IndexOf(const TGrCustomColumn &column) const;
    // The column's place in the position list (its Position once renumbered).
    int PositionOf(const TGrCustomColumn &column) const;
    int VisibleCount() const;
    // The total width of the visible columns.
    int VisibleWidth() const;
    int FixedCols() const { return FFixedCols; }
    int FixedWidth() const { return FFixedWidth; }

    // Appends a column: it takes the last position, the columns are laid out again and the
    // row store adds its cells. A column beyond MaxGridColumns raises "List index out of bounds".
    TGrCustomColumn &Add(std::unique_ptr<TGrCustomColumn> column);
    template <class T> T &Add(std::unique_ptr<T> column)
    {
        return static_cast<T &>(Add(std::unique_ptr<TGrCustomColumn>(std::move(column))));
    }
    // Attaches a column built from a form description: it takes the place its Position asks
    // for among the columns read before; a column of the same name as one already listed only
    // hands its settings to that one.
    TGrCustomColumn &ReadColumn(std::unique_ptr<TGrCustomColumn> column);
    // Removes the column from the grid and frees it.
    void Delete(TGrCustomColumn &column);
    void MoveColumn(int fromPos, int toPos);
    void SetFixedCols(int count);
    void RecomputePositions(bool renumber);
    void AutoSizeColumns(TGrCustomColumn *fromColumn, bool includeIt);
    // The grid switched goIndicator, or its font changed.
    void IndicatorChanged() { RecomputePositions(false); }
    void GridFontChanged();
    // The grid's client width changed: right-anchored slides follow it.
    void ResizeSlides(int oldWidth, int newWidth);

    TGrCustomColumn *FirstSelectable() const;
    TGrCustomColumn *LastSelectable() const;
    TGrCustomColumn *NextSelectable(const TGrCustomColumn &column) const;
    TGrCustomColumn *PriorSelectable(const TGrCustomColumn &column) const;

    // Installed by the grid.
    std::function<void(TGrCustomColumn &column, int code, int value)> OnColumnChanged;
    std::function<void(int kind, int index)> OnDataChange;
    std::function<void(int kind)> OnColumnsChanged;

    // Used by the columns.
    void ColumnChanged(TGrCustomColumn &column, int code, int value);
    bool IsReading() const;
    void ClearSearchColumnExcept(const TGrCustomColumn &column);
    void ClearSortedExcept(const TGrCustomColumn &column);

private:
    int IndicatorWidth() const;
    int AvailableWidth() const;
    void DataChange(int kind, int index);
    void ColumnsChanged(int kind);
    void Attach(std::unique_ptr<TGrCustomColumn> column);

    TGrColumnsHost *FGrid;
    std::vector<std::unique_ptr<TGrCustomColumn>> FItems;
    std::vector<TGrCustomColumn *> FPositions;
    int FFixedCols = 0;
    int FFixedWidth = 0;
};

} // namespace tolvane

Q_DECLARE_OPERATORS_FOR_FLAGS(tolvane::TAnchors)
Q_DECLARE_OPERATORS_FOR_FLAGS(tolvane::TSlideOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(tolvane::TColumnOptions)
