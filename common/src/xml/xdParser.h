#pragma once
#include "common/src/xml/XmlTree.h"
#include "common/src/xml/xdDebug.h"
#include "common/src/xml/xdEncodings.h"

#include <array>
#include <cstdint>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tolvane {

class TxdStream;

// A set of bytes as a table: one lookup per byte is the cheapest test in a scanning loop.
constexpr std::array<bool, 256> ByteSet(std::string_view members)
{
    std::array<bool, 256> table{};
    for (char c : members)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}

// Bytes that end a name; the 0 is the sentinel at the end of the text.
inline constexpr auto NameStopBytes = ByteSet(std::string_view("\t\n\r />[\0", 8));
inline constexpr auto WhiteBytes = ByteSet("\t\n\r ");
// Bytes that end an attribute's name: its "=", or markup that no name may hold.
inline constexpr auto AttributeNameStopBytes = ByteSet(std::string_view("=<>\"'\0", 6));

// Reads an XML byte stream chunk by chunk, recognises its encoding, converts it to UTF-8 with
// line breaks normalised, and offers the reading steps from which the nodes build the grammar.
// The converted text ends with 0 bytes, a sentinel so that scanning loops need no bounds check
// and room for them to read sixteen bytes at a time; a 0 before the end is an ordinary byte of
// the data. Text before the current chunk is dropped at element starts, so memory holds a few
// chunks whatever the size of the file.
// Views returned by the reading steps stay valid until the next reading step.
class TxdXmlParser : public TxdDebugPersistent
{
public:
    static constexpr int EndOfData = -1;

    TxdXmlParser(TxdStream &source, int chunkSize, TXmlTree *owner);
    ~TxdXmlParser() override;
    TxdXmlParser(const TxdXmlParser &) = delete;
    TxdXmlParser &operator=(const TxdXmlParser &) = delete;

    void DetectEncoding();
    // Applies the encoding a declaration names.
    void DeclareEncoding(const QByteArray &name);

    int NextByte()
    {
        if (FPos < FEnd) [[likely]]
            return static_cast<unsigned char>(FText[FPos++]);
        return NextByteFilled();
    }
    void MoveBack()
    {
        Q_ASSERT(FPos > 0);
        if (FPos > 0)
            --FPos;
    }
    std::string_view ReadUntilByte(char stop, bool *found = nullptr);
    // Reads up to the first of two bytes; the byte met (or EndOfData) goes to stopped.
    std::string_view ReadUntilEither(char first, char second, int *stopped);
    std::string_view ReadUntilText(std::string_view text);
    // Reads an attribute's name up to its "=": a "<", ">" or quote met first ends it too, as
    // a lost character must not make the name swallow the markup after it. The byte that
    // ended the name (or EndOfData) goes to stopped.
    std::string_view ReadAttributeName(int *stopped)
    {
        const size_t start = FPos;
        const char *p = FText + FPos;
        while (!AttributeNameStopBytes[static_cast<unsigned char>(*p)])
            ++p;
        if (*p != 0) [[likely]] {
            FPos = size_t(p - FText) + 1;
            *stopped = static_cast<unsigned char>(*p);
            return {FText + start, FPos - 1 - start};
        }
        FPos = size_t(p - FText);
        return ReadAttributeNameOn(start, stopped);
    }
    std::string_view ReadName()
    {
        const size_t start = FPos;
        const char *p = FText + FPos;
        while (!NameStopBytes[static_cast<unsigned char>(*p)])
            ++p;
        FPos = size_t(p - FText);
        if (*p != 0) [[likely]]
            return {FText + start, FPos - start};
        return ReadNameOn(start);
    }
    int ReadWhiteSpace(std::string_view *white = nullptr)
    {
        const size_t start = FPos;
        const char *p = FText + FPos;
        while (WhiteBytes[static_cast<unsigned char>(*p)])
            ++p;
        FPos = size_t(p - FText);
        if (FPos < FEnd) [[likely]] {
            if (white)
                *white = {FText + start, FPos - start};
            return static_cast<unsigned char>(FText[FPos++]);
        }
        return ReadWhiteSpaceOn(start, white);
    }
    // Skips white space up to a "<" and stays before it; false, with nothing read, when
    // something else comes first or the text at hand ends first. Texts between tags are
    // mostly indentation, which this passes over without a copy or a trim.
    bool SkipBlankBeforeTag()
    {
        const char *p = FText + FPos;
#ifdef __SSE2__
        for (;; p += 16) {
            // Stops at a byte above 32 or a 0: the sentinel is one, so p never passes it.
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i above = _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(33)), bytes);
            const __m128i zero = _mm_cmpeq_epi8(bytes, _mm_setzero_si128());
            if (const int stops = _mm_movemask_epi8(_mm_or_si128(above, zero))) {
                p += __builtin_ctz(unsigned(stops));
                break;
            }
        }
