/*
 * Tests the block ciphers through their common interface: key, IV, mode, then encryption or
 * decryption in place. The order matters, since setting a key clears the IV, and each call moves
 * the IV on so that the next one continues the chain. That is why the tests set the IV again
 * before they decrypt or compare. CBC, CTR and GCM are covered, GCM against OpenSSL as well as
 * fixed vectors, together with the refusals for a missing key, a bad IV and an unsuitable mode.
 */
#include "data/memory/crypto/USymmetricAlgorithm.h"

#include "data/memory/crypto/UDlCipher.h"
#include "CryptoTestSupport.h"
#include "ErrorMessage.h"
#include "QStringPrinter.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::dlcrypto;
using namespace tolvane::test;

namespace {

// OpenSSL's AES-GCM ciphertext followed by its tag.
QByteArray OpenSslGcm(const QByteArray &key, const QByteArray &iv, const QByteArray &plain)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // A 16-byte key selects AES-128 and any other size AES-256, so keys have to be 16 or 32 bytes
    // long.
    const EVP_CIPHER *cipher = key.size() == 16 ? EVP_aes_128_gcm() : EVP_aes_256_gcm();
    // Initialised in two steps because the IV length has to be set after the cipher is chosen and
    // before the IV itself is read.
    EVP_EncryptInit_ex(ctx, cipher, nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(iv.size()), nullptr);
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, Data(key), Data(iv));
    QByteArray out(plain.size() + 16, '\0');
    int n = 0;
    // With an empty message the update is left out and n stays 0, so the result is the tag alone.
    if (!plain.isEmpty())
        EVP_EncryptUpdate(ctx, Data(out), &n, Data(plain), int(plain.size()));
    EVP_EncryptFinal_ex(ctx, Data(out) + n, &n);
    // The tag exists once the final call has been made. It goes directly behind the ciphertext,
    // which in GCM is as long as the plain text.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, Data(out) + plain.size());
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

} // namespace

TEST(SymmetricAlgorithm, KeyClearsTheIvAndAShortIvFillsTheFront)
{
    TCipherRijndael aes;
    // This IV is set before the key to show that it does not survive SetKey; code that needs an IV
    // has to set it afterwards.
    aes.SetIV(QByteArray(16, '\x5A'));
    aes.SetKey(SampleBytes(16, 1));
    EXPECT_EQ(aes.IV(), QByteArray(16, '\0'));
    // 8 bytes go to the front of the 16-byte block and the rest is zero. An empty IV, or one
    // longer than the block, is refused instead of being cut or filled.
    aes.SetIV(Hex("0102030405060708"));
    EXPECT_EQ(ToHex(aes.IV()), QByteArray("01020304050607080000000000000000"));

    EXPECT_EQ(MessageOf([&] { aes.SetIV(QByteArray()); }), u"Invalid Initialization Vector");
    EXPECT_EQ(MessageOf([&] { aes.SetIV(QByteArray(17, 'x')); }),
              u"Invalid Initialization Vector");
}

TEST(SymmetricAlgorithm, CbcTailRoundTripsAndChainsContinue)
{
    TCipherBlowfish blowfish;
    blowfish.SetKey(SampleBytes(16, 2));
    const QByteArray iv = SampleBytes(8, 3), plain = SampleBytes(24, 4);

    // 20 bytes: two whole blocks and a 4-byte tail, which stays 4 bytes long.
    QByteArray twenty = plain.left(20);
    // The IV is set again before decryption because encryption has moved it on.
    blowfish.SetIV(iv);
    blowfish.EncryptInPlace(Data(twenty), 20);
    EXPECT_NE(twenty, plain.left(20));
    blowfish.SetIV(iv);
    blowfish.DecryptInPlace(Data(twenty), 20);
    EXPECT_EQ(twenty, plain.left(20));

    // Two calls continue the chain of one; EncryptAndRestart starts again from the IV.
    QByteArray whole = plain.left(16), parts = plain.left(16), restarted = plain.left(16);
    blowfish.SetIV(iv);
    blowfish.EncryptInPlace(Data(whole), 16);
    blowfish.SetIV(iv);
    // The second call starts from the state the first one left, so 8 + 8 bytes give the same
    // result as 16 at once.
    blowfish.EncryptInPlace(Data(parts), 8);
    blowfish.EncryptInPlace(Data(parts) + 8, 8);
    EXPECT_EQ(parts, whole);
    blowfish.SetIV(iv);
    // The first block matches the chained result because both start from the IV. The second
    // differs from the chain and equals the same plain block encrypted alone, since the IV is back
    // in place after each call.
    blowfish.EncryptAndRestart(Data(restarted), 8);
    blowfish.EncryptAndRestart(Data(restarted) + 8, 8);
    EXPECT_EQ(restarted.left(8), whole.left(8));
    QByteArray alone = plain.mid(8, 8);
    blowfish.SetIV(iv);
    blowfish.EncryptInPlace(Data(alone), 8);
    EXPECT_EQ(restarted.mid(8), alone);
}

