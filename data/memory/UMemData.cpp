#include "data/memory/UMemData.h"

#include "data/memory/UCondition.h"
#include "platform/UException.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tolvane {

namespace {

int &RefreshCounter()
{
    static int counter = 1;
    return counter;
}

} // namespace

TMemData::TMemData()
    : FBlockManager(std::make_unique<TBlockManager>()),
      FCopyBlocks(std::make_unique<TBlockManager>())
{
    TMemData::InitData();
}

TMemData::~TMemData()
{
    try {
        Close();
    } catch (...) {
        // Closing must not throw out of a destructor; the data is freed below anyway.
    }
    FreeData();
    ClearIndexFields();
    std::free(FFilterBuffer);
}

// Items ------------------------------------------------------------------------------------------

void TMemData::InitItem(TItemHeader *item)
{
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
    FreeComplexFields(TBlockManager::GetRecordPtr(item->Rollback), true);
    FCopyBlocks->FreeItem(item->Rollback);
    item->Rollback = nullptr;
}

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

TItemHeader *TMemData::AppendItem()
{
    TItemHeader *item = FBlockManager->AllocItem();
    InitItem(item);
    item->Order = FLastItem ? FLastItem->Order + 1 : 1;
    LinkItem(item);
    return item;
}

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

void TMemData::RemoveItem(TItemHeader *item)
{
    Unlink(item);
    FreeComplexFields(TBlockManager::GetRecordPtr(item), true);
    FreeRollback(item);
    FBlockManager->FreeItem(item);
    FRecordNoCacheValid = false;
}

bool TMemData::ItemInBlocks(const TItemHeader *item) const
{
    return item && FBlockManager->IsLiveItem(item);
}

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
    TData::InitData();
    FFirstItem = FLastItem = FCurrentItem = nullptr;
    FCache = FLastCache = nullptr;
    RowsFetched = 0;
    FOrderSaved = false;
    FBlockManager->ClearFreeList();
    FRefreshIteration = ++RefreshCounter();
    FRecordNoCache.clear();
    FRecordNoCacheValid = false;
}

void TMemData::FreeData()
{
    // Heap strings go with the heap's blocks; anything else a record owns is released one by
    // one (variant objects too, which the heap does not hold).
    bool releaseEach = StringHeap().UsesSysHeap();
    for (const auto &f : FFields)
        if (f->IsComplex && f->GetDataType() != dtExtString && f->GetDataType() != dtExtWideString
            && f->GetDataType() != dtExtVarBytes)
            releaseEach = true;
    if (releaseEach) {
        for (TItemHeader *item = FFirstItem; item; item = item->Next) {
            FreeComplexFields(TBlockManager::GetRecordPtr(item), true);
            if (item->Rollback)
                FreeComplexFields(TBlockManager::GetRecordPtr(item->Rollback), true);
        }
    }
    while (FCache) {
        TCacheItem *next = FCache->Next;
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
    std::free(FFilterBuffer);
    FFilterBuffer = nullptr;
    ParseIndexFieldNames();
}

void TMemData::ClearFields()
{
    ClearIndexFields();
    TData::ClearFields();
}

void TMemData::Reopen()
{
    TData::Reopen();
    FRecordNoCacheValid = false;
    FRecordNoCache.clear();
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
    if (FCachedUpdates && !(FStatusFilter & (1 << item->Status)))
        visible = false;
    if (visible) {
        void *record = TBlockManager::GetRecordPtr(item);
        TExpressionNode *expression = FFilter ? FFilter->Expression() : nullptr;
        if (FCalcRecordSize > 0
            && (FilterMDFunc || FilterFunc || (expression && expression->UseCalculatedFields))) {
            if (!FFilterBuffer)
                FFilterBuffer = AllocRecBuf();
            std::memcpy(FFilterBuffer, record, size_t(FRecordSize));
            if (OnCalcFields)
                OnCalcFields(FFilterBuffer);
            record = FFilterBuffer;
        }
        visible = (!FilterFunc || FilterFunc(record)) && (!FilterMDFunc || FilterMDFunc(record));
        if (visible && expression) {
            void *saved = FFilterRecBuf;
            FFilterRecBuf = record;
            try {
                visible = EvaluateExpression(expression, nullptr, nullptr);
            } catch (...) {
                FFilterRecBuf = saved;
                throw;
            }
            FFilterRecBuf = saved;
        }
        if (visible && FilterRangeFunc)
            visible = FilterRangeFunc(record);
    }
    item->FilterResult = visible ? 1 : 2;
    return !visible;
}

void TMemData::ResetFilterResults()
{
    for (TItemHeader *item = FFirstItem; item; item = item->Next)
        item->FilterResult = 0;
}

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
    if (!item)
        return;
    if (!item->Next && !item->Prev) {
        item->Order = IsItemOmitted(item) ? 0 : 1;
        FRecordNoOffset = 0;
        return;
    }
    const int reference = item->Next ? item->Next->Order : item->Prev->Order;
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
            number = FRecordCount;
            FRecordNoOffset = 0;
        }
        for (TItemHeader *it = item; it; it = it->Prev)
            it->Order = IsItemOmitted(it) ? 0 : number--;
    }
}

