#pragma once
#include <QString>

namespace tolvane {

// Counts the lines of a text file without decoding it: line feeds, or line-feed code units in
// UTF-16 files, plus a last line without a line break.
class TTxtFileLineCounter
{
public:
    static constexpr qint64 DefaultBlockSize = 67108864; // 64 MiB per read

    explicit TTxtFileLineCounter(qint64 blockSize = DefaultBlockSize);

    // Raises EFOpenError when the file cannot be opened or read: a count of 0 would let an
    // unreadable source pass for an empty one.
    qint64 CountLines(const QString &fileName) const;

private:
    qint64 FBlockSize;
};

// The line counts of the files counted in this process. A count is reused while the file's
// path, modification time (milliseconds) and size are unchanged. At most MaxEntries files are
// kept; a new file then drops the one counted first. Any thread may use it: a lock guards the
// counts, and is not held while a file is counted.
class TFileLineCountCache
{
public:
    static constexpr int MaxEntries = 1000;
    // Raises as CountLines does; a failed count is not kept.
    static qint64 GetLineCount(const QString &fileName);
};

} // namespace tolvane
