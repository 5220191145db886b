/*
 * Checks SSH keys against two independent references, ssh-keygen and OpenSSL: fingerprints,
 * signatures in both directions and the byte formats for import, export and storage. The fixture
 * generates its key files once into a temporary folder that its tests share. Each test loads what
 * it needs into TShKey objects of its own, private keys by way of the PEM file and public ones
 * from the ".pub" file. Malformed input is mostly checked by its exact error message. The last two
 * tests need no key files and cover RSA padding removal and reversed byte copying.
 */
#include "ShKeyFiles.h"
#include "ShTestUtil.h"
#include "ssh/ShCore.h"
#include "ssh/ShReaderWriter.h"
#include "ssh/ShStorage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace tolvane {

using test::ErrorOf;
using test::Text;
using test::ToHex;

namespace {

using TPKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// A missing or unreadable file gives a null pointer instead of an exception, so callers assert the
// result before using it.
TPKey ReadPem(const QString &fileName)
{
    FILE *file = std::fopen(QFile::encodeName(fileName).constData(), "rb");
    EVP_PKEY *key = file ? PEM_read_PrivateKey(file, nullptr, nullptr, nullptr) : nullptr;
    if (file)
        std::fclose(file);
    return TPKey(key, &EVP_PKEY_free);
}

const char *DigestName(TShSignatureHash hash)
{
    return hash == shSHA256 ? "SHA256" : hash == shSHA512 ? "SHA512" : "SHA1";
}

// EVP_DigestSign runs twice: without a buffer it reports the largest possible length, with one it
// signs and sets the real length. A DSA signature is DER and can turn out shorter than the
// maximum, hence the resize.
TBytes OpenSslSign(EVP_PKEY *key, TShSignatureHash hash, const TBytes &data)
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit_ex(ctx, nullptr, DigestName(hash), nullptr, nullptr, key, nullptr);
    std::size_t length = 0;
    EVP_DigestSign(ctx, nullptr, &length, data.data(), data.size());
    TBytes signature(length);
    EVP_DigestSign(ctx, signature.data(), &length, data.data(), data.size());
    signature.resize(length);
    EVP_MD_CTX_free(ctx);
    return signature;
}

bool OpenSslVerify(EVP_PKEY *key, TShSignatureHash hash, const TBytes &data, const TBytes &signature)
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestVerifyInit_ex(ctx, nullptr, DigestName(hash), nullptr, nullptr, key, nullptr);
    const int ok = EVP_DigestVerify(ctx, signature.data(), signature.size(), data.data(), data.size());
    EVP_MD_CTX_free(ctx);
    // EVP_DigestVerify returns 1 for a valid signature, 0 for a wrong one and possibly a negative
    // number for other errors. Converting the result straight to bool would count the negative
    // ones as success.
    return ok == 1;
}

// The DER SEQUENCE { INTEGER r, INTEGER s } of a DSA signature as r and s of 20 bytes each.
TBytes DsaFromDer(const TBytes &der)
{
    TBytes result;
    // Skips the SEQUENCE tag and a length of one byte. One byte is enough here: two integers of at
    // most 21 bytes, each with tag and length, make 46, and DER needs longer length fields only
    // from 128 on.
    std::size_t i = 2;
    for (int part = 0; part < 2; ++part) {
        const std::size_t length = der[i + 1];
        TBytes value(der.begin() + std::ptrdiff_t(i + 2), der.begin() + std::ptrdiff_t(i + 2 + length));
        // A DER integer has an extra zero byte in front when its top bit is set, and is shorter
        // than 20 bytes when the value is small. Going through a number brings both to exactly 20.
        const TBytes padded = TBigInteger::CreateFromBytes(value).GetBytesPadded(20);
        result.insert(result.end(), padded.begin(), padded.end());
        i += 2 + length;
    }
    return result;
}

} // namespace

