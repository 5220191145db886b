#include "core/app/UTolvane2.h"
#include "ui/base/UGuard.h"
#include "ui/workbench/UMainForm.h"

#include <QCoreApplication>

#include <memory>

using namespace tolvane;

int main(int argc, char **argv)
{
    // Any parameter selects command-line mode, which a scheduled run starts without a
    // display: it runs on the core application and never touches the window system.
    std::unique_ptr<QCoreApplication> qtApp;
    if (argc > 1)
        qtApp = std::make_unique<QCoreApplication>(argc, argv);
    else
        qtApp = std::make_unique<TGuardedApplication>(argc, argv);
    TTolvane::SetMainFormRunner(RunMainForm);
    return RunApplication([]() -> TApp & { return TTolvane2::Instance(); });
}
