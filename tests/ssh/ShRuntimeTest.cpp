/*
 * Checks the helpers that the SSH code is built on: text encodings, UTF-8 conversion, byte-array
 * operations, string builders, a memory stream, an event and message formatting. Each test calls
 * the helpers directly with small fixed inputs and compares exact bytes or texts, so it needs
 * neither a server nor files. Many of them also step just past the end of an array and expect
 * EShError there. The tests share no state and can run in any order.
 */
#include "ssh/ShCLRClasses.h"
#include "ssh/ShConsts.h"
#include "ssh/ShDECUtil.h"
#include "ssh/ShSSHUtil.h"
#include "ssh/ShUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace tolvane {

namespace {

// Each value keeps only its low 8 bits, so 0x1FF would become 0xFF.
TBytes Bytes(std::initializer_list<int> values)
{
    TBytes bytes;
    for (int v : values)
        bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

} // namespace

TEST(ShEncodingTest, EachEncodingRoundTripsItsBytes)
{
    // The table below stores references to encodings, so these two are named locals that outlive
    // it.
    const CodePageEncoding windows1252(1252);
    const CodePageEncoding utf16be(1201);
    // The euro sign shows the difference between the encodings: it takes the three bytes E2 82 AC
    // in UTF-8 but the single byte 80 in code page 1252. The letter A shows the byte order: 41 00
    // for Unicode, 00 41 for code page 1201.
    const struct
    {
        const char *name;
        const Encoding &encoding;
        QString text;
        TBytes bytes;
    } cases[] = {
        {"unicode", Encoding::Unicode(), QStringLiteral("AB"), Bytes({0x41, 0, 0x42, 0})},
        {"utf8", Encoding::UTF8(), QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"),
         Bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC})},
        {"default is utf8", Encoding::Default(), QString::fromUtf8("\xC3\xA9"),
         Bytes({0xC3, 0xA9})},
        {"cp1252", windows1252, QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"), Bytes({0xE9, 0x80})},
        {"cp1201", utf16be, QStringLiteral("A"), Bytes({0x00, 0x41})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.encoding.GetBytes(c.text), c.bytes);
        EXPECT_EQ(c.encoding.GetString(c.bytes), c.text);
        // The ANSI form is UTF-8 whatever the source encoding is: E9 80 in code page 1252 comes
        // back as C3 A9 E2 82 AC.
        EXPECT_EQ(c.encoding.GetAnsiString(c.bytes), c.text.toUtf8());
        EXPECT_TRUE(c.encoding.GetBytes(QString()).empty());
        EXPECT_TRUE(c.encoding.GetString(TBytes()).isEmpty());
    }
}

TEST(ShEncodingTest, AnsiTextPassesThroughTheDefaultEncodingUnchanged)
{
    // 8-bit text that is not valid UTF-8 still reaches the wire byte for byte.
    const QByteArray raw("\xFF\x01", 2);
    // FF cannot occur in valid UTF-8, so a detour through decoded text would change it. The
    // QByteArray overload has to copy the bytes as they are.
    EXPECT_EQ(Encoding::Default().GetBytes(raw), Bytes({0xFF, 0x01}));
    EXPECT_EQ(Encoding::Default().GetAnsiStringRange(Bytes({0x61, 0xFF, 0x62}), 1, 1),
              QByteArray("\xFF", 1));
    // A start equal to the length is allowed as long as the count is 0.
    EXPECT_EQ(Encoding::Default().GetAnsiStringRange(Bytes({0x61}), 1, 0), QByteArray());
}

TEST(ShEncodingTest, RangedConversionsStayInsideTheirArrays)
{
    TBytes small(3);
    // The arguments are text, first character, character count, target and first target byte.
    // Character 1 is "A", which fills bytes 1 and 2 and leaves byte 0 alone; the result is the
    // number of bytes written.
    EXPECT_EQ(Encoding::Unicode().GetBytes(QStringLiteral("xAB"), 1, 1, small, 1), 2);
    EXPECT_EQ(small, Bytes({0, 0x41, 0}));
    // Two characters need four bytes; from index 1 only two are left.
    EXPECT_THROW(Encoding::Unicode().GetBytes(QStringLiteral("AB"), 0, 2, small, 1), EShError);
    // Four bytes do not fit into three. The next two calls fail on the source side instead: 1 + 2
    // passes the end of two characters, and 2 + 2 the end of three bytes.
    EXPECT_THROW(Encoding::Default().GetBytes(QByteArray("abcd"), 0, 4, small, 0), EShError);
    EXPECT_THROW(Encoding::Default().GetBytes(QByteArray("ab"), 1, 2, small, 0), EShError);
    EXPECT_THROW(Encoding::Unicode().GetStringRange(small, 2, 2), EShError);
    // Each of the two characters takes one byte in code page 1252, but from index 2 only one byte
    // is left.
    EXPECT_THROW(CodePageEncoding(1252).GetBytes(QStringLiteral("\u00e9\u00e9"), 0, 2, small, 2),
                 EShError);
    // The default encoding narrows the chosen characters, so a character may take more bytes.
    EXPECT_EQ(Encoding::Default().GetBytes(QString::fromUtf8("a\xC3\xA9"), 1, 1, small, 0), 2);
    EXPECT_EQ(small[0], 0xC3);
    EXPECT_EQ(small[1], 0xA9);
}