// Keys made once by ssh-keygen for the whole suite: RSA of 2048 and 1024 bits and DSA.
class TShKeyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Folder = new QTemporaryDir;
        // The files are named by type and bits, so the tests ask for "rsa2048", "rsa1024" and
        // "dsa1024".
        for (const auto &[type, bits] : {std::pair{"rsa", 2048}, {"rsa", 1024}, {"dsa", 1024}})
            test::GenerateOpenSshKey(Folder->path(), QString::fromLatin1(type), bits);
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder with all key files, so this may
        // happen only after the last test of the suite.
        delete Folder;
        Folder = nullptr;
    }
    static QString Pem(const char *name) { return Folder->filePath(QString::fromLatin1(name)); }
    // The private key, loaded from the storage blob the PEM file converts to.
    static void LoadPrivate(const char *name, TShKey &key)
    {
        TBytes blob{1, 1};
        // The body is built from the numbers OpenSSL read, not by TShKey's own export, so a
        // mistake shared by export and import cannot hide here.
        const TBytes body = test::PrivateBlobFromPem(Pem(name));
        blob.insert(blob.end(), body.begin(), body.end());
        key.LoadFromStorageBlob(blob);
    }
    // Null outside the suite's set-up and tear-down, so Pem may be called only from within its
    // tests.
    static inline QTemporaryDir *Folder = nullptr;
};

TEST_F(TShKeyTest, FingerprintEqualsSshKeygen)
{
    for (const char *name : {"rsa2048", "rsa1024", "dsa1024"}) {
        SCOPED_TRACE(name);
        TShKey server, stored;
        test::ImportOpenSshPublicKey(Pem(name) + QStringLiteral(".pub"), server);
        LoadPrivate(name, stored);
        const QString md5 = test::SshKeygenFingerprint(Pem(name), QStringLiteral("md5"));
        // The fingerprint covers the public values alone, so the key from the ".pub" file and the
        // one with private parts must both match what ssh-keygen prints.
        EXPECT_EQ(server.GetFingerprint(hashMD5).toStdString(), md5.toStdString());
        EXPECT_EQ(stored.GetFingerprint(hashMD5).toStdString(), md5.toStdString());
        // 16 digest bytes as two hex digits each, with 15 colons between them: 32 + 15 = 47.
        EXPECT_EQ(md5.size(), 47);
        EXPECT_TRUE(server.IsEqual(stored));
        EXPECT_FALSE(server.GetIsPrivate());
        EXPECT_TRUE(stored.GetIsPrivate());
    }
    TShKey key;
    LoadPrivate("rsa2048", key);
    EXPECT_EQ(key.GetBitCount(), 2048);
    EXPECT_EQ(ErrorOf([&] { key.GetFingerprint(7); }), "Unknown algorithm 7");
    TShKey notReady;
    // An empty key answers 0 for its size but raises when asked for a fingerprint.
    EXPECT_EQ(notReady.GetBitCount(), 0);
    EXPECT_EQ(ErrorOf([&] { notReady.GetFingerprint(hashMD5); }),
              "Key is not ready - Storage is no set");
}

// Our RSA signatures verify with OpenSSL and OpenSSL's with ours, for every hash SSH uses.
TEST_F(TShKeyTest, RsaSignaturesAgreeWithOpenSsl)
{
    for (const char *name : {"rsa2048", "rsa1024"}) {
        TShKey key;
        LoadPrivate(name, key);
        TPKey theirs = ReadPem(Pem(name));
        ASSERT_TRUE(theirs);
        for (const TShSignatureHash hash : {shSHA1, shSHA256, shSHA512}) {
            SCOPED_TRACE(std::string(name) + " " + DigestName(hash));
            const TBytes data = Text("exchange hash of a session");
            TBytes ours = key.Sign(data, hash);
            EXPECT_TRUE(key.Verify(data, ours, hash));
            // OpenSSL accepts an RSA signature only at the full length of the modulus, 256 bytes
            // for 2048 bits and 128 for 1024, so leading zero bytes must be present.
            TBytes padded = TBigInteger::CreateFromBytes(ours).GetBytesPadded(key.GetBitCount() / 8);
            EXPECT_TRUE(OpenSslVerify(theirs.get(), hash, data, padded));
            EXPECT_TRUE(key.Verify(data, OpenSslSign(theirs.get(), hash, data), hash));
            // Wrong data, another hash, a changed byte and a value not below n verify nothing.
            EXPECT_FALSE(key.Verify(Text("other data"), ours, hash));
            // Picks a hash other than the one signed with: SHA-256 for SHA-1, and SHA-1 for the
            // other two.
            EXPECT_FALSE(key.Verify(data, ours, hash == shSHA1 ? shSHA256 : shSHA1));
            // From here on the signature is spoiled, so the checks that need the good one have to
            // come before.
            ours[ours.size() / 2] ^= 1;
            EXPECT_FALSE(key.Verify(data, ours, hash));
            // The modulus itself is the smallest number outside the valid range of signatures.
            // Like the empty signature below, it must give false and not raise.
            EXPECT_FALSE(key.Verify(data, key.Rsa().n, hash));
            EXPECT_FALSE(key.Verify(data, TBytes(), hash));
        }
    }
}

