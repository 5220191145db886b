#include "core/base/UUtils.h"

#include "platform/UFileIO.h"
#include "platform/USettingsStore.h"
#include "platform/UStringList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tolvane;

namespace {

QString Q(const char *text)
{
    return QString::fromUtf8(text);
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(TextRoutines, SplitStringTrimsTheTextButNotItsParts)
{
    const struct { const char *text, *separator, *expected; } cases[] = {
        {" a,b, ", ",", "a|b|"},
        {" a, b, ", ",", "a| b|"},
        {"", ",", ""},
        {"\t\r\nabc\n", ",", "abc"},
        {"a||b", "||", "a|b"},
        {",", ",", "|"},
        {"a,b", "", "a,b"},
    };
    TStringList list;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        SplitString(Q(c.text), Q(c.separator), list);
        EXPECT_EQ(list.ToQStringList().join(u'|'), Q(c.expected));
    }
}

TEST(TextRoutines, EdgeCases)
{
    const struct { const char *name; QString result, expected; } cases[] = {
        {"after", SubStringAfter(Q("key=value=x"), Q("=")), Q("value=x")},
        {"after missing", SubStringAfter(Q("key"), Q("=")), QString()},
        {"before", SubStringBefore(Q("key=value"), Q("=")), Q("key")},
        {"before missing", SubStringBefore(Q("key"), Q("=")), QString()},
        {"between", SubStringBetween(Q("a[b]c"), Q("["), Q("]")), Q("b")},
        {"between no stop", SubStringBetween(Q("a[b"), Q("["), Q("]")), QString()},
        {"after last", TextAfterLastChar(Q("a.b.c"), u'.'), Q("c")},
        {"after last missing", TextAfterLastChar(Q("abc"), u'.'), Q("abc")},
        {"dequote pair", DequoteString(Q("\"a\"\"b\""), u'"'), Q("a\"b")},
        {"dequote two quotes", DequoteString(Q("\"\""), u'"'), QString()},
        {"dequote leading", DequoteString(Q("\"abc"), u'"'), Q("abc")},
        {"dequote trailing", DequoteString(Q("abc\""), u'"'), Q("abc")},
        {"dequote plain", DequoteString(Q("abc"), u'"'), Q("abc")},
        {"pad", PadLeft(Q("7"), 3, u'0'), Q("007")},
        {"pad long", PadLeft(Q("1234"), 3, u'0'), Q("1234")},
        {"line breaks", ReplaceLineBreaks(Q("a\r\nb\nc")), Q("a  b c")},
        {"drop", DropLastChars(Q("abc"), 2), Q("a")},
        {"drop all", DropLastChars(Q("abc"), 5), QString()},
        {"trailing", RemoveTrailingChar(Q("a,b,"), u','), Q("a,b")},
        {"trailing other", RemoveTrailingChar(Q("a,b"), u','), Q("a,b")},
        {"hex", BytesToHex(QByteArray("\x00\xAB\x7f", 3)), Q("00AB7F")},
        {"replace first", FastStringReplace(Q("aXbXc"), Q("X"), Q("-"), 0), Q("a-bXc")},
        {"replace all", FastStringReplace(Q("aXbXc"), Q("X"), Q("-"), rfReplaceAll), Q("a-b-c")},
        {"replace case", FastStringReplace(Q("axbXc"), Q("X"), Q("-"), rfReplaceAll | rfIgnoreCase),
         Q("a-b-c")},
        {"replace case-sensitive", FastStringReplace(Q("axb"), Q("X"), Q("-"), rfReplaceAll), Q("axb")},
        {"replace empty", FastStringReplace(QString(), Q("X"), Q("-"), rfReplaceAll), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
}

TEST(TextRoutines, IsHexWithLetter)
{
    const struct { const char *text; bool expected; } cases[] = {
        {"1A", true}, {"ABC", true}, {"123", false}, {"", false}, {"1a", false}, {"1G", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsHexWithLetter(Q(c.text)), c.expected);
    }
}

TEST(FileNames, RemoveFileExtTouchesOnlyTheName)
{
    const struct { const char *path, *expected, *base; } cases[] = {
        {"a.xml", "a", "a"},
        {"/data/orders.xml", "/data/orders", "orders"},
        {"/data/orders", "/data/orders", "orders"},
        {"/data/in.xml.d/orders.xml", "/data/in.xml.d/orders", "orders"},
        {"/data/in.d/orders", "/data/in.d/orders", "orders"},
        {"orders.tar.gz", "orders.tar", "orders.tar"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(RemoveFileExt(Q(c.path)), Q(c.expected));
        EXPECT_EQ(ExtractFileBaseName(Q(c.path)), Q(c.base));
    }
}

TEST(FileRoutines, DetectsCharsetFromMarkOrZeroBytes)
{
    QTemporaryDir dir;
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

TEST(FileRoutines, WritesLinesAndReportsFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Q("lines.txt"));
    AppendLineToFile(Q("eins ü"), path);
    AppendLineToFile(Q("zwei"), path);
    AppendLineToFile(Q("nowhere"), QString());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("eins \xC3\xBC\nzwei\n"));
    EXPECT_EQ(LoadTextFile(path), Q("eins ü\nzwei\n"));
    EXPECT_EQ(GetFileSizeByName(path), 13);
    EXPECT_GT(GetFileModifiedTime(path), 40000.0);
    EXPECT_EQ(GetFileModifiedTime(dir.filePath(Q("missing"))), 0.0);
    EXPECT_THROW(GetFileSizeByName(dir.filePath(Q("missing"))), EFOpenError);

    RewriteTextFile(Q("only"), path);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("only\n"));

    WriteBytes(dir.filePath(Q("blocker")), QByteArray()); // a file where the folder should be
    const QString blocked = dir.filePath(Q("blocker/x.txt"));
    EXPECT_EQ(CheckFileCreatable(blocked), QStringLiteral("I/O error %1").arg(ENOTDIR));
    EXPECT_THROW(AppendLineToFile(Q("x"), blocked), EInOutError);
}

TEST(FileRoutines, CheckFileCreatableChangesNothing)
{
    QTemporaryDir dir;
    // The bad file of the last run: a writer moves it to its ".bak" copy, so the test must not
    // empty it first.
    const QString previous = dir.filePath(Q("orders_bad.txt"));
    WriteBytes(previous, "rejected yesterday\n");
    EXPECT_EQ(CheckFileCreatable(previous), QString());
    EXPECT_EQ(ReadFileBytes(previous), QByteArray("rejected yesterday\n"));

    // A new name is tried and removed again.
    EXPECT_EQ(CheckFileCreatable(dir.filePath(Q("new_bad.txt"))), QString());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(Q("new_bad.txt"))));

