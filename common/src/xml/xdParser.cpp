#include "common/src/xml/xdParser.h"

#include "common/src/xml/xdStreams.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tolvane {

namespace {

struct TDetectionRow
{
    uint8_t Bytes[4];
    int Length;
    TxdEncodingKind Kind;
    bool Mark;
};

// The byte patterns by which an XML entity shows its encoding, tried in this order.
constexpr TDetectionRow DetectionRows[] = {
    {{0x3C, 0x3F, 0x78, 0x6D}, 4, seAnsi, false},
    {{0xEF, 0xBB, 0xBF, 0x00}, 3, seUTF8, true},
    {{0x00, 0x00, 0xFE, 0xFF}, 4, seUTF32BE, true},
    {{0xFF, 0xFE, 0x00, 0x00}, 4, seUTF32LE, true},
    {{0x00, 0x00, 0xFF, 0xFE}, 4, seUCS4_2143, true},
    {{0xFE, 0xFF, 0x00, 0x00}, 4, seUCS4_3412, true},
    {{0xFE, 0xFF, 0x00, 0x00}, 2, seUTF16BE, true},
    {{0xFF, 0xFE, 0x00, 0x00}, 2, seUTF16LE, true},
    {{0x00, 0x00, 0x00, 0x3C}, 4, seUTF32BE, false},
    {{0x3C, 0x00, 0x00, 0x00}, 4, seUTF32LE, false},
    {{0x00, 0x00, 0x3C, 0x00}, 4, seUCS4_2143, false},
    {{0x00, 0x3C, 0x00, 0x00}, 4, seUCS4_3412, false},
    {{0x00, 0x3C, 0x00, 0x3F}, 4, seUTF16BE, false},
    {{0x3C, 0x00, 0x3F, 0x00}, 4, seUTF16LE, false},
    {{0x4C, 0x6F, 0xA7, 0x94}, 4, seEBCDIC, false},
};

// The text at a, as long as b, equals b without regard to ASCII case.
bool SameAscii(const char *a, std::string_view b)
{
    return SameTextAscii(std::string_view(a, b.size()), b);
}

QByteArray ByteText(int c)
{
    return c == TxdXmlParser::EndOfData ? QByteArray() : QByteArray(1, char(c));
}

// The line feeds in a text: every chunk of the document passes through here once when it is
// dropped, so bytes are compared sixteen at a time where the processor can.
int64_t CountLineFeeds(const char *p, size_t n)
{
    int64_t count = 0;
#ifdef __SSE2__
    const __m128i feeds = _mm_set1_epi8('\n');
    for (size_t blocks = n / 16; blocks > 0;) {
        // Up to 255 blocks add their matches into byte lanes before the lanes are summed.
        const size_t batch = std::min<size_t>(blocks, 255);
        blocks -= batch;
        __m128i lanes = _mm_setzero_si128();
        for (const char *end = p + batch * 16; p < end; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, feeds)); // a match is -1
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
    }
    n &= 15;
#endif
    for (; n > 0; --n, ++p)
        count += *p == '\n';
    return count;
}

// The UTF-8 characters in a text: every byte but the continuation bytes begins one.
int64_t CountCharacters(const char *p, size_t n)
{
    int64_t count = 0;
    for (const char *end = p + n; p < end; ++p)
        count += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    return count;
}

} // namespace

std::string_view TrimEnds(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32)
        --e;
    return text.substr(b, e - b);
}

TxdXmlParser::TxdXmlParser(TxdStream &source, int chunkSize, TXmlTree *owner)
    : FDocument(owner), FSource(source),
      FChunkSize(chunkSize < 16 ? 16 : chunkSize), FDiscardSize(size_t(FChunkSize) * 8)
{
    Reserve(0);
    // The first chunk is read raw: how to convert it is known only after detection.
    FRaw.resize(FChunkSize);
    qsizetype got = 0;
    while (got < 5) {
        const int64_t n = FSource.Read(FRaw.data() + got, FChunkSize - got);
        if (n <= 0)
            break;
        got += qsizetype(n);
    }
    FRaw.resize(got);
}

TxdDebugComponent *TxdXmlParser::DebugOwner() const
{
    return FDocument;
}

TxdXmlParser::~TxdXmlParser()
{
    std::free(FText);
}

