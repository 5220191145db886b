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
    // The batch file's command line, as the file holds it and the dialog shows it.
    QString GetCommandLine() const;

protected:
    // The batch file is a shell script of one command line that runs the program with the
    // session and the log file; every argument is quoted for the shell. It holds no password.
    void WriteBatchFile() const;
};

// The batch options of a program with databases: the command line logs on with the logon of
// each database side found in the session file ("SourceDB", "TargetDB"). The window's logon of
// each side is saved into the session file before the batch file is written, over the logon the
// file held, its password stored and the file made private to the user.
class TLogonBatchOptions : public TBatchOptions
{
public:
    // Not owned; either may be absent.
    TDBLogonOption *SourceLogonOption = nullptr;
    TDBLogonOption *TargetLogonOption = nullptr;

    QString GetSourceDBKind() const;
    QString GetTargetDBKind() const;
    // Which logon the command line will use for the side: the window's, written into the session
    // file with its password. Empty without that side's option.
    QString GetSourceLogonText() const;
    QString GetTargetLogonText() const;
    // The logon's command-line parameter text with its password shown as six asterisks; empty
    // without that side's option.
    QString GetSourceParamsText() const;
    QString GetTargetParamsText() const;

    // The logons that will be written are checked first, then the file names.
    bool Validate() override;
    void SaveBatchFile() override;

private:
    // What the dialog says of the logon written into the session file.
    static QString LogonText(const TDBLogonOption *option);
};

} // namespace tolvane
