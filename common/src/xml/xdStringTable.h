#pragma once
#include "common/src/xml/xdDebug.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tolvane {

class TxdStream;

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

    int AddString(std::string_view text);
    int AddString(const char *text) { return AddString(std::string_view(text)); }
    int AddString(const QByteArray &text) { return AddString(std::string_view(text.constData(), size_t(text.size()))); }
    // The stored bytes; valid until the table is cleared.
    std::string_view GetStringView(int id);
    QByteArray GetString(int id);
    int Count() const { return int(FEntries.size()); }
    void Clear();

private:
    struct TFree
    {
        void operator()(void *memory) const;
    };

    int Insert(std::string_view text, uint64_t hash);
    const char *Store(std::string_view text);
    void Rehash(int shift);

    std::vector<const char *> FEntries; // length-prefixed bytes, in order of their ids
    // Open addressing with linear probing: a slot holds the low half of the text's hash above
    // its id, 0 when free; the high bits of the hash choose where the search starts.
    std::unique_ptr<uint64_t[], TFree> FSlots;
    uint64_t FNoSlot = 0; // the table before the first text: one free slot
    uint64_t *FTable = &FNoSlot;
    size_t FMask = 0;
    int FShift = 63;
    std::vector<std::unique_ptr<char[]>> FBlocks;
    size_t FBlockSize = 0;
    char *FFree = nullptr;
    size_t FFreeLeft = 0;
};

// Writes a UTF-8 text to a stream unless it is empty.
void WriteString(TxdStream &stream, std::string_view text);

} // namespace tolvane
