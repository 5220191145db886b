/*
 * Runs one SSH-2 connection over a socket. Connect goes through versions, first key exchange and
 * login on the calling thread, reading with ReceivePacket; the successful login switches to
 * asynchronous receiving, and from then on Dispatch routes packets to the key exchange, a channel
 * or the event receiver. Outgoing messages meet in SendLocked, where FSendLock guards cipher, MAC,
 * compressor and sequence number. FKexLock guards the key exchanger and may be held when FSendLock
 * is taken, but not the other way round.
 */
#include "ssh/ShSSH2Connection.h"
#include "ssh/ShCLRSocket.h"
#include "ssh/ShConsts.h"
#include "ssh/ShKeyExchanger.h"
#include "ssh/ShRNG.h"
#include "ssh/ShReaderWriter.h"
#include "ssh/ShSSH2Channel.h"
#include "ssh/ShSSHSocket.h"

#include "platform/UCleanupLog.h"

#include <QScopeGuard>

#include <cerrno>

namespace tolvane {

namespace {

enum : std::uint8_t {
    MsgDisconnect = 1,
    MsgIgnore = 2,
    MsgDebug = 4,
    MsgKexInit = 20,
    MsgLastKeyExchange = 49, // 20 to 49: algorithm negotiation and the exchange method
    MsgGlobalRequest = 80,
    MsgRequestSuccess = 81,
    MsgRequestFailure = 82,
    MsgChannelOpen = 90,
    MsgChannelOpenConfirmation = 91,
    MsgChannelOpenFailure = 92,
    MsgChannelFailure = 100,
    // The limit used by SendOrHoldBack: messages from this number up wait during a key exchange.
    FirstNonTransport = 50
};

constexpr int ReasonProhibited = 1;
constexpr int ReasonConnectFailed = 2;

} // namespace

// --- the packet handler of the asynchronous phase ---

void TCallbackSsh2PacketHandler::PacketReceived(std::unique_ptr<TSsh2Packet> &packet)
{
    // Dispatch only borrows the packet; the pointer stays filled and the caller keeps it.
    FConnection.Dispatch(*packet);
}

void TCallbackSsh2PacketHandler::OnClosed()
{
    // The reason is stored before MarkClosed closes the channels, because a channel that is still
    // opening reports it to the thread waiting for it.
    FConnection.SetCloseReason(QString::fromLatin1(SSocketClosed));
    FConnection.MarkClosed();
    FConnection.EventReceiver().OnConnectionClosed();
}

void TCallbackSsh2PacketHandler::OnError(const QString &text)
{
    FConnection.SetCloseReason(text);
    FConnection.EventReceiver().OnError(FConnection, EShError(text));
}

// --- connection ---

TSsh2Connection::TSsh2Connection(const TSshConnectionParameter &parameter,
                                 std::shared_ptr<ISSHConnectionEventReceiver> receiver)
    : TSshConnection(parameter, std::move(receiver)),
      FDataHandler(std::make_shared<TSsh2DataHandler>())
{
}

TSsh2Connection::~TSsh2Connection()
{
    // Closing calls into the event receiver and the socket, and an exception that leaves a
    // destructor would end the program.
    try {
        Close();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Closing an SSH connection"));
    }
    // The timer goes before the stream, since its callback sends through this object.
    FAliveTimer.reset();
    // The receive worker has ended with the socket's close: nothing dispatches any more.
    FStream.reset();
    const std::lock_guard lock(FKexLock);
    FKeyExchanger.reset();
}

// Must come before the key exchange, because both version strings enter the hash that the exchange
// signs.
void TSsh2Connection::ExchangeVersions()
{
    FServerVersion = ReadServerVersion();
    FClientVersion = FParameter.ClientVersion.toLatin1();
    SendClientVersion();
}

void TSsh2Connection::Connect(Socket &socket)
{
    try {
        OpenTransport(socket);
        ExchangeVersions();
        {
            // The first exchange has no session identifier yet; later ones are given FSessionId.
            // It runs to its end here and is never stored in FKeyExchanger, so IsKeyExchangeActive
            // does not report it.
            TKeyExchanger exchanger(*this, TBytes());
            exchanger.Run();
        }
        if (Authenticate())
            throw EShError(QString::fromLatin1(SAuthenticationFailed));
        // The connection counts as open only after the login; earlier failures reach the caller as
        // exceptions.
        FClosed = false;
        FEventReceiver->OnConnectionEstablished(*this);
        if (FParameter.ServerAliveInterval > 0) {
            if (!FAliveTimer)
                FAliveTimer = std::make_unique<TShTimer>();
            // The setting is in seconds, the timer in milliseconds: 30 becomes 30000. Zero or less
            // leaves the timer off.
            FAliveTimer->SetInterval(FParameter.ServerAliveInterval * 1000);
            FAliveTimer->SetOnTimer([this](TShTimer &) { OnAliveTimer(); });
            FAliveTimer->SetEnabled(true);
        }
    } catch (...) {
        if (FStream) {
            // A failure while closing is swallowed so that the rethrow below passes on the
            // original error.
            try {
                FStream->Close();
            } catch (...) {
            }
            FStream.reset();
        }
        throw;
    }
}

// Keeps a plain pointer to the socket, so the caller must keep it alive as long as this connection
// uses it.
void TSsh2Connection::OpenTransport(Socket &socket)
{
    FSocket = &socket;
    FStream = std::make_unique<TPlainSocket>(socket, FDataHandler);
    FStream->OnError = [this](TPlainSocket &, const std::exception &error) {
        SetCloseReason(QString::fromUtf8(error.what()));
        if (!FClosed)
            FEventReceiver->OnError(*this, error);
    };
}

void TSsh2Connection::Disconnect(const QString &message)
{
    if (IsClosed())
        return;
    SetCloseReason(message);
    MarkClosed();
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgDisconnect);
    stream.WriteInt32(0);
    stream.WriteWString(message);
    stream.WriteAString(QByteArray());
    const TBytes payload = stream.ToBytes();
    try {
        // Disconnect has number 1, so it is not held back even in the middle of a key exchange.
        // SendPacket, unlike Send, adds no ignore message behind it.
        SendPacket(payload, 0, int(payload.size()));
    } catch (const Exception &) {
        // the server may already be gone; the socket closes below either way
    }
    FStream->Close();
}

