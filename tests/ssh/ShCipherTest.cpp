/*
 * Checks the block ciphers, their CBC and counter modes, the transforms built on them and the
 * factory that maps algorithm names to cipher objects. Expected values come from published
 * single-block vectors and from a helper that runs the same data through OpenSSL's own modes;
 * other tests encrypt and decrypt again and compare with the start. Much of it turns on state
 * inside a cipher: a key has to be set before data, a new key clears the IV, and setting the IV
 * also sets the feedback register that each call moves on. Refusals are compared by their exact
 * text, so a changed message fails here.
 */
#include "ShTestUtil.h"
#include "ssh/ShAlgorithmSupport.h"
#include "ssh/ShCipherProviders.h"
#include "ssh/ShCryptoTransform.h"
#include "ssh/ShOpenSsl.h"
#include "ssh/ShSymmetricAlgorithm.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <random>

namespace tolvane {

using test::ErrorOf;
using test::Hex;
using test::ToHex;

namespace {

// A name that none of the tests above the last line matches gives CAST-128, so a misspelt name in
// a case table runs the wrong cipher instead of stopping here.
std::unique_ptr<TSymmetricAlgorithm> Make(const std::string &name)
{
    if (name == "aes")
        return std::make_unique<TCipherRijndael>();
    if (name == "des")
        return std::make_unique<TCipher1DES>();
    if (name == "3des")
        return std::make_unique<TCipher3DES>();
    if (name == "blowfish")
        return std::make_unique<TCipherBlowfish>();
    return std::make_unique<TCipherCast128>();
}

// One instance per provider gives functions of the same signature, whose addresses can stand side
// by side in a case table although the classes differ.
template <class TCipher>
std::unique_ptr<TSymmetricAlgorithm> MakeAs()
{
    return std::make_unique<TCipher>();
}

// The cast also accepts a class derived from TTransform, so a true result does not prove the exact
// class. A null pointer gives false.
template <class TTransform>
bool Is(ICryptoTransform *transform)
{
    return dynamic_cast<TTransform *>(transform) != nullptr;
}

// The same operation by OpenSSL's own mode code, for the differential tests.
TBytes OpenSslCrypt(const char *name, const TBytes &key, const TBytes &iv, const TBytes &data,
                    bool encrypt)
{
    EVP_CIPHER *cipher = EVP_CIPHER_fetch(ossl::Context(), name, nullptr);
    EXPECT_NE(cipher, nullptr) << name;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // The cipher is set first, without key or IV, because the key length has to be settled before
    // the key bytes are read. Blowfish and CAST take keys of several lengths, and the second init
    // would otherwise read as many bytes as the cipher's default length.
    EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, encrypt, nullptr);
    EVP_CIPHER_CTX_set_key_length(ctx, int(key.size()));
    EVP_CipherInit_ex2(ctx, nullptr, key.data(), iv.data(), encrypt, nullptr);
    // With padding on, CBC encryption would append a whole block to data that already fills its
    // blocks: 56 bytes of DES data would become 64 and no longer compare equal.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    TBytes out(data.size() + 32);
    int length = 0, final = 0;
    EVP_CipherUpdate(ctx, out.data(), &length, data.data(), int(data.size()));
    EVP_CipherFinal_ex(ctx, out.data() + length, &final);
    out.resize(std::size_t(length + final));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    return out;
}

} // namespace

