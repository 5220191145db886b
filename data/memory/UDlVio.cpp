#include "data/memory/UDlVio.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tolvane {

namespace {

// Below this many bytes still wanted, one raw read refills the read-ahead buffer instead of
// reading straight into the caller's buffer: small reads then cost one system call per 32 KiB.
constexpr int DirectReadThreshold = 2048;
// A raw write that moves nothing without an error is tried three times in all.
constexpr int ZeroWriteAttempts = 3;
constexpr auto ZeroWritePause = std::chrono::milliseconds(10);

const QString IOError = QStringLiteral("Input/Output error");

} // namespace

// --- SocketException ----------------------------------------------------------------------

SocketException::SocketException(const QString &message, std::int32_t errorCode)
    : Exception(message), FErrorCode(errorCode)
{
}

// --- TManualResetEvent --------------------------------------------------------------------

void TManualResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> guard(FLock);
        FSignalled = true;
    }
    FSignal.notify_all();
}

void TManualResetEvent::Reset()
{
    std::lock_guard<std::mutex> guard(FLock);
    FSignalled = false;
}

void TManualResetEvent::WaitFor()
{
    std::unique_lock<std::mutex> guard(FLock);
    FSignal.wait(guard, [this] { return FSignalled; });
}

// --- TAsyncThread -------------------------------------------------------------------------

TAsyncThread::TAsyncThread(TDlVio &vio, std::uint64_t opening) : FVio(vio), FOpening(opening) {}

TAsyncThread::~TAsyncThread()
{
    JoinOrDetach();
}

void TAsyncThread::JoinOrDetach()
{
    std::lock_guard<std::mutex> guard(FJoinLock);
    if (!FThread.joinable())
        return;
    // A thread cannot wait for itself; it only gets here when a callback freed its own
    // transport, and then it must not touch this object again.
    if (FThread.get_id() == std::this_thread::get_id())
        FThread.detach();
    else
        FThread.join();
}

void TAsyncThread::Start()
{
    std::lock_guard<std::mutex> guard(FJoinLock);
    FThread = std::thread([self = shared_from_this()] { self->Run(); });
}

void TAsyncThread::Run()
{
    FThreadId = std::this_thread::get_id();
    Execute();
    {
        std::lock_guard<std::recursive_mutex> guard(FLock);
        FCallback = nullptr;
    }
    FFinished = true;
}

void TAsyncThread::Terminate()
{
    FTerminated = true;
    FEvent.Set();
}

bool TAsyncThread::IsCurrentThread() const
{
    return FThreadId.load() == std::this_thread::get_id();
}

void TAsyncThread::WaitFor()
{
    if (IsCurrentThread())
        return;
    std::lock_guard<std::mutex> guard(FJoinLock);
    if (FThread.joinable())
        FThread.join();
}

bool TAsyncThread::HasRequest()
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return bool(FCallback);
}

void TAsyncThread::StoreRequest(char *buffer, int offset, int count, TCallback callback)
{
    {
        std::lock_guard<std::recursive_mutex> guard(FLock);
        FBuffer = buffer;
        FOffset = offset;
        FCount = count;
        FCallback = std::move(callback);
    }
    FEvent.Set();
}

bool TAsyncThread::TakeRequest(char *&buffer, int &offset, int &count)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (!FCallback)
        return false;
    FEvent.Reset();
    FCallback = nullptr;
    buffer = FBuffer;
    offset = FOffset;
    count = FCount;
    return true;
}

// --- TAsyncReceiveThread ------------------------------------------------------------------

TAsyncReceiveThread::~TAsyncReceiveThread()
{
    JoinOrDetach();
}

void TAsyncReceiveThread::Execute()
{
    try {
        while (!Terminated()) {
            FEvent.WaitFor();
            if (Terminated())
                break;
            if (FVio.WaitForData(-1)) {
                std::lock_guard<std::recursive_mutex> guard(FLock);
                // Called through a copy: the callback's EndReadAsync clears the request, which
                // would otherwise destroy the callback while it runs.
                if (TCallback callback = FCallback)
                    callback();
            }
        }
    } catch (...) {
        // The error ends the reads; closing below tells the transport's owner through its
        // on-close handler. Nobody waits on this thread for the error itself.
    }
    if (FOrphaned)
        return; // a callback freed the transport
    try {
        FVio.CloseOpening(&FOpening);
    } catch (...) {
    }
}

// --- TDlVio -------------------------------------------------------------------------------

TDlVio::~TDlVio()
{
    try {
        Close();
    } catch (...) {
    }
    std::shared_ptr<TAsyncThread> thread;
    {
        std::lock_guard<std::mutex> guard(FThreadLock);
        thread = std::move(FReceiveThread);
    }
    if (thread)
        thread->Orphan();
}

int TDlVio::GetTimeout()
{
    return GetReceiveTimeout();
}

void TDlVio::SetTimeout(int milliseconds)
{
    SetReceiveTimeout(milliseconds);
    SetConnectionTimeout(milliseconds);
}

int TDlVio::DataAvailable()
{
    return WaitForData(0) ? 1 : 0;
}

bool TDlVio::TryConnect()
{
    {
        std::lock_guard<std::mutex> guard(FCloseLock);
        FClosing = false;
        ++FOpening;
    }
    FReadAhead.assign(ReadAheadSize, 0);
    FReadAheadLength = 0;
    FReadAheadPos = 0;
    return true;
}

