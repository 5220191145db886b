/*
 * Signed integers of arbitrary size, held as a magnitude of 32-bit words, least significant first,
 * and a sign flag. The word-level helpers see bare magnitudes and may leave zero words on top;
 * wrapping their result in a TBigInteger runs Normalize, which brings it to the one form that
 * comparison, equality and bit counting rely on. The signed operations settle the sign and leave
 * the digits to these helpers. DivideMagnitude carries division, remainder, inverse and text
 * output; ModPow uses it for its setup only and then reduces each product with Barrett.
 */
#include "ssh/ShBigInteger.h"
#include "ssh/ShConsts.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace tolvane {

namespace {

void Trim(std::vector<std::uint32_t> &words)
{
    while (!words.empty() && words.back() == 0)
        words.pop_back();
}

} // namespace

TBigInteger::TBigInteger(std::uint64_t value)
{
    // The low word is stored even when it is 0 but the high one is not, as for 2^32, because the
    // high word must land at index 1.
    if (value != 0)
        FWords.push_back(std::uint32_t(value));
    if ((value >> 32) != 0)
        FWords.push_back(std::uint32_t(value >> 32));
}

TBigInteger::TBigInteger(TWords magnitude, bool negative)
    : FWords(std::move(magnitude)), FNegative(negative)
{
    Normalize();
}

void TBigInteger::Normalize()
{
    while (!FWords.empty() && FWords.back() == 0)
        FWords.pop_back();
    // The sum of 5 and -5 arrives as a zero word, perhaps with the minus flag. It must leave as
    // empty and non-negative, or Equals would tell it from 0 and Compare would put it below 0.
    if (FWords.empty())
        FNegative = false;
}

TBigInteger TBigInteger::Create(std::uint32_t low, std::uint32_t high)
{
    return TBigInteger((std::uint64_t(high) << 32) | low);
}

TBigInteger TBigInteger::CreateFromString(const QString &text, int radix)
{
    // Upper case makes "ff" and "FF" the same number. Empty text gives 0, and a minus sign is
    // accepted only in front.
    const QString digits = text.trimmed().toUpper();
    const bool negative = digits.startsWith(u'-');
    TWords value;
    for (qsizetype i = negative ? 1 : 0; i < digits.size(); ++i) {
        const char16_t c = digits[i].unicode();
        // Any other character is too large for every radix, however large.
        int digit = std::numeric_limits<int>::max();
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'Z')
            digit = c - u'A' + 10;
        if (digit >= radix)
            ShFail(SInvalidString);
        // value = value * radix + digit
        std::uint64_t carry = std::uint32_t(digit);
        // Multiplies in place from the lowest word up, the new digit entering as the first carry.
        // "1F" in radix 16 goes from 1 to 1 * 16 + 15 = 31. Leading zeros add no words, since a
        // carry of 0 is not stored.
        for (auto &word : value) {
            const std::uint64_t t = std::uint64_t(word) * std::uint32_t(radix) + carry;
            word = std::uint32_t(t);
            carry = t >> 32;
        }
        if (carry != 0)
            value.push_back(std::uint32_t(carry));
    }
    TBigInteger result(std::move(value), negative);
    // Normalize has cleared the sign if no digit other than 0 followed the minus.
    if (negative && !result.IsNegative())
        ShFail(SNegativeUnderflow); // "-0" or "-" alone
    return result;
}

TBigInteger TBigInteger::CreateFromBytes(const TBytes &bytes)
{
    return CreateFromBytes(bytes.data(), bytes.size());
}

TBigInteger TBigInteger::CreateFromBytes(const TBytes &bytes, int offset, int count)
{
    // The sum is formed in std::size_t, where two non-negative ints cannot overflow as they could
    // in int.
    if (offset < 0 || count < 0 || std::size_t(offset) + std::size_t(count) > bytes.size())
        ShFail(SByteOverflow);
    return CreateFromBytes(bytes.data() + offset, std::size_t(count));
}

