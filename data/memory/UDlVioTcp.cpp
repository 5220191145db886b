/*
 * Opens a TCP connection, straight to the target or through an HTTP, SOCKS4 or SOCKS5 proxy, or
 * binds to a local address, and moves bytes over it. Connect calls TryConnect, which reaches the
 * proxy or the target through ConnectTo (Resolve, CreateSocket, then ConnectSocket or bind); the
 * proxy handshake follows on the same socket. A failed lookup or connect is kept as the last
 * error, which Connect throws, while the handshake throws directly. Abort may come from another
 * thread, so socket creation and closing share FHandleLock and FAbortRequested.
 */
#include "data/memory/UDlVioTcp.h"

#include "data/memory/UDlBase64.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace tolvane {

namespace {

constexpr int ProxyBufferSize = 1024;
constexpr int HttpHeaderLimit = 1020;
const QByteArray HeaderEnd("\r\n\r\n");

struct TAddrInfoFree
{
    void operator()(addrinfo *list) const { freeaddrinfo(list); }
};
using TAddrInfo = std::unique_ptr<addrinfo, TAddrInfoFree>;

// Lookup codes can be negative, and the cast gives them a plain 32-bit hex form: -2 is shown as
// "-2($FFFFFFFE)".
QString UnknownHost(const QString &host, int code)
{
    // One pass: the host may hold "%" and digits (an IPv6 zone).
    return QStringLiteral("Unknown host '%1'.\r\nSocket Error Code: %2($%3)")
        .arg(host, QString::number(code), QString::number(quint32(code), 16).toUpper());
}

// A host text that can only be an IPv6 address: digits, Latin letters, "%", "/" and ":", with
// at least one ":".
bool LooksLikeIPv6(const QString &host)
{
    for (const QChar ch : host) {
        const bool allowed = (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'z')
                             || (ch >= u'A' && ch <= u'Z') || ch == u'%' || ch == u'/'
                             || ch == u':';
        if (!allowed)
            return false;
    }
    return host.contains(u':');
}

void AppendPort(QByteArray &bytes, int port)
{
    // High byte first, the order in which both SOCKS versions take a port: 1080 (0x0438) becomes
    // 04 38.
    bytes.append(char((port >> 8) & 0xFF));
    bytes.append(char(port & 0xFF));
}

// A SOCKS5 field is sent with a one-byte length: a longer one would reach the proxy as a
// different, malformed request.
QByteArray Socks5Text(const QString &text, const char *what)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > 255)
        throw SocketException(QStringLiteral("Socks %1 is longer than 255 bytes")
                                  .arg(QLatin1String(what)),
                              0);
    return char(bytes.size()) + bytes;
}

} // namespace

// The host may be the proxy's, as ConnectTo passes whichever it connects to. With code 1, "::1"
// asks for IPv6 only and "db1" for any family.
int TDlVioTcp::AddressFamily(const QString &host) const
{
    switch (IPVersionCode()) {
    case 0:
        return AF_INET;
    case 1:
        return LooksLikeIPv6(host) ? AF_INET6 : AF_UNSPEC;
    default:
        return AF_UNSPEC;
    }
}

int TDlVioTcp::DataAvailable()
{
    if (FSocketHandle == -1)
        throw SocketException(QStringLiteral("Socket not connected"), 0);
    // Counts what the system has received and not yet handed out; bytes already in the read-ahead
    // buffer are not in it.
    int count = 0;
    if (ioctl(FSocketHandle, FIONREAD, &count) != 0) {
        const int code = errno;
        throw SocketException(
            SocketErrorText(QStringLiteral("Error on retrieving socket options"), code), code);
    }
    return count;
}

void TDlVioTcp::CloseSocket()
{
    // Held across both steps, so no other holder of the lock sees a closed socket with its peer
    // address still set; the base takes the recursive lock a second time.
    std::lock_guard<std::recursive_mutex> guard(FHandleLock);
    TDlVioSocket::CloseSocket();
    FPeerAddress.reset();
}

