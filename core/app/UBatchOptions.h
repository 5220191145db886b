#pragma once
#include <QString>

namespace tolvane {

class TDBLogonOption;

// The three file names of a batch file that replays a saved session without the window, as the
// "Create Batch File" dialog edits them, and the writing of the batch file.
class TBatchOptions
{
public:
    virtual ~TBatchOptions() = default;

    // The parameter that names the session file: "session", or "task" in the dialog's task
    // mode.
    QString Kind = QStringLiteral("session");
    QString SessionFileName;
    QString LogFileName;
    QString BatchFileName;
    // Why the last Validate failed.
    QString Message;

    // True when all three names are given; else false with Message naming the first missing.
    virtual bool Validate();
    virtual void SaveBatchFile() = 0;

    // The full path of the running program.
    static QString GetExeName();

protected:
    // The batch file is a shell script of one command line that runs the program with the
    // session and the log file; every argument is quoted for the shell. It holds no password.
    void WriteBatchFile() const;
};

// The batch options of a program with databases: before the batch file is written, the logon
// of each database side is saved into the session file ("SourceDB", "TargetDB"), where the
// command line finds it.
class TLogonBatchOptions : public TBatchOptions
{
public:
    // Not owned; either may be absent.
    TDBLogonOption *SourceLogonOption = nullptr;
    TDBLogonOption *TargetLogonOption = nullptr;

    QString GetSourceDBKind() const;
    QString GetTargetDBKind() const;
    // The logon's command-line parameters as the dialog shows them, the password as "******".
    QString GetSourceParamsText() const;
    QString GetTargetParamsText() const;

    // Each logon's own validation first, then the file names.
    bool Validate() override;
    void SaveBatchFile() override;
};

// The parameter text of a logon with the value of its password parameter replaced by six
// asterisks.
QString HidePasswordParam(const QString &paramsText, const QString &password);

} // namespace tolvane
