#include "platform/UIniFile.h"

#include "platform/UFileIO.h"
#include "platform/UStringList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace tolvane;

class TIniFileTest : public ::testing::Test
{
protected:
    QString TempPath(const QString &name) const { return FDir.filePath(name); }
    void WriteFile(const QString &name, const QByteArray &content) const
    {
        QFile file(TempPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray FileContent(const QString &name) const { return ReadFileBytes(TempPath(name)); }

    QTemporaryDir FDir;
};

TEST_F(TIniFileTest, ReadsRawValuesWithoutRegardToCase)
{
    WriteFile(QStringLiteral("s.ini"),
              "; comment\r\n[Source]\r\nFile = \"C:\\data\\a.xml\" \r\nQuery=a=b;c\r\n"
              "Empty=\r\n[TargetDB]\r\nPort=0x10\r\nBad=12x\r\nOn=1\r\nMask=$FFFFFFFF\r\n");
    const TIniFile ini(TempPath(QStringLiteral("s.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("source"), QStringLiteral("FILE"), QString()),
              QStringLiteral("\"C:\\data\\a.xml\""));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Source"), QStringLiteral("Query"), QString()),
              QStringLiteral("a=b;c"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Source"), QStringLiteral("Empty"), QStringLiteral("d")),
              QString());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Source"), QStringLiteral("Port"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TargetDB"), QStringLiteral("Port"), 0), 16);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TargetDB"), QStringLiteral("Bad"), 7), 7);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TargetDB"), QStringLiteral("Mask"), 7), -1);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("TargetDB"), QStringLiteral("On"), false));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("TARGETDB"), QStringLiteral("on")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Missing")));

    TStringList names;
    ini.ReadSections(names);
    EXPECT_EQ(names.CommaText(), QStringLiteral("Source,TargetDB"));
    ini.ReadSectionValues(QStringLiteral("source"), names);
    EXPECT_EQ(names[0], QStringLiteral("File=\"C:\\data\\a.xml\""));
    EXPECT_EQ(names.Count(), 3);
}

TEST_F(TIniFileTest, WritesInPlaceKeepingEverythingElse)
{
    WriteFile(QStringLiteral("s.ini"),
              "; kept\n[A]\nx=1\n; inside A\ny=2\n\n[B]\nz=3\n");
    TIniFile ini(TempPath(QStringLiteral("s.ini")));
    ini.WriteString(QStringLiteral("a"), QStringLiteral("Y"), QStringLiteral("two"));
    ini.WriteString(QStringLiteral("A"), QStringLiteral("new"), QStringLiteral("n"));
    ini.WriteInteger(QStringLiteral("C"), QStringLiteral("count"), -5);
    ini.WriteBool(QStringLiteral("B"), QStringLiteral("flag"), true);
    EXPECT_EQ(FileContent(QStringLiteral("s.ini")),
              QByteArray("; kept\n[A]\nx=1\n; inside A\nY=two\nnew=n\n\n[B]\nz=3\nflag=1\n"
                         "[C]\ncount=-5\n"));

    ini.DeleteKey(QStringLiteral("A"), QStringLiteral("x"));
    ini.EraseSection(QStringLiteral("b"));
    EXPECT_EQ(FileContent(QStringLiteral("s.ini")),
              QByteArray("; kept\n[A]\n; inside A\nY=two\nnew=n\n\n[C]\ncount=-5\n"));

    // A second object on the same file sees the changes and keeps them.
    TIniFile other(TempPath(QStringLiteral("s.ini")));
    EXPECT_EQ(other.ReadInteger(QStringLiteral("c"), QStringLiteral("COUNT"), 0), -5);
    other.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("back"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("new"), QString()),
              QStringLiteral("n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), QString()),
              QStringLiteral("back"));
}

TEST_F(TIniFileTest, WriteCreatesTheFileAndAFailedWriteRaises)
{
    TIniFile fresh(TempPath(QStringLiteral("new.ini")));
    EXPECT_EQ(fresh.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")),
              QStringLiteral("d"));
    fresh.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(FileContent(QStringLiteral("new.ini")), QByteArray("[S]\nk=v\n"));

    WriteFile(QStringLiteral("blocker"), ""); // a file where the folder should be
    TIniFile blocked(TempPath(QStringLiteral("blocker/session.ini")));
    EXPECT_THROW(blocked.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")),
                 EIniFileException);
}

