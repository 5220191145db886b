/*
 * Keeps one list of cells per column beside one list of row objects, so that position r means the
 * same row in each of them; row inserts, deletes, moves and swaps touch all the lists to keep it
 * so. New cells come from CreateCell, which takes kind, font and colours from the column. GetCell
 * remembers its position, and a change in a cell travels from Changed to DoCellChange, which hands
 * that position to OnChange. Sort works out its keys first and then swaps whole rows.
 */
#include "ui/grid/data/GrCells.h"

#include "data/memory/UDlClasses.h"
#include "platform/UFormatSettings.h"
#include "ui/grid/data/GrCellClasses.h"
#include "ui/grid/data/GrVirtualColumn.h"

#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace tolvane {

TFontStyles FontStyles(const QFont &font)
{
    TFontStyles styles;
    styles.setFlag(fsBold, font.bold());
    styles.setFlag(fsItalic, font.italic());
    styles.setFlag(fsUnderline, font.underline());
    styles.setFlag(fsStrikeOut, font.strikeOut());
    return styles;
}

// ---- cell ----

TCell::TCell(TCells &cells) : FCells(cells) {}

// While the cell is initialising the colour is stored silently, which lets CreateCell set it up
// without calling OnChange or unsorting the store.
void TCell::SetColor(TColor value)
{
    FColor = value;
    if (!Initialising())
        Changed();
}

void TCell::SetFontColor(TColor value)
{
    FFontColor = value;
    if (!Initialising())
        Changed();
}

void TCell::SetHidden(bool value)
{
    if (value)
        FFlags |= HiddenFlag;
    else
        FFlags &= ~HiddenFlag;
}

TColor TCell::GetDisplayColor() const
{
    if (FCells.OnDisplayColor)
        return FCells.OnDisplayColor(FCells.CurrentColumn(), FCells.CurrentRow());
    return FColor;
}

TColor TCell::GetDisplayFontColor() const
{
    if (FCells.OnDisplayFontColor)
        return FCells.OnDisplayFontColor(FCells.CurrentColumn(), FCells.CurrentRow());
    return FFontColor;
}

void TCell::Changed()
{
    FCells.DoCellChange();
}

void TCell::SetAsBoolean(bool)
{
    Changed();
}

void TCell::SetAsDateTime(TDateTime)
{
    Changed();
}

void TCell::SetAsFloat(double)
{
    Changed();
}

void TCell::SetAsInteger(int)
{
    Changed();
}

void TCell::SetAsString(const QString &)
{
    Changed();
}

void TCell::Clear()
{
    Changed();
}

// ---- store ----

TCells::TCells(TGrColumns &columns) : FColumns(columns) {}

TCells::~TCells() = default;

TCells::TCellPattern TCells::PatternOf(int column) const
{
    TCellPattern pattern;
    if (!FColumns.IsValidIndex(column))
        return pattern;
    pattern.Column = &FColumns.Item(column);
    pattern.Kind = pattern.Column->DataKind();
    pattern.FontStyle = FontStyles(pattern.Column->Font());
    pattern.FontColor = pattern.Column->FontColor();
    pattern.Color = pattern.Column->Color();
    return pattern;
}

// The class depends on the path as well as on the kind. An increment column gets a TIntegerCell
// from InsertColumn and InsertRow but a TIncrementCell from Add and AddChildRow; a guid column
// gets a TGuidCell from Add and InsertColumn but a TStringCell otherwise. One column can therefore
// mix classes, so do not cast a cell by its column's kind.
std::unique_ptr<TCell> TCells::CreateCell(const TCellPattern &pattern, TCreatePath path)
{
    std::unique_ptr<TCell> cell;
    switch (pattern.Kind) {
    case dkIncrement:
        if (path == TCreatePath::InsertColumn || path == TCreatePath::InsertRow)
            cell = std::make_unique<TIntegerCell>(*this);
        else
            cell = std::make_unique<TIncrementCell>(*this);
        break;
    case dkBoolean:
        cell = std::make_unique<TBooleanCell>(*this);
        break;
    case dkDateTime:
        cell = std::make_unique<TDateTimeCell>(*this);
        break;
    case dkFloat:
        cell = std::make_unique<TFloatCell>(*this);
        break;
    case dkGuid:
        if (path == TCreatePath::Add || path == TCreatePath::InsertColumn)
            cell = std::make_unique<TGuidCell>(*this);
        else
            cell = std::make_unique<TStringCell>(*this);
        break;
    case dkInteger:
        cell = std::make_unique<TIntegerCell>(*this);
        break;
    case dkVirtual:
        cell = std::make_unique<TVirtualCell>(*this, *pattern.Column);
        break;
    default:
        cell = std::make_unique<TStringCell>(*this);
    }
    if (pattern.Column) {
        cell->SetFontStyle(pattern.FontStyle);
        if (path != TCreatePath::AddChildRow)
            cell->SetFontColor(pattern.FontColor);
        cell->SetColor(pattern.Color);
    }
    // Must come after the colours: once the flag is off, SetColor reports a change at whatever
    // position GetCell last remembered.
    cell->EndInitialising();
    return cell;
}

