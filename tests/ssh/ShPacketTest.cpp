// The packet layer without a server: framing, length and padding checks, MAC, packets that
// arrive in pieces, and the receive buffer.
#include "ShTestUtil.h"

#include "ssh/ShAlgorithmSupport.h"
#include "ssh/ShConsts.h"
#include "ssh/ShReceiveBuffer.h"
#include "ssh/ShSSH2DataHandler.h"
#include "ssh/ShSymmetricAlgorithm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>

namespace tolvane {

using namespace test;

namespace {

// Both directions of one set of keys, as the two ends of a connection hold them.
struct TKeys
{
    // Key, IV and MAC key have the lengths the chosen algorithms ask for and are filled with fixed
    // bytes, so both ends made from one TKeys match and every run gives the same wire bytes.
    TKeys(TShSymmetricAlgorithm cipher, int mac)
        : Cipher(cipher), Mac(mac), Key(std::size_t(CipherFactory::GetKeySize(cipher)), 0x42),
          IV(std::size_t(CipherFactory::GetBlockSize(cipher)), 0x17),
          MacKey(std::size_t(MACFactory::GetMACSize(mac)), 0x5A)
    {
    }
    // Each call makes a new transform that starts from the stored IV. A test keeps one encryptor
    // for a run of packets and takes a new one when it starts a new handler.
    ICryptoTransformPtr Encryptor() const
    {
        return TSymmetricAlgorithm::CreateEncryptor(CipherFactory::CreateCipher(true, Cipher, IV, Key));
    }
    ICryptoTransformPtr Decryptor() const
    {
        return TSymmetricAlgorithm::CreateDecryptor(CipherFactory::CreateCipher(true, Cipher, IV, Key));
    }
    HashTransformPtr MAC() const { return MACFactory::CreateMAC(Mac, MacKey); }
    TShSymmetricAlgorithm Cipher;
    int Mac;
    TBytes Key, IV, MacKey;
};

// The wire bytes of one packet, as the sending side builds them.
TBytes Wire(const TBytes &payload, ICryptoTransform *encryptor, HashTransform *mac,
            std::uint32_t sequence, int blockSize)
{
    TSsh2Packet packet;
    packet.Build(payload, 0, int(payload.size()), nullptr, nullptr, mac ? mac->HashSize() : 0,
                 blockSize);
    // The MAC covers the plain packet and its sequence number, so it must be computed before the
    // encryption below changes those bytes in place.
    if (mac)
        packet.ComputeMAC(*mac, sequence);
    // Bytes() starts with four bytes that are not sent. Encryption begins after them and takes the
    // length field and the body, PacketLength() + 4 bytes, which leaves the MAC unencrypted.
    if (encryptor)
        encryptor->TransformInPlace(const_cast<TBytes &>(packet.Bytes()), 4, packet.PacketLength() + 4);
    return TBytes(packet.Bytes().begin() + 4, packet.Bytes().begin() + 4 + packet.WireLength());
}

// Plays the part of a socket receive: the bytes land at WritePos, which moves on by count. from +
// count must stay within bytes.
void Append(TDataPacket &data, const TBytes &bytes, std::size_t from, std::size_t count)
{
    data.EnsureRoom(int(count));
    std::memcpy(data.Buffer.data() + data.WritePos, bytes.data() + from, count);
    data.WritePos += int(count);
}

// Writes any length into the header but keeps the body between 1 and 64 bytes. Length 0 still
// gives 5 bytes, so bytes[4] exists for the padding, and 0xFFFFFFF8 gives 68 bytes instead of
// about 4 GB.
TBytes RawPacket(std::uint32_t length, std::uint8_t padding)
{
    TBytes bytes(4 + std::size_t(std::clamp<std::uint32_t>(length, 1, 64)), 0);
    TSshUtil::PutUInt32BE(bytes, length, 0);
    bytes[4] = padding;
    return bytes;
}

} // namespace

TEST(TSsh2PacketTest, EmptyPayloadGetsElevenBytesOfPadding)
{
    TSsh2Packet packet;
    // The length field and the padding-length byte take 5 bytes. Filling up to 8 would need 3
    // bytes of padding, below the minimum of 4, so another block is added: 3 + 8 = 11, and the
    // packet length is 1 + 0 + 11 = 12.
    packet.Build(TBytes(), 0, 0, nullptr, nullptr, 0, 8);
    EXPECT_EQ(packet.PacketLength(), 12);
    EXPECT_EQ(packet.Bytes()[8], 11);
    // A payload of 11 already ends on a block boundary, 4 + 1 + 11 = 16, and must still be padded,
    // because no padding at all is below the minimum of 4.
    for (const int count : {1, 5, 11, 12, 100, 32768}) {
        for (const int block : {8, 16}) {
            packet.Build(TBytes(std::size_t(count)), 0, count, nullptr, nullptr, 0, block);
            EXPECT_EQ((4 + packet.PacketLength()) % block, 0) << count << " " << block;
            EXPECT_GE(packet.Bytes()[8], 4);
        }
    }
}

TEST(TSsh2PacketTest, PacketsRoundTripThroughEveryCipherAndMac)
{
    for (const TShSymmetricAlgorithm cipher : {saAES128CTR, saAES256CTR, saAES128, saTripleDES, saBlowfish, saCast128}) {
        for (const int mac : {macHmacSha1, macHmacSha256}) {
            SCOPED_TRACE(CipherFactory::CipherToName(cipher).toStdString() + " "
                         + CipherFactory::MACToName(mac).toStdString());
            const TKeys keys(cipher, mac);
            // One encryptor and one MAC serve all three packets. The cipher state runs on from
            // packet to packet, so they must be extracted in the order they were built.
            auto encryptor = keys.Encryptor();
            auto sendMac = keys.MAC();
            const int block = CipherFactory::GetBlockSize(cipher);
            TSsh2DataHandler handler;
            handler.SetDecryption(keys.Decryptor(), keys.MAC());
            TDataPacket data;
            // Three packets, the second one fed a byte at a time across receives.
            const TBytes payloads[] = {Text("first"), TBytes(5000, 0xAB), Text("third")};
            for (std::uint32_t i = 0; i < 3; ++i) {
                const TBytes wire = Wire(payloads[i], encryptor.get(), sendMac.get(), i, block);
                int missing = 0;
                std::unique_ptr<TSsh2Packet> packet;
                if (i == 1) {
                    // ExtractPacket meets the same unfinished packet thousands of times here. It
                    // must not decrypt the first block again on a later call, or its cipher state
                    // would run ahead of the sender's. The assertion at the top of the loop shows
                    // that no packet comes out before its last byte.
                    for (std::size_t at = 0; at < wire.size(); ++at) {
                        ASSERT_FALSE(packet);
                        Append(data, wire, at, 1);
                        packet = handler.ExtractPacket(data, missing);
                        if (!packet) {
                            EXPECT_GT(missing, 0);
                        }
                    }
                } else {
                    Append(data, wire, 0, wire.size());
                    packet = handler.ExtractPacket(data, missing);
                }
                ASSERT_TRUE(packet);
                EXPECT_EQ(packet->PayloadBytes(), payloads[i]);
                data.Compact();
            }
            // The handler counts packets, not calls. Its count has to match the i given to Wire,
            // or the MAC check would refuse the packet.
            EXPECT_EQ(handler.SequenceNumber(), 3u);
        }
    }
}

TEST(TSsh2PacketTest, LengthsAreCheckedBeforeTheBodyArrives)
{
    // No decryption is set, so the handler reads these bytes as they are. The length field counts
    // towards the 8-byte blocks: 12 + 4 = 16 passes and 13 + 4 = 17 does not. 0xFFFFFFF8 is
    // reported as the signed value -8.
    const struct
    {
        std::uint32_t length;
        std::uint8_t padding;
        const char *error;
    } cases[] = {
        {0, 4, "Packet size 0 is invalid"},
        {35841, 4, "Packet size 35841 is invalid"},
        {0xFFFFFFF8u, 4, "Packet size -8 is invalid"},
        {13, 4, "Packet size 13 is invalid"}, // not a whole number of blocks
        {12, 3, "Padding length 3 is invalid"},
        {12, 12, "Padding length 12 is invalid"}, // no room for the padding-length byte
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        TSsh2DataHandler handler;
        TDataPacket data;
        const TBytes raw = RawPacket(c.length, c.padding);
        Append(data, raw, 0, raw.size());
        int missing = 0;
        EXPECT_EQ(ErrorOf([&] { handler.ExtractPacket(data, missing); }), c.error);
    }
    // The largest packet waits for its body instead of being refused.
    TSsh2DataHandler handler;
    TDataPacket data;
    const TBytes raw = RawPacket(35836, 4);
    // Only 8 of the packet's 35836 + 4 = 35840 bytes are supplied. They hold the length and the
    // padding length, so both can be checked while 35832 bytes are still missing.
    Append(data, raw, 0, 8);
    int missing = 0;
    EXPECT_FALSE(handler.ExtractPacket(data, missing));
    EXPECT_EQ(missing, 35836 + 4 - 8);
}

TEST(TSsh2PacketTest, CorruptedMacOrCipherTextIsRefused)
{
    const TKeys keys(saAES128CTR, macHmacSha256);
    // The wire is 48 bytes: 4 + 1 + 7 + 4 of padding make one encrypted block of 16, and the
    // SHA-256 MAC adds 32. Position 1 lies in the length field, where counter mode carries the
    // flipped bit into the plain text and 12 becomes 65548. Positions 20 and 40 lie in the MAC.
    for (const std::size_t flip : {std::size_t(1), std::size_t(20), std::size_t(40)}) {
        auto encryptor = keys.Encryptor();
        auto mac = keys.MAC();
        TBytes wire = Wire(Text("payload"), encryptor.get(), mac.get(), 0, 16);
        ASSERT_LT(flip, wire.size());
        wire[flip] ^= 1;
        TSsh2DataHandler handler;
        handler.SetDecryption(keys.Decryptor(), keys.MAC());
        TDataPacket data;
        Append(data, wire, 0, wire.size());
        int missing = 0;
        const std::string error = ErrorOf([&] { handler.ExtractPacket(data, missing); });
        EXPECT_NE(error, "(no error)") << flip;
    }
}

TEST(TReceiveBufferTest, DataSpanningThreeChunksComesOutInOrder)
{
    TReceiveBuffer buffer(16);
    TBytes data(40);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i);
    buffer.Write(data, 0, 40);
    // 40 bytes fill chunks of 16, 16 and 8.
    EXPECT_EQ(buffer.ChunkCount(), 3);
    EXPECT_EQ(buffer.Available(), 40);
    // A null event means that the reader need not wait: 40 bytes are there, but 41 would need
    // another write.
    EXPECT_EQ(buffer.WaitEvent(40), nullptr);
    ASSERT_NE(buffer.WaitEvent(41), nullptr);
    TBytes out(40);
    EXPECT_EQ(buffer.Read(out, 0, 35), 35);
    // 35 bytes use up two chunks and 3 bytes of the third, which stays for its last 5.
    EXPECT_EQ(buffer.ChunkCount(), 1);
    EXPECT_EQ(buffer.Read(out, 35, 5), 5);
    EXPECT_EQ(out, data);
    EXPECT_EQ(buffer.Read(out, 0, 1), 0);
    buffer.Close();
    // After Close there is nothing left to wait for, so no event is given even though the buffer
    // is empty.
    EXPECT_EQ(buffer.WaitEvent(1), nullptr);
}