    // A link planted in a shared import folder does not empty what it points to.
    QTemporaryDir home;
    const QString startup = home.filePath(Q(".bashrc"));
    WriteBytes(startup, "export PATH\n");
    const QString planted = dir.filePath(Q("items_bad.txt"));
    ASSERT_TRUE(QFile::link(startup, planted));
    EXPECT_EQ(CheckFileCreatable(planted), QString()); // the folder takes new files
    EXPECT_EQ(ReadFileBytes(startup), QByteArray("export PATH\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2);

    EXPECT_EQ(CheckFileCreatable(QString()), QString()); // nothing is written to no name
}

TEST(FileRoutines, RejectedRowsNeverGoThroughAPlantedLink)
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
    EXPECT_EQ(ReadFileBytes(startup), QByteArray("export PATH\n"));
}

TEST(FileRoutines, FileSizeIsSixtyFourBit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Q("sparse"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(Q_INT64_C(4294967296) + 10)); // sparse: takes no disk space
    file.close();
    EXPECT_EQ(GetFileSizeByName(path), Q_INT64_C(4294967306));
}

class TUserFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSavedHome = qgetenv("HOME");
        FSavedData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(FDir.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(FDir.filePath(Q("data"))));
        TSettingsStore::SetDefault(std::make_unique<TSettingsStore>(FDir.filePath(Q("registry.ini"))));
    }
    void TearDown() override
    {
        qputenv("HOME", FSavedHome);
        qputenv("XDG_DATA_HOME", FSavedData);
        TSettingsStore::SetDefault(nullptr);
    }
    QTemporaryDir FDir;
    QByteArray FSavedHome, FSavedData;
};

