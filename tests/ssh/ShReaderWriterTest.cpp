/*
 * Checks the SSH wire encoding from both sides: the stream's bytes against literal arrays, and the
 * reader against the stream's output and hand-made data. The stream only appends and grows its
 * buffer as needed, while the reader moves a position forward up to a limit. Values carry no type
 * on the wire, so reads must follow the order of the writes. A refused read or write must leave
 * the reader's position or the stream's length unchanged.
 */
#include "ssh/ShReaderWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace tolvane {

TEST(TSSHDataStreamTest, WritesTheWireForms)
{
    TSSH2DataStream stream;
    // A string is a four-byte big-endian length followed by its bytes.
    stream.WriteWString(QStringLiteral("abc"));
    EXPECT_EQ(stream.ToBytes(), (TBytes{0, 0, 0, 3, 'a', 'b', 'c'}));

    // An mpint is signed, so a magnitude whose top bit is set gets a zero byte in front: 0x80
    // takes two bytes and 0x7F one. {0, 0x80} already starts with a clear bit and gets nothing
    // more.
    const struct { TBytes magnitude, expected; } mpints[] = {
        {{0x80}, {0, 0, 0, 2, 0, 0x80}}, {{0x7F}, {0, 0, 0, 1, 0x7F}}, {{}, {0, 0, 0, 0}},
        {{0, 0x80}, {0, 0, 0, 2, 0, 0x80}}}; // leading zeros are written as they are
    for (const auto &c : mpints) {
        stream.Clear();
        stream.WriteMPIntBytes(c.magnitude);
        EXPECT_EQ(stream.ToBytes(), c.expected);
    }
    stream.Clear();
    stream.WriteMPInt(TBigInteger());
    stream.WriteMPInt(TBigInteger(0x8001));
    stream.WriteBoolean(true);
    stream.WriteString(TBytes{});
    // The byte goes out as it is. Conversion to UTF-8 would turn 0xE9 into two bytes and change
    // the length.
    stream.WriteAString(QByteArrayLiteral("\xE9"));
    EXPECT_EQ(stream.ToBytes(), (TBytes{0, 0, 0, 0, 0, 0, 0, 3, 0, 0x80, 0x01, 1, 0, 0, 0, 0,
                                        0, 0, 0, 1, 0xE9}));
    stream.Clear();
    // Here the prefix counts bits, not bytes, and there is no sign byte. 0x1FF has 9 bits, which
    // take (9 + 7) / 8 = 2 bytes; zero has 0 bits and no bytes.
    stream.WriteBitCountInteger(TBigInteger(0x1FF));
    stream.WriteBitCountInteger(TBigInteger());
    EXPECT_EQ(stream.ToBytes(), (TBytes{0, 0, 0, 9, 1, 0xFF, 0, 0, 0, 0}));
}

TEST(TSSHDataStreamTest, GrowsByItsCapacityUpTo1024OrByWhatIsMissing)
{
    TSSHDataStream stream;
    EXPECT_EQ(stream.Capacity(), 256);
    stream.WriteBytes(TBytes(300, 1));
    // The buffer grows by its own capacity, at most 1024, or by the missing amount if that is
    // larger. 300 bytes take 256 to 512, and 2100 bytes take 2048 to 3072. At 7100 bytes 4028 are
    // missing, more than 1024, so the capacity becomes exactly 7100.
    EXPECT_EQ(stream.Capacity(), 512);
    stream.WriteBytes(TBytes(300, 2));
    EXPECT_EQ(stream.Capacity(), 1024);
    stream.WriteBytes(TBytes(500, 3));
    EXPECT_EQ(stream.Capacity(), 2048);
    stream.WriteBytes(TBytes(1000, 4));
    EXPECT_EQ(stream.Capacity(), 3072);
    stream.WriteBytes(TBytes(5000, 5));
    EXPECT_EQ(stream.Capacity(), 2100 + 5000);
    EXPECT_EQ(stream.Length(), 7100);
    EXPECT_EQ(stream.ToBytes()[599], 2);
    // A part of bytes is written only from within them.
    stream.WriteBytes(TBytes{7, 8, 9}, 1, 2);
    EXPECT_EQ(stream.ToBytes().back(), 9);
    EXPECT_THROW(stream.WriteBytes(TBytes{7, 8, 9}, 2, 2), EShError);
    EXPECT_THROW(stream.WriteBytes(TBytes{7, 8, 9}, -1, 1), EShError);
    EXPECT_THROW(stream.WriteString(TBytes{7, 8, 9}, 2, 2), EShError);
    // Only the two bytes 8 and 9 were added to 7100. The refused WriteString must not leave its
    // length prefix behind either.
    EXPECT_EQ(stream.Length(), 7102);
}

