// The record list's items and their life cycle: linking, visibility and numbering, navigation
// and editing. Sorting is in UMemDataSort.cpp, cached updates in UMemDataCache.cpp.
#include "data/memory/UMemData.h"

#include "data/memory/UCondition.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UDlStartup.h"
#include "platform/UCleanupLog.h"
#include "platform/UScopeGuard.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace tolvane {

namespace {

// Every (re)initialised record list takes the next value, so bookmarks of an earlier filling
// are recognised as stale. Lists on several threads may take values at the same time. It
// starts at 1 with the process and never goes back, not even when the layer starts again: a
// list made before that would share its values with a later one, and a bookmark of the one
// would find a record of the other.
std::atomic<int> RefreshCounter{1};
// A flag, not a count: a repeated start or stop does nothing, and the first finalisation ends the
// layer however often it was started.
bool MemDataStarted = false;

} // namespace

void MemDataInitialization()
{
    // A second call must leave before the hooks are cleared, or hooks installed since the first
    // call would be lost.
    if (MemDataStarted)
        return;
    MemDataStarted = true;
    StartWaitHook() = nullptr;
    StopWaitHook() = nullptr;
    AppNameHook() = nullptr;
    CreateFilterLexems();
}

void MemDataFinalization()
{
    if (!MemDataStarted)
        return;
    MemDataStarted = false;
    FreeFilterLexems();
}

// The list items and the rollback copies get separate block managers. The qualified InitData call
// names the version that would run anyway, since virtual calls in a constructor do not reach a
// derived class.
TMemData::TMemData()
    : FBlockManager(std::make_unique<TBlockManager>()),
      FCopyBlocks(std::make_unique<TBlockManager>())
{
    TMemData::InitData();
}

void TMemData::SetHugePages(bool value)
{
    FBlockManager->SetHugePages(value);
    StringHeap().SetHugePages(value);
}

// The derived part is already destroyed here, so Close and FreeData run with TMemData's own
// overrides. A provider has to release what it added in its own destructor.
TMemData::~TMemData()
{
    // Closing must not throw out of a destructor; the data is freed below anyway.
    try {
        Close();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Closing the in-memory data"));
    }
    // Runs even when Close failed, and while the field descriptions still exist, because FreeData
    // reads FFields to decide which values need releasing.
    FreeData();
    ClearIndexFields();
    std::free(FFilterBuffer);
}

// Items ------------------------------------------------------------------------------------------

void TMemData::InitItem(TItemHeader *item)
{
    // Prev and Next are not set here; the caller links the item or clears them. FilterResult 0
    // means not yet judged, and IsItemOmitted turns it into 1 for visible or 2 for hidden.
    item->Rollback = nullptr;
    item->Status = usUnmodified;
    item->UpdateResult = urNone;
    item->FilterResult = 0;
    item->Order = 0;
    item->FetchOrder = 0;
}

void TMemData::WriteItem(TItemHeader *item, const void *record)
{
    FBlockManager->PutRecord(item, record);
}

// The copy is made byte by byte, so it first shares strings and BLOBs with the source.
// AddRefComplexFields then gives it references of its own, and either record can be released
// without harming the other.
TItemHeader *TMemData::NewRollbackItem(const TItemHeader *source)
{
    FCopyBlocks->RecordSize = FRecordSize;
    TItemHeader *copy = FCopyBlocks->AllocItem();
    InitItem(copy);
    copy->Prev = copy->Next = nullptr;
    std::memcpy(TBlockManager::GetRecordPtr(copy), TBlockManager::GetRecordPtr(source),
                size_t(FRecordSize));
    AddRefComplexFields(TBlockManager::GetRecordPtr(copy));
    return copy;
}

void TMemData::FreeRollback(TItemHeader *item)
{
    if (!item->Rollback)
        return;
    // The values go before the item that holds them. Clearing the pointer afterwards makes a
    // second call do nothing.
    FreeComplexFields(TBlockManager::GetRecordPtr(item->Rollback), true);
    FCopyBlocks->FreeItem(item->Rollback);
    item->Rollback = nullptr;
}

// Only the links change: numbering, FRecordCount and the current item are left to the caller.
void TMemData::LinkItem(TItemHeader *item)
{
    item->Prev = FLastItem;
    item->Next = nullptr;
    if (FLastItem)
        FLastItem->Next = item;
    else
        FFirstItem = item;
    FLastItem = item;
}