// Each cipher's published single-block vectors (FIPS 197, FIPS 81 and SP 800-67, Schneier's
// Blowfish table, RFC 2144).
TEST(TSymmetricAlgorithmTest, BlockFunctionsReproduceThePublishedVectors)
{
    // The AES keys cover 16, 24 and 32 bytes. The CAST keys are 16, 10 and 5 bytes long, and
    // CAST-128 runs 12 rounds instead of 16 for keys of up to 80 bits, so the last two cases take
    // the shorter path.
    const struct { const char *cipher, *key, *plain, *encrypted; } cases[] = {
        {"aes", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"aes", "000102030405060708090a0b0c0d0e0f1011121314151617",
         "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"aes", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
        {"des", "133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        {"3des", "0123456789abcdef23456789abcdef01456789abcdef0123", "5468652071756663",
         "a826fd8ce53b855f"},
        {"blowfish", "0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"blowfish", "ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"cast", "0123456712345678234567893456789a", "0123456789abcdef", "238b4fe5847e44b2"},
        {"cast", "01234567123456782345", "0123456789abcdef", "eb6a711a2c02271b"},
        {"cast", "0123456712", "0123456789abcdef", "7ac816d16e9b302e"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.cipher) + " " + c.key);
        auto cipher = Make(c.cipher);
        cipher->SetKey(Hex(c.key));
        // ECB involves neither IV nor feedback, so the result is the bare block function, and the
        // decryption below can follow at once without resetting anything.
        cipher->SetMode(cmECB);
        TBytes block = Hex(c.plain);
        cipher->EncryptBuffer(block.data(), int(block.size()));
        EXPECT_EQ(ToHex(block), c.encrypted);
        cipher->DecryptBuffer(block.data(), int(block.size()));
        EXPECT_EQ(ToHex(block), c.plain);
    }
}

// CBC over whole blocks and CTR agree with OpenSSL's own modes, also when the data comes in
// several calls (the feedback register carries over).
TEST(TSymmetricAlgorithmTest, ModesAgreeWithOpenSslAcrossCalls)
{
    const struct { const char *cipher; int keyBytes; const char *openssl; TCipherMode mode; } cases[] = {
        {"aes", 16, "AES-128-CBC", cmCBC}, {"aes", 24, "AES-192-CBC", cmCBC},
        {"aes", 32, "AES-256-CBC", cmCBC}, {"3des", 24, "DES-EDE3-CBC", cmCBC},
        {"blowfish", 16, "BF-CBC", cmCBC}, {"cast", 16, "CAST5-CBC", cmCBC},
        {"des", 8, "DES-CBC", cmCBC}, {"aes", 16, "AES-128-CTR", cmCTR},
        {"aes", 32, "AES-256-CTR", cmCTR}};
    // The seed is fixed and the standard defines the generator's sequence, so a failing case fails
    // again with the same bytes. Adding a case in the middle of the table changes the data of
    // those after it.
    std::mt19937 random(99);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.openssl);
        auto cipher = Make(c.cipher);
        const int b = cipher->BlockSize();
        // Counter mode keeps its place inside a keystream block from call to call.
        auto key = TBytes(std::size_t(c.keyBytes)), iv = TBytes(std::size_t(b)),
             data = TBytes(std::size_t(c.mode == cmCTR ? b * 600 + 3 : b * 7));
        // For AES in counter mode the data is 16 * 600 + 3 = 9603 bytes, which ends inside a
        // keystream block; for CBC it is seven whole blocks, as the OpenSSL helper runs without
        // padding.
        for (auto *bytes : {&key, &iv, &data})
            for (auto &x : *bytes)
                x = std::uint8_t(random());
        // With the last eight bytes at FF, the second block's counter already has them all at zero
        // and the byte before them raised by one.
        if (c.mode == cmCTR) // the counter must carry across bytes and 64-bit words
            std::fill(iv.end() - 8, iv.end(), 0xFF);
        const TBytes expected = OpenSslCrypt(c.openssl, key, iv, data, true);
        cipher->SetKey(key);
        cipher->SetIV(iv);
        cipher->SetMode(c.mode);
        TBytes ours = data;
        // Five bytes end the first counter mode call inside a block, so the second has to use the
        // remaining 11 bytes of that keystream block. CBC is cut after two whole blocks, because a
        // call that ended in a partial block would have no counterpart in the single OpenSSL pass.
        const int split = c.mode == cmCTR ? 5 : 2 * b;
        cipher->EncryptBuffer(ours.data(), split);
        cipher->EncryptBuffer(ours.data() + split, int(ours.size()) - split);
        EXPECT_EQ(ToHex(ours), ToHex(expected));
        // Encryption has moved the feedback register on. Without setting the IV again, decryption
        // would start from the end of the message instead of its beginning.
        cipher->SetIV(iv);
        cipher->DecryptBuffer(ours.data(), int(ours.size()));
        EXPECT_EQ(ours, data);
    }
}

