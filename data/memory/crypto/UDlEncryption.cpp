/*
 * Turns a password into key material and uses it to encipher parameter values and decipher fetched
 * ones. PrepareCipher picks the hash, creates the CBC cipher and keys it; EncryptValue and
 * DecryptValue call it before touching data. With a header, the stored form is a tag, an IV, the
 * enciphered marker, length, value and padding, then an optional hash; without one it is bare
 * cipher output. Text types carry that form as hexadecimal digits. Cipher, hash and scratch block
 * are members that hold state between steps, so one encryptor works on one value at a time.
 */
#include "data/memory/crypto/UDlEncryption.h"

#include "data/memory/UBlob.h"
#include "data/memory/UDlStartup.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/UMemUtils.h"
#include "data/memory/crypto/UCRDECUtil.h"
#include "data/memory/crypto/UCRRNG.h"
#include "data/memory/crypto/UDlCipher.h"
#include "data/memory/crypto/UDlHash.h"

#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cstring>

namespace tolvane {

using namespace dlcrypto;

namespace {

// The GUID {29E544C5-9C2C-A542-B94F-E27912702901} in its memory layout.
constexpr quint8 Tag[EncryptedDataTagSize] = {0xC5, 0x44, 0xE5, 0x29, 0x2C, 0x9C, 0x42, 0xA5,
                                              0xB9, 0x4F, 0xE2, 0x79, 0x12, 0x70, 0x29, 0x01};
constexpr quint32 Marker = 0xBAADF00D;
// Tag and IV before the enciphered range; marker and length open it.
constexpr int HeaderSize = 24;
// Four bytes of marker and four of value length, both little-endian. With the header's 24 bytes
// the value proper starts at offset 32, which is why the size checks below ask for at least 32
// bytes plus the hash.
constexpr int PrefixSize = 8;

// Owned through this raw pointer: DlEncryptionInitialization fills it and DlEncryptionFinalization
// deletes it. Null means not yet initialized.
std::atomic<TShRandom *> Shared{nullptr};

[[noreturn]] void InvalidSize() { throw Exception(QStringLiteral("Invalid encrypted data size")); }

// The parameter types of fixed-length texts, as the providers give them.
constexpr quint16 FixedString = 5;
constexpr quint16 FixedWideString = 6;

[[noreturn]] void NotEncryptable(quint16 dataType)
{
    throw Exception(QStringLiteral("Data type cannot be encrypted: %1").arg(dataType));
}

// Copies count bytes between a buffer and a BLOB's pieces, from a logical position at or after
// the start of the given piece.
void TransferPieces(TBlobPiece *piece, qint64 pieceStart, qint64 position, quint8 *buffer,
                    qint64 count, bool gather)
{
    // pieceStart is the logical position of the current piece's first byte and grows by Used, not
    // by the piece's capacity. With a first piece of 10 used bytes, position 8 and count 8 copy 2
    // bytes here and 6 from the next piece. If the chain ends early, the remaining bytes are not
    // copied.
    for (; piece && count > 0; pieceStart += piece->Used, piece = piece->Next) {
        const qint64 offset = position - pieceStart;
        if (offset >= piece->Used)
            continue;
        const qint64 n = std::min<qint64>(count, piece->Used - offset);
        auto *bytes = reinterpret_cast<quint8 *>(PieceData(piece)) + offset;
        gather ? std::memcpy(buffer, bytes, size_t(n)) : std::memcpy(bytes, buffer, size_t(n));
        buffer += n;
        position += n;
        count -= n;
    }
}

// Two characters, 2 or 4 bytes wide in total, give one byte, so the output fits over the text and
// stays behind the characters still to be read. Halving the count leaves out an odd last
// character. Answers the number of bytes made.
template <typename Char> qsizetype HexToBytesInPlace(Char *text, qsizetype characters)
{
    auto *bytes = reinterpret_cast<quint8 *>(text);
    if constexpr (sizeof(Char) == 1)
        return HexAToBytes(text, bytes, characters / 2);
    else
        return HexWToBytes(text, bytes, characters / 2);
}

// Hexadecimal text opens with the tag when its first 32 characters decode to it.
template <typename Char> bool HexHasTag(const Char *text, qsizetype characters)
{
    if (characters < 2 * EncryptedDataTagSize)
        return false;
    // Decoded into a separate buffer, because text that turns out not to be encrypted must reach
    // the caller unchanged.
    quint8 tag[EncryptedDataTagSize];
    qsizetype made;
    if constexpr (sizeof(Char) == 1)
        made = HexAToBytes(text, tag, EncryptedDataTagSize);
    else
        made = HexWToBytes(text, tag, EncryptedDataTagSize);
    // Fewer than 16 bytes made means that the opening characters were not all hexadecimal digits,
    // so this is ordinary text.
    return made == EncryptedDataTagSize && std::memcmp(tag, Tag, EncryptedDataTagSize) == 0;
}

} // namespace

// The unit's process-wide objects --------------------------------------------------------------

void DlEncryptionInitialization()
{
    if (Shared.load(std::memory_order_acquire))
        return;
    auto random = TShRandomLFSR::Create();
    // The generator's own seed is the tick count; the system's random source makes its sequence
    // unpredictable.
    QByteArray seed(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(seed.begin(), seed.end());
    random->Reseed(seed);
    SecureZero(seed.data(), size_t(seed.size()));
    // Published after seeding, with release order, so a thread that sees the pointer through an
    // acquire load also sees a fully seeded generator.
    Shared.store(random.release(), std::memory_order_release);
}

// The exchange leaves null behind, so a repeated call deletes nothing. References obtained from
// SharedRandom dangle from here on.
void DlEncryptionFinalization() { delete Shared.exchange(nullptr); }

// Initializes the data layer on first use if startup has not done so yet, then loads the pointer
// again; the code relies on that call having filled Shared.
TShRandom &SharedRandom()
{
    TShRandom *random = Shared.load(std::memory_order_acquire);
    if (!random) {
        InitializeDataLayer();
        random = Shared.load(std::memory_order_acquire);
    }
    Q_ASSERT(random);
    return *random;
}

const quint8 *EncryptedDataTag() { return Tag; }

// TDlEncryptor ----------------------------------------------------------------------------------

TDlEncryptor::TDlEncryptor()
    : FSHA1(std::make_unique<THashSHA1>()), FMD5(std::make_unique<THashMD5>())
{
}

// Besides the key material, the scratch block is wiped because deciphering leaves plain bytes of a
// value in it.
TDlEncryptor::~TDlEncryptor()
{
    SecureZero(FKeyMaterial.data(), size_t(FKeyMaterial.size()));
    SecureZero(FScratch.data(), FScratch.size());
}

// Dropping the cipher is enough: the next PrepareCipher creates one of the new kind and keys it
// from the key material, which does not depend on the algorithm.
void TDlEncryptor::SetEncryptionAlgorithm(TDlEncryptionAlgorithm algorithm)
{
    if (algorithm == FEncryptionAlgorithm)
        return;
    FEncryptionAlgorithm = algorithm;
    FCipher.reset();
}

void TDlEncryptor::SetPassword(const QString &password)
{
    if (password == FPassword)
        return;
    FPassword = password;
    if (!password.isEmpty()) {
        // The hashes run over the UTF-16 bytes of the password, so "A" is hashed as 41 00 on a
        // little-endian machine. Changing this form would change the key and make existing data
        // unreadable.
        const QByteArray bytes(reinterpret_cast<const char *>(password.utf16()),
                               password.size() * 2);
        SecureZero(FKeyMaterial.data(), size_t(FKeyMaterial.size()));
        // SHA-1 gives 20 bytes and MD5 16, 36 together, which covers the longest key of 32 bytes
        // that PrepareCipher takes from the front.
        FKeyMaterial = FSHA1->DigestOf(bytes) + FMD5->DigestOf(bytes);
    }
    FCipher.reset();
    PrepareCipher();
}

// Reads FHash, so PrepareCipher must have run before. The result is 20 for SHA-1, 16 for MD5 and 0
// when the header carries no hash.
int TDlEncryptor::HashSize() const
{
    return DataHeader == ehTagAndHash ? FHash->DigestSize() : 0;
}

// Brings hash, cipher and key in line with the current settings. It is cheap to repeat: an
// existing cipher is kept, and a block cipher that already has its key returns early. Throws when
// a key is needed and no password is set.
void TDlEncryptor::PrepareCipher()
{
    // Chosen anew at each call, so a change of HashAlgorithm takes effect with the next value
    // without rebuilding the cipher.
    FHash = HashAlgorithm == haMD5 ? static_cast<THashAlgorithm *>(FMD5.get()) : FSHA1.get();
    if (!FCipher) {
        switch (FEncryptionAlgorithm) {
        case eaTripleDES: FCipher = std::make_unique<TCipher3DES>(); break;
        case eaBlowfish: FCipher = std::make_unique<TCipherBlowfish>(); break;
        case eaAES128:
        case eaAES192:
        case eaAES256: FCipher = std::make_unique<TCipherRijndael>(); break;
        case eaCast128: FCipher = std::make_unique<TCipherCast128>(); break;
        case eaRC4: FCipher = std::make_unique<TCipherRC4>(); break;
        }
        FCipher->SetMode(cmCBC);
    }
    // RC4 is keyed again at every use, so each value starts the keystream afresh.
    if (FCipher->KeyReady() && FEncryptionAlgorithm != eaRC4)
        return;
    if (FPassword.isEmpty())
        throw Exception(QStringLiteral("Key is invalid. Set Key or Password first"));
    // The three AES variants share one class and differ just in key length, so the length is set
    // here by algorithm; other ciphers use their own, capped at 32. An AES-192 key, for example,
    // is the whole 20-byte SHA-1 digest followed by the first 4 bytes of the MD5 digest.
    int keyBytes = std::min(FCipher->KeyBytes(), 32);
    if (FEncryptionAlgorithm == eaAES128)
        keyBytes = 16;
    else if (FEncryptionAlgorithm == eaAES192)
        keyBytes = 24;
    else if (FEncryptionAlgorithm == eaAES256)
        keyBytes = 32;
    FCipher->SetKey(reinterpret_cast<const quint8 *>(FKeyMaterial.constData()), keyBytes);
}

// Encryption ------------------------------------------------------------------------------------

// Tag, IV, then enciphered: marker, length, value, random padding; then the hash of the value.
qsizetype TDlEncryptor::EncryptTagged(const quint8 *value, qsizetype length, QByteArray &out)
{
    const int b = FCipher->BlockBytes(), h = HashSize();
    // The division followed by + 1 always leaves 1 to b bytes of padding. With 8-byte blocks, a
    // 20-byte hash and a 5-byte value, (5 + 20 + 8) / 8 + 1 is 5 blocks, so total is 40 with 7
    // bytes of padding, and the output is 64 bytes long.
    const qsizetype total = b * ((length + h + PrefixSize) / b + 1);
    out = QByteArray(total + HeaderSize, '\0');
    auto *bytes = reinterpret_cast<quint8 *>(out.data());
    std::memcpy(bytes, Tag, EncryptedDataTagSize);
    SharedRandom().FillRandom(bytes + EncryptedDataTagSize, 8);
    // The 8 random bytes just written after the tag become the IV. They stay readable in the
    // output, since DecryptTagged must load them before it can decipher anything.
    FCipher->SetIVAt(bytes, EncryptedDataTagSize, 8);
    WriteLittleEndian32(bytes + HeaderSize, Marker);
    WriteLittleEndian32(bytes + HeaderSize + 4, quint32(length));
    if (value && length > 0)
        std::memcpy(bytes + HeaderSize + PrefixSize, value, size_t(length));
    const qsizetype dataEnd = HeaderSize + PrefixSize + length;
    SharedRandom().FillRandom(bytes + dataEnd, total - length - h - PrefixSize);
    // The hash covers the plain value without prefix or padding and takes the last h bytes of the
    // range.
    if (h > 0)
        std::memcpy(bytes + HeaderSize + total - h, FHash->DigestOf(value, 0, length).constData(),
                    size_t(h));
    // Stops short of the hash, which is stored as it is. The count need not be a multiple of the
    // block size: in the example above it is 20 bytes with 8-byte blocks. The deciphering side
    // must pass the same total, or the tail would come out differently.
    FCipher->EncryptInPlace(bytes + HeaderSize, total - h);
    return out.size();
}

// On entry length is the value's size in bytes; on return it is the size of result in the unit of
// its type: characters for the two string types, bytes for the rest. BLOBs are refused here,
// although DecryptValue accepts them.
void TDlEncryptor::EncryptValue(const void *data, quint16 dataType, Variant &result,
                                qsizetype &length)
{
    if (dataType != dtString && dataType != dtWideString && dataType != dtBytes
        && dataType != dtMemo && dataType != dtWideMemo)
        NotEncryptable(dataType);
    PrepareCipher();
    const auto *value = static_cast<const quint8 *>(data);
    QByteArray encrypted;
    // With a header even a null or empty value yields a full tagged record, so it can be
    // recognized and deciphered back to length 0. Without one, empty input gives empty output.
    if (DataHeader != ehNone) {
        EncryptTagged(value, length, encrypted);
    } else if (value && length > 0) {
        encrypted = QByteArray(reinterpret_cast<const char *>(value), length);
        // No IV is stored in this form, so the chain must start from the same point that
        // DecryptValue and DecryptBlob reset to.
        FCipher->ResetVectors();
        FCipher->EncryptInPlace(reinterpret_cast<quint8 *>(encrypted.data()), length);
    }
    const qsizetype n = encrypted.size();
    const auto *bytes = reinterpret_cast<const quint8 *>(encrypted.constData());
    switch (dataType) {
    case dtBytes:
        result = Variant::FromBytes(encrypted);
        length = n;
        return;
    case dtString:
    case dtMemo: {
        QByteArray text(2 * n, Qt::Uninitialized);
        BytesToHexA(bytes, text.data(), n);
        // A memo travels as the bytes of its content, a string as a string variant, though both
        // hold the same digits.
        result = dataType == dtString ? Variant(text) : Variant::FromBytes(text);
        length = 2 * n;
        return;
    }
    default: {
        QString text(2 * n, Qt::Uninitialized);
        BytesToHexW(bytes, reinterpret_cast<char16_t *>(text.data()), n);
        if (dataType == dtWideString) {
            result = Variant::FromOleStr(text);
            length = 2 * n;
        } else {
            result = Variant::FromBytes(
                QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
            // One enciphered byte becomes two UTF-16 digits, 4 bytes. A memo's length counts
            // bytes, while the wide string above counts characters and so reports 2 * n.
            length = 4 * n;
        }
        return;
    }
    }
}

// Decryption ------------------------------------------------------------------------------------

// Deciphers the n bytes of a tagged value in place; the plain value ends at the start. Answers
// its length.
qsizetype TDlEncryptor::DecryptTagged(quint8 *value, qsizetype n, bool trimZeros, quint8 &status)
{
    const int b = FCipher->BlockBytes(), h = HashSize();
    if (n < h + 32)
        InvalidSize();
    qsizetype r = n - HeaderSize;
    FCipher->SetIVAt(value, EncryptedDataTagSize, 8);
    if (trimZeros) {
        // Binary columns may pad the value with zero bytes.
        while (r > b && value[HeaderSize + r - 1] == 0)
            --r;
        // Stripping may also have taken zeros that really end the value; rounding up to a whole
        // block restores them if fewer than b were lost. With 8-byte blocks and 40 stored bytes in
        // a 50-byte column, r starts at 26, drops to 16, or to 15 if the last real byte is zero,
        // and ends at 16 either way.
        r = (r + b - 1) / b * b;
        if (r > n - HeaderSize) // a truncated value, not padding
            InvalidSize();
    }
    // The zeros taken off may leave too little for the prefix and the hash.
    if (r % b != 0 || r < h + PrefixSize)
        InvalidSize();
    r -= h;
    // The first block is deciphered in the scratch block, so the length inside it is checked
    // before the caller's buffer is changed.
    const qsizetype first = std::min<qsizetype>(b, r);
    std::memcpy(FScratch.data(), value + HeaderSize, size_t(first));
    FCipher->DecryptInPlace(FScratch.data(), first);
    const quint32 length = ReadLittleEndian32(FScratch.data() + 4);
    CheckPlainLength(length, r);
    // Puts the value bytes of the first block over the header. At most 32 - 8 = 24 bytes are
    // written, exactly the header's size, so the cipher text still to be read stays intact. With
    // 8-byte blocks the prefix fills the block and nothing is copied.
    std::memcpy(value, FScratch.data() + PrefixSize, size_t(first - PrefixSize));
    if (length > quint32(b - PrefixSize)) {
        // Continues the chain from the first block, so the IV must not be set again in between.
        // With 16-byte blocks and a length of 20, 8 value bytes came from the scratch block and
        // the other 12 move from offset 40 to offset 8. The move may overlap, hence memmove.
        FCipher->DecryptInPlace(value + HeaderSize + b, r - b);
        std::memmove(value + b - PrefixSize, value + HeaderSize + b,
                     size_t(length - (b - PrefixSize)));
    }
    status = dsDecrypted;
    if (h == 0)
        return length;
    // The stored hash is still in place behind the enciphered range: the plain value was moved to
    // the start and ends well before it.
    const QByteArray digest = FHash->DigestOf(value, 0, length);
    if (std::memcmp(digest.constData(), value + HeaderSize + r, size_t(h)) == 0
        || KeepOnHashMismatch(status))
        return length;
    return 0;
}

// Decides by InvalidHashAction what a wrong hash means: throw, drop the value with status
// dsSkipped, or keep it with the status already set. On false the caller must answer an empty
// value.
bool TDlEncryptor::KeepOnHashMismatch(quint8 &status) const
{
    switch (InvalidHashAction) {
    case ihFail: throw EInvalidHash(QStringLiteral("Encrypted data is corrupt - Invalid hash"));
    case ihSkipData: status = dsSkipped; return false;
    default: return true;
    }
}

// Callers make sure that enciphered is at least PrefixSize, so the subtraction cannot go negative
// before the unsigned cast. A wrong key typically shows up here, as the deciphered length is then
// an arbitrary number.
void TDlEncryptor::CheckPlainLength(quint32 length, qint64 enciphered)
{
    if (length > quint64(enciphered - PrefixSize))
        throw EInvalidEncData(QStringLiteral("Encrypted data is corrupt"));
}

// Works in the caller's buffer and sets length to the plain value's size in bytes, for wide text
// too. With a header expected but no tag found, the data and, outside BLOBs, length stay as they
// were and status says dsNotEncrypted, so plain and encrypted rows can share a column.
void TDlEncryptor::DecryptValue(void *data, quint16 dataType, quint8 &status, qsizetype &length)
{
    if (dataType != dtString && dataType != dtWideString && dataType != dtBytes
        && dataType != dtMemo && dataType != dtWideMemo && dataType != dtBlob)
        NotEncryptable(dataType);
    PrepareCipher();
    if (dataType == dtBlob) {
        DecryptBlob(*static_cast<TBlob *>(data), status, length);
        return;
    }
    auto *bytes = static_cast<quint8 *>(data);
    qsizetype n = length;
    const bool text = dataType != dtBytes;
    if (text) {
        // Hexadecimal text: zero-terminated (1, 3) or of the given length (31; 32 in bytes).
        const bool wide = dataType == dtWideString || dataType == dtWideMemo;
        // Counted in characters, not bytes: a wide memo's length arrives in bytes and is halved,
        // and zero-terminated types are measured instead of trusting length.
        qsizetype characters = dataType == dtWideMemo ? length / 2 : length;
        if (dataType == dtString)
            characters = qsizetype(std::strlen(static_cast<const char *>(data)));
        else if (dataType == dtWideString)
            characters = WideStrLength(static_cast<const char16_t *>(data));
        const bool tagged = wide ? HexHasTag(static_cast<const char16_t *>(data), characters)
                                 : HexHasTag(static_cast<const char *>(data), characters);
        if (DataHeader != ehNone && !tagged) {
            status = dsNotEncrypted;
            return;
        }
        n = wide ? HexToBytesInPlace(static_cast<char16_t *>(data), characters)
                 : HexToBytesInPlace(static_cast<char *>(data), characters);
    } else if (DataHeader != ehNone
               && (n < EncryptedDataTagSize
                   || std::memcmp(bytes, Tag, EncryptedDataTagSize) != 0)) {
        status = dsNotEncrypted;
        return;
    }
    if (DataHeader == ehNone) {
        FCipher->ResetVectors();
        FCipher->DecryptInPlace(bytes, n);
        status = dsDecrypted;
        length = n;
    } else {
        // Trailing zeros are stripped for dtBytes alone; decoded text has no column padding, so
        // there the size must fit exactly.
        length = DecryptTagged(bytes, n, dataType == dtBytes, status);
    }
    // Zero-terminated text stays zero-terminated; the decoded bytes left room behind the value.
    if (dataType == dtString)
        bytes[length] = 0;
    else if (dataType == dtWideString)
        bytes[length] = bytes[length + 1] = 0;
}

// BLOBs are deciphered piece by piece without joining the pieces.
void TDlEncryptor::DecryptBlob(TBlob &blob, quint8 &status, qsizetype &length)
{
    if (DataHeader != ehNone) {
        DecryptBlobTagged(blob, status, length);
        return;
    }
    FCipher->ResetVectors();
    DecryptPieces(blob.GetFirstPiece(), 0, blob.GetSize());
    status = dsDecrypted;
    length = qsizetype(blob.GetSize());
}

// Deciphers count bytes from a logical position in place: whole blocks inside a piece directly,
// a block that straddles pieces in the scratch block.
void TDlEncryptor::DecryptPieces(TBlobPiece *first, qint64 from, qint64 count)
{
    const int b = FCipher->BlockBytes();
    TBlobPiece *piece = first;
    qint64 pieceStart = 0;
    for (qint64 position = from, end = from + count; position < end;) {
        // Moves to the piece that holds position, passing empty pieces as well. Positions grow
        // steadily, as chaining needs the blocks in order, so the search goes on from the last
        // piece.
        while (piece && position >= pieceStart + piece->Used) {
            pieceStart += piece->Used;
            piece = piece->Next;
        }
        if (!piece)
            return;
        const qint64 offset = position - pieceStart;
        // Zero when less than a block is left in this piece or in the range. With 16-byte blocks
        // and a piece of 40 used bytes, 32 are deciphered directly; the last 8 and the first 8 of
        // the next piece then go through the scratch block.
        const qint64 whole = std::min<qint64>(piece->Used - offset, end - position) / b * b;
        if (whole > 0) {
            FCipher->DecryptInPlace(reinterpret_cast<quint8 *>(PieceData(piece)) + offset, whole);
            position += whole;
            continue;
        }
        const qint64 n = std::min<qint64>(b, end - position);
        TransferPieces(piece, pieceStart, position, FScratch.data(), n, true);
        FCipher->DecryptInPlace(FScratch.data(), n);
        TransferPieces(piece, pieceStart, position, FScratch.data(), n, false);
        position += n;
    }
}

void TDlEncryptor::DecryptBlobTagged(TBlob &blob, quint8 &status, qsizetype &length)
{
    const qint64 n = blob.GetSize();
    quint8 header[HeaderSize];
    if (n < EncryptedDataTagSize
        || blob.Read(0, EncryptedDataTagSize, header) != EncryptedDataTagSize
        || std::memcmp(header, Tag, EncryptedDataTagSize) != 0) {
        status = dsNotEncrypted;
        length = qsizetype(n);
        return;
    }
    const int b = FCipher->BlockBytes(), h = HashSize();
    // Header, prefix and hash must fit; this also guarantees the 8 bytes that CheckPlainLength
    // counts on once the hash is taken off.
    if (n < h + 32)
        InvalidSize();
    qint64 r = n - HeaderSize;
    if (r % b != 0)
        InvalidSize();
    r -= h;
    blob.Read(0, HeaderSize, header);
    FCipher->SetIVAt(header, EncryptedDataTagSize, 8);
    QByteArray storedHash(h, '\0');
    // Saved now, because the loop below shrinks the pieces to the plain value and the hash is then
    // out of reach.
    blob.Read(HeaderSize + r, h, storedHash.data());

    TBlobPiece *first = blob.GetFirstPiece();
    const qint64 firstBlock = std::min<qint64>(b, r);
    TransferPieces(first, 0, HeaderSize, FScratch.data(), firstBlock, true);
    FCipher->DecryptInPlace(FScratch.data(), firstBlock);
    const quint32 plainLength = ReadLittleEndian32(FScratch.data() + 4);
    CheckPlainLength(plainLength, r);
    // Written back so that the pieces hold one continuous deciphered range; DecryptPieces goes on
    // right behind this block with the chain as it stands.
    TransferPieces(first, 0, HeaderSize, FScratch.data(), firstBlock, false);
    DecryptPieces(first, HeaderSize + firstBlock, r - firstBlock);

    // Each piece keeps only its share of the plain value, moved to its start.
    if (h > 0)
        FHash->StartDigest();
    // With pieces of 100 and 60 used bytes and a plain length of 90, the value spans 32 to 122:
    // the first piece keeps 68 bytes, moved down from offset 32, and the second keeps 22. Pieces
    // holding just header, padding or hash end with Used at 0 but stay in the chain.
    const qint64 dataStart = HeaderSize + PrefixSize, dataEnd = dataStart + plainLength;
    qint64 pieceStart = 0;
    for (TBlobPiece *piece = first; piece; piece = piece->Next) {
        const qint64 used = piece->Used;
        const qint64 from = std::max(pieceStart, dataStart);
        const qint64 keep = std::max<qint64>(0, std::min(pieceStart + used, dataEnd) - from);
        if (keep > 0) {
            std::memmove(PieceData(piece), PieceData(piece) + (from - pieceStart), size_t(keep));
            if (h > 0)
                FHash->AddBytes(reinterpret_cast<const quint8 *>(PieceData(piece)), keep);
        }
        piece->Used = qint32(keep);
        // Advances by the old size saved in used, since piece->Used has just been cut and the
        // positions refer to the layout before the move.
        pieceStart += used;
    }
    status = dsDecrypted;
    length = qsizetype(plainLength);
    if (h == 0)
        return;
    const QByteArray digest = FHash->FinishDigest();
    FHash->StartDigest();
    if (digest == storedHash || KeepOnHashMismatch(status))
        return;
    // The value is dropped by emptying the pieces; the chain itself remains the BLOB's.
    for (TBlobPiece *piece = first; piece; piece = piece->Next)
        piece->Used = 0;
    length = 0;
}

// The password's stored form ----------------------------------------------------------------------

QByteArray TDlEncryptor::EncodePassword(const QByteArray &bytes) const
{
    // Inverts each bit, so 41 00 becomes BE FF, and applying it twice restores the input.
    // DecodePassword depends on that.
    QByteArray inverted = bytes;
    for (char &c : inverted)
        c = char(~c);
    return inverted;
}

QByteArray TDlEncryptor::DecodePassword(const QByteArray &bytes) const
{
    return EncodePassword(bytes);
}

QString TDlEncryptor::EncryptedPassword() const
{
    if (FPassword.isEmpty())
        return {};
    const QByteArray encoded = EncodePassword(
        QByteArray(reinterpret_cast<const char *>(FPassword.utf16()), FPassword.size() * 2));
    QString text(encoded.size() * 2, Qt::Uninitialized);
    BytesToHexW(reinterpret_cast<const quint8 *>(encoded.constData()),
                reinterpret_cast<char16_t *>(text.data()), encoded.size());
    return text;
}

void TDlEncryptor::SetEncryptedPassword(const QString &text)
{
    // Takes the form made by EncryptedPassword. Truncating to the count actually decoded drops
    // whatever follows a character that is not a hexadecimal digit.
    QByteArray bytes(text.size() / 2, '\0');
    bytes.truncate(HexWToBytes(reinterpret_cast<const char16_t *>(text.utf16()),
                               reinterpret_cast<quint8 *>(bytes.data()), bytes.size()));
    const QByteArray decoded = DecodePassword(bytes);
    SetPassword(QString(reinterpret_cast<const QChar *>(decoded.constData()), decoded.size() / 2));
}

void TDlEncryptor::DefineProperties(TFiler &filer)
{
    // The plain "Password" can be read from a stream but has no writer; "EncryptedPassword" is the
    // form written, and just when a password is set.
    filer.DefineProperty(
        QStringLiteral("Password"), [this](const Variant &value) { SetPassword(value.AsString()); },
        {}, false);
    filer.DefineProperty(
        QStringLiteral("EncryptedPassword"),
        [this](const Variant &value) { SetEncryptedPassword(value.AsString()); },
        [this] { return Variant(EncryptedPassword()); }, !FPassword.isEmpty());
}

// Callbacks ---------------------------------------------------------------------------------------

TDlEncryptProc TDlEncryptorUtils::GetEncryptProc(TDlEncryptor &encryptor)
{
    // Holds a reference, so the encryptor must outlive the callback; later changes to its password
    // or settings apply to the calls that follow.
    return [&encryptor](const void *data, quint16 dataType, Variant &result, qsizetype &length) {
        encryptor.EncryptValue(data, dataType, result, length);
    };
}

TDlDecryptProc TDlEncryptorUtils::GetDecryptProc(TDlEncryptor &encryptor)
{
    return [&encryptor](void *data, quint16 dataType, quint8 &status, qsizetype &length) {
        encryptor.DecryptValue(data, dataType, status, length);
    };
}

// The value goes to the encryptor in the form the record keeps it (8-bit text, UTF-16 text, bytes
// or a memo's content), and its result is what the parameter sends. Other values pass unchanged.
TDlParamEncryptProc TDlEncryptorUtils::GetParamEncryptProc(TDlEncryptProc encrypt)
{
    return [encrypt = std::move(encrypt)](const Variant &value, quint16 dataType) {
        // An absent value stays absent: enciphering it would send a tagged record in place of a
        // null.
        if (value.IsEmpty() || value.IsNull())
            return value;
        QByteArray data;
        quint16 passedType;
        // The providers' fixed-length texts (5 and 6) are texts like the others: passed on
        // unenciphered, they reached the server in the clear.
        switch (dataType) {
        case dtString:
        case dtExtString:
        case FixedString:
            data = value.AsAnsiString();
            passedType = dtString;
            break;
        case dtWideString:
        case dtExtWideString:
        case FixedWideString: {
            const QString text = value.AsString();
            data = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            passedType = dtWideString;
            break;
        }
        case dtBytes:
        case dtVarBytes:
        case dtExtVarBytes:
            data = value.IsByteArray() ? value.Bytes() : value.AsAnsiString();
            passedType = dtBytes;
            break;
        case dtMemo:
        case dtWideMemo: // the content of a memo's BLOB
            data = value.Bytes();
            passedType = dataType;
            break;
        default:
            NotEncryptable(dataType);
        }
        Variant result;
        // Enters as the byte count of data. The length that comes back is not needed, as the
        // result variant carries its own size.
        qsizetype length = data.size();
        encrypt(data.constData(), passedType, result, length);
        return result;
    };
}

} // namespace tolvane