TBigInteger TBigInteger::CreateFromBytes(const std::uint8_t *bytes, std::size_t count)
{
    TWords words((count + 3) / 4, 0);
    for (std::size_t i = 0; i < count; ++i) {
        // The bytes are big-endian, so the distance from the end picks word and shift: of 01 02 03
        // 04 05, the first has distance 4 and goes to word 1, the other four make word 0 =
        // 02030405 hexadecimal.
        const std::size_t fromEnd = count - 1 - i;
        words[fromEnd / 4] |= std::uint32_t(bytes[i]) << (8 * (fromEnd % 4));
    }
    return TBigInteger(std::move(words), false);
}

TBigInteger TBigInteger::CreateFromWords(const std::uint32_t *words, int highestIndex)
{
    TWords magnitude;
    // The source has its most significant word at index 0, the reverse of FWords, and highestIndex
    // is its last index, not a count. A highestIndex of -1 gives 0.
    for (int i = highestIndex; i >= 0; --i)
        magnitude.push_back(words[i]);
    return TBigInteger(std::move(magnitude), false);
}

int TBigInteger::CompareMagnitude(const TWords &a, const TWords &b)
{
    // More words means larger only if neither side has zero words on top, so callers must pass
    // trimmed magnitudes.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

TBigInteger::TWords TBigInteger::AddMagnitude(const TWords &a, const TWords &b)
{
    const TWords &longer = a.size() >= b.size() ? a : b;
    const TWords &shorter = a.size() >= b.size() ? b : a;
    TWords sum(longer.size() + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < longer.size(); ++i) {
        const std::uint64_t t =
            std::uint64_t(longer[i]) + (i < shorter.size() ? shorter[i] : 0) + carry;
        sum[i] = std::uint32_t(t);
        carry = t >> 32;
    }
    sum[longer.size()] = std::uint32_t(carry);
    return sum;
}

TBigInteger::TWords TBigInteger::SubtractMagnitude(const TWords &a, const TWords &b)
{
    // The magnitude a must not be smaller than b: a borrow left over after the top word would be
    // lost. Add and Barrett compare first to ensure it.
    Q_ASSERT(CompareMagnitude(a, b) >= 0);
    TWords difference(a.size(), 0);
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::int64_t t = std::int64_t(a[i]) - (i < b.size() ? b[i] : 0) - borrow;
        borrow = t < 0 ? 1 : 0;
        if (t < 0)
            t += std::int64_t(1) << 32;
        difference[i] = std::uint32_t(t);
    }
    return difference;
}

TBigInteger::TWords TBigInteger::MultiplyMagnitude(const TWords &a, const TWords &b)
{
    if (a.empty() || b.empty())
        return {};
    TWords product(a.size() + b.size(), 0);
    // Through raw pointers: the key exchange spends nearly all its time in this loop, and an
    // unoptimised build would make a call of every element access.
    const std::uint32_t *pa = a.data();
    const std::uint32_t *pb = b.data();
    const std::size_t nb = b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint64_t ai = pa[i];
        std::uint32_t *row = product.data() + i;
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < nb; ++j) {
            // Cannot overflow: with all three 32-bit values at their maximum, (2^32 - 1)^2 + 2 *
            // (2^32 - 1) is exactly 2^64 - 1.
            const std::uint64_t t = ai * pb[j] + row[j] + carry;
            row[j] = std::uint32_t(t);
            carry = t >> 32;
        }
        // Plain assignment is enough, because earlier rows ended one word lower and this word is
        // still 0.
        row[nb] = std::uint32_t(carry);
    }
    return product;
}

TBigInteger::TWords TBigInteger::ShiftLeftWords(const TWords &a, int bits)
{
    if (a.empty())
        return {};
    const std::size_t wordShift = std::size_t(bits) / 32;
    const int bitShift = bits % 32;
    // One word more than the shift needs at most, for the bits pushed out of the top word; it
    // often stays 0 and is left for the caller to strip.
    TWords result(a.size() + wordShift + 1, 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint64_t t = std::uint64_t(a[i]) << bitShift;
        result[i + wordShift] |= std::uint32_t(t);
        result[i + wordShift + 1] |= std::uint32_t(t >> 32);
    }
    return result;
}

