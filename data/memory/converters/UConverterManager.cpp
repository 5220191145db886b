/*
 * Keeps the converters known for pairs of type codes and finds them by hash. TConverterManager
 * holds two dictionaries: the constructor fills the on-demand one from the registration table at
 * the end, and the fetch one is searched by database type with length and scale limits. A
 * dictionary is an open-addressing table whose capacity is a power of two and which grows at half
 * full; Add, Find and SetCapacity all rest on Probe. Registration asks Destinations for the
 * targets of each source code and gives each pair its routines and size calculators.
 */
#include "data/memory/converters/UConverterManager.h"

#include "data/memory/UFieldDesc.h"
#include "data/memory/converters/UDataConverters.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace tolvane {

QString ConverterStatusMessage(ConverterStatus status, const QString &valueText)
{
    static const std::array<const char *, 18> messages = {
        "",
        "Binary value is too long: %1",
        "String value is too long: %1",
        "Date or time value was truncated: %1",
        "Fractional part was truncated: %1",
        "Invalid binary value: %1",
        "Invalid blob value: %1",
        "Value cannot be converted: %1",
        "%1 has invalid scale",
        "Value is too long: %1",
        "Value is out of range: %1",
        "%1 is an invalid boolean value",
        "%1 is an invalid GUID value",
        "%1 is an invalid Interval value",
        "%1 is an invalid date or time value",
        "%1 is an invalid SQLTimeStamp value",
        "%1 is an invalid integer value",
        "%1 is an invalid numeric value",
    };
    // The status is the index into messages, so a new status needs its text at the same position.
    // Success and numbers past the end give an empty string.
    if (status == csSuccess || status >= messages.size())
        return {};
    return QString::fromLatin1(messages[status]).arg(valueText);
}

// --- Dictionary ----------------------------------------------------------------------------

namespace {

[[noreturn]] void CapacityOutOfBounds()
{
    throw EDataTypeMappingError(QStringLiteral("List capacity out of bounds"));
}

} // namespace

template <class TEntry>
TConverterDictionary<TEntry>::TConverterDictionary(int capacity)
{
    if (capacity < 0)
        CapacityOutOfBounds();
    RequestCapacity(capacity);
}

// A hash of 0 marks an empty slot, so the result is shifted up by one and stays nonzero: two
// 16-bit codes mixed with shifts of up to 12 stay below 2^28, far from wrapping. For a = 1 and b =
// 2 the mix is 3 ^ 16 ^ 64 ^ 1024 ^ 4096 = 5203, stored as 5204.
template <class TEntry>
std::uint32_t TConverterDictionary<TEntry>::StoredHash(std::uint16_t a, std::uint16_t b)
{
    const std::uint32_t x = a, y = b;
    const std::uint32_t h = (x == 0 && y == 0)
        ? 42u
        : (x ^ y) ^ (y << 3) ^ (x << 6) ^ (y << 9) ^ (x << 12);
    return ((h & 0x7FFFFFFFu) + 1) & 0x7FFFFFFFu;
}

// Rounds n up to a power of two, which Probe's mask needs, and doubles it when n would fill more
// than three quarters. A request for 100 tries 128, whose limit is 96, and so ends at 256. A
// request for 0 frees the table, and gets that far only when the table holds nothing.
template <class TEntry>
void TConverterDictionary<TEntry>::RequestCapacity(int n)
{
    if (n == Capacity())
        return;
    if (n < FCount)
        CapacityOutOfBounds();
    if (n == 0) {
        Clear();
        return;
    }
    int capacity = 4;
    while (capacity < n)
        capacity *= 2;
    // Keep the table at most three quarters full, so probes stay short.
    if (n > capacity / 4 * 3)
        capacity *= 2;
    SetCapacity(capacity);
}

template <class TEntry>
void TConverterDictionary<TEntry>::SetCapacity(int capacity)
{
    std::vector<TItem> old = std::exchange(FItems, std::vector<TItem>(size_t(capacity)));
    FGrowThreshold = capacity / 2;
    for (TItem &item : old)
        if (item.Hash != 0) {
            // The matcher refuses every entry, so Probe stops at the first free slot and entries
            // with equal hashes are all kept. FItems must already be the new table here.
            const int slot = Probe(item.Hash, [](const TEntry &) { return false; });
            FItems[size_t(slot)] = std::move(item);
        }
}

template <class TEntry>
void TConverterDictionary<TEntry>::Clear()
{
    FItems.clear();
    FCount = 0;
    FGrowThreshold = 0;
}

