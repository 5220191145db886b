/*
 * Implements the in-place byte and word operations, with range checks on those that take a whole
 * array; the pointer versions trust the caller's size.
 */
#include "ssh/ShDECUtil.h"

#include "ssh/ShConsts.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

namespace {

void CheckRange(const TBytes &array, int index, int count)
{
    // The sum is formed in size_t, so two large ints cannot overflow. An empty range at the very
    // end, index 8 and count 0 in 8 bytes, is allowed.
    if (index < 0 || count < 0 || static_cast<std::size_t>(index) + count > array.size())
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
}

} // namespace

void SwapUInt32Buffer(std::uint32_t *words, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        words[i] = SwapUInt32(words[i]);
}

void XorBuffers(const void *source, void *dest, std::size_t size)
{
    const auto *in = static_cast<const std::uint8_t *>(source);
    auto *out = static_cast<std::uint8_t *>(dest);
    for (std::size_t i = 0; i < size; ++i)
        out[i] ^= in[i];
}

void ZeroBytes(TBytes &array, int index, int count)
{
    CheckRange(array, index, count);
    std::fill_n(array.begin() + index, count, std::uint8_t(0));
}

void ReverseBytes(TBytes &array, int index, int count)
{
    CheckRange(array, index, count);
    std::reverse(array.begin() + index, array.begin() + index + count);
}

void CopyBytes(const void *source, void *dest, std::size_t size)
{
    // An empty array may hand over a null pointer, which memmove must not get even for zero bytes.
    if (size)
        std::memmove(dest, source, size);
}

} // namespace tolvane
