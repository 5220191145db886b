#pragma once
#include "ssh/ShSSHInfo.h"
#include "ssh/ShThread.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <netinet/in.h>

// The program's handle on SSH channels: one direct channel, or the local forwarding that
// listens on a local port and carries every accepted connection through a channel of its own,
// or a remote forwarding; and the listener and data pumps behind the local forwarding.

namespace tolvane {

class Socket;
class TReceiveBuffer;
class TShSSHClient;
class TShSSHChannel;
class TSsh2Channel;
struct TShSocketNoticeGate;

// A sequential byte stream: Read and Write move up to count bytes, store the count moved when
// asked for it, and answer 0 on success.
class ISequentialStream
{
public:
    virtual ~ISequentialStream() = default;
    virtual int Read(void *buffer, std::uint32_t count, std::uint32_t *countRead) = 0;
    virtual int Write(const void *buffer, std::uint32_t count, std::uint32_t *countWritten) = 0;
};

class TShSSHCustomChannel : public ISequentialStream
{
public:
    using TAsyncReceiveEvent = std::function<void(TShSSHCustomChannel &sender)>;
    using TAsyncErrorEvent =
        std::function<void(TShSSHCustomChannel &sender, const std::exception &error)>;

    // The chunk size of the send buffer, and the most one write of the sending thread takes.
    static constexpr int AsyncBlockSize = 65536;

    TShSSHCustomChannel();
    virtual ~TShSSHCustomChannel();
    TShSSHCustomChannel(const TShSSHCustomChannel &) = delete;
    TShSSHCustomChannel &operator=(const TShSSHCustomChannel &) = delete;

    TShSSHClient *Client() const { return FClient; }
    // Leaves the old client's list, disconnects, joins the new one's.
    void SetClient(TShSSHClient *client);
    virtual bool GetConnected();
    virtual void SetConnected(bool value);
    void Connect() { SetConnected(true); }
    void Disconnect() { SetConnected(false); }
    int Timeout() const { return FTimeout; }
    virtual void SetTimeout(int seconds);
    // Lines "name=value", each sent as an "env" request when a channel opens.
    QStringList &Environment() { return FEnvironment; }
    // Copies the time-out, the environment and the connected state to the target.
    virtual void AssignTo(TShSSHCustomChannel &target);

    // Non-blocking: a thread of the channel hands received data to OnAsyncReceive, and writes
    // go to a send buffer that another thread sends from. A change disconnects.
    virtual bool GetNonBlocking() const { return FNonBlocking; }
    virtual void SetNonBlocking(bool value);
    // Fired on the timer thread while received data waits; the handler reads it.
    TAsyncReceiveEvent OnAsyncReceive;
    // Fired on the timer thread (or in the disconnecting call) with a failure of either thread.
    TAsyncErrorEvent OnAsyncError;

    // Waits without limit for one byte, then takes what is there (at most the array's size).
    virtual int ReadAvailable(TBytes &bytes);
    // Waits up to the channel's time-out for count bytes, then takes what is there.
    virtual int Read(TBytes &buffer, int offset, int count);
    int ReadBuffer(TBytes &bytes, int count) { return Read(bytes, 0, count); }
    // Waits for one byte only.
    virtual int ReadNoWait(TBytes &buffer, int offset, int count);
    int ReadNoWaitBuffer(TBytes &bytes, int count) { return ReadNoWait(bytes, 0, count); }
    // The count sent: 0 while not connected or not yet confirmed. Non-blocking: the count
    // put into the send buffer (0 without one).
    virtual int Write(const TBytes &buffer, int offset, int count);
    int WriteBuffer(const TBytes &bytes, int count) { return Write(bytes, 0, count); }
    virtual int GetInCount();
    // Bytes waiting in the send buffer.
    virtual int GetOutCount();

    // The stream form of ReadBuffer and WriteBuffer.
    int Read(void *buffer, std::uint32_t count, std::uint32_t *countRead) override;
    int Write(const void *buffer, std::uint32_t count, std::uint32_t *countWritten) override;

    // Ends, from another thread, an open that waits for the server's answer: the connect that
    // waits raises at once, and a later one raises without opening.
    void AbortOpen();

    TSsh2Channel *SshChannel() const { return FChannel.get(); }
    // Closed by the server (or never opened) with nothing left to read.
    bool IsDrained();

protected:
    virtual void DoConnect();
    virtual void DoDisconnect();
    // Opens a "direct-tcpip" channel (a "session" one for an empty host and port -1) and waits
    // for the server's answer.
    void OpenChannel(const QString &host, int port);
    bool WaitForData(int count, int milliseconds);
    int TakeBuffered(TBytes &buffer, int offset, int count);
    int ChannelTimeout() const;
    // The channel left the connection's table.
    virtual void ChannelRemoved() {}
    // Ties FChannel to this component: its removal, its time-out and its information.
    void AttachChannel();

