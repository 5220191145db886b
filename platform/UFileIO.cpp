#include "platform/UFileIO.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; the others equal Latin-1.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// How long a wait for a lock goes on after its stop request.
constexpr int StopGraceMsecs = 1000;

QString OpenErrorMessage(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(EscapeControlChars(fileName), reason);
}

// Writes all of the bytes; answers 0 or the error number of the write that failed.
int WriteAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

struct TPinRegistry
{
    std::mutex Lock;
    std::multimap<QString, TFileIdentity> Pins;
};

TPinRegistry &PinRegistry()
{
    static TPinRegistry registry;
    return registry;
}

QString PinKey(const QString &fileName)
{
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

// The identities the name is pinned to; none for a name without a pin.
std::vector<TFileIdentity> PinsOf(const QString &fileName)
{
    TPinRegistry &registry = PinRegistry();
    const std::lock_guard<std::mutex> guard(registry.Lock);
    std::vector<TFileIdentity> pins;
    if (registry.Pins.empty())
        return pins;
    const auto range = registry.Pins.equal_range(PinKey(fileName));
    for (auto it = range.first; it != range.second; ++it)
        pins.push_back(it->second);
    return pins;
}

// A regular file opened for reading. Without O_NONBLOCK, opening a named pipe waits until
// something writes to it; the check comes after the open, on what was opened.
TFileHandle OpenRegularForReading(const QString &fileName)
{
    const std::vector<TFileIdentity> pins = PinsOf(fileName);
    const bool followLink = std::all_of(pins.begin(), pins.end(),
                                        [](const TFileIdentity &pin) { return pin.ViaLink; });
    const QString notListed = QStringLiteral("It is no longer the file that was listed.");
    TFileHandle file(::open(QFile::encodeName(fileName).constData(),
                            O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)));
    if (!file.IsOpen())
        throw EFOpenError(OpenErrorMessage(
            fileName, errno == ELOOP && !followLink ? notListed : SystemErrorText(errno)));
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        throw EFOpenError(OpenErrorMessage(fileName, SystemErrorText(errno)));
    if (!S_ISREG(info.st_mode))
        throw EFOpenError(OpenErrorMessage(fileName, QStringLiteral("It is not a regular file.")));
    const TFileIdentity opened = HandleIdentity(file.Get());
    if (std::any_of(pins.begin(), pins.end(),
                    [&](const TFileIdentity &pin) { return !pin.SameFile(opened); }))
        throw EFOpenError(OpenErrorMessage(fileName, notListed));
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw EFOpenError(OpenErrorMessage(fileName, SystemErrorText(errno)));
    return file;
}

[[noreturn]] void RefuseWrite(const QString &fileName, const char *reason)
{
    throw EFCreateError(QStringLiteral("Cannot write \"%1\": %2")
                            .arg(EscapeControlChars(fileName), QLatin1String(reason)));
}

// Raises when what the name stands for may not be written in place; a name that is fine but
// could not be opened raises the open's error number.
[[noreturn]] void RefuseOpen(const QString &fileName, int error)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(fileName).constData(), &info) == 0) {
        if (S_ISLNK(info.st_mode))
            RefuseWrite(fileName, "it is a symbolic link, which is never followed");
        if (!S_ISREG(info.st_mode))
            RefuseWrite(fileName, "it is not a regular file");
    }
    throw EInOutError(error);
}

// An existing file is written in place only when it is the user's own regular file with no
// other name: a hard link planted in a shared folder would lead to a file elsewhere.
void CheckWritableInPlace(const QString &fileName, int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw EInOutError(errno);
    if (!S_ISREG(info.st_mode))
        RefuseWrite(fileName, "it is not a regular file");
    if (info.st_uid != ::geteuid())
        RefuseWrite(fileName, "it belongs to another user");
    if (info.st_nlink > 1)
        RefuseWrite(fileName, "it has more than one hard link");
}

