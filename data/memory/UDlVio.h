#pragma once
// The byte transport of a network connection that talks to its server directly: a read-ahead
// buffer over the concrete transport's raw reads, whole-buffer writes, a close that happens
// once however many threads ask for it, and a receive thread for asynchronous reads. Socket
// transports derive from it and supply connect, the raw reads and writes and the wait.
#include "platform/UException.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane {

// An error of the transport: the text and the system's error code (0 when there is none).
class SocketException : public Exception
{
public:
    explicit SocketException(const QString &message, std::int32_t errorCode = 0);
    std::int32_t ErrorCode() const noexcept { return FErrorCode; }

private:
    std::int32_t FErrorCode;
};

// An event that stays signalled until it is reset; it wakes every waiter while signalled.
class TManualResetEvent
{
public:
    void Set();
    void Reset();
    void WaitFor();

private:
    std::mutex FLock;
    std::condition_variable FSignal;
    bool FSignalled = false;
};

class TDlVio;

// A worker thread of a transport with one pending request at a time: the callback to call
// when data arrives, and the buffer, offset and size the data goes to. Storing a request
// signals the event the worker waits on; the event stays signalled until the request is
// taken, so the worker calls the callback each time data arrives until then.
class TAsyncThread : public std::enable_shared_from_this<TAsyncThread>
{
public:
    using TCallback = std::function<void()>;

    TAsyncThread(TDlVio &vio, std::uint64_t opening);
    virtual ~TAsyncThread(); // waits for the thread when it runs and is not the caller
    TAsyncThread(const TAsyncThread &) = delete;
    TAsyncThread &operator=(const TAsyncThread &) = delete;

    // Made by std::make_shared: the running thread holds a reference of its own, so a callback
    // that frees the transport (and with it the transport's reference) does not free the
    // thread under itself.
    void Start();
    // The transport is being destroyed: the thread must not touch it again.
    void Orphan() { FOrphaned = true; }
    // Asks the body to end at its next test; also wakes it when it waits for a request.
    void Terminate();
    bool Terminated() const { return FTerminated; }
    bool Finished() const { return FFinished; }
    bool IsCurrentThread() const;
    // Waits until the thread has ended; any number of threads may wait at once.
    void WaitFor();

    bool HasRequest();
    void StoreRequest(char *buffer, int offset, int count, TCallback callback);
    // Disarms the thread: resets the event and clears the callback. Answers false, and
    // changes nothing, when no request was pending; otherwise hands out the request's buffer.
    bool TakeRequest(char *&buffer, int &offset, int &count);

protected:
    virtual void Execute() = 0;

    TDlVio &FVio;
    const std::uint64_t FOpening; // the opening of the transport the thread serves
    // Serialises the callback against disarming; the callback may take it again.
    std::recursive_mutex FLock;
    TManualResetEvent FEvent;
    TCallback FCallback;
    char *FBuffer = nullptr;
    int FOffset = 0;
    int FCount = 0;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FOrphaned{false};

    // Waits for the thread to end, or lets it go when the caller is the thread itself. A
    // subclass calls it in its destructor, before the part that Execute runs in is gone.
    void JoinOrDetach();

private:
    void Run();

    std::thread FThread;
    std::atomic<std::thread::id> FThreadId{};
    std::mutex FJoinLock;
};

// The receive thread: waits for a request, then for data, and calls the request's callback.
// When it ends it closes its transport, unless that was reopened since the thread began.
class TAsyncReceiveThread final : public TAsyncThread
{
public:
    using TAsyncThread::TAsyncThread;
    ~TAsyncReceiveThread() override;

protected:
    void Execute() override;
};

class TDlVio
{
public:
    using TOnClose = std::function<void(TDlVio &)>;
    static constexpr int ReadAheadSize = 32768;

    TDlVio() = default;
    // A concrete transport calls Close in its own destructor, while its overrides still
    // exist; the base closes again (harmlessly) and frees the receive thread.
    virtual ~TDlVio();
    TDlVio(const TDlVio &) = delete;
    TDlVio &operator=(const TDlVio &) = delete;

    virtual int GetTimeout();
    // The receive time-out, then the connection time-out.
    virtual void SetTimeout(int milliseconds);
    virtual int GetConnectionTimeout() { return 0; }
    virtual void SetConnectionTimeout(int) {}
    virtual int GetSendTimeout() { return 0; }
    virtual void SetSendTimeout(int) {}
    virtual int GetReceiveTimeout() { return 0; }
    virtual void SetReceiveTimeout(int) {}
    virtual bool GetConnected() { return !FClosing; }
    virtual void Shutdown() {}
    virtual void Abort() {}
    virtual int DataAvailable();
    // Opens the transport for reading: clears the closing flag and gives it an empty
    // read-ahead buffer. A concrete connect calls it first.
    virtual bool TryConnect();
    virtual void Connect() = 0;
    virtual void Close();
    // One read or write of the underlying transport; 0 means nothing moved, and the last
    // error tells whether that was a failure.
    virtual int RawRead(char *buffer, int offset, int count) = 0;
    virtual int RawWrite(const char *buffer, int offset, int count) = 0;
    // Reads up to count bytes: the read-ahead buffer first, then raw reads until the count is
    // complete or a raw read brings nothing.
    virtual int Read(char *buffer, int offset, int count);
    // Writes count bytes by repeated raw writes; answers the bytes written.
    virtual int Write(const char *buffer, int offset, int count);
    // Whether data arrived within the time-out (-1: no limit).
    virtual bool WaitForData(int timeout) = 0;
    // Arms the receive thread: the callback runs on it when data arrives, and is expected to
    // call EndReadAsync, which reads into the given buffer. "Input/Output error" when a read
    // is already pending.
    virtual void BeginReadAsync(char *buffer, int offset, int count,
                                TAsyncThread::TCallback callback);
    virtual int EndReadAsync();

    bool Closing() const { return FClosing; }
    // Who talks through the transport; an HTTP proxy sees it as the user agent.
    QString ProviderName;
    void SetOnClose(TOnClose handler);
    const QString &LastError() const { return FLastError; }
    std::int32_t LastErrorCode() const { return FLastErrorCode; }

protected:
    void SetLastError(const QString &text, std::int32_t code);
    void ClearLastError() { SetLastError(QString(), 0); }

private:
    friend class TAsyncReceiveThread;

    std::uint64_t Opening();
    // Close for one opening: a receive thread that ends closes the opening it served, never
    // one made after it (nullptr: whatever is open).
    void CloseOpening(const std::uint64_t *opening);
    void CloseTransport();
    // Tells the receive thread to end, waits for it and frees it, unless the caller is that
    // thread.
    void EndReceiveThread();
    std::shared_ptr<TAsyncThread> ReceiveThread();

    std::atomic<bool> FClosing{false};
    std::uint64_t FOpening = 0; // counts TryConnect calls, under the close lock
    std::mutex FCloseLock;
    TOnClose FOnClose;
    std::mutex FThreadLock; // guards the receive thread pointer
    std::shared_ptr<TAsyncThread> FReceiveThread;
    QString FLastError;
    std::int32_t FLastErrorCode = 0;
    std::vector<char> FReadAhead;
    int FReadAheadLength = 0;
    int FReadAheadPos = 0;
};

} // namespace tolvane