TEST(ShEncodingTest, UnsupportedAndUnconvertibleInputRaises)
{
    TBytes bytes(8);
    // The target has plenty of room, so the error comes from the ranged form itself, which the
    // UTF-8 encoding does not offer for either text type. Its whole-text GetBytes works.
    EXPECT_THROW(Encoding::UTF8().GetBytes(QStringLiteral("a"), 0, 1, bytes, 0), EShError);
    EXPECT_THROW(Encoding::UTF8().GetBytes(QByteArray("a"), 0, 1, bytes, 0), EShError);
    // The character has no code in code page 1252, and the conversion raises instead of putting in
    // a substitute.
    EXPECT_THROW(CodePageEncoding(1252).GetBytes(QStringLiteral("\u65e5")), EShError);
    EXPECT_THROW(CodePageEncoding(-5).GetBytes(QStringLiteral("a")), EShError);
}

TEST(ShEncodingTest, MaxByteCounts)
{
    EXPECT_EQ(Encoding::Default().GetMaxByteCount(5), 5);
    EXPECT_EQ(Encoding::Unicode().GetMaxByteCount(5), 10);
    // Three bytes for each UTF-16 unit are enough for UTF-8: a four-byte character takes two
    // units, for which six bytes are counted.
    EXPECT_EQ(Encoding::UTF8().GetMaxByteCount(5), 15);
    EXPECT_EQ(CodePageEncoding(1201).GetMaxByteCount(5), 10);
    EXPECT_EQ(CodePageEncoding(1252).GetMaxByteCount(5), 5);
}

TEST(ShUtf8Test, CountedConversionsNeverSplitACharacter)
{
    const std::u16string text = u"a\u00e9\U0001F600"; // 1 + 2 + 4 UTF-8 bytes
    // Without a target the call only measures. The result includes the terminating zero: 7 + 1 =
    // 8.
    EXPECT_EQ(UnicodeToUtf8(nullptr, 0, text.data(), int(text.size())), 8);
    // The room must hold the terminator too. With room 7 the four-byte character no longer fits
    // behind the first three bytes, so 3 + 1 = 4 are written; with room 3 the two-byte character
    // is left out and 1 + 1 = 2 remain.
    const struct { int room, written; const char *expected; } cases[] = {
        {9, 8, "a\xC3\xA9\xF0\x9F\x98\x80"}, {8, 8, "a\xC3\xA9\xF0\x9F\x98\x80"},
        {7, 4, "a\xC3\xA9"}, {3, 2, "a"}, {2, 2, "a"}, {1, 1, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.room);
        char out[16];
        // The filler makes a missing terminator visible, as the string comparison would run on
        // into the X characters.
        std::memset(out, 'X', sizeof out);
        EXPECT_EQ(UnicodeToUtf8(out, c.room, text.data(), int(text.size())), c.written);
        EXPECT_STREQ(out, c.expected);
    }

    const QByteArray utf8 = QString::fromStdU16String(text).toUtf8();
    // The text has four UTF-16 units, because the last character is a surrogate pair, and the
    // terminator makes five.
    EXPECT_EQ(Utf8ToUnicode(nullptr, 0, utf8.constData(), int(utf8.size())), 5);
    char16_t wide[8];
    EXPECT_EQ(Utf8ToUnicode(wide, 4, utf8.constData(), int(utf8.size())), 3); // pair left out
    EXPECT_EQ(std::u16string(wide), u"a\u00e9");
    EXPECT_EQ(Utf8ToUnicode(wide, 5, utf8.constData(), int(utf8.size())), 5);
    EXPECT_EQ(std::u16string(wide), text);
}

