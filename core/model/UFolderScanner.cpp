#include "core/model/UFolderScanner.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace tolvane {

namespace {

// The extension of a name from its last point on; empty without a point.
QString ExtensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

// The entries of a folder in name order, compared code unit by code unit so that the order
// does not depend on the locale.
QStringList SortedEntries(const QString &folder, QDir::Filters filters)
{
    QStringList names = QDir(folder).entryList(filters | QDir::Hidden, QDir::NoSort);
    std::sort(names.begin(), names.end());
    return names;
}

// Iterative wildcard matching: on a mismatch, the last "*" takes one more character, so a long
// name costs no more than its length times the mask's.
bool MatchesWildcards(const QString &name, const QString &mask)
{
    qsizetype at = 0;
    qsizetype maskAt = 0;
    qsizetype starMask = -1;
    qsizetype starName = 0;
    while (at < name.size()) {
        if (maskAt < mask.size() && mask[maskAt] == u'*') {
            starMask = maskAt++;
            starName = at;
        } else if (maskAt < mask.size() && (mask[maskAt] == u'?' || mask[maskAt] == name[at])) {
            ++maskAt;
            ++at;
        } else if (starMask >= 0) {
            maskAt = starMask + 1;
            at = ++starName;
        } else {
            return false;
        }
    }
    while (maskAt < mask.size() && mask[maskAt] == u'*')
        ++maskAt;
    return maskAt == mask.size();
}

} // namespace

void TFolderScanner::SetFolder(const QString &folder)
{
    FFolder = folder.endsWith(u'/') ? folder : folder + u'/';
}

void TFolderScanner::Reset()
{
    FFileCount = 0;
    FFirstFile.clear();
    FFiles.clear();
}

void TFolderScanner::Scan()
{
    QSet<QString> scanned;
    ScanFolder(FFolder, ExtensionOf(FFilter), scanned);
}

bool TFolderScanner::MatchesMask(const QString &fileName, const QString &mask)
{
    if (MatchesWildcards(fileName, mask))
        return true;
    // "*.*" and "name.*" also stand for names without any extension.
    return mask.endsWith(QLatin1String(".*")) && !fileName.contains(u'.')
           && MatchesWildcards(fileName, mask.left(mask.size() - 2));
}

void TFolderScanner::ScanFolder(const QString &folder, const QString &extension,
                                QSet<QString> &scanned)
{
    // A link may lead back to a folder being scanned, or to one scanned already: each folder
    // is scanned once, so the scan ends and no file becomes two items.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || scanned.contains(canonical))
        return;
    scanned.insert(canonical);
    const bool anyExtension = extension == QLatin1String(".*");
    for (const QString &name : SortedEntries(folder, QDir::Files)) {
        if (name.contains(QLatin1String("DS_Store")) || !MatchesMask(name, FFilter))
            continue;
        // The extension must equal the mask's exactly: "*.xml" does not take a.XML.
        if (!anyExtension && ExtensionOf(name) != extension)
            continue;
        const QString path = folder + name;
        ++FFileCount;
        FFiles.append(path);
        // An empty file is an item, but its sample cannot stand for the others.
        if (FFirstFile.isEmpty() && QFileInfo(path).size() != 0)
            FFirstFile = path;
    }
    if (!FRecursive)
        return;
    for (const QString &name : SortedEntries(folder, QDir::Dirs | QDir::NoDotAndDotDot))
        ScanFolder(folder + name + u'/', extension, scanned);
}

} // namespace tolvane
