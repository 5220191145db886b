#pragma once
// The abstract base of the grid: its properties, the layout of its areas (header, input row,
// body, footer, indicator), the geometry of rows and cells, vertical scrolling by visible rows
// and horizontal scrolling by pixels, and the marking of areas for repainting. Rows are known
// only through the virtual row operations that the concrete grid implements on its row store.
#include "ui/base/UKeys.h"
#include "ui/grid/GrColumnViews.h"
#include "ui/grid/GrScrollControl.h"
#include "ui/grid/data/GrGridGeometry.h"

#include <QFlags>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QKeyEvent;

namespace tolvane {

enum TGridLinesStyle {
    lsNormal,
    lsActiveHorzOnly,
    lsActiveRows,
    lsFramed,
    lsHorizontalOnly,
    lsVerticalOnly
};
enum TSortedStyle { soDefault, soDarker, soWhite };

enum TDataChange {
    dcAddColumn,
    dcAddChildRow,
    dcAddRow,
    dcInsertColumn,
    dcInsertRow,
    dcDeleteColumn,
    dcDeleteRow,
    dcClearRows
};

// How the slides style shows the selected slide.
enum TGridSlideOption { soFrame = 1, soHideSelection = 2 };
Q_DECLARE_FLAGS(TGridSlideOptions, TGridSlideOption)
enum TSlideStateFlag { stFocused = 1, stSelected = 2 };
Q_DECLARE_FLAGS(TSlideState, TSlideStateFlag)

enum TCellStateFlag { csBoldTextSelection = 1, csEmpty = 2, csFocused = 4, csSelected = 8 };
Q_DECLARE_FLAGS(TCellState, TCellStateFlag)

enum TGridOption {
    goCanHideColumn = 1 << 0,
    goDisableColumnMoving = 1 << 1,
    goDisableKeys = 1 << 2,
    goEscClearEdit = 1 << 3,
    goFooter = 1 << 4,
    goGrid = 1 << 5,
    goHeader = 1 << 6,
    goIndicator = 1 << 7,
    goInput = 1 << 8,
    goLockFixedCols = 1 << 9,
    goMultiSelect = 1 << 10,
    goRowResizing = 1 << 11,
    goRowMoving = 1 << 12,
    goSecondClickEdit = 1 << 13,
    goSelectFullRow = 1 << 14,
    goUseDefaultValues = 1 << 15,
    goInplaceEditEvents = 1 << 16,
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)

enum TAppearanceOption {
    ao3DGridLines = 1 << 0,
    aoAlphaBlendedSelection = 1 << 1,
    aoBoldTextSelection = 1 << 2,
    aoDontFillCells = 1 << 3,
    aoHideFocus = 1 << 4,
    aoHideSelection = 1 << 5,
    aoHighlightSlideCells = 1 << 6,
    aoHintMarks = 1 << 7,
    aoIndicateSelectedCell = 1 << 8,
    aoIndicateSortedColumn = 1 << 9,
};
Q_DECLARE_FLAGS(TAppearanceOptions, TAppearanceOption)

// The areas RefreshArea and RefreshColumn mark for repainting.
enum TGridArea { gaClient = 0, gaBody = 1, gaFooter = 2, gaHeader = 3, gaIndicator = 4, gaInput = 5 };

enum THeaderStyle {
    hsAuto,
    hsFlatBorders,
    hsOffice2007,
    hsOffice2010,
    hsOldStyle,
    hsOutlook,
    hsVista
};

class TStyleDisplay;
class TGrCustomEdit;
struct TRow;

// The key that moved the selection sideways, as OnSelectionMove is told.
enum TMoveSelectionKey { mkUndefined, mkArrows, mkTab, mkEnter };
class TColumnDragBox;
class TDragArrow;
class TGrHintWindow;

class TGrCustomGridControl : public TGrScrollControl, public TGrColumnsHost, public TGrGridRows
{
    Q_OBJECT

public:
    explicit TGrCustomGridControl(QWidget *parent = nullptr);
    ~TGrCustomGridControl() override;

    TGrColumns &Columns() { return *FColumns; }
    const TGrColumns &Columns() const { return *FColumns; }

    // Properties.
    TAppearanceOptions AppearanceOptions() const { return FAppearanceOptions; }
    void SetAppearanceOptions(TAppearanceOptions value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool EnableVisualStyles() const { return FEnableVisualStyles; }
    void SetEnableVisualStyles(bool value);
    // Headers and indicator are drawn themed: visual styles are on and the grid uses them.
    bool Themed() const;
    THeaderStyle HeaderStyle() const { return FHeaderStyle; }
    // Chooses the style display that paints headers, footers, input cells and the indicator.
    void SetHeaderStyle(THeaderStyle value);
    TStyleDisplay &StyleDisplay() const { return *FDisplays[FHeaderStyle]; }
    TDrawingOptions IndicatorDrawingOptions() const { return FIndicatorDrawingOptions; }
    void SetIndicatorDrawingOptions(TDrawingOptions value);
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool value) { FAutoScroll = value; }
    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    int FixedCols() const { return FColumns->FixedCols(); }
    void SetFixedCols(int value);
    int FooterSize() const { return FFooterSize; }
    void SetFooterSize(int value);
    TGridStyle GridStyle() const { return FGridStyle; }
    void SetGridStyle(TGridStyle value);
    TColor GridLinesColor() const { return FGridLinesColor; }
    void SetGridLinesColor(TColor value);
    TGridLinesStyle GridLinesStyle() const { return FGridLinesStyle; }
    void SetGridLinesStyle(TGridLinesStyle value);
    int HeaderSize() const { return FHeaderSize; }
    void SetHeaderSize(int value);
    bool HideScrollBar() const { return FHideScrollBar; }
    void SetHideScrollBar(bool value);
    TColor HighlightedTextColor() const { return FHighlightedTextColor; }
    void SetHighlightedTextColor(TColor value);
    TColor InactiveSelectionColor() const { return FInactiveSelectionColor; }
    void SetInactiveSelectionColor(TColor value);
    int InputSize() const override { return FInputSize; }
    void SetInputSize(int value);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    int RowSize() const { return FRowSize; }
    virtual void SetRowSize(int value);
    TColor SelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(TColor value);
    TGridSlideOptions SlidesOptions() const { return FSlidesOptions; }
    void SetSlidesOptions(TGridSlideOptions value);
    TColor SlideSelectionColor() const { return FSlideSelectionColor; }
    void SetSlideSelectionColor(TColor value);
    int SlideSize() const { return FSlideSize; }
    void SetSlideSize(int value);
    TSortedStyle SortedStyle() const { return FSortedStyle; }
    void SetSortedStyle(TSortedStyle value);
    QString Version() const { return QStringLiteral("5.6"); }
    void SetVersion(const QString &) {} // always "5.6"
    int GridSpace(TGridLinePosition position) const { return FGridSpace[position]; }

