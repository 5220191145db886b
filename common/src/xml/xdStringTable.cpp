#include "common/src/xml/xdStringTable.h"

#include "common/src/xml/xdStreams.h"
#include "platform/UException.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace tolvane {

namespace {

constexpr size_t FirstBlockSize = 4096;
constexpr size_t MaxBlockSize = TxdMemoryBlock::HugePage;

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

constexpr uint64_t K0 = TextMixA, K1 = TextMixB;

[[gnu::always_inline]] inline uint64_t Mix(uint64_t a, uint64_t b, uint64_t seed, size_t n)
{
    return Fold(K1 ^ n, Fold(a ^ K1, b ^ seed));
}

[[gnu::always_inline]] inline uint64_t ShortHash(uint64_t a, uint64_t b, size_t n)
{
    return Mix(a, b, K0 ^ n, n);
}

// Names and texts are mostly short; longer texts are read 16 bytes a step. The table needs
// speed and well spread bits, not cryptographic quality.
[[gnu::always_inline]] inline uint64_t HashBytes(std::string_view text)
{
    const char *p = text.data();
    const size_t n = text.size();
    uint64_t a, b;
    if (n <= 16) {
        if (n == 0)
            return ShortHash(0, 0, 0);
        ShortTextKey(p, n, a, b);
        return ShortHash(a, b, n);
    }
    uint64_t seed = K0 ^ n;
    size_t left = n;
    for (; left > 16; left -= 16, p += 16)
        seed = Fold(Read64(p) ^ K1, Read64(p + 8) ^ seed);
    a = Read64(p + left - 16); // the last 16 bytes, overlapping what was read
    b = Read64(p + left - 8);
    return Mix(a, b, seed, n);
}

uint32_t Field(const char *entry, int index)
{
    uint32_t value;
    std::memcpy(&value, entry + index * sizeof(uint32_t), sizeof value);
    return value;
}

uint32_t StoredLength(const char *entry)
{
    return Field(entry, 0);
}

uint32_t StoredId(const char *entry)
{
    return Field(entry, 1) & 0x7FFFFFFFu; // without the mark of a spilled text
}

bool IsSpilled(const char *entry)
{
    return (Field(entry, 1) & 0x80000000u) != 0;
}

// Spilled texts are read and converted in pieces of this size.
constexpr size_t SpillPiece = size_t(1) << 20;

// Reads count bytes from the given place of a spilled text of length bytes that starts at
// offset in the file; raises when they cannot be read.
void ReadSpilled(const TxdSpillFile &file, uint64_t offset, uint32_t length, size_t from,
                 char *into, size_t count)
{
    if (!file.Read(int64_t(offset + from), into, count))
        throw Exception(QStringLiteral("A text of %1 bytes kept on disk could not be read back")
                            .arg(length));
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

TxdStringTable::TxdStringTable(TxdDebugComponent *owner) : TxdDebugComponent(owner)
{
}

TxdStringTable::~TxdStringTable() = default;

char *TxdStringTable::NewEntry(size_t bytes, uint32_t &ref)
{
    // A reference is a block index above an offset in 4-byte steps; entries start inside the
    // first MaxBlockSize bytes of their block.
    constexpr size_t MaxBlocks = size_t(1) << (32 - OffsetBits);
    static_assert((MaxBlockSize >> 2) <= (size_t(1) << OffsetBits));
    const size_t needed = (bytes + 3) & ~size_t(3);
    if (needed > FCapacity - FUsed) {
        if (FBlocks.size() >= MaxBlocks)
            throw Exception(QStringLiteral("too many texts"));
        // Blocks grow with the table, so a small document stays small; a text longer than a
        // block gets a block of its own.
        FBlockSize = FBlocks.empty() ? FirstBlockSize : std::min(FBlockSize * 2, MaxBlockSize);
        FCapacity = std::max(needed, FBlockSize);
        FBlocks.emplace_back(FCapacity, alignof(uint32_t));
        FStoredBytes += FCapacity;
        FUsed = 0;
    }
    char *entry = FBlocks.back().Data() + FUsed;
    ref = uint32_t(((FBlocks.size() - 1) << OffsetBits) | (FUsed >> 2));
    FUsed += needed;
    return entry;
}

uint32_t TxdStringTable::Store(std::string_view text, uint32_t id)
{
    uint32_t ref = 0;
    char *entry = NewEntry(EntryHeader + text.size(), ref);
    const uint32_t header[2] = {uint32_t(text.size()), id};
    std::memcpy(entry, header, sizeof header);
    std::memcpy(entry + EntryHeader, text.data(), text.size());
    return ref;
}

struct TxdStringTable::TSpill
{
    TxdSpillFile File;
    std::mutex Lock;
    std::unordered_map<uint32_t, std::unique_ptr<char[]>> ReadBack;
};

bool TxdStringTable::Spill(std::string_view text, uint64_t hash, uint32_t id, uint32_t &ref)
{
    if (!FSpill)
        FSpill = std::make_unique<TSpill>();
    const int64_t offset = FSpill->File.Append(text);
    if (offset < 0)
        return false;
    const TSpilledEntry spilled{uint32_t(text.size()), id | SpilledBit, uint64_t(offset), hash,
                                uint64_t(std::count(text.begin(), text.end(), '\n')),
                                text.find('&') != std::string_view::npos ? 1u : 0u};
    std::memcpy(NewEntry(sizeof spilled, ref), &spilled, sizeof spilled);
    FSpilledBytes += text.size();
    return true;
}

TxdStringTable::TSpilledEntry TxdStringTable::SpilledEntry(const char *entry)
{
    TSpilledEntry spilled;
    std::memcpy(&spilled, entry, sizeof spilled);
    return spilled;
}

std::string_view TxdStringTable::GetSpilledView(const char *entry)
{
    const TSpilledEntry spilled = SpilledEntry(entry);
    const std::lock_guard<std::mutex> guard(FSpill->Lock);
    std::unique_ptr<char[]> &bytes = FSpill->ReadBack[spilled.Id];
    if (!bytes) {
        auto read = std::make_unique<char[]>(spilled.Length);
        try {
            ReadSpilled(FSpill->File, spilled.Offset, spilled.Length, 0, read.get(), spilled.Length);
        } catch (...) {
            FSpill->ReadBack.erase(spilled.Id);
            throw;
        }
        bytes = std::move(read);
    }
    return {bytes.get(), spilled.Length};
}

bool TxdStringTable::SameAsSpilled(const char *entry, std::string_view text, uint64_t hash) const
{
    const TSpilledEntry spilled = SpilledEntry(entry);
    if (spilled.Hash != hash)
        return false;
    auto piece = std::make_unique<char[]>(SpillPiece);
    for (size_t done = 0; done < text.size(); done += SpillPiece) {
        const size_t count = std::min(SpillPiece, text.size() - done);
        if (!FSpill->File.Read(int64_t(spilled.Offset + done), piece.get(), count)
            || std::memcmp(piece.get(), text.data() + done, count) != 0)
            return false;
    }
    return true;
}

bool TxdStringTable::GetSpilledWide(int id, bool trim, bool crlf, bool references, QString &wide)
{
    if (id <= 0 || size_t(id) > FEntries.size())
        return false;
    const char *entry = Entry(FEntries[size_t(id) - 1]);
    if (!IsSpilled(entry))
        return false;
    const TSpilledEntry spilled = SpilledEntry(entry);
    if (references && spilled.References)
        return false;
    const auto readPiece = [&](size_t from, size_t count, char *into) {
        ReadSpilled(FSpill->File, spilled.Offset, spilled.Length, from, into, count);
    };
    auto piece = std::make_unique<char[]>(SpillPiece * 2); // room for a CR before each line feed
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    // The ends of the text without the blanks at either end, found reading from each end.
    size_t begin = 0, end = spilled.Length;
    while (trim && begin < end) {
        const size_t count = std::min(SpillPiece, end - begin);
        readPiece(begin, count, piece.get());
        const char *first = std::find_if_not(piece.get(), piece.get() + count, blank);
        begin += size_t(first - piece.get());
        if (first != piece.get() + count)
            break;
    }
    while (trim && end > begin) {
        const size_t count = std::min(SpillPiece, end - begin);
        readPiece(end - count, count, piece.get());
        size_t kept = count;
        while (kept > 0 && blank(piece[kept - 1]))
            --kept;
        end -= count - kept;
        if (kept > 0)
            break;
    }
    if (begin == end) {
        wide = QString();
        return true;
    }
    // A text in UTF-8 has no more UTF-16 units than bytes, and each CR adds one.
    wide = QString(qsizetype(end - begin + (crlf ? spilled.LineFeeds : 0)), Qt::Uninitialized);
    // As QString::fromUtf8 converts a text held in memory (a leading byte order mark is dropped).
    QStringDecoder decoder(QStringDecoder::Utf8);
    QChar *out = wide.data();
    for (size_t at = begin; at < end;) {
        const size_t count = std::min(SpillPiece, end - at);
        char *bytes = piece.get() + SpillPiece;
        readPiece(at, count, bytes);
        size_t length = count;
        if (crlf && std::memchr(bytes, '\n', count)) {
            char *to = piece.get();
            for (size_t i = 0; i < count; ++i) {
                if (bytes[i] == '\n')
                    *to++ = '\r';
                *to++ = bytes[i];
            }
            bytes = piece.get();
            length = size_t(to - bytes);
        }
        out = decoder.appendToBuffer(out, QByteArrayView(bytes, qsizetype(length)));
        at += count;
    }
    wide.truncate(qsizetype(out - wide.constData()));
    return true;
}

void TxdStringTable::Reserve(size_t count)
{
    if (count > size_t(INT32_MAX))
        count = size_t(INT32_MAX);
    FEntries.reserve(count);
    // The slots for that many texts at most three quarters full, as Insert keeps them.
    int shift = FTableMemory ? FShift : 64 - 6;
    while ((size_t(1) << (64 - shift)) * 3 < count * 4)
        --shift;
    if (!FTableMemory || shift < FShift)
        Rehash(shift);
}

void TxdStringTable::Rehash(int shift)
{
    // The texts are hashed again in the order of their ids: that reads the stored bytes from
    // front to back instead of jumping through the old table.
    const size_t count = size_t(1) << (64 - shift);
    TxdMemoryBlock memory(count * sizeof(uint64_t), alignof(uint64_t), count * sizeof(uint64_t));
    auto *table = reinterpret_cast<uint64_t *>(memory.Data());
    const size_t mask = count - 1;
    for (const uint32_t ref : FEntries) {
        const char *entry = Entry(ref);
        const uint64_t hash = IsSpilled(entry) ? SpilledEntry(entry).Hash
                                               : HashBytes({entry + EntryHeader, StoredLength(entry)});
        size_t i = size_t(hash >> shift);
        while (table[i])
            i = (i + 1) & mask;
        table[i] = (uint64_t(uint32_t(hash) | 1) << 32) | ref;
    }
    FTableMemory = std::move(memory);
    FSlots = table;
    FShift = shift;
    FMask = mask;
}

// The id of a text already held, or 0.
[[gnu::always_inline]] inline int TxdStringTable::Lookup(std::string_view text, uint64_t hash)
{
    const uint32_t tag = uint32_t(hash) | 1; // never 0, so a used slot is never 0
    for (size_t i = size_t(hash >> FShift) & FMask;; i = (i + 1) & FMask) {
        const uint64_t slot = FSlots[i];
        if (uint32_t(slot >> 32) == tag) {
            const char *entry = Entry(uint32_t(slot));
            if (StoredLength(entry) == text.size()
                && (IsSpilled(entry) ? SameAsSpilled(entry, text, hash)
                                     : SameBytes(entry + EntryHeader, text.data(), text.size())))
                return int(StoredId(entry));
        } else if (slot == 0) {
            return 0;
        }
    }
}

int TxdStringTable::AddNotRecent(std::string_view text)
{
    if (text.empty())
        return 0;
    const int id = AddHashed(text, HashBytes(text));
    Remember(text, id);
    return id;
}

void TxdStringTable::Remember(std::string_view text, int id)
{
    const size_t n = text.size();
    if (n > ShortLength)
        return;
    uint64_t a, b;
    ShortTextKey(text.data(), n, a, b);
    FRecent[RecentIndex(a, b, n)] = {a, b, uint32_t(n), id};
}

// Out of line: the path for a recent text then needs few registers saved.
[[gnu::noinline]] int TxdStringTable::AddHashed(std::string_view text, uint64_t hash)
{
    if (const int id = Lookup(text, hash))
        return id;
    if (FPendingCount) {
        // A new text takes the next id: the texts waiting came first and get theirs before;
        // one of them may be this very text.
        FlushPending();
        if (const int id = Lookup(text, hash))
            return id;
    }
    return Insert(text, hash);
}

void TxdStringTable::Enqueue(std::string_view text, int *target)
{
    if (FPendingCount == PendingDepth)
        ResolveOldest();
    const uint64_t hash = HashBytes(text);
    __builtin_prefetch(&FSlots[size_t(hash >> FShift) & FMask]);
    TPending &p = FPending[(FPendingHead + FPendingCount) & (PendingDepth - 1)];
    p.Hash = hash;
    p.Target = target;
    p.Bytes = text.data();
    p.Length = text.size();
    ++FPendingCount;
    // Halfway through the queue the slot of a text has arrived: fetch the entry it names, which
    // a text already held is compared with.
    if (FPendingCount > PendingDepth / 2) {
        const TPending &half = FPending[(FPendingHead + FPendingCount - 1 - PendingDepth / 2) & (PendingDepth - 1)];
        const uint64_t slot = FSlots[size_t(half.Hash >> FShift) & FMask];
        if (uint32_t(slot >> 32) == (uint32_t(half.Hash) | 1)) {
            // The whole entry, which a long text may spread over two lines.
            const char *entry = Entry(uint32_t(slot));
            __builtin_prefetch(entry);
            __builtin_prefetch(entry + EntryHeader + half.Length - 1);
        }
    }
}

void TxdStringTable::ResolveOldest()
{
    TPending &p = FPending[FPendingHead];
    const std::string_view text(p.Bytes, p.Length);
    int id = Lookup(text, p.Hash);
    if (!id)
        id = Insert(text, p.Hash);
    Remember(text, id);
    *p.Target = id;
    FPendingHead = (FPendingHead + 1) & (PendingDepth - 1);
    --FPendingCount;
}

[[gnu::noinline]] void TxdStringTable::FlushPending()
{
    while (FPendingCount)
        ResolveOldest();
}

// Out of line: the lookup above then needs fewer registers saved on every call.
[[gnu::noinline]] int TxdStringTable::Insert(std::string_view text, uint64_t hash)
{
    if (text.size() > UINT32_MAX - EntryHeader - 3)
        throw Exception(QStringLiteral("text too long"));
    if (FEntries.size() >= size_t(INT32_MAX))
        throw Exception(QStringLiteral("too many texts"));
    // At most three quarters of the slots are used, so a search ends after a few slots.
    if ((FEntries.size() + 1) * 4 > (FMask + 1) * 3 || !FTableMemory)
        Rehash(FTableMemory ? FShift - 1 : 64 - 6);
    const auto id = uint32_t(FEntries.size() + 1);
    uint32_t ref = 0;
    if (text.size() < SpillLength || !Spill(text, hash, id, ref))
        ref = Store(text, id);
    FEntries.push_back(ref);
    size_t i = size_t(hash >> FShift) & FMask;
    while (FSlots[i])
        i = (i + 1) & FMask;
    FSlots[i] = (uint64_t(uint32_t(hash) | 1) << 32) | ref;
    return int(id);
}

std::string_view TxdStringTable::GetMissingView(int id)
{
    if (id <= 0)
        return {};
    DebugMessage(this, dlWarn, "string ID not found");
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(id - 1));
}

QByteArray TxdStringTable::GetString(int id)
{
    const std::string_view view = GetStringView(id);
    return QByteArray(view.data(), qsizetype(view.size()));
}

void TxdStringTable::Clear()
{
    FPendingHead = 0;
    FPendingCount = 0;
    std::fill_n(FRecent.get(), size_t(1) << RecentBits, TRecent{});
    FEntries.clear();
    FEntries.shrink_to_fit();
    FBlocks.clear();
    FBlocks.shrink_to_fit();
    FBlockSize = 0;
    FCapacity = 0;
    FUsed = 0;
    FStoredBytes = 0;
    FSpill.reset();
    FSpilledBytes = 0;
    FTableMemory = TxdMemoryBlock();
    FSlots = &FNoSlot;
    FMask = 0;
    FShift = 63;
}

void WriteString(TxdStream &stream, std::string_view text)
{
    if (!text.empty())
        stream.Write(text.data(), int64_t(text.size()));
}

} // namespace tolvane
