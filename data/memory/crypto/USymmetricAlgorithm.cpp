/*
 * Runs a cipher over byte ranges in place in ECB, CBC, CTR or GCM mode, reaching the block
 * transform through EncryptBlock and DecryptBlock. CheckKeySize wipes the old state, and work is
 * refused until InitIV marks the new key ready. FIVBlock holds the starting vector or the running
 * counter, FChainBlock the CBC chain, and FBlockBuffer is scratch space. Chain and counter persist
 * between calls, so CBC and CTR messages can be processed in parts cut at block boundaries,
 * whereas GCM takes one whole message per call.
 */
#include "data/memory/crypto/USymmetricAlgorithm.h"

#include "data/memory/crypto/UCRDECUtil.h"

#include <QRandomGenerator>
#include <algorithm>

namespace tolvane::dlcrypto {

namespace {

[[noreturn]] void Raise(const QString &message) { throw Exception(message); }

// The reduction of the four bits that a 4-bit shift moves out of a GCM product, in the top 16
// bits; it follows from the constant R = 0xE1 of the GCM polynomial.
constexpr std::array<quint64, 16> GcmReduction()
{
    // Bit 3 of n contributes 0xE100, and each lower bit the same value shifted right once more:
    // entry 1 is 0x1C20, and entry 3 is 0x1C20 XOR 0x3840 = 0x2460.
    std::array<quint64, 16> table{};
    for (int n = 0; n < 16; ++n)
        for (int bit = 0; bit < 4; ++bit)
            if (n & (1 << bit))
                table[n] ^= quint64(0xE100 >> (3 - bit)) << 48;
    return table;
}
constexpr std::array<quint64, 16> GcmLast4 = GcmReduction();

} // namespace

bool TKeySizes::IsLegal(qint64 bits) const
{
    if (bits < MinKeyBits || bits > MaxKeyBits)
        return false;
    // A step of zero means a single legal size. With a range of 128 to 256 and a step of 64, 192
    // passes and 160 does not.
    return KeyBitsStep == 0 ? bits == MinKeyBits : (bits - MinKeyBits) % KeyBitsStep == 0;
}

// The key size starts at the largest legal one, which GenerateKey uses until a key is set.
// FBlockBytes sizes the blocks, so the class must declare it before them.
TSymmetricAlgorithm::TSymmetricAlgorithm(const TCipherDescription &description)
    : FKeyLimits(description.KeySizes), FBlockBytes(description.BlockBytes),
      FKeyBytes(description.KeySizes.MaxKeyBits / 8), FIVBlock(size_t(FBlockBytes)),
      FChainBlock(size_t(FBlockBytes)), FBlockBuffer(size_t(FBlockBytes)),
      FGcmTag(size_t(FBlockBytes)), FGHashAcc(size_t(FBlockBytes)),
      FSchedule(size_t(description.ScheduleBytes / 4))
{
}

// The qualified call clears only this class's members; a derived class with key state of its own
// has to clear that itself.
TSymmetricAlgorithm::~TSymmetricAlgorithm() { TSymmetricAlgorithm::Wipe(); }

QByteArray TSymmetricAlgorithm::Bytes(const TBlock &block)
{
    return QByteArray(reinterpret_cast<const char *>(block.data()), qsizetype(block.size()));
}

void TSymmetricAlgorithm::RestartChain()
{
    // Puts the chain back at the IV, so that the next CBC message does not depend on the one
    // before.
    if (FIVBlock != FChainBlock) {
        FBlockBuffer = FChainBlock;
        FChainBlock = FIVBlock;
    }
}

void TSymmetricAlgorithm::Wipe()
{
    FKeyReady = false;
    for (TBlock *block : {&FIVBlock, &FChainBlock, &FBlockBuffer, &FGcmTag, &FGHashAcc})
        SecureZero(block->data(), block->size());
    SecureZero(FSchedule.data(), FSchedule.size() * sizeof(quint32));
    SecureZero(FGcmHigh.data(), sizeof FGcmHigh);
    SecureZero(FGcmLow.data(), sizeof FGcmLow);
}

void TSymmetricAlgorithm::CheckKeySize(int length)
{
    // The wipe comes before the length test, so a refused length also removes the key and IV in
    // use.
    FKeyReady = false;
    Wipe();
    if (!FKeyLimits.IsLegal(qint64(length) * 8))
        Raise(QStringLiteral("Length from Encryption key is invalid.\r\nKeysize for %1 must be "
                             "%2-%3 bytes")
                  .arg(QLatin1String(ClassName()))
                  .arg(FKeyLimits.MinKeyBits / 8)
                  .arg(FKeyLimits.MaxKeyBits / 8));
}

void TSymmetricAlgorithm::InitIV(const quint8 *iv)
{
    // A null pointer, or the block's own address, keeps the IV that is already in FIVBlock.
    if (iv && iv != FIVBlock.data())
        std::copy_n(iv, FBlockBytes, FIVBlock.begin());
    FChainBlock = FIVBlock;
    // PrecomputeGcm checks this flag and enciphers a block, so the flag is set first, and the key
    // schedule must be filled before InitIV is called.
    FKeyReady = true;
    if (FChainMode == cmGCM)
        PrecomputeGcm();
}

void TSymmetricAlgorithm::SetKey(const QByteArray &key)
{
    SetKey(reinterpret_cast<const quint8 *>(key.constData()), int(key.size()));
}

void TSymmetricAlgorithm::SetKey(const quint8 *key, int length)
{
    // A refused length leaves the key size as it was, so GenerateKey still makes a valid key.
    const int before = FKeyBytes;
    FKeyBytes = length;
    try {
        SetKeyAndIV(key, length, FIVBlock.data());
    } catch (...) {
        FKeyBytes = before;
        throw;
    }
}

void TSymmetricAlgorithm::SetIVAt(const quint8 *data, qsizetype offset, qsizetype count)
{
    // A cipher with a block size of 1 may be given an empty IV; for the others it is an error.
    if (GetBlockSize() == 1 && count == 0)
        return;
    if (count <= 0 || count > FBlockBytes)
        Raise(QStringLiteral("Invalid Initialization Vector"));
    const quint8 *iv = data + offset;
    if (FChainMode != cmGCM) {
        std::copy_n(iv, count, FIVBlock.begin());
        FChainBlock = FIVBlock;
        return;
    }
    // The cleared block serves either as padding for a 12-byte IV or as the zero start of the
    // hash. The hash uses the GCM tables, so the key must be set before an IV of another length.
    std::fill(FIVBlock.begin(), FIVBlock.end(), 0);
    // A 12-byte IV is followed by a 32-bit big-endian counter that starts at 1.
    if (count == 12) {
        std::copy_n(iv, 12, FIVBlock.begin());
        FIVBlock[15] = 1;
        return;
    }
    // A GCM IV of another length is hashed into the pre-counter block.
    GcmHash(FIVBlock.data(), iv, count);
    // The closing block holds the IV length in bits. At most 16 bytes get this far, so the value
    // is at most 128 and the low 32 bits are enough.
    std::array<quint8, 16> lengths{};
    WriteBigEndian32(lengths.data() + 12, quint32(count * 8));
    XorBlock(FIVBlock.data(), lengths.data(), 16);
    GcmMultiply(FIVBlock.data());
}

void TSymmetricAlgorithm::GenerateIV()
{
    QByteArray iv(FBlockBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(iv.begin(), iv.end());
    SetIV(iv);
    SecureZero(iv.data(), size_t(iv.size()));
}

void TSymmetricAlgorithm::GenerateKey()
{
    // FKeyBytes is the length of the last key accepted, so after a 16-byte key this makes another
    // of 16 bytes.
    QByteArray key(FKeyBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(key.begin(), key.end());
    SetKey(key);
    SecureZero(key.data(), size_t(key.size()));
}

void TSymmetricAlgorithm::SetMode(quint8 mode)
{
    if (mode == FChainMode)
        return;
    if (mode > cmGCM)
        Raise(QStringLiteral("Invalid cipher mode %1").arg(mode));
    if (mode == cmGCM) {
        if (FBlockBytes != 16)
            Raise(QStringLiteral("GCM supports only symmetric block ciphers whose block size is "
                                 "128 bits"));
        // Without a key there is nothing to encipher yet; InitIV builds the tables later, once a
        // key arrives in GCM mode.
        if (FKeyReady)
            PrecomputeGcm();
    }
    // Assigned last, so a refused mode leaves the former one in force.
    FChainMode = mode;
}

// The key, its schedule and the GCM tables stay, so work can go on from an all-zero vector without
// setting the key again.
void TSymmetricAlgorithm::ResetVectors()
{
    for (TBlock *block : {&FIVBlock, &FChainBlock, &FGcmTag, &FGHashAcc})
        std::fill(block->begin(), block->end(), 0);
}

void TSymmetricAlgorithm::CheckKeyReady() const
{
    if (!FKeyReady)
        Raise(QStringLiteral("%1 is not initialized. Set Key first")
                  .arg(QLatin1String(ClassName())));
}

void TSymmetricAlgorithm::EncryptInPlace(quint8 *data, qsizetype count)
{
    CheckKeyReady();
    // SetMode refuses values above cmGCM, which leaves GCM for the default branch.
    switch (FChainMode) {
    case cmECB: ProcessEcb(data, count, true); break;
    case cmCBC: EncryptCbc(data, count); break;
    case cmCTR: ProcessCtr(data, count); break;
    default: ProcessGcm(data, count, true); break;
    }
}

void TSymmetricAlgorithm::DecryptInPlace(quint8 *data, qsizetype count)
{
    CheckKeyReady();
    switch (FChainMode) {
    case cmECB: ProcessEcb(data, count, false); break;
    case cmCBC: DecryptCbc(data, count); break;
    case cmCTR: ProcessCtr(data, count); break;
    default: ProcessGcm(data, count, false); break;
    }
}

void TSymmetricAlgorithm::EncryptTo(const quint8 *source, quint8 *destination, qsizetype count)
{
    // The ranges may be identical, but a destination that starts inside the source would spoil the
    // copy.
    if (source != destination)
        std::copy_n(source, count, destination);
    EncryptInPlace(destination, count);
}

void TSymmetricAlgorithm::EncryptRange(const quint8 *source, qsizetype sourceOffset,
                                       quint8 *destination, qsizetype destinationOffset,
                                       qsizetype count)
{
    EncryptTo(source + sourceOffset, destination + destinationOffset, count);
}

void TSymmetricAlgorithm::DecryptTo(const quint8 *source, quint8 *destination, qsizetype count)
{
    if (source != destination)
        std::copy_n(source, count, destination);
    DecryptInPlace(destination, count);
}

void TSymmetricAlgorithm::EncryptAndRestart(quint8 *data, qsizetype count)
{
    EncryptInPlace(data, count);
    RestartChain();
}

// No caller passes a partial block in ECB mode; its tail is enciphered through the scratch block
// in both directions, so it cannot be decrypted again.
void TSymmetricAlgorithm::ProcessEcb(quint8 *data, qsizetype count, bool encrypt)
{
    // With 8-byte blocks, 20 bytes give whole = 16 and a tail of 4. The second argument of the
    // block calls is 0 for a full block and the byte count for a partial one.
    const qsizetype whole = count - count % FBlockBytes;
    for (qsizetype at = 0; at < whole; at += FBlockBytes)
        encrypt ? EncryptBlock(data + at, 0) : DecryptBlock(data + at, 0);
    if (const int tail = int(count - whole)) {
        std::copy_n(data + whole, tail, FBlockBuffer.begin());
        EncryptBlock(FBlockBuffer.data(), tail);
        std::copy_n(FBlockBuffer.begin(), tail, data + whole);
    }
}

// A trailing partial block of a CBC message is XORed with the encrypted chaining value, and
// the chain moves on by that value, so both directions agree.
void TSymmetricAlgorithm::CbcTail(quint8 *data, int count)
{
    // Both directions encipher the chain value and XOR it in, and XOR undoes itself, so the tail
    // needs no padding and the length stays the same.
    FBlockBuffer = FChainBlock;
    EncryptBlock(FBlockBuffer.data(), count);
    XorBlock(data, FBlockBuffer.data(), count);
    XorBlock(FChainBlock.data(), FBlockBuffer.data(), FBlockBytes);
}

void TSymmetricAlgorithm::EncryptCbc(quint8 *data, qsizetype count)
{
    const qsizetype whole = count - count % FBlockBytes;
    // Points at the previous ciphertext block where it lies in the data, so nothing is copied
    // inside the loop.
    const quint8 *chain = FChainBlock.data();
    for (qsizetype at = 0; at < whole; at += FBlockBytes) {
        XorBlock(data + at, chain, FBlockBytes);
        EncryptBlock(data + at, 0);
        chain = data + at;
    }
    // Saves the last ciphertext block for the tail and for the next call, and so must come before
    // CbcTail. With no whole block the chain is unchanged.
    if (whole > 0)
        std::copy_n(chain, FBlockBytes, FChainBlock.begin());
    if (whole < count)
        CbcTail(data + whole, int(count - whole));
}

void TSymmetricAlgorithm::DecryptCbc(quint8 *data, qsizetype count)
{
    const qsizetype whole = count - count % FBlockBytes;
    // The kept ciphertext alternates between the chain block and the scratch block.
    quint8 *chain = FChainBlock.data();
    // Each ciphertext block is saved before it is deciphered in place, because the next block
    // needs it for its XOR.
    quint8 *kept = FBlockBuffer.data();
    for (qsizetype at = 0; at < whole; at += FBlockBytes) {
        std::copy_n(data + at, FBlockBytes, kept);
        DecryptBlock(data + at, 0);
        XorBlock(data + at, chain, FBlockBytes);
        std::swap(chain, kept);
    }
    // After an odd number of blocks the last ciphertext lies in the scratch block and the two are
    // exchanged; after an even number it is already in FChainBlock.
    if (chain != FChainBlock.data())
        FChainBlock.swap(FBlockBuffer);
    if (whole < count)
        CbcTail(data + whole, int(count - whole));
}

void TSymmetricAlgorithm::IncrementCounter()
{
    // Counts big-endian from the last byte and carries only when a byte wraps to zero: 01 FF
    // becomes 02 00. Byte 0 is never changed.
    for (int i = FBlockBytes - 1; i > 0; --i)
        if (++FIVBlock[size_t(i)] != 0)
            break;
}

void TSymmetricAlgorithm::ProcessCtr(quint8 *data, qsizetype count)
{
    // The counter moves on even after a partial block, and the unused key stream is dropped. With
    // 16-byte blocks, 20 bytes use two counter values and the next call starts on a third.
    for (qsizetype at = 0; at < count; at += FBlockBytes) {
        const int n = int(std::min<qsizetype>(FBlockBytes, count - at));
        FBlockBuffer = FIVBlock;
        EncryptBlock(FBlockBuffer.data(), n == FBlockBytes ? 0 : n);
        XorBlock(data + at, FBlockBuffer.data(), n);
        IncrementCounter();
    }
}

// GCM (NIST SP 800-38D), one complete message per call; the tag stays in GcmTag.
void TSymmetricAlgorithm::ProcessGcm(quint8 *data, qsizetype count, bool encrypt)
{
    // The tag starts as the enciphered pre-counter block, so it has to be taken before the counter
    // moves; the first data block uses the value after it.
    FGcmTag = FIVBlock;
    EncryptBlock(FGcmTag.data(), 0);
    std::fill(FGHashAcc.begin(), FGHashAcc.end(), 0);
    const auto ghash = [this](const quint8 *bytes, qsizetype n) {
        GcmHash(FGHashAcc.data(), bytes, n);
    };
    ghash(reinterpret_cast<const quint8 *>(AuthData.constData()), AuthData.size());
    for (qsizetype at = 0; at < count; at += 16) {
        const int n = int(std::min<qsizetype>(16, count - at));
        IncrementCounter();
        FBlockBuffer = FIVBlock;
        EncryptBlock(FBlockBuffer.data(), 0);
        // The hash covers ciphertext, so decryption hashes before the XOR and encryption after it.
        if (!encrypt)
            ghash(data + at, n);
        XorBlock(data + at, FBlockBuffer.data(), n);
        if (encrypt)
            ghash(data + at, n);
    }
    // The last hashed block holds the bit lengths of the authenticated data and of the message, 64
    // bits each.
    std::array<quint8, 16> lengths{};
    WriteBigEndian64(lengths.data(), quint64(AuthData.size()) * 8);
    WriteBigEndian64(lengths.data() + 8, quint64(count) * 8);
    ghash(lengths.data(), 16);
    XorBlock(FGcmTag.data(), FGHashAcc.data(), 16);
    // The data has already been deciphered in place when the tag is compared, so a caller that
    // gets the exception must discard the buffer. ExpectedTag has to be set beforehand and be
    // exactly 16 bytes long.
    if (!encrypt
        && (ExpectedTag.size() != 16
            || !std::equal(FGcmTag.begin(), FGcmTag.end(),
                           reinterpret_cast<const quint8 *>(ExpectedTag.constData()))))
        Raise(QStringLiteral("Encrypted data is corrupt"));
}

// XORs the data into the accumulator 16 bytes at a time (the last chunk zero-padded) and
// multiplies by the hash key after each.
void TSymmetricAlgorithm::GcmHash(quint8 *accumulator, const quint8 *data, qsizetype count) const
{
    for (qsizetype at = 0; at < count; at += 16) {
        XorBlock(accumulator, data + at, std::min<qsizetype>(16, count - at));
        GcmMultiply(accumulator);
    }
}

void TSymmetricAlgorithm::PrecomputeGcm()
{
    CheckKeyReady();
    // The hash key H is the encryption of a zero block, so the tables must be rebuilt for every
    // new key.
    std::array<quint8, 16> h{};
    EncryptBlock(h.data(), 0);
    quint64 high = ReadBigEndian64(h.data()), low = ReadBigEndian64(h.data() + 8);
    FGcmHigh = {};
    FGcmLow = {};
    // Indexed by the bit-reversed nibble: entry 8 is H, 4 is H shifted right once, and so on.
    FGcmHigh[8] = high;
    FGcmLow[8] = low;
    // Each pass halves the index and shifts H right by one bit. A 1 that drops off the low end is
    // folded back as 0xE1 in the top byte.
    for (int i = 4; i > 0; i >>= 1) {
        const quint64 reduce = (low & 1) ? quint64(0xE1000000) << 32 : 0;
        low = (high << 63) | (low >> 1);
        high = (high >> 1) ^ reduce;
        FGcmHigh[size_t(i)] = high;
        FGcmLow[size_t(i)] = low;
    }
    // The other entries are XORs of finished ones, since the product is linear: entry 3 is 2 XOR
    // 1, and 13 is 8 XOR 5, where 5 was filled in the pass for 4. Entry 0 stays zero.
    for (int i = 2; i <= 8; i *= 2)
        for (int j = 1; j < i; ++j) {
            FGcmHigh[size_t(i + j)] = FGcmHigh[size_t(i)] ^ FGcmHigh[size_t(j)];
            FGcmLow[size_t(i + j)] = FGcmLow[size_t(i)] ^ FGcmLow[size_t(j)];
        }
}

void TSymmetricAlgorithm::GcmMultiply(quint8 *block) const
{
    // The product builds up here and is written back only after all 32 nibbles have been read from
    // the same block.
    quint64 high = 0, low = 0;
    for (int i = 15; i >= 0; --i) {
        // Low nibble first; shifting the zero start is harmless.
        for (const int nibble : {block[i] & 15, block[i] >> 4}) {
            // The four bits about to be shifted out select the reduction that is XORed into the
            // top.
            const auto rem = size_t(low & 15);
            low = (high << 60) | (low >> 4);
            high = (high >> 4) ^ GcmLast4[rem];
            high ^= FGcmHigh[size_t(nibble)];
            low ^= FGcmLow[size_t(nibble)];
        }
    }
    WriteBigEndian64(block, high);
    WriteBigEndian64(block + 8, low);
}

} // namespace tolvane::dlcrypto