TEST_F(TShKeyTest, DsaSignaturesAgreeWithOpenSsl)
{
    TShKey key;
    LoadPrivate("dsa1024", key);
    TPKey theirs = ReadPem(Pem("dsa1024"));
    ASSERT_TRUE(theirs);
    const TBytes data = Text("exchange hash of a session");
    const TBytes first = key.Sign(data), second = key.Sign(data);
    // Two numbers of 20 bytes each, r and then s, without the DER wrapping OpenSSL uses.
    EXPECT_EQ(first.size(), 40u);
    EXPECT_NE(first, second); // a fresh secret every time
    EXPECT_TRUE(key.Verify(data, first));
    EXPECT_TRUE(key.Verify(data, second));
    EXPECT_TRUE(key.Verify(data, DsaFromDer(OpenSslSign(theirs.get(), shSHA1, data))));
    EXPECT_FALSE(key.Verify(Text("other"), first));

    // DSA requires r and s to be above 0 and below q. The three bad signatures break this at its
    // edges, with s = 0, r = 0 and r = q, while the other half stays genuine.
    TBytes zeroS = first;
    std::fill(zeroS.begin() + 20, zeroS.end(), 0);
    TBytes zeroR = first;
    std::fill(zeroR.begin(), zeroR.begin() + 20, 0);
    TBytes rIsQ = key.Dsa().q;
    rIsQ.insert(rIsQ.end(), first.begin() + 20, first.end());
    for (const TBytes *bad : {&zeroS, &zeroR, &rIsQ})
        EXPECT_FALSE(key.Verify(data, *bad));
    EXPECT_FALSE(key.Verify(data, first, shSHA256));

    // A q of more than 256 bits is no SSH DSA key: its exponents would make verifying slow.
    TSSH2DataStream wideQ;
    wideQ.WriteAString("ssh-dss");
    wideQ.WriteMPIntBytes(key.Dsa().p);
    // 40 bytes starting with 0x7F make a number of 319 bits. The clear top bit keeps it positive
    // as an mpint without an extra zero byte.
    wideQ.WriteMPIntBytes(TBytes(40, 0x7F));
    wideQ.WriteMPIntBytes(key.Dsa().g);
    wideQ.WriteMPIntBytes(key.Dsa().y);
    TShKey wide;
    TShKeyUtils::ImportPublicBlob(wide, wideQ.ToBytes());
    // The import takes such a key; it is Verify that refuses. The signature's two halves of 40
    // bytes match the width of this q and lie below it, so neither length nor range is the reason
    // for the refusal.
    EXPECT_FALSE(wide.Verify(data, TBytes(80, 1)));
}

TEST_F(TShKeyTest, SigningNeedsAPrivateKey)
{
    TShKey key;
    test::ImportOpenSshPublicKey(Pem("rsa2048") + QStringLiteral(".pub"), key);
    EXPECT_EQ(ErrorOf([&] { key.Sign(Text("x")); }), "The data can not be signed by a non private key");
}