    // Events of the painting.
    using TCellColoringEvent = std::function<void(TGrCustomGridControl &sender, int col, int row,
                                                  TColor &cellColor, TColor &gridColor,
                                                  TCellState state)>;
    using TDrawCellBackgroundEvent =
        std::function<void(TGrCustomGridControl &sender, int col, int row, const TRect &cellRect,
                           TCellState state, bool &defaultDrawing)>;
    using TCustomDrawCellEvent =
        std::function<void(TGrCustomGridControl &sender, int col, int row, const TRect &cellRect,
                           TCellState state)>;
    using TNotifyEvent = std::function<void(TGrCustomGridControl &sender)>;
    using TCellTextEvent =
        std::function<void(TGrCustomGridControl &sender, int col, int row, QString &value)>;
    using TCustomDrawIndicatorEvent =
        std::function<void(TGrCustomGridControl &sender, int index, const TRect &rect,
                           bool selected, bool highlighted)>;
    using TCustomDrawPartEvent =
        std::function<void(TGrCustomGridControl &sender, int index, const TRect &rect)>;
    void SetOnCustomDrawHeader(TCustomDrawPartEvent value) { FOnCustomDrawHeader = std::move(value); }
    void SetOnCustomDrawFooter(TCustomDrawPartEvent value) { FOnCustomDrawFooter = std::move(value); }
    using TChangeRowHeightEvent =
        std::function<void(TGrCustomGridControl &sender, int index, int height)>;
    void SetOnChangeRowHeight(TChangeRowHeightEvent value)
    {
        FOnChangeRowHeight = std::move(value);
    }
    // Asked while the grid measures its rows, so it gets the grid read-only.
    using TMeasuringRowHeightEvent =
        std::function<void(const TGrCustomGridControl &sender, int index, int &rowHeight)>;
    void SetOnMeasuringRowHeight(TMeasuringRowHeightEvent value)
    {
        FOnMeasuringRowHeight = std::move(value);
    }
    using TCellShowingEvent =
        std::function<void(TGrCustomGridControl &sender, int col, int row, bool &showing)>;
    void SetOnCellShowing(TCellShowingEvent value) { FOnCellShowing = std::move(value); }
    void SetOnCustomDrawIndicator(TCustomDrawIndicatorEvent value)
    {
        FOnCustomDrawIndicator = std::move(value);
    }
    void SetOnCellHint(TCellTextEvent value) { FOnCellHint = std::move(value); }
    void SetOnApplyCell(TCellTextEvent value) { FOnApplyCell = std::move(value); }
    using TSlideColoringEvent =
        std::function<void(TGrCustomGridControl &sender, int index, TColor &slideColor,
                           TColor &gridColor, TSlideState state)>;
    void SetOnSlideColoring(TSlideColoringEvent value) { FOnSlideColoring = std::move(value); }
    using TColumnEvent = std::function<void(TGrCustomGridControl &sender, int col)>;
    using TColumnMoveEvent =
        std::function<void(TGrCustomGridControl &sender, int col, int fromPos, int toPos)>;
    using TDataChangeEvent =
        std::function<void(TGrCustomGridControl &sender, TDataChange change, int index)>;
    void SetOnColumnMove(TColumnMoveEvent value) { FOnColumnMove = std::move(value); }
    using TRowMoveEvent = std::function<void(TGrCustomGridControl &sender, int fromPos,
                                             int toPos, bool &accept)>;
    using TAfterRowMoveEvent =
        std::function<void(TGrCustomGridControl &sender, int fromPos, int toPos)>;
    void SetOnRowMove(TRowMoveEvent value) { FOnRowMove = std::move(value); }
    void SetOnAfterRowMove(TAfterRowMoveEvent value) { FOnAfterRowMove = std::move(value); }
    void SetOnColumnResize(TColumnEvent value) { FOnColumnResize = std::move(value); }
    void SetOnSlideChange(TColumnEvent value) { FOnSlideChange = std::move(value); }
    void SetOnDataChange(TDataChangeEvent value) { FOnDataChange = std::move(value); }
    void SetOnCellColoring(TCellColoringEvent value) { FOnCellColoring = std::move(value); }
    void SetOnDrawCellBackground(TDrawCellBackgroundEvent value)
    {
        FOnDrawCellBackground = std::move(value);
    }
    void SetOnCustomDrawCell(TCustomDrawCellEvent value) { FOnCustomDrawCell = std::move(value); }
    void SetOnPostDraw(TNotifyEvent value) { FOnPostDraw = std::move(value); }
    using TSortColumnEvent =
        std::function<void(TGrCustomGridControl &sender, int col, bool ascending)>;
    void SetOnSortColumn(TSortColumnEvent value) { FOnSortColumn = std::move(value); }

