#pragma once
#include "ssh/ShCLRClasses.h"

#include "platform/UException.h"

#include <any>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Worker threads of the SSH library and the wrappers that own them. A worker does the blocking
// work (socket receive, the listener, the data pumps); everything it reports -- posted notices,
// a value it sends and waits on, its failure, its end -- reaches the wrapper's handlers on the
// timer thread (see TShTimer), which polls the wrapper every 10 ms, or on the owner's thread
// when the owner stops the wrapper.

namespace tolvane {

class TDlThreadWrapper;
class TShTimer;

// The worker: InternalExecute is the work. A blocking wait in it polls its descriptor together
// with WakeEvent(), which Terminate() sets, so stopping never waits for a time-out.
class TDlThread
{
public:
    explicit TDlThread(TDlThreadWrapper &wrapper);
    virtual ~TDlThread();
    TDlThread(const TDlThread &) = delete;
    TDlThread &operator=(const TDlThread &) = delete;

    // Starts the thread (it is created suspended).
    void Resume();
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    void WaitFor();
    ManualResetEvent &Started() { return FStarted; }
    ManualResetEvent &WakeEvent() { return FWake; }
    bool IsCurrentThread() const { return std::this_thread::get_id() == FThreadId.load(); }

    // Called on the worker: hands the value to the wrapper and blocks until its handler has
    // run; does nothing once the thread is terminated.
    void SendEvent(std::any value);

    // Waits until the descriptor is readable (true), or until the thread is woken by
    // Terminate() or the time runs out (false). A negative time waits without limit.
    bool WaitForReadable(int descriptor, int milliseconds = -1);

    // The worker whose body runs on the calling thread, or none.
    static TDlThread *Current();

protected:
    virtual void InternalExecute() {}
    TDlThreadWrapper &Wrapper() { return FWrapper; }

private:
    void Execute();

    TDlThreadWrapper &FWrapper;
    ManualResetEvent FStarted;
    ManualResetEvent FWake;
    std::atomic<bool> FTerminated{false};
    std::atomic<std::thread::id> FThreadId;
    std::thread FThread;
};

// The owner's side of one worker. Made with Create (suspended: set the handlers, then Start),
// held in a TDlThreadWrapperPtr: destroying it during its own processing (from a handler) is
// deferred until that processing ends. States: 0 created, 1 running, 2 stopping, 3 finished.
class TDlThreadWrapper
{
public:
    enum TState : std::uint8_t { tsCreated, tsRunning, tsStopping, tsFinished };
    using TThreadFactory = std::function<std::unique_ptr<TDlThread>(TDlThreadWrapper &)>;
    using TEventHandler = std::function<void(TDlThreadWrapper &sender, const std::any &item)>;
    using TExceptionHandler =
        std::function<void(TDlThreadWrapper &sender, const Exception &error, bool &raise)>;
    using TNotifyHandler = std::function<void(TDlThreadWrapper &sender)>;

    struct TFree
    {
        void operator()(TDlThreadWrapper *wrapper) const { wrapper->Free(); }
    };

    template <class TWrapper = TDlThreadWrapper>
    static std::unique_ptr<TWrapper, TFree> Create(TThreadFactory factory, bool createSuspended)
    {
        std::unique_ptr<TWrapper, TFree> wrapper(new TWrapper(std::move(factory)));
        if (!createSuspended)
            wrapper->Start();
        return wrapper;
    }

    TDlThreadWrapper(const TDlThreadWrapper &) = delete;
    TDlThreadWrapper &operator=(const TDlThreadWrapper &) = delete;

    TEventHandler OnPostEvent;
    TEventHandler OnSendEvent;
    TExceptionHandler OnException;
    TNotifyHandler OnTerminate;

    void Start();
    // Stops the worker: wakes it, releases a SendEvent, joins it, then delivers what it left.
    void Stop();
    // Any thread: queues an item for OnPostEvent.
    virtual void PostEvent(std::any item);
    // Worker thread: blocks until OnSendEvent has handled the value (or the wrapper stops).
    virtual void SendEvent(std::any value);
    // Worker thread: keeps a copy of the worker's failure for OnException (one at a time).
    virtual void DoException(const std::exception &error);

    TState State() const { return FState.load(); }
    TDlThread &Thread() { return *FThread; }
    // Whether the wrapper polls (its timer is set up and running).
    bool IsPolling();
    // The processing that the timer runs; tests call it to deliver at once.
    void Process();
    // Wrappers alive in the process.
    static int LiveWrappers();

protected:
    explicit TDlThreadWrapper(TThreadFactory factory);
    virtual ~TDlThreadWrapper();
    void StoreException(std::unique_ptr<Exception> error);

private:
    friend class TDlThread;
    void Free();
    void SetupTimer();
    TState ProcessSteps();
    bool BeginProcessing(bool wait);
    void EndProcessing();
    void SetFinished();

    std::unique_ptr<TShTimer> FTimer;
    std::unique_ptr<TDlThread> FThread;
    std::mutex FLock; // posted items, sent value, stored exception and the flags below
    std::condition_variable FProcessingDone;
    std::deque<std::any> FPostedItems;
    std::unique_ptr<Exception> FStoredException;
    std::atomic<TState> FState{tsCreated};
    bool FFreeOnFinish = false;
    bool FProcessing = false;
    std::thread::id FProcessingThread;
    bool FDestroying = false;
    bool FDestroyPending = false;
    bool FTerminateDelivered = false; // only touched while processing
    std::any FSentValue;
    ManualResetEvent FEvent;
};

using TDlThreadWrapperPtr = std::unique_ptr<TDlThreadWrapper, TDlThreadWrapper::TFree>;

// The wrapper the library uses: a worker's SocketException or EShError reaches the owner as
// the same class, with the same message (and error code).
class TSSHThreadWrapper : public TDlThreadWrapper
{
public:
    void DoException(const std::exception &error) override;

protected:
    friend class TDlThreadWrapper;
    using TDlThreadWrapper::TDlThreadWrapper;
};

} // namespace tolvane
