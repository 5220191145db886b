#pragma once
#include "ssh/ShCLRClasses.h"
#include "ssh/ShReceiveBuffer.h"
#include "ssh/ShSSHConnectionParameter.h"
#include "ssh/ShSSHInfo.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// The abstract SSH connection and channel, and the interfaces through which they report to
// their users.

namespace tolvane {

class TPlainSocket;
class TSshChannel;
class TSshConnection;
class ISSHChannelEventReceiver;
struct TForwardedPort;
class TPortForwardingEvent;

// The answer to whether a connection the server opens may be carried.
class TPortForwardingCheckResult
{
public:
    explicit TPortForwardingCheckResult(bool allowed) : Allowed(allowed) {}
    void AssignTo(TPortForwardingCheckResult &target) const;

    bool Allowed;
    std::shared_ptr<ISSHChannelEventReceiver> Handler;
    std::shared_ptr<TShSSHChannelInfo> Info;
    int ReasonCode = 1; // administratively prohibited
    QString Description;
};

// What a connection reports to its user. The defaults do nothing (and refuse what the server
// asks for), so a receiver overrides what it handles.
class ISSHConnectionEventReceiver
{
public:
    virtual ~ISSHConnectionEventReceiver() = default;
    virtual void OnDebugMessage(bool /*alwaysDisplay*/, const QString & /*text*/) {}
    virtual void OnIgnoreMessage(const TBytes & /*data*/) {}
    virtual void OnUnhandledMessage(std::uint8_t /*type*/, const TBytes & /*data*/) {}
    virtual void OnGlobalRequestSucceeded(std::uint8_t /*type*/, const TBytes & /*data*/) {}
    virtual void OnGlobalRequestFailed(std::uint8_t /*type*/, const TBytes & /*data*/) {}
    virtual void OnError(TSshConnection & /*connection*/, const std::exception & /*error*/) {}
    virtual void OnConnectionClosed() {}
    virtual void OnConnectionEstablished(TSshConnection & /*connection*/) {}
    virtual void OnChannelRemoved(TSshConnection & /*connection*/, TShSSHChannelInfo * /*info*/) {}
    virtual void OnAuthenticationPrompt(const QString & /*name*/, const QString & /*instruction*/,
                                        const QStringList & /*prompts*/,
                                        QStringList & /*responses*/)
    {
    }
    virtual std::unique_ptr<TPortForwardingCheckResult>
    CheckForwardedConnection(bool /*isForwarded*/, const QString & /*host*/, int /*port*/,
                             const QString & /*originatorAddress*/, int /*originatorPort*/)
    {
        return std::make_unique<TPortForwardingCheckResult>(false);
    }
    virtual bool AllowRemoteForward(const QString & /*address*/, int /*port*/) { return false; }
    virtual bool AllowCancelRemoteForward(const QString & /*address*/, int /*port*/)
    {
        return false;
    }
    virtual void OnForwardedChannelOpened(bool /*isForwarded*/, int /*port*/,
                                          TSshChannel & /*channel*/,
                                          std::shared_ptr<ISSHChannelEventReceiver> /*handler*/)
    {
    }
    virtual void OnRemoteForwardStarted(const QString & /*address*/, int /*port*/) {}
    virtual void OnRemoteForwardCancelled(const QString & /*address*/, int /*port*/) {}
    // A "shell" or "exec" request on a session channel the server opened (server role).
    virtual void StartShellOrCommand(TSshChannel & /*channel*/, const QString & /*command*/,
                                     const QString & /*requestType*/)
    {
    }
    virtual void RegisterForwardingEvent(TPortForwardingEvent * /*event*/) {}
    virtual void UnregisterForwardingEvent(TPortForwardingEvent * /*event*/) {}
    virtual void AddForwardedPort(const TForwardedPort & /*port*/) {}
    virtual void RemoveForwardedPort(int /*boundPort*/) {}
    virtual void StopFlows() {}
};

// What a channel reports to its user.
class ISSHChannelEventReceiver
{
public:
    virtual ~ISSHChannelEventReceiver() = default;
    virtual void OnData(const std::uint8_t *data, int count) = 0;
    virtual void OnExtendedData(std::uint32_t type, const TBytes &data) = 0;
    virtual void OnCloseReceived() = 0;
    virtual void OnEofReceived() = 0;
    virtual void OnOpenFailed(const QString &text) = 0;
    virtual void OnOpenConfirmed() = 0;
    virtual void OnOtherMessage(std::uint8_t type, const TBytes &data) = 0;
    virtual void OnRequestAnswered(std::uint8_t type, const TBytes &data) = 0;
    virtual bool WaitForOpen(int milliseconds) = 0;
    virtual void OnClosedHere() = 0;
    virtual bool IsOpened() const = 0;
    virtual bool IsClosed() const = 0;
    virtual TReceiveBuffer *ReceiveBuffer() = 0;
    virtual QString ErrorText() const = 0;
};

// The channel handler that keeps the state of the open and, in the stream form, the received
// data for a reader.
class TCustomStreamEventHandler : public ISSHChannelEventReceiver
{
public:
    void OnExtendedData(std::uint32_t, const TBytes &) override {}
    void OnCloseReceived() override;
    void OnEofReceived() override;
    void OnOpenFailed(const QString &text) override;
    void OnOpenConfirmed() override;
    void OnOtherMessage(std::uint8_t, const TBytes &) override {}
    void OnRequestAnswered(std::uint8_t, const TBytes &) override {}
    bool WaitForOpen(int milliseconds) override;
    void OnClosedHere() override {}
    bool IsOpened() const override { return FOpened.load(); }
    bool IsClosed() const override { return FClosed.load(); }
    TReceiveBuffer *ReceiveBuffer() override { return nullptr; }
    QString ErrorText() const override;

protected:
    std::atomic<bool> FOpened{false};
    std::atomic<bool> FClosed{false};
    ManualResetEvent FEvent;
    mutable std::mutex FTextLock;
    QString FErrorText;
};

class TStreamEventHandler : public TCustomStreamEventHandler
{
public:
    static constexpr int ChunkSize = 65536;
    TStreamEventHandler() : FBuffer(ChunkSize) {}
    void OnData(const std::uint8_t *data, int count) override { FBuffer.Write(data, count); }
    void OnCloseReceived() override;
    void OnEofReceived() override;
    void OnClosedHere() override { FBuffer.Close(); }
    TReceiveBuffer *ReceiveBuffer() override { return &FBuffer; }

private:
    TReceiveBuffer FBuffer;
};

// One channel of a connection. Kinds: 0 a session this side opened, 2 a direct or forwarded
// TCP channel this side opened, 3 one the server opened.
class TSshChannel
{
public:
    enum TKind { ckSession = 0, ckTcpip = 2, ckServerOpened = 3 };
    using TRemovedEvent = std::function<void(TSshChannel &channel)>;

