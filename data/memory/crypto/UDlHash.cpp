/*
 * Digests a message fed in pieces of varying size, 64 bytes at a time. The base engine gathers
 * bytes in FBlock, hands full blocks to the virtual CompressBlock and closes the message in
 * PadAndCompress, so MD5 replaces only the block function while SHA-1 also changes the byte order
 * and digest size. FState and FCount carry the message between calls. FinishDigest does not reset
 * them, so StartDigest must run before the next message.
 */
#include "data/memory/crypto/UDlHash.h"

#include "data/memory/crypto/UCRDECUtil.h"

#include <QtEndian>

#include <algorithm>
#include <tuple>

namespace tolvane::dlcrypto {

// MD4 (RFC 1320) --------------------------------------------------------------------------------

THashMD4::~THashMD4() { SecureZero(FBlock.data(), FBlock.size()); }

void THashMD4::StartDigest()
{
    FBlock.fill(0);
    FCount = 0;
    // The fifth word matters only to SHA-1; MD4 and MD5 neither update it nor output it, as their
    // digests are 16 bytes long.
    FState = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
}

void THashMD4::AddBytes(const quint8 *buffer, qsizetype count)
{
    if (!buffer || count <= 0)
        return;
    auto pending = qsizetype(FCount % 64);
    FCount += quint64(count);
    // A part-filled block is topped up first. With 60 bytes pending and 10 arriving, 4 complete
    // the block, which is compressed, and the other 6 go to the start of FBlock.
    if (pending) {
        const qsizetype n = std::min<qsizetype>(64 - pending, count);
        std::copy_n(buffer, n, FBlock.begin() + pending);
        buffer += n;
        count -= n;
        pending += n;
        if (pending < 64)
            return;
        CompressBlock(FBlock.data());
    }
    for (; count >= 64; buffer += 64, count -= 64)
        CompressBlock(buffer);
    std::copy_n(buffer, count, FBlock.begin());
}

void THashMD4::PadWithLength(bool bigEndian)
{
    auto pending = size_t(FCount % 64);
    // At most 63 bytes are pending here, because AddBytes compresses a block as soon as it is
    // full, so the 0x80 byte fits.
    FBlock[pending++] = 0x80;
    std::fill(FBlock.begin() + qsizetype(pending), FBlock.end(), 0);
    // The length needs the last 8 bytes of a block. After 55 message bytes pending becomes 56 and
    // the length still fits; after 56 it becomes 57, so this block is compressed and the length
    // goes into a further one.
    if (pending > 56) {
        CompressBlock(FBlock.data());
        FBlock.fill(0);
    }
    const quint64 bits = FCount * 8;
    if (bigEndian) {
        WriteBigEndian64(FBlock.data() + 56, bits);
    } else {
        WriteLittleEndian32(FBlock.data() + 56, quint32(bits));
        WriteLittleEndian32(FBlock.data() + 60, quint32(bits >> 32));
    }
    CompressBlock(FBlock.data());
}

void THashMD4::PadAndCompress() { PadWithLength(false); }

QByteArray THashMD4::FinishDigest()
{
    PadAndCompress();
    QByteArray digest(DigestSize(), Qt::Uninitialized);
    // State words go out low byte first: byte 5 of the digest is bits 8 to 15 of FState[1].
    for (int i = 0; i < DigestSize(); ++i)
        digest[i] = char(FState[size_t(i / 4)] >> (8 * (i % 4)));
    return digest;
}

void THashMD4::CompressBlock(const quint8 *block)
{
    std::array<quint32, 16> x;
    for (int i = 0; i < 16; ++i)
        x[size_t(i)] = ReadLittleEndian32(block + 4 * i);
    quint32 a = FState[0], b = FState[1], c = FState[2], d = FState[3];
    const auto step = [](quint32 &w, quint32 f, quint32 m, int s) {
        w = RotateLeft32(w + f + m, s);
    };
    static constexpr int shifts1[4] = {3, 7, 11, 19}, shifts2[4] = {3, 5, 9, 13},
                         shifts3[4] = {3, 9, 11, 15};
    static constexpr int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int i = 0; i < 16; ++i) {
        step(a, (b & c) | (~b & d), x[size_t(i)], shifts1[i % 4]);
        // The word just computed becomes the next step's b, and four steps bring the names back
        // round. make_tuple copies the values first; assigning from references would overwrite
        // some before they are read.
        std::tie(a, b, c, d) = std::make_tuple(d, a, b, c);
    }
    for (int i = 0; i < 16; ++i) {
        // Takes the message words in the order 0, 4, 8, 12, then 1, 5, 9, 13 and so on.
        const int k = (i % 4) * 4 + i / 4;
        step(a, ((b & c) | (b & d) | (c & d)) + 0x5A827999, x[size_t(k)], shifts2[i % 4]);
        std::tie(a, b, c, d) = std::make_tuple(d, a, b, c);
    }
    for (int i = 0; i < 16; ++i) {
        step(a, (b ^ c ^ d) + 0x6ED9EBA1, x[size_t(order3[i])], shifts3[i % 4]);
        std::tie(a, b, c, d) = std::make_tuple(d, a, b, c);
    }
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
}

