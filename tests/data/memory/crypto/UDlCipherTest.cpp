/*
 * Compares the ciphers with published vectors and with OpenSSL, and checks their key lengths,
 * round counts, CBC chaining and keystream handling. The tables hold factories instead of ciphers,
 * so a row starts with a new object. EcbEncrypt sets key and mode and does the encryption for most
 * comparisons, and OpenSslEcb computes the counterpart, chosen by the cipher's class name. SetKey
 * has to precede encryption, and for RC4 it also rewinds the keystream, which matters whenever an
 * object is used twice.
 */
#include "data/memory/crypto/UDlCipher.h"

#include "CryptoTestSupport.h"
#include "QStringPrinter.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/aes.h>
#include <openssl/blowfish.h>
#include <openssl/cast.h>
#include <openssl/des.h>
#include <openssl/rc4.h>

#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace tolvane;
using namespace tolvane::dlcrypto;
using namespace tolvane::test;

namespace {

using TFactory = std::function<std::unique_ptr<TSymmetricAlgorithm>()>;

// Gives classes of different types one common form, so they can stand side by side in a table.
template <class T> TFactory Make()
{
    return [] { return std::make_unique<T>(); };
}

// Works on its own copy of the data and returns it. The cipher keeps the key and stays in ECB
// mode, which the decryption in the vector test builds on.
QByteArray EcbEncrypt(TSymmetricAlgorithm &cipher, const QByteArray &key, QByteArray data)
{
    cipher.SetKey(key);
    cipher.SetMode(cmECB);
    cipher.EncryptInPlace(Data(data), data.size());
    return data;
}

// What OpenSSL makes of one block (a keystream run for RC4) under the key.
QByteArray OpenSslEcb(const char *name, const QByteArray &key, const QByteArray &block)
{
    QByteArray out(block.size(), '\0');
    // The names must match what ClassName() returns. An unknown name ends in the RC4 branch, so a
    // new cipher in the tables needs its own branch here.
    const std::string algorithm(name);
    if (algorithm == "TCipherBlowfish") {
        BF_KEY k;
        BF_set_key(&k, int(key.size()), Data(key));
        BF_ecb_encrypt(Data(block), Data(out), &k, BF_ENCRYPT);
    } else if (algorithm == "TCipherRijndael") {
        AES_KEY k;
        // Takes the key length in bits, unlike the Blowfish, CAST and RC4 calls, which take bytes.
        AES_set_encrypt_key(Data(key), int(key.size() * 8), &k);
        AES_encrypt(Data(block), Data(out), &k);
    } else if (algorithm == "TCipher1DES" || algorithm == "TCipher3DES") {
        DES_key_schedule k1, k2, k3;
        QByteArray keyCopy = key, blockCopy = block; // OpenSSL's block types are not const
        auto *raw = reinterpret_cast<const_DES_cblock *>(keyCopy.data());
        // The unchecked form accepts keys without the odd parity of DES, which the random sample
        // keys do not have.
        DES_set_key_unchecked(raw, &k1);
        auto *in = reinterpret_cast<const_DES_cblock *>(blockCopy.data());
        auto *result = reinterpret_cast<DES_cblock *>(out.data());
        if (key.size() == 8) {
            DES_ecb_encrypt(in, result, &k1, DES_ENCRYPT);
        } else {
            // The pointer moves in whole eight-byte keys, so this is bytes 8 to 15.
            DES_set_key_unchecked(raw + 1, &k2);
            // With 16 bytes the first key is used again as the third.
            DES_set_key_unchecked(key.size() == 24 ? raw + 2 : raw, &k3);
            DES_ecb3_encrypt(in, result, &k1, &k2, &k3, DES_ENCRYPT);
        }
    } else if (algorithm == "TCipherCast128") {
        CAST_KEY k;
        CAST_set_key(&k, int(key.size()), Data(key));
        CAST_ecb_encrypt(Data(block), Data(out), &k, CAST_ENCRYPT);
    } else {
        // The schedule is new for each call, so the output always begins at the start of the
        // keystream.
        RC4_KEY k;
        RC4_set_key(&k, int(key.size()), Data(key));
        RC4(&k, size_t(block.size()), Data(block), Data(out));
    }
    return out;
}

} // namespace