// Walks forward from the hash's home slot and returns either the matching slot or the first empty
// one, so callers test Hash to tell which. The table must have slots, as the mask would otherwise
// be wrong, and must keep one free or the loop might not end; growth at half full in Add provides
// that.
template <class TEntry>
template <class TMatch>
int TConverterDictionary<TEntry>::Probe(std::uint32_t hash, TMatch matches) const
{
    const std::uint32_t mask = std::uint32_t(FItems.size()) - 1;
    std::uint32_t slot = hash & mask;
    while (FItems[slot].Hash != 0
           && !(FItems[slot].Hash == hash && matches(*FItems[slot].Entry)))
        slot = (slot + 1) & mask;
    return int(slot);
}

template <class TEntry>
const TEntry *
TConverterDictionary<TEntry>::Find(std::uint16_t a, std::uint16_t b,
                                   const std::function<bool(const TEntry &)> &matches) const
{
    if (FItems.empty())
        return nullptr;
    const TItem &item = FItems[size_t(Probe(StoredHash(a, b), matches))];
    // The entry stays owned by the table. Growing moves only the owning pointer, so the returned
    // address remains valid until the entry is destroyed, as by Clear.
    return item.Hash == 0 ? nullptr : item.Entry.get();
}

namespace {

bool SamePair(const TOnDemandConverter &c, std::uint16_t source, std::uint16_t dest)
{
    return c.SourceDataType == source && c.DestDataType == dest;
}

bool SamePair(const TFetchConverter &c, std::uint16_t dbType, std::uint16_t dest)
{
    return c.DBType == dbType && c.DestDataType == dest;
}

} // namespace

template <class TEntry>
void TConverterDictionary<TEntry>::Add(std::unique_ptr<TEntry> entry, std::uint16_t a,
                                       std::uint16_t b)
{
    // Growth comes before probing, since it would move the slot found. A cleared table has a
    // threshold of 0, so its next entry allocates 4 slots.
    if (FCount >= FGrowThreshold)
        SetCapacity(FItems.empty() ? 4 : Capacity() * 2);
    const std::uint32_t hash = StoredHash(a, b);
    // Only the two codes are compared here, so a fetch pair can be entered once, whatever its
    // length and scale limits.
    const int slot = Probe(hash, [&](const TEntry &e) { return SamePair(e, a, b); });
    if (FItems[size_t(slot)].Hash != 0)
        throw EDataTypeMappingError(QStringLiteral("List does not allow duplicates"));
    FItems[size_t(slot)] = TItem{hash, std::move(entry)};
    ++FCount;
}

// The member templates are defined in this source file, so an entry type used elsewhere must be
// instantiated here.
template class TConverterDictionary<TOnDemandConverter>;
template class TConverterDictionary<TFetchConverter>;

// --- Manager -------------------------------------------------------------------------------

TConverterManager::TConverterManager()
    : FFetch(256), FOnDemand(1024)
{
    // Asking for 1024 gives 2048 slots and a threshold of 1024; the 672 pairs registered here stay
    // below it, so the table does not regrow while filling.
    RegisterOnDemandConverters();
}

TConverterManager::~TConverterManager() = default;

void TConverterManager::AddOnDemandConverter(std::uint16_t source, std::uint16_t dest,
                                             TDataConverter forward, TDataConverter backward,
                                             TSizeConverter calcLength,
                                             TSizeConverter calcScale)
{
    // The fields are set by position, and the size calculators come before the routines, unlike in
    // the parameter list.
    FOnDemand.Add(std::make_unique<TOnDemandConverter>(
                      TOnDemandConverter{source, dest, calcLength, calcScale, forward, backward}),
                  source, dest);
}

const TOnDemandConverter *TConverterManager::GetOnDemandConverter(std::uint16_t source,
                                                                  std::uint16_t dest) const
{
    return FOnDemand.Find(source, dest, [&](const TOnDemandConverter &c) {
        return SamePair(c, source, dest);
    });
}

namespace {

// A value of -1 passes any range, and a bound of -1 is open. With low -1 and high 20, 10 passes
// and 30 does not.
bool InRange(int value, int low, int high)
{
    return value == -1 || ((low == -1 || value >= low) && (high == -1 || value <= high));
}

} // namespace

const TFetchConverter *TConverterManager::GetFetchConverter(std::uint16_t dbType, int dbLength,
                                                            int dbScale,
                                                            std::uint16_t dest) const
{
    return FFetch.Find(dbType, dest, [&](const TFetchConverter &c) {
        return SamePair(c, dbType, dest) && InRange(dbLength, c.DBLengthMin, c.DBLengthMax)
            && InRange(dbScale, c.DBScaleMin, c.DBScaleMax);
    });
}

// --- Registration table --------------------------------------------------------------------