    // Rows, as the concrete grid keeps them.
    int GetRowCount() const override = 0;
    int GetRowHeight(int index) const override;
    // The concrete grid stores the height; the base tells OnChangeRowHeight.
    virtual void SetRowHeight(int index, int height);
    bool GetRowVisible(int index) const override;
    virtual void SetRowVisible(int index, bool visible);
    // The image a row's cells are painted with; none (-1) here.
    virtual int GetRowImageIndex(int index) const
    {
        (void)index;
        return -1;
    }
    // The row's level in the tree of rows; 0 here.
    virtual int GetRowLevel(int index) const
    {
        (void)index;
        return 0;
    }
    // The record of a row, which stays with the row as rows are inserted, deleted or
    // reordered; none for a place without a row, and none here, where rows hold no records.
    virtual const TRow *RowRecord(int row) const
    {
        (void)row;
        return nullptr;
    }
    virtual int GetVisibleRowCount() const = 0;
    virtual void AddRow(int count) = 0;
    // The text of a cell.
    virtual QString GetCells(int column, int row) const = 0;
    // The row is one of the selected rows.
    virtual bool GetSelected(int row) const = 0;
    virtual void SetSelected(int row, bool value) = 0;
    // Takes the Selected flag off every row.
    void ClearSelection();
    // The hint of a cell: what OnCellHint makes of an empty text.
    virtual QString GetCellHint(int column, int row);
    // What OnCellHint makes of a cell's hint.
    QString CellHintAfterEvent(int column, int row, QString hint);
    // The value of a cell as the column's display draws it.
    virtual void GetCellInfo(int column, int row, TCellInfo &info) const = 0;
    // The colour of a cell before selection and sorting change it: the column's colour.
    virtual TColor GetCellColor(int column, int row) const;
    virtual void DeleteRow(int index) = 0;
    // Moves a row within the rows; the base repaints the grid and ends editing.
    virtual void MoveRow(int fromIndex, int toIndex);
    // The column of that name; none for an empty or unknown name.
    TGrCustomColumn *ColumnByName(const QString &name) const;
    // The text of the named column's cell: empty for an unknown name, where setting it is
    // ignored, as for a cell outside the grid.
    QString CellsByName(const QString &name, int row) const;
    void SetCellsByName(const QString &name, int row, const QString &value);
    // Adds rows or deletes the last ones until the grid has that many; negative counts are
    // ignored.
    void SetRowCount(int value);

    int FirstRow() const { return FFirstRow; }
    int FirstVisibleRow() const { return FFirstVisibleRow; }
    int LastVisibleRow() const { return FLastVisibleRow; }
    int LastRowInView() const { return FLastRowInView; }
    int SelectedColumn() const { return FSelectedColumn; }
    int SelectedRow() const { return FSelectedRow; }
    // The current cell: SelectedColumn and SelectedRow.
    TGridCellPos GetSelectedCell() const { return {FSelectedColumn, FSelectedRow}; }

    // The geometry of the grid as it is now: areas, rows, cells and hit testing.
    TGrGridGeometry Geometry() const { return {Layout(), *FColumns, *this}; }

    // Areas, in client coordinates.
    TRect GetBodyRect() const;
    TRect GetHeaderRect() const;
    TRect GetInputRect() const;
    TRect GetFooterRect() const;
    TRect GetIndicatorRect() const;
    TRect GetScrollableRect() const;
    int GetFixedWidth() const;

    // Rows and cells.
    int GetRowTop(int index) const;
    TRect GetRowRect(int index) const;
    int GetSlideTop(int index) const;
    TRect GetSlideRect(int index) const;
    virtual TRect GetCellRect(int column, int row) const;
    TRect GetInputCellRect(int column) const;
    bool IsValidRow(int index) const { return index >= 0 && index < GetRowCount(); }
    bool IsValidCell(int column, int row) const
    {
        return FColumns->IsValidIndex(column) && IsValidRow(row);
    }
    int FirstVisibleRowFrom(int index) const;
    int LastVisibleRowAtOrBefore(int index) const;
    int LastFullyVisibleRow() const;
    // The same, comparing the running heights with the body's height instead of its bottom
    // (for navigation).
    int LastFullyVisibleRowInBody() const;
    int CountRowsInView(bool includeAbove) const;
    // The row N visible rows below FirstRow, for paging.
    int RowBelowFirst(int count) const;
    // The number of visible rows from the lower index up to the higher one, which is excluded.
    int VisibleRowsBetween(int from, int to) const;

    // Scrolling.
    void ScrollToRow(int index);
    void ScrollColumnIntoView(TGrCustomColumn &column);
    virtual void UpdateVertScrollBar();
    virtual void UpdateHorzScrollBar();
    int HorzScrollOffset(int oldPos, int newPos) override;
    int VertScrollOffset(int oldPos, int newPos) override;
    void AfterScroll(int kind) override;
    // How far the columns reach past the client's right edge; 0 when they fit.
    int HorizontalOverflow() const;