// The data keeps its length, without padding, so a tail shorter than a block must be restored too.
// For AES the lengths run from 0 to 49, for the ciphers with 8-byte blocks from 0 to 25. No mode
// is set, so the test depends on the one a new cipher starts with.
TEST(TSymmetricAlgorithmTest, CbcRestoresEveryLengthIncludingPartialBlocks)
{
    for (const char *name : {"aes", "3des", "blowfish", "cast", "des"}) {
        auto encryptor = Make(name);
        auto decryptor = Make(name);
        // Legal key sizes are given in bits, while SetKey takes bytes: for AES the largest is 256
        // / 8 = 32.
        const TBytes key = TBytes(std::size_t(encryptor->LegalKeySizes().MaxSize / 8), 0x5A);
        for (int length = 0; length <= 3 * encryptor->BlockSize() + 1; ++length) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(length));
            auto data = TBytes(std::size_t(length));
            for (int i = 0; i < length; ++i)
                data[std::size_t(i)] = std::uint8_t(i * 7 + 1);
            encryptor->SetKey(key);
            decryptor->SetKey(key);
            TBytes buffer = data;
            encryptor->EncryptBuffer(buffer.data(), length);
            // An empty buffer cannot change, so only real data has to differ after encryption. Key
            // and data are fixed, so even a one-byte result is the same in each run.
            if (length > 0) {
                EXPECT_NE(buffer, data);
            }
            decryptor->DecryptBuffer(buffer.data(), length);
            EXPECT_EQ(buffer, data);
            // Both sides' feedback registers moved the same way.
            EXPECT_EQ(encryptor->Feedback(), decryptor->Feedback());
        }
    }
}

// The steps on the AES object build on each other: first the refusals without a key, then the key,
// then the IVs. An IV set before the key would be lost, since a new key clears it.
TEST(TSymmetricAlgorithmTest, KeysAndIVsAreChecked)
{
    TCipherBlowfish blowfish;
    EXPECT_EQ(ErrorOf([&] { blowfish.SetKey(TBytes(3, 1)); }),
              "Length from Encryption key is invalid.\r\nKeysize for TCipherBlowfish must be 4-56 bytes");
    EXPECT_FALSE(blowfish.Initialized());
    // Blowfish takes whole byte counts inside its range, not just multiples of a word: 17 is as
    // good as the two limits 4 and 56.
    for (const int length : {4, 17, 56})
        EXPECT_NO_THROW(blowfish.SetKey(TBytes(std::size_t(length), 1))) << length;
    EXPECT_THROW(blowfish.SetKey(TBytes(57, 1)), EShError);
    TCipherRijndael aes;
    // Twenty bytes lie inside the range the message names but are still refused, since AES keys
    // have 16, 24 or 32 bytes.
    EXPECT_EQ(ErrorOf([&] { aes.SetKey(TBytes(20, 1)); }),
              "Length from Encryption key is invalid.\r\nKeysize for TCipherRijndael must be 16-32 bytes");
    TBytes data(16);
    EXPECT_EQ(ErrorOf([&] { aes.EncryptBuffer(data.data(), 16); }),
              "TCipherRijndael is not initialized. Set Key first");
    EXPECT_EQ(ErrorOf([&] { aes.BeginAction(0); }),
              "TCipherRijndael is not initialized. Set Key first");
    aes.SetKey(TBytes(16, 1));
    EXPECT_EQ(aes.IV(), TBytes(16, 0)); // a new key clears the IV
    EXPECT_EQ(ErrorOf([&] { aes.SetIV(TBytes()); }), "Invalid Initialization Vector");
    EXPECT_EQ(ErrorOf([&] { aes.SetIV(TBytes(17, 1)); }), "Invalid Initialization Vector");
    aes.SetIV(TBytes(16, 9));
    aes.SetIV(TBytes{1, 2}); // a short IV changes only its first bytes
    // Bytes 2 to 15 keep the 9 of the IV set before, and the feedback register takes the merged
    // value at once, before any data is processed.
    TBytes expected(16, 9);
    expected[0] = 1;
    expected[1] = 2;
    EXPECT_EQ(aes.IV(), expected);
    EXPECT_EQ(aes.Feedback(), expected);
    TCipherCast128 cast;
    EXPECT_THROW(cast.SetKey(TBytes(4, 1)), EShError);
    TCipher1DES des;
    EXPECT_THROW(des.SetKey(TBytes(7, 1)), EShError);
    // ECB cannot undo a partial block, so it refuses one.
    aes.SetMode(cmECB);
    EXPECT_THROW(aes.EncryptBuffer(data.data(), 15), EShError);
    // Counter mode exists for AES only.
    TCipherBlowfish blowfishCounter;
    blowfishCounter.SetKey(TBytes(16, 1));
    // Setting the mode does not complain; the unsupported pair of cipher and mode shows only when
    // data is encrypted.
    blowfishCounter.SetMode(cmCTR);
    EXPECT_EQ(ErrorOf([&] { blowfishCounter.EncryptBuffer(data.data(), 8); }),
              "Unknown algorithm TCipherBlowfish-CTR");
}

