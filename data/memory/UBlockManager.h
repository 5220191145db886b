#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tolvane {

struct TBlockHeader;

// Header in front of every record of an in-memory record list.
struct TItemHeader
{
    TBlockHeader *Block;
    TItemHeader *Prev;
    TItemHeader *Next;
    TItemHeader *Rollback;   // the values from before a cached change
    qint32 Order;            // position among the visible items, 0 when hidden
    qint32 FetchOrder;       // order from before the first sort
    quint8 Status;           // update status
    quint8 UpdateResult;
    quint8 Flag;             // ItemFree or ItemLive
    quint8 FilterResult;     // 0 not tested, 1 accepted, 2 omitted
};

struct TBlockHeader
{
    quint16 ItemCount;
    quint16 UsedItems;
    bool Pooled;             // carved from a region of TBlockMemory, not from the C heap
    TBlockHeader *Prev;
    TBlockHeader *Next;
};

// Memory for the blocks of a record list or string heap. The first few MiB come from the C heap;
// past them blocks are carved from 2 MiB regions that the kernel may back with huge pages, so a
// list of a million records costs a few hundred page faults instead of tens of thousands and
// walking it misses the TLB far less. A region is unmapped when its last block is freed.
// A huge page is cleared whole when first touched, which costs more than the small pages it
// replaces: it pays back only for records that are walked again and again, as in sorting and
// filtering, so a store that is filled once and read in order does without.
class TBlockMemory
{
public:
    TBlockMemory() = default;
    ~TBlockMemory() { FreeRegions(); }
    TBlockMemory(const TBlockMemory &) = delete;
    TBlockMemory &operator=(const TBlockMemory &) = delete;

    void *Alloc(size_t size, bool &pooled);
    void Free(void *memory, bool pooled);
    // Unmaps every region; C-heap blocks are the caller's to free.
    void FreeRegions();
    bool InRegion(const void *memory) const;
    // For the regions mapped from now on.
    void SetHugePages(bool value) { FHugePages = value; }

private:
    struct TRegion
    {
        char *Base;
        size_t Used;
        size_t Live;
    };
    std::vector<TRegion>::iterator RegionOf(const void *memory);

    std::vector<TRegion> FRegions; // the last one is being carved
    size_t FHeapBytes = 0;
    bool FHugePages = true;
};

constexpr quint8 ItemFree = 0xDD;
constexpr quint8 ItemLive = 0xEE;
constexpr int ItemHeaderSize = int(sizeof(TItemHeader));
constexpr int BlockHeaderSize = int(sizeof(TBlockHeader));
constexpr int ItemAlignment = int(alignof(std::max_align_t));

// Hands out record items (header + record) from blocks: one at a time through a free list, or a
// whole block for a fetch. Freeing the last live item of a block frees the block.
class TBlockManager
{
public:
    TBlockManager() = default;
    ~TBlockManager();
    TBlockManager(const TBlockManager &) = delete;
    TBlockManager &operator=(const TBlockManager &) = delete;

    int RecordSize = 0;
    int DefaultItemCount = 25;

    // Bytes from the start of one item to the next.
    int ItemStride() const
    {
        const int size = ItemHeaderSize + RecordSize;
        return (size + ItemAlignment - 1) / ItemAlignment * ItemAlignment;
    }
    // A block of itemCount unformatted items; unless standalone it joins the block list.
    TBlockHeader *AllocBlock(int itemCount, bool standalone = false);
    void ReAllocBlock(TBlockHeader *&block, int itemCount);
    void FreeBlock(TBlockHeader *block, bool standalone = false);
    void FreeAllBlocks();
    void AddFreeBlock();
    // Forgets the free list without freeing anything (the blocks go with FreeAllBlocks).
    void ClearFreeList() { FFreeItems = nullptr; }
    TItemHeader *AllocItem();
    void FreeItem(TItemHeader *item);
    TItemHeader *BlockItem(TBlockHeader *block, int index) const
    {
        return reinterpret_cast<TItemHeader *>(reinterpret_cast<char *>(block) + BlockHeaderSize +
                                               size_t(index) * size_t(ItemStride()));
    }