    // The width a column needs for its header and its cells: 2 × Padding + the widest + 5.
    enum TFitKind { fkHeaderAndRows, fkRowsOnly, fkHeaderOnly };
    void FitColumnToContent(TGrCustomColumn &column, TFitKind kind, bool skipHiddenRows);
    // The row's height becomes the tallest its visible columns' cells need, at least RowSize.
    void FitRowToContent(int row);

    // Every cell text, rows in order: the text starts with the separator, cells are separated
    // by it, and every row but the last ends with it and a line break; a line break inside a
    // cell is written as "%" and the line break.
    QString GridAsText(QChar separator) const;

    // The update counter: row operations skip their screen work while it is above 0.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount > 0; }
    int UpdateCount() const { return FUpdateCount; }

    // Marking areas for the next paint; nothing is drawn here.
    void RefreshArea(TGridArea area);
    void RefreshCell(int column, int row);
    // keepInside marks only the frame: the inside of the row or slide is left as painted.
    void RefreshRow(int index, bool keepInside);
    void RefreshSlide(int index, bool keepInside);
    void RefreshColumn(TGrCustomColumn &column, int area) override;


    // ---- selection, navigation and in-place editing ----
    using TCellEvent = std::function<void(TGrCustomGridControl &sender, int col, int row)>;
    using TAcceptCellEvent =
        std::function<void(TGrCustomGridControl &sender, int col, int row, bool &accept)>;
    using TCellValueEvent = std::function<void(TGrCustomGridControl &sender, int col, int row,
                                               const QString &value)>;
    using TEditAcceptEvent = std::function<void(TGrCustomGridControl &sender, int col, int row,
                                                const QString &value, bool &accept)>;
    using TEndEditingEvent = std::function<void(TGrCustomGridControl &sender, int col, int row,
                                                QString &value, bool &accept)>;
    using TSelectionMoveEvent = std::function<void(TGrCustomGridControl &sender, int &col,
                                                   int row, TMoveSelectionKey key)>;
    void SetOnBeforeSelect(TAcceptCellEvent value) { FOnBeforeSelect = std::move(value); }
    void SetOnSelectCell(TCellEvent value) { FOnSelectCell = std::move(value); }
    void SetOnDeselectCell(TCellEvent value) { FOnDeselectCell = std::move(value); }
    void SetOnSelectionMove(TSelectionMoveEvent value) { FOnSelectionMove = std::move(value); }
    void SetOnBeforeEdit(TAcceptCellEvent value) { FOnBeforeEdit = std::move(value); }
    void SetOnApplyEditText(TCellTextEvent value) { FOnApplyEditText = std::move(value); }
    void SetOnEdit(TCellValueEvent value) { FOnEdit = std::move(value); }
    void SetOnEditAccept(TEditAcceptEvent value) { FOnEditAccept = std::move(value); }
    void SetOnEditText(TCellTextEvent value) { FOnEditText = std::move(value); }
    void SetOnAfterEdit(TCellValueEvent value) { FOnAfterEdit = std::move(value); }
    void SetOnEndEditing(TEndEditingEvent value) { FOnEndEditing = std::move(value); }
    void SetOnEditEnter(TNotifyEvent value) { FOnEditEnter = std::move(value); }
    void SetOnEditExit(TNotifyEvent value) { FOnEditExit = std::move(value); }
    using TInputAcceptEvent = std::function<void(TGrCustomGridControl &sender, bool &accept)>;
    void SetOnInputAccept(TInputAcceptEvent value) { FOnInputAccept = std::move(value); }
    void SetOnInputAdded(TNotifyEvent value) { FOnInputAdded = std::move(value); }
    void SetOnInputSelectCell(TColumnEvent value) { FOnInputSelectCell = std::move(value); }
    bool TabLeaveControl() const { return FTabLeaveControl; }
    void SetTabLeaveControl(bool value) { FTabLeaveControl = value; }
    // Whether Tab walks the cells rather than leaving the grid; an in-place editor takes it on.
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool value) { FWantTabs = value; }

    virtual void SetCells(int column, int row, const QString &value) = 0;
    virtual bool CanSelectCell(int column, int row) const;
    virtual bool CanEdit() const { return true; }
    // Makes a cell current; Edit opens its editor. Refused by OnBeforeSelect, ignored for an
    // invalid or disabled column.
    virtual void SelectCell(int column, int row, bool edit, bool resetMultiSelect,
                            TShiftState shift);
    // Selects a row (-1: none) in the current column; ignored outside -1..RowCount - 1.
    void SetSelectedRow(int index);
    void SelectColumn(int column);
    void MoveDown(TShiftState shift, bool leaveAtEnd, bool wrapAtEnd);
    void MoveUp(TShiftState shift);
    void MoveBy(int count);
    void MoveLeft(TMoveSelectionKey key);
    void MoveRight(TMoveSelectionKey key);
    void TabForward(bool tab);
    void TabBackward(bool tab);
    void SelectFirstColumn();
    void SelectLastColumn();
    // Both goMultiSelect and goSelectFullRow: Ctrl and Shift clicks mark rows.
    bool IsMultiSelecting() const
    {
        return FOptions.testFlag(goMultiSelect) && FOptions.testFlag(goSelectFullRow);
    }
    // Rows were marked by Ctrl or Shift since the last plain selection.
    bool HasMultiSelection() const { return FMultiSelecting; }
    void SelectFirstRow(TShiftState shift);
    void SelectLastRow(TShiftState shift);
    // Marks every visible row from one index to the other selected and starts a
    // multi-selection; nothing when both are the same row.
    void MarkRowRange(int from, int to);

