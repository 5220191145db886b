/*
 * Looks up a host, connects or binds a socket within a time limit, and then moves the bytes of one
 * SSH connection. The look-up runs on a detached thread that shares a state object with the
 * caller. During the handshake the caller pulls data with ReadBlocking; after StartAsyncReceive,
 * ReceiveCompleted feeds the handler and starts the next receive itself, until a close or an
 * error. Both ways fill the same packet buffer, so they must not run at the same time. Close may
 * come from either side and does its work once.
 */
#include "ssh/ShSSHSocket.h"

#include "ssh/ShConsts.h"

#include "platform/UCleanupLog.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include <sys/socket.h>

namespace tolvane {

// --- THostNameResolver ---

struct THostNameResolver::TState
{
    ManualResetEvent Done;
    std::optional<IPEndPoint> Result;
    std::unique_ptr<Exception> Error;
};

IPEndPoint THostNameResolver::Resolve(const QByteArray &host, int port)
{
    const bool dotted = !host.isEmpty() && std::all_of(host.cbegin(), host.cend(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.';
    });
    const IPAddress address = dotted ? IPAddress::Parse(host)
                                     : Dns::GetHostEntry(host).AddressList.front();
    return IPEndPoint(address, port);
}

THostNameResolver::THostNameResolver(const QByteArray &host, int port)
    : FState(std::make_shared<TState>())
{
    // The thread holds the state by a shared pointer of its own and its own copy of the host.
    std::thread([state = FState, host = QByteArray(host.constData(), host.size()), port] {
        // An exception leaving a thread function ends the program, so every failure is stored for
        // EndPoint. SocketException is caught first to keep its error code.
        try {
            state->Result = Resolve(host, port);
        } catch (const SocketException &error) {
            state->Error = std::make_unique<SocketException>(error.Message(), error.ErrorCode());
        } catch (const std::exception &error) {
            state->Error = std::make_unique<Exception>(ErrorMessage(error));
        } catch (...) {
            state->Error = std::make_unique<Exception>(QString::fromLatin1(SWrongHostName));
        }
        // Set last: whoever wakes in WaitFor finds the result or the error already written.
        state->Done.SetEvent();
    }).detach();
}

THostNameResolver::~THostNameResolver() = default;

bool THostNameResolver::WaitFor(int milliseconds)
{
    return FState->Done.WaitOne(milliseconds);
}

IPEndPoint THostNameResolver::EndPoint() const
{
    Q_ASSERT(FState->Done.IsSet());
    // The stored error is rethrown by its real type; throwing it through the base pointer would
    // slice off the error code.
    if (const auto *socketError = dynamic_cast<const SocketException *>(FState->Error.get()))
        throw SocketException(socketError->Message(), socketError->ErrorCode());
    if (FState->Error)
        throw Exception(FState->Error->Message());
    return *FState->Result;
}

namespace {

using Clock = std::chrono::steady_clock;

// Resolves within the time and answers the end point and the time left of it.
IPEndPoint ResolveWithin(const QByteArray &host, int port, int milliseconds,
                         const char *timeoutText, int &left)
{
    const auto start = Clock::now();
    THostNameResolver resolver(host, port);
    if (!resolver.WaitFor(milliseconds))
        throw SocketException(QString::fromLatin1(timeoutText), -1);
    IPEndPoint endPoint = resolver.EndPoint();
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // Of 1000 ms with 300 spent, 700 are left; with 1000 spent the result is 1, so a used-up limit
    // does not turn into 0 or a negative value. A negative limit is passed on as -1.
    left = milliseconds < 0 ? -1 : static_cast<int>(std::max<long long>(milliseconds - spent, 1));
    return endPoint;
}

} // namespace

// --- TPlainSocket ---

void TPlainSocket::ConnectWithTimeout(Socket &socket, const QByteArray &host, int port,
                                      int milliseconds)
{
    int left = 0;
    const IPEndPoint endPoint = ResolveWithin(host, port, milliseconds, SConnectionTimeout, left);
    socket.Connect(endPoint, left);
}

void TPlainSocket::BindWithTimeout(Socket &socket, const QByteArray &host, int port,
                                   int milliseconds)
{
    int left = 0;
    // Bind takes no time limit, so the limit covers the look-up and the rest is unused.
    socket.Bind(ResolveWithin(host, port, milliseconds, SBindingTimeout, left));
}

TPlainSocket::TPlainSocket(Socket &socket, std::shared_ptr<IByteArrayHandler> handler)
    : FHandler(std::move(handler)), FSocket(socket), FPacket(std::make_unique<TDataPacket>())
{
}

TPlainSocket::~TPlainSocket()
{
    // Close runs foreign callbacks, and an exception must not leave a destructor.
    try {
        Close();
        FSocket.Close();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Closing the SSH transport"));
    }
}

void TPlainSocket::Write(const TBytes &data, int offset, int count)
{
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) + count > data.size())
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
    int zeroSends = 0;
    while (count > 0) {
        const int sent = FSocket.Send(data, offset, 0, count);
        if (sent == 0) {
            // Three sends in a row that take nothing are a failure, after two pauses of 10 ms; any
            // progress starts the count anew.
            if (++zeroSends == 3)
                throw SocketException(QString::fromLatin1(SCannotWriteToSocket));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        zeroSends = 0;
        offset += sent;
        count -= sent;
    }
}