void TSsh2Connection::Close()
{
    if (!FClosed.load() || (FStream && !FStream->IsClosed())) {
        // Read before MarkClosed changes the flag, so that OnConnectionClosed is raised only if
        // this call found the connection open. Unlike Disconnect, this sends the server no
        // disconnect message.
        const bool wasOpen = !FClosed.load();
        MarkClosed();
        if (wasOpen)
            FEventReceiver->OnConnectionClosed();
    }
    if (FStream)
        FStream->Close();
}

// Works only after OpenTransport has created the stream; an earlier call or an empty handler
// changes nothing.
void TSsh2Connection::SetOnSocketClosed(std::function<void()> handler)
{
    if (FStream && handler)
        FStream->OnClose = [handler = std::move(handler)](TPlainSocket &) { handler(); };
}

void TSsh2Connection::MarkClosed()
{
    // The exchange lets exactly one caller through, however many threads notice the end at the
    // same time.
    if (FClosed.exchange(true))
        return;
    if (FAliveTimer)
        FAliveTimer->SetEnabled(false);
    CloseAllChannels();
}

// --- sending ---

void TSsh2Connection::SendPacket(const TBytes &payload, int offset, int count)
{
    SendOrHoldBack(payload, offset, count);
}

// False when the message waits for the end of this side's key exchange: from the client's
// key-exchange-init until its new-keys only transport messages go out.
bool TSsh2Connection::SendOrHoldBack(const TBytes &payload, int offset, int count)
{
    bool rekey;
    {
        const std::lock_guard lock(FSendLock);
        // Channel data (94) is queued here, while the exchange's own messages (20 to 49) go
        // straight out.
        if (FKexSending && count > 0 && payload[std::size_t(offset)] >= FirstNonTransport) {
            // A copy is needed: the caller may reuse its memory at once, as a channel does with
            // its send buffer.
            FHeldBack.emplace_back(payload.begin() + offset, payload.begin() + offset + count);
            return false;
        }
        rekey = SendLocked(payload, offset, count);
    }
    // Outside the send lock: the exchange takes the key-exchange lock, which the receive
    // thread holds while it sends.
    if (rekey)
        StartRekey();
    return true;
}