void TMemData::LinkItemFirst(TItemHeader *item)
{
    item->Prev = nullptr;
    item->Next = FFirstItem;
    if (FFirstItem)
        FFirstItem->Prev = item;
    else
        FLastItem = item;
    FFirstItem = item;
}

TItemHeader *TMemData::AppendItem()
{
    TItemHeader *item = FBlockManager->AllocItem();
    InitItem(item);
    // This number is provisional. A hidden last item has Order 0, so the new one would get 1, and
    // InternalAppend renumbers through ReorderItems once visibility is known.
    item->Order = FLastItem ? FLastItem->Order + 1 : 1;
    LinkItem(item);
    return item;
}

// The new item goes before the current one. Without a current item it goes to the front when the
// list stands before its first record, and to the end otherwise. An inserted item keeps Order 0
// until ReorderItems numbers it.
TItemHeader *TMemData::InsertItem()
{
    TItemHeader *before = FCurrentItem;
    if (!before && FBOF && !FEOF)
        before = FFirstItem;
    if (!before)
        return AppendItem();
    TItemHeader *item = FBlockManager->AllocItem();
    InitItem(item);
    item->Next = before;
    item->Prev = before->Prev;
    if (before->Prev)
        before->Prev->Next = item;
    else
        FFirstItem = item;
    before->Prev = item;
    return item;
}

// Takes the item out of the chain without freeing it. If it was current, the next item becomes
// current, or the previous one at the end of the list. Emptying the list sets both BOF and EOF.
void TMemData::Unlink(TItemHeader *item)
{
    if (FFirstItem == item && FLastItem == item) {
        FFirstItem = FLastItem = FCurrentItem = nullptr;
        FBOF = FEOF = true;
        return;
    }
    if (item->Prev)
        item->Prev->Next = item->Next;
    else
        FFirstItem = item->Next;
    if (item->Next)
        item->Next->Prev = item->Prev;
    else
        FLastItem = item->Prev;
    if (FCurrentItem == item)
        FCurrentItem = item->Next ? item->Next : item->Prev;
}

// Frees the item with its values and its rollback copy. FRecordCount and the numbers are not
// adjusted, so callers lower the count where the item was counted and then call ReorderItems.
void TMemData::RemoveItem(TItemHeader *item)
{
    Unlink(item);
    FreeComplexFields(TBlockManager::GetRecordPtr(item), true);
    FreeRollback(item);
    FBlockManager->FreeItem(item);
    // FRecordNoCache may still hold the freed pointer. Clearing the flag is enough, because
    // SetRecordNo reads the cache only while it is valid and BuildRecordNoCache clears it before
    // refilling.
    FRecordNoCacheValid = false;
}

bool TMemData::ItemInBlocks(const TItemHeader *item) const
{
    return item && FBlockManager->IsLiveItem(item);
}

// Moves only to an item that is live in the list's blocks; otherwise the position stays as it was.
// Visibility is not checked, so a hidden item can become current.
bool TMemData::GotoItem(TItemHeader *item)
{
    if (!ItemInBlocks(item))
        return false;
    FCurrentItem = item;
    FBOF = FEOF = false;
    return true;
}

// Data life cycle --------------------------------------------------------------------------------

void TMemData::InitData()
{
    // The pointers are dropped here, not freed. FreeData therefore releases the items and cache
    // entries first and calls this last.
    TData::InitData();
    FFirstItem = FLastItem = FCurrentItem = nullptr;
    FCache = FLastCache = nullptr;
    RowsFetched = 0;
    FOrderSaved = false;
    FBlockManager->ClearFreeList();
    // The increment comes before the value is taken, so the first list of the process gets 2 and
    // the next filling 3. Bookmarks carrying an older value no longer match.
    FRefreshIteration = ++RefreshCounter;
    FRecordNoCache.clear();
    FRecordNoCacheValid = false;
}

