/*
 * Encrypts and decrypts byte buffers in place with OpenSSL block ciphers, in ECB, CBC or counter
 * mode, and lets such ciphers be stacked so that one call runs a buffer through the whole chain.
 * Setting a key wipes the old state, builds the cipher contexts and starts from a zero IV, so the
 * key has to come before the IV. ECB and CBC work block by block here, while counter mode is left
 * to its own context. In CBC the chaining block carries over from call to call; the begin and end
 * steps of a protection action decide whether it is kept, scrambled or reset to the IV.
 */
#include "ssh/ShSymmetricAlgorithm.h"
#include "ssh/ShConsts.h"
#include "ssh/ShCryptoTransform.h"
#include "ssh/ShOpenSsl.h"
#include "ssh/ShRNG.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace tolvane {

void TProtection::BeginAction(int action)
{
    if (FProtection)
        FProtection->BeginAction(action);
}

void TProtection::EndAction(int action)
{
    if (FProtection)
        FProtection->EndAction(action);
}

// The base class changes no bytes itself and only hands the buffer down the chain; a cipher adds
// its own step before or after this call.
void TProtection::ProcessBuffer(std::uint8_t *buffer, int size, int action)
{
    if (FProtection)
        FProtection->ProcessBuffer(buffer, size, action);
}

int TProtection::Protect(std::uint8_t *buffer, int size, int action)
{
    BeginAction(action);
    // The end step also runs when processing throws, so the ciphers in the chain get their
    // feedback treated before the error goes on. A failure in BeginAction lies outside the try and
    // skips it.
    try {
        ProcessBuffer(buffer, size, action);
    } catch (...) {
        EndAction(action);
        throw;
    }
    EndAction(action);
    return size;
}

void TProtection::SetProtection(TProtection *protection)
{
    if (protection == FProtection)
        return;
    // Walks the chain that starts at the new link. Finding this object there, or being handed
    // itself, would make the recursive calls endless, so it is refused before anything changes.
    // Null skips the loop and ends the chain here.
    for (const TProtection *p = protection; p; p = p->FProtection)
        if (p == this)
            ShFail(SCircularProtection);
    FProtection = protection;
}

// Replaces each byte with the top byte of a running 32-bit state, which wraps on overflow. With
// start 0 and first byte 1 the state becomes 1 * 134775813 + 1 = 0x08088406, so the byte becomes
// 0x08. The returned state can serve as the start for a following buffer.
std::uint32_t ScrambleBuffer(std::uint32_t start, std::uint8_t *buffer, int length)
{
    std::uint32_t state = start;
    for (int i = 0; i < length; ++i) {
        state = ((state & 0xFFFFFF00u) | ((state ^ buffer[i]) & 0xFFu)) * 134775813u + 1u;
        buffer[i] = std::uint8_t(state >> 24);
    }
    return state;
}

bool TKeySizes::IsLegal(int bits) const
{
    if (bits < MinSize || bits > MaxSize)
        return false;
    // A zero step means a single legal size, and it also has to be caught here because the
    // remainder below would divide by zero. With sizes 128 to 256 in steps of 64, 192 passes and
    // 160 fails with remainder 32.
    if (SkipSize == 0)
        return bits == MinSize;
    return (bits - MinSize) % SkipSize == 0;
}

void TSymmetricAlgorithm::TCtxFree::operator()(evp_cipher_ctx_st *ctx) const
{
    EVP_CIPHER_CTX_free(ctx);
}

TSymmetricAlgorithm::TSymmetricAlgorithm() = default;

TSymmetricAlgorithm::~TSymmetricAlgorithm()
{
    Wipe();
}

int TSymmetricAlgorithm::KeySize() const
{
    // Until a key has been set, the largest legal size stands in, so GenerateKey then makes a key
    // of maximum length.
    return FKeySize ? FKeySize : LegalKeySizes().MaxSize / 8;
}

TBytes TSymmetricAlgorithm::Block(const TBlockBuffer &buffer) const
{
    return TBytes(buffer.begin(), buffer.begin() + BlockSize());
}

