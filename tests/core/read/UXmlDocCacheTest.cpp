#include "core/read/UXmlDocCache.h"

#include "TestFiles.h"
#include "common/src/xml/XmlTree.h"
#include "core/base/ULog.h"
#include "platform/UCancel.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

using namespace tolvane;

namespace {

class TXmlDocCacheTest : public TTempFolderTest
{
protected:
    void SetUp() override
    {
        TTempFolderTest::SetUp();
        TXmlDocCache::Clear();
    }
    void TearDown() override { TXmlDocCache::Clear(); }

    // Replaces the content and sets the modification time, so a test decides whether the
    // file's stamp changed.
    void Rewrite(const QString &path, const QByteArray &content, const QDateTime &modified)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.flush();
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    static QString RootValue(const QString &path)
    {
        return TXmlDocCache::GetDocument(path)->GetRoot()->GetValueWide();
    }

    const QDateTime FTime = QDateTime::fromSecsSinceEpoch(1700000000);
};

} // namespace

TEST_F(TXmlDocCacheTest, SameStampReusesChangedStampReloads)
{
    const QString path = TempPath("a.xml");
    Rewrite(path, "<a>1</a>", FTime);
    const TXmlTree *first = TXmlDocCache::GetDocument(path).get();
    EXPECT_EQ(RootValue(path), QStringLiteral("1"));

    // Same size and time: the cached document is handed out again.
    Rewrite(path, "<a>2</a>", FTime);
    EXPECT_EQ(TXmlDocCache::GetDocument(path).get(), first);
    EXPECT_EQ(RootValue(path), QStringLiteral("1"));

    // A touch a millisecond later, or a new size, reloads.
    Rewrite(path, "<a>3</a>", FTime.addMSecs(1));
    EXPECT_EQ(RootValue(path), QStringLiteral("3"));
    Rewrite(path, "<a>44</a>", FTime.addMSecs(1));
    EXPECT_EQ(RootValue(path), QStringLiteral("44"));
}

TEST_F(TXmlDocCacheTest, NamesDifferingInCaseAreDifferentFiles)
{
    Rewrite(TempPath("b.xml"), "<b>lower</b>", FTime);
    Rewrite(TempPath("B.xml"), "<b>upper</b>", FTime);
    EXPECT_EQ(RootValue(TempPath("b.xml")), QStringLiteral("lower"));
    EXPECT_EQ(RootValue(TempPath("B.xml")), QStringLiteral("upper"));
}

TEST_F(TXmlDocCacheTest, TwentySecondFileDropsTheFirst)
{
    QStringList paths;
    for (int i = 0; i < 22; ++i) {
        paths.append(TempPath(QStringLiteral("f%1.xml").arg(i, 2, 10, QChar(u'0'))));
        Rewrite(paths.last(), "<f>old</f>", FTime);
    }
    for (int i = 0; i < 21; ++i)
        TXmlDocCache::GetDocument(paths.at(i));
    // With the stamp unchanged, only a dropped entry shows the new content.
    Rewrite(paths.at(0), "<f>new</f>", FTime);
    Rewrite(paths.at(1), "<f>new</f>", FTime);
    EXPECT_EQ(RootValue(paths.at(0)), QStringLiteral("old")); // 21 held: nothing dropped yet
    TXmlDocCache::GetDocument(paths.at(21));
    EXPECT_EQ(RootValue(paths.at(1)), QStringLiteral("old"));
    EXPECT_EQ(RootValue(paths.at(0)), QStringLiteral("new"));
}

TEST_F(TXmlDocCacheTest, FailedReloadDropsTheEntry)
{
    const QString path = TempPath("c.xml");
    Rewrite(path, "<c>good</c>", FTime);
    EXPECT_EQ(RootValue(path), QStringLiteral("good"));

    Rewrite(path, "<c>bro", FTime.addSecs(1));
    EXPECT_THROW(TXmlDocCache::GetDocument(path), Exception);
    // Back to the first stamp: a kept entry would hand out the freed or the old document.
    Rewrite(path, "<c>fine</c>", FTime);
    EXPECT_EQ(RootValue(path), QStringLiteral("fine"));

    QFile::remove(path);
    EXPECT_THROW(TXmlDocCache::GetDocument(path), Exception);
    Rewrite(path, "<c>back</c>", FTime);
    EXPECT_EQ(RootValue(path), QStringLiteral("back"));
}

