#pragma once
#include "platform/UFileIO.h"
#include "platform/UObject.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace tolvane {

// Lists the files of a folder that match a file mask ("*.xml"), optionally with those of its
// sub-folders, and finds the first of them that is not empty. Each folder's files come in
// name order, then its sub-folders in name order, so that runs over the same files are
// repeatable.
//
// An import folder may be shared with other users, who can plant links in it. A link (to a
// file or to a folder) is followed only when the canonical path of what it leads to stays
// inside the folder that was opened for the scan; any other link is skipped, so a link to "/"
// or to another user's files lists nothing. No folder is scanned twice, so links back into the
// tree end the scan instead of looping.
//
// The scan keeps the folder it opened and what it found in it; MoveListedFile moves a listed
// file by its name in the very folder it was listed in, never by a path resolved again later.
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
    // Full paths: the folder as set, then the path below it.
    const QStringList &Files() const { return FFiles; }
    // The regular file the scan saw as file index (a link is followed, inside the folder): the
    // readers of the file check that they open this one and no other (TFilePin).
    TFileIdentity ListedFile(int index) const;

    // Moves the listed file (one of Files()) into the target folder under its own name. The file
    // is taken from the folder it was listed in, reached from the folder the scan opened; a
    // folder or file that is no longer the one listed is not moved, nor is a file at the target
    // replaced. A file on another file system is copied, then removed. Raises "Cannot move file
    // " + path + " to " + target + ": " and the reason.
    void MoveListedFile(const QString &path, const QString &targetFolder) const;

    // True when the file name fits the mask: "*" stands for any run of characters, "?" for
    // one, and a mask ending in ".*" also fits a name without a point. Case counts.
    static bool MatchesMask(const QString &fileName, const QString &mask);

private:
    // A folder the scan listed: its path below the opened folder ("" or ending in "/") and
    // its identity on disk.
    struct TListedFolder
    {
        QString Relative;
        std::uint64_t Device = 0;
        std::uint64_t Inode = 0;
    };
    // A listed file: its folder (an index into FListedFolders), its name there and the
    // identity of the entry (of the link itself, for a link), with its type: a name that is
    // removed frees its inode number, which the next new entry may get.
    struct TListedFile
    {
        int Folder = 0;
        QString Name;
        std::uint64_t Device = 0;
        std::uint64_t Inode = 0;
        unsigned Type = 0;
        TFileIdentity File; // the regular file itself, the link's target for a link
    };

    using TIdentity = std::pair<std::uint64_t, std::uint64_t>; // device, inode
    void ScanFolder(int folder, const QString &relative, const QString &extension,
                    std::set<TIdentity> &scanned);
    // True when the path's canonical form is the opened folder or lies below it.
    bool StaysInside(const QString &canonical) const;
    TFileHandle OpenListedFolder(const TListedFolder &folder) const;

    QString FFolder;
    QString FFilter;
    bool FRecursive = false;
    int FFileCount = 0;
    QString FFirstFile;
    QStringList FFiles;
    TFileHandle FRoot;
    QString FRootCanonical;
    std::vector<TListedFolder> FListedFolders;
    std::vector<TListedFile> FListedFiles; // one for each of FFiles
};

} // namespace tolvane