    // The in-place editor: opened on a cell, written back by ApplyEditing, closed by
    // EndEditing (which never writes the cell).
    void EditCell(int column, int row, const QString &text);
    void EditCellByKey(int column, int row, char32_t key);
    bool ApplyEditing();
    // False when OnEndEditing kept the editor open. OnEditExit is told once the editor has
    // hidden, while EditCol and EditRow still name the cell left.
    bool EndEditing();
    // Moves the open editor onto its cell, or onto its input cell while the input row is edited.
    void UpdateEditorPosition();
    // After the layout changed or the view scrolled: the editor follows its cell while the cell
    // is in view; otherwise the edit is written back and ends, so no editor stays over another
    // cell.
    void MoveEditor();
    // The input row: it holds the selection instead of a row; its editor writes the column's
    // InputValue, and AddInputRow appends a row from the input values.
    bool InputSelected() const { return FInputSelected; }
    void SetInputSelected(bool value);
    void EditInput(TGrCustomColumn &column, const QString &text);
    void EditInputByKey(TGrCustomColumn &column, char32_t key);
    void AddInputRow();
    bool IsInputEditing() const { return FInputEditing; }
    bool IsEditing() const { return FEditing; }
    // A row is being dragged to another place.
    bool IsMovingRow() const { return FMovingRow; }
    int EditCol() const { return FEditCol; }
    int EditRow() const { return FEditRow; }
    TGrCustomEdit *ActiveEditor() const;

    // TGrColumnsHost
    bool IsReadingColumns() const override { return false; }
    bool IsDestroying() const override { return FDestroying; }
    bool HasIndicator() const override { return FOptions.testFlag(goIndicator); }
    bool IsReportStyle() const override { return FGridStyle == gsReport; }
    int ClientWidth() const override;
    int HorzScrollPos() const override;
    QFont GridFont() const override { return font(); }
    TRect HeaderRect() const override { return GetHeaderRect(); }
    TRect InputRect() const override { return GetInputRect(); }
    TRect FooterRect() const override { return GetFooterRect(); }
    int CurrentColumn() const override { return FSelectedColumn; }
    int HotColumn() const override { return FHotColumn; }
    int PressedColumn() const override { return FPressedColumn; }

    // Header clicks, column resizing and column moving. The grid's mouse handling calls these
    // steps for points in the header and while a header action goes on; points are in client
    // coordinates.
    void SetOnHeaderClick(TColumnEvent value) { FOnHeaderClick = std::move(value); }
    void SetOnHeaderDblClick(TColumnEvent value) { FOnHeaderDblClick = std::move(value); }
    // The column whose resize grip is at x, -1 when none.
    int ColumnResizeGripAt(int x) const;
    // The visible column under x in the header, -1 when none.
    int HeaderColumnAt(int x) const;
    // The position a dragged column would take when dropped at x.
    int DropPosition(int x) const;
    bool IsResizingColumn() const { return FResizingColumn >= 0; }
    bool IsDraggingColumn() const { return FDraggingColumn; }
    TColumnDragBox &DragBox() const { return *FDragBox; }
    TDragArrow &DragArrow(bool upper) const { return upper ? *FUpperArrow : *FLowerArrow; }
    void HeaderMouseDown(QPoint point, bool doubleClick);
    void HeaderMouseMove(QPoint point, Qt::MouseButtons buttons);
    void HeaderMouseUp(QPoint point);
    // Forgets the header state, as focus loss and mouse leave do.
    void ResetHeaderState();
    // Row resizing at the indicator (with goRowResizing) and the footer.
    void SetOnFooterClick(TColumnEvent value) { FOnFooterClick = std::move(value); }
    // The row whose bottom edge is at the point in the indicator, -1 when none.
    int RowResizeEdgeAt(QPoint point) const;
    bool IsResizingRow() const { return FResizingRow >= 0; }
    void IndicatorMouseDown(QPoint point);
    void IndicatorMouseMove(QPoint point);
    void IndicatorMouseUp();
    void FooterMouseMove(QPoint point);
    void FooterMouseUp(QPoint point);
    // The mouse is over a cell (an invalid one hides the hint): the column's cursor, and the
    // whole text over a cut cell of a coShowTextFitHint column, else the cell's hint.
    void CellHover(int column, int row);
    // The window the header, footer and cell hints are shown in.
    const TGrHintWindow &HintWindow() const { return *FHintWindow; }

signals:
    // The mouse came over the grid, or left it (after the grid forgot its hover state).
    void OnMouseEnter();
    void OnMouseLeave();
    // Loading rows reached a cell; for handlers of a grid that loads its rows in steps.
    void OnLoadProgress(int col, int row);

protected:
    // Rows changed under the selection; the concrete grid keeps the selected cell itself.
    void SetSelectedCellDirect(int column, int row)
    {
        FSelectedColumn = column;
        FSelectedRow = row;
    }
    void FireDeselectCell(int column, int row);
    void FireEditAccept(int column, int row, const QString &value, bool &accept);
    void FireAfterEdit(int column, int row, const QString &value);
    void DataChange(TDataChange change, int index);
    // The text colour and font of a cell about to be drawn, as the base prepared them: the
    // column's font, bold for a bold selection, the highlight, column or disabled colour.
    virtual void PrepareCellText(int column, int row, TCellState state, TColor &textColor,
                                 QFont &font)
    {
        (void)column, (void)row, (void)state, (void)textColor, (void)font;
    }
    // A hidden cell is painted without its content: OnCellShowing may hide it.
    virtual bool IsCellHidden(int column, int row);
    // Tells OnMeasuringRowHeight, which may change it, the height a row is about to report.
    void MeasureRowHeight(int index, int &height) const;
    // Hides the editor and lets it go without events; the grid no longer edits.
    void ReleaseEditor();
    // Whether the shown editor lies over the cell: a cell edit that is not being closed.
    bool EditorCovers(int column, int row) const;
    // Before rows or columns move: closes the edit, released without writing when refused or
    // when OnEditExit opened another editor.
    void CloseEditorForMovedCells();
    // Tab, Enter and Esc in the editor, its text changes and the focus leaving it.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The focus left the editor or the grid: unless it went to the grid, the editor or one of
    // their popups, the edit is written back and closed.
    void CloseEditorOnLeaving(Qt::FocusReason reason);
    // Tab, Enter and Esc in the editor; whether the key is used up.
    bool EditorKeyPress(const QKeyEvent &key);
    // Closes the cell editor; once closed the grid's key handling gets the key (Enter moving
    // on with WantReturns).
    void CloseEditorAndPassOn(const QKeyEvent &key);
    // Whether the editor may open on the cell: editable column, grid not read-only,
    // OnBeforeEdit accepts.
    bool MayEdit(int column, int row);
    // OnBeforeEdit's verdict on a valid cell; true without a handler. Aborts when the handler
    // took the cell away (its column deleted or moved, a row deleted, another record put at
    // its place).
    bool AcceptBeforeEdit(int column, int row);
    // The key handling of the grid that the editor passes the keys it acts on to.
    virtual void GridKeyDown(int key, TShiftState shift, const QString &text)
    {
        (void)key;
        (void)shift;
        (void)text;
    }

