/*
 * Tests TBigInteger in two ways: fixed cases pin down parsing, printing, signs and error messages,
 * and random operands go through the same operation here and in OpenSSL's BIGNUM. RandomPair
 * builds one value on both sides from the same bytes. Most results are then compared as
 * hexadecimal text, ours through Hex and OpenSSL's through BnText, which brings both to the same
 * form. The random tests use fixed seeds and trace the round number, so a failing round can be run
 * again.
 */
#include "ssh/ShBigInteger.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/rand.h>

#include <functional>
#include <memory>
#include <random>

namespace tolvane {

namespace {

// Goes through the text parser, which also makes it the way the fixed cases get their negative
// operands.
TBigInteger Big(const char *text, int radix = 10)
{
    return TBigInteger::CreateFromString(QString::fromLatin1(text), radix);
}

// Turns a missing exception into a text that matches no expected message, so the comparison fails
// legibly. Only EShError is caught; another exception type leaves the function and fails the test.
QString Message(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EShError &error) {
        return error.Message();
    }
    return QStringLiteral("(no error)");
}

using TBn = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

// The deleter has to be passed along because its type is a plain function pointer. The new number
// starts at zero.
TBn NewBn()
{
    return TBn(BN_new(), &BN_free);
}

// The same value on both sides: random magnitude of up to maxBits bits, random sign.
struct TPair
{
    TBigInteger ours;
    TBn theirs = NewBn();
};

// The bit count only selects a length in whole bytes, so it is rounded up: 300 bits become 38
// bytes, which can hold 304. Leading bytes may be zero, which makes shorter values possible as
// well.
TPair RandomPair(std::mt19937 &random, int maxBits, bool allowNegative)
{
    const int bits = std::uniform_int_distribution<int>(1, maxBits)(random);
    TBytes bytes(std::size_t((bits + 7) / 8));
    for (auto &b : bytes)
        b = std::uint8_t(random());
    // Runs of 00 and FF words reach the carry and estimate corrections of the long division.
    if (random() % 4 == 0)
        for (std::size_t i = 0; i < bytes.size(); i += 1 + random() % 7)
            bytes[i] = random() % 2 ? 0xFF : 0x00;
    TPair pair;
    // Both libraries read the bytes as an unsigned big-endian magnitude, so the sign has to be set
    // separately on each side.
    pair.ours = TBigInteger::CreateFromBytes(bytes);
    BN_bin2bn(bytes.data(), int(bytes.size()), pair.theirs.get());
    // Zero is left out because it has no negative form.
    if (allowNegative && random() % 2 && !pair.ours.IsZero()) {
        pair.ours = TBigInteger::Negate(pair.ours);
        BN_set_negative(pair.theirs.get(), 1);
    }
    return pair;
}

// BN_bn2hex writes whole bytes, so 0x1A5 comes out as 01A5, while our printing has no leading
// zeros. The zeros behind a possible minus sign are cut: -0F becomes -F.
std::string BnText(const BIGNUM *value)
{
    char *hex = BN_bn2hex(value);
    std::string text = hex;
    // The text belongs to OpenSSL's allocator and may be released only after it has been copied.
    OPENSSL_free(hex);
    const std::size_t sign = text[0] == '-' ? 1 : 0;
    const std::size_t first = text.find_first_not_of('0', sign);
    if (first == std::string::npos)
        return "0";
    return text.substr(0, sign) + text.substr(first);
}

std::string Hex(const TBigInteger &value)
{
    return TBigInteger::ToStringRadix(value, 16).toStdString();
}

} // namespace

