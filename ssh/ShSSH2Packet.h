#pragma once
#include "ssh/ShAlgorithmSupport.h"
#include "ssh/ShCLRClasses.h"
#include "ssh/ShSSH2PacketHandler.h"
#include "ssh/ShSSHUtil.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

// SSH-2 binary packets (framing, padding, compression, MAC, encryption) and the handlers that
// receive finished packets.

namespace tolvane {

class TPlainSocket;
class TShRandom;

class TSsh2Packet
{
public:
    // The largest packet length accepted (the length field's value).
    static constexpr int MaxPacketLength = 35840;

    TSsh2Packet() = default;
    TSsh2Packet(const TSsh2Packet &) = delete;
    TSsh2Packet &operator=(const TSsh2Packet &) = delete;

    // Outgoing: frames the payload with random padding (random bytes from the generator, or the
    // system's random source without one) and room for the MAC.
    void Build(const TBytes &payload, int offset, int count, TShRandom *random,
               ICompression *compressor, int macLength, int blockSize);
    // The MAC over the sequence number and the packet up to the end of the padding.
    void ComputeMAC(HashTransform &mac, std::uint32_t sequence);
    // Encrypts the packet in place (with an encryptor), appends the MAC and writes it.
    void Write(TPlainSocket &socket, ICryptoTransform *encryptor);
    // The bytes from the length field to the end of the MAC, as Write sends them.
    int WireLength() const { return 4 + FPacketLength + FMacLength; }
    const TBytes &Bytes() const { return FPacket; }

    // Incoming, before encryption: the whole packet lies at offset (its length field first).
    void Parse(const TBytes &bytes, int offset, int packetLength);
    // Incoming with keys: the first block at offset is already decrypted; the rest is
    // decrypted in place, the MAC checked (the 4 bytes before offset are overwritten with the
    // sequence number) and the payload decompressed.
    void ParseEncrypted(TBytes &bytes, int offset, std::uint32_t sequence,
                        ICompression *decompressor, HashTransform *mac,
                        ICryptoTransform *decryptor);

    int PacketLength() const { return FPacketLength; }
    int PayloadLength() const { return FPayloadLength; }
    // The payload buffer: only the first PayloadLength() bytes belong to this packet.
    const TBytes &Payload() const { return FPayload; }
    TBytes PayloadBytes() const;
    // Lends the payload buffer out without a copy (for a reader); ReturnPayload gives it back so
    // the next packet reuses it.
    TBytes TakePayload() { return std::move(FPayload); }
    void ReturnPayload(TBytes buffer) { FPayload = std::move(buffer); }
    std::uint8_t MessageType() const;

private:
    void ParsePayload(const TBytes &bytes, int offset, ICompression *decompressor);

    int FPacketLength = 0;
    int FPayloadLength = 0;
    int FMacLength = 0;
    TBytes FPacket;
    TBytes FPayload;
};

// Receives finished packets. PacketReceived may take the packet by moving it out.
class TSsh2PacketHandler : public IHandlerBase
{
public:
    virtual void PacketReceived(std::unique_ptr<TSsh2Packet> &packet) = 0;
};

// A handler whose state (0 data available, 1 closed, 2 error) a waiting thread watches through
// its event.
class TSynchronizedHandlerBase : public TSsh2PacketHandler
{
public:
    enum TState { hsDataAvailable = 0, hsClosed = 1, hsError = 2 };

    void OnClosed() override { SetClosed(); }
    void OnError(const QString &text) override { SetError(text); }

    virtual void SetClosed();
    virtual void SetError(const QString &text);
    virtual void SetDataAvailable();

    int State() const;
    QString ErrorText() const;
    ManualResetEvent &Event() { return FEvent; }

protected:
    mutable std::mutex FStateLock;
    int FState = hsClosed;
    QString FErrorText;
    ManualResetEvent FEvent;
};

// Keeps received packets in a list until the connection takes them (the handshake phase).
class TSynchronizedSsh2PacketHandler : public TSynchronizedHandlerBase
{
public:
    void PacketReceived(std::unique_ptr<TSsh2Packet> &packet) override;
    // The oldest packet, or none.
    std::unique_ptr<TSsh2Packet> PopPacket();
    bool HasPacket() const;

private:
    mutable std::mutex FListLock;
    std::deque<std::unique_ptr<TSsh2Packet>> FPackets;
};

} // namespace tolvane