// Under the send lock; true when the volume calls for a new key exchange.
bool TSsh2Connection::SendLocked(const TBytes &payload, int offset, int count)
{
    // On a closed stream the message is dropped without an error.
    if (!FStream || FStream->IsClosed())
        return false;
    TSsh2Packet spare;
    // The member packet is reused to save allocations; if it is already in use, a local one takes
    // its place. The guard below frees it again even when the write throws.
    const bool own = !FOutPacketBusy;
    TSsh2Packet &packet = own ? FOutPacket : spare;
    FOutPacketBusy = true;
    const auto release = qScopeGuard([this, own] {
        if (own)
            FOutPacketBusy = false;
    });
    packet.Build(payload, offset, count, FParameter.Random, FCompressor.get(),
                 FMAC ? FMAC->HashSize() : 0, FBlockSize);
    // Computed before Write applies the cipher, over the packet and its sequence number.
    if (FMAC)
        packet.ComputeMAC(*FMAC, FSequence);
    // Counts packets sent without a MAC too and is not reset by new keys, as the server counts
    // from the first packet as well.
    ++FSequence;
    packet.Write(*FStream, FEncryptor.get());
    FPayloadCount += count;
    // With a limit of 1000, payloads of 600 and 500 bring the count to 1100: the second call
    // returns true and the count restarts at 0. During an exchange the bytes are counted, but no
    // further exchange is asked for. A limit of 0 or less turns this off.
    if (FParameter.RekeyLimit <= 0 || FPayloadCount < FParameter.RekeyLimit || FKexSending)
        return false;
    FPayloadCount = 0;
    return true;
}

void TSsh2Connection::Send(const TBytes &payload)
{
    if (!SendOrHoldBack(payload, 0, int(payload.size())))
        return;
    // The ignore message repeats the payload, so it is sent only once a cipher is in place. The
    // test for a rate above 0 is needed because 0 would still match a remainder of 0 below.
    if (FParameter.MsgIgnoreRate > 0 && FEncryptor) {
        std::uint8_t r = 0;
        SystemRandomBytes(&r, 1);
        // The remainder runs from 0 to 100, so a rate of 100 always matches; a rate of 1 matches
        // the remainders 0 and 1, which are 6 of the 256 byte values.
        if (FParameter.MsgIgnoreRate >= r % 101)
            SendIgnoreData(payload, 0, int(payload.size()));
    }
}

void TSsh2Connection::SendIgnore(const QString &text)
{
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgIgnore);
    stream.WriteAString(text.toLatin1());
    const TBytes payload = stream.ToBytes();
    SendPacket(payload, 0, int(payload.size()));
}

// Goes through SendPacket, not Send, so an ignore message never triggers another one.
void TSsh2Connection::SendIgnoreData(const TBytes &data, int offset, int count)
{
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgIgnore);
    stream.WriteString(data, offset, count);
    const TBytes payload = stream.ToBytes();
    SendPacket(payload, 0, int(payload.size()));
}

// From here on, messages from FirstNonTransport up collect in FHeldBack until SendNewKeys releases
// them.
void TSsh2Connection::BeginKeyExchangeSending()
{
    const std::lock_guard lock(FSendLock);
    FKexSending = true;
}

// Announcement, change of keys and release of the queue happen under one hold of the send lock, so
// no other thread's packet can go out with the wrong keys or overtake a waiting one.
void TSsh2Connection::SendNewKeys(ICryptoTransformPtr encryptor, HashTransformPtr mac,
                                  int blockSize, ICompressionPtr compressor, bool delayed)
{
    const std::lock_guard lock(FSendLock);
    const TBytes newKeys{21};
    // Must precede the assignments below: the new-keys message itself still travels under the old
    // keys.
    SendLocked(newKeys, 0, 1);
    FEncryptor = std::move(encryptor);
    FMAC = std::move(mac);
    FBlockSize = blockSize;
    // Delayed compression starts at the login; after it, each new-keys starts fresh streams.
    if (delayed && !FAuthenticated) {
        FDelayedCompressor = std::move(compressor);
        FCompressor.reset();
    } else {
        FCompressor = std::move(compressor);
    }
    FKexSending = false;
    // Uses SendLocked because the lock is already held; the messages leave in the order in which
    // they were queued, now under the new keys.
    while (!FHeldBack.empty()) {
        const TBytes payload = std::move(FHeldBack.front());
        FHeldBack.pop_front();
        SendLocked(payload, 0, int(payload.size()));
    }
}