void TDlVio::SetOnClose(TOnClose handler)
{
    std::lock_guard<std::mutex> guard(FCloseLock);
    FOnClose = std::move(handler);
}

void TDlVio::SetLastError(const QString &text, std::int32_t code)
{
    FLastError = text;
    FLastErrorCode = code;
}

std::shared_ptr<TAsyncThread> TDlVio::ReceiveThread()
{
    std::lock_guard<std::mutex> guard(FThreadLock);
    return FReceiveThread;
}

std::uint64_t TDlVio::Opening()
{
    std::lock_guard<std::mutex> guard(FCloseLock);
    return FOpening;
}

void TDlVio::EndReceiveThread()
{
    auto thread = ReceiveThread();
    if (!thread || thread->IsCurrentThread())
        return;
    // Also a thread started after the transport was closed: nobody else would end it.
    thread->Terminate();
    thread->WaitFor();
    std::lock_guard<std::mutex> guard(FThreadLock);
    if (FReceiveThread == thread)
        FReceiveThread.reset();
}

void TDlVio::Close()
{
    CloseOpening(nullptr);
    EndReceiveThread();
}

void TDlVio::CloseOpening(const std::uint64_t *opening)
{
    if (FClosing)
        return;
    bool closeHere = false;
    {
        std::lock_guard<std::mutex> guard(FCloseLock);
        if (!FClosing && (!opening || *opening == FOpening)) {
            FClosing = true;
            closeHere = true;
        }
    }
    if (closeHere)
        CloseTransport();
}

// Runs once per opening. The on-close handler runs even when shutting down fails, and at most
// once: it is taken out under the lock before it is called.
void TDlVio::CloseTransport()
{
    std::exception_ptr error;
    try {
        Shutdown();
        if (auto thread = ReceiveThread()) {
            thread->Terminate();
            Abort(); // wakes a thread that waits for data
            EndReceiveThread();
        } else {
            Abort();
        }
    } catch (...) {
        error = std::current_exception();
    }
    TOnClose handler;
    {
        std::lock_guard<std::mutex> guard(FCloseLock);
        std::swap(handler, FOnClose);
    }
    if (handler) {
        try {
            handler(*this);
        } catch (...) {
        }
    }
    if (error)
        std::rethrow_exception(error);
}

int TDlVio::Read(char *buffer, int offset, int count)
{
    int done = 0;
    auto takeBuffered = [&] {
        const int n = std::min(count - done, FReadAheadLength - FReadAheadPos);
        if (n <= 0)
            return;
        std::memcpy(buffer + offset + done, FReadAhead.data() + FReadAheadPos, size_t(n));
        FReadAheadPos += n;
        done += n;
        if (FReadAheadPos == FReadAheadLength) {
            FReadAheadPos = 0;
            FReadAheadLength = 0;
        }
    };
    takeBuffered();
    if (done >= count)
        return done;
    // Without a read-ahead buffer (never opened) every read goes straight to the transport.
    if (count - done < DirectReadThreshold && !FReadAhead.empty()) {
        const int n = RawRead(FReadAhead.data(), 0, ReadAheadSize);
        if (n <= 0 && FLastErrorCode != 0)
            return done;
        FReadAheadLength = std::clamp(n, 0, ReadAheadSize);
        FReadAheadPos = 0;
        takeBuffered();
    }
    while (done < count) {
        const int n = RawRead(buffer, offset + done, count - done);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int TDlVio::Write(const char *buffer, int offset, int count)
{
    int written = 0;
    int emptyWrites = 0;
    while (written < count) {
        const int n = RawWrite(buffer, offset + written, count - written);
        if (n > 0) {
            written += n;
            emptyWrites = 0;
            continue;
        }
        if (FLastErrorCode != 0 || ++emptyWrites >= ZeroWriteAttempts)
            break;
        std::this_thread::sleep_for(ZeroWritePause);
    }
    return written;
}

void TDlVio::BeginReadAsync(char *buffer, int offset, int count,
                            TAsyncThread::TCallback callback)
{
    auto thread = ReceiveThread();
    if (thread && thread->HasRequest())
        throw Exception(IOError);
    if (thread && !thread->Terminated()) {
        thread->StoreRequest(buffer, offset, count, std::move(callback));
        return;
    }
    // A thread told to end (the transport was closed, or the connection was found gone) would
    // never serve the request: it is replaced once it has ended. It cannot wait for itself.
    if (thread) {
        if (thread->IsCurrentThread())
            throw Exception(IOError);
        thread->WaitFor();
    }
    auto fresh = std::make_shared<TAsyncReceiveThread>(*this, Opening());
    fresh->StoreRequest(buffer, offset, count, std::move(callback));
    {
        // Published before it starts: its first callback already reaches it through us.
        std::lock_guard<std::mutex> guard(FThreadLock);
        FReceiveThread = fresh;
    }
    fresh->Start();
}

int TDlVio::EndReadAsync()
{
    auto thread = ReceiveThread();
    char *buffer = nullptr;
    int offset = 0;
    int count = 0;
    if (!thread || !thread->TakeRequest(buffer, offset, count))
        throw Exception(IOError);
    const int n = RawRead(buffer, offset, count);
    if (n > 0)
        return n;
    thread->Terminate();
    if (!FLastError.isEmpty() && !FClosing)
        throw SocketException(FLastError, FLastErrorCode);
    return 0;
}

} // namespace tolvane
