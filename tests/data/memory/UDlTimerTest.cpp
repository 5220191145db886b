#include "data/memory/UDlTimer.h"

#include "QStringPrinter.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

using namespace tolvane;

namespace {

// Records every start and kill; a test ticks the timers itself.
class TRecordingHost : public IDlTimerHost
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
};

class TDlTimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto host = std::make_unique<TRecordingHost>();
        Host = host.get();
        FPrevious = SetDlTimerHost(std::move(host));
    }
    void TearDown() override { SetDlTimerHost(std::move(FPrevious)); }
    QString TakeLog()
    {
        const QString log = Host->Log.join(QStringLiteral(", "));
        Host->Log.clear();
        return log;
    }

    TRecordingHost *Host = nullptr;

private:
    std::unique_ptr<IDlTimerHost> FPrevious;
};

} // namespace

TEST_F(TDlTimerTest, RunsOnlyWithAnEventWhileEnabledWithAnInterval)
{
    const auto count = std::make_shared<int>(0);
    {
        TDlTimer timer;
        EXPECT_TRUE(timer.Enabled());
        EXPECT_EQ(timer.Interval(), 1000u);
        timer.SetInterval(500);
        timer.SetEnabled(false);
        timer.SetEnabled(true);
        EXPECT_EQ(TakeLog(), QString()); // no event: no system timer
        EXPECT_FALSE(timer.Running());

        const struct
        {
            const char *step;
            std::function<void()> action;
            const char *log;
        } steps[] = {
            {"event set", [&] { timer.SetOnTimer([count](TDlTimer &) { ++*count; }); }, "start 500"},
            {"same interval", [&] { timer.SetInterval(500); }, ""},
            {"interval 0", [&] { timer.SetInterval(0); }, "kill"},
            {"interval back", [&] { timer.SetInterval(200); }, "start 200"},
            {"disabled", [&] { timer.SetEnabled(false); }, "kill"},
            // Switching it on again restarts the interval from its beginning.
            {"enabled", [&] { timer.SetEnabled(true); }, "start 200"},
            {"interval changed", [&] { timer.SetInterval(300); }, "kill, start 300"},
            {"event cleared", [&] { timer.SetOnTimer({}); }, "kill"},
            {"event set again", [&] { timer.SetOnTimer([count](TDlTimer &) { ++*count; }); },
             "start 300"},
        };
        for (const auto &s : steps) {
            SCOPED_TRACE(s.step);
            s.action();
            EXPECT_EQ(TakeLog(), QString::fromLatin1(s.log));
        }
        EXPECT_TRUE(timer.Running());
    }
    EXPECT_EQ(TakeLog(), QStringLiteral("kill")); // freeing a running timer stops it
    EXPECT_TRUE(Host->Running.empty());
    EXPECT_EQ(*count, 0);
}

TEST_F(TDlTimerTest, AFailingEventGoesToTheErrorHandlerAndTheTimerGoesOn)
{
    QStringList handled;
    TDlTimerErrorHandler previous = SetDlTimerErrorHandler(
        [&](const std::exception &e) { handled << ErrorMessage(e); });
    int calls = 0;
    TDlTimer timer;
    timer.SetOnTimer([&](TDlTimer &sender) {
        EXPECT_EQ(&sender, &timer);
        ++calls;
        if (calls == 1)
            throw Exception(QStringLiteral("refresh failed"));
        if (calls == 2)
            Abort();
    });
    timer.Tick();
    timer.Tick();
    timer.Tick();
    SetDlTimerErrorHandler(std::move(previous));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(handled, QStringList{QStringLiteral("refresh failed")}); // the abort is silent
    EXPECT_TRUE(timer.Running());
}

TEST_F(TDlTimerTest, NoTimerLeftRaisesFromTheSetter)
{
    TDlTimer timer;
    timer.SetEnabled(false);
    timer.SetOnTimer([](TDlTimer &) {});
    Host->Refuse = true;
    try {
        timer.SetEnabled(true);
        ADD_FAILURE() << "no error";
    } catch (const EOutOfResources &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Not enough timers available"));
    }
    EXPECT_FALSE(timer.Running());
    Host->Refuse = false;
    timer.SetInterval(10);
    EXPECT_TRUE(timer.Running());
}

TEST(DlTimerEventLoop, TicksArriveFromTheEventLoopUntilStopped)
{
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    int ticks = 0;
    TDlTimer timer;
    timer.SetInterval(1);
    timer.SetOnTimer([&](TDlTimer &sender) {
        if (++ticks == 3) {
            sender.SetEnabled(false);
            QTimer::singleShot(20, &app, &QCoreApplication::quit);
        }
    });
    // Only a guard against a hang: the test does not measure time.
    QTimer::singleShot(30000, &app, [&] {
        ADD_FAILURE() << "no ticks";
        app.quit();
    });
    app.exec();
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.Running());
}
