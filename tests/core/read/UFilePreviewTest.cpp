#include "core/read/UFilePreview.h"

#include "TestFiles.h"
#include "core/read/UXmlReader.h"
#include "tests/support/FifoWatchdog.h"
#include "tests/support/LargestAllocation.h"
#include "platform/UFormatSettings.h"

#include <functional>

using namespace tolvane;
using namespace tolvane::test;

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

// A file is read in the encoding found at its start: bytes further in that look like a
// byte-order mark (at the start of a line, or where a tail is cut) are text of that encoding,
// and never turn a line or a tail into UTF-16.
TEST_F(TFilePreviewTest, MarkBytesInsideAFileAreItsText)
{
    const struct { const char *name; QByteArray mark; QString text; } cases[] = {
        {"UTF-16 LE mark", "\xFF\xFE", QStringLiteral("\u00FF\u00FEabcd")},
        {"UTF-16 BE mark", "\xFE\xFF", QStringLiteral("\u00FE\u00FFabcd")},
        {"UTF-8 mark", "\xEF\xBB\xBF", QStringLiteral("\uFEFFabcd")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray line = c.mark + "abcd\n";
        for (const QByteArray &head : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
            const QString path = WriteFile("marks.txt", head + "first\n" + line + "last\n");
            EXPECT_EQ(ReadFirstLines(path, 10),
                      QStringLiteral("first\r\n") + c.text + QStringLiteral("\r\nlast\r\n"));
            EXPECT_EQ(ReadFileTail(path, line.size() + 5), c.text + QStringLiteral("\nlast\n"));
        }
    }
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

// A document on one line of many megabytes: its root name comes from the head and its first
// line is cut while it is read; neither holds the line in memory.
TEST_F(TFilePreviewTest, AOneLineDocumentIsNotReadWhole)
{
#if !defined(TOLVANE_COUNTS_ALLOCATIONS)
    GTEST_SKIP() << "the allocations are counted through the address sanitizer";
#else
    const QByteArray line = "<orders>" + QByteArray(20 * 1024 * 1024, ' ') + "<order/></orders>";
    const QString path = WriteFile("oneline.xml", line);
    QString root, first;
    const size_t largest = LargestAllocationOf([&] {
        root = GetXmlRootName(path);
        first = ReadFirstLines(path, 100);
    });
    EXPECT_EQ(root, QStringLiteral("orders"));
    EXPECT_EQ(first, QString::fromLatin1(line.left(1000)) + QStringLiteral("...\r\n"));
    EXPECT_LT(largest, size_t(8 * 1024 * 1024));
#endif
}

// A line cut while it is read keeps whole characters in every encoding; the head of a file
// cut inside a character keeps its text as UTF-8.
TEST_F(TFilePreviewTest, CutLinesAndHeadsKeepWholeCharacters)
{
    const QString umlauts(3000, u'\u00FC');
    const QString cut = QString(1000, u'\u00FC') + QStringLiteral("...\r\nend\r\n");
    const QString utf16 = umlauts + QStringLiteral("\nend");
    const struct { const char *name; QByteArray content; } cases[] = {
        {"utf-8", umlauts.toUtf8() + "\r\nend"},
        {"utf-8 with mark", "\xEF\xBB\xBF" + umlauts.toUtf8() + "\nend\n"},
        {"utf-16", "\xFF\xFE" + QByteArray(reinterpret_cast<const char *>(utf16.utf16()),
                                             utf16.size() * 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadFirstLines(WriteFile("cut.txt", c.content), 5), cut);
    }
    // The head ends inside a two-byte character: "\u00FC" at an odd offset.
    const QByteArray head = "<Bestell\xC3\xBC" "bersicht> ";
    const QString path = WriteFile("head.xml", head + QString(600000, u'\u00FC').toUtf8());
    EXPECT_EQ(GetXmlRootName(path), QStringLiteral("Bestell\u00FCbersicht"));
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