TEST(Ciphers, MatchThePublishedVectors)
{
    // Key, plain text and result in hexadecimal. The RC4 row of zeros shows the keystream itself,
    // because RC4 combines data and keystream by exclusive or.
    const struct
    {
        TFactory make;
        const char *key, *plain, *cipher;
    } cases[] = {
        {Make<TCipherBlowfish>(), "0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {Make<TCipherBlowfish>(), "ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {Make<TCipherRijndael>(), "000102030405060708090a0b0c0d0e0f",
         "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {Make<TCipherRijndael>(), "000102030405060708090a0b0c0d0e0f1011121314151617",
         "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {Make<TCipherRijndael>(),
         "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
        {Make<TCipher1DES>(), "133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        {Make<TCipherCast128>(), "0123456712345678234567893456789a", "0123456789abcdef",
         "238b4fe5847e44b2"},
        {Make<TCipherCast128>(), "01234567123456782345", "0123456789abcdef", "eb6a711a2c02271b"},
        {Make<TCipherCast128>(), "0123456712", "0123456789abcdef", "7ac816d16e9b302e"},
        // RC4: the keystream of RFC 6229 for a 40-bit key, and "Secret" / "Attack at dawn".
        {Make<TCipherRC4>(), "0102030405", "00000000000000000000000000000000",
         "b2396305f03dc027ccc3524a0a1118a8"},
        {Make<TCipherRC4>(), "536563726574", "41747461636b206174206461776e",
         "45a01f645fc35b383552544b9bf5"},
    };
    for (const auto &c : cases) {
        auto cipher = c.make();
        SCOPED_TRACE(std::string(cipher->ClassName()) + " key " + c.key);
        const QByteArray encrypted = EcbEncrypt(*cipher, Hex(c.key), Hex(c.plain));
        EXPECT_EQ(ToHex(encrypted), QByteArray(c.cipher));
        QByteArray decrypted = encrypted;
        cipher->SetKey(Hex(c.key)); // restarts the RC4 keystream
        // Runs in the ECB mode left by EcbEncrypt and must give back the plain text.
        cipher->DecryptInPlace(Data(decrypted), decrypted.size());
        EXPECT_EQ(ToHex(decrypted), QByteArray(c.plain));
    }
}

TEST(Ciphers, AgreeWithOpenSslForEveryKeyLength)
{
    const struct
    {
        TFactory make;
        // Steps of 8 reach just the lengths AES and triple DES accept, such as 16, 24 and 32. RC4
        // is sampled in steps of 17, from 5 to 243.
        int minBytes, maxBytes, step;
    } ciphers[] = {
        {Make<TCipherBlowfish>(), 4, 56, 1}, {Make<TCipherRijndael>(), 16, 32, 8},
        {Make<TCipher1DES>(), 8, 8, 1},      {Make<TCipher3DES>(), 16, 24, 8},
        {Make<TCipherCast128>(), 5, 16, 1},  {Make<TCipherRC4>(), 5, 256, 17},
    };
    // Counts up with each sample, so keys and blocks differ from one another but are the same in
    // every run.
    quint32 seed = 1;
    for (const auto &c : ciphers) {
        auto cipher = c.make();
        for (int length = c.minBytes; length <= c.maxBytes; length += c.step) {
            SCOPED_TRACE(std::string(cipher->ClassName()) + " key bytes " + std::to_string(length));
            const QByteArray key = SampleBytes(length, seed++);
            const QByteArray block = SampleBytes(cipher->BlockBytes(), seed++);
            EXPECT_EQ(ToHex(EcbEncrypt(*cipher, key, block)),
                      ToHex(OpenSslEcb(cipher->ClassName(), key, block)));
        }
    }
}

// No mode is set on the cipher, so this also fixes CBC as the mode a new one starts in.
TEST(Ciphers, CbcOfWholeBlocksIsStandardCbc)
{
    const QByteArray key = SampleBytes(32, 7), iv = SampleBytes(16, 8);
    QByteArray data = SampleBytes(64, 9), expected(64, '\0');
    AES_KEY k;
    AES_set_encrypt_key(Data(key), 256, &k);
    // OpenSSL writes the last cipher block back into the vector it is given; the copy keeps iv
    // intact for the cipher under test.
    QByteArray ivCopy = iv;
    AES_cbc_encrypt(Data(data), Data(expected), size_t(data.size()), &k, Data(ivCopy), AES_ENCRYPT);

    TCipherRijndael aes;
    aes.SetKey(key);
    aes.SetIV(iv);
    // The data is still plain here, since OpenSSL wrote its result to a separate buffer.
    aes.EncryptInPlace(Data(data), data.size());
    EXPECT_EQ(ToHex(data), ToHex(expected));
}

TEST(Ciphers, KeyLengthsOutsideTheTableAreRefused)
{
    const struct
    {
        TFactory make;
        // Besides lengths just outside the range, this includes gaps within it: 20 bytes lie
        // between 16 and 32 but fit neither AES nor triple DES. The message still names the outer
        // bounds only.
        QList<int> bad;
        const char *message;
    } cases[] = {
        {Make<TCipherBlowfish>(), {3, 57},
         "Length from Encryption key is invalid.\r\n"
         "Keysize for TCipherBlowfish must be 4-56 bytes"},
        {Make<TCipherRijndael>(), {15, 20, 33},
         "Length from Encryption key is invalid.\r\n"
         "Keysize for TCipherRijndael must be 16-32 bytes"},
        {Make<TCipher1DES>(), {7, 9, 16},
         "Length from Encryption key is invalid.\r\n"
         "Keysize for TCipher1DES must be 8-8 bytes"},
        {Make<TCipher3DES>(), {8, 20, 32},
         "Length from Encryption key is invalid.\r\n"
         "Keysize for TCipher3DES must be 16-24 bytes"},
        {Make<TCipherCast128>(), {4, 17},
         "Length from Encryption key is invalid.\r\n"
         "Keysize for TCipherCast128 must be 5-16 bytes"},
        {Make<TCipherRC4>(), {4, 257},
         "Length from Encryption key is invalid.\r\n"
         "Keysize for TCipherRC4 must be 5-256 bytes"},
    };
    for (const auto &c : cases) {
        auto cipher = c.make();
        for (const int length : c.bad) {
            SCOPED_TRACE(std::string(cipher->ClassName()) + " key bytes " + std::to_string(length));
            // A valid key goes in first, so the checks after the refusal can show that it was
            // dropped and that its size remained.
            cipher->SetKey(SampleBytes(cipher->KeyLimits().MinKeyBits / 8, 3));
            try {
                cipher->SetKey(SampleBytes(length, 1));
                ADD_FAILURE() << "accepted";
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
            }
            // The failed check leaves no key behind, and the key size as it was.
            EXPECT_FALSE(cipher->KeyReady());
            QByteArray block(8, '\0');
            // Without a key, encryption has to raise an error instead of running on an old
            // schedule.
            EXPECT_THROW(cipher->EncryptInPlace(Data(block), 8), Exception);
            EXPECT_EQ(cipher->KeyBytes(), cipher->KeyLimits().MinKeyBits / 8);
            // The remembered size is still a valid one, so a new key can be generated without
            // setting a length first.
            EXPECT_NO_THROW(cipher->GenerateKey());
        }
    }
}

TEST(Ciphers, ScheduleDetails)
{
    // A 16-byte triple-DES key is the 24-byte key with K3 = K1.
    const QByteArray key16 = SampleBytes(16, 11), block = SampleBytes(8, 12);
    // Two objects, so neither result can depend on a schedule left by the other key.
    TCipher3DES two, three;
    EXPECT_EQ(EcbEncrypt(two, key16, block), EcbEncrypt(three, key16 + key16.left(8), block));

    TCipherCast128 cast;
    cast.SetKey(SampleBytes(10, 1));
    // CAST-128 uses 12 rounds for keys of up to 80 bits and 16 above that, so 10 and 11 bytes lie
    // on either side of the limit.
    EXPECT_EQ(cast.Rounds(), 12);
    cast.SetKey(SampleBytes(11, 1));
    EXPECT_EQ(cast.Rounds(), 16);

    TCipherRijndael aes;
    // AES takes the number of 32-bit key words plus 6 as its rounds: 16 bytes are 4 words and give
    // 10.
    for (const auto &[bytes, rounds] : {std::pair{16, 10}, {24, 12}, {32, 14}}) {
        aes.SetKey(SampleBytes(bytes, 1));
        EXPECT_EQ(aes.Rounds(), rounds);
    }
}

// EncryptAndRestart rewinds the keystream after its work, while EncryptInPlace leaves it where the
// data ended.
TEST(Ciphers, Rc4RestartsItsKeystreamOnlyWhenAsked)
{
    TCipherRC4 rc4;
    rc4.SetKey(QByteArray("Secret"));
    const QByteArray plain("Attack at dawn");
    QByteArray first = plain, second = plain;
    rc4.EncryptAndRestart(Data(first), first.size());
    rc4.EncryptAndRestart(Data(second), second.size());
    EXPECT_EQ(ToHex(first), QByteArray("45a01f645fc35b383552544b9bf5"));
    EXPECT_EQ(first, second);

    QByteArray third = plain, fourth = plain;
    // Equals the first result because the call before it rewound the keystream.
    rc4.EncryptInPlace(Data(third), third.size());
    // Continues after the 14 bytes already used, so the same plain text gives other bytes.
    rc4.EncryptInPlace(Data(fourth), fourth.size());
    EXPECT_EQ(third, first);
    EXPECT_NE(fourth, first);
    // A stream cipher takes an empty IV.
    EXPECT_NO_THROW(rc4.SetIVAt(nullptr, 0, 0));
}
