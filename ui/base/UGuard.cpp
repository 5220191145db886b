#include "ui/base/UGuard.h"

#include "ui/base/UPrompter.h"

namespace tolvane {

TGuardedApplication::TGuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    InstallQtPrompter();
}

bool TGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    Guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace tolvane
