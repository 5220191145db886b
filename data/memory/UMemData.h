#pragma once
#include "data/memory/UData.h"

#include <memory>
#include <vector>

namespace tolvane {

// One entry of the cached-update list.
struct TCacheItem
{
    TItemHeader *Item = nullptr;
    TItemHeader *Restore = nullptr; // values from before the first successful apply
    TCacheItem *Next = nullptr;
};

// A result set in memory: a linked list of record items with record numbers, bookmarks,
// inserts, updates and deletes, filters, sorting by IndexFieldNames and cached updates.
// Provider record sets derive from it and fill it by fetching.
class TMemData : public TData
{
public:
    TMemData();
    ~TMemData() override;

    TItemHeader *FirstItem() const { return FFirstItem; }
    TItemHeader *LastItem() const { return FLastItem; }
    TItemHeader *CurrentItem() const { return FCurrentItem; }
    TBlockManager &BlockManager() { return *FBlockManager; }
    int RecordNoOffset() const { return FRecordNoOffset; }
    int RowsFetched = 0;
    const QString &IndexFieldNames() const { return FIndexFieldNames; }
    const TDlObjectList<TSortColumn> &IndexFields() const { return FIndexFields; }
    TCacheItem *FirstCacheItem() const { return FCache; }

    void ReorderItems(TItemHeader *item, int mode);
    // Forward, the items from this one on number on from the visible item before it, or from
    // orderBefore when none is visible.
    void RenumberItems(TItemHeader *item, bool count, bool backwards, int orderBefore = 0);
    bool IsItemOmitted(TItemHeader *item);
    // Computes the calculated fields the records keep, over a range of records (all when none
    // is given) or in one record; nothing when the records keep none.
    void FillCachedBuffers(TItemHeader *from = nullptr, TItemHeader *to = nullptr);
    void FillCachedBuffer(void *record);
    void RemoveRecord();
    void ResetFilterResults();
    int BuildRecordNoCache();
    int GetRefreshIteration() const { return FRefreshIteration; }
    bool GotoItem(TItemHeader *item);
    void InternalAppend(void *record);
    TItemHeader *InsertItem();
    TItemHeader *AppendItem();
    // Links an allocated item at the end of the list (providers link fetched items so).
    void LinkItem(TItemHeader *item);
    // Links an allocated item at the start of the list (rows fetched backwards).
    void LinkItemFirst(TItemHeader *item);
    // Whether the records and their heap values ask for huge pages (see TBlockMemory).
    void SetHugePages(bool value);

    // Cached updates.
    void AddCacheItem(TItemHeader *item);
    void RemoveCacheItem(TItemHeader *item);
    void FreeCacheItem(TCacheItem *entry);
    void RestoreFromRollback(TItemHeader *item);
    void RevertItem(TItemHeader *item);
    void PutRecordUnchanged(void *record);

    // Sorting.
    void ParseIndexFieldNames();
    void ClearIndexFields();
    int CompareRecords(void *a, void *b);
    int CompareItems(TItemHeader *a, TItemHeader *b);
    static int CompareFetchOrder(const TItemHeader *a, const TItemHeader *b);
    void ExchangeItems(TItemHeader *a, TItemHeader *b);
    // Moves the current item to its sorted place; true when it moved.
    bool ReplaceSortedItem(int direction);

    // Virtual operations.
    void InitData() override;
    void FreeData() override;
    bool GetEOF() const override { return !FCurrentItem && FEOF; }
    bool GetBOF() const override { return !FCurrentItem && FBOF; }
    int GetRecordNo() const override;
    void SetRecordNo(int number) override;
    bool GetUpdatesPending() const override;
    void SetStatusFilter(quint8 value) override;
    void Reopen() override;
    void InitFields() override;
    void ClearFields() override;
    void GetRecord(void *record) override;
    void GetNextRecord(void *record) override;
    void GetPriorRecord(void *record) override;
    void PutRecord(void *record) override;
    void AppendRecord(void *record) override;
    void InsertRecord(void *record) override;
    void UpdateRecord(void *record) override;
    void DeleteRecord() override;
    void PostRecord(void *record) override;
    void SetToBegin() override;
    void SetToEnd() override;
    void GetBookmark(TRecBookmark &bookmark) override;
    void SetToBookmark(const TRecBookmark &bookmark) override;
    bool BookmarkValid(const TRecBookmark *bookmark) override;
    int CompareBookmarks(const TRecBookmark *a, const TRecBookmark *b) override;
    quint8 GetUpdateStatus() const override;
    quint8 GetUpdateResult() const override;
    bool HasModifiedOrDeleted() const override;
    void SetCacheRecBuf(void *newBuffer, void *oldBuffer) override;
    void ApplyUpdates(int updateKinds) override;
    void CommitUpdates() override;
    void CancelUpdates() override;
    void RestoreUpdates() override;
    void RevertRecord() override;
    void GetOldRecord(void *record) override;
    bool FilterUpdated() override;
    virtual void InitItem(TItemHeader *item);
    virtual void RemoveItem(TItemHeader *item);
    virtual void InitSortColumn(TSortColumn &column);
    virtual bool GetFieldTypeMapping(const TFieldDesc *, quint16 &dataType, int &length,
                                     int &scale, QString &format) const;
    virtual bool Fetch(bool backwards = false);
    virtual void SetIndexFieldNames(const QString &text);
    virtual void SortItems();

private:
    TItemHeader *NewRollbackItem(const TItemHeader *source);
    void FreeRollback(TItemHeader *item);
    void Unlink(TItemHeader *item);
    // Makes the item current and reads its record; no item leaves the list at its end.
    void MoveTo(TItemHeader *item, void *record, bool backwards);
    void WriteItem(TItemHeader *item, const void *record);
    TCacheItem *FindCacheItem(const TItemHeader *item) const;
    // Takes the item's entry out of the cache list and hands it to the caller to free.
    TCacheItem *UnlinkCacheItem(const TItemHeader *item);
    void GiveResults(TCacheItem *from, TCacheItem *to, int action);
    bool ItemInBlocks(const TItemHeader *item) const;
    void *ScratchBuffer(int index);
    void ExchangeItemsAt(TItemHeader *a, TItemHeader *b);
    // The items in the order of the index fields, none of them calculated.
    std::vector<TItemHeader *> SortedByKeptValues();

    TItemHeader *FFirstItem = nullptr;
    TItemHeader *FLastItem = nullptr;
    TItemHeader *FCurrentItem = nullptr;
    TCacheItem *FCache = nullptr;
    TCacheItem *FLastCache = nullptr;
    int FRefreshIteration = 0;
    TDlObjectList<TSortColumn> FIndexFields;
    void *FSortBuffers[2] = {nullptr, nullptr};
    void *FFilterBuffer = nullptr;
    std::vector<TItemHeader *> FRecordNoCache;
    bool FRecordNoCacheValid = false;
    QString FIndexFieldNames;
    bool FOrderSaved = false;
    std::unique_ptr<TBlockManager> FBlockManager;
    // Rollback and restore copies live apart from the list's items, so that a bookmark can
    // never name one.
    std::unique_ptr<TBlockManager> FCopyBlocks;
};

} // namespace tolvane
