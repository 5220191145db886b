// The run of an SQL window without widgets or a database: the work runs away from the window's
// thread and its end comes back there, after what it posted; Stop reaches a running work until
// it ends;
// an error of the work is shown, not thrown; and the controller's run on a connection it cannot
// make ends in red with the window's controls back.
#include "ui/workbench/sql/data/USqlFormController.h"
#include "ui/workbench/sql/data/USqlRun.h"

#include "platform/UException.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The window's thread with its event loop.
struct TApp
{
    int Argc = 0;
    QCoreApplication App{Argc, nullptr};
};

// Serves the event loop until the run is idle again; false after ten seconds.
bool ServeUntilIdle(const TSqlRun &run)
{
    const QDeadlineTimer deadline(10000);
    while (run.Busy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return !run.Busy();
}

} // namespace

TEST(SqlRun, RunsAwayFromTheWindowsThreadAndEndsBackThere)
{
    const TApp app;
    const struct
    {
        const char *name;
        std::function<void()> work;
        QString error;
    } cases[] = {
        {"finish", [] {}, QString()},
        {"error", [] { throw Exception(QStringLiteral("broken")); }, QStringLiteral("broken")},
        {"unknown error", [] { throw 7; }, QStringLiteral("Unknown error")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSqlRun run;
        QStringList events;
        std::atomic<QThread *> workThread = nullptr;
        QThread *doneThread = nullptr;
        QString error = QStringLiteral("none");
        ASSERT_TRUE(run.Start(
            [&] {
                workThread = QThread::currentThread();
                run.Post([&] { events << QStringLiteral("posted 1"); });
                run.Post([&] { events << QStringLiteral("posted 2"); });
                c.work();
            },
            [&](const QString &message) {
                doneThread = QThread::currentThread();
                events << QStringLiteral("done");
                error = message;
            }));
        EXPECT_EQ(run.State(), TSqlRun::TState::Running);
        // A second run waits for the first.
        EXPECT_FALSE(run.Start([] {}, [](const QString &) {}));
        ASSERT_TRUE(ServeUntilIdle(run));
        EXPECT_EQ(events, QStringList({QStringLiteral("posted 1"), QStringLiteral("posted 2"),
                                       QStringLiteral("done")}));
        EXPECT_NE(workThread.load(), QThread::currentThread());
        EXPECT_EQ(doneThread, QThread::currentThread());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(run.State(), TSqlRun::TState::Idle);
    }
}

// Stop reaches a running work through OnStop on the window's thread, and again every 100 ms
// until the work has ended (a statement not yet at the server when Stop came is cancelled by a
// later call), whether the window serves its events or waits for the end, as closing does;
// Wait delivers what the work posted and its end at once. Stop without a run does nothing.
TEST(SqlRun, StopReachesTheRunningWorkUntilItEnds)
{
    const TApp app;
    const struct
    {
        const char *name;
        std::function<void(TSqlRun &)> await;
    } ways[] = {
        {"serving events", [](TSqlRun &run) { EXPECT_TRUE(ServeUntilIdle(run)); }},
        {"waiting", [](TSqlRun &run) { run.Wait(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        TSqlRun run;
        int stops = 0;
        std::atomic<bool> cancelled = false;
        // The third call finds the statement.
        run.OnStop = [&] { cancelled = ++stops == 3; };
        run.Stop();
        EXPECT_EQ(stops, 0);

        QStringList events;
        ASSERT_TRUE(run.Start(
            [&] {
                // A statement the server ends when it is cancelled.
                const QDeadlineTimer deadline(10000);
                while (!cancelled && !deadline.hasExpired())
                    QThread::msleep(1);
                run.Post([&] { events << QStringLiteral("posted"); });
                if (cancelled)
                    throw Exception(QStringLiteral("canceled"));
            },
            [&](const QString &error) { events << error; }));
        run.Stop();
        run.Stop();
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(run.State(), TSqlRun::TState::Stopping);
        way.await(run);
        EXPECT_EQ(stops, 3);
        EXPECT_EQ(events, QStringList({QStringLiteral("posted"), QStringLiteral("canceled")}));
        EXPECT_EQ(run.State(), TSqlRun::TState::Idle);
        // Nothing is left to deliver, and no stop comes any more.
        QTest::qWait(250);
        EXPECT_EQ(events.size(), 2);
        EXPECT_EQ(stops, 3);
    }
}

// A run that cannot reach its database ends as a query that fails to open: the message in red,
// the affected line and the time, and busy off again; a blank text starts nothing and says so.
TEST(SqlFormController, ARunThatCannotConnectEndsInRed)
{
    const TApp app;
    TSqlFormController controller;
    QList<bool> busy;
    controller.OnBusy = [&](bool running) { busy << running; };
    EXPECT_FALSE(controller.RunSql(QStringLiteral("  \n ")));
    EXPECT_TRUE(busy.isEmpty());
    EXPECT_EQ(controller.InfoLines(), QStringList({QStringLiteral("0 Affected"), QStringLiteral("0 seconds. ")}));

    EXPECT_TRUE(controller.RunSql(QStringLiteral("select 1 from sysibm.sysdummy1")));
    const QDeadlineTimer deadline(10000);
    while (controller.Running() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(busy, QList<bool>({true, false}));
    EXPECT_FALSE(controller.Running());
    EXPECT_TRUE(controller.InfoRed());
    EXPECT_FALSE(controller.GridShown());
    // The query's error is its message alone, no empty line after it.
    ASSERT_EQ(controller.InfoLines().size(), 3);
    EXPECT_FALSE(controller.InfoLines()[0].isEmpty());
    EXPECT_EQ(controller.InfoLines()[1], QStringLiteral("0 Affected"));
}
