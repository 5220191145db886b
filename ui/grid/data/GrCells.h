#pragma once
// The row store of the report grid: one list of typed cells per column and one list of row
// objects, kept in step, with the sort by one column.
#include "platform/UDateTime.h"
#include "ui/base/data/UColors.h"
#include "ui/base/data/UFontStyles.h"
#include "ui/grid/data/GrColumns.h"

#include <QFlags>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

// The dotted key of a text ("10.0.0.2"): up to four decimal components, missing ones 0.
struct TDottedKey
{
    int Parts[4] = {0, 0, 0, 0};
};
TDottedKey DottedKey(const QString &text);
// Address order: the first unequal component, from the first on, decides; <0, 0 or >0.
int CompareDottedKeys(const TDottedKey &a, const TDottedKey &b);

class TCells;

TFontStyles FontStyles(const QFont &font);

// One cell: a typed value with conversions to and from boolean, date-time, float, integer and
// text. A cell does not know its column or row: what needs the position (running numbers,
// virtual texts, display colours, the change notification) uses the position of the store's
// last GetCell, so a caller fetches a cell right before using it.
class TCell
{
public:
    explicit TCell(TCells &cells);
    virtual ~TCell() = default;
    TCell(const TCell &) = delete;
    TCell &operator=(const TCell &) = delete;

    TCells &Cells() const { return FCells; }
    intptr_t Reference() const { return FReference; }
    void SetReference(intptr_t value) { FReference = value; }
    TFontStyles FontStyle() const { return FFontStyle; }
    void SetFontStyle(TFontStyles value) { FFontStyle = value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    const QString &Hint() const { return FHint; }
    void SetHint(const QString &value) { FHint = value; }
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor value);
    bool Hidden() const { return FFlags & HiddenFlag; }
    void SetHidden(bool value);
    bool Initialising() const { return FFlags & InitialisingFlag; }
    void EndInitialising() { FFlags &= ~InitialisingFlag; }

    // The colours the grid draws the cell at the store's remembered position with.
    virtual TColor GetDisplayColor() const;
    virtual TColor GetDisplayFontColor() const;

    virtual bool GetAsBoolean() const = 0;
    virtual TDateTime GetAsDateTime() const = 0;
    virtual double GetAsFloat() const = 0;
    virtual int GetAsInteger() const = 0;
    virtual QString GetAsString() const = 0;
    // Tells the store that the value changed.
    virtual void Changed();
    // A subclass stores the value first and then calls the base, which reports the change.
    virtual void SetAsBoolean(bool value);
    virtual void SetAsDateTime(TDateTime value);
    virtual void SetAsFloat(double value);
    virtual void SetAsInteger(int value);
    virtual void SetAsString(const QString &value);
    virtual void Clear();

private:
    static constexpr uint8_t HiddenFlag = 1;
    static constexpr uint8_t InitialisingFlag = 2;

    TCells &FCells;
    intptr_t FReference = 0;
    TFontStyles FFontStyle;
    TColor FColor = clWindow;
    QString FHint;
    TColor FFontColor = 0;
    uint8_t FFlags = InitialisingFlag;
};

// One row of the store: its place in the row tree, height and flags.
struct TRow
{
    // The rows added under this one and still in the store.
    int ChildCount = 0;
    bool Expanded = true;
    int ImageIndex = -1;
    int Level = 0;
    // None for a top row, and for a child whose parent was deleted.
    TRow *Parent = nullptr;
    int Height = 0;
    bool Selected = false;
    // False while a collapsed ancestor hides the row.
    bool Shown = true;
    // The row's own visibility.
    bool Visible = true;
};

// The store's operations on the columns, as the grid forwards them from its collection.
enum TCellsColumnChange {
    ccAddColumn = cdAddColumn,
    ccDeleteColumn = cdDeleteColumn,
    ccClearColumns = cdClearColumns,
    ccInsertColumn = cdInsertColumn,
    ccMoveColumn = cdMoveColumn,
};

class TCells
{
public:
    explicit TCells(TGrColumns &columns);
    ~TCells();
    TCells(const TCells &) = delete;
    TCells &operator=(const TCells &) = delete;