// MD5 (RFC 1321) --------------------------------------------------------------------------------

namespace {

// The sines of RFC 1321: floor(abs(sin(i + 1)) x 2^32).
constexpr quint32 Md5Sines[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613,
    0xFD469501, 0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193,
    0xA679438E, 0x49B40821, 0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D,
    0x02441453, 0xD8A1E681, 0xE7D3FBC8, 0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED,
    0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A, 0xFFFA3942, 0x8771F681, 0x6D9D6122,
    0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70, 0x289B7EC6, 0xEAA127FA,
    0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665, 0xF4292244,
    0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB,
    0xEB86D391};
constexpr int Md5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

} // namespace

void THashMD5::CompressBlock(const quint8 *block)
{
    std::array<quint32, 16> x;
    for (int i = 0; i < 16; ++i)
        x[size_t(i)] = ReadLittleEndian32(block + 4 * i);
    quint32 a = FState[0], b = FState[1], c = FState[2], d = FState[3];
    for (int i = 0; i < 64; ++i) {
        quint32 f;
        int k;
        // Each round of 16 steps uses every word once, in its own order: step 17 takes word (5 x
        // 17 + 1) mod 16 = 6, and step 33 word (3 x 33 + 5) mod 16 = 8.
        switch (i / 16) {
        case 0: f = (b & c) | (~b & d); k = i; break;
        case 1: f = (d & b) | (~d & c); k = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        const quint32 rotated =
            RotateLeft32(a + f + Md5Sines[i] + x[size_t(k)], Md5Shifts[i / 16][i % 4]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
}

// SHA-1 (FIPS 180-1) ----------------------------------------------------------------------------

// The length goes in big-endian, and the state words are swapped so the digest reads
// big-endian through the little-endian digest copy.
void THashSHA::PadAndCompress()
{
    PadWithLength(true);
    // The swap changes FState itself, so no more input can be added until StartDigest resets it.
    for (quint32 &word : FState)
        word = qbswap(word);
}

void THashSHA1::StartDigest()
{
    // Set again for each message, so a derived class that wants SHA-0 has to clear the flag after
    // every StartDigest.
    FRotateSchedule = true;
    THashMD4::StartDigest();
}

void THashSHA1::CompressBlock(const quint8 *block)
{
    std::array<quint32, 80> w;
    for (int t = 0; t < 16; ++t)
        w[size_t(t)] = ReadBigEndian32(block + 4 * t);
    // Expands the block's 16 words to 80; word 16, for instance, mixes words 13, 8, 2 and 0.
    for (size_t t = 16; t < 80; ++t) {
        const quint32 mixed = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];
        w[t] = FRotateSchedule ? RotateLeft32(mixed, 1) : mixed;
    }
    quint32 a = FState[0], b = FState[1], c = FState[2], d = FState[3], e = FState[4];
    for (int t = 0; t < 80; ++t) {
        quint32 f, k;
        switch (t / 20) {
        case 0: f = (b & c) | (~b & d); k = 0x5A827999; break;
        case 1: f = b ^ c ^ d; k = 0x6ED9EBA1; break;
        case 2: f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDC; break;
        default: f = b ^ c ^ d; k = 0xCA62C1D6; break;
        }
        const quint32 temp = RotateLeft32(a, 5) + f + e + k + w[size_t(t)];
        e = d;
        d = c;
        c = RotateLeft32(b, 30);
        b = a;
        a = temp;
    }
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
    FState[4] += e;
}

} // namespace tolvane::dlcrypto
