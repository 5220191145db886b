/*
 * Implements the block ciphers Blowfish, AES, DES, triple DES and CAST-128, and the stream cipher
 * RC4. SetKeyAndIV must run before any block call: it expands the key into the storage behind
 * Schedule() or State(), sets the round count where one is needed, and hands the IV to InitIV. The
 * block methods work in place and treat the bytes as big-endian words. The block ciphers only read
 * their schedule while processing data, whereas RC4 changes its state with every byte and needs
 * RestartChain to return to the start of its key stream.
 */
#include "data/memory/crypto/UDlCipher.h"

#include "data/memory/crypto/UCRDECUtil.h"
#include "data/memory/crypto/UDlCipherTables.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tolvane::dlcrypto {

// Blowfish --------------------------------------------------------------------------------------
// The schedule holds the four S-boxes (4 x 256 words), then the 18-word P-array.

namespace {
// Word index of the P-array, right behind the 4 x 256 S-box words; the whole schedule takes 1042
// words.
constexpr int BlowfishP = 1024;
}

// Each byte of x, from the top down, indexes its own S-box, and the four words are joined by add,
// XOR, add modulo 2^32. The grouping matters because addition and XOR do not associate. For x =
// 0x01020304 the words read are s[1], s[258], s[515] and s[772].
quint32 TCipherBlowfish::Feistel(quint32 x) const
{
    const quint32 *s = Schedule();
    return ((s[x >> 24] + s[256 + ((x >> 16) & 255)]) ^ s[512 + ((x >> 8) & 255)])
           + s[768 + (x & 255)];
}

void TCipherBlowfish::EncryptWords(quint32 &left, quint32 &right) const
{
    const quint32 *p = Schedule() + BlowfishP;
    for (int i = 0; i < 16; ++i) {
        left ^= p[i];
        right ^= Feistel(left);
        std::swap(left, right);
    }
    // Takes back the loop's last swap, so that p[16] and p[17] are applied to the proper halves.
    std::swap(left, right);
    right ^= p[16];
    left ^= p[17];
}

void TCipherBlowfish::EncryptBlock(quint8 *block, int)
{
    quint32 left = ReadBigEndian32(block), right = ReadBigEndian32(block + 4);
    EncryptWords(left, right);
    WriteBigEndian32(block, left);
    WriteBigEndian32(block + 4, right);
}

