// Sorting of the record list by IndexFieldNames: parsing the names, comparing records and
// relinking the items in order, through compact sort entries that keep the first columns' values.
#include "data/memory/UMemData.h"

#include "data/memory/UCondition.h"
#include "platform/UException.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace tolvane {

// Ascending and case-sensitive are the defaults a column keeps when no ASC, DESC, CIS, CS or BIN
// follows its name.
void TMemData::InitSortColumn(TSortColumn &column)
{
    column.Descending = false;
    column.SortType = stCaseSensitive;
}

// Drops the parsed columns together with the two scratch records. The pointers are set to null so
// that ScratchBuffer allocates again on its next use and a repeated call frees nothing twice.
void TMemData::ClearIndexFields()
{
    std::free(FSortBuffers[0]);
    std::free(FSortBuffers[1]);
    FSortBuffers[0] = FSortBuffers[1] = nullptr;
    FIndexFields.Clear();
}

// Allocates a scratch record on first use only, so sorts without calculated columns never pay for
// one. The index is 0 or 1, one per side of a comparison. FSortBuffers keeps ownership until
// ClearIndexFields frees it, so callers must not.
void *TMemData::ScratchBuffer(int index)
{
    if (!FSortBuffers[index])
        FSortBuffers[index] = AllocRecBuf();
    return FSortBuffers[index];
}

void TMemData::SetIndexFieldNames(const QString &text)
{
    if (text == FIndexFieldNames)
        return;
    const QString previous = FIndexFieldNames;
    FIndexFieldNames = text;
    // A text that does not read is not kept: every later refresh would fail on it.
    try {
        // While the data is neither active nor prepared, the text is only stored and goes
        // unchecked.
        if (FActive || FPrepared)
            ParseIndexFieldNames();
    } catch (...) {
        FIndexFieldNames = previous;
        // The failed parse has already cleared the old columns and may have added some new ones,
        // so the restored text is parsed again to bring FIndexFields back in line with it.
        ParseIndexFieldNames();
        throw;
    }
    // An emptied text matters here too: with no columns left, SortItems puts the items back into
    // fetch order.
    if (FActive)
        SortItems();
}

// Reads a list of names separated by ";" or ",", each optionally followed by a direction and a
// sort type. "[Order Date] DESC; Name CIS" gives two columns: Order Date descending and
// case-sensitive, then Name ascending and case-insensitive. Blank text leaves no columns. On an
// error the columns read so far stay in FIndexFields, which is why SetIndexFieldNames parses the
// earlier text again.
void TMemData::ParseIndexFieldNames()
{
    ClearIndexFields();
    const QString text = FIndexFieldNames.trimmed();
    if (text.isEmpty())
        return;
    auto invalid = [] { return Exception(QStringLiteral("Invalid IndexFieldNames format!")); };
    TBoolParser parser(text);
    parser.KeepQuotes = true;
    QString token;
    int code = parser.GetNext(token);
    for (;;) {
        QString name;
        if (code == fxLeftBracket) {
            // Blanks inside brackets belong to the name, so skipping is off while its tokens are
            // joined. It must be on again before the next token is read, or a blank after the
            // bracket would reach the loop that expects ASC, CIS and the like.
            parser.SkipBlanks = false;
            while ((code = parser.GetNext(token)) != fxRightBracket) {
                if (code == lcEnd)
                    throw invalid();
                name += token;
            }
            parser.SkipBlanks = true;
        } else if (code == lcIdent || code == lcNumber || code == lcString) {
            name = token;
        } else {
            throw invalid();
        }
        TFieldDesc *field = FFields.FindField(name);
        // The name is first looked up as written, so a field whose name really contains the quotes
        // wins. Only then is the part between them tried: 'Price' is looked up as Price.
        if (!field && name.size() >= 2
            && ((name.front() == u'\'' && name.back() == u'\'' && name.size() > 2)
                || (name.front() == u'"' && name.back() == u'"')))
            field = FFields.FindField(name.mid(1, name.size() - 2));
        if (!field)
            throw Exception(QStringLiteral("Field %1 not found").arg(name));
        auto column = std::make_unique<TSortColumn>();
        column->Field = field;
        InitSortColumn(*column);
        // These flags allow one word of each kind per column, in either order: "CIS DESC" equals
        // "DESC CIS", while "ASC DESC" is refused.
        bool direction = false, sortType = false;
        for (code = parser.GetNext(token);
             code != lcEnd && !(code == lxSymbol && (token == u";" || token == u","));
             code = parser.GetNext(token)) {
            if (code != lcIdent)
                throw invalid();
            const QString word = token.toUpper();
            if (word == u"ASC" || word == u"DESC") {
                if (direction)
                    throw invalid();
                direction = true;
                column->Descending = word == u"DESC";
            } else if (word == u"CIS" || word == u"CS" || word == u"BIN") {
                if (sortType)
                    throw invalid();
                sortType = true;
                column->SortType = word == u"CIS" ? stCaseInsensitive
                                 : word == u"CS" ? stCaseSensitive : stBinary;
            } else {
                throw invalid();
            }
        }
        FIndexFields.Add(std::move(column));
        if (code == lcEnd)
            break;
        // Reading on after the separator lets a list end in one, as in "Name;". Two separators in
        // a row still fail, because the second is not a name.
        code = parser.GetNext(token);
        if (code == lcEnd)
            break;
    }
}