// Code may ask a cipher without a key how long a key to supply, as the provider test below does.
// GenerateKey then makes one of that same size, so the answer does not change.
TEST(TSymmetricAlgorithmTest, KeySizeBeforeAKeyIsTheLargestLegal)
{
    const struct { const char *cipher; int keyBytes, blockBytes; } cases[] = {
        {"aes", 32, 16}, {"des", 8, 8}, {"3des", 24, 8}, {"blowfish", 56, 8}, {"cast", 16, 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cipher);
        auto cipher = Make(c.cipher);
        EXPECT_EQ(cipher->KeySize(), c.keyBytes);
        EXPECT_EQ(cipher->BlockSize(), c.blockBytes);
        EXPECT_EQ(cipher->IV().size(), std::size_t(c.blockBytes));
        cipher->GenerateKey();
        EXPECT_TRUE(cipher->Initialized());
        EXPECT_EQ(cipher->KeySize(), c.keyBytes);
    }
}

// A 16-byte key k1 k2 has to act like the 24-byte key k1 k2 k1. Both objects are new and get the
// same 24 bytes, three blocks, so a difference can come only from the expansion of the key.
TEST(TSymmetricAlgorithmTest, TripleDesWithTwoKeysUsesTheFirstAsThird)
{
    const TBytes k1 = Hex("0123456789abcdef"), k2 = Hex("fedcba9876543210");
    TBytes twoKeys = k1, threeKeys = k1;
    twoKeys.insert(twoKeys.end(), k2.begin(), k2.end());
    threeKeys.insert(threeKeys.end(), k2.begin(), k2.end());
    threeKeys.insert(threeKeys.end(), k1.begin(), k1.end());
    TCipher3DES a, b;
    a.SetKey(twoKeys);
    b.SetKey(threeKeys);
    TBytes x(24, 0x33), y(24, 0x33);
    a.EncryptBuffer(x.data(), 24);
    b.EncryptBuffer(y.data(), 24);
    EXPECT_EQ(x, y);
}

