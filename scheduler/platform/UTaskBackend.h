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
    // Why the tasks it installs will not start although installing succeeds (the crontab is
    // there but no cron daemon runs); empty when nothing is known to be wrong.
    virtual QString Problem() const { return {}; }
    virtual void Install(const QString &taskName, const ITaskDefinition &definition) = 0;
    virtual void Uninstall(const QString &taskName) = 0;
    // True when something it installs for the task is there (a unit file, a crontab line).
    virtual bool Installed(const QString &) const { return false; }
};

// The runner executable beside the running program ("tolvane2-taskrun"), or found on PATH.
QString TaskRunnerPath();
// The system scheduler runs: TaskRunnerPath() "--scheduled" <task name> for the calendar, with
// "--at-startup" or "--at-logon" before the name for the startup (cron @reboot, a systemd user
// service "<unit>-startup.service" wanted by default.target) and logon (autostart entry)
// triggers, each argument quoted for the backend's own syntax by the backend.
//
// The unit and autostart file names are "tolvane2-task-" and the name as systemd-escape writes
// it; a name that would make them longer than a file name may be is cut and ends with "-" and a
// hash of the whole name instead, so every name that the task store takes can be installed.
QString TaskUnitBaseName(const QString &taskName);
// Uninstalls the task through `current` and through every other backend that has something
// installed for it (one used before the session's scheduler changed).
void UninstallEverywhere(TTaskBackend &current, const QString &taskName);
// True when a process of a cron daemon runs (looked for in `procFolder`, as /proc has them).
bool IsCronDaemonRunning(const QString &procFolder = QStringLiteral("/proc"));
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