std::unique_ptr<TRow> TCells::NewRow() const
{
    auto row = std::make_unique<TRow>();
    row->Height = FDefaultRowHeight;
    return row;
}

void TCells::CheckRow(int index) const
{
    CheckListIndex(index, RowCount());
}

// Both indexes are checked before the position is stored, so a failed call leaves the remembered
// position as it was.
TCell &TCells::GetCell(int col, int row)
{
    CheckListIndex(col, ColumnCount());
    CheckRow(row);
    FCurrentColumn = col;
    FCurrentRow = row;
    return *FColumnLists[size_t(col)][size_t(row)];
}

TRow &TCells::GetRow(int index) const
{
    CheckRow(index);
    return *FRows[size_t(index)];
}

int TCells::IndexOfRow(const TRow &row) const
{
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].get() == &row)
            return int(i);
    return -1;
}

// Goes by row order and Level, not by Parent, and stops at the first row that is not deeper. With
// levels 0, 1, 2, 1, 0 the first row has 3 descendants, and DirectChildCount gives 2 for it.
int TCells::DescendantCount(int index) const
{
    const int level = GetRow(index).Level;
    int count = 0;
    for (size_t i = size_t(index) + 1; i < FRows.size() && FRows[i]->Level > level; ++i)
        ++count;
    return count;
}

int TCells::DirectChildCount(int index) const
{
    const int level = GetRow(index).Level;
    int count = 0;
    for (size_t i = size_t(index) + 1; i < FRows.size() && FRows[i]->Level > level; ++i)
        if (FRows[i]->Level == level + 1)
            ++count;
    return count;
}

// The column collection must already hold an added or inserted column when this is called, because
// the new cells read their pattern from it.
void TCells::ColumnsChanged(int kind, int index, int index2)
{
    switch (kind & 0x7F) {
    case ccAddColumn: {
        if (ColumnCount() >= MaxGridColumns)
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(ColumnCount()));
        TCellList cells;
        cells.reserve(FRows.size());
        for (size_t row = 0; row < FRows.size(); ++row)
            cells.push_back(CreateCell(FColumns.Count() - 1, TCreatePath::Add));
        // The column goes to the end and shifts no index, so the sorted flag may stay.
        FColumnLists.push_back(std::move(cells));
        break;
    }
    case ccDeleteColumn:
        CheckListIndex(index, ColumnCount());
        FColumnLists.erase(FColumnLists.begin() + index);
        // The sorted column's index may now name another column.
        FSorted = false;
        if (FColumnLists.empty()) {
            FRows.clear();
            FVisibleRows = 0;
        }
        break;
    case ccClearColumns:
        FColumnLists.clear();
        FRows.clear();
        FVisibleRows = 0;
        break;
    case ccInsertColumn: {
        if (ColumnCount() >= MaxGridColumns)
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(ColumnCount()));
        CheckListIndex(index, ColumnCount() + 1);
        TCellList cells;
        cells.reserve(FRows.size());
        for (size_t row = 0; row < FRows.size(); ++row)
            cells.push_back(CreateCell(index, TCreatePath::InsertColumn));
        FColumnLists.insert(FColumnLists.begin() + index, std::move(cells));
        FSorted = false;
        break;
    }
    case ccMoveColumn: {
        CheckListIndex(index, ColumnCount());
        CheckListIndex(index2, ColumnCount());
        TCellList moving = std::move(FColumnLists[size_t(index)]);
        FColumnLists.erase(FColumnLists.begin() + index);
        // index2 counts after the removal, so it is the final position: moving 0 to 2 in A B C D
        // gives B C A D.
        FColumnLists.insert(FColumnLists.begin() + index2, std::move(moving));
        // The sorted column's index may now name another column.
        FSorted = false;
        break;
    }
    default:
        break;
    }
}

