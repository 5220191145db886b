/*
 * Checks that timers fire on a thread of their own and that workers hand their notices, failures
 * and end to a wrapper's handlers, even when the wrapper is stopped or destroyed midway. The
 * wrapper tests put a lambda in a TFunctionThread through MakeWrapper, attach handlers and call
 * Start. They then wait on an event, or call Stop, before reading what the handlers recorded.
 * Errors that no handler takes go to a process-wide hook, which TReportedErrors borrows for the
 * length of a test.
 */
#include "ssh/ShThread.h"
#include "ssh/ShTimerService.h"
#include "ssh/ShUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tolvane {

namespace {

// Generous bound for waits on the timer thread; no test measures time.
constexpr int Patience = 10000;

// A worker whose work is a function.
class TFunctionThread : public TDlThread
{
public:
    TFunctionThread(TDlThreadWrapper &wrapper, std::function<void(TFunctionThread &)> work)
        : TDlThread(wrapper), FWork(std::move(work))
    {
    }
    using TDlThread::Wrapper;

protected:
    void InternalExecute() override { FWork(*this); }

private:
    std::function<void(TFunctionThread &)> FWork;
};

template <class TWrapper = TDlThreadWrapper>
auto MakeWrapper(std::function<void(TFunctionThread &)> work)
{
    return TDlThreadWrapper::Create<TWrapper>(
        [work](TDlThreadWrapper &wrapper) {
            // Create supplies the wrapper, so the thread is bound to it from the start. The
            // captured work is const in this lambda and is therefore copied into the thread, not
            // moved.
            return std::make_unique<TFunctionThread>(wrapper, work);
        },
        true);
}

// Collects what the library reports to the program's exception handler.
class TReportedErrors
{
public:
    // Replaces the process-wide handler and keeps the one it displaced for the destructor to put
    // back. The lambda captures this, so an instance must outlive the timers and wrappers that may
    // report to it; the tests declare it first.
    TReportedErrors()
    {
        FPrevious = SetShExceptionHandler([this](const std::exception &error) {
            const std::lock_guard lock(FLock);
            FMessages.push_back(ErrorMessage(error));
            FReported.SetEvent();
        });
    }
    ~TReportedErrors() { SetShExceptionHandler(FPrevious); }
    QStringList Messages()
    {
        // Reports can arrive on another thread, so the list is copied out under the same lock that
        // guards its growth.
        const std::lock_guard lock(FLock);
        return FMessages;
    }
    ManualResetEvent FReported;

private:
    std::mutex FLock;
    QStringList FMessages;
    TShExceptionHandler FPrevious;
};

} // namespace

TEST(ShTimerTest, RunsOnlyWhileEnabledWithAnIntervalAndAHandler)
{
    TShTimer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000);
    EXPECT_FALSE(timer.IsArmed()); // no handler yet
    std::atomic<int> ticks{0};
    timer.SetOnTimer([&](TShTimer &) { ++ticks; });
    EXPECT_TRUE(timer.IsArmed());
    timer.SetInterval(0); // stops without disabling
    EXPECT_FALSE(timer.IsArmed());
    EXPECT_TRUE(timer.Enabled());
    timer.SetInterval(1000);
    EXPECT_TRUE(timer.IsArmed());
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.IsArmed());
    timer.Tick(); // a disabled timer's tick does nothing
    EXPECT_EQ(ticks, 0);
    timer.SetEnabled(true);
    timer.SetOnTimer(nullptr);
    EXPECT_FALSE(timer.IsArmed());
}

TEST(ShTimerTest, TicksArriveOnTheTimerThreadWithoutAnEventLoop)
{
    ManualResetEvent ticked;
    std::atomic<bool> onTimerThread{false};
    TShTimer timer;
    timer.SetInterval(1);
    timer.SetOnTimer([&](TShTimer &) {
        onTimerThread = TShTimer::IsTimerThread();
        ticked.SetEvent();
    });
    ASSERT_TRUE(ticked.WaitOne(Patience));
    EXPECT_TRUE(onTimerThread);
    EXPECT_FALSE(TShTimer::IsTimerThread());
}