// Linking a to b and then b to a would close a loop, and so would linking a to itself. A refused
// call leaves the earlier link in place, which is why a still points to b afterwards.
TEST(TSymmetricAlgorithmTest, ProtectionChainsRefuseCircles)
{
    TCipherBlowfish a, b;
    a.SetProtection(&b);
    EXPECT_EQ(ErrorOf([&] { b.SetProtection(&a); }),
              "Circular Protection detected, Protection Object is invalid");
    EXPECT_THROW(a.SetProtection(&a), EShError);
    EXPECT_EQ(a.Protection(), &b);
    // A protection pass restarts from the IV each time: the same input, the same output.
    a.SetProtection(nullptr);
    a.SetKey(TBytes(16, 3));
    // Thirteen bytes are one 8-byte block and five more, so the decrypting pass at the end has to
    // restore a partial tail as well.
    TBytes x(13, 1), y(13, 1);
    a.Protect(x.data(), 13, 2);
    a.Protect(y.data(), 13, 2);
    EXPECT_EQ(x, y);
    a.Protect(y.data(), 13, paDecrypt);
    EXPECT_EQ(y, TBytes(13, 1));
}

TEST(TBaseTransformTest, ChecksArgumentsBeforeTouchingBytes)
{
    auto transform = TSymmetricAlgorithm::CreateEncryptor(std::make_unique<TRijndaelManaged>(),
                                                          TBytes(16, 1), TBytes(16, 2));
    EXPECT_EQ(transform->InputBlockSize(), 16);
    TBytes input(32, 7), output(32, 0);
    // The first case fails as 20 + 16 = 36 exceeds the 32 bytes of output, the last for the same
    // sum on the input side. A count of 33 is too much for both buffers and reports the output, so
    // that check comes first.
    const struct { int inputOffset, count; TBytes *output; int outputOffset; const char *message; } cases[] = {
        {0, 16, &output, 20, "Invalid output buffer"},
        {0, 16, &output, -1, "Invalid output buffer"},
        {-1, 16, &output, 0, "Negative offset is invalid"},
        {0, -1, &output, 0, "Invalid input arguments"},
        {0, 33, &output, 0, "Invalid output buffer"},
        {20, 16, &output, 0, "Input buffer doesn't contain enough data"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ErrorOf([&] { transform->TransformBlock(input, c.inputOffset, c.count, *c.output, c.outputOffset); }),
                  c.message);
        EXPECT_EQ(output, TBytes(32, 0));
    }
    EXPECT_EQ(transform->TransformBlock(input, 0, 0, output, 0), 0);
    EXPECT_EQ(output, TBytes(32, 0));
    // The refused calls and the empty one must not have moved the feedback register: a fresh
    // decryptor, which starts at the IV, has to restore this output below.
    EXPECT_EQ(transform->TransformBlock(input, 0, 32, output, 0), 32);
    auto decryptor = TSymmetricAlgorithm::CreateDecryptor(std::make_unique<TRijndaelManaged>(),
                                                          TBytes(16, 1), TBytes(16, 2));
    // The second block goes through the final call and needs the first block's ciphertext as
    // feedback, although that block has already been overwritten by its plaintext.
    decryptor->TransformInPlace(output, 0, 16);
    decryptor->TransformFinalBlock(output, 16, 16);
    EXPECT_EQ(output, input);
}