// A count of 0 or less adds no row but still drops the sorted flag.
void TCells::AddRows(int count)
{
    std::vector<TCellPattern> patterns;
    for (int col = 0; col < ColumnCount(); ++col)
        patterns.push_back(PatternOf(col));
    for (int n = 0; n < count; ++n) {
        FRows.push_back(NewRow());
        ++FVisibleRows;
        for (int col = 0; col < ColumnCount(); ++col)
            FColumnLists[size_t(col)].push_back(CreateCell(patterns[size_t(col)], TCreatePath::Add));
    }
    FSorted = false;
}

void TCells::InsertRow(int index)
{
    CheckListIndex(index, RowCount() + 1);
    for (int col = 0; col < ColumnCount(); ++col) {
        TCellList &cells = FColumnLists[size_t(col)];
        cells.insert(cells.begin() + index, CreateCell(col, TCreatePath::InsertRow));
    }
    FRows.insert(FRows.begin() + index, NewRow());
    ++FVisibleRows;
    FSorted = false;
}

// index is checked only against the list, not against the parent, so the caller picks a place
// among the parent's descendants: with the parent at 2 and 3 descendants, 6 makes the new row the
// last child.
void TCells::AddChildRow(int parentIndex, int index)
{
    TRow &parent = GetRow(parentIndex);
    CheckListIndex(index, RowCount() + 1);
    auto row = NewRow();
    row->Parent = &parent;
    row->Shown = parent.Expanded && parent.Shown;
    row->Level = parent.Level + 1;
    ++parent.ChildCount;
    if (row->Shown)
        ++FVisibleRows;
    FRows.insert(FRows.begin() + index, std::move(row));
    FSorted = false; // the new row stands where no sort put it
    for (int col = 0; col < ColumnCount(); ++col) {
        TCellList &cells = FColumnLists[size_t(col)];
        cells.insert(cells.begin() + index, CreateCell(col, TCreatePath::AddChildRow));
    }
}

// Removes this row alone. The sorted flag stays, since taking a row out does not disturb the order
// of the rest.
void TCells::DeleteRow(int index)
{
    CheckRow(index);
    for (TCellList &cells : FColumnLists)
        cells.erase(cells.begin() + index);
    TRow &row = *FRows[size_t(index)];
    if (IsCounted(row))
        --FVisibleRows;
    // Must run before the erase, which destroys the row object.
    Unlink(row);
    FRows.erase(FRows.begin() + index);
}

// An orphaned child keeps its Level and Shown; only the link and the counts change.
void TCells::Unlink(TRow &row)
{
    if (row.Parent)
        --row.Parent->ChildCount;
    // Moves, swaps and sorts may have taken a child away from the rows that follow its parent,
    // so it outlives the parent: it stays, as a row without a parent.
    for (size_t i = 0; row.ChildCount > 0 && i < FRows.size(); ++i) {
        if (FRows[i]->Parent == &row) {
            FRows[i]->Parent = nullptr;
            --row.ChildCount;
        }
    }
}

void TCells::ClearRows()
{
    for (TCellList &cells : FColumnLists)
        cells.clear();
    FRows.clear();
    FVisibleRows = 0;
    FSorted = false;
}

namespace {

// The entries between the two places shift by one to fill the gap. In A B C D E, 1 to 3 gives A C
// D B E and 3 to 1 gives A D B C E; equal places change nothing.
template <class T> void MoveEntry(std::vector<T> &list, int from, int to)
{
    if (from < to)
        std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + to + 1);
    else if (from > to)
        std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + 1);
}

} // namespace

