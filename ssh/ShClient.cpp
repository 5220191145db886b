#include "ssh/ShClient.h"
#include "ssh/ShCLRSocket.h"
#include "ssh/ShConsts.h"
#include "ssh/ShSSH2Channel.h"
#include "ssh/ShSSH2Connection.h"
#include "ssh/ShSSHChannel.h"
#include "ssh/ShSSHSocket.h"

#include "platform/UCleanupLog.h"

#include <algorithm>

namespace tolvane {

// --- connection events ---

TConnEventHandler::TConnEventHandler(const TSshConnectionParameter &parameter)
    : FParameter(parameter), FFlows(std::make_unique<TListRWFlows>())
{
}

TConnEventHandler::~TConnEventHandler()
{
    try {
        FFlows->StopAll();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Stopping forwarded connections"));
    }
}

void TConnEventHandler::AnswerFirstWaiting(bool result)
{
    const std::lock_guard lock(FLock);
    if (FEvents.empty())
        return;
    FEvents.front()->Result = result;
    FEvents.front()->Event.SetEvent();
}

void TConnEventHandler::OnGlobalRequestSucceeded(std::uint8_t, const TBytes &)
{
    AnswerFirstWaiting(true);
}

void TConnEventHandler::OnGlobalRequestFailed(std::uint8_t, const TBytes &)
{
    AnswerFirstWaiting(false);
}

// Passed on to the client: an error after the login otherwise leaves no trace.
void TConnEventHandler::OnError(TSshConnection &, const std::exception &error)
{
    if (!FParameter.OnError)
        return;
    const auto *own = dynamic_cast<const Exception *>(&error);
    FParameter.OnError(own ? own->Message() : QString::fromUtf8(error.what()));
}

void TConnEventHandler::OnAuthenticationPrompt(const QString &name, const QString &instruction,
                                               const QStringList &prompts, QStringList &responses)
{
    if (FParameter.OnAuthenticationPrompt)
        FParameter.OnAuthenticationPrompt(name, instruction, prompts, responses);
}

bool TConnEventHandler::FindForwardedPort(int port, TForwardedPort &found) const
{
    const std::lock_guard lock(FLock);
    for (const TForwardedPort &entry : FForwardedPorts)
        if (entry.BoundPort == port) {
            found = entry;
            return true;
        }
    return false;
}

std::unique_ptr<TPortForwardingCheckResult>
TConnEventHandler::CheckForwardedConnection(bool, const QString &, int port, const QString &, int)
{
    TForwardedPort entry;
    const bool allowed = FindForwardedPort(port, entry);
    auto result = std::make_unique<TPortForwardingCheckResult>(allowed);
    result->Handler = std::make_shared<TStreamEventHandler>();
    if (allowed) {
        auto socket = std::make_unique<Socket>();
        TPlainSocket::ConnectWithTimeout(*socket, entry.DestHost, entry.DestPort, 15000);
        FPendingSocket = std::move(socket);
        result->Info = std::make_shared<TShSSHChannelInfo>(FParameter.Info, entry.DestPort,
                                                          QString::fromLatin1(entry.DestHost));
    }
    return result;
}

void TConnEventHandler::OnForwardedChannelOpened(bool, int port, TSshChannel &channel,
                                                 std::shared_ptr<ISSHChannelEventReceiver>)
{
    std::unique_ptr<TSsh2Channel> owned(static_cast<TSsh2Channel *>(&channel));
    TForwardedPort entry;
    std::unique_ptr<Socket> socket = std::move(FPendingSocket);
    if (!FindForwardedPort(port, entry) || !socket)
        return;
    auto component = std::make_unique<TShSSHChannel>();
    component->SetDirect(true);
    TShSSHChannelUtils::BindChannel(*component, std::move(owned));
    component->SetTimeout(FParameter.Timeout / 1000);
    FFlows->AddFlow(std::move(component), std::move(socket));
}

void TConnEventHandler::StartShellOrCommand(TSshChannel &, const QString &, const QString &)
{
    throw EShError(QString::fromLatin1(SProtocolError));
}

void TConnEventHandler::RegisterForwardingEvent(TPortForwardingEvent *event)
{
    const std::lock_guard lock(FLock);
    FEvents.push_back(event);
}

void TConnEventHandler::UnregisterForwardingEvent(TPortForwardingEvent *event)
{
    const std::lock_guard lock(FLock);
    std::erase(FEvents, event);
}

void TConnEventHandler::AddForwardedPort(const TForwardedPort &port)
{
    const std::lock_guard lock(FLock);
    FForwardedPorts.push_back(port);
}

void TConnEventHandler::RemoveForwardedPort(int boundPort)
{
    const std::lock_guard lock(FLock);
    for (TForwardedPort &entry : FForwardedPorts)
        if (entry.BoundPort == boundPort)
            entry.BoundPort = -1;
}

void TConnEventHandler::StopFlows()
{
    FFlows->StopAll();
}

std::vector<TForwardedPort> TConnEventHandler::ForwardedPorts() const
{
    const std::lock_guard lock(FLock);
    return FForwardedPorts;
}

// --- the forwarder ---

TSshClientForwarder::TSshClientForwarder(const QByteArray &host, int port)
    : FHost(host), FPort(port)
{
}

TSshClientForwarder::~TSshClientForwarder()
{
    try {
        Close();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Closing an SSH client connection"));
    }
}

void TSshClientForwarder::Close()
{
    FConnection.reset();
    FSocket.reset();
}

void TSshClientForwarder::Connect(const TSshConnectionParameter &parameter)
{
    if (parameter.User.isEmpty())
        throw EShError(QString::fromLatin1(SUserNotSet));
    if (FPort == 0)
        FPort = 22;
    if (FHost.isEmpty())
        FHost = SLocalHost;
    try {
        FSocket = std::make_unique<Socket>();
        FSocket->SetReceiveTimeout(parameter.Timeout / 1000);
        if (!parameter.BindAddress.isEmpty())
            TPlainSocket::BindWithTimeout(*FSocket, parameter.BindAddress.toLatin1(), FPort,
                                          parameter.Timeout);
        TPlainSocket::ConnectWithTimeout(*FSocket, FHost, FPort, parameter.Timeout);
        FSocket->SetOption(SOL_SOCKET, SO_KEEPALIVE, parameter.TCPKeepAlive ? 1 : 0);
        if (parameter.Info) {
            TShSSHConnectionInfoUtils::SetUser(*parameter.Info, parameter.User);
            TShSSHConnectionInfoUtils::SetRemoteAddress(*parameter.Info,
                                                        FSocket->RemoteEndPoint().SocketAddress());
        }
        FHandler = std::make_shared<TConnEventHandler>(parameter);
        auto connection = std::make_unique<TSsh2Connection>(parameter, FHandler);
        connection->Connect(*FSocket);
        FConnection = std::move(connection);
        FConnection->SetOnSocketClosed(parameter.OnDisconnect);
    } catch (...) {
        FConnection.reset();
        FSocket.reset();
        throw;
    }
}

TSsh2Connection &TSshClientForwarder::CheckConnection() const
{
    if (!FConnection || FConnection->IsClosed())
        throw EShError(QString::fromLatin1(SConnectionNotCreated));
    return *FConnection;
}

TSsh2Channel *TSshClientForwarder::OpenDirectChannel(const QString &destHost, int destPort)
{
    if (destHost.isEmpty())
        throw EShError(QString::fromLatin1(SWrongHostName));
    return CheckConnection().OpenDirectTcpip(std::make_shared<TStreamEventHandler>(), destHost,
                                             destPort, QString::fromLatin1(SLocalHost), 4000);
}

TSsh2Channel *TSshClientForwarder::OpenSessionChannel()
{
    return CheckConnection().OpenSession(std::make_shared<TStreamEventHandler>());
}

bool TSshClientForwarder::RequestRemoteForward(const QString &bindAddress, int boundPort,
                                               int milliseconds, int destPort,
                                               const QString &destHost)
{
    if (bindAddress.isEmpty())
        throw EShError(QString::fromLatin1(SWrongHostName));
    TSsh2Connection &connection = CheckConnection();
    TPortForwardingEvent event(boundPort);
    FHandler->RegisterForwardingEvent(&event);
    bool result = false;
    try {
        connection.RequestTcpipForward(bindAddress, boundPort);
        result = event.Event.WaitOne(milliseconds) && event.Result;
        if (result)
            FHandler->AddForwardedPort({boundPort, destHost.toLatin1(), destPort});
    } catch (...) {
        FHandler->UnregisterForwardingEvent(&event);
        throw;
    }
    FHandler->UnregisterForwardingEvent(&event);
    return result;
}

void TSshClientForwarder::CancelRemoteForward(const QString &bindAddress, int boundPort)
{
    if (bindAddress.isEmpty())
        throw EShError(QString::fromLatin1(SWrongHostName));
    if (!FConnection)
        throw EShError(QString::fromLatin1(SConnectionNotCreated));
    FConnection->CancelTcpipForward(bindAddress, boundPort);
    FHandler->RemoveForwardedPort(boundPort);
}

} // namespace tolvane
