/*
 * Checks the settings store, which keeps typed values under backslash-separated keys in one file.
 * Tests write through one store object and often read through another on the same path, so the
 * file and not an object's memory is what counts. Two threads and two processes write at the same
 * time to show that no change is lost. File modes and symbolic links are checked on the disk
 * itself, and the last tests cover the process's default store.
 */
#include "platform/USettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tolvane;

class TSettingsStoreTest : public ::testing::Test
{
protected:
    // The subfolder does not exist at first, so the store has to create it on its first write.
    QString StorePath() const { return FDir.filePath(QStringLiteral("Brenvoll/registry.ini")); }
    QTemporaryDir FDir;
};

TEST_F(TSettingsStoreTest, ReadingCreatesAMissingValueEmpty)
{
    TSettingsStore store(StorePath());
    const QString key = QStringLiteral("Software\\Brenvoll\\Tolvane2");
    EXPECT_FALSE(store.ValueExists(key, QStringLiteral("NotShowLaunch")));
    // Unlike ValueExists, this read leaves an empty string value behind, which the type query then
    // finds. Names match without regard to case.
    EXPECT_EQ(store.ReadStringCreating(key, QStringLiteral("NotShowLaunch")), QString());
    EXPECT_EQ(store.GetDataType(key, QStringLiteral("notshowlaunch")), rdString);

    store.WriteString(key, QStringLiteral("NotShowLaunch"), QStringLiteral("1"));
    // A value that exists is returned as it is and not emptied again.
    EXPECT_EQ(store.ReadStringCreating(key, QStringLiteral("NOTSHOWLAUNCH")), QStringLiteral("1"));

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(StorePath()).constData(), &info), 0);
    // Readable and writable by the owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(TSettingsStoreTest, FolderIsPrivateAndLinksAreNeverWrittenThrough)
{
    // This mask would let others read a new folder, so the 0700 expected below has to come from
    // the store and not from the process's mask.
    const mode_t savedMask = ::umask(022);
    TSettingsStore store(StorePath());
    store.WriteString(QStringLiteral("Software\\Brenvoll"), QStringLiteral("x"), QStringLiteral("1"));
    ::umask(savedMask);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(FDir.filePath(QStringLiteral("Brenvoll"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A store file that is a link: read through it, then replaced by a file of its own.
    QTemporaryDir elsewhere;
    // The file is moved to another directory and a link to it takes its place.
    const QString target = elsewhere.filePath(QStringLiteral("registry.ini"));
    ASSERT_TRUE(QFile::rename(StorePath(), target));
    ASSERT_TRUE(QFile::link(target, StorePath()));
    EXPECT_EQ(store.ReadString(QStringLiteral("Software\\Brenvoll"), QStringLiteral("x")),
              QStringLiteral("1"));
    store.WriteString(QStringLiteral("Software\\Brenvoll"), QStringLiteral("x"), QStringLiteral("2"));
    // The write replaced the link itself; the target still holds the old 1, which the next check
    // reads directly.
    EXPECT_FALSE(QFileInfo(StorePath()).isSymLink());
    EXPECT_EQ(TSettingsStore(target).ReadString(QStringLiteral("Software\\Brenvoll"),
                                                QStringLiteral("x")),
              QStringLiteral("1"));

    // A lock file planted as a link does not create or open what it points to.
    const QString lock = StorePath() + QStringLiteral(".lock");
    // The earlier writes left a lock file, and a link cannot be made where a file exists.
    ASSERT_TRUE(QFile::remove(lock));
    // The target does not exist, so opening the lock through the link would create it, which the
    // last check rules out.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("created")), lock));
    // A lock that cannot be taken makes the write fail; it does not go ahead without one.
    EXPECT_THROW(store.WriteString(QStringLiteral("Software"), QStringLiteral("y"), QString()),
                 ESettingsStoreError);
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("created"))));
}

