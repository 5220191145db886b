// Cached updates of the record list: the list of changed items, applying it through the
// provider, and committing, cancelling, reverting and restoring it.
#include "data/memory/UMemData.h"

#include "platform/UScopeGuard.h"

#include <cstring>

namespace tolvane {

// Tracks records changed while updates are cached, in a linked list of entries kept in the order
// of their first change. ApplyUpdates hands the entries to the provider and notes each outcome in
// the item's UpdateResult; applied entries stay listed until CommitUpdates drops them. An item's
// Rollback holds the values to go back to, and an entry's Restore those from before the first
// successful apply, so CancelUpdates and RevertRecord can undo changes and RestoreUpdates can make
// applied ones pending again. Provider hooks may change the list during an apply, so entries are
// looked up again after each call.
TCacheItem *TMemData::FindCacheItem(const TItemHeader *item) const
{
    for (TCacheItem *entry = FCache; entry; entry = entry->Next)
        if (entry->Item == item)
            return entry;
    return nullptr;
}

// Does not look for an existing entry, so callers add an item only when it has none. Appending at
// the end keeps the order in which changes were made.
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
        // If the last entry leaves, the tail falls back to the one before it, or to null when the
        // list is now empty.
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

// Expects an entry already off the list, or about to be dropped with it. The copy's values are
// released before its item.
void TMemData::FreeCacheItem(TCacheItem *entry)
{
    if (entry->Restore) {
        FreeComplexFields(TBlockManager::GetRecordPtr(entry->Restore), true);
        FCopyBlocks->FreeItem(entry->Restore);
    }
    delete entry;
}

// Moves the rollback values back into the item and puts it at its sorted place again. Status,
// UpdateResult and the cache entry are left to the caller.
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
    // Compared before the item is overwritten, while both sets of values still exist.
    if (FIndexFields.Count() > 0)
        difference = CompareRecords(rollbackRecord, itemRecord);
    FreeComplexFields(itemRecord, true);
    // Ownership moves with the bytes: no references are added, so the rollback item is freed
    // without releasing its fields.
    std::memcpy(itemRecord, rollbackRecord, size_t(FRecordSize));
    FCopyBlocks->FreeItem(rollback);
    item->Rollback = nullptr;
    if (difference != 0) {
        // ReplaceSortedItem works on the current item, so this one stands in for the duration of
        // the move.
        TItemHeader *current = FCurrentItem;
        FCurrentItem = item;
        if (ReplaceSortedItem(difference))
            ReorderItems(nullptr, 2);
        FCurrentItem = current;
    }
}

// Undoes one item's change according to its status. For an insert the item itself is freed, so
// callers must not touch it afterwards. Renumbering and the cache entry are also left to them.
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
        // Deleting had lowered the count although the item stayed in the list.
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
    // The given values become the record's unchanged state, so the pending change and the copy of
    // its old values go first.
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
    // The buffers stay the caller's: ApplyUpdates frees only those it allocates itself when these
    // are null.
    FNewCacheRecBuf = newBuffer;
    FOldCacheRecBuf = oldBuffer;
}

void TMemData::GiveResults(TCacheItem *from, TCacheItem *to, int action)
{
    for (TCacheItem *entry = from; entry; entry = entry->Next) {
        // Both ends are included, and the last entry must not lie before the first, or the results
        // run on to the end of the list.
        entry->Item->UpdateResult = quint8(action);
        if (entry == to)
            break;
    }
}

