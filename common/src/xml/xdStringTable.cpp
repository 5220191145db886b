#include "common/src/xml/xdStringTable.h"

#include "common/src/xml/xdStreams.h"
#include "platform/UException.h"

#include <cstring>

namespace tolvane {

namespace {

constexpr size_t FirstBlockSize = 4096;
constexpr size_t MaxBlockSize = 1 << 20;

uint32_t HashBytes(std::string_view text)
{
    // 64-bit multiply-mix over 8-byte words; the table needs speed, not cryptographic quality.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
    const char *p = text.data();
    size_t n = text.size();
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
        p += 8;
        n -= 8;
    }
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    return uint32_t(h) | 1u; // never 0, so a slot's hash half tells it is used
}

uint32_t StoredLength(const char *entry)
{
    uint32_t length;
    std::memcpy(&length, entry, sizeof length);
    return length;
}

} // namespace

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

void TxdStringTable::Rehash(size_t slotCount)
{
    std::vector<uint64_t> table(slotCount, 0);
    const size_t mask = slotCount - 1;
    for (uint64_t slot : FSlots) {
        if (!slot)
            continue;
        size_t i = size_t(slot >> 32) & mask;
        while (table[i])
            i = (i + 1) & mask;
        table[i] = slot;
    }
    FSlots.swap(table);
}

int TxdStringTable::AddString(std::string_view text)
{
    if (text.empty())
        return 0;
    if (text.size() > UINT32_MAX - sizeof(uint32_t))
        throw Exception(QStringLiteral("text too long"));
    if ((FEntries.size() + 1) * 4 > FSlots.size() * 3)
        Rehash(FSlots.empty() ? 64 : FSlots.size() * 2);
    const uint32_t hash = HashBytes(text);
    const size_t mask = FSlots.size() - 1;
    size_t i = hash & mask;
    for (; FSlots[i]; i = (i + 1) & mask) {
        if (uint32_t(FSlots[i] >> 32) != hash)
            continue;
        const auto id = uint32_t(FSlots[i]);
        const char *entry = FEntries[id - 1];
        if (StoredLength(entry) == text.size()
            && std::memcmp(entry + sizeof(uint32_t), text.data(), text.size()) == 0)
            return int(id);
    }
    if (FEntries.size() >= size_t(INT32_MAX))
        throw Exception(QStringLiteral("too many texts"));
    FEntries.push_back(Store(text));
    const auto id = uint32_t(FEntries.size());
    FSlots[i] = (uint64_t(hash) << 32) | id;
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
    FSlots.clear();
    FSlots.shrink_to_fit();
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
