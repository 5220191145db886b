/*
 * Handles IPv4 addresses, host name look-up and TCP sockets whose reads can block or complete
 * through a callback. Receive and Send try the system call at once and fall back to WaitFor when
 * it would block. BeginReceive records one request and signals the receive worker, which waits
 * until the descriptor is readable and runs the callback; that callback fetches the bytes with
 * EndReceive. FHandle is the open state that callers test, while FDescriptor keeps the real number
 * until ReleaseHandle. Close therefore ends the worker before the descriptor is released, and a
 * Close on the worker leaves that release to the owner.
 */
#include "ssh/ShCLRSocket.h"

#include "ssh/ShConsts.h"

#include "platform/UCleanupLog.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tolvane {

// --- Addresses ---

IPAddress IPAddress::Parse(const QByteArray &text)
{
    in_addr address{};
    // inet_pton returns 1 only for four decimal parts, so "10.1" is refused. It leaves the number
    // in network byte order, which is the order IPAddress keeps.
    if (inet_pton(AF_INET, text.constData(), &address) != 1 || address.s_addr == INADDR_NONE)
        throw Exception(ShFormat(SInvalidIPAddress, text.constData()));
    return IPAddress(address.s_addr);
}

QString IPAddress::ToString() const
{
    in_addr address{FAddress};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return QString::fromLatin1(text);
}

IPHostEntry Dns::GetHostEntry(const QByteArray &name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type getaddrinfo lists an address once per type, and AddressList would hold
    // duplicates.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int result = getaddrinfo(name.constData(), nullptr, &hints, &found);
    if (result != 0 || !found) {
        // A resolver's own code (EAI_NONAME and the like) is no system error number: read as
        // one it showed as "Unknown error -2", so only a system error carries its code.
        const int code = result == EAI_SYSTEM ? errno : 0;
        if (found)
            freeaddrinfo(found);
        throw SocketException(QString::fromLatin1(SWrongHostName), code);
    }
    IPHostEntry entry;
    for (const addrinfo *item = found; item; item = item->ai_next) {
        // The cast holds because the hints admit AF_INET results only.
        const auto *address = reinterpret_cast<const sockaddr_in *>(item->ai_addr);
        entry.AddressList.emplace_back(address->sin_addr.s_addr);
    }
    freeaddrinfo(found);
    return entry;
}

IPEndPoint::IPEndPoint(std::optional<IPAddress> address, int port)
    : FAddress(address.value_or(IPAddress(0)))
{
    // Checked before the cast to 16 bits, which would quietly turn 70000 into port 4464.
    if (port < 0 || port > 65535)
        throw SocketException(QString::fromLatin1(SPortOutOfRange));
    FSocketAddress.sin_family = AF_INET;
    FSocketAddress.sin_port = htons(static_cast<std::uint16_t>(port));
    // Already in network byte order, unlike the port, so it is not swapped.
    FSocketAddress.sin_addr.s_addr = FAddress.Address();
}

IPEndPoint::IPEndPoint(const sockaddr_in &address)
    : FAddress(address.sin_addr.s_addr), FSocketAddress(address)
{
}

int IPEndPoint::Port() const
{
    return ntohs(FSocketAddress.sin_port);
}

// --- The receive worker ---

void TAsyncReceiveThread::InternalExecute()
{
    while (!Terminated()) {
        // A receive that the callback began on this thread needs no signal: on a busy
        // connection that saved three system calls per packet.
        if (!std::exchange(FBegunHere, false)) {
            // Terminated is asked again after the wait because Close sets this same event to wake
            // the thread when there is no receive to do.
            if (!WaitForReadable(FEvent.Descriptor()) || Terminated())
                break;
            // Reset before the callback runs: once EndReceive has cleared FReceivePending, another
            // thread may begin the next receive, and a later reset would wipe out its signal.
            FEvent.Reset();
        }
        if (!WaitForReadable(FSocket->FDescriptor) || Terminated())
            break;
        FCallback();
    }
}

// --- Socket ---

namespace {

// Drops the result, so it suits options the socket can work without; Socket::SetOption raises on
// failure.
void SetIntOption(int handle, int level, int name, int value)
{
    ::setsockopt(handle, level, name, &value, sizeof value);
}

} // namespace

