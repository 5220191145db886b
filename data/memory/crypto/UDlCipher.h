#pragma once
// The data layer's concrete ciphers: Blowfish, AES, DES, triple DES, CAST-128 and RC4. Each
// answers its sizes, builds its key schedule and enciphers one block in place; the modes and
// checks are the base's.
#include "data/memory/crypto/USymmetricAlgorithm.h"

namespace tolvane::dlcrypto {

class TCipherBlowfish : public TSymmetricAlgorithm
{
public:
    TCipherBlowfish() : TSymmetricAlgorithm(DescribeCipher()) {}
    static TCipherDescription DescribeCipher() { return {8, 4168, {32, 448, 8}}; }
    const char *ClassName() const override { return "TCipherBlowfish"; }
    void EncryptBlock(quint8 *block, int count) override;
    void DecryptBlock(quint8 *block, int count) override;

protected:
    void SetKeyAndIV(const quint8 *key, int length, const quint8 *iv) override;

private:
    quint32 Feistel(quint32 x) const;
    void EncryptWords(quint32 &left, quint32 &right) const;
};

class TCipherRijndael : public TSymmetricAlgorithm
{
public:
    TCipherRijndael() : TSymmetricAlgorithm(DescribeCipher()) {}
    static TCipherDescription DescribeCipher() { return {16, 480, {128, 256, 64}}; }
    const char *ClassName() const override { return "TCipherRijndael"; }
    void EncryptBlock(quint8 *block, int count) override;
    void DecryptBlock(quint8 *block, int count) override;
    int Rounds() const { return FRounds; }

protected:
    void SetKeyAndIV(const quint8 *key, int length, const quint8 *iv) override;

private:
    int FRounds = 0;
};

class TCipher1DES : public TSymmetricAlgorithm
{
public:
    TCipher1DES() : TSymmetricAlgorithm(DescribeCipher()) {}
    static TCipherDescription DescribeCipher() { return {8, 256, {64, 64, 0}}; }
    const char *ClassName() const override { return "TCipher1DES"; }
    void EncryptBlock(quint8 *block, int count) override;
    void DecryptBlock(quint8 *block, int count) override;

protected:
    explicit TCipher1DES(const TCipherDescription &description)
        : TSymmetricAlgorithm(description)
    {
    }
    void SetKeyAndIV(const quint8 *key, int length, const quint8 *iv) override;
    // The 16 subkeys of an 8-byte key, 2 words each, in encryption or decryption order.
    static void MakeSchedule(const quint8 *key, quint32 *subkeys, bool decrypt);
    static void Crypt(quint8 *block, const quint32 *subkeys);
};

// Triple DES, encrypt-decrypt-encrypt with two or three keys.
class TCipher3DES : public TCipher1DES
{
public:
    TCipher3DES() : TCipher1DES(DescribeCipher()) {}
    static TCipherDescription DescribeCipher() { return {8, 768, {128, 192, 64}}; }
    const char *ClassName() const override { return "TCipher3DES"; }
    void EncryptBlock(quint8 *block, int count) override;
    void DecryptBlock(quint8 *block, int count) override;

protected:
    void SetKeyAndIV(const quint8 *key, int length, const quint8 *iv) override;
};

class TCipherCast128 : public TSymmetricAlgorithm
{
public:
    TCipherCast128() : TSymmetricAlgorithm(DescribeCipher()) {}
    static TCipherDescription DescribeCipher() { return {8, 128, {40, 128, 8}}; }
    const char *ClassName() const override { return "TCipherCast128"; }
    void EncryptBlock(quint8 *block, int count) override;
    void DecryptBlock(quint8 *block, int count) override;
    int Rounds() const { return FRounds; }

protected:
    void SetKeyAndIV(const quint8 *key, int length, const quint8 *iv) override;

private:
    quint32 Round(int round, quint32 data) const;
    int FRounds = 0;
};

// RC4 as a stream cipher: encrypting and decrypting XOR the next keystream bytes. The base still
// works in 32-byte units, so in CBC mode the output is also chained over 32-byte units.
class TCipherRC4 : public TSymmetricAlgorithm
{
public:
    TCipherRC4() : TSymmetricAlgorithm(DescribeCipher()) {}
    static TCipherDescription DescribeCipher() { return {32, 512, {40, 2048, 8}}; }
    const char *ClassName() const override { return "TCipherRC4"; }
    // Also takes the keystream back to its start after the key.
    void RestartChain() override;
    void EncryptBlock(quint8 *block, int count) override;
    void DecryptBlock(quint8 *block, int count) override { EncryptBlock(block, count); }
    int GetBlockSize() const override { return 1; }

protected:
    void SetKeyAndIV(const quint8 *key, int length, const quint8 *iv) override;

private:
    quint8 *State() { return reinterpret_cast<quint8 *>(Schedule()); }
    quint8 FI = 0, FJ = 0, FSavedI = 0, FSavedJ = 0;
};

} // namespace tolvane::dlcrypto
