#include "common/src/xml/xdStringTable.h"

#include "common/src/xml/xdStreams.h"
#include "platform/UException.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tolvane {

namespace {

constexpr size_t FirstBlockSize = 4096;
constexpr size_t MaxBlockSize = 1 << 20;

uint64_t Read64(const char *p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint64_t Read32(const char *p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Multiplies to 128 bits and folds the halves: one step mixes every input bit into every
// output bit.
uint64_t Fold(uint64_t a, uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return uint64_t(product) ^ uint64_t(product >> 64);
}

// Names and texts are mostly short: up to 16 bytes are read as two or four overlapping loads
// without a loop or a byte-wise tail, longer texts 16 bytes a step. The table needs speed and
// well spread bits, not cryptographic quality.
[[gnu::always_inline]] inline uint64_t HashBytes(std::string_view text)
{
    constexpr uint64_t K0 = 0xA0761D6478BD642Full, K1 = 0xE7037ED1A0B428DBull;
    const char *p = text.data();
    const size_t n = text.size();
    uint64_t seed = K0 ^ n;
    uint64_t a, b;
    if (n <= 16) {
        if (n >= 4) {
            const size_t step = (n >> 3) << 2; // 0 below 8 bytes, else 4
            a = (Read32(p) << 32) | Read32(p + step);
            b = (Read32(p + n - 4) << 32) | Read32(p + n - 4 - step);
        } else if (n > 0) {
            const auto byte = [p](size_t i) { return uint64_t(static_cast<unsigned char>(p[i])); };
            a = (byte(0) << 16) | (byte(n >> 1) << 8) | byte(n - 1);
            b = 0;
        } else {
            a = b = 0;
        }
    } else {
        size_t left = n;
        for (; left > 16; left -= 16, p += 16)
            seed = Fold(Read64(p) ^ K1, Read64(p + 8) ^ seed);
        a = Read64(p + left - 16); // the last 16 bytes, overlapping what was read
        b = Read64(p + left - 8);
    }
    return Fold(K1 ^ n, Fold(a ^ K1, b ^ seed));
}

uint32_t StoredLength(const char *entry)
{
    uint32_t length;
    std::memcpy(&length, entry, sizeof length);
    return length;
}

// Equal bytes; most texts are short, so up to 16 bytes are compared as overlapping words.
[[gnu::always_inline]] inline bool SameBytes(const char *a, const char *b, size_t n)
{
    if (n >= 8) {
        if (n > 16)
            return std::memcmp(a, b, n) == 0;
        return Read64(a) == Read64(b) && Read64(a + n - 8) == Read64(b + n - 8);
    }
    if (n >= 4)
        return Read32(a) == Read32(b) && Read32(a + n - 4) == Read32(b + n - 4);
    return n == 0 || (a[0] == b[0] && a[n >> 1] == b[n >> 1] && a[n - 1] == b[n - 1]);
}

} // namespace

void TxdStringTable::TFree::operator()(void *memory) const
{
    std::free(memory);
}

TxdStringTable::TxdStringTable(TxdDebugComponent *owner) : TxdDebugComponent(owner)
{
}

TxdStringTable::~TxdStringTable() = default;

const char *TxdStringTable::Store(std::string_view text)
{
    const size_t needed = sizeof(uint32_t) + text.size();
    if (needed > FFreeLeft) {
        // Blocks grow with the table, so a small document stays small.
        const size_t grown = FBlocks.empty() ? FirstBlockSize : std::min(FBlockSize * 2, MaxBlockSize);
        FBlockSize = grown;
        const size_t size = std::max(needed, grown);
        FBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        FFree = FBlocks.back().get();
        FFreeLeft = size;
    }
    char *entry = FFree;
    const auto length = uint32_t(text.size());
    std::memcpy(entry, &length, sizeof length);
    std::memcpy(entry + sizeof length, text.data(), text.size());
    FFree += needed;
    FFreeLeft -= needed;
    return entry;
}

void TxdStringTable::Rehash(int shift)
{
    // The texts are hashed again in the order of their ids: that reads the stored bytes from
    // front to back instead of jumping through the old table.
    const size_t count = size_t(1) << (64 - shift);
    auto *table = static_cast<uint64_t *>(std::calloc(count, sizeof(uint64_t)));
    if (!table)
        throw std::bad_alloc();
    FSlots.reset(table);
    FTable = table;
    FShift = shift;
    FMask = count - 1;
    for (size_t id = 1; id <= FEntries.size(); ++id) {
        const char *entry = FEntries[id - 1];
        const uint64_t hash = HashBytes({entry + sizeof(uint32_t), StoredLength(entry)});
        size_t i = size_t(hash >> FShift);
        while (FTable[i])
            i = (i + 1) & FMask;
        FTable[i] = (hash << 32) | id;
    }
}

int TxdStringTable::AddString(std::string_view text)
{
    if (text.empty())
        return 0;
    const uint64_t hash = HashBytes(text);
    const auto tag = uint32_t(hash);
    for (size_t i = size_t(hash >> FShift) & FMask;; i = (i + 1) & FMask) {
        const uint64_t slot = FTable[i];
        if (!slot)
            return Insert(text, hash);
        if (uint32_t(slot >> 32) == tag) {
            const auto id = uint32_t(slot);
            const char *entry = FEntries[id - 1];
            if (StoredLength(entry) == text.size()
                && SameBytes(entry + sizeof(uint32_t), text.data(), text.size()))
                return int(id);
        }
    }
}

// Out of line: the lookup above then needs fewer registers saved on every call.
[[gnu::noinline]] int TxdStringTable::Insert(std::string_view text, uint64_t hash)
{
    if (text.size() > UINT32_MAX - sizeof(uint32_t))
        throw Exception(QStringLiteral("text too long"));
    if (FEntries.size() >= size_t(INT32_MAX))
        throw Exception(QStringLiteral("too many texts"));
    // At most three quarters of the slots are used, so a search ends after a few slots.
    if ((FEntries.size() + 1) * 4 > (FMask + 1) * 3 || !FSlots)
        Rehash(FSlots ? FShift - 1 : 64 - 6);
    FEntries.push_back(Store(text));
    const auto id = uint32_t(FEntries.size());
    size_t i = size_t(hash >> FShift) & FMask;
    while (FTable[i])
        i = (i + 1) & FMask;
    FTable[i] = (hash << 32) | id;
    return int(id);
}

std::string_view TxdStringTable::GetStringView(int id)
{
    if (id <= 0)
        return {};
    if (size_t(id) > FEntries.size()) {
        DebugMessage(this, dlWarn, "string ID not found");
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(id - 1));
    }
    const char *entry = FEntries[size_t(id) - 1];
    return {entry + sizeof(uint32_t), StoredLength(entry)};
}

QByteArray TxdStringTable::GetString(int id)
{
    const std::string_view view = GetStringView(id);
    return QByteArray(view.data(), qsizetype(view.size()));
}

void TxdStringTable::Clear()
{
    FEntries.clear();
    FEntries.shrink_to_fit();
    FSlots.reset();
    FTable = &FNoSlot;
    FMask = 0;
    FShift = 63;
    FBlocks.clear();
    FBlockSize = 0;
    FFree = nullptr;
    FFreeLeft = 0;
}

void WriteString(TxdStream &stream, std::string_view text)
{
    if (!text.empty())
        stream.Write(text.data(), int64_t(text.size()));
}

} // namespace tolvane
