#include "platform/UFileIO.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

QString OpenErrorMessage(const QFile &file)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), file.errorString());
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

} // namespace

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
    const auto decode = [](QStringConverter::Encoding encoding, QByteArrayView data, bool &error) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(data);
        error = decoder.hasError();
        return text;
    };
    bool error = false;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE"))
        return decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2), error);
    if (bytes.startsWith("\xFE\xFF"))
        return decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2), error);
    QString text = decode(QStringConverter::Utf8, bytes, error);
    return error ? DecodeWindows1252(bytes) : text;
}

void OpenForReading(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(OpenErrorMessage(file));
}

QByteArray ReadFileBytes(const QString &fileName)
{
    QFile file(fileName);
    OpenForReading(file);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(OpenErrorMessage(file));
    return bytes;
}

void WriteFileAtomic(const QString &fileName, const QByteArray &content, int mode)
{
    const QByteArray target = QFile::encodeName(fileName);
    auto fail = [&](int error) {
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                .arg(fileName, SystemErrorText(error)));
    };
    // Not mkstemp: it creates the file with 0600, whatever the umask says a new file gets.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = target + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            fail(errno);
    }
    int error = WriteAll(fd, content);
    if (error == 0) {
        struct stat old {};
        if (mode != 0) {
            if (::fchmod(fd, static_cast<mode_t>(mode)) != 0)
                error = errno;
        } else if (::stat(target.constData(), &old) == 0
                   && ::fchmod(fd, old.st_mode & 07777) != 0) {
            error = errno;
        }
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.constData());
        fail(error);
    }
}

void WriteFileBytes(const QString &fileName, const QByteArray &bytes, TFileWrite how)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC
                              | (how == TFileWrite::Append ? O_APPEND : O_TRUNC),
                          0666);
    if (fd < 0)
        throw EInOutError(errno);
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        throw EInOutError(error);
}

} // namespace tolvane