void TxdXmlParser::Reserve(size_t needed)
{
    if (needed + Padding <= FCapacity)
        return;
    size_t capacity = std::max<size_t>(FCapacity * 2, 256);
    while (capacity < needed + Padding)
        capacity *= 2;
    auto *text = static_cast<char *>(std::realloc(FText, capacity));
    if (!text)
        throw std::bad_alloc();
    FText = text;
    FCapacity = capacity;
    Terminate();
}

void TxdXmlParser::Terminate()
{
    std::memset(FText + FEnd, 0, Padding);
}

void TxdXmlParser::SetKind(TxdEncodingKind kind, int codePage, const QByteArray &converter,
                           TxdDecoder::TMethod method)
{
    FKind = kind;
    FCodePage = codePage;
    FConverterName = converter;
    FDecoder.Open(method, converter);
    // Copied text is read as UTF-8, also where the first bytes look like a declaration that
    // may name another encoding: when none comes, it must be UTF-8 (a converter named later
    // takes over the reporting).
    const bool check = method == TxdDecoder::dmCopy;
    if (check && !FCheckUtf8) {
        // The text not yet read was copied unchecked: check it from here on.
        FUtf8.Reset();
        FInvalidUtf8 = -1;
        NoteInvalidUtf8(FPos, FUtf8.Feed(FText + FPos, FEnd - FPos));
    } else if (!check) {
        FInvalidUtf8 = -1; // a converter reads the bytes now and reports for itself
    }
    FCheckUtf8 = check;
}

void TxdXmlParser::NoteInvalidUtf8(size_t from, size_t offset)
{
    if (offset != TxdUtf8Check::Valid && FInvalidUtf8 < 0) {
        FInvalidUtf8 = FBase + int64_t(from + offset);
        FInvalidUtf8Place = PlaceOf(FInvalidUtf8);
    }
}

void TxdXmlParser::FinishDecoding()
{
    if (FInvalidUtf8 >= 0 && !FDecodeReported) {
        FDecodeReported = true;
        const QByteArray text = FormatMessage(
            "invalid byte sequence for encoding \"UTF-8\" at pos %lld", (long long)FInvalidUtf8);
        RefusePlaced(dlFail, text, text + FInvalidUtf8Place);
    }
}

void TxdXmlParser::DetectEncoding()
{
    TXmlTree &doc = *FDocument;
    if (FRaw.size() <= 4) {
        // Too short for any document: an empty file is no broken one.
        RefuseNoDocument(FormatMessage("stream terminated prematurely at pos %d", int(FRaw.size())),
                         dlWarn, FRaw.size());
        FEof = true;
        return;
    }
    const auto *head = reinterpret_cast<const uint8_t *>(FRaw.constData());
    const TDetectionRow *found = nullptr;
    for (const auto &row : DetectionRows) {
        if (std::memcmp(head, row.Bytes, size_t(row.Length)) == 0) {
            found = &row;
            break;
        }
    }
    if (!found) {
        Report(dlWarn, "unknown encoding");
        FKind = seUTF8;
    } else {
        std::memcpy(doc.Detection.Pattern, found->Bytes, 4);
        doc.Detection.Length = found->Length;
        doc.Detection.Kind = found->Kind;
        doc.Detection.Mark = found->Mark;
        FKind = found->Kind;
        if (FKind > seUTF16LE) {
            RefuseNoDocument(FormatMessage("unsupported encoding (%s)", EncodingKindName(FKind)));
            FEof = true;
            return;
        }
        if (found->Mark) {
            FRaw.remove(0, found->Length);
            Report(dlInfo, FormatMessage("BOM with encoding %s", EncodingKindName(FKind)));
        }
    }
    switch (FKind) {
    case seUTF16BE: SetKind(FKind, 1201, "UTF-16BE", TxdDecoder::dmUtf16BE); break;
    case seUTF16LE: SetKind(FKind, 1200, "UTF-16LE", TxdDecoder::dmUtf16LE); break;
    case seUTF8: SetKind(FKind, 65001, QByteArray(), TxdDecoder::dmCopy); break;
    default: SetKind(FKind, 0, QByteArray(), TxdDecoder::dmCopy); break;
    }
    FChunkStart = FEnd;
    Convert(FRaw.constData(), size_t(FRaw.size()), false);
}

