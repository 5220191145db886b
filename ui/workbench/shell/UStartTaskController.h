#pragma once
// The rules of the start-task dialog: its caption, the recent 1-to-1 and N-to-1 session files
// it offers, the "do not show on start" setting, and where each link leads. Every link hands
// the work to the main window and then asks the dialog to close, after the work has ended.
#include <QString>
#include <QStringList>

#include <functional>

namespace tolvane {

class TVxMruList;

// What the start-task dialog asks of the main window: its four import actions and the opening
// of a recent session file.
class IStartTaskHost
{
public:
    virtual ~IStartTaskHost() = default;
    virtual void act1To1Execute() = 0;
    virtual void actNTo1Execute() = 0;
    virtual void actOpen1To1SessionExecute() = 0;
    virtual void actOpenNTo1SessionExecute() = 0;
    virtual void Open1To1Session(const QString &fileName) = 0;
    virtual void OpenNTo1Session(const QString &fileName) = 0;
};

class TStartTaskController
{
public:
    explicit TStartTaskController(IStartTaskHost &host);

    // The settings-store keys of the two recent lists.
    static const QString &FileSessionsKey();   // "Software\Brenvoll\Tolvane2\SessionList"
    static const QString &FolderSessionsKey(); // "...\NTo1SessionList"

    // Sets the caption, reads both recent lists (most recent first) and the setting.
    void FormCreate();

    const QString &Caption() const { return FCaption; }
    const QStringList &FileSessions() const { return FFileSessions; }
    const QStringList &FolderSessions() const { return FFolderSessions; }
    bool NotShow() const { return FNotShow; }

    void alblWizardImportFileClick();
    void alblWizardImportFolderClick();
    void alblOpenFileSessionClick();
    void alblOpenFolderSessionClick();
    // A recent-session menu item: its caption is the file.
    void FileSessionClick(const QString &fileName);
    void FolderSessionClick(const QString &fileName);
    void btnCloseClick();
    // Saves the setting at once.
    void chkNotShowClick(bool checked);

    void mlFileSessionsEnumText(TVxMruList &sender, const QString &value, int index);
    void mlFolderSessionsEnumText(TVxMruList &sender, const QString &value, int index);

    // The dialog closes.
    std::function<void()> OnClose;

private:
    void ReadList(const QString &key, void (TStartTaskController::*handler)(TVxMruList &,
                                                                            const QString &, int));
    // Runs the main window's work, then closes.
    void RunAndClose(const std::function<void()> &work);

    IStartTaskHost &FHost;
    QString FCaption;
    QStringList FFileSessions;
    QStringList FFolderSessions;
    bool FNotShow = false;
};

} // namespace tolvane
