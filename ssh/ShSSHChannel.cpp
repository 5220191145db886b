/*
 * Gives programs an SSH channel to read and write, and port forwarding built on it. Opening one
 * brings the client's connection up, then has its forwarder create the channel; received bytes
 * wait in the handler's buffer until a read takes them. In non-blocking mode two threads do the
 * waiting and sending, and a disconnect tells them to stop, closes the channel and only then waits
 * for them. A forwarding listens on a local port or asks the server to listen; a local connection
 * it takes up gets its own channel component and two pump threads.
 */
#include "ssh/ShSSHChannel.h"
#include "ssh/ShCLRSocket.h"
#include "ssh/ShClient.h"
#include "ssh/ShConsts.h"
#include "ssh/ShReceiveBuffer.h"
#include "ssh/ShSSH2Channel.h"
#include "ssh/ShSSHClient.h"
#include "ssh/ShSSHSocket.h"

#include "platform/UCleanupLog.h"

#include <QElapsedTimer>

#include <algorithm>
#include <climits>
#include <cstring>

namespace tolvane {

namespace {

// The buffer size of each pump direction, and so the most that one turn of its loop moves.
constexpr int TransferSize = 32768;

// The most one stream read asks for: the bytes are staged in a buffer of that size.
constexpr std::uint32_t MaxStreamRead = 1 << 20;

// Multiplies in 64 bits and caps the result: 3,000,000 seconds would be 3,000,000,000 ms, more
// than an int holds, and gives INT_MAX instead.
int Milliseconds(int seconds)
{
    return int(std::min<std::int64_t>(std::int64_t(seconds) * 1000, INT_MAX));
}

// The value the reading thread sends: data waits in the receive buffer.
struct TDataAvailable
{
};

// Non-blocking reading: while received data waits, the component's owner is told and this
// thread waits until the handler has run; it ends once the channel's data is closed and read.
class TAsyncRead : public TDlThread
{
public:
    TAsyncRead(TDlThreadWrapper &wrapper, std::shared_ptr<ISSHChannelEventReceiver> handler)
        : TDlThread(wrapper), FHandler(std::move(handler))
    {
    }

protected:
    void InternalExecute() override
    {
        TReceiveBuffer &buffer = *FHandler->ReceiveBuffer();
        while (!Terminated()) {
            // An event comes back only while there is something to wait for; null means that data
            // is there or the buffer is closed. After a wake the loop starts over, so that
            // termination and the state of the buffer are both looked at afresh.
            if (ManualResetEvent *event = buffer.WaitEvent(1)) {
                WaitForReadable(event->Descriptor());
                continue;
            }
            if (buffer.Available() == 0)
                return; // closed and read to the end
            // A handler that leaves bytes unread is told again on the next turn, because the data
            // still waits in the buffer.
            SendEvent(TDataAvailable());
        }
    }

private:
    // Shared with the channel, so that the receive buffer reached through it outlives the loop
    // above.
    std::shared_ptr<ISSHChannelEventReceiver> FHandler;
};

// Non-blocking writing: sends what the component put into the send buffer, a block at a time,
// until the buffer is closed and empty.
class TAsyncWrite : public TDlThread
{
public:
    TAsyncWrite(TDlThreadWrapper &wrapper, TReceiveBuffer &sendBuffer, TSsh2Channel &channel)
        : TDlThread(wrapper), FSendBuffer(sendBuffer), FChannel(channel)
    {
    }

protected:
    void InternalExecute() override
    {
        TBytes block(TShSSHCustomChannel::AsyncBlockSize);
        while (!Terminated()) {
            if (ManualResetEvent *event = FSendBuffer.WaitEvent(1)) {
                WaitForReadable(event->Descriptor());
                continue;
            }
            const int count = FSendBuffer.Read(block, 0, int(block.size()));
            if (count == 0)
                return; // closed and empty
            // A short count is taken as a failure. The exception ends this thread and reaches
            // OnAsyncError through the wrapper's OnException.
            if (FChannel.SendData(block.data(), count) != count)
                throw EShError(QString::fromLatin1(SCannotSendData));
        }
    }

private:
    // Both are only borrowed: FreeAsync ends this thread before it frees the send buffer, and the
    // channel is replaced only after a disconnect.
    TReceiveBuffer &FSendBuffer;
    TSsh2Channel &FChannel;
};

} // namespace

// --- the channel component ---

TShSSHCustomChannel::TShSSHCustomChannel() = default;

// The derived part is already destroyed here, so the call reaches this class's own DoDisconnect;
// the forwarding component has to end its listener in its own destructor. Failures are logged,
// since an exception must not leave a destructor.
TShSSHCustomChannel::~TShSSHCustomChannel()
{
    try {
        DoDisconnect();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Closing an SSH channel"));
    }
    FChannel.reset();
    if (FClient)
        TShClientUtils::UnregisterChannel(*FClient, this);
}

void TShSSHCustomChannel::SetClient(TShSSHClient *client)
{
    if (FClient)
        TShClientUtils::UnregisterChannel(*FClient, this);
    // Runs while FClient is still the old client, because a remote forwarding is cancelled through
    // that client's forwarder.
    SetConnected(false);
    FClient = client;
    if (FClient)
        TShClientUtils::RegisterChannel(*FClient, this);
}

// Already true while the channel waits for the server to answer the open, which is why Write also
// asks IsOpening.
bool TShSSHCustomChannel::GetConnected()
{
    return FChannel && !FChannel->IsClosed();
}

void TShSSHCustomChannel::SetConnected(bool value)
{
    if (value) {
        if (!GetConnected())
            DoConnect();
    } else {
        // Runs even when the server has closed the channel already, since the threads and the
        // table entry still have to go.
        DoDisconnect();
    }
}

void TShSSHCustomChannel::SetNonBlocking(bool value)
{
    if (value == FNonBlocking)
        return;
    // The mode can't change under an open channel: OpenChannel starts the threads according to it,
    // and Write chooses its path by it.
    SetConnected(false);
    FNonBlocking = value;
}

// The environment goes before the connected state, so that a connect it causes sends it.
void TShSSHCustomChannel::AssignTo(TShSSHCustomChannel &target)
{
    target.SetTimeout(FTimeout);
    target.FEnvironment = FEnvironment;
    target.SetConnected(GetConnected());
}

// Kept in seconds and passed on in milliseconds; a channel that exists gets the new value at once,
// a later one in AttachChannel.
void TShSSHCustomChannel::SetTimeout(int seconds)
{
    FTimeout = seconds;
    if (FChannel)
        FChannel->SetTimeout(Milliseconds(seconds));
}

int TShSSHCustomChannel::ChannelTimeout() const
{
    return Milliseconds(FTimeout);
}

// Only brings the client's connection up. Opening a channel or a listener is left to the derived
// class, which calls this first.
void TShSSHCustomChannel::DoConnect()
{
    if (!FClient)
        throw EShError(QString::fromLatin1(SClientNotDefined));
    FClient->Connect();
}

// The channel leaves the connection's table even when telling the server fails: the
// component frees it at the next open, and the connection must not keep it.
void TShSSHCustomChannel::DoDisconnect()
{
    if (!FChannel)
        return;
    // The threads are told before the channel closes, so that a thread woken by the close finds
    // its flag set and ends.
    TellAsyncToStop();
    // A broken socket is no error here, as the connection is gone anyway. Other failures are held
    // back until the threads have ended and the channel is unregistered, and are then thrown on.
    std::exception_ptr closeError;
    try {
        FChannel->Close(); // also wakes a send of the writing thread that waits for the window
    } catch (const SocketException &) {
    } catch (...) {
        closeError = std::current_exception();
    }
    FreeAsync();
    // The channel object itself stays, so that bytes received before the disconnect can still be
    // counted and read.
    FChannel->Unregister();
    if (closeError)
        std::rethrow_exception(closeError);
}

void TShSSHCustomChannel::StartAsync()
{
    FSendBuffer = std::make_unique<TReceiveBuffer>(AsyncBlockSize);
    // Serves both threads. It clears raise and hands the error to OnAsyncError; with no handler
    // set the failure goes no further from here.
    const auto failed = [this](TDlThreadWrapper &, const Exception &error, bool &raise) {
        raise = false;
        if (OnAsyncError)
            OnAsyncError(*this, error);
    };
    auto handler = FChannel->Handler();
    FAsyncRead = TDlThreadWrapper::Create<TSSHThreadWrapper>(
        [handler](TDlThreadWrapper &wrapper) { return std::make_unique<TAsyncRead>(wrapper, handler); },
        true);
    FAsyncRead->OnSendEvent = [this](TDlThreadWrapper &, const std::any &) {
        if (OnAsyncReceive)
            OnAsyncReceive(*this);
    };
    FAsyncRead->OnException = failed;
    // The thread gets plain pointers, not the component's members, which are reset from another
    // thread during a disconnect.
    TReceiveBuffer *sendBuffer = FSendBuffer.get();
    TSsh2Channel *channel = FChannel.get();
    FAsyncWrite = TDlThreadWrapper::Create<TSSHThreadWrapper>(
        [sendBuffer, channel](TDlThreadWrapper &wrapper) {
            return std::make_unique<TAsyncWrite>(wrapper, *sendBuffer, *channel);
        },
        true);
    FAsyncWrite->OnException = failed;
    // Both wrappers are in place before either thread starts: a receive handler may call Write
    // straight away, and that needs FSendBuffer and FAsyncWrite.
    FAsyncRead->Start();
    FAsyncWrite->Start();
}

// What was written but not yet sent is dropped: a disconnect ends the channel at once.
void TShSSHCustomChannel::TellAsyncToStop()
{
    if (FAsyncWrite) {
        // Terminated first, then the buffer is closed to wake the thread. The other way round it
        // could wake, find bytes left and go on sending them.
        FAsyncWrite->Thread().Terminate();
        FSendBuffer->Close();
    }
    if (FAsyncRead)
        FAsyncRead->Thread().Terminate();
}

// Waits for both threads; their last failures reach OnAsyncError here.
void TShSSHCustomChannel::FreeAsync()
{
    // The thread goes before the buffer it reads from.
    FAsyncWrite.reset();
    FSendBuffer.reset();
    FAsyncRead.reset();
}

// Opens a session channel for an empty host with port -1, and a direct channel otherwise; an empty
// host with port 22 still counts as direct. It returns once the server has confirmed the open, and
// throws on refusal, timeout or abort.
void TShSSHCustomChannel::OpenChannel(const QString &host, int port)
{
    TSshClientForwarder *forwarder = FClient ? TShClientUtils::Forwarder(*FClient) : nullptr;
    if (!forwarder)
        throw EShError(QString::fromLatin1(SConnectionNotDefined));
    // Ends the threads of an earlier channel before that channel is freed below, since the writing
    // thread holds a pointer to it.
    DoDisconnect();
    {
        // The check of FOpenAborted and the creation share one lock with AbortOpen. An abort thus
        // either comes first and is seen here, or finds the new channel and closes it, which ends
        // the wait below.
        const std::lock_guard lock(FOpenLock);
        FChannel.reset();
        if (FOpenAborted)
            throw EShError(QString::fromLatin1(SChannelOpenAborted));
        FChannel.reset(host.isEmpty() && port == -1 ? forwarder->OpenSessionChannel()
                                                    : forwarder->OpenDirectChannel(host, port));
    }
    AttachChannel();
    const auto handler = FChannel->Handler();
    if (!handler->WaitForOpen(ChannelTimeout())) {
        // An open the server never answered is given up: nothing reads as connected.
        {
            const std::lock_guard lock(FOpenLock);
            // Closed under the lock, because AbortOpen may be closing the same channel from
            // another thread.
            FChannel->Close();
        }
        throw EShError(QString::fromLatin1(SConnectionTimeout));
    }
    // The wait also ends when the open was refused or the channel closed; the handler then has the
    // reason.
    if (!handler->IsOpened())
        throw EShError(handler->ErrorText());
    for (const QString &line : FEnvironment) {
        // Split at the first equals sign only: "OPTS=a=b" gives the name OPTS and the value a=b.
        // "LANG" alone sends an empty value, and "=x" has no name and is skipped.
        const int equals = line.indexOf(QLatin1Char('='));
        const QString name = (equals < 0 ? line : line.left(equals)).trimmed();
        const QString value = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
        if (!name.isEmpty())
            FChannel->SendEnv(name, value);
    }
    // Started last, so that the environment requests go out before anything the writing thread
    // sends.
    if (FNonBlocking)
        StartAsync();
}

// Used both for a channel opened here and for one handed in by BindChannel, so whatever each
// channel needs from its component belongs here.
void TShSSHCustomChannel::AttachChannel()
{
    FChannel->OnRemoved = [this](TSshChannel &) { ChannelRemoved(); };
    FChannel->SetTimeout(ChannelTimeout());
    // The cast gives null for a component that is no TShSSHChannel, and the info then gets a null
    // component.
    if (TShSSHChannelInfo *info = FChannel->Info())
        TShSSHChannelInfoUtils::SetChannel(*info, dynamic_cast<TShSSHChannel *>(this));
}

// Called from another thread while OpenChannel waits. A channel that is already open is left
// alone; only one still opening is closed.
void TShSSHCustomChannel::AbortOpen()
{
    const std::lock_guard lock(FOpenLock);
    FOpenAborted = true;
    if (FChannel && FChannel->IsOpening())
        FChannel->Close();
}

// Answers true when count bytes are buffered, but also when the channel is closed, so true does
// not promise the bytes. The readers ignore the answer and take what is there. A negative time
// waits until data or a close comes.
bool TShSSHCustomChannel::WaitForData(int count, int milliseconds)
{
    if (!FChannel)
        return false;
    const auto handler = FChannel->Handler();
    TReceiveBuffer *buffer = handler->ReceiveBuffer();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        ManualResetEvent *event = buffer->WaitEvent(count);
        if (!event || handler->IsClosed())
            return true;
        // After a wake that is neither timeout nor close the loop asks again, because the bytes
        // that came may still be fewer than count.
        if (!event->WaitOne(milliseconds) || FChannel->IsClosed()
            || (milliseconds >= 0 && clock.elapsed() > milliseconds))
            return buffer->Available() >= count;
    }
}