// A server blob must hold exactly the values; a stored public blob may carry more.
TEST_F(TShKeyTest, PublicBlobsFromServersAreChecked)
{
    TShKey key;
    test::ImportOpenSshPublicKey(Pem("rsa2048") + QStringLiteral(".pub"), key);
    TBytes blob = TShKeyUtils::GetPublicBlob(key);
    TShKey again;
    TShKeyUtils::ImportPublicBlob(again, blob);
    EXPECT_TRUE(again.IsEqual(key));

    TBytes extra = blob;
    extra.push_back(0);
    TShKey refused;
    EXPECT_EQ(ErrorOf([&] { TShKeyUtils::ImportPublicBlob(refused, extra); }), "Key is broken");
    EXPECT_FALSE(refused.Ready());
    // The same blob with its surplus byte, now behind the two prefix bytes for a stored public
    // key, is accepted.
    TBytes stored{1, 0};
    stored.insert(stored.end(), extra.begin(), extra.end());
    TShKey loaded;
    loaded.LoadFromStorageBlob(stored);
    EXPECT_TRUE(loaded.IsEqual(key));

    TSSH2DataStream other;
    other.WriteAString("ssh-ed25519");
    other.WriteMPIntBytes(TBytes{1});
    EXPECT_EQ(ErrorOf([&] { TShKeyUtils::ImportPublicBlob(refused, other.ToBytes()); }),
              "Unknown algorithm ssh-ed25519");
    // The cut takes three bytes off the modulus, the last value in the blob, so its length field
    // announces more than is left.
    EXPECT_EQ(ErrorOf([&] { TShKeyUtils::ImportPublicBlob(refused, TBytes(blob.begin(), blob.end() - 3)); }),
              "Unexpected end of data packet");

    // RSA moduli below 1024 bits, values too large to compute with and values that are no
    // canonical mpint (a spare leading zero, zero itself) are refused.
    TBytes spareZero = key.Rsa().n;
    // A modulus with its top bit set needs one zero byte in front to count as positive; two are
    // one too many.
    spareZero.insert(spareZero.begin(), {0, 0});
    // 96 bytes of 0xC3 have their top bit set and make exactly 768 bits; 3000 bytes make 24000.
    // The exponent 1, 0, 1 is 65537, and the empty one stands for zero, so each case has a single
    // thing wrong with it.
    const struct { TBytes exponent, modulus; const char *message; } moduli[] = {
        {{1, 0, 1}, TBytes(96, 0xC3), "RSA keys of fewer than 1024 bits are refused (768 bits)"},
        {{1, 0, 1}, TBytes(3000, 0xC3), "Key is broken"},
        {{1, 0, 1}, spareZero, "Key is broken"},
        {{0, 0, 1, 0, 1}, key.Rsa().n, "Key is broken"},
        {{}, key.Rsa().n, "Key is broken"}};
    for (const auto &c : moduli) {
        TSSH2DataStream small;
        small.WriteAString("ssh-rsa");
        small.WriteMPIntBytes(c.exponent);
        small.WriteMPIntBytes(c.modulus);
        EXPECT_EQ(ErrorOf([&] { TShKeyUtils::ImportPublicBlob(refused, small.ToBytes()); }), c.message);
    }
    // A public exponent of more than 64 bits verifies nothing: its arithmetic would take hours.
    TSSH2DataStream hugeExponent;
    hugeExponent.WriteAString("ssh-rsa");
    // 256 bytes starting with 0x7F make an exponent of 2047 bits. The import accepts it, and
    // Verify has to return false.
    hugeExponent.WriteMPIntBytes(TBytes(256, 0x7F));
    hugeExponent.WriteMPIntBytes(key.Rsa().n);
    TShKey slow;
    TShKeyUtils::ImportPublicBlob(slow, hugeExponent.ToBytes());
    // 200 bytes of 1 make a number of 1593 bits, well below the 2048-bit modulus, so the signature
    // is not refused for its size.
    EXPECT_FALSE(slow.Verify(Text("data"), TBytes(200, 1)));
}