// Drops the contexts and leaves scratch, feedback and IV at zero, the last pattern written. SetKey
// relies on the zero IV. The mode and the remembered key size survive.
void TSymmetricAlgorithm::Wipe()
{
    FInitialized = false;
    FEncrypt.reset();
    FDecrypt.reset();
    for (const std::uint8_t pattern : {0xAA, 0x55, 0x00}) {
        FScratch.fill(pattern);
        FFeedback.fill(pattern);
        FIV.fill(pattern);
    }
    OPENSSL_cleanse(FScratch.data(), FScratch.size());
    FCounter.reset();
}

// Wipes before it checks, so a key of illegal length also costs the object its previous key and
// leaves it uninitialized.
void TSymmetricAlgorithm::CheckKeySize(int length)
{
    Wipe();
    const TKeySizes sizes = LegalKeySizes();
    if (!sizes.IsLegal(length * 8))
        throw EShError(QString::asprintf(SInvalidKeySize, ClassName(), sizes.MinSize / 8,
                                         sizes.MaxSize / 8));
}

TSymmetricAlgorithm::TCtx TSymmetricAlgorithm::MakeContext(const char *function, const TBytes &key,
                                                           bool encrypt) const
{
    TCtx ctx(EVP_CIPHER_CTX_new());
    ossl::Check(ctx != nullptr, "EVP_CIPHER_CTX_new");
    const EVP_CIPHER *cipher = ossl::Cipher(function);
    const TBytes fullKey = ExpandKey(key);
    // For a variable-length cipher the order is fixed: choose the cipher, set the length, then
    // give the key, because the key is read with the length in force at that moment. Otherwise the
    // expanded key must match the cipher's own length exactly.
    if (VariableKeyLength()) {
        ossl::Check(EVP_CipherInit_ex2(ctx.get(), cipher, nullptr, nullptr, encrypt, nullptr) == 1,
                    "EVP_CipherInit_ex2");
        ossl::Check(EVP_CIPHER_CTX_set_key_length(ctx.get(), int(fullKey.size())) == 1,
                    "EVP_CIPHER_CTX_set_key_length");
        ossl::Check(EVP_CipherInit_ex2(ctx.get(), nullptr, fullKey.data(), nullptr, encrypt,
                                       nullptr) == 1,
                    "EVP_CipherInit_ex2");
    } else {
        ossl::Check(EVP_CIPHER_get_key_length(cipher) == int(fullKey.size()), function);
        ossl::Check(EVP_CipherInit_ex2(ctx.get(), cipher, fullKey.data(), nullptr, encrypt,
                                       nullptr) == 1,
                    "EVP_CipherInit_ex2");
    }
    // With padding on, decryption would hold back the last full block, and the one-block-in,
    // one-block-out checks in DecodeBlock would fail.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    return ctx;
}

// The IV buffer is passed as the IV: the key check has wiped it, so a new key starts from zeros.
void TSymmetricAlgorithm::SetKey(const TBytes &key)
{
    Init(key, FIV.data());
    FKeySize = int(key.size());
}

void TSymmetricAlgorithm::Init(const TBytes &key, const std::uint8_t *iv)
{
    CheckKeySize(int(key.size()));
    const char *block = BlockFunction(int(key.size()));
    FEncrypt = MakeContext(block, key, true);
    FDecrypt = MakeContext(block, key, false);
    // The counter context is optional: without a counter function the other modes still work and
    // CryptCounter throws. It is always an encrypting context, since counter mode uses the same
    // keystream both ways.
    if (const char *counter = CounterFunction(int(key.size())))
        FCounter = MakeContext(counter, key, true);
    InitIV(iv);
}

void TSymmetricAlgorithm::InitIV(const std::uint8_t *iv)
{
    // Without an IV, the block in FIV, zeroed by the wipe in Init, is encrypted under the new key
    // and becomes the IV. A pointer to FIV itself needs no copy.
    if (!iv)
        EncodeBlock(FIV.data());
    else if (iv != FIV.data())
        std::memcpy(FIV.data(), iv, std::size_t(BlockSize()));
    FFeedback = FIV;
    RestartCounter();
    // Set last, so a failure in any earlier step leaves the object refusing to encrypt.
    FInitialized = true;
}