namespace {

struct TCodeRange
{
    std::uint16_t First, Last;
};

// The destinations a source code may be mapped to, as inclusive ranges.
std::vector<std::uint16_t> Destinations(std::uint16_t source)
{
    // The default of 0 excludes nothing, because no range contains it. The ranges of one row must
    // not overlap, or Add would throw for a duplicate pair.
    auto expand = [](std::initializer_list<TCodeRange> ranges, std::uint16_t except = 0) {
        std::vector<std::uint16_t> codes;
        for (const TCodeRange &r : ranges)
            for (std::uint16_t code = r.First; code <= r.Last; ++code)
                if (code != except)
                    codes.push_back(code);
        return codes;
    };
    switch (source) {
    case 1: case 2: case 3: case 4:
        return expand({{1, 4}, {7, 29}, {33, 33}, {38, 38}});
    case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14:
    case 15: case 16: case 17:
        return expand({{1, 4}, {7, 20}, {26, 29}, {33, 33}}, source);
    case 18:
        return expand({{1, 4}, {7, 17}, {19, 20}, {26, 29}, {33, 33}});
    case 19: case 20:
        return expand({{1, 4}, {7, 20}, {26, 29}, {33, 33}});
    // Codes 21 and 22 keep themselves in the list here; SkippedDatePair removes those pairs during
    // registration.
    case 21: case 22: case 23: case 24: case 25:
        return expand({{1, 4}, {21, 25}, {27, 29}, {33, 33}},
                      source == 21 || source == 22 ? 0 : source);
    case 26:
        return expand({{1, 4}, {7, 20}, {27, 29}, {33, 33}});
    case 27: case 28: case 29:
        return expand({{1, 4}, {7, 30}, {33, 33}, {38, 38}});
    case 30:
        return expand({{1, 4}, {7, 29}, {31, 33}});
    case 31:
        return expand({{1, 4}, {27, 27}, {32, 32}});
    case 32:
        return expand({{1, 4}, {27, 27}, {31, 31}});
    case 33:
        return expand({{1, 4}, {7, 29}});
    case 38:
        return expand({{1, 4}, {27, 29}});
    default:
        return {};
    }
}

// Dates and times map to the others of their group, never to themselves; the date and the
// time do not map to each other.
bool SkippedDatePair(std::uint16_t source, std::uint16_t dest)
{
    return (source == dtDate || source == dtTime) && (dest == dtDate || dest == dtTime);
}

bool IsText(std::uint16_t code) { return code >= dtString && code <= dtExtWideString; }
bool IsAnsiText(std::uint16_t code) { return code == dtString || code == dtExtString; }
bool IsWideText(std::uint16_t code) { return code == dtWideString || code == dtExtWideString; }
bool IsBytes(std::uint16_t code) { return code >= dtBytes && code <= dtExtVarBytes; }
bool IsDecimal(std::uint16_t code) { return code == dtBCD || code == dtFMTBCD; }
bool IsNumber(std::uint16_t code)
{
    return (code >= dtInt8 && code <= dtCurrency) || code == dtBoolean;
}

// The first function serves the length and the second the scale; null means none is set for the
// pair. Wide text takes two bytes per character, so 10 characters become 20 bytes, and 20 bytes
// read back as 10 characters.
std::pair<TSizeConverter, TSizeConverter> SizeConverters(std::uint16_t source,
                                                         std::uint16_t dest)
{
    using S = TSizeConverters;
    if (IsDecimal(dest) && IsDecimal(source))
        return {S::SameSize, S::SameSize};
    if (IsDecimal(dest) && (IsText(source) || IsNumber(source) || IsBytes(source)))
        return {S::ZeroSize, S::ZeroSize};
    if (dest == dtGuid || source == dtGuid)
        return {S::GuidTextSize, nullptr};
    if (IsWideText(source) && IsBytes(dest))
        return {S::DoubleSize, nullptr};
    if (IsBytes(source) && IsWideText(dest))
        return {S::HalfSize, nullptr};
    if ((IsText(source) && IsText(dest)) || (IsAnsiText(source) && IsBytes(dest))
        || (IsBytes(source) && IsAnsiText(dest)) || (IsBytes(source) && IsBytes(dest)))
        return {S::SameSize, nullptr};
    return {nullptr, nullptr};
}

} // namespace

void TConverterManager::RegisterOnDemandConverters()
{
    for (std::uint16_t source = 1; source <= 39; ++source)
        for (const std::uint16_t dest : Destinations(source)) {
            if (SkippedDatePair(source, dest))
                continue;
            const auto [calcLength, calcScale] = SizeConverters(source, dest);
            AddOnDemandConverter(source, dest, DataConverter(source, dest),
                                 BackwardDataConverter(source, dest), calcLength, calcScale);
        }
}

} // namespace tolvane