TEST_F(TShKeyTest, StorageBlobsRoundTrip)
{
    for (const char *name : {"rsa2048", "dsa1024"}) {
        SCOPED_TRACE(name);
        TShKey key, copy, publicKey;
        LoadPrivate(name, key);
        copy.LoadFromStorageBlob(key.SaveToStorageBlob());
        EXPECT_TRUE(copy.IsEqual(key));
        EXPECT_TRUE(copy.GetIsPrivate());
        test::ImportOpenSshPublicKey(Pem(name) + QStringLiteral(".pub"), publicKey);
        TShKey publicCopy;
        // A public key takes the same round trip and must not come back as private.
        publicCopy.LoadFromStorageBlob(publicKey.SaveToStorageBlob());
        EXPECT_FALSE(publicCopy.GetIsPrivate());
        EXPECT_TRUE(publicCopy.IsEqual(key)); // one of the two is public: the public parts decide
    }
    TShKey key;
    EXPECT_EQ(ErrorOf([&] { key.SaveToStorageBlob(); }), "Key is not ready");
    EXPECT_EQ(ErrorOf([&] { key.LoadFromStorageBlob(TBytes{2, 0}); }), "Wrong data format");
    // Behind the prefix for a private key the body starts with the number 1 where the magic
    // belongs. The single byte further down ends before the second prefix byte.
    EXPECT_EQ(ErrorOf([&] { key.LoadFromStorageBlob(TBytes{1, 1, 0, 0, 0, 1, 0, 0, 0, 0}); }),
              "Key is broken");
    EXPECT_EQ(ErrorOf([&] { key.LoadFromStorageBlob(TBytes{1}); }), "Unexpected end of data packet");
    // None of the failed loads may leave the object looking usable.
    EXPECT_FALSE(key.Ready());
}

TEST_F(TShKeyTest, EqualityLooksAtPrivatePartsOnlyWhenBothHaveThem)
{
    TShKey a, b;
    LoadPrivate("rsa2048", a);
    LoadPrivate("rsa2048", b);
    EXPECT_TRUE(a.IsEqual(b));
    // The same e and n with another d: build it through the private-key blob.
    TSSH2DataStream data;
    // Both length fields stay 0 in this hand-made blob. The import below still succeeds, so it
    // does not rely on them for an unencrypted blob.
    data.WriteInt32(0);
    const auto &rsa = a.Rsa();
    const TBytes otherD = [&] {
        TBytes d = rsa.d;
        // Flipping the second-lowest bit changes d by 2 and keeps it odd. It happens on a copy, so
        // the key a keeps its own d.
        d.back() ^= 2;
        return d;
    }();
    // The same order as in PrivateBlobFromPem: e, d, n, u, p, q.
    for (const TBytes *value : {&rsa.e, &otherD, &rsa.n, &rsa.u, &rsa.p, &rsa.q})
        data.WriteBitCountInteger(TBigInteger::CreateFromBytes(*value));
    TSSH2DataStream blob;
    blob.WriteInt32(0x3F6FF9EBu);
    blob.WriteInt32(0);
    blob.WriteAString("if-modn{sign{rsa-pkcs1-sha1},encrypt{rsa-pkcs1v2-oaep}}");
    blob.WriteAString("none");
    blob.WriteString(data.ToBytes());
    // b already holds a key; the import replaces its values, and the comparison after it depends
    // on that.
    ASSERT_TRUE(b.ImportPrivateBlob(blob.ToBytes(), QString()));
    EXPECT_FALSE(a.IsEqual(b));
    TShKey dsa;
    LoadPrivate("dsa1024", dsa);
    EXPECT_FALSE(a.IsEqual(dsa));
}