// Takes what is buffered; the server gets its window back as the data is taken.
int TShSSHCustomChannel::TakeBuffered(TBytes &buffer, int offset, int count)
{
    const int taken = FChannel->Handler()->ReceiveBuffer()->Read(buffer, offset, count);
    if (taken > 0)
        FChannel->TopUpWindow();
    return taken;
}

// Waits for the whole count and returns less only after a timeout or a close: if 100 bytes are
// wanted and 40 arrive in time, it returns 40 once the wait is over.
int TShSSHCustomChannel::Read(TBytes &buffer, int offset, int count)
{
    if (buffer.empty())
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
    if (!FChannel || count <= 0)
        return 0;
    WaitForData(count, ChannelTimeout());
    return TakeBuffered(buffer, offset, count);
}

// Waits too, but only for the first byte: if 100 bytes are wanted and 40 are buffered, it returns
// these 40 at once.
int TShSSHCustomChannel::ReadNoWait(TBytes &buffer, int offset, int count)
{
    if (buffer.empty())
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
    if (!FChannel || count <= 0)
        return 0;
    WaitForData(1, ChannelTimeout());
    return TakeBuffered(buffer, offset, count);
}

// Waits without a time limit for the first byte or the close. The size of bytes is the limit of
// what is taken, so the caller must pass a buffer that already has its size.
int TShSSHCustomChannel::ReadAvailable(TBytes &bytes)
{
    if (!FChannel)
        return 0;
    WaitForData(1, -1);
    return TakeBuffered(bytes, 0, int(bytes.size()));
}

