#pragma once
#include "scheduler/platform/UTaskDefinition.h"

#include <QString>

#include <functional>
#include <memory>

namespace tolvane {

// How the system's own scheduler is made to start the runner for a task: systemd user timers
// when a user manager answers, else a managed block of the user's crontab (between marker
// lines; other lines are never touched), else none. An at-logon trigger is an XDG autostart
// entry in every backend. Install replaces what was installed for the task before; Uninstall
// removes it and is quiet when nothing was installed. Failures raise ETaskError with what the
// system tool said.
class TTaskBackend
{
public:
    virtual ~TTaskBackend() = default;
    // "systemd", "cron" or "none".
    virtual QString Name() const = 0;
    // False for the backend that has no system scheduler: installing then tells the user so.
    virtual bool Available() const { return true; }
    virtual void Install(const QString &taskName, const ITaskDefinition &definition) = 0;
    virtual void Uninstall(const QString &taskName) = 0;
};

// The runner executable beside the running program ("tolvane2-taskrun"), or found on PATH.
QString TaskRunnerPath();
// The system scheduler runs: TaskRunnerPath() "--scheduled" <task name> for the calendar, with
// "--at-startup" or "--at-logon" before the name for the startup (cron @reboot, a systemd user
// service "<unit>-startup.service" wanted by default.target) and logon (autostart entry)
// triggers, each argument quoted for the backend's own syntax by the backend.
// Picks the backend for this session: systemd when `systemctl --user show-environment`
// answers, else cron when `crontab` is on PATH, else none.
std::unique_ptr<TTaskBackend> DetectTaskBackend();
// Tests install their own factory; nullptr restores detection.
using TTaskBackendFactory = std::function<std::unique_ptr<TTaskBackend>()>;
void SetTaskBackendFactory(TTaskBackendFactory factory);
std::unique_ptr<TTaskBackend> CreateTaskBackend();

std::unique_ptr<TTaskBackend> NewSystemdTaskBackend();
std::unique_ptr<TTaskBackend> NewCronTaskBackend();
std::unique_ptr<TTaskBackend> NewNoTaskBackend();

} // namespace tolvane
