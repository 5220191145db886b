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
// The converter for a declared name that is not in the table: the name itself, unless a
// Windows code page extends the encoding it names.
QByteArray ConverterOfName(std::string_view name);

// Turns bytes of one encoding into UTF-8 chunk by chunk; a character split between two chunks
// is kept until the next one arrives. Undecodable bytes become U+FFFD and are counted.
// A single-byte code page is read byte for byte through its own table of 256 characters: a
// converter may compose a letter and the mark after it into one presentation form, and the
// text would then hold other characters than the file.
class TxdDecoder
{
public:
    enum TMethod { dmCopy, dmUtf16LE, dmUtf16BE, dmConverter, dmTable };
    TxdDecoder();
    ~TxdDecoder();
    TxdDecoder(const TxdDecoder &) = delete;
    TxdDecoder &operator=(const TxdDecoder &) = delete;

    // False when the converter name is unknown; the decoder is then unchanged. A converter of
    // a single-byte code page is opened as dmTable.
    bool Open(TMethod method, const QByteArray &converter = QByteArray());
    TMethod Method() const { return FMethod; }
    void Reset();
    // Appends the UTF-8 of bytes to out; when final, a pending incomplete character is
    // an error. Returns the number of decoding errors met; where the first one's U+FFFD
    // stands, counted from out's size on entry, goes to firstError.
    int Decode(const char *bytes, size_t count, bool final, QByteArray &out,
               qsizetype *firstError = nullptr);

    // Converts UTF-8 to UTF-16 units in the given byte order; used by the writer too.
    static void Utf8ToUtf16(std::string_view text, bool bigEndian, QByteArray &out);

private:
    std::string_view JoinPending(const char *bytes, size_t count, QByteArray &joined);
    void DecodeUtf16(const char *chunk, size_t chunkSize, bool final, QByteArray &out);
    void DecodeConverter(const char *chunk, size_t chunkSize, bool final, QByteArray &out);
    void DecodeTable(const char *bytes, size_t count, QByteArray &out);
    // Fills the table from a converter that reads every byte on its own as one character or
    // as none; false for an encoding of several bytes per character or with shift states.
    bool BuildTable(const QByteArray &converter);
    // Appends U+FFFD for bytes that could not be read, and counts them.
    void AddError(QByteArray &out);

    static constexpr uint32_t NoCharacter = 0xFFFFFFFF;

    TMethod FMethod = dmCopy;
    void *FHandle = nullptr; // iconv_t
    QByteArray FPending;     // bytes of an incomplete character
    uint32_t FTable[256] = {};
    int FErrors = 0;            // errors of the current Decode call
    qsizetype FOutStart = 0;    // out's size when the current Decode call began
    qsizetype FFirstError = 0;  // where the call's first U+FFFD stands, from FOutStart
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