TDataPacket &TPlainSocket::ReadBlocking(int count)
{
    TDataPacket &packet = *FPacket;
    if (count > 0) {
        // Room for the whole count is made once, since one receive may bring just a part of it.
        packet.EnsureRoom(count);
        int received = 0;
        while (received < count) {
            const int n =
                FSocket.Receive(packet.Buffer, packet.WritePos, 0, count - received);
            if (n <= 0)
                throw EShError(QString::fromLatin1(SSocketClosed));
            packet.WritePos += n;
            received += n;
        }
    } else if (!packet.HasData()) {
        packet.EnsureRoom(1024);
        const int n = FSocket.Receive(packet.Buffer, packet.WritePos, 0, packet.Free());
        if (n <= 0)
            throw EShError(QString::fromLatin1(SSocketClosed));
        packet.WritePos += n;
    }
    return packet;
}

void TPlainSocket::StartAsyncReceive()
{
    FPacket->EnsureRoom(1024);
    // The callback holds a bare this, so the transport must outlive the pending receive.
    FSocket.BeginReceive(FPacket->Buffer, FPacket->WritePos, FPacket->Free(),
                         [this] { ReceiveCompleted(); });
}

// Runs on the socket's receive worker once data is there.
void TPlainSocket::ReceiveCompleted()
{
    // The mutex is recursive because Close(), called below on this same thread, locks it again.
    const std::lock_guard lock(FLock);
    try {
        const int received = FSocket.EndReceive();
        if (received == 0) {
            Close();
            return;
        }
        // Without a handler the write position stays, so the next receive overwrites these bytes.
        if (FHandler) {
            FPacket->WritePos += received;
            if (!ReceiveRest()) {
                Close(); // the server closed in the middle of a packet
                return;
            }
        }
        // The handler may have closed the transport while it worked on the data.
        if (!FSocket.IsOpen() || FClosed)
            Close();
        else
            StartAsyncReceive();
    } catch (const std::exception &error) {
        // After a close a failing receive is expected and not reported.
        if (!FClosed && OnError)
            OnError(*this, error);
        Close();
    }
}

// Feeds the handler and reads what the current packet still lacks; false when the server
// closed before it came.
bool TPlainSocket::ReceiveRest()
{
    int missing = 0;
    FHandler->OnData(*FPacket, missing);
    while (missing > 0) {
        // Checked before EnsureRoom, so that a length taken from the wire cannot demand an
        // arbitrarily large buffer.
        if (missing > TDataPacket::MaxMissing)
            throw EShError(ShFormat(SInvalidPacketSize, missing));
        FPacket->EnsureRoom(missing);
        const int n = FSocket.Receive(FPacket->Buffer, FPacket->WritePos, 0, missing);
        if (n == 0)
            return false;
        FPacket->WritePos += n;
        // The handler sets missing anew: if 300 bytes lacked and 200 came, the loop goes on until
        // it answers 0.
        FHandler->OnData(*FPacket, missing);
    }
    return true;
}

void TPlainSocket::Close()
{
    {
        // Waits for a receive completion in progress on the worker.
        const std::lock_guard lock(FLock);
        if (FClosed)
            return;
        // Set under the lock, so that of two callers one goes on to the callbacks.
        FClosed = true;
    }
    // The shutdown wakes a receive still blocked on the socket, which closing the descriptor alone
    // need not do.
    FSocket.Shutdown(SHUT_RDWR);
    FSocket.Close();
    if (FHandler)
        FHandler->OnClosed();
    if (OnClose)
        OnClose(*this);
}

} // namespace tolvane