void TMemData::RenumberItems(TItemHeader *item, bool count, bool backwards)
{
    FRecordNoCacheValid = false;
    FRecordNoCache.clear();
    if (!item)
        return;
    if (backwards) {
        int number = item->Order;
        for (TItemHeader *it = item; it; it = it->Prev)
            it->Order = IsItemOmitted(it) ? 0 : number--;
        return;
    }
    TItemHeader *before = item->Prev;
    while (before && IsItemOmitted(before))
        before = before->Prev;
    int number = before ? before->Order : 0;
    for (TItemHeader *it = item; it; it = it->Next) {
        if (IsItemOmitted(it)) {
            it->Order = 0;
            continue;
        }
        it->Order = ++number;
        if (count)
            ++FRecordCount;
    }
}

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
    if (!OnCalcFields || FCalcRecordSize > 0)
        return;
    for (TItemHeader *it = from ? from : FFirstItem; it; it = it->Next) {
        OnCalcFields(TBlockManager::GetRecordPtr(it));
        if (it == to)
            break;
    }
}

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
    if (FActive)
        FilterUpdated();
}

// Navigation -------------------------------------------------------------------------------------

int TMemData::GetRecordNo() const
{
    return FCurrentItem ? FCurrentItem->Order + FRecordNoOffset : 0;
}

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
    if (!FCurrentItem || IsItemOmitted(FCurrentItem)) {
        GetNextRecord(record);
        return;
    }
    FBlockManager->GetRecord(FCurrentItem, record);
}

void TMemData::GetNextRecord(void *record)
{
    if (GetEOF())
        return;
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
    if (record)
        FBlockManager->GetRecord(item, record);
}

void TMemData::GetPriorRecord(void *record)
{
    if (GetBOF())
        return;
    TItemHeader *item = FCurrentItem ? FCurrentItem->Prev : FLastItem;
    while (item && IsItemOmitted(item))
        item = item->Prev;
    MoveTo(item, record, true);
}

void TMemData::GetBookmark(TRecBookmark &bookmark)
{
    bookmark.RefreshIteration = FRefreshIteration;
    bookmark.Item = FCurrentItem;
    bookmark.Order = FCurrentItem ? GetRecordNo() : -1;
}

void TMemData::SetToBookmark(const TRecBookmark &bookmark)
{
    if (bookmark.RefreshIteration == FRefreshIteration && GotoItem(bookmark.Item))
        return;
    TData::SetToBookmark(bookmark);
}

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
        return a->Item->Order < b->Item->Order ? -1 : (a->Item->Order > b->Item->Order ? 1 : 0);
    }
    return TData::CompareBookmarks(a, b);
}

quint8 TMemData::GetUpdateStatus() const
{
    return FCurrentItem ? FCurrentItem->Status : usUnmodified;
}