void TCipherBlowfish::DecryptBlock(quint8 *block, int)
{
    const quint32 *p = Schedule() + BlowfishP;
    quint32 left = ReadBigEndian32(block), right = ReadBigEndian32(block + 4);
    // The same network with the P-array walked backwards: entries 17 to 2 in the rounds, then 1
    // and 0. Feistel itself is never inverted, because XORing its result a second time cancels it.
    for (int i = 17; i > 1; --i) {
        left ^= p[i];
        right ^= Feistel(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= p[1];
    left ^= p[0];
    WriteBigEndian32(block, left);
    WriteBigEndian32(block + 4, right);
}

void TCipherBlowfish::SetKeyAndIV(const quint8 *key, int length, const quint8 *iv)
{
    CheckKeySize(length);
    quint32 *s = Schedule();
    // Keying overwrites the S-boxes, so they must start from the initial tables each time;
    // otherwise a second key's schedule would depend on the first key.
    std::copy_n(BlowfishInitS, 1024, s);
    quint32 *p = s + BlowfishP;
    // The key bytes repeat cyclically over the 18 words. A 5-byte key gives bytes 0 1 2 3 to the
    // first word and 4 0 1 2 to the second. The length is a divisor here and must not be zero.
    for (int i = 0, k = 0; i < 18; ++i) {
        quint32 word = 0;
        for (int b = 0; b < 4; ++b, k = (k + 1) % length)
            word = (word << 8) | key[k];
        p[i] = BlowfishInitP[i] ^ word;
    }
    // Enciphers a zero block again and again, each result being the next input. Every result
    // replaces two schedule words at once, so later passes already work with them. Of the 521
    // passes the first 9 fill the P-array and the other 512 the S-boxes; i = 18 lands on s[0].
    quint32 left = 0, right = 0;
    for (int i = 0; i < 18 + 1024; i += 2) {
        EncryptWords(left, right);
        quint32 *target = i < 18 ? p + i : s + (i - 18);
        target[0] = left;
        target[1] = right;
    }
    InitIV(iv);
}

// AES -------------------------------------------------------------------------------------------
// Table-driven rounds (FIPS 197). The schedule holds the encryption round keys in its first
// half and the decryption round keys, passed through InvMixColumns, in its second.

namespace {

// Words per half: 4 for each of the 15 round keys that a 32-byte key needs. Shorter keys leave the
// end of each half unused.
constexpr int AesHalf = 60;

// Doubles a value in GF(2^8); a bit shifted out at the top is folded back with 0x1B. 0x57 becomes
// 0xAE, and 0xAE becomes 0x5C ^ 0x1B = 0x47.
quint8 XTime(quint8 x) { return quint8((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

// Shift-and-add with XOR as the addition: for b = 13 (1101) the product is a ^ 4a ^ 8a.
quint8 GfMultiply(quint8 a, quint8 b)
{
    quint8 product = 0;
    for (; b; b >>= 1, a = XTime(a))
        if (b & 1)
            product ^= a;
    return product;
}

// Computes the S-boxes and round tables instead of storing them. A Te word joins the S-box with
// MixColumns for one byte, and a Td word joins the inverse S-box with InvMixColumns, so a round
// needs only lookups and XORs.
struct TAesTables
{
    std::array<quint8, 256> Sbox, InvSbox;
    std::array<std::array<quint32, 256>, 4> Te, Td;

    TAesTables()
    {
        // The S-box is the multiplicative inverse in GF(2^8) followed by the affine map.
        for (int x = 0; x < 256; ++x) {
            quint8 inverse = 0;
            // Zero has no inverse; the test on x skips the search and leaves 0, which makes
            // Sbox[0] equal to 0x63.
            for (int y = 1; y < 256 && x; ++y)
                if (GfMultiply(quint8(x), quint8(y)) == 1) {
                    inverse = quint8(y);
                    break;
                }
            quint8 s = inverse;
            for (int r = 1; r < 5; ++r)
                s ^= quint8((inverse << r) | (inverse >> (8 - r)));
            s ^= 0x63;
            Sbox[size_t(x)] = s;
            // The S-box is a permutation, so the 256 passes fill each inverse entry once. The next
            // loop reads InvSbox in index order and therefore cannot be merged with this one.
            InvSbox[s] = quint8(x);
        }
        for (int x = 0; x < 256; ++x) {
            const quint8 s = Sbox[size_t(x)], i = InvSbox[size_t(x)];
            const quint32 te = quint32(GfMultiply(s, 2)) << 24 | quint32(s) << 16
                               | quint32(s) << 8 | GfMultiply(s, 3);
            const quint32 td = quint32(GfMultiply(i, 14)) << 24 | quint32(GfMultiply(i, 9)) << 16
                               | quint32(GfMultiply(i, 13)) << 8 | GfMultiply(i, 11);
            // Tables 1 to 3 are table 0 rotated right by 8, 16 and 24 bits, one for each byte
            // position in a column. For t = 0 the amount is 32, which RotateLeft32 reduces to 0.
            for (int t = 0; t < 4; ++t) {
                Te[size_t(t)][size_t(x)] = RotateLeft32(te, 32 - 8 * t);
                Td[size_t(t)][size_t(x)] = RotateLeft32(td, 32 - 8 * t);
            }
        }
    }
};

const TAesTables &AesTables()
{
    // A local static is built on the first call, and once only even if several threads arrive
    // together.
    static const TAesTables tables;
    return tables;
}

quint32 SubWord(const TAesTables &t, quint32 w)
{
    return quint32(t.Sbox[w >> 24]) << 24 | quint32(t.Sbox[(w >> 16) & 255]) << 16
           | quint32(t.Sbox[(w >> 8) & 255]) << 8 | t.Sbox[w & 255];
}

// Byte 0 is the most significant: Byte(0x11223344, 1) is 0x22.
quint32 Byte(quint32 w, int n) { return (w >> (24 - 8 * n)) & 255; }

} // namespace

void TCipherRijndael::SetKeyAndIV(const quint8 *key, int length, const quint8 *iv)
{
    CheckKeySize(length);
    const TAesTables &t = AesTables();
    // A 16-byte key gives 10 rounds and 44 words, a 24-byte key 12 and 52, a 32-byte key 14 and
    // 60, which fills the half exactly.
    FRounds = length <= 16 ? 10 : length <= 24 ? 12 : 14;
    const int nk = length / 4, total = 4 * (FRounds + 1);
    quint32 *rk = Schedule();
    for (int i = 0; i < nk; ++i)
        rk[i] = ReadBigEndian32(key + 4 * i);
    quint8 rcon = 1;
    for (int i = nk; i < total; ++i) {
        quint32 temp = rk[i - 1];
        // The first word of each group of nk is rotated, substituted and given the round constant
        // in its top byte. Only 32-byte keys, with nk = 8, also substitute the fifth word of a
        // group. The constant doubles in the field, so 0x80 is followed by 0x1B.
        if (i % nk == 0) {
            temp = SubWord(t, RotateLeft32(temp, 8)) ^ (quint32(rcon) << 24);
            rcon = XTime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            temp = SubWord(t, temp);
        }
        rk[i] = rk[i - nk] ^ temp;
    }
    // Decryption keys: the rounds in reverse order, the inner ones through InvMixColumns.
    quint32 *dk = rk + AesHalf;
    for (int round = 0; round <= FRounds; ++round)
        for (int c = 0; c < 4; ++c) {
            // Td begins with an inverse S-box lookup; sending each byte through Sbox first cancels
            // that and leaves InvMixColumns alone. The first and last round keys stay plain, as
            // those steps have no column mixing.
            const quint32 w = rk[4 * (FRounds - round) + c];
            dk[4 * round + c] = (round == 0 || round == FRounds)
                                    ? w
                                    : t.Td[0][t.Sbox[Byte(w, 0)]] ^ t.Td[1][t.Sbox[Byte(w, 1)]]
                                          ^ t.Td[2][t.Sbox[Byte(w, 2)]]
                                          ^ t.Td[3][t.Sbox[Byte(w, 3)]];
        }
    InitIV(iv);
}

void TCipherRijndael::EncryptBlock(quint8 *block, int)
{
    const TAesTables &t = AesTables();
    const quint32 *rk = Schedule();
    std::array<quint32, 4> s, n;
    for (int c = 0; c < 4; ++c)
        s[size_t(c)] = ReadBigEndian32(block + 4 * c) ^ rk[c];
    for (int round = 1; round < FRounds; ++round) {
        rk += 4;
        // Taking byte n from column c + n performs ShiftRows within the lookup. The results go to
        // n because all four columns of s are still needed until the last one is done.
        for (size_t c = 0; c < 4; ++c)
            n[c] = t.Te[0][Byte(s[c], 0)] ^ t.Te[1][Byte(s[(c + 1) % 4], 1)]
                   ^ t.Te[2][Byte(s[(c + 2) % 4], 2)] ^ t.Te[3][Byte(s[(c + 3) % 4], 3)]
                   ^ rk[c];
        s = n;
    }
    // The last round has no MixColumns, so it takes plain S-box bytes instead of table words.
    rk += 4;
    for (size_t c = 0; c < 4; ++c)
        WriteBigEndian32(block + 4 * c,
                         (quint32(t.Sbox[Byte(s[c], 0)]) << 24
                          | quint32(t.Sbox[Byte(s[(c + 1) % 4], 1)]) << 16
                          | quint32(t.Sbox[Byte(s[(c + 2) % 4], 2)]) << 8
                          | t.Sbox[Byte(s[(c + 3) % 4], 3)])
                             ^ rk[c]);
}

// Runs the same round structure as encryption on the second half of the schedule, which already
// holds the keys in reverse order. Bytes come from columns c, c + 3, c + 2 and c + 1, shifting the
// rows the other way. This order of steps is valid only because the inner round keys went through
// InvMixColumns.
void TCipherRijndael::DecryptBlock(quint8 *block, int)
{
    const TAesTables &t = AesTables();
    const quint32 *rk = Schedule() + AesHalf;
    std::array<quint32, 4> s, n;
    for (int c = 0; c < 4; ++c)
        s[size_t(c)] = ReadBigEndian32(block + 4 * c) ^ rk[c];
    for (int round = 1; round < FRounds; ++round) {
        rk += 4;
        for (size_t c = 0; c < 4; ++c)
            n[c] = t.Td[0][Byte(s[c], 0)] ^ t.Td[1][Byte(s[(c + 3) % 4], 1)]
                   ^ t.Td[2][Byte(s[(c + 2) % 4], 2)] ^ t.Td[3][Byte(s[(c + 1) % 4], 3)]
                   ^ rk[c];
        s = n;
    }
    rk += 4;
    for (size_t c = 0; c < 4; ++c)
        WriteBigEndian32(block + 4 * c,
                         (quint32(t.InvSbox[Byte(s[c], 0)]) << 24
                          | quint32(t.InvSbox[Byte(s[(c + 3) % 4], 1)]) << 16
                          | quint32(t.InvSbox[Byte(s[(c + 2) % 4], 2)]) << 8
                          | t.InvSbox[Byte(s[(c + 1) % 4], 3)])
                             ^ rk[c]);
}

// DES -------------------------------------------------------------------------------------------
// FIPS 46-3 with its bit permutations applied one bit at a time; the tables number bits from 1,
// the most significant first. A schedule is 16 subkeys of 48 bits, each in two words.

namespace {

// DesFP undoes this permutation: here input bit 58 moves to place 1, and there entry 58 is 1.
constexpr quint8 DesIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                              62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                              57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                              61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr quint8 DesFP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                              38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                              36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                              34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Widens 32 bits to 48 by giving each group of four its two neighbouring bits, wrapping from 32 to
// 1 at the ends.
constexpr quint8 DesE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                             12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                             22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr quint8 DesP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                             2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Bits 8, 16 and so on up to 64 do not appear; they are the parity bits, so keys that differ only
// there give the same schedule.
constexpr quint8 DesPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                               10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                               63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                               14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr quint8 DesPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                               23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                               41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                               44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The shifts add up to 28, a full turn of each 28-bit key half.
constexpr quint8 DesShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr quint8 DesS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Takes the bits that the table names from an input of inputBits bits.
quint64 Permute(quint64 input, int inputBits, const quint8 *table, int outputBits)
{
    // Entry i becomes the next lower output bit. With 64 input bits, entry 58 reads the bit at
    // shift 64 - 58 = 6. The input must lie in the low inputBits bits.
    quint64 output = 0;
    for (int i = 0; i < outputBits; ++i)
        output = (output << 1) | ((input >> (inputBits - table[i])) & 1);
    return output;
}

quint32 DesFeistel(quint32 right, quint64 subkey)
{
    const quint64 mixed = Permute(right, 32, DesE, 48) ^ subkey;
    quint32 substituted = 0;
    for (int box = 0; box < 8; ++box) {
        // The outer two bits choose the row and the inner four the column. For six = 45 (101101)
        // that is row 3, column 6, so the first box yields entry 54, which is 1.
        const auto six = int((mixed >> (42 - 6 * box)) & 63);
        const int row = ((six & 32) >> 4) | (six & 1), column = (six >> 1) & 15;
        substituted = (substituted << 4) | DesS[box][row * 16 + column];
    }
    return quint32(Permute(substituted, 32, DesP, 32));
}

} // namespace

// Writes 32 words for one DES key. For decryption only the order of the subkeys is reversed, which
// lets Crypt run one loop for both directions.
void TCipher1DES::MakeSchedule(const quint8 *key, quint32 *subkeys, bool decrypt)
{
    const quint64 selected = Permute(ReadBigEndian64(key), 64, DesPC1, 56);
    quint32 c = quint32(selected >> 28), d = quint32(selected & 0x0FFFFFFF);
    for (int round = 0; round < 16; ++round) {
        const int shift = DesShifts[round];
        // Rotates within 28 bits; the mask drops what moves above them. The halves keep their
        // rotation from round to round, so the shifts accumulate.
        c = ((c << shift) | (c >> (28 - shift))) & 0x0FFFFFFF;
        d = ((d << shift) | (d >> (28 - shift))) & 0x0FFFFFFF;
        const quint64 subkey = Permute(quint64(c) << 28 | d, 56, DesPC2, 48);
        const int slot = decrypt ? 15 - round : round;
        // Each 48-bit subkey is split into two 24-bit words, which Crypt joins again with a shift
        // by 24.
        subkeys[2 * slot] = quint32(subkey >> 24);
        subkeys[2 * slot + 1] = quint32(subkey & 0xFFFFFF);
    }
}

void TCipher1DES::Crypt(quint8 *block, const quint32 *subkeys)
{
    const quint64 permuted = Permute(ReadBigEndian64(block), 64, DesIP, 64);
    quint32 left = quint32(permuted >> 32), right = quint32(permuted);
    for (int round = 0; round < 16; ++round) {
        const quint64 subkey = quint64(subkeys[2 * round]) << 24 | subkeys[2 * round + 1];
        left ^= DesFeistel(right, subkey);
        std::swap(left, right);
    }
    // The halves go out exchanged, which takes back the last round's swap. Without this, a pass
    // with the reversed subkeys would not undo the encryption.
    const quint64 output = Permute(quint64(right) << 32 | left, 64, DesFP, 64);
    WriteBigEndian32(block, quint32(output >> 32));
    WriteBigEndian32(block + 4, quint32(output));
}

void TCipher1DES::SetKeyAndIV(const quint8 *key, int length, const quint8 *iv)
{
    CheckKeySize(length);
    MakeSchedule(key, Schedule(), false);
    // The decryption schedule follows the 32 words of the encryption schedule; DecryptBlock relies
    // on that offset.
    MakeSchedule(key, Schedule() + 32, true);
    InitIV(iv);
}

void TCipher1DES::EncryptBlock(quint8 *block, int) { Crypt(block, Schedule()); }
void TCipher1DES::DecryptBlock(quint8 *block, int) { Crypt(block, Schedule() + 32); }

// Six schedules: E K1, D K2, E K3 for encryption, then D K3, E K2, D K1 for decryption; a 16-byte
// key takes K3 = K1.
void TCipher3DES::SetKeyAndIV(const quint8 *key, int length, const quint8 *iv)
{
    CheckKeySize(length);
    // The middle key works in the opposite direction, so with K1 = K2 the first two passes cancel
    // and a single DES with K3 remains.
    const quint8 *k1 = key, *k2 = key + 8, *k3 = length == 24 ? key + 16 : key;
    quint32 *s = Schedule();
    MakeSchedule(k1, s, false);
    MakeSchedule(k2, s + 32, true);
    MakeSchedule(k3, s + 64, false);
    MakeSchedule(k3, s + 96, true);
    MakeSchedule(k2, s + 128, false);
    MakeSchedule(k1, s + 160, true);
    InitIV(iv);
}

void TCipher3DES::EncryptBlock(quint8 *block, int)
{
    // Uses schedules 0 to 2, each a complete DES pass over the block; decryption uses 3 to 5,
    // which undo these passes last one first.
    for (int i = 0; i < 3; ++i)
        Crypt(block, Schedule() + 32 * i);
}

void TCipher3DES::DecryptBlock(quint8 *block, int)
{
    for (int i = 3; i < 6; ++i)
        Crypt(block, Schedule() + 32 * i);
}

// CAST-128 --------------------------------------------------------------------------------------
// RFC 2144. The schedule holds the 16 masking subkeys, then the 16 rotation subkeys.

namespace {

// Boxes count from 0 here and from 1 in the RFC, so 4 to 7 are its S5 to S8, used by the key
// schedule, while Round uses 0 to 3. The mask lets callers pass a shifted word without trimming
// it.
quint32 S(int box, quint32 index) { return CastS[box][index & 255]; }

// Key schedule: 32 subkeys from the 16 key bytes x, through the intermediate bytes z.
void CastSubkeys(const quint8 *keyBytes, quint32 *k)
{
    std::array<quint8, 16> x, z;
    std::copy_n(keyBytes, 16, x.begin());
    const auto word = [](const std::array<quint8, 16> &b, int at) {
        return ReadBigEndian32(b.data() + at);
    };
    const auto put = [](std::array<quint8, 16> &b, int at, quint32 w) {
        WriteBigEndian32(b.data() + at, w);
    };
    // Both passes use the same formulas, but x carries over, so the second pass yields other
    // words. The first gives the masking subkeys, the second the rotation subkeys. The statements
    // must keep their order: each put reads bytes that the puts before it have just written.
    for (int half = 0; half < 2; ++half) {
        quint32 *out = k + 16 * half;
        put(z, 0, word(x, 0) ^ S(4, x[13]) ^ S(5, x[15]) ^ S(6, x[12]) ^ S(7, x[14]) ^ S(6, x[8]));
        put(z, 4, word(x, 8) ^ S(4, z[0]) ^ S(5, z[2]) ^ S(6, z[1]) ^ S(7, z[3]) ^ S(7, x[10]));
        put(z, 8, word(x, 12) ^ S(4, z[7]) ^ S(5, z[6]) ^ S(6, z[5]) ^ S(7, z[4]) ^ S(4, x[9]));
        put(z, 12, word(x, 4) ^ S(4, z[10]) ^ S(5, z[9]) ^ S(6, z[11]) ^ S(7, z[8]) ^ S(5, x[11]));
        out[0] = S(4, z[8]) ^ S(5, z[9]) ^ S(6, z[7]) ^ S(7, z[6]) ^ S(4, z[2]);
        out[1] = S(4, z[10]) ^ S(5, z[11]) ^ S(6, z[5]) ^ S(7, z[4]) ^ S(5, z[6]);
        out[2] = S(4, z[12]) ^ S(5, z[13]) ^ S(6, z[3]) ^ S(7, z[2]) ^ S(6, z[9]);
        out[3] = S(4, z[14]) ^ S(5, z[15]) ^ S(6, z[1]) ^ S(7, z[0]) ^ S(7, z[12]);
        put(x, 0, word(z, 8) ^ S(4, z[5]) ^ S(5, z[7]) ^ S(6, z[4]) ^ S(7, z[6]) ^ S(6, z[0]));
        put(x, 4, word(z, 0) ^ S(4, x[0]) ^ S(5, x[2]) ^ S(6, x[1]) ^ S(7, x[3]) ^ S(7, z[2]));
        put(x, 8, word(z, 4) ^ S(4, x[7]) ^ S(5, x[6]) ^ S(6, x[5]) ^ S(7, x[4]) ^ S(4, z[1]));
        put(x, 12, word(z, 12) ^ S(4, x[10]) ^ S(5, x[9]) ^ S(6, x[11]) ^ S(7, x[8]) ^ S(5, z[3]));
        out[4] = S(4, x[3]) ^ S(5, x[2]) ^ S(6, x[12]) ^ S(7, x[13]) ^ S(4, x[8]);
        out[5] = S(4, x[1]) ^ S(5, x[0]) ^ S(6, x[14]) ^ S(7, x[15]) ^ S(5, x[13]);
        out[6] = S(4, x[7]) ^ S(5, x[6]) ^ S(6, x[8]) ^ S(7, x[9]) ^ S(6, x[3]);
        out[7] = S(4, x[5]) ^ S(5, x[4]) ^ S(6, x[10]) ^ S(7, x[11]) ^ S(7, x[7]);
        put(z, 0, word(x, 0) ^ S(4, x[13]) ^ S(5, x[15]) ^ S(6, x[12]) ^ S(7, x[14]) ^ S(6, x[8]));
        put(z, 4, word(x, 8) ^ S(4, z[0]) ^ S(5, z[2]) ^ S(6, z[1]) ^ S(7, z[3]) ^ S(7, x[10]));
        put(z, 8, word(x, 12) ^ S(4, z[7]) ^ S(5, z[6]) ^ S(6, z[5]) ^ S(7, z[4]) ^ S(4, x[9]));
        put(z, 12, word(x, 4) ^ S(4, z[10]) ^ S(5, z[9]) ^ S(6, z[11]) ^ S(7, z[8]) ^ S(5, x[11]));
        out[8] = S(4, z[3]) ^ S(5, z[2]) ^ S(6, z[12]) ^ S(7, z[13]) ^ S(4, z[9]);
        out[9] = S(4, z[1]) ^ S(5, z[0]) ^ S(6, z[14]) ^ S(7, z[15]) ^ S(5, z[12]);
        out[10] = S(4, z[7]) ^ S(5, z[6]) ^ S(6, z[8]) ^ S(7, z[9]) ^ S(6, z[2]);
        out[11] = S(4, z[5]) ^ S(5, z[4]) ^ S(6, z[10]) ^ S(7, z[11]) ^ S(7, z[6]);
        put(x, 0, word(z, 8) ^ S(4, z[5]) ^ S(5, z[7]) ^ S(6, z[4]) ^ S(7, z[6]) ^ S(6, z[0]));
        put(x, 4, word(z, 0) ^ S(4, x[0]) ^ S(5, x[2]) ^ S(6, x[1]) ^ S(7, x[3]) ^ S(7, z[2]));
        put(x, 8, word(z, 4) ^ S(4, x[7]) ^ S(5, x[6]) ^ S(6, x[5]) ^ S(7, x[4]) ^ S(4, z[1]));
        put(x, 12, word(z, 12) ^ S(4, x[10]) ^ S(5, x[9]) ^ S(6, x[11]) ^ S(7, x[8]) ^ S(5, z[3]));
        out[12] = S(4, x[8]) ^ S(5, x[9]) ^ S(6, x[7]) ^ S(7, x[6]) ^ S(4, x[3]);
        out[13] = S(4, x[10]) ^ S(5, x[11]) ^ S(6, x[5]) ^ S(7, x[4]) ^ S(5, x[7]);
        out[14] = S(4, x[12]) ^ S(5, x[13]) ^ S(6, x[3]) ^ S(7, x[2]) ^ S(6, x[8]);
        out[15] = S(4, x[14]) ^ S(5, x[15]) ^ S(6, x[1]) ^ S(7, x[0]) ^ S(7, x[13]);
    }
}

} // namespace

void TCipherCast128::SetKeyAndIV(const quint8 *key, int length, const quint8 *iv)
{
    CheckKeySize(length);
    std::array<quint8, 16> padded{};
    // Keys shorter than 16 bytes are filled with zeros at the end, as the subkey formulas read all
    // 16. The length must not exceed the array.
    std::copy_n(key, length, padded.begin());
    // Keys of up to 10 bytes (80 bits) run 12 rounds. This depends on the length before padding.
    FRounds = length <= 10 ? 12 : 16;
    CastSubkeys(padded.data(), Schedule());
    // A rotation takes only the low five bits, so the second 16 words are cut to 0 to 31 once,
    // here.
    for (int i = 16; i < 32; ++i)
        Schedule()[i] &= 31;
    // The padded copy holds the key itself, so it is wiped before the stack space is reused.
    SecureZero(padded.data(), padded.size());
    InitIV(iv);
}

// The three round functions alternate, starting with type 1.
quint32 TCipherCast128::Round(int round, quint32 data) const
{
    const quint32 km = Schedule()[round];
    const int kr = int(Schedule()[16 + round]);
    quint32 i = 0;
    // Rounds count from 0, so round 4 takes case 1, the second type. The type decides both how the
    // masking key enters and how the four box words combine, so the two switches must stay in
    // step.
    switch (round % 3) {
    case 0: i = RotateLeft32(km + data, kr); break;
    case 1: i = RotateLeft32(km ^ data, kr); break;
    default: i = RotateLeft32(km - data, kr); break;
    }
    const quint32 a = S(0, i >> 24), b = S(1, i >> 16), c = S(2, i >> 8), d = S(3, i);
    switch (round % 3) {
    case 0: return ((a ^ b) - c) + d;
    case 1: return ((a - b) + c) ^ d;
    default: return ((a + b) ^ c) - d;
    }
}

void TCipherCast128::EncryptBlock(quint8 *block, int)
{
    quint32 left = ReadBigEndian32(block), right = ReadBigEndian32(block + 4);
    for (int round = 0; round < FRounds; ++round) {
        left ^= Round(round, right);
        std::swap(left, right);
    }
    // Writing the halves crosswise takes back the last swap, so DecryptBlock can start straight
    // with its own loop.
    WriteBigEndian32(block, right);
    WriteBigEndian32(block + 4, left);
}

void TCipherCast128::DecryptBlock(quint8 *block, int)
{
    quint32 left = ReadBigEndian32(block), right = ReadBigEndian32(block + 4);
    // Starts from the last round that was really run: 11 for a short key, 15 otherwise. FRounds
    // must therefore still be the value set with the key.
    for (int round = FRounds - 1; round >= 0; --round) {
        left ^= Round(round, right);
        std::swap(left, right);
    }
    WriteBigEndian32(block, right);
    WriteBigEndian32(block + 4, left);
}

// RC4 -------------------------------------------------------------------------------------------
// The schedule holds the working state, then the keyed state it restarts from.

void TCipherRC4::SetKeyAndIV(const quint8 *key, int length, const quint8 *iv)
{
    CheckKeySize(length);
    quint8 *state = State();
    for (int i = 0; i < 256; ++i)
        state[i] = quint8(i);
    // Shuffles the identity table by the key, whose bytes repeat when it is shorter than 256.
    // Swaps keep the state a permutation of 0 to 255.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + key[i % length]) & 255;
        std::swap(state[i], state[j]);
    }
    // Encryption alters the first 256 bytes, so the freshly keyed state is kept behind them for
    // RestartChain.
    std::copy_n(state, 256, state + 256);
    FI = FJ = FSavedI = FSavedJ = 0;
    InitIV(iv);
}

void TCipherRC4::EncryptBlock(quint8 *block, int count)
{
    quint8 *state = State();
    // A count of 0 stands for one block of BlockBytes() bytes.
    for (int n = 0, end = count ? count : BlockBytes(); n < end; ++n) {
        FI = quint8(FI + 1);
        FJ = quint8(FJ + state[FI]);
        std::swap(state[FI], state[FJ]);
        // The data is XORed with the key stream, so a second run from the same state restores it.
        // The cast wraps the index: 200 + 100 reads entry 44.
        block[n] ^= state[quint8(state[FI] + state[FJ])];
    }
}

// Puts back both the keyed state and the two indexes, since the key stream depends on all of them.
// The next byte is then enciphered with the first byte of the key stream again.
void TCipherRC4::RestartChain()
{
    TSymmetricAlgorithm::RestartChain();
    quint8 *state = State();
    std::copy_n(state + 256, 256, state);
    FI = FSavedI;
    FJ = FSavedJ;
}

} // namespace tolvane::dlcrypto