// A value longer than any session's reader buffer of old (the field map of thousands of
// columns) reads back whole, as it was written: cut, the last columns would leave the map.
TEST_F(TIniFileTest, SessionReaderReadsLongValuesWhole)
{
    const QString longValue = QString(307200, u'x') + QStringLiteral("|LAST");
    {
        TIniFile written(TempPath(QStringLiteral("s.xif")));
        written.WriteString(QStringLiteral("Source"), QStringLiteral("Sql"), longValue);
    }
    const TMyIniFile ini(TempPath(QStringLiteral("s.xif")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Source"), QStringLiteral("Sql")), longValue);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Source"), QStringLiteral("None")), QString());
}

// Every value reads back as it was written, blanks at its ends included (a table named " T" is
// not the table "T"); what files written before hold reads as it did, quotes and all, unless
// it is the quoted form of a value with blanks at its ends.
TEST_F(TIniFileTest, EveryValueReadsBackExactly)
{
    TIniFile ini(TempPath(QStringLiteral("s.ini")));
    const char *values[] = {"T",     " T",     "T ",     "\t T\t", "  ",     "'T'",  "''",
                            "'",     " 'T'",   "'T' ",   "' T'",   "'' T''", "\"T\"", "\" T\"",
                            "\"T\" ", "a'b",   "N/A|-",  ""};
    for (const char *value : values) {
        SCOPED_TRACE(value);
        ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QString::fromUtf8(value));
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
                  QString::fromUtf8(value));
        TStringList lines;
        ini.ReadSectionValues(QStringLiteral("S"), lines);
        EXPECT_EQ(lines.Values(QStringLiteral("K")), QString::fromUtf8(value));
    }
    // Only a value that needs them is quoted: names in double quotes are written as they are.
    const struct { const char *value; QByteArray line; } written[] = {
        {"\" T\"", "K=\" T\""}, {"'T'", "K='T'"}, {" T", "K=' T'"}, {"' T'", "K='' T''"}};
    for (const auto &w : written) {
        SCOPED_TRACE(w.value);
        ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QString::fromUtf8(w.value));
        EXPECT_EQ(FileContent(QStringLiteral("s.ini")), "[S]\n" + w.line + '\n');
    }

    WriteFile(QStringLiteral("old.ini"), "[S]\nTable=\" T\"\nFile= 'C:\\a b.xml' \nHalf='T\n"
                                         "Trimmed=  T  \nEmpty=''\n");
    const TIniFile old(TempPath(QStringLiteral("old.ini")));
    const auto read = [&](const char *key) {
        return old.ReadString(QStringLiteral("S"), QString::fromLatin1(key), QString());
    };
    EXPECT_EQ(read("Table"), QStringLiteral("\" T\""));
    EXPECT_EQ(read("File"), QStringLiteral("'C:\\a b.xml'"));
    EXPECT_EQ(read("Half"), QStringLiteral("'T"));
    EXPECT_EQ(read("Trimmed"), QStringLiteral("T"));
    EXPECT_EQ(read("Empty"), QStringLiteral("''"));
}

TEST_F(TIniFileTest, LineBreaksAreRefusedInsteadOfAddingLines)
{
    WriteFile(QStringLiteral("s.ini"), "[Source]\nWhere=a\n");
    TIniFile ini(TempPath(QStringLiteral("s.ini")));
    const struct { const char *section, *ident, *value; } cases[] = {
        {"Source", "Where", "a = 1\nTableName=evil"},
        {"Source", "Where", "a\rb"},
        {"Source", "Wh\nere", "a"},
        {"Source]\n[Other", "Where", "a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_THROW(ini.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.ident),
                                     QString::fromUtf8(c.value)),
                     EIniFileException);
    }
    EXPECT_EQ(FileContent(QStringLiteral("s.ini")), QByteArray("[Source]\nWhere=a\n"));
}