void TMemData::FreeData()
{
    // Heap strings go with the heap's blocks; anything else a record owns is released one by
    // one (variant objects too, which the heap does not hold).
    bool releaseEach = StringHeap().UsesSysHeap();
    for (const auto &f : FFields)
        if (f->IsComplex && f->StoredDataType() != dtExtString
            && f->StoredDataType() != dtExtWideString && f->StoredDataType() != dtExtVarBytes)
            releaseEach = true;
    if (releaseEach) {
        // This has to run before the blocks are freed, since it reads the records and the Next
        // links from them.
        for (TItemHeader *item = FFirstItem; item; item = item->Next) {
            FreeComplexFields(TBlockManager::GetRecordPtr(item), true);
            if (item->Rollback)
                FreeComplexFields(TBlockManager::GetRecordPtr(item->Rollback), true);
        }
    }
    while (FCache) {
        TCacheItem *next = FCache->Next;
        // Without this, FreeCacheItem would release the copy's strings one by one, though
        // StringHeap().Clear() drops them together. The copy itself goes with FCopyBlocks.
        if (!releaseEach && FCache->Restore)
            FCache->Restore = nullptr; // its strings go with the heap
        FreeCacheItem(FCache);
        FCache = next;
    }
    FLastCache = nullptr;
    StringHeap().Clear();
    FBlockManager->FreeAllBlocks();
    FCopyBlocks->FreeAllBlocks();
    InitData();
}

void TMemData::InitFields()
{
    TData::InitFields();
    FBlockManager->RecordSize = FRecordSize;
    FCopyBlocks->RecordSize = FRecordSize;
    // The buffer was sized for the previous record layout. IsItemOmitted allocates a new one when
    // a filter next needs it.
    std::free(FFilterBuffer);
    FFilterBuffer = nullptr;
    ParseIndexFieldNames();
}

void TMemData::ClearFields()
{
    // The index columns are cleared while the fields still exist.
    ClearIndexFields();
    TData::ClearFields();
}

void TMemData::Reopen()
{
    TData::Reopen();
    FRecordNoCacheValid = false;
    FRecordNoCache.clear();
    // Filtering comes before sorting, and FilterUpdated judges every item anew and renumbers the
    // list.
    if (!GetFilterText().isEmpty())
        FilterUpdated();
    if (FIndexFields.Count() > 0)
        SortItems();
}

// Visibility and numbering -----------------------------------------------------------------------

bool TMemData::IsItemOmitted(TItemHeader *item)
{
    if (!item)
        return true;
    if (item->FilterResult != 0)
        return item->FilterResult == 2;
    bool visible = true;
    // Bit n of the mask admits status value n: a mask of 5 has bits 0 and 2 set, so statuses 0 and
    // 2 pass and status 1 is hidden. The mask counts only while updates are cached.
    if (FCachedUpdates && !(FStatusFilter & (1 << item->Status)))
        visible = false;
    if (visible) {
        void *record = TBlockManager::GetRecordPtr(item);
        TExpressionNode *expression = FFilter ? FFilter->Expression() : nullptr;
        // A stored item holds only FRecordSize bytes and has no room for the calculated area. When
        // a filter may look at calculated fields, the record is copied to a larger scratch buffer
        // and they are computed there.
        if (FCalcRecordSize > 0
            && (FilterMDFunc || FilterFunc || (expression && expression->UseCalculatedFields))) {
            if (!FFilterBuffer)
                FFilterBuffer = AllocRecBuf();
            // A plain copy without added references: the buffer borrows the item's strings and
            // BLOBs, so its values must not be released.
            std::memcpy(FFilterBuffer, record, size_t(FRecordSize));
            if (OnCalcFields)
                OnCalcFields(FFilterBuffer);
            record = FFilterBuffer;
        }
        // The checks run in a fixed order, and the first refusal ends them: status, FilterFunc,
        // FilterMDFunc, the expression, then the range.
        visible = (!FilterFunc || FilterFunc(record)) && (!FilterMDFunc || FilterMDFunc(record));
        if (visible && expression) {
            // The expression reads its record through FFilterRecBuf. The old pointer comes back
            // even if evaluation throws, so an evaluation already under way keeps its own record.
            void *saved = FFilterRecBuf;
            FFilterRecBuf = record;
            TScopeExit restore([&] { FFilterRecBuf = saved; });
            visible = EvaluateExpression(expression, nullptr, nullptr);
        }
        if (visible && FilterRangeFunc)
            visible = FilterRangeFunc(record);
    }
    item->FilterResult = visible ? 1 : 2;
    return !visible;
}

// Numbers and FRecordCount are out of date after this until ReorderItems runs with mode 2, as
// FilterUpdated does.
void TMemData::ResetFilterResults()
{
    for (TItemHeader *item = FFirstItem; item; item = item->Next)
        item->FilterResult = 0;
}

