#include "core/base/UUtils.h"

#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/USettingsStore.h"
#include "platform/UStringList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSysInfo>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <limits>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#ifndef TOLVANE_VERSION
#define TOLVANE_VERSION "0.0.0"
#endif

namespace tolvane {

namespace {

// Trims blanks and control characters (everything up to U+0020) at both ends.
QString TrimControl(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

QString ExecutablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// The program's version with four parts.
QString ProgramVersion()
{
    QStringList parts = QString::fromLatin1(TOLVANE_VERSION).split(u'.');
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.mid(0, 4).join(u'.');
}

bool IsProgramExecutable(const QString &file)
{
    const QString exe = ExecutablePath();
    return !file.isEmpty() && !exe.isEmpty()
           && QFileInfo(file).canonicalFilePath() == QFileInfo(exe).canonicalFilePath();
}

void WriteLine(const QString &text, const QString &name, TFileWrite how)
{
    if (!name.isEmpty())
        WriteFileBytes(name, (text + u'\n').toUtf8(), how);
}

QByteArray ReadHead(const QString &name, qint64 count)
{
    QFile file(name);
    OpenForReading(file);
    return file.read(count);
}

QString ProductKey()
{
    return QStringLiteral("Software\\Brenvoll\\") + ExtractFileBaseName(ExecutablePath());
}

} // namespace

void SplitString(const QString &text, const QString &separator, TStringList &list)
{
    list.Clear();
    QString rest = TrimControl(text);
    if (!separator.isEmpty()) {
        for (qsizetype pos = rest.indexOf(separator); pos >= 0; pos = rest.indexOf(separator)) {
            list.Add(rest.left(pos));
            rest = rest.mid(pos + separator.size());
        }
    }
    list.Add(rest);
}

QString SubStringAfter(const QString &text, const QString &sub)
{
    const qsizetype pos = sub.isEmpty() ? -1 : text.indexOf(sub);
    return pos < 0 ? QString() : text.mid(pos + sub.size());
}

QString SubStringBefore(const QString &text, const QString &sub)
{
    const qsizetype pos = sub.isEmpty() ? -1 : text.indexOf(sub);
    return pos < 0 ? QString() : text.left(pos);
}

QString SubStringBetween(const QString &text, const QString &start, const QString &stop)
{
    return SubStringBefore(SubStringAfter(text, start), stop);
}

QString TextAfterLastChar(const QString &text, QChar ch)
{
    return text.mid(text.lastIndexOf(ch) + 1);
}

QString DequoteString(const QString &text, QChar quote)
{
    QString result = text;
    if (result.size() >= 2 && result.startsWith(quote) && result.endsWith(quote)) {
        result = result.mid(1, result.size() - 2);
        result.replace(QString(2, quote), QString(quote));
    }
    if (result.startsWith(quote))
        result.remove(0, 1);
    else if (result.endsWith(quote))
        result.chop(1);
    if (result == QString(2, quote))
        result.clear();
    return result;
}

QString PadLeft(const QString &text, int width, QChar ch)
{
    return text.size() >= width ? text : QString(width - text.size(), ch) + text;
}

QString ReplaceLineBreaks(const QString &text)
{
    QString result = text;
    result.replace(u'\r', u' ');
    result.replace(u'\n', u' ');
    return result;
}

QString DropLastChars(const QString &text, int count)
{
    return count <= 0 ? text : text.left(std::max<qsizetype>(0, text.size() - count));
}

QString RemoveTrailingChar(const QString &text, QChar ch)
{
    return text.endsWith(ch) ? text.chopped(1) : text;
}

QString BytesToHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString FastStringReplace(const QString &text, const QString &oldText, const QString &newText,
                          int flags)
{
    if (text.isEmpty() || oldText.isEmpty())
        return text;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString result = text;
    if (flags & rfReplaceAll)
        return result.replace(oldText, newText, cs);
    const qsizetype pos = result.indexOf(oldText, 0, cs);
    if (pos >= 0)
        result.replace(pos, oldText.size(), newText);
    return result;
}

bool IsHexWithLetter(const QString &text)
{
    bool letter = false;
    for (const QChar c : text) {
        if (c >= u'A' && c <= u'F')
            letter = true;
        else if (c < u'0' || c > u'9')
            return false;
    }
    return letter;
}

QString RemoveFileExt(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || dot < name.lastIndexOf(u'/'))
        return name;
    return name.left(dot);
}

QString ExtractFileBaseName(const QString &path)
{
    return RemoveFileExt(path.mid(path.lastIndexOf(u'/') + 1));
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

QString DetectFileCharset(const QString &name)
{
    const QByteArray head = ReadHead(name, 4);
    if (head.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("UTF-8");
    if (head.startsWith("\xFF\xFE"))
        return QStringLiteral("Unicode");
    if (head.startsWith("\xFE\xFF"))
        return QStringLiteral("Unicode Big Endian");
    if (head.size() >= 4) {
        if (head[0] == 0 && head[2] == 0)
            return QStringLiteral("Unicode Big Endian");
        if (head[1] == 0 && head[3] == 0)
            return QStringLiteral("Unicode");
    }
    return QStringLiteral("UTF-8");
}

QByteArray ReadBom(const QString &name)
{
    const QByteArray head = ReadHead(name, 3);
    if (head.startsWith("\xEF\xBB\xBF"))
        return head.left(3);
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return head.left(2);
    return QByteArray();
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

void AppendLineToFile(const QString &text, const QString &name)
{
    WriteLine(text, name, TFileWrite::Append);
}

void RewriteTextFile(const QString &text, const QString &name)
{
    WriteLine(text, name, TFileWrite::Replace);
}

QString LoadTextFile(const QString &name)
{
    TStringList lines;
    lines.LoadFromFile(name);
    return lines.Text();
}

void ForceFolders(const QString &path)
{
    TStringList parts;
    SplitString(path, QStringLiteral("/"), parts);
    QString folder;
    for (int i = 0; i < parts.Count(); ++i) {
        folder += (i == 0 ? QString() : QStringLiteral("/")) + parts[i];
        if (!folder.isEmpty() && !QFileInfo(folder).isDir())
            QDir().mkdir(folder);
    }
}

QString GetAppDataFolder()
{
    return UserDataHome();
}

QString GetMyDocumentsFolder()
{
    return DocumentsFolder();
}

QString GetAppDataSubFolder(const QString &name)
{
    const QString folder = GetAppDataFolder() + u'/' + name;
    ForceFolder(folder);
    return folder + u'/';
}

QString GetExceptionLogFileName()
{
    return AppDataFolder() + QStringLiteral("/exception.log");
}

void RegWriteString(const QString &key, const QString &valueName, const QString &text)
{
    TSettingsStore::Default().WriteString(key, valueName, text);
}

QString RegReadString(const QString &key, const QString &valueName)
{
    return TSettingsStore::Default().ReadStringCreating(key, valueName);
}

QString GetFileVersionText(const QString &file)
{
    return IsProgramExecutable(file) ? ProgramVersion() : QStringLiteral("x.x.x.x");
}

void SplitVersionText(const QString &text, QString &major, QString &minor, QString &release,
                      QString &build)
{
    QString rest = text;
    QString *parts[3] = {&major, &minor, &release};
    for (QString *part : parts) {
        const qsizetype dot = rest.indexOf(u'.');
        *part = dot < 0 ? rest : rest.left(dot);
        rest = dot < 0 ? QString() : rest.mid(dot + 1);
        if (part->isEmpty())
            *part = QStringLiteral("x");
    }
    build = rest;
}

QString GetFileVersionMajorMinor(const QString &file)
{
    QString major, minor, release, build;
    SplitVersionText(GetFileVersionText(file), major, minor, release, build);
    return major + u'.' + minor;
}

QString GetFileVersionLongText(const QString &file)
{
    if (!IsProgramExecutable(file)) {
        const int error = QFileInfo::exists(file) ? ENODATA : ENOENT;
        return QStringLiteral("GetFileVersionInfo failed: (%1) %2")
            .arg(error)
            .arg(SystemErrorText(error));
    }
    const QStringList parts = ProgramVersion().split(u'.');
    return QStringLiteral("v%1.%2.%3 build %4").arg(parts[0], parts[1], parts[2], parts[3]);
}

QString GetAppBitness()
{
    return sizeof(void *) == 8 ? QStringLiteral("x64") : QStringLiteral("x86");
}

QString GetAppVersionText()
{
    return GetFileVersionText(ExecutablePath()) + QStringLiteral(" (") + GetAppBitness() + u')';
}

QString GetOSVersionText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + u' '
           + QSysInfo::kernelVersion() + QStringLiteral(", ") + QSysInfo::currentCpuArchitecture()
           + u')';
}

bool IsWindows64()
{
    return QSysInfo::currentCpuArchitecture().contains(QStringLiteral("64"));
}

QString GetOSBitness()
{
    return IsWindows64() ? QStringLiteral("x64") : QStringLiteral("x86");
}

QString GetExeBitness(const QString &file)
{
    QFile exe(file);
    if (exe.open(QIODevice::ReadOnly)) {
        const QByteArray head = exe.read(5);
        if (head.size() == 5 && head.startsWith("\x7F" "ELF") && head[4] == 2)
            return QStringLiteral("x64");
    }
    return QStringLiteral("x86");
}

QString GetAccessPath()
{
    return RegReadString(ProductKey(), QStringLiteral("AccessPath"));
}

QString GetExcelPath()
{
    return RegReadString(ProductKey(), QStringLiteral("ExcelPath"));
}

QString GetAccessVersionText()
{
    const QString path = GetAccessPath();
    return path.isEmpty() ? QString() : GetFileVersionLongText(path);
}

QString GetExcelVersionText()
{
    const QString path = GetExcelPath();
    return path.isEmpty() ? QString() : GetFileVersionLongText(path);
}

QString GetAccessBitness()
{
    return GetExeBitness(GetAccessPath());
}

QString GetExcelBitness()
{
    return GetExeBitness(GetExcelPath());
}

QString GetSystemLanguageName()
{
    const QLocale locale = QLocale::system();
    return QLocale::languageToString(locale.language()) + QStringLiteral(" (")
           + QLocale::territoryToString(locale.territory()) + u')';
}

QChar GetDecimalSeparator()
{
    return FormatSettings().DecimalSeparator;
}

QString RunCommandCapture(const QString &command, const QString &folder)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!process.waitForStarted())
        return QString();
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const QByteArray output = process.readAll();
    return DecodeText(output);
}

bool IsPortListening(int port)
{
    // A number outside the port range would test another port after the conversion below; no
    // listener can use it, so it counts as taken.
    if (port < 1 || port > 65535)
        return true;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true; // no socket, no listener of ours either
    const int on = 1;
    // A port whose old connections linger in TIME_WAIT is free for a listener.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool taken =
        ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0;
    ::close(fd);
    return taken;
}

QString FormatDuration(std::int64_t milliseconds)
{
    // Halves go to the even second, as the default rounding mode does.
    const auto seconds =
        static_cast<std::int64_t>(std::nearbyint(static_cast<double>(milliseconds) / 1000.0));
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = (seconds % 3600) / 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::int64_t CalcRemainingTime(std::int64_t done, std::int64_t total, std::int64_t elapsed)
{
    if (done == 0 || total == 0)
        return 0;
    const double ratio = static_cast<double>(done) / static_cast<double>(total);
    const double remaining = static_cast<double>(elapsed) / ratio - static_cast<double>(elapsed);
    // A tiny share done gives a quotient beyond the 64-bit range, where the conversion is
    // undefined; such an estimate means "no end in sight".
    constexpr double Limit = 9223372036854775807.0;
    if (!(std::abs(remaining) < Limit))
        return remaining < 0 ? std::numeric_limits<std::int64_t>::min()
                             : std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(remaining);
}

} // namespace tolvane