// A parse on a thread whose cancel was requested ends with EAbort and keeps nothing; the same
// file parses in full afterwards.
TEST_F(TXmlDocCacheTest, ACancelledParseEndsAndKeepsNothing)
{
    QByteArray content = "<c>";
    for (int i = 0; i < 10000; ++i)
        content += "<r/>";
    const QString path = TempPath("cancel.xml");
    Rewrite(path, content + "</c>", FTime);
    std::atomic<bool> requested{true};
    {
        const TCancelScope scope(requested);
        EXPECT_THROW(TXmlDocCache::GetDocument(path), EAbort);
    }
    EXPECT_EQ(TXmlDocCache::GetDocument(path)->GetRoot()->GetNodeCount(), 10000);
}

// Thirty files of a few MB each kept gigabytes; the documents held share a memory budget, and
// the oldest go first to keep within it.
TEST_F(TXmlDocCacheTest, MemoryBudgetDropsTheOldestDocuments)
{
    const qint64 saved = TXmlDocCache::MaxBytes();
    const auto restore = qScopeGuard([saved] { TXmlDocCache::SetMaxBytes(saved); });
    QByteArray records = "<f><v>old</v>";
    for (int i = 0; i < 2000; ++i)
        records += "<r id=\"" + QByteArray::number(i) + "\"><a>x</a><b>y</b></r>";
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths.append(TempPath(QStringLiteral("m%1.xml").arg(i)));
        Rewrite(paths.last(), records + "</f>", FTime);
    }
    TXmlDocCache::GetDocument(paths.at(0));
    const qint64 one = TXmlDocCache::HeldBytes();
    // Counted by the parsed nodes, not only by the file's bytes.
    EXPECT_GT(one, 2 * QFileInfo(paths.at(0)).size());
    TXmlDocCache::SetMaxBytes(one * 5 / 2); // room for two such documents

    TXmlDocCache::GetDocument(paths.at(1));
    EXPECT_EQ(TXmlDocCache::HeldBytes(), 2 * one);
    const std::shared_ptr<TXmlTree> inUse = TXmlDocCache::GetDocument(paths.at(2));
    EXPECT_EQ(TXmlDocCache::HeldBytes(), 2 * one);

    // With the stamp unchanged, only a dropped document shows the new content.
    const QByteArray changed = QByteArray(records).replace("old", "new") + "</f>";
    for (const QString &path : paths)
        Rewrite(path, changed, FTime);
    auto first = [](const std::shared_ptr<TXmlTree> &document) {
        return document->GetRoot()->GetContainers(0)->GetValueWide();
    };
    EXPECT_EQ(first(TXmlDocCache::GetDocument(paths.at(2))), QStringLiteral("old"));
    EXPECT_EQ(first(TXmlDocCache::GetDocument(paths.at(1))), QStringLiteral("old"));
    EXPECT_EQ(first(TXmlDocCache::GetDocument(paths.at(0))), QStringLiteral("new"));
    EXPECT_EQ(first(inUse), QStringLiteral("old")); // a reader keeps what it was given

    // A document larger than the whole budget is kept alone: the caller is about to read it.
    TXmlDocCache::SetMaxBytes(one / 2);
    TXmlDocCache::GetDocument(paths.at(3));
    EXPECT_EQ(TXmlDocCache::HeldBytes(), one);
    EXPECT_EQ(first(TXmlDocCache::GetDocument(paths.at(3))), QStringLiteral("new"));
}