TEST(TBigIntegerTest, ParsesAndPrintsInEveryRadix)
{
    // Letters count from 10 in either case, so zz in radix 36 is 35 * 36 + 35 = 1295. Spaces
    // around the digits are skipped and an empty text is zero. The long decimal is 2 to the power
    // of 128, which takes more than four 32-bit words.
    const struct { const char *text; int radix; const char *decimal; } cases[] = {
        {"FF", 16, "255"}, {"ff", 16, "255"}, {"-1A", 16, "-26"}, {"  101 ", 2, "5"},
        {"zz", 36, "1295"}, {"", 10, "0"},
        {"340282366920938463463374607431768211456", 10, "340282366920938463463374607431768211456"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Big(c.text, c.radix).ToString(), QString::fromLatin1(c.decimal));
    }
    EXPECT_EQ(TBigInteger::ToStringRadix(TBigInteger(255), 16), QStringLiteral("FF"));
    EXPECT_EQ(TBigInteger::ToStringRadix(TBigInteger(255), 2), QStringLiteral("11111111"));
    EXPECT_EQ(TBigInteger::ToStringRadix(Big("-26"), 16), QStringLiteral("-1A"));
    EXPECT_EQ(TBigInteger::ToStringRadix(TBigInteger(), 7), QStringLiteral("0"));
}

TEST(TBigIntegerTest, RefusesBadTextAndRadix)
{
    // A minus sign is accepted only in front, and once. With no digits or only a zero behind it,
    // the magnitude is zero and the error is a different one. A radix above 36 does not turn
    // punctuation or inner spaces into digits.
    const struct { const char *text; int radix; const char *message; } cases[] = {
        {"G", 16, "Invalid string in constructor"}, {"1-2", 10, "Invalid string in constructor"},
        {"--5", 10, "Invalid string in constructor"}, {"9", 8, "Invalid string in constructor"},
        {"-0", 10, "Negative underflow in constructor"}, {"-", 10, "Negative underflow in constructor"},
        {"1!", 100, "Invalid string in constructor"}, {"1 2", 1000, "Invalid string in constructor"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Message([&] { Big(c.text, c.radix); }), QString::fromLatin1(c.message));
    }
    EXPECT_EQ(Message([] { TBigInteger::ToStringRadix(TBigInteger(5), 37); }),
              QStringLiteral("Radix must be in following range: [2..36]"));
    EXPECT_EQ(Message([] { TBigInteger::ToStringRadix(TBigInteger(5), 1); }),
              QStringLiteral("Radix must be in following range: [2..36]"));
}

TEST(TBigIntegerTest, BytesAreUnsignedBigEndianWithoutLeadingZeros)
{
    EXPECT_EQ(TBigInteger::CreateFromBytes(TBytes{0, 0, 1}).ToString(), QStringLiteral("1"));
    EXPECT_EQ(TBigInteger::GetBytes(TBigInteger::CreateFromBytes(TBytes{0, 0, 1})), TBytes{1});
    // Zero still yields one byte, not an empty array.
    EXPECT_EQ(TBigInteger::GetBytes(TBigInteger()), TBytes{0});
    // No 00 byte is put before a set top bit, so a caller that needs a signed form must add it.
    EXPECT_EQ(TBigInteger::GetBytes(TBigInteger(0x80)), TBytes{0x80});
    EXPECT_EQ(TBigInteger::CreateFromBytes(TBytes{0xFF, 0xFF}).ToString(), QStringLiteral("65535"));
    EXPECT_TRUE(TBigInteger::CreateFromBytes(TBytes{}).IsZero());
    // Offset 1 and count 2 select the bytes 1 and 2: 1 * 256 + 2 = 258.
    EXPECT_EQ(TBigInteger::CreateFromBytes(TBytes{9, 1, 2, 3}, 1, 2).ToString(),
              QStringLiteral("258"));
    // clang 14 cannot capture a structured binding; the init-captures copy them.
    for (const auto &[offset, count] : {std::pair{1, 4}, {-1, 1}, {0, -1}, {5, 0}})
        EXPECT_EQ(Message([offset = offset, count = count] {
                      // The pairs are a range running past the end, a negative offset, a negative
                      // count, and an offset beyond the four bytes, which is refused even with a
                      // count of zero.
                      TBigInteger::CreateFromBytes(TBytes{1, 2, 3, 4}, offset, count);
                  }),
                  QStringLiteral("Byte overflow in constructor"))
            << offset << "," << count;
    // Here the most significant word comes first: 1 * 2^32 + 0.
    const std::uint32_t words[] = {1, 0};
    EXPECT_EQ(TBigInteger::CreateFromWords(words, 1).ToString(), QStringLiteral("4294967296"));
    EXPECT_EQ(TBigInteger::BitCount(TBigInteger(std::uint64_t(1) << 32)), 33);
    EXPECT_EQ(TBigInteger::BitCount(TBigInteger()), 0);
    // Create takes the low word first, the opposite order to CreateFromWords.
    EXPECT_EQ(TBigInteger::Create(0, 1).ToString(), QStringLiteral("4294967296"));
}

