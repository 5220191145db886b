/*
 * Checks the digest classes against published vectors and against OpenSSL. The first test takes
 * whole messages through DigestOf, twice on each object, to show that it starts afresh. The second
 * feeds the same message in parts through HashPart, closes it with HashLastPart and reads
 * LastDigest, with lengths chosen around the point where padding needs another block. A small
 * subclass turns SHA-1 into SHA-0 by switching off one step.
 */
#include "data/memory/crypto/UDlHash.h"

#include "CryptoTestSupport.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md4.h>
#include <openssl/md5.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace tolvane;
using namespace tolvane::dlcrypto;
using namespace tolvane::test;

namespace {

// SHA-1 without the rotation of the message schedule: SHA-0.
class TSha0 : public THashSHA1
{
public:
    // While the base constructor runs, a virtual call cannot reach this class, so the digest is
    // started again here to clear the flag for the first message.
    TSha0() { TSha0::StartDigest(); }
    void StartDigest() override
    {
        // The base call comes first, so whatever it does to the flag is overridden. Because this
        // is the virtual start, the flag is also cleared on each restart through it.
        THashSHA1::StartDigest();
        FRotateSchedule = false;
    }
};

// 80 characters fill one 64-byte block and leave 16 for a second, so the state has to carry over
// between blocks.
constexpr const char *Eighty =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

using THashFactory = std::function<std::unique_ptr<THashAlgorithm>()>;

QByteArray OpenSslDigest(int size, const QByteArray &bytes)
{
    // Size 20 selects SHA-1 and any other size MD5, which writes 16 bytes, so the size has to be
    // 16 or 20.
    QByteArray digest(size, '\0');
    if (size == 20)
        SHA1(Data(bytes), size_t(bytes.size()), Data(digest));
    else
        MD5(Data(bytes), size_t(bytes.size()), Data(digest));
    return digest;
}

} // namespace

TEST(Hashes, MatchThePublishedVectors)
{
    // The cases hold references to these factories, so the four variables have to live as long as
    // the array.
    const THashFactory md4 = [] { return std::make_unique<THashMD4>(); };
    const THashFactory md5 = [] { return std::make_unique<THashMD5>(); };
    const THashFactory sha1 = [] { return std::make_unique<THashSHA1>(); };
    const THashFactory sha0 = [] { return std::make_unique<TSha0>(); };
    const struct
    {
        const char *name;
        const THashFactory &make;
        const char *message, *digest;
    } cases[] = {
        {"MD4", md4, "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"MD4", md4, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"MD4", md4, Eighty,
         "e33b4ddc9c38f2199c3e7b164fcc0536"},
        {"MD5", md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"MD5", md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"MD5", md5, Eighty,
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"SHA-1", sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"SHA-1", sha1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"SHA-0", sha0, "abc", "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of \"" + c.message + "\"");
        auto hash = c.make();
        const QByteArray message(c.message);
        EXPECT_EQ(ToHex(hash->DigestOf(message)), QByteArray(c.digest));
        // The object starts again after each digest.
        EXPECT_EQ(ToHex(hash->DigestOf(message)), QByteArray(c.digest));
    }
}

TEST(Hashes, PartsAndPaddingBoundariesAgreeWithOpenSsl)
{
    // 55 bytes pad into one block, 56 need two; parts of any size make the same digest.
    for (const int length : {0, 1, 55, 56, 63, 64, 65, 119, 120, 1000}) {
        const QByteArray message = SampleBytes(length, quint32(length) + 1);
        // 7 does not divide the 64-byte block, so bytes have to wait between calls; 100 runs past
        // a block within a single call.
        for (const int part : {1, 7, 64, 100}) {
            SCOPED_TRACE(std::to_string(length) + " bytes in parts of " + std::to_string(part));
            THashSHA1 sha1;
            THashMD5 md5;
            QByteArray copy(length, '\0');
            for (qsizetype at = 0; at < length; at += part) {
                const qsizetype n = std::min<qsizetype>(part, length - at);
                // HashPart also copies its input to the output buffer when one is given, which the
                // comparison with copy checks. MD5 gets a null output and hashes without copying.
                sha1.HashPart(Data(message), at, n, Data(copy), at);
                md5.HashPart(Data(message), at, n, nullptr, 0);
            }
            // With length 0 the loop makes no call, so nothing has started and the digest comes
            // from HashLastPart alone.
            EXPECT_EQ(sha1.Busy(), length > 0);
            sha1.HashLastPart(Data(message), 0, 0);
            md5.HashLastPart(Data(message), 0, 0);
            EXPECT_FALSE(sha1.Busy());
            EXPECT_EQ(copy, message);
            EXPECT_EQ(ToHex(sha1.LastDigest()), ToHex(OpenSslDigest(20, message)));
            EXPECT_EQ(ToHex(md5.LastDigest()), ToHex(OpenSslDigest(16, message)));
        }
    }
}
