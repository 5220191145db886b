#pragma once
// The TCP transport: resolves the host, connects (within a time limit when one is set), sets
// the socket options and, through a configured proxy, performs the HTTP CONNECT, SOCKS4 or
// SOCKS5 handshake.
#include "data/memory/UDlTransportOptions.h"
#include "data/memory/UDlVioSocket.h"

#include <netdb.h>
#include <optional>
#include <sys/socket.h>

namespace tolvane {

class TDlVioTcp : public TDlVioSocket
{
public:
    using TDlVioSocket::TDlVioSocket;

    int DataAvailable() override;
    // Answers whether the socket is connected; the last error tells why not.
    bool TryConnect() override;
    // Connects to the target (through the proxy when one is set) or raises SocketException.
    void Connect() override;
    int RawRead(char *buffer, int offset, int count) override;
    int RawWrite(const char *buffer, int offset, int count) override;
    int Write(const char *buffer, int offset, int count) override;

    TProxyOptions Proxy;
    // False: TryConnect binds to LocalAddress instead; every Connect sets it true again.
    bool ConnectNotBind = true;

protected:
    void CloseSocket() override;
    using TResolver = int (*)(const char *host, const char *service, const addrinfo *hints,
                              addrinfo **found);
    // What names are resolved with: getaddrinfo (a test puts a slow one in its place). It may be
    // left running on a thread of its own, so it must not use the transport.
    virtual TResolver HostResolver() const;

private:
    bool ConnectTo(const QString &host, int port);
    // Resolves the host within the time limit (milliseconds, 0 or less: none); false with the
    // last error set.
    bool Resolve(const QString &host, const addrinfo &hints, int limitMs, addrinfo *&found);
    // Creates the socket of the given family unless one exists; false with the last error set.
    bool CreateSocket(int family);
    // connect, within limitMs when a time limit is set (ConnectTimeoutSec positive); answers
    // the error code (0).
    int ConnectSocket(const sockaddr *address, socklen_t length, int limitMs);
    // "Cannot connect to server on host '<host>': Connection timed out"
    void SetTimedOut(const QString &host);
    int AddressFamily(const QString &host) const;
    [[noreturn]] void RaiseLastError();
    int ConnectedHandle() const;
    int TransferResult(ssize_t moved, const QString &failure);

    void HttpConnect();
    void Socks4Connect();
    void Socks5Connect();
    void Send(const QByteArray &bytes);
    // One read of up to count bytes into buffer at offset; nothing read raises the last error.
    int Receive(char *buffer, int offset, int count);
    void ReceiveAll(char *buffer, int offset, int count);
    // The IPv4 address of the target host, dotted or resolved, in network byte order.
    QByteArray TargetIPv4();

    std::optional<sockaddr_storage> FPeerAddress;
};

} // namespace tolvane
