#pragma once
// MD4, MD5 and SHA-1 (SHA-0 with the schedule's rotation switched off) on one block engine.
#include "data/memory/crypto/UDlHashAlgorithm.h"

#include <array>

namespace tolvane::dlcrypto {

class THashMD4 : public THashAlgorithm
{
public:
    THashMD4() { THashMD4::StartDigest(); }
    ~THashMD4() override;
    void AddBytes(const quint8 *buffer, qsizetype count) override;
    QByteArray FinishDigest() override;
    void StartDigest() override;
    int DigestSize() const override { return 16; }

protected:
    virtual void CompressBlock(const quint8 *block);
    // Pads the message with 0x80, zeros and its length in bits, and compresses the rest.
    virtual void PadAndCompress();
    void PadWithLength(bool bigEndian);

    std::array<quint8, 64> FBlock{};
    quint64 FCount = 0; // bytes hashed
    std::array<quint32, 5> FState{};
};

class THashMD5 : public THashMD4
{
public:
    THashMD5() = default;

protected:
    void CompressBlock(const quint8 *block) override;
};

// The big-endian finishing that SHA-1 shares.
class THashSHA : public THashMD4
{
protected:
    void PadAndCompress() override;
};

class THashSHA1 : public THashSHA
{
public:
    THashSHA1() { THashSHA1::StartDigest(); }
    void StartDigest() override;
    int DigestSize() const override { return 20; }

protected:
    void CompressBlock(const quint8 *block) override;
    // Rotates the expanded message words (SHA-1); without it the digest is SHA-0.
    bool FRotateSchedule = true;
};

} // namespace tolvane::dlcrypto