TEST_F(TIniFileTest, AnUpdateWritesTheFileOnceAtItsEnd)
{
    WriteFile(QStringLiteral("s.ini"), "; kept\n[A]\nx=1\n");
    const QString path = TempPath(QStringLiteral("s.ini"));
    {
        TIniFile ini(path);
        ini.BeginUpdate();
        ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
        ini.BeginUpdate(); // nested: only the outermost end writes
        ini.WriteInteger(QStringLiteral("B"), QStringLiteral("n"), 7);
        ini.DeleteKey(QStringLiteral("A"), QStringLiteral("x"));
        ini.WriteString(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("3"));
        ini.EndUpdate();
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("b"), QStringLiteral("N"), 0), 7); // reads see it
        EXPECT_EQ(FileContent(QStringLiteral("s.ini")), QByteArray("; kept\n[A]\nx=1\n"));
        ini.EndUpdate();
        EXPECT_EQ(FileContent(QStringLiteral("s.ini")), QByteArray("; kept\n[A]\ny=3\n[B]\nn=7\n"));

        // Left without its end, an update writes nothing.
        ini.BeginUpdate();
        ini.WriteString(QStringLiteral("A"), QStringLiteral("lost"), QStringLiteral("1"));
    }
    EXPECT_EQ(FileContent(QStringLiteral("s.ini")), QByteArray("; kept\n[A]\ny=3\n[B]\nn=7\n"));

    WriteFile(QStringLiteral("blocker"), ""); // a file where the folder should be
    TIniFile blocked(TempPath(QStringLiteral("blocker/session.ini")));
    blocked.BeginUpdate();
    blocked.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_THROW(blocked.EndUpdate(), EIniFileException);
}

// A session loads all its models inside one update: the file is read once, even one changed
// this very second, which reads outside an update decode again each time. A file that cannot
// be read reads as empty there too, and a write to it raises instead of replacing it.
TEST_F(TIniFileTest, AnUpdateReadsTheFileOnce)
{
    WriteFile(QStringLiteral("s.ini"), "[A]\nx=1\n[B]\nMapColumns=0\n");
    TIniFile ini(TempPath(QStringLiteral("s.ini")));
    const std::uint64_t before = TIniFile::DecodeCount();
    ini.BeginUpdate();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("x"), 0), 1);
    EXPECT_TRUE(ini.TextContains(QStringLiteral("MapColumns=")));
    EXPECT_FALSE(ini.TextContains(QStringLiteral("mapcolumns=")));
    EXPECT_FALSE(ini.TextContains(QStringLiteral("x=1\n[B]")));
    ini.EndUpdate();
    EXPECT_EQ(TIniFile::DecodeCount() - before, 1u);

    ASSERT_TRUE(QDir().mkdir(TempPath(QStringLiteral("folder.ini")))); // no file to read
    TIniFile unreadable(TempPath(QStringLiteral("folder.ini")));
    unreadable.BeginUpdate();
    EXPECT_EQ(unreadable.ReadString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_FALSE(unreadable.TextContains(QStringLiteral("x")));
    EXPECT_THROW(
        unreadable.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2")),
        EIniFileException);
    unreadable.EndUpdate();
    EXPECT_TRUE(QFileInfo(TempPath(QStringLiteral("folder.ini"))).isDir());
}