quint8 TMemData::GetUpdateResult() const
{
    return FCurrentItem ? FCurrentItem->UpdateResult : urNone;
}

bool TMemData::GetFieldTypeMapping(const TFieldDesc *, quint16 &dataType, int &length,
                                   int &scale, QString &format) const
{
    dataType = 0;
    length = scale = -1;
    format.clear();
    return false;
}

bool TMemData::Fetch(bool) { return false; }

// Editing ----------------------------------------------------------------------------------------

void TMemData::PutRecord(void *record)
{
    if (!FCurrentItem)
        return;
    WriteItem(FCurrentItem, record);
    FCurrentItem->FilterResult = 0;
    FRecordNoCacheValid = false;
    FRecordNoCache.clear();
}

void TMemData::AppendRecord(void *record)
{
    SetToEnd();
    InsertRecord(record);
}

void TMemData::InternalAppend(void *record)
{
    TItemHeader *previous = FCurrentItem;
    TItemHeader *item = InsertItem();
    FCurrentItem = item;
    FBOF = FEOF = false;
    WriteItem(item, record);
    if (FHasBlobFields)
        for (const auto &f : FFields)
            if (f->IsBlob && f->FieldDescKind != TFieldDesc::fkCalculatedArea)
                if (TBlob *blob = GetBlob(f.get(), record))
                    blob->Commit();
    bool moved = false;
    if (FIndexFields.Count() > 0)
        moved = ReplaceSortedItem(
            previous ? CompareRecords(record, TBlockManager::GetRecordPtr(previous)) : -1);
    if (FCachedUpdates && !LocalUpdate) {
        item->Status = usInserted;
        item->UpdateResult = urNone;
    }
    if (!IsItemOmitted(item))
        ++FRecordCount;
    // A record that moved to its sorted place renumbers the list.
    ReorderItems(moved ? nullptr : item, moved ? 2 : 0);
}

void TMemData::InsertRecord(void *record)
{
    if (!FCachedUpdates)
        DoAppend(record);
    InternalAppend(record);
    if (FCachedUpdates && !LocalUpdate)
        AddCacheItem(FCurrentItem);
}

void TMemData::UpdateRecord(void *record)
{
    TItemHeader *item = FCurrentItem;
    if (!item)
        return;
    if (!FCachedUpdates)
        DoUpdate(record);
    if (FCachedUpdates && !LocalUpdate) {
        if (item->Status == usUnmodified)
            AddCacheItem(item);
        if (!(item->Status == usInserted && item->UpdateResult != urApplied)) {
            item->Status = usModified;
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
                        shared->Release();
                    }
                item->Rollback = rollback;
            }
        }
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
    auto filter = std::move(FilterFunc);
    FilterFunc = nullptr;
    try {
        TData::PostRecord(record);
    } catch (...) {
        FilterFunc = std::move(filter);
        throw;
    }
    FilterFunc = std::move(filter);
    if (FilterFunc && FCurrentItem) {
        FCurrentItem->FilterResult = 0;
        if (IsItemOmitted(FCurrentItem)) {
            --FRecordCount;
            ReorderItems(FCurrentItem, 1);
        }
    }
}

