/*
 * Builds whole-message and part-by-part hashing on a digest's AddBytes, FinishDigest and
 * StartDigest; after HashLastPart the caller must start the next digest itself.
 */
#include "data/memory/crypto/UDlHashAlgorithm.h"

#include <algorithm>

namespace tolvane::dlcrypto {

qsizetype THashAlgorithm::HashPart(const quint8 *input, qsizetype inputOffset, qsizetype count,
                                   quint8 *output, qsizetype outputOffset)
{
    FBusy = true;
    AddBytes(input + inputOffset, count);
    if (output && input + inputOffset != output + outputOffset)
        std::copy_n(input + inputOffset, count, output + outputOffset);
    return count;
}

void THashAlgorithm::HashLastPart(const quint8 *input, qsizetype inputOffset, qsizetype count)
{
    AddBytes(input + inputOffset, count);
    FLastDigest = FinishDigest();
    FBusy = false;
}

QByteArray THashAlgorithm::DigestOf(const QByteArray &bytes)
{
    return DigestOf(reinterpret_cast<const quint8 *>(bytes.constData()), 0, bytes.size());
}

QByteArray THashAlgorithm::DigestOf(const quint8 *buffer, qsizetype offset, qsizetype count)
{
    // No digest is started here, so bytes added earlier and not yet finished count as the front of
    // this message.
    AddBytes(buffer + offset, count);
    FLastDigest = FinishDigest();
    StartDigest();
    return FLastDigest;
}

} // namespace tolvane::dlcrypto