void TxdXmlParser::DeclareEncoding(const QByteArray &name)
{
    FDocument->FStrings.Flush(); // the current chunk may be converted again
    // The bytes decide over the declaration where they are unambiguous: a byte-order mark or
    // a UTF-16 pattern has already shown how the declaration itself was encoded.
    const bool fixedByData = FKind == seUTF16BE || FKind == seUTF16LE
                             || (FDocument->Detection.Mark && FKind == seUTF8);
    const std::string_view view(name.constData(), size_t(name.size()));
    int codePage = name.isEmpty() ? 0 : CodePageOfName(view);
    if (codePage == 12000 || codePage == 12001) {
        RefuseNoDocument(FormatMessage("unsupported encoding (%s)",
                                       EncodingKindName(codePage == 12000 ? seUTF32LE : seUTF32BE)));
        FDocument->Stop = true;
        return;
    }
    if (!fixedByData) {
        QByteArray converter;
        if (codePage != 0) {
            converter = ConverterOfCodePage(codePage);
        } else if (!name.isEmpty()) {
            converter = ConverterOfName(view); // not in the table: the converter may know it
        }
        if (codePage == 1200 || codePage == 1201 || codePage == 65001 || converter.isEmpty()) {
            // UTF-16 named in text that was readable as 8-bit is a wrong declaration.
            if (codePage == 0 && !name.isEmpty())
                Report(dlWarn, "unknown encoding");
            SetKind(seUTF8, 65001, QByteArray(), TxdDecoder::dmCopy);
        } else {
            TxdDecoder probe;
            QByteArray sample;
            bool usable = probe.Open(TxdDecoder::dmConverter, converter);
            if (usable) {
                // The declaration was read as ASCII; a converter that reads it otherwise
                // cannot be the file's encoding.
                probe.Decode("<?xml ", 6, true, sample);
                usable = sample == "<?xml ";
            }
            if (!usable) {
                Report(dlWarn, "unknown encoding");
                SetKind(seUTF8, 65001, QByteArray(), TxdDecoder::dmCopy);
            } else {
                SetKind(seAnsi, codePage, converter, TxdDecoder::dmConverter);
                // The current chunk is converted again with the declared encoding; the text
                // read so far was ASCII and keeps its length.
                if (FRawInText)
                    FRaw = QByteArray(FText + FChunkStart, qsizetype(FEnd - FChunkStart));
                FEnd = FChunkStart;
                FPendingCR = false;
                FLinePos = 0;
                FLineAtPos = FLineBase;
                Convert(FRaw.constData(), size_t(FRaw.size()), FEof);
                FPos = std::min(FPos, FEnd);
            }
        }
    }
    Report(dlInfo, FormatMessage("declaration with encoding \"%s\" and codepage %d",
                                 name.constData(), FCodePage));
}