TEST_F(TSettingsStoreTest, KeepsTypedValuesAndListsSubKeys)
{
    TSettingsStore store(StorePath());
    const QString list = QStringLiteral("Software\\Brenvoll\\DB2List");
    // The line break, the equals sign and the percent sequence would upset a line-based file if
    // they were stored unescaped.
    store.WriteString(list + QStringLiteral("\\U@H:50000:D"), QStringLiteral("Server"),
                      QStringLiteral("H\nline=2 %20"));
    store.WriteInteger(list + QStringLiteral("\\U@H:50000:D"), QStringLiteral("Port"), 50000);
    // A key without any value must still be listed.
    store.CreateKey(list + QStringLiteral("\\u@D"));
    store.WriteString(list + QStringLiteral("\\U@H:50000:D\\Deeper"), QStringLiteral("x"),
                      QStringLiteral("y"));
    // A value of the list key itself, which must not turn up among its sub keys.
    store.WriteString(list, QStringLiteral("LastServer"), QStringLiteral("U@H:50000:D"));

    const TSettingsStore reader(StorePath()); // a second store reads the same file
    // Only direct sub keys are named, so Deeper is absent.
    EXPECT_EQ(reader.GetKeyNames(list), (QStringList{QStringLiteral("U@H:50000:D"), QStringLiteral("u@D")}));
    // Separators at either end of a key are ignored.
    EXPECT_EQ(reader.GetKeyNames(QStringLiteral("\\Software\\")), QStringList{QStringLiteral("Brenvoll")});
    // The key is found in another case, and the value names come back as they were written and in
    // that order.
    EXPECT_EQ(reader.GetValueNames(list + QStringLiteral("\\u@h:50000:d")),
              (QStringList{QStringLiteral("Server"), QStringLiteral("Port")}));
    EXPECT_EQ(reader.ReadString(list + QStringLiteral("\\U@H:50000:D"), QStringLiteral("server")),
              QStringLiteral("H\nline=2 %20"));
    EXPECT_EQ(reader.ReadInteger(list + QStringLiteral("\\U@H:50000:D"), QStringLiteral("Port")), 50000);
    // A value of the other type reads as the default.
    EXPECT_EQ(reader.ReadString(list + QStringLiteral("\\U@H:50000:D"), QStringLiteral("Port"),
                                QStringLiteral("none")),
              QStringLiteral("none"));
    // This key holds no values of its own; it exists through the keys below it.
    EXPECT_TRUE(reader.KeyExists(QStringLiteral("Software\\Brenvoll")));

    store.DeleteKey(list + QStringLiteral("\\U@H:50000:D"));
    // The reader was made before the deletion and still sees it, so it does not answer from an old
    // copy. Deleting a key takes the keys below it along.
    EXPECT_EQ(reader.GetKeyNames(list), QStringList{QStringLiteral("u@D")});
    EXPECT_FALSE(reader.KeyExists(list + QStringLiteral("\\U@H:50000:D\\Deeper")));
    store.DeleteValue(list, QStringLiteral("lastserver"));
    EXPECT_TRUE(reader.GetValueNames(list).isEmpty());
}

TEST_F(TSettingsStoreTest, ConcurrentWritersKeepEachOthersValues)
{
    // Two stores on one file, as a scheduled run and the window would have; each change
    // re-reads the file under the lock, so no value of either is lost.
    TSettingsStore first(StorePath());
    TSettingsStore second(StorePath());
    constexpr int Writes = 40;
    // The two threads use names of their own, a0 to a39 and b0 to b39, so a complete file holds 80
    // values.
    auto writer = [](TSettingsStore &store, const QString &name) {
        for (int i = 0; i < Writes; ++i)
            store.WriteInteger(QStringLiteral("Software\\Test"), name + QString::number(i), i);
    };
    std::thread a(writer, std::ref(first), QStringLiteral("a"));
    std::thread b(writer, std::ref(second), QStringLiteral("b"));
    a.join();
    b.join();
    const QStringList names = first.GetValueNames(QStringLiteral("Software\\Test"));
    EXPECT_EQ(names.size(), 2 * Writes);
    // Each store is asked for the last value that the other one wrote.
    EXPECT_EQ(second.ReadInteger(QStringLiteral("Software\\Test"), QStringLiteral("a39")), 39);
    EXPECT_EQ(first.ReadInteger(QStringLiteral("Software\\Test"), QStringLiteral("b39")), 39);
}