// Keeps record numbers right, a number being Order plus FRecordNoOffset and a hidden item having
// Order 0. Mode 2 judges and numbers the whole list. Mode 0 follows an insert and mode 1 a removal
// or hiding at the given item; these two renumber only the side of the list that looks shorter.
// They expect FRecordCount to be adjusted already.
void TMemData::ReorderItems(TItemHeader *item, int mode)
{
    FRecordNoCache.clear();
    FRecordNoCacheValid = false;
    if (mode == 2) {
        if (!FFirstItem) {
            FRecordCount = 0;
            FRecordNoOffset = 0;
            return;
        }
        // Saved once per filling, since a later call may find the list already sorted and would
        // record the wrong order.
        if (!FOrderSaved) {
            // The fetch order is kept as the list position, hidden items included.
            int position = 0;
            for (TItemHeader *it = FFirstItem; it; it = it->Next)
                it->FetchOrder = ++position;
            FOrderSaved = true;
        }
        int number = 0;
        for (TItemHeader *it = FFirstItem; it; it = it->Next)
            it->Order = IsItemOmitted(it) ? 0 : ++number;
        FRecordNoOffset = 0;
        FRecordCount = number;
        return;
    }
    // After the last record has gone there is no current item to start from, and dropping the
    // number cache is all that is left to do.
    if (!item)
        return;
    if (!item->Next && !item->Prev) {
        item->Order = IsItemOmitted(item) ? 0 : 1;
        FRecordNoOffset = 0;
        return;
    }
    const int reference = item->Next ? item->Next->Order : item->Prev->Order;
    // Nearer the end, the item and those behind it are renumbered and the offset stays. With 10
    // records and an insert before record 9, the count is 11 and the reference 9 exceeds 5:
    // numbering goes on from 8, so the new item gets 9 and the old 9 and 10 become 10 and 11.
    if (reference > (FRecordCount + FRecordNoOffset) / 2) {
        TItemHeader *before = item->Prev;
        while (before && IsItemOmitted(before))
            before = before->Prev;
        int number = 0;
        if (before)
            number = before->Order;
        else
            FRecordNoOffset = 0;
        for (TItemHeader *it = item; it; it = it->Next)
            it->Order = IsItemOmitted(it) ? 0 : ++number;
    } else {
        // Nearer the start, the items in front are renumbered and the offset shifts the rest. With
        // 10 records and an insert before record 3, the new item gets Order 2, the two before it 1
        // and 0, and the offset becomes 1. Their numbers are then 3, 2 and 1, and the old record 3
        // reads as 4 untouched.
        TItemHeader *after = item->Next;
        while (after && IsItemOmitted(after))
            after = after->Next;
        int number;
        if (after) {
            number = after->Order - 1;
            if (mode == 1)
                --FRecordNoOffset;
            else if (!IsItemOmitted(item))
                ++FRecordNoOffset;
        } else {
            // Nothing visible follows, so the last visible item must carry the full count, and
            // counting down from there reaches 1 at the front.
            number = FRecordCount;
            FRecordNoOffset = 0;
        }
        for (TItemHeader *it = item; it; it = it->Prev)
            it->Order = IsItemOmitted(it) ? 0 : number--;
    }
}

void TMemData::RenumberItems(TItemHeader *item, bool count, bool backwards, int orderBefore)
{
    FRecordNoCacheValid = false;
    FRecordNoCache.clear();
    if (!item)
        return;
    if (backwards) {
        // The item's own Order must be set beforehand. Counting down may pass below 1: from Order
        // 1, the visible items in front get 0 and -1.
        int number = item->Order;
        for (TItemHeader *it = item; it; it = it->Prev)
            it->Order = IsItemOmitted(it) ? 0 : number--;
        return;
    }
    TItemHeader *before = item->Prev;
    while (before && IsItemOmitted(before))
        before = before->Prev;
    int number = before ? before->Order : orderBefore;
    for (TItemHeader *it = item; it; it = it->Next) {
        if (IsItemOmitted(it)) {
            it->Order = 0;
            continue;
        }
        it->Order = ++number;
        // Ask for counting only when the items from here on are not yet in FRecordCount, or they
        // are counted twice.
        if (count)
            ++FRecordCount;
    }
}

// Lists the visible items so that record number n is at index n - 1, and returns how many there
// are. SetRecordNo can then jump instead of walking, until a change to the list drops the cache.
int TMemData::BuildRecordNoCache()
{
    if (!FRecordNoCacheValid) {
        FRecordNoCache.clear();
        for (TItemHeader *it = FFirstItem; it; it = it->Next)
            if (!IsItemOmitted(it))
                FRecordNoCache.push_back(it);
        FRecordNoCacheValid = true;
    }
    return int(FRecordNoCache.size());
}

