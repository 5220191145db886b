/*
 * Opens the main window's small dialogs and remembers whether the automatic start-task dialog has
 * been shown.
 */
#include "ui/workbench/shell/UDialogFactory.h"

#include "ui/workbench/report/UNotifyUpdateDlg.h"
#include "ui/workbench/shell/UAboutBoxDialog.h"
#include "ui/workbench/shell/UAppSettings.h"
#include "ui/workbench/shell/UStartTaskDlg.h"

namespace tolvane {

void TDialogFactory::ShowAbout()
{
    TAboutBoxDialog about(FOwner);
    about.Texts.ProductName = QStringLiteral("Tolvane2");
    about.Texts.Copyright = QStringLiteral("Copyright (C) Tolvane2 developers");
    about.Texts.Comments = QStringLiteral("Imports XML files into DB2 tables.");
    about.Execute();
}

void TDialogFactory::ShowStartTask()
{
    TStartTaskDlg::Execute(FHost, FOwner);
}

void TDialogFactory::ShowStartTaskOnce()
{
    // Only this method sets the flag: a start-task dialog opened directly through ShowStartTask
    // does not keep the automatic one from appearing later.
    if (!TAppSettings::ShowLaunch() || FStartTaskShown)
        return;
    ShowStartTask();
    FStartTaskShown = true;
}

void TDialogFactory::CheckUpdate()
{
    TNotifyUpdateDlg::CheckUpdate();
}

} // namespace tolvane
