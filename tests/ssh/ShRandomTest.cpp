/*
 * Checks the shift-register generator against known values and the library generator for output
 * that does not repeat. The register tests start from one fixed key and IV, so two generators
 * built alike can be compared byte for byte, both in output and in register content. The last test
 * has no fixed values to compare with and only asks that draws differ.
 */
#include "ShTestUtil.h"
#include "ssh/ShRNG.h"

#include <gtest/gtest.h>

#include <set>

namespace tolvane {

namespace {

const TBytes Key(56, 0x11);
const TBytes IV(8, 0x22);

} // namespace

TEST(TShRandomLfsrTest, FeedbackTableOfTheE1Polynomial)
{
    TShRandom_LFSR random(Key, IV);
    EXPECT_EQ(random.Size(), 128);
    // The entry for 1 is 0xE1 with its bits reversed, 0x87. The other single-bit entries are that
    // value shifted: 0x87 << 1 = 0x010E and 0x87 << 7 = 0x4380.
    EXPECT_EQ(random.FeedbackTable()[1], 0x0087);
    EXPECT_EQ(random.FeedbackTable()[2], 0x010E);
    EXPECT_EQ(random.FeedbackTable()[0x80], 0x4380);
    EXPECT_EQ(random.FeedbackTable()[0], 0);
    EXPECT_EQ(TShRandom_LFSR::Polynomials[9].Size, 128);
    EXPECT_EQ(TShRandom_LFSR::Polynomials[9].Polynomial, 0xE1);
}

TEST(TShRandomLfsrTest, SameKeyIVAndSeedGiveTheSameBytes)
{
    TShRandom_LFSR a(Key, IV), b(Key, IV);
    const std::uint8_t seed[] = {1, 2, 3, 4, 5, 6, 7, 8};
    a.Seed(seed, 0, 8);
    b.Seed(seed, 0, 8);
    TBytes x(40), y(40);
    a.GetBytes(x, 0, 40);
    b.GetBytes(y, 0, 40);
    EXPECT_EQ(x, y);
    // Key and seed stay the same, so the IV alone must account for the different output.
    TShRandom_LFSR other(Key, TBytes(8, 0x23));
    other.Seed(seed, 0, 8);
    TBytes z(40);
    other.GetBytes(z, 0, 40);
    EXPECT_NE(x, z);
    // Nothing is written for a count of 0.
    TBytes untouched(4, 0xEE);
    a.GetBytes(untouched, 0, 0);
    EXPECT_EQ(untouched, TBytes(4, 0xEE));
    // A range beyond the buffer is refused, not written past it.
    EXPECT_THROW(a.GetBytes(untouched, 2, 3), EShError);
    EXPECT_THROW(a.GetBytes(untouched, -1, 1), EShError);
    EXPECT_EQ(untouched, TBytes(4, 0xEE));
}

TEST(TShRandomLfsrTest, SeedBytesBeyondTheRegisterAddOntoItsStart)
{
    std::uint8_t twenty[20], sixteen[16];
    for (int i = 0; i < 20; ++i)
        twenty[i] = std::uint8_t(0xF0 + i);
    for (int i = 0; i < 16; ++i)
        sixteen[i] = twenty[i];
    // The register has 16 bytes, so seed bytes 16 to 19 land on bytes 0 to 3 again. They are
    // added, not XORed: 0xF1 and 0x01 give 0xF2, where XOR would give 0xF0.
    for (int i = 0; i < 4; ++i)
        sixteen[i] = std::uint8_t(twenty[i] + twenty[16 + i]);
    TShRandom_LFSR a(Key, IV), b(Key, IV);
    a.Seed(twenty, 0, 20);
    b.Seed(sixteen, 0, 16);
    EXPECT_EQ(a.Register(), b.Register());
}

TEST(TShRandomLfsrTest, StepWrapsAndFeedsTheByteBefore)
{
    TShRandom_LFSR random(Key, IV);
    for (int i = 0; i < 15; ++i)
        random.Step();
    EXPECT_EQ(random.ReadPosition(), 15);
    random.Step();
    EXPECT_EQ(random.ReadPosition(), 0);
    // Taken ahead of the step, which replaces byte 0 with the low half of its table entry and XORs
    // the high half into byte 15, its neighbour around the ring.
    const auto before = random.Register();
    const std::uint8_t out = random.Step();
    const std::uint16_t t = random.FeedbackTable()[before[0]];
    EXPECT_EQ(out, before[0]);
    EXPECT_EQ(random.Register()[0], std::uint8_t(t));
    EXPECT_EQ(random.Register()[15], std::uint8_t(before[15] ^ (t >> 8)));
}

TEST(TShSystemRandomTest, LibraryGeneratorDrawsFromTheSystem)
{
    TShRandom &random = ShRandom();
    std::set<TBytes> seen;
    // The set drops duplicates, so a size of 8 means that all draws differ. If Seed reset the
    // generator, they would be equal.
    for (int i = 0; i < 8; ++i) {
        TBytes bytes(32);
        random.Seed(nullptr, 0, 0); // seeding cannot make it predictable
        random.GetBytes(bytes, 0, 32);
        seen.insert(bytes);
    }
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_NE(SystemRandomBytes(16), SystemRandomBytes(16));
}

} // namespace tolvane
