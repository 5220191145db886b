#pragma once
#include <QByteArray>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tolvane {

// Code pages by the names a declaration uses for them, and the converter that turns the bytes
// of a code page into UTF-8.
struct TCodepageInfo
{
    const char *Name;
    int CodePage;
    const char *Converter; // the iconv name
};

// Equal texts when ASCII letters are compared without regard to case.
bool SameTextAscii(std::string_view a, std::string_view b);

// The code page for a declared encoding name (without regard to case), 0 when the table has none.
int CodePageOfName(std::string_view name);
// The converter name for a code page of the table, empty when none.
const char *ConverterOfCodePage(int codePage);

// Turns bytes of one encoding into UTF-8 chunk by chunk; a character split between two chunks
// is kept until the next one arrives. Undecodable bytes become U+FFFD and are counted.
class TxdDecoder
{
public:
    enum TMethod { dmCopy, dmUtf16LE, dmUtf16BE, dmConverter };
    TxdDecoder();
    ~TxdDecoder();
    TxdDecoder(const TxdDecoder &) = delete;
    TxdDecoder &operator=(const TxdDecoder &) = delete;

    // False when the converter name is unknown; the decoder is then unchanged.
    bool Open(TMethod method, const QByteArray &converter = QByteArray());
    TMethod Method() const { return FMethod; }
    void Reset();
    // Appends the UTF-8 of bytes to out; when final, a pending incomplete character is
    // an error. Returns the number of decoding errors met.
    int Decode(const char *bytes, size_t count, bool final, QByteArray &out);

    // Converts UTF-8 to UTF-16 units in the given byte order; used by the writer too.
    static void Utf8ToUtf16(std::string_view text, bool bigEndian, QByteArray &out);

private:
    std::string_view JoinPending(const char *bytes, size_t count, QByteArray &joined);
    int DecodeUtf16(const char *chunk, size_t chunkSize, bool final, QByteArray &out);
    int DecodeConverter(const char *chunk, size_t chunkSize, bool final, QByteArray &out);

    TMethod FMethod = dmCopy;
    void *FHandle = nullptr; // iconv_t
    QByteArray FPending;     // bytes of an incomplete character
};

// Checks text that is read as UTF-8 as it arrives; a character split between two chunks carries
// its state over to the next one.
class TxdUtf8Check
{
public:
    static constexpr size_t Valid = size_t(-1);
    // The offset of the first character that is not UTF-8 (0 when it began in an earlier
    // chunk), Valid when there is none.
    size_t Feed(const char *bytes, size_t count);
    // True while a character is incomplete: at the end of the data that is an error too.
    bool Pending() const { return FNeed > 0; }
    void Reset() { FNeed = 0; }

private:
    int FNeed = 0;          // continuation bytes still expected
    size_t FHeld = 0;       // bytes of the current character seen so far
    unsigned char FLow = 0x80, FHigh = 0xBF; // the range of the next one
};

// Appends the UTF-8 form of a code point.
void AppendUtf8(QByteArray &out, uint32_t codePoint);

} // namespace tolvane