// The first column that differs decides; 0 means equal in every sort column. CompareEntries
// repeats the null and direction rules for the sort by kept values, so a change to either must be
// made in both.
int TMemData::CompareRecords(void *a, void *b)
{
    for (const auto &column : FIndexFields) {
        const TFieldDesc *field = column->Field;
        void *x = a;
        void *y = b;
        // OnCalcFields is handed copies, so what it fills in never reaches the stored records. The
        // copies are made anew for each calculated column of each comparison, which makes such
        // sorts costly.
        if (field->FieldDescKind == TFieldDesc::fkCalculatedArea) {
            x = ScratchBuffer(0);
            y = ScratchBuffer(1);
            std::memcpy(x, a, size_t(FRecordSize));
            std::memcpy(y, b, size_t(FRecordSize));
            if (OnCalcFields) {
                OnCalcFields(x);
                OnCalcFields(y);
            }
        }
        const int options = GetSortOptions(*column);
        const bool nullA = GetNull(field, x);
        const bool nullB = GetNull(field, y);
        int result;
        // Nulls come before values unless coNullsLast is set. The negation for descending columns
        // applies to this result as well: a null in a, without coNullsLast, gives -1, which
        // Descending turns into 1, so the null then comes last.
        if (nullA && nullB)
            result = 0;
        else if (nullA)
            result = options & coNullsLast ? 1 : -1;
        else if (nullB)
            result = options & coNullsLast ? -1 : 1;
        else
            result = CompareRecordFields(field, x, y, options);
        if (result != 0)
            return column->Descending ? -result : result;
    }
    return 0;
}

int TMemData::CompareItems(TItemHeader *a, TItemHeader *b)
{
    return CompareRecords(TBlockManager::GetRecordPtr(a), TBlockManager::GetRecordPtr(b));
}

// Items whose FetchOrder is zero or negative go behind all the others, and within each group the
// lower number comes first. The numbers 3, 0, 1, -2 end up as 1, 3, -2, 0.
int TMemData::CompareFetchOrder(const TItemHeader *a, const TItemHeader *b)
{
    const bool lateA = a->FetchOrder <= 0;
    const bool lateB = b->FetchOrder <= 0;
    if (lateA != lateB)
        return lateA ? 1 : -1;
    return a->FetchOrder < b->FetchOrder ? -1 : (a->FetchOrder > b->FetchOrder ? 1 : 0);
}

void TMemData::ExchangeItems(TItemHeader *a, TItemHeader *b)
{
    if (a == b)
        return;
    // ExchangeItemsAt recognises neighbours only when a stands directly before b, so the reverse
    // case is turned round first.
    if (b->Next == a)
        std::swap(a, b);
    ExchangeItemsAt(a, b);
}

// Swaps two different items by their links alone, without moving record data. If they are
// neighbours, a must be the one in front. All four outer links are read first because the
// assignments below overwrite them.
void TMemData::ExchangeItemsAt(TItemHeader *a, TItemHeader *b)
{
    TItemHeader *aPrev = a->Prev, *aNext = a->Next;
    TItemHeader *bPrev = b->Prev, *bNext = b->Next;
    // For neighbours, the general branch would make b its own successor, since aNext is b. Here P
    // a b N becomes P b a N.
    if (aNext == b) {
        a->Prev = b;
        a->Next = bNext;
        b->Prev = aPrev;
        b->Next = a;
    } else {
        a->Prev = bPrev;
        a->Next = bNext;
        b->Prev = aPrev;
        b->Next = aNext;
        if (aNext)
            aNext->Prev = b;
        if (bPrev)
            bPrev->Next = a;
    }
    // A null link on either side means the item now stands at that end of the list, so the list's
    // own first or last pointer has to follow.
    if (a->Prev)
        a->Prev->Next = a;
    else
        FFirstItem = a;
    if (a->Next)
        a->Next->Prev = a;
    else
        FLastItem = a;
    if (b->Prev)
        b->Prev->Next = b;
    else
        FFirstItem = b;
    if (b->Next)
        b->Next->Prev = b;
    else
        FLastItem = b;
    // The order numbers stay with the places, not with the items.
    std::swap(a->Order, b->Order);
}