int TShSSHCustomChannel::Write(const TBytes &buffer, int offset, int count)
{
    if (FNonBlocking) {
        // Once the writing thread has failed nothing would send what is put here.
        if (!FSendBuffer || FAsyncWrite->State() == TDlThreadWrapper::tsFinished)
            return 0;
        // The returned count means queued, not sent; a later failure to send is told through
        // OnAsyncError.
        FSendBuffer->Write(buffer, offset, count);
        return count;
    }
    if (buffer.empty())
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
    // A channel that is closed or not yet confirmed takes nothing, and the caller sees 0, not an
    // exception.
    if (!GetConnected() || FChannel->IsOpening())
        return 0;
    // The signs are checked before the casts, as a negative int would turn into a huge size. The
    // sum is formed as size_t because two large ints could overflow an int.
    if (offset < 0 || count < 0 || std::size_t(offset) + std::size_t(count) > buffer.size())
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
    return FChannel->SendData(buffer.data() + offset, count);
}

int TShSSHCustomChannel::GetInCount()
{
    return FChannel ? FChannel->Handler()->ReceiveBuffer()->Available() : 0;
}

int TShSSHCustomChannel::GetOutCount()
{
    return FSendBuffer ? FSendBuffer->Available() : 0;
}

// Stream-style read that may deliver less than asked: a request for 5,000,000 bytes gets at most
// 1,048,576, and countRead tells how many. The caller asks again for the rest.
int TShSSHCustomChannel::Read(void *buffer, std::uint32_t count, std::uint32_t *countRead)
{
    TBytes bytes(std::min(count, MaxStreamRead));
    const int read = ReadBuffer(bytes, int(bytes.size()));
    std::memcpy(buffer, bytes.data(), std::size_t(read));
    if (countRead)
        *countRead = std::uint32_t(read);
    return 0;
}