TEST(ShTimerTest, ErrorsOfAHandlerGoToTheProgramsHandler)
{
    TReportedErrors errors;
    TShTimer timer;
    timer.SetInterval(0); // driven by hand only
    timer.SetOnTimer([](TShTimer &) { throw EShError(QStringLiteral("tick failed")); });
    // Tick runs the handler on the calling thread even though interval 0 leaves the timer unarmed.
    // The error does not leave Tick, and since Messages is read straight after, it must have been
    // reported before Tick returned.
    timer.Tick();
    EXPECT_EQ(errors.Messages(), QStringList{QStringLiteral("tick failed")});
}

TEST(ShTimerTest, ATimerMayBeDestroyedInsideItsOwnTick)
{
    ManualResetEvent done;
    auto timer = std::make_unique<TShTimer>();
    timer->SetInterval(1);
    timer->SetOnTimer([&](TShTimer &) {
        // The handler uses its captures after this line, so the running function has to survive
        // the timer that held it.
        timer.reset();
        done.SetEvent();
    });
    ASSERT_TRUE(done.WaitOne(Patience));
    // Destroying another timer right after must not wait for the finished tick.
    TShTimer other;
    other.SetOnTimer([](TShTimer &) {});
}

// When the system can make no timer thread, arming says so with the system's reason and arms
// nothing; a later try that succeeds arms the timer.
TEST(ShTimerTest, NoThreadForTheTimersIsNotEnoughTimers)
{
    bool refuse = true;
    // The thread factory is a parameter of the service, so the test can fail it on demand; refuse
    // is captured by reference, and flipping it later lets the same service succeed.
    TTimerService service([&](std::function<void()> body) {
        if (refuse)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    });
    TShTimer timer;
    try {
        service.Arm(&timer, 1000);
        FAIL() << "armed without a thread";
    } catch (const EOutOfResources &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Not enough timers available\r\n") +
                      QString::fromStdString(
                          std::make_error_code(std::errc::resource_unavailable_try_again).message()));
    }
    EXPECT_FALSE(service.IsArmed(&timer));
    refuse = false;
    service.Arm(&timer, 1000);
    EXPECT_TRUE(service.IsArmed(&timer));
    service.Kill(&timer);
}

