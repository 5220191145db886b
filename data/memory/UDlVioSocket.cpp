/*
 * Holds the socket handle and the settings of a stream connection, closing the one and keeping the
 * other ready for the next connect. Setters store a value and pass it to the live socket, if there
 * is one; ApplySettings replays the stored values on a new socket. Closing runs under FHandleLock
 * and sets FSocketHandle to -1 before the descriptor goes, and a wait running on another thread
 * takes that -1 as its sign to stop.
 */
#include "data/memory/UDlVioSocket.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tolvane {

TDlVioSocket::TDlVioSocket()
{
    // Virtual dispatch stops at this class during construction, so an override of InitDefaults in
    // a subclass does not run here.
    InitDefaults();
}

TDlVioSocket::TDlVioSocket(const QString &host, std::uint8_t ipVersion, int port)
    : FTargetHost(host), FTargetPort(port), FIPVersionCode(ipVersion)
{
    InitDefaults();
}

TDlVioSocket::~TDlVioSocket()
{
    // Nothing may escape a destructor, and the two steps are guarded apart so that the handle is
    // still closed when Close throws.
    try {
        Close();
    } catch (...) {
    }
    try {
        CloseSocket();
    } catch (...) {
    }
}

void TDlVioSocket::InitDefaults()
{
    FConnectTimeoutSec = 0;
    FReceiveTimeoutSec = 30;
    FSendTimeoutSec = 0;
    FSendBufferSize = DefaultBufferSize;
    FReceiveBufferSize = DefaultBufferSize;
}

void TDlVioSocket::SetTargetHost(const QString &host)
{
    // Setting the same host again is accepted even while connected; only a real change is refused.
    if (host == FTargetHost)
        return;
    if (GetConnected())
        throw SocketException(QStringLiteral("Cannot change host for the active connection"), 0);
    FTargetHost = host;
}

void TDlVioSocket::SetTargetPort(int port)
{
    if (port == FTargetPort)
        return;
    if (GetConnected())
        throw SocketException(QStringLiteral("Cannot change port for the active connection"), 0);
    FTargetPort = port;
}

QString TDlVioSocket::SystemMessage(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString TDlVioSocket::SocketErrorText(const QString &what, int code)
{
    // One pass: a host named in what may hold "%" and digits (an IPv6 zone).
    return QStringLiteral("%1:\r\n%2.\r\nSocket Error Code: %3($%4)")
        .arg(what, SystemMessage(code), QString::number(code),
             QString::number(code, 16).toUpper());
}

void TDlVioSocket::SetOption(int level, int option, const void *value, unsigned length)
{
    if (setsockopt(FSocketHandle, level, option, value, socklen_t(length)) != 0) {
        // errno is copied first because the calls that build the message may overwrite it.
        const int code = errno;
        throw SocketException(SystemMessage(code), code);
    }
}

void TDlVioSocket::ApplyTimeout(int option, int seconds)
{
    timeval limit{};
    limit.tv_sec = seconds > 0 ? seconds : 0; // 0 is no limit
    SetOption(SOL_SOCKET, option, &limit, sizeof(limit));
}

void TDlVioSocket::SetSendTimeout(int seconds)
{
    if (seconds == FSendTimeoutSec)
        return;
    FSendTimeoutSec = seconds;
    if (FSocketHandle != -1 && seconds >= 1)
        ApplyTimeout(SO_SNDTIMEO, seconds);
}

void TDlVioSocket::SetReceiveTimeout(int seconds)
{
    if (seconds == FReceiveTimeoutSec)
        return;
    FReceiveTimeoutSec = seconds;
    if (FSocketHandle != -1)
        ApplyTimeout(SO_RCVTIMEO, seconds);
}

void TDlVioSocket::SetSendBufferSize(int bytes)
{
    if (bytes == FSendBufferSize)
        return;
    FSendBufferSize = bytes;
    if (FSocketHandle != -1 && bytes > 0)
        SetOption(SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes));
}

void TDlVioSocket::SetReceiveBufferSize(int bytes)
{
    if (bytes == FReceiveBufferSize)
        return;
    FReceiveBufferSize = bytes;
    if (FSocketHandle != -1)
        SetOption(SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
}

// Each setter applies only a changed value: marking the stored one as -1 forces it, and the
// value comes back whatever the setter raises.
void TDlVioSocket::ApplySettings()
{
    auto force = [](int &stored, auto apply) {
        const int value = stored;
        stored = -1;
        try {
            apply(value);
        } catch (...) {
            stored = value;
            throw;
        }
    };
    // A new socket already has no send limit, so 0 needs no call.
    if (FSendTimeoutSec != 0)
        force(FSendTimeoutSec, [this](int v) { SetSendTimeout(v); });
    force(FReceiveTimeoutSec, [this](int v) { SetReceiveTimeout(v); });
    // At the 8192 default no option is set here, so a new socket keeps the system's own buffer
    // size.
    if (FSendBufferSize != DefaultBufferSize)
        force(FSendBufferSize, [this](int v) { SetSendBufferSize(v); });
    if (FReceiveBufferSize != DefaultBufferSize)
        force(FReceiveBufferSize, [this](int v) { SetReceiveBufferSize(v); });
}

bool TDlVioSocket::GetConnected()
{
    // True from the moment the socket is created, so also while a connect is still under way; a
    // peer that has gone does not change it.
    return FSocketHandle != -1;
}

int TDlVioSocket::GetSocketHandle()
{
    return FSocketHandle;
}

void TDlVioSocket::Shutdown()
{
    std::lock_guard<std::recursive_mutex> guard(FHandleLock);
    if (FSocketHandle != -1)
        shutdown(FSocketHandle, SHUT_WR);
}

void TDlVioSocket::Abort()
{
    CloseSocket();
}

void TDlVioSocket::CloseSocket()
{
    std::lock_guard<std::recursive_mutex> guard(FHandleLock);
    // Set even without a socket: a connect still resolving its host name finds the flag in
    // CreateSocket and gives up.
    FAbortRequested = true;
    if (FSocketHandle == -1)
        return;
    const int handle = FSocketHandle;
    FSocketHandle = -1;
    // Shutting both sides down first wakes a thread that waits on the socket: closing alone
    // does not on Linux.
    shutdown(handle, SHUT_RDWR);
    close(handle);
}

bool TDlVioSocket::WaitForData(int timeout)
{
    const int handle = FSocketHandle;
    if (handle == -1)
        throw SocketException(QStringLiteral("Socket not connected"), 0);
    pollfd entry{handle, POLLIN, 0};
    const int ready = poll(&entry, 1, timeout < 0 ? -1 : timeout);
    if (ready < 0) {
        const int code = errno;
        if (FSocketHandle == -1)
            return false;
        throw SocketException(
            SocketErrorText(QStringLiteral("Error on data waiting from the connection"), code),
            code);
    }
    // End of stream also counts as ready, and the read that follows then brings 0 bytes. The
    // handle is tested again because the shutdown in CloseSocket makes poll report the socket as
    // ready too.
    return ready > 0 && FSocketHandle != -1;
}

} // namespace tolvane