#else
        while (static_cast<unsigned char>(*p) <= 32 && *p != 0)
            ++p;
#endif
        if (*p != '<')
            return false;
        FPos = size_t(p - FText);
        return true;
    }
    // Reads a quoted value that begins right at the position and ends in the text at hand
    // without a "<" before its closing quote; false with nothing read otherwise.
    bool ReadPlainQuoted(std::string_view *text, char *quote)
    {
        if (FPos >= FEnd)
            return false;
        const char q = FText[FPos];
        if (q != '"' && q != '\'')
            return false;
        const char *begin = FText + FPos + 1;
        const char *p = begin;
#ifdef __SSE2__
        const __m128i quotes = _mm_set1_epi8(q), less = _mm_set1_epi8('<');
        for (;; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quotes),
                                                           _mm_cmpeq_epi8(bytes, less)),
                                              _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
            if (const int stops = _mm_movemask_epi8(stop)) {
                p += __builtin_ctz(unsigned(stops));
                break;
            }
        }
#else
        while (*p != q && *p != '<' && *p != 0)
            ++p;
#endif
        if (*p != q)
            return false;
        *text = {begin, size_t(p - begin)};
        *quote = q;
        FPos = size_t(p - FText) + 1;
        return true;
    }
    // Reads the end of an end tag, when it is the name given and ">" right away; false with
    // nothing read otherwise.
    bool CheckEndTag(std::string_view name)
    {
        const size_t n = name.size();
        if (FEnd - FPos <= n || FText[FPos + n] != '>'
            || std::char_traits<char>::compare(FText + FPos, name.data(), n) != 0)
            return false;
        FPos += n + 1;
        return true;
    }
    bool CheckText(std::string_view text);
    // Like CheckText, for the target of a processing instruction: the text must also end
    // the target (white space, "?" or the end of the data follow).
    bool CheckTarget(std::string_view text);
    int ReadTagKind()
    {
        // Elements and end tags are the usual cases: no keyword follows the "<".
        if (FPos < FEnd) [[likely]] {
            const char c = FText[FPos];
            if (c == '/') {
                ++FPos;
                return xeEndTag;
            }
            if (c != '!' && c != '?')
                return xeElement;
        }
        return ReadMarkupKind();
    }
    // Drops the text before the current chunk once there is enough of it: moving the chunk
    // down costs a copy of it, which a few chunks of memory save for most of them.
    void DiscardConsumed()
    {
        if (FChunkStart >= FDiscardSize && FPos > FChunkStart)
            DiscardChunks();
    }
    // Reports text read as UTF-8 that is not UTF-8; called once the document is read, as a
    // declaration may still name another encoding for the bytes at hand.
    void FinishDecoding();
    bool AtEnd();

    int64_t Position() const { return FBase + int64_t(FPos); }
    int64_t Line() const;
    // False when no hook would receive a message: frequent hints then cost nothing.
    bool Wants() const;
    TXmlTree *Document() const { return FDocument; }
    void Report(TxdDebugLevel level, const QByteArray &text) { DebugMessage(this, level, text); }
    // Reports a problem after which the tree is not the whole document: the document keeps
    // the first such message as its refusal, whatever the level and the wording, with the
    // line and column of the position given (the current one when none is).
    void Refuse(TxdDebugLevel level, const QByteArray &text);
    void Refuse(TxdDebugLevel level, const QByteArray &text, int64_t position);
    // Refuses the stream as holding no document this parser reads: an encoding it does not
    // read, or no root element.
    void RefuseNoDocument(const QByteArray &text, TxdDebugLevel level = dlFail);
    void RefuseNoDocument(const QByteArray &text, TxdDebugLevel level, int64_t position);
    // The line and column of a position in the text at hand as a refusal ends with them:
    // " (line 3, column 14)", both counted from 1, columns in characters.
    QByteArray PlaceOf(int64_t position) const;
    // The data ended inside a construct: the document is cut short.
    void ReportPrematureEnd(TxdDebugLevel level = dlWarn);

    TxdEncodingKind Kind() const { return FKind; }
    int CodePage() const { return FCodePage; }
    const QByteArray &ConverterName() const { return FConverterName; }
    int Depth = 0;

