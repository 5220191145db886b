#include "core/write/UBadFileCreator.h"

#include "core/base/ULog.h"
#include "core/read/UDataReader.h"
#include "platform/UFileIO.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStringPrinter.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolvane;

namespace {

// Rows held in memory, with the bad-file name a test gives.
class TRowsReader : public TDataReader
{
public:
    TRowsReader(QStringList names, QList<QStringList> rows, QString badFileName, bool header)
        : FNames(std::move(names)), FRows(std::move(rows)), FBadFileName(std::move(badFileName))
    {
        FHasHeader = header;
    }
    void Open() override { FRowIndex = 1; }
    void Close() override {}
    void GotoIndex(int rowIndex) override { FRowIndex = rowIndex; }
    bool HasNext() override { return FRowIndex <= FRows.size(); }
    void Next() override { ++FRowIndex; }
    QString GetFieldName(int column) override { return FNames.at(column); }
    QString GetValue(int column) override { return FRows.at(FRowIndex - 1).at(column); }
    int GetRowCount() override { return int(FRows.size()); }
    int GetFieldCount() override { return int(FNames.size()); }
    QString GetSourceDescription() override { return QString(); }
    QString GetBadFileName() override { return FBadFileName; }

private:
    QStringList FNames;
    QList<QStringList> FRows;
    QString FBadFileName;
};

class TBadFileCreatorTest : public testing::Test
{
protected:
    QString Path(const QString &name) const { return FDir.filePath(name); }
    static void WriteFile(const QString &name, const QByteArray &bytes)
    {
        WriteFileBytes(name, bytes, TFileWrite::Replace);
    }

    // Rejects every row of the reader as one item does.
    static void RejectAll(TBadFileCreator &creator, TRowsReader &reader)
    {
        reader.Open();
        creator.Bind(reader);
        creator.StartCreate();
        for (; reader.HasNext(); reader.Next())
            creator.WriteRow();
        creator.Finish();
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(TBadFileCreatorTest, RejectedRowsAreQuotedUtf8WithMarkAndHeader)
{
    TRowsReader reader({QStringLiteral("ID"), QStringLiteral("TEXT")},
                       {{QStringLiteral("1"), QStringLiteral("say \"hi\"\r\nb,c")},
                        {QStringLiteral("2"), QStringLiteral("Zürich")}},
                       Path(QStringLiteral("orders_bad.xml")), true);
    TBadFileCreator creator;
    RejectAll(creator, reader);
    EXPECT_TRUE(creator.HasRows());
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("orders_bad.xml"))),
              QByteArray("\xEF\xBB\xBF\"ID\",\"TEXT\"\r\n"
                         "\"1\",\"say \"\"hi\"\" b,c\"\r\n"
                         "\"2\",\"Z\xC3\xBCrich\"\r\n"));

    TRowsReader plain({QStringLiteral("ID")}, {{QStringLiteral("7")}},
                      Path(QStringLiteral("plain_bad.xml")), false);
    RejectAll(creator, plain);
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("plain_bad.xml"))),
              QByteArray("\xEF\xBB\xBF\"7\"\r\n"));
}

// The file of the previous run is kept whole as the copy; it is never emptied first.
TEST_F(TBadFileCreatorTest, PreviousFileBecomesTheBackupCopy)
{
    const QString name = Path(QStringLiteral("a_bad.xml"));
    WriteFile(name, "previous rows\r\n");
    WriteFile(name + QStringLiteral(".bak"), "older copy\r\n");
    TRowsReader reader({QStringLiteral("ID")}, {{QStringLiteral("1")}}, name, false);
    TBadFileCreator creator;
    RejectAll(creator, reader);
    EXPECT_EQ(ReadFileBytes(name + QStringLiteral(".bak")), QByteArray("previous rows\r\n"));
    EXPECT_EQ(ReadFileBytes(name), QByteArray("\xEF\xBB\xBF\"1\"\r\n"));
}

