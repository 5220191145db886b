#pragma once
#include "common/src/xml/xdDebug.h"
#include "common/src/xml/xdMemory.h"
#include "common/src/xml/xdSpillFile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace tolvane {

class TxdStream;

// Odd constants with well mixed bits, for hashing texts.
inline constexpr uint64_t TextMixA = 0xA0761D6478BD642Full, TextMixB = 0xE7037ED1A0B428DBull;

// The key of a text of 1 to 16 bytes: two words that, with the length, tell it apart from every
// other text. They are read as two overlapping loads, without a loop or a byte-wise tail.
inline void ShortTextKey(const char *p, size_t n, uint64_t &a, uint64_t &b)
{
    if (n > 8) {
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + n - 8, 8);
    } else if (n >= 4) {
        uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        a = first;
        b = last;
    } else {
        const auto byte = [p](size_t i) { return uint64_t(static_cast<unsigned char>(p[i])); };
        a = (byte(0) << 16) | (byte(n >> 1) << 8) | byte(n - 1);
        b = 0;
    }
}

// Stores every distinct name and text of a document once and hands out ids for them: 1, 2,
// 3 ... in order of first appearance, 0 for the empty text. Lookup is by hash, so adding a text
// costs the same whatever the number of texts already held; a parse adds every name and text
// it reads, so the path for a text already held is kept short.
class TxdStringTable : public TxdDebugComponent
{
public:
    explicit TxdStringTable(TxdDebugComponent *owner = nullptr);
    ~TxdStringTable() override;
    TxdStringTable(const TxdStringTable &) = delete;
    TxdStringTable &operator=(const TxdStringTable &) = delete;

    int AddString(std::string_view text)
    {
        const int id = Recent(text);
        return id >= 0 ? id : AddNotRecent(text);
    }
    // Adds a text whose id is not needed at once: the id is written to *target by a later call
    // or by Flush(), and ids still come in order of first appearance. Until then the text
    // waits in a short queue while the memory its lookup needs is fetched, so a parse does not
    // stall on every text's cache miss. The queue holds the text where it is, not a copy: its
    // bytes and target must stay as they are until Flush().
    void AddStringLater(std::string_view text, int *target)
    {
        if (text.empty()) {
            *target = 0;
            return;
        }
        // A text met a short while ago has its id at hand, without the wait.
        const int id = Recent(text);
        if (id >= 0)
            *target = id;
        else
            Enqueue(text, target);
    }
    // Adds every waiting text and writes its id.
    void Flush()
    {
        if (FPendingCount)
            FlushPending();
    }
    // Forgets the waiting texts, for when their targets are about to go.
    void DiscardPending() { FPendingCount = 0; }
    int AddString(const char *text) { return AddString(std::string_view(text)); }
    int AddString(const QByteArray &text) { return AddString(std::string_view(text.constData(), size_t(text.size()))); }
    // The stored bytes; valid until the table is cleared. A spilled text is read back into
    // memory for this, once.
    std::string_view GetStringView(int id)
    {
        if (id > 0 && size_t(id) <= FEntries.size()) [[likely]] {
            const char *entry = Entry(FEntries[size_t(id) - 1]);
            uint32_t header[2];
            std::memcpy(header, entry, sizeof header);
            if (header[1] & SpilledBit) [[unlikely]]
                return GetSpilledView(entry);
            return {entry + EntryHeader, header[0]};
        }
        return GetMissingView(id);
    }
    // Texts of SpillLength bytes and more are kept in a file of the table's own (see
    // TxdSpillFile) instead of memory, where a disk has room for them: a document with one huge
    // value then takes little more memory than its nodes, and the value is made into the UTF-16
    // of a reader piece by piece. They still count among the bytes held.
    static constexpr size_t SpillLength = size_t(4) << 20;
    // The text of a spilled id as UTF-16, converted piece by piece from its file: with bytes 0
    // .. 32 removed from both ends when trim, and each line feed written as CR LF when crlf.
    // False, with nothing made, when the text is not spilled, or when it holds a "&" and
    // references says it has references to replace (which the whole text is read for).
    bool GetSpilledWide(int id, bool trim, bool crlf, bool references, QString &wide);
    QByteArray GetString(int id);
    int Count()
    {
        Flush();
        return int(FEntries.size());
    }
    void Clear();
    // The bytes held for the texts, their ids and the lookup.
    int64_t HeldBytes() const
    {
        return int64_t(FStoredBytes + FSpilledBytes + FEntries.capacity() * sizeof(uint32_t)
                       + (FTableMemory ? (FMask + 1) * sizeof(uint64_t) : 0));
    }
    // Makes room for about count texts at once, saving the steps of growing to it.
    void Reserve(size_t count);

private:
    static constexpr int PendingDepth = 32; // a power of two
    struct TPending
    {
        uint64_t Hash;
        int *Target;
        const char *Bytes;
        size_t Length;
    };

