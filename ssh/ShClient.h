#pragma once
#include "ssh/ShChannel.h"
#include "ssh/ShSSHConnectionParameter.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// Between the client component and its SSH-2 connection: the forwarder that owns the socket and
// the connection of one connect, and the client's answers to the connection's events.

namespace tolvane {

class Socket;
class TSsh2Channel;
class TSsh2Connection;
class TListRWFlows;

// A port the server forwards to this side, and where its connections go.
struct TForwardedPort
{
    int BoundPort = -1; // -1: removed
    QByteArray DestHost;
    int DestPort = 0;
};

// One outstanding remote-forward request; the operation that waits owns it.
class TPortForwardingEvent
{
public:
    explicit TPortForwardingEvent(int boundPort) : BoundPort(boundPort) {}
    const int BoundPort;
    std::atomic<bool> Result{false};
    ManualResetEvent Event;
};

class TConnEventHandler : public ISSHConnectionEventReceiver
{
public:
    explicit TConnEventHandler(const TSshConnectionParameter &parameter);
    ~TConnEventHandler() override;

    void OnGlobalRequestSucceeded(std::uint8_t type, const TBytes &data) override;
    void OnGlobalRequestFailed(std::uint8_t type, const TBytes &data) override;
    void OnError(TSshConnection &connection, const std::exception &error) override;
    void OnAuthenticationPrompt(const QString &name, const QString &instruction,
                                const QStringList &prompts, QStringList &responses) override;
    std::unique_ptr<TPortForwardingCheckResult>
    CheckForwardedConnection(bool isForwarded, const QString &host, int port,
                             const QString &originatorAddress, int originatorPort) override;
    void OnForwardedChannelOpened(bool isForwarded, int port, TSshChannel &channel,
                                  std::shared_ptr<ISSHChannelEventReceiver> handler) override;
    void StartShellOrCommand(TSshChannel &channel, const QString &command,
                             const QString &requestType) override;
    void RegisterForwardingEvent(TPortForwardingEvent *event) override;
    void UnregisterForwardingEvent(TPortForwardingEvent *event) override;
    void AddForwardedPort(const TForwardedPort &port) override;
    void RemoveForwardedPort(int boundPort) override;
    void StopFlows() override;

    std::vector<TForwardedPort> ForwardedPorts() const;

private:
    void AnswerFirstWaiting(bool result);
    bool FindForwardedPort(int port, TForwardedPort &found) const;

    mutable std::mutex FLock; // the waiting events and the forwarded ports
    std::vector<TPortForwardingEvent *> FEvents;
    std::vector<TForwardedPort> FForwardedPorts;
    TSshConnectionParameter FParameter;
    std::unique_ptr<Socket> FPendingSocket; // the forwarded connection being set up
    std::unique_ptr<TListRWFlows> FFlows;
};

class TSshClientForwarder
{
public:
    TSshClientForwarder(const QByteArray &host, int port);
    virtual ~TSshClientForwarder();
    TSshClientForwarder(const TSshClientForwarder &) = delete;
    TSshClientForwarder &operator=(const TSshClientForwarder &) = delete;

    // Frees the connection, then the socket.
    virtual void Close();
    virtual void Connect(const TSshConnectionParameter &parameter);
    // A "direct-tcpip" channel to the destination, its open under way.
    virtual TSsh2Channel *OpenDirectChannel(const QString &destHost, int destPort);
    virtual TSsh2Channel *OpenSessionChannel();
    virtual bool RequestRemoteForward(const QString &bindAddress, int boundPort, int milliseconds,
                                      int destPort, const QString &destHost);
    virtual void CancelRemoteForward(const QString &bindAddress, int boundPort);

    TSsh2Connection *Connection() const { return FConnection.get(); }

private:
    TSsh2Connection &CheckConnection() const;

    QByteArray FHost;
    int FPort;
    std::shared_ptr<TConnEventHandler> FHandler;
    std::unique_ptr<TSsh2Connection> FConnection;
    std::unique_ptr<Socket> FSocket;
};

} // namespace tolvane
