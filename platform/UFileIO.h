#pragma once
#include "platform/UDateTime.h"
#include "platform/UException.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

namespace tolvane {

// A file could not be opened for reading.
class EFOpenError : public Exception
{
public:
    using Exception::Exception;
};

// A file could not be created or written.
class EFCreateError : public Exception
{
public:
    using Exception::Exception;
};

// The system's text for an error number (errno).
QString SystemErrorText(int error);

// A name as a message or a log line may show it: every control character (and the line and
// paragraph separators) becomes "\x" and two hexadecimal digits, or "\u" and four above
// U+00FF. A file name may hold a line feed; written as it is, it would end the log line and
// start a forged one.
QString EscapeControlChars(const QString &text);

// Owns a file descriptor and closes it when it goes.
class TFileHandle
{
public:
    TFileHandle() = default;
    explicit TFileHandle(int handle) : FHandle(handle) {}
    TFileHandle(TFileHandle &&other) noexcept : FHandle(std::exchange(other.FHandle, -1)) {}
    TFileHandle &operator=(TFileHandle &&other) noexcept;
    TFileHandle(const TFileHandle &) = delete;
    TFileHandle &operator=(const TFileHandle &) = delete;
    ~TFileHandle();

    int Get() const { return FHandle; }
    bool IsOpen() const { return FHandle >= 0; }
    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(FHandle, -1); }

private:
    int FHandle = -1;
};

// How a lock that another process holds is waited for: by default as long as it takes. With a
// limit or a stop request the lock is tried again every few milliseconds instead, and the wait
// ends with EFCreateError once the limit has passed, or a second after Stop answered true (a
// signal does not end a blocking wait: the lock call is simply made again).
struct TLockWait
{
    int LimitMsecs = -1; // below 0: no limit
    std::function<bool()> Stop;
};

// An flock on a lock file, held while the object lives: shared for readers, exclusive for a
// writer, so processes that share files take turns. The lock file is created (0600) where it is
// named, never through a symbolic link. Raises EFCreateError "Cannot open the <what> ..." or
// "Cannot lock the <what> ..." with the lock file's name and the reason.
class TFileLock
{
public:
    TFileLock(const QString &lockFileName, bool exclusive, const QString &what,
              const TLockWait &wait = {});
    ~TFileLock();
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

private:
    TFileHandle FHandle;
};

// A file as a scan saw it: its device and inode, and whether its name was a symbolic link that
// the scan followed (to a file inside the scanned folder).
struct TFileIdentity
{
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    bool ViaLink = false;

    bool IsSet() const { return Device != 0 || Inode != 0; }
    bool SameFile(const TFileIdentity &other) const
    {
        return Device == other.Device && Inode == other.Inode;
    }
};

// The device and inode of an open file; unset when they cannot be read.
TFileIdentity HandleIdentity(int handle);

// What tells new content written under a file's name from the content read before: the
// modification time in milliseconds and the size; both -1 for a missing file.
struct TFileStamp
{
    qint64 ModifiedMs = -1;
    qint64 Size = -1;
    bool operator==(const TFileStamp &) const = default;
};

TFileStamp FileStampOf(const QString &fileName);

// Holds a name to the file a scan listed under it. While a pin lives, every open for reading of
// that name (OpenForReading, OpenHandleForReading and what is built on them: previews, line
// counts, the XML parser) follows no symbolic link at the name, unless the scan followed one
// there, and fails unless it opened that very file. A name in a folder that others can write may
// be swapped for a link to another user's file between the scan and the read. Names are compared
// as absolute, cleaned paths. Pins of the same name add up.
class TFilePin
{
public:
    TFilePin(const QString &fileName, const TFileIdentity &identity);
    ~TFilePin();
    TFilePin(const TFilePin &) = delete;
    TFilePin &operator=(const TFilePin &) = delete;

private:
    QString FKey;
    TFileIdentity FIdentity;
};

// Decodes the bytes of a text file: a byte-order mark decides when there is one (UTF-8,
// UTF-16 LE or BE), else valid UTF-8, else Windows-1252.
QString DecodeText(const QByteArray &bytes);
// Decodes bytes from inside a text file that names no Unicode encoding (a line, a block, a
// tail): valid UTF-8, else Windows-1252. Bytes at their start that look like a byte-order mark
// are characters of the text, as anywhere else in the file.
QString DecodeUnmarkedText(const QByteArray &bytes);

// Windows-1252 to UTF-16; the five unassigned bytes map to the same code points.
QString DecodeWindows1252(const QByteArray &bytes);

// Opens the file for reading; raises EFOpenError with its name and the reason when it cannot,
// when it is not a regular file, and when it is not the file a pin holds the name to. The open does not block: a named pipe put where a file was
// expected is refused instead of waiting for a writer.
void OpenForReading(QFile &file);
// The same for code that reads through the descriptor; the descriptor blocks again, as an
// ordinary file's does.
TFileHandle OpenHandleForReading(const QString &fileName);