// Moves the current item to its place by swapping it with one neighbour after another, towards the
// front for a negative direction and the back for a positive one. It relies on the other items
// being in order. With 1, 4, 6, 2 and the 2 current, a negative direction passes 6 and 4 and stops
// at 1. Equal neighbours are not passed, and the result tells whether the item moved.
bool TMemData::ReplaceSortedItem(int direction)
{
    TItemHeader *item = FCurrentItem;
    bool moved = false;
    if (!item)
        return false;
    if (direction < 0) {
        while (item->Prev && CompareItems(item, item->Prev) < 0) {
            ExchangeItems(item->Prev, item);
            moved = true;
        }
    } else if (direction > 0) {
        while (item->Next && CompareItems(item, item->Next) > 0) {
            ExchangeItems(item, item->Next);
            moved = true;
        }
    }
    return moved;
}

namespace {

// What a sort keeps of an item: the null flags and the short values (numbers, dates, the
// addresses of out-of-line values) of the first sort columns. The merge passes then compare
// within these entries instead of reaching into the records, scattered over the blocks, for
// every comparison.
constexpr int KeptColumns = 2;
constexpr int KeptValueSize = 8;

struct TSortEntry
{
    TItemHeader *Item;
    // Filled only for columns whose key has KeepsValue set and zero otherwise, whereas the null
    // flags are filled for each of the first KeptColumns columns.
    char Value[KeptColumns][KeptValueSize];
    bool Null[KeptColumns];
};

// A sort column with its data type and options worked out once per sort, so that they are not
// asked for again in every comparison.
struct TSortKey
{
    const TFieldDesc *Field;
    quint16 DataType;
    int Options;
    bool Descending;
    bool KeepsValue;
};

// The same order as TMemData::CompareRecords over the sort columns from first on, for columns of
// stored fields, with the nulls and short values taken from the entries.
int CompareEntries(TMemData &data, const std::vector<TSortKey> &keys, size_t first,
                   const TSortEntry &a, const TSortEntry &b)
{
    for (size_t column = first; column < keys.size(); ++column) {
        const TSortKey &key = keys[column];
        const TFieldDesc *field = key.Field;
        char *x = TBlockManager::GetRecordPtr(a.Item);
        char *y = TBlockManager::GetRecordPtr(b.Item);
        // Whether the null flag is kept depends on the column's position alone. Whether the value
        // is kept also depends on the field, so a long first column has its flag in the entry but
        // its value read from the record.
        const bool kept = column < size_t(KeptColumns);
        const bool nullA = kept ? a.Null[column] : data.GetNull(field, x);
        const bool nullB = kept ? b.Null[column] : data.GetNull(field, y);
        int result;
        if (nullA && nullB)
            result = 0;
        else if (nullA)
            result = key.Options & coNullsLast ? 1 : -1;
        else if (nullB)
            result = key.Options & coNullsLast ? -1 : 1;
        else if (key.KeepsValue)
            result = data.CompareFieldValue(a.Value[column], key.DataType, key.Options,
                                            field->Fixed, false, field->Length, key.DataType,
                                            b.Value[column]);
        else
            result = data.CompareRecordFields(field, x, y, key.Options);
        if (result != 0)
            return key.Descending ? -result : result;
    }
    return 0;
}

} // namespace

