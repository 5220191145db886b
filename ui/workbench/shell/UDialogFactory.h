#pragma once
// The small dialogs of the main window: the about box, the start-task dialog (shown by itself at
// most once per run) and the user's update check.
class QWidget;

namespace tolvane {

class IStartTaskHost;

class TDialogFactory
{
public:
    TDialogFactory(IStartTaskHost &host, QWidget *owner) : FHost(host), FOwner(owner) {}

    void ShowAbout();
    void ShowStartTask();
    // Shows the start-task dialog when the setting allows it and it was not shown in this run.
    void ShowStartTaskOnce();
    void CheckUpdate();

private:
    IStartTaskHost &FHost;
    QWidget *FOwner;
    bool FStartTaskShown = false;
};

} // namespace tolvane
