#pragma once
#include "ssh/ShSSH2Packet.h"

#include <memory>
#include <mutex>

// Turns the bytes the socket received into packets: length checks, decryption, MAC check and
// decompression, one packet at a time, with the incoming sequence number.

namespace tolvane {

class TSsh2DataHandler : public IByteArrayHandler
{
public:
    TSsh2DataHandler();
    ~TSsh2DataHandler() override;

    // Replaces (and frees) the packet handler.
    void SetPacketHandler(std::shared_ptr<TSsh2PacketHandler> handler);
    std::shared_ptr<TSsh2PacketHandler> PacketHandler() const;
    void SetDecryption(ICryptoTransformPtr decryptor, HashTransformPtr mac);
    void SetDecompressor(ICompressionPtr decompressor);

    // Parses the packet whose bytes are complete in data; false with the count of bytes still
    // missing otherwise.
    bool TryParse(TDataPacket &data, int &missing);
    // The next packet, taken by the caller, or none (missing tells how many bytes lack).
    std::unique_ptr<TSsh2Packet> ExtractPacket(TDataPacket &data, int &missing);

    void OnData(TDataPacket &data, int &missing) override;
    void OnClosed() override;
    void OnError(const QString &text) override;

    std::uint32_t SequenceNumber() const { return FSequence; }

private:
    // The handler, keys and current packet are touched by one thread at a time (the connecting
    // thread, then the receive thread); the handler reference itself is swapped by the
    // connecting thread while the receive thread may already read it.
    mutable std::mutex FHandlerLock;
    std::shared_ptr<TSsh2PacketHandler> FPacketHandler;
    bool FFirstBlockDecrypted = false;
    std::uint32_t FSequence = 0;
    ICryptoTransformPtr FDecryptor;
    HashTransformPtr FMAC;
    ICompressionPtr FDecompressor;
    std::unique_ptr<TSsh2Packet> FPacket;
};

} // namespace tolvane