Socket::Socket(int family, int type, int protocol)
    : FFamily(family), FType(type), FProtocol(protocol)
{
    // SOCK_CLOEXEC keeps the descriptor from leaking into a program started by this process.
    const int handle = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (handle < 0)
        throw SocketException(QString::fromLatin1(SSocketError), errno);
    FDescriptor = handle;
    FHandle = handle;
    // A dead peer is noticed after 15 s of silence, probed every second; results unchecked as
    // the connection works without them.
    SetIntOption(handle, SOL_SOCKET, SO_KEEPALIVE, 1);
    SetIntOption(handle, IPPROTO_TCP, TCP_KEEPIDLE, 15);
    SetIntOption(handle, IPPROTO_TCP, TCP_KEEPINTVL, 1);
    // Has to follow the assignment of FHandle, since SetReceiveTimeout returns without effect
    // while the handle is negative.
    SetReceiveTimeout(15);
}

// Sets no options: FReceiveTimeout stays 0, so Receive on a wrapped descriptor waits without limit
// until SetReceiveTimeout is called.
Socket::Socket(int family, int type, int protocol, int handle)
    : FFamily(family), FType(type), FProtocol(protocol)
{
    FDescriptor = handle;
    FHandle = handle;
}

// Protocol comes before type here but after it in the constructor; all are int, so the compiler
// does not notice a mix-up. The constructor is private, which rules out std::make_unique.
std::unique_ptr<Socket> Socket::CreateFromHandle(int family, int handle, int protocol, int type)
{
    return std::unique_ptr<Socket>(new Socket(family, type, protocol, handle));
}

Socket::~Socket()
{
    // On its own worker the destructor would have to wait for the very thread it runs on.
    Q_ASSERT(!IsReceiveWorker());
    try {
        Close();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Closing a socket"));
    }
    // The worker goes before the descriptor because its loop reads FDescriptor through FSocket.
    FReceiveWorker.reset();
    ReleaseHandle();
}

bool Socket::IsReceiveWorker() const
{
    return FReceiveWorker && FReceiveWorker->Thread().IsCurrentThread();
}

QString Socket::LastErrorText() const
{
    const std::lock_guard lock(FErrorLock);
    return FLastError;
}

// Callers pass errno as an argument, so the code is saved before formatting or closing can change
// it. The text is stored for LastErrorText before the exception leaves, and FErrorLock is let go
// before ReleaseHandle takes FLock.
void Socket::RaiseError(const char *format, int code, bool withSystemText, bool closeHandle)
{
    QString text = ShFormat(format, code, code);
    if (withSystemText)
        text += QStringLiteral("\r\n") + QString::fromLocal8Bit(std::strerror(code));
    {
        const std::lock_guard lock(FErrorLock);
        FLastError = text;
    }
    if (closeHandle)
        ReleaseHandle();
    throw SocketException(text, code);
}

void Socket::CheckHandle() const
{
    // Tests FHandle and not FDescriptor, which stays set after a close on the receive worker.
    if (FHandle.load() < 0)
        throw SocketException(QString::fromLatin1(SSocketNotConnected));
}

void Socket::ReleaseHandle()
{
    const std::lock_guard lock(FLock);
    FHandle = -1;
    // The check makes a second call harmless; closing the same number twice could hit a descriptor
    // the system has since given to someone else.
    if (FDescriptor >= 0) {
        ::close(FDescriptor);
        FDescriptor = -1;
    }
}

bool Socket::WaitFor(short events, int milliseconds, bool *timedOut)
{
    if (timedOut)
        *timedOut = false;
    for (;;) {
        if (FClosed || FDescriptor < 0)
            return false;
        // The close event sits in the second slot, so a Close from another thread ends the poll
        // even when milliseconds is -1 and the peer stays silent.
        pollfd fds[2] = {{FDescriptor, events, 0}, {FCloseEvent.Descriptor(), POLLIN, 0}};
        const int result = ::poll(fds, 2, milliseconds);
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0) {
            if (FClosed)
                return false;
            RaiseError(SSocketErrorOnSelecting, errno, true, false);
        }
        if (result == 0) {
            if (timedOut)
                *timedOut = true;
            return false;
        }
        // Looked at first, so a close wins even when the descriptor is ready as well.
        if (fds[1].revents & POLLIN)
            return false;
        // Reached for an error or hang-up on the descriptor too; the caller's next system call
        // then reports the cause.
        return true;
    }
}