// The receiving counterpart of SendNewKeys: a delayed decompressor is set aside until the login,
// and until then packets are taken as uncompressed.
void TSsh2Connection::InstallIncoming(ICryptoTransformPtr decryptor, HashTransformPtr mac,
                                      ICompressionPtr decompressor, bool delayed)
{
    FDataHandler->SetDecryption(std::move(decryptor), std::move(mac));
    if (delayed && !FAuthenticated) {
        FDelayedDecompressor = std::move(decompressor);
        FDataHandler->SetDecompressor(nullptr);
    } else {
        FDataHandler->SetDecompressor(std::move(decompressor));
    }
}

void TSsh2Connection::ActivateDelayedCompression()
{
    {
        const std::lock_guard lock(FSendLock);
        // Empty unless delayed compression was agreed; the compressor installed with the keys then
        // stays as it is.
        if (FDelayedCompressor)
            FCompressor = std::move(FDelayedCompressor);
    }
    if (FDelayedDecompressor)
        FDataHandler->SetDecompressor(std::move(FDelayedDecompressor));
}

// --- receiving ---

std::unique_ptr<TSsh2Packet> TSsh2Connection::ReceivePacket()
{
    // Serves the phase before the receive worker starts. Each turn tries to cut a packet from the
    // bytes already read and blocks for the missing ones; ignore and debug messages go to the
    // event receiver and never reach the caller.
    for (;;) {
        std::unique_ptr<TSsh2Packet> packet;
        int missing = 0;
        while (!(packet = FDataHandler->ExtractPacket(FStream->Packet(), missing))) {
            try {
                FStream->ReadBlocking(missing);
            } catch (const SocketException &error) {
                // The receive time-out: the server is still there but sent no packet in time.
                if (error.ErrorCode() == EAGAIN)
                    throw EShError(QString::fromLatin1(SNoAuthPacket));
                throw EShError(QString::fromLatin1(SSocketClosed));
            }
        }
        FStream->Packet().Compact();
        const std::uint8_t type = packet->MessageType();
        if (type == MsgIgnore) {
            TSSH2DataReader reader(packet->PayloadBytes());
            reader.ReadByte();
            FEventReceiver->OnIgnoreMessage(reader.ReadString());
            continue;
        }
        if (type == MsgDebug) {
            TSSH2DataReader reader(packet->PayloadBytes());
            reader.ReadByte();
            const bool always = reader.ReadBoolean();
            FEventReceiver->OnDebugMessage(always, reader.ReadWString());
            continue;
        }
        return packet;
    }
}

void TSsh2Connection::SwitchToAsynchronous()
{
    // The handler has to be set first, since OnData below passes complete packets to it.
    FDataHandler->SetPacketHandler(std::make_shared<TCallbackSsh2PacketHandler>(*this));
    // What arrived behind the login's answer is dispatched before the receive worker starts.
    int missing = 0;
    FDataHandler->OnData(FStream->Packet(), missing);
    FStream->StartAsyncReceive();
}

