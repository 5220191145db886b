#pragma once
#include "ssh/ShCLRSocket.h"
#include "ssh/ShSSH2PacketHandler.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <mutex>

// The transport of one SSH connection over a socket, and the bounded name look-up and connect.

namespace tolvane {

// Resolves a host name on a thread of its own, so that the caller can bound the wait. The
// thread keeps its own copy of everything it uses: when the caller gives up, the thread
// finishes alone and its late result is dropped; it never touches the caller's socket.
class THostNameResolver
{
public:
    THostNameResolver(const QByteArray &host, int port);
    ~THostNameResolver();
    THostNameResolver(const THostNameResolver &) = delete;
    THostNameResolver &operator=(const THostNameResolver &) = delete;

    // Whether the look-up ended within the time.
    bool WaitFor(int milliseconds);
    // The end point; raises in the caller what the look-up failed with. Only after WaitFor
    // answered true.
    IPEndPoint EndPoint() const;

    // The end point of a host text and port, on the calling thread: a text of digits and dots
    // is an IPv4 address, anything else a name to look up.
    static IPEndPoint Resolve(const QByteArray &host, int port);

private:
    struct TState;
    std::shared_ptr<TState> FState;
};

// One SSH connection's byte transport: reads block during the handshake; afterwards the
// socket's receive worker completes every receive and feeds the data handler.
class TPlainSocket
{
public:
    using TCloseEvent = std::function<void(TPlainSocket &sender)>;
    using TErrorEvent = std::function<void(TPlainSocket &sender, const std::exception &error)>;

    // The socket is not owned, but closed by the transport.
    TPlainSocket(Socket &socket, std::shared_ptr<IByteArrayHandler> handler);
    ~TPlainSocket();
    TPlainSocket(const TPlainSocket &) = delete;
    TPlainSocket &operator=(const TPlainSocket &) = delete;

    TCloseEvent OnClose;
    TErrorEvent OnError;

    void Write(const TBytes &data, int offset, int count);
    // count > 0: exactly count more bytes; otherwise, when nothing unread is buffered, one
    // receive of whatever is there.
    TDataPacket &ReadBlocking(int count);
    void StartAsyncReceive();
    bool IsClosed() const { return !FSocket.IsOpen(); }
    void Close();
    TDataPacket &Packet() { return *FPacket; }

    // Resolve the host and connect (bind) the socket, the whole within the time: else
    // SocketException "Connection timeout expired" ("Binding timeout expired"), code -1.
    static void ConnectWithTimeout(Socket &socket, const QByteArray &host, int port,
                                   int milliseconds);
    static void BindWithTimeout(Socket &socket, const QByteArray &host, int port,
                                int milliseconds);

private:
    void ReceiveCompleted();
    bool ReceiveRest();

    std::shared_ptr<IByteArrayHandler> FHandler;
    bool FClosed = false;
    Socket &FSocket;
    std::unique_ptr<TDataPacket> FPacket;
    std::recursive_mutex FLock;
};

} // namespace tolvane
