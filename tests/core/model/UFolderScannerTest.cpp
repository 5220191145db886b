/*
 * Scans real temporary folders and checks which files are listed, in what order, and which of them
 * can then be moved. Scan sets up a scanner and runs it, and Found shortens the paths for
 * comparison. The move tests change the tree between the scan and the move, because a listed file
 * may only leave the folder it was seen in, as the same file. Mask matching is tested apart,
 * without files.
 */
#include "core/model/UFolderScanner.h"

#include "QStringPrinter.h"
#include "SourceTestFakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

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
        // The settings have to be in place before Scan runs. The scanner is returned with its
        // list, so a test can change the tree afterwards and then ask it to move a listed file.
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
    // Written out of order, since the list must come back sorted by character code: capitals
    // first, so README comes before a.XML. x.DS_Store.xml fits *.xml but is in no expected list,
    // so a name containing .DS_Store is left out; sub/d.xml needs recursion.
    for (const char *name : {"b.xml", "a.XML", "c.txt", "A.xml", "README", ".DS_Store",
                             "x.DS_Store.xml", "order1.xml", "a.xml.bak", "sub/d.xml"})
        Write(name);
    // Besides the mask, the extension must be equal to the mask's, letter case included: *.xml
    // leaves out a.XML and a.xml.bak. *.* is wider and also takes README, which has no dot.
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
    // A folder's own files come before those of its sub folders at each level, so b/y.xml is
    // listed before b/a/x.xml although a sorts before y.
    for (const char *name : {"z.xml", "b/y.xml", "b/a/x.xml", "a/w.xml", "a.xml", "c/v.txt"})
        Write(name);
    EXPECT_EQ(Found(Scan("*.xml", true)).join(u'|'),
              QStringLiteral("a.xml|z.xml|a/w.xml|b/y.xml|b/a/x.xml"));
    EXPECT_EQ(Found(Scan("*.xml", false)).join(u'|'), QStringLiteral("a.xml|z.xml"));
}

TEST_F(FolderScannerTest, LinksAreFollowedOnlyInsideTheFolderAndEachFolderOnce)
{
    Write("sub/a.xml");
    Write("sub/b.xml");
    // Back to the top, and to a folder the scan reaches anyway.
    ASSERT_TRUE(QFile::link(FDir.path(), FDir.filePath(QStringLiteral("sub/loop"))));
    ASSERT_TRUE(QFile::link(FDir.filePath(QStringLiteral("sub")),
                            FDir.filePath(QStringLiteral("again"))));
    // A link to a file inside the tree is listed under its own name, even though sub/b.xml is also
    // found through again; the once-only rule is about folders.
    ASSERT_TRUE(QFile::link(QStringLiteral("sub/b.xml"), FDir.filePath(QStringLiteral("c.xml"))));
    // Out of the tree: another user's folder and file, and the root of the file system.
    QTemporaryDir outside;
    WriteTestFile(outside.path(), QStringLiteral("payroll.xml"), "x");
    ASSERT_TRUE(QFile::link(outside.path(), FDir.filePath(QStringLiteral("linked"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("payroll.xml")),
                            FDir.filePath(QStringLiteral("payroll.xml"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), FDir.filePath(QStringLiteral("root"))));
    // "again" comes before "sub" in name order, so sub's files are found through the link.
    EXPECT_EQ(Found(Scan("*.xml", true)).join(u'|'),
              QStringLiteral("c.xml|again/a.xml|again/b.xml"));
}

TEST_F(FolderScannerTest, AListedFileMovesFromTheFolderItWasListedIn)
{
    Write("sub/orders.xml");
    QTemporaryDir done;
    TFolderScanner scanner = Scan("*.xml", true);
    ASSERT_EQ(scanner.Files().size(), 1);
    const QString listed = scanner.Files().first();

    // Between the scan and the move, the listed folder is swapped for a link to another
    // user's folder holding a file of the same name.
    QTemporaryDir outside;
    WriteTestFile(outside.path(), QStringLiteral("orders.xml"), "payroll");
    ASSERT_TRUE(QDir(FDir.path()).rename(QStringLiteral("sub"), QStringLiteral("moved-away")));
    ASSERT_TRUE(QFile::link(outside.path(), FDir.filePath(QStringLiteral("sub"))));
    try {
        // The listed path now leads to the outside file of the same name, so a move by path alone
        // would take that one.
        scanner.MoveListedFile(listed, done.path());
        FAIL() << "moved through the swapped folder";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Cannot move file %1 to %2/orders.xml: the folder it was listed "
                                 "in has changed")
                      .arg(listed, done.path()));
    }
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("orders.xml"))));
    EXPECT_FALSE(QFileInfo::exists(done.filePath(QStringLiteral("orders.xml"))));

    // Put back, it moves; a file that was never listed does not.
    ASSERT_TRUE(QFile::remove(FDir.filePath(QStringLiteral("sub"))));
    // Renaming brings back the very folder that was scanned, so the same scanner accepts the path
    // without a new scan.
    ASSERT_TRUE(QDir(FDir.path()).rename(QStringLiteral("moved-away"), QStringLiteral("sub")));
    scanner.MoveListedFile(listed, done.path());
    EXPECT_TRUE(QFileInfo::exists(done.filePath(QStringLiteral("orders.xml"))));
    EXPECT_FALSE(QFileInfo::exists(listed));
    EXPECT_THROW(scanner.MoveListedFile(outside.filePath(QStringLiteral("orders.xml")),
                                        done.path()),
                 Exception);
}

