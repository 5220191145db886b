#pragma once
// The base of the data layer's symmetric ciphers. It owns everything that does not depend on
// the cipher: key-size rules, IV and chaining state, the block modes ECB, CBC, CTR and GCM, the
// handling of a trailing partial block, and the checks. A cipher supplies its sizes, its key
// schedule and the encryption and decryption of one block in place.
#include "platform/UException.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

// The SSH library has its own classes of these names; the data layer's live apart.
namespace tolvane::dlcrypto {

// The legal key lengths in bits: MinKeyBits, MinKeyBits + KeyBitsStep, ... up to MaxKeyBits;
// a step of 0 allows MinKeyBits only.
struct TKeySizes
{
    qint32 MinKeyBits = 0;
    qint32 MaxKeyBits = 0;
    qint32 KeyBitsStep = 0;

    bool IsLegal(qint64 bits) const;
};

// What a cipher class answers about itself.
struct TCipherDescription
{
    int BlockBytes;
    int ScheduleBytes;
    TKeySizes KeySizes;
};

enum : quint8 { cmECB = 0, cmCBC = 1, cmCTR = 2, cmGCM = 3 };

class TSymmetricAlgorithm
{
public:
    virtual ~TSymmetricAlgorithm();
    TSymmetricAlgorithm(const TSymmetricAlgorithm &) = delete;
    TSymmetricAlgorithm &operator=(const TSymmetricAlgorithm &) = delete;

    // The class name that the messages show ("TCipherBlowfish").
    virtual const char *ClassName() const = 0;
    // Makes the next call start the chain again from the IV.
    virtual void RestartChain();
    // One block in place; count matters only to stream ciphers (0 means a whole block).
    virtual void EncryptBlock(quint8 *block, int count) = 0;
    virtual void DecryptBlock(quint8 *block, int count) = 0;
    virtual void Wipe();
    virtual int GetBlockSize() const { return FBlockBytes; }

    void SetKey(const QByteArray &key);
    void SetKey(const quint8 *key, int length);
    void SetIV(const QByteArray &iv)
    {
        SetIVAt(reinterpret_cast<const quint8 *>(iv.constData()), 0, iv.size());
    }
    void SetIVAt(const quint8 *data, qsizetype offset, qsizetype count);
    // A random IV of a block and a random key of KeyBytes, from the system's random source.
    void GenerateIV();
    void GenerateKey();
    void SetMode(quint8 mode);
    // IV, chain and GCM state to zero; the key stays.
    void ResetVectors();

    // In place in the current mode, continuing the chain.
    void EncryptInPlace(quint8 *data, qsizetype count);
    void DecryptInPlace(quint8 *data, qsizetype count);
    void EncryptTo(const quint8 *source, quint8 *destination, qsizetype count);
    void EncryptRange(const quint8 *source, qsizetype sourceOffset, quint8 *destination,
                      qsizetype destinationOffset, qsizetype count);
    void DecryptTo(const quint8 *source, quint8 *destination, qsizetype count);
    void EncryptAndRestart(quint8 *data, qsizetype count);

    quint8 ChainMode() const { return FChainMode; }
    const TKeySizes &KeyLimits() const { return FKeyLimits; }
    int BlockBytes() const { return FBlockBytes; }
    int KeyBytes() const { return FKeyBytes; }
    bool KeyReady() const { return FKeyReady; }
    QByteArray IV() const { return Bytes(FIVBlock); }
    QByteArray GcmTag() const { return Bytes(FGcmTag); }

    // GCM: data authenticated with the message, and the tag that decryption must find.
    QByteArray AuthData;
    QByteArray ExpectedTag;

protected:
    explicit TSymmetricAlgorithm(const TCipherDescription &description);

    // The cipher's key schedule: CheckKeySize, the schedule, then InitIV.
    virtual void SetKeyAndIV(const quint8 *key, int length, const quint8 *iv) = 0;
    // Wipes the object and rejects a key length that the cipher does not take.
    void CheckKeySize(int length);
    // Takes the IV (none: keep IVBlock), starts the chain and marks the key ready.
    void InitIV(const quint8 *iv);

    quint32 *Schedule() { return FSchedule.data(); }
    const quint32 *Schedule() const { return FSchedule.data(); }
    quint8 *IVBlock() { return FIVBlock.data(); }
    quint8 *ChainBlock() { return FChainBlock.data(); }
    quint8 *BlockBuffer() { return FBlockBuffer.data(); }

private:
    using TBlock = std::vector<quint8>;
    static QByteArray Bytes(const TBlock &block);
    void CheckKeyReady() const;
    void EncryptCbc(quint8 *data, qsizetype count);
    void DecryptCbc(quint8 *data, qsizetype count);
    void CbcTail(quint8 *data, int count);
    void ProcessEcb(quint8 *data, qsizetype count, bool encrypt);
    void ProcessCtr(quint8 *data, qsizetype count);
    void ProcessGcm(quint8 *data, qsizetype count, bool encrypt);
    void IncrementCounter();
    void PrecomputeGcm();
    void GcmMultiply(quint8 *block) const;
    void GcmHash(quint8 *accumulator, const quint8 *data, qsizetype count) const;

    quint8 FChainMode = cmCBC;
    TKeySizes FKeyLimits;
    int FBlockBytes;
    int FKeyBytes;
    bool FKeyReady = false;
    TBlock FIVBlock, FChainBlock, FBlockBuffer, FGcmTag, FGHashAcc;
    // The 16 multiples of the GCM hash key, each as its high and low 64 bits.
    std::array<quint64, 16> FGcmHigh{}, FGcmLow{};
    std::vector<quint32> FSchedule;
};

} // namespace tolvane::dlcrypto
