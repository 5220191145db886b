/*
 * Runs the text file helpers on real files in temporary folders: telling a charset from the
 * leading bytes, appending and rewriting lines, reading size and time, and refusing paths that are
 * blocked or are symbolic links. Contents are mostly compared as raw bytes, so encoding and line
 * ends count as much as the words.
 */
#include "platform/UTextFiles.h"

#include "platform/UFileIO.h"

#include <QFile>
#include <QTemporaryDir>

#include "QStringPrinter.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace tolvane;
using tolvane::test::Q;

namespace {

// A failed ASSERT_TRUE leaves only this helper; the test is marked as failed but its caller goes
// on. The QFile destructor closes the file, so the bytes are written before the caller reads them.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(TextFiles, DetectsCharsetFromMarkOrZeroBytes)
{
    QTemporaryDir dir;
    // Without a mark, the zero bytes decide: after each character means little endian, before it
    // big endian. Three bytes of that pattern are not enough and fall back to UTF-8.
    const struct { const char *name; QByteArray bytes; const char *charset; QByteArray bom; } cases[] = {
        {"utf8bom", QByteArray("\xEF\xBB\xBFx"), "UTF-8", QByteArray("\xEF\xBB\xBF")},
        {"le", QByteArray("\xFF\xFEx\0", 4), "Unicode", QByteArray("\xFF\xFE")},
        {"be", QByteArray("\xFE\xFF\0x", 4), "Unicode Big Endian", QByteArray("\xFE\xFF")},
        {"le no mark", QByteArray("<\0?\0", 4), "Unicode", QByteArray()},
        {"be no mark", QByteArray("\0<\0?", 4), "Unicode Big Endian", QByteArray()},
        {"short", QByteArray("\0<\0", 3), "UTF-8", QByteArray()},
        {"two bytes of a utf8 mark", QByteArray("\xEF\xBB"), "UTF-8", QByteArray()},
        {"plain", QByteArray("<?xml"), "UTF-8", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(Q(c.name));
        WriteBytes(path, c.bytes);
        EXPECT_EQ(DetectFileCharset(path), Q(c.charset));
        EXPECT_EQ(ReadBom(path), c.bom);
    }
}

TEST(TextFiles, WritesLinesAndReportsFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Q("lines.txt"));
    AppendLineToFile(Q("eins ü"), path);
    AppendLineToFile(Q("zwei"), path);
    // An empty path is skipped without an error, and lines.txt gains nothing.
    AppendLineToFile(Q("nowhere"), QString());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("eins \xC3\xBC\nzwei\n"));
    EXPECT_EQ(LoadTextFile(path), Q("eins ü\nzwei\n"));
    // "eins ü" takes 7 bytes in UTF-8 and "zwei" 4, plus two line feeds: 13.
    EXPECT_EQ(GetFileSizeByName(path), 13);
    EXPECT_GT(GetFileModifiedTime(path), 40000.0);
    // For a missing file the time is 0.0, whereas asking for its size raises.
    EXPECT_EQ(GetFileModifiedTime(dir.filePath(Q("missing"))), 0.0);
    EXPECT_THROW(GetFileSizeByName(dir.filePath(Q("missing"))), EFOpenError);

    RewriteTextFile(Q("only"), path);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("only\n"));

    WriteBytes(dir.filePath(Q("blocker")), QByteArray()); // a file where the folder should be
    const QString blocked = dir.filePath(Q("blocker/x.txt"));
    EXPECT_EQ(CheckFileCreatable(blocked), QStringLiteral("I/O error %1").arg(ENOTDIR));
    EXPECT_THROW(AppendLineToFile(Q("x"), blocked), EInOutError);
}

TEST(TextFiles, RejectedRowsNeverGoThroughAPlantedLink)
{
    QTemporaryDir shared;
    QTemporaryDir home;
    const QString startup = home.filePath(Q(".bashrc"));
    WriteBytes(startup, "export PATH\n");
    const QString badFile = shared.filePath(Q("orders_bad.txt"));
    ASSERT_TRUE(QFile::link(startup, badFile));
    try {
        AppendLineToFile(Q("1,rejected"), badFile);
        FAIL() << "wrote through the link";
    } catch (const EFCreateError &error) {
        EXPECT_EQ(error.Message(), Q("Cannot write \"%1\": it is a symbolic link, which is "
                                     "never followed").arg(badFile));
    }
    EXPECT_THROW(RewriteTextFile(Q("1,rejected"), badFile), EFCreateError);
    // Unchanged bytes show that neither refused call reached the link's target.
    EXPECT_EQ(ReadFileBytes(startup), QByteArray("export PATH\n"));
}