TEST(TSSHDataReaderTest, ReadsWhatTheWriterWrote)
{
    TSSH2DataStream stream;
    stream.WriteByte(42);
    stream.WriteInt32(0xDEADBEEF);
    stream.WriteBoolean(false);
    stream.WriteString(TBytes{1, 2, 3});
    // The top bit of 0xFF is set, so this value also shows that the added zero byte does not
    // change what is read back.
    stream.WriteMPInt(TBigInteger::CreateFromString(QStringLiteral("FFEE0011223344"), 16));
    stream.WriteBitCountInteger(TBigInteger(12345));
    stream.WriteByte(7);
    TSSH2DataReader reader(stream.ToBytes());
    // Peeking leaves the position alone, so the next read returns the same byte.
    EXPECT_EQ(reader.PeekByte(), 42);
    EXPECT_EQ(reader.ReadMessageType(), 42);
    EXPECT_EQ(reader.ReadInt32(), 0xDEADBEEFu);
    EXPECT_FALSE(reader.ReadBoolean());
    EXPECT_EQ(reader.ReadString(), (TBytes{1, 2, 3}));
    EXPECT_EQ(TBigInteger::ToStringRadix(reader.ReadMPInt(), 16), QStringLiteral("FFEE0011223344"));
    EXPECT_EQ(reader.ReadBitCountInteger().ToString(), QStringLiteral("12345"));
    EXPECT_EQ(reader.Rest(), 1);
    EXPECT_EQ(reader.ReadRest(), TBytes{7});
    EXPECT_EQ(reader.Rest(), 0);
    reader.Reset();
    EXPECT_EQ(reader.ReadByte(), 42);
}

TEST(TSSHDataReaderTest, MPIntBytesDropOneLeadingZero)
{
    TSSH2DataReader reader(TBytes{0, 0, 0, 2, 0, 0x80, 0, 0, 0, 0, 9});
    EXPECT_EQ(reader.ReadMPIntBytes(), TBytes{0x80});
    EXPECT_EQ(reader.ReadMPIntBytes(), TBytes{});
    // Reading the 9 shows that both mpints used up exactly their own bytes, the empty one just its
    // length field.
    EXPECT_EQ(reader.ReadByte(), 9);
}

// Every refused read raises the same error and leaves the position where it was.
TEST(TSSHDataReaderTest, RefusesReadsBeyondTheLimit)
{
    // Lengths are taken as signed, so 0x80000000 and 0xFFFFFFFF count as negative. A bit count of
    // 17 needs (17 + 7) / 8 = 3 bytes, and only two follow.
    const struct { const char *name; TBytes bytes; std::function<void(TSSH2DataReader &)> read; } cases[] = {
        {"uint32 of three bytes", {1, 2, 3}, [](auto &r) { r.ReadInt32(); }},
        {"byte of nothing", {}, [](auto &r) { r.ReadByte(); }},
        {"peek of nothing", {}, [](auto &r) { r.PeekByte(); }},
        {"string longer than the data", {0, 0, 0, 5, 1, 2}, [](auto &r) { r.ReadString(); }},
        {"negative string length", {0x80, 0, 0, 0, 1}, [](auto &r) { r.ReadString(); }},
        {"huge string length", {0xFF, 0xFF, 0xFF, 0xFF}, [](auto &r) { r.ReadString(); }},
        {"mpint bytes beyond", {0, 0, 0, 3, 0, 1}, [](auto &r) { r.ReadMPIntBytes(); }},
        {"negative bit count", {0x80, 0, 0, 1, 1}, [](auto &r) { r.ReadBitCountInteger(); }},
        {"bit count beyond", {0, 0, 0, 17, 1, 2}, [](auto &r) { r.ReadBitCountInteger(); }},
        {"negative byte count", {1}, [](auto &r) { r.ReadBytes(-1); }},
        {"mpint beyond", {0, 0, 0, 9}, [](auto &r) { r.ReadMPInt(); }}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSSH2DataReader reader(c.bytes);
        try {
            c.read(reader);
            ADD_FAILURE() << "no error";
        } catch (const EShError &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Unexpected end of data packet"));
        }
        // In the string and mpint cases the length field itself can be read before the body is
        // refused, so those four bytes must be given back.
        EXPECT_EQ(reader.Position(), 0);
    }
}

TEST(TSSHDataReaderTest, NeverReadsBeyondItsLimit)
{
    // The limit of 5 ends right after the string, 4 + 1 bytes. The 6 and 7 are in the array but
    // must stay out of reach.
    TSSH2DataReader reader(TBytes{0, 0, 0, 1, 5, 6, 7}, 5);
    EXPECT_EQ(reader.ReadString(), TBytes{5});
    EXPECT_THROW(reader.ReadByte(), EShError);
    TSSH2DataReader rest(TBytes{1, 2, 3, 4}, 2);
    EXPECT_EQ(rest.ReadRest(), (TBytes{1, 2}));
    // The limit of 6 leaves two bytes after the length field, fewer than the four it announces,
    // although the array holds all four.
    TSSH2DataReader beyond(TBytes{0, 0, 0, 4, 1, 2, 3, 4}, 6);
    EXPECT_THROW(beyond.ReadString(), EShError);
}

} // namespace tolvane
