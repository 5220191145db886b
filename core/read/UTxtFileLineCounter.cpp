#include "core/read/UTxtFileLineCounter.h"

#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UTextFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstring>
#include <deque>
#include <mutex>

namespace tolvane {

namespace {

enum class TLineUnit { Byte, Utf16Le, Utf16Be };

TLineUnit LineUnitOf(const QString &charset)
{
    if (charset == QLatin1String("Unicode"))
        return TLineUnit::Utf16Le;
    if (charset == QLatin1String("Unicode Big Endian"))
        return TLineUnit::Utf16Be;
    return TLineUnit::Byte;
}

// Line feeds in a block that starts at an even file offset.
qint64 CountLineFeeds(const QByteArray &block, TLineUnit unit)
{
    const char *data = block.constData();
    const qsizetype size = block.size();
    qint64 count = 0;
    switch (unit) {
    case TLineUnit::Byte:
        // memchr skips many bytes at a time between line feeds: files are counted whole.
        for (const char *at = data, *end = data + size;
             (at = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at))));
             ++at)
            ++count;
        break;
    case TLineUnit::Utf16Le:
        for (qsizetype at = 0; at + 1 < size; at += 2)
            count += data[at] == '\n' && data[at + 1] == 0;
        break;
    case TLineUnit::Utf16Be:
        for (qsizetype at = 0; at + 1 < size; at += 2)
            count += data[at] == 0 && data[at + 1] == '\n';
        break;
    }
    return count;
}

// Whether the last bytes of a file close its last line. A 00 right after a line feed (the high
// byte of a UTF-16 line feed read as bytes) counts as a closing too.
bool EndsWithLineBreak(const QByteArray &tail, TLineUnit unit)
{
    const qsizetype size = tail.size();
    switch (unit) {
    case TLineUnit::Utf16Le:
        return size >= 2 && tail[size - 2] == '\n' && tail[size - 1] == 0;
    case TLineUnit::Utf16Be:
        return size >= 2 && tail[size - 2] == 0 && tail[size - 1] == '\n';
    case TLineUnit::Byte:
        break;
    }
    const char last = tail[size - 1];
    return last == '\n' || (last == 0 && (size == 1 || tail[size - 2] == '\n'));
}

struct TCountEntry
{
    qint64 Modified = 0;
    qint64 Size = 0;
    qint64 Lines = 0;
};

// Keyed by the path exactly as given: file names differ by case here. The order of first
// count decides which entry goes when the cache is full.
struct TCountCache
{
    std::mutex Lock;
    QHash<QString, TCountEntry> Entries;
    std::deque<QString> Order;
};

TCountCache &CountCache()
{
    static TCountCache cache;
    return cache;
}

} // namespace

TTxtFileLineCounter::TTxtFileLineCounter(qint64 blockSize)
    : FBlockSize(blockSize < 2 ? 2 : blockSize & ~qint64(1)) // even, so UTF-16 units stay whole
{
}

qint64 TTxtFileLineCounter::CountLines(const QString &fileName) const
{
    const TLineUnit unit = LineUnitOf(DetectFileCharset(fileName));
    QFile file(fileName);
    OpenForReading(file);
    qint64 lines = 0;
    // The last two bytes read, so that the end test works whatever the block boundaries.
    QByteArray tail;
    // One buffer for all blocks, no larger than the file needs.
    QByteArray block(qMin(FBlockSize, qMax<qint64>(file.size(), 2)), Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0) // a failing disk or a folder: a count of what was read would be wrong
            throw EFOpenError(QStringLiteral("Cannot read file \"%1\". %2")
                                  .arg(EscapeControlChars(fileName), file.errorString()));
        if (read == 0)
            break;
        const QByteArray piece = QByteArray::fromRawData(block.constData(), read);
        lines += CountLineFeeds(piece, unit);
        tail = read >= 2 ? piece.right(2) : (tail + piece).right(2);
        if (read < FBlockSize)
            break;
    }
    if (!tail.isEmpty() && !EndsWithLineBreak(tail, unit))
        ++lines;
    return lines;
}

qint64 TFileLineCountCache::GetLineCount(const QString &fileName)
{
    const QFileInfo info(fileName);
    const qint64 modified = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
    const qint64 size = info.exists() ? info.size() : 0;
    TCountCache &cache = CountCache();
    {
        const std::lock_guard<std::mutex> guard(cache.Lock);
        const auto found = cache.Entries.constFind(fileName);
        if (found != cache.Entries.constEnd() && found->Modified == modified
            && found->Size == size)
            return found->Lines;
    }
    // Counted without the lock: a large file must not hold up the other threads' lookups.
    const qint64 lines = TTxtFileLineCounter().CountLines(fileName);
    const std::lock_guard<std::mutex> guard(cache.Lock);
    if (!cache.Entries.contains(fileName)) {
        // A folder import counts every file it meets; the oldest counts make room.
        while (cache.Order.size() >= size_t(MaxEntries)) {
            cache.Entries.remove(cache.Order.front());
            cache.Order.pop_front();
        }
        cache.Order.push_back(fileName);
    }
    cache.Entries.insert(fileName, TCountEntry{modified, size, lines});
    return lines;
}

} // namespace tolvane
