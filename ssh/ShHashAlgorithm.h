#pragma once
#include "ssh/ShCryptoTransform.h"
#include "ssh/ShSSHUtil.h"
#include "ssh/ShSymmetricAlgorithm.h"
#include <memory>
#include <utility>

struct evp_md_ctx_st;
struct evp_mac_ctx_st;

namespace tolvane {

// A hash fed in pieces (TransformBlock, HashCore) or computed in one call (ComputeHash). The
// compression functions are OpenSSL's. After ComputeHash the object is ready for the next
// computation. As a transform it takes any number of bytes and passes them on unchanged.
class THashAlgorithm : public TProtection, public ICryptoTransform
{
public:
    ~THashAlgorithm() override;

    void BeginAction(int action) override;
    void EndAction(int action) override;

    virtual void Initialize();
    virtual void HashCore(const TBytes &bytes, int offset, int count);
    virtual void HashCoreBuffer(const std::uint8_t *data, int length);
    virtual TBytes HashFinal();
    virtual int HashSize() const { return DigestSize() * 8; } // bits
    virtual int DigestSize() const;
    // The OpenSSL name of the digest, which HMAC builds on.
    const char *DigestName() const { return FName; }

    bool CanTransformMultipleBlocks() const override { return true; }
    bool CanReuseTransform() const override { return true; }
    int InputBlockSize() const override { return 1; }
    int OutputBlockSize() const override { return 1; }
    // Feeds the bytes; they stay as they are.
    void TransformInPlace(TBytes &buffer, int offset, int count) override
    {
        TransformCore(buffer, offset, count);
    }
    int TransformBlock(const TBytes &input, int inputOffset, int count, TBytes &output,
                       int outputOffset) override;
    // The transform's form of the final block below: the bytes are only read.
    void TransformFinalBlock(TBytes &buffer, int offset, int count) override
    {
        TransformFinalBlock(std::as_const(buffer), offset, count);
    }

    void TransformCore(const TBytes &bytes, int offset, int count);
    void TransformFinalBlock(const TBytes &input, int offset, int count);
    TBytes ComputeHash(const TBytes &bytes);
    TBytes ComputeHash(const TBytes &bytes, int offset, int count);
    const TBytes &Hash() const { return FHash; }
    bool Started() const { return FState != 0; }

protected:
    explicit THashAlgorithm(const char *name);
    static void CheckRange(const TBytes &bytes, int offset, int count);
    int FState = 0;
    TBytes FHash;

private:
    struct TCtxFree
    {
        void operator()(evp_md_ctx_st *ctx) const;
    };
    const char *FName;
    std::unique_ptr<evp_md_ctx_st, TCtxFree> FContext;
};

class TSHA1CryptoServiceProvider : public THashAlgorithm
{
public:
    TSHA1CryptoServiceProvider() : THashAlgorithm("SHA1") {}
};

class TMD5CryptoServiceProvider : public THashAlgorithm
{
public:
    TMD5CryptoServiceProvider() : THashAlgorithm("MD5") {}
};

class TSHA256CryptoServiceProvider : public THashAlgorithm
{
public:
    TSHA256CryptoServiceProvider() : THashAlgorithm("SHA256") {}
};

class TSHA512CryptoServiceProvider : public THashAlgorithm
{
public:
    TSHA512CryptoServiceProvider() : THashAlgorithm("SHA512") {}
};

class TKeyedHashAlgorithm : public THashAlgorithm
{
public:
    // Refused once data has been fed since the last initialisation.
    void SetKey(const TBytes &key);
    const TBytes &Key() const { return FKey; }

protected:
    using THashAlgorithm::THashAlgorithm;
    TBytes FKey;
};

// HMAC (RFC 2104) over the inner hash's digest, OpenSSL's HMAC.
class THMAC : public TKeyedHashAlgorithm
{
public:
    THMAC(std::unique_ptr<THashAlgorithm> hash, const TBytes &key);
    ~THMAC() override;

    void Initialize() override;
    void HashCore(const TBytes &bytes, int offset, int count) override;
    void HashCoreBuffer(const std::uint8_t *data, int length) override;
    TBytes HashFinal() override;
    int DigestSize() const override { return FInner->DigestSize(); }

private:
    struct TMacFree
    {
        void operator()(evp_mac_ctx_st *ctx) const;
    };
    void Start();
    std::unique_ptr<THashAlgorithm> FInner;
    std::unique_ptr<evp_mac_ctx_st, TMacFree> FMac;
    bool FStarted = false;
    bool FKeyApplied = false;
    TBytes FAppliedKey; // the key the context holds

};

// The MAC of the packet layer.
class HashTransform
{
public:
    virtual ~HashTransform() = default;
    virtual void Initialize() = 0;
    virtual TBytes ComputeHash(const TBytes &bytes) = 0;
    virtual TBytes ComputeHash(const TBytes &bytes, int offset, int count) = 0;
    virtual int HashSize() const = 0; // bytes
};
using HashTransformPtr = std::shared_ptr<HashTransform>;

class HashTransformAdapter : public HashTransform
{
public:
    explicit HashTransformAdapter(std::unique_ptr<THashAlgorithm> hash);
    void Initialize() override;
    TBytes ComputeHash(const TBytes &bytes) override;
    TBytes ComputeHash(const TBytes &bytes, int offset, int count) override;
    int HashSize() const override { return FHash->HashSize() / 8; }

private:
    std::unique_ptr<THashAlgorithm> FHash;
    bool FInitialized = false;
};

// Compares two byte runs in time that does not depend on where they differ: MACs and signature
// encodings are checked with it, so a forger learns nothing from the time a refusal takes.
bool ConstantTimeEquals(const TBytes &a, const TBytes &b);
bool ConstantTimeEquals(const std::uint8_t *a, const std::uint8_t *b, std::size_t count);

} // namespace tolvane