// Copies the caller's bytes, since the writing methods take a TBytes. The result is 0 in any case
// that does not throw, so a short write shows only in countWritten.
int TShSSHCustomChannel::Write(const void *buffer, std::uint32_t count, std::uint32_t *countWritten)
{
    const auto *bytes = static_cast<const std::uint8_t *>(buffer);
    const TBytes data(bytes, bytes + count);
    const int written = WriteBuffer(data, int(std::min<std::uint32_t>(count, INT_MAX)));
    if (countWritten)
        *countWritten = std::uint32_t(written);
    return 0;
}

// Tells an end from a pause after an empty read: the pump towards the local socket gives up its
// channel only when this is true. Unread bytes keep it false even after the close.
bool TShSSHCustomChannel::IsDrained()
{
    if (!FChannel)
        return true;
    const auto handler = FChannel->Handler();
    return (handler->IsClosed() || FChannel->IsClosed())
           && handler->ReceiveBuffer()->Available() == 0;
}

// --- data pumps ---

namespace {

// One direction of a forwarded connection; the thread runs it through these steps.
class TRWHandler
{
public:
    explicit TRWHandler(TShSSHChannel *owner) : FOwner(owner), FBuffer(TransferSize) {}
    virtual ~TRWHandler() = default;
    virtual bool CanContinue() = 0;
    virtual bool WaitReady() { return true; }
    virtual int ReadData() = 0;
    virtual void WriteData(int count) = 0;
    virtual void Error(const std::exception &error) { FOwner->ReportError(error); }
    virtual void Stop() {}
    virtual void CloseFlow() {}

protected:
    TShSSHChannel *FOwner;
    TBytes FBuffer;
};

// Carries what the local program sends into the channel. The socket belongs to the handler of the
// opposite direction, so this one has to be destroyed first.
class TSocketToChannelTransfer : public TRWHandler
{
public:
    TSocketToChannelTransfer(TShSSHChannel *owner, Socket &socket)
        : TRWHandler(owner), FSocket(socket)
    {
    }
    bool CanContinue() override { return FSocket.IsOpen() && !FEndOfData; }
    bool WaitReady() override { return FSocket.WaitForData(-1); }
    int ReadData() override { return FSocket.Receive(FBuffer, 0, 0, TransferSize); }
    void WriteData(int count) override
    {
        if (count < 1) {
            // Receiving nothing means that the local side has finished sending. CanContinue then
            // ends the loop, and CloseFlow disconnects the channel.
            FEndOfData = true;
            return;
        }
        // Goes through the component's own Write, which demands direct mode. A closed channel
        // takes 0 bytes and so ends up here as an error.
        if (FOwner->Write(FBuffer, 0, count) != count)
            throw EShError(QString::fromLatin1(SCannotSendData));
    }
    void Error(const std::exception &error) override
    {
        // A socket closed under the pump ends it quietly.
        const auto *socketError = dynamic_cast<const SocketException *>(&error);
        if (!socketError || FSocket.IsOpen())
            TRWHandler::Error(error);
    }
    void Stop() override
    {
        // Told before the close, because the peer's address is read from the socket; a socket
        // without a valid handle is not reported.
        if (FOwner->OnSocketDisconnect && FSocket.Handle() >= 0)
            FOwner->OnSocketDisconnect(*FOwner, FSocket.RemoteEndPoint().SocketAddress());
        FSocket.Close();
    }
    // Disconnecting the channel also wakes the opposite pump, which delivers what is still
    // buffered and then ends.
    void CloseFlow() override { FOwner->Disconnect(); }

private:
    Socket &FSocket;
    bool FEndOfData = false;
};

// Owns the accepted socket and the per-connection channel component.
class TChannelToSocketTransfer : public TRWHandler
{
public:
    // The base is initialised before the members, so channel.get() still sees the pointer that
    // FChannel takes over afterwards.
    TChannelToSocketTransfer(std::unique_ptr<TShSSHChannel> channel, std::unique_ptr<Socket> socket)
        : TRWHandler(channel.get()), FChannel(std::move(channel)), FSocket(std::move(socket))
    {
    }
    ~TChannelToSocketTransfer() override
    {
        FChannel.reset(); // the component first: its disconnect may still report the socket
        FSocket.reset();
    }
    Socket &LocalSocket() { return *FSocket; }
    // Goes on after the channel has closed while bytes are buffered, so that the end of the
    // server's data still reaches the local program.
    bool CanContinue() override { return FChannel->GetConnected() || FChannel->GetInCount() > 0; }
    int ReadData() override { return FChannel->ReadAvailable(FBuffer); }
    void WriteData(int count) override
    {
        if (count <= 0) {
            // An empty read alone is no end. Only a drained channel is disconnected, which makes
            // CanContinue false on the next turn.
            if (FChannel->IsDrained())
                FChannel->Disconnect();
            return;
        }
        // Send may take only a part: if 20,000 of 32,768 bytes go out first, the next call starts
        // at offset 20,000 with 12,768 left.
        for (int offset = 0; offset < count;) {
            const int sent = FSocket->Send(FBuffer, offset, 0, count - offset);
            offset += sent;
        }
    }
    void Stop() override { FChannel->Disconnect(); }

private:
    std::unique_ptr<TShSSHChannel> FChannel;
    std::unique_ptr<Socket> FSocket;
};

// Runs one handler's steps until it can't continue, fails or is terminated. Of the two threads of
// a connection only the one towards the socket has a partner; it ends the other, so its own state
// stands for the pair.
class TRWThread : public TDlThread
{
public:
    TRWThread(TDlThreadWrapper &wrapper, std::unique_ptr<TRWHandler> handler)
        : TDlThread(wrapper), FHandler(std::move(handler))
    {
    }
    TRWHandler &Handler() { return *FHandler; }
    void SetPartner(TDlThreadWrapperPtr partner) { FPartner = std::move(partner); }
    TDlThreadWrapper *Partner() const { return FPartner.get(); }
    // The partner goes first: its handler uses the socket this thread's handler owns.
    ~TRWThread() override { FPartner.reset(); }

protected:
    void InternalExecute() override
    {
        try {
            while (!Terminated()) {
                if (!FHandler->CanContinue())
                    break;
                // A wait without result does not end the pump; the next turn asks CanContinue
                // whether the socket is still open.
                if (!FHandler->WaitReady() || Terminated())
                    continue;
                FHandler->WriteData(FHandler->ReadData());
            }
        } catch (const Exception &error) {
            FHandler->Error(error);
        }
        // Runs after a failure as well, so that the opposite direction learns of the end.
        try {
            FHandler->CloseFlow();
        } catch (const Exception &error) {
            FHandler->Error(error);
        }
        if (FPartner) {
            // Closing the socket wakes the partner, which then ends.
            FPartner->Thread().Terminate();
            // The cast holds because partners are made by MakePump. The flag is already set, so a
            // partner woken by its closing socket leaves its loop.
            static_cast<TRWThread &>(FPartner->Thread()).Handler().Stop();
            FPartner->Stop();
        }
    }

private:
    std::unique_ptr<TRWHandler> FHandler;
    TDlThreadWrapperPtr FPartner;
};

TDlThreadWrapperPtr MakePump(std::unique_ptr<TRWHandler> handler)
{
    // A lambda that captures a unique_ptr can't be copied, while one that shares it can. The
    // handler is moved out when the thread is made, so the factory works only once.
    auto shared = std::make_shared<std::unique_ptr<TRWHandler>>(std::move(handler));
    return TDlThreadWrapper::Create<TSSHThreadWrapper>(
        [shared](TDlThreadWrapper &wrapper) {
            return std::make_unique<TRWThread>(wrapper, std::move(*shared));
        },
        true);
}

TRWThread &Pump(TDlThreadWrapper &wrapper)
{
    return static_cast<TRWThread &>(wrapper.Thread());
}

} // namespace