// Values 1, 2 and 3 are posted, and 10 is sent between 2 and 3. The two kinds go to separate
// lists, so the order is checked within the posted ones.
TEST(ShThreadWrapperTest, NoticesReachTheHandlersInOrder)
{
    std::mutex lock;
    std::vector<int> posted;
    std::vector<int> sent;
    ManualResetEvent terminated;
    auto wrapper = MakeWrapper([](TFunctionThread &thread) {
        thread.Wrapper().PostEvent(1);
        thread.Wrapper().PostEvent(2);
        thread.SendEvent(10); // blocks until handled
        thread.Wrapper().PostEvent(3);
    });
    wrapper->OnPostEvent = [&](TDlThreadWrapper &, const std::any &item) {
        const std::lock_guard guard(lock);
        posted.push_back(std::any_cast<int>(item));
    };
    wrapper->OnSendEvent = [&](TDlThreadWrapper &, const std::any &value) {
        const std::lock_guard guard(lock);
        sent.push_back(std::any_cast<int>(value));
    };
    wrapper->OnTerminate = [&](TDlThreadWrapper &) { terminated.SetEvent(); };
    wrapper->Start();
    // Waits for the end notice first, so that Stop finds a worker that has run its course instead
    // of releasing it early from SendEvent.
    ASSERT_TRUE(terminated.WaitOne(Patience));
    wrapper->Stop();
    const std::lock_guard guard(lock);
    EXPECT_EQ(sent, std::vector<int>{10});
    EXPECT_EQ(posted, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(wrapper->State(), TDlThreadWrapper::tsFinished);
}

// Each row throws one kind of failure in a worker and states what OnException should see. An abort
// ends the worker silently. The SSH wrapper delivers a SocketException with its code, while the
// plain one still reports the failure but not as that class. A std::runtime_error arrives as an
// Exception that is neither SocketException nor EShError.
TEST(ShThreadWrapperTest, WorkerFailuresCrossAsTheirOwnClass)
{
    const struct
    {
        const char *name;
        bool sshWrapper;
        std::function<void()> fail;
        bool reported;
        int code; // -2: not a SocketException
        bool shError;
    } cases[] = {
        {"abort", true, [] { throw EAbort(); }, false, -2, false},
        {"socket", true,
         [] { throw SocketException(QStringLiteral("Connection refused"), 10061); }, true, 10061,
         false},
        {"ssh", true, [] { throw EShError(QStringLiteral("MAC Error")); }, true, -2, true},
        {"socket, plain wrapper", false,
         [] { throw SocketException(QStringLiteral("Connection refused"), 10061); }, true, -2,
         false},
        {"std", true, [] { throw std::runtime_error("bad"); }, true, -2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool called = false;
        int code = -2;
        bool shError = false;
        QString message;
        auto onException = [&](TDlThreadWrapper &, const Exception &error, bool &raise) {
            called = true;
            message = error.Message();
            if (const auto *socketError = dynamic_cast<const SocketException *>(&error))
                code = socketError->ErrorCode();
            shError = dynamic_cast<const EShError *>(&error) != nullptr;
            raise = false;
        };
        auto work = [&](TFunctionThread &) { c.fail(); };
        if (c.sshWrapper) {
            auto wrapper = MakeWrapper<TSSHThreadWrapper>(work);
            wrapper->OnException = onException;
            wrapper->Start();
            // Stop returns once the failure has been delivered, which is why the plain locals can
            // be checked without a lock.
            wrapper->Stop();
            EXPECT_EQ(wrapper->State(), TDlThreadWrapper::tsFinished);
        } else {
            auto wrapper = MakeWrapper(work);
            wrapper->OnException = onException;
            wrapper->Start();
            wrapper->Stop();
        }
        EXPECT_EQ(called, c.reported);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(shError, c.shError);
        // Holds for the SSH wrapper's socket row alone, as the plain wrapper's row expects -2.
        if (c.code == 10061) {
            EXPECT_EQ(message, QStringLiteral("Connection refused"));
        }
    }
}

// No OnException is set, so the worker's error falls through to the program's handler. It is
// reported after the posted items have been handled, which puts the handler's own error first in
// the list.
TEST(ShThreadWrapperTest, AnUnhandledWorkerFailureIsReportedAndHandlerErrorsDoNotStopDelivery)
{
    TReportedErrors errors;
    std::vector<int> posted;
    auto wrapper = MakeWrapper([](TFunctionThread &thread) {
        thread.Wrapper().PostEvent(1);
        thread.Wrapper().PostEvent(2);
        throw EShError(QStringLiteral("worker failed"));
    });
    wrapper->OnPostEvent = [&](TDlThreadWrapper &, const std::any &item) {
        posted.push_back(std::any_cast<int>(item));
        if (posted.size() == 1)
            throw EShError(QStringLiteral("handler failed"));
    };
    wrapper->Start();
    wrapper->Stop();
    EXPECT_EQ(posted, (std::vector<int>{1, 2}));
    EXPECT_EQ(errors.Messages(),
              (QStringList{QStringLiteral("handler failed"), QStringLiteral("worker failed")}));
}

TEST(ShThreadWrapperTest, StopReleasesAWorkerThatWaits)
{
    int pipeFds[2];
    // Nothing is written and the write end stays open, so the read end gets neither data nor an
    // end of file.
    ASSERT_EQ(pipe(pipeFds), 0);
    const struct { const char *name; std::function<void(TFunctionThread &)> work; } cases[] = {
        // A descriptor that never becomes readable: only the wake-up ends the wait.
        {"readable", [&](TFunctionThread &thread) { thread.WaitForReadable(pipeFds[0]); }},
        // Nobody handles the sent value: Stop releases the sender.
        {"send", [](TFunctionThread &thread) { thread.SendEvent(1); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto wrapper = MakeWrapper(c.work);
        wrapper->OnSendEvent = [](TDlThreadWrapper &, const std::any &) {};
        wrapper->Start();
        wrapper->Stop();
        EXPECT_EQ(wrapper->State(), TDlThreadWrapper::tsFinished);
    }
    // Each wrapper is gone by the end of its pass through the loop, so no worker still waits on
    // the descriptor.
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST(ShThreadWrapperTest, DestroyingFromItsOwnTerminateHandlerWaitsForTheProcessingToEnd)
{
    const int before = TDlThreadWrapper::LiveWrappers();
    ManualResetEvent released;
    bool handlerSawItself = false;
    std::atomic<int> terminateCalls{0};
    TDlThreadWrapperPtr wrapper = MakeWrapper([](TFunctionThread &) {});
    // The handler empties wrapper on another thread, so the test goes on through this plain
    // pointer. It is not dereferenced by the test after Start, because the wrapper may be gone by
    // then.
    TDlThreadWrapper *raw = wrapper.get();
    raw->OnTerminate = [&](TDlThreadWrapper &sender) {
        ++terminateCalls;
        wrapper.reset(); // deferred: the processing still runs
        handlerSawItself = &sender == raw && sender.State() == TDlThreadWrapper::tsFinished;
        released.SetEvent();
    };
    raw->Start();
    ASSERT_TRUE(released.WaitOne(Patience));
    EXPECT_TRUE(handlerSawItself);
    // The processing frees it when it ends.
    for (int i = 0; i < 1000 && TDlThreadWrapper::LiveWrappers() != before; ++i)
        usleep(10000);
    EXPECT_EQ(TDlThreadWrapper::LiveWrappers(), before);
    // Freeing stops it and processes once more; the end was told already.
    EXPECT_EQ(terminateCalls, 1);
}

// Freed by its owner while the timer thread processes it, a wrapper waits for that processing
// and for its worker to end before it goes: nothing of it runs after the owner let it go.
TEST(ShThreadWrapperTest, FreedWhileTheTimerProcessesItWaitsForTheProcessingAndItsWorker)
{
    // The worker posts 1 and waits. The handler then releases both the test and the worker and
    // sleeps 200 ms, while the worker sleeps 100 ms. The test frees the wrapper within that time,
    // so both flags being true shows that the freeing waited.
    ManualResetEvent handling, stop;
    std::atomic<bool> handlerDone{false}, workerDone{false};
    TDlThreadWrapperPtr wrapper = MakeWrapper([&](TFunctionThread &thread) {
        thread.Wrapper().PostEvent(1);
        stop.WaitOne(Patience);
        usleep(100000);
        workerDone = true;
    });
    wrapper->OnPostEvent = [&](TDlThreadWrapper &, const std::any &) {
        handling.SetEvent();
        stop.SetEvent();
        usleep(200000);
        handlerDone = true;
    };
    wrapper->Start();
    ASSERT_TRUE(handling.WaitOne(Patience));
    wrapper.reset();
    EXPECT_TRUE(handlerDone);
    EXPECT_TRUE(workerDone);
}

TEST(ShThreadWrapperTest, AWrapperMadeOnAWorkerWaitsForAnotherWrappersProcessing)
{
    // Ticks run one at a time: while this one blocks, no wrapper processes.
    ManualResetEvent blocking, release;
    TShTimer blocker;
    blocker.SetInterval(1);
    blocker.SetOnTimer([&](TShTimer &) {
        blocking.SetEvent();
        // A manual-reset event stays set, so later ticks of the blocker pass straight through once
        // it is released.
        release.WaitOne();
    });
    ASSERT_TRUE(blocking.WaitOne(Patience));

    TDlThreadWrapperPtr inner;
    auto outer = MakeWrapper([&](TFunctionThread &) {
        inner = MakeWrapper([](TFunctionThread &) {});
    });
    outer->Start();
    // Waits for the worker thread alone. That needs no processing, which the blocked timer thread
    // could not give, and it makes inner readable here without a lock.
    outer->Thread().WaitFor();
    ASSERT_TRUE(inner);
    EXPECT_FALSE(inner->IsPolling());
    release.SetEvent(); // the outer wrapper's next processing sets up the inner one's timer
    for (int i = 0; i < 1000 && !inner->IsPolling(); ++i)
        usleep(10000);
    EXPECT_TRUE(inner->IsPolling());
    outer->Stop();
    inner.reset();
}

} // namespace tolvane
