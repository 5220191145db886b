/*
 * Checks when the timer starts and stops its system timer, what becomes of errors in its event,
 * and that ticks really arrive. The fixture's tests put a recording host in place of the system
 * timers: it logs each start and kill and can refuse a start, and no time passes in them. The last
 * test uses no such host and runs a real event loop.
 */
#include "data/memory/UDlTimer.h"

#include "QStringPrinter.h"
#include "TestTimerHost.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Installs the recording host for the length of one test.
class TDlTimerTest : public ::testing::Test
{
protected:
    QString TakeLog() { return Host->TakeLog(); }

    // Must stay declared before Host, which is initialised from it; members are initialised in the
    // order of their declaration.
    TTimerHostScope FScope;
    TRecordingTimerHost *Host = FScope.Host;
};

} // namespace

TEST_F(TDlTimerTest, RunsOnlyWithAnEventWhileEnabledWithAnInterval)
{
    // Shared with the event lambdas, which hold it by value, so it can still be read after the
    // timer is gone.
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

        // Each step builds on the state the one before left, so the order matters. A timer runs
        // when it is enabled, has an event and has an interval above 0; a step that breaks one of
        // these logs a kill, and one that restores it logs a start. Changing the interval of a
        // running timer gives both.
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
            // Taking the log also empties it, so each step sees its own entries alone.
            EXPECT_EQ(TakeLog(), QString::fromLatin1(s.log));
        }
        EXPECT_TRUE(timer.Running());
    }
    EXPECT_EQ(TakeLog(), QStringLiteral("kill")); // freeing a running timer stops it
    EXPECT_TRUE(Host->Running.empty());
    // Starting and stopping must not fire the event by itself.
    EXPECT_EQ(*count, 0);
}

TEST_F(TDlTimerTest, AFailingEventGoesToTheErrorHandlerAndTheTimerGoesOn)
{
    QStringList handled;
    // The handler is global and refers to locals of this test, so the previous one is put back
    // before the test ends.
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
    // Ticks are delivered by hand. The first raises an error that reaches the handler, the second
    // aborts, and the third shows that neither stopped the timer.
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
    // Disabled first, so that setting the event does not start the timer before the host refuses.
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
    // Changing the interval is enough to start it: the failed call left the timer enabled, and
    // just the system timer was lacking.
    timer.SetInterval(10);
    EXPECT_TRUE(timer.Running());
}

TEST(DlTimerEventLoop, TicksArriveFromTheEventLoopUntilStopped)
{
    // QCoreApplication keeps references to argc and argv, so both must outlive it.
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
            // The loop runs on for 20 ms after the stop, so that a tick arriving too late would
            // still raise the count above 3.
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
