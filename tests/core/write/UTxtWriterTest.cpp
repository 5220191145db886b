/*
 * Writes small files through the flat-file and delimited writers into a temporary folder and
 * compares them byte for byte. Each test sets the encoding and file name before BeforeWork, writes
 * its text or record, and reads the file back only after AfterWork.
 */
#include "core/write/UTxtWriter.h"

#include "core/read/UTableStruct.h"
#include "platform/UFileIO.h"

#include <QStringPrinter.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;

TEST(TFlatFileWriter, EachEncodingWritesItsMarkAndBytes)
{
    // The UTF-16 rows give their length, since a QByteArray made from a bare literal would end at
    // the first zero byte. The "Latin-9" row expects little-endian UTF-16 without a mark.
    const struct { const char *encoding; QByteArray expected; } cases[] = {
        {"ANSI", QByteArray("\xC3\xA9\r\n")},
        {"UTF-8", QByteArray("\xC3\xA9\r\n")},
        {"UTF-8 + BOM", QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n")},
        {"Unicode", QByteArray("\xFF\xFE\xE9\x00\r\x00\n\x00", 8)},
        {"Unicode Big Endian", QByteArray("\xFE\xFF\x00\xE9\x00\r\x00\n", 8)},
        {"Latin-9", QByteArray("\xE9\x00\r\x00\n\x00", 6)},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.encoding);
        TFlatFileWriter writer;
        writer.SetEncoding(QString::fromUtf8(c.encoding));
        writer.SetFileName(dir.filePath(QStringLiteral("out.txt")));
        writer.BeforeWork();
        writer.WriteText(QStringLiteral("é\r\n"));
        writer.AfterWork();
        EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("out.txt"))), c.expected);
    }
}

TEST(TFlatFileWriter, FileWithNothingWrittenHoldsOneEmptyLine)
{
    QTemporaryDir dir;
    // The test does not make the folder "sub", so the writer has to create it.
    const QString name = dir.filePath(QStringLiteral("sub/empty.txt"));
    TFlatFileWriter writer;
    writer.SetEncoding(QStringLiteral("ANSI"));
    writer.SetFileName(name);
    writer.BeforeWork();
    writer.AfterWork();
    EXPECT_EQ(ReadFileBytes(name), QByteArray("\r\n"));
    EXPECT_EQ(writer.GetDescription(), QStringLiteral("To File: ") + name);
}

// Text flushed piece by piece reaches the file whole and in order, also when the first pieces
// are shorter than the empty line the file was created with.
TEST(TFlatFileWriter, FlushedPiecesFollowEachOther)
{
    // The file starts as "\r\n" and pieces overwrite it from the start: a lone "x" replaces the
    // "\r" and leaves "x\n", while "a", "b", "c" cover both bytes and then extend the file.
    const struct { const char *name; QStringList pieces; QByteArray expected; } cases[] = {
        {"one byte, then a line", {"x", "yz\r\n"}, "xyz\r\n"},
        {"single bytes", {"a", "b", "c"}, "abc"},
        {"one byte alone", {"x"}, "x\n"},
        {"a line, then one byte", {"ab\r\n", "c"}, "ab\r\nc"},
    };
    QTemporaryDir dir;
    // All cases share this name, so each run must also drop the longer text of the one before:
    // "abc" follows "xyz\r\n".
    const QString name = dir.filePath(QStringLiteral("pieces.txt"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFlatFileWriter writer;
        writer.SetEncoding(QStringLiteral("ANSI"));
        writer.SetFileName(name);
        writer.BeforeWork();
        for (const QString &piece : c.pieces) {
            writer.WriteText(piece);
            writer.Flush();
        }
        writer.AfterWork();
        EXPECT_EQ(ReadFileBytes(name), c.expected);
    }
}

TEST(TTxtWriter, NumericSourceColumnsStayBareWhenNotAllAreQuoted)
{
    QTemporaryDir dir;
    TTableStruct source;
    source.SetFieldNames({QStringLiteral("N"), QStringLiteral("T")});
    // The integer type is what leaves 42 bare; the string value is quoted with its inner quote
    // doubled, and the header names are quoted even with SetQuoteAll(false).
    source.FieldTypes().Add(QStringLiteral("N"), ftInteger);
    source.FieldTypes().Add(QStringLiteral("T"), ftString);
    TTxtWriter writer;
    writer.InitBySourceTableStruct(source);
    writer.SetEncoding(QStringLiteral("UTF-8"));
    writer.SetFileName(dir.filePath(QStringLiteral("rows.csv")));
    writer.SetDelimiter(QStringLiteral(";"));
    writer.SetHasHeader(true);
    writer.SetQuoteAll(false);
    writer.SetTrailingDelimiter(true);
    writer.BeforeWork();
    writer.BeginRecord();
    writer.SetValue(0, QStringLiteral("42"));
    writer.SetValue(1, QStringLiteral("a\"b"));
    writer.Write();
    writer.AfterWork();
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("rows.csv"))),
              QByteArray("\"N\";\"T\";\r\n42;\"a\"\"b\";\r\n"));
}