TListRWFlows::TListRWFlows() = default;

TListRWFlows::~TListRWFlows()
{
    StopAll();
}

// Takes over both the channel and the socket. They go into the handler towards the socket, and the
// opposite handler only borrows them, which is why the plain pointers are taken before the moves.
void TListRWFlows::AddFlow(std::unique_ptr<TShSSHChannel> channel, std::unique_ptr<Socket> socket)
{
    TShSSHChannel *owner = channel.get();
    auto toSocket = std::make_unique<TChannelToSocketTransfer>(std::move(channel), std::move(socket));
    Socket &local = toSocket->LocalSocket();
    auto fromSocket = MakePump(std::make_unique<TSocketToChannelTransfer>(owner, local));
    TDlThreadWrapper *partner = fromSocket.get();
    auto pair = MakePump(std::move(toSocket));
    Pump(*pair).SetPartner(std::move(fromSocket));
    TDlThreadWrapper *started = pair.get();
    // Called for its side effect: it frees the pairs that have finished since the last connection.
    ActiveCount();
    {
        // Listed before it starts: a count taken once data has flowed includes it.
        const std::lock_guard lock(FLock);
        FFlows.push_back(std::move(pair));
    }
    started->Start();
    partner->Start();
}

// Counts the running pairs and takes the finished ones out of the list on the way.
int TListRWFlows::ActiveCount()
{
    // Destroying a pair tears down threads, a channel and a socket, which would keep others from
    // the list if it happened under the lock.
    std::vector<TDlThreadWrapperPtr> finished;
    int active;
    {
        const std::lock_guard lock(FLock);
        for (auto it = FFlows.begin(); it != FFlows.end();) {
            if ((*it)->State() == TDlThreadWrapper::tsFinished) {
                finished.push_back(std::move(*it));
                it = FFlows.erase(it);
            } else {
                ++it;
            }
        }
        active = int(FFlows.size());
    }
    return active; // the finished pairs are freed here, outside the lock
}