void TCells::MoveRow(int curIndex, int newIndex)
{
    CheckRow(curIndex);
    CheckRow(newIndex);
    MoveEntry(FRows, curIndex, newIndex);
    for (TCellList &cells : FColumnLists)
        MoveEntry(cells, curIndex, newIndex);
    FSorted = false;
}

// Checks no index and leaves the sorted flag alone, because the sort itself runs on it;
// ExchangeRows adds both for outside callers. Only pointers change places, so Parent links and the
// Cell pointers in the sort keys stay valid.
void TCells::SwapRows(int index1, int index2)
{
    std::swap(FRows[size_t(index1)], FRows[size_t(index2)]);
    for (TCellList &cells : FColumnLists)
        std::swap(cells[size_t(index1)], cells[size_t(index2)]);
}

void TCells::ExchangeRows(int index1, int index2)
{
    CheckRow(index1);
    CheckRow(index2);
    SwapRows(index1, index2);
    FSorted = false;
}

bool TCells::IsCounted(const TRow &row)
{
    return row.Visible && row.Shown;
}

void TCells::SetRowFlag(TRow &row, bool TRow::*flag, bool value)
{
    if (row.*flag == value)
        return;
    // A row hidden both ways is counted out once: only the flag that decides whether the row
    // shows moves the counter.
    const bool counted = IsCounted(row);
    row.*flag = value;
    FVisibleRows += int(IsCounted(row)) - int(counted);
}

void TCells::SetRowShown(int index, bool value)
{
    SetRowFlag(GetRow(index), &TRow::Shown, value);
}

void TCells::SetRowVisible(int index, bool value)
{
    SetRowFlag(GetRow(index), &TRow::Visible, value);
}

// The flag falls after the handler returns, so a Sort made inside OnChange does not leave the
// store marked as sorted.
void TCells::DoCellChange()
{
    if (OnChange)
        OnChange(*this, FCurrentColumn, FCurrentRow);
    FSorted = false;
}

int TCells::DoCompare(TCell &cell1, TCell &cell2)
{
    int compare = 0;
    if (OnCompare)
        OnCompare(*this, cell1, cell2, compare);
    return compare;
}

// ---- sorting ----

TDottedKey DottedKey(const QString &text)
{
    // Characters other than digits and dots are skipped, so "v1.2" gives 1, 2, 0, 0.
    TDottedKey key;
    int count = 0;
    QString digits;
    // Components beyond the fourth have no place in the key and are left out.
    auto close = [&] {
        const int value = StrToInt(digits);
        if (count < 4)
            key.Parts[count] = value;
        ++count;
        digits.clear();
    };
    for (const QChar c : text) {
        if (c == u'.')
            close();
        else if (c >= u'0' && c <= u'9')
            digits += c;
    }
    close();
    return key;
}

// Compares numbers, so 1.2 comes before 1.10, where a text comparison would reverse them.
int CompareDottedKeys(const TDottedKey &a, const TDottedKey &b)
{
    for (int i = 0; i < 4; ++i)
        if (a.Parts[i] != b.Parts[i])
            return a.Parts[i] < b.Parts[i] ? -1 : 1;
    return 0;
}

