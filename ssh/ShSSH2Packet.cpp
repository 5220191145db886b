/*
 * Builds, protects and writes outgoing SSH-2 packets, takes incoming ones apart, and queues
 * received packets for a waiting thread. An outgoing packet goes through Build, ComputeMAC and
 * Write in that order, since the MAC covers the clear bytes and Write encrypts them in place.
 * Parse and ParseEncrypted both end in ParsePayload, which fills the payload buffer. The
 * synchronized handlers record a state and signal an event under one lock.
 */
#include "ssh/ShSSH2Packet.h"
#include "ssh/ShConsts.h"
#include "ssh/ShRNG.h"
#include "ssh/ShSSHSocket.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

namespace {

// FPacket starts with this many bytes for the sequence number, so the MAC input is one contiguous
// run; Write starts behind them, so they are not sent.
constexpr int SequenceBytes = 4;
constexpr int MinPadding = 4;

[[noreturn]] void InvalidPacketSize(std::int64_t size)
{
    throw EShError(ShFormat(SInvalidPacketSize, static_cast<int>(size)));
}

} // namespace

void TSsh2Packet::Build(const TBytes &payload, int offset, int count, TShRandom *random,
                        ICompression *compressor, int macLength, int blockSize)
{
    if (offset < 0 || count < 0 || std::size_t(offset) + std::size_t(count) > payload.size())
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
    const TBytes *data = &payload;
    TBytes compressed;
    if (compressor) {
        // Leaves room for data that grows under compression, in steps of 256: a count of 100 gives
        // (100 + 10 + 267) & ~255 = 256. After Compress, room is taken as the compressed size.
        int room = (count + count / 10 + 267) & ~255;
        compressed.resize(std::size_t(room));
        compressor->Compress(payload, offset, count, compressed, 0, room);
        data = &compressed;
        offset = 0;
        count = room;
    }
    // Makes length field, padding-length byte, payload and padding together a multiple of
    // blockSize, with at least 4 padding bytes. For count 15 and blockSize 16, 11 - 15 = -4
    // becomes 12, and 4 + 1 + 15 + 12 = 32.
    int padding = 11 - count % blockSize;
    while (padding < MinPadding)
        padding += blockSize;
    FPacketLength = padding + count + 1;
    FPayloadLength = count;
    FMacLength = macLength;
    FPacket.resize(std::size_t(SequenceBytes + 4 + FPacketLength + macLength));
    TSshUtil::PutUInt32BE(FPacket, std::uint32_t(FPacketLength), SequenceBytes);
    FPacket[SequenceBytes + 4] = std::uint8_t(padding);
    if (count > 0)
        std::memcpy(FPacket.data() + SequenceBytes + 5, data->data() + offset, std::size_t(count));
    std::uint8_t *pad = FPacket.data() + SequenceBytes + 5 + count;
    if (random)
        random->GetBytes(pad, 0, padding);
    else
        SystemRandomBytes(pad, std::size_t(padding));
}

void TSsh2Packet::ComputeMAC(HashTransform &mac, std::uint32_t sequence)
{
    TSshUtil::PutUInt32BE(FPacket, sequence, 0);
    const TBytes digest = mac.ComputeHash(FPacket, 0, SequenceBytes + 4 + FPacketLength);
    // Capped at the room Build reserved, so a longer digest cannot run past the packet.
    std::copy_n(digest.begin(), std::min<std::size_t>(digest.size(), std::size_t(FMacLength)),
                FPacket.begin() + SequenceBytes + 4 + FPacketLength);
}

void TSsh2Packet::Write(TPlainSocket &socket, ICryptoTransform *encryptor)
{
    // The MAC stays outside the encrypted range. Encryption replaces the clear bytes, so the next
    // Write needs a fresh Build.
    if (encryptor)
        encryptor->TransformInPlace(FPacket, SequenceBytes, 4 + FPacketLength);
    socket.Write(FPacket, SequenceBytes, WireLength());
}

void TSsh2Packet::Parse(const TBytes &bytes, int offset, int packetLength)
{
    if (packetLength < 1 || packetLength > MaxPacketLength)
        InvalidPacketSize(packetLength);
    FPacketLength = packetLength;
    FMacLength = 0;
    ParsePayload(bytes, offset, nullptr);
}

