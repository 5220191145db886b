#pragma once
// The messages the SQL monitor sends to a separate monitor program over TCP, and the buffered
// socket writer that encodes them: big-endian 32-bit integers and texts as a byte count and
// UTF-8 bytes, each message its type code followed by its fields from the base class down.
#include "data/memory/UDlVioTcp.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace tolvane {

class TMessagePacker
{
public:
    virtual ~TMessagePacker() = default;
    virtual void WriteByte(std::uint8_t value) = 0;
    virtual void WriteInt(std::int32_t value) = 0;
    virtual void WriteText(const QString &text) = 0;
};

// Takes the fields of a message back from its bytes, in the order they were written; a field
// that runs past the end raises.
class TMessageReader
{
public:
    explicit TMessageReader(QByteArray bytes) : FBytes(std::move(bytes)) {}
    std::uint8_t ReadByte();
    std::int32_t ReadInt();
    QString ReadText();
    // Bytes not read yet.
    int Remaining() const { return int(FBytes.size()) - FPosition; }

private:
    const char *Take(int count);

    QByteArray FBytes;
    int FPosition = 0;
};

struct TMsgSQLParam
{
    QString Name;
    QString DataType;
    QString ParamType;
    QString Value;
};
using TMsgSQLParams = std::vector<TMsgSQLParam>;

class TMonitorMessage
{
public:
    virtual ~TMonitorMessage() = default;
    virtual std::int32_t TypeCode() const = 0;
    virtual void Write(TMessagePacker &packer) const;
    virtual void Read(TMessageReader &reader);

    std::int32_t ProcessNo = 0;
};

class TEventMessage : public TMonitorMessage
{
public:
    std::int32_t TypeCode() const override { return 1; }
    void Write(TMessagePacker &packer) const override;
    void Read(TMessageReader &reader) override;

    std::int32_t EventKind = 0;
    QString Summary;
};

class TStartupMessage : public TEventMessage
{
public:
    std::int32_t TypeCode() const override { return 2; }
    void Write(TMessagePacker &packer) const override;
    void Read(TMessageReader &reader) override;

    QString ExeName;
};

class TEventStartMessage : public TEventMessage
{
public:
    std::int32_t TypeCode() const override { return 4; }
    void Write(TMessagePacker &packer) const override;
    void Read(TMessageReader &reader) override;

    std::int32_t EventNo = 0;
    std::uint32_t StartTick = 0;
    std::uint32_t ObjectHash = 0;
    QString ObjectLabel;
    std::int32_t ObjectKind = 0;
    QString ObjectClass;
    std::uint32_t OwnerHash = 0;
    QString OwnerLabel;
    std::int32_t OwnerKind = 0;
    QString OwnerClass;
    QString SQLText;
    TMsgSQLParams ParamList;
    std::vector<QString> Stack;
};

class TEventEndMessage : public TEventMessage
{
public:
    std::int32_t TypeCode() const override { return 5; }
    void Write(TMessagePacker &packer) const override;
    void Read(TMessageReader &reader) override;

    std::int32_t EventNo = 0;
    std::uint32_t EndTick = 0;
    bool Failure = false;
    QString FailureText;
    TMsgSQLParams ParamList;
    std::int32_t RowCount = 0;
};

// The check sent before each message: a bare type code.
constexpr std::int32_t ConnectionCheckCode = 6;

// A millisecond tick count that wraps at 32 bits.
std::uint32_t MonitorTickCount();

// Writes messages to the monitor program through a TCP transport of its own.
class TSocketMessagePacker : public TMessagePacker
{
public:
    static constexpr int InitialBufferSize = 1024;
    static constexpr int MaxBufferSize = 32768;

    TSocketMessagePacker();

    void WriteByte(std::uint8_t value) override;
    void WriteInt(std::int32_t value) override;
    void WriteText(const QString &text) override;
    void Flush();

    // Answers whether connected. After a failed connect no attempt is made for ReconnectMs.
    bool Connect();
    void Disconnect();
    bool IsConnected();
    // Sends the connection check; a failure closes the transport.
    bool CheckConnection();
    // Sends one message; a socket failure closes the transport and the message is lost.
    void SendMessage(const TMonitorMessage &message);

    QString MonitorHost;
    int MonitorPort = 0;
    int ReconnectMs = 5000;
    int SendTimeoutMs = 1000;
    TDlVioTcp &Transport() { return FTransport; }

private:
    void Reserve(int count);
    void Append(const char *bytes, int count);

    std::vector<char> FOutBuffer;
    int FOutLength = 0;
    TDlVioTcp FTransport;
    bool FConnectFailedBefore = false;
    std::uint32_t FFailedAtTick = 0;
};

} // namespace tolvane