namespace {

// Uses only the less-than operator, so a NaN compares as equal to any number.
template <class T> int Sign(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

QString LowerAsciiLetters(QString text)
{
    for (QChar &c : text)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return text;
}

} // namespace

// Fills just the member that CompareKeys reads for the same sort type, so the two switches must
// stay in step. Cell is left for QuickSort to set.
TCells::TSortKey TCells::SortKey(TCell &cell, TSortType sortType)
{
    TSortKey key;
    switch (sortType) {
    case stBoolean:
        key.Number = cell.GetAsBoolean() ? 1 : 0;
        break;
    case stCaseInsensitive:
        key.Text = LowerAsciiLetters(cell.GetAsString());
        break;
    case stCustom:
        break;
    case stNumeric:
        key.Number = cell.GetAsFloat();
        break;
    case stDate:
        key.Number = cell.GetAsDateTime();
        break;
    case stIP:
        key.Dotted = DottedKey(cell.GetAsString());
        break;
    default:
        key.Text = cell.GetAsString();
    }
    return key;
}

int TCells::CompareKeys(const TSortKey &key1, const TSortKey &key2, TSortType sortType)
{
    switch (sortType) {
    case stCustom:
        return DoCompare(*key1.Cell, *key2.Cell);
    case stBoolean:
    case stNumeric:
    case stDate:
        return Sign(key1.Number, key2.Number);
    case stIP:
        return CompareDottedKeys(key1.Dotted, key2.Dotted);
    default:
        // QString::compare orders by UTF-16 code units.
        return key1.Text.compare(key2.Text);
    }
}

// The sort is not stable: rows with equal keys may change their order.
void TCells::QuickSort(int column, TSortType sortType, bool descending)
{
    TCellList &cells = FColumnLists[size_t(column)];
    // Every key is worked out once, before a row moves: a value that cannot be converted stops
    // the sort with the rows as they were, and no comparison parses a text again.
    std::vector<TSortKey> keys;
    keys.reserve(cells.size());
    for (const auto &cell : cells) {
        keys.push_back(SortKey(*cell, sortType));
        keys.back().Cell = cell.get();
    }
    // Keys follow their rows, so keys[k] always belongs to the cell in row k.
    const auto swap = [&](int i, int j) {
        SwapRows(i, j);
        std::swap(keys[size_t(i)], keys[size_t(j)]);
    };
    // i stops at a cell at or beyond the pivot in sort order, j at one at or before it.
    auto stopsI = [&](const TSortKey &pivot, const TSortKey &key) {
        const int c = CompareKeys(pivot, key, sortType);
        return descending ? c >= 0 : c <= 0;
    };
    // Both scans stop at keys equal to the pivot as well, so a column of equal values splits near
    // the middle instead of one row at a time.
    auto stopsJ = [&](const TSortKey &pivot, const TSortKey &key) {
        const int c = CompareKeys(pivot, key, sortType);
        return descending ? c <= 0 : c >= 0;
    };
    std::vector<std::pair<int, int>> ranges{{0, RowCount() - 1}};
    while (!ranges.empty()) {
        const auto [lo, hi] = ranges.back();
        ranges.pop_back();
        if (lo >= hi)
            continue;
        // Picks from lo + 1 to hi: for lo 0 and hi 4, bounded(4) gives 0 to 3 and the pick is 1 to
        // 4. With the pivot above lo and a consistent comparison, i ends above lo too.
        const int pick = lo + 1 + int(QRandomGenerator::global()->bounded(quint32(hi - lo)));
        // A copy: the pivot's row moves while the range is split.
        const TSortKey pivot = keys[size_t(pick)];
        int i = lo - 1;
        int j = hi + 1;
        // A custom comparison need not be consistent: the bounds keep i and j in the range.
        do {
            do
                ++i;
            while (i < hi && !stopsI(pivot, keys[size_t(i)]));
            do
                --j;
            while (j > lo && !stopsJ(pivot, keys[size_t(j)]));
            if (cells[size_t(i)] != cells[size_t(j)])
                swap(i, j);
        } while (i < j);
        // The last pass swaps once more even when i and j have crossed; swapping again puts that
        // pair back.
        if (cells[size_t(i)] != cells[size_t(j)])
            swap(i, j);
        // With an inconsistent comparison i can end at lo; the maximum then still leaves one row
        // on the left, so each range is shorter than the one it came from and the loop ends.
        const int split = std::max(i, lo + 1);
        ranges.emplace_back(lo, split - 1);
        ranges.emplace_back(split, hi);
    }
}

// A sorted column asked for in the opposite direction is only reversed unless fullResort is set.
// The sort type of the last sort is not remembered, so a caller that changes it along with the
// direction must pass fullResort.
void TCells::Sort(int column, TSortType sortType, bool fullResort, bool descending)
{
    CheckListIndex(column, ColumnCount());
    if (FSorted && column == FSortedColumn && descending != FDescending && !fullResort) {
        const int count = RowCount();
        // With 5 rows this swaps 0 with 4 and 1 with 3; row 2 stays.
        for (int k = 0; k < count / 2; ++k)
            SwapRows(k, count - 1 - k);
    } else {
        // A compare handler that raises leaves the rows partly moved: no longer in any order.
        FSorted = false;
        QuickSort(column, sortType, descending);
    }
    FSortedColumn = column;
    FDescending = descending;
    FSorted = true;
}

} // namespace tolvane
