#pragma once
// Byte and word routines shared by the data layer's ciphers, hashes and random generator.
#include <QtGlobal>

namespace tolvane::dlcrypto {

inline quint32 RotateLeft32(quint32 value, int bits)
{
    bits &= 31;
    return bits ? (value << bits) | (value >> (32 - bits)) : value;
}

inline quint32 ReadBigEndian32(const quint8 *bytes)
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
}
inline void WriteBigEndian32(quint8 *bytes, quint32 value)
{
    bytes[0] = quint8(value >> 24);
    bytes[1] = quint8(value >> 16);
    bytes[2] = quint8(value >> 8);
    bytes[3] = quint8(value);
}
inline quint64 ReadBigEndian64(const quint8 *bytes)
{
    return quint64(ReadBigEndian32(bytes)) << 32 | ReadBigEndian32(bytes + 4);
}
inline void WriteBigEndian64(quint8 *bytes, quint64 value)
{
    WriteBigEndian32(bytes, quint32(value >> 32));
    WriteBigEndian32(bytes + 4, quint32(value));
}
inline quint32 ReadLittleEndian32(const quint8 *bytes)
{
    return quint32(bytes[3]) << 24 | quint32(bytes[2]) << 16 | quint32(bytes[1]) << 8 | bytes[0];
}
inline void WriteLittleEndian32(quint8 *bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = quint8(value >> (8 * i));
}

// XORs count bytes of source into buffer.
void XorBlock(quint8 *buffer, const quint8 *source, qsizetype count);

// Fills a buffer from a linear congruential sequence: for each byte the state's low byte is
// XORed with the byte already there, the state steps (x 134775813 + 1) and the byte takes the
// state's top 8 bits. Returns the final state.
quint32 LcgFill(quint8 *buffer, qsizetype count, quint32 state);

// Overwrites memory in a way the compiler does not drop as a dead store.
void SecureZero(void *memory, size_t size);

} // namespace tolvane::dlcrypto
