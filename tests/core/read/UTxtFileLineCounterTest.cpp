#include "core/read/UTxtFileLineCounter.h"

#include "TestFiles.h"
#include "tests/support/FifoWatchdog.h"

#include "platform/UFileIO.h"

#include <QDateTime>
#include <QDir>

#include <atomic>
#include <thread>

using namespace tolvane;

namespace {

QByteArray Utf16Le(const char *text)
{
    const QString s = QString::fromLatin1(text);
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

QByteArray Utf16Be(const char *text)
{
    QByteArray bytes;
    for (const char c : QByteArray(text))
        bytes += QByteArray(1, '\0') + c;
    return bytes;
}

} // namespace

class TTxtFileLineCounterTest : public TTempFolderTest
{
};

TEST_F(TTxtFileLineCounterTest, CountsLinesOfEachEncoding)
{
    const struct { const char *name; QByteArray content; qint64 lines; } cases[] = {
        {"three lines, no final break", "a\nb\nc", 3},
        {"three lines, final break", "a\nb\nc\n", 3},
        {"CR LF breaks", "a\r\nb\r\n", 2},
        {"a lone line feed", "\n", 1},
        {"a lone zero byte", QByteArray(1, '\0'), 0},
        {"zero byte after the last line feed", QByteArray("x\n") + '\0', 1},
        {"UTF-16 LE without mark", Utf16Le("ab\ncd"), 2},
        {"UTF-16 LE with mark and final break", "\xFF\xFE" + Utf16Le("ab\ncd\n"), 2},
        {"UTF-16 BE with mark", "\xFE\xFF" + Utf16Be("ab\ncd"), 2},
        // U+010A holds a 0A byte that is no line feed.
        {"UTF-16 LE, 0A as a low byte", QByteArray("\xFF\xFE\x0A\x01\x0A\x00x\x00", 8), 2},
        {"UTF-8 with mark", "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e\nx", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TTxtFileLineCounter().CountLines(WriteFile("count.txt", c.content)), c.lines);
    }
}

// A count of 0 would let a source that cannot be read pass for an empty one.
TEST_F(TTxtFileLineCounterTest, UnreadableFilesRaise)
{
    WriteFile("blocker", "a\nb\n"); // a file where a folder should be
    ASSERT_TRUE(QDir(FDir.path()).mkdir("folder.txt"));
    const char *names[] = {"missing.txt", "blocker/lines.txt", "folder.txt"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        EXPECT_THROW(TTxtFileLineCounter().CountLines(TempPath(name)), EFOpenError);
        EXPECT_THROW(TFileLineCountCache::GetLineCount(TempPath(name)), EFOpenError);
    }
}

// A file that fills its last block exactly still has its last line counted.
TEST_F(TTxtFileLineCounterTest, BlockBoundariesDoNotChangeTheCount)
{
    const struct { QByteArray content; qint64 lines; } cases[] = {
        {"abc\nabcd", 2}, {"abc\nabc\n", 2}, {"ab\ncd\nef", 3}, {"abcdefghij", 1},
        {"\n\n\n\n\n", 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        const QString path = WriteFile("blocks.txt", c.content);
        EXPECT_EQ(TTxtFileLineCounter(4).CountLines(path), c.lines);
        EXPECT_EQ(TTxtFileLineCounter().CountLines(path), c.lines);
    }
    EXPECT_EQ(TTxtFileLineCounter(4).CountLines(WriteFile("u.txt", Utf16Le("ab\ncd"))), 2);
}

TEST_F(TTxtFileLineCounterTest, CacheCountsAgainOnlyWhenTheFileChanges)
{
    const QString path = WriteFile("cached.txt", "1\n2\n3\n");
    const QDateTime stamp = QDateTime::fromString("2024-01-02T03:04:05.678", Qt::ISODateWithMs);
    auto setStamp = [&](const QDateTime &time) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    setStamp(stamp);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path), 3);

    // Same size and time: the stored count is used, the new content is not read.
    WriteFile("cached.txt", "\n\n\n\n\n\n");
    setStamp(stamp);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path), 3);

    // A new time stamp, even one millisecond later, counts again.
    setStamp(stamp.addMSecs(1));
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path), 6);

    // So does a new size under the same time stamp.
    WriteFile("cached.txt", "\n\n\n\n\n\n\n");
    setStamp(stamp.addMSecs(1));
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path), 7);

    // A path that differs only in case is another file here.
    const QString upper = WriteFile("CACHED.txt", "only one line");
    EXPECT_EQ(TFileLineCountCache::GetLineCount(upper), 1);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path), 7);
}

// A folder import counts every file it meets; the cache keeps the last MaxEntries of them.
TEST_F(TTxtFileLineCounterTest, CacheKeepsAtMostMaxEntriesFiles)
{
    const QDateTime stamp = QDateTime::fromString("2024-01-02T03:04:05", Qt::ISODate);
    auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(WriteFile(name, content));
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        return file.fileName();
    };
    QStringList paths;
    for (int i = 0; i <= TFileLineCountCache::MaxEntries; ++i)
        paths << write(QStringLiteral("f%1.txt").arg(i), "1\n");
    for (int i = 0; i < TFileLineCountCache::MaxEntries; ++i)
        ASSERT_EQ(TFileLineCountCache::GetLineCount(paths.at(i)), 1);
    // Same size and time stamp: only a file no longer in the cache shows its new count.
    write("f0.txt", "\n\n");
    write("f1.txt", "\n\n");
    EXPECT_EQ(TFileLineCountCache::GetLineCount(paths.at(0)), 1); // still held
    EXPECT_EQ(TFileLineCountCache::GetLineCount(paths.last()), 1); // drops the first counted
    EXPECT_EQ(TFileLineCountCache::GetLineCount(paths.at(1)), 1);
    EXPECT_EQ(TFileLineCountCache::GetLineCount(paths.at(0)), 2);
}

// Two threads count through more files than the cache holds, so that both add and drop entries
// at once; every count must still be the file's own.
TEST_F(TTxtFileLineCounterTest, CacheServesTwoThreadsAtOnce)
{
    constexpr int Files = TFileLineCountCache::MaxEntries + 200;
    QStringList paths;
    for (int i = 0; i < Files; ++i)
        paths << WriteFile(QStringLiteral("t%1.txt").arg(i), QByteArray(i % 7 + 1, '\n'));
    std::atomic<int> wrong{0};
    auto count = [&](int first) {
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < Files; ++i) {
                const int file = (first + i) % Files;
                if (TFileLineCountCache::GetLineCount(paths.at(file)) != file % 7 + 1)
                    ++wrong;
            }
    };
    std::thread other(count, Files / 2);
    count(0);
    other.join();
    EXPECT_EQ(wrong, 0);
}

// A named pipe put where a source was expected is refused at once; waiting for a writer would
// hold the run for ever.
TEST_F(TTxtFileLineCounterTest, ANamedPipeIsRefusedWithoutWaiting)
{
    const QString pipe = TempPath("orders.txt");
    ASSERT_TRUE(test::MakeFifo(pipe));
    const QString refused =
        QStringLiteral("Cannot open file \"%1\". It is not a regular file.").arg(pipe);
    const std::function<void()> counts[] = {
        [&] { TTxtFileLineCounter().CountLines(pipe); },
        [&] { TFileLineCountCache::GetLineCount(pipe); }};
    for (const auto &count : counts) {
        const test::TFifoRead read = test::ReadWithWatchdog(pipe, count);
        EXPECT_TRUE(read.Ended) << "the count waited for a writer";
        EXPECT_EQ(read.Message, refused);
    }
}