TEST_F(TShKeyTest, PrivateBlobsWithAndWithoutPassphrase)
{
    TShKey key;
    LoadPrivate("rsa2048", key);
    const TBytes plain = key.ExportPrivateBlob(QString());
    // Without passphrase: no padding, the length field is the key data's size minus 4.
    TSSH2DataReader reader(plain);
    EXPECT_EQ(reader.ReadInt32(), 0x3F6FF9EBu);
    // The second field is the size of the whole blob, including the 8 bytes read so far.
    EXPECT_EQ(reader.ReadInt32(), plain.size());
    reader.ReadString();
    EXPECT_EQ(reader.ReadString(), Text("none"));
    const TBytes keyData = reader.ReadString();
    EXPECT_EQ(TSSH2DataReader(keyData).ReadInt32(), keyData.size() - 4);

    const TBytes encrypted = key.ExportPrivateBlob(QStringLiteral("s3cret"));
    TSSH2DataReader encryptedReader(encrypted);
    encryptedReader.ReadInt32();
    encryptedReader.ReadInt32();
    encryptedReader.ReadString();
    EXPECT_EQ(encryptedReader.ReadString(), Text("3des-cbc"));
    // 3DES works on blocks of 8 bytes, so the encrypted key data is padded to a multiple of 8.
    EXPECT_EQ(encryptedReader.ReadString().size() % 8, 0u);

    TShKey restored;
    ASSERT_TRUE(restored.ImportPrivateBlob(encrypted, QStringLiteral("s3cret")));
    const auto &a = key.Rsa(), &b = restored.Rsa();
    EXPECT_EQ(std::tie(a.e, a.d, a.n, a.u, a.p, a.q), std::tie(b.e, b.d, b.n, b.u, b.p, b.q));
    TShKey wrong;
    // A wrong passphrase can end in three ways: the import returns false, it raises, or it takes
    // the garbage for a key. In the last case the private exponent must at least differ from the
    // real one.
    try {
        if (wrong.ImportPrivateBlob(encrypted, QStringLiteral("other"))) {
            EXPECT_NE(wrong.Rsa().d, a.d);
        }
    } catch (const EShError &) {
        // garbage lengths: also a refusal
    }

    TSSH2DataStream otherCipher;
    otherCipher.WriteInt32(0x3F6FF9EBu);
    otherCipher.WriteInt32(0);
    otherCipher.WriteAString("if-modn{sign{rsa-pkcs1-sha1},encrypt{rsa-pkcs1v2-oaep}}");
    otherCipher.WriteAString("aes128-cbc");
    otherCipher.WriteString(keyData);
    // An unknown cipher name and a wrong magic are answered with false, while a blob that ends too
    // early raises.
    EXPECT_FALSE(restored.ImportPrivateBlob(otherCipher.ToBytes(), QString()));
    TBytes badMagic = plain;
    badMagic[0] ^= 1;
    EXPECT_FALSE(restored.ImportPrivateBlob(badMagic, QString()));
    EXPECT_EQ(ErrorOf([&] { restored.ImportPrivateBlob(TBytes(plain.begin(), plain.end() - 9), QString()); }),
              "Unexpected end of data packet");

    // The passphrase key: MD5(P) followed by the first 8 bytes of MD5(P MD5(P)).
    const TBytes p = Text("s3cret");
    // 24 bytes is the key length of 3DES. Two MD5 digests give 32, of which the last 8 go unused.
    const TBytes derived = TShKey::DeriveKey(p, TBytes(), true, 1, 24);
    TMD5CryptoServiceProvider md5;
    const TBytes d1 = md5.ComputeHash(p);
    TBytes second = p;
    second.insert(second.end(), d1.begin(), d1.end());
    const TBytes d2 = md5.ComputeHash(second);
    EXPECT_EQ(TBytes(derived.begin(), derived.begin() + 16), d1);
    EXPECT_EQ(TBytes(derived.begin() + 16, derived.end()), TBytes(d2.begin(), d2.begin() + 8));
}

