/*
 * Produces random bytes either straight from the kernel or from a seeded register whose output is
 * then enciphered with the generator's own Blowfish key. Seed sets the register, GetBytes advances
 * it and counts the bytes in FProduced, and both hold FLock while they do so. BeginAction,
 * EndAction and Randomize reach the virtual Seed, so a derived generator reseeds its own state
 * through them. ShRandom returns the kernel-backed variant, which ignores seeds and skips the
 * register and the cipher.
 */
#include "ssh/ShRNG.h"
#include "ssh/ShConsts.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace tolvane {

void SystemRandomBytes(std::uint8_t *buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        // getrandom may deliver fewer bytes than asked, so each pass requests only the remainder.
        const ssize_t got = getrandom(buffer + done, count - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EShError(QString::fromLatin1(SNoSystemRandom));
        }
        done += std::size_t(got);
    }
}

TBytes SystemRandomBytes(std::size_t count)
{
    TBytes bytes(count);
    SystemRandomBytes(bytes.data(), count);
    return bytes;
}

std::uint32_t TickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Five seconds and 250000000 nanoseconds give 5250; the outer cast keeps the low 32 bits.
    return std::uint32_t(std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1000000u);
}

TShRandom::TShRandom()
    : FCipher(std::make_unique<TCipherBlowfish>())
{
    FCipher->GenerateKey();
    FCipher->GenerateIV();
    SetProtection(FCipher.get());
    FSize = 32;
}

TShRandom::TShRandom(const TBytes &key, const TBytes &iv)
    : FCipher(std::make_unique<TCipherBlowfish>())
{
    FCipher->SetKey(key);
    FCipher->SetIV(iv);
    SetProtection(FCipher.get());
    FSize = 32;
}

TShRandom::~TShRandom()
{
    try {
        TShRandom::Seed(nullptr, 0, 0); // the state no longer depends on earlier seeds
    } catch (...) {
    }
    // The protection is detached here because FCipher, a member, is destroyed before the
    // TProtection base.
    SetProtection(nullptr);
}

void TShRandom::Initialize(int)
{
    FSize = 32;
}

void TShRandom::ProtectionPass(std::uint8_t *bytes, int count)
{
    FCipher->Protect(bytes, count, 2);
}

void TShRandom::BeginAction(int action)
{
    // A negative count seeds from the clock for the length of the action; EndAction returns to the
    // fixed seed with a count of zero.
    Seed(nullptr, 0, -1);
    TProtection::BeginAction(action);
}

void TShRandom::EndAction(int action)
{
    TProtection::EndAction(action);
    Seed(nullptr, 0, 0);
}

void TShRandom::ProcessBuffer(std::uint8_t *, int, int)
{
    Q_ASSERT_X(false, "TShRandom::ProcessBuffer", "not supported");
}

void TShRandom::Seed(const std::uint8_t *data, int index, int count)
{
    const std::lock_guard lock(FLock);
    if (count > 0 && data) {
        FRegister = 0;
        // Bytes are added as little-endian words modulo 2^32: 01 02 03 04 05 gives 0x04030201 +
        // 0x05 = 0x04030206.
        for (int i = 0; i < count; ++i)
            FRegister += std::uint32_t(data[index + i]) << (8 * (i % 4));
    } else if (count < 0) {
        // Adding FProduced makes two seedings within one millisecond differ once bytes were drawn
        // between them: tick 1000 after 32 bytes gives 1033.
        FRegister = TickCount() + FProduced + 1;
    } else {
        FRegister = BasicSeed;
    }
    std::uint8_t bytes[4] = {std::uint8_t(FRegister), std::uint8_t(FRegister >> 8),
                             std::uint8_t(FRegister >> 16), std::uint8_t(FRegister >> 24)};
    ProtectionPass(bytes, 4);
    FRegister = bytes[0] | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16)
                | (std::uint32_t(bytes[3]) << 24);
}

void TShRandom::GetBytes(std::uint8_t *buffer, int offset, int count)
{
    if (count <= 0)
        return;
    const std::lock_guard lock(FLock);
    std::uint8_t *p = buffer + offset;
    // Clearing first keeps the caller's old buffer contents out of the result. The scrambler's
    // return value becomes the register, so the next call continues from there.
    std::memset(p, 0, std::size_t(count));
    FRegister = ScrambleBuffer(FRegister, p, count);
    FProduced += std::uint32_t(count);
    ProtectionPass(p, count);
}

void TShRandom::GetBytes(TBytes &buffer, int offset, int count)
{
    // A negative count is checked as zero, and the pointer overload then returns without writing.
    // That overload is virtual, so derived generators get this range check too.
    CheckBytesRange(buffer, offset, std::max(count, 0), SInvalidInputArgs);
    GetBytes(buffer.data(), offset, count);
}

void TShRandom::Randomize()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t counter = std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec);
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = std::uint8_t(counter >> (8 * i));
    Seed(bytes, 0, 8);
}