// One byte that is not UTF-8 made the whole file read as Windows-1252, and the next save wrote
// every other line back in that misreading. Each line is decoded on its own now, and a save
// writes the lines it did not set exactly as they were: their bytes, line ends and marks.
TEST_F(TIniFileTest, ValidUtf8StaysUtf8BesideABadByte)
{
    WriteFile(QStringLiteral("s.ini"), "[A]\nname=Gr\xC3\xBC\xC3\x9F" "e\nold=Gr\xFC\xDF" "e\n");
    TIniFile ini(TempPath(QStringLiteral("s.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("name"), QString()),
              QStringLiteral("Grüße"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("old"), QString()),
              QStringLiteral("Grüße"));
    EXPECT_EQ(DecodeIniLines(FileContent(QStringLiteral("s.ini"))),
              QStringList({"[A]", "name=Grüße", "old=Grüße"}));
}

TEST_F(TIniFileTest, ASaveKeepsEveryLineItDidNotSet)
{
    const auto utf16 = [](const QString &text, bool le) {
        QByteArray bytes = le ? "\xFF\xFE" : "\xFE\xFF";
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            bytes += le ? QByteArray{&low, 1} + QByteArray{&high, 1}
                        : QByteArray{&high, 1} + QByteArray{&low, 1};
        }
        return bytes;
    };
    const QString lone = QStringLiteral("l=") + QChar(0xDC00); // a lone surrogate
    const struct
    {
        const char *name;
        QByteArray before;
        const char *section, *ident, *value;
        QByteArray after;
    } cases[] = {
        {"Windows-1252 line beside UTF-8", "[A]\nold=\xFC\nnew=\xC3\xBC\n", "A", "x", "\xC3\xBC",
         "[A]\nold=\xFC\nnew=\xC3\xBC\nx=\xC3\xBC\n"},
        {"a replaced Windows-1252 line is UTF-8", "[A]\nold=\xFC\n", "A", "old", "\xC3\xBC",
         "[A]\nold=\xC3\xBC\n"},
        {"CR LF ends, also of new lines", "[A]\r\nx=1\r\n;c\r\n", "B", "y", "2",
         "[A]\r\nx=1\r\n;c\r\n[B]\r\ny=2\r\n"},
        {"UTF-8 mark", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
        {"U+FEFF at the start of a later line", "[A]\n\xEF\xBB\xBFz=1\n", "A", "x", "2",
         "[A]\n\xEF\xBB\xBFz=1\nx=2\n"},
        {"no break after the last line", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
        {"the last line replaced keeps its missing break", "[A]\nx=1", "A", "x", "2",
         "[A]\nx=2"},
        {"UTF-16 LE", utf16(QStringLiteral("[A]\r\n") + lone + QStringLiteral("\r\n"), true),
         "A", "x", "\xC3\xBC",
         utf16(QStringLiteral("[A]\r\n") + lone + QStringLiteral("\r\nx=ü\r\n"), true)},
        {"UTF-16 BE", utf16(QStringLiteral("[A]\nx=1\n"), false), "A", "x", "2",
         utf16(QStringLiteral("[A]\nx=2\n"), false)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(QStringLiteral("s.ini"), c.before);
        TIniFile ini(TempPath(QStringLiteral("s.ini")));
        ini.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.ident),
                        QString::fromUtf8(c.value));
        EXPECT_EQ(FileContent(QStringLiteral("s.ini")), c.after);
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.ident),
                                 QString()),
                  QString::fromUtf8(c.value));
    }
}

// A session of 100 MB took seconds for every key read: the file is decoded once, and again
// only when it changed on disk, whoever changed it.
TEST_F(TIniFileTest, TheFileIsDecodedOnceUntilItChanges)
{
    QByteArray content = "[A]\n";
    for (int i = 0; i < 30; ++i)
        content += "k" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    WriteFile(QStringLiteral("s.ini"), content);
    const QString path = TempPath(QStringLiteral("s.ini"));
    // A file changed in the second of a read is decoded again (its stamp cannot tell a second
    // change in that second): this one is left to age past it.
    // The file clock is coarse and may lag the one read here by a few milliseconds.
    const qint64 aged = (QFileInfo(path).metadataChangeTime().toSecsSinceEpoch() + 1) * 1000 + 100;
    for (int i = 0; i < 40 && QDateTime::currentMSecsSinceEpoch() < aged; ++i)
        QThread::msleep(50);
    TIniFile ini(path);
    const std::uint64_t before = TIniFile::DecodeCount();
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("k%1").arg(i), -1), i);
    TStringList names;
    ini.ReadSection(QStringLiteral("A"), names);
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("k7")));
    EXPECT_EQ(TIniFile::DecodeCount() - before, 1u);

    // Changed through another object, and in place by another program with the same size.
    TIniFile(path).WriteString(QStringLiteral("A"), QStringLiteral("k1"), QStringLiteral("9"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("k1"), -1), 9);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        ASSERT_TRUE(file.seek(bytes.indexOf("k2=2") + 3));
        file.write("8");
    }
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("k2"), -1), 8);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("k3"), -1), 3);
}

// A comment or a blank line has no key, and an empty key is no match for it.
TEST_F(TIniFileTest, AnEmptyKeyLeavesCommentsAndBlankLines)
{
    WriteFile(QStringLiteral("s.ini"), "[A]\n; note\n\nx=1\n");
    TIniFile ini(TempPath(QStringLiteral("s.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QString(), QStringLiteral("d")),
              QStringLiteral("d"));
    ini.WriteString(QStringLiteral("A"), QString(), QStringLiteral("v"));
    EXPECT_EQ(FileContent(QStringLiteral("s.ini")), QByteArray("[A]\n; note\n\nx=1\n=v\n"));
}
