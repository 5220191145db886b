#pragma once
// The report grid that forms place: the grid control on one row store of typed cells, with
// the row operations that keep the view and the selection in step with the store.
#include "ui/grid/data/GrCells.h"
#include "ui/grid/GrCustomGrid.h"

namespace tolvane {

class TGrReportGrid : public TGrCustomGrid
{
    Q_OBJECT

public:
    explicit TGrReportGrid(QWidget *parent = nullptr);
    ~TGrReportGrid() override;

    TCells &CellStore() { return *FCellStore; }
    // The cell object; a column or row outside the grid raises EListError.
    TCell &Cell(int column, int row) { return FCellStore->GetCell(column, row); }
    // The cell of the named column; an unknown name or a row outside the grid raises
    // EListError.
    TCell &CellByName(const QString &name, int row);
    TRow &Row(int index) const { return FCellStore->GetRow(index); }
    int RowCount() const { return GetRowCount(); }
    int LastAddedRow() const { return FLastAddedRow; }

    int GetRowCount() const override { return FCellStore->RowCount(); }
    int GetRowHeight(int index) const override;
    void SetRowHeight(int index, int height) override;
    bool GetRowVisible(int index) const override;
    int GetRowImageIndex(int index) const override;
    int GetRowLevel(int index) const override;
    void SetRowVisible(int index, bool visible) override;
    int GetVisibleRowCount() const override { return FCellStore->VisibleRowCount(); }
    void SetRowSize(int value) override;
    // Appends rows, filled with the columns' default values under goUseDefaultValues.
    void AddRow(int count) override;
    // Inserts an empty row before index (RowCount appends) and moves the selection down by one.
    void InsertRow(int index);
    void DeleteRow(int index) override;
    void ClearRows();
    // Adds a child row right after the row, or after all its descendants; returns its index.
    int AddChildRow(int index, bool asLastChild);
    bool GetExpanded(int index) const { return FCellStore->GetRow(index).Expanded; }
    // Shows or hides the row's descendants; a collapsed descendant keeps its own hidden.
    void SetExpanded(int index, bool value);
    using TRowExpandEvent = std::function<void(TGrReportGrid &sender, int row)>;
    void SetOnExpand(TRowExpandEvent value) { FOnExpand = std::move(value); }
    // Recomputes the footer aggregate of every column with a formula; with visibleOnly hidden
    // rows do not count.
    void CalculateFooter(bool visibleOnly);
    using TCalculateRowEvent = std::function<void(TGrReportGrid &sender, int row, bool &accept)>;
    using TFooterValueEvent = std::function<void(TGrReportGrid &sender, int col, double &value)>;
    void SetOnCalculateRow(TCalculateRowEvent value) { FOnCalculateRow = std::move(value); }
    void SetOnFooterCalculate(TFooterValueEvent value) { FOnFooterCalculate = std::move(value); }
    void SetOnColumnFooterValue(TFooterValueEvent value)
    {
        FOnColumnFooterValue = std::move(value);
    }
    // Appends rows without default values and events.
    void AppendRows(int count);
    void MoveRow(int fromIndex, int toIndex) override;
    // Exchanges two rows; an open edit ends first, as rows moving end it.
    void SwapRows(int index1, int index2);
    // Sets the Selected flag of the rows from one index to the other; ignored for invalid rows.
    void SelectRange(int fromIndex, int toIndex, bool value);
    // Ignored for an invalid row.
    void SetSelected(int index, bool value) override;
    int SelectedCount() const;
    int StartRowCount() const { return FStartRowCount; }
    // More rows are appended; fewer delete rows from the top.
    void SetStartRowCount(int value);
    // The text of a cell; empty for a cell outside the grid.
    QString GetCells(int column, int row) const override;
    // Ignored for a cell outside the grid.
    void SetCells(int column, int row, const QString &value) override;
    bool GetSelected(int row) const override;
    void GetCellInfo(int column, int row, TCellInfo &info) const override;
    TColor GetCellColor(int column, int row) const override;
    // The hint stored in the cell, which OnCellHint may change.
    QString GetCellHint(int column, int row) override;

    using TCompareEvent = std::function<void(TGrReportGrid &sender, TCell &cell1, TCell &cell2,
                                             int &compare)>;
    // Orders the cells of a column sorted with stCustom.
    void SetOnCompare(TCompareEvent value) { FOnCompare = std::move(value); }
    using TCellChangeEvent = std::function<void(TGrReportGrid &sender, int col, int row)>;
    void SetOnChange(TCellChangeEvent value) { FOnChange = std::move(value); }
    void SetOnAfterSort(TColumnEvent value) { FOnAfterSort = std::move(value); }
    using TCellFormatingEvent =
        std::function<void(TGrReportGrid &sender, int col, int row, TColor &textColor,
                           TFontStyles &fontStyle, TCellState state)>;
    void SetOnCellFormating(TCellFormatingEvent value) { FOnCellFormating = std::move(value); }

protected:
    void ChangeColumnCells(int kind, int index) override;
    // Sorts the rows by a column that allows it; the selected row stays selected.
    void SortColumn(TGrCustomColumn &column, bool ascending) override;
    // The cell's own style and colour, then OnCellFormating.
    void PrepareCellText(int column, int row, TCellState state, TColor &textColor,
                         QFont &font) override;
    // The cell's hidden mark, then OnCellShowing.
    bool IsCellHidden(int column, int row) override;
    void LoadPlay(TColumnPlay &play) override;
    void ApplyPlay(TColumnPlay &play) override;
    const TRow *RowRecord(int row) const override
    {
        return IsValidRow(row) ? &Row(row) : nullptr;
    }

private:
    // What became of a row: inserting and deleting move the rows after it in the store,
    // showing and hiding move none.
    enum class TRowChange { Inserted, Deleted, Shown, Hidden };
    // Keeps the first row in view and the scroll bar in step after the row of the given index
    // changed.
    void ScrollRowsBelow(int index, TRowChange change);
    // Deletes one row from the store, keeping the rows in view where they are.
    void DeleteStoreRow(int index);
    // The cell's value by the column's data kind; const because it only reads the store.
    void FillCellInfo(int column, int row, TCellInfo &info) const;
    void FillDefaultValues(int fromRow, int toRow);
    double FooterValue(int column, TFormulaKind kind, bool visibleOnly);
    // First and last visible rows from the store's flags.
    void FindVisibleRows();
    // After rows changed places: the first row in view is again the one with as many visible
    // rows above it as the scroll bar's position counts, and the first and last visible rows
    // are found anew.
    void FollowReorderedRows();

    std::unique_ptr<TCells> FCellStore;
    int FLastAddedRow = 0;
    int FStartRowCount = 0;
    TCellChangeEvent FOnChange;
    TCompareEvent FOnCompare;
    TColumnEvent FOnAfterSort;
    TCellFormatingEvent FOnCellFormating;
    TRowExpandEvent FOnExpand;
    TCalculateRowEvent FOnCalculateRow;
    TFooterValueEvent FOnFooterCalculate;
    TFooterValueEvent FOnColumnFooterValue;
};

} // namespace tolvane
