#pragma once
#include "platform/UObject.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace tolvane {

// Lists the files of a folder that match a file mask ("*.xml"), optionally with those of its
// sub-folders, and finds the first of them that is not empty. Each folder's files come in
// name order, then its sub-folders in name order, so that runs over the same files are
// repeatable. Linked sub-folders are followed, but no folder is scanned twice.
class TFolderScanner : public TObject
{
public:
    // Given one trailing separator when it has none.
    void SetFolder(const QString &folder);
    void SetFilter(const QString &filter) { FFilter = filter; }
    void SetRecursive(bool recursive) { FRecursive = recursive; }
    // No files, no first file.
    void Reset();
    // Adds the matching files of the folder (and, when recursive, of its sub-folders).
    void Scan();

    const QString &Folder() const { return FFolder; }
    const QString &Filter() const { return FFilter; }
    bool Recursive() const { return FRecursive; }
    int FileCount() const { return FFileCount; }
    // The first file taken whose size is not zero; empty when there is none.
    const QString &FirstFile() const { return FFirstFile; }
    // Full paths.
    const QStringList &Files() const { return FFiles; }

    // True when the file name fits the mask: "*" stands for any run of characters, "?" for
    // one, and a mask ending in ".*" also fits a name without a point. Case counts.
    static bool MatchesMask(const QString &fileName, const QString &mask);

private:
    void ScanFolder(const QString &folder, const QString &extension, QSet<QString> &scanned);

    QString FFolder;
    QString FFilter;
    bool FRecursive = false;
    int FFileCount = 0;
    QString FFirstFile;
    QStringList FFiles;
};

} // namespace tolvane
