/*
 * Checks how file and folder destination options read and write an ini section. Raw keys are
 * written to a temporary file and loaded into both types at once, which shows when the older keys
 * are used; then both are saved, loaded into fresh objects and compared with SameAs.
 */
#include "core/model/UDestFileOptions.h"

#include "QStringPrinter.h"
#include "platform/UFileIO.h"
#include "platform/UIniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

const QString Section = QStringLiteral("Unload");

// Loads a file destination and a folder destination from the same keys.
std::pair<TDestFileOptions, TDestFolderOptions> LoadBoth(const QString &fileName)
{
    TDestFileOptions file;
    TDestFolderOptions folder;
    const TMyIniFile ini(fileName);
    file.LoadFromFile(ini, Section);
    folder.LoadFromFile(ini, Section);
    return {file, folder};
}

} // namespace

// Older files give the name under the old key and the encoding as "UseUnicode".
TEST(TDestFileOptions, OldKeysStandInForEmptyNewOnes)
{
    // Each row gives the ini keys and the file, folder and encoding expected from them. An empty
    // DestFile counts as missing, so the third row falls back to DataFile; in the fourth both are
    // filled and the new keys win. With no encoding key at all the result is ANSI.
    const struct { const char *keys, *file, *folder, *encoding; } cases[] = {
        {"DestFile=/o/a.csv\nDestFolder=/o\nEncoding=UTF-8\n", "/o/a.csv", "/o", "UTF-8"},
        {"DataFile=/o/b.csv\nDataFolder=/p\nUseUnicode=1\n", "/o/b.csv", "/p", "Unicode"},
        {"DestFile=\nDataFile=/o/c.csv\nUseUnicode=0\n", "/o/c.csv", "", "ANSI"},
        {"DestFile=/o/d.csv\nDataFile=/old.csv\nEncoding=UTF-8\nUseUnicode=1\n", "/o/d.csv", "",
         "UTF-8"},
        {"", "", "", "ANSI"}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        WriteFileAtomic(path, QByteArray("[Unload]\n") + c.keys);
        const auto [file, folder] = LoadBoth(path);
        EXPECT_EQ(file.DestFile, QString::fromUtf8(c.file));
        EXPECT_EQ(folder.DestFolder, QString::fromUtf8(c.folder));
        EXPECT_EQ(file.Encoding, QString::fromUtf8(c.encoding));
        EXPECT_EQ(folder.Encoding, QString::fromUtf8(c.encoding));
    }
}

TEST(TDestFileOptions, SavedOptionsReadBackEqual)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    TDestFileOptions file;
    file.DestFile = QStringLiteral("/out/#yyyy#.csv");
    file.Encoding = QStringLiteral("UTF-8 + BOM");
    TDestFolderOptions folder;
    folder.Encoding = QStringLiteral("Unicode Big Endian");
    {
        TIniFile ini(path);
        file.SaveToFile(ini, Section);
        folder.SaveToFile(ini, QStringLiteral("Folder")); // both store "Encoding"
    }
    TDestFileOptions fileBack;
    TDestFolderOptions folderBack;
    fileBack.LoadFromFile(TMyIniFile(path), Section);
    folderBack.LoadFromFile(TMyIniFile(path), QStringLiteral("Folder"));
    EXPECT_TRUE(fileBack.SameAs(file));
    EXPECT_TRUE(folderBack.SameAs(folder));
    // Nothing here sets DestFolder, so a fresh object must bring this default itself. It also has
    // to be saved, because loading a section without folder keys gives an empty folder, as the
    // rows above show.
    EXPECT_TRUE(folderBack.DestFolder.endsWith(QStringLiteral("/export_tables")));

    TDestFileOptions other = fileBack;
    other.Encoding = QStringLiteral("UTF-8");
    EXPECT_FALSE(other.SameAs(file));
}