TEST(ShTextTest, SplitTextKeepsTheLastPiece)
{
    // The number of pieces is the number of separators plus one, so a trailing comma adds an empty
    // piece and an empty text gives one empty piece, not an empty list.
    const struct { const char *text; QStringList expected; } cases[] = {
        {"a,b,", {"a", "b", ""}}, {"", {""}}, {"aes128-cbc", {"aes128-cbc"}},
        {",x", {"", "x"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto list = SplitText(',', QByteArray(c.text));
        EXPECT_EQ(list->ToQStringList(), c.expected);
    }
}

TEST(ShTextTest, BytesToHexAndSearch)
{
    EXPECT_EQ(BytesToHex(Bytes({0x0A, 0xFF}), QStringLiteral(":")), QStringLiteral("0a:ff"));
    EXPECT_EQ(BytesToHex(TBytes(), QStringLiteral(":")), QString());
    // Positions count from 1 and 0 means not found, also for an empty needle, a start of 0 or a
    // start past the end. In the last case the nine characters of "SSH-2.0-x" come first, so the
    // line end is at 10.
    const struct { const char *needle, *haystack; int start, expected; } cases[] = {
        {"b", "abcb", 1, 2}, {"b", "abcb", 3, 4}, {"b", "abcb", 5, 0}, {"x", "abc", 1, 0},
        {"", "abc", 1, 0}, {"bc", "abc", 0, 0}, {"\r\n", "SSH-2.0-x\r\n", 1, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.haystack);
        EXPECT_EQ(PosExBytes(c.needle, c.haystack, c.start), c.expected);
    }
}

TEST(ShArrayUtilTest, CompareTellsLengthThenFirstDifference)
{
    EXPECT_EQ(ArrayUtil::Compare(TBytes(), TBytes()), 0);
    // Arrays of different length are told apart by their lengths, here 3 and 5, although the
    // contents are all zero.
    EXPECT_EQ(ArrayUtil::Compare(TBytes(3), TBytes(5)), 2);
    // The first differing pair, 5 and 7, decides; the later 9 and 0 play no part.
    EXPECT_EQ(ArrayUtil::Compare(Bytes({1, 5, 9}), Bytes({1, 7, 0})), 2);
    EXPECT_EQ(ArrayUtil::CompareRange(Bytes({9, 1, 2}), 1, Bytes({1, 2}), 0, 2), 0);
    EXPECT_THROW(ArrayUtil::CompareRange(Bytes({1, 2}), 1, Bytes({1, 2}), 0, 2), EShError);

    TBytes word(6);
    // This call takes the value first and the array second, while the big-endian one below takes
    // the array first.
    ArrayUtil::PutUInt32LE(0x11223344, word, 1);
    EXPECT_EQ(word, Bytes({0, 0x44, 0x33, 0x22, 0x11, 0}));
    // Writing at index 2 overwrites three bytes of the earlier number and leaves its 0x44 at index
    // 1.
    TSshUtil::PutUInt32BE(word, 0xA1B2C3D4, 2);
    EXPECT_EQ(word, Bytes({0, 0x44, 0xA1, 0xB2, 0xC3, 0xD4}));
    EXPECT_EQ(TSshUtil::GetUInt32BE(word, 2), 0xA1B2C3D4u);
    // Four bytes from index 3 would need index 6, and the array ends at 5.
    EXPECT_THROW(TSshUtil::GetUInt32BE(word, 3), EShError);
    EXPECT_THROW(TSshUtil::PutUInt32BE(word, 1, -1), EShError);
    EXPECT_THROW(ArrayUtil::PutUInt32LE(1, word, 3), EShError);
}

TEST(ShByteFunctionsTest, CopiesAndReversals)
{
    TBytes data = Bytes({1, 2, 3, 4, 5});
    // The arguments are a start and a count, not an end: 1 and 3 turn 2, 3, 4 into 4, 3, 2.
    ReverseBytes(data, 1, 3);
    EXPECT_EQ(data, Bytes({1, 4, 3, 2, 5}));
    ZeroBytes(data, 3, 2);
    EXPECT_EQ(data, Bytes({1, 4, 3, 0, 0}));
    EXPECT_THROW(ReverseBytes(data, 3, 3), EShError);
    EXPECT_THROW(ZeroBytes(data, -1, 1), EShError);
    // The top bit comes back in at the bottom: 2 + 1 = 3. A count of 0 needs its own check, as a
    // plain shift by 32 bits is undefined in C++.
    EXPECT_EQ(RotateLeft32(0x80000001u, 1), 0x00000003u);
    EXPECT_EQ(RotateLeft32(0x12345678u, 0), 0x12345678u);
    EXPECT_EQ(SwapUInt32(0x11223344u), 0x44332211u);

    TBytes target(4);
    Buffer::BlockCopy(Bytes({7, 8, 9}), 1, target, 2, 2);
    EXPECT_EQ(target, Bytes({0, 0, 8, 9}));
    EXPECT_THROW(Buffer::BlockCopy(Bytes({7, 8, 9}), 1, target, 3, 2), EShError);
    EXPECT_THROW(Buffer::SetByte(target, 4, 1), EShError);

    void *block = Marshal::AllocHGlobal(4);
    // The block gets 2, 3, 4, and its fourth byte stays unset. The copy back starts at block
    // offset 1 and so reads just the 3 and the 4.
    Marshal::Copy(Bytes({1, 2, 3, 4}), 1, block, 0, 3);
    TBytes back(5);
    Marshal::Copy(block, 1, back, 2, 2);
    EXPECT_EQ(back, Bytes({0, 0, 3, 4, 0}));
    // Only the array end can be checked here, since a bare pointer carries no size: 4 + 2 passes
    // the 5 bytes.
    EXPECT_THROW(Marshal::Copy(block, 0, back, 4, 2), EShError);
    Marshal::FreeHGlobal(block);
}

TEST(ShBuilderTest, BuildersGrowAndReturnExactlyTheirText)
{
    WideStringBuilder wide(2);
    wide.Append(QStringLiteral("abc"));
    wide.Append(QStringLiteral("de"));
    EXPECT_EQ(wide.ToString(), QStringLiteral("abcde"));

    AnsiStringBuilder ansi(4);
    ansi.Append("abcdef"); // 6 + 0 + 4 / 2
    EXPECT_EQ(ansi.Capacity(), 8);
    // This fills the 8 characters exactly, so the capacity stays and the next character has to
    // make it grow.
    ansi.Append("gh");
    ansi.AppendChar('i'); // full: 8 + 8 / 2 + 1
    EXPECT_EQ(ansi.Capacity(), 13);
    EXPECT_EQ(ansi.ToString(), QByteArray("abcdefghi"));
    // From capacity 0 the same rule gives 0 + 0 / 2 + 1 = 1; growth by a factor alone would stay
    // at 0.
    AnsiStringBuilder empty(0);
    empty.AppendChar('x');
    EXPECT_EQ(empty.ToString(), QByteArray("x"));
}

TEST(ShMemoryStreamTest, WritesPastTheCapacityKeepEveryByte)
{
    MemoryStream stream(8);
    TBytes first(8), second(16);
    for (int i = 0; i < 8; ++i)
        first[i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 16; ++i)
        second[i] = static_cast<std::uint8_t>(100 + i);
    stream.Write(first, 0, 8);
    // The total of 24 is more than twice the capacity of 8, so the growth has to follow the need
    // and not just double.
    stream.Write(second, 0, 16);
    EXPECT_EQ(stream.Length(), 24);
    TBytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(stream.ToArray(), expected);

    // A count of zero or below writes nothing and raises nothing, while a range past the source
    // array (10 + 7 of 16) raises.
    stream.Write(second, 0, 0);
    stream.Write(second, 0, -1);
    EXPECT_EQ(stream.Length(), 24);
    EXPECT_THROW(stream.Write(second, 10, 7), EShError);
    stream.SetPosition(30); // beyond the end: the stream grows to it
    EXPECT_EQ(stream.Length(), 30);
    stream.SetLength(2);
    EXPECT_EQ(stream.ToArray(), Bytes({0, 1}));
}

TEST(ShWaitHandleTest, ManualResetEventStaysSetUntilReset)
{
    ManualResetEvent event(true);
    EXPECT_TRUE(event.WaitOne(0));
    // The second wait shows that a successful wait does not use up the signal.
    EXPECT_TRUE(event.WaitOne(0));
    event.Reset();
    EXPECT_FALSE(event.WaitOne(0));
    event.SetEvent();
    event.SetEvent();
    event.Reset(); // however often it was set
    EXPECT_FALSE(event.IsSet());

    // The event is clear here, so the wait below blocks until the thread sets it. The thread uses
    // the event by reference and has to be joined before the event goes out of scope.
    std::thread setter([&] { event.SetEvent(); });
    event.WaitOne();
    setter.join();
    EXPECT_TRUE(event.IsSet());
}

TEST(ShErrorTest, CatalogueFormatsFillTheirPlaces)
{
    // The code appears twice, in decimal and in hexadecimal: 111 is 6 * 16 + 15, so $6F.
    EXPECT_EQ(ShFormat(SSocketErrorOnConnecting, 111, 111),
              QStringLiteral("Socket error on connecting. WSAGetLastError return 111($6F)"));
    EXPECT_EQ(ShFormat(SInvalidIPAddress, "999.1.1.1"),
              QStringLiteral("999.1.1.1 is not a valid IP address"));
    EXPECT_EQ(ShFormat(SCannotCreateEvent, ""), QStringLiteral("Cannot create the  event"));
    EXPECT_EQ(TSshUtil::ClientVersion(true), QStringLiteral("SSH-2.0-Varnock-1.1"));
    EXPECT_EQ(TSshUtil::ClientVersion(false), QStringLiteral("SSH-1.5-Varnock-1.0"));
}

} // namespace tolvane