// The process's store is made on first use by whichever thread comes first; two threads that
// use it at once share one store and keep each other's values.
TEST_F(TSettingsStoreTest, TheProcessStoreServesTwoThreadsAtOnce)
{
    const QString fileName = TSettingsStore::DefaultFileName();
    TSettingsStore::SetDefault(nullptr);
    // The default store is dropped before its file is removed, so the next call of Default has to
    // make a new store. It runs before the threads start, to give them an empty file, and again at
    // the end.
    const auto cleanUp = [&] {
        TSettingsStore::SetDefault(nullptr);
        QFile::remove(fileName);
    };
    cleanUp();
    constexpr int Writes = 40;
    // One slot for each thread, compared after both have ended.
    std::atomic<TSettingsStore *> seen[2] = {nullptr, nullptr};
    auto writer = [&](int index, const QString &name) {
        for (int i = 0; i < Writes; ++i) {
            // Asked for in every round, so both threads can meet in the first call, where the
            // store is made.
            TSettingsStore &store = TSettingsStore::Default();
            seen[index] = &store;
            store.WriteInteger(QStringLiteral("Software\\Test"), name + QString::number(i), i);
        }
    };
    std::thread a(writer, 0, QStringLiteral("a"));
    std::thread b(writer, 1, QStringLiteral("b"));
    a.join();
    b.join();
    // The same address means that only one store served both threads.
    EXPECT_EQ(seen[0].load(), seen[1].load());
    EXPECT_EQ(TSettingsStore::Default().GetValueNames(QStringLiteral("Software\\Test")).size(),
              2 * Writes);
    cleanUp();
}

TEST_F(TSettingsStoreTest, WriterInAnotherProcessKeepsItsValues)
{
    constexpr int Writes = 25;
    // Builds its store inside the call, so parent and child each have their own object and share
    // nothing but the file.
    auto write = [this](const QString &name) {
        TSettingsStore store(StorePath());
        for (int i = 0; i < Writes; ++i)
            store.WriteString(QStringLiteral("Software\\Brenvoll\\Tolvane2"), name + QString::number(i),
                              name);
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test framework. It catches every exception, reports
    // failure through its exit code and leaves with _exit, which skips the exit handlers inherited
    // from the parent.
    if (child == 0) {
        int rc = 0;
        try {
            write(QStringLiteral("child"));
        } catch (...) {
            rc = 1;
        }
        ::_exit(rc);
    }
    // Runs while the child may still be writing, which is the overlap under test.
    write(QStringLiteral("parent"));
    int status = 0;
    // The values may be counted only after the child has ended.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const TSettingsStore store(StorePath());
    const QStringList names = store.GetValueNames(QStringLiteral("Software\\Brenvoll\\Tolvane2"));
    // 25 values from each process make 50; the checks below look for the last one of each.
    EXPECT_EQ(names.size(), 2 * Writes);
    EXPECT_TRUE(names.contains(QStringLiteral("child24")));
    EXPECT_TRUE(names.contains(QStringLiteral("parent24")));
}

TEST_F(TSettingsStoreTest, DefaultFileFollowsXdgConfigHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // The default file is then Brenvoll/registry.ini below this directory, which is what StorePath
    // names.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FDir.path()));
    EXPECT_EQ(TSettingsStore::DefaultFileName(), StorePath());
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(TSettingsStoreTest, ShortFormsUseTheProcesssStoreAndCreateAMissingValue)
{
    TSettingsStore::SetDefault(std::make_unique<TSettingsStore>(StorePath()));
    const QString key = QStringLiteral("Software\\Brenvoll\\Tolvane2");
    // The short form creates the missing value too, as the next line confirms in the store itself.
    EXPECT_EQ(RegReadString(key, QStringLiteral("NotShowLaunch")), QString());
    EXPECT_TRUE(TSettingsStore::Default().ValueExists(key, QStringLiteral("NotShowLaunch")));
    RegWriteString(key, QStringLiteral("NotShowLaunch"), QStringLiteral("1"));
    EXPECT_EQ(RegReadString(key, QStringLiteral("notshowlaunch")), QStringLiteral("1"));
    // The store must not outlive the temporary directory it points into.
    TSettingsStore::SetDefault(nullptr);
}
