#include "platform/UScopeGuard.h"

#include "platform/UException.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <array>
#include <atomic>
#include <stdexcept>
#include <thread>

using namespace tolvane;

namespace {

// Records the cleanup log while a test runs and puts the previous sink back afterwards.
class TScopeGuardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FPrevious = SetCleanupLogSink([this](const QString &line) { Lines << line; });
    }
    void TearDown() override { SetCleanupLogSink(std::move(FPrevious)); }

    QStringList Lines;

private:
    TCleanupLogSink FPrevious;
};

// Leaves the scope of both guards either normally or by an exception; the steps append to trace.
void LeaveScope(bool byException, QString &trace)
{
    TScopeExit exitStep([&] { trace += QLatin1Char('x'); });
    TScopeFail failStep([&] { trace += QLatin1Char('f'); });
    trace += QLatin1Char('b');
    if (byException)
        throw Exception(QStringLiteral("body failed"));
}

// Its destructor runs while an exception unwinds and makes a failure guard of its own.
struct TCleansUpWhileUnwinding
{
    QString &Trace;
    bool BodyThrows;
    ~TCleansUpWhileUnwinding()
    {
        try {
            TScopeFail failStep([&] { Trace += QLatin1Char('f'); });
            Trace += QLatin1Char('b');
            if (BodyThrows)
                throw Exception(QStringLiteral("inner"));
        } catch (const Exception &) {
            Trace += QLatin1Char('c');
        }
    }
};

} // namespace

TEST_F(TScopeGuardTest, StepsRunOnTheWayOutInReverseOrder)
{
    const struct { bool byException; const char *expected; } cases[] = {
        {false, "bx"}, {true, "bfx"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        QString trace;
        if (c.byException)
            EXPECT_THROW(LeaveScope(true, trace), Exception);
        else
            EXPECT_NO_THROW(LeaveScope(false, trace));
        EXPECT_EQ(trace, QString::fromLatin1(c.expected));
    }
    EXPECT_TRUE(Lines.isEmpty());
}

TEST_F(TScopeGuardTest, FailureGuardMadeDuringUnwindingCountsOnlyItsOwnScope)
{
    // The outer exception is in flight for the whole destructor; only the inner one leaves the
    // guard's scope by an exception.
    const struct { bool bodyThrows; const char *expected; } cases[] = {
        {false, "b"}, {true, "bfc"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        QString trace;
        try {
            TCleansUpWhileUnwinding object{trace, c.bodyThrows};
            throw std::runtime_error("outer");
        } catch (const std::runtime_error &) {
        }
        EXPECT_EQ(trace, QString::fromLatin1(c.expected));
    }
}

TEST_F(TScopeGuardTest, ThrowingStepIsLoggedAndTheScopeLeavesAsItWould)
{
    // Left by an exception: the caller gets the error that started the unwinding.
    try {
        TScopeExit step([] { throw Exception(QStringLiteral("restore broke")); });
        throw Exception(QStringLiteral("body failed"));
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("body failed"));
    }
    // Left normally: nothing is thrown, and the steps after the broken one still run.
    bool laterStepRan = false;
    EXPECT_NO_THROW({
        TScopeExit later([&] { laterStepRan = true; });
        TScopeExit step([] { throw std::runtime_error("free broke"); });
    });
    EXPECT_TRUE(laterStepRan);
    EXPECT_EQ(Lines, QStringList({QStringLiteral("Cleanup on leaving a scope failed: restore broke"),
                                  QStringLiteral("Cleanup on leaving a scope failed: free broke")}));
}

TEST_F(TScopeGuardTest, CleanupLogNamesTheStepAndTheError)
{
    const auto logFor = [](auto raise) {
        try {
            raise();
        } catch (...) {
            LogCleanupFailure(QStringLiteral("Closing"));
        }
    };
    logFor([] { throw EInOutError(5); });
    logFor([] { throw std::logic_error("broken"); });
    logFor([] { throw 42; });
    LogCleanupFailure(QStringLiteral("Closing")); // outside a handler
    EXPECT_EQ(Lines, QStringList({QStringLiteral("Closing failed: I/O error 5"),
                                  QStringLiteral("Closing failed: broken"),
                                  QStringLiteral("Closing failed: unknown error"),
                                  QStringLiteral("Closing failed: unknown error")}));
}

TEST_F(TScopeGuardTest, CleanupLogGoesToStandardErrorWithoutSink)
{
    const TCleanupLogSink recording = SetCleanupLogSink(nullptr);
    testing::internal::CaptureStderr();
    try {
        throw Exception(QStringLiteral("Grüße"));
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Closing"));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Closing failed: Grüße\n");
    SetCleanupLogSink(recording);
}

TEST_F(TScopeGuardTest, ThrowingSinkDoesNotEscape)
{
    SetCleanupLogSink([](const QString &) { throw std::runtime_error("log full"); });
    EXPECT_NO_THROW({ TScopeExit step([] { throw std::runtime_error("broke"); }); });
}

// The sink is process-wide: a cleanup in one thread logs through it while another thread
// replaces it. Each line reaches exactly one sink, and no sink is freed while it runs.
TEST_F(TScopeGuardTest, SinkMayChangeWhileAnotherThreadLogs)
{
    std::atomic<int> lines{0};
    // The padding keeps the sink out of the function object's own storage, so that a sink
    // replaced during its call would be freed under it.
    const auto newSink = [&lines] {
        return [&lines, pad = std::array<char, 64>{}](const QString &) { lines += 1 + pad[0]; };
    };
    SetCleanupLogSink(newSink());
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        while (!done)
            SetCleanupLogSink(newSink());
    });
    constexpr int Failures = 2000;
    for (int i = 0; i < Failures; ++i)
        TScopeExit step([] { throw Exception(QStringLiteral("broke")); });
    done = true;
    swapper.join();
    EXPECT_EQ(lines, Failures);
}
