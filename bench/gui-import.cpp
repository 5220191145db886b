// The run page of the workbench, offscreen, running a saved session against the database rig
// as the wizard's last page does: gui-import <session file> <logon parameter>... The logon
// takes the command line's name=value parameters (db2_server=...), so that both connect alike.
// Exits 0 when the run succeeded.
#include "core/app/UTolvane2.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/model/UConvertSession.h"
#include "core/db/logon/UDBLogon.h"
#include "platform/UStringList.h"
#include "ui/workbench/run/UConvertExecuteUIPackages.h"
#include "ui/workbench/run/UOutputDlg.h"
#include "ui/workbench/run/data/UConvertSessionExecuteController.h"

#include <QApplication>

#include <cstdio>

using namespace tolvane;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: gui-import <session file> <logon parameter>...\n");
        return 2;
    }
    int exitCode = 1;
    {
        TDBConvertApp &app = TTolvane2::Instance();
        TStringList logon;
        for (int i = 2; i < argc; ++i)
            logon.Add(QString::fromLocal8Bit(argv[i]));
        if (!app.TargetDBFactory()->GetLogon().LogonByCommandLine(logon))
            return 1;

        std::unique_ptr<TTaskSession> session =
            app.SessionObjectFactory()->NewSession(QString::fromLocal8Bit(argv[1]));
        TOutputDlg page;
        TFormSingleExecuteUIPackage package;
        package.Bind(&page);
        TConvertSessionExecuteController controller;
        controller.SetSession(dynamic_cast<TConvertSession *>(session.get()));
        controller.Init(&package);
        page.OnStop = [&controller](QObject *) { controller.Stop(); };
        page.show();
        page.SetRunningState();
        const bool ran = controller.Run();
        page.SetFinishedState();
        exitCode = ran ? 0 : 1;
    }
    TApp::FreeInstance();
    return exitCode;
}
