#include "platform/UFileIO.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tolvane;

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
