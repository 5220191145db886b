/*
 * Encodes and decodes the monitor's messages and carries the encoded bytes over TCP. Each Write
 * puts out its base class's fields first and then its own, and the matching Read must take them in
 * exactly that order, because nothing in the bytes names a field. TSocketMessagePacker collects
 * output in a growing buffer and flushes it when full or when a message ends. Its socket errors
 * surface in Flush as SocketException; CheckConnection and SendMessage catch them and close the
 * transport, so callers see only a lost connection.
 */
#include "data/access/components/UDASQLMonitorMessages.h"

#include "platform/UException.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tolvane {

namespace {

// The count goes first because ReadParams sizes its list from it; the four texts must stay in the
// order read there.
void WriteParams(TMessagePacker &packer, const TMsgSQLParams &params)
{
    packer.WriteInt(std::int32_t(params.size()));
    for (const auto &param : params) {
        packer.WriteText(param.Name);
        packer.WriteText(param.DataType);
        packer.WriteText(param.ParamType);
        packer.WriteText(param.Value);
    }
}

// A list's count, checked against what is left so that a broken one cannot ask for memory
// beyond the message: every item takes at least four bytes.
int ReadCount(TMessageReader &reader)
{
    const int count = reader.ReadInt();
    // Remaining no longer includes the count itself. With 20 bytes left, 5 items pass and 6 raise.
    if (count < 0 || count > reader.Remaining() / 4)
        throw Exception(QStringLiteral("The monitor message holds a list of %1 items where at "
                                       "most %2 fit")
                            .arg(count)
                            .arg(reader.Remaining() / 4));
    return count;
}

TMsgSQLParams ReadParams(TMessageReader &reader)
{
    // A count can pass the check and still run out of bytes, as one parameter needs at least 16;
    // ReadText then raises and the list is discarded.
    TMsgSQLParams params(size_t(ReadCount(reader)));
    for (auto &param : params) {
        param.Name = reader.ReadText();
        param.DataType = reader.ReadText();
        param.ParamType = reader.ReadText();
        param.Value = reader.ReadText();
    }
    return params;
}

} // namespace

// --- TMessageReader -----------------------------------------------------------------------

const char *TMessageReader::Take(int count)
{
    // Tested before the position moves, so a failed read consumes nothing. A negative length from
    // ReadText is caught here as well.
    if (count < 0 || count > Remaining())
        throw Exception(QStringLiteral("The monitor message ends at byte %1 where %2 more bytes "
                                       "were expected")
                            .arg(FBytes.size())
                            .arg(count));
    // Points into FBytes, so it is valid only while the reader keeps those bytes.
    const char *bytes = FBytes.constData() + FPosition;
    FPosition += count;
    return bytes;
}

std::uint8_t TMessageReader::ReadByte()
{
    return std::uint8_t(*Take(1));
}

std::int32_t TMessageReader::ReadInt()
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(Take(4));
    // Unsigned bytes keep values above 127 from spreading their sign into the higher ones: 00 00
    // 03 E8 gives 1000, FF FF FF FE gives -2.
    return std::int32_t(std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16
                        | std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]));
}

QString TMessageReader::ReadText()
{
    const int length = ReadInt();
    return QString::fromUtf8(Take(length), length);
}

