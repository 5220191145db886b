/*
 * Supplies the memory for records and their out-of-line values. TBlockMemory hands out raw blocks,
 * first from the C heap and later from mapped regions; the block manager divides its blocks into
 * record items, and the string heap carves its own into reference-counted values. Each of the two
 * has its own TBlockMemory and recycles slots through free lists threaded through the slots
 * themselves. A block has to go back the way it came, so the manager keeps a flag in the block
 * header while the string heap looks the address up among the regions.
 */
#include "data/memory/UBlockManager.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tolvane {

namespace {

void *AllocMemory(size_t size)
{
    // malloc may return null for 0 bytes, which would look like a failure here.
    void *memory = std::malloc(size ? size : 1);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

char *ItemsOf(TBlockHeader *block) { return reinterpret_cast<char *>(block) + BlockHeaderSize; }

constexpr size_t RegionSize = size_t(2) << 20;
// What a store takes from the C heap before it turns to regions: small lists stay small.
constexpr size_t HeapBytesBeforeRegions = size_t(8) << 20;

char *RegionBase(const void *memory)
{
    // Works because RegionSize is a power of two and regions are aligned to it: clearing the low
    // bits of an address inside a region gives its base.
    return reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(memory) & ~(RegionSize - 1));
}

// A region aligned to its size, as huge pages need: twice the size is mapped and the ends cut.
char *MapRegion(bool hugePages)
{
    void *mapped = mmap(nullptr, 2 * RegionSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto *start = static_cast<char *>(mapped);
    // Rounds up to the next region boundary. If the mapping starts at 3 MiB, the base is 4 MiB;
    // the parts from 3 to 4 and from 6 to 7 MiB are unmapped and 4 to 6 remains.
    char *base = RegionBase(start + RegionSize - 1);
    char *end = start + 2 * RegionSize;
    if (base > start)
        munmap(start, size_t(base - start));
    if (end > base + RegionSize)
        munmap(base + RegionSize, size_t(end - (base + RegionSize)));
    if (hugePages)
        madvise(base, RegionSize, MADV_HUGEPAGE); // only a hint: without it the region works
    return base;
}

} // namespace

// Block memory ----------------------------------------------------------------------------------

void *TBlockMemory::Alloc(size_t size, bool &pooled)
{
    pooled = false;
    // Requests above a quarter of a region stay on the C heap at any time, as they would leave
    // large unused tails in regions. FHeapBytes counts what was handed out and does not fall when
    // a block is freed.
    if (FHeapBytes < HeapBytesBeforeRegions || size > RegionSize / 4) {
        FHeapBytes += size;
        return AllocMemory(size);
    }
    // Rounding up keeps the next block aligned as well: with an alignment of 16, 100 bytes take
    // 112.
    const size_t aligned = (size + ItemAlignment - 1) / ItemAlignment * ItemAlignment;
    if (FRegions.empty() || FRegions.back().Used + aligned > RegionSize) {
        // The room is reserved before the region is mapped, so push_back cannot throw and lose a
        // fresh mapping.
        FRegions.reserve(FRegions.size() + 1);
        FRegions.push_back({MapRegion(FHugePages), 0, 0});
    }
    TRegion &region = FRegions.back();
    char *memory = region.Base + region.Used;
    region.Used += aligned;
    ++region.Live;
    pooled = true;
    return memory;
}

std::vector<TBlockMemory::TRegion>::iterator TBlockMemory::RegionOf(const void *memory)
{
    char *base = RegionBase(memory);
    return std::find_if(FRegions.begin(), FRegions.end(),
                        [base](const TRegion &region) { return region.Base == base; });
}

bool TBlockMemory::InRegion(const void *memory) const
{
    return const_cast<TBlockMemory *>(this)->RegionOf(memory) != FRegions.end();
}

void TBlockMemory::Free(void *memory, bool pooled)
{
    if (!pooled) {
        std::free(memory);
        return;
    }
    auto region = RegionOf(memory);
    Q_ASSERT(region != FRegions.end());
    // Space of a single freed block is not reused; the region only counts down until no block in
    // it is live.
    if (region == FRegions.end() || --region->Live > 0)
        return;
    // The last region is kept and carved again from its start, which saves an unmap and a new
    // mapping when one block is freed and allocated repeatedly. Since an emptied last region has
    // Used at 0, it always has room for the next pooled block, so no empty region is left behind a
    // newer one.
    if (region + 1 == FRegions.end()) {
        region->Used = 0; // the region being carved starts over
        return;
    }
    munmap(region->Base, RegionSize);
    FRegions.erase(region);
}

void TBlockMemory::FreeRegions()
{
    for (const TRegion &region : FRegions)
        munmap(region.Base, RegionSize);
    FRegions.clear();
    // The next blocks come from the C heap again until the threshold is passed.
    FHeapBytes = 0;
}

// Block manager ---------------------------------------------------------------------------------

TBlockManager::~TBlockManager() { FreeAllBlocks(); }

TBlockHeader *TBlockManager::AllocBlock(int itemCount, bool standalone)
{
    bool pooled = false;
    auto *block = static_cast<TBlockHeader *>(FMemory.Alloc(
        size_t(BlockHeaderSize) + size_t(itemCount) * size_t(ItemStride()), pooled));
    block->Pooled = pooled;
    // The count is stored in 16 bits, so itemCount must not exceed 65535.
    block->ItemCount = quint16(itemCount);
    block->UsedItems = 0;
    block->Prev = block->Next = nullptr;
    // A standalone block is in neither the list nor the map: IsLiveItem does not recognise its
    // items, and the caller has to pass standalone to FreeBlock as well.
    if (!standalone) {
        block->Next = FFirstBlock;
        if (FFirstBlock)
            FFirstBlock->Prev = block;
        FFirstBlock = block;
        FBlocks[reinterpret_cast<const char *>(block)] = block;
    }
    return block;
}

// Replaces a block by an empty one of another size at the same place in the list. Only the header
// is carried over: the items are not copied and must be formatted anew, and pointers to old items
// become invalid. The new memory is obtained first, so a failed allocation leaves the old block as
// it was.
void TBlockManager::ReAllocBlock(TBlockHeader *&block, int itemCount)
{
    bool pooled = false;
    auto *fresh = static_cast<TBlockHeader *>(FMemory.Alloc(
        size_t(BlockHeaderSize) + size_t(itemCount) * size_t(ItemStride()), pooled));
    *fresh = *block;
    fresh->Pooled = pooled;
    fresh->ItemCount = quint16(itemCount);
    fresh->UsedItems = 0;
    if (fresh->Prev)
        fresh->Prev->Next = fresh;
    if (fresh->Next)
        fresh->Next->Prev = fresh;
    if (FFirstBlock == block)
        FFirstBlock = fresh;
    // A standalone block is not in the map, so erase returns 0 and the new one stays out too.
    if (FBlocks.erase(reinterpret_cast<const char *>(block)))
        FBlocks[reinterpret_cast<const char *>(fresh)] = fresh;
    FMemory.Free(block, block->Pooled);
    block = fresh;
}

void TBlockManager::Unlink(TBlockHeader *block)
{
    if (block->Prev)
        block->Prev->Next = block->Next;
    else if (FFirstBlock == block)
        FFirstBlock = block->Next;
    if (block->Next)
        block->Next->Prev = block->Prev;
    FBlocks.erase(reinterpret_cast<const char *>(block));
}

void TBlockManager::FreeBlock(TBlockHeader *block, bool standalone)
{
    if (!standalone)
        Unlink(block);
    FMemory.Free(block, block->Pooled);
}

void TBlockManager::FreeAllBlocks()
{
    while (FFirstBlock) {
        // The link is read first because the header goes with the block.
        TBlockHeader *next = FFirstBlock->Next;
        if (!FFirstBlock->Pooled)
            std::free(FFirstBlock);
        FFirstBlock = next;
    }
    // Pooled blocks are released here, after the loop, which still reads their headers to reach
    // the next block.
    FMemory.FreeRegions();
    FBlocks.clear();
    FFreeItems = nullptr;
}

void TBlockManager::AddFreeBlock()
{
    TBlockHeader *block = AllocBlock(DefaultItemCount);
    // Each slot is pushed at the head, so the last slot of the block is handed out first.
    for (int i = 0; i < block->ItemCount; ++i) {
        TItemHeader *item = BlockItem(block, i);
        item->Block = block;
        item->Prev = nullptr;
        item->Next = FFreeItems;
        if (FFreeItems)
            FFreeItems->Prev = item;
        item->Flag = ItemFree;
        FFreeItems = item;
    }
}

TItemHeader *TBlockManager::AllocItem()
{
    // Relies on DefaultItemCount being at least 1, or the list would still be empty.
    if (!FFreeItems)
        AddFreeBlock();
    TItemHeader *item = FFreeItems;
    FFreeItems = item->Next;
    if (FFreeItems)
        FFreeItems->Prev = nullptr;
    // Only the links, the flag and the block's count are set. Rollback, the order fields, the
    // statuses and the record bytes hold whatever the slot held before, so the caller has to fill
    // them.
    item->Prev = item->Next = nullptr;
    item->Flag = ItemLive;
    ++item->Block->UsedItems;
    return item;
}

void TBlockManager::TakeOffFreeList(TItemHeader *item)
{
    if (item->Prev)
        item->Prev->Next = item->Next;
    else if (FFreeItems == item)
        FFreeItems = item->Next;
    if (item->Next)
        item->Next->Prev = item->Prev;
}

void TBlockManager::FreeItem(TItemHeader *item)
{
    item->Flag = ItemFree;
    TBlockHeader *block = item->Block;
    // While another item of the block is live, the slot just joins the free list.
    if (block->UsedItems > 1) {
        item->Prev = nullptr;
        item->Next = FFreeItems;
        if (FFreeItems)
            FFreeItems->Prev = item;
        FFreeItems = item;
        --block->UsedItems;
        return;
    }
    // The last live item: the block goes, with its slots that wait on the free list.
    for (int i = 0; i < block->ItemCount; ++i) {
        TItemHeader *other = BlockItem(block, i);
        // The item being freed is skipped: its flag already says free, but it was never linked. In
        // a block of 25 slots with one live item, up to 24 neighbours are unlinked here; any left
        // on the list would point into released memory.
        if (other != item && other->Flag == ItemFree && other->Block == block)
            TakeOffFreeList(other);
    }
    FreeBlock(block);
}

void TBlockManager::PutRecord(TItemHeader *item, const void *buffer) const
{
    std::memcpy(GetRecordPtr(item), buffer, size_t(RecordSize));
}

void TBlockManager::GetRecord(const TItemHeader *item, void *buffer) const
{
    std::memcpy(buffer, GetRecordPtr(item), size_t(RecordSize));
}

void TBlockManager::CopyRecord(const TItemHeader *source, TItemHeader *target) const
{
    // Copies the record bytes only; the header and any reference counts are untouched. memmove
    // allows source and target to be the same item.
    std::memmove(GetRecordPtr(target), GetRecordPtr(source), size_t(RecordSize));
}

bool TBlockManager::IsLiveItem(const void *item) const
{
    const auto *address = static_cast<const char *>(item);
    // Finds the first block that starts after the address; the one before it is the only block
    // that can contain it.
    auto at = FBlocks.upper_bound(address);
    if (at == FBlocks.begin())
        return false;
    --at;
    TBlockHeader *block = at->second;
    const char *items = ItemsOf(block);
    if (address < items)
        return false;
    const size_t offset = size_t(address - items);
    const size_t stride = size_t(ItemStride());
    // With a stride of 80 and 25 items, offset 160 is item 2, 170 lies inside an item and 2000 is
    // past the end. Only after this test is the flag read.
    if (offset % stride != 0 || offset / stride >= block->ItemCount)
        return false;
    return static_cast<const TItemHeader *>(item)->Flag == ItemLive;
}

// String heap -----------------------------------------------------------------------------------

namespace {

inline qint32 ReadSize(const char *value)
{
    // The six-byte header leaves values without the alignment an integer or pointer needs, so the
    // header and links are accessed through memcpy.
    qint32 size;
    std::memcpy(&size, value - TStringHeap::ValueHeaderSize, sizeof size);
    return size;
}

inline void WriteSize(char *value, qint32 size)
{
    std::memcpy(value - TStringHeap::ValueHeaderSize, &size, sizeof size);
}

inline quint16 ReadRef(const char *value)
{
    quint16 ref;
    std::memcpy(&ref, value - 2, sizeof ref);
    return ref;
}

inline void WriteRef(char *value, quint16 ref) { std::memcpy(value - 2, &ref, sizeof ref); }

inline char *ReadLink(const char *value)
{
    char *link;
    std::memcpy(&link, value, sizeof link);
    return link;
}

inline void WriteLink(char *value, char *link) { std::memcpy(value, &link, sizeof link); }

} // namespace

TStringHeap::TStringHeap() = default;

TStringHeap::~TStringHeap() { Clear(); }

// For a small value this is the size of its piece, not the size asked for: 13 bytes report 16.
qint32 TStringHeap::ValueSize(const void *value) { return ReadSize(static_cast<const char *>(value)); }

quint16 TStringHeap::RefCount(const void *value) { return ReadRef(static_cast<const char *>(value)); }

bool TStringHeap::FreeListsEmpty() const
{
    for (const char *list : FFreeLists)
        if (list)
            return false;
    return true;
}

void TStringHeap::NewBlock()
{
    // The flag is not kept, since the block's first word holds only the link; InternalClear asks
    // InRegion instead.
    bool pooled = false;
    auto *block = static_cast<char *>(FMemory.Alloc(BlockSize, pooled));
    WriteLink(block, FBlock);
    FBlock = block;
    FFree = BlockDataSize;
}

void TStringHeap::PushFree(char *value, int sizeClass)
{
    // The link overwrites the first bytes of the value, which is why a piece is never smaller than
    // 8 bytes. The size word stays valid for the next use.
    WriteRef(value, RefFree);
    WriteLink(value, FFreeLists[sizeClass]);
    FFreeLists[sizeClass] = value;
}

void TStringHeap::SetThreadSafety(bool value)
{
    // The mutex is created and dropped without a lock, so switch this only while no other thread
    // uses the heap.
    if (value && !FLock)
        FLock = std::make_unique<std::mutex>();
    else if (!value)
        FLock.reset();
}

char *TStringHeap::NewBuf(qsizetype size)
{
    // The Internal methods run with the lock already held. std::mutex is not recursive, so they
    // must not call the public, locking methods.
    if (!FLock)
        return InternalNewBuf(size);
    std::lock_guard guard(*FLock);
    return InternalNewBuf(size);
}

void TStringHeap::DisposeBuf(void *value)
{
    if (!FLock)
        return InternalDisposeBuf(value);
    std::lock_guard guard(*FLock);
    InternalDisposeBuf(value);
}

void TStringHeap::Clear()
{
    if (!FLock)
        return InternalClear();
    std::lock_guard guard(*FLock);
    InternalClear();
}

char *TStringHeap::InternalNewBuf(qsizetype size)
{
    if (size <= 0)
        return nullptr;
    FEmpty = false;
    if (size > SmallSize) {
        // The size word tells a disposal that the value came from the C heap.
        auto *memory = static_cast<char *>(AllocMemory(size_t(size) + ValueHeaderSize));
        char *value = memory + ValueHeaderSize;
        WriteSize(value, qint32(size));
        WriteRef(value, RefOne);
        // Stays set until the heap is cleared, even if the value is disposed of earlier.
        FSysGetMem = true;
        return value;
    }
    // Rounds up to whole units of 8: 13 bytes give class 2 and a piece of 16.
    const int sizeClass = int((size + 7) / 8);
    const int pieceSize = sizeClass * 8;
    if (char *value = FFreeLists[sizeClass]) {
        FFreeLists[sizeClass] = ReadLink(value);
        WriteRef(value, RefOne);
        return value;
    }
    if (!FBlock) {
        NewBlock();
    } else if (FFree < pieceSize + ValueHeaderSize) {
        // The tail of the old block goes to a free list before a new block starts. With 100 bytes
        // left, 6 are for the header and 88 of the other 94 form a piece of class 11.
        const int restSize = (FFree - ValueHeaderSize) / 8 * 8;
        if (restSize >= 8) {
            char *rest = FBlock + BlockSize - FFree + ValueHeaderSize;
            WriteSize(rest, restSize);
            PushFree(rest, restSize / 8);
        }
        NewBlock();
    }
    // FFree counts down from the end of the block, so the next value header starts at BlockSize -
    // FFree. The address is taken before NewBlock below can replace FBlock.
    char *value = FBlock + BlockSize - FFree + ValueHeaderSize;
    int valueSize = pieceSize;
    FFree -= pieceSize + ValueHeaderSize;
    // Fewer than 14 bytes cannot hold a header and the smallest piece, so the value absorbs 8 of
    // them if they are there.
    if (FFree < ValueHeaderSize + 8) {
        const int rest = FFree / 8 * 8;
        // A piece must not grow beyond SmallSize: a size word of 2008 would make the disposal pass
        // it to free.
        if (valueSize + rest <= SmallSize)
            valueSize += rest;
        NewBlock();
    }
    WriteSize(value, valueSize);
    WriteRef(value, RefOne);
    return value;
}

char *TStringHeap::AllocStr(const char *text, bool trim, qsizetype length)
{
    if (!text)
        return nullptr;
    if (length < 0)
        length = qsizetype(std::strlen(text));
    if (trim)
        while (length > 0 && text[length - 1] == ' ')
            --length;
    // The extra byte means that an empty text, or one trimmed to nothing, still gets a value of
    // its own; only a null text gives null.
    char *value = NewBuf(length + 1);
    std::memcpy(value, text, size_t(length));
    value[length] = 0;
    return value;
}

char16_t *TStringHeap::AllocWideStr(const char16_t *text, bool trim, qsizetype length)
{
    if (!text)
        return nullptr;
    if (length < 0) {
        length = 0;
        while (text[length])
            ++length;
    }
    if (trim)
        while (length > 0 && text[length - 1] == u' ')
            --length;
    // The length counts characters, so 3 of them need 8 bytes with the terminator. Header and
    // piece sizes are even, which keeps the value aligned for char16_t.
    char *value = NewBuf((length + 1) * 2);
    std::memcpy(value, text, size_t(length) * 2);
    std::memset(value + length * 2, 0, 2);
    return reinterpret_cast<char16_t *>(value);
}

void TStringHeap::AddRef(void *value)
{
    if (!FLock)
        return InternalAddRef(value);
    std::lock_guard guard(*FLock);
    InternalAddRef(value);
}

void TStringHeap::InternalAddRef(void *value)
{
    auto *v = static_cast<char *>(value);
    const quint16 ref = ReadRef(v);
    // The word starts at 101 for one reference, so it reaches RefMax at 65435 references; further
    // ones are counted in FExtraRefs.
    if (ref < RefMax)
        WriteRef(v, quint16(ref + 1));
    else
        ++FExtraRefs[v]; // a wrapped word would free a value that records still hold
}

void TStringHeap::InternalDisposeBuf(void *value)
{
    if (!value)
        return;
    auto *v = static_cast<char *>(value);
    const quint16 ref = ReadRef(v);
    // The extra references are used up first. Once the entry is gone, the next disposal lowers the
    // word itself.
    if (ref == RefMax) {
        const auto extra = FExtraRefs.find(v);
        if (extra != FExtraRefs.end()) {
            if (--extra->second == 0)
                FExtraRefs.erase(extra);
            return;
        }
    }
    if (ref > RefOne) {
        WriteRef(v, quint16(ref - 1));
        return;
    }
    // The last reference is gone, and the size word decides where the memory returns to. Small
    // sizes are multiples of 8 up to 2000, so the class is at most 250, the last index of
    // FFreeLists.
    const qint32 size = ReadSize(v);
    if (size > SmallSize) {
        std::free(v - ValueHeaderSize);
        return;
    }
    PushFree(v, size / 8);
}

void TStringHeap::InternalClear()
{
    while (FBlock) {
        // The link lies inside the block and has to be read before the block is freed; for the
        // same reason the regions are unmapped only after the loop.
        char *previous = ReadLink(FBlock);
        if (!FMemory.InRegion(FBlock))
            std::free(FBlock);
        FBlock = previous;
    }
    FMemory.FreeRegions();
    for (char *&list : FFreeLists)
        list = nullptr;
    FFree = BlockDataSize;
    FEmpty = true;
    FSysGetMem = false;
    FExtraRefs.clear();
}

} // namespace tolvane
