#pragma once
#include "ssh/ShSSHUtil.h"
#include "ssh/ShSymmetricAlgorithm.h"
#include <memory>

namespace tolvane {

// What the packet layer calls to en- or decrypt: one direction of one cipher.
class ICryptoTransform
{
public:
    virtual ~ICryptoTransform() = default;
    virtual bool CanTransformMultipleBlocks() const = 0;
    virtual bool CanReuseTransform() const = 0;
    virtual int InputBlockSize() const = 0;
    virtual int OutputBlockSize() const = 0;
    virtual void TransformInPlace(TBytes &buffer, int offset, int count) = 0;
    virtual int TransformBlock(const TBytes &input, int inputOffset, int count, TBytes &output,
                               int outputOffset) = 0;
    virtual void TransformFinalBlock(TBytes &buffer, int offset, int count) = 0;
};

// A cipher transform; it owns its cipher. Arguments are checked before any byte is touched.
class TBaseTransform : public ICryptoTransform
{
public:
    explicit TBaseTransform(std::unique_ptr<TSymmetricAlgorithm> cipher);
    bool CanTransformMultipleBlocks() const override { return true; }
    bool CanReuseTransform() const override { return true; }
    int InputBlockSize() const override { return FCipher->BlockSize(); }
    int OutputBlockSize() const override { return FCipher->BlockSize(); }
    void TransformInPlace(TBytes &buffer, int offset, int count) override;
    int TransformBlock(const TBytes &input, int inputOffset, int count, TBytes &output,
                       int outputOffset) override;
    void TransformFinalBlock(TBytes &buffer, int offset, int count) override;
    TSymmetricAlgorithm &Cipher() const { return *FCipher; }

protected:
    static void CheckArguments(const TBytes &input, int inputOffset, int count,
                               const TBytes &output, int outputOffset);
    // The cipher's entry point for this transform's direction and mode.
    virtual void Run(std::uint8_t *buffer, int count) = 0;

    std::unique_ptr<TSymmetricAlgorithm> FCipher;
};

class TBaseEncryptor : public TBaseTransform // ECB
{
public:
    using TBaseTransform::TBaseTransform;
protected:
    void Run(std::uint8_t *buffer, int count) override;
};

class TBaseDecryptor : public TBaseTransform // ECB
{
public:
    using TBaseTransform::TBaseTransform;
protected:
    void Run(std::uint8_t *buffer, int count) override;
};

class TBaseCBCEncryptor : public TBaseTransform
{
public:
    using TBaseTransform::TBaseTransform;
protected:
    void Run(std::uint8_t *buffer, int count) override;
};

class TBaseCBCDecryptor : public TBaseTransform
{
public:
    using TBaseTransform::TBaseTransform;
protected:
    void Run(std::uint8_t *buffer, int count) override;
};

// Counter mode is the same in both directions.
class TBaseCTRTransform : public TBaseTransform
{
public:
    using TBaseTransform::TBaseTransform;
protected:
    void Run(std::uint8_t *buffer, int count) override;
};

// A transform of one provider class: the base's work, over a cipher of that provider only.
template <class TBase, class TProvider>
class TProviderTransform : public TBase
{
public:
    explicit TProviderTransform(std::unique_ptr<TProvider> cipher) : TBase(std::move(cipher)) {}
};

} // namespace tolvane