// Takes one pair at a time out of the list and ends it without holding the lock, so that a count
// from another thread need not wait for a pump to end.
void TListRWFlows::StopAll()
{
    for (;;) {
        TDlThreadWrapperPtr pair;
        {
            const std::lock_guard lock(FLock);
            if (FFlows.empty())
                return;
            pair = std::move(FFlows.back());
            FFlows.pop_back();
        }
        if (pair->State() != TDlThreadWrapper::tsFinished) {
            try {
                // Disconnecting the channel wakes a pump that waits for data without a time limit.
                Pump(*pair).Handler().Stop();
            } catch (const Exception &) {
                // the pair ends below either way
            }
            pair->Stop();
        }
    }
}

// A pump of a forwarded connection may end only after the component that listens for it is gone
// (seen once, under heavy load, without a cause found): its notice that the local socket closed
// goes through this gate, which the component closes as it goes. A notice under way finishes
// first; a later one reaches nobody.
struct TShSocketNoticeGate
{
    explicit TShSocketNoticeGate(TShSSHChannel *owner) : Owner(owner) {}
    std::mutex Lock;
    // Read and cleared only under Lock; null once the component is gone.
    TShSSHChannel *Owner;
};

// --- the local listener ---

namespace {

// Accepts local connections and opens their channels one after another on this thread, so a slow
// open holds back the connections behind it. Bind has to come before the start, so that a port
// that can't be taken fails in the caller's DoConnect.
class TListenLocalPort : public TDlThread
{
public:
    TListenLocalPort(TDlThreadWrapper &wrapper, TShSSHChannel &owner,
                     std::shared_ptr<TShSocketNoticeGate> noticeGate)
        : TDlThread(wrapper), FOwner(owner), FNoticeGate(std::move(noticeGate)),
          FSocket(std::make_unique<Socket>())
    {
    }

    void Bind(const QByteArray &address, int port, int milliseconds)
    {
        TPlainSocket::BindWithTimeout(*FSocket, address, port, milliseconds);
        FSocket->Listen(3);
    }
    Socket &ListeningSocket() { return *FSocket; }
    TListRWFlows &Flows() { return FFlows; }
    // Told from the owner's disconnect: a connection whose channel waits for the server to
    // open it is given up at once, and the listening socket is closed (ending a waiting accept).
    void Stop()
    {
        Terminate();
        {
            const std::lock_guard lock(FPendingLock);
            if (FPending)
                FPending->AbortOpen();
        }
        FSocket->Close();
    }

protected:
    void InternalExecute() override
    {
        // Also ends when the client has lost its connection, though this is noticed only when a
        // connection comes in or the wait ends.
        while (!Terminated() && FOwner.Client() && FOwner.Client()->GetConnected()) {
            if (!WaitForReadable(FSocket->Handle(), -1) || Terminated())
                break;
            std::unique_ptr<Socket> accepted;
            try {
                accepted = FSocket->Accept();
            } catch (const Exception &) {
                break; // the listening socket was closed
            }
            Serve(std::move(accepted));
        }
        FFlows.StopAll();
        FSocket->Close();
    }

private:
    void Serve(std::unique_ptr<Socket> accepted)
    {
        // Read now, because the socket may already be moved away when a failure has to be reported
        // with its address.
        const sockaddr_in address = accepted->RemoteEndPoint().SocketAddress();
        if (FOwner.OnSocketConnect)
            FOwner.OnSocketConnect(FOwner, address);
        // At the limit a new connection is closed at once, without opening a channel. ActiveCount
        // drops finished pairs first, so they don't use up places.
        if (FFlows.ActiveCount() >= TShSSHChannel::MaxFlows || !FOwner.Client()->GetConnected()) {
            if (FOwner.OnSocketDisconnect)
                FOwner.OnSocketDisconnect(FOwner, address);
            accepted->Close();
            return;
        }
        auto channel = std::make_unique<TShSSHChannel>();
        try {
            // Direct mode is required, since the pumps read and write through methods that refuse
            // the other modes.
            channel->SetDirect(true);
            channel->SetDestHost(FOwner.DestHost());
            channel->SetDestPort(FOwner.DestPort());
            channel->SetTimeout(FOwner.Timeout());
            channel->SetClient(FOwner.Client());
            // Lets a failing pump reach the forwarding's handler, with this inner component as the
            // sender.
            channel->ChannelError = FOwner.ChannelError;
            // Pending only while Connect may wait, so that Stop can abort the open from another
            // thread.
            SetPending(channel.get());
            channel->Connect();
            SetPending(nullptr);
            // Set only after the open has succeeded, because a failed open tells the disconnect
            // itself in the catch below. It holds the gate, not the owner, which may be gone by
            // then.
            channel->OnSocketDisconnect = [gate = FNoticeGate](TShSSHChannel &,
                                                               const sockaddr_in &peer) {
                const std::lock_guard lock(gate->Lock);
                if (gate->Owner && gate->Owner->OnSocketDisconnect)
                    gate->Owner->OnSocketDisconnect(*gate->Owner, peer);
            };
            FFlows.AddFlow(std::move(channel), std::move(accepted));
        } catch (const Exception &error) {
            // Cleared before the component is freed, or Stop could abort an object that no longer
            // exists.
            SetPending(nullptr);
            // The reason is told before the local connection closes, so that the program behind
            // it, seeing its connection closed, can find out why. An open given up by the
            // owner's disconnect is no error of the forwarding.
            if (FOwner.OnError && !Terminated())
                FOwner.OnError(FOwner, error);
            if (FOwner.OnSocketDisconnect)
                FOwner.OnSocketDisconnect(FOwner, address);
            channel.reset();
            accepted.reset();
        }
    }

