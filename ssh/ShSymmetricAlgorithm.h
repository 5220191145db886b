#pragma once
#include "ssh/ShSSHUtil.h"
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

struct evp_cipher_ctx_st;

namespace tolvane {

class ICryptoTransform;
using ICryptoTransformPtr = std::shared_ptr<ICryptoTransform>;

// Actions of a protection pass: 1 decrypts; 3 keeps the cipher's feedback register; 4 scrambles
// it from the tick count; every other code encrypts with the feedback reset to the IV.
enum : int { paDecrypt = 1, paKeepFeedback = 3, paScramble = 4 };

// The base of ciphers, hashes and random generators that can pass a buffer through a chain of
// protecting objects. The chained object is not owned.
class TProtection
{
public:
    virtual ~TProtection() = default;
    virtual void BeginAction(int action);
    virtual void EndAction(int action);
    virtual void ProcessBuffer(std::uint8_t *buffer, int size, int action);
    int Protect(std::uint8_t *buffer, int size, int action);

    TProtection *Protection() const { return FProtection; }
    // Refuses a chain that would come back to this object.
    void SetProtection(TProtection *protection);
    std::uint8_t ActionSet() const { return FActions; }
    void SetActionSet(std::uint8_t actions) { FActions = actions; }

protected:
    bool HasAction(int action) const { return action >= 0 && action <= 7 && (FActions >> action) & 1; }

private:
    TProtection *FProtection = nullptr;
    std::uint8_t FActions = 0x1F; // actions 0 to 4
};

// Replaces each byte by the top byte of a linear congruential state fed with the bytes; returns
// the final state.
std::uint32_t ScrambleBuffer(std::uint32_t start, std::uint8_t *buffer, int length);

// Legal key sizes in bits: smallest + k * step up to the largest; with step 0 only the smallest.
struct TKeySizes
{
    int MaxSize = 0;
    int MinSize = 0;
    int SkipSize = 0;
    bool IsLegal(int bits) const;
};

enum TCipherMode : std::uint8_t { cmCBC = 0, cmECB = 1, cmCTR = 2 };

// A block cipher with its key schedule, IV and feedback register. A cipher class tells its
// constants (GetContext), builds its key schedule (Init) and en- or decrypts one block in place
// (EncodeBlock, DecodeBlock); ECB and CBC are this class's, so a stream of SSH packets is one
// chain: the feedback register carries over from call to call until SetIV, ResetFeedback or a
// new key restarts it. A final partial block in CBC is XORed with the encrypted feedback
// register, the same in both directions. CTR (the SSH "-ctr" ciphers, AES only) counts the IV
// up as a big-endian number per block, and restarts at the same points.
//
// The key schedules and block functions are OpenSSL's, reached through the cipher's name there:
// the schedule is an OpenSSL cipher context per direction. Counter mode is OpenSSL's whole.
class TSymmetricAlgorithm : public TProtection
{
public:
    // The largest block of the ciphers here, in bytes.
    static constexpr int MaxBlockSize = 16;

    TSymmetricAlgorithm(const TSymmetricAlgorithm &) = delete;
    TSymmetricAlgorithm &operator=(const TSymmetricAlgorithm &) = delete;
    ~TSymmetricAlgorithm() override;

    // The class name the messages show.
    virtual const char *ClassName() const = 0;
    int BlockSize() const { return GetContext().BlockSize; }
    // The key's length in bytes; before a key is set the largest legal one.
    int KeySize() const;
    TKeySizes LegalKeySizes() const { return GetContext().KeySizes; }
    TCipherMode Mode() const { return FMode; }
    void SetMode(TCipherMode mode) { FMode = mode; }
    bool Initialized() const { return FInitialized; }
    TBytes IV() const { return Block(FIV); }
    TBytes Feedback() const { return Block(FFeedback); }

    void SetKey(const TBytes &key);
    void SetIV(const TBytes &iv);
    void ResetFeedback();
    // Clears the key and overwrites the blocks.
    void Wipe();
    // Fill the key (key-size bytes) or the IV (one block) from the system's random source.
    void GenerateKey();
    void GenerateIV();

    // Copy count bytes from source to destination (when the places differ) and en- or decrypt
    // them in place in the current mode.
    void Encrypt(const TBytes &source, int sourceOffset, int count, TBytes &destination,
                 int destinationOffset);
    void Decrypt(const TBytes &source, int sourceOffset, int count, TBytes &destination,
                 int destinationOffset);
    void EncryptBuffer(std::uint8_t *buffer, int count);
    void DecryptBuffer(std::uint8_t *buffer, int count);
    // The transforms' entry points: they set the mode first.
    void EncryptCBC(std::uint8_t *buffer, int count);
    void DecryptCBC(std::uint8_t *buffer, int count);
    void EncryptECB(std::uint8_t *buffer, int count);
    void DecryptECB(std::uint8_t *buffer, int count);

    void BeginAction(int action) override;
    void EndAction(int action) override;
    void ProcessBuffer(std::uint8_t *buffer, int size, int action) override;

