#include "ssh/ShThread.h"

#include "ssh/ShSSHUtil.h"
#include "ssh/ShUtils.h"

#include "platform/UCleanupLog.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <set>
#include <vector>

namespace tolvane {

namespace {

thread_local TDlThread *CurrentWorker = nullptr;

// Every live wrapper, and the wrappers made on a worker thread whose timer the next processing
// of another wrapper sets up.
std::mutex ListsLock;
std::set<TDlThreadWrapper *> &LiveList()
{
    static std::set<TDlThreadWrapper *> list;
    return list;
}
std::vector<TDlThreadWrapper *> &WaitingList()
{
    static std::vector<TDlThreadWrapper *> list;
    return list;
}

constexpr int PollInterval = 10;

} // namespace

// --- TDlThread ---

TDlThread::TDlThread(TDlThreadWrapper &wrapper) : FWrapper(wrapper)
{
}

TDlThread::~TDlThread()
{
    if (!FThread.joinable())
        return;
    Terminate();
    // A worker that frees its own wrapper cannot wait for itself.
    if (std::this_thread::get_id() == FThread.get_id())
        FThread.detach();
    else
        FThread.join();
}

void TDlThread::Resume()
{
    if (FThread.joinable())
        return;
    FThread = std::thread([this] { Execute(); });
}

void TDlThread::Terminate()
{
    FTerminated = true;
    FWake.SetEvent();
}

void TDlThread::WaitFor()
{
    if (FThread.joinable() && std::this_thread::get_id() != FThread.get_id())
        FThread.join();
}

void TDlThread::SendEvent(std::any value)
{
    if (!Terminated())
        FWrapper.SendEvent(std::move(value));
}

bool TDlThread::WaitForReadable(int descriptor, int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        if (Terminated())
            return false;
        pollfd fds[2] = {{descriptor, POLLIN, 0}, {FWake.Descriptor(), POLLIN, 0}};
        int timeout = -1;
        if (milliseconds >= 0) {
            timeout = static_cast<int>(std::max<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count(),
                0));
        }
        const int result = ::poll(fds, 2, timeout);
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            throw Exception(QStringLiteral("Wait error"));
        if (result == 0 || (fds[1].revents & POLLIN))
            return false;
        // A closed or failed descriptor counts as readable: the read that follows reports it.
        return true;
    }
}

TDlThread *TDlThread::Current()
{
    return CurrentWorker;
}

void TDlThread::Execute()
{
    FThreadId = std::this_thread::get_id();
    CurrentWorker = this;
    FStarted.SetEvent();
    try {
        InternalExecute();
    } catch (const EAbort &) {
        // ends the worker without a notice
    } catch (const std::exception &error) {
        FWrapper.DoException(error);
    } catch (...) {
        FWrapper.DoException(Exception(QStringLiteral("Unknown error in a worker thread")));
    }
    CurrentWorker = nullptr;
    FWrapper.SetFinished();
}

// --- TDlThreadWrapper ---

TDlThreadWrapper::TDlThreadWrapper(TThreadFactory factory)
{
    FThread = factory(*this);
    Q_ASSERT(FThread);
    // A timer the system refuses raises before the wrapper is listed anywhere.
    if (!TDlThread::Current())
        SetupTimer();
    const std::lock_guard lock(ListsLock);
    if (TDlThread::Current())
        WaitingList().push_back(this);
    LiveList().insert(this);
}

TDlThreadWrapper::~TDlThreadWrapper()
{
    {
        const std::lock_guard lock(ListsLock);
        std::erase(WaitingList(), this);
        LiveList().erase(this);
    }
    try {
        if (FState != tsCreated)
            Stop();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Stopping a worker thread"));
    }
    // The timer goes first: it waits for a tick of it in progress, which sees FDestroying and
    // returns at once.
    FTimer.reset();
    FThread.reset();
}

void TDlThreadWrapper::Free()
{
    {
        std::unique_lock lock(FLock);
        if (FDestroying)
            return;
        // A handler freeing its own wrapper: the processing ends first and then frees it.
        if (FProcessing && FProcessingThread == std::this_thread::get_id()) {
            FDestroyPending = true;
            return;
        }
        // Another thread's processing (a tick of the timer) ends before the wrapper stops
        // its worker and goes; no new one starts once it is being destroyed.
        FDestroying = true;
        FProcessingDone.wait(lock, [this] { return !FProcessing; });
    }
    delete this;
}

void TDlThreadWrapper::Start()
{
    TState expected = tsCreated;
    if (!FState.compare_exchange_strong(expected, tsRunning))
        return;
    FThread->Resume();
    FThread->Started().WaitOne();
}

void TDlThreadWrapper::Stop()
{
    TState expected = tsRunning;
    if (FState.compare_exchange_strong(expected, tsStopping)) {
        FThread->Started().WaitOne();
        FThread->Terminate();
        FEvent.SetEvent(); // a worker blocked in SendEvent must not keep us waiting
        FThread->WaitFor();
    } else if (expected == tsFinished) {
        FThread->WaitFor();
    } else {
        return;
    }
    if (FTimer && BeginProcessing(true)) {
        ProcessSteps();
        EndProcessing();
    }
}

void TDlThreadWrapper::PostEvent(std::any item)
{
    const std::lock_guard lock(FLock);
    FPostedItems.push_back(std::move(item));
}

void TDlThreadWrapper::SendEvent(std::any value)
{
    {
        const std::lock_guard lock(FLock);
        FSentValue = std::move(value);
    }
    FEvent.WaitOne();
    FEvent.Reset();
}

