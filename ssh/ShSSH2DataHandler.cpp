/*
 * Cuts the received byte stream into packets and passes each one to the current packet handler.
 * OnData repeats TryParse until the buffered bytes no longer hold a whole packet, while
 * ExtractPacket takes a single one for its caller. Until SetDecryption supplies a decryptor,
 * packets are read in clear; the sequence number counts both kinds, because it enters the MAC.
 */
#include "ssh/ShSSH2DataHandler.h"
#include "ssh/ShConsts.h"

namespace tolvane {

TSsh2DataHandler::TSsh2DataHandler()
    : FPacketHandler(std::make_shared<TSynchronizedSsh2PacketHandler>())
{
}

TSsh2DataHandler::~TSsh2DataHandler() = default;

void TSsh2DataHandler::SetPacketHandler(std::shared_ptr<TSsh2PacketHandler> handler)
{
    const std::lock_guard lock(FHandlerLock);
    FPacketHandler = std::move(handler);
}

// The returned copy shares ownership, so a handler replaced during a call lives until that call
// ends.
std::shared_ptr<TSsh2PacketHandler> TSsh2DataHandler::PacketHandler() const
{
    const std::lock_guard lock(FHandlerLock);
    return FPacketHandler;
}

// Belongs between two packets: FFirstBlockDecrypted and FSequence keep their values, so a packet
// whose first block the old decryptor has handled could not be finished with the new one.
void TSsh2DataHandler::SetDecryption(ICryptoTransformPtr decryptor, HashTransformPtr mac)
{
    FDecryptor = std::move(decryptor);
    FMAC = std::move(mac);
}

void TSsh2DataHandler::SetDecompressor(ICompressionPtr decompressor)
{
    FDecompressor = std::move(decompressor);
}

bool TSsh2DataHandler::TryParse(TDataPacket &data, int &missing)
{
    missing = 0;
    const int available = data.WritePos - data.ReadPos;
    if (available <= 0)
        return false;
    // Empty at first and after a handler or ExtractPacket has moved the packet out.
    if (!FPacket)
        FPacket = std::make_unique<TSsh2Packet>();
    if (!FDecryptor) {
        if (available < 4) {
            missing = 4 - available;
            return false;
        }
        const int n = int(TSshUtil::GetUInt32BE(data.Buffer, data.ReadPos));
        // The length itself is checked, before any byte of the body is waited for.
        if (n < 1 || n > TSsh2Packet::MaxPacketLength || (4 + n) % 8 != 0)
            throw EShError(ShFormat(SInvalidPacketSize, n));
        missing = n + 4 - available;
        if (missing > 0)
            return false;
        missing = 0;
        FPacket->Parse(data.Buffer, data.ReadPos, n);
        data.ReadPos += 4 + n;
        ++FSequence;
        return true;
    }
    const int block = FDecryptor->InputBlockSize();
    if (available < block) {
        missing = block - available;
        return false;
    }
    // Runs once per packet: the flag outlives a return for missing bytes, and a second pass over
    // the same block would garble the length.
    if (!FFirstBlockDecrypted) {
        FDecryptor->TransformInPlace(data.Buffer, data.ReadPos, block);
        FFirstBlockDecrypted = true;
    }
    const int n = int(TSshUtil::GetUInt32BE(data.Buffer, data.ReadPos));
    if (n < 1 || n > TSsh2Packet::MaxPacketLength || (4 + n) % block != 0)
        throw EShError(ShFormat(SInvalidPacketSize, n));
    const int macLength = FMAC ? FMAC->HashSize() : 0;
    // With n = 28, a 20-byte MAC and 16 bytes available, 20 + 28 + 4 - 16 = 36 bytes are missing.
    // A negative result means that later bytes are already buffered, hence the reset to 0.
    missing = macLength + n + 4 - available;
    if (missing > 0)
        return false;
    missing = 0;
    FPacket->ParseEncrypted(data.Buffer, data.ReadPos, FSequence, FDecompressor.get(), FMAC.get(),
                            FDecryptor.get());
    data.ReadPos += 4 + n + macLength;
    FFirstBlockDecrypted = false;
    ++FSequence;
    return true;
}

std::unique_ptr<TSsh2Packet> TSsh2DataHandler::ExtractPacket(TDataPacket &data, int &missing)
{
    if (!TryParse(data, missing))
        return nullptr;
    return std::move(FPacket);
}

void TSsh2DataHandler::OnData(TDataPacket &data, int &missing)
{
    while (TryParse(data, missing)) {
        // The handler may take the packet (the list handler does); otherwise it is reused.
        if (auto handler = PacketHandler())
            handler->PacketReceived(FPacket);
    }
    data.Compact();
}

void TSsh2DataHandler::OnClosed()
{
    if (auto handler = PacketHandler())
        handler->OnClosed();
}

void TSsh2DataHandler::OnError(const QString &text)
{
    if (auto handler = PacketHandler())
        handler->OnError(text);
}

} // namespace tolvane
