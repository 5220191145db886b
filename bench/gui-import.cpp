// The run page of the workbench, offscreen, running a saved session against the database rig
// as the wizard's last page does: gui-import <session file>. The rig's logon comes from the
// environment (TOLVANE_RIG_*). Exits 0 when the run succeeded.
#include "core/app/UTolvane2.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/model/UConvertSession.h"
#include "data/access/universal/UUniConnection.h"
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: gui-import <session file>\n");
        return 2;
    }
    int exitCode = 1;
    {
        TDBConvertApp &app = TTolvane2::Instance();
        TUniConnection &connection = app.TargetDBFactory()->GetConnection();
        connection.LoginPrompt = false;
        connection.SetServer(qEnvironmentVariable("TOLVANE_RIG_SERVER"));
        connection.SetPort(qEnvironmentVariable("TOLVANE_RIG_PORT").toInt());
        connection.SetDatabase(qEnvironmentVariable("TOLVANE_RIG_DATABASE"));
        connection.SetUsername(qEnvironmentVariable("TOLVANE_RIG_USER"));
        connection.SetPassword(qEnvironmentVariable("TOLVANE_RIG_PASSWORD"));
        connection.Connect();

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
