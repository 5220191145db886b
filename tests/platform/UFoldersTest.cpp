/*
 * Exercises the lookup and creation of user folders inside a temporary home. The fixture saves the
 * environment variables it touches, redirects HOME and clears the XDG ones; tests then change
 * variables or write a user-dirs file between calls and expect the next answer to follow. The
 * environment and the umask belong to the whole process, so these tests must not run beside others
 * in the same process.
 */
#include "platform/UFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tolvane;

// Points HOME and the XDG variables at a temporary folder for one test.
class TFoldersTest : public ::testing::Test
{
protected:
    // Clearing the XDG variables makes the fallbacks below HOME apply, whatever the machine
    // running the tests has set.
    void SetUp() override
    {
        for (const char *name : Variables)
            FSaved.append(qgetenv(name));
        qputenv("HOME", QFile::encodeName(FDir.path()));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override
    {
        // Pairs values with names by index, so SetUp must save them in the order of Variables.
        for (int i = 0; i < FSaved.size(); ++i)
            qputenv(Variables[i], FSaved[i]);
    }
    static constexpr const char *Variables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    // Each test gets a new fixture and so an empty folder, which is deleted with its contents when
    // the fixture is destroyed.
    QTemporaryDir FDir;
    QList<QByteArray> FSaved;
};

TEST_F(TFoldersTest, AppDataFolderIsCreatedBelowTheDataHome)
{
    const QString expected = FDir.path() + QStringLiteral("/.local/share/Tolvane2");
    EXPECT_EQ(AppDataFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());

    // A set XDG_DATA_HOME replaces the whole ".local/share" part, and the second call must notice
    // the change.
    qputenv("XDG_DATA_HOME", QFile::encodeName(FDir.filePath(QStringLiteral("data"))));
    EXPECT_EQ(AppDataFolder(), FDir.filePath(QStringLiteral("data/Tolvane2")));
}

TEST_F(TFoldersTest, AppDataFolderIsPrivateFromItsCreation)
{
    // Under this mask a plainly created folder would get 0755, so finding 0700 below shows that
    // the private mode was asked for.
    const mode_t savedMask = ::umask(022);
    const QString folder = AppDataFolder();
    ForceFolders(FDir.filePath(QStringLiteral("shared/in")));
    ::umask(savedMask);
    const auto modeOf = [](const QString &path) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        return info.st_mode & 0777;
    };
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(FDir.filePath(QStringLiteral(".local/share"))), 0700u); // made on the way
    // Other folders get what the umask leaves.
    EXPECT_EQ(modeOf(FDir.filePath(QStringLiteral("shared"))), 0755u);
    EXPECT_EQ(modeOf(FDir.filePath(QStringLiteral("shared/in"))), 0755u);
}

TEST_F(TFoldersTest, FolderThatCannotBeCreatedRaises)
{
    // A file in the way makes creation fail even for root, whom permission bits would not stop.
    QFile blocker(FDir.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName()));
    try {
        AppDataFolder();
        FAIL() << "no error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Cannot create \"%1/Tolvane2\"").arg(blocker.fileName()));
    }
}

TEST_F(TFoldersTest, DocumentsFolderComesFromUserDirsElseHome)
{
    // Without a user-dirs file the answer is the home folder itself.
    EXPECT_EQ(DocumentsFolder(), FDir.path());
    QDir().mkpath(FDir.filePath(QStringLiteral(".config")));
    QFile dirs(FDir.filePath(QStringLiteral(".config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    dirs.close();
    EXPECT_EQ(DocumentsFolder(), FDir.filePath(QStringLiteral("Dokumente")));
    // The test never made this folder, so the lookup must have created it.
    EXPECT_TRUE(QFileInfo(FDir.filePath(QStringLiteral("Dokumente"))).isDir());
}

TEST_F(TFoldersTest, AppDataSubFolderIsCreatedOnce)
{
    const QString expected = FDir.filePath(QStringLiteral(".local/share/Tolvane2/"));
    EXPECT_EQ(GetAppDataSubFolder(QStringLiteral("Tolvane2")), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // A folder that already exists is not an error and gives the same path, trailing slash
    // included.
    EXPECT_EQ(GetAppDataSubFolder(QStringLiteral("Tolvane2")), expected);
    EXPECT_EQ(GetExceptionLogFileName(),
              FDir.filePath(QStringLiteral(".local/share/Tolvane2/exception.log")));

    QFile blocker(FDir.filePath(QStringLiteral(".local/share/blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    try {
        GetAppDataSubFolder(QStringLiteral("blocked"));
        FAIL() << "no error";
    } catch (const Exception &error) {
        // The message names the folder without the trailing slash that a successful call returns.
        EXPECT_EQ(error.Message(), QStringLiteral("Cannot create \"%1\"")
                                       .arg(FDir.filePath(QStringLiteral(".local/share/blocked"))));
    }

    ForceFolders(FDir.filePath(QStringLiteral("a/b/c")));
    EXPECT_TRUE(QFileInfo(FDir.filePath(QStringLiteral("a/b/c"))).isDir());
}
