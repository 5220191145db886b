#include "core/read/UBlockTextReader.h"

#include "TestFiles.h"
#include "tests/support/FifoWatchdog.h"
#include "platform/UException.h"

#include <QStringEncoder>

using namespace tolvane;

namespace {

QStringList ReadAllLines(TBlockTextReader &reader)
{
    QStringList lines;
    while (reader.HasMoreLines()) {
        reader.ReadLine();
        lines << reader.CurrentLine();
    }
    return lines;
}

} // namespace

class TBlockTextReaderTest : public TTempFolderTest
{
};

// Small blocks put block ends inside lines, inside CR LF pairs and inside multi-byte
// characters; the lines must come out as if the file were read whole.
TEST_F(TBlockTextReaderTest, LinesSurviveEveryBlockBoundary)
{
    const QString longLine = QStringLiteral("ein sehr langer Zeilentext über mehrere Blöcke "
                                            "hinweg, € und 𝄞");
    const QString text = "Grüße aus Köln\r\nzweite Zeile\n\n" + longLine + "\rletzte";
    const QStringList expected = {"Grüße aus Köln", "zweite Zeile", "", longLine, "letzte"};
    const struct
    {
        const char *encoding;
        QByteArray bom;
        QStringConverter::Encoding codec;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF", QStringConverter::Utf8},
        {"UTF-8", "", QStringConverter::Utf8},
        {"Unicode", "\xFF\xFE", QStringConverter::Utf16LE},
        {"Unicode Big Endian", "\xFE\xFF", QStringConverter::Utf16BE},
    };
    // Files up to the in-memory limit are read from memory, larger ones from the file: a
    // limit of 0 takes the second way with these small files.
    const qint64 limits[] = {TBlockTextReader::MaxInMemorySize, 0};
    const qint64 blockSizes[] = {2, 8, 9, 64, TBlockTextReader::DefaultBlockSize};
    for (const auto &c : cases) {
        const QByteArray content = c.bom + QByteArray(QStringEncoder(c.codec)(text));
        const QString path = WriteFile("lines.txt", content);
        for (const qint64 limit : limits) {
            for (const qint64 blockSize : blockSizes) {
                SCOPED_TRACE(testing::Message() << c.encoding << " mark " << c.bom.size()
                                                << ", blocks of " << blockSize
                                                << ", in-memory limit " << limit);
                TBlockTextReader reader(blockSize, limit);
                reader.Open(path);
                reader.SetEncoding(c.bom.isEmpty() ? QString::fromLatin1(c.encoding) : QString());
                EXPECT_EQ(reader.EncodingName(), QString::fromLatin1(c.encoding));
                reader.SetPosition(0);
                EXPECT_EQ(ReadAllLines(reader), expected);
                EXPECT_EQ(reader.LinesRead(), expected.size());
            }
        }
    }
}

// A file that names its encoding is decoded by it in every block: a stray byte neither turns
// the whole file into 8-bit text nor only the block it falls in.
TEST_F(TBlockTextReaderTest, ABadByteOfAUtf8FileSpoilsOnlyItself)
{
    const QString path = WriteFile("bad.txt", "\xEF\xBB\xBFz\xC3\xA9ro\r\n\xE2\x82\xFE" "a\r\nK\xC3\xB6ln");
    const QStringList expected = {QStringLiteral("zéro"), QStringLiteral("\uFFFD\uFFFD\uFFFDa"),
                                  QStringLiteral("Köln")};
    for (const qint64 blockSize : {qint64(2), qint64(8), TBlockTextReader::DefaultBlockSize}) {
        SCOPED_TRACE(blockSize);
        TBlockTextReader reader(blockSize);
        reader.Open(path);
        reader.SetEncoding(QString());
        EXPECT_EQ(ReadAllLines(reader), expected);
    }
}

// The odd last byte of a UTF-16 file is one replacement character whether it ends a block of
// other units or stands in a block of its own.
TEST_F(TBlockTextReaderTest, TheOddLastByteOfAUtf16FileReadsTheSameInEveryBlock)
{
    const struct { const char *name; QByteArray content; } cases[] = {
        {"big endian", QByteArray("\xfe\xff\x00" "a\x00\n\x00", 7)},
        {"little endian", QByteArray("\xff\xfe" "a\x00\n\x00\x00", 7)},
        {"big endian, a line of its own", QByteArray("\xfe\xff\x00" "a\x00\n\x00\x62\x00\n\x00", 11)},
    };
    for (const auto &c : cases) {
        const QString path = WriteFile("odd.txt", c.content);
        QStringList whole;
        for (const qint64 blockSize : {TBlockTextReader::DefaultBlockSize, qint64(2), qint64(4),
                                       qint64(6)}) {
            SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << blockSize);
            TBlockTextReader reader(blockSize);
            reader.Open(path);
            reader.SetEncoding(QString());
            const QStringList lines = ReadAllLines(reader);
            EXPECT_EQ(lines.last(), QStringLiteral("\uFFFD"));
            if (whole.isEmpty())
                whole = lines;
            EXPECT_EQ(lines, whole);
        }
    }
}

