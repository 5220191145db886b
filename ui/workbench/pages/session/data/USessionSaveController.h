#pragma once
// The rules of the "Save Session" dialog: the file name the user typed made complete (a bare
// name goes to the documents folder's "Tolvane2", blanks as "_", the default extension added)
// and checked before anything is written; the buttons' results.
#include <QString>

#include <functional>

namespace tolvane {

class TSessionSaveController
{
public:
    // What the dialog's file edit shows and the user edits.
    QString FileName;
    QString Filter;
    QString DefaultExt;
    // The file the session was opened from or last saved to; empty for a new session.
    QString OwnFileName;
    // The text of lblSessionDesc.
    QString Description;
    bool Saved = false;
    bool MakeBatch = false;
    // Puts the focus on the file edit after a check failed; the dialog sets it.
    std::function<void()> FocusFileEdit;

    // "Save Session (" + the caption, its line breaks as two blanks, + ")".
    void SetCaption(const QString &sessionCaption);
    // Completes FileName; false, after the message and with the focus on the edit, when the
    // name is empty or a folder's, no file can be created under it, it names a file that is not
    // a session, or the user does not want another session's file replaced.
    bool ValidateFileName();

    // Each answers whether the dialog closes.
    bool btnSaveClick();
    bool btnBatchClick();
    void btnCancelClick();

private:
    bool Refuse(const QString &message);
    // "Can not create Session file …", with why.
    bool RefuseCreate(const QString &name, const QString &why);
    // Whether the existing file may be replaced: a session file, asked about unless it is the
    // session's own.
    bool MayReplace(const QString &name);
};

} // namespace tolvane
