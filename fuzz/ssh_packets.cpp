// Feeds arbitrary bytes, as received from a server, through the SSH-2 packet reader: in clear,
// with a decompressor, and with ciphers and MACs (CTR and CBC), cut into receives whose sizes
// the first byte chooses. Every packet that comes out must lie inside the limits the reader
// promises, and its payload is read with the wire decoder as a message would be.
#include "platform/UException.h"
#include "ssh/ShAlgorithmSupport.h"
#include "ssh/ShReaderWriter.h"
#include "ssh/ShSSH2DataHandler.h"
#include "ssh/ShSymmetricAlgorithm.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tolvane;

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "ssh_packets: %s\n", what);
        std::abort();
    }
}

struct TOptions
{
    TShSymmetricAlgorithm Cipher;
    int Mac;
    bool Keyed;
    bool Compressed;
};

constexpr TOptions Options[] = {
    {saTripleDES, macHmacSha1, false, false},
    {saTripleDES, macHmacSha1, false, true},
    {saAES128CTR, macHmacSha256, true, false},
    {saAES128, macHmacSha1, true, true},
};

void ReadMessage(const TSsh2Packet &packet)
{
    Check(packet.PayloadLength() >= 0 && packet.PayloadLength() <= int(packet.Payload().size()),
          "payload length outside its buffer");
    TSSH2DataReader reader(packet.PayloadBytes());
    try {
        reader.ReadByte();
        while (reader.Rest() > 0) {
            reader.ReadString();
            reader.ReadInt32();
            reader.ReadMPInt();
        }
    } catch (const Exception &) {
    }
}

void Feed(const std::uint8_t *data, std::size_t size, const TOptions &options)
{
    TSsh2DataHandler handler;
    if (options.Keyed) {
        const TBytes key(std::size_t(CipherFactory::GetKeySize(options.Cipher)), 0x42);
        const TBytes iv(std::size_t(CipherFactory::GetBlockSize(options.Cipher)), 0x17);
        const TBytes macKey(std::size_t(MACFactory::GetMACSize(options.Mac)), 0x5A);
        handler.SetDecryption(TSymmetricAlgorithm::CreateDecryptor(
                                  CipherFactory::CreateCipher(true, options.Cipher, iv, key)),
                              MACFactory::CreateMAC(options.Mac, macKey));
    }
    if (options.Compressed)
        handler.SetDecompressor(std::make_shared<TCompression>());
    const std::size_t piece = size > 0 ? std::size_t(data[0] % 64) + 1 : 1;
    TDataPacket buffer;
    try {
        for (std::size_t at = 0; at < size; at += piece) {
            const std::size_t count = std::min(piece, size - at);
            buffer.EnsureRoom(int(count));
            std::memcpy(buffer.Buffer.data() + buffer.WritePos, data + at, count);
            buffer.WritePos += int(count);
            int missing = 0;
            while (auto packet = handler.ExtractPacket(buffer, missing)) {
                Check(packet->PacketLength() >= 1 && packet->PacketLength() <= TSsh2Packet::MaxPacketLength,
                      "packet length outside the limits");
                ReadMessage(*packet);
            }
            Check(missing >= 0 && missing <= TDataPacket::MaxMissing, "missing count out of range");
            buffer.Compact();
        }
    } catch (const Exception &) {
        // a refused packet ends the connection; that is fine
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const TOptions &options : Options)
        Feed(data, size, options);
    return 0;
}