    // The texts are stored as entries (length, id, bytes) in blocks, and an entry is named by a
    // 32-bit reference: its block's index and its offset in 4-byte steps.
    static constexpr size_t EntryHeader = 2 * sizeof(uint32_t);
    static constexpr int OffsetBits = 19;
    const char *Entry(uint32_t ref) const
    {
        return FBlocks[ref >> OffsetBits].Data() + (size_t(ref & ((1u << OffsetBits) - 1)) << 2);
    }
    std::string_view GetMissingView(int id);
    // A spilled entry: its header's id carries SpilledBit, and its place in the spill file
    // follows, with the text's hash and what a conversion needs to know of it.
    static constexpr uint32_t SpilledBit = 0x80000000u;
    struct TSpilledEntry
    {
        uint32_t Length;
        uint32_t Id;
        uint64_t Offset;
        uint64_t Hash;
        uint64_t LineFeeds;
        uint32_t References; // 1 when the text holds a "&"
    };
    static TSpilledEntry SpilledEntry(const char *entry);
    std::string_view GetSpilledView(const char *entry);
    // Keeps a long text in the spill file; false when it cannot, the text then going to memory.
    bool Spill(std::string_view text, uint64_t hash, uint32_t id, uint32_t &ref);
    bool SameAsSpilled(const char *entry, std::string_view text, uint64_t hash) const;
    // Room for a new entry of the given bytes in the last block, and its reference.
    char *NewEntry(size_t bytes, uint32_t &ref);
    static constexpr size_t ShortLength = 16;
    // Where a short text's key is kept among the recent texts.
    static size_t RecentIndex(uint64_t a, uint64_t b, size_t n)
    {
        return size_t(((a ^ (b * TextMixB) ^ n) * TextMixA) >> (64 - RecentBits));
    }
    // The id of a recent short text, -1 when the text is not one (the empty text is 0).
    int Recent(std::string_view text) const
    {
        const size_t n = text.size();
        if (n - 1 >= ShortLength)
            return n == 0 ? 0 : -1;
        uint64_t a, b;
        ShortTextKey(text.data(), n, a, b);
        const TRecent &recent = FRecent[RecentIndex(a, b, n)];
        return recent.A == a && recent.B == b && recent.Length == n ? recent.Id : -1;
    }
    int AddNotRecent(std::string_view text);
    int Lookup(std::string_view text, uint64_t hash);
    int AddHashed(std::string_view text, uint64_t hash);
    // Keeps a short text's id among the recent ones.
    void Remember(std::string_view text, int id);
    void Enqueue(std::string_view text, int *target);
    void FlushPending();
    void ResolveOldest();
    int Insert(std::string_view text, uint64_t hash);
    uint32_t Store(std::string_view text, uint32_t id);
    void Rehash(int shift);

    std::vector<uint32_t> FEntries; // the entries' references, in order of their ids
    std::vector<TxdMemoryBlock> FBlocks;
    size_t FBlockSize = 0; // the usual size of a block, doubling up to a limit
    size_t FCapacity = 0;  // bytes in the last block
    size_t FUsed = 0;      // bytes used in the last block
    size_t FStoredBytes = 0; // bytes of every block
    // The spill file, the spilled texts read back whole (by id; their views stay valid) and the
    // lock that guards them, as threads may read a document at the same time.
    struct TSpill;
    std::unique_ptr<TSpill> FSpill;
    size_t FSpilledBytes = 0;
    // Open addressing with linear probing: a slot holds 32 bits of the text's hash above its
    // entry's reference, 0 when free; the high bits of the hash choose where a search starts.
    // A text already held costs the slot and its entry, a new text the slot alone.
    TxdMemoryBlock FTableMemory;
    uint64_t FNoSlot = 0; // the table before the first text: one free slot
    uint64_t *FSlots = &FNoSlot;
    size_t FMask = 0;
    int FShift = 63;
    // Texts of up to 16 bytes met recently, by their key: names and the common values are
    // found here without hashing or touching the big table.
    struct TRecent
    {
        uint64_t A = 0, B = 0;
        uint32_t Length = 0; // 0: the slot is free
        int Id = 0;
    };
    static constexpr int RecentBits = 12;
    std::unique_ptr<TRecent[]> FRecent = std::make_unique<TRecent[]>(size_t(1) << RecentBits);
    // The waiting texts, oldest at FPendingHead.
    TPending FPending[PendingDepth];
    int FPendingHead = 0;
    int FPendingCount = 0;
};

// Writes a UTF-8 text to a stream unless it is empty.
void WriteString(TxdStream &stream, std::string_view text);

} // namespace tolvane
