/*
 * Turns bytes into Base64 text and back, the text itself being held as bytes. The forms that
 * return a vector pass their whole input to the range forms, which clear result before they read,
 * so result must not be the input vector. Encoding cuts three bytes into four 6-bit indices into
 * the alphabet; decoding looks characters up in a table built from that same alphabet at compile
 * time and gathers the 6-bit values until a byte is full.
 */
#include "ssh/ShBase64.h"
#include "ssh/ShConsts.h"

#include <array>

namespace tolvane {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> DecodeTable = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1); // skipped; bytes of 80 hexadecimal and above included
    for (int i = 0; i < 64; ++i)
        table[std::size_t(std::uint8_t(Alphabet[i]))] = std::int8_t(i);
    return table;
}();

} // namespace

TBytes TBase64::Encode(const TBytes &bytes)
{
    TBytes result;
    Encode(bytes, 0, int(bytes.size()), result);
    return result;
}

void TBase64::Encode(const TBytes &bytes, int offset, int count, TBytes &result)
{
    CheckBytesRange(bytes, offset, count, SInputBufferTooSmall);
    result.clear();
    result.reserve((std::size_t(count) + 2) / 3 * 4);
    const std::uint8_t *p = bytes.data() + offset;
    int i = 0;
    for (; i + 3 <= count; i += 3) {
        const std::uint32_t group = (std::uint32_t(p[i]) << 16) | (std::uint32_t(p[i + 1]) << 8) | p[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            result.push_back(std::uint8_t(Alphabet[(group >> shift) & 63]));
    }
    // One or two bytes remain: the single byte 4D hexadecimal gives the indices 19 and 16, so
    // "TQ=="; two bytes give three characters and one "=".
    if (const int rest = count - i) {
        std::uint32_t group = std::uint32_t(p[i]) << 16;
        if (rest == 2)
            group |= std::uint32_t(p[i + 1]) << 8;
        result.push_back(std::uint8_t(Alphabet[(group >> 18) & 63]));
        result.push_back(std::uint8_t(Alphabet[(group >> 12) & 63]));
        result.push_back(rest == 2 ? std::uint8_t(Alphabet[(group >> 6) & 63]) : '=');
        result.push_back('=');
    }
}

TBytes TBase64::Decode(const TBytes &bytes)
{
    TBytes result;
    Decode(bytes, 0, int(bytes.size()), result);
    return result;
}

void TBase64::Decode(const TBytes &bytes, int offset, int count, TBytes &result)
{
    CheckBytesRange(bytes, offset, count, SInputBufferTooSmall);
    result.clear();
    result.reserve(std::size_t(count) * 3 / 4);
    std::uint32_t collector = 0;
    int bits = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t c = bytes[std::size_t(offset + i)];
        if (c == '=')
            break;
        const int value = DecodeTable[c];
        if (value < 0)
            continue;
        // Used bits may run off the top of collector, as just its lowest bits are still wanted.
        // Fewer than 8 bits left at the end are dropped.
        collector = (collector << 6) | std::uint32_t(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            result.push_back(std::uint8_t(collector >> bits));
        }
    }
}

} // namespace tolvane