bool TDlVioTcp::TryConnect()
{
    TDlVio::TryConnect();
    {
        std::lock_guard<std::recursive_mutex> guard(FHandleLock);
        // CloseSocket leaves this flag set, so without the reset CreateSocket would refuse a
        // connect that follows a close.
        FAbortRequested = false;
        FPeerAddress.reset();
    }
    ClearLastError();
    if (TargetHost().isEmpty())
        SetTargetHost(QStringLiteral("localhost"));
    const QString target = TargetHost();
    // Binding uses the local address with the target port; connecting aims at the proxy when one
    // is named, otherwise at the target. With a proxy, success here means only that the proxy was
    // reached: the handshake is added by Connect.
    QString host = LocalAddress;
    int port = TargetPort();
    if (ConnectNotBind) {
        host = Proxy.Hostname.isEmpty() ? target : Proxy.Hostname;
        port = Proxy.Hostname.isEmpty() ? TargetPort() : Proxy.Port;
    }
    bool connected = ConnectTo(host, port);
    if (connected) {
        try {
            if (ConnectNotBind) {
                // Small requests go out at once instead of waiting to be coalesced.
                const int on = 1;
                SetOption(IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            }
            ApplySettings();
        } catch (...) {
            CloseSocket();
            throw;
        }
    }
    if (!connected)
        CloseSocket();
    return connected;
}

bool TDlVioTcp::CreateSocket(int family)
{
    std::lock_guard<std::recursive_mutex> guard(FHandleLock);
    if (FSocketHandle != -1)
        return true;
    // An abort during name resolution found no socket to close; this test, under the same lock,
    // stops the connect from making one after it.
    if (FAbortRequested) {
        SetLastError(QStringLiteral("Socket was aborted"), 0);
        return false;
    }
    const int handle = socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (handle == -1) {
        const int code = errno;
        SetLastError(SocketErrorText(QStringLiteral("Cannot create TCP/IP socket"), code), code);
        return false;
    }
    FSocketHandle = handle;
    // Keep-alive probes after 15 s of silence, then every second, so a dead peer is noticed.
    const int on = 1;
    const int idle = 15;
    const int interval = 1;
    setsockopt(handle, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
    setsockopt(handle, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle));
    setsockopt(handle, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval));
    return true;
}

// A thread blocked in connect cannot be stopped, so a time limit is kept by a non-blocking
// connect and a wait for the socket to become writable.
int TDlVioTcp::ConnectSocket(const sockaddr *address, socklen_t length, int limitMs)
{
    const int handle = FSocketHandle;
    // This test comes first because without a time limit limitMs arrives as 0, which the next test
    // would take for time used up.
    if (GetConnectionTimeout() <= 0)
        return connect(handle, address, length) == 0 ? 0 : errno;
    if (limitMs <= 0)
        return ETIMEDOUT;
    const int flags = fcntl(handle, F_GETFL);
    fcntl(handle, F_SETFL, flags | O_NONBLOCK);
    int code = connect(handle, address, length) == 0 ? 0 : errno;
    if (code == EINPROGRESS) {
        pollfd entry{handle, POLLOUT, 0};
        const int ready = poll(&entry, 1, limitMs);
        // The socket is left non-blocking on this path, which does no harm because ConnectTo
        // closes it on any code but 0.
        if (ready == 0)
            return ETIMEDOUT;
        const int waited = ready < 0 ? errno : 0;
        // A socket closed meanwhile (Abort) is not touched again: its number may already
        // belong to another file.
        std::lock_guard<std::recursive_mutex> guard(FHandleLock);
        if (FSocketHandle != handle)
            return ECONNABORTED;
        // Writable only means that the attempt has ended; SO_ERROR holds the outcome, 0 for a
        // connection. code still holds EINPROGRESS from connect and must be replaced.
        socklen_t size = sizeof(code);
        code = waited;
        if (ready > 0 && getsockopt(handle, SOL_SOCKET, SO_ERROR, &code, &size) != 0)
            code = errno;
        fcntl(handle, F_SETFL, flags);
        return code;
    }
    fcntl(handle, F_SETFL, flags);
    return code;
}

