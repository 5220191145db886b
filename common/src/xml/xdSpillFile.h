#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvane {

// A file of a process's own for texts too large to keep in memory: it is made in a folder on a
// disk (never in one that lives in memory, which would hold the texts there all the same) and
// has no name from the start, so nothing else reaches it and it goes when it is closed or the
// process ends. Reading is safe from several threads at once.
class TxdSpillFile
{
public:
    TxdSpillFile() = default;
    ~TxdSpillFile();
    TxdSpillFile(const TxdSpillFile &) = delete;
    TxdSpillFile &operator=(const TxdSpillFile &) = delete;

    // Adds the bytes at the end and answers where they start; -1 when no file can be made or
    // written (no disk folder, a full disk), and nothing is added then.
    int64_t Append(std::string_view bytes);
    // Reads count bytes from the offset; false when they cannot be read.
    bool Read(int64_t offset, char *buffer, size_t count) const;

private:
    int FHandle = -1;
    bool FFailed = false;
    int64_t FSize = 0;
};

} // namespace tolvane