TEST_F(FolderScannerTest, AFileReplacedAfterTheScanIsNotMoved)
{
    Write("orders.xml");
    QTemporaryDir done;
    TFolderScanner scanner = Scan("*.xml", false);
    QTemporaryDir outside;
    WriteTestFile(outside.path(), QStringLiteral("payroll.xml"), "payroll");
    ASSERT_TRUE(QFile::remove(FDir.filePath(QStringLiteral("orders.xml"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("payroll.xml")),
                            FDir.filePath(QStringLiteral("orders.xml"))));
    EXPECT_THROW(scanner.MoveListedFile(scanner.Files().first(), done.path()), Exception);
    EXPECT_TRUE(QFileInfo(FDir.filePath(QStringLiteral("orders.xml"))).isSymLink());
    EXPECT_TRUE(QDir(done.path()).isEmpty());
}

TEST_F(FolderScannerTest, AMoveToAnotherFileSystemCopiesAndRemoves)
{
    Write("orders.xml", "<orders/>");
    // /dev/shm is a memory file system on most Linux systems, the test folder usually not.
    QTemporaryDir done(QStringLiteral("/dev/shm/tolvane-done-XXXXXX"));
    struct stat from {};
    struct stat to {};
    // Skips the test if the second folder could not be made, a stat call fails or both folders
    // report the same device. On one device a plain rename would do, and the copying would not be
    // tested.
    if (!done.isValid() || ::stat(QFile::encodeName(FDir.path()).constData(), &from) != 0
        || ::stat(QFile::encodeName(done.path()).constData(), &to) != 0
        || from.st_dev == to.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    // 0640 differs from the usual mode of a new file, so a copy that did not carry the mode over
    // would show below.
    ASSERT_EQ(::chmod(QFile::encodeName(FDir.filePath(QStringLiteral("orders.xml"))).constData(),
                      0640),
              0);
    TFolderScanner scanner = Scan("*.xml", false);
    scanner.MoveListedFile(scanner.Files().first(), done.path());
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath(QStringLiteral("orders.xml"))));
    EXPECT_EQ(ReadFileBytes(done.filePath(QStringLiteral("orders.xml"))), QByteArray("<orders/>"));
    ASSERT_EQ(::stat(QFile::encodeName(done.filePath(QStringLiteral("orders.xml"))).constData(),
                     &to),
              0);
    EXPECT_EQ(to.st_mode & 0777, 0640u);
}

TEST_F(FolderScannerTest, FirstFileIsTheFirstThatIsNotEmpty)
{
    // An empty file is still listed and counted, but FirstFile passes over it and returns b.xml.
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
    // The mask has to cover the whole name: in o*s.x?l the * stands for rder and the ? for m,
    // while *s.xm fails because the l is left over. A ? takes exactly one character, so a?b does
    // not fit ab, and a closing .* also fits a name without a dot.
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