void TDlThreadWrapper::DoException(const std::exception &error)
{
    StoreException(std::make_unique<Exception>(ErrorMessage(error)));
}

void TDlThreadWrapper::StoreException(std::unique_ptr<Exception> error)
{
    const std::lock_guard lock(FLock);
    if (!FStoredException)
        FStoredException = std::move(error);
}

void TDlThreadWrapper::SetFinished()
{
    Q_ASSERT(FState != tsFinished);
    FState = tsFinished;
}

bool TDlThreadWrapper::IsPolling()
{
    const std::lock_guard lock(FLock);
    return FTimer && FTimer->Enabled() && FTimer->IsArmed();
}

int TDlThreadWrapper::LiveWrappers()
{
    const std::lock_guard lock(ListsLock);
    return static_cast<int>(LiveList().size());
}

void TDlThreadWrapper::SetupTimer()
{
    if (!FTimer) {
        auto timer = std::make_unique<TShTimer>();
        timer->SetEnabled(false);
        timer->SetInterval(PollInterval);
        timer->SetOnTimer([this](TShTimer &) { Process(); });
        const std::lock_guard lock(FLock);
        FTimer = std::move(timer);
    }
    if (!TDlThread::Current())
        FTimer->SetEnabled(true);
}

// Only one processing runs at a time. The timer's tick gives way to one in progress; the owner's
// Stop waits for it, so the last notices are never skipped. A handler that stops its own
// wrapper does not process again inside the processing.
bool TDlThreadWrapper::BeginProcessing(bool wait)
{
    std::unique_lock lock(FLock);
    if (FProcessing && (!wait || FProcessingThread == std::this_thread::get_id()))
        return false;
    if (!wait && FDestroying)
        return false;
    FProcessingDone.wait(lock, [this] { return !FProcessing; });
    FProcessing = true;
    FProcessingThread = std::this_thread::get_id();
    return true;
}

void TDlThreadWrapper::EndProcessing()
{
    bool destroy = false;
    {
        const std::lock_guard lock(FLock);
        FProcessing = false;
        FProcessingThread = {};
        if (!FDestroying && (FDestroyPending || (FState == tsFinished && FFreeOnFinish))) {
            FDestroying = true;
            destroy = true;
        }
    }
    FProcessingDone.notify_all();
    if (destroy)
        delete this;
}

void TDlThreadWrapper::Process()
{
    if (!BeginProcessing(false))
        return;
    const TState state = ProcessSteps();
    // Polls again unless this processing already saw the worker finished, so a worker that
    // ends while the processing runs still has its end delivered by the next tick. Also polls
    // while not yet started: the timer thread may tick before the owner calls Start. A wrapper
    // whose destruction was asked for during the processing is freed by EndProcessing instead.
    bool pollAgain;
    {
        const std::lock_guard lock(FLock);
        pollAgain = (state == tsRunning || state == tsCreated) && !FDestroyPending &&
                    !FDestroying;
    }
    if (pollAgain)
        SetupTimer();
    EndProcessing();
}

TDlThreadWrapper::TState TDlThreadWrapper::ProcessSteps()
{
    if (FTimer)
        FTimer->SetEnabled(false);

    // Wrappers made on worker threads get their timer here, oldest first.
    {
        const std::lock_guard lock(ListsLock);
        std::vector<TDlThreadWrapper *> &waiting = WaitingList();
        while (!waiting.empty()) {
            TDlThreadWrapper *other = waiting.front();
            waiting.erase(waiting.begin());
            try {
                other->SetupTimer();
            } catch (const std::exception &error) {
                ShShowException(error);
            }
        }
    }

    std::any sent;
    std::deque<std::any> items;
    std::unique_ptr<Exception> stored;
    {
        const std::lock_guard lock(FLock);
        sent = std::move(FSentValue);
        FSentValue.reset();
        items.swap(FPostedItems);
    }
    if (sent.has_value()) {
        try {
            if (OnSendEvent)
                OnSendEvent(*this, sent);
        } catch (const std::exception &error) {
            ShShowException(error);
        }
        FEvent.SetEvent();
    }
    for (const std::any &item : items) {
        try {
            if (OnPostEvent)
                OnPostEvent(*this, item);
        } catch (const std::exception &error) {
            ShShowException(error);
        }
    }
    {
        const std::lock_guard lock(FLock);
        stored = std::move(FStoredException);
    }
    if (stored) {
        bool raise = true;
        try {
            if (OnException)
                OnException(*this, *stored, raise);
            if (raise && !TDlThread::Current())
                ShShowException(*stored);
        } catch (const std::exception &error) {
            ShShowException(error);
        }
    }
    // The end is told once, although every later processing (Stop, destruction) sees it.
    const TState state = FState;
    if (state == tsFinished && !FTerminateDelivered && OnTerminate) {
        FTerminateDelivered = true;
        try {
            OnTerminate(*this);
        } catch (const std::exception &error) {
            ShShowException(error);
        }
    }
    return state;
}

// --- TSSHThreadWrapper ---

void TSSHThreadWrapper::DoException(const std::exception &error)
{
    if (const auto *socketError = dynamic_cast<const SocketException *>(&error)) {
        StoreException(
            std::make_unique<SocketException>(socketError->Message(), socketError->ErrorCode()));
    } else if (const auto *shError = dynamic_cast<const EShError *>(&error)) {
        StoreException(std::make_unique<EShError>(shError->Message()));
    } else {
        TDlThreadWrapper::DoException(error);
    }
}

} // namespace tolvane