void TMemData::FillCachedBuffers(TItemHeader *from, TItemHeader *to)
{
    for (TItemHeader *it = from ? from : FFirstItem; it; it = it->Next) {
        FillCachedBuffer(TBlockManager::GetRecordPtr(it));
        // The end item is included. If it does not lie behind the start, the loop runs to the end
        // of the list.
        if (it == to)
            break;
    }
}

void TMemData::FillCachedBuffer(void *record)
{
    // Calculated fields in an area after the record are computed when a record is read.
    if (OnCalcFields && FCalcRecordSize == 0)
        OnCalcFields(record);
}

// Judges all items again after a filter change and returns true when none is visible. A current
// item that is now hidden stays current while others are visible; GetRecord then moves on from it.
bool TMemData::FilterUpdated()
{
    ResetFilterResults();
    ReorderItems(nullptr, 2);
    if (FRecordCount == 0) {
        FEOF = true;
        FCurrentItem = nullptr;
    }
    return FRecordCount == 0;
}

void TMemData::SetStatusFilter(quint8 value)
{
    if (value == FStatusFilter)
        return;
    FStatusFilter = value;
    // A closed list only stores the mask; there is nothing to number yet.
    if (FActive)
        FilterUpdated();
}

// Navigation -------------------------------------------------------------------------------------

int TMemData::GetRecordNo() const
{
    // Order alone is not the record number, because ReorderItems may shift a whole part of the
    // list through the offset.
    return FCurrentItem ? FCurrentItem->Order + FRecordNoOffset : 0;
}

// Goes to the record with this number, at once through a valid number cache, otherwise by walking
// from the start, the current record or the last visible one, whichever is nearest. A number that
// is not found leaves the position unchanged.
void TMemData::SetRecordNo(int number)
{
    if (!FFirstItem || number <= 0)
        return;
    if (FRecordNoCacheValid) {
        if (number <= int(FRecordNoCache.size()))
            GotoItem(FRecordNoCache[size_t(number - 1)]);
        return;
    }
    TItemHeader *lastVisible = FLastItem;
    while (lastVisible && IsItemOmitted(lastVisible))
        lastVisible = lastVisible->Prev;
    const int lastNumber = lastVisible ? lastVisible->Order + FRecordNoOffset : 0;
    const bool hasCurrent = FCurrentItem && !IsItemOmitted(FCurrentItem);
    const int currentNumber = hasCurrent ? FCurrentItem->Order + FRecordNoOffset : 0;
    TItemHeader *start;
    int startNumber;
    // With 100 records and record 40 current, number 5 is nearest to the start, number 30 is 10
    // steps back from the current record, and number 120 starts at record 100 and goes forwards.
    if (number < std::abs(lastNumber - number)
        && (!hasCurrent || number < std::abs(currentNumber - number))) {
        start = FFirstItem;
        startNumber = 0;
    } else if (hasCurrent
               && (!lastVisible
                   || std::abs(currentNumber - number) <= std::abs(lastNumber - number))) {
        start = FCurrentItem;
        startNumber = currentNumber;
    } else {
        start = lastVisible ? lastVisible : FFirstItem;
        startNumber = lastVisible ? lastNumber : 0;
    }
    const bool forwards = startNumber < number;
    for (TItemHeader *it = start; it;) {
        if (!IsItemOmitted(it) && it->Order + FRecordNoOffset == number) {
            GotoItem(it);
            return;
        }
        if (forwards) {
            // A provider may still deliver rows behind the last one. When it has none, the search
            // ends without moving.
            if (!it->Next && !Fetch(false))
                return;
            it = it->Next;
        } else {
            it = it->Prev;
        }
    }
}

void TMemData::SetToBegin()
{
    FCurrentItem = nullptr;
    FBOF = true;
    // An empty list is at its beginning and its end at once. GetBOF and GetEOF also require that
    // there is no current item, which is why it is cleared.
    FEOF = FFirstItem == nullptr;
}

void TMemData::SetToEnd()
{
    FCurrentItem = nullptr;
    FEOF = true;
    FBOF = FFirstItem == nullptr;
}