TEST(TBigIntegerTest, SignedDivisionTruncates)
{
    // The quotient is cut towards zero and the remainder takes the sign of the dividend: -7 = -2 *
    // 3 - 1. Rounding down would give -3 and 2 instead.
    const struct { const char *a, *b, *quotient, *remainder; } cases[] = {
        {"-7", "3", "-2", "-1"}, {"7", "-3", "-2", "1"}, {"-7", "-3", "2", "-1"},
        {"2", "5", "0", "2"}, {"-2", "5", "0", "-2"}, {"0", "5", "0", "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(TBigInteger::Divide(Big(c.a), Big(c.b)).ToString(), QString::fromLatin1(c.quotient));
        EXPECT_EQ(TBigInteger::Mod(Big(c.a), Big(c.b)).ToString(), QString::fromLatin1(c.remainder));
    }
    EXPECT_EQ(Message([] { TBigInteger::Divide(TBigInteger(1), TBigInteger()); }),
              QStringLiteral("Division by zero"));
    EXPECT_EQ(Message([] { TBigInteger::ModPow(TBigInteger(2), TBigInteger(3), TBigInteger()); }),
              QStringLiteral("Division by zero"));
}

TEST(TBigIntegerTest, ModularInverseAndPower)
{
    // 4^13 is 67108864, which is 135027 * 497 + 445.
    EXPECT_EQ(TBigInteger::ModPow(TBigInteger(4), TBigInteger(13), TBigInteger(497)).ToString(),
              QStringLiteral("445"));
    EXPECT_EQ(TBigInteger::ModPow(TBigInteger(4), TBigInteger(), TBigInteger(497)).ToString(),
              QStringLiteral("1"));
    // Modulo 1 everything is 0, even where a loop starting from 1 might return that 1.
    EXPECT_EQ(TBigInteger::ModPow(TBigInteger(4), TBigInteger(3), TBigInteger(1)).ToString(),
              QStringLiteral("0"));
    // A negative base with an odd exponent gives the negated power of its magnitude.
    EXPECT_EQ(TBigInteger::ModPow(Big("-4"), TBigInteger(13), TBigInteger(497)).ToString(),
              QStringLiteral("-445"));
    EXPECT_EQ(TBigInteger::ModPow(Big("-4"), TBigInteger(2), TBigInteger(497)).ToString(),
              QStringLiteral("16"));
    EXPECT_EQ(Message([] { TBigInteger::ModPow(TBigInteger(4), Big("-1"), TBigInteger(7)); }),
              QStringLiteral("Only positive exponent allowed"));
    // 3 * 4 = 12, which leaves 1 modulo 11.
    EXPECT_EQ(TBigInteger::ModInverse(TBigInteger(3), TBigInteger(11)).ToString(),
              QStringLiteral("4"));
    // -3 is 8 modulo 11, and 8 * 7 = 56 = 5 * 11 + 1. The inverse comes back positive although the
    // value is negative.
    EXPECT_EQ(TBigInteger::ModInverse(Big("-3"), TBigInteger(11)).ToString(), QStringLiteral("7"));
    // 6 and 9 share the factor 3, and 0 has no inverse. A modulus of zero gives this same message,
    // not the one for division by zero.
    for (const auto &[a, m] : {std::pair{6, 9}, {0, 7}, {4, 0}})
        EXPECT_EQ(Message([a = a, m = m] {
                      TBigInteger::ModInverse(TBigInteger(a), TBigInteger(m));
                  }),
                  QStringLiteral("The BigInteger value has no inverse"))
            << a << " mod " << m;
}

// Every operation against OpenSSL's BIGNUM on random operands of many sizes.
TEST(TBigIntegerTest, AgreesWithOpenSslOnRandomOperands)
{
    std::mt19937 random(20261212);
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), &BN_CTX_free);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        // The first half stays at a few words, the second reaches about 35 words of 32 bits.
        const int maxBits = round < 1500 ? 200 : 1100;
        TPair a = RandomPair(random, maxBits, true);
        TPair b = RandomPair(random, maxBits, true);
        TBn expected = NewBn();
        BN_add(expected.get(), a.theirs.get(), b.theirs.get());
        ASSERT_EQ(Hex(TBigInteger::Add(a.ours, b.ours)), BnText(expected.get()));
        BN_sub(expected.get(), a.theirs.get(), b.theirs.get());
        ASSERT_EQ(Hex(TBigInteger::Subtract(a.ours, b.ours)), BnText(expected.get()));
        BN_mul(expected.get(), a.theirs.get(), b.theirs.get(), ctx.get());
        ASSERT_EQ(Hex(TBigInteger::Multiply(a.ours, b.ours)), BnText(expected.get()));
        ASSERT_EQ(TBigInteger::Compare(a.ours, b.ours) < 0, BN_cmp(a.theirs.get(), b.theirs.get()) < 0);
        // BN_div also truncates towards zero, so quotient and remainder can be compared without
        // adjusting signs. A zero divisor has its own fixed cases.
        if (!b.ours.IsZero()) {
            TBn remainder = NewBn();
            BN_div(expected.get(), remainder.get(), a.theirs.get(), b.theirs.get(), ctx.get());
            ASSERT_EQ(Hex(TBigInteger::Divide(a.ours, b.ours)), BnText(expected.get()));
            ASSERT_EQ(Hex(TBigInteger::Mod(a.ours, b.ours)), BnText(remainder.get()));
        }
        // Shifts of 0 to 99 include none at all, whole words such as 32 and 64, and mixtures of
        // words and bits.
        const int shift = int(random() % 100);
        BN_lshift(expected.get(), a.theirs.get(), shift);
        ASSERT_EQ(Hex(TBigInteger::ShiftLeft(a.ours, shift)), BnText(expected.get()));
        char *decimal = BN_bn2dec(a.theirs.get());
        const QString theirs = QString::fromLatin1(decimal);
        OPENSSL_free(decimal);
        ASSERT_EQ(a.ours.ToString().toStdString(), theirs.toStdString());
    }
}

