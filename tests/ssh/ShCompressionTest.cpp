#include "ShTestUtil.h"
#include "ssh/ShAlgorithmSupport.h"
#include "ssh/ShBase64.h"

#include <gtest/gtest.h>

namespace tolvane {

using test::ErrorOf;
using test::Text;

namespace {

std::string AsText(const TBytes &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(TBase64Test, EncodesGroupsWithPadding)
{
    const struct { const char *plain, *encoded; } cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(AsText(TBase64::Encode(Text(c.plain))), c.encoded);
        EXPECT_EQ(AsText(TBase64::Decode(Text(c.encoded))), c.plain);
    }
    TBytes all(256);
    for (int i = 0; i < 256; ++i)
        all[std::size_t(i)] = std::uint8_t(i);
    EXPECT_EQ(TBase64::Decode(TBase64::Encode(all)), all);
}

TEST(TBase64Test, DecodingSkipsForeignCharactersAndStopsAtPadding)
{
    TBytes all(200);
    for (int i = 0; i < 200; ++i)
        all[std::size_t(i)] = std::uint8_t(i * 13);
    const TBytes encoded = TBase64::Encode(all);
    TBytes wrapped;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (i > 0 && i % 64 == 0)
            wrapped.insert(wrapped.end(), {'\r', '\n'});
        wrapped.push_back(encoded[i]);
    }
    EXPECT_EQ(TBase64::Decode(wrapped), all);
    EXPECT_EQ(AsText(TBase64::Decode(Text("YQ==YWJj"))), "a");
    EXPECT_EQ(AsText(TBase64::Decode(Text("Y W\tJ\xC3\xA9j"))), "abc"); // high bytes skipped
    EXPECT_EQ(AsText(TBase64::Decode(Text("YWJjZ"))), "abc"); // an incomplete group
    TBytes part;
    TBase64::Decode(Text("xxYWJjxx"), 2, 4, part);
    EXPECT_EQ(AsText(part), "abc");
    EXPECT_THROW(TBase64::Decode(Text("YWJj"), 2, 4, part), EShError);
}

TEST(TCompressionTest, PacketsSurviveOneAfterTheOther)
{
    TCompression sender, receiver;
    std::string previous;
    for (int packet = 0; packet < 20; ++packet) {
        SCOPED_TRACE(packet);
        std::string text = "packet " + std::to_string(packet) + " " + std::string(std::size_t(packet * 37), 'x');
        if (packet % 3 == 0)
            text += previous; // the dictionary carries over
        const TBytes plain = Text(text.c_str());
        TBytes compressed(plain.size() + 64);
        int compressedCount = int(compressed.size()) - 5;
        sender.Compress(plain, 0, int(plain.size()), compressed, 5, compressedCount);
        TBytes restored(plain.size() + 10);
        int restoredCount = int(restored.size());
        receiver.Decompress(compressed, 5, compressedCount, restored, 0, restoredCount);
        ASSERT_EQ(restoredCount, int(plain.size()));
        restored.resize(std::size_t(restoredCount));
        EXPECT_EQ(restored, plain);
        previous = text;
    }
}

TEST(TCompressionTest, TooSmallRoomRestartsTheStream)
{
    TCompression sender, receiver;
    TBytes plain(2000);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = std::uint8_t(i * 7919 % 251);
    TBytes output(16);
    int count = 16;
    EXPECT_EQ(ErrorOf([&] { sender.Compress(plain, 0, int(plain.size()), output, 0, count); }),
              "ZLib error: target buffer may be too small");
    // The next packet starts a fresh stream, which a fresh receiver reads.
    const TBytes small = Text("hello");
    TBytes compressed(100);
    count = 100;
    sender.Compress(small, 0, 5, compressed, 0, count);
    TBytes restored(100);
    int restoredCount = 100;
    receiver.Decompress(compressed, 0, count, restored, 0, restoredCount);
    EXPECT_EQ(restoredCount, 5);
    // A decompression into too little room fails the same way.
    TCompression big;
    TBytes packed(4000);
    int packedCount = 4000;
    big.Compress(plain, 0, int(plain.size()), packed, 0, packedCount);
    TCompression reader;
    TBytes room(100);
    int roomCount = 100;
    EXPECT_THROW(reader.Decompress(packed, 0, packedCount, room, 0, roomCount), EZLibError);
    // Garbage is refused as a decompression error, not read.
    TCompression garbage;
    const TBytes junk(20, 0xFF);
    roomCount = 100;
    EXPECT_THROW(garbage.Decompress(junk, 0, 20, room, 0, roomCount), EZDecompressionError);
    EXPECT_THROW(garbage.Decompress(junk, 10, 20, room, 0, roomCount), EShError);
    // A stream that asks for a preset dictionary is no failure of the data but one that does
    // not fit; a compression given no room at all fails as a compression.
    const TBytes needsDictionary{0x78, 0x20, 0, 0, 0, 1, 0x4B, 0x04, 0x00};
    TCompression dictionary;
    roomCount = 100;
    EXPECT_EQ(ErrorOf([&] {
                  dictionary.Decompress(needsDictionary, 0, int(needsDictionary.size()), room, 0,
                                        roomCount);
              }),
              "ZLib error: target buffer may be too small");
    TCompression noRoom;
    TBytes none(1);
    int zero = 0;
    EXPECT_THROW(noRoom.Compress(plain, 0, 100, none, 0, zero), EZCompressionError);
    EXPECT_EQ(ErrorOf([&] { noRoom.Compress(plain, 0, 100, none, 0, zero); }), "Error");
}

// A compressed packet that exactly fills the room is written like any other, first in its
// stream or later in it; a room one or more bytes short refuses it, however the last bits of
// its flush fall (the output then may hold the whole block and lack only the flush's end).
TEST(TCompressionTest, ACompressedPacketFitsARoomOfExactlyItsSize)
{
    const char *const texts[] = {
        "payload",
        "abcabcaabbccbacbbbacabcbaacbbcabbacabcbacbbbcacbacbabbcacbacbbacbacabcbbacb",
        "hex 3f9a0c77e1b2d4f6a8c0e2f4a6b8c0d2e4f6a8b0c2d4e6f8a0b2c4d6e8f0a2b4c6d8e0f2a4b6",
    };
    for (const char *text : texts) {
        const TBytes plain = Text(text);
        // Twin streams: the wide one shows each packet's size, the other gets exactly that room.
        TCompression wide;
        for (int packet = 0; packet < 2; ++packet) {
            TBytes whole(4096);
            int size = int(whole.size());
            wide.Compress(plain, 0, int(plain.size()), whole, 0, size);
            whole.resize(std::size_t(size));
            for (int room = size - 3; room <= size + 1; ++room) {
                SCOPED_TRACE(std::string(text) + " packet " + std::to_string(packet) + " room "
                             + std::to_string(room));
                TCompression sender;
                for (int earlier = 0; earlier < packet; ++earlier) {
                    TBytes sent(4096);
                    int sentCount = int(sent.size());
                    sender.Compress(plain, 0, int(plain.size()), sent, 0, sentCount);
                }
                TBytes output(std::size_t(room) + 4, 0xEE);
                int count = room;
                if (room < size) {
                    EXPECT_EQ(ErrorOf([&] {
                                  sender.Compress(plain, 0, int(plain.size()), output, 2, count);
                              }),
                              "ZLib error: target buffer may be too small");
                    continue;
                }
                sender.Compress(plain, 0, int(plain.size()), output, 2, count);
                ASSERT_EQ(count, size);
                EXPECT_EQ(TBytes(output.begin() + 2, output.begin() + 2 + size), whole);
                EXPECT_EQ(output[std::size_t(room) + 2], 0xEE); // nothing past the room
            }
        }
    }
}

TEST(TCompressionTest, OutputThatExactlyFillsTheRoomIsNoError)
{
    TCompression sender, receiver;
    const TBytes plain(300, 'q');
    TBytes compressed(400);
    int count = 400;
    sender.Compress(plain, 0, 300, compressed, 0, count);
    TBytes restored(300);
    int restoredCount = 300;
    receiver.Decompress(compressed, 0, count, restored, 0, restoredCount);
    EXPECT_EQ(restoredCount, 300);
    EXPECT_EQ(restored, plain);
}

} // namespace tolvane