TEST_F(TUserFoldersTest, AppDataSubFolderIsCreatedOnce)
{
    const QString expected = FDir.filePath(Q("data/Tolvane2/"));
    EXPECT_EQ(GetAppDataSubFolder(Q("Tolvane2")), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(GetAppDataSubFolder(Q("Tolvane2")), expected);
    EXPECT_EQ(GetExceptionLogFileName(), FDir.filePath(Q("data/Tolvane2/exception.log")));

    WriteBytes(FDir.filePath(Q("data/blocked")), QByteArray());
    try {
        GetAppDataSubFolder(Q("blocked"));
        FAIL() << "no error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), Q("Cannot create \"%1\"").arg(FDir.filePath(Q("data/blocked"))));
    }

    ForceFolders(FDir.filePath(Q("a/b/c")));
    EXPECT_TRUE(QFileInfo(FDir.filePath(Q("a/b/c"))).isDir());
}

TEST_F(TUserFoldersTest, RegistryReadCreatesAMissingValue)
{
    const QString key = Q("Software\\Brenvoll\\Tolvane2");
    EXPECT_EQ(RegReadString(key, Q("NotShowLaunch")), QString());
    EXPECT_TRUE(TSettingsStore::Default().ValueExists(key, Q("NotShowLaunch")));
    RegWriteString(key, Q("NotShowLaunch"), Q("1"));
    EXPECT_EQ(RegReadString(key, Q("notshowlaunch")), Q("1"));
}

TEST(Versions, SplitVersionText)
{
    const struct { const char *text, *expected; } cases[] = {
        {"1.2.3.4", "1|2|3|4"}, {"1..3.4.5", "1|x|3|4.5"}, {"2", "2|x|x|"}, {"x.x.x.x", "x|x|x|x"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString major, minor, release, build;
        SplitVersionText(Q(c.text), major, minor, release, build);
        EXPECT_EQ(QStringList({major, minor, release, build}).join(u'|'), Q(c.expected));
    }
    EXPECT_EQ(GetFileVersionText(Q("/bin/sh")), Q("x.x.x.x"));
    EXPECT_EQ(GetFileVersionMajorMinor(Q("/bin/sh")), Q("x.x"));
}

TEST(SystemRoutines, ExeBitnessReadsTheElfClass)
{
    QTemporaryDir dir;
    WriteBytes(dir.filePath(Q("elf64")), QByteArray("\x7F" "ELF\x02\x01", 6));
    WriteBytes(dir.filePath(Q("elf32")), QByteArray("\x7F" "ELF\x01\x01", 6));
    EXPECT_EQ(GetExeBitness(dir.filePath(Q("elf64"))), Q("x64"));
    EXPECT_EQ(GetExeBitness(dir.filePath(Q("elf32"))), Q("x86"));
    EXPECT_EQ(GetExeBitness(dir.filePath(Q("missing"))), Q("x86"));
}

TEST(SystemRoutines, RunCommandCaptureJoinsOutputAndErrors)
{
    QTemporaryDir dir;
    EXPECT_EQ(RunCommandCapture(Q("pwd; echo oops >&2"), dir.path()),
              QFileInfo(dir.path()).canonicalFilePath() + Q("\noops\n"));
}

TEST(SystemRoutines, PortIsListeningWhileBound)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    const int port = ntohs(address.sin_port);
    EXPECT_TRUE(IsPortListening(port));
    ::close(fd);
    EXPECT_FALSE(IsPortListening(port));
    // Numbers outside the port range are never free, also where they wrap to a free port.
    for (const int outside : {0, -1, port + 65536, 70000})
        EXPECT_TRUE(IsPortListening(outside)) << outside;
}

TEST(Durations, FormatDurationRoundsToWholeSecondsHalfToEven)
{
    const struct { std::int64_t ms; const char *expected; } cases[] = {
        {3723000, "01:02:03"}, {0, "00:00:00"}, {499, "00:00:00"}, {500, "00:00:00"},
        {1500, "00:00:02"}, {2500, "00:00:02"}, {59999, "00:01:00"},
        {Q_INT64_C(360000000), "100:00:00"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(FormatDuration(c.ms), Q(c.expected));
    }
    EXPECT_EQ(CalcRemainingTime(25, 100, 1000), 3000);
    EXPECT_EQ(CalcRemainingTime(0, 100, 1000), 0);
    EXPECT_EQ(CalcRemainingTime(10, 0, 1000), 0);
    // One unit of a huge total after a long time: beyond the 64-bit range.
    EXPECT_EQ(CalcRemainingTime(1, INT64_MAX, 1000000), INT64_MAX);
}
