#include "common/src/xml/xdMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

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

} // namespace tolvane
