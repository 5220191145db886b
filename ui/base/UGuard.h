#pragma once
// No exception crosses Qt's event dispatch. Event handlers and slots run their work inside
// Guarded (platform/UGuard.h: the error goes to the handler the program installed, the silent
// abort ends the action quietly); the application's notify catches whatever a handler let
// through, as a backstop, and hands it to the same place. Its notify is also where an event
// interceptor stands between the application and the receivers it watches.
#include "platform/UGuard.h"

#include <QApplication>

#include <functional>

namespace tolvane {

// Stands between the application and the receivers it watches, as a replaced window procedure
// does: it may act before and after everything the receiver makes of an event (the
// application's and the receiver's event filters, the receiver's own handler), or keep the event
// from all of them. It sees the events sent to a receiver itself, not those a child passes up.
class IEventInterceptor
{
public:
    virtual ~IEventInterceptor() = default;
    // Asked for every event, so it must be quick.
    virtual bool Intercepts(const QObject *receiver) const = 0;
    // Handles the event; deliver() hands it on as the application would and gives its result.
    virtual bool Deliver(QObject *receiver, QEvent *event,
                         const std::function<bool()> &deliver) = 0;
};

// The guarded application routes every event through the interceptor (one at most; nullptr
// removes it).
void SetEventInterceptor(IEventInterceptor *interceptor);

class TGuardedApplication : public QApplication
{
    Q_OBJECT

public:
    TGuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace tolvane
