// Feeds bytes through the field encryptor's decryption as a stored value of every kind: bytes,
// hexadecimal text (ANSI and wide, zero-terminated and of a given length) and a BLOB cut into
// pieces. The first byte picks cipher, layout and hash; a second round encrypts the rest first
// and then cuts it or flips a byte, so the deeper paths see well-formed and damaged values. Any
// error is fine; a crash, an over-read or a hang is not.
#include "data/memory/UBlob.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/crypto/UDlEncryption.h"
#include "platform/UException.h"

#include <cstdint>
#include <cstring>

using namespace tolvane;

namespace {

void Decrypt(TDlEncryptor &encryptor, quint16 dataType, QByteArray stored, qsizetype length)
{
    quint8 status = 0;
    try {
        encryptor.DecryptValue(stored.data(), dataType, status, length);
    } catch (const Exception &) {
    }
}

void DecryptAsBlob(TDlEncryptor &encryptor, const QByteArray &stored, int pieceSize)
{
    auto *blob = new TBlob;
    for (qsizetype at = 0; at < stored.size(); at += pieceSize) {
        const qsizetype n = std::min<qsizetype>(pieceSize, stored.size() - at);
        TBlobPiece *piece = TBlob::AllocPiece(n);
        std::memcpy(PieceData(piece), stored.constData() + at, size_t(n));
        piece->Used = qint32(n);
        blob->AppendPiece(piece);
    }
    quint8 status = 0;
    qsizetype length = qsizetype(blob->GetSize());
    try {
        encryptor.DecryptValue(blob, dtBlob, status, length);
    } catch (const Exception &) {
    }
    blob->Release();
}

void DecryptEveryWay(TDlEncryptor &encryptor, const QByteArray &stored, int pieceSize)
{
    Decrypt(encryptor, dtBytes, stored, stored.size());
    const QByteArray hex = stored.toHex().toUpper();
    Decrypt(encryptor, dtMemo, hex, hex.size());
    Decrypt(encryptor, dtString, hex + '\0', 0);
    const QString wide = QString::fromLatin1(hex);
    const QByteArray wideBytes(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2);
    Decrypt(encryptor, dtWideMemo, wideBytes, wideBytes.size());
    Decrypt(encryptor, dtWideString, wideBytes + QByteArray(2, '\0'), 0);
    DecryptAsBlob(encryptor, stored, pieceSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const quint8 choice = data[0], damage = data[1];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    TDlEncryptor encryptor;
    encryptor.SetEncryptionAlgorithm(TDlEncryptionAlgorithm(choice % 7));
    encryptor.DataHeader = TDlEncDataHeader(choice / 7 % 3);
    encryptor.HashAlgorithm = TDlHashAlgorithm(choice / 21 % 2);
    encryptor.InvalidHashAction = TDlInvalidHashAction(choice / 42 % 3);
    encryptor.SetPassword(QStringLiteral("fuzz"));
    const int pieceSize = 1 + damage % 37;
    DecryptEveryWay(encryptor, bytes, pieceSize);

    Variant result;
    qsizetype length = bytes.size();
    encryptor.EncryptValue(bytes.constData(), dtBytes, result, length);
    QByteArray stored = result.Bytes();
    if (!stored.isEmpty()) {
        if (damage & 0x80)
            stored.truncate(stored.size() - 1 - damage % 40);
        else if (damage & 0x40)
            stored[damage % stored.size()] = char(stored[damage % stored.size()] ^ 0x5A);
    }
    DecryptEveryWay(encryptor, stored, pieceSize);
    return 0;
}
