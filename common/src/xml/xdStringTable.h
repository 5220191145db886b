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
// costs the same whatever the number of texts already held.
class TxdStringTable : public TxdDebugComponent
{
public:
    explicit TxdStringTable(TxdDebugComponent *owner = nullptr);
    ~TxdStringTable() override;

    int AddString(std::string_view text);
    int AddString(const char *text) { return AddString(std::string_view(text)); }
    int AddString(const QByteArray &text) { return AddString(std::string_view(text.constData(), size_t(text.size()))); }
    // The stored bytes; valid until the table is cleared.
    std::string_view GetStringView(int id);
    QByteArray GetString(int id);
    int Count() const { return int(FEntries.size()); }
    void Clear();

private:
    const char *Store(std::string_view text);
    void Rehash(size_t slotCount);

    std::vector<const char *> FEntries; // length-prefixed bytes, in order of their ids
    std::vector<uint64_t> FSlots;       // hash in the high half, id in the low half; 0 is free
    std::vector<std::unique_ptr<char[]>> FBlocks;
    size_t FBlockSize = 0;
    char *FFree = nullptr;
    size_t FFreeLeft = 0;
};

// Writes a UTF-8 text to a stream unless it is empty.
void WriteString(TxdStream &stream, std::string_view text);

} // namespace tolvane
