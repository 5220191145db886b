#include "core/model/UFolderScanner.h"

#include "QStringPrinter.h"
#include "SourceTestFakes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class FolderScannerTest : public testing::Test
{
protected:
    void Write(const char *name, const QByteArray &content = "x")
    {
        WriteTestFile(FDir.path(), QString::fromUtf8(name), content);
    }
    TFolderScanner Scan(const char *filter, bool recursive)
    {
        TFolderScanner scanner;
        scanner.SetFolder(FDir.path());
        scanner.SetFilter(QString::fromUtf8(filter));
        scanner.SetRecursive(recursive);
        scanner.Scan();
        return scanner;
    }
    // The files found, relative to the folder.
    QStringList Found(const TFolderScanner &scanner) const
    {
        QStringList names;
        for (const QString &file : scanner.Files())
            names.append(file.mid(FDir.path().size() + 1));
        return names;
    }

    QTemporaryDir FDir;
};

TEST_F(FolderScannerTest, TakesFilesByMaskAndExactExtensionInNameOrder)
{
    for (const char *name : {"b.xml", "a.XML", "c.txt", "A.xml", "README", ".DS_Store",
                             "x.DS_Store.xml", "order1.xml", "a.xml.bak", "sub/d.xml"})
        Write(name);
    const struct
    {
        const char *filter, *found;
    } cases[] = {
        {"*.xml", "A.xml|b.xml|order1.xml"},
        {"*.*", "A.xml|README|a.XML|a.xml.bak|b.xml|c.txt|order1.xml"},
        {"order*.xml", "order1.xml"},
        {"?.xml", "A.xml|b.xml"},
        {"*.XML", "a.XML"},
        {"*", "README"}, // the mask's extension is empty: only names without one
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        const TFolderScanner scanner = Scan(c.filter, false);
        EXPECT_EQ(Found(scanner).join(u'|'), QString::fromUtf8(c.found));
        EXPECT_EQ(scanner.FileCount(), scanner.Files().size());
    }
}

TEST_F(FolderScannerTest, RecursionTakesEachFolderFilesFirstThenItsSubFolders)
{
    for (const char *name : {"z.xml", "b/y.xml", "b/a/x.xml", "a/w.xml", "a.xml", "c/v.txt"})
        Write(name);
    EXPECT_EQ(Found(Scan("*.xml", true)).join(u'|'),
              QStringLiteral("a.xml|z.xml|a/w.xml|b/y.xml|b/a/x.xml"));
    EXPECT_EQ(Found(Scan("*.xml", false)).join(u'|'), QStringLiteral("a.xml|z.xml"));
}

TEST_F(FolderScannerTest, LinkedFoldersAreScannedOnce)
{
    Write("sub/a.xml");
    // Back to the top, to a folder the scan reaches anyway, and to one outside the tree.
    ASSERT_TRUE(QFile::link(FDir.path(), FDir.filePath(QStringLiteral("sub/loop"))));
    ASSERT_TRUE(QFile::link(FDir.filePath(QStringLiteral("sub")),
                            FDir.filePath(QStringLiteral("again"))));
    QTemporaryDir outside;
    WriteTestFile(outside.path(), QStringLiteral("b.xml"), "x");
    ASSERT_TRUE(QFile::link(outside.path(), FDir.filePath(QStringLiteral("linked"))));
    // "again" comes before "sub" in name order, so sub's file is found through the link.
    EXPECT_EQ(Found(Scan("*.xml", true)).join(u'|'), QStringLiteral("again/a.xml|linked/b.xml"));
}

TEST_F(FolderScannerTest, FirstFileIsTheFirstThatIsNotEmpty)
{
    Write("a.xml", "");
    Write("b.xml", "<r/>");
    Write("c.xml", "<r/>");
    TFolderScanner scanner = Scan("*.xml", false);
    EXPECT_EQ(scanner.FileCount(), 3);
    EXPECT_EQ(scanner.FirstFile(), FDir.filePath(QStringLiteral("b.xml")));

    scanner.Reset();
    EXPECT_EQ(scanner.FileCount(), 0);
    EXPECT_TRUE(scanner.FirstFile().isEmpty());
    EXPECT_TRUE(scanner.Files().isEmpty());
}

TEST(FolderScannerMask, WildcardsStandForRunsAndSingleCharacters)
{
    const struct
    {
        const char *name, *mask;
        bool matches;
    } cases[] = {
        {"orders.xml", "*.xml", true},    {"orders.xml", "*.*", true},
        {"README", "*.*", true},          {"README", "READ*.*", true},
        {"orders.xml", "o*s.x?l", true},  {"orders.xml", "*s.xm", false},
        {"orders.xml", "Orders.xml", false}, {"a.b.xml", "*.xml", true},
        {"", "*", true},                  {"ab", "a?b", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.mask);
        EXPECT_EQ(TFolderScanner::MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)),
                  c.matches);
    }
}

} // namespace
