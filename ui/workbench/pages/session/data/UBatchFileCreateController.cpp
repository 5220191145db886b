#include "ui/workbench/pages/session/data/UBatchFileCreateController.h"

#include "platform/UFileIO.h"
#include "platform/UFileNames.h"
#include "platform/UPrompter.h"

#include <QFileInfo>

namespace tolvane {

namespace {

QString WithKind(const QString &kind, const char *side)
{
    return kind.isEmpty() ? QString() : kind + QLatin1String(side);
}

} // namespace

void TBatchFileCreateController::SetBatchKind(const QString &kind)
{
    if (kind.toLower() != QLatin1String("task"))
        return;
    SessionFileLabel = QStringLiteral("Task File");
    FOptions.Kind = QStringLiteral("task");
}

void TBatchFileCreateController::SetSessionFile(const QString &fileName)
{
    SessionFile = fileName;
    DeriveFileNames();
}

void TBatchFileCreateController::DeriveFileNames()
{
    const QString base = RemoveFileExt(SessionFile);
    LogFile = base + QStringLiteral(".log");
    // What it writes is a shell script (UBatchOptions).
    BatchFile = base + QStringLiteral(".sh");
}

QString TBatchFileCreateController::SourceDBType() const
{
    return WithKind(FOptions.GetSourceDBKind(), " (Source DB)");
}

QString TBatchFileCreateController::DestDBType() const
{
    return WithKind(FOptions.GetTargetDBKind(), " (Target DB)");
}

TLogonBatchOptions &TBatchFileCreateController::NamedOptions()
{
    // Typed relative, a name would name another file, or none, where the batch file runs.
    FOptions.SessionFileName = AbsolutePath(SessionFile);
    FOptions.LogFileName = AbsolutePath(LogFile);
    FOptions.BatchFileName = AbsolutePath(BatchFile);
    return FOptions;
}

QString TBatchFileCreateController::SourceDBOptionString()
{
    return NamedOptions().GetSourceLogonText();
}

QString TBatchFileCreateController::DestDBOptionString()
{
    return NamedOptions().GetTargetLogonText();
}

QString TBatchFileCreateController::CommandLine()
{
    return NamedOptions().GetCommandLine();
}

bool TBatchFileCreateController::SaveBatch()
{
    if (!NamedOptions().Validate()) {
        Prompter().MessageDlg(FOptions.Message, mtInformation, mbOK);
        return false;
    }
    if (!MayWriteBatchFile())
        return false;
    FOptions.SaveBatchFile();
    return true;
}

bool TBatchFileCreateController::MayWriteBatchFile()
{
    // The batch file takes the place of what its name holds: never the session or the log it
    // runs with, and any other file only when the user says so.
    const QString &batch = FOptions.BatchFileName;
    if (IsSameFile(batch, FOptions.SessionFileName) || IsSameFile(batch, FOptions.LogFileName)) {
        Prompter().MessageDlg(QStringLiteral("The batch file can not be the session file or the log file."),
                              mtInformation, mbOK);
        return false;
    }
    return !QFileInfo::exists(batch)
           || Prompter().MessageDlg(batch
                                        + QStringLiteral(" already exists.\r\nDo you want to replace it?"),
                                    mtConfirmation, mbYes | mbNo)
                  == mrYes;
}

bool TBatchFileCreateController::btnOKClick()
{
    if (!SaveBatch())
        return false;
    const QString &batchFile = FOptions.BatchFileName;
    Prompter().MessageDlg(QStringLiteral("File ") + batchFile + QStringLiteral(" Created."),
                          mtInformation, mbOK);
    Confirmed = true;
    // The file is made; a desktop without a program for it is said here, not only on stderr.
    if (OpenBatchFile && !OpenBatchFile(batchFile))
        Prompter().MessageDlg(QStringLiteral("Can not open ") + batchFile
                                  + QStringLiteral(": no program of the desktop opens it."),
                              mtWarning, mbOK);
    return true;
}

bool TBatchFileCreateController::btnScheduleTaskClick()
{
    if (!SaveBatch())
        return false;
    if (ScheduleTask)
        ScheduleTask(FOptions.BatchFileName);
    Confirmed = true;
    return true;
}

void TBatchFileCreateController::btnCancelClick()
{
    Confirmed = false;
}

} // namespace tolvane
