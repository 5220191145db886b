#include "ssh/ShCipherProviders.h"

namespace tolvane {

namespace {

// The provider's transform for the cipher's mode; counter mode is one class both ways.
template <class TEcb, class TCbc, class TProvider>
ICryptoTransformPtr NewTransform(std::unique_ptr<TSymmetricAlgorithm> self)
{
    std::unique_ptr<TProvider> provider(static_cast<TProvider *>(self.release()));
    switch (provider->Mode()) {
    case cmCBC:
        return std::make_shared<TCbc>(std::move(provider));
    case cmCTR:
        return std::make_shared<TBaseCTRTransform>(std::move(provider));
    default:
        return std::make_shared<TEcb>(std::move(provider));
    }
}

} // namespace

ICryptoTransformPtr TTripleDESCryptoServiceProvider::NewEncryptor(std::unique_ptr<TSymmetricAlgorithm> self)
{
    return NewTransform<TTripleDESEncryptor, TTripleDESCBCEncryptor, TTripleDESCryptoServiceProvider>(
        std::move(self));
}

ICryptoTransformPtr TTripleDESCryptoServiceProvider::NewDecryptor(std::unique_ptr<TSymmetricAlgorithm> self)
{
    return NewTransform<TTripleDESDecryptor, TTripleDESCBCDecryptor, TTripleDESCryptoServiceProvider>(
        std::move(self));
}

ICryptoTransformPtr TBlowfish::NewEncryptor(std::unique_ptr<TSymmetricAlgorithm> self)
{
    return NewTransform<TBlowfishEncryptor, TBlowfishCBCEncryptor, TBlowfish>(std::move(self));
}

ICryptoTransformPtr TBlowfish::NewDecryptor(std::unique_ptr<TSymmetricAlgorithm> self)
{
    return NewTransform<TBlowfishDecryptor, TBlowfishCBCDecryptor, TBlowfish>(std::move(self));
}

ICryptoTransformPtr TRijndaelManaged::NewEncryptor(std::unique_ptr<TSymmetricAlgorithm> self)
{
    return NewTransform<TRijndaelCryptoEncryptor, TRijndaelCryptoCBCEncryptor, TRijndaelManaged>(
        std::move(self));
}

ICryptoTransformPtr TRijndaelManaged::NewDecryptor(std::unique_ptr<TSymmetricAlgorithm> self)
{
    return NewTransform<TRijndaelCryptoDecryptor, TRijndaelCryptoCBCDecryptor, TRijndaelManaged>(
        std::move(self));
}

ICryptoTransformPtr TCast128::NewEncryptor(std::unique_ptr<TSymmetricAlgorithm> self)
{
    return NewTransform<TCast128Encryptor, TCast128CBCEncryptor, TCast128>(std::move(self));
}

ICryptoTransformPtr TCast128::NewDecryptor(std::unique_ptr<TSymmetricAlgorithm> self)
{
    return NewTransform<TCast128Decryptor, TCast128CBCDecryptor, TCast128>(std::move(self));
}

} // namespace tolvane