void TSymmetricAlgorithm::SetIV(const TBytes &iv)
{
    // A shorter IV is accepted and replaces only the leading bytes; the others keep their values.
    // Feedback and counter restart, so data that follows begins a new chain.
    if (iv.empty() || iv.size() > std::size_t(BlockSize()))
        ShFail(SInvalidIV);
    std::copy(iv.begin(), iv.end(), FIV.begin());
    FFeedback = FIV;
    RestartCounter();
}

void TSymmetricAlgorithm::ResetFeedback()
{
    if (FFeedback != FIV) {
        FScratch = FFeedback;
        FFeedback = FIV;
    }
    RestartCounter();
}

void TSymmetricAlgorithm::GenerateKey()
{
    auto key = TBytes(std::size_t(KeySize()));
    SystemRandomBytes(key.data(), key.size());
    SetKey(key);
    OPENSSL_cleanse(key.data(), key.size());
}

void TSymmetricAlgorithm::GenerateIV()
{
    auto iv = TBytes(std::size_t(BlockSize()));
    SystemRandomBytes(iv.data(), iv.size());
    SetIV(iv);
}

void TSymmetricAlgorithm::CheckInitialized() const
{
    if (!FInitialized)
        throw EShError(QString::asprintf(SNotInitialized, ClassName()));
}

void TSymmetricAlgorithm::EncodeBlock(std::uint8_t *block)
{
    int written = 0;
    ossl::Check(FEncrypt && EVP_CipherUpdate(FEncrypt.get(), block, &written, block, BlockSize()) == 1
                    && written == BlockSize(),
                "EVP_CipherUpdate");
}

void TSymmetricAlgorithm::DecodeBlock(std::uint8_t *block)
{
    int written = 0;
    ossl::Check(FDecrypt && EVP_CipherUpdate(FDecrypt.get(), block, &written, block, BlockSize()) == 1
                    && written == BlockSize(),
                "EVP_CipherUpdate");
}

// Counter mode is OpenSSL's own: it keeps the counter and the used part of the last keystream
// block from call to call, and its keystream and XOR run in one pass (a keystream made block by
// block here and applied afterwards cost twice the time).
void TSymmetricAlgorithm::CryptCounter(std::uint8_t *p, int count)
{
    if (!FCounter)
        throw EShError(ShFormat(SUnknownAlgorithmName, (std::string(ClassName()) + "-CTR").c_str()));
    int written = 0;
    ossl::Check(EVP_CipherUpdate(FCounter.get(), p, &written, p, count) == 1 && written == count,
                "EVP_CipherUpdate");
}

// The counter starts again from the IV.
void TSymmetricAlgorithm::RestartCounter()
{
    // Null for cipher and key keeps both as they are; only the IV is replaced, and the used part
    // of the last keystream block is forgotten.
    if (FCounter)
        ossl::Check(EVP_CipherInit_ex2(FCounter.get(), nullptr, nullptr, FIV.data(), 1, nullptr) == 1,
                    "EVP_CipherInit_ex2");
}

