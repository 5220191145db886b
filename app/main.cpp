#include "core/app/UCmdLineProcessor.h"
#include "core/app/UTolvane2.h"
#include "ui/base/UGuard.h"
#include "ui/workbench/UMainForm.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <memory>

using namespace tolvane;

int main(int argc, char **argv)
{
    // Any parameter selects command-line mode, which a scheduled run starts without a
    // display: it runs on the core application and never touches the window system.
    std::unique_ptr<QCoreApplication> qtApp;
    if (argc > 1) {
        qtApp = std::make_unique<QCoreApplication>(argc, argv);
    } else if (HasGraphicalSession(QProcessEnvironment::systemEnvironment())) {
        qtApp = std::make_unique<TGuardedApplication>(argc, argv);
        InstallGUIHooks();
    } else {
        WriteToStderr(NoGraphicalSessionMessage());
        return ecFailed;
    }
    TTolvane::SetMainFormRunner(RunMainForm);
    return RunApplication([&]() -> TApp & {
        TApp &app = TTolvane2::Instance();
        // The application object keeps the arguments it was made with.
        HideArgumentPasswords(argc, argv);
        return app;
    });
}
