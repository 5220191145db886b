/*
 * Carries one channel of a shared SSH-2 connection, with a credit of bytes (the window) for each
 * direction. Incoming messages enter through HandleMessage, which passes them to HandleOpenAnswer
 * while a channel opened from this side awaits its answer. SendData cuts outgoing data to the
 * server's credit and waits on FWindowEvent when it is used up; window adjustments and Close wake
 * it. FWindowLock guards both credits, while FLock covers sending and closing, so the credit can
 * be read while another thread is busy sending.
 */
#include "ssh/ShSSH2Channel.h"
#include "ssh/ShConsts.h"
#include "ssh/ShReaderWriter.h"
#include "ssh/ShSSH2Connection.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

namespace {

enum : std::uint8_t {
    MsgOpenConfirmation = 91,
    MsgOpenFailure = 92,
    MsgWindowAdjust = 93,
    MsgData = 94,
    MsgExtendedData = 95,
    MsgEof = 96,
    MsgClose = 97,
    MsgRequest = 98,
    MsgSuccess = 99,
    MsgFailure = 100
};

} // namespace

// The local credit starts at the same WindowSize that the connection announces in its open
// messages. A channel opened by the server never counts as opening; Confirm fills in its numbers
// right after construction.
TSsh2Channel::TSsh2Channel(TSsh2Connection &connection, TKind kind,
                           std::shared_ptr<ISSHChannelEventReceiver> handler,
                           std::shared_ptr<TShSSHChannelInfo> info)
    : TSshChannel(connection, kind, std::move(handler), std::move(info)),
      FLocalWindow(connection.Parameter().WindowSize), FOpening(kind != ckServerOpened),
      FWindowSize(connection.Parameter().WindowSize)
{
}

TSsh2Channel::~TSsh2Channel()
{
    Unregister();
}

// The cast holds because the constructor accepts nothing but a TSsh2Connection.
TSsh2Connection &TSsh2Channel::Connection2()
{
    return static_cast<TSsh2Connection &>(CheckConnection());
}

void TSsh2Channel::SendMessage(const TBytes &payload)
{
    const std::lock_guard lock(FLock);
    Connection2().Send(payload);
}

void TSsh2Channel::Confirm(std::uint32_t remoteNumber, std::uint32_t window,
                           std::uint32_t maxPacket)
{
    {
        const std::lock_guard lock(FWindowLock);
        FRemoteNumber = remoteNumber;
        FRemoteWindow = window;
        // The cap keeps the value positive as an int: 0xFFFFFFFF would otherwise become -1 and
        // SendData would refuse to send.
        FRemoteMaxPacket = int(std::min<std::uint32_t>(maxPacket, 1u << 30));
    }
    // Cleared after the numbers are stored: TopUpWindow and Close take it as the sign that
    // FRemoteNumber can be addressed.
    FOpening = false;
    FWindowEvent.SetEvent();
}

void TSsh2Channel::SendDataMessage(const std::uint8_t *data, int count)
{
    const std::lock_guard lock(FLock);
    // Laid out by hand in a buffer that keeps its memory from one message to the next.
    FSendBuffer.resize(std::size_t(9 + count));
    // Byte 0 is the type, 1 to 4 the server's channel number, 5 to 8 the length, and the data
    // starts at 9; five bytes of data make a message of 14.
    FSendBuffer[0] = MsgData;
    TSshUtil::PutUInt32BE(FSendBuffer, FRemoteNumber, 1);
    TSshUtil::PutUInt32BE(FSendBuffer, std::uint32_t(count), 5);
    std::memcpy(FSendBuffer.data() + 9, data, std::size_t(count));
    Connection2().Send(FSendBuffer);
}

int TSsh2Channel::SendData(const std::uint8_t *data, int count)
{
    if (count <= 0 || IsClosed())
        return 0;
    int sent = 0;
    while (sent < count) {
        std::int64_t window;
        int maxPacket;
        {
            // The event is reset under the same lock under which an adjustment adds credit and
            // sets it, so no adjustment can slip in between the test and the reset and be lost.
            const std::lock_guard lock(FWindowLock);
            window = FRemoteWindow;
            maxPacket = FRemoteMaxPacket;
            if (window <= 0)
                FWindowEvent.Reset();
        }
        // Chunks of no size would be sent for ever, inside the connection's send lock.
        if (maxPacket <= 0)
            throw EShError(QString::fromLatin1(SNoPacketRoom));
        if (window <= 0) {
            // Close sets FClosed before it sets the event. If the reset above wiped out that
            // signal, this test still sees the closed channel and the thread does not wait in
            // vain.
            if (IsClosed())
                break;
            // The time-out applies to each wait, not to the whole call. After waking, the loop
            // reads the credit afresh, since Close sets the event too.
            if (!FWindowEvent.WaitOne(FTimeout.load()))
                throw EShError(QString::fromLatin1(SSessionTimeout));
            continue;
        }
        // With packets of 32768, a window of 40000 and 100000 bytes left, the first chunk is
        // 32768, the second 7232, and then the loop waits for credit.
        const int chunk = int(std::min<std::int64_t>({std::int64_t(maxPacket), window,
                                                       std::int64_t(count - sent)}));
        try {
            SendDataMessage(data + sent, chunk);
        } catch (const SocketException &) {
            break;
        }
        {
            const std::lock_guard lock(FWindowLock);
            // Subtracted rather than stored from the earlier copy, because an adjustment may have
            // arrived during the send.
            FRemoteWindow -= chunk;
        }
        sent += chunk;
    }
    return sent;
}