void TMemData::GetRecord(void *record)
{
    if (GetBOF() || GetEOF())
        return;
    // A current record that a filter hides is not delivered; the next visible one takes its place,
    // or the list ends up at EOF and the buffer stays unfilled.
    if (!FCurrentItem || IsItemOmitted(FCurrentItem)) {
        GetNextRecord(record);
        return;
    }
    FBlockManager->GetRecord(FCurrentItem, record);
}

// Moves to the next visible record, or to the first one when there is no current item, fetching
// more rows whenever the linked ones run out.
void TMemData::GetNextRecord(void *record)
{
    if (GetEOF())
        return;
    // Keeps the last item looked at. After a fetch the search goes on from its Next, so rows
    // already passed are not visited again, and a fetch that brings only hidden rows leads to
    // another.
    TItemHeader *passed = FCurrentItem;
    TItemHeader *item = passed ? passed->Next : FFirstItem;
    for (;;) {
        if (!item) {
            // Past the last item: a provider may fetch more rows behind it.
            if (!Fetch(false))
                break;
            item = passed ? passed->Next : FFirstItem;
            if (!item)
                break;
        }
        if (!IsItemOmitted(item))
            break;
        passed = item;
        item = item->Next;
    }
    MoveTo(item, record, false);
}

void TMemData::MoveTo(TItemHeader *item, void *record, bool backwards)
{
    if (!item) {
        // Past the last record going forwards, before the first going backwards.
        FCurrentItem = nullptr;
        FEOF = !backwards;
        FBOF = backwards;
        return;
    }
    FCurrentItem = item;
    FBOF = FEOF = false;
    // The buffer may be null when only the position matters, as when GetOldRecord steps over a
    // hidden record.
    if (record)
        FBlockManager->GetRecord(item, record);
}

void TMemData::GetPriorRecord(void *record)
{
    if (GetBOF())
        return;
    // With no current item and not at BOF, the search starts at the last item, so stepping back
    // from EOF gives the last visible record. Nothing is fetched on this way.
    TItemHeader *item = FCurrentItem ? FCurrentItem->Prev : FLastItem;
    while (item && IsItemOmitted(item))
        item = item->Prev;
    MoveTo(item, record, true);
}

void TMemData::GetBookmark(TRecBookmark &bookmark)
{
    bookmark.RefreshIteration = FRefreshIteration;
    bookmark.Item = FCurrentItem;
    // The number is stored beside the item pointer so that something remains to go by once the
    // item is gone; -1 means there was no current record.
    bookmark.Order = FCurrentItem ? GetRecordNo() : -1;
}

void TMemData::SetToBookmark(const TRecBookmark &bookmark)
{
    // The item pointer is used only if the filling is the same and the item still live. Otherwise
    // the base class finds the place.
    if (bookmark.RefreshIteration == FRefreshIteration && GotoItem(bookmark.Item))
        return;
    TData::SetToBookmark(bookmark);
}

// A live item that the filters hide makes the bookmark invalid. Apart from that, a record number
// within FRecordCount is enough, even if the item is gone: a bookmark with Order 7 holds while 7
// or more records are counted.
bool TMemData::BookmarkValid(const TRecBookmark *bookmark)
{
    if (!bookmark)
        return false;
    const bool live =
        bookmark->RefreshIteration == FRefreshIteration && ItemInBlocks(bookmark->Item);
    if (live && HasFilters() && IsItemOmitted(bookmark->Item))
        return false;
    if (bookmark->Order != -1 && bookmark->Order <= FRecordCount)
        return true;
    return live && bookmark->Item->Order != -1 && bookmark->Item->Order <= FRecordCount;
}

int TMemData::CompareBookmarks(const TRecBookmark *a, const TRecBookmark *b)
{
    if (a && b && a->RefreshIteration == FRefreshIteration
        && b->RefreshIteration == FRefreshIteration && ItemInBlocks(a->Item)
        && ItemInBlocks(b->Item)) {
        if (a->Item == b->Item)
            return 0;
        // The offset can be left out, as it would be added to both sides.
        return a->Item->Order < b->Item->Order ? -1 : (a->Item->Order > b->Item->Order ? 1 : 0);
    }
    return TData::CompareBookmarks(a, b);
}

quint8 TMemData::GetUpdateStatus() const
{
    return FCurrentItem ? FCurrentItem->Status : quint8(usUnmodified);
}

quint8 TMemData::GetUpdateResult() const
{
    return FCurrentItem ? FCurrentItem->UpdateResult : urNone;
}