// Routes a packet by its number. An exception from a handler is reported and the connection goes
// on, except for a failed key exchange, which ends it.
void TSsh2Connection::Dispatch(TSsh2Packet &packet)
{
    const std::uint8_t type = packet.MessageType();
    bool fromKeyExchange = false;
    try {
        if (type == MsgDisconnect) {
            TSSH2DataReader reader(packet.PayloadBytes());
            reader.ReadByte();
            QString text;
            try {
                reader.ReadInt32();
                text = ShownServerText(reader.ReadWString());
            } catch (const Exception &) {
                // a short message still ends the connection
            }
            SetCloseReason(text.isEmpty() ? QString::fromLatin1(SSocketClosed) : text);
            MarkClosed();
        } else if ((type == MsgRequestSuccess || type == MsgRequestFailure)
                   && FGlobalRequestPending.exchange(false)) {
            // The pending flag is cleared by the test itself, so it lets one answer through for
            // RequestTcpipForward. Answers without the flag fall to the later branch, which counts
            // them as signs of life.
            if (type == MsgRequestSuccess)
                FEventReceiver->OnGlobalRequestSucceeded(type, packet.PayloadBytes());
            else
                FEventReceiver->OnGlobalRequestFailed(type, packet.PayloadBytes());
        } else if (type == MsgIgnore) {
            TSSH2DataReader reader(packet.PayloadBytes());
            reader.ReadByte();
            FEventReceiver->OnIgnoreMessage(reader.ReadString());
        } else if (type == MsgGlobalRequest) {
            DispatchGlobalRequest(packet);
        } else if (type == MsgChannelOpen) {
            DispatchChannelOpen(packet);
        } else if (type >= MsgChannelOpenConfirmation && type <= MsgChannelFailure) {
            DispatchToChannel(packet);
        } else if (type == MsgKexInit
                   || (type <= MsgLastKeyExchange && type > MsgKexInit && IsKeyExchangeActive())) {
            // Only the exchange's own messages: what else arrives meanwhile (the answer to a
            // request sent before the exchange began, a debug message) is handled as always.
            fromKeyExchange = true;
            DispatchToKeyExchange(packet);
        } else if (type == MsgRequestSuccess || type == MsgRequestFailure) {
            // A refusal proves as well as a success that the server is alive.
            FAliveCount = 0;
            FEventReceiver->OnUnhandledMessage(type, packet.PayloadBytes());
        } else {
            FEventReceiver->OnUnhandledMessage(type, packet.PayloadBytes());
        }
    } catch (const std::exception &error) {
        if (!FClosed)
            FEventReceiver->OnError(*this, error);
        // A failed key exchange leaves the two sides with different keys: the connection ends.
        if (fromKeyExchange) {
            {
                // The lock covers only the reset. Disconnect sends, and a send may start a new
                // exchange, which takes this same lock.
                const std::lock_guard lock(FKexLock);
                FKeyExchanger.reset();
            }
            Disconnect(QString::fromUtf8(error.what()));
        }
    }
}

void TSsh2Connection::DispatchToKeyExchange(TSsh2Packet &packet)
{
    bool finished = false;
    {
        const std::lock_guard lock(FKexLock);
        // No exchanger exists when the server begins the exchange; if this side began it, the one
        // made by StartRekey goes on.
        if (!FKeyExchanger)
            FKeyExchanger = std::make_unique<TKeyExchanger>(*this, FSessionId);
        FKeyExchanger->ProcessPacket(packet);
        if (FKeyExchanger->State() == TKeyExchanger::ksFinished) {
            FKeyExchanger.reset();
            finished = true;
        }
    }
    // After the lock is released: a channel that tops up its window calls IsKeyExchangeActive,
    // which takes FKexLock.
    if (finished)
        ResumeChannels();
}

void TSsh2Connection::DispatchToChannel(TSsh2Packet &packet)
{
    // The reader borrows the packet's buffer: channel data is not copied out of the packet.
    TSSH2DataReader reader(packet.TakePayload(), packet.PayloadLength());
    // Returns the buffer to the packet on every way out, including the early return and
    // exceptions.
    const auto giveBack = qScopeGuard([&] { packet.ReturnPayload(reader.TakeData()); });
    const std::uint8_t type = reader.ReadByte();
    const int number = int(reader.ReadInt32());
    // Held while the channel handles the message, so the handlers it calls also run under the
    // table lock.
    const std::lock_guard lock(FTableLock);
    // Messages for a number no longer in the table are dropped; they may have been on their way
    // when the channel left.
    TSshChannel *channel = FindChannel(number);
    if (!channel)
        return;
    auto *channel2 = static_cast<TSsh2Channel *>(channel);
    bool leaves;
    try {
        leaves = channel2->HandleMessage(type, reader);
    } catch (const Exception &) {
        // A channel that a fault of the server closed takes no more of its messages.
        if (channel2->IsClosed())
            RemoveChannel(number, false);
        throw;
    }
    if (leaves)
        RemoveChannel(number, false);
}

// Call it without the send lock. Test and creation share one lock, so two threads that reach the
// limit together, or a server that began first, still lead to a single exchange.
void TSsh2Connection::StartRekey()
{
    const std::lock_guard lock(FKexLock);
    if (FKeyExchanger)
        return;
    FKeyExchanger = std::make_unique<TKeyExchanger>(*this, FSessionId);
    FKeyExchanger->StartRekey();
}