    virtual ~TSshChannel();
    TSshChannel(const TSshChannel &) = delete;
    TSshChannel &operator=(const TSshChannel &) = delete;

    virtual int SendData(const std::uint8_t *data, int count) = 0;
    virtual void SendEof() = 0;
    virtual void TopUpWindow() = 0;
    virtual void Close() = 0;

    // Leaves the connection's table without closing; the connection no longer owns it.
    void Unregister();
    bool IsClosed();
    int LocalNumber() const { return FLocalNumber; }
    TKind Kind() const { return FKind; }
    TShSSHChannelInfo *Info() const { return FInfo.get(); }
    std::shared_ptr<ISSHChannelEventReceiver> Handler() const { return FHandler; }
    void SetTimeout(int milliseconds) { FTimeout.store(milliseconds); }
    bool OwnedByConnection() const { return FOwnedByConnection; }
    TRemovedEvent OnRemoved;

protected:
    TSshChannel(TSshConnection &connection, TKind kind,
                std::shared_ptr<ISSHChannelEventReceiver> handler,
                std::shared_ptr<TShSSHChannelInfo> info);
    // The connection under the channel lock, or "Connection is not defined".
    TSshConnection &CheckConnection();

    friend class TSshConnection;
    std::shared_ptr<ISSHChannelEventReceiver> FHandler;
    std::atomic<int> FTimeout{0};
    bool FOwnedByConnection = false;
    TKind FKind;
    int FLocalNumber = 0;
    TSshConnection *FConnection;
    std::shared_ptr<TShSSHChannelInfo> FInfo;
    std::recursive_mutex FLock;
    // Also guards FConnection (written under both): the closed test, asked by a reader at every
    // turn, must not wait for FLock, which the sending thread holds while it sends.
    std::mutex FConnectionLock;
    std::atomic<bool> FClosed{false};
};

// The channel table, the identification lines and the transport of one connection.
class TSshConnection
{
public:
    TSshConnection(const TSshConnectionParameter &parameter,
                   std::shared_ptr<ISSHConnectionEventReceiver> receiver);
    virtual ~TSshConnection();
    TSshConnection(const TSshConnection &) = delete;
    TSshConnection &operator=(const TSshConnection &) = delete;

    virtual void Disconnect(const QString &message) = 0;
    virtual void Close() = 0;

    bool IsClosed() const;
    // Enters the channel under the next number.
    int RegisterChannel(TSshChannel &channel);
    TSshChannel *FindChannel(int number);
    // Takes the channel out of the table (closing it first when asked); frees it when the
    // connection owns it.
    void RemoveChannel(int number, bool closeFirst);
    void CloseAllChannels();
    // Lets every channel top up its receive window (after a key exchange).
    void ResumeChannels();
    int ChannelCount();

    // Why the connection ended (a socket error, the server's disconnect text), empty when it
    // was closed on this side or is open; the first cause given is kept.
    QString CloseReason() const;
    void SetCloseReason(const QString &reason);

    const TSshConnectionParameter &Parameter() const { return FParameter; }
    ISSHConnectionEventReceiver &EventReceiver() const { return *FEventReceiver; }

    // The server's identification line, checked; "Format of server version is invalid (%s)"
    // or "The protocol version of server is not compatible for SSH%d".
    static QByteArray ParseServerVersion(const QByteArray &line, bool ssh2);

protected:
    QByteArray ReadServerVersion();
    void SendClientVersion();

    std::recursive_mutex FTableLock;
    std::map<int, TSshChannel *> FChannels;
    int FChannelCounter = 0;
    TSshConnectionParameter FParameter;
    std::shared_ptr<ISSHConnectionEventReceiver> FEventReceiver;
    std::unique_ptr<TPlainSocket> FStream;
    std::atomic<bool> FClosed{true};

private:
    mutable std::mutex FReasonLock;
    QString FCloseReason;
};

} // namespace tolvane