TEST_F(TShKeyTest, CryptoApiBlobLayout)
{
    TShKey rsa, rsaPublic, dsa;
    LoadPrivate("rsa2048", rsa);
    test::ImportOpenSshPublicKey(Pem("rsa2048") + QStringLiteral(".pub"), rsaPublic);
    LoadPrivate("dsa1024", dsa);
    const TBytes privateBlob = rsa.ExportCryptoApiBlob();
    // Behind 20 header bytes come the modulus and the private exponent with 256 bytes each and
    // five values of half that length: 512 + 640 = 1152, which is 9 * 2048 / 16.
    EXPECT_EQ(privateBlob.size(), 20u + 9 * 2048 / 16);
    EXPECT_EQ(ToHex(TBytes(privateBlob.begin(), privateBlob.begin() + 12)), "0702000000a4000052534132");
    // The public exponent 65537, or 0x00010001, with its low byte first.
    EXPECT_EQ(ToHex(TBytes(privateBlob.begin() + 16, privateBlob.begin() + 20)), "01000100");
    EXPECT_EQ(privateBlob[20], rsa.Rsa().n.back()); // little-endian modulus
    const TBytes publicBlob = rsaPublic.ExportCryptoApiBlob();
    EXPECT_EQ(publicBlob.size(), 20u + 2048 / 8);
    EXPECT_EQ(ToHex(TBytes(publicBlob.begin() + 8, publicBlob.begin() + 12)), "52534131");
    // 8 + 256 + 12 = 276 bytes are the whole public blob. The private blob holds the same modulus
    // at the same place, but the headers differ, so the two ranges must not be equal.
    EXPECT_EQ(TBytes(publicBlob.begin(), publicBlob.begin() + 8 + 256 + 12) ==
                  TBytes(privateBlob.begin(), privateBlob.begin() + 8 + 256 + 12),
              false);
    const TBytes dsaBlob = dsa.ExportCryptoApiBlob();
    // p and g take 128 bytes each. The other 80 are 16 of header, 20 each for q and the private
    // value, and 24 for the seed structure at the end.
    EXPECT_EQ(dsaBlob.size(), 2u * 1024 / 8 + 80);
    // The seed structure starts with a 4-byte counter; all bits set says that no seed is given.
    EXPECT_EQ(ToHex(TBytes(dsaBlob.end() - 24, dsaBlob.end() - 20)), "ffffffff");
    TShKey notReady;
    EXPECT_EQ(ErrorOf([&] { notReady.ExportCryptoApiBlob(); }), "Key is not ready");
}

TEST(TRSAUtilTest, RemovesPkcs1Padding)
{
    // The leading zero byte may be absent, since it disappears when the block has been handled as
    // a number. Type 1 is padded with FF bytes, type 2 with arbitrary nonzero ones, and the data
    // follows the zero that ends the padding.
    const struct { const char *hex; int type; const char *result; } cases[] = {
        {"0001ffffff00616263", 1, "616263"}, {"01ffff00616263", 1, "616263"},
        {"0001ff000000616263", 1, "616263"}, // every zero after the padding is skipped
        {"0002a1b2c300616263", 2, "616263"}};
    for (const auto &c : cases)
        EXPECT_EQ(ToHex(TRSAUtil::RemovePKCS1Padding(test::Hex(c.hex), c.type)), c.result) << c.hex;
    // In order: the wrong type byte, a byte other than FF inside type 1 padding, no zero after the
    // padding, nothing behind the zeros, and empty input. The digit ending the first and last
    // message is the type asked for.
    const struct { const char *hex; int type; const char *message; } failures[] = {
        {"0002ffff00616263", 1, "Invalid PKCS1 padding1"},
        {"0001ff1100616263", 1, "Invalid PKCS1 padding, data is corrupted"},
        {"0001ffff", 1, "Invalid PKCS1 padding, data is corrupted"},
        {"0001ffff0000", 1, "Invalid PKCS1 padding, data is corrupted"},
        {"", 2, "Invalid PKCS1 padding2"}};
    for (const auto &c : failures)
        EXPECT_EQ(ErrorOf([&] { TRSAUtil::RemovePKCS1Padding(test::Hex(c.hex), c.type); }), c.message) << c.hex;
}

TEST(TFormatTest, WritesReversedAndZeroFilled)
{
    TBytes buffer(8, 0xEE);
    // The field covers offsets 2 to 6. The four bytes go in from last to first as 03 02 01 00, the
    // fifth place is filled with zero, and the EE bytes around the field stay untouched.
    TFormat::WriteReversed(buffer, 2, TBytes{0, 1, 2, 3}, 5);
    EXPECT_EQ(ToHex(buffer), "eeee0302010000ee");
    // Offset 6 with a width of 3 would end at 9 in a buffer of 8. The next call has three bytes
    // for a field of two, which raises instead of cutting the value off.
    EXPECT_THROW(TFormat::WriteReversed(buffer, 6, TBytes{1, 2, 3}, 3), EShError);
    EXPECT_THROW(TFormat::WriteReversed(buffer, 0, TBytes{1, 2, 3}, 2), EShError);
}

} // namespace tolvane