bool TSsh2Connection::IsKeyExchangeActive()
{
    const std::lock_guard lock(FKexLock);
    return FKeyExchanger != nullptr;
}

void TSsh2Connection::OnAliveTimer()
{
    // With a maximum of 3 and an interval of 30 seconds, three requests go unanswered and the
    // fourth tick, after 120 seconds, disconnects. Answers reset the count in Dispatch.
    if (++FAliveCount > FParameter.ServerAliveCountMax) {
        FAliveCount = 0;
        Disconnect(QString::fromLatin1(SSessionTimeout));
        return;
    }
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgGlobalRequest);
    stream.WriteAString(SKeepAlive);
    // A reply is demanded, because the reply is what resets the count.
    stream.WriteBoolean(true);
    const TBytes payload = stream.ToBytes();
    SendPacket(payload, 0, int(payload.size()));
}

// --- channels and global requests ---

TSsh2Channel *TSsh2Connection::OpenSession(std::shared_ptr<ISSHChannelEventReceiver> handler)
{
    // The unique pointer destroys the channel if the send throws. On return the channel is still
    // opening; the server's answer reaches it through HandleMessage.
    auto channel = std::make_unique<TSsh2Channel>(*this, TSshChannel::ckSession,
                                                  std::move(handler), nullptr);
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgChannelOpen);
    stream.WriteAString(SSession);
    stream.WriteInt32(std::uint32_t(channel->LocalNumber()));
    // Must equal the credit with which the channel's constructor starts, or the two sides would
    // count differently.
    stream.WriteInt32(std::uint32_t(FParameter.WindowSize));
    stream.WriteInt32(std::uint32_t(FParameter.MaxPacketSize));
    Send(stream.ToBytes());
    return channel.release();
}

// Shared by both forwarding directions, which differ in the type string and the channel info. The
// channel number comes from the new object, so it has to exist before the message is built.
TSsh2Channel *TSsh2Connection::OpenTcpip(const char *type,
                                         std::shared_ptr<ISSHChannelEventReceiver> handler,
                                         std::shared_ptr<TShSSHChannelInfo> info,
                                         const QString &host, int port,
                                         const QString &originatorAddress, int originatorPort)
{
    auto channel = std::make_unique<TSsh2Channel>(*this, TSshChannel::ckTcpip, std::move(handler),
                                                  std::move(info));
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgChannelOpen);
    stream.WriteAString(type);
    stream.WriteInt32(std::uint32_t(channel->LocalNumber()));
    stream.WriteInt32(std::uint32_t(FParameter.WindowSize));
    stream.WriteInt32(std::uint32_t(FParameter.MaxPacketSize));
    stream.WriteWString(host);
    stream.WriteInt32(std::uint32_t(port));
    stream.WriteWString(originatorAddress);
    stream.WriteInt32(std::uint32_t(originatorPort));
    Send(stream.ToBytes());
    return channel.release();
}

TSsh2Channel *TSsh2Connection::OpenDirectTcpip(std::shared_ptr<ISSHChannelEventReceiver> handler,
                                               const QString &host, int port,
                                               const QString &originatorAddress,
                                               int originatorPort)
{
    return OpenTcpip(SDirectTcpip, std::move(handler),
                     std::make_shared<TShSSHChannelInfo>(FParameter.Info, port, host), host, port,
                     originatorAddress, originatorPort);
}

TSsh2Channel *TSsh2Connection::OpenForwardedTcpip(
    std::shared_ptr<ISSHChannelEventReceiver> handler, const QString &host, int port,
    const QString &originatorAddress, int originatorPort)
{
    return OpenTcpip(SForwardedTcpip, std::move(handler),
                     std::make_shared<TShSSHChannelInfo>(FParameter.Info, 0, QString()), host,
                     port, originatorAddress, originatorPort);
}

void TSsh2Connection::RequestTcpipForward(const QString &address, int port)
{
    // Set before the send, because the receive thread may see the answer before Send returns.
    FGlobalRequestPending = true;
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgGlobalRequest);
    stream.WriteAString(STcpipForward);
    stream.WriteBoolean(true);
    stream.WriteWString(address);
    stream.WriteInt32(std::uint32_t(port));
    Send(stream.ToBytes());
}