    // A channel set as pending after Stop() is aborted at once: Stop() terminates first and
    // then looks, under the same lock.
    void SetPending(TShSSHChannel *channel)
    {
        const std::lock_guard lock(FPendingLock);
        FPending = channel;
        if (channel && Terminated())
            channel->AbortOpen();
    }

    TShSSHChannel &FOwner;
    std::shared_ptr<TShSocketNoticeGate> FNoticeGate;
    TListRWFlows FFlows;
    std::unique_ptr<Socket> FSocket;
    std::mutex FPendingLock;
    TShSSHChannel *FPending = nullptr; // the connection whose channel is being opened
};

TListenLocalPort &Listener(TDlThreadWrapper &wrapper)
{
    return static_cast<TListenLocalPort &>(wrapper.Thread());
}

} // namespace

// --- the forwarding channel component ---

TShSSHChannel::TShSSHChannel() : FNoticeGate(std::make_shared<TShSocketNoticeGate>(this)) {}

// Disconnects here because the base destructor knows neither the listener nor a remote forwarding.
TShSSHChannel::~TShSSHChannel()
{
    try {
        DoDisconnect();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Closing an SSH forwarding"));
    }
    // Taking the lock waits for a notice under way. It is released at the end of this body, before
    // the component's share in the gate goes.
    const std::lock_guard lock(FNoticeGate->Lock);
    FNoticeGate->Owner = nullptr;
}

// The setters call this before they store a new value, since the disconnect needs the old ones: it
// chooses its branch by FDirect and FRemote and cancels by FSourcePort. Going from port 8080 to
// 9090 must cancel 8080. Nothing connects again by itself.
void TShSSHChannel::ChangeSetting()
{
    SetConnected(false);
}

void TShSSHChannel::SetSourcePort(int value)
{
    if (value != FSourcePort) {
        ChangeSetting();
        FSourcePort = value;
    }
}

void TShSSHChannel::SetDestHost(const QString &value)
{
    if (value != FDestHost) {
        ChangeSetting();
        FDestHost = value;
    }
}

void TShSSHChannel::SetDestPort(int value)
{
    if (value != FDestPort) {
        ChangeSetting();
        FDestPort = value;
    }
}

void TShSSHChannel::SetGatewayPorts(bool value)
{
    if (value != FGatewayPorts) {
        ChangeSetting();
        FGatewayPorts = value;
    }
}

void TShSSHChannel::SetRemote(bool value)
{
    if (value != FRemote) {
        ChangeSetting();
        FRemote = value;
    }
}

void TShSSHChannel::SetDirect(bool value)
{
    if (value != FDirect) {
        ChangeSetting();
        FDirect = value;
    }
}

// Only in direct mode does the component have a channel of its own to read and write.
void TShSSHChannel::CheckDirect() const
{
    if (!FDirect)
        throw EShError(QString::fromLatin1(SDirectModeRequired));
}

void TShSSHChannel::AssignTo(TShSSHCustomChannel &target)
{
    if (auto *channel = dynamic_cast<TShSSHChannel *>(&target)) {
        channel->SetSourcePort(FSourcePort);
        channel->SetDestHost(FDestHost);
        channel->SetDestPort(FDestPort);
        channel->SetRemote(FRemote);
        channel->SetDirect(FDirect);
        channel->SetGatewayPorts(FGatewayPorts);
    }
    // Comes last because it also sets the connected state: a connect it causes must find the
    // settings in place.
    TShSSHCustomChannel::AssignTo(target);
}

