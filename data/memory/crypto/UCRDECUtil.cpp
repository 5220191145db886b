/*
 * Holds the loops behind the shared cipher helpers: an in-place XOR, a sequence fill that also
 * absorbs the buffer's old bytes, and a memory wipe.
 */
#include "data/memory/crypto/UCRDECUtil.h"

namespace tolvane::dlcrypto {

void XorBlock(quint8 *buffer, const quint8 *source, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i)
        buffer[i] ^= source[i];
}

quint32 LcgFill(quint8 *buffer, qsizetype count, quint32 state)
{
    for (qsizetype i = 0; i < count; ++i) {
        state = ((state & 0xFFFFFF00u) | ((state ^ buffer[i]) & 0xFFu)) * 134775813u + 1u;
        buffer[i] = quint8(state >> 24);
    }
    return state;
}

void SecureZero(void *memory, size_t size)
{
    // Volatile writes must be carried out.
    volatile auto *bytes = static_cast<volatile unsigned char *>(memory);
    while (size--)
        *bytes++ = 0;
}

} // namespace tolvane::dlcrypto
