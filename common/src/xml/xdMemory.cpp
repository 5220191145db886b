#include "common/src/xml/xdMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <utility>
#include <vector>

namespace tolvane {

TxdMemoryBlock::TxdMemoryBlock(size_t size, size_t alignment, size_t zeroed)
{
    if (size >= HugePage) {
        // Mapped with one huge page to spare, then trimmed to a 2 MB boundary at both ends.
        size = (size + HugePage - 1) & ~(HugePage - 1);
        void *mapped = ::mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        const auto address = reinterpret_cast<uintptr_t>(mapped);
        const uintptr_t start = (address + HugePage - 1) & ~uintptr_t(HugePage - 1);
        const size_t head = start - address;
        if (head > 0)
            ::munmap(mapped, head);
        if (HugePage - head > 0)
            ::munmap(reinterpret_cast<void *>(start + size), HugePage - head);
        ::madvise(reinterpret_cast<void *>(start), size, MADV_HUGEPAGE);
        FData = reinterpret_cast<char *>(start);
        FMappedSize = size;
        return;
    }
    size = (size + alignment - 1) & ~(alignment - 1);
    FData = static_cast<char *>(std::aligned_alloc(alignment, size));
    if (!FData)
        throw std::bad_alloc();
    if (zeroed > 0)
        std::memset(FData, 0, zeroed);
}

TxdMemoryBlock::~TxdMemoryBlock()
{
    Release();
}

TxdMemoryBlock::TxdMemoryBlock(TxdMemoryBlock &&other) noexcept
    : FData(std::exchange(other.FData, nullptr)), FMappedSize(std::exchange(other.FMappedSize, 0))
{
}

TxdMemoryBlock &TxdMemoryBlock::operator=(TxdMemoryBlock &&other) noexcept
{
    if (this != &other) {
        Release();
        FData = std::exchange(other.FData, nullptr);
        FMappedSize = std::exchange(other.FMappedSize, 0);
    }
    return *this;
}

void TxdMemoryBlock::Release() noexcept
{
    if (FMappedSize > 0)
        ::munmap(FData, FMappedSize);
    else
        std::free(FData);
    FData = nullptr;
    FMappedSize = 0;
}

namespace {

// The chunks of the node arena: the reserved range, the chunks never handed out (from
// NextChunk on) and those given back.
struct TArenaChunks
{
    std::mutex Lock;
    char *End = nullptr;
    char *NextChunk = nullptr;
    std::vector<char *> Free;
};

// Never destroyed: documents held by other static objects give their chunks back at exit.
TArenaChunks &ArenaChunks()
{
    static TArenaChunks *const chunks = new TArenaChunks;
    return *chunks;
}

// Reserves the range: 32 GB, the most that 32-bit links in 8-byte steps reach, or half of what
// could not be reserved, down to 1 GB.
char *ReserveRange(size_t &size)
{
    for (size = size_t(32) << 30; size >= (size_t(1) << 30); size /= 2) {
        void *range = ::mmap(nullptr, size, PROT_NONE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range != MAP_FAILED)
            return static_cast<char *>(range);
    }
    throw std::bad_alloc();
}

} // namespace

char *TxdNodeArena::Take(bool hugePages)
{
    TArenaChunks &chunks = ArenaChunks();
    const std::lock_guard<std::mutex> guard(chunks.Lock);
    if (!Base()) {
        size_t size = 0;
        char *range = ReserveRange(size);
        // Chunks are aligned to their size. Offset 0 is a page's header if anything, never a
        // node, so a link of 0 stands for none.
        const auto aligned = (reinterpret_cast<uintptr_t>(range) + ChunkSize - 1) & ~uintptr_t(ChunkSize - 1);
        chunks.NextChunk = reinterpret_cast<char *>(aligned);
        chunks.End = range + size;
        FBase = range;
    }
    char *chunk = nullptr;
    if (!chunks.Free.empty()) {
        chunk = chunks.Free.back();
        chunks.Free.pop_back();
    } else if (size_t(chunks.End - chunks.NextChunk) >= ChunkSize) {
        chunk = chunks.NextChunk;
        chunks.NextChunk += ChunkSize;
    } else {
        return nullptr;
    }
    if (::mprotect(chunk, ChunkSize, PROT_READ | PROT_WRITE) != 0) {
        chunks.Free.push_back(chunk);
        throw std::bad_alloc();
    }
    if (hugePages)
        ::madvise(chunk, ChunkSize, MADV_HUGEPAGE);
    return chunk;
}

size_t TxdNodeArena::Capacity()
{
    TArenaChunks &chunks = ArenaChunks();
    const std::lock_guard<std::mutex> guard(chunks.Lock);
    return Base() ? size_t(chunks.End - Base()) : 0;
}

void TxdNodeArena::Give(char *chunk) noexcept
{
    if (!chunk)
        return;
    // Mapped afresh without access: the memory goes back to the system, and the chunk is zero
    // when it is taken again.
    ::mmap(chunk, ChunkSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    TArenaChunks &chunks = ArenaChunks();
    const std::lock_guard<std::mutex> guard(chunks.Lock);
    chunks.Free.push_back(chunk);
}

} // namespace tolvane