// Returns the items in sorted order and leaves their links alone; SortItems does the relinking. At
// least one sort column is required, because the first key is copied without a check.
std::vector<TItemHeader *> TMemData::SortedByKeptValues()
{
    std::vector<TSortKey> keys;
    for (const auto &column : FIndexFields) {
        const TFieldDesc *field = column->Field;
        // A field that a rule converts compares by the values it shows, not by its stored bytes.
        const bool keeps = keys.size() < size_t(KeptColumns) && !field->HasParent
                        && field->GetDataType() == field->StoredDataType() && field->Size > 0
                        && field->Size <= KeptValueSize;
        keys.push_back({field, field->GetDataType(), GetSortOptions(*column), column->Descending,
                        keeps});
    }
    std::vector<TSortEntry> entries;
    for (TItemHeader *it = FFirstItem; it; it = it->Next) {
        TSortEntry entry{};
        entry.Item = it;
        char *record = TBlockManager::GetRecordPtr(it);
        for (size_t column = 0; column < keys.size() && column < size_t(KeptColumns); ++column) {
            entry.Null[column] = GetNull(keys[column].Field, record);
            if (keys[column].KeepsValue)
                std::memcpy(entry.Value[column], FieldPtr(record, keys[column].Field),
                            size_t(keys[column].Field->Size));
        }
        entries.push_back(entry);
    }
    // By the first column alone, then each run of equal first values by the other columns:
    // the same order as one stable sort by all columns, but the values reached through the
    // records (texts above all) are then compared among a few neighbours that stay in the
    // cache instead of across the whole list.
    const std::vector<TSortKey> firstKey(keys.begin(), keys.begin() + 1);
    std::stable_sort(entries.begin(), entries.end(),
                     [this, &firstKey](const TSortEntry &a, const TSortEntry &b) {
                         return CompareEntries(*this, firstKey, 0, a, b) < 0;
                     });
    if (keys.size() > 1) {
        // With pairs of first and second value, B2 A3 B1 A1 leaves the first sort as A3 A1 B2 B1.
        // The runs A3 A1 and B2 B1 are then sorted from column 1 on, giving A1 A3 B1 B2.
        for (auto run = entries.begin(); run != entries.end();) {
            auto end = run + 1;
            while (end != entries.end() && CompareEntries(*this, firstKey, 0, *run, *end) == 0)
                ++end;
            if (end - run > 1)
                std::stable_sort(run, end,
                                 [this, &keys](const TSortEntry &a, const TSortEntry &b) {
                                     return CompareEntries(*this, keys, 1, a, b) < 0;
                                 });
            run = end;
        }
    }
    std::vector<TItemHeader *> items;
    items.reserve(entries.size());
    for (const TSortEntry &entry : entries)
        items.push_back(entry.Item);
    return items;
}

void TMemData::SortItems()
{
    // Without columns and without a saved order there is no earlier sort to undo, so the list
    // stays as it is.
    if ((FIndexFields.Count() == 0 && !FOrderSaved) || !FFirstItem)
        return;
    if (!FOrderSaved)
        ReorderItems(nullptr, 2); // keeps the fetch order before the first sort
    // No columns but a saved order means the sorting was taken away, so the items return to the
    // order they were fetched in.
    const bool restore = FIndexFields.Count() == 0;
    bool calculated = false;
    for (const auto &column : FIndexFields)
        calculated = calculated || column->Field->FieldDescKind == TFieldDesc::fkCalculatedArea;
    // A stable merge sort relinks the items without copying records; equal items keep their
    // order. Calculated columns are filled per comparison, so they compare the records.
    std::vector<TItemHeader *> items;
    if (restore || calculated) {
        for (TItemHeader *it = FFirstItem; it; it = it->Next)
            items.push_back(it);
        if (restore)
            std::stable_sort(items.begin(), items.end(), [](TItemHeader *a, TItemHeader *b) {
                return CompareFetchOrder(a, b) < 0;
            });
        else
            std::stable_sort(items.begin(), items.end(), [this](TItemHeader *a, TItemHeader *b) {
                return CompareItems(a, b) < 0;
            });
    } else {
        items = SortedByKeptValues();
    }
    // Links change only once the sort is complete, so an exception from a comparison, for instance
    // out of OnCalcFields, leaves the chain as it was.
    for (size_t i = 0; i < items.size(); ++i) {
        items[i]->Prev = i > 0 ? items[i - 1] : nullptr;
        items[i]->Next = i + 1 < items.size() ? items[i + 1] : nullptr;
    }
    // The check on entry ensures at least one item, so front and back exist.
    FFirstItem = items.front();
    FLastItem = items.back();
    ReorderItems(nullptr, 2);
    // Cleared so that the next sort saves the fetch order afresh and a further call without
    // columns returns at once.
    if (restore)
        FOrderSaved = false;
}

} // namespace tolvane
