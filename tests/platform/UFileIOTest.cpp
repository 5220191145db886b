#include "platform/UFileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ErrorMessage.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolvane;
using tolvane::test::MessageOf;

namespace {

mode_t ModeOf(const QString &path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 07777;
}

// Sets the process's umask for the length of a test.
class TUmask
{
public:
    explicit TUmask(mode_t mask) : FSaved(::umask(mask)) {}
    ~TUmask() { ::umask(FSaved); }

private:
    mode_t FSaved;
};

// A user other than the one running the tests; CI runs as root, which can give a file away.
constexpr uid_t OtherUser = 4242;

} // namespace

TEST(WriteFileAtomic, NewFilesFollowTheUmaskAndOldOnesKeepTheirMode)
{
    QTemporaryDir dir;
    const TUmask mask(077); // a user who keeps every new file private
    const QString fresh = dir.filePath(QStringLiteral("session.xif"));
    WriteFileAtomic(fresh, "[Load]\n");
    EXPECT_EQ(ModeOf(fresh), 0600u);
    EXPECT_EQ(ReadFileBytes(fresh), QByteArray("[Load]\n"));

    ASSERT_EQ(::chmod(QFile::encodeName(fresh).constData(), 0640), 0);
    WriteFileAtomic(fresh, "[Load]\nx=1\n");
    EXPECT_EQ(ModeOf(fresh), 0640u);

    const QString store = dir.filePath(QStringLiteral("registry.ini"));
    WriteFileAtomic(store, "", 0600);
    EXPECT_EQ(ModeOf(store), 0600u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary file left
}

TEST(WriteFileBytes, AppendsOrReplacesAndRaisesWithTheErrorNumber)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.log"));
    WriteFileBytes(path, "one\n", TFileWrite::Append);
    WriteFileBytes(path, "two\n", TFileWrite::Append);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("one\ntwo\n"));
    WriteFileBytes(path, "three\n", TFileWrite::Replace);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("three\n"));

    try {
        WriteFileBytes(path + QStringLiteral("/below"), "x", TFileWrite::Append); // a file as folder
        FAIL() << "no error";
    } catch (const EInOutError &error) {
        EXPECT_EQ(error.ErrorCode(), ENOTDIR);
    }
}

TEST(WriteFileBytes, NeverWritesThroughWhatOthersCanPlantInASharedFolder)
{
    QTemporaryDir shared;
    QTemporaryDir home;
    const QString startup = home.filePath(QStringLiteral(".bashrc"));
    WriteFileAtomic(startup, "export PATH\n");
    const auto at = [&](const char *name) { return shared.filePath(QString::fromUtf8(name)); };
    ASSERT_TRUE(QFile::link(startup, at("link_bad.txt")));
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("missing")), at("dangling_bad.txt")));
    ASSERT_EQ(::link(QFile::encodeName(startup).constData(),
                     QFile::encodeName(at("hardlink_bad.txt")).constData()),
              0);
    WriteFileAtomic(at("theirs_bad.txt"), "their rows\n");
    const bool canGiveAway =
        ::chown(QFile::encodeName(at("theirs_bad.txt")).constData(), OtherUser, OtherUser) == 0;

    const struct { const char *name, *reason; } cases[] = {
        {"link_bad.txt", "it is a symbolic link, which is never followed"},
        // A link to nothing yet would create the file wherever it points.
        {"dangling_bad.txt", "it is a symbolic link, which is never followed"},
        {"hardlink_bad.txt", "it has more than one hard link"},
        {"theirs_bad.txt", "it belongs to another user"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (QLatin1String(c.name) == QLatin1String("theirs_bad.txt") && !canGiveAway)
            continue; // only root can give a file to another user
        const QString expected =
            QStringLiteral("Cannot write \"%1\": %2").arg(at(c.name), QString::fromUtf8(c.reason));
        for (const TFileWrite how : {TFileWrite::Append, TFileWrite::Replace})
            EXPECT_EQ(MessageOf([&] { WriteFileBytes(at(c.name), "1,rejected\n", how); }),
                      expected);
    }
    EXPECT_EQ(ReadFileBytes(startup), QByteArray("export PATH\n"));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("missing"))));
    if (canGiveAway) {
        EXPECT_EQ(ReadFileBytes(at("theirs_bad.txt")), QByteArray("their rows\n"));
    }
}