// The default maps nothing and sets the outputs to neutral values; a provider overrides it to
// choose types of its own.
bool TMemData::GetFieldTypeMapping(const TFieldDesc *, quint16 &dataType, int &length,
                                   int &scale, QString &format) const
{
    dataType = 0;
    length = scale = -1;
    format.clear();
    return false;
}

// A plain memory list has no source to read from. Returning false is what ends the walks in
// GetNextRecord and SetRecordNo.
bool TMemData::Fetch(bool) { return false; }

// Editing ----------------------------------------------------------------------------------------

void TMemData::PutRecord(void *record)
{
    if (!FCurrentItem)
        return;
    WriteItem(FCurrentItem, record);
    // The new values may pass or fail the filters differently. Only the stored answer is dropped
    // here; counting and renumbering are up to the caller.
    FCurrentItem->FilterResult = 0;
    FRecordNoCacheValid = false;
    FRecordNoCache.clear();
}

void TMemData::AppendRecord(void *record)
{
    // Clearing the current item with EOF set makes InsertItem append.
    SetToEnd();
    InsertRecord(record);
}

// Links, fills and, if needed, sorts a new record without telling the provider or adding a cache
// entry; InsertRecord does both around it.
void TMemData::InternalAppend(void *record)
{
    TItemHeader *previous = FCurrentItem;
    TItemHeader *item = InsertItem();
    // The new item has to be current here, because ReplaceSortedItem moves the current item.
    FCurrentItem = item;
    FBOF = FEOF = false;
    WriteItem(item, record);
    if (FHasBlobFields)
        for (const auto &f : FFields)
            if (f->IsBlob && f->FieldDescKind != TFieldDesc::fkCalculatedArea)
                if (TBlob *blob = GetBlob(f.get(), record))
                    blob->Commit();
    bool moved = false;
    // The item was linked before the previous current one, so that is the neighbour to compare
    // with; without one, -1 is passed.
    if (FIndexFields.Count() > 0)
        moved = ReplaceSortedItem(
            previous ? CompareRecords(record, TBlockManager::GetRecordPtr(previous)) : -1);
    // The status is set before IsItemOmitted runs, since the status filter depends on it and the
    // answer is kept.
    if (FCachedUpdates && !LocalUpdate) {
        item->Status = usInserted;
        item->UpdateResult = urNone;
    }
    // Counted before ReorderItems, which uses FRecordCount to choose a side and as the number to
    // count down from.
    if (!IsItemOmitted(item))
        ++FRecordCount;
    // A record that moved to its sorted place renumbers the list.
    ReorderItems(moved ? nullptr : item, moved ? 2 : 0);
}

void TMemData::InsertRecord(void *record)
{
    // Without cached updates the provider goes first, so if it throws, the list is unchanged.
    if (!FCachedUpdates)
        DoAppend(record);
    InternalAppend(record);
    if (FCachedUpdates && !LocalUpdate)
        AddCacheItem(FCurrentItem);
}

// Stores new values in the current record. Without cached updates the provider is called first;
// with them the old values go to a rollback copy and the item joins the cache list. Then the
// record is moved, or hidden, as the new values require.
void TMemData::UpdateRecord(void *record)
{
    TItemHeader *item = FCurrentItem;
    if (!item)
        return;
    if (!FCachedUpdates)
        DoUpdate(record);
    if (FCachedUpdates && !LocalUpdate) {
        // An item with another status already has its entry, and a second one would have it
        // applied twice.
        if (item->Status == usUnmodified)
            AddCacheItem(item);
        // An insert not yet applied stays an insert, since the provider is simply given the latest
        // values. Once applied, the row exists there and a further edit counts as a modification.
        if (!(item->Status == usInserted && item->UpdateResult != urApplied)) {
            item->Status = usModified;
            // Only the first edit makes a copy. If a value goes from 5 to 7 to 9, the rollback
            // still holds 5.
            if (!item->Rollback) {
                TItemHeader *rollback = NewRollbackItem(item);
                void *rollbackRecord = TBlockManager::GetRecordPtr(rollback);
                void *itemRecord = TBlockManager::GetRecordPtr(item);
                if (FHasBlobFields)
                    for (const auto &f : FFields) {
                        if (!f->IsBlob || f->FieldDescKind == TFieldDesc::fkCalculatedArea)
                            continue;
                        TBlob *shared = GetBlob(f.get(), itemRecord);
                        if (!shared || GetBlob(f.get(), rollbackRecord) != shared
                            || !shared->CanRollback())
                            continue;
                        // The rollback record keeps the BLOB's old content in a BLOB of its own.
                        TBlob *old = shared->Clone(true, false);
                        SetBlob(f.get(), rollbackRecord, old);
                        shared->Commit();
                        // Gives up the reference the rollback copy held on the shared BLOB, now
                        // that the copy has its own.
                        shared->Release();
                    }
                item->Rollback = rollback;
            }
        }
        // An earlier result belonged to the old values; clearing it makes ApplyUpdates take the
        // item again.
        item->UpdateResult = urNone;
    }
    FPosting = false;
    int difference = 0;
    if (FIndexFields.Count() > 0)
        difference = CompareRecords(record, TBlockManager::GetRecordPtr(item));
    PutRecord(record);
    if (difference != 0) {
        ReplaceSortedItem(difference);
        ReorderItems(nullptr, 2);
    } else if (IsItemOmitted(item)) {
        --FRecordCount;
        ReorderItems(item, 1);
    }
}