void Socket::Bind(const IPEndPoint &endPoint)
{
    CheckHandle();
    const sockaddr_in &address = endPoint.SocketAddress();
    // A failed bind releases the handle, so the socket cannot be bound again afterwards.
    if (::bind(FDescriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) < 0)
        RaiseError(SSocketErrorOnBinding, errno, true, true);
    // Kept as the system bound it, so that port 0 reads back as the port it chose.
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(FDescriptor, reinterpret_cast<sockaddr *>(&bound), &length) == 0)
        FLocalEndPoint = std::make_unique<IPEndPoint>(bound);
    else
        FLocalEndPoint = std::make_unique<IPEndPoint>(endPoint);
}

void Socket::Connect(const IPEndPoint &endPoint, int milliseconds)
{
    CheckHandle();
    // Non-blocking for the duration of the connect, so that the wait happens in WaitFor, where the
    // time limit and the close event count. The saved flags come back on success; the failure
    // paths release the handle instead.
    const int flags = ::fcntl(FDescriptor, F_GETFL);
    ::fcntl(FDescriptor, F_SETFL, flags | O_NONBLOCK);
    const sockaddr_in &address = endPoint.SocketAddress();
    int error = 0;
    if (::connect(FDescriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) < 0)
        error = errno;
    // An interrupted connect goes on in the background just like one in progress, so it is waited
    // for and not called again.
    if (error == EINPROGRESS || error == EINTR) {
        bool timedOut = false;
        if (!WaitFor(POLLOUT, milliseconds, &timedOut)) {
            if (timedOut) {
                ReleaseHandle();
                throw SocketException(QString::fromLatin1(SConnectionTimeout), -1);
            }
            // No time-out means the socket was closed during the wait, reported as ECANCELED.
            RaiseError(SSocketErrorOnConnecting, ECANCELED, true, true);
        }
        // Writable only says that the attempt has ended; SO_ERROR tells how, with 0 for a
        // connection made.
        socklen_t length = sizeof error;
        if (::getsockopt(FDescriptor, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
            error = errno;
    }
    if (error != 0)
        RaiseError(SSocketErrorOnConnecting, error, true, true);
    ::fcntl(FDescriptor, F_SETFL, flags);
    FRemoteEndPoint = std::make_unique<IPEndPoint>(endPoint);
    // Sends small packets at once instead of holding them back until earlier data is acknowledged.
    SetIntOption(FDescriptor, IPPROTO_TCP, TCP_NODELAY, 1);
}

void Socket::Listen(int backlog)
{
    CheckHandle();
    const linger lingerOption{1, 5};
    ::setsockopt(FDescriptor, SOL_SOCKET, SO_LINGER, &lingerOption, sizeof lingerOption);
    if (::listen(FDescriptor, backlog) < 0)
        RaiseError(SSocketErrorOnListening, errno, true, true);
}

std::unique_ptr<Socket> Socket::Accept()
{
    CheckHandle();
    for (;;) {
        if (!WaitFor(POLLIN, -1))
            throw SocketException(QString::fromLatin1(SSocketNotConnected));
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int handle = ::accept4(FDescriptor, reinterpret_cast<sockaddr *>(&peer), &length,
                                     SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (handle < 0) {
            // The connection may vanish between the poll and accept4; that concerns one peer, so
            // the listener goes back to waiting.
            if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED)
                continue;
            RaiseError(SSocketErrorOnAccepting, errno, true, false);
        }
        // Accepted non-blocking so that a peer gone before accept cannot hang us; the socket
        // itself works blocking like every other.
        ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
        auto accepted = CreateFromHandle(FFamily, handle, FProtocol, FType);
        accepted->FRemoteEndPoint = std::make_unique<IPEndPoint>(peer);
        SetIntOption(handle, IPPROTO_TCP, TCP_NODELAY, 1);
        // Only the on/off switch is carried over from the listener here, not the idle time or the
        // interval.
        int keepAlive = 0;
        socklen_t size = sizeof keepAlive;
        if (::getsockopt(FDescriptor, SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &size) == 0)
            SetIntOption(handle, SOL_SOCKET, SO_KEEPALIVE, keepAlive);
        return accepted;
    }
}

bool Socket::WaitForData(int milliseconds, int mode)
{
    Q_ASSERT_X(mode == 0, "Socket::WaitForData", "only the read mode exists");
    Q_UNUSED(mode);
    if (FHandle.load() < 0)
        throw SocketException(QString::fromLatin1(SSocketError));
    // False stands for a time-out as well as a close; IsOpen tells the two apart.
    return WaitFor(POLLIN, milliseconds);
}

int Socket::Receive(TBytes &buffer, int offset, int flags, int count)
{
    CheckHandle();
    // The sum is made in size_t, so two large ints cannot overflow it. With a buffer of 10 bytes,
    // offset 4 and count 6 pass, count 7 raises.
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) + count > buffer.size())
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
    // Read first and wait only when nothing is there: on a busy connection the data is
    // mostly there already, and a wait before every read doubled the system calls.
    for (;;) {
        if (FClosed)
            return 0;
        // MSG_DONTWAIT makes this one call non-blocking while the socket itself stays blocking.
        const ssize_t received =
            ::recv(FDescriptor, buffer.data() + offset, count, flags | MSG_DONTWAIT);
        if (received >= 0)
            return static_cast<int>(received);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            RaiseError(SSocketErrorOnReading, errno, false, false);
        bool timedOut = false;
        // Seconds become milliseconds for poll: 15 gives 15000, and 0 gives -1, no limit. The
        // limit is applied here because SO_RCVTIMEO has no effect on a MSG_DONTWAIT read.
        const int timeout = FReceiveTimeout > 0 ? FReceiveTimeout * 1000 : -1;
        if (!WaitFor(POLLIN, timeout, &timedOut)) {
            if (timedOut)
                RaiseError(SSocketErrorOnReading, EAGAIN, false, false);
            return 0; // closed meanwhile
        }
    }
}

