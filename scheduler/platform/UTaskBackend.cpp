#include "scheduler/platform/UTaskBackend.h"

#include "scheduler/saTaskTypes.h"

// Placeholder until the backends land: only the backend without a system scheduler works.

namespace tolvane {

namespace {

[[noreturn]] void NotBuilt(const char *what)
{
    throw ETaskError(QStringLiteral("%1 is not available in this build.").arg(QLatin1String(what)));
}

class TNoTaskBackend : public TTaskBackend
{
public:
    QString Name() const override { return QStringLiteral("none"); }
    bool Available() const override { return false; }
    void Install(const QString &, const ITaskDefinition &) override
    {
        throw ETaskError(QStringLiteral("No system scheduler is available (neither systemd user "
                                        "timers nor cron): the task is stored but does not run "
                                        "on its schedule."));
    }
    void Uninstall(const QString &) override {}
};

TTaskBackendFactory &Factory()
{
    static TTaskBackendFactory factory;
    return factory;
}

} // namespace

QString TaskRunnerPath()
{
    NotBuilt("The task runner");
}

std::unique_ptr<TTaskBackend> DetectTaskBackend()
{
    NotBuilt("Detecting the system scheduler");
}

void SetTaskBackendFactory(TTaskBackendFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<TTaskBackend> CreateTaskBackend()
{
    return Factory() ? Factory()() : DetectTaskBackend();
}

std::unique_ptr<TTaskBackend> NewSystemdTaskBackend()
{
    NotBuilt("The systemd backend");
}

std::unique_ptr<TTaskBackend> NewCronTaskBackend()
{
    NotBuilt("The cron backend");
}

std::unique_ptr<TTaskBackend> NewNoTaskBackend()
{
    return std::make_unique<TNoTaskBackend>();
}

} // namespace tolvane
