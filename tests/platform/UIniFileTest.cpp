#include "platform/UIniFile.h"

#include "platform/UFileIO.h"
#include "platform/UStringList.h"

#include <QFile>
#include <QTemporaryDir>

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

TEST_F(TIniFileTest, SessionReaderCutsLongValues)
{
    const QByteArray longValue(TMyIniFile::MaxValueLength + 10, 'x');
    WriteFile(QStringLiteral("s.xif"), "[Source]\nSql=" + longValue + "\n");
    const TMyIniFile ini(TempPath(QStringLiteral("s.xif")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Source"), QStringLiteral("Sql")).size(),
              TMyIniFile::MaxValueLength);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Source"), QStringLiteral("None")), QString());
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
