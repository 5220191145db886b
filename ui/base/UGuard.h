#pragma once
// No exception crosses Qt's event dispatch. Event handlers and slots run their work inside
// Guarded (platform/UGuard.h: the error goes to the handler the program installed, the silent
// abort ends the action quietly); the application's notify catches whatever a handler let
// through, as a backstop, and hands it to the same place.
#include "platform/UGuard.h"

#include <QApplication>

namespace tolvane {

class TGuardedApplication : public QApplication
{
    Q_OBJECT

public:
    TGuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace tolvane