// A UTF-16 file headed by a UTF-8 mark keeps the mark as text: dropping its three bytes would
// shift every code unit against the line breaks found at even offsets of the file.
TEST_F(TBlockTextReaderTest, AMarkOfAnotherEncodingIsKeptAsText)
{
    const QString path = WriteFile("mark.txt", QByteArray("\xEF\xBB\xBF\x00" "a\x00\r\x00\n\x00" "b\x00", 12));
    QStringList whole;
    for (const qint64 blockSize : {TBlockTextReader::DefaultBlockSize, qint64(2), qint64(4), qint64(6)}) {
        SCOPED_TRACE(blockSize);
        TBlockTextReader reader(blockSize);
        reader.Open(path);
        reader.SetEncoding(QStringLiteral("Unicode"));
        const QStringList lines = ReadAllLines(reader);
        if (whole.isEmpty())
            whole = lines;
        EXPECT_EQ(lines, whole);
    }
    EXPECT_EQ(whole.size(), 2);
    EXPECT_EQ(whole.value(1), QStringLiteral("b"));
}

// In a file without a mark, a line that starts with the bytes of one (a stray UTF-8 mark, or
// "ÿþ" of 8-bit text) reads the same wherever the blocks end: a block starting there is
// not decoded by those bytes.
TEST_F(TBlockTextReaderTest, ALineStartingWithTheBytesOfAMarkReadsTheSameInEveryBlock)
{
    const struct
    {
        const char *name;
        QByteArray content;
        QStringList expected;
    } cases[] = {
        {"UTF-8 mark", "a\r\n\xEF\xBB\xBF" "b\r\nc", {"a", QStringLiteral("\uFEFFb"), "c"}},
        {"8-bit", "a\r\n\xFF\xFE" "b\r\nc", {"a", QStringLiteral("\u00FF\u00FEb"), "c"}},
    };
    for (const auto &c : cases) {
        const QString path = WriteFile("marked-line.txt", c.content);
        for (const qint64 limit : {TBlockTextReader::MaxInMemorySize, qint64(0)}) {
            for (const qint64 blockSize : {qint64(2), qint64(3), qint64(4), TBlockTextReader::DefaultBlockSize}) {
                SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << blockSize
                                                << ", in-memory limit " << limit);
                TBlockTextReader reader(blockSize, limit);
                reader.Open(path);
                reader.SetEncoding(QString());
                EXPECT_EQ(ReadAllLines(reader), c.expected);
            }
        }
    }
}

TEST_F(TBlockTextReaderTest, EightBitTextAndTheEndOfTheFile)
{
    // Windows-1252 bytes that are not UTF-8.
    const QString path = WriteFile("ansi.txt", "Stra\xDF" "e\r\nK\xF6ln\r\n");
    TBlockTextReader reader(4);
    reader.Open(path);
    reader.SetEncoding(QStringLiteral("Auto Detect"));
    EXPECT_EQ(reader.EncodingName(), QStringLiteral("Ansi"));
    EXPECT_EQ(ReadAllLines(reader), QStringList({"Straße", "Köln"}));
    reader.ReadLine(); // past the end
    EXPECT_EQ(reader.CurrentLine(), QString());
    EXPECT_FALSE(reader.HasMoreLines());

    EXPECT_THROW(reader.Open(TempPath("missing.txt")), Exception);
}

// A large file with CR breaks alone must not be read whole for its first lines. The file is
// changed behind the reader: only what was not read yet shows the change.
TEST_F(TBlockTextReaderTest, CarriageReturnBreaksEndBlocksToo)
{
    const QString path = WriteFile("mac.txt", "one\rtwo\rthree\rfour\r");
    TBlockTextReader reader(8, 0);
    reader.Open(path);
    reader.SetEncoding(QString());
    reader.ReadLine();
    EXPECT_EQ(reader.CurrentLine(), QStringLiteral("one"));

    WriteFile("mac.txt", "one\rTWO\rTHREE\rFOUR\r");
    EXPECT_EQ(ReadAllLines(reader), QStringList({"TWO", "THREE", "FOUR"}));
}

TEST(SplitTextLines, AcceptsEveryLineBreak)
{
    EXPECT_EQ(SplitTextLines("a\r\nb\nc\rd"), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(SplitTextLines("a\n\nb\n"), QStringList({"a", "", "b"}));
    EXPECT_EQ(SplitTextLines("\r\n"), QStringList({""}));
    EXPECT_TRUE(SplitTextLines("").isEmpty());
}

// A named pipe put where a source was expected is refused at once; waiting for a writer would
// hold the run for ever.
TEST_F(TBlockTextReaderTest, ANamedPipeIsRefusedWithoutWaiting)
{
    const QString pipe = TempPath("orders.txt");
    ASSERT_TRUE(test::MakeFifo(pipe));
    TBlockTextReader reader;
    const test::TFifoRead read = test::ReadWithWatchdog(pipe, [&] { reader.Open(pipe); });
    EXPECT_TRUE(read.Ended) << "the reader waited for a writer";
    EXPECT_EQ(read.Message,
              QStringLiteral("Cannot open file \"%1\". It is not a regular file.").arg(pipe));
}