void TxdXmlParser::Convert(const char *bytes, size_t count, bool final)
{
    const size_t start = FEnd;
    if (FPendingCR) {
        Reserve(FEnd + 1);
        FText[FEnd++] = '\r';
        FPendingCR = false;
    }
    size_t badAt = 0; // where the first undecodable byte's replacement stands, when errors
    int errors = 0;
    // Bytes read straight into the text (see Fill) are where they belong already.
    const bool inPlace = bytes == FText + FEnd;
    FRawInText = false;
    if (FDecoder.Method() == TxdDecoder::dmCopy) {
        Reserve(FEnd + count);
        if (count > 0 && !inPlace)
            std::memcpy(FText + FEnd, bytes, count);
        FEnd += count;
    } else {
        QByteArray out;
        qsizetype firstError = 0;
        errors = FDecoder.Decode(bytes, count, final, out, &firstError);
        badAt = FEnd + size_t(firstError);
        Reserve(FEnd + size_t(out.size()));
        if (!out.isEmpty())
            std::memcpy(FText + FEnd, out.constData(), size_t(out.size()));
        FEnd += size_t(out.size());
    }
    // CR LF becomes LF; a lone CR stays. A CR removed before the bad byte moves it back.
    char *p = static_cast<char *>(std::memchr(FText + start, '\r', FEnd - start));
    if (inPlace && count > 0) {
        // Bytes without CR are their own text, which is how a declaration converts them again.
        FRawInText = !p;
        if (p)
            FRaw = QByteArray(bytes, qsizetype(count));
    }
    if (p) {
        const char *bad = FText + badAt;
        size_t removedBeforeBad = 0;
        char *out = p;
        char *end = FText + FEnd;
        while (p < end) {
            if (*p == '\r' && p + 1 < end && p[1] == '\n') {
                if (p < bad)
                    ++removedBeforeBad;
                ++p;
                continue;
            }
            *out++ = *p++;
        }
        FEnd = size_t(out - FText);
        badAt -= removedBeforeBad;
    }
    if (!final && FEnd > start && FText[FEnd - 1] == '\r') {
        --FEnd;
        FPendingCR = true;
    }
    Terminate();
    if (!FNulReported) {
        // XML text holds no 0 character, and a value with one would be cut short at it.
        const auto *nul = static_cast<const char *>(std::memchr(FText + start, 0, FEnd - start));
        if (nul) {
            FNulReported = true;
            const int64_t at = FBase + (nul - FText);
            Refuse(dlFail, FormatMessage("illegal character (NUL) at pos %lld", (long long)at), at);
        }
    }
    if (FCheckUtf8 && FInvalidUtf8 < 0) {
        NoteInvalidUtf8(start, FUtf8.Feed(FText + start, FEnd - start));
        if (final && FUtf8.Pending())
            NoteInvalidUtf8(FEnd, 0); // the data ends inside a character
    }
    if (errors > 0 && !FDecodeReported) {
        FDecodeReported = true;
        const int64_t at = FBase + int64_t(badAt);
        Refuse(dlFail, FormatMessage("invalid byte sequence for encoding \"%s\" at pos %lld",
                                     FConverterName.constData(), (long long)at),
               at);
    }
}

// Kept out of line: it runs once per chunk, and inlined it would weigh on every reading step.
[[gnu::noinline]] bool TxdXmlParser::Fill()
{
    // Values waiting for their ids point into the text, which may move now.
    FDocument->FStrings.Flush();
    while (!FEof) {
        const size_t before = FEnd;
        FChunkStart = FEnd;
        int64_t n;
        if (FDecoder.Method() == TxdDecoder::dmCopy) {
            // Text copied as it is read goes straight into place, after a CR held back.
            const size_t at = FEnd + (FPendingCR ? 1 : 0);
            Reserve(at + size_t(FChunkSize));
            n = FSource.Read(FText + at, FChunkSize);
            if (n > 0)
                Convert(FText + at, size_t(n), false);
        } else {
            FRaw.resize(FChunkSize);
            n = FSource.Read(FRaw.data(), FChunkSize);
            FRaw.resize(n > 0 ? qsizetype(n) : 0);
            if (n > 0)
                Convert(FRaw.constData(), size_t(n), false);
        }
        if (n <= 0) {
            FEof = true;
            Convert(nullptr, 0, true);
        }
        if (FEnd > before)
            return true;
    }
    return false; // nothing more arrives
}

bool TxdXmlParser::AtEnd()
{
    return FPos >= FEnd && !Fill();
}

int TxdXmlParser::NextByteFilled()
{
    if (FPos >= FEnd && !Fill())
        return EndOfData;
    return static_cast<unsigned char>(FText[FPos++]);
}

std::string_view TxdXmlParser::ReadUntilByte(char stop, bool *found)
{
    const size_t start = FPos;
    for (;;) {
        const auto *hit = static_cast<const char *>(std::memchr(FText + FPos, stop, FEnd - FPos));
        if (hit) {
            const auto i = size_t(hit - FText);
            FPos = i + 1;
            if (found)
                *found = true;
            return {FText + start, i - start};
        }
        FPos = FEnd;
        if (!Fill()) {
            if (found)
                *found = false;
            return {FText + start, FEnd - start};
        }
    }
}

std::string_view TxdXmlParser::ReadUntilEither(char first, char second, int *stopped)
{
    const size_t start = FPos;
    for (;;) {
        while (FPos < FEnd && FText[FPos] != first && FText[FPos] != second)
            ++FPos;
        if (FPos < FEnd) {
            *stopped = static_cast<unsigned char>(FText[FPos]);
            ++FPos;
            return {FText + start, FPos - 1 - start};
        }
        if (!Fill()) {
            *stopped = EndOfData;
            return {FText + start, FEnd - start};
        }
    }
}

