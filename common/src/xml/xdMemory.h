#pragma once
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

} // namespace tolvane