// Ends only the sending direction; the channel stays open and still receives.
void TSsh2Channel::SendEof()
{
    if (IsClosed())
        return;
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgEof);
    stream.WriteInt32(FRemoteNumber);
    SendMessage(stream.ToBytes());
}

void TSsh2Channel::SendEnv(const QString &name, const QString &value)
{
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgRequest);
    stream.WriteInt32(FRemoteNumber);
    stream.WriteAString("env");
    // No reply is wanted: a refusal would come back as MsgFailure, on which HandleMessage closes a
    // session channel.
    stream.WriteBoolean(false);
    stream.WriteWString(name);
    stream.WriteWString(value);
    SendMessage(stream.ToBytes());
}

// Called for every data message and every read: the common case, too little room to tell,
// is answered without the channel lock, which the sending thread holds while it sends.
void TSsh2Channel::TopUpWindow()
{
    if (FOpening || FClosed)
        return;
    TReceiveBuffer *buffer = FHandler ? FHandler->ReceiveBuffer() : nullptr;
    const std::int64_t buffered = buffer ? buffer->Available() : 0;
    // Reads FLocalWindow, so call it under FWindowLock. With a window of 1000, 300 bytes buffered
    // and 200 of credit left, the room is 500; that is half, so 500 are granted and buffer plus
    // credit make 1000 again.
    const auto room = [&] { return FWindowSize - buffered - FLocalWindow; };
    {
        // Small adjustments would cost a message each: wait until half the window is free.
        const std::lock_guard lock(FWindowLock);
        if (room() < FWindowSize / 2)
            return;
    }
    TSsh2Connection *connection;
    {
        const std::lock_guard lock(FLock);
        connection = static_cast<TSsh2Connection *>(FConnection);
    }
    // Nothing is booked in this case, so the same room is still there for a later call to grant.
    if (!connection || connection->IsKeyExchangeActive())
        return;
    std::int64_t added;
    {
        const std::lock_guard lock(FWindowLock);
        added = room();
        if (added < FWindowSize / 2)
            return; // another thread has just told it
        // Booked before the message goes out, so that data sent by the server in response already
        // finds its credit in HandleMessage.
        FLocalWindow += added;
    }
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgWindowAdjust);
    stream.WriteInt32(FRemoteNumber);
    stream.WriteInt32(std::uint32_t(added));
    SendMessage(stream.ToBytes());
}

void TSsh2Channel::Close()
{
    Close(QString());
}

void TSsh2Channel::Close(const QString &openFailure)
{
    {
        const std::lock_guard lock(FLock);
        if (FClosed)
            return;
        // Set first: a second call returns above, and a sender woken by the event finds the
        // channel closed.
        FClosed = true;
        // A thread that waits for the server's answer to the open learns at once why it
        // will not come.
        if (FOpening && FHandler) {
            QString text = openFailure;
            if (text.isEmpty() && FConnection)
                text = FConnection->CloseReason();
            FHandler->OnOpenFailed(text.isEmpty() ? QString::fromLatin1(SChannelOpenAborted)
                                                  : text);
        }
        try {
            // A channel still opening has no server number yet, so no close message can be
            // addressed to it.
            if (FConnection && !FConnection->IsClosed() && !FOpening) {
                TSSH2DataStream stream;
                stream.WriteMessageType(MsgClose);
                stream.WriteInt32(FRemoteNumber);
                static_cast<TSsh2Connection *>(FConnection)->Send(stream.ToBytes());
            }
        } catch (...) {
            // A failed send must still inform the handler and wake a waiting sender before the
            // exception goes on.
            if (FHandler)
                FHandler->OnClosedHere();
            FWindowEvent.SetEvent();
            throw;
        }
    }
    if (FHandler)
        FHandler->OnClosedHere();
    FWindowEvent.SetEvent();
}