TDlVioTcp::TResolver TDlVioTcp::HostResolver() const
{
    return &getaddrinfo;
}

void TDlVioTcp::SetTimedOut(const QString &host)
{
    SetLastError(QStringLiteral("Cannot connect to server on host '%1': Connection timed out")
                     .arg(host),
                 ETIMEDOUT);
}

bool TDlVioTcp::Resolve(const QString &host, const addrinfo &hints, int limitMs, addrinfo *&found)
{
    const TResolver resolve = HostResolver();
    const QByteArray name = host.toLocal8Bit();
    int resolved = 0;
    if (limitMs <= 0) {
        resolved = resolve(name.constData(), nullptr, &hints, &found);
    } else {
        // A lookup cannot be interrupted: it runs on a thread of its own, which is left to
        // finish alone (and free what it found) when the time is up.
        struct TLookup
        {
            std::mutex Lock;
            std::condition_variable Done;
            bool Finished = false;
            bool Abandoned = false;
            int Code = 0;
            addrinfo *Found = nullptr;
        };
        // The lock settles who owns the found list: the lookup thread hands it over together with
        // Finished, or frees it itself once it sees Abandoned. The shared pointer keeps this state
        // alive for whichever side ends last.
        auto lookup = std::make_shared<TLookup>();
        std::thread([lookup, resolve, name, hints] {
            addrinfo *list = nullptr;
            const int code = resolve(name.constData(), nullptr, &hints, &list);
            std::lock_guard<std::mutex> guard(lookup->Lock);
            if (lookup->Abandoned) {
                if (list)
                    freeaddrinfo(list);
                return;
            }
            lookup->Code = code;
            lookup->Found = list;
            lookup->Finished = true;
            lookup->Done.notify_one();
        }).detach();
        std::unique_lock<std::mutex> guard(lookup->Lock);
        if (!lookup->Done.wait_for(guard, std::chrono::milliseconds(limitMs),
                                   [&] { return lookup->Finished; })) {
            lookup->Abandoned = true;
            SetTimedOut(host);
            return false;
        }
        resolved = lookup->Code;
        found = lookup->Found;
    }
    if (resolved != 0 || !found) {
        SetLastError(UnknownHost(host, resolved), resolved);
        return false;
    }
    return true;
}