// Based on the steady clock, so setting the system time does not disturb it. Only differences
// between ticks mean anything, and they must be taken in unsigned arithmetic to survive the wrap
// after about 49.7 days.
std::uint32_t MonitorTickCount()
{
    using namespace std::chrono;
    return std::uint32_t(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TMonitorMessage::Write(TMessagePacker &packer) const
{
    // SendMessage has already written the type code ahead of this.
    packer.WriteInt(ProcessNo);
}

void TEventMessage::Write(TMessagePacker &packer) const
{
    TMonitorMessage::Write(packer);
    packer.WriteInt(EventKind);
    packer.WriteText(Summary);
}

void TStartupMessage::Write(TMessagePacker &packer) const
{
    TEventMessage::Write(packer);
    packer.WriteText(ExeName);
}

void TEventStartMessage::Write(TMessagePacker &packer) const
{
    TEventMessage::Write(packer);
    packer.WriteInt(EventNo);
    // Ticks and hashes travel as signed integers with the same bits; Read casts them back to
    // unsigned.
    packer.WriteInt(std::int32_t(StartTick));
    packer.WriteInt(std::int32_t(ObjectHash));
    packer.WriteText(ObjectLabel);
    packer.WriteInt(ObjectKind);
    packer.WriteText(ObjectClass);
    packer.WriteInt(std::int32_t(OwnerHash));
    packer.WriteText(OwnerLabel);
    packer.WriteInt(OwnerKind);
    packer.WriteText(OwnerClass);
    packer.WriteText(SQLText);
    WriteParams(packer, ParamList);
    packer.WriteInt(std::int32_t(Stack.size()));
    for (const auto &line : Stack)
        packer.WriteText(line);
}

void TEventEndMessage::Write(TMessagePacker &packer) const
{
    TEventMessage::Write(packer);
    packer.WriteInt(EventNo);
    packer.WriteInt(std::int32_t(EndTick));
    packer.WriteInt(Failure ? 1 : 0);
    packer.WriteText(FailureText);
    WriteParams(packer, ParamList);
    packer.WriteInt(RowCount);
}

void TMonitorMessage::Read(TMessageReader &reader)
{
    // The type code is not read here, so the reader must already stand past it.
    ProcessNo = reader.ReadInt();
}

void TEventMessage::Read(TMessageReader &reader)
{
    TMonitorMessage::Read(reader);
    EventKind = reader.ReadInt();
    Summary = reader.ReadText();
}

void TStartupMessage::Read(TMessageReader &reader)
{
    TEventMessage::Read(reader);
    ExeName = reader.ReadText();
}

void TEventStartMessage::Read(TMessageReader &reader)
{
    TEventMessage::Read(reader);
    EventNo = reader.ReadInt();
    StartTick = std::uint32_t(reader.ReadInt());
    ObjectHash = std::uint32_t(reader.ReadInt());
    ObjectLabel = reader.ReadText();
    ObjectKind = reader.ReadInt();
    ObjectClass = reader.ReadText();
    OwnerHash = std::uint32_t(reader.ReadInt());
    OwnerLabel = reader.ReadText();
    OwnerKind = reader.ReadInt();
    OwnerClass = reader.ReadText();
    SQLText = reader.ReadText();
    ParamList = ReadParams(reader);
    // The same count check as for parameters applies before memory is taken for the lines.
    Stack.resize(size_t(ReadCount(reader)));
    for (auto &line : Stack)
        line = reader.ReadText();
}

void TEventEndMessage::Read(TMessageReader &reader)
{
    TEventMessage::Read(reader);
    EventNo = reader.ReadInt();
    EndTick = std::uint32_t(reader.ReadInt());
    // Written as 0 or 1, but any nonzero value reads as true.
    Failure = reader.ReadInt() != 0;
    FailureText = reader.ReadText();
    ParamList = ReadParams(reader);
    RowCount = reader.ReadInt();
}

// --- TSocketMessagePacker -----------------------------------------------------------------

TSocketMessagePacker::TSocketMessagePacker()
    : FOutBuffer(InitialBufferSize), FTransport(QString(), 0, 0)
{
}

// Makes room for count bytes, which must not exceed MaxBufferSize. It prefers growing: with 1000
// of 1024 bytes used, a request for 500 doubles the buffer to 2048. At the limit it flushes
// instead: with 32000 of 32768 used, a request for 1000 sends the buffer and starts again at 0.
void TSocketMessagePacker::Reserve(int count)
{
    const int room = int(FOutBuffer.size()) - FOutLength;
    if (room >= count)
        return;
    const int grown = std::min(std::max(int(FOutBuffer.size()) * 2, FOutLength + count),
                               MaxBufferSize);
    if (grown > int(FOutBuffer.size()))
        FOutBuffer.resize(size_t(grown));
    if (int(FOutBuffer.size()) - FOutLength < count)
        Flush();
}

void TSocketMessagePacker::Append(const char *bytes, int count)
{
    // Copied in pieces: a text may be larger than the buffer can ever grow.
    while (count > 0) {
        // Appending 40000 bytes to an empty buffer copies 32768, flushes them on the next round
        // and copies the other 7232. A long message can therefore leave in several writes.
        Reserve(std::min(count, MaxBufferSize));
        const int piece = std::min(count, int(FOutBuffer.size()) - FOutLength);
        std::memcpy(FOutBuffer.data() + FOutLength, bytes, size_t(piece));
        FOutLength += piece;
        bytes += piece;
        count -= piece;
    }
}

void TSocketMessagePacker::WriteByte(std::uint8_t value)
{
    Append(reinterpret_cast<const char *>(&value), 1);
}

void TSocketMessagePacker::WriteInt(std::int32_t value)
{
    const auto bits = std::uint32_t(value);
    const char bytes[4] = {char(bits >> 24), char(bits >> 16), char(bits >> 8), char(bits)};
    Append(bytes, 4);
}

void TSocketMessagePacker::WriteText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // The length counts UTF-8 bytes, not characters: "é" is written as 2.
    WriteInt(std::int32_t(bytes.size()));
    Append(bytes.constData(), int(bytes.size()));
}

void TSocketMessagePacker::Flush()
{
    const int length = FOutLength;
    // Reset before the write so that the buffer is empty even if the write throws. A short write
    // counts as a failure.
    FOutLength = 0;
    if (FTransport.Write(FOutBuffer.data(), 0, length) < length)
        throw SocketException(FTransport.LastError(), FTransport.LastErrorCode());
}

bool TSocketMessagePacker::Connect()
{
    // Unsigned subtraction holds across the wrap: a failure at 4294967000 and a tick of 704 now
    // are 1000 ms apart, so with ReconnectMs 5000 no attempt is made. The flag is needed because 0
    // is a valid tick.
    if (FConnectFailedBefore && std::uint32_t(MonitorTickCount() - FFailedAtTick)
                                    < std::uint32_t(ReconnectMs))
        return false;
    // Shared by the refused and the throwing path, so both close the transport and start the
    // waiting time. A connection lost later does not pass through here and may be retried at once.
    auto failed = [this] {
        FTransport.Close();
        FConnectFailedBefore = true;
        FFailedAtTick = MonitorTickCount();
    };
    try {
        FTransport.SetTargetHost(MonitorHost.isEmpty() ? QStringLiteral("localhost")
                                                       : MonitorHost);
        FTransport.SetTargetPort(MonitorPort == 0 ? 1000 : MonitorPort);
        if (!FTransport.TryConnect()) {
            failed();
            return false;
        }
        // Whole-number division: 1500 becomes 1.
        FTransport.SetSendTimeout(SendTimeoutMs / 1000);
    } catch (...) {
        failed();
        throw;
    }
    FConnectFailedBefore = false;
    return true;
}

void TSocketMessagePacker::Disconnect()
{
    FTransport.Close();
}

bool TSocketMessagePacker::IsConnected()
{
    return FTransport.GetConnected();
}

bool TSocketMessagePacker::CheckConnection()
{
    if (!IsConnected())
        return false;
    try {
        // Drops what an interrupted message may have left in the buffer, so that the check does
        // not go out behind half a message.
        FOutLength = 0;
        WriteInt(ConnectionCheckCode);
        // No reply is read; a broken connection shows only if this write fails.
        Flush();
    } catch (const SocketException &) {
        FTransport.Close();
    }
    return IsConnected();
}

void TSocketMessagePacker::SendMessage(const TMonitorMessage &message)
{
    try {
        FOutLength = 0;
        WriteInt(message.TypeCode());
        message.Write(*this);
        Flush();
    } catch (const SocketException &) {
        // The caller is not told. Part of a long message may already be out, so closing keeps the
        // next message from following a fragment on the same connection.
        FTransport.Close();
    }
}

} // namespace tolvane
