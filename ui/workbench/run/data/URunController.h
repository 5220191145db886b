#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace tolvane {

// Holds a run of the engine started from a window together: while it runs, the controls that
// could start a second run or change the session are disabled, the window may not close, and
// Stop asks the engine to end after its current row. The engine serves the event loop inside
// its row loop, so these controls would otherwise stay live during the run.
//
// Controls are QObjects whose "enabled" property is switched: widgets and actions alike.
class TRunController
{
public:
    enum class TState { Idle, Running, Finished };
    // A global run holds the other windows (the engine's runs on the logged-on connection); a
    // window's run holds only its own controls (an SQL window on a connection of its own).
    enum class TScope { Global, Window };

    explicit TRunController(TScope scope = TScope::Global);
    ~TRunController();
    TRunController(const TRunController &) = delete;
    TRunController &operator=(const TRunController &) = delete;

    // Disabled while this controller's run goes on, enabled again after it.
    void AddGuarded(QObject *control);
    // Enabled only while this controller's run goes on.
    void AddStopControl(QObject *control);
    // Disabled while any run goes on (the main window's commands that open or run sessions).
    static void AddGlobalGuarded(QObject *control);
    // A global run goes on.
    static bool RunInProgress();
    // What the user is told when a run holds off what they asked for.
    static QString InProgressText();

    // Running: the guarded controls off, the stop controls on. False, and nothing changes,
    // when this run or a global one goes on already.
    bool BeginRun();
    // Finished: the guarded controls on, the stop controls off. Nothing when not running.
    void EndRun();
    // BeginRun, the run, EndRun whatever happens; an error of the run propagates after EndRun.
    // False when the run could not begin.
    bool Run(const std::function<void()> &run);

    // Fires OnStop while running; otherwise nothing. Answers whether it did.
    bool Stop();
    // The close query of the window: closing waits until the run has ended.
    bool CanClose() const { return FState != TState::Running; }
    TState State() const { return FState; }

    // Sets the flag the engine's row loop reads.
    std::function<void()> OnStop;

private:
    static void SetEnabled(const QList<QPointer<QObject>> &controls, bool enabled);

    TScope FScope;
    TState FState = TState::Idle;
    QList<QPointer<QObject>> FGuarded;
    QList<QPointer<QObject>> FStopControls;
};

} // namespace tolvane