    // The transform of the cipher's provider class for its mode (ECB, CBC or CTR). The
    // transform takes the cipher: one cipher object serves exactly one transform.
    static ICryptoTransformPtr CreateEncryptor(std::unique_ptr<TSymmetricAlgorithm> cipher);
    static ICryptoTransformPtr CreateDecryptor(std::unique_ptr<TSymmetricAlgorithm> cipher);
    // The same after setting the key, then the IV.
    static ICryptoTransformPtr CreateEncryptor(std::unique_ptr<TSymmetricAlgorithm> cipher,
                                               const TBytes &key, const TBytes &iv);
    static ICryptoTransformPtr CreateDecryptor(std::unique_ptr<TSymmetricAlgorithm> cipher,
                                               const TBytes &key, const TBytes &iv);

    // One block in place, ECB.
    virtual void EncodeBlock(std::uint8_t *block);
    virtual void DecodeBlock(std::uint8_t *block);

protected:
    struct TContext
    {
        int BlockSize; // bytes, at most MaxBlockSize
        TKeySizes KeySizes;
    };
    TSymmetricAlgorithm();
    virtual TContext GetContext() const = 0;
    // Checks the key's length, builds the key schedule and takes the IV: one block of it, or
    // with none the IV block encrypted in place.
    virtual void Init(const TBytes &key, const std::uint8_t *iv);
    // The OpenSSL name of the single-block function for a key of that many bytes, and of the
    // counter mode (none where the SSH algorithms have no counter mode).
    virtual const char *BlockFunction(int keyBytes) const = 0;
    virtual const char *CounterFunction(int) const { return nullptr; }
    virtual bool VariableKeyLength() const { return false; }
    virtual TBytes ExpandKey(const TBytes &key) const { return key; }
    // The transforms a provider class hands out; `self` is this object, handed over to the
    // transform. A cipher that is no provider has none.
    virtual ICryptoTransformPtr NewEncryptor(std::unique_ptr<TSymmetricAlgorithm> self);
    virtual ICryptoTransformPtr NewDecryptor(std::unique_ptr<TSymmetricAlgorithm> self);

    void CheckKeySize(int length);
    void InitIV(const std::uint8_t *iv);

private:
    using TBlockBuffer = std::array<std::uint8_t, MaxBlockSize>;
    struct TCtxFree
    {
        void operator()(evp_cipher_ctx_st *ctx) const;
    };
    using TCtx = std::unique_ptr<evp_cipher_ctx_st, TCtxFree>;

    TBytes Block(const TBlockBuffer &buffer) const;
    void CheckInitialized() const;
    void TreatFeedback(int action);
    TCtx MakeContext(const char *function, const TBytes &key, bool encrypt) const;
    void Crypt(std::uint8_t *p, int count, bool encrypt);
    void CryptCounter(std::uint8_t *p, int count);
    void RestartCounter();

    TCipherMode FMode = cmCBC;
    TBlockBuffer FScratch{}, FFeedback{}, FIV{};
    bool FInitialized = false;
    int FKeySize = 0; // 0 until a key is set
    TCtx FEncrypt, FDecrypt, FCounter;
};

// Blowfish: 8-byte blocks, keys of 4 to 56 bytes.
class TCipherBlowfish : public TSymmetricAlgorithm
{
public:
    TCipherBlowfish() = default;
    const char *ClassName() const override { return "TCipherBlowfish"; }

protected:
    TContext GetContext() const override { return {8, {448, 32, 8}}; }
    const char *BlockFunction(int) const override { return "BF-ECB"; }
    bool VariableKeyLength() const override { return true; }
};

// AES: 16-byte blocks, keys of 16, 24 or 32 bytes.
class TCipherRijndael : public TSymmetricAlgorithm
{
public:
    TCipherRijndael() = default;
    const char *ClassName() const override { return "TCipherRijndael"; }

protected:
    TContext GetContext() const override { return {16, {256, 128, 64}}; }
    const char *BlockFunction(int keyBytes) const override;
    const char *CounterFunction(int keyBytes) const override;
};

// DES: 8-byte blocks, 8-byte keys whose parity bits are ignored.
class TCipher1DES : public TSymmetricAlgorithm
{
public:
    TCipher1DES() = default;
    const char *ClassName() const override { return "TCipher1DES"; }

protected:
    TContext GetContext() const override { return {8, {64, 64, 0}}; }
    const char *BlockFunction(int) const override { return "DES-ECB"; }
};

// Triple DES (EDE): keys K1 K2 K3 of 24 bytes, or K1 K2 of 16 bytes used as K1 K2 K1.
class TCipher3DES : public TCipher1DES
{
public:
    TCipher3DES() = default;
    const char *ClassName() const override { return "TCipher3DES"; }

protected:
    TContext GetContext() const override { return {8, {192, 128, 64}}; }
    const char *BlockFunction(int) const override { return "DES-EDE3-ECB"; }
    TBytes ExpandKey(const TBytes &key) const override;
};

// CAST-128: 8-byte blocks, keys of 5 to 16 bytes (12 rounds up to 10 bytes, 16 above).
class TCipherCast128 : public TSymmetricAlgorithm
{
public:
    TCipherCast128() = default;
    const char *ClassName() const override { return "TCipherCast128"; }

protected:
    TContext GetContext() const override { return {8, {128, 40, 8}}; }
    const char *BlockFunction(int) const override { return "CAST5-ECB"; }
    bool VariableKeyLength() const override { return true; }
};

} // namespace tolvane