// Two threads take documents from more files than the cache holds, so that both add and drop
// entries at once; each must get its own file's document.
TEST_F(TXmlDocCacheTest, CacheServesTwoThreadsAtOnce)
{
    constexpr int Files = TXmlDocCache::MaxDocuments + 10;
    QStringList paths;
    for (int i = 0; i < Files; ++i) {
        paths.append(TempPath(QStringLiteral("t%1.xml").arg(i)));
        Rewrite(paths.last(), "<t>" + QByteArray::number(i) + "</t>", FTime);
    }
    std::atomic<int> wrong{0};
    auto take = [&](int first) {
        for (int round = 0; round < 20; ++round)
            for (int i = 0; i < Files; ++i) {
                const int file = (first + i * 7) % Files;
                const auto document = TXmlDocCache::GetDocument(paths.at(file));
                if (document->GetRoot()->GetValueWide() != QString::number(file))
                    ++wrong;
            }
    };
    std::thread other(take, Files / 2);
    take(0);
    other.join();
    EXPECT_EQ(wrong, 0);
}

// A line feed in the file's name or in a parser message would end the debug log line and start
// a forged one: each message stays on its own line, its control characters written out.
TEST_F(TXmlDocCacheTest, ANameWithALineFeedStaysOnItsLogLine)
{
    const QString path = TempPath("bad\n[error] forged.xml");
    Rewrite(path, "<a b=c\nd/>", FTime);
    TMemoryLogAppender log;
    TLog::GetGlobalLogger().AddAppender(&log);
    const auto detach = qScopeGuard([&] { TLog::GetGlobalLogger().RemoveAppender(&log); });
    EXPECT_THROW(TXmlDocCache::GetDocument(path), Exception);
    const QStringList lines = log.GetText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(line.contains(QStringLiteral("XmlDocCache: ")
                                  + TempPath("bad\\x0A[error] forged.xml")));
    }
}

// A file whose tree would pass the memory limit of config.ini is refused while it is parsed,
// naming the file, its size and the setting, and nothing of it is kept; a limit that is not
// set, not above 0 or not a number leaves half of the machine's memory.
TEST_F(TXmlDocCacheTest, AFileOverTheMemoryLimitIsRefusedNamingTheSetting)
{
    const QString config = AppDataFolder() + QStringLiteral("/config.ini");
    ASSERT_FALSE(QFile::exists(config));
    const auto removeConfig = qScopeGuard([&] { QFile::remove(config); });
    const qint64 defaultLimit = qint64(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE) / 2;
    EXPECT_EQ(TXmlDocCache::MaxDocumentMemory(), defaultLimit);
    for (const char *unset : {"[Xml]\nMaxDocumentMemoryMB=0\n", "[Xml]\nMaxDocumentMemoryMB=x\n",
                              "[Download]\nMaxSizeMB=1\n"}) {
        WriteFileAtomic(config, unset);
        EXPECT_EQ(TXmlDocCache::MaxDocumentMemory(), defaultLimit) << unset;
    }

    QByteArray text = "<r>";
    for (int i = 0; i < 40000; ++i)
        text += "<e a=\"" + QByteArray::number(i) + "\">v" + QByteArray::number(i) + "</e>";
    text += "</r>";
    const QString path = TempPath("big.xml");
    Rewrite(path, text, FTime);

    WriteFileAtomic(config, "[Xml]\nMaxDocumentMemoryMB=1\n");
    EXPECT_EQ(TXmlDocCache::MaxDocumentMemory(), qint64(1) << 20);
    try {
        TXmlDocCache::GetDocument(path);
        ADD_FAILURE() << "read";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("File \"%1\" (%2 bytes) needs more memory than the 1 MB a parsed "
                                 "XML file may take (MaxDocumentMemoryMB in the section [Xml] of "
                                 "config.ini).")
                      .arg(path)
                      .arg(text.size()));
    }
    EXPECT_EQ(TXmlDocCache::HeldBytes(), 0);

    WriteFileAtomic(config, "[Xml]\nMaxDocumentMemoryMB=64\n");
    EXPECT_EQ(TXmlDocCache::GetDocument(path)->GetRoot()->GetContainerCount(), 40000);
}