// Each provider hands out the transform classes of its own for the mode it is in; the CBC
// transforms of a pair undo each other, and a plain cipher class hands out none.
TEST(TCipherProvidersTest, TransformsAreTheProvidersOwnForTheMode)
{
    using TIs = bool (*)(ICryptoTransform *);
    const struct
    {
        const char *provider;
        // A function instead of an object, because CreateEncryptor and CreateDecryptor take over
        // the cipher they are given; each check needs a new one.
        std::unique_ptr<TSymmetricAlgorithm> (*make)();
        TIs ecbEncryptor, ecbDecryptor, cbcEncryptor, cbcDecryptor;
    } cases[] = {
        {"TTripleDESCryptoServiceProvider", &MakeAs<TTripleDESCryptoServiceProvider>,
         &Is<TTripleDESEncryptor>, &Is<TTripleDESDecryptor>, &Is<TTripleDESCBCEncryptor>,
         &Is<TTripleDESCBCDecryptor>},
        {"TBlowfish", &MakeAs<TBlowfish>, &Is<TBlowfishEncryptor>, &Is<TBlowfishDecryptor>,
         &Is<TBlowfishCBCEncryptor>, &Is<TBlowfishCBCDecryptor>},
        {"TRijndaelManaged", &MakeAs<TRijndaelManaged>, &Is<TRijndaelCryptoEncryptor>,
         &Is<TRijndaelCryptoDecryptor>, &Is<TRijndaelCryptoCBCEncryptor>,
         &Is<TRijndaelCryptoCBCDecryptor>},
        {"TCast128", &MakeAs<TCast128>, &Is<TCast128Encryptor>, &Is<TCast128Decryptor>,
         &Is<TCast128CBCEncryptor>, &Is<TCast128CBCDecryptor>},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.provider);
        EXPECT_STREQ(c.make()->ClassName(), c.provider);
        // The key length comes from KeySize() before a key is set, so each provider is tested with
        // its largest legal key.
        const auto inMode = [&](TCipherMode mode) {
            auto cipher = c.make();
            cipher->SetKey(TBytes(std::size_t(cipher->KeySize()), 0x21));
            cipher->SetMode(mode);
            return cipher;
        };
        EXPECT_TRUE(c.ecbEncryptor(TSymmetricAlgorithm::CreateEncryptor(inMode(cmECB)).get()));
        EXPECT_TRUE(c.ecbDecryptor(TSymmetricAlgorithm::CreateDecryptor(inMode(cmECB)).get()));
        const auto encryptor = TSymmetricAlgorithm::CreateEncryptor(inMode(cmCBC));
        const auto decryptor = TSymmetricAlgorithm::CreateDecryptor(inMode(cmCBC));
        EXPECT_TRUE(c.cbcEncryptor(encryptor.get()));
        EXPECT_TRUE(c.cbcDecryptor(decryptor.get()));
        // Forty-five bytes leave a partial block for both block sizes: 5 * 8 + 5 and 2 * 16 + 13.
        const TBytes plain(45, 0x5C);
        TBytes buffer = plain;
        encryptor->TransformInPlace(buffer, 0, int(buffer.size()));
        EXPECT_NE(buffer, plain);
        decryptor->TransformInPlace(buffer, 0, int(buffer.size()));
        EXPECT_EQ(buffer, plain);
    }
    const auto counter = TSymmetricAlgorithm::CreateEncryptor(
        CipherFactory::CreateCipher(true, saAES128CTR, TBytes(16, 0), TBytes(16, 1)));
    EXPECT_TRUE(Is<TBaseCTRTransform>(counter.get()));
    EXPECT_EQ(ErrorOf([] { TSymmetricAlgorithm::CreateEncryptor(std::make_unique<TCipherRijndael>()); }),
              "Method is not overridden in the inherited class");
}

