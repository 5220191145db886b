#include "core/read/UFileReader.h"

#include "core/base/ULog.h"
#include "core/read/UFilePreview.h"
#include "core/read/UTxtFileLineCounter.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UFileNames.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace tolvane {

namespace {

// The same regular file (device and inode) with the same size and modification time.
bool SameFileStamp(const struct stat &a, const struct stat &b)
{
    return S_ISREG(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino
           && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
           && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

TFileReader::TFileReader() = default;

TFileReader::~TFileReader() = default;

void TFileReader::SetFileName(const QString &fileName)
{
    const QByteArray encodedName = QFile::encodeName(fileName);
    // The same file, unchanged since it was checked, passes again without being opened: the
    // sample read and the run's set-up each set the name. A stat by name does not wait on a pipe.
    // A file a scan listed is always checked again, through what is opened.
    struct stat info {};
    if (!FListedFile.IsSet() && fileName == FFileName
        && ::stat(encodedName.constData(), &info) == 0 && SameFileStamp(info, FCheckedStamp))
        return;
    FPin.reset();
    // Only a regular file is a source: a folder has no content. The file is opened without
    // blocking and looked at through what was opened: a check by name before a blocking open
    // lets a named pipe swapped in between hold the run until something writes to it. A listed
    // file is opened without following a link the scan did not follow.
    const bool listed = FListedFile.IsSet();
    const int noFollow = listed && !FListedFile.ViaLink ? O_NOFOLLOW : 0;
    const TFileHandle file(
        ::open(encodedName.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow));
    const int openError = errno;
    const bool regular =
        file.IsOpen() && ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode);
    if (listed && ((!file.IsOpen() && openError == ELOOP)
                   || (regular && !FListedFile.SameFile(HandleIdentity(file.Get())))))
        throw Exception(QStringLiteral("The file has changed since the folder was scanned: ")
                        + EscapeControlChars(fileName));
    if (!regular)
        throw Exception(QStringLiteral("Can not find file: ")
                        + (fileName.isEmpty() ? QStringLiteral("no source file is named")
                                              : EscapeControlChars(fileName)));
    if (info.st_size == 0)
        throw Exception(QStringLiteral("The file is empty: ") + EscapeControlChars(fileName));
    if (listed)
        FPin = std::make_unique<TFilePin>(fileName, FListedFile);
    if (UsesLineCount())
        FLineCount = TFileLineCountCache::GetLineCount(fileName);
    FFileName = fileName;
    FCheckedStamp = info;
}

bool TFileReader::IsFileNameColumn(int column) const
{
    return FAddFileNameColumn && column == FFieldNames.size();
}

int TFileReader::GetFieldCount()
{
    return int(FFieldNames.size()) + (FAddFileNameColumn ? 1 : 0);
}

QString TFileReader::GetFieldName(int column)
{
    if (IsFileNameColumn(column))
        return QStringLiteral("FileName");
    if (column < 0 || column >= FFieldNames.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(column));
    return FFieldNames.at(column);
}

QString TFileReader::GetValue(int column)
{
    if (!IsFileNameColumn(column))
        return GetFileValue(column);
    const QString name = QFileInfo(FFileName).fileName();
    return FFileNameWithoutExt ? RemoveFileExt(name) : name;
}

QString TFileReader::GetSourceDescription()
{
    return QStringLiteral("From File: ") + FFileName;
}

// Beside the source: orders.xml gives orders_bad.txt. Text and spreadsheet sources (.txt, .xls,
// .xlsx, exactly in lower case) get a comma-separated .csv bad file instead.
QString TFileReader::GetBadFileName()
{
    const QString name = QFileInfo(FFileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    const bool csv = ext == QLatin1String(".txt") || ext == QLatin1String(".xls")
        || ext == QLatin1String(".xlsx");
    return RemoveFileExt(FFileName) + QStringLiteral("_bad")
        + (csv ? QStringLiteral(".csv") : QStringLiteral(".txt"));
}

bool TFileReader::LogsFilePreview()
{
    return true;
}

bool TFileReader::UsesLineCount()
{
    return true;
}

void TFileReader::LogFileInfo()
{
    if (TDebugHelper::HasMarker(FFileName))
        return;
    TLogger &log = TLog::GetGlobalLogger();
    // Only the debug log reads these lines: a file that cannot be looked at here fails
    // properly when it is read.
    try {
        log.Debug(EscapeControlChars(FFileName));
        log.Debug(GetFileInfoText(FFileName));
        if (UsesLineCount())
            log.Debug(QString::number(FLineCount) + QStringLiteral(" lines"));
        if (LogsFilePreview())
            log.Debug(GetFilePreviewText(FFileName, FLineCount));
    } catch (const Exception &error) {
        log.Debug(QStringLiteral("TFileReader.LogFileInfo ") + error.Message());
    }
    TDebugHelper::AddMarker(FFileName);
}

} // namespace tolvane
