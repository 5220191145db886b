#include "ui/base/UGuard.h"

#include "ui/base/UPrompter.h"

namespace tolvane {

namespace {
IEventInterceptor *GInterceptor = nullptr;
}

void SetEventInterceptor(IEventInterceptor *interceptor)
{
    GInterceptor = interceptor;
}

TGuardedApplication::TGuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    InstallQtPrompter();
}

bool TGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    Guarded([&] {
        if (GInterceptor && GInterceptor->Intercepts(receiver))
            handled = GInterceptor->Deliver(receiver, event, [&] {
                return QApplication::notify(receiver, event);
            });
        else
            handled = QApplication::notify(receiver, event);
    });
    return handled;
}

} // namespace tolvane