// Others may write the source's folder: a link planted as the bad file or as its copy is moved
// or replaced, never written through, and whatever it points to stays as it was.
TEST_F(TBadFileCreatorTest, PlantedLinksAreNeverWrittenThrough)
{
    const QString name = Path(QStringLiteral("e_bad.txt"));
    const QString backup = name + QStringLiteral(".bak");
    const QString profile = Path(QStringLiteral("home/.profile"));
    QDir().mkpath(Path(QStringLiteral("home")));
    const struct
    {
        const char *what;
        QString link;
        bool profileExists;
    } cases[] = {{"copy's name, target present", backup, true},
                 {"copy's name, target missing", backup, false},
                 {"file's name, target missing", name, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(name);
        QFile::remove(backup);
        QFile::remove(profile);
        if (c.profileExists)
            WriteFile(profile, "PATH=/usr/bin\n");
        if (c.link == backup)
            WriteFile(name, "previous rows\r\n");
        ASSERT_TRUE(QFile::link(profile, c.link));
        TRowsReader reader({QStringLiteral("ID")}, {{QStringLiteral("$(id)")}}, name, false);
        TBadFileCreator creator;
        RejectAll(creator, reader);
        EXPECT_TRUE(creator.ErrorText().isEmpty()) << creator.ErrorText().toStdString();
        EXPECT_EQ(ReadFileBytes(name), QByteArray("\xEF\xBB\xBF\"$(id)\"\r\n"));
        EXPECT_FALSE(QFileInfo(name).isSymLink());
        if (c.profileExists)
            EXPECT_EQ(ReadFileBytes(profile), QByteArray("PATH=/usr/bin\n"));
        else
            EXPECT_FALSE(QFileInfo::exists(profile));
        if (c.link == backup) {
            EXPECT_FALSE(QFileInfo(backup).isSymLink());
            EXPECT_EQ(ReadFileBytes(backup), QByteArray("previous rows\r\n"));
        } else {
            EXPECT_TRUE(QFileInfo(backup).isSymLink()); // moved aside, as it was
        }
    }
}

// The rejected rows are the user's data: the file is private whatever the umask, also when a
// batch text creates it.
TEST_F(TBadFileCreatorTest, TheFileIsCreatedPrivate)
{
    const mode_t previous = ::umask(022);
    TRowsReader reader({QStringLiteral("ID")}, {{QStringLiteral("1")}},
                       Path(QStringLiteral("f_bad.txt")), false);
    TBadFileCreator creator;
    RejectAll(creator, reader);
    TRowsReader batch({QStringLiteral("ID")}, {}, Path(QStringLiteral("g_bad.txt")), false);
    creator.Bind(batch);
    creator.StartCreate();
    creator.WriteText(QStringLiteral("insert into T values (1)"));
    ::umask(previous);
    for (const char *file : {"f_bad.txt", "g_bad.txt"}) {
        SCOPED_TRACE(file);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(Path(QString::fromLatin1(file))).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

TEST_F(TBadFileCreatorTest, ItemWithoutRejectedRowsLeavesNoFile)
{
    const QString name = Path(QStringLiteral("b_bad.xml"));
    WriteFile(name, "left by an earlier item\r\n");
    TRowsReader reader({QStringLiteral("ID")}, {}, name, false);
    TBadFileCreator creator;
    RejectAll(creator, reader);
    EXPECT_FALSE(creator.HasRows());
    EXPECT_FALSE(QFile::exists(name));
}

TEST_F(TBadFileCreatorTest, UncreatableFileGoesToTheDocumentsFolder)
{
    WriteFile(Path(QStringLiteral("blocker")), ""); // a file where the folder should be
    TRowsReader reader({QStringLiteral("ID")}, {{QStringLiteral("1")}},
                       Path(QStringLiteral("blocker/c_bad.xml")), false);
    TBadFileCreator creator;
    RejectAll(creator, reader);
    const QString moved = QDir::home().filePath(QStringLiteral("Tolvane2/c_bad.xml"));
    EXPECT_EQ(creator.BadFileName(), moved);
    EXPECT_EQ(ReadFileBytes(moved), QByteArray("\xEF\xBB\xBF\"1\"\r\n"));
    QFile::remove(moved);
}

// The folder takes new files, but the previous bad file cannot be moved aside (in a shared
// sticky folder, a name another account planted; here a folder where the copy would go): the
// rows go to the documents folder, and what stood beside the source stays as it was.
TEST_F(TBadFileCreatorTest, AFileThatCannotBeMovedAsideGoesToTheDocumentsFolder)
{
    const QString name = Path(QStringLiteral("h_bad.xml"));
    WriteFile(name, "planted\r\n");
    ASSERT_TRUE(QDir().mkpath(name + QStringLiteral(".bak/inside")));
    TRowsReader reader({QStringLiteral("ID")}, {{QStringLiteral("1")}, {QStringLiteral("2")}},
                       name, false);
    TBadFileCreator creator;
    RejectAll(creator, reader);
    const QString moved = QDir::home().filePath(QStringLiteral("Tolvane2/h_bad.xml"));
    EXPECT_TRUE(creator.ErrorText().isEmpty()) << creator.ErrorText().toStdString();
    EXPECT_TRUE(creator.HasRows());
    EXPECT_EQ(creator.BadFileName(), moved);
    EXPECT_EQ(ReadFileBytes(moved), QByteArray("\xEF\xBB\xBF\"1\"\r\n\"2\"\r\n"));
    EXPECT_EQ(ReadFileBytes(name), QByteArray("planted\r\n"));
    QFile::remove(moved);
}

// A bad file that cannot be written anywhere does not stop the item, but the item hears of it:
// its first failure is an error, the rest go to the debug log.
TEST_F(TBadFileCreatorTest, WriteFailureIsReportedOncePerItemAtErrorLevel)
{
    const QString documentsFolder = QDir::home().filePath(QStringLiteral("Tolvane2"));
    QDir(documentsFolder).removeRecursively();
    WriteFile(documentsFolder, "");
    WriteFile(Path(QStringLiteral("blocker")), "");
    TRowsReader reader({QStringLiteral("ID")}, {{QStringLiteral("1")}, {QStringLiteral("2")}},
                       Path(QStringLiteral("blocker/d_bad.xml")), false);
    TBadFileCreator creator;
    for (int item = 0; item < 2; ++item) {
        TDebugHelper::ClearLog();
        RejectAll(creator, reader);
        const QString log = TDebugHelper::GetLogText();
        EXPECT_EQ(log.count(QStringLiteral("[error]\tCannot write the bad file ")), 1) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("[debug]\tCreate bad file error: ")));
        EXPECT_EQ(log.count(QStringLiteral("[error]")), 1) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("[debug]\tWrite bad file error: ")));
        EXPECT_FALSE(creator.ErrorText().isEmpty());
        EXPECT_FALSE(creator.HasRows());
    }
    QFile::remove(documentsFolder);
}