TBigInteger::TWords TBigInteger::ShiftRightWords(const TWords &a, int bits)
{
    const std::size_t wordShift = std::size_t(bits) / 32;
    const int bitShift = bits % 32;
    if (wordShift >= a.size())
        return {};
    TWords result(a.size() - wordShift, 0);
    for (std::size_t i = 0; i < result.size(); ++i) {
        // Two neighbouring words are joined so that the low bits of the upper one move into the
        // lower. Working in 64 bits also keeps a bitShift of 0 valid, with no shift by 32.
        std::uint64_t t = a[i + wordShift];
        if (i + wordShift + 1 < a.size())
            t |= std::uint64_t(a[i + wordShift + 1]) << 32;
        result[i] = std::uint32_t(t >> bitShift);
    }
    return result;
}

// Long division of magnitudes: a one-word divisor by single-word steps, a longer one by
// normalised long division with quotient-word estimates from the top two dividend words.
void TBigInteger::DivideMagnitude(const TWords &dividend, const TWords &divisor,
                                  TWords *quotient, TWords *remainder)
{
    // Working on trimmed copies allows zero words on top of the inputs and lets quotient or
    // remainder point to one of them. Either output may be null if it is not wanted.
    TWords a = dividend, b = divisor;
    Trim(a);
    Trim(b);
    if (b.empty())
        ShFail(SDivisionByZero);
    if (CompareMagnitude(a, b) < 0) {
        if (quotient)
            quotient->clear();
        if (remainder)
            *remainder = a;
        return;
    }
    if (b.size() == 1) {
        TWords q(a.size(), 0);
        std::uint64_t rest = 0;
        for (std::size_t i = a.size(); i-- > 0;) {
            // rest is below the divisor, so the quotient of this step fits one word.
            const std::uint64_t t = (rest << 32) | a[i];
            q[i] = std::uint32_t(t / b[0]);
            rest = t % b[0];
        }
        Trim(q);
        if (quotient)
            *quotient = std::move(q);
        if (remainder)
            *remainder = rest != 0 ? TWords{std::uint32_t(rest)} : TWords{};
        return;
    }
    // Shifting both numbers until the divisor's top bit is set leaves the quotient unchanged and
    // makes the estimates below close. The remainder comes out shifted by the same amount and is
    // shifted back at the end.
    const int shift = std::countl_zero(b.back());
    TWords bn = ShiftLeftWords(b, shift);
    // The divisor's extra word is 0 after this shift, and bn[n - 1] must be the true top word.
    bn.resize(b.size());
    TWords an = ShiftLeftWords(a, shift);
    an.resize(a.size() + 1);
    const std::size_t n = bn.size();
    const std::size_t m = an.size() - n;
    TWords q(m, 0);
    constexpr std::uint64_t Base = std::uint64_t(1) << 32;
    for (std::size_t j = m; j-- > 0;) {
        const std::uint64_t top = (std::uint64_t(an[j + n]) << 32) | an[j + n - 1];
        std::uint64_t qhat = top / bn[n - 1];
        std::uint64_t rhat = top % bn[n - 1];
        // The second divisor word corrects the estimate until it is at most one too large. Once
        // rhat reaches Base the test would hold no more, and rhat << 32 would overflow, hence the
        // break.
        while (qhat >= Base || qhat * bn[n - 2] > ((rhat << 32) | an[j + n - 2])) {
            --qhat;
            rhat += bn[n - 1];
            if (rhat >= Base)
                break;
        }
        // Multiply and subtract qhat times the divisor from the window.
        std::int64_t borrow = 0;
        std::int64_t t = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t p = qhat * bn[i];
            t = std::int64_t(an[i + j]) - borrow - std::int64_t(p & 0xFFFFFFFFu);
            an[i + j] = std::uint32_t(t);
            // t >> 32 is 0 or negative, so subtracting it adds what this word had to borrow to the
            // high half of the product.
            borrow = std::int64_t(p >> 32) - (t >> 32);
        }
        t = std::int64_t(an[j + n]) - borrow;
        an[j + n] = std::uint32_t(t);
        q[j] = std::uint32_t(qhat);
        if (t < 0) { // the estimate was one too large: add the divisor back
            --q[j];
            std::uint64_t carry = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t s = std::uint64_t(an[i + j]) + bn[i] + carry;
                an[i + j] = std::uint32_t(s);
                carry = s >> 32;
            }
            // The carry out of the top word is dropped on purpose: it cancels the borrow that made
            // t negative.
            an[j + n] += std::uint32_t(carry);
        }
    }
    if (quotient) {
        Trim(q);
        *quotient = std::move(q);
    }
    if (remainder) {
        // Just the low n words hold the remainder; those above have been reduced to 0.
        an.resize(n);
        *remainder = ShiftRightWords(an, shift);
        Trim(*remainder);
    }
}