    int ClientHeight() const;
    // Painting: the rows, then the headers; each step bounded by the clip.
    void paintEvent(QPaintEvent *event) override;
    virtual void Paint(QPainter &painter, const QRect &clip);
    virtual void PaintRows(QPainter &painter, const QRect &clip);
    virtual void PaintHeaders(QPainter &painter);
    virtual void PaintSlideHeaders(QPainter &painter);
    virtual void PaintSlides(QPainter &painter, const QRect &clip);
    // Hands the painter and the grid's state to the current display.
    TStyleDisplay &PrepareDisplay(QPainter &painter);
    void DrawSlideCaption(QPainter &painter, const TGrCustomColumn &column, int row);
    virtual void DrawCell(QPainter &painter, const QRect &clip, TGrCustomColumn &column, int row);
    // The state a cell is drawn in: selected (its text bold with aoBoldTextSelection) and
    // focused.
    TCellState CellDrawState(bool selected) const;
    // The font a cell's text is drawn in, and in textColor its colour: the column's (grey
    // while disabled, the highlight's when selected), then what the concrete grid prepares.
    QFont CellTextFont(TGrCustomColumn &column, int row, TCellState state, TColor &textColor);
    // The font the cell is drawn in now, in which its text is measured.
    QFont DrawnCellFont(int column, int row);
    void DrawEmptyCell(QPainter &painter, const QRect &clip, TGrCustomColumn &column, int row);
    // Keeps the painting of the edited cell (its rectangle within the grid lines) off the open
    // editor: the editor's rectangle, 1 pixel in and 1 more at the right, leaves the clip.
    void ExcludeEditor(QPainter &painter, const TGrCustomColumn &column, int row,
                       TRect rect) const;
    virtual void DrawIndicator(QPainter &painter, int row, bool selected, bool highlighted);
    void DrawFocusRect(QPainter &painter);
    // Marks the selection for repainting after focus, colour and row changes.
    void RepaintSelection();
    // A last row that passes the body's bottom is painted as an empty cell when set.
    virtual bool ClipLastRow() const { return false; }
    void focusInEvent(QFocusEvent *event) override;
    // The border: the area's frame, and over it the colour scheme's frame in the Office looks.
    bool event(QEvent *event) override;
    void UpdateBorder();
    // The window lost the activation: no drag, resize, move or press goes on.
    virtual void Deactivated();
    void focusOutEvent(QFocusEvent *event) override;
    // The cell is drawn as selected: it is the selected cell (or its row, with
    // goSelectFullRow) and the grid is focused or shows its selection while unfocused.
    virtual bool IsCellSelected(int column, int row) const;
    bool IsFocused() const;
    TColor GetCellBackground(int column, int row, bool selected) const;
    // What the columns report (codes of TColumnChange).
    virtual void ColumnChanged(TGrCustomColumn &column, int code, int value);
    virtual void ColumnsChanged(int kind);
    // A column added, deleted, cleared, inserted or moved: a deletion or a clear ends the edit
    // first, then the bar follows, the rows' cells, and OnDataChange is told.
    virtual void ColumnsDataChange(int kind, int index);
    // The rows' cells of the column follow the change; no cells here.
    virtual void ChangeColumnCells(int kind, int index)
    {
        (void)kind;
        (void)index;
    }
    // A coCanSort column becomes the sorted column and OnSortColumn is told; the concrete
    // grid's row store then sorts the rows.
    virtual void SortColumn(TGrCustomColumn &column, bool ascending);
    // A grown grid scrolls rows in from above while they fit below the last row; a new width
    // redistributes the auto-sized columns.
    void resizeEvent(QResizeEvent *event) override;
    // A new font reaches the columns that follow the grid's and resizes the text bands.
    void changeEvent(QEvent *event) override;
    // A row's line in the body: the row's height, or the slide size in slides style.
    int LineHeight(int row) const;
    // The body's height left below the last row; 0 when the rows reach the body's bottom.
    int SpaceBelowRows() const;
    // Scrolls rows in from above, one line at a time, while each fits below the last row.
    void ScrollRowsIntoSpaceBelow();
    // Header, indicator and footer points, and the header and row actions that go on, go to
    // their steps; cells are left to the concrete grid's input.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // The lines of a column or row being resized, drawn inverted over the painted grid.
    void PaintResizeLines(QPainter &painter);
    // Row moving by dragging a row's cells: the pressed row becomes the source; a move with
    // the left button held starts or continues the move (true while it runs); the release
    // moves the row to the drop target.
    void SetRowMoveSource(int row, QPoint point);
    bool RowMoveMouseMove(QPoint point, Qt::MouseButtons buttons);
    void FinishRowMove();
    // The drop target's marker: a red line along the target row's top edge with an arrow at
    // each end.
    void PaintRowMoveMarker(QPainter &painter);