TEST(WriteFileBytes, ANamedPipeIsRefusedWithoutWaitingForAReader)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("orders_bad.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const TFileWrite how : {TFileWrite::Append, TFileWrite::Replace}) {
        auto write = std::async(std::launch::async, [&] {
            return MessageOf([&] { WriteFileBytes(pipe, "1,rejected\n", how); });
        });
        if (write.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Blocked in the open: become the reader it waits for, so the test can end.
            const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
            write.wait();
            ::close(reader);
            FAIL() << "the write waited for a reader";
        }
        EXPECT_EQ(write.get(),
                  QStringLiteral("Cannot write \"%1\": it is not a regular file").arg(pipe));
    }
}

TEST(WriteFileBytes, NewFilesGetTheModeAskedFor)
{
    QTemporaryDir dir;
    const TUmask mask(022);
    const QString log = dir.filePath(QStringLiteral("exception.log"));
    WriteFileBytes(log, "x\n", TFileWrite::Append, 0600);
    EXPECT_EQ(ModeOf(log), 0600u);
    const QString other = dir.filePath(QStringLiteral("run.log"));
    WriteFileBytes(other, "x\n", TFileWrite::Append);
    EXPECT_EQ(ModeOf(other), 0644u);
}

TEST(WriteFileAtomic, ASavedFileThatIsALinkIsReplacedAndItsTargetKept)
{
    // The decision for sessions and settings: a write replaces the link by a file of its own;
    // what the link pointed to is never written, whoever planted the link.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("elsewhere.xif"));
    WriteFileAtomic(target, "[Load]\nold=1\n");
    const QString session = dir.filePath(QStringLiteral("session.xif"));
    ASSERT_TRUE(QFile::link(target, session));
    WriteFileAtomic(session, "[Load]\nnew=1\n");
    EXPECT_FALSE(QFileInfo(session).isSymLink());
    EXPECT_EQ(ReadFileBytes(session), QByteArray("[Load]\nnew=1\n"));
    EXPECT_EQ(ReadFileBytes(target), QByteArray("[Load]\nold=1\n"));
}

// The streaming form: pieces go into a new file beside the target, which has its final mode
// from the start, and the target changes only on Commit.
TEST(TAtomicFileWriter, PiecesReplaceTheTargetOnlyOnCommit)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("orders.xml"));
    WriteFileAtomic(target, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    const auto files = [&] { return QDir(dir.path()).entryList(QDir::Files); };
    {
        TAtomicFileWriter file(target);
        EXPECT_EQ(QFileInfo(file.TempFileName()).absolutePath(), dir.path());
        EXPECT_EQ(ModeOf(file.TempFileName()), 0600u);
        file.Write("ne", 2);
        file.Write(QByteArray("w"));
        EXPECT_EQ(ReadFileBytes(file.TempFileName()), QByteArray("new"));
        EXPECT_EQ(ReadFileBytes(target), QByteArray("old"));
        file.Commit();
    }
    EXPECT_EQ(ReadFileBytes(target), QByteArray("new"));
    EXPECT_EQ(ModeOf(target), 0600u);
    EXPECT_EQ(files(), QStringList{QStringLiteral("orders.xml")});

    // Given up, by Abandon or by going without Commit: the target stays, the new file goes.
    {
        TAtomicFileWriter file(target);
        file.Write(QByteArray("lost"));
        file.Abandon();
        EXPECT_FALSE(QFile::exists(file.TempFileName()));
    }
    {
        TAtomicFileWriter file(target);
        file.Write(QByteArray("lost"));
    }
    EXPECT_EQ(ReadFileBytes(target), QByteArray("new"));
    EXPECT_EQ(files(), QStringList{QStringLiteral("orders.xml")});

    // A failed rename (a folder holds the name) raises, names the target and leaves nothing.
    const QString folder = dir.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("inside")));
    TAtomicFileWriter blocked(folder);
    blocked.Write(QByteArray("x"));
    EXPECT_EQ(MessageOf([&] { blocked.Commit(); }),
              QStringLiteral("Cannot create file \"%1\". %2").arg(folder, SystemErrorText(EISDIR)));
    EXPECT_EQ(files(), QStringList{QStringLiteral("orders.xml")});
}