bool TSsh2Channel::HandleMessage(std::uint8_t type, TSSH2DataReader &reader)
{
    if (FOpening && (FKind == ckSession || FKind == ckTcpip)) {
        HandleOpenAnswer(type, reader);
        return false;
    }
    switch (type) {
    case MsgWindowAdjust: {
        const std::uint32_t add = reader.ReadInt32();
        const std::lock_guard lock(FWindowLock);
        // The sum is kept in 64 bits, so adjustments that add up to more than 32 bits do not wrap.
        FRemoteWindow += add;
        FWindowEvent.SetEvent();
        break;
    }
    case MsgData:
    case MsgExtendedData: {
        const std::uint32_t code = type == MsgExtendedData ? reader.ReadInt32() : 0;
        int length = 0;
        // The pointer leads into the packet's own buffer, which DispatchToChannel takes back after
        // this call; a handler must copy what it wants to keep.
        const std::uint8_t *data = reader.ReadStringInPlace(length);
        std::int64_t room;
        {
            // Only the data counts against the window, as the server counts it.
            const std::lock_guard lock(FWindowLock);
            room = FLocalWindow;
            if (length <= room)
                FLocalWindow -= length;
        }
        // A server that ignores the window would fill memory without end: the data is
        // dropped and the channel ends.
        if (length > room) {
            // Close comes before the exception because DispatchToChannel removes the channel from
            // the table only if it finds it closed.
            Close();
            throw EShError(ShFormat(SDataBeyondWindow, length, int(room)));
        }
        if (type == MsgData)
            FHandler->OnData(data, length);
        else
            FHandler->OnExtendedData(code, TBytes(data, data + length));
        TopUpWindow();
        break;
    }
    case MsgEof:
        FHandler->OnEofReceived();
        break;
    case MsgClose:
        // Sends this side's close in answer, unless it went out earlier. The result true then
        // makes the connection drop the channel from its table.
        Close();
        FHandler->OnCloseReceived();
        return true;
    case MsgRequest:
        HandleRequest(reader);
        break;
    case MsgSuccess:
    case MsgFailure:
        FHandler->OnRequestAnswered(type, reader.ReadRest());
        if (FKind == ckSession && type == MsgFailure)
            Close();
        break;
    default:
        FHandler->OnOtherMessage(type, reader.ReadRest());
        break;
    }
    return false;
}

void TSsh2Channel::HandleOpenAnswer(std::uint8_t type, TSSH2DataReader &reader)
{
    if (type == MsgOpenConfirmation) {
        const std::uint32_t remote = reader.ReadInt32();
        const std::uint32_t window = reader.ReadInt32();
        const std::uint32_t maxPacket = reader.ReadInt32();
        // The numbers must be in place before the handler is told, as a waiting thread may start
        // to send at once.
        Confirm(remote, window, maxPacket);
        FHandler->OnOpenConfirmed();
        return;
    }
    QString text;
    if (type == MsgOpenFailure) {
        const int reason = int(reader.ReadInt32());
        text = reader.ReadWString();
        if (text.isEmpty())
            text = ShFormat(SOpeningChannelFailedCode, reason);
    } else {
        text = ShFormat(SOpeningChannelFailedType, type);
    }
    // FOpening is still set, so Close hands this text to OnOpenFailed and sends no message.
    Close(text);
}

// Answers only if the server asked for it. An unknown request throws on a session channel; on the
// other kinds it is simply refused.
void TSsh2Channel::HandleRequest(TSSH2DataReader &reader)
{
    const QByteArray request = reader.ReadAString();
    const bool wantReply = reader.ReadBoolean();
    bool success = false;
    bool closeAfter = false;
    if (request == "env") {
        // Refused: the server has no business with this process's environment.
    } else if (request == "pty-req") {
        FTerminal.TerminalType = QString::fromLatin1(reader.ReadAString());
        FTerminal.Cols = int(reader.ReadInt32());
        FTerminal.Rows = int(reader.ReadInt32());
        FTerminal.Width = int(reader.ReadInt32());
        FTerminal.Height = int(reader.ReadInt32());
        success = true;
    } else if (request == "exit-status") {
        reader.ReadInt32();
    } else if (request == SKeepAlive || request == "keepalive@openssh.com") {
        success = true;
    } else if (FKind == ckSession && (request == "shell" || request == "exec")) {
        const QString command = request == "exec" ? reader.ReadWString() : QString();
        try {
            if (FConnection)
                FConnection->EventReceiver().StartShellOrCommand(*this, command,
                                                                 QString::fromLatin1(request));
            // Reached only if the start did not throw; otherwise the channel is closed below,
            // after the refusal.
            FOwnedByConnection = false;
            success = true;
        } catch (const Exception &) {
            closeAfter = true;
        }
    } else if (FKind == ckSession) {
        throw EShError(ShFormat(SUnsupportedSessionType, request.constData()));
    }
    if (wantReply) {
        TSSH2DataStream stream;
        stream.WriteMessageType(success ? MsgSuccess : MsgFailure);
        stream.WriteInt32(FRemoteNumber);
        SendMessage(stream.ToBytes());
    }
    // Last, because nothing may follow the close message, not even the reply.
    if (closeAfter)
        Close();
}

} // namespace tolvane