TEST(SymmetricAlgorithm, CtrCounterNeverCarriesIntoTheFirstByte)
{
    // Each row gives the counter before and after one block. In the first the carry runs through
    // the ff bytes and turns 00 into 01. In the second the other 15 bytes wrap to zero while the
    // leading ff stays as it is.
    const struct
    {
        const char *before, *after;
    } cases[] = {
        {"aa00ffffffffffffffffffffffffffff", "aa010000000000000000000000000000"},
        {"ffffffffffffffffffffffffffffffff", "ff000000000000000000000000000000"},
        {"000000000000000000000000000000fe", "000000000000000000000000000000ff"},
    };
    TCipherRijndael aes;
    aes.SetKey(SampleBytes(16, 5));
    aes.SetMode(cmCTR);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        aes.SetIV(Hex(c.before));
        QByteArray data = SampleBytes(16, 6), copy = data;
        aes.EncryptInPlace(Data(data), 16);
        // After a call IV() holds the counter for the next block, and 16 bytes move it on by one.
        EXPECT_EQ(ToHex(aes.IV()), QByteArray(c.after));
        aes.SetIV(Hex(c.before));
        aes.DecryptInPlace(Data(data), 16);
        EXPECT_EQ(data, copy);
    }
}

TEST(SymmetricAlgorithm, GcmMatchesNistAndOpenSsl)
{
    // Blowfish has an 8-byte block, so GCM is refused as soon as the mode is set.
    TCipherBlowfish blowfish;
    EXPECT_EQ(MessageOf([&] { blowfish.SetMode(cmGCM); }),
              u"GCM supports only symmetric block ciphers whose block size is 128 bits");

    // The messages have 0, 16, 64, 13 and 32 bytes, so an empty one and a partial block are
    // included. The IVs have 12, 8 and 16 bytes; GCM uses a 12-byte IV directly and hashes the
    // other lengths into its first counter.
    const struct
    {
        const char *key, *iv, *plain;
    } cases[] = {
        // NIST SP 800-38D test cases 1 to 3, and IVs of other lengths (up to a block).
        {"00000000000000000000000000000000", "000000000000000000000000", ""},
        {"00000000000000000000000000000000", "000000000000000000000000",
         "00000000000000000000000000000000"},
        {"feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e"
         "2449a6b525b16aedf5aa0de657ba637b391aafd255"},
        {"feffe9928665731c6d6a8f9467308308", "cafebabefacedbad", "d9313225f88406e5a55909c5af"},
        {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
         "9313225df88406e555909c5aff5269aa",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.iv);
        TCipherRijndael aes;
        aes.SetKey(Hex(c.key));
        aes.SetMode(cmGCM);
        aes.SetIV(Hex(c.iv));
        QByteArray data = Hex(c.plain);
        aes.EncryptInPlace(Data(data), data.size());
        // Ciphertext and tag are joined in the order OpenSslGcm returns them, so one comparison
        // covers both.
        EXPECT_EQ(ToHex(data + aes.GcmTag()),
                  ToHex(OpenSslGcm(Hex(c.key), Hex(c.iv), Hex(c.plain))));

        aes.SetIV(Hex(c.iv));
        // ExpectedTag has to be set before decryption, which compares it with the tag it computes
        // and raises an error if they differ.
        aes.ExpectedTag = aes.GcmTag();
        aes.DecryptInPlace(Data(data), data.size());
        EXPECT_EQ(data, Hex(c.plain));

        aes.SetIV(Hex(c.iv));
        aes.ExpectedTag[0] = char(aes.ExpectedTag[0] ^ 1);
        EXPECT_EQ(MessageOf([&] { aes.DecryptInPlace(Data(data), data.size()); }),
                  u"Encrypted data is corrupt");
    }
    // NIST test case 2 in full.
    TCipherRijndael aes;
    aes.SetKey(QByteArray(16, '\0'));
    aes.SetMode(cmGCM);
    aes.SetIV(QByteArray(12, '\0'));
    QByteArray block(16, '\0');
    aes.EncryptInPlace(Data(block), 16);
    // These results are literals, so this check does not depend on the OpenSSL helper above.
    EXPECT_EQ(ToHex(block), QByteArray("0388dace60b6a392f328c2b971b2fe78"));
    EXPECT_EQ(ToHex(aes.GcmTag()), QByteArray("ab6e47d42cec13bdf53a67b21257bddf"));
}

// A mode that is none of the four is refused and the cipher keeps its own; GCM needs a
// 16-byte block.
TEST(SymmetricAlgorithm, AnUnknownModeIsRefused)
{
    TCipherCast128 cast;
    EXPECT_EQ(MessageOf([&] { cast.SetMode(4); }), u"Invalid cipher mode 4");
    EXPECT_EQ(MessageOf([&] { cast.SetMode(255); }), u"Invalid cipher mode 255");
    // This mode is known but needs a 16-byte block, so the message differs from the one for an
    // unknown number. Setting cmCTR afterwards shows that the refusals leave the cipher usable.
    EXPECT_EQ(MessageOf([&] { cast.SetMode(cmGCM); }),
              u"GCM supports only symmetric block ciphers whose block size is 128 bits");
    EXPECT_NO_THROW(cast.SetMode(cmCTR));
}

TEST(SymmetricAlgorithm, NoKeyNoWork)
{
    TCipherCast128 cast;
    QByteArray data(8, '\0');
    // The message carries the name of the cipher class, so each class has to report its own.
    EXPECT_EQ(MessageOf([&] { cast.EncryptInPlace(Data(data), 8); }),
              u"TCipherCast128 is not initialized. Set Key first");
    EXPECT_EQ(MessageOf([&] { cast.DecryptInPlace(Data(data), 8); }),
              u"TCipherCast128 is not initialized. Set Key first");
    TCipherRijndael aes;
    EXPECT_NO_THROW(aes.SetMode(cmGCM)); // the table waits for the key
    EXPECT_EQ(MessageOf([&] { aes.EncryptInPlace(Data(data), 8); }),
              u"TCipherRijndael is not initialized. Set Key first");
}