TEST(CipherFactoryTest, NamesSizesAndObjects)
{
    const struct { const char *name; int algorithm, key, block; } cases[] = {
        {"3des-cbc", saTripleDES, 24, 8}, {"blowfish-cbc", saBlowfish, 16, 8},
        {"aes128-cbc", saAES128, 16, 16}, {"aes192-cbc", saAES192, 24, 16},
        {"aes256-cbc", saAES256, 32, 16}, {"cast128-cbc", saCast128, 16, 8},
        {"aes128-ctr", saAES128CTR, 16, 16}, {"aes256-ctr", saAES256CTR, 32, 16}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CipherFactory::NameToCipher(QString::fromLatin1(c.name)), c.algorithm);
        EXPECT_EQ(CipherFactory::CipherToName(c.algorithm), QString::fromLatin1(c.name));
        EXPECT_EQ(CipherFactory::GetKeySize(c.algorithm), c.key);
        EXPECT_EQ(CipherFactory::GetBlockSize(c.algorithm), c.block);
        // The IV comes before the key in this call. The fill values 4 and 5 differ, so the IV
        // check below would notice the two being swapped where their lengths agree.
        auto cipher = CipherFactory::CreateCipher(true, c.algorithm, TBytes(std::size_t(c.block), 4),
                                                  TBytes(std::size_t(c.key), 5));
        EXPECT_EQ(cipher->KeySize(), c.key);
        EXPECT_EQ(cipher->BlockSize(), c.block);
        EXPECT_EQ(cipher->IV(), TBytes(std::size_t(c.block), 4));
    }
    EXPECT_EQ(ErrorOf([] { CipherFactory::NameToCipher(QStringLiteral("AES128-CBC")); }),
              "Unknown algorithm AES128-CBC");
    // The loop above creates CAST with true as the first argument; with false it is refused, and
    // the message carries the algorithm's number instead of its name.
    EXPECT_EQ(ErrorOf([] { CipherFactory::CreateCipher(false, saCast128, {}, TBytes(16, 1)); }),
              "Unknown algorithm 5");
    EXPECT_EQ(ErrorOf([] { CipherFactory::GetKeySize(8); }), "Unknown algorithm 8");
    EXPECT_EQ(ErrorOf([] { CipherFactory::CipherToName(-1); }), "Unknown algorithm -1");
    EXPECT_EQ(CipherFactory::CreateCipher(false, saBlowfish, {}, TBytes(16, 1))->Mode(), cmECB);
    EXPECT_EQ(CipherFactory::CreateCipher(true, saAES256CTR, TBytes(16, 0), TBytes(32, 1))->Mode(), cmCTR);

    // The first encryption of an AES-192 cipher from the factory uses the given IV.
    const TBytes iv = Hex("000102030405060708090a0b0c0d0e0f"), key(24, 0x42);
    // Since a new key clears the IV, the factory has to set the key first. In the other order this
    // block would be encrypted with a zero IV and differ from OpenSSL's.
    auto cipher = CipherFactory::CreateCipher(true, saAES192, iv, key);
    TBytes block(16, 0x61);
    cipher->EncryptBuffer(block.data(), 16);
    EXPECT_EQ(block, OpenSslCrypt("AES-192-CBC", key, iv, TBytes(16, 0x61), true));

    EXPECT_EQ(CipherFactory::NameToHostKey(QStringLiteral("ssh-dss")), aaDSA);
    // Three names lead to the same key algorithm, so the way back from aaRSA can give only one of
    // them, ssh-rsa. The hash that tells them apart has its own lookup, NameToSignatureHash.
    for (const char *rsa : {"ssh-rsa", "rsa-sha2-256", "rsa-sha2-512"})
        EXPECT_EQ(CipherFactory::NameToHostKey(QString::fromLatin1(rsa)), aaRSA) << rsa;
    EXPECT_EQ(CipherFactory::NameToSignatureHash(QStringLiteral("rsa-sha2-512")), shSHA512);
    EXPECT_EQ(CipherFactory::HostKeyToName(aaRSA), QStringLiteral("ssh-rsa"));
    EXPECT_EQ(ErrorOf([] { CipherFactory::NameToHostKey(QStringLiteral("ssh-ed25519")); }),
              "Unknown algorithm ssh-ed25519");
    EXPECT_EQ(CipherFactory::NameToCompression(QStringLiteral("zlib@openssh.com")), compZlibOpenSsh);
    EXPECT_EQ(CipherFactory::NameToCompression(QStringLiteral("none")), compNone);
    EXPECT_THROW(CipherFactory::NameToCompression(QStringLiteral("ZLIB")), EShError);
    EXPECT_EQ(CipherFactory::NameToMAC(QStringLiteral("hmac-sha2-256")), macHmacSha256);
    EXPECT_EQ(ErrorOf([] { CipherFactory::NameToMAC(QStringLiteral("hmac-md5")); }),
              "Unknown algorithm hmac-md5");
    EXPECT_EQ(ErrorOf([] { CipherFactory::CreateHash(9); }), "Unknown algorithm 9");
}

} // namespace tolvane