// The writer signals only a reader that waits, and after leaving the lock: a reader that waits
// for more than one byte, or that the writer races, is still woken every time.
TEST(TReceiveBufferTest, AWaitingReaderIsNeverLeftWaiting)
{
    TReceiveBuffer buffer(64);
    constexpr int Total = 200000;
    std::thread writer([&] {
        // The fixed seed repeats the piece sizes from run to run, so only the thread timing
        // varies. Pieces can be up to 300 bytes and then span several 64-byte chunks.
        std::mt19937 random(7);
        TBytes piece(300);
        for (int written = 0; written < Total;) {
            const int count = std::min(Total - written, int(random() % 300) + 1);
            // Each byte is the low byte of its position in the whole stream, so the reader can
            // check the order from its own total.
            for (int i = 0; i < count; ++i)
                piece[std::size_t(i)] = std::uint8_t(written + i);
            buffer.Write(piece, 0, count);
            written += count;
        }
    });
    TBytes block(97);
    int total = 0;
    bool inOrder = true;
    // The writer never closes the buffer, so asking for 13 bytes when fewer are left would wait
    // for data that never comes.
    while (total < Total) {
        // Waits for several bytes at a time where that many are still to come.
        if (ManualResetEvent *event = buffer.WaitEvent(std::min(13, Total - total))) {
            ASSERT_TRUE(event->WaitOne(15000)) << "left waiting at " << total;
        }
        const int n = buffer.Read(block, 0, int(block.size()));
        for (int i = 0; i < n; ++i)
            inOrder = inOrder && block[std::size_t(i)] == std::uint8_t(total + i);
        total += n;
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(buffer.Available(), 0);
}

} // namespace tolvane
