#pragma once
// A timer host that records every start and kill and ticks only when a test says so, installed
// for the life of the fixture.
#include "data/memory/UDlTimer.h"

#include <QStringList>
#include <map>
#include <memory>
#include <vector>

namespace tolvane::test {

class TRecordingTimerHost : public IDlTimerHost
{
public:
    QStringList Log;
    bool Refuse = false;
    std::map<TDlTimer *, quint32> Running;

    bool StartTimer(TDlTimer &timer, quint32 interval) override
    {
        if (Refuse)
            return false;
        Log << QStringLiteral("start %1").arg(interval);
        Running[&timer] = interval;
        return true;
    }
    void KillTimer(TDlTimer &timer) override
    {
        if (Running.erase(&timer))
            Log << QStringLiteral("kill");
    }
    // The interval of every running timer elapses once.
    void Elapse()
    {
        std::vector<TDlTimer *> timers;
        for (const auto &running : Running)
            timers.push_back(running.first);
        for (TDlTimer *timer : timers)
            if (Running.count(timer))
                timer->Tick();
    }
    QString TakeLog()
    {
        const QString log = Log.join(QStringLiteral(", "));
        Log.clear();
        return log;
    }
};

// Installs a recording host while it lives, and the previous host again after.
class TTimerHostScope
{
public:
    TTimerHostScope()
    {
        auto host = std::make_unique<TRecordingTimerHost>();
        Host = host.get();
        FPrevious = SetDlTimerHost(std::move(host));
    }
    ~TTimerHostScope() { SetDlTimerHost(std::move(FPrevious)); }
    TTimerHostScope(const TTimerHostScope &) = delete;
    TTimerHostScope &operator=(const TTimerHostScope &) = delete;

    TRecordingTimerHost *Host = nullptr;

private:
    std::unique_ptr<IDlTimerHost> FPrevious;
};

} // namespace tolvane::test
