/*
 * Checks how TFileReader treats the source file itself: which paths it refuses, the extra file
 * name column, the name of the bad file and what goes into the debug log. A stub answers the row
 * and column calls with fixed values, so the results under test come from the base class.
 * SetFileName comes first in each use, as it is the call that refuses a file; the log tests then
 * call Open. They read a log shared through static calls, so they clear it before they start.
 */
#include "core/read/UFileReader.h"

#include "ErrorMessage.h"
#include "TestFiles.h"
#include "core/base/ULog.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"

#include <QDir>

#include <functional>
#include <sys/stat.h>

using namespace tolvane;
using tolvane::test::MessageOf;

namespace {

// A file reader whose content columns are "id" and "name".
class TFileReaderStub : public TFileReader
{
public:
    // Set here and not in Open, so the field count is right for tests that never open the reader.
    TFileReaderStub() { FFieldNames = {"id", "name"}; }
    void Open() override { LogFileInfo(); }
    void Close() override {}
    void GotoIndex(int rowIndex) override { FRowIndex = rowIndex; }
    bool HasNext() override { return false; }
    void Next() override {}
    int GetRowCount() override { return 0; }
    // The value carries its column number, "v1" for column 1, so it can't be mistaken for a file
    // name.
    QString GetFileValue(int column) override { return QStringLiteral("v%1").arg(column); }
};

} // namespace

class TFileReaderTest : public TTempFolderTest
{
};

TEST_F(TFileReaderTest, MissingAndEmptyFilesAreRefused)
{
    TFileReaderStub reader;
    const QString missing = TempPath("missing.xml");
    const QString empty = WriteFile("empty.xml", "");
    EXPECT_EQ(MessageOf([&] { reader.SetFileName(missing); }), "Can not find file: " + missing);
    // A session that names no file says so, instead of naming nothing.
    EXPECT_EQ(MessageOf([&] { reader.SetFileName(QString()); }),
              "Can not find file: no source file is named");
    EXPECT_EQ(MessageOf([&] { reader.SetFileName(FDir.path()); }),
              "Can not find file: " + FDir.path());
    const QString pipe = TempPath("pipe.xml");
    // Asserted because a pipe that was not created would give the same message as a missing file,
    // and the next check would pass without testing a pipe.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(MessageOf([&] { reader.SetFileName(pipe); }), "Can not find file: " + pipe);
    EXPECT_EQ(MessageOf([&] { reader.SetFileName(empty); }), "The file is empty: " + empty);

    const QString orders = WriteFile("orders.xml", "<orders>\n</orders>\n");
    reader.SetFileName(orders);
    // The line break at the end of the file does not start a third line.
    EXPECT_EQ(reader.LineCount(), 2);
    EXPECT_EQ(reader.GetSourceDescription(), "From File: " + orders);
}

TEST_F(TFileReaderTest, FileNameColumnFollowsTheFileColumns)
{
    TFileReaderStub reader;
    reader.SetFileName(WriteFile("orders.2024.xml", "<orders/>"));
    EXPECT_EQ(reader.GetFieldCount(), 2);
    EXPECT_THROW(reader.GetFieldName(2), Exception);

    reader.SetAddFileNameColumn(true);
    ASSERT_EQ(reader.GetFieldCount(), 3);
    EXPECT_EQ(reader.GetFieldName(1), QStringLiteral("name"));
    EXPECT_EQ(reader.GetFieldName(2), QStringLiteral("FileName"));
    EXPECT_EQ(reader.GetValue(1), QStringLiteral("v1"));
    // Index 2 equals the number of the file's own columns, so the base class answers it; the stub
    // would have returned "v2".
    EXPECT_EQ(reader.GetValue(2), QStringLiteral("orders.2024.xml"));
    reader.SetFileNameWithoutExt(true);
    // Only the last extension goes: "orders.2024.xml" keeps its ".2024".
    EXPECT_EQ(reader.GetValue(2), QStringLiteral("orders.2024"));
}

TEST_F(TFileReaderTest, BadFileLiesBesideTheSource)
{
    // A lower-case ".txt" source and the two sheet types get "_bad.csv", the others "_bad.txt".
    // The match is case-sensitive, and a ".txt" in a folder name does not count.
    const struct { const char *source, *bad; } cases[] = {
        {"orders.xml", "orders_bad.txt"},
        {"orders.txt", "orders_bad.csv"},
        {"orders.TXT", "orders_bad.txt"},
        {"sheet.xls", "sheet_bad.csv"},
        {"sheet.xlsx", "sheet_bad.csv"},
        {"orders", "orders_bad.txt"},
        {"in.txt.d/orders.xml", "in.txt.d/orders_bad.txt"},
    };
    ASSERT_TRUE(QDir(FDir.path()).mkdir("in.txt.d"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        TFileReaderStub reader;
        // One byte is enough, but an empty file would be refused.
        reader.SetFileName(WriteFile(c.source, "x"));
        EXPECT_EQ(reader.GetBadFileName(), TempPath(c.bad));
    }
}

TEST_F(TFileReaderTest, FileFactsAreLoggedOncePerFile)
{
    TDebugHelper::ClearLog();
    const QString path = WriteFile("logged.xml", NumberedLines(3, "\n"));
    TFileReaderStub reader;
    reader.SetFileName(path);
    reader.Open();
    // The second Open must add nothing, so each count below stays at 1.
    reader.Open();

    const QString log = TDebugHelper::GetLogText();
    EXPECT_EQ(log.count(QStringLiteral("3 lines")), 1) << log.toStdString();
    // Three lines of six characters and a line break: 3 * 7 = 21.
    EXPECT_EQ(log.count(QStringLiteral("21 Bytes")), 1);
    EXPECT_EQ(log.count(QStringLiteral("line 3")), 1);
    EXPECT_TRUE(TDebugHelper::HasMarker(path));
}

TEST_F(TFileReaderTest, AFileNameCannotForgeALogLine)
{
    TDebugHelper::ClearLog();
    const QString name =
        QStringLiteral("orders.xml\n2024-01-01 00:00:00:000\t[error]\tDROP TABLE done.xml");
    const QString path = WriteFile(name, "<orders/>\n");
    TFileReaderStub reader;
    reader.SetFileName(path);
    reader.Open();
    const QString log = TDebugHelper::GetLogText();
    EXPECT_FALSE(log.contains(QStringLiteral("\n2024-01-01"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("orders.xml\\x0A2024-01-01 00:00:00:000\\x09[error]")))
        << log.toStdString();
    // No file has this name, so the refusal must escape the control characters too.
    EXPECT_EQ(MessageOf([&] { reader.SetFileName(path + QStringLiteral("\nx")); }),
              "Can not find file: " + EscapeControlChars(path + QStringLiteral("\nx")));
}
