#include "core/app/UCmdLineProcessor.h"
#include "core/app/UTolvane2.h"
#include "data/memory/UDlStartup.h"
#include "ui/base/UGuard.h"
#include "ui/workbench/UMainForm.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <memory>

using namespace tolvane;

int main(int argc, char **argv)
{
    // The application objects read a copy of the arguments; the process's own lose their
    // passwords now, before anything slow gives others time to read them.
    TArgumentCopy arguments(argc, argv);
    HideArgumentPasswords(argc, argv);
    // The data layer's tables, hooks and regional-format snapshot exist before any connection
    // or dataset, whichever mode runs.
    InitializeDataLayer();
    // Any parameter selects command-line mode, which a scheduled run starts without a
    // display: it runs on the core application and never touches the window system.
    std::unique_ptr<QCoreApplication> qtApp;
    if (argc > 1) {
        qtApp = std::make_unique<QCoreApplication>(arguments.Count(), arguments.Values());
    } else if (HasGraphicalSession(QProcessEnvironment::systemEnvironment())) {
        qtApp = std::make_unique<TGuardedApplication>(arguments.Count(), arguments.Values());
        InstallGUIHooks();
    } else {
        WriteToStderr(NoGraphicalSessionMessage());
        return ecFailed;
    }
    TTolvane::SetMainFormRunner(RunMainForm);
    return RunApplication([]() -> TApp & { return TTolvane2::Instance(); });
}
