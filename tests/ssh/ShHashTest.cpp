/*
 * Checks the SSH hash and HMAC objects against published digests and against themselves when one
 * object serves several computations. Objects come by algorithm number from CipherFactory and
 * MACFactory or are built directly. Messages go in whole through ComputeHash, or in pieces through
 * the transform calls, whose final block makes the digest available from Hash(). Because the tests
 * reuse objects on purpose, state left over from one computation would show as a wrong digest in
 * the next. The last test covers the byte comparison ConstantTimeEquals.
 */
#include "ShTestUtil.h"
#include "ssh/ShAlgorithmSupport.h"
#include "ssh/ShHashAlgorithm.h"

#include <gtest/gtest.h>

namespace tolvane {

using test::ErrorOf;
using test::Hex;
using test::Text;
using test::ToHex;

TEST(THashAlgorithmTest, PublishedDigests)
{
    // The long SHA-1 message has 56 bytes. With the padding byte and the 8-byte length that makes
    // 65, one more than a 64-byte block holds, so this case needs a second block just for the
    // padding.
    const struct { int hash; const char *message, *digest; } cases[] = {
        {hashSHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {hashSHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {hashSHA1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {hashMD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {hashMD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {hashMD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {hashSHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {hashSHA512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        auto hash = CipherFactory::CreateHash(c.hash);
        EXPECT_EQ(ToHex(hash->ComputeHash(Text(c.message))), c.digest);
        // The object is ready again: a second computation is independent of the first.
        EXPECT_EQ(ToHex(hash->ComputeHash(Text(c.message))), c.digest);
    }
}

TEST(THashAlgorithmTest, PiecesGiveTheDigestOfTheWhole)
{
    // The sizes sit around the block borders: 55 bytes plus 1 padding byte and 8 length bytes fill
    // one 64-byte block exactly, 56 spill into a second, 63 to 65 surround a full block, and 200
    // span several.
    for (const int size : {55, 56, 63, 64, 65, 200}) {
        auto message = TBytes(std::size_t(size));
        // The factor 31 is odd and no size exceeds 256, so no byte value occurs twice in a
        // message, and a lost, repeated or swapped piece changes the input.
        for (int i = 0; i < size; ++i)
            message[std::size_t(i)] = std::uint8_t(i * 31);
        for (const int hashNumber : {hashSHA1, hashMD5}) {
            auto hash = CipherFactory::CreateHash(hashNumber);
            const TBytes whole = hash->ComputeHash(message);
            for (const int piece : {1, 63, 64, 65}) {
                SCOPED_TRACE(std::to_string(size) + " in pieces of " + std::to_string(piece));
                TBytes copy(message.size());
                int offset = 0;
                // The strict comparison leaves between 1 and piece bytes for the final call. For
                // 65 bytes in pieces of 64 that is one full piece and then 1 byte; for 64 bytes
                // the final call gets the whole message.
                for (; offset + piece < size; offset += piece)
                    hash->TransformBlock(message, offset, piece, copy, offset);
                hash->TransformFinalBlock(message, offset, size - offset);
                EXPECT_EQ(hash->Hash(), whole);
                EXPECT_FALSE(hash->Started());
            }
        }
    }
    // HashSize of a hash algorithm counts bits, 160 for the 20-byte SHA-1 digest, while HashSize
    // of a MAC is compared below with a size in bytes.
    TSHA1CryptoServiceProvider sha1;
    EXPECT_EQ(sha1.HashSize(), 160);
    // Offset 2 and count 3 reach to 5, past the 4 bytes given, and must raise instead of reading
    // on.
    EXPECT_THROW(sha1.ComputeHash(TBytes(4), 2, 3), EShError);
}

// As a transform the hash takes bytes in any pieces, leaves them unchanged, and finishes with the
// digest of them all.
TEST(THashAlgorithmTest, AsATransformItHashesThePiecesItPassesOn)
{
    TBytes message(150);
    for (std::size_t i = 0; i < message.size(); ++i)
        message[i] = std::uint8_t(i * 7 + 1);
    const TBytes original = message;
    for (const int hashNumber : {hashSHA1, hashMD5}) {
        SCOPED_TRACE(hashNumber);
        std::unique_ptr<THashAlgorithm> hash = CipherFactory::CreateHash(hashNumber);
        const TBytes whole = hash->ComputeHash(message);
        ICryptoTransform *transform = hash.get();
        EXPECT_TRUE(transform->CanTransformMultipleBlocks());
        EXPECT_TRUE(transform->CanReuseTransform());
        EXPECT_EQ(transform->InputBlockSize(), 1);
        EXPECT_EQ(transform->OutputBlockSize(), 1);
        for (int round = 0; round < 2; ++round) { // reusable: the second round is independent
            // The calls take 1, 64, 63 and 22 bytes, together the 150 of the message. The single
            // first byte puts the 64-byte piece across a block border, so the hash has to carry a
            // partial block from call to call.
            transform->TransformInPlace(message, 0, 1);
            TBytes copy(64);
            EXPECT_EQ(transform->TransformBlock(message, 1, 64, copy, 0), 64);
            EXPECT_EQ(copy, TBytes(message.begin() + 1, message.begin() + 65));
            transform->TransformInPlace(message, 65, 63);
            EXPECT_TRUE(hash->Started());
            transform->TransformFinalBlock(message, 128, 22);
            EXPECT_EQ(message, original);
            EXPECT_EQ(hash->Hash(), whole);
            EXPECT_FALSE(hash->Started());
        }
        // 140 + 11 is 151, one byte past the end of the message.
        EXPECT_THROW(transform->TransformInPlace(message, 140, 11), EShError);
    }
}

// Action 4 starts a computation from a state scrambled from the clock; every other action from
// the standard start values, whatever was fed before.
TEST(THashAlgorithmTest, BeginActionStartsAfreshAndScramblesOnlyForActionFour)
{
    for (const int hashNumber : {hashSHA1, hashMD5}) {
        auto hash = CipherFactory::CreateHash(hashNumber);
        const TBytes plain = hash->ComputeHash(Text("abc"));
        for (const int action : {0, 1, 2, 3, 4}) {
            SCOPED_TRACE(std::to_string(hashNumber) + " action " + std::to_string(action));
            // These nine bytes are fed and never finished, so BeginAction has an open computation
            // to discard.
            hash->HashCore(Text("left over"), 0, 9);
            hash->BeginAction(action);
            // ComputeHash has to continue from the state BeginAction left. If it reset the state
            // at its own start, the scrambled digest for action 4 would equal the plain one and
            // the check below would fail.
            const TBytes digest = hash->ComputeHash(Text("abc"));
            if (action == paScramble)
                EXPECT_NE(digest, plain);
            else
                EXPECT_EQ(digest, plain);
            EXPECT_EQ(hash->ComputeHash(Text("abc")), plain); // the next computation is plain
        }
    }
}

// RFC 2202 (HMAC-SHA-1, including the keys longer than a block) and RFC 4231 (SHA-2).
TEST(THMACTest, PublishedVectors)
{
    const std::string longKeyData =
        "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data";
    // Keys of 80 bytes are longer than SHA-1's 64-byte block, so HMAC replaces them by their
    // 20-byte digest; the shorter keys are used as they are and filled up to the block.
    const struct { int mac; TBytes key, data; const char *expected; } cases[] = {
        {macHmacSha1, TBytes(20, 0x0b), Text("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
        {macHmacSha1, Text("Jefe"), Text("what do ya want for nothing?"),
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {macHmacSha1, TBytes(20, 0xaa), TBytes(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {macHmacSha1, TBytes(80, 0xaa), Text("Test Using Larger Than Block-Size Key - Hash Key First"),
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {macHmacSha1, TBytes(80, 0xaa), Text(longKeyData.c_str()),
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
        {macHmacSha256, TBytes(20, 0x0b), Text("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {macHmacSha256, Text("Jefe"), Text("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {macHmacSha512, TBytes(20, 0x0b), Text("Hi There"),
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        HashTransformPtr mac = MACFactory::CreateMAC(c.mac, c.key);
        EXPECT_EQ(mac->HashSize(), MACFactory::GetMACSize(c.mac));
        EXPECT_EQ(ToHex(mac->ComputeHash(c.data)), c.expected);
        EXPECT_EQ(ToHex(mac->ComputeHash(c.data)), c.expected); // the key stays for the next packet
    }
    EXPECT_EQ(MACFactory::GetMACSize(macHmacSha1), 20);
    EXPECT_EQ(ErrorOf([] { MACFactory::CreateMAC(3, TBytes(20)); }), "Unknown algorithm 3");
}

TEST(THMACTest, KeyIsFixedOnceDataWasFed)
{
    THMAC hmac(std::make_unique<TSHA1CryptoServiceProvider>(), Text("Jefe"));
    hmac.SetKey(TBytes(20, 0x0b)); // nothing fed yet
    // TransformCore leaves the computation open. HMAC takes the key in ahead of the data, so a new
    // key could no longer apply to bytes already fed, and SetKey raises.
    hmac.TransformCore(Text("Hi There"), 0, 8);
    EXPECT_EQ(ErrorOf([&] { hmac.SetKey(Text("Jefe")); }),
              "Hash key cannot be changed after the first write to the stream");
    // An empty final block closes the computation. The digest is the published one for "Hi There"
    // under the 0x0b key, which shows that the refused SetKey changed nothing.
    hmac.TransformFinalBlock(TBytes(), 0, 0);
    EXPECT_EQ(ToHex(hmac.Hash()), "b617318655057264e28bc0b6fb378c8ef146be00");
    EXPECT_EQ(ErrorOf([] { THMAC(nullptr, TBytes(1)); }), "Invalid pointer operation");
    // An empty key is HMAC's all-zero key.
    THMAC empty(std::make_unique<TSHA1CryptoServiceProvider>(), TBytes());
    THMAC zero(std::make_unique<TSHA1CryptoServiceProvider>(), TBytes(64, 0));
    EXPECT_EQ(empty.ComputeHash(Text("x")), zero.ComputeHash(Text("x")));
    // Reused for message after message, and with a new key between them, as the packet layer
    // does: every result equals a fresh object's.
    for (const char *key : {"Jefe", "Jefe", "other key", "Jefe"}) {
        SCOPED_TRACE(key);
        // SetKey is accepted here because the computation before it was finished. The key list
        // covers setting the same key twice, changing it and going back to an earlier one.
        hmac.SetKey(Text(key));
        THMAC fresh(std::make_unique<TSHA1CryptoServiceProvider>(), Text(key));
        EXPECT_EQ(hmac.ComputeHash(Text("what do ya want for nothing?")),
                  fresh.ComputeHash(Text("what do ya want for nothing?")));
    }
}

TEST(ConstantTimeEqualsTest, ComparesLengthAndEveryByte)
{
    EXPECT_TRUE(ConstantTimeEquals(TBytes{}, TBytes{}));
    EXPECT_TRUE(ConstantTimeEquals(TBytes{1, 2, 3}, TBytes{1, 2, 3}));
    // The unequal pairs differ in the last byte, in length and in the first byte, so a comparison
    // that skips either end or ignores the length fails. Results are checked here, not timing.
    EXPECT_FALSE(ConstantTimeEquals(TBytes{1, 2, 3}, TBytes{1, 2, 4}));
    EXPECT_FALSE(ConstantTimeEquals(TBytes{1, 2, 3}, TBytes{1, 2}));
    EXPECT_FALSE(ConstantTimeEquals(TBytes{0, 2, 3}, TBytes{1, 2, 3}));
}

} // namespace tolvane
