#pragma once
// The rules of the "Create Batch File" dialog: the kind of file it names, the log and batch
// file names proposed from the session file, the texts that show the two logons, and saving
// the batch file with its checks and messages.
#include "core/app/UBatchOptions.h"

#include <QString>

#include <functional>

namespace tolvane {

class TBatchFileCreateController
{
public:
    // The texts of the three file edits and of the session file's label.
    QString SessionFileLabel = QStringLiteral("Session File");
    QString SessionFile;
    QString LogFile;
    QString BatchFile;
    // The user made the batch file (OK or Create && Schedule Task).
    bool Confirmed = false;
    // Opens the new batch file for reading (false when nothing could), and hands it to the
    // task scheduler; the dialog sets them.
    std::function<bool(const QString &batchFile)> OpenBatchFile;
    std::function<void(const QString &batchFile)> ScheduleTask;

    TLogonBatchOptions &BatchOptions() { return FOptions; }

    // "task" in any case names a task file; other kinds change nothing.
    void SetBatchKind(const QString &kind);
    // The session file, and the log and batch files proposed beside it.
    void SetSessionFile(const QString &fileName);
    void DeriveFileNames();

    // The logons as the dialog shows them: the kind + " (Source DB)" / " (Target DB)", and
    // which logon the batch file's command line uses for the session file shown; empty
    // without that logon.
    QString SourceDBType() const;
    QString DestDBType() const;
    QString SourceDBOptionString();
    QString DestDBOptionString();
    // The command line the batch file will hold, for the names shown.
    QString CommandLine();

    // The three names into the options; when they pass their checks the batch file is written,
    // else their message is shown. Errors while writing propagate.
    bool SaveBatch();
    // Each answers whether the dialog closes.
    bool btnOKClick();
    bool btnScheduleTaskClick();
    void btnCancelClick();

private:
    // The three names into the options.
    TLogonBatchOptions &NamedOptions();
    // False, having said why, for a batch file named as the session or the log file, or an
    // existing file the user does not want replaced.
    bool MayWriteBatchFile();

    TLogonBatchOptions FOptions;
};

} // namespace tolvane