// The whole content of a file; raises EFOpenError when it cannot be read.
QByteArray ReadFileBytes(const QString &fileName);

// The same file, also by another name (a link, another path to it); of names that are not
// there, the same path once the links of the folders above them are followed (a file written
// through a linked folder is the one written through the folder). An empty name is no file. (QFileInfo's == holds any
// two files that are not there for the same.)
bool IsSameFile(const QString &first, const QString &second);

// Replaces the content of a file through a temporary file beside it and a rename, so readers
// see either the old or the new content, never a part. Raises EFCreateError on failure, and
// leaves the old file untouched. The new file gets mode when it is not KeepMode; else the mode
// of the regular file it replaces; else what the umask leaves of 0666. That mode is set before
// any content is written, so a private file is never readable by others, not even for a
// moment. A name that is a symbolic link is replaced by the new file: the link goes, and
// whatever it pointed to is neither written nor changed.
constexpr int KeepMode = -1;
void WriteFileAtomic(const QString &fileName, const QByteArray &content, int mode = KeepMode);

// WriteFileAtomic for content that comes in pieces (a download): the new file is created beside
// the target when the writer is made, by the same rules of mode and links, and takes the
// target's name only on Commit. A writer that goes without Commit, or whose Abandon is called,
// removes its file and leaves the target as it was. Failures raise EFCreateError naming the
// target.
class TAtomicFileWriter
{
public:
    explicit TAtomicFileWriter(const QString &fileName, int mode = KeepMode);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter &) = delete;
    TAtomicFileWriter &operator=(const TAtomicFileWriter &) = delete;

    // The new file's name, beside the target.
    QString TempFileName() const;
    void Write(const char *data, qint64 size);
    void Write(const QByteArray &bytes) { Write(bytes.constData(), bytes.size()); }
    // Puts the content on the disk (fsync) and renames the new file to the target. A failure
    // removes the new file.
    void Commit();
    // Removes the new file; nothing changes after that.
    void Abandon() noexcept;

private:
    [[noreturn]] void Fail(int error);

    QString FTarget;
    QByteArray FTempName;
    TFileHandle FFile;
    bool FDone = false;
};

// Copies a file with WriteFileAtomic; the copy gets the permission bits of the original.
// Raises EFOpenError when the original cannot be read.
void CopyFileAtomic(const QString &source, const QString &target);

// What WriteFileBytes does with the content a file already has.
enum class TFileWrite { Append, Replace };

// Writes the bytes straight into the file and closes it again: nothing is buffered between
// calls. The file is opened by rules that keep a name planted in a folder that others can write
// (a link to the user's own files, a pipe, another user's file) from turning the write against
// the user:
// - a name that is a symbolic link is never followed;
// - a missing file is created new, with what the umask leaves of createMode, and never through
//   a name that appears meanwhile;
// - an existing file is written only when it is a regular file that the user owns and that has
//   no other hard link.
// A name that breaks a rule raises EFCreateError saying which; a system error raises
// EInOutError with the error number.
void WriteFileBytes(const QString &fileName, const QByteArray &bytes, TFileWrite how,
                    int createMode = 0666);

// True when nobody but the user or the system can have changed the file: it is a regular file
// (not a link), owned by the user or by root and not writable by group or others, in a folder of
// which the same holds. A configuration file that another user could change (a library to load,
// limits to lift) is ignored: its content would act as this user. The folder's rule keeps the
// file from being replaced between this check and the read.
bool IsTrustedFile(const QString &fileName);

// Tests that WriteFileBytes or a writer that first moves an old file aside could write the
// file, and changes nothing: a missing name is created and removed again; for an existing file,
// a new file is created and removed again beside it. Raises as WriteFileBytes does.
void TestFileCreatable(const QString &fileName);

// Answers an empty text when the file could be written, else the reason; changes nothing (see
// TestFileCreatable). An empty name is fine: nothing is written to it.
QString CheckFileCreatable(const QString &name);

// Gives the file name of a folder a new name in the same folder, by renameat on a descriptor
// of the folder. A file that has the new name is replaced in one step; a symbolic link under
// either name is moved or replaced itself, never followed, and nothing is ever copied. Answers
// false when there is no file of that name; raises EFCreateError with both names and the reason
// when the rename fails.
bool RenameInFolder(const QString &folder, const QString &name, const QString &newName);

// Raises EFOpenError when the file cannot be opened for reading.
std::int64_t GetFileSizeByName(const QString &name);
// Local last-write time; 0 when the file cannot be read.
TDateTime GetFileModifiedTime(const QString &name);

} // namespace tolvane