void TMemData::PostRecord(void *record)
{
    {
        // FilterFunc is set aside so that it does not judge the record in the middle of posting;
        // it is asked once afterwards. The guard puts it back even if posting throws.
        auto filter = std::move(FilterFunc);
        // A moved-from function object may still hold its target, so it is emptied explicitly.
        FilterFunc = nullptr;
        TScopeExit restore([&] { FilterFunc = std::move(filter); });
        TData::PostRecord(record);
    }
    if (FilterFunc && FCurrentItem) {
        // The stored answer was found without FilterFunc and has to be worked out again.
        FCurrentItem->FilterResult = 0;
        if (IsItemOmitted(FCurrentItem)) {
            --FRecordCount;
            ReorderItems(FCurrentItem, 1);
        }
    }
}

// Takes the current record out of the list for good, together with any cached change, without
// calling the provider's delete.
void TMemData::RemoveRecord()
{
    TItemHeader *item = FCurrentItem;
    if (!item)
        return;
    if (FCachedUpdates) {
        if (TCacheItem *entry = UnlinkCacheItem(item)) {
            // Read before RevertItem, which frees an inserted item and lowers the count itself.
            // Going on to RemoveItem would free it twice.
            const bool inserted = item->Status == usInserted;
            RevertItem(item);
            FreeCacheItem(entry);
            if (inserted) {
                ReorderItems(FCurrentItem, 1);
                return;
            }
        }
    }
    RemoveItem(item);
    // For a record already marked deleted, RevertItem has just raised the count by one, so this
    // brings it back to where it was.
    --FRecordCount;
    ReorderItems(FCurrentItem, 1);
}

void TMemData::DeleteRecord()
{
    TItemHeader *item = FCurrentItem;
    if (!item)
        return;
    // Fetching first gives the last item a successor, if more rows exist, that can become current
    // once it is gone.
    if (item == FLastItem)
        Fetch(false);
    if (!FCachedUpdates || LocalUpdate) {
        if (!FCachedUpdates) {
            CheckRecordFetched(nullptr, nullptr);
            // The provider deletes first; if it throws, the record stays in the list.
            DoDelete();
        }
        RemoveRecord();
        return;
    }
    if (item->Status == usDeleted)
        return;
    if (item->Status == usUnmodified) {
        AddCacheItem(item);
        item->Status = usDeleted;
        item->UpdateResult = urNone;
    } else if (item->Status == usModified
               || (item->Status == usInserted && item->UpdateResult == urApplied)) {
        // The original values come back first, so the provider is later asked to delete the row as
        // it was before the edits.
        if (item->Status == usModified && item->Rollback)
            RestoreFromRollback(item);
        item->Status = usDeleted;
        item->UpdateResult = urNone;
        item->Order = 0;
    } else {
        // An insert that was not applied is unknown to the provider and disappears with its entry.
        // The entry goes first, as it points to the item.
        RemoveCacheItem(item);
        RemoveItem(item);
        --FRecordCount;
        ReorderItems(FCurrentItem, 1);
        return;
    }
    // The item stays linked and current so that ApplyUpdates and RevertItem can still reach it.
    // Its visibility is judged again with the new status.
    item->FilterResult = 0;
    --FRecordCount;
    ReorderItems(FCurrentItem, 1);
}

} // namespace tolvane
