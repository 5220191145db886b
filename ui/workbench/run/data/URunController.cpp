/*
 * Keeps runs from overlapping by switching the enabled property of registered controls and by a
 * count of global runs shared by all controllers. BeginRun and EndRun form a pair around the
 * engine's work. Controls are held by QPointer, so one may be destroyed while still listed.
 */
#include "ui/workbench/run/data/URunController.h"

#include "platform/UScopeGuard.h"

#include <QVariant>

namespace tolvane {

namespace {

struct TRunRegistry
{
    QList<QPointer<QObject>> GlobalGuarded;
    int Running = 0;
};

// Main thread only, like every window.
TRunRegistry &Registry()
{
    static TRunRegistry registry;
    return registry;
}

} // namespace

TRunController::TRunController(TScope scope) : FScope(scope) {}

TRunController::~TRunController()
{
    // A controller destroyed during its run (the page torn down by an error) must not leave
    // the other windows locked.
    if (FState == TState::Running)
        EndRun();
}

void TRunController::AddGuarded(QObject *control)
{
    FGuarded.append(control);
}

void TRunController::AddStopControl(QObject *control)
{
    FStopControls.append(control);
}

// Only runs of global scope switch these controls; a window's run leaves them alone.
void TRunController::AddGlobalGuarded(QObject *control)
{
    Registry().GlobalGuarded.append(control);
}

bool TRunController::RunInProgress()
{
    return Registry().Running > 0;
}

QString TRunController::InProgressText()
{
    return QStringLiteral("A run is still in progress. Stop it first.");
}

bool TRunController::BeginRun()
{
    // A global run blocks both scopes, so Running never passes 1. A window's run is not counted
    // and blocks only its own controller.
    if (RunInProgress() || FState == TState::Running)
        return false;
    FState = TState::Running;
    if (FScope == TScope::Global) {
        ++Registry().Running;
        SetEnabled(Registry().GlobalGuarded, false);
    }
    SetEnabled(FGuarded, false);
    SetEnabled(FStopControls, true);
    return true;
}

void TRunController::EndRun()
{
    // Lets EndRun be called twice: the shared count drops only once for each BeginRun.
    if (FState != TState::Running)
        return;
    FState = TState::Finished;
    SetEnabled(FStopControls, false);
    if (FScope == TScope::Global) {
        --Registry().Running;
        SetEnabled(Registry().GlobalGuarded, true);
    }
    SetEnabled(FGuarded, true);
}

bool TRunController::Run(const std::function<void()> &run)
{
    if (!BeginRun())
        return false;
    // The guard fires on a normal return and on an exception alike, so the controls come back
    // either way.
    const TScopeExit end([this] { EndRun(); });
    run();
    return true;
}

bool TRunController::Stop()
{
    if (FState != TState::Running || !OnStop)
        return false;
    OnStop();
    return true;
}

void TRunController::SetEnabled(const QList<QPointer<QObject>> &controls, bool enabled)
{
    for (const QPointer<QObject> &control : controls)
        if (control)
            control->setProperty("enabled", enabled);
}

} // namespace tolvane