bool TDlVioTcp::ConnectTo(const QString &host, int port)
{
    // The time limit covers the whole connect, name resolution included.
    const int limitSec = GetConnectionTimeout();
    // 0 stands for no limit. 30 s gives 30000 ms; above 2147483 s the product would overflow an
    // int, so the limit becomes INT_MAX.
    const int limitMs = limitSec <= 0 ? 0 : limitSec > INT_MAX / 1000 ? INT_MAX : limitSec * 1000;
    QElapsedTimer clock;
    clock.start();
    addrinfo hints{};
    hints.ai_family = AddressFamily(host);
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *found = nullptr;
    const bool resolved = Resolve(host, hints, limitMs, found);
    const TAddrInfo list(found);
    if (!resolved)
        return false;
    if (!CreateSocket(found->ai_family))
        return false;
    sockaddr_storage address{};
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    if (address.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6 &>(address).sin6_port = htons(quint16(port));
    else
        reinterpret_cast<sockaddr_in &>(address).sin_port = htons(quint16(port));
    const auto *target = reinterpret_cast<const sockaddr *>(&address);
    if (ConnectNotBind) {
        // With a 5 s limit and 1.2 s spent on the lookup, 3800 ms remain. The elapsed time is
        // capped at the limit, so the result does not go below 0, which ConnectSocket answers with
        // a time-out.
        const int left = limitMs - int(std::min<qint64>(clock.elapsed(), limitMs));
        const int code = ConnectSocket(target, found->ai_addrlen, left);
        if (code != 0) {
            if (code == ETIMEDOUT && limitMs > 0)
                SetTimedOut(host);
            else
                SetLastError(SocketErrorText(
                                 QStringLiteral("Cannot connect to server on host '%1'").arg(host),
                                 code),
                             code);
            CloseSocket();
            return false;
        }
    } else {
        const int on = 1;
        setsockopt(FSocketHandle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (bind(FSocketHandle, target, found->ai_addrlen) != 0) {
            const int code = errno;
            SetLastError(SocketErrorText(QStringLiteral("Cannot bind to address '%1'").arg(host),
                                         code),
                         code);
            return false;
        }
    }
    // With a proxy this is the proxy's address, and after a bind the local one.
    FPeerAddress = address;
    return true;
}

void TDlVioTcp::RaiseLastError()
{
    throw SocketException(LastError().isEmpty() ? QStringLiteral("Unknown socket error")
                                                : LastError(),
                          LastErrorCode());
}

void TDlVioTcp::Connect()
{
    ConnectNotBind = true;
    if (!TryConnect())
        RaiseLastError();
    if (Proxy.Hostname.isEmpty())
        return;
    // Until the handshake succeeds the socket leads only to the proxy, so a failure closes it;
    // left open, GetConnected would still answer true.
    try {
        switch (Proxy.SocksVersion) {
        case svSocks4:
            Socks4Connect();
            break;
        case svSocks5:
            Socks5Connect();
            break;
        default:
            HttpConnect();
        }
    } catch (...) {
        CloseSocket();
        throw;
    }
}

// The socket of a transport that reads or writes; not connected is a fault of the caller.
int TDlVioTcp::ConnectedHandle() const
{
    if (FSocketHandle == -1)
        throw SocketException(QStringLiteral("Socket not connected"), 0);
    return FSocketHandle;
}

// The bytes a recv or send moved, or 0 with the system's reason kept as the last error.
int TDlVioTcp::TransferResult(ssize_t moved, const QString &failure)
{
    if (moved >= 0)
        return int(moved);
    const int code = errno;
    SetLastError(SocketErrorText(failure, code), code);
    return 0;
}

int TDlVioTcp::RawRead(char *buffer, int offset, int count)
{
    const int handle = ConnectedHandle();
    // A result of 0 without an error means that the peer ended the stream, 0 with one that recv
    // failed, an expired receive time-out included; a stale error would blur the two.
    ClearLastError();
    return TransferResult(recv(handle, buffer + offset, size_t(count), 0),
                          QStringLiteral("Error on data reading from the connection"));
}

int TDlVioTcp::RawWrite(const char *buffer, int offset, int count)
{
    const int handle = ConnectedHandle();
    ClearLastError();
    // MSG_NOSIGNAL: a peer that went away is an error here, not a signal that ends the program.
    return TransferResult(send(handle, buffer + offset, size_t(count), MSG_NOSIGNAL),
                          QStringLiteral("Error on data writing to the connection"));
}

int TDlVioTcp::Write(const char *buffer, int offset, int count)
{
    // RawWrite would throw here; this way a closed socket yields 0 bytes and a last error, like
    // other failed writes.
    if (FSocketHandle == -1) {
        SetLastError(QStringLiteral("Error on data writing to the connection: Invalid socket"),
                     0);
        return 0;
    }
    return TDlVio::Write(buffer, offset, count);
}

void TDlVioTcp::Send(const QByteArray &bytes)
{
    if (Write(bytes.constData(), 0, int(bytes.size())) < bytes.size())
        RaiseLastError();
}

// The handshake reads the socket directly: nothing has gone through the read-ahead buffer yet,
// and a proxy's reply must not be waited for past its end.
int TDlVioTcp::Receive(char *buffer, int offset, int count)
{
    const int n = RawRead(buffer, offset, count);
    if (n <= 0)
        RaiseLastError();
    return n;
}

void TDlVioTcp::ReceiveAll(char *buffer, int offset, int count)
{
    // Receive answers at least 1 byte or throws, so the loop ends. If 8 bytes are wanted and 3
    // arrive, the next call asks for 5 at offset + 3.
    for (int done = 0; done < count;)
        done += Receive(buffer, offset + done, count - done);
}

void TDlVioTcp::HttpConnect()
{
    const QString agent = ProviderName.trimmed().isEmpty()
                              ? QString()
                              : QStringLiteral("\r\nUser-Agent: ") + ProviderName;
    const QString &target = TargetHost();
    QString request;
    if (Proxy.Username.isEmpty()) {
        request = QStringLiteral("CONNECT %1:%2 HTTP/1.0%3\r\n\r\n")
                      .arg(target, QString::number(TargetPort()), agent);
    } else {
        const QByteArray credentials =
            TBase64::Encode((Proxy.Username + u':' + Proxy.Password).toUtf8());
        request = QStringLiteral("CONNECT %1:%2 HTTP/1.1%3\r\nProxy-Authorization: Basic %4\r\n\r\n")
                      .arg(target, QString::number(TargetPort()), agent,
                           QString::fromLatin1(credentials));
    }
    Send(request.toLocal8Bit());

    char buffer[ProxyBufferSize];
    // The shortest successful reply, "HTTP/1.0 200" and the blank line that ends it, is 16 bytes
    // long, so this first read cannot run past the end of its header.
    int length = Receive(buffer, 0, 16);
    for (;;) {
        const QByteArrayView header(buffer, length);
        if (header.indexOf(HeaderEnd) >= 0)
            break;
        // Only what completes CR LF CR LF is read, so nothing after the header is taken.
        int matched = 3;
        // matched becomes the length of the longest part of the end mark that the data already
        // ends with. After CR LF it is 2 and 2 more bytes are wanted; after ordinary text it is 0
        // and 4 are wanted.
        while (matched > 0 && !header.endsWith(QByteArrayView(HeaderEnd).first(matched)))
            --matched;
        const int wanted = 4 - matched;
        // Tested before the read, so length stays below 1020 and the 1024-byte buffer cannot
        // overflow.
        if (length + wanted >= HttpHeaderLimit)
            throw SocketException(QStringLiteral("HTTP response is too large"), 0);
        length += Receive(buffer, length, wanted);
    }
    const QByteArrayView received(buffer, length);
    const QString header = QString::fromLocal8Bit(received.first(received.indexOf(HeaderEnd)));
    if (!header.startsWith(QStringLiteral("HTTP/1.1 ")) && !header.startsWith(QStringLiteral("HTTP/1.0 ")))
        throw SocketException(QStringLiteral("Unknown HTTP version: ") + header.left(9), 0);
    // The version and its space take 9 characters, so the status stands at 9 to 11; a reply of
    // "HTTP/1.1 407 Denied" raises "HTTP error: 407 Denied".
    if (header.mid(9, 3) != QStringLiteral("200"))
        throw SocketException(QStringLiteral("HTTP error: ") + header.mid(9), 0);
}

QByteArray TDlVioTcp::TargetIPv4()
{
    const QByteArray host = TargetHost().toLocal8Bit();
    in_addr address{};
    if (inet_pton(AF_INET, host.constData(), &address) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        const int resolved = getaddrinfo(host.constData(), nullptr, &hints, &found);
        const TAddrInfo list(found);
        if (resolved != 0 || !found)
            throw SocketException(UnknownHost(TargetHost(), resolved), resolved);
        address = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
    }
    return QByteArray(reinterpret_cast<const char *>(&address), 4);
}

void TDlVioTcp::Socks4Connect()
{
    // Version 4 and command 1 (connect), then port, address and user name, ended by a 0 byte. The
    // address field has room for IPv4 only, hence TargetIPv4.
    QByteArray request("\x04\x01", 2);
    AppendPort(request, TargetPort());
    request += TargetIPv4();
    request += Proxy.Username.toUtf8();
    request.append('\0');
    Send(request);
    char reply[8];
    ReceiveAll(reply, 0, 8);
    // 0x5A is the code of a granted request. The other bytes are not used, but all 8 had to be
    // read, or the rest would turn up as the first data from the target.
    if (reply[1] != 0x5A)
        throw SocketException(QStringLiteral("Socks access denided"), 0);
}

void TDlVioTcp::Socks5Connect()
{
    const bool withUser = !Proxy.Username.isEmpty();
    // The lengths are given because a 0 byte inside the literal would otherwise end it. Method 0
    // (no authentication) is offered in both cases, method 2 (user name and password) only when
    // there is a user name.
    Send(withUser ? QByteArray("\x05\x02\x00\x02", 4) : QByteArray("\x05\x01\x00", 3));
    char reply[ProxyBufferSize];
    ReceiveAll(reply, 0, 2);
    if (reply[0] != 0x05 || quint8(reply[1]) == 0xFF)
        throw SocketException(QStringLiteral("Socks access denided"), 0);
    if (reply[1] == 0x02) {
        Send('\x01' + Socks5Text(Proxy.Username, "user name")
             + Socks5Text(Proxy.Password, "password"));
        ReceiveAll(reply, 0, 2);
        if (reply[1] != 0)
            throw SocketException(QStringLiteral("Socks access denided"), 0);
    }

    QByteArray request("\x05\x01\x00", 3);
    const QByteArray host = TargetHost().toLocal8Bit();
    in_addr dotted{};
    // A dotted IPv4 address is sent as its 4 bytes. For other hosts ResolveDNS decides whether the
    // name is looked up here or goes to the proxy as text (type 3), which leaves the lookup to the
    // proxy.
    if (inet_pton(AF_INET, host.constData(), &dotted) == 1) {
        request += '\x01' + QByteArray(reinterpret_cast<const char *>(&dotted), 4);
    } else if (Proxy.ResolveDNS) {
        addrinfo hints{};
        hints.ai_family = AddressFamily(TargetHost());
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        const int resolved = getaddrinfo(host.constData(), nullptr, &hints, &found);
        const TAddrInfo list(found);
        if (resolved != 0 || !found)
            throw SocketException(UnknownHost(TargetHost(), resolved), resolved);
        if (found->ai_family == AF_INET6) {
            const auto &a6 = reinterpret_cast<const sockaddr_in6 *>(found->ai_addr)->sin6_addr;
            request += '\x04' + QByteArray(reinterpret_cast<const char *>(&a6), 16);
        } else {
            const auto &a4 = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
            request += '\x01' + QByteArray(reinterpret_cast<const char *>(&a4), 4);
        }
    } else {
        request += '\x03' + Socks5Text(TargetHost(), "host name");
    }
    AppendPort(request, TargetPort());
    Send(request);

    int length = Receive(reply, 0, ProxyBufferSize);
    // The shortest reply has 7 bytes: 4 of header, a name length of 0 and 2 of port. Having 7 also
    // makes sure that reply[4], the name length, is there to be read below.
    if (length < 7) {
        ReceiveAll(reply, length, 7 - length);
        length = 7;
    }
    if (reply[1] != 0)
        throw SocketException(
            QStringLiteral("Socks access denided [%1]").arg(quint8(reply[1])), 0);
    int expected = 0;
    // The full length is the 4-byte header, the address and the 2-byte port: 4+4+2 for IPv4 and
    // 4+16+2 for IPv6. A name adds its length byte, so 7 plus the name, at most 262, which fits
    // the buffer.
    switch (reply[3]) {
    case 1:
        expected = 10;
        break;
    case 3:
        expected = 7 + quint8(reply[4]);
        break;
    case 4:
        expected = 22;
        break;
    default:
        throw SocketException(
            QStringLiteral("Unknown Socks address type [%1]").arg(quint8(reply[3])), 0);
    }
    if (length < expected) {
        ReceiveAll(reply, length, expected - length);
        length = expected;
    }
    // Further bytes would already belong to the target's stream, and as the handshake bypasses the
    // read-ahead buffer they could not be given to a later Read; the connect fails instead of
    // losing them.
    if (length > expected)
        throw SocketException(QStringLiteral("Socks response is too large"), 0);
}

} // namespace tolvane
