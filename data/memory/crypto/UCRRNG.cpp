/*
 * Produces random bytes in two stages: a generator fills the buffer, then the Blowfish member
 * FWhitener enciphers it in place. Create first completes the object, then Initialize keys the
 * cipher, picks the register and seeds from the clock, in that order, since seeding already runs
 * through the cipher. TShRandom keeps its state in FSeedWord, TShRandomLFSR in FRegister and
 * FPosition. FGuardLock covers seeding and filling and is not recursive, so neither may call the
 * other while holding it.
 */
#include "data/memory/crypto/UCRRNG.h"

#include "data/memory/crypto/UCRDECUtil.h"

#include <algorithm>
#include <chrono>

namespace tolvane::dlcrypto {

namespace {

// Register sizes in bits and their feedback polynomials.
constexpr struct
{
    int Bits;
    quint8 Polynomial;
} RegisterSizes[] = {
    {32, 0xF5},   {40, 0x9C},   {48, 0xED},   {56, 0xA9},   {64, 0xD8},   {72, 0xFA},
    {80, 0xF5},   {96, 0xBB},   {120, 0xE7},  {128, 0xE1},  {144, 0xA9},  {152, 0xB2},
    {160, 0xB4},  {176, 0xBD},  {200, 0xB4},  {216, 0xD1},  {304, 0xFC},  {320, 0xD8},
    {336, 0xC9},  {352, 0xBD},  {400, 0xB4},  {408, 0xFA},  {440, 0xD8},  {480, 0xBB},
    {488, 0xD8},  {504, 0xFA},  {536, 0x95},  {672, 0xF6},  {712, 0x9C},  {728, 0xB8},
    {824, 0xFC},  {1128, 0xD1}, {1232, 0xF3}, {2032, 0xA3}};

constexpr int WantedRegisterBits = 128;

} // namespace

// TShRandom -------------------------------------------------------------------------------------

std::unique_ptr<TShRandom> TShRandom::Create()
{
    std::unique_ptr<TShRandom> generator(new TShRandom);
    generator->Initialize();
    return generator;
}

// Stays out of the constructor because virtual calls made there would not reach TShRandomLFSR's
// ChooseRegister and Reseed.
void TShRandom::Initialize()
{
    FWhitener.GenerateKey();
    FWhitener.GenerateIV();
    ChooseRegister();
    Reseed(nullptr, 0, -1);
}

TShRandom::~TShRandom()
{
    FSeedWord = BaseSeed;
    FBytesOut = 0;
}

quint32 TShRandom::TickCount()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days.
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TShRandom::Reseed(const QByteArray &bytes)
{
    Reseed(reinterpret_cast<const quint8 *>(bytes.constData()), 0, bytes.size());
}

void TShRandom::Reseed(const quint8 *data, qsizetype offset, qsizetype count)
{
    std::lock_guard guard(FGuardLock);
    if (count > 0 && data) {
        FSeedWord = 0;
        // Adds the bytes as little-endian words: 01 02 03 04 05 gives 0x04030201 + 5 = 0x04030206.
        for (qsizetype i = 0; i < count; ++i)
            FSeedWord += quint32(data[offset + i]) << (8 * (i % 4));
    } else {
        FSeedWord = count < 0 ? TickCount() + FBytesOut + 1 : BaseSeed;
    }
    std::array<quint8, 4> bytes;
    WriteLittleEndian32(bytes.data(), FSeedWord);
    FWhitener.EncryptAndRestart(bytes.data(), 4);
    FSeedWord = ReadLittleEndian32(bytes.data());
}

void TShRandom::FillRandom(quint8 *buffer, qsizetype count)
{
    if (count <= 0)
        return;
    // LcgFill mixes the bytes already present into its state, so the caller's old contents would
    // otherwise alter the sequence.
    std::fill_n(buffer, count, 0);
    std::lock_guard guard(FGuardLock);
    FSeedWord = LcgFill(buffer, count, FSeedWord);
    FBytesOut += quint32(count);
    FWhitener.EncryptAndRestart(buffer, count);
}

// TShRandomLFSR ---------------------------------------------------------------------------------

std::unique_ptr<TShRandomLFSR> TShRandomLFSR::Create()
{
    std::unique_ptr<TShRandomLFSR> generator(new TShRandomLFSR);
    generator->Initialize();
    return generator;
}

TShRandomLFSR::~TShRandomLFSR() { SecureZero(FRegister.data(), FRegister.size()); }

void TShRandomLFSR::ChooseRegister()
{
    if (FRegisterBits == WantedRegisterBits)
        return;
    // The largest known size up to the wanted one.
    const auto fits = [](const auto &size) { return size.Bits <= WantedRegisterBits; };
    // The sizes ascend, so searching from the end meets the largest fitting one first; 128 is
    // itself listed and gives FLastIndex 15.
    const auto found = std::find_if(std::rbegin(RegisterSizes), std::rend(RegisterSizes), fits);
    const auto &chosen = found != std::rend(RegisterSizes) ? *found : RegisterSizes[9];
    FRegisterBits = chosen.Bits;
    FLastIndex = FRegisterBits / 8 - 1;
    BuildFeedbackTable(chosen.Polynomial);
    Reseed(nullptr, 0, 0);
}

// Entry i is the carry-less product of i and the polynomial with its bits reversed.
void TShRandomLFSR::BuildFeedbackTable(quint8 polynomial)
{
    // Reversing 0xE1 (11100001) gives 0x87; entry 1 is then 0x87 and entry 3 is 0x10E ^ 0x87 =
    // 0x189, which needs more than 8 bits.
    quint16 q = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (polynomial & (1 << bit))
            q |= quint16(0x80 >> bit);
    for (int i = 0; i < 256; ++i) {
        quint16 entry = 0;
        for (int bit = 7; bit >= 0; --bit) {
            entry = quint16(entry << 1);
            if (i & (1 << bit))
                entry ^= q;
        }
        FFeedbackTable[size_t(i)] = entry;
    }
}

void TShRandomLFSR::Reseed(const quint8 *data, qsizetype offset, qsizetype count)
{
    std::lock_guard guard(FGuardLock);
    FPosition = 0;
    if (count > 0 && data) {
        FRegister.fill(0);
        const int registerBytes = FRegisterBits / 8;
        for (qsizetype i = 0; i < count; ++i)
            FRegister[size_t(i % registerBytes)] += data[offset + i];
    } else if (count < 0) {
        // The register is not cleared here, so its former contents also enter the new state.
        LcgFill(FRegister.data(), 256, TickCount() + FBytesOut + 1);
    } else {
        FRegister.fill(0);
    }
    // Mixes all 256 bytes, though a 128-bit register steps through the first 16 only.
    LcgFill(FRegister.data(), 256, BaseSeed);
    FWhitener.EncryptAndRestart(FRegister.data(), 256);
}

void TShRandomLFSR::Step(quint8 *buffer, qsizetype count)
{
    // Fills from the last byte to the first. Each register byte is output, then replaced by its
    // entry's low half, while the high half is XORed into the cyclically preceding byte.
    for (qsizetype n = count - 1; n >= 0; --n) {
        const quint8 b = FRegister[size_t(FPosition)];
        buffer[n] = b;
        const quint16 t = FFeedbackTable[b];
        FRegister[size_t(FPosition)] = quint8(t);
        FRegister[size_t(FPosition == 0 ? FLastIndex : FPosition - 1)] ^= quint8(t >> 8);
        FPosition = FPosition == FLastIndex ? 0 : FPosition + 1;
    }
}

void TShRandomLFSR::FillRandom(quint8 *buffer, qsizetype count)
{
    if (count <= 0)
        return;
    std::lock_guard guard(FGuardLock);
    Step(buffer, count);
    FWhitener.EncryptAndRestart(buffer, count);
    FBytesOut += quint32(count);
}

} // namespace tolvane::dlcrypto