// Does not set the pending flag, so the answer goes to OnUnhandledMessage rather than to the
// forward callbacks.
void TSsh2Connection::CancelTcpipForward(const QString &address, int port)
{
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgGlobalRequest);
    stream.WriteAString(SCancelTcpipForward);
    stream.WriteBoolean(true);
    stream.WriteWString(address);
    stream.WriteInt32(std::uint32_t(port));
    Send(stream.ToBytes());
}

void TSsh2Connection::DispatchGlobalRequest(TSsh2Packet &packet)
{
    TSSH2DataReader reader(packet.PayloadBytes());
    reader.ReadByte();
    const QByteArray name = reader.ReadAString();
    const bool wantReply = reader.ReadBoolean();
    // Refusal is the default: unknown names and forwards that the receiver does not allow keep it.
    std::uint8_t answer = MsgRequestFailure;
    if (name == STcpipForward || name == SCancelTcpipForward) {
        const QString address = reader.ReadWString();
        const int port = int(reader.ReadInt32());
        if (name == STcpipForward && FEventReceiver->AllowRemoteForward(address, port)) {
            FEventReceiver->OnRemoteForwardStarted(address, port);
            answer = MsgRequestSuccess;
        } else if (name == SCancelTcpipForward
                   && FEventReceiver->AllowCancelRemoteForward(address, port)) {
            FEventReceiver->OnRemoteForwardCancelled(address, port);
            answer = MsgRequestSuccess;
        }
    }
    if (wantReply)
        Send(TBytes{answer});
}

void TSsh2Connection::SendOpenFailure(std::uint32_t sender, int reason, const QString &text)
{
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgChannelOpenFailure);
    stream.WriteInt32(sender);
    stream.WriteInt32(std::uint32_t(reason));
    stream.WriteWString(text);
    stream.WriteAString(QByteArray());
    Send(stream.ToBytes());
}

// The server opens a channel: only forwarded connections that the event receiver accepts.
void TSsh2Connection::DispatchChannelOpen(TSsh2Packet &packet)
{
    TSSH2DataReader reader(packet.PayloadBytes());
    reader.ReadByte();
    const QByteArray type = reader.ReadAString();
    // The server's own number for the channel; every answer must carry it, whether it accepts or
    // refuses.
    const std::uint32_t sender = reader.ReadInt32();
    const std::uint32_t window = reader.ReadInt32();
    const std::uint32_t maxPacket = reader.ReadInt32();
    if (type != SDirectTcpip && type != SForwardedTcpip) {
        SendOpenFailure(sender, ReasonProhibited, QString());
        return;
    }
    std::unique_ptr<TSsh2Channel> channel;
    try {
        const QString host = reader.ReadWString();
        const int port = int(reader.ReadInt32());
        const QString originator = reader.ReadWString();
        const int originatorPort = int(reader.ReadInt32());
        const bool forwarded = type == SForwardedTcpip;
        const auto result =
            FEventReceiver->CheckForwardedConnection(forwarded, host, port, originator, originatorPort);
        if (!result->Allowed) {
            SendOpenFailure(sender, result->ReasonCode, result->Description);
            return;
        }
        channel = std::make_unique<TSsh2Channel>(*this, TSshChannel::ckServerOpened,
                                                 result->Handler, result->Info);
        // Gives the channel its server number, window and packet size before the handler hears
        // that it is open and may want to send.
        channel->Confirm(sender, window, maxPacket);
        result->Handler->OnOpenConfirmed();
        TSSH2DataStream stream;
        stream.WriteMessageType(MsgChannelOpenConfirmation);
        stream.WriteInt32(sender);
        stream.WriteInt32(std::uint32_t(channel->LocalNumber()));
        stream.WriteInt32(std::uint32_t(FParameter.WindowSize));
        stream.WriteInt32(std::uint32_t(FParameter.MaxPacketSize));
        Send(stream.ToBytes());
        TSsh2Channel &opened = *channel.release(); // from here its component owns it
        FEventReceiver->OnForwardedChannelOpened(forwarded, port, opened, result->Handler);
    } catch (const Exception &) {
        // Destroys a half-opened channel before the refusal goes out; after the release above the
        // pointer is empty and this does nothing.
        channel.reset();
        SendOpenFailure(sender, ReasonConnectFailed, QString());
    }
}

} // namespace tolvane
