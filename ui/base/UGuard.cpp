#include "ui/base/UGuard.h"

#include "ui/base/UPrompter.h"

#include <QThread>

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
        // Hooked controls live on the user-interface thread: events of other threads pass
        // straight on, and the interceptor is only ever touched from that thread.
        if (QThread::currentThread() == thread() && GInterceptor
            && GInterceptor->Intercepts(receiver))
            handled = GInterceptor->Deliver(receiver, event, [&] {
                return QApplication::notify(receiver, event);
            });
        else
            handled = QApplication::notify(receiver, event);
    });
    return handled;
}

} // namespace tolvane