    TGrColumns &Columns() const { return FColumns; }
    int ColumnCount() const { return int(FColumnLists.size()); }
    int RowCount() const { return int(FRows.size()); }
    // The rows both Visible and Shown.
    int VisibleRowCount() const { return FVisibleRows; }
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int value) { FDefaultRowHeight = value; }
    bool IsSorted() const { return FSorted; }
    int SortedColumn() const { return FSortedColumn; }
    bool SortedDescending() const { return FDescending; }
    int CurrentColumn() const { return FCurrentColumn; }
    int CurrentRow() const { return FCurrentRow; }

    // Remembers (col, row) as the current position and returns that cell. A column or row
    // outside the store raises EListError "List index out of bounds (n)" with the bad index.
    TCell &GetCell(int col, int row);
    TRow &GetRow(int index) const;
    int IndexOfRow(const TRow &row) const;
    // The rows right after row index with a greater level, and among them those one level down.
    int DescendantCount(int index) const;
    int DirectChildCount(int index) const;

    // Follows a change of the columns (TCellsColumnChange); only the low seven bits of the kind
    // count. A column beyond MaxGridColumns raises EListError.
    void ColumnsChanged(int kind, int index, int index2 = 0);
    void AddRows(int count);
    void InsertRow(int index);
    void AddChildRow(int parentIndex, int index);
    void DeleteRow(int index);
    void ClearRows();
    void MoveRow(int curIndex, int newIndex);
    void ExchangeRows(int index1, int index2);
    void SetRowShown(int index, bool value);
    void SetRowVisible(int index, bool value);
    void Sort(int column, TSortType sortType, bool fullResort, bool descending);

    // Called by every cell change; clears the sorted flag.
    void DoCellChange();
    int DoCompare(TCell &cell1, TCell &cell2);

    // Set by the grid: a cell changed at (col, row); two cells compare for a custom sort; the
    // colours a cell at (col, row) is drawn with.
    std::function<void(TCells &, int col, int row)> OnChange;
    std::function<void(TCells &, TCell &cell1, TCell &cell2, int &compare)> OnCompare;
    std::function<TColor(int col, int row)> OnDisplayColor;
    std::function<TColor(int col, int row)> OnDisplayFontColor;

private:
    using TCellList = std::vector<std::unique_ptr<TCell>>;
    enum class TCreatePath { Add, InsertColumn, InsertRow, AddChildRow };

    // What a new cell of a column takes from it; worked out once for a run of new rows.
    struct TCellPattern
    {
        TGrCustomColumn *Column = nullptr;
        int Kind = dkText;
        TFontStyles FontStyle;
        TColor FontColor = 0;
        TColor Color = clWindow;
    };
    TCellPattern PatternOf(int column) const;
    std::unique_ptr<TCell> CreateCell(const TCellPattern &pattern, TCreatePath path);
    std::unique_ptr<TCell> CreateCell(int column, TCreatePath path)
    {
        return CreateCell(PatternOf(column), path);
    }
    std::unique_ptr<TRow> NewRow() const;
    void CheckRow(int index) const;
    void SwapRows(int index1, int index2);
    // The visible-row counter counts the rows that are both Visible and Shown.
    static bool IsCounted(const TRow &row);
    // Takes a row going out of the tree: its parent counts one child less, and its children
    // lose their parent.
    void Unlink(TRow &row);
    void SetRowFlag(TRow &row, bool TRow::*flag, bool value);
    // What a cell sorts by under a sort type, worked out once per sort; a custom sort asks
    // OnCompare with the cells themselves.
    struct TSortKey
    {
        TCell *Cell = nullptr;
        double Number = 0;
        QString Text;
        TDottedKey Dotted;
    };
    static TSortKey SortKey(TCell &cell, TSortType sortType);
    // <0, 0 or >0.
    int CompareKeys(const TSortKey &key1, const TSortKey &key2, TSortType sortType);
    void QuickSort(int column, TSortType sortType, bool descending);

    TGrColumns &FColumns;
    std::vector<TCellList> FColumnLists;
    std::vector<std::unique_ptr<TRow>> FRows;
    int FCurrentColumn = 0;
    int FCurrentRow = 0;
    int FDefaultRowHeight = 16;
    bool FSorted = false;
    int FSortedColumn = -1;
    bool FDescending = false;
    int FVisibleRows = 0;
};

} // namespace tolvane

