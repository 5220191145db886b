#pragma once
#include "ssh/ShSSHUtil.h"

#include <cstddef>
#include <cstdint>

// Byte and word functions under the ciphers, hashes and key formats.

namespace tolvane {

constexpr std::uint32_t RotateLeft32(std::uint32_t value, unsigned shift)
{
    shift &= 31;
    return shift ? (value << shift) | (value >> (32 - shift)) : value;
}

constexpr std::uint32_t SwapUInt32(std::uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

// Swaps the byte order of `count` words in place.
void SwapUInt32Buffer(std::uint32_t *words, std::size_t count);
// dest[i] ^= source[i] for `size` bytes.
void XorBuffers(const void *source, void *dest, std::size_t size);
// Zeroes `count` bytes of the array from `index`; a range outside it raises EShError.
void ZeroBytes(TBytes &array, int index, int count);
// Reverses the order of `count` bytes from `index`; a range outside it raises EShError.
void ReverseBytes(TBytes &array, int index, int count);
void CopyBytes(const void *source, void *dest, std::size_t size);

} // namespace tolvane
