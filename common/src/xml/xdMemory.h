#pragma once
#include <atomic>
#include <cstddef>

namespace tolvane {

// A block of memory for the stores of a parsed document: node pages, stored texts and the
// string table's slots. Blocks of 2 MB and more are mapped on their own, aligned to 2 MB and
// marked for huge pages, so that a large document costs few page faults and few misses in the
// address translation, and no heap slack beside a block is touched. Smaller blocks come from
// the heap. Only the bytes asked to start at zero do; a mapped block is zero already and is
// not written again.
class TxdMemoryBlock
{
public:
    static constexpr size_t HugePage = 2 * 1024 * 1024;

    TxdMemoryBlock() = default;
    // The alignment is a power of two up to HugePage; the first zeroed bytes are 0.
    TxdMemoryBlock(size_t size, size_t alignment, size_t zeroed = 0);
    ~TxdMemoryBlock();
    TxdMemoryBlock(TxdMemoryBlock &&other) noexcept;
    TxdMemoryBlock &operator=(TxdMemoryBlock &&other) noexcept;
    TxdMemoryBlock(const TxdMemoryBlock &) = delete;
    TxdMemoryBlock &operator=(const TxdMemoryBlock &) = delete;

    char *Data() const { return FData; }
    explicit operator bool() const { return FData != nullptr; }

private:
    void Release() noexcept;

    char *FData = nullptr;
    size_t FMappedSize = 0; // 0 for a block from the heap
};

// The range of addresses that the nodes of every document are cut from. A node names another by
// its distance from the start of the range in 8-byte steps, a 32-bit link that takes half the
// memory of a pointer. The range (32 GB of addresses, less where the process may not reserve as
// much) is reserved once and costs no memory; it is handed out in chunks that are mapped while a
// document holds them and unmapped when it gives them back. Any thread may take and give.
class TxdNodeArena
{
public:
    static constexpr size_t ChunkSize = 2 * TxdMemoryBlock::HugePage;
    static constexpr size_t Step = 8;
    // The start of the range; set before the first chunk is handed out.
    static char *Base() { return FBase.load(std::memory_order_relaxed); }
    // A zeroed chunk of ChunkSize bytes, aligned to ChunkSize, marked for huge pages when asked
    // (a document's first chunk is not, so that small documents stay small); null when every
    // chunk of the range is in use.
    static char *Take(bool hugePages);
    static void Give(char *chunk) noexcept;
    // The bytes of the range; 0 before the first chunk is taken.
    static size_t Capacity();

private:
    static inline std::atomic<char *> FBase = nullptr;
};

} // namespace tolvane