TBigInteger TBigInteger::Add(const TBigInteger &a, const TBigInteger &b)
{
    // Equal signs add the magnitudes; otherwise the smaller is taken from the larger, whose sign
    // wins: 5 + (-8) compares 5 with 8, subtracts to 3 and takes the minus of b.
    if (a.FNegative == b.FNegative)
        return TBigInteger(AddMagnitude(a.FWords, b.FWords), a.FNegative);
    if (CompareMagnitude(a.FWords, b.FWords) >= 0)
        return TBigInteger(SubtractMagnitude(a.FWords, b.FWords), a.FNegative);
    return TBigInteger(SubtractMagnitude(b.FWords, a.FWords), b.FNegative);
}

TBigInteger TBigInteger::Subtract(const TBigInteger &a, const TBigInteger &b)
{
    return Add(a, Negate(b));
}

TBigInteger TBigInteger::Negate(const TBigInteger &a)
{
    return TBigInteger(a.FWords, !a.FNegative);
}

TBigInteger TBigInteger::Multiply(const TBigInteger &a, const TBigInteger &b)
{
    return TBigInteger(MultiplyMagnitude(a.FWords, b.FWords), a.FNegative != b.FNegative);
}

TBigInteger TBigInteger::MultiplyInt(const TBigInteger &a, std::uint64_t value)
{
    return Multiply(a, TBigInteger(value));
}

TBigInteger TBigInteger::Divide(const TBigInteger &a, const TBigInteger &b)
{
    TWords q;
    DivideMagnitude(a.FWords, b.FWords, &q, nullptr);
    // The quotient is cut towards zero and Mod takes the sign of the dividend: -7 by 2 gives -3
    // and remainder -1. Code that needs a remainder from 0 up must add the modulus itself, as
    // ModInverse does.
    return TBigInteger(std::move(q), a.FNegative != b.FNegative);
}

TBigInteger TBigInteger::Mod(const TBigInteger &a, const TBigInteger &b)
{
    TWords r;
    DivideMagnitude(a.FWords, b.FWords, nullptr, &r);
    return TBigInteger(std::move(r), a.FNegative);
}

TBigInteger TBigInteger::ShiftLeft(const TBigInteger &a, int bits)
{
    if (bits < 0)
        return ShiftRight(a, -bits);
    return TBigInteger(ShiftLeftWords(a.FWords, bits), a.FNegative);
}

TBigInteger TBigInteger::ShiftRight(const TBigInteger &a, int bits)
{
    if (bits < 0)
        return ShiftLeft(a, -bits);
    // Shifts the magnitude, so negative numbers round towards zero: -5 shifted by 1 is -2, not -3.
    return TBigInteger(ShiftRightWords(a.FWords, bits), a.FNegative);
}

int TBigInteger::Compare(const TBigInteger &a, const TBigInteger &b)
{
    if (a.FNegative != b.FNegative)
        return a.FNegative ? -1 : 1;
    const int magnitude = CompareMagnitude(a.FWords, b.FWords);
    // Among negative numbers the larger magnitude is the smaller value.
    return a.FNegative ? -magnitude : magnitude;
}

