#pragma once
#include "ssh/ShSSHUtil.h"
#include <QString>
#include <cstdint>
#include <vector>

namespace tolvane {

// The arbitrary-precision integer of the SSH library: Diffie-Hellman, RSA and DSA arithmetic and
// the wire's integer encodings. A value type: every operation returns a new value and leaves its
// operands alone. Held as sign and magnitude (32-bit words, least significant first, no high
// zero words), so equal values always compare equal.
class TBigInteger
{
public:
    TBigInteger() = default; // zero
    explicit TBigInteger(std::uint64_t value);

    static TBigInteger Create(std::uint32_t low, std::uint32_t high = 0);
    static TBigInteger CreateFromString(const QString &text, int radix);
    static TBigInteger CreateFromBytes(const TBytes &bytes);
    static TBigInteger CreateFromBytes(const TBytes &bytes, int offset, int count);
    static TBigInteger CreateFromBytes(const std::uint8_t *bytes, std::size_t count);
    // Words given most significant first; highest index is the index of the last one.
    static TBigInteger CreateFromWords(const std::uint32_t *words, int highestIndex);

    static TBigInteger Add(const TBigInteger &a, const TBigInteger &b);
    static TBigInteger Subtract(const TBigInteger &a, const TBigInteger &b);
    static TBigInteger Negate(const TBigInteger &a);
    static TBigInteger Multiply(const TBigInteger &a, const TBigInteger &b);
    static TBigInteger MultiplyInt(const TBigInteger &a, std::uint64_t value);
    // Truncating division: the quotient is negative when the signs differ, the remainder takes
    // the sign of a. A zero divisor raises EShError.
    static TBigInteger Divide(const TBigInteger &a, const TBigInteger &b);
    static TBigInteger Mod(const TBigInteger &a, const TBigInteger &b);
    static TBigInteger ShiftLeft(const TBigInteger &a, int bits);
    static TBigInteger ShiftRight(const TBigInteger &a, int bits); // of the magnitude

    static bool Equals(const TBigInteger &a, const TBigInteger &b);
    static bool NotEquals(const TBigInteger &a, const TBigInteger &b) { return !Equals(a, b); }
    static bool GreaterThan(const TBigInteger &a, const TBigInteger &b) { return Compare(a, b) > 0; }
    static bool LessThan(const TBigInteger &a, const TBigInteger &b) { return Compare(a, b) < 0; }
    static bool GreaterOrEqual(const TBigInteger &a, const TBigInteger &b) { return Compare(a, b) >= 0; }
    static bool LessOrEqual(const TBigInteger &a, const TBigInteger &b) { return Compare(a, b) <= 0; }
    static int Compare(const TBigInteger &a, const TBigInteger &b);

    static TBigInteger ModInverse(const TBigInteger &a, const TBigInteger &m);
    static TBigInteger ModPow(const TBigInteger &base, const TBigInteger &exponent,
                              const TBigInteger &modulus);

    static int BitCount(const TBigInteger &a);
    // Unsigned big-endian bytes of the magnitude without leading zero bytes; zero gives { 0 }.
    static TBytes GetBytes(const TBigInteger &a);
    static QString ToStringRadix(const TBigInteger &a, int radix);

    bool IsNegative() const { return FNegative; }
    bool IsZero() const { return FWords.empty(); }
    QString ToString() const { return ToStringRadix(*this, 10); }
    // The magnitude right-aligned in exactly width bytes (higher bytes dropped).
    TBytes GetBytesPadded(int width) const;

    bool operator==(const TBigInteger &other) const { return Equals(*this, other); }

private:
    using TWords = std::vector<std::uint32_t>;
    TBigInteger(TWords magnitude, bool negative);
    void Normalize();
    static int CompareMagnitude(const TWords &a, const TWords &b);
    static TWords AddMagnitude(const TWords &a, const TWords &b);
    static TWords SubtractMagnitude(const TWords &a, const TWords &b); // a >= b
    static TWords MultiplyMagnitude(const TWords &a, const TWords &b);
    static void DivideMagnitude(const TWords &a, const TWords &b, TWords *quotient,
                                TWords *remainder);
    static TWords ShiftLeftWords(const TWords &a, int bits);
    static TWords ShiftRightWords(const TWords &a, int bits);
    static TWords Barrett(const TWords &z, const TWords &m, const TWords &mu);

    TWords FWords;
    bool FNegative = false;
};

// The stored form of a value: unsigned big-endian without leading zero bytes.
inline TBytes Normalized(const TBytes &value)
{
    return TBigInteger::GetBytes(TBigInteger::CreateFromBytes(value));
}

} // namespace tolvane