TFileHandle OpenForWriting(const QString &fileName, TFileWrite how, int createMode)
{
    const QByteArray name = QFile::encodeName(fileName);
    const int append = how == TFileWrite::Append ? O_APPEND : 0;
    for (int attempt = 0;; ++attempt) {
        // Not truncated on open: nothing changes before the checks have passed. Non-blocking,
        // so that a named pipe cannot hold the program; O_NOFOLLOW refuses a link.
        TFileHandle file(
            ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | append));
        if (file.IsOpen()) {
            CheckWritableInPlace(fileName, file.Get());
            const int flags = ::fcntl(file.Get(), F_GETFL);
            if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
                throw EInOutError(errno);
            if (how == TFileWrite::Replace && ::ftruncate(file.Get(), 0) != 0)
                throw EInOutError(errno);
            return file;
        }
        int error = errno;
        if (error == ENOENT) {
            TFileHandle created(::open(name.constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC
                                           | append,
                                       static_cast<mode_t>(createMode)));
            if (created.IsOpen())
                return created;
            error = errno;
            // Something took the name since: look at it again, by the rules for existing files.
            if (error == EEXIST && attempt < 3)
                continue;
        }
        RefuseOpen(fileName, error);
    }
}

// A new name beside fileName, created and removed again.
void TestNewFileBeside(const QString &fileName)
{
    const QByteArray base = QFile::encodeName(fileName);
    for (int attempt = 0;; ++attempt) {
        const QByteArray temp =
            base + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd =
            ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temp.constData());
            return;
        }
        if (errno != EEXIST || attempt == 100)
            throw EInOutError(errno);
    }
}

} // namespace

TFileStamp FileStampOf(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return {};
    return {info.lastModified().toMSecsSinceEpoch(), info.size()};
}

TFileIdentity HandleIdentity(int handle)
{
    struct stat info {};
    if (::fstat(handle, &info) != 0)
        return {};
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

TFilePin::TFilePin(const QString &fileName, const TFileIdentity &identity)
    : FKey(PinKey(fileName)), FIdentity(identity)
{
    TPinRegistry &registry = PinRegistry();
    const std::lock_guard<std::mutex> guard(registry.Lock);
    registry.Pins.emplace(FKey, identity);
}

TFilePin::~TFilePin()
{
    TPinRegistry &registry = PinRegistry();
    const std::lock_guard<std::mutex> guard(registry.Lock);
    // Pins of one name to one file stand for each other.
    const auto range = registry.Pins.equal_range(FKey);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.SameFile(FIdentity) && it->second.ViaLink == FIdentity.ViaLink) {
            registry.Pins.erase(it);
            return;
        }
    }
}

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString EscapeControlChars(const QString &text)
{
    const auto needsEscape = [](QChar c) {
        const auto category = c.category();
        return category == QChar::Other_Control || category == QChar::Separator_Line
               || category == QChar::Separator_Paragraph;
    };
    if (std::none_of(text.begin(), text.end(), needsEscape))
        return text;
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!needsEscape(c))
            result += c;
        else if (c.unicode() <= 0xFF)
            result += QStringLiteral("\\x")
                      + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
        else
            result += QStringLiteral("\\u")
                      + QString::number(c.unicode(), 16).rightJustified(4, u'0').toUpper();
    }
    return result;
}

TFileHandle &TFileHandle::operator=(TFileHandle &&other) noexcept
{
    if (this != &other) {
        if (FHandle >= 0)
            ::close(FHandle);
        FHandle = std::exchange(other.FHandle, -1);
    }
    return *this;
}

TFileHandle::~TFileHandle()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

