/*
 * Keeps the table of channels on an SSH connection, passes the outcome of opening a channel to the
 * thread waiting for it, and exchanges the version lines. A channel enters the table in its
 * constructor and leaves through RemoveChannel, which cuts its link to the connection and deletes
 * it if the connection owns it. FTableLock guards the table and is taken before a channel's own
 * locks. The version line is read straight from the stream buffer, and what follows it is left
 * there.
 */
#include "ssh/ShChannel.h"
#include "ssh/ShConsts.h"
#include "ssh/ShSSHSocket.h"

#include "platform/UCleanupLog.h"
#include "platform/UFormatSettings.h"

#include <cstring>

namespace tolvane {

void TPortForwardingCheckResult::AssignTo(TPortForwardingCheckResult &target) const
{
    target.Allowed = Allowed;
    target.Handler = Handler;
    target.Info = Info;
    target.ReasonCode = ReasonCode;
    target.Description = Description;
}

// --- stream handlers ---

void TCustomStreamEventHandler::OnCloseReceived()
{
    FClosed = true;
}

void TCustomStreamEventHandler::OnEofReceived()
{
    // An end of data counts as closed here, the same as a close.
    FClosed = true;
}

void TCustomStreamEventHandler::OnOpenFailed(const QString &text)
{
    {
        const std::lock_guard lock(FTextLock);
        FErrorText = text;
    }
    FOpened = false;
    // Set last and outside FTextLock, so the woken thread finds the text and FOpened ready and
    // does not block in ErrorText.
    FEvent.SetEvent();
}

void TCustomStreamEventHandler::OnOpenConfirmed()
{
    {
        const std::lock_guard lock(FTextLock);
        FErrorText.clear();
    }
    // Clears what an earlier close left behind, so a handler can serve another open.
    FClosed = false;
    FOpened = true;
    FEvent.SetEvent();
}

// True means only that an answer came: a refusal sets the event too, so the caller still has to
// check whether the open succeeded.
bool TCustomStreamEventHandler::WaitForOpen(int milliseconds)
{
    return FEvent.WaitOne(milliseconds);
}

QString TCustomStreamEventHandler::ErrorText() const
{
    const std::lock_guard lock(FTextLock);
    return FErrorText;
}

void TStreamEventHandler::OnCloseReceived()
{
    // The flag is set before the buffer closes, so whoever notices the closed buffer finds FClosed
    // true.
    TCustomStreamEventHandler::OnCloseReceived();
    FBuffer.Close();
}

void TStreamEventHandler::OnEofReceived()
{
    TCustomStreamEventHandler::OnEofReceived();
    FBuffer.Close();
}

// --- channel ---

TSshChannel::TSshChannel(TSshConnection &connection, TKind kind,
                         std::shared_ptr<ISSHChannelEventReceiver> handler,
                         std::shared_ptr<TShSSHChannelInfo> info)
    : FHandler(std::move(handler)), FKind(kind), FConnection(&connection), FInfo(std::move(info))
{
    // Done last, when the other members are set, because from here on other threads can find the
    // channel by its number.
    FLocalNumber = connection.RegisterChannel(*this);
}

TSshChannel::~TSshChannel() = default;

// Takes ownership back from the connection, so RemoveChannel will not delete the channel. FLock is
// released before the call: RemoveChannel takes FTableLock first and FLock second, and the
// opposite order here could deadlock.
void TSshChannel::Unregister()
{
    TSshConnection *connection;
    {
        const std::lock_guard lock(FLock);
        FOwnedByConnection = false;
        connection = FConnection;
    }
    if (connection)
        connection->RemoveChannel(FLocalNumber, false);
}

bool TSshChannel::IsClosed()
{
    if (FClosed)
        return true;
    // RemoveChannel clears FConnection under this lock, so the pointer cannot become null between
    // the test and the call.
    const std::lock_guard lock(FConnectionLock);
    return !FConnection || FConnection->IsClosed();
}

TSshConnection &TSshChannel::CheckConnection()
{
    if (!FConnection)
        throw EShError(QString::fromLatin1(SConnectionNotDefined));
    return *FConnection;
}

// --- connection ---

TSshConnection::TSshConnection(const TSshConnectionParameter &parameter,
                               std::shared_ptr<ISSHConnectionEventReceiver> receiver)
    : FParameter(parameter), FEventReceiver(std::move(receiver))
{
}

TSshConnection::~TSshConnection() = default;

bool TSshConnection::IsClosed() const
{
    return !FStream || FClosed || FStream->IsClosed();
}

QString TSshConnection::CloseReason() const
{
    const std::lock_guard lock(FReasonLock);
    return FCloseReason;
}

void TSshConnection::SetCloseReason(const QString &reason)
{
    const std::lock_guard lock(FReasonLock);
    // The first reason wins: after "A", a later "B" is ignored, so follow-up errors do not hide
    // the original cause.
    if (FCloseReason.isEmpty())
        FCloseReason = reason;
}

int TSshConnection::RegisterChannel(TSshChannel &channel)
{
    const std::lock_guard lock(FTableLock);
    // The counter only grows, so the number of a removed channel does not come to mean a newer
    // one.
    const int number = ++FChannelCounter;
    FChannels.emplace(number, &channel);
    return number;
}

TSshChannel *TSshConnection::FindChannel(int number)
{
    const std::lock_guard lock(FTableLock);
    const auto found = FChannels.find(number);
    return found == FChannels.end() ? nullptr : found->second;
}

// An unknown number returns quietly, which makes a repeated removal harmless. The table lock is
// held throughout, callbacks included, and is taken again when CloseAllChannels calls in, so it
// has to be recursive.
void TSshConnection::RemoveChannel(int number, bool closeFirst)
{
    const std::lock_guard lock(FTableLock);
    const auto found = FChannels.find(number);
    if (found == FChannels.end())
        return;
    TSshChannel *channel = found->second;
    // Out of the table first: closing or a removal callback must not find it again.
    FChannels.erase(found);
    if (closeFirst) {
        try {
            // A broken socket is expected when the connection is going down and must not stop the
            // removal; other exceptions pass through.
            channel->Close();
        } catch (const SocketException &) {
        }
    }
    FEventReceiver->OnChannelRemoved(*this, channel->Info());
    if (channel->OnRemoved)
        channel->OnRemoved(*channel);
    // Ownership is read under the locks but the delete waits until both are released, since they
    // are members of the channel being destroyed.
    bool owned;
    {
        const std::lock_guard channelLock(channel->FLock);
        const std::lock_guard connectionLock(channel->FConnectionLock);
        channel->FConnection = nullptr;
        owned = channel->FOwnedByConnection;
    }
    if (owned)
        delete channel;
}

void TSshConnection::CloseAllChannels()
{
    const std::lock_guard lock(FTableLock);
    // Takes the first entry afresh each time because RemoveChannel erases it, and its callbacks
    // may remove others, which would spoil a kept iterator.
    while (!FChannels.empty())
        RemoveChannel(FChannels.begin()->first, true);
}

void TSshConnection::ResumeChannels()
{
    const std::lock_guard lock(FTableLock);
    // TopUpWindow must not add or remove channels, as the loop walks the live table.
    for (const auto &entry : FChannels)
        entry.second->TopUpWindow();
}

int TSshConnection::ChannelCount()
{
    const std::lock_guard lock(FTableLock);
    return int(FChannels.size());
}

namespace {

// A number of the server's version; the server's text is shown as other server texts are.
int VersionNumber(const QByteArray &part)
{
    const QString text = QString::fromLatin1(part);
    int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(InvalidTextMessage(ShownServerText(text), "integer value"));
    return value;
}

} // namespace

QByteArray TSshConnection::ParseServerVersion(const QByteArray &line, bool ssh2)
{
    const QByteArray text = line.trimmed();
    const auto invalid = [&] {
        const QByteArray shown = ShownServerText(QString::fromLatin1(text)).toUtf8();
        return EShError(ShFormat(SInvalidServerVersion, shown.constData()));
    };
    // For "SSH-2.0-demo" the dashes are at 3 and 7 and the dot at 5, giving major "2" and minor
    // "0". In "SSH-2-a.b" the dot at 7 lies behind the second dash at 5, so the line is refused.
    const int first = text.indexOf('-');
    const int second = first < 0 ? -1 : text.indexOf('-', first + 1);
    const int dot = first < 0 ? -1 : text.indexOf('.', first + 1);
    if (first < 0 || second < 0 || dot < 0 || dot > second)
        throw invalid();
    const int major = VersionNumber(text.mid(first + 1, dot - first - 1));
    const int minor = VersionNumber(text.mid(dot + 1, second - dot - 1));
    // Version 1.99 announces a server that speaks both protocols, so it passes for SSH 2 as well
    // as for SSH 1.
    const bool accepted = ssh2 ? major == 2 || (major == 1 && minor == 99) : major == 1;
    if (!accepted)
        throw EShError(ShFormat(SIncompatibleProtocol, ssh2 ? 2 : 1));
    return text;
}

// The server's line; the bytes after its line feed stay buffered for the packet layer.
QByteArray TSshConnection::ReadServerVersion()
{
    constexpr int MaxLine = 255;
    TDataPacket *data = &FStream->ReadBlocking(0);
    int end = -1;
    for (;;) {
        // Worked out anew on each pass, since a further read may move the buffer or its positions.
        const char *begin = reinterpret_cast<const char *>(data->Buffer.data()) + data->ReadPos;
        const int available = data->WritePos - data->ReadPos;
        const auto *lf = static_cast<const char *>(std::memchr(begin, '\n', std::size_t(available)));
        if (lf) {
            // Counts the line feed too: found at index 20, it gives 21 bytes to consume.
            end = int(lf - begin) + 1;
            break;
        }
        // A line that arrives in pieces is read to its end, within the longest line allowed.
        if (available >= MaxLine) {
            end = available;
            break;
        }
        data = &FStream->ReadBlocking(1);
    }
    // Copied out before Compact rearranges the buffer.
    const QByteArray line(reinterpret_cast<const char *>(data->Buffer.data()) + data->ReadPos, end);
    data->ReadPos += end;
    data->Compact();
    QByteArray parsed = line.trimmed();
    // Recorded before the check, so the connection info shows the server's version even when it is
    // refused.
    if (FParameter.Info)
        TShSSHConnectionInfoUtils::SetServerVersion(*FParameter.Info, QString::fromLatin1(parsed));
    return ParseServerVersion(line, FParameter.IsSSH2);
}

void TSshConnection::SendClientVersion()
{
    QByteArray line = FParameter.ClientVersion.toLatin1();
    // SSH 2 ends the line with carriage return and line feed, SSH 1 with a line feed alone.
    line += FParameter.IsSSH2 ? "\r\n" : "\n";
    const TBytes bytes(line.begin(), line.end());
    FStream->Write(bytes, 0, int(bytes.size()));
}

} // namespace tolvane