    int FFirstRow = 0;
    int FFirstVisibleRow = 0;
    int FLastVisibleRow = 0;
    int FLastRowInView = 0;
    int FSelectedColumn = 0;
    int FSelectedRow = -1;

private:
    void UpdateGridSpace();
    // Rows and the input row take the font's text line and 2 pixels, header and footer (with
    // their frames) the line and 4, never less than their defaults.
    void FitSizesToFont();
    // Whether some of the edited cell (or input cell) shows in the body.
    bool EditedCellInView() const;
    // The cell's grid lines, each where its space is above 0.
    void DrawGridLines(QPainter &painter, const TRect &rect, TColor gridColor, bool lastRow,
                       bool lastColumn) const;
    // The paint rectangle of a cell and the clip around it (the grid-line spaces included, cut
    // at the body's bottom).
    TRect PaintRect(const TGrCustomColumn &column, const TRect &cellRect) const;
    void ClipCell(QPainter &painter, const TRect &rect) const;
    bool IsBehindFixedColumns(const TGrCustomColumn &column) const;
    // The settings and state the geometry depends on.
    TGridLayout Layout() const;
    void InvalidateRect(const TRect &rect);
    // Marks the band of the given width along the inside of the rectangle's edges.
    void InvalidateFrame(const TRect &rect, int width);

    std::unique_ptr<TGrColumns> FColumns;
    TAppearanceOptions FAppearanceOptions = {aoHideSelection, aoHighlightSlideCells};
    bool FAutoScroll = false;
    QString FCaption;
    TColor FColor = clWindow;
    int FFooterSize = 18;
    TGridStyle FGridStyle = gsReport;
    TColor FGridLinesColor = clBtnFace;
    TGridLinesStyle FGridLinesStyle = lsNormal;
    int FHeaderSize = 18;
    bool FHideScrollBar = true;
    TColor FHighlightedTextColor = clHighlightText;
    TColor FInactiveSelectionColor = clBtnFace;
    int FInputSize = 16;
    TGridOptions FOptions = goHeader;
    bool FReadOnly = false;
    int FRowSize = 16;
    TColor FSelectionColor = clHighlight;
    int FSlideSize = 80;
    TSortedStyle FSortedStyle = soDefault;
    std::array<int, 5> FGridSpace{};
    int FUpdateCount = 0;
    // The client width the slides were last anchored to; -1 before the first resize.
    int FSlidesWidth = -1;
    bool FDestroying = false;
    TCellColoringEvent FOnCellColoring;
    TDrawCellBackgroundEvent FOnDrawCellBackground;
    TCustomDrawCellEvent FOnCustomDrawCell;
    TNotifyEvent FOnPostDraw;
    TCustomDrawIndicatorEvent FOnCustomDrawIndicator;
    TCustomDrawPartEvent FOnCustomDrawHeader;
    TCustomDrawPartEvent FOnCustomDrawFooter;
    TChangeRowHeightEvent FOnChangeRowHeight;
    TMeasuringRowHeightEvent FOnMeasuringRowHeight;
    TCellShowingEvent FOnCellShowing;
    TBorderStyle FBorderStyle = bsSingle;
    THeaderStyle FHeaderStyle = hsAuto;
    // One display per header style, in the order of THeaderStyle.
    std::array<std::unique_ptr<TStyleDisplay>, 7> FDisplays;
    bool FEnableVisualStyles = true;
    TDrawingOptions FIndicatorDrawingOptions = doNormal;
    TCellTextEvent FOnCellHint;
    TCellTextEvent FOnApplyCell;
    TSlideColoringEvent FOnSlideColoring;
    TGridSlideOptions FSlidesOptions = {soFrame, soHideSelection};
    TColor FSlideSelectionColor = clWindow;
    TColumnMoveEvent FOnColumnMove;
    TColumnEvent FOnColumnResize;
    TColumnEvent FOnSlideChange;
    TDataChangeEvent FOnDataChange;
    TGrCustomColumn *FSortedColumn = nullptr;
    TSortColumnEvent FOnSortColumn;
    bool FTabLeaveControl = true;
    bool FWantTabs = false;
    // Rows are marked by Ctrl and Shift; the anchor is where a Shift range starts.
    bool FMultiSelecting = false;
    bool FInputSelected = false;
    bool FInputEditing = false;
    int FInputCol = -1;
    TInputAcceptEvent FOnInputAccept;
    TNotifyEvent FOnInputAdded;
    TColumnEvent FOnInputSelectCell;
    // Opens the editor on the column's input cell with the text, or with the key typed (0: no
    // key).
    void OpenInputEditor(TGrCustomColumn &column, const QString &text, char32_t key);
    int FAnchorRow = -1;
    // Ctrl toggles the row, Shift marks the range from the anchor; true when it did either.
    bool MarkRows(int row, TShiftState shift);
    // The rows the selection left and reached: their bands, or their slides with the focus
    // frames in the slides style.
    void RefreshRowsOrSlides(int oldRow, int row);
    bool FEditing = false;
    int FEditCol = -1;
    int FEditRow = -1;
    bool FSettingEditorText = false;
    QPointer<TGrCustomEdit> FActiveEditor;
    TAcceptCellEvent FOnBeforeSelect;
    TCellEvent FOnSelectCell;
    TCellEvent FOnDeselectCell;
    TSelectionMoveEvent FOnSelectionMove;
    TAcceptCellEvent FOnBeforeEdit;
    TCellTextEvent FOnApplyEditText;
    TCellValueEvent FOnEdit;
    TEditAcceptEvent FOnEditAccept;
    TCellTextEvent FOnEditText;
    TCellValueEvent FOnAfterEdit;
    TEndEditingEvent FOnEndEditing;
    TNotifyEvent FOnEditEnter;
    TNotifyEvent FOnEditExit;
    bool AttachEditor(TGrCustomEdit &editor, TGrCustomColumn &column, int col, int row);
    // The grid sets the editor's text itself: no OnEdit for it, nor for the column's own
    // rewrite of the loaded text when the column is given. A text the caller gave to edit
    // counts as an edit and fires OnEdit.
    void SetEditorText(const QString &text, TGrCustomColumn *loadedBy = nullptr,
                       bool givenToEdit = false);
    // Before another editor opens: the open edit is written back and closed. False when an
    // editor stays open (a handler refused the close or opened one of its own).
    bool EndEditForAnother();
    // Calls OnEndEditing; false when the handler ended the edit itself, say by changing the
    // rows (the cells named move, so the edit closes from inside the handler).
    bool AskEndEditing(QString &value, bool &accept);
    bool FAskingEndEditing = false;
    // EndEditing, and whether no editor is open after it: OnEditExit may open another one.
    bool CloseEditor();
    // Step one of letting the editor go: unhooked, the focus back to the grid, hidden, and
    // the edited cell or input cell repainted.
    void HideEditor();
    // The last step: no edit, no input column, no active editor.
    void ClearEditState();
    // Between hiding the editor and clearing the edit state (while OnEditExit runs): the edit
    // still names its cell, but nothing is written, closed twice or shown again.
    bool FEndingEdit = false;