bool TBigInteger::Equals(const TBigInteger &a, const TBigInteger &b)
{
    return a.FNegative == b.FNegative && a.FWords == b.FWords;
}

// Extended Euclid on (m, a mod m), keeping only the coefficient of a.
TBigInteger TBigInteger::ModInverse(const TBigInteger &a, const TBigInteger &m)
{
    const TBigInteger modulus(m.FWords, false);
    if (modulus.IsZero())
        ShFail(SNoInverse);
    TBigInteger r0 = modulus;
    TBigInteger r1 = Mod(a, modulus);
    if (r1.IsNegative())
        r1 = Add(r1, modulus);
    // Throughout the loop, a times t0 equals r0 and a times t1 equals r1, modulo m. For a = 3 and
    // m = 7, r1 runs 3, 1, 0 and t1 runs 1, -2, 7; the loop ends with r0 = 1 and t0 = -2, which
    // becomes 5, and 3 * 5 = 15 is 1 modulo 7.
    TBigInteger t0, t1(1);
    while (!r1.IsZero()) {
        TWords q, r;
        DivideMagnitude(r0.FWords, r1.FWords, &q, &r);
        const TBigInteger t2 = Subtract(t0, Multiply(TBigInteger(std::move(q), false), t1));
        r0 = std::move(r1);
        r1 = TBigInteger(std::move(r), false);
        t0 = std::move(t1);
        t1 = t2;
    }
    // r0 is now the greatest common divisor; an inverse exists only if it is 1.
    if (!Equals(r0, TBigInteger(1)))
        ShFail(SNoInverse);
    TBigInteger result = Mod(t0, modulus);
    if (result.IsNegative())
        result = Add(result, modulus);
    return result;
}

// Barrett reduction of z (fewer than 2k words) modulo m (k words) with mu = 2^(64k) / m.
TBigInteger::TWords TBigInteger::Barrett(const TWords &z, const TWords &m, const TWords &mu)
{
    const std::size_t k = m.size();
    // Estimates the quotient z / m with shifts and multiplications in place of a division. q3 is
    // never above the true quotient and at most two below it. This needs m without zero words on
    // top, since k is taken from its size.
    const TWords q1 = ShiftRightWords(z, int(32 * (k - 1)));
    const TWords q3 = ShiftRightWords(MultiplyMagnitude(q1, mu), int(32 * (k + 1)));
    // The low k + 1 words are enough, because z - q3 * m is below 3m and fits in them.
    TWords r1(z.begin(), z.begin() + std::min(z.size(), k + 1));
    TWords r2 = MultiplyMagnitude(q3, m);
    if (r2.size() > k + 1)
        r2.resize(k + 1);
    TBigInteger r1v(std::move(r1), false);
    TBigInteger r2v(std::move(r2), false);
    if (CompareMagnitude(r1v.FWords, r2v.FWords) < 0) {
        // With the higher words cut off, r1 can fall below r2 although the full difference is not
        // negative. Adding 2^(32(k + 1)) restores it.
        TWords wrap(k + 2, 0);
        wrap[k + 1] = 1;
        r1v = Add(r1v, TBigInteger(std::move(wrap), false));
    }
    TWords r = SubtractMagnitude(r1v.FWords, r2v.FWords);
    TBigInteger rv(std::move(r), false);
    // Makes up for the low estimate, in at most two rounds.
    while (CompareMagnitude(rv.FWords, m) >= 0)
        rv = TBigInteger(SubtractMagnitude(rv.FWords, m), false);
    return rv.FWords;
}