TEST(IsTrustedFile, OnlyTheUsersOwnFileInTheUsersOwnFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("app"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("app")));
    const QString config = folder + QStringLiteral("/config.ini");
    WriteFileAtomic(config, "[Download]\n");
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.ini"));
    WriteFileAtomic(elsewhere, "[Download]\n", 0600);
    const QString link = folder + QStringLiteral("/link.ini");
    ASSERT_TRUE(QFile::link(elsewhere, link));
    const QString pipe = folder + QStringLiteral("/pipe.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto setMode = [](const QString &path, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    const struct { const char *name; mode_t file, folder; QString path; bool trusted; } cases[] = {
        {"private", 0600, 0700, config, true},
        {"readable by others", 0644, 0755, config, true},
        {"others may write the file", 0666, 0700, config, false},
        {"the group may write the file", 0620, 0700, config, false},
        {"others may replace the file", 0600, 0777, config, false},
        {"the group may replace the file", 0600, 0770, config, false},
        {"a link", 0600, 0700, link, false},
        {"a named pipe", 0600, 0700, pipe, false},
        {"missing", 0600, 0700, folder + QStringLiteral("/missing.ini"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setMode(config, c.file);
        setMode(folder, c.folder);
        EXPECT_EQ(IsTrustedFile(c.path), c.trusted);
    }
    setMode(config, 0600);
    setMode(folder, 0700);
    if (::chown(QFile::encodeName(config).constData(), OtherUser, OtherUser) == 0) { // as root
        EXPECT_FALSE(IsTrustedFile(config));
    }
}

TEST(CopyFileAtomic, TheCopyKeepsThePermissionsOfTheOriginal)
{
    QTemporaryDir dir;
    const TUmask mask(022);
    const QString session = dir.filePath(QStringLiteral("session.xif"));
    WriteFileAtomic(session, "[Load]\npwd=x\n", 0600);
    const QString backup = session + QStringLiteral(".bak");
    WriteFileAtomic(backup, "an older copy\n", 0644); // readable by others
    CopyFileAtomic(session, backup);
    EXPECT_EQ(ModeOf(backup), 0600u);
    EXPECT_EQ(ReadFileBytes(backup), QByteArray("[Load]\npwd=x\n"));
}

TEST(TestFileCreatable, ChangesNothingAndSaysWhyNot)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("orders_bad.txt"));
    WriteFileAtomic(existing, "kept\n");
    TestFileCreatable(existing);
    TestFileCreatable(dir.filePath(QStringLiteral("new.txt")));
    EXPECT_EQ(ReadFileBytes(existing), QByteArray("kept\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(MessageOf([&] { TestFileCreatable(existing + QStringLiteral("/below")); }),
              QStringLiteral("I/O error %1").arg(ENOTDIR));
}

TEST(OpenForReading, ANamedPipeIsRefusedWithoutWaitingForAWriter)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("orders.xml"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    auto read = std::async(std::launch::async, [&] { return MessageOf([&] { ReadFileBytes(pipe); }); });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Blocked in the open: become the writer it waits for, so the test can end.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_RDWR);
        ::close(writer);
        read.wait();
        FAIL() << "the read waited for a writer";
    }
    EXPECT_EQ(read.get(),
              QStringLiteral("Cannot open file \"%1\". It is not a regular file.").arg(pipe));
}