int Socket::ReceiveAll(TBytes &buffer)
{
    return Receive(buffer, 0, 0, static_cast<int>(buffer.size()));
}

// May send fewer than count bytes, or 0 when there is still no room after one wait, so the caller
// has to go on from the returned number.
int Socket::Send(const TBytes &data, int offset, int flags, int count)
{
    CheckHandle();
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) + count > data.size())
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
    // As in Receive: the wait for room comes only when the first try finds none.
    for (bool waited = false;; waited = true) {
        if (FClosed)
            throw SocketException(QString::fromLatin1(SSocketNotConnected));
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
        // could end the process.
        const ssize_t sent = ::send(FDescriptor, data.data() + offset, count,
                                    flags | MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0)
            return static_cast<int>(sent);
        if (errno != EAGAIN && errno != EINTR)
            RaiseError(SSocketErrorOnWriting, errno, false, false);
        if (waited)
            return 0;
        if (!WaitFor(POLLOUT, -1))
            throw SocketException(QString::fromLatin1(SSocketNotConnected));
    }
}

// Keeps the address of the buffer, not a copy: it must stay alive and keep its size until
// EndReceive has run.
void Socket::BeginReceive(TBytes &buffer, int offset, int count, std::function<void()> callback)
{
    CheckHandle();
    if (FClosed)
        throw SocketException(QString::fromLatin1(SSocketNotConnected));
    // One receive at a time: the exchange lets a single caller through, and EndReceive opens the
    // way again.
    if (FReceivePending.exchange(true))
        throw SocketException(QString::fromLatin1(SSocketError));
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) + count > buffer.size()) {
        // Taken back before raising, or each later BeginReceive would be refused as pending.
        FReceivePending = false;
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
    }
    bool created = false;
    // On the worker itself the worker exists; taking the lock there could wait for an owner
    // that holds it while it waits for this very worker to end.
    if (!IsReceiveWorker()) {
        const std::lock_guard lock(FLock);
        if (!FReceiveWorker) {
            FReceiveWorker = TDlThreadWrapper::Create<TSSHThreadWrapper>(
                [](TDlThreadWrapper &wrapper) {
                    return std::make_unique<TAsyncReceiveThread>(wrapper);
                },
                true);
            created = true;
        }
    }
    auto &thread = static_cast<TAsyncReceiveThread &>(FReceiveWorker->Thread());
    // The request is written in full before the signal below, because the worker may run the
    // callback as soon as it sees the event.
    thread.FSocket = this;
    thread.FCallback = std::move(callback);
    FReceiveBuffer = &buffer;
    FReceiveOffset = offset;
    FReceiveCount = count;
    if (IsReceiveWorker())
        thread.FBegunHere = true;
    else
        thread.Event().SetEvent();
    // Started last, with the request in place; the event set above stays set until the worker
    // resets it.
    if (created)
        FReceiveWorker->Start();
}

