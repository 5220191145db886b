#pragma once
// Saving and loading the session of a wizard: the views are saved into the models (or filled
// from them) around the session manager's save and the session's load.
#include <QString>

#include <exception>

namespace tolvane {

class TConvertSession;
class TConvertSessionFormMapper;
class TSessionManager;

class TConvertSessionSaveLoadAgent
{
public:
    // Neither is owned; the manager is the application's unless one is set.
    explicit TConvertSessionSaveLoadAgent(TConvertSessionFormMapper &formMapper)
        : FFormMapper(formMapper)
    {
    }

    TConvertSession *Session = nullptr;
    TSessionManager *Manager = nullptr;

    // Whether the run page may close: an unchanged or blank session closes at once, a changed
    // one after the user answered No, or Yes and saved it. It stays open after Cancel in the
    // save dialog, when the pages' checks fail, and when the save fails (the error is shown).
    bool QuerySaveOnClose();
    // True when the session file exists after the save; false when a check failed.
    bool SaveSession();
    // Raises, before anything is read into the session, when the file holds a session of
    // another kind than this one's.
    void LoadSession(const QString &fileName);

private:
    bool SaveBeforeClose();
    static void ShowSaveError(const std::exception &error);
    TSessionManager &SessionManager() const;

    TConvertSessionFormMapper &FFormMapper;
};

} // namespace tolvane
