#include "core/model/UFolderScanner.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {

namespace {

// The extension of a name from its last point on; empty without a point.
QString ExtensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

// The names in a folder, without "." and "..", in name order compared code unit by code unit
// so that the order does not depend on the locale. Empty when the folder cannot be read.
QStringList SortedEntries(int folder)
{
    QStringList names;
    const int handle = ::dup(folder);
    if (handle < 0)
        return names;
    DIR *dir = ::fdopendir(handle);
    if (!dir) {
        ::close(handle);
        return names;
    }
    ::rewinddir(dir); // the copy shares its position with the original
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Where an open file or folder really is: the kernel's own name for it, which no link that is
// changed afterwards can alter.
QString CanonicalPathOf(int handle)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(handle));
}

std::uint64_t Device(const struct stat &info)
{
    return static_cast<std::uint64_t>(info.st_dev);
}

std::uint64_t Inode(const struct stat &info)
{
    return static_cast<std::uint64_t>(info.st_ino);
}

QString MoveError(const QString &path, const QString &target, const QString &reason)
{
    return QStringLiteral("Cannot move file %1 to %2: %3")
        .arg(EscapeControlChars(path), EscapeControlChars(target), reason);
}

// Copies the entry name of folder from into folder to, for a move to another file system: a
// link as a link, a regular file with its content and mode. Raises the error number.
void CopyEntry(int from, int to, const QByteArray &name, const struct stat &entry)
{
    if (S_ISLNK(entry.st_mode)) {
        QByteArray target(static_cast<qsizetype>(entry.st_size) + 1, '\0');
        const ssize_t length = ::readlinkat(from, name.constData(), target.data(), target.size());
        if (length < 0 || length >= target.size())
            throw EInOutError(length < 0 ? errno : EIO);
        target.truncate(length);
        if (::symlinkat(target.constData(), to, name.constData()) != 0)
            throw EInOutError(errno);
        return;
    }
    const TFileHandle source(
        ::openat(from, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (!source.IsOpen() || ::fstat(source.Get(), &opened) != 0)
        throw EInOutError(errno);
    if (!S_ISREG(opened.st_mode) || opened.st_ino != entry.st_ino)
        throw EInOutError(ESTALE);
    TFileHandle copy(::openat(to, name.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.IsOpen())
        throw EInOutError(errno);
    int error = ::fchmod(copy.Get(), opened.st_mode & 07777) == 0 ? 0 : errno;
    char buffer[65536];
    while (error == 0) {
        const ssize_t got = ::read(source.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = ::write(copy.Get(), buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno != EINTR)
                error = errno;
            else if (put > 0)
                done += put;
        }
    }
    if (error == 0 && ::fsync(copy.Get()) != 0)
        error = errno;
    if (::close(copy.Release()) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(to, name.constData(), 0);
        throw EInOutError(error);
    }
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
    FRoot = TFileHandle();
    FRootCanonical.clear();
    FListedFolders.clear();
    FListedFiles.clear();
}

void TFolderScanner::Scan()
{
    // The folder itself is the user's choice: a link on its way is followed. What is inside it
    // is judged against where it really is.
    FRoot = TFileHandle(::open(QFile::encodeName(FFolder).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!FRoot.IsOpen())
        return;
    FRootCanonical = CanonicalPathOf(FRoot.Get());
    if (FRootCanonical.isEmpty())
        return;
    std::set<TIdentity> scanned;
    ScanFolder(FRoot.Get(), QString(), ExtensionOf(FFilter), scanned);
}

bool TFolderScanner::MatchesMask(const QString &fileName, const QString &mask)
{
    if (MatchesWildcards(fileName, mask))
        return true;
    // "*.*" and "name.*" also stand for names without any extension.
    return mask.endsWith(QLatin1String(".*")) && !fileName.contains(u'.')
           && MatchesWildcards(fileName, mask.left(mask.size() - 2));
}

bool TFolderScanner::StaysInside(const QString &canonical) const
{
    if (canonical.isEmpty())
        return false;
    if (canonical == FRootCanonical)
        return true;
    const QString prefix =
        FRootCanonical.endsWith(u'/') ? FRootCanonical : FRootCanonical + u'/';
    return canonical.startsWith(prefix);
}

void TFolderScanner::ScanFolder(int folder, const QString &relative, const QString &extension,
                                std::set<TIdentity> &scanned)
{
    // A link may lead back to a folder being scanned, or to one scanned already: each folder
    // is scanned once, so the scan ends and no file becomes two items.
    struct stat self {};
    if (::fstat(folder, &self) != 0 || !scanned.insert({Device(self), Inode(self)}).second)
        return;
    const int folderIndex = static_cast<int>(FListedFolders.size());
    FListedFolders.push_back(TListedFolder{relative, Device(self), Inode(self)});
    const QStringList names = SortedEntries(folder);
    const bool anyExtension = extension == QLatin1String(".*");
    for (const QString &name : names) {
        if (name.contains(QLatin1String("DS_Store")) || !MatchesMask(name, FFilter))
            continue;
        // The extension must equal the mask's exactly: "*.xml" does not take a.XML.
        if (!anyExtension && ExtensionOf(name) != extension)
            continue;
        const QByteArray entryName = QFile::encodeName(name);
        struct stat entry {};
        if (::fstatat(folder, entryName.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        struct stat file = entry;
        const QString path = FFolder + relative + name;
        // A link to a file is resolved from the folder as opened, not from its path by name.
        if (S_ISLNK(entry.st_mode)
            && (!StaysInside(QFileInfo(QStringLiteral("/proc/self/fd/%1/").arg(folder) + name)
                                 .canonicalFilePath())
                || ::fstatat(folder, entryName.constData(), &file, 0) != 0))
            continue;
        if (!S_ISREG(file.st_mode))
            continue;
        ++FFileCount;
        FFiles.append(path);
        FListedFiles.push_back(TListedFile{
            folderIndex, name, Device(entry), Inode(entry),
            static_cast<unsigned>(entry.st_mode & S_IFMT),
            TFileIdentity{Device(file), Inode(file), S_ISLNK(entry.st_mode)}});
        // An empty file is an item, but its sample cannot stand for the others.
        if (FFirstFile.isEmpty() && file.st_size != 0)
            FFirstFile = path;
    }
    if (!FRecursive)
        return;
    for (const QString &name : names) {
        const QByteArray entryName = QFile::encodeName(name);
        struct stat entry {};
        if (::fstatat(folder, entryName.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool link = S_ISLNK(entry.st_mode);
        if (!link && !S_ISDIR(entry.st_mode))
            continue;
        // A link is judged by the folder it opened, not by its text, which may change between
        // a look and the open.
        const TFileHandle sub(::openat(folder, entryName.constData(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC
                                           | (link ? 0 : O_NOFOLLOW)));
        if (!sub.IsOpen() || (link && !StaysInside(CanonicalPathOf(sub.Get()))))
            continue;
        ScanFolder(sub.Get(), relative + name + u'/', extension, scanned);
    }
}

TFileIdentity TFolderScanner::ListedFile(int index) const
{
    Q_ASSERT(index >= 0 && index < int(FListedFiles.size()));
    return FListedFiles[static_cast<size_t>(index)].File;
}

TFileHandle TFolderScanner::OpenListedFolder(const TListedFolder &listed) const
{
    TFileHandle folder(::openat(FRoot.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const QString &part : listed.Relative.split(u'/', Qt::SkipEmptyParts)) {
        if (!folder.IsOpen())
            break;
        folder = TFileHandle(::openat(folder.Get(), QFile::encodeName(part).constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    struct stat info {};
    if (!folder.IsOpen() || ::fstat(folder.Get(), &info) != 0 || Device(info) != listed.Device
        || Inode(info) != listed.Inode)
        return TFileHandle();
    return folder;
}

void TFolderScanner::MoveListedFile(const QString &path, const QString &targetFolder) const
{
    const QString name = QFileInfo(path).fileName();
    const QString target =
        (targetFolder.endsWith(u'/') ? targetFolder : targetFolder + u'/') + name;
    const qsizetype index = FFiles.indexOf(path);
    if (index < 0 || !FRoot.IsOpen())
        throw Exception(MoveError(path, target, QStringLiteral("it is not a listed file")));
    const TListedFile &listed = FListedFiles[static_cast<size_t>(index)];
    const TFileHandle from = OpenListedFolder(FListedFolders[static_cast<size_t>(listed.Folder)]);
    if (!from.IsOpen())
        throw Exception(MoveError(path, target,
                                  QStringLiteral("the folder it was listed in has changed")));
    const QByteArray entryName = QFile::encodeName(listed.Name);
    struct stat entry {};
    if (::fstatat(from.Get(), entryName.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0
        || Device(entry) != listed.Device || Inode(entry) != listed.Inode
        || (entry.st_mode & S_IFMT) != listed.Type)
        throw Exception(MoveError(path, target,
                                  QStringLiteral("the file has changed since it was listed")));
    // The target folder is the user's choice: a link on its way is followed.
    const TFileHandle to(::open(QFile::encodeName(targetFolder).constData(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!to.IsOpen())
        throw Exception(MoveError(path, target, SystemErrorText(errno)));
    // A file already at the target is not replaced: the move fails and says so.
    int error = 0;
    if (::renameat2(from.Get(), entryName.constData(), to.Get(), entryName.constData(),
                    RENAME_NOREPLACE)
        != 0)
        error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without RENAME_NOREPLACE: a hard link fails on an existing target too.
        error = 0;
        if (::linkat(from.Get(), entryName.constData(), to.Get(), entryName.constData(), 0) != 0)
            error = errno;
        else
            ::unlinkat(from.Get(), entryName.constData(), 0);
    }
    if (error == EXDEV) {
        try {
            CopyEntry(from.Get(), to.Get(), entryName, entry);
        } catch (const EInOutError &copyError) {
            throw Exception(MoveError(path, target, SystemErrorText(copyError.ErrorCode())));
        }
        error = ::unlinkat(from.Get(), entryName.constData(), 0) == 0 ? 0 : errno;
    }
    if (error != 0)
        throw Exception(MoveError(path, target, SystemErrorText(error)));
}

} // namespace tolvane
