#include "common/src/xml/xdSpillFile.h"

#include <QByteArray>
#include <QByteArrayList>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tolvane {

namespace {

// Whether the folder's files live on a disk: a file system in memory would keep the texts in
// memory, only not counted as the process's.
bool OnDisk(const QByteArray &folder)
{
    struct statfs info {};
    if (::statfs(folder.constData(), &info) != 0)
        return false;
    return info.f_type != TMPFS_MAGIC && info.f_type != RAMFS_MAGIC;
}

// A file without a name in the folder, open for reading and writing by this process only.
int OpenNameless(const QByteArray &folder)
{
    const int handle = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (handle >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return handle;
    // A file system without nameless files: a new file's name goes at once.
    QByteArray pattern = folder + "/tolvane-texts-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(pattern.constData());
    return named;
}

int OpenSpillFile()
{
    QByteArrayList folders;
    if (const QByteArray own = qgetenv("TMPDIR"); !own.isEmpty())
        folders.append(own);
    folders.append("/var/tmp"); // kept on a disk by convention
    folders.append("/tmp");
    for (const QByteArray &folder : folders)
        if (OnDisk(folder))
            if (const int handle = OpenNameless(folder); handle >= 0)
                return handle;
    return -1;
}

} // namespace

TxdSpillFile::~TxdSpillFile()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

int64_t TxdSpillFile::Append(std::string_view bytes)
{
    if (FHandle < 0 && !FFailed) {
        FHandle = OpenSpillFile();
        FFailed = FHandle < 0;
    }
    if (FHandle < 0)
        return -1;
    const int64_t start = FSize;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::pwrite(FHandle, bytes.data() + done, bytes.size() - done,
                                         off_t(start + int64_t(done)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A full disk: what was written of this text goes again, the text stays in memory.
            if (::ftruncate(FHandle, off_t(start)) != 0)
                FFailed = true;
            return -1;
        }
        done += size_t(written);
    }
    FSize = start + int64_t(bytes.size());
    return start;
}

bool TxdSpillFile::Read(int64_t offset, char *buffer, size_t count) const
{
    for (size_t done = 0; done < count;) {
        const ssize_t read = ::pread(FHandle, buffer + done, count - done, off_t(offset + int64_t(done)));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        done += size_t(read);
    }
    return true;
}

} // namespace tolvane