protected:
    TxdDebugComponent *DebugOwner() const override;

private:
    // Appends the text of the next chunk; false when no more text arrives.
    bool Fill();
    // The reading steps beyond the text at hand: they read chunks as needed.
    int NextByteFilled();
    std::string_view ReadAttributeNameOn(size_t start, int *stopped);
    std::string_view ReadNameOn(size_t start);
    int ReadWhiteSpaceOn(size_t start, std::string_view *white);
    int ReadMarkupKind();
    void DiscardChunks();
    void Convert(const char *bytes, size_t count, bool final);
    // Bytes of 0 kept after the text.
    static constexpr size_t Padding = 16;
    void Reserve(size_t needed);
    void Terminate();
    void NoteInvalidUtf8(size_t from, size_t offset);
    void RefusePlaced(TxdDebugLevel level, const QByteArray &text, const QByteArray &placed);
    void SetKind(TxdEncodingKind kind, int codePage, const QByteArray &converter,
                 TxdDecoder::TMethod method);

    TXmlTree *FDocument;
    TxdStream &FSource;
    int FChunkSize;
    size_t FDiscardSize;     // text before the current chunk that is worth dropping
    QByteArray FRaw;         // bytes of the current chunk, for converting it again
    bool FRawInText = false; // ... unless they are the chunk's text itself
    char *FText = nullptr;   // converted text, 0-terminated at FEnd
    size_t FCapacity = 0;
    size_t FPos = 0;
    size_t FEnd = 0;
    size_t FChunkStart = 0;  // where the current chunk's text begins
    int64_t FBase = 0;       // text dropped before FText
    int64_t FLineBase = 0;   // line feeds in the dropped text
    int64_t FColumnBase = 0; // characters of the dropped text on the line the text begins on
    // The last line computed and where: messages in a row count only the text between them.
    mutable size_t FLinePos = 0;
    mutable int64_t FLineAtPos = 0;
    bool FEof = false;
    bool FPendingCR = false; // a CR at a chunk's end, held until the next byte is known
    bool FDecodeReported = false;
    bool FNulReported = false;
    bool FCheckUtf8 = false;     // the text is copied as UTF-8: check that it is
    int64_t FInvalidUtf8 = -1;   // where the first byte that is not UTF-8 stands
    QByteArray FInvalidUtf8Place; // its line and column, taken while its line is at hand
    TxdUtf8Check FUtf8;
    TxdEncodingKind FKind = seAnsi;
    int FCodePage = 0;
    QByteArray FConverterName;
    TxdDecoder FDecoder;
};

std::string_view TrimEnds(std::string_view text);

// Bytes 0 .. 32 removed from both ends.
inline std::string_view TrimView(std::string_view text)
{
    const size_t n = text.size();
    if (n == 0 || (static_cast<unsigned char>(text[0]) > 32 && static_cast<unsigned char>(text[n - 1]) > 32))
        return text; // the usual case: nothing to trim
    return TrimEnds(text);
}

} // namespace tolvane