std::string_view TxdXmlParser::ReadUntilText(std::string_view text)
{
    const size_t start = FPos;
    for (;;) {
        const auto *hit = static_cast<const char *>(std::memchr(FText + FPos, text[0], FEnd - FPos));
        if (!hit) {
            FPos = FEnd;
            if (Fill())
                continue;
            break;
        }
        const auto i = size_t(hit - FText);
        while (FEnd - i < text.size() && Fill()) {
        }
        if (FEnd - i < text.size()) {
            FPos = FEnd;
            break;
        }
        if (SameAscii(FText + i + 1, text.substr(1))) {
            FPos = i + text.size();
            return {FText + start, i - start};
        }
        FPos = i + 1;
    }
    ReportPrematureEnd();
    return {};
}

std::string_view TxdXmlParser::ReadAttributeNameOn(size_t start, int *stopped)
{
    for (;;) {
        while (!AttributeNameStopBytes[static_cast<unsigned char>(FText[FPos])])
            ++FPos;
        if (FPos < FEnd) {
            if (FText[FPos] != 0) {
                *stopped = static_cast<unsigned char>(FText[FPos++]);
                return {FText + start, FPos - 1 - start};
            }
            ++FPos; // a 0 byte inside the data is part of the name
            continue;
        }
        if (!Fill()) {
            *stopped = EndOfData;
            return {FText + start, FEnd - start};
        }
    }
}

std::string_view TxdXmlParser::ReadNameOn(size_t start)
{
    for (;;) {
        while (!NameStopBytes[static_cast<unsigned char>(FText[FPos])])
            ++FPos;
        if (FPos < FEnd) {
            if (FText[FPos] != 0)
                return {FText + start, FPos - start};
            ++FPos; // a 0 byte inside the data is part of the name
            continue;
        }
        if (!Fill())
            break;
    }
    ReportPrematureEnd();
    return {};
}

int TxdXmlParser::ReadWhiteSpaceOn(size_t start, std::string_view *white)
{
    for (;;) {
        while (WhiteBytes[static_cast<unsigned char>(FText[FPos])])
            ++FPos;
        if (FPos < FEnd) {
            if (white)
                *white = {FText + start, FPos - start};
            return static_cast<unsigned char>(FText[FPos++]);
        }
        if (!Fill()) {
            if (white)
                *white = {FText + start, FEnd - start};
            return EndOfData;
        }
    }
}

void TxdXmlParser::Refuse(TxdDebugLevel level, const QByteArray &text)
{
    Refuse(level, text, Position());
}

void TxdXmlParser::Refuse(TxdDebugLevel level, const QByteArray &text, int64_t position)
{
    if (!FDocument->FRefusal.isEmpty()) {
        RefusePlaced(level, text, QByteArray());
        return;
    }
    // A message that names its line and stream position says its place once, as line and
    // column.
    const qsizetype atLine = text.indexOf(" at line ");
    RefusePlaced(level, text, (atLine < 0 ? text : text.left(atLine)) + PlaceOf(position));
}

void TxdXmlParser::RefuseNoDocument(const QByteArray &text, TxdDebugLevel level)
{
    RefuseNoDocument(text, level, Position());
}

void TxdXmlParser::RefuseNoDocument(const QByteArray &text, TxdDebugLevel level, int64_t position)
{
    const bool first = FDocument->FRefusal.isEmpty();
    Refuse(level, text, position);
    if (first)
        FDocument->FRefusedAsNoDocument = true;
}

void TxdXmlParser::RefusePlaced(TxdDebugLevel level, const QByteArray &text,
                                const QByteArray &placed)
{
    if (FDocument->FRefusal.isEmpty()) {
        FDocument->FRefusal = placed;
        if (FDocument->StopOnRefusal)
            FDocument->Stop = true;
    }
    Report(level, text);
}

QByteArray TxdXmlParser::PlaceOf(int64_t position) const
{
    // Bytes past the text at hand (a stream too short to be converted) count as characters
    // of the line it ends on.
    const auto at = size_t(std::clamp<int64_t>(position - FBase, 0, int64_t(FEnd)));
    const int64_t beyond = position - FBase - int64_t(at);
    const char *lineStart = FText + at;
    while (lineStart > FText && lineStart[-1] != '\n')
        --lineStart;
    const int64_t line = FLineBase + CountLineFeeds(FText, size_t(lineStart - FText));
    const int64_t column = CountCharacters(lineStart, size_t(FText + at - lineStart)) + beyond
                           + (lineStart == FText ? FColumnBase : 0);
    return FormatMessage(" (line %lld, column %lld)", (long long)(line + 1),
                         (long long)(column + 1));
}