TEST(TBigIntegerTest, ModularArithmeticAgreesWithOpenSsl)
{
    std::mt19937 random(4711);
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), &BN_CTX_free);
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(round);
        const int maxBits = round < 900 ? 300 : 2100;
        // All three operands stay non-negative because the libraries differ for a negative base:
        // OpenSSL reduces into 0 to modulus - 1, while ModPow negates the result, as the -445
        // above shows.
        TPair base = RandomPair(random, maxBits, false);
        // In the last hundred rounds the other operands are long, and the exponent is kept short
        // because its length drives the cost of the power.
        TPair exponent = RandomPair(random, round < 900 ? 300 : 160, false);
        TPair modulus = RandomPair(random, maxBits, false);
        // A modulus of zero has no result to compare, and one reduces every power to zero.
        if (BN_is_zero(modulus.theirs.get()) || BN_is_one(modulus.theirs.get()))
            continue;
        TBn expected = NewBn();
        BN_mod_exp(expected.get(), base.theirs.get(), exponent.theirs.get(), modulus.theirs.get(), ctx.get());
        ASSERT_EQ(Hex(TBigInteger::ModPow(base.ours, exponent.ours, modulus.ours)),
                  BnText(expected.get()));
        // OpenSSL returns null when base and modulus share a factor, so it decides for each round
        // whether ours must give the same inverse or throw.
        if (BN_mod_inverse(expected.get(), base.theirs.get(), modulus.theirs.get(), ctx.get()))
            ASSERT_EQ(Hex(TBigInteger::ModInverse(base.ours, modulus.ours)),
                      BnText(expected.get()));
        else
            ASSERT_THROW(TBigInteger::ModInverse(base.ours, modulus.ours), EShError);
    }
}

} // namespace tolvane
