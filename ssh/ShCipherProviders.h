#pragma once
#include "ssh/ShCryptoTransform.h"
#include "ssh/ShSymmetricAlgorithm.h"

// The cipher classes the SSH algorithms name: each hands out transforms of its own classes,
// ECB or CBC (counter mode for the "-ctr" algorithms) in each direction.

namespace tolvane {

class TTripleDESCryptoServiceProvider;
class TBlowfish;
class TRijndaelManaged;
class TCast128;

using TTripleDESEncryptor = TProviderTransform<TBaseEncryptor, TTripleDESCryptoServiceProvider>;
using TTripleDESDecryptor = TProviderTransform<TBaseDecryptor, TTripleDESCryptoServiceProvider>;
using TTripleDESCBCEncryptor = TProviderTransform<TBaseCBCEncryptor, TTripleDESCryptoServiceProvider>;
using TTripleDESCBCDecryptor = TProviderTransform<TBaseCBCDecryptor, TTripleDESCryptoServiceProvider>;
using TBlowfishEncryptor = TProviderTransform<TBaseEncryptor, TBlowfish>;
using TBlowfishDecryptor = TProviderTransform<TBaseDecryptor, TBlowfish>;
using TBlowfishCBCEncryptor = TProviderTransform<TBaseCBCEncryptor, TBlowfish>;
using TBlowfishCBCDecryptor = TProviderTransform<TBaseCBCDecryptor, TBlowfish>;
using TRijndaelCryptoEncryptor = TProviderTransform<TBaseEncryptor, TRijndaelManaged>;
using TRijndaelCryptoDecryptor = TProviderTransform<TBaseDecryptor, TRijndaelManaged>;
using TRijndaelCryptoCBCEncryptor = TProviderTransform<TBaseCBCEncryptor, TRijndaelManaged>;
using TRijndaelCryptoCBCDecryptor = TProviderTransform<TBaseCBCDecryptor, TRijndaelManaged>;
using TCast128Encryptor = TProviderTransform<TBaseEncryptor, TCast128>;
using TCast128Decryptor = TProviderTransform<TBaseDecryptor, TCast128>;
using TCast128CBCEncryptor = TProviderTransform<TBaseCBCEncryptor, TCast128>;
using TCast128CBCDecryptor = TProviderTransform<TBaseCBCDecryptor, TCast128>;

class TTripleDESCryptoServiceProvider : public TCipher3DES
{
public:
    const char *ClassName() const override { return "TTripleDESCryptoServiceProvider"; }

protected:
    ICryptoTransformPtr NewEncryptor(std::unique_ptr<TSymmetricAlgorithm> self) override;
    ICryptoTransformPtr NewDecryptor(std::unique_ptr<TSymmetricAlgorithm> self) override;
};

class TBlowfish : public TCipherBlowfish
{
public:
    const char *ClassName() const override { return "TBlowfish"; }

protected:
    ICryptoTransformPtr NewEncryptor(std::unique_ptr<TSymmetricAlgorithm> self) override;
    ICryptoTransformPtr NewDecryptor(std::unique_ptr<TSymmetricAlgorithm> self) override;
};

class TRijndaelManaged : public TCipherRijndael
{
public:
    const char *ClassName() const override { return "TRijndaelManaged"; }

protected:
    ICryptoTransformPtr NewEncryptor(std::unique_ptr<TSymmetricAlgorithm> self) override;
    ICryptoTransformPtr NewDecryptor(std::unique_ptr<TSymmetricAlgorithm> self) override;
};

class TCast128 : public TCipherCast128
{
public:
    const char *ClassName() const override { return "TCast128"; }

protected:
    ICryptoTransformPtr NewEncryptor(std::unique_ptr<TSymmetricAlgorithm> self) override;
    ICryptoTransformPtr NewDecryptor(std::unique_ptr<TSymmetricAlgorithm> self) override;
};

} // namespace tolvane
