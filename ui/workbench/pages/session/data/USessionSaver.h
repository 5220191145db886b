#pragma once
// One question about, or one save of, a session: whether it is worth saving, the question
// "Save changed session now?", and the "Save Session" dialog followed by the save itself.
#include <QLatin1String>
#include <QString>

namespace tolvane {

class TSessionManager;
class TSessionSaveController;
class TTaskSession;

// What the saver needs of the "Save Session" dialog, which the workbench registers under
// ISessionSaveDialog::ClassName.
class ISessionSaveDialog
{
public:
    static constexpr QLatin1String ClassName{"USessionSaveDlg.TSessionSaveDlg"};

    virtual ~ISessionSaveDialog() = default;
    virtual TSessionSaveController &Controller() = 0;
    // Shows the dialog modally; answers whether the user saved.
    virtual bool Execute() = 0;
};

class TSessionSaver
{
public:
    explicit TSessionSaver(TTaskSession &session) : FSession(session) {}

    // Not blank and changed since its file was written.
    bool ShouldSave() const;
    // False when there is nothing to save, else whether the user answers Yes to "Save changed
    // session now?".
    bool AskSave() const;
    // The dialog starts with the session's file name; when the user confirms, the session is
    // saved under the name the dialog made complete. False when the user cancelled.
    bool SaveWithDialog();

    // The user chose "Save && Make Batch File".
    bool MakeBatch() const { return FMakeBatch; }

private:
    TTaskSession &FSession;
    bool FMakeBatch = false;
};

// The session manager's questions. Whether the user wants the changed session saved (false
// also when there is nothing to save).
bool ConfirmSaveChanged(TTaskSession &session);
// Saves through the dialog; true when the user confirmed it and the session's file exists
// afterwards (false when cancelled, also for a session saved before). After "Save && Make Batch
// File" the manager's batch-file creator opens its dialog for the file. An error of the write
// reaches the caller.
bool SaveSession(TSessionManager &manager, TTaskSession &session);

} // namespace tolvane
