/*
 * Collects the rows that a run rejects in a file of their own, opened only when the first one
 * arrives. Bind takes the name and columns from the reader, StartCreate clears the state of the
 * previous item, WriteRow copies the reader's current row, and Finish closes the file and removes
 * it if nothing was written. Errors of type Exception met while opening, writing or closing end in
 * ReportFailure instead of reaching the run.
 */
#include "core/write/UBadFileCreator.h"

#include "core/base/ULog.h"
#include "core/read/UDataReader.h"
#include "platform/UCleanupLog.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolvane {

namespace {

// Private like the run's log: the rejected rows are the user's data.
constexpr int BadFileMode = 0600;

} // namespace

TBadFileCreator::TBadFileCreator()
{
    FWriter.SetEncoding(QStringLiteral("UTF-8 + BOM"));
    FWriter.SetCreateMode(BadFileMode);
}

TBadFileCreator::~TBadFileCreator()
{
    FHasRows = true;
    // An exception that leaves a destructor ends the program, and Close can still let one out, for
    // example from an OnFailure handler that throws.
    try {
        Close();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Closing the bad file"));
    }
}

void TBadFileCreator::Bind(TDataReader &reader)
{
    // Only the pointer is kept, and WriteRow reads values through it, so the reader must outlive
    // the last rejected row.
    FReader = &reader;
    FBadFileName = reader.GetBadFileName();
    FWriter.SetDelimiter(QStringLiteral(","));
    FWriter.SetQuoteChar(u'"');
    FWriter.SetHasHeader(reader.HasHeader());
    FColumnCount = reader.GetFieldCount();
    QStringList names;
    for (int i = 0; i < FColumnCount; ++i)
        names.append(reader.GetFieldName(i));
    FWriter.SetColumns(names);
    FWriter.SetHeaderSourceColumns(names);
}

void TBadFileCreator::StartCreate()
{
    FHasRows = false;
    // An empty error text is what lets ReportFailure call OnFailure again for the next item.
    FErrorText.clear();
}

void TBadFileCreator::ReportFailure(const QString &step, const Exception &error)
{
    QString reason = error.Message();
    // "I/O error 36" alone does not tell the user what to change.
    if (const auto *ioError = dynamic_cast<const EInOutError *>(&error))
        reason += QStringLiteral(" (") + SystemErrorText(ioError->ErrorCode()) + u')';
    TLog::GetGlobalLogger().Debug(step + reason);
    // When opening fails, WriteRow reports twice for the same row: the open error, then "Bad file
    // not open". Both go to the debug log, but only the first, which holds the cause, is kept and
    // passed on.
    if (!FErrorText.isEmpty())
        return;
    FErrorText = QStringLiteral("Cannot write the bad file ") + EscapeControlChars(FBadFileName)
                 + QStringLiteral(": ") + reason;
    if (OnFailure)
        OnFailure(FErrorText);
    else
        TLog::GetGlobalLogger().Error(FErrorText);
}

void TBadFileCreator::Open()
{
    FHasRows = false;
    if (CheckFileCreatable(FBadFileName).isEmpty()) {
        // The folder takes new files, and still the file may not be made there: a name that
        // another account planted in a shared folder cannot be moved aside.
        try {
            OpenAs(FBadFileName);
            return;
        } catch (const Exception &error) {
            TLog::GetGlobalLogger().Debug(QStringLiteral("Create bad file error: ")
                                          + error.Message());
        }
    }
    const QString folder = QDir(DocumentsFolder()).filePath(QStringLiteral("Tolvane2"));
    ForceFolders(folder);
    // Only the last part of the path is kept: "/data/in/a.bad" becomes "a.bad" in the fallback
    // folder.
    OpenAs(QDir(folder).filePath(QFileInfo(FBadFileName).fileName()));
}

void TBadFileCreator::OpenAs(const QString &fileName)
{
    FBadFileName = fileName;
    FWriter.SetFileName(fileName);
    FWriter.BeforeWork();
    // Set only after BeforeWork succeeded, so a failed open leaves it false and the next rejected
    // row tries again.
    FOpen = true;
}

void TBadFileCreator::WriteRow()
{
    if (!FOpen) {
        try {
            Open();
        } catch (const Exception &error) {
            ReportFailure(QStringLiteral("Create bad file error: "), error);
        }
    }
    try {
        if (!FOpen || !FReader)
            throw EFCreateError(QStringLiteral("Bad file not open: ")
                              + EscapeControlChars(FBadFileName));
        FWriter.BeginRecord();
        for (int i = 0; i < FColumnCount; ++i)
            FWriter.SetValue(i, FReader->GetValue(i));
        FWriter.Write();
        // Each row reaches the disk at once: a run that ends abnormally keeps what it rejected.
        FWriter.Flush();
        // A row counts only once it is flushed; a failure before this line leaves the flag as it
        // was.
        FHasRows = true;
    } catch (const Exception &error) {
        ReportFailure(QStringLiteral("Write bad file error: "), error);
    }
}

void TBadFileCreator::WriteText(const QString &text)
{
    if (FBadFileName.isEmpty())
        return;
    try {
        WriteFileBytes(FBadFileName, (text + QStringLiteral("\r\n")).toUtf8(), TFileWrite::Append,
                       BadFileMode);
        FHasRows = true;
    } catch (const Exception &error) {
        ReportFailure(QStringLiteral("Write bad file error: "), error);
    }
}

void TBadFileCreator::Finish()
{
    Close();
    DeleteIfEmpty();
}

void TBadFileCreator::Close()
{
    if (!FOpen)
        return;
    // Cleared before AfterWork, so a close that fails is not repeated by a later Close, such as
    // the destructor's.
    FOpen = false;
    try {
        FWriter.AfterWork();
    } catch (const Exception &error) {
        ReportFailure(QStringLiteral("Close bad file error: "), error);
    }
}

void TBadFileCreator::DeleteIfEmpty()
{
    if (!FHasRows && !FBadFileName.isEmpty())
        QFile::remove(FBadFileName);
}

} // namespace tolvane