    // Header actions.
    void CreateHeaderTools();
    void DragBoxMove(int screenX, int screenY);
    void DragBoxDrop(int screenX, int screenY);
    bool InHeaderBand(QPoint point) const;
    // Where the scrollable columns start: right of the indicator and the fixed columns.
    int ScrollableLeft() const;
    // A column's left edge as it shows on the screen.
    int VisibleLeft(const TGrCustomColumn &column) const;
    bool InHeader(QPoint point) const;
    bool InFooter(QPoint point) const;
    bool InIndicator(QPoint point) const;
    bool DropAllowed(int dropPosition) const;
    void PlaceDragArrows(int dropPosition);
    void SetHotColumn(int column);
    void SetPressedColumn(int column);
    void InvalidateResizeLines();
    void DropDeletedColumns();
    // The hint window shows one hint at a time, with its top-left corner at the point, while
    // the mouse stays within the area: the header or footer of its column, or its cell.
    enum class THintKind { None, Footer, Header, TextFit, Cell };
    void ShowHint(THintKind kind, QPoint at, const QString &text, const TRect &area);
    void HideHint();
    // Leaving the area of the hint shown hides it.
    void HideHintOutside(QPoint point);
    // A click or a turn of the wheel in the grid, a key, or the grid hiding ends the hint
    // shown. The cell or column it belonged to shows it again only once the mouse has left.
    void HideHintOn(const QEvent &event);
    bool viewportEvent(QEvent *event) override;
    TColumnEvent FOnHeaderClick;
    TColumnEvent FOnHeaderDblClick;
    TColumnEvent FOnFooterClick;
    int FFooterHintColumn = -1;
    int FResizingRow = -1;
    int FRowLine = 0;
    int FHotColumn = -1;
    int FPressedColumn = -1;
    int FHintColumn = -1;
    int FHintCellColumn = -1;
    int FHintCellRow = -1;
    THintKind FHintKind = THintKind::None;
    TRect FHintArea;
    bool FHeaderPressed = false;
    // The header column under the last left press, a candidate for dragging.
    int FDragColumn = -1;
    QPoint FPressPoint;
    bool FDraggingColumn = false;
    int FResizingColumn = -1;
    int FResizeDelta = 0;
    int FResizeLeftLine = 0;
    int FResizeRightLine = 0;
    TColumnDragBox *FDragBox = nullptr;
    TDragArrow *FUpperArrow = nullptr;
    TDragArrow *FLowerArrow = nullptr;
    TGrHintWindow *FHintWindow = nullptr;
    int FRowMoveSource = -1;
    QPoint FRowMovePress;
    bool FMovingRow = false;
    // The row before which the moved row goes; -1 outside the rows.
    int FRowMoveTarget = -1;
    TRowMoveEvent FOnRowMove;
    TAfterRowMoveEvent FOnAfterRowMove;
};

} // namespace tolvane

Q_DECLARE_OPERATORS_FOR_FLAGS(tolvane::TGridOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(tolvane::TCellState)
Q_DECLARE_OPERATORS_FOR_FLAGS(tolvane::TGridSlideOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(tolvane::TSlideState)
Q_DECLARE_OPERATORS_FOR_FLAGS(tolvane::TAppearanceOptions)