// Passes pending changes to the provider in list order. The mask adds 1 for updates, 2 for inserts
// and 4 for deletes, so 7 takes all three. Items already applied are skipped.
void TMemData::ApplyUpdates(int updateKinds)
{
    if (!FCachedUpdates)
        return;
    TItemHeader *remembered = FCurrentItem;
    // A hook that closes the store frees its items and cache, also when it opens it again.
    const int iteration = FRefreshIteration;
    auto storeFreed = [&] { return !FActive || FRefreshIteration != iteration; };
    FInCacheProcessing = true;
    void *ownNew = nullptr, *ownOld = nullptr;
    TScopeExit finish([&] {
        FInCacheProcessing = false;
        // The earlier position is restored only if its item is still live, as a hook or the
        // provider may have removed it.
        if (!storeFreed() && (!remembered || ItemInBlocks(remembered)))
            FCurrentItem = remembered;
        FreeRecBuf(ownNew);
        FreeRecBuf(ownOld);
    });
    void *newBuffer = FNewCacheRecBuf ? FNewCacheRecBuf : (ownNew = AllocRecBuf());
    void *oldBuffer = FOldCacheRecBuf ? FOldCacheRecBuf : (ownOld = AllocRecBuf());
    bool moved = false;
    // The first of a run of suspended entries that share the next definite result. If A and B are
    // suspended and C is applied, all three are marked applied.
    TCacheItem *groupStart = nullptr;
    for (TCacheItem *entry = FCache; entry;) {
        TItemHeader *item = entry->Item;
        if (item->UpdateResult == urApplied) {
            entry = entry->Next;
            continue;
        }
        // Taken before the provider is called, since the entry may be gone afterwards.
        TCacheItem *following = entry->Next;
        FCurrentItem = item;
        int action = urFail;
        void *itemRecord = TBlockManager::GetRecordPtr(item);
        const bool last = entry->Next == nullptr;
        // Takes over the values the provider left in newBuffer, compared first because the copy
        // overwrites the old sort values.
        auto writeBack = [&](bool keepRestore) {
            int difference = 0;
            if (FIndexFields.Count() > 0)
                difference = CompareRecords(newBuffer, itemRecord);
            std::memcpy(itemRecord, newBuffer, size_t(FRecordSize));
            if (keepRestore && item->Rollback) {
                // Made only at the first apply, so later ones do not replace the oldest values.
                // The rollback then takes the values just applied.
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
        {
            // A failing provider leaves the results of the group so far on its items, and the
            // failed item current.
            TScopeFail keepResults([&] {
                if (!storeFreed() && FindCacheItem(item) == entry)
                    GiveResults(groupStart ? groupStart : entry, entry, action);
                remembered = item;
            });
            if (item->Status == usModified && (updateKinds & 1)) {
                std::memcpy(newBuffer, itemRecord, size_t(FRecordSize));
                std::memcpy(oldBuffer,
                            item->Rollback ? TBlockManager::GetRecordPtr(item->Rollback)
                                           : itemRecord,
                            size_t(FRecordSize));
                DoApplyRecord(ukUpdate, action, last);
                // Only the entry's address is compared, so an entry the provider has freed is not
                // read.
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
        }
        if (storeFreed())
            break;
        if (FindCacheItem(item) != entry) {
            entry = following;
            continue;
        }
        if (action == urSuspended) {
            entry->Item->UpdateResult = urSuspended;
            if (!groupStart)
                groupStart = entry;
            // No result is known yet. Entries still suspended when the loop ends are taken again
            // by the next ApplyUpdates.
            entry = entry->Next;
            continue;
        }
        GiveResults(groupStart ? groupStart : entry, entry, action);
        if (action == urRetry) {
            // The whole group starts over: if A and B were suspended and C asks for a retry, all
            // three are cleared and the loop goes back to A.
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
    // One renumbering at the end serves all the moves made on the way.
    if (moved && !storeFreed())
        ReorderItems(nullptr, 2);
    DoCacheApplied();
}

// Applies what is pending, then makes the applied changes final. Entries that were not applied
// keep their place and rollback for another attempt.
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
            // Until now a deleted record was only marked; here it leaves the list, and the
            // renumbering at the end counts the records anew.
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
    // Called while the entries are still listed.
    DoCacheCanceled();
    while (FCache) {
        TCacheItem *entry = FCache;
        // The entry leaves the list before RevertItem, which may free the item and then calls
        // DoCacheChanged. GetUpdatesPending would otherwise read a freed item.
        FCache = entry->Next;
        RevertItem(entry->Item);
        FreeCacheItem(entry);
    }
    FLastCache = nullptr;
    ReorderItems(nullptr, 2);
}

// Makes applied changes pending again. If 5 was edited to 7 and applied, Rollback holds 7 and
// Restore 5; afterwards Rollback holds 5, and the next apply again sends 5 as old and 7 as new.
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
            // The values now belong to the rollback record, so only the empty item is freed.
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
    // A record without an entry has no cached change and is left alone.
    if (TCacheItem *entry = UnlinkCacheItem(item)) {
        RevertItem(item);
        FreeCacheItem(entry);
        ReorderItems(nullptr, 2);
    }
}

void TMemData::GetOldRecord(void *record)
{
    if (GetBOF() || GetEOF() || !FCurrentItem)
        return;
    if (IsItemOmitted(FCurrentItem))
        GetNextRecord(nullptr);
    // Stepping over a hidden record may have reached the end of the list.
    if (!FCurrentItem)
        return;
    // Without a rollback copy the current values are also the old ones.
    const TItemHeader *source = FCurrentItem->Rollback ? FCurrentItem->Rollback : FCurrentItem;
    std::memcpy(record, TBlockManager::GetRecordPtr(source), size_t(FRecordSize));
}

} // namespace tolvane