TFileLock::TFileLock(const QString &lockFileName, bool exclusive, const QString &what,
                     const TLockWait &wait)
{
    const QByteArray lockName = QFile::encodeName(lockFileName);
    const auto fail = [&](const char *verb, const QString &reason) {
        throw EFCreateError(QStringLiteral("Cannot %1 the %2 \"%3\". %4")
                                .arg(QLatin1String(verb), what, lockFileName, reason));
    };
    FHandle = TFileHandle(::open(lockName.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!FHandle.IsOpen())
        fail("open", SystemErrorText(errno));
    const int operation = exclusive ? LOCK_EX : LOCK_SH;
    const bool polled = wait.LimitMsecs >= 0 || wait.Stop;
    QDeadlineTimer limit(wait.LimitMsecs);
    bool stopped = false;
    for (;;) {
        if (::flock(FHandle.Get(), polled ? operation | LOCK_NB : operation) == 0)
            return;
        if (errno == EINTR)
            continue;
        if (!polled || errno != EWOULDBLOCK)
            fail("lock", SystemErrorText(errno));
        // A stop leaves the wait a moment more: what a stopping process still writes (its
        // last record) gets through a lock that is busy only briefly.
        if (!stopped && wait.Stop && wait.Stop()) {
            stopped = true;
            limit = std::min(limit, QDeadlineTimer(StopGraceMsecs));
        }
        if (limit.hasExpired())
            fail("lock", stopped ? QStringLiteral("The wait for it was stopped.")
                                 : QStringLiteral("Another process has held it for %1 seconds.")
                                       .arg(wait.LimitMsecs / 1000.0));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TFileLock::~TFileLock()
{
    ::flock(FHandle.Get(), LOCK_UN);
}

QString DecodeWindows1252(const QByteArray &bytes)
{
    QString result(bytes.size(), Qt::Uninitialized);
    QChar *out = result.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(Cp1252High[b - 0x80]) : QChar(b);
    }
    return result;
}

QString DecodeText(const QByteArray &bytes)
{
    // Stateless: decoding a whole file, a sequence cut off at its end is an error to see, not
    // a state to keep for more input that never comes (which would drop the last character).
    const auto decode = [](QStringConverter::Encoding encoding, QByteArrayView data) -> QString {
        return QStringDecoder(encoding, QStringConverter::Flag::Stateless).decode(data);
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE"))
        return decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    return DecodeUnmarkedText(bytes);
}

QString DecodeUnmarkedText(const QByteArray &bytes)
{
    // Stateless as above; a leading EF BB BF is a character here, not a mark to drop.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless
                                                       | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    return decoder.hasError() ? DecodeWindows1252(bytes) : text;
}

TFileHandle OpenHandleForReading(const QString &fileName)
{
    return OpenRegularForReading(fileName);
}

void OpenForReading(QFile &file)
{
    TFileHandle handle = OpenRegularForReading(file.fileName());
    if (!file.open(handle.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw EFOpenError(OpenErrorMessage(file.fileName(), file.errorString()));
    handle.Release();
}

QByteArray ReadFileBytes(const QString &fileName)
{
    QFile file(fileName);
    OpenForReading(file);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(OpenErrorMessage(fileName, file.errorString()));
    return bytes;
}

TAtomicFileWriter::TAtomicFileWriter(const QString &fileName, int mode) : FTarget(fileName)
{
    const QByteArray target = QFile::encodeName(fileName);
    int finalMode = mode;
    struct stat old {};
    if (finalMode == KeepMode && ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        finalMode = static_cast<int>(old.st_mode & 07777);
    // Not mkstemp: without a mode to set, the new file gets what the umask says; with one, it
    // starts private and gets its mode while still empty.
    for (int attempt = 0; !FFile.IsOpen(); ++attempt) {
        FTempName =
            target + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        FFile = TFileHandle(::open(FTempName.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   finalMode == KeepMode ? 0666 : 0600));
        if (!FFile.IsOpen() && (errno != EEXIST || attempt == 100)) {
            FDone = true; // nothing was created
            Fail(errno);
        }
    }
    if (finalMode != KeepMode && ::fchmod(FFile.Get(), static_cast<mode_t>(finalMode)) != 0)
        Fail(errno);
}

TAtomicFileWriter::~TAtomicFileWriter()
{
    Abandon();
}

QString TAtomicFileWriter::TempFileName() const
{
    return QFile::decodeName(FTempName);
}

void TAtomicFileWriter::Write(const char *data, qint64 size)
{
    Q_ASSERT(!FDone);
    const int error = WriteAll(FFile.Get(), QByteArray::fromRawData(data, size));
    if (error != 0)
        Fail(error);
}

void TAtomicFileWriter::Commit()
{
    Q_ASSERT(!FDone);
    if (::fsync(FFile.Get()) != 0)
        Fail(errno);
    if (::close(FFile.Release()) != 0)
        Fail(errno);
    if (::rename(FTempName.constData(), QFile::encodeName(FTarget).constData()) != 0)
        Fail(errno);
    FDone = true;
}

void TAtomicFileWriter::Abandon() noexcept
{
    if (FDone)
        return;
    FDone = true;
    FFile = TFileHandle();
    ::unlink(FTempName.constData());
}

void TAtomicFileWriter::Fail(int error)
{
    Abandon();
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(EscapeControlChars(FTarget), SystemErrorText(error)));
}

void WriteFileAtomic(const QString &fileName, const QByteArray &content, int mode)
{
    TAtomicFileWriter file(fileName, mode);
    file.Write(content);
    file.Commit();
}

void CopyFileAtomic(const QString &source, const QString &target)
{
    TFileHandle handle = OpenRegularForReading(source);
    struct stat info {};
    if (::fstat(handle.Get(), &info) != 0)
        throw EFOpenError(OpenErrorMessage(source, SystemErrorText(errno)));
    QFile file;
    if (!file.open(handle.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw EFOpenError(OpenErrorMessage(source, file.errorString()));
    handle.Release();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(OpenErrorMessage(source, file.errorString()));
    WriteFileAtomic(target, bytes, static_cast<int>(info.st_mode & 07777));
}

void WriteFileBytes(const QString &fileName, const QByteArray &bytes, TFileWrite how,
                    int createMode)
{
    TFileHandle file = OpenForWriting(fileName, how, createMode);
    int error = WriteAll(file.Get(), bytes);
    if (::close(file.Release()) != 0 && error == 0)
        error = errno;
    if (error != 0)
        throw EInOutError(error);
}

namespace {

// Where a name leads: the real path of a file that is there; of one that is not there yet, the
// real path of the nearest folder above it that is, with the rest of the name after it (a
// linked folder leads into the folder it links to, a link to nothing yet to its target).
QString ResolvedFileName(const QString &fileName, int depth = 0)
{
    const QFileInfo info(QFileInfo(fileName).absoluteFilePath());
    if (info.exists())
        return info.canonicalFilePath();
    if (depth >= 40 || info.isRoot()) // 40: links that lead round in a circle
        return QDir::cleanPath(info.absoluteFilePath());
    if (info.isSymLink())
        return ResolvedFileName(info.symLinkTarget(), depth + 1);
    return QDir::cleanPath(ResolvedFileName(info.absolutePath(), depth + 1) + u'/'
                           + info.fileName());
}

} // namespace

bool IsSameFile(const QString &first, const QString &second)
{
    if (first.isEmpty() || second.isEmpty())
        return false;
    struct stat a {};
    struct stat b {};
    if (::stat(QFile::encodeName(first).constData(), &a) == 0
        && ::stat(QFile::encodeName(second).constData(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return ResolvedFileName(first) == ResolvedFileName(second);
}

bool IsTrustedFile(const QString &fileName)
{
    const auto trusted = [](const struct stat &info) {
        return (info.st_uid == ::geteuid() || info.st_uid == 0) && (info.st_mode & 022) == 0;
    };
    struct stat file {};
    struct stat folder {};
    return ::lstat(QFile::encodeName(fileName).constData(), &file) == 0 && S_ISREG(file.st_mode)
           && trusted(file)
           && ::stat(QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(), &folder)
                  == 0
           && trusted(folder);
}

void TestFileCreatable(const QString &fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0) {
        TestNewFileBeside(fileName);
        return;
    }
    if (errno != ENOENT)
        throw EInOutError(errno);
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Made meanwhile: the folder takes new files, which is what the test asks.
        if (errno == EEXIST) {
            TestNewFileBeside(fileName);
            return;
        }
        throw EInOutError(errno);
    }
    ::close(fd);
    ::unlink(name.constData());
}

QString CheckFileCreatable(const QString &name)
{
    if (name.isEmpty())
        return QString();
    try {
        TestFileCreatable(name);
    } catch (const Exception &error) {
        return error.Message();
    }
    return QString();
}

bool RenameInFolder(const QString &folder, const QString &name, const QString &newName)
{
    const auto fail = [&](int error) {
        return EFCreateError(QStringLiteral("Cannot rename \"%1\" to \"%2\" in \"%3\". %4")
                                 .arg(EscapeControlChars(name), EscapeControlChars(newName),
                                      EscapeControlChars(folder), SystemErrorText(error)));
    };
    const TFileHandle dir(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.IsOpen())
        throw fail(errno);
    if (::renameat(dir.Get(), QFile::encodeName(name).constData(), dir.Get(),
                   QFile::encodeName(newName).constData())
        == 0)
        return true;
    if (errno == ENOENT)
        return false;
    throw fail(errno);
}

std::int64_t GetFileSizeByName(const QString &name)
{
    QFile file(name);
    OpenForReading(file);
    return file.size();
}

TDateTime GetFileModifiedTime(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return QDateTimeToDateTime(file.fileTime(QFileDevice::FileModificationTime).toLocalTime());
}

} // namespace tolvane