TBigInteger TBigInteger::ModPow(const TBigInteger &base, const TBigInteger &exponent,
                                const TBigInteger &modulus)
{
    if (exponent.IsNegative())
        ShFail(SOnlyPositiveExponent);
    const TWords &m = modulus.FWords;
    if (m.empty())
        ShFail(SDivisionByZero);
    TWords x;
    // The base is reduced by magnitude alone and its sign returns at the end: an odd power of a
    // negative base is negative, so (-2)^3 modulo 5 gives -3. The sign of the modulus plays no
    // part.
    DivideMagnitude(base.FWords, m, nullptr, &x);
    const std::size_t k = m.size();
    TWords power(2 * k + 1, 0);
    power[2 * k] = 1;
    TWords mu;
    // The one costly division for mu is done here once and serves every Barrett call below.
    DivideMagnitude(power, m, &mu, nullptr);
    TWords result;
    DivideMagnitude(TWords{1}, m, nullptr, &result); // 1 mod m: 0 for a modulus of 1
    const TWords one{1};
    const int bits = BitCount(exponent);
    // Goes through the exponent from its lowest bit, x being the base squared once per bit. For
    // 3^5 modulo 7, x runs 3, 2, 4; bits 0 and 2 are set, so result becomes 3 and then 3 * 4 = 12,
    // reduced to 5.
    for (int bit = 0; bit < bits; ++bit) {
        if ((exponent.FWords[std::size_t(bit) / 32] >> (bit % 32)) & 1u)
            result = Barrett(TBigInteger(MultiplyMagnitude(result, x), false).FWords, m, mu);
        if (x == one)
            break; // later bits cannot change the result
        x = Barrett(TBigInteger(MultiplyMagnitude(x, x), false).FWords, m, mu);
    }
    const bool odd = !exponent.IsZero() && (exponent.FWords[0] & 1u);
    return TBigInteger(std::move(result), base.IsNegative() && odd);
}

int TBigInteger::BitCount(const TBigInteger &a)
{
    if (a.FWords.empty())
        return 0;
    return int(32 * (a.FWords.size() - 1)) + (32 - std::countl_zero(a.FWords.back()));
}

TBytes TBigInteger::GetBytes(const TBigInteger &a)
{
    if (a.IsZero())
        return TBytes{0};
    // Rounds the bits up to whole bytes, 8 bits giving one and 9 giving two. The sign is not part
    // of the output.
    return a.GetBytesPadded((BitCount(a) - 1) / 8 + 1);
}

TBytes TBigInteger::GetBytesPadded(int width) const
{
    TBytes bytes(std::size_t(std::max(width, 0)), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t word = i / 4;
        // Big-endian and filled from the end: a larger width puts zeros in front, a smaller one
        // drops the most significant bytes.
        if (word < FWords.size())
            bytes[bytes.size() - 1 - i] = std::uint8_t(FWords[word] >> (8 * (i % 4)));
    }
    return bytes;
}

QString TBigInteger::ToStringRadix(const TBigInteger &a, int radix)
{
    if (radix < 2 || radix > 36)
        ShFail(SInvalidRadix);
    if (a.IsZero())
        return QStringLiteral("0");
    static constexpr char Digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Divides by the largest power of the radix that fits a word, giving several digits a step.
    std::uint32_t chunk = std::uint32_t(radix);
    int digitsPerChunk = 1;
    // The product is formed in 64 bits so that the test itself cannot wrap. Radix 10 stops at 10^9
    // with 9 digits, radix 16 at 16^7 with 7.
    while (std::uint64_t(chunk) * std::uint32_t(radix) <= 0xFFFFFFFFu) {
        chunk *= std::uint32_t(radix);
        ++digitsPerChunk;
    }
    QString text;
    TWords rest = a.FWords;
    const TWords divisor{chunk};
    while (!rest.empty()) {
        TWords q, r;
        DivideMagnitude(rest, divisor, &q, &r);
        std::uint32_t part = r.empty() ? 0 : r[0];
        // Zeros inside the number must be written, those in front must not: while a quotient
        // remains, the chunk gives all its digits. 1000000005 in radix 10 first yields 000000005,
        // then the last chunk yields just 1.
        for (int i = 0; i < digitsPerChunk && (part != 0 || !q.empty()); ++i) {
            text.prepend(QLatin1Char(Digits[part % std::uint32_t(radix)]));
            part /= std::uint32_t(radix);
        }
        rest = std::move(q);
    }
    if (a.IsNegative())
        text.prepend(u'-');
    return text;
}

} // namespace tolvane
