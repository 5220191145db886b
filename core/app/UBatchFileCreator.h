#pragma once
#include <QLatin1String>
#include <QObject>
#include <QString>

#include <memory>

namespace tolvane {

class TDBLogonOption;
class TLogonBatchOptions;

// What the batch-file creator needs of the "Create Batch File" dialog. The dialog is the
// workbench's (created by its qualified name); the engine never includes a widget, so it
// reaches the dialog through this interface.
class IBatchFileDialog
{
public:
    virtual ~IBatchFileDialog() = default;
    // The options the dialog edits, validates and saves.
    virtual TLogonBatchOptions &BatchOptions() = 0;
    // "task" in any case switches the dialog to its task mode; other words change nothing.
    virtual void SetBatchKind(const QString &kind) = 0;
    // Presets the session file and proposes the log and batch file names from it.
    virtual void SetSessionFile(const QString &fileName) = 0;
    // Shows the dialog modally; answers its modal result.
    virtual int Execute() = 0;
};

// Opens the "Create Batch File" dialog.
class TBatchFileCreator
{
public:
    virtual ~TBatchFileCreator() = default;
    void Execute();
    // With the session file preset.
    void ExecuteForSession(const QString &sessionFileName);

protected:
    // A new dialog; an IBatchFileDialog.
    virtual std::unique_ptr<QObject> CreateDialog() = 0;

private:
    void Show(const QString &sessionFileName);
};

// The batch-file creator of a program with databases: its dialog saves the logons of both
// sides into the session file before it writes the batch file.
class TLogonBatchFileCreator : public TBatchFileCreator
{
public:
    static constexpr QLatin1String DialogClassName{
        "ULogonBatchFileCreateDlg.TLogonBatchFileCreateDlg"};

    // Either logon option may be absent; neither is owned.
    TLogonBatchFileCreator(TDBLogonOption *sourceLogonOption, TDBLogonOption *targetLogonOption);

    // Empty, or "task" for the dialog's task mode.
    QString Kind;

protected:
    std::unique_ptr<QObject> CreateDialog() override;

private:
    TDBLogonOption *FSourceLogonOption;
    TDBLogonOption *FTargetLogonOption;
};

} // namespace tolvane