// Direct mode goes before remote when both are set, in the same order as in DoConnect and
// DoDisconnect. A local forwarding counts as connected while its listener runs and has not been
// told to stop.
bool TShSSHChannel::GetConnected()
{
    if (FDirect)
        return TShSSHCustomChannel::GetConnected();
    if (FRemote)
        return FRemoteActive;
    return FListener && FListener->State() == TDlThreadWrapper::tsRunning
           && !FListener->Thread().Terminated();
}

int TShSSHChannel::ReadAvailable(TBytes &bytes)
{
    CheckDirect();
    return TShSSHCustomChannel::ReadAvailable(bytes);
}

int TShSSHChannel::Read(TBytes &buffer, int offset, int count)
{
    CheckDirect();
    return TShSSHCustomChannel::Read(buffer, offset, count);
}

int TShSSHChannel::ReadNoWait(TBytes &buffer, int offset, int count)
{
    CheckDirect();
    return TShSSHCustomChannel::ReadNoWait(buffer, offset, count);
}

int TShSSHChannel::Write(const TBytes &buffer, int offset, int count)
{
    CheckDirect();
    return TShSSHCustomChannel::Write(buffer, offset, count);
}

int TShSSHChannel::GetInCount()
{
    CheckDirect();
    return TShSSHCustomChannel::GetInCount();
}

int TShSSHChannel::GetOutCount()
{
    CheckDirect();
    return TShSSHCustomChannel::GetOutCount();
}

// Gives the port really bound, which matters with source port 0, where the system picks a free
// one. Without a listener it is 0.
int TShSSHChannel::ListeningPort() const
{
    if (!FListener)
        return 0;
    const IPEndPoint *local = Listener(*FListener).ListeningSocket().LocalEndPoint();
    return local ? local->Port() : 0;
}

int TShSSHChannel::ActiveFlows()
{
    return FListener ? Listener(*FListener).Flows().ActiveCount() : 0;
}

// ChannelError takes precedence, and OnError hears of the failure only when no ChannelError is
// set.
void TShSSHChannel::ReportError(const std::exception &error)
{
    if (ChannelError)
        ChannelError(*this, FChannel ? FChannel->Info() : nullptr, error);
    else if (OnError)
        OnError(*this, error);
}

// In direct mode OnDisconnect comes from here; for the other two modes DoDisconnect calls it.
void TShSSHChannel::ChannelRemoved()
{
    if (OnDisconnect)
        OnDisconnect(*this);
}

// OnConnect is called before the client's connection is up, so a handler can't count on a working
// channel yet.
void TShSSHChannel::DoConnect()
{
    if (OnConnect)
        OnConnect(*this);
    TShSSHCustomChannel::DoConnect();
    if (FDirect) {
        OpenChannel(FDestHost, FDestPort);
        return;
    }
    if (FRemote) {
        TSshClientForwarder *forwarder = TShClientUtils::Forwarder(*FClient);
        Q_ASSERT(forwarder);
        if (!forwarder->RequestRemoteForward(QStringLiteral("0.0.0.0"), FSourcePort,
                                             ChannelTimeout(), FDestPort, FDestHost))
            throw EShError(QString::fromLatin1(SCannotListenForwardedPort));
        // Set only after the request has succeeded, so that a failed one leaves nothing to cancel.
        FRemoteActive = true;
        return;
    }
    // A listener whose thread ended by itself is still held here; it has to go before its port can
    // be bound again.
    FListener.reset();
    auto listener = TDlThreadWrapper::Create<TSSHThreadWrapper>(
        [this](TDlThreadWrapper &wrapper) {
            return std::make_unique<TListenLocalPort>(wrapper, *this, FNoticeGate);
        },
        true);
    // Bound on the calling thread and before FListener is set: if this throws, the new listener is
    // freed and the component stays unconnected. Without gateway ports only programs on this
    // machine can connect.
    Listener(*listener).Bind(FGatewayPorts ? "0.0.0.0" : "127.0.0.1", FSourcePort, ChannelTimeout());
    FListener = std::move(listener);
    FListener->Start();
}

void TShSSHChannel::DoDisconnect()
{
    if (FDirect) {
        TShSSHCustomChannel::DoDisconnect();
        return;
    }
    if (FRemote) {
        if (!FRemoteActive)
            return;
        // Cleared before the cancel, so that a cancel that throws is not tried again by the next
        // disconnect. Address and port are the same as in the request.
        FRemoteActive = false;
        if (TSshClientForwarder *forwarder = FClient ? TShClientUtils::Forwarder(*FClient) : nullptr)
            forwarder->CancelRemoteForward(QStringLiteral("0.0.0.0"), FSourcePort);
        if (OnDisconnect)
            OnDisconnect(*this);
        return;
    }
    if (!FListener)
        return;
    // Wakes the thread from its accept or from a pending open; without that the reset below could
    // wait without end.
    Listener(*FListener).Stop();
    FListener.reset(); // waits for the listener, which stops every pump first
    if (OnDisconnect)
        OnDisconnect(*this);
}

// Gives the component a channel that was created elsewhere. OpenChannel is bypassed, so no
// environment is sent and no threads are started.
void TShSSHChannelUtils::BindChannel(TShSSHChannel &component, std::unique_ptr<TSsh2Channel> channel)
{
    component.FChannel = std::move(channel);
    component.AttachChannel();
}

} // namespace tolvane