// Rows must stay in ascending order of size: Initialize searches from the end and takes the first
// one that is not above 128 bits.
const TShRandom_LFSR::TPolynomial TShRandom_LFSR::Polynomials[34] = {
    {32, 0xF5},   {40, 0x9C},   {48, 0xED},   {56, 0xA9},   {64, 0xD8},   {72, 0xFA},
    {80, 0xF5},   {96, 0xBB},   {120, 0xE7},  {128, 0xE1},  {144, 0xA9},  {152, 0xB2},
    {160, 0xB4},  {176, 0xBD},  {200, 0xB4},  {216, 0xD1},  {304, 0xFC},  {320, 0xD8},
    {336, 0xC9},  {352, 0xBD},  {400, 0xB4},  {408, 0xFA},  {440, 0xD8},  {480, 0xBB},
    {488, 0xD8},  {504, 0xFA},  {536, 0x95},  {672, 0xF6},  {712, 0x9C},  {728, 0xB8},
    {824, 0xFC},  {1128, 0xD1}, {1232, 0xF3}, {2032, 0xA3}};

TShRandom_LFSR::TShRandom_LFSR()
{
    Initialize(128);
    Seed(nullptr, 0, -1);
}

TShRandom_LFSR::TShRandom_LFSR(const TBytes &key, const TBytes &iv)
    : TShRandom(key, iv)
{
    Initialize(128);
    Seed(nullptr, 0, 0);
}

void TShRandom_LFSR::Initialize(int)
{
    // The base constructor leaves FSize at 32, so the first call builds the table; later calls
    // return here and keep the register as it is.
    if (FSize == 128)
        return;
    const TPolynomial *row = &Polynomials[9];
    for (int i = 33; i >= 0; --i)
        if (Polynomials[i].Size <= 128) {
            row = &Polynomials[i];
            break;
        }
    FSize = row->Size;
    FLastIndex = FSize / 8 - 1;
    std::uint8_t reversed = 0;
    // Mirrors the polynomial byte: 0xE1 (11100001) becomes 0x87 (10000111).
    for (int bit = 0; bit < 8; ++bit)
        if (row->Polynomial & (1u << bit))
            reversed |= std::uint8_t(0x80u >> bit);
    // Each entry is the carry-less product of the index and the mirrored polynomial. Index 3 gives
    // 0x10E ^ 0x87 = 0x189. A product of two bytes needs at most 15 bits, so it fits the 16-bit
    // entry.
    for (int i = 0; i < 256; ++i) {
        std::uint16_t entry = 0;
        for (int bit = 7; bit >= 0; --bit) {
            entry = std::uint16_t(entry << 1);
            if (i & (1 << bit))
                entry ^= reversed;
        }
        FTable[std::size_t(i)] = entry;
    }
    Seed(nullptr, 0, 0);
}

TShRandom_LFSR::~TShRandom_LFSR()
{
    try {
        // The base destructor reseeds only FRegister, so the byte register has to be reset here,
        // while it still exists.
        TShRandom_LFSR::Seed(nullptr, 0, 0);
    } catch (...) {
    }
}

void TShRandom_LFSR::Seed(const std::uint8_t *data, int index, int count)
{
    const std::lock_guard lock(FLock);
    FPosition = 0;
    const int registerBytes = FSize / 8;
    if (count > 0 && data) {
        FRegisterBytes.fill(0);
        // Seed bytes past the register length wrap round and add modulo 256: with 16 register
        // bytes, 0xF0 at index 0 and 0x20 at index 16 leave 0x10 in the first.
        for (int i = 0; i < count; ++i)
            FRegisterBytes[std::size_t(i % registerBytes)] += data[index + i];
    } else if (count < 0) {
        ScrambleBuffer(TickCount() + FProduced + 1, FRegisterBytes.data(), 256);
    } else {
        FRegisterBytes.fill(0);
    }
    ScrambleBuffer(BasicSeed, FRegisterBytes.data(), 256);
    ProtectionPass(FRegisterBytes.data(), 256);
}

std::uint8_t TShRandom_LFSR::Step()
{
    const std::uint8_t out = FRegisterBytes[std::size_t(FPosition)];
    const std::uint16_t t = FTable[out];
    // The low byte of the product replaces the byte just read and the high byte goes into its
    // predecessor, cyclically. At position 0, an output of 3 looks up 0x189: byte 0 becomes 0x89,
    // byte 15 is XORed with 0x01 and the position moves to 1. No lock is taken here; GetBytes
    // holds it around its steps.
    FRegisterBytes[std::size_t(FPosition)] = std::uint8_t(t);
    FRegisterBytes[std::size_t(FPosition == 0 ? FLastIndex : FPosition - 1)] ^= std::uint8_t(t >> 8);
    FPosition = FPosition == FLastIndex ? 0 : FPosition + 1;
    return out;
}

void TShRandom_LFSR::GetBytes(std::uint8_t *buffer, int offset, int count)
{
    if (count <= 0)
        return;
    auto bytes = TBytes(std::size_t(count));
    {
        const std::lock_guard lock(FLock);
        // The first step fills the last byte. The work is done in a local array, so register
        // output reaches the caller only after the protection pass.
        for (int i = count - 1; i >= 0; --i)
            bytes[std::size_t(i)] = Step();
        ProtectionPass(bytes.data(), count);
        FProduced += std::uint32_t(count);
    }
    std::memcpy(buffer + offset, bytes.data(), bytes.size());
}

void TShSystemRandom::GetBytes(std::uint8_t *buffer, int offset, int count)
{
    if (count > 0)
        SystemRandomBytes(buffer + offset, std::size_t(count));
}

TShRandom &ShRandom()
{
    static TShSystemRandom random;
    return random;
}

} // namespace tolvane