void TxdXmlParser::ReportPrematureEnd(TxdDebugLevel level)
{
    Refuse(level, FormatMessage("stream terminated prematurely at pos %lld", (long long)Position()));
}

bool TxdXmlParser::CheckText(std::string_view text)
{
    while (FEnd - FPos < text.size() && Fill()) {
    }
    if (FEnd - FPos < text.size() || !SameAscii(FText + FPos, text))
        return false;
    FPos += text.size();
    return true;
}

bool TxdXmlParser::CheckTarget(std::string_view text)
{
    // One byte more than the text is looked at: what follows it decides.
    while (FEnd - FPos <= text.size() && Fill()) {
    }
    if (FEnd - FPos < text.size() || !SameAscii(FText + FPos, text))
        return false;
    const auto after = static_cast<unsigned char>(FText[FPos + text.size()]);
    if (FPos + text.size() < FEnd && after != '?' && !WhiteBytes[after])
        return false; // a longer target that only begins with the text
    FPos += text.size();
    return true;
}

int TxdXmlParser::ReadMarkupKind()
{
    const int c = NextByte();
    if (c == EndOfData) {
        ReportPrematureEnd();
        return xeError;
    }
    if (c == '!') {
        const int d = NextByte();
        switch (d) {
        case '-': return NextByte() == '-' ? xeComment : xeError;
        case '[': return CheckText("CDATA[") ? xeCData : xeError;
        case 'A': case 'a': return CheckText("TTLIST") ? xeDtdAttList : xeError;
        case 'D': case 'd': return CheckText("OCTYPE") ? xeDocType : xeError;
        case 'E': case 'e':
            if (CheckText("LEMENT"))
                return xeDtdElement;
            return CheckText("NTITY") ? xeDtdEntity : xeError;
        case 'N': case 'n': return CheckText("OTATION") ? xeDtdNotation : xeError;
        default:
            Refuse(dlFail, FormatMessage("illegal tag (\"%s\") at pos %lld",
                                         ByteText(d).constData(), (long long)Position()));
            return xeError;
        }
    }
    if (c == '/')
        return xeEndTag;
    if (c == '?') {
        // Targets that only begin with "xml" are instructions of their own.
        if (CheckTarget("xml"))
            return xeDeclaration;
        if (CheckTarget("xml-stylesheet"))
            return xeStyleSheet;
        return xeInstruction;
    }
    MoveBack();
    return xeElement;
}

void TxdXmlParser::DiscardChunks()
{
    const size_t drop = FChunkStart;
    FDocument->FStrings.Flush(); // values waiting for their ids point into the text
    FLineBase += CountLineFeeds(FText, drop);
    const auto *lastFeed = static_cast<const char *>(memrchr(FText, '\n', drop));
    const char *lineStart = lastFeed ? lastFeed + 1 : FText;
    FColumnBase = (lastFeed ? 0 : FColumnBase)
                  + CountCharacters(lineStart, size_t(FText + drop - lineStart));
    FBase += int64_t(drop);
    std::memmove(FText, FText + drop, FEnd - drop);
    FPos -= drop;
    FEnd -= drop;
    Terminate();
    FChunkStart = 0;
    FLinePos = 0;
    FLineAtPos = FLineBase;
}

// Lines count from 1: a message "... at line N ..." is read by someone who goes to line N in an
// editor, and editors number the first line 1. Counting from 0 would point one line too high.
int64_t TxdXmlParser::Line() const
{
    if (FLinePos > FPos) {
        FLinePos = 0;
        FLineAtPos = FLineBase;
    }
    FLineAtPos += std::count(FText + FLinePos, FText + FPos, '\n');
    FLinePos = FPos;
    return FLineAtPos + 1;
}

bool TxdXmlParser::Wants() const
{
    for (const TxdDebugComponent *c = FDocument; c; c = c->Owner())
        if (c->OnDebugOut)
            return true;
    return false;
}

} // namespace tolvane