int Socket::EndReceive()
{
    if (!FReceivePending)
        throw SocketException(QString::fromLatin1(SSocketError));
    ssize_t received;
    int error = 0;
    for (;;) {
        received = ::recv(FDescriptor, FReceiveBuffer->data() + FReceiveOffset, FReceiveCount,
                          MSG_DONTWAIT);
        if (received >= 0)
            break;
        error = errno;
        if (error == EINTR)
            continue;
        if (error != EAGAIN)
            break;
        // Readable was reported but nothing came: wait again.
        if (!WaitFor(POLLIN, -1)) {
            received = 0; // closed meanwhile
            break;
        }
    }
    // Cleared before the error is raised, so that a failed receive does not block the next one.
    FReceivePending = false;
    if (received < 0)
        RaiseError(SSocketErrorOnReading, error, false, false);
    // Zero bytes mean the peer's end or a close, so no more data will come and the worker's loop
    // is told to finish.
    if (received == 0 && FReceiveWorker)
        FReceiveWorker->Thread().Terminate();
    return static_cast<int>(received);
}

int Socket::GetOption(int level, int name)
{
    CheckHandle();
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(FDescriptor, level, name, &value, &length) < 0)
        RaiseError(SSocketErrorCode, errno, false, false);
    return value;
}

void Socket::SetOption(int level, int name, int value)
{
    CheckHandle();
    if (::setsockopt(FDescriptor, level, name, &value, sizeof value) < 0)
        RaiseError(SSocketErrorCode, errno, false, false);
}

void Socket::SetReceiveTimeout(int seconds)
{
    if (FHandle.load() < 0)
        return;
    FReceiveTimeout = seconds;
    const timeval time{seconds, 0};
    ::setsockopt(FDescriptor, SOL_SOCKET, SO_RCVTIMEO, &time, sizeof time);
}

const IPEndPoint &Socket::RemoteEndPoint() const
{
    if (!FRemoteEndPoint)
        throw SocketException(QString::fromLatin1(SSocketNotConnected), errno);
    return *FRemoteEndPoint;
}

void Socket::Shutdown(int how)
{
    if (FHandle.load() >= 0)
        ::shutdown(FDescriptor, how);
}

void Socket::Close()
{
    const bool onWorker = IsReceiveWorker();
    // A negative handle short-circuits the exchange and leaves FClosed as it was. Otherwise the
    // exchange lets exactly one caller do the closing below.
    if (FHandle.load() < 0 || FClosed.exchange(true)) {
        // Already closed (perhaps by the receive worker, which only shut the socket down):
        // the owner stops the worker and releases what is left.
        if (!onWorker) {
            const std::lock_guard lock(FLock);
            if (FReceiveWorker)
                FReceiveWorker->Stop();
        }
        if (!onWorker && FClosed)
            ReleaseHandle();
        return;
    }
    // FClosed is already true here, so a woken Receive or Send that loops finds it before touching
    // the descriptor again.
    FCloseEvent.SetEvent();
    ::shutdown(FDescriptor, SHUT_WR);
    if (onWorker) {
        ::shutdown(FDescriptor, SHUT_RDWR);
        // The worker cannot wait for its own end, so it leaves FDescriptor in place; the negative
        // handle sends the owner's Close into the branch above.
        FHandle = -1;
        FReceiveWorker->Thread().Terminate();
        return;
    }
    {
        const std::lock_guard lock(FLock);
        if (FReceiveWorker) {
            auto &thread = static_cast<TAsyncReceiveThread &>(FReceiveWorker->Thread());
            // Terminate comes before the event: woken the other way round, the worker could miss
            // the request and go on to wait for the socket.
            thread.Terminate();
            thread.Event().SetEvent();
            FReceiveWorker->Stop();
        }
    }
    ReleaseHandle();
}

} // namespace tolvane