TEST(EscapeControlChars, NamesCannotBreakALogLine)
{
    const struct { QString text, expected; } cases[] = {
        {QStringLiteral("/in/orders.xml"), QStringLiteral("/in/orders.xml")},
        {QStringLiteral("a\n[2024-01-01 00:00:00:000] [error]\tforged.xml"),
         QStringLiteral("a\\x0A[2024-01-01 00:00:00:000] [error]\\x09forged.xml")},
        {QStringLiteral("cr\rdel\x7F"), QStringLiteral("cr\\x0Ddel\\x7F")},
        {QStringLiteral("next\u0085line\u2028para\u2029"), QStringLiteral("next\\x85line\\u2028para\\u2029")},
        {QStringLiteral("k\u00e4se\\back"), QStringLiteral("k\u00e4se\\back")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(EscapeControlChars(c.text), c.expected);
    }
}

TEST(DecodeText, MarkThenUtf8ThenWindows1252AndNothingCutOffAtTheEnd)
{
    const struct { const char *name; QByteArray bytes; QString expected; } cases[] = {
        {"utf-8 mark", QByteArray("\xEF\xBB\xBF" "a\xC3\xA4"), QStringLiteral("aä")},
        {"utf-16 le", QByteArray("\xFF\xFEh\0\xE4\0", 6), QStringLiteral("hä")},
        {"utf-16 be", QByteArray("\xFE\xFF\0h\0\xE4", 6), QStringLiteral("hä")},
        {"utf-8", QByteArray("na\xC3\xAFve"), QStringLiteral("naïve")},
        {"windows-1252", QByteArray("\x80 \xE4"), QStringLiteral("€ ä")},
        // A last byte that could begin a UTF-8 sequence is not held back as an unfinished one.
        {"windows-1252 ending in a lead byte", QByteArray("caf\xE9"), QStringLiteral("café")},
        {"utf-16 with an odd last byte", QByteArray("\xFF\xFEh\0i", 5), QStringLiteral("h\uFFFD")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeText(c.bytes), c.expected);
    }
}

TEST(CheckFileCreatable, ChangesNothingAndAnswersWhyNot)
{
    QTemporaryDir dir;
    // The bad file of the last run: a writer moves it to its ".bak" copy, so the test must not
    // empty it first.
    const QString previous = dir.filePath(QStringLiteral("orders_bad.txt"));
    WriteFileAtomic(previous, "rejected yesterday\n");
    EXPECT_EQ(CheckFileCreatable(previous), QString());
    EXPECT_EQ(ReadFileBytes(previous), QByteArray("rejected yesterday\n"));

    // A new name is tried and removed again.
    EXPECT_EQ(CheckFileCreatable(dir.filePath(QStringLiteral("new_bad.txt"))), QString());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("new_bad.txt"))));

    // A link planted in a shared import folder does not empty what it points to.
    QTemporaryDir home;
    const QString startup = home.filePath(QStringLiteral(".bashrc"));
    WriteFileAtomic(startup, "export PATH\n");
    const QString planted = dir.filePath(QStringLiteral("items_bad.txt"));
    ASSERT_TRUE(QFile::link(startup, planted));
    EXPECT_EQ(CheckFileCreatable(planted), QString()); // the folder takes new files
    EXPECT_EQ(ReadFileBytes(startup), QByteArray("export PATH\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2);

    EXPECT_EQ(CheckFileCreatable(QString()), QString()); // nothing is written to no name
}

TEST(GetFileSizeByName, FileSizeIsSixtyFourBit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sparse"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(Q_INT64_C(4294967296) + 10)); // sparse: takes no disk space
    file.close();
    EXPECT_EQ(GetFileSizeByName(path), Q_INT64_C(4294967306));
}

// Two names of one file are the same file, whatever path or link leads to it; two files that
// are not there are the same by their path, through linked folders and links to nothing yet.
TEST(IsSameFile, ByTheFileOrByThePathOfFilesNotThere)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.xif"));
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    const QString link = dir.filePath(QStringLiteral("link.xif"));
    ASSERT_TRUE(QFile::link(file, link));
    const QString missing = dir.filePath(QStringLiteral("b.sh"));
    // A linked folder (the temporary folder itself, linked inside it) and a link to nothing yet.
    const QString folderLink = dir.filePath(QStringLiteral("lf"));
    ASSERT_TRUE(QFile::link(dir.path(), folderLink));
    const QString dangling = dir.filePath(QStringLiteral("dangling.sh"));
    ASSERT_TRUE(QFile::link(missing, dangling));
    const struct
    {
        QString first, second;
        bool same;
    } cases[] = {
        {file, file, true},
        {file, dir.filePath(QStringLiteral("sub/../a.xif")), true},
        {file, link, true},
        {missing, dir.filePath(QStringLiteral("./b.sh")), true},
        {missing, dir.filePath(QStringLiteral("c.xif")), false},
        {missing, file, false},
        {folderLink + QStringLiteral("/b.sh"), missing, true},
        {folderLink + QStringLiteral("/new/x.log"), dir.filePath(QStringLiteral("new/x.log")), true},
        {folderLink + QStringLiteral("/a.xif"), file, true},
        {dangling, missing, true},
        {dangling, dir.filePath(QStringLiteral("c.xif")), false},
        {QString(), QString(), false},
        {file, QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.first + u' ' + c.second).toStdString());
        EXPECT_EQ(IsSameFile(c.first, c.second), c.same);
    }
}