void TMemData::RemoveRecord()
{
    TItemHeader *item = FCurrentItem;
    if (!item)
        return;
    if (FCachedUpdates) {
        if (TCacheItem *entry = UnlinkCacheItem(item)) {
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
    --FRecordCount;
    ReorderItems(FCurrentItem, 1);
}

void TMemData::DeleteRecord()
{
    TItemHeader *item = FCurrentItem;
    if (!item)
        return;
    if (item == FLastItem)
        Fetch(false);
    if (!FCachedUpdates || LocalUpdate) {
        if (!FCachedUpdates) {
            CheckRecordFetched(nullptr, nullptr);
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
        if (item->Status == usModified && item->Rollback)
            RestoreFromRollback(item);
        item->Status = usDeleted;
        item->UpdateResult = urNone;
        item->Order = 0;
    } else {
        RemoveCacheItem(item);
        RemoveItem(item);
        --FRecordCount;
        ReorderItems(FCurrentItem, 1);
        return;
    }
    item->FilterResult = 0;
    --FRecordCount;
    ReorderItems(FCurrentItem, 1);
}

// Cached updates ---------------------------------------------------------------------------------

TCacheItem *TMemData::FindCacheItem(const TItemHeader *item) const
{
    for (TCacheItem *entry = FCache; entry; entry = entry->Next)
        if (entry->Item == item)
            return entry;
    return nullptr;
}

void TMemData::AddCacheItem(TItemHeader *item)
{
    auto *entry = new TCacheItem;
    entry->Item = item;
    if (FLastCache)
        FLastCache->Next = entry;
    else
        FCache = entry;
    FLastCache = entry;
}

TCacheItem *TMemData::UnlinkCacheItem(const TItemHeader *item)
{
    TCacheItem *previous = nullptr;
    for (TCacheItem *entry = FCache; entry; previous = entry, entry = entry->Next) {
        if (entry->Item != item)
            continue;
        (previous ? previous->Next : FCache) = entry->Next;
        if (FLastCache == entry)
            FLastCache = previous;
        return entry;
    }
    return nullptr;
}

void TMemData::RemoveCacheItem(TItemHeader *item)
{
    if (TCacheItem *entry = UnlinkCacheItem(item))
        FreeCacheItem(entry);
}

void TMemData::FreeCacheItem(TCacheItem *entry)
{
    if (entry->Restore) {
        FreeComplexFields(TBlockManager::GetRecordPtr(entry->Restore), true);
        FCopyBlocks->FreeItem(entry->Restore);
    }
    delete entry;
}

void TMemData::RestoreFromRollback(TItemHeader *item)
{
    TItemHeader *rollback = item->Rollback;
    if (!rollback)
        return;
    void *itemRecord = TBlockManager::GetRecordPtr(item);
    void *rollbackRecord = TBlockManager::GetRecordPtr(rollback);
    if (FHasBlobFields)
        for (const auto &f : FFields) {
            if (!f->IsBlob || f->FieldDescKind == TFieldDesc::fkCalculatedArea)
                continue;
            TBlob *live = GetBlob(f.get(), itemRecord);
            TBlob *old = GetBlob(f.get(), rollbackRecord);
            if (!live || !old || live == old)
                continue;
            // The dataset's BLOB object survives the revert with the old content.
            live->AddRef();
            live->Cancel();
            live->SetData(old->GetData());
            SetBlob(f.get(), rollbackRecord, live);
            old->Release();
        }
    int difference = 0;
    if (FIndexFields.Count() > 0)
        difference = CompareRecords(rollbackRecord, itemRecord);
    FreeComplexFields(itemRecord, true);
    std::memcpy(itemRecord, rollbackRecord, size_t(FRecordSize));
    FCopyBlocks->FreeItem(rollback);
    item->Rollback = nullptr;
    if (difference != 0) {
        TItemHeader *current = FCurrentItem;
        FCurrentItem = item;
        if (ReplaceSortedItem(difference))
            ReorderItems(nullptr, 2);
        FCurrentItem = current;
    }
}

void TMemData::RevertItem(TItemHeader *item)
{
    switch (item->Status) {
    case usModified:
        RestoreFromRollback(item);
        [[fallthrough]];
    case usUnmodified:
        item->Status = usUnmodified;
        item->UpdateResult = urNone;
        item->FilterResult = 0;
        break;
    case usInserted:
        RemoveItem(item);
        --FRecordCount;
        break;
    case usDeleted:
        FreeRollback(item);
        item->Status = usUnmodified;
        item->UpdateResult = urNone;
        item->FilterResult = 0;
        ++FRecordCount;
        break;
    default:
        break;
    }
    DoCacheChanged();
}

void TMemData::PutRecordUnchanged(void *record)
{
    TItemHeader *item = FCurrentItem;
    if (!item)
        return;
    RemoveCacheItem(item);
    FreeRollback(item);
    item->Status = usUnmodified;
    item->UpdateResult = urNone;
    PutRecord(record);
}

bool TMemData::GetUpdatesPending() const
{
    for (TCacheItem *entry = FCache; entry; entry = entry->Next)
        if (entry->Item->UpdateResult != urApplied)
            return true;
    return false;
}

bool TMemData::HasModifiedOrDeleted() const
{
    for (TCacheItem *entry = FCache; entry; entry = entry->Next)
        if ((entry->Item->Status == usModified || entry->Item->Status == usDeleted)
            && entry->Item->UpdateResult != urApplied)
            return true;
    return false;
}

void TMemData::SetCacheRecBuf(void *newBuffer, void *oldBuffer)
{
    FNewCacheRecBuf = newBuffer;
    FOldCacheRecBuf = oldBuffer;
}

void TMemData::GiveResults(TCacheItem *from, TCacheItem *to, int action)
{
    for (TCacheItem *entry = from; entry; entry = entry->Next) {
        entry->Item->UpdateResult = quint8(action);
        if (entry == to)
            break;
    }
}

void TMemData::ApplyUpdates(int updateKinds)
{
    if (!FCachedUpdates)
        return;
    TItemHeader *remembered = FCurrentItem;
    FInCacheProcessing = true;
    void *ownNew = nullptr, *ownOld = nullptr;
    void *newBuffer = FNewCacheRecBuf ? FNewCacheRecBuf : (ownNew = AllocRecBuf());
    void *oldBuffer = FOldCacheRecBuf ? FOldCacheRecBuf : (ownOld = AllocRecBuf());
    bool moved = false;
    auto finish = [&] {
        FInCacheProcessing = false;
        if (!remembered || ItemInBlocks(remembered))
            FCurrentItem = remembered;
        FreeRecBuf(ownNew);
        FreeRecBuf(ownOld);
    };
    try {
        TCacheItem *groupStart = nullptr;
        for (TCacheItem *entry = FCache; entry;) {
            TItemHeader *item = entry->Item;
            if (item->UpdateResult == urApplied) {
                entry = entry->Next;
                continue;
            }
            TCacheItem *following = entry->Next;
            FCurrentItem = item;
            int action = urFail;
            void *itemRecord = TBlockManager::GetRecordPtr(item);
            const bool last = entry->Next == nullptr;
            auto writeBack = [&](bool keepRestore) {
                int difference = 0;
                if (FIndexFields.Count() > 0)
                    difference = CompareRecords(newBuffer, itemRecord);
                std::memcpy(itemRecord, newBuffer, size_t(FRecordSize));
                if (keepRestore && item->Rollback) {
                    if (!entry->Restore)
                        entry->Restore = NewRollbackItem(item->Rollback);
                    void *rollbackRecord = TBlockManager::GetRecordPtr(item->Rollback);
                    FreeComplexFields(rollbackRecord, true);
                    std::memcpy(rollbackRecord, itemRecord, size_t(FRecordSize));
                    AddRefComplexFields(rollbackRecord);
                }
                if (difference != 0 && ReplaceSortedItem(difference))
                    moved = true;
            };
            try {
                if (item->Status == usModified && (updateKinds & 1)) {
                    std::memcpy(newBuffer, itemRecord, size_t(FRecordSize));
                    std::memcpy(oldBuffer,
                                item->Rollback ? TBlockManager::GetRecordPtr(item->Rollback)
                                               : itemRecord,
                                size_t(FRecordSize));
                    DoApplyRecord(ukUpdate, action, last);
                    if (action != urSkip && FindCacheItem(item) == entry)
                        writeBack(true);
                } else if (item->Status == usInserted && (updateKinds & 2)) {
                    std::memcpy(newBuffer, itemRecord, size_t(FRecordSize));
                    std::memcpy(oldBuffer, itemRecord, size_t(FRecordSize));
                    DoApplyRecord(ukInsert, action, last);
                    if (action != urSkip && FindCacheItem(item) == entry)
                        writeBack(false);
                } else if (item->Status == usDeleted && (updateKinds & 4)) {
                    std::memcpy(newBuffer, itemRecord, size_t(FRecordSize));
                    std::memcpy(oldBuffer, itemRecord, size_t(FRecordSize));
                    DoApplyRecord(ukDelete, action, last);
                }
            } catch (...) {
                if (FActive && FindCacheItem(item) == entry)
                    GiveResults(groupStart ? groupStart : entry, entry, action);
                remembered = item;
                throw;
            }
            if (!FActive || FindCacheItem(item) != entry) {
                entry = following;
                continue;
            }
            if (action == urSuspended) {
                entry->Item->UpdateResult = urSuspended;
                if (!groupStart)
                    groupStart = entry;
                entry = entry->Next;
                continue;
            }
            GiveResults(groupStart ? groupStart : entry, entry, action);
            if (action == urRetry) {
                entry = groupStart ? groupStart : entry;
                for (TCacheItem *e = entry; e; e = e->Next)
                    if (e->Item->UpdateResult == urRetry)
                        e->Item->UpdateResult = urNone;
                groupStart = nullptr;
                continue;
            }
            groupStart = nullptr;
            entry = entry->Next;
        }
        DoAfterApplyUpdates();
        if (moved)
            ReorderItems(nullptr, 2);
        DoCacheApplied();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TMemData::CommitUpdates()
{
    if (GetUpdatesPending())
        ApplyUpdates(7);
    FInCacheProcessing = true;
    bool removed = false;
    TCacheItem *previous = nullptr;
    for (TCacheItem *entry = FCache; entry;) {
        TCacheItem *next = entry->Next;
        TItemHeader *item = entry->Item;
        if (item->UpdateResult != urApplied) {
            previous = entry;
            entry = next;
            continue;
        }
        FreeRollback(item);
        if (item->Status == usDeleted) {
            RemoveItem(item);
            removed = true;
        } else {
            item->Status = usUnmodified;
            item->UpdateResult = urNone;
        }
        (previous ? previous->Next : FCache) = next;
        if (FLastCache == entry)
            FLastCache = previous;
        FreeCacheItem(entry);
        entry = next;
    }
    FInCacheProcessing = false;
    if (removed)
        ReorderItems(nullptr, 2);
}

void TMemData::CancelUpdates()
{
    if (!FCache)
        return;
    DoCacheCanceled();
    while (FCache) {
        TCacheItem *entry = FCache;
        FCache = entry->Next;
        RevertItem(entry->Item);
        FreeCacheItem(entry);
    }
    FLastCache = nullptr;
    ReorderItems(nullptr, 2);
}

void TMemData::RestoreUpdates()
{
    if (!FCachedUpdates)
        return;
    for (TCacheItem *entry = FCache; entry; entry = entry->Next) {
        if (entry->Restore && entry->Item->Rollback) {
            void *rollbackRecord = TBlockManager::GetRecordPtr(entry->Item->Rollback);
            FreeComplexFields(rollbackRecord, true);
            std::memcpy(rollbackRecord, TBlockManager::GetRecordPtr(entry->Restore),
                        size_t(FRecordSize));
            FCopyBlocks->FreeItem(entry->Restore);
            entry->Restore = nullptr;
        }
        entry->Item->UpdateResult = urNone;
    }
}

void TMemData::RevertRecord()
{
    TItemHeader *item = FCurrentItem;
    if (!item)
        return;
    TCacheItem *previous = nullptr;
    for (TCacheItem *entry = FCache; entry; previous = entry, entry = entry->Next) {
        if (entry->Item != item)
            continue;
        (previous ? previous->Next : FCache) = entry->Next;
        if (FLastCache == entry)
            FLastCache = previous;
        RevertItem(item);
        FreeCacheItem(entry);
        ReorderItems(nullptr, 2);
        return;
    }
}

void TMemData::GetOldRecord(void *record)
{
    if (GetBOF() || GetEOF() || !FCurrentItem)
        return;
    if (IsItemOmitted(FCurrentItem))
        GetNextRecord(nullptr);
    if (!FCurrentItem)
        return;
    const TItemHeader *source = FCurrentItem->Rollback ? FCurrentItem->Rollback : FCurrentItem;
    std::memcpy(record, TBlockManager::GetRecordPtr(source), size_t(FRecordSize));
}

// Sorting ----------------------------------------------------------------------------------------

void TMemData::InitSortColumn(TSortColumn &column)
{
    column.Descending = false;
    column.SortType = stCaseSensitive;
}

void TMemData::ClearIndexFields()
{
    std::free(FSortBuffers[0]);
    std::free(FSortBuffers[1]);
    FSortBuffers[0] = FSortBuffers[1] = nullptr;
    FIndexFields.Clear();
}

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
    FIndexFieldNames = text;
    if (FActive) {
        ParseIndexFieldNames();
        SortItems();
    } else if (FPrepared) {
        ParseIndexFieldNames();
    }
}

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
        if (!field && name.size() >= 2
            && ((name.front() == u'\'' && name.back() == u'\'' && name.size() > 2)
                || (name.front() == u'"' && name.back() == u'"')))
            field = FFields.FindField(name.mid(1, name.size() - 2));
        if (!field)
            throw Exception(QStringLiteral("Field %1 not found").arg(name));
        auto column = std::make_unique<TSortColumn>();
        column->Field = field;
        InitSortColumn(*column);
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
        code = parser.GetNext(token);
        if (code == lcEnd)
            break;
    }
}

int TMemData::CompareRecords(void *a, void *b)
{
    for (const auto &column : FIndexFields) {
        const TFieldDesc *field = column->Field;
        void *x = a;
        void *y = b;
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
        if (nullA && nullB)
            result = 0;
        else if (nullA)
            result = options & coNullsLast ? 1 : -1;
        else if (nullB)
            result = options & coNullsLast ? -1 : 1;
        else
            result = CompareFieldWithValue(FieldPtr(x, field), field->GetDataType(), options, y,
                                           field);
        if (result != 0)
            return column->Descending ? -result : result;
    }
    return 0;
}

int TMemData::CompareItems(TItemHeader *a, TItemHeader *b)
{
    return CompareRecords(TBlockManager::GetRecordPtr(a), TBlockManager::GetRecordPtr(b));
}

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
    if (b->Next == a)
        std::swap(a, b);
    ExchangeItemsAt(a, b);
}

void TMemData::ExchangeItemsAt(TItemHeader *a, TItemHeader *b)
{
    TItemHeader *aPrev = a->Prev, *aNext = a->Next;
    TItemHeader *bPrev = b->Prev, *bNext = b->Next;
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
    std::swap(a->Order, b->Order);
}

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
    char Value[KeptColumns][KeptValueSize];
    bool Null[KeptColumns];
};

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
            result = data.CompareFieldWithValue(TData::FieldPtr(x, field), key.DataType,
                                                key.Options, y, field);
        if (result != 0)
            return key.Descending ? -result : result;
    }
    return 0;
}

} // namespace

std::vector<TItemHeader *> TMemData::SortedByKeptValues()
{
    std::vector<TSortKey> keys;
    for (const auto &column : FIndexFields) {
        const TFieldDesc *field = column->Field;
        const bool keeps = keys.size() < size_t(KeptColumns) && !field->HasParent
                        && field->Size > 0 && field->Size <= KeptValueSize;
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
    if ((FIndexFields.Count() == 0 && !FOrderSaved) || !FFirstItem)
        return;
    if (!FOrderSaved)
        ReorderItems(nullptr, 2); // keeps the fetch order before the first sort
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
    for (size_t i = 0; i < items.size(); ++i) {
        items[i]->Prev = i > 0 ? items[i - 1] : nullptr;
        items[i]->Next = i + 1 < items.size() ? items[i + 1] : nullptr;
    }
    FFirstItem = items.front();
    FLastItem = items.back();
    ReorderItems(nullptr, 2);
    if (restore)
        FOrderSaved = false;
}

} // namespace tolvane
