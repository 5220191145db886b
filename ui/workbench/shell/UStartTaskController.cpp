/*
 * Gathers what the start-task dialog shows and turns its clicks into calls on the host. FormCreate
 * must run first, as it fills the caption, both session lists and the setting. Each link then goes
 * through RunAndClose, which calls the host and afterwards fires OnClose.
 */
#include "ui/workbench/shell/UStartTaskController.h"

#include "ui/widgets/data/UVxMruList.h"
#include "ui/workbench/shell/UAppSettings.h"

namespace tolvane {

TStartTaskController::TStartTaskController(IStartTaskHost &host) : FHost(host)
{
}

const QString &TStartTaskController::FileSessionsKey()
{
    static const QString key = TAppSettings::Key() + QStringLiteral("\\SessionList");
    return key;
}

const QString &TStartTaskController::FolderSessionsKey()
{
    static const QString key = TAppSettings::Key() + QStringLiteral("\\NTo1SessionList");
    return key;
}

void TStartTaskController::FormCreate()
{
    FCaption = QStringLiteral("Start a task - Tolvane2");
    // Emptied first because the handlers append; a second FormCreate would otherwise double the
    // entries.
    FFileSessions.clear();
    FFolderSessions.clear();
    ReadList(FileSessionsKey(), &TStartTaskController::mlFileSessionsEnumText);
    ReadList(FolderSessionsKey(), &TStartTaskController::mlFolderSessionsEnumText);
    // The store holds "show", the check box "do not show", so the value is inverted here and again
    // when it is saved.
    FNotShow = !TAppSettings::ShowLaunch();
}

// Reads one list through a temporary TVxMruList. The key and the callback are in place before the
// list is activated and enumerated, and the member pointer decides which string list receives the
// values.
void TStartTaskController::ReadList(const QString &key,
                                    void (TStartTaskController::*handler)(TVxMruList &,
                                                                          const QString &, int))
{
    TVxMruList list;
    list.SetSubKey(key);
    list.OnEnumText = [this, handler](TVxMruList &sender, const QString &value, int index) {
        (this->*handler)(sender, value, index);
    };
    list.SetActive(true);
    list.EnumItems();
}

void TStartTaskController::mlFileSessionsEnumText(TVxMruList &, const QString &value, int)
{
    FFileSessions.append(value);
}

void TStartTaskController::mlFolderSessionsEnumText(TVxMruList &, const QString &value, int)
{
    FFolderSessions.append(value);
}

// If the work throws, the close is not reached and OnClose does not fire.
void TStartTaskController::RunAndClose(const std::function<void()> &work)
{
    work();
    btnCloseClick();
}

void TStartTaskController::alblWizardImportFileClick()
{
    RunAndClose([this] { FHost.act1To1Execute(); });
}

void TStartTaskController::alblWizardImportFolderClick()
{
    RunAndClose([this] { FHost.actNTo1Execute(); });
}

void TStartTaskController::alblOpenFileSessionClick()
{
    RunAndClose([this] { FHost.actOpen1To1SessionExecute(); });
}

void TStartTaskController::alblOpenFolderSessionClick()
{
    RunAndClose([this] { FHost.actOpenNTo1SessionExecute(); });
}

void TStartTaskController::FileSessionClick(const QString &fileName)
{
    // Capturing by reference is enough, because RunAndClose runs the work before it returns.
    RunAndClose([&] { FHost.Open1To1Session(fileName); });
}

void TStartTaskController::FolderSessionClick(const QString &fileName)
{
    RunAndClose([&] { FHost.OpenNTo1Session(fileName); });
}

void TStartTaskController::btnCloseClick()
{
    // The callback is optional; calling an empty std::function would throw.
    if (OnClose)
        OnClose();
}

void TStartTaskController::chkNotShowClick(bool checked)
{
    FNotShow = checked;
    TAppSettings::SetShowLaunch(!checked);
    TAppSettings::SaveSettings();
}

} // namespace tolvane
