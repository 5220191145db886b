#pragma once
#include "ssh/ShAlgorithmSupport.h"
#include "ssh/ShChannel.h"
#include "ssh/ShCryptoTransform.h"
#include "ssh/ShSSH2DataHandler.h"
#include "ssh/ShUtils.h"

#include <QByteArray>

#include <deque>
#include <memory>
#include <mutex>

// The SSH-2 transport connection: the connect sequence (identification, first key exchange,
// login), sending numbered packets, the dispatch of every packet after the login, keep-alive,
// re-keying and the disconnect.

namespace tolvane {

class Socket;
class TKeyExchanger;
class TSsh2Channel;
class TSsh2Connection;
class TSSH2DataStream;

// The packet handler of the asynchronous phase: every packet goes to the dispatcher.
class TCallbackSsh2PacketHandler : public TSsh2PacketHandler
{
public:
    explicit TCallbackSsh2PacketHandler(TSsh2Connection &connection) : FConnection(connection) {}
    void PacketReceived(std::unique_ptr<TSsh2Packet> &packet) override;
    void OnClosed() override;
    void OnError(const QString &text) override;

private:
    TSsh2Connection &FConnection;
};

class TSsh2Connection : public TSshConnection
{
public:
    TSsh2Connection(const TSshConnectionParameter &parameter,
                    std::shared_ptr<ISSHConnectionEventReceiver> receiver);
    ~TSsh2Connection() override;

    std::shared_ptr<TSsh2DataHandler> GetDataHandler() const { return FDataHandler; }
    void ExchangeVersions();
    // Identification, first key exchange and login over the connected socket (not owned).
    void Connect(Socket &socket);
    // The transport over the connected socket (not owned): the first step of Connect.
    void OpenTransport(Socket &socket);
    void Disconnect(const QString &message) override;
    void Close() override;

    TSsh2Channel *OpenSession(std::shared_ptr<ISSHChannelEventReceiver> handler);
    TSsh2Channel *OpenDirectTcpip(std::shared_ptr<ISSHChannelEventReceiver> handler,
                                  const QString &host, int port,
                                  const QString &originatorAddress, int originatorPort);
    TSsh2Channel *OpenForwardedTcpip(std::shared_ptr<ISSHChannelEventReceiver> handler,
                                     const QString &host, int port,
                                     const QString &originatorAddress, int originatorPort);
    void RequestTcpipForward(const QString &address, int port);
    void CancelTcpipForward(const QString &address, int port);
    void SendIgnore(const QString &text);
    void SendIgnoreData(const TBytes &data, int offset, int count);
    // Logs in; true when the server refused.
    bool Authenticate();

    // Both hold a message of the connection layer back while this side's key exchange runs;
    // Send adds the ignore-message rule.
    void SendPacket(const TBytes &payload, int offset, int count);
    void Send(const TBytes &payload);
    // Synchronous receive of the handshake phase; ignore and debug messages are skipped.
    std::unique_ptr<TSsh2Packet> ReceivePacket();
    void StartRekey();
    bool IsKeyExchangeActive();
    // The dispatcher of the asynchronous phase (the receive thread).
    void Dispatch(TSsh2Packet &packet);
    void MarkClosed();

    // Key-exchange results, installed by the key exchanger.
    const TBytes &SessionId() const { return FSessionId; }
    const QByteArray &ServerVersion() const { return FServerVersion; }
    const QByteArray &ClientVersion() const { return FClientVersion; }
    // The host-key blob of the first exchange: every later exchange must show the same key.
    const TBytes &FirstHostKey() const { return FFirstHostKey; }
    void SetFirstHostKey(const TBytes &blob) { FFirstHostKey = blob; }
    void SetSessionId(const TBytes &id) { FSessionId = id; }
    // From the client's key-exchange-init until its new-keys only transport messages go out;
    // others wait until the new keys are in use.
    void BeginKeyExchangeSending();
    // Sends new-keys and switches the outgoing side in one step under the send lock.
    void SendNewKeys(ICryptoTransformPtr encryptor, HashTransformPtr mac, int blockSize,
                     ICompressionPtr compressor, bool delayed);
    void InstallIncoming(ICryptoTransformPtr decryptor, HashTransformPtr mac,
                         ICompressionPtr decompressor, bool delayed);
    bool IsAuthenticated() const { return FAuthenticated; }
    // Called whenever the socket closes, whoever closes it.
    void SetOnSocketClosed(std::function<void()> handler);
    std::uint32_t OutgoingSequence() const { return FSequence; }

protected:
    // One keep-alive tick: a request to the server, or the end after too many unanswered.
    void OnAliveTimer();

private:
    friend class TSsh2Channel;
    bool SendOrHoldBack(const TBytes &payload, int offset, int count);
    bool SendLocked(const TBytes &payload, int offset, int count);
    void DispatchChannelOpen(TSsh2Packet &packet);
    void DispatchGlobalRequest(TSsh2Packet &packet);
    void DispatchToChannel(TSsh2Packet &packet);
    void DispatchToKeyExchange(TSsh2Packet &packet);
    void SendOpenFailure(std::uint32_t sender, int reason, const QString &text);
    TSsh2Channel *OpenTcpip(const char *type, std::shared_ptr<ISSHChannelEventReceiver> handler,
                            std::shared_ptr<TShSSHChannelInfo> info, const QString &host,
                            int port, const QString &originatorAddress, int originatorPort);
    void ActivateDelayedCompression();
    // Login steps.
    void RequestService(const QByteArray &name);
    enum TAuthOutcome { aoSuccess, aoFailure };
    TAuthOutcome SendUserAuthRequest(bool first);
    TAuthOutcome ReadUserAuthReply();
    void SendInfoResponse(const QStringList &responses);
    void PublicKeyRequest(TSSH2DataStream &stream);
    void SwitchToAsynchronous();

    std::shared_ptr<TSsh2DataHandler> FDataHandler;
    Socket *FSocket = nullptr;
    std::recursive_mutex FKexLock;
    std::unique_ptr<TKeyExchanger> FKeyExchanger;
    ICryptoTransformPtr FEncryptor;
    HashTransformPtr FMAC;
    ICompressionPtr FCompressor;
    ICompressionPtr FDelayedCompressor;
    ICompressionPtr FDelayedDecompressor;
    int FBlockSize = 8;
    TBytes FSessionId;
    TBytes FFirstHostKey;
    QByteArray FServerVersion;
    QByteArray FClientVersion;
    std::recursive_mutex FSendLock;
    std::uint32_t FSequence = 0;
    // The outgoing packet's buffer, kept between sends so that a packet costs no allocation;
    // a send re-entered from the socket layer builds its own.
    TSsh2Packet FOutPacket;
    bool FOutPacketBusy = false;
    std::int64_t FPayloadCount = 0;
    bool FKexSending = false;
    std::deque<TBytes> FHeldBack;
    std::unique_ptr<TShTimer> FAliveTimer;
    std::atomic<int> FAliveCount{0};
    std::atomic<bool> FGlobalRequestPending{false};
    std::atomic<bool> FAuthenticated{false};
};

} // namespace tolvane