void TSsh2Packet::ParseEncrypted(TBytes &bytes, int offset, std::uint32_t sequence,
                                 ICompression *decompressor, HashTransform *mac,
                                 ICryptoTransform *decryptor)
{
    const int n = int(TSshUtil::GetUInt32BE(bytes, offset));
    if (n < 1 || n > MaxPacketLength)
        InvalidPacketSize(n);
    const int block = decryptor->InputBlockSize();
    // A packet that fits in one block, such as n = 12 with a 16-byte block, was decrypted whole by
    // the caller.
    if (4 + n > block)
        decryptor->TransformInPlace(bytes, offset + block, 4 + n - block);
    FPacketLength = n;
    FMacLength = mac ? mac->HashSize() : 0;
    if (mac) {
        TSshUtil::PutUInt32BE(bytes, sequence, offset - SequenceBytes);
        const TBytes digest = mac->ComputeHash(bytes, offset - SequenceBytes, SequenceBytes + 4 + n);
        // Padding and payload are interpreted only after this match; the constant-time comparison
        // does not reveal through its duration how many bytes agreed.
        if (!ConstantTimeEquals(digest.data(), bytes.data() + offset + 4 + n, digest.size()))
            throw EShError(QString::fromLatin1(SMACError));
    }
    ParsePayload(bytes, offset, decompressor);
}

// The padding length and the payload of a packet whose bytes are in clear at offset.
void TSsh2Packet::ParsePayload(const TBytes &bytes, int offset, ICompression *decompressor)
{
    const int padding = bytes[std::size_t(offset) + 4];
    // The padding must leave room for the padding-length byte itself.
    if (padding < MinPadding || padding > FPacketLength - 1)
        throw EShError(ShFormat(SInvalidPaddingLength, padding));
    // With a packet length of 12 and padding 4, 12 - 4 - 1 = 7 payload bytes remain; padding 11
    // leaves an empty payload, which is accepted.
    FPayloadLength = FPacketLength - padding - 1;
    // Sized for the largest packet at once, so later packets reuse it; after TakePayload has moved
    // the buffer out, it is allocated again here.
    if (FPayload.size() < std::size_t(std::max(FPayloadLength, MaxPacketLength)))
        FPayload.resize(std::size_t(std::max(FPayloadLength, MaxPacketLength)));
    if (!decompressor) {
        std::memcpy(FPayload.data(), bytes.data() + offset + 5, std::size_t(FPayloadLength));
        return;
    }
    // A failed decompression raises: the stream state is lost, so the connection must end.
    int room = int(FPayload.size());
    TBytes input(bytes.begin() + offset + 5, bytes.begin() + offset + 5 + FPayloadLength);
    decompressor->Decompress(input, 0, FPayloadLength, FPayload, 0, room);
    FPayloadLength = room;
}

TBytes TSsh2Packet::PayloadBytes() const
{
    return TBytes(FPayload.begin(), FPayload.begin() + FPayloadLength);
}

std::uint8_t TSsh2Packet::MessageType() const
{
    return FPayloadLength > 0 ? FPayload[0] : 0;
}

// --- handlers ---

void TSynchronizedHandlerBase::SetClosed()
{
    const std::lock_guard lock(FStateLock);
    FState = hsClosed;
    FEvent.SetEvent();
}

void TSynchronizedHandlerBase::SetError(const QString &text)
{
    const std::lock_guard lock(FStateLock);
    FState = hsError;
    FErrorText = text;
    FEvent.SetEvent();
}

void TSynchronizedHandlerBase::SetDataAvailable()
{
    const std::lock_guard lock(FStateLock);
    FState = hsDataAvailable;
    FEvent.SetEvent();
}

int TSynchronizedHandlerBase::State() const
{
    const std::lock_guard lock(FStateLock);
    return FState;
}

QString TSynchronizedHandlerBase::ErrorText() const
{
    const std::lock_guard lock(FStateLock);
    return FErrorText;
}

// Moving the packet out leaves the caller's pointer empty. The packet is queued before the event
// is set, so a woken thread finds it unless PopPacket has already taken it.
void TSynchronizedSsh2PacketHandler::PacketReceived(std::unique_ptr<TSsh2Packet> &packet)
{
    {
        const std::lock_guard lock(FListLock);
        FPackets.push_back(std::move(packet));
    }
    SetDataAvailable();
}

std::unique_ptr<TSsh2Packet> TSynchronizedSsh2PacketHandler::PopPacket()
{
    const std::lock_guard lock(FListLock);
    if (FPackets.empty())
        return nullptr;
    auto packet = std::move(FPackets.front());
    FPackets.pop_front();
    // The event stays set while packets remain, so a reader can take several after one wake-up.
    if (FPackets.empty())
        FEvent.Reset();
    return packet;
}

bool TSynchronizedSsh2PacketHandler::HasPacket() const
{
    const std::lock_guard lock(FListLock);
    return !FPackets.empty();
}

} // namespace tolvane