void TSymmetricAlgorithm::Crypt(std::uint8_t *p, int count, bool encrypt)
{
    // Checked before the count, so even an empty buffer fails when no key is set.
    CheckInitialized();
    const int b = BlockSize();
    if (count <= 0)
        return;
    if (FMode == cmCTR) {
        CryptCounter(p, count);
        return;
    }
    // With 16-byte blocks and a count of 40, whole is 32 and 8 bytes are left for the tail.
    const int whole = count - count % b;
    if (FMode == cmECB) {
        // A partial block cannot be undone in ECB: refused rather than garbled.
        if (whole != count)
            ShFail(SPartialBlock);
        for (int i = 0; i < whole; i += b)
            encrypt ? EncodeBlock(p + i) : DecodeBlock(p + i);
        return;
    }
    std::uint8_t previous[MaxBlockSize];
    std::memcpy(previous, FFeedback.data(), std::size_t(b));
    for (int i = 0; i < whole; i += b) {
        std::uint8_t *block = p + i;
        if (encrypt) {
            for (int j = 0; j < b; ++j)
                block[j] ^= previous[j];
            EncodeBlock(block);
            std::memcpy(previous, block, std::size_t(b));
        } else {
            // Decoding overwrites the block in place, but the next block is chained to its
            // ciphertext, so that is saved first.
            std::uint8_t cipherText[MaxBlockSize];
            std::memcpy(cipherText, block, std::size_t(b));
            DecodeBlock(block);
            for (int j = 0; j < b; ++j)
                block[j] ^= previous[j];
            std::memcpy(previous, cipherText, std::size_t(b));
        }
    }
    // Storing the last ciphertext block lets the next call continue the chain: two calls of 16
    // bytes give the same result as one of 32.
    std::memcpy(FFeedback.data(), previous, std::size_t(b));
    // CBC cannot take a partial block, so the tail is XORed with the encrypted feedback and keeps
    // its length. The feedback is the last ciphertext block in both directions, so both sides
    // derive the same keystream and the same next feedback.
    if (const int rest = count - whole) {
        FScratch = FFeedback;
        EncodeBlock(FScratch.data()); // in both directions: the same keystream
        for (int j = 0; j < rest; ++j)
            p[whole + j] ^= FScratch[std::size_t(j)];
        for (int j = 0; j < b; ++j)
            FFeedback[std::size_t(j)] ^= FScratch[std::size_t(j)];
    }
}

void TSymmetricAlgorithm::EncryptBuffer(std::uint8_t *buffer, int count)
{
    Crypt(buffer, count, true);
}

void TSymmetricAlgorithm::DecryptBuffer(std::uint8_t *buffer, int count)
{
    Crypt(buffer, count, false);
}

void TSymmetricAlgorithm::EncryptCBC(std::uint8_t *buffer, int count)
{
    // The mode stays set after the call, so later EncryptBuffer and DecryptBuffer calls use it
    // too.
    FMode = cmCBC;
    Crypt(buffer, count, true);
}

void TSymmetricAlgorithm::DecryptCBC(std::uint8_t *buffer, int count)
{
    FMode = cmCBC;
    Crypt(buffer, count, false);
}

void TSymmetricAlgorithm::EncryptECB(std::uint8_t *buffer, int count)
{
    FMode = cmECB;
    Crypt(buffer, count, true);
}

void TSymmetricAlgorithm::DecryptECB(std::uint8_t *buffer, int count)
{
    FMode = cmECB;
    Crypt(buffer, count, false);
}

void TSymmetricAlgorithm::Encrypt(const TBytes &source, int sourceOffset, int count,
                                  TBytes &destination, int destinationOffset)
{
    // Both ranges are checked before a byte moves, and the sums are made in size_t so that large
    // int values cannot overflow. Offset 8 and count 16 in a 20-byte array fail, as 24 exceeds 20.
    // The destination must already be large enough; it is not resized.
    if (sourceOffset < 0 || destinationOffset < 0 || count < 0
        || std::size_t(sourceOffset) + std::size_t(count) > source.size()
        || std::size_t(destinationOffset) + std::size_t(count) > destination.size())
        ShFail(SInvalidInputArgs);
    // Source and destination may be the same array at different offsets, so the ranges can overlap
    // and memmove is required.
    if (&source != &destination || sourceOffset != destinationOffset)
        std::memmove(destination.data() + destinationOffset, source.data() + sourceOffset,
                     std::size_t(count));
    EncryptBuffer(destination.data() + destinationOffset, count);
}

void TSymmetricAlgorithm::Decrypt(const TBytes &source, int sourceOffset, int count,
                                  TBytes &destination, int destinationOffset)
{
    if (sourceOffset < 0 || destinationOffset < 0 || count < 0
        || std::size_t(sourceOffset) + std::size_t(count) > source.size()
        || std::size_t(destinationOffset) + std::size_t(count) > destination.size())
        ShFail(SInvalidInputArgs);
    if (&source != &destination || sourceOffset != destinationOffset)
        std::memmove(destination.data() + destinationOffset, source.data() + sourceOffset,
                     std::size_t(count));
    DecryptBuffer(destination.data() + destinationOffset, count);
}