    TShSSHClient *FClient = nullptr;
    int FTimeout = 1;
    QStringList FEnvironment;
    std::unique_ptr<TSsh2Channel> FChannel;

private:
    void StartAsync();
    void TellAsyncToStop();
    void FreeAsync();

    bool FNonBlocking = false;
    std::mutex FOpenLock; // FChannel while it is replaced, and FOpenAborted
    bool FOpenAborted = false;
    std::unique_ptr<TReceiveBuffer> FSendBuffer;
    TDlThreadWrapperPtr FAsyncRead;
    TDlThreadWrapperPtr FAsyncWrite;
};

// A pair of data pumps of one forwarded connection.
class TListRWFlows
{
public:
    TListRWFlows();
    ~TListRWFlows();
    TListRWFlows(const TListRWFlows &) = delete;
    TListRWFlows &operator=(const TListRWFlows &) = delete;

    // Starts the pumps between the accepted socket and the channel component; both become the
    // pair's.
    void AddFlow(std::unique_ptr<TShSSHChannel> channel, std::unique_ptr<Socket> socket);
    // Frees the finished pairs; the count of those still running.
    int ActiveCount();
    // Stops every pair, the last first, and waits for their threads.
    void StopAll();

private:
    std::mutex FLock;
    std::vector<TDlThreadWrapperPtr> FFlows;
};

class TShSSHChannel : public TShSSHCustomChannel
{
public:
    using TNotifyEvent = std::function<void(TShSSHChannel &sender)>;
    using TErrorEvent = std::function<void(TShSSHChannel &sender, const std::exception &error)>;
    using TSocketEvent = std::function<void(TShSSHChannel &sender, const sockaddr_in &address)>;
    using TChannelErrorEvent = std::function<void(TShSSHChannel &sender, TShSSHChannelInfo *info,
                                                  const std::exception &error)>;

    // The most forwarded connections one listener carries at a time.
    static constexpr int MaxFlows = 32;

    TShSSHChannel();
    ~TShSSHChannel() override;

    int SourcePort() const { return FSourcePort; }
    void SetSourcePort(int value);
    const QString &DestHost() const { return FDestHost; }
    void SetDestHost(const QString &value);
    int DestPort() const { return FDestPort; }
    void SetDestPort(int value);
    // Listen on all interfaces instead of the loopback address.
    bool GatewayPorts() const { return FGatewayPorts; }
    void SetGatewayPorts(bool value);
    bool Remote() const { return FRemote; }
    void SetRemote(bool value);
    bool Direct() const { return FDirect; }
    void SetDirect(bool value);

    bool GetConnected() override;
    // Also copies the forwarding settings when the target is a forwarding channel.
    void AssignTo(TShSSHCustomChannel &target) override;
    using TShSSHCustomChannel::Read;
    using TShSSHCustomChannel::Write;
    int ReadAvailable(TBytes &bytes) override;
    int Read(TBytes &buffer, int offset, int count) override;
    int ReadNoWait(TBytes &buffer, int offset, int count) override;
    int Write(const TBytes &buffer, int offset, int count) override;
    int GetInCount() override;
    int GetOutCount() override;

    // The local port actually listened on (the one asked for, or the system's for 0).
    int ListeningPort() const;
    // Forwarded connections running now.
    int ActiveFlows();

    TNotifyEvent OnConnect;
    TNotifyEvent OnDisconnect;
    TErrorEvent OnError;
    TSocketEvent OnSocketConnect;
    TSocketEvent OnSocketDisconnect;
    // Set for the per-connection channels of a listener: their pump errors go to the owner.
    TChannelErrorEvent ChannelError;

    // Reports a pump's error: to ChannelError when set, otherwise to OnError.
    void ReportError(const std::exception &error);

protected:
    void DoConnect() override;
    void DoDisconnect() override;
    void ChannelRemoved() override;

private:
    friend class TShSSHChannelUtils;
    void CheckDirect() const;
    void ChangeSetting();

    int FSourcePort = 0;
    QString FDestHost;
    int FDestPort = 0;
    bool FGatewayPorts = false;
    bool FRemote = false;
    bool FDirect = false;
    TDlThreadWrapperPtr FListener;
    bool FRemoteActive = false;
    // Where the pumps of forwarded connections tell this component that a local socket closed.
    std::shared_ptr<TShSocketNoticeGate> FNoticeGate;
};

class TShSSHChannelUtils
{
public:
    TShSSHChannelUtils() = delete;
    // Binds the component to a channel the server opened.
    static void BindChannel(TShSSHChannel &component, std::unique_ptr<TSsh2Channel> channel);
};

} // namespace tolvane
