#include "platform/UFileIO.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "QStringPrinter.h"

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
