#include "core/read/UFilePreview.h"

#include "TestFiles.h"
#include "tests/support/FifoWatchdog.h"
#include "platform/UFormatSettings.h"

using namespace tolvane;

class TFilePreviewTest : public TTempFolderTest
{
};

TEST_F(TFilePreviewTest, LongFilesShowTheirFirst80AndLast20Lines)
{
    const QString path = WriteFile("long.txt", NumberedLines(150, "\n"));
    const QString expected = QString::fromLatin1(NumberedLines(80))
        + "\r\n\r\n...\r\n\r\n\r\n" + QString::fromLatin1(NumberedLines(150).mid(
              NumberedLines(130).size()));
    EXPECT_EQ(GetFilePreviewText(path, 150), expected);
}

TEST_F(TFilePreviewTest, ShortFilesShowUpTo100LinesWithoutTrailingBlanks)
{
    const QString path = WriteFile("short.txt", "first   \nsecond\t\n\nlast");
    EXPECT_EQ(GetFilePreviewText(path, 4), QStringLiteral("first\r\nsecond\r\n\r\nlast\r\n"));
    const QString hundred = WriteFile("hundred.txt", NumberedLines(100, "\n"));
    EXPECT_EQ(GetFilePreviewText(hundred, 100), QString::fromLatin1(NumberedLines(100)));
}

TEST_F(TFilePreviewTest, OneLongLineShowsItsFirst100000Characters)
{
    const QString ellipsis = QStringLiteral("\r\n\r\n...\r\n\r\n\r\n");
    const QByteArray line = QByteArray(60000, 'a') + QByteArray(60000, 'b');
    const QString path = WriteFile("oneline.xml", line);
    EXPECT_EQ(GetFilePreviewText(path, 1), QString::fromLatin1(line.left(100000)) + ellipsis);

    // UTF-16 found by its zero bytes alone, as the line counter finds it.
    const QString text = QString(60000, u'\u00FC');
    const QString utf16 = WriteFile("oneline16.xml", QByteArray(reinterpret_cast<const char *>(
                                                          text.utf16()), text.size() * 2));
    EXPECT_EQ(GetFilePreviewText(utf16, 1), text + ellipsis);
}

TEST_F(TFilePreviewTest, TailsAndLastLines)
{
    const QString path = WriteFile("tail.txt", "one\ntwo\nthree\nfour");
    EXPECT_EQ(ReadLastLines(path, 2), QStringLiteral("three\r\nfour\r\n"));
    EXPECT_EQ(ReadLastLines(path, 10), QStringLiteral("one\ntwo\nthree\nfour"));
    EXPECT_EQ(ReadFileTail(path, 9), QStringLiteral("hree\nfour"));
    EXPECT_EQ(ReadFileTail(WriteFile("zero.txt", QByteArray("ab\0cd", 5)), 100),
              QStringLiteral("ab"));
    // A tail that starts inside a UTF-8 character starts at the next whole one.
    EXPECT_EQ(ReadFileTail(WriteFile("utf8.txt", "x\xC3\xBC" "ber"), 4), QStringLiteral("ber"));
    EXPECT_EQ(ReadFileTail(TempPath("missing.txt"), 100), QString());
}

TEST_F(TFilePreviewTest, LastLinesAreCutAtEveryKindOfLineBreak)
{
    const struct { const char *text; int count; const char *expected; } cases[] = {
        {"a\r\nb\rc\nd", 3, "b\r\nc\r\nd\r\n"},
        {"a\r\nb\rc\nd\r\n", 3, "b\r\nc\r\nd\r\n"},
        {"a\nb\r", 1, "b\r\n"},
        {"a\r\r\nb", 2, "\r\nb\r\n"}, // an empty line between a CR and a CR LF
        {"a\n\n\n", 2, "\r\n\r\n"},
        // No more lines than asked for: the tail as it is.
        {"a\nb\n", 2, "a\nb\n"},
        {"a\r\nb", 2, "a\r\nb"},
        {"\n", 1, "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString path = WriteFile("lines.txt", c.text);
        EXPECT_EQ(ReadLastLines(path, c.count), QString::fromLatin1(c.expected));
    }
}

TEST_F(TFilePreviewTest, FileInfoTextNamesTheSizeInItsUnit)
{
    const struct { qint64 size; const char *text; } cases[] = {
        {1023, "1023 Bytes"}, {1024, "1.000 KB"}, {1536, "1.500 KB"},
        {1048575, "1023.999 KB"}, {1048576, "   1.000 MB"}, {52428800, "  50.000 MB"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const QString path = TempPath("sized.bin");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(c.size));
        file.close();
        EXPECT_EQ(GetFileInfoText(path), QString::fromLatin1(c.text));
    }
}

// The preview is one message of the in-memory debug log: a line of hundreds of megabytes must
// not become one. Lines are cut to 1000 characters and marked, wherever they stand.
TEST_F(TFilePreviewTest, LongLinesAreCutInEveryPart)
{
    const QByteArray longLine(300000, 'x');
    const QString cut = QString(1000, u'x') + QStringLiteral("...\r\n");
    const struct { const char *name; int lines; int longAt; } cases[] = {
        {"short file", 5, 2}, {"head of a long file", 150, 3}, {"tail of a long file", 150, 140}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray content;
        QString expected;
        for (int i = 1; i <= c.lines; ++i) {
            const QByteArray line = i == c.longAt ? longLine : "line " + QByteArray::number(i);
            content += line + "\n";
            if (c.lines <= 100 || i <= 80 || i > c.lines - 20)
                expected += i == c.longAt ? cut : QString::fromLatin1(line) + "\r\n";
            if (c.lines > 100 && i == 80)
                expected += QStringLiteral("\r\n\r\n...\r\n\r\n\r\n");
        }
        const QString path = WriteFile("long-lines.txt", content);
        EXPECT_EQ(GetFilePreviewText(path, c.lines), expected);
    }
}

// A named pipe put where a source was expected is refused at once (the tail, which reads as
// empty for any file it cannot read, is empty); waiting for a writer would hold the run.
TEST_F(TFilePreviewTest, ANamedPipeIsRefusedWithoutWaiting)
{
    const QString pipe = TempPath("orders.txt");
    ASSERT_TRUE(test::MakeFifo(pipe));
    const QString refused =
        QStringLiteral("Cannot open file \"%1\". It is not a regular file.").arg(pipe);
    const struct { const char *name; std::function<QString()> read; QString message; } cases[] = {
        {"preview", [&] { return GetFilePreviewText(pipe, 1); }, refused},
        {"long preview", [&] { return GetFilePreviewText(pipe, 500); }, refused},
        {"first lines", [&] { return ReadFirstLines(pipe, 5); }, refused},
        {"tail", [&] { return ReadFileTail(pipe, 100); }, QString()},
        {"last lines", [&] { return ReadLastLines(pipe, 5); }, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        const test::TFifoRead read = test::ReadWithWatchdog(pipe, [&] { text = c.read(); });
        EXPECT_TRUE(read.Ended) << "the preview waited for a writer";
        EXPECT_EQ(read.Message, c.message);
        EXPECT_EQ(text, QString());
    }
}
