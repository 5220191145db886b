#pragma once
// The byte transport over a POSIX stream socket: the socket handle, its time-outs and buffer
// sizes, the wait for data and the close that an abort from another thread may race.
#include "data/memory/UDlVio.h"

#include <mutex>

namespace tolvane {

class TDlVioSocket : public TDlVio
{
public:
    static constexpr int DefaultBufferSize = 8192;

    TDlVioSocket();
    // ipVersion: 0 IPv4 only; 1 IPv6 when the host looks like an IPv6 address, else any
    // family; other values any family.
    TDlVioSocket(const QString &host, std::uint8_t ipVersion, int port);
    ~TDlVioSocket() override;

    const QString &TargetHost() const { return FTargetHost; }
    void SetTargetHost(const QString &host);
    int TargetPort() const { return FTargetPort; }
    void SetTargetPort(int port);
    std::uint8_t IPVersionCode() const { return FIPVersionCode; }
    QString LocalAddress;

    // Time-outs are in seconds.
    int GetConnectionTimeout() override { return FConnectTimeoutSec; }
    void SetConnectionTimeout(int seconds) override { FConnectTimeoutSec = seconds; }
    int GetSendTimeout() override { return FSendTimeoutSec; }
    void SetSendTimeout(int seconds) override;
    int GetReceiveTimeout() override { return FReceiveTimeoutSec; }
    void SetReceiveTimeout(int seconds) override;
    int SendBufferSize() const { return FSendBufferSize; }
    void SetSendBufferSize(int bytes);
    int ReceiveBufferSize() const { return FReceiveBufferSize; }
    void SetReceiveBufferSize(int bytes);

    bool GetConnected() override;
    int GetSocketHandle();
    void Shutdown() override;
    void Abort() override;
    // Milliseconds, negative: no limit. False also when the socket was closed meanwhile.
    bool WaitForData(int timeout) override;

protected:
    virtual void InitDefaults();
    virtual void CloseSocket();
    // The system's text for an error code, for the messages that show it.
    static QString SystemMessage(int code);
    // "<what>:\r\n<system message>.\r\nSocket Error Code: <code>($<hex code>)"
    static QString SocketErrorText(const QString &what, int code);
    // Sets a socket option; a failure raises the system's error.
    void SetOption(int level, int option, const void *value, unsigned length);
    void ApplyTimeout(int option, int seconds);
    // Applies every stored setting to a newly made socket.
    void ApplySettings();

    std::recursive_mutex FHandleLock; // socket creation and closing
    int FSocketHandle = -1;
    bool FAbortRequested = false;

private:
    QString FTargetHost;
    int FTargetPort = 0;
    std::uint8_t FIPVersionCode = 0;
    int FConnectTimeoutSec = 0;
    int FReceiveTimeoutSec = 30;
    int FSendTimeoutSec = 0;
    int FSendBufferSize = DefaultBufferSize;
    int FReceiveBufferSize = DefaultBufferSize;
};

} // namespace tolvane