// Runs both before and after an action. Keeping lets consecutive buffers form one chain, while the
// default reset makes every action start from the IV. Scrambling changes only the CBC feedback,
// not the counter.
void TSymmetricAlgorithm::TreatFeedback(int action)
{
    if (action == paKeepFeedback)
        return;
    if (action == paScramble)
        ScrambleBuffer(TickCount(), FFeedback.data(), BlockSize());
    else
        ResetFeedback();
}

void TSymmetricAlgorithm::BeginAction(int action)
{
    CheckInitialized();
    TreatFeedback(action);
    TProtection::BeginAction(action);
}

void TSymmetricAlgorithm::EndAction(int action)
{
    TProtection::EndAction(action);
    TreatFeedback(action);
}

// The order mirrors itself: encrypting runs the inner protection first and this cipher last,
// decrypting runs this cipher first. For A with B behind it, data is encrypted by B then A and
// decrypted by A then B.
void TSymmetricAlgorithm::ProcessBuffer(std::uint8_t *buffer, int size, int action)
{
    if (action == paDecrypt) {
        if (HasAction(action))
            DecryptBuffer(buffer, size);
        TProtection::ProcessBuffer(buffer, size, action);
    } else {
        TProtection::ProcessBuffer(buffer, size, action);
        if (HasAction(action))
            EncryptBuffer(buffer, size);
    }
}

ICryptoTransformPtr TSymmetricAlgorithm::CreateEncryptor(std::unique_ptr<TSymmetricAlgorithm> cipher)
{
    // The reference is taken before the pointer is moved away; the object itself stays where it
    // is, so the virtual call still reaches it while ownership passes to the transform.
    TSymmetricAlgorithm &provider = *cipher;
    return provider.NewEncryptor(std::move(cipher));
}

ICryptoTransformPtr TSymmetricAlgorithm::CreateDecryptor(std::unique_ptr<TSymmetricAlgorithm> cipher)
{
    TSymmetricAlgorithm &provider = *cipher;
    return provider.NewDecryptor(std::move(cipher));
}

ICryptoTransformPtr TSymmetricAlgorithm::NewEncryptor(std::unique_ptr<TSymmetricAlgorithm>)
{
    ShFail(SMethodNotOverridden);
}

ICryptoTransformPtr TSymmetricAlgorithm::NewDecryptor(std::unique_ptr<TSymmetricAlgorithm>)
{
    ShFail(SMethodNotOverridden);
}

ICryptoTransformPtr TSymmetricAlgorithm::CreateEncryptor(std::unique_ptr<TSymmetricAlgorithm> cipher,
                                                         const TBytes &key, const TBytes &iv)
{
    // The key must come first, because SetKey wipes the IV. An empty IV is refused by SetIV.
    cipher->SetKey(key);
    cipher->SetIV(iv);
    return CreateEncryptor(std::move(cipher));
}

ICryptoTransformPtr TSymmetricAlgorithm::CreateDecryptor(std::unique_ptr<TSymmetricAlgorithm> cipher,
                                                         const TBytes &key, const TBytes &iv)
{
    cipher->SetKey(key);
    cipher->SetIV(iv);
    return CreateDecryptor(std::move(cipher));
}

const char *TCipherRijndael::BlockFunction(int keyBytes) const
{
    // The thresholds have to match those in CounterFunction, so that block and counter contexts
    // use the same AES variant for one key.
    return keyBytes <= 16 ? "AES-128-ECB" : keyBytes <= 24 ? "AES-192-ECB" : "AES-256-ECB";
}

const char *TCipherRijndael::CounterFunction(int keyBytes) const
{
    return keyBytes <= 16 ? "AES-128-CTR" : keyBytes <= 24 ? "AES-192-CTR" : "AES-256-CTR";
}

TBytes TCipher3DES::ExpandKey(const TBytes &key) const
{
    TBytes full = key;
    // A 16-byte key holds K1 and K2 and grows to the 24 bytes of three-key triple DES. The bytes
    // come from key, not full, because inserting a vector's own range into itself is not allowed.
    if (full.size() == 16)
        full.insert(full.end(), key.begin(), key.begin() + 8); // K3 = K1
    return full;
}

} // namespace tolvane