    void PutRecord(TItemHeader *item, const void *buffer) const;
    void GetRecord(const TItemHeader *item, void *buffer) const;
    void CopyRecord(const TItemHeader *source, TItemHeader *target) const;
    static char *GetRecordPtr(TItemHeader *item)
    {
        return reinterpret_cast<char *>(item) + ItemHeaderSize;
    }
    static const char *GetRecordPtr(const TItemHeader *item)
    {
        return reinterpret_cast<const char *>(item) + ItemHeaderSize;
    }

    // True when the address is a live item of a block of this manager; nothing behind the
    // address is read unless it lies inside such a block.
    bool IsLiveItem(const void *item) const;
    int BlockCount() const { return int(FBlocks.size()); }
    void SetHugePages(bool value) { FMemory.SetHugePages(value); }

private:
    void Unlink(TBlockHeader *block);
    void TakeOffFreeList(TItemHeader *item);

    TBlockMemory FMemory;
    TBlockHeader *FFirstBlock = nullptr;
    TItemHeader *FFreeItems = nullptr;
    std::map<const char *, TBlockHeader *> FBlocks; // by start address, for IsLiveItem
};

// Out-of-line values of records (heap strings and counted bytes) with reference counts, carved
// from 16 KiB blocks in size classes of 8 bytes; values above 2000 bytes come from the C heap.
class TStringHeap
{
public:
    static constexpr int BlockSize = 16384;
    static constexpr int BlockDataSize = BlockSize - int(sizeof(void *));
    static constexpr int SmallSize = 2000;
    static constexpr int SizeClasses = SmallSize / 8;
    static constexpr int ValueHeaderSize = 6; // 32-bit size, 16-bit reference word
    static constexpr quint16 RefFree = 100;
    static constexpr quint16 RefOne = 101;
    // The highest reference word; references beyond it are counted beside the heap.
    static constexpr quint16 RefMax = 0xFFFF;

    TStringHeap();
    ~TStringHeap();
    TStringHeap(const TStringHeap &) = delete;
    TStringHeap &operator=(const TStringHeap &) = delete;

    // A value of size bytes with one reference; none for a size of 0 or less.
    char *NewBuf(qsizetype size);
    // Copies ANSI text (length -1: up to its zero) with a terminating zero.
    char *AllocStr(const char *text, bool trim = false, qsizetype length = -1);
    char16_t *AllocWideStr(const char16_t *text, bool trim = false, qsizetype length = -1);
    // One more reference; a count never wraps, however many records share the value.
    void AddRef(void *value);
    void DisposeBuf(void *value);
    void Clear();
    // With thread safety on, allocation, disposal and clearing hold the heap's lock.
    void SetThreadSafety(bool value);
    void SetHugePages(bool value) { FMemory.SetHugePages(value); }
    static bool IsSmall(int sizeClass) { return sizeClass <= SizeClasses; }

    bool Empty() const { return FEmpty; }
    bool UsesSysHeap() const { return FSysGetMem; }
    int FreeBytes() const { return FFree; }
    bool FreeListsEmpty() const;
    static qint32 ValueSize(const void *value);
    // The reference word: RefOne for one reference; it stays at RefMax while more references
    // are counted beside the heap.
    static quint16 RefCount(const void *value);

private:
    void NewBlock();
    void PushFree(char *value, int sizeClass);
    char *InternalNewBuf(qsizetype size);
    void InternalAddRef(void *value);
    void InternalDisposeBuf(void *value);
    void InternalClear();

    TBlockMemory FMemory;
    char *FFreeLists[SizeClasses + 1] = {};
    char *FBlock = nullptr; // newest block; its first word links to the one before
    int FFree = BlockDataSize;
    bool FEmpty = true;
    bool FSysGetMem = false;
    // References beyond the 16-bit reference word, by value; a value is here only while its
    // word holds RefMax.
    std::unordered_map<const void *, quint64> FExtraRefs;
    std::unique_ptr<std::mutex> FLock;
};

} // namespace tolvane
