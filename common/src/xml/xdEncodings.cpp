/*
 * Maps encoding names to code pages and iconv converter names, validates UTF-8 and converts text
 * between UTF-8 and other encodings. A converter name goes to TxdDecoder::Open, which settles the
 * method; Decode then dispatches each chunk to the matching routine. Characters split between
 * chunks are carried over in FPending or in the iconv state, so chunks must arrive in order and
 * the last one must be marked final. Bad input does not stop decoding: AddError puts U+FFFD in its
 * place and counts it. TxdUtf8Check keeps similar state between pieces but stops at the first bad
 * character.
 */
#include "common/src/xml/xdEncodings.h"

#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tolvane {

namespace {

// Declared names in ascending code-page order; the first row with a name wins. Code pages
// that this system's converter does not know have no converter: such a declaration is read
// as UTF-8, and bytes that are not UTF-8 are refused.
constexpr TCodepageInfo CodePages[] = {
    {"IBM037", 37, "IBM037"}, {"IBM437", 437, "CP437"}, {"IBM500", 500, "IBM500"},
    {"ASMO-708", 708, "ISO-8859-6"}, {"ASMO-449+", 709, ""}, {"BCON V4", 709, ""},
    {"Transparent Arabic", 710, ""}, {"DOS-720", 720, "CP720"}, {"ibm737", 737, "CP737"},
    {"ibm775", 775, "CP775"}, {"ibm850", 850, "CP850"}, {"ibm852", 852, "CP852"},
    {"IBM855", 855, "CP855"}, {"ibm857", 857, "CP857"}, {"IBM00858", 858, "CP858"},
    {"IBM860", 860, "CP860"}, {"ibm861", 861, "CP861"}, {"DOS-862", 862, "CP862"},
    {"IBM863", 863, "CP863"}, {"IBM864", 864, "CP864"}, {"IBM865", 865, "CP865"},
    {"cp866", 866, "CP866"}, {"ibm869", 869, "CP869"}, {"IBM870", 870, "IBM870"},
    {"windows-874", 874, "CP874"}, {"cp875", 875, "IBM875"}, {"shift_jis", 932, "CP932"},
    {"gb2312", 936, "CP936"}, {"ks_c_5601-1987", 949, "CP949"}, {"big5", 950, "CP950"},
    {"IBM1026", 1026, "IBM1026"}, {"IBM01047", 1047, "IBM1047"}, {"IBM01140", 1140, "IBM1140"},
    {"IBM01141", 1141, "IBM1141"}, {"IBM01142", 1142, "IBM1142"}, {"IBM01143", 1143, "IBM1143"},
    {"IBM01144", 1144, "IBM1144"}, {"IBM01145", 1145, "IBM1145"}, {"IBM01146", 1146, "IBM1146"},
    {"IBM01147", 1147, "IBM1147"}, {"IBM01148", 1148, "IBM1148"}, {"IBM01149", 1149, "IBM1149"},
    {"utf-16", 1200, "UTF-16LE"}, {"unicodeFFFE", 1201, "UTF-16BE"},
    {"windows-1250", 1250, "CP1250"}, {"windows-1251", 1251, "CP1251"},
    {"windows-1252", 1252, "CP1252"}, {"windows-1253", 1253, "CP1253"},
    {"windows-1254", 1254, "CP1254"}, {"windows-1255", 1255, "CP1255"},
    {"windows-1256", 1256, "CP1256"}, {"windows-1257", 1257, "CP1257"},
    {"windows-1258", 1258, "CP1258"}, {"Johab", 1361, "JOHAB"}, {"macintosh", 10000, "MACINTOSH"},
    {"x-mac-japanese", 10001, ""}, {"x-mac-chinesetrad", 10002, ""}, {"x-mac-korean", 10003, ""},
    {"x-mac-arabic", 10004, ""}, {"x-mac-hebrew", 10005, ""}, {"x-mac-greek", 10006, ""},
    {"x-mac-cyrillic", 10007, "MAC-CYRILLIC"}, {"x-mac-chinesesimp", 10008, ""},
    {"x-mac-romanian", 10010, ""}, {"x-mac-ukrainian", 10017, "MAC-UK"}, {"x-mac-thai", 10021, ""},
    {"x-mac-ce", 10029, "MAC-CENTRALEUROPE"}, {"x-mac-icelandic", 10079, "MAC-IS"},
    {"x-mac-turkish", 10081, ""}, {"x-mac-croatian", 10082, ""}, {"utf-32", 12000, "UTF-32LE"},
    {"utf-32BE", 12001, "UTF-32BE"}, {"x-Chinese_CNS", 20000, ""}, {"x-cp20001", 20001, ""},
    {"x_Chinese-Eten", 20002, ""}, {"x-cp20003", 20003, ""}, {"x-cp20004", 20004, ""},
    {"x-cp20005", 20005, ""}, {"x-IA5", 20105, ""}, {"x-IA5-German", 20106, "ISO646-DE"},
    {"x-IA5-Swedish", 20107, "ISO646-SE"}, {"x-IA5-Norwegian", 20108, "ISO646-NO"},
    {"us-ascii", 20127, "ASCII"}, {"x-cp20261", 20261, "T.61-8BIT"},
    {"x-cp20269", 20269, "ISO_6937"}, {"IBM273", 20273, "IBM273"}, {"IBM277", 20277, "IBM277"},
    {"IBM278", 20278, "IBM278"}, {"IBM280", 20280, "IBM280"}, {"IBM284", 20284, "IBM284"},
    {"IBM285", 20285, "IBM285"}, {"IBM290", 20290, "IBM290"}, {"IBM297", 20297, "IBM297"},
    {"IBM420", 20420, "IBM420"}, {"IBM423", 20423, "IBM423"}, {"IBM424", 20424, "IBM424"},
    {"x-EBCDIC-KoreanExtended", 20833, ""}, {"IBM-Thai", 20838, ""}, {"koi8-r", 20866, "KOI8-R"},
    {"IBM871", 20871, "IBM871"}, {"IBM880", 20880, "IBM880"}, {"IBM905", 20905, "IBM905"},
    {"IBM00924", 20924, ""}, {"EUC-JP", 20932, "EUC-JP"}, {"x-cp20936", 20936, "GB2312"},
    {"x-cp20949", 20949, "EUC-KR"}, {"cp1025", 21025, "IBM1025"}, {"koi8-u", 21866, "KOI8-U"},
    {"iso-8859-1", 28591, "ISO-8859-1"}, {"iso-8859-2", 28592, "ISO-8859-2"},
    {"iso-8859-3", 28593, "ISO-8859-3"}, {"iso-8859-4", 28594, "ISO-8859-4"},
    {"iso-8859-5", 28595, "ISO-8859-5"}, {"iso-8859-6", 28596, "ISO-8859-6"},
    {"iso-8859-7", 28597, "ISO-8859-7"}, {"iso-8859-8", 28598, "ISO-8859-8"},
    {"iso-8859-9", 28599, "ISO-8859-9"}, {"iso-8859-13", 28603, "ISO-8859-13"},
    {"iso-8859-15", 28605, "ISO-8859-15"}, {"x-Europa", 29001, ""},
    {"iso-8859-8-i", 38598, "ISO-8859-8"}, {"iso-2022-jp", 50220, "ISO-2022-JP"},
    {"csISO2022JP", 50221, "ISO-2022-JP"}, {"iso-2022-jp", 50222, "ISO-2022-JP"},
    {"iso-2022-kr", 50225, "ISO-2022-KR"}, {"x-cp50227", 50227, "ISO-2022-CN"},
    {"euc-jp", 51932, "EUC-JP"}, {"EUC-CN", 51936, "EUC-CN"}, {"euc-kr", 51949, "EUC-KR"},
    {"hz-gb-2312", 52936, "HZ"}, {"GB18030", 54936, "GB18030"}, {"x-iscii-de", 57002, ""},
    {"x-iscii-be", 57003, ""}, {"x-iscii-ta", 57004, ""}, {"x-iscii-te", 57005, ""},
    {"x-iscii-as", 57006, ""}, {"x-iscii-or", 57007, ""}, {"x-iscii-ka", 57008, ""},
    {"x-iscii-ma", 57009, ""}, {"x-iscii-gu", 57010, ""}, {"x-iscii-pa", 57011, ""},
    {"utf-7", 65000, "UTF-7"}, {"utf-8", 65001, "UTF-8"},
};

} // namespace

// Folds only A to Z, so the result does not depend on the locale and bytes from 0x80 up must match
// exactly.
bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x == y)
            continue;
        if (x >= 'A' && x <= 'Z')
            x = char(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// Returns 0 for an unknown name. Since the first match wins, "iso-2022-jp" gives 50220 and not
// 50222, and "euc-jp" in any case gives 20932 and not 51932.
int CodePageOfName(std::string_view name)
{
    for (const auto &row : CodePages)
        if (SameTextAscii(name, row.Name))
            return row.CodePage;
    return 0;
}

// An unknown code page and a known one without a converter both give an empty string, so the
// result does not tell them apart.
const char *ConverterOfCodePage(int codePage)
{
    for (const auto &row : CodePages)
        if (row.CodePage == codePage)
            return row.Converter;
    return "";
}

namespace {

// Names outside the table of an encoding that a Windows code page extends: Windows reads such
// a file through that code page, where the bytes the standard leaves out (the euro sign,
// typographic quotes) are characters, so they are read the same way here.
constexpr struct
{
    const char *Name;
    const char *Converter;
} ExtendedByCodePage[] = {
    {"TIS-620", "CP874"}, {"TIS620", "CP874"}, {"TIS620-0", "CP874"},
    {"TIS620.2529-1", "CP874"}, {"TIS620.2533-0", "CP874"}, {"ISO-IR-166", "CP874"},
};

} // namespace

// A name that is not in the extension table is passed on unchanged. The copy also adds the
// terminating zero that a string_view may lack and that iconv_open relies on.
QByteArray ConverterOfName(std::string_view name)
{
    for (const auto &row : ExtendedByCodePage)
        if (SameTextAscii(name, row.Name))
            return row.Converter;
    return QByteArray(name.data(), qsizetype(name.size()));
}

// Picks the length by range and puts six bits in each continuation byte: U+20AC becomes E2 82 AC.
// Surrogates and values above U+10FFFF are not checked here, so callers must pass a valid code
// point.
void AppendUtf8(QByteArray &out, uint32_t c)
{
    char b[4];
    int n;
    if (c < 0x80) {
        b[0] = char(c);
        n = 1;
    } else if (c < 0x800) {
        b[0] = char(0xC0 | (c >> 6));
        b[1] = char(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        b[0] = char(0xE0 | (c >> 12));
        b[1] = char(0x80 | ((c >> 6) & 0x3F));
        b[2] = char(0x80 | (c & 0x3F));
        n = 3;
    } else {
        b[0] = char(0xF0 | (c >> 18));
        b[1] = char(0x80 | ((c >> 12) & 0x3F));
        b[2] = char(0x80 | ((c >> 6) & 0x3F));
        b[3] = char(0x80 | (c & 0x3F));
        n = 4;
    }
    out.append(b, n);
}

// Returns Valid, or the offset in this piece where the bad character starts; 0 if it started in an
// earlier piece. FNeed counts the continuation bytes still due, FHeld those already read of the
// current character, and FLow and FHigh bound the next byte. A piece that ends inside a character
// also gives Valid, with FNeed left above zero, so the end of the text needs a check of its own.
size_t TxdUtf8Check::Feed(const char *bytes, size_t count)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    size_t i = 0;
    while (i < count) {
        if (FNeed > 0) {
            // Steps back to the lead byte. In 41 E2 82 41 the failure is at index 3 with two bytes
            // held, giving 1. If E2 82 came in the previous piece, the index is 0 and the result
            // is 0.
            if (p[i] < FLow || p[i] > FHigh)
                return i >= FHeld ? i - FHeld : 0;
            ++i;
            ++FHeld;
            --FNeed;
            // Only the first continuation byte can have a narrowed range; later ones take the full
            // one.
            FLow = 0x80;
            FHigh = 0xBF;
            continue;
        }
        // Most text is ASCII: skip it sixteen bytes, then a word at a time.
#ifdef __SSE2__
        while (i + 16 <= count) {
            const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
            if (high != 0) {
                // Bit k of the mask is the top bit of byte k, so the lowest set bit leads to the
                // first non-ASCII byte.
                i += size_t(__builtin_ctz(unsigned(high)));
                break;
            }
            i += 16;
        }
#endif
        while (i + 8 <= count) {
            uint64_t word;
            // memcpy allows a read from an unaligned address. The mask tells that some byte is not
            // ASCII but not which one, so the byte loop below finds it.
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        while (i < count && p[i] < 0x80)
            ++i;
        if (i == count)
            break;
        // A lead byte fixes the number of continuation bytes and the range of the first one,
        // which rules out overlong forms, surrogates and code points above U+10FFFF. A two-byte
        // character (Latin, Greek, Cyrillic letters) whole in this piece is the usual case.
        const unsigned char b = p[i];
        // If the second byte is missing or wrong, the general path below handles it: it sets
        // FNeed, so the character can continue in the next piece or fail with the right start
        // offset.
        if (b >= 0xC2 && b <= 0xDF && i + 1 < count && (p[i + 1] & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        FLow = 0x80;
        FHigh = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            FNeed = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            FNeed = 2;
            // E0 9F BF would be an overlong U+07FF, so the second byte starts at A0 here. ED A0 80
            // would be the surrogate U+D800, so after ED it ends at 9F.
            if (b == 0xE0)
                FLow = 0xA0;
            else if (b == 0xED)
                FHigh = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            FNeed = 3;
            // F0 8F BF BF would be an overlong U+FFFF, and F4 90 80 80 would be U+110000, just
            // past the last code point.
            if (b == 0xF0)
                FLow = 0x90;
            else if (b == 0xF4)
                FHigh = 0x8F;
        } else {
            // 80 to C1 and F5 to FF cannot begin a character. No character is open at this point,
            // so the byte's own index is the answer.
            return i;
        }
        ++i;
        FHeld = 1;
    }
    return Valid;
}

TxdDecoder::TxdDecoder() = default;

TxdDecoder::~TxdDecoder()
{
    if (FHandle)
        iconv_close(static_cast<iconv_t>(FHandle));
}

// dmConverter and dmTable are treated alike: the table is used whenever BuildTable finds one
// character per byte, otherwise iconv does the work. The new handle is opened before the old one
// is closed, so a failed call leaves the previous method, handle and pending bytes in force. On
// success the pending bytes of the previous input are dropped.
bool TxdDecoder::Open(TMethod method, const QByteArray &converter)
{
    void *handle = nullptr;
    if (method == dmConverter || method == dmTable) {
        const iconv_t cd = iconv_open("UTF-8", converter.constData());
        if (cd == iconv_t(-1))
            return false;
        handle = cd;
        method = BuildTable(converter) ? dmTable : dmConverter;
    }
    if (FHandle)
        iconv_close(static_cast<iconv_t>(FHandle));
    FHandle = handle;
    FMethod = method;
    FPending.clear();
    return true;
}

// Converts each of the 256 byte values on its own and stores its code point in FTable. Returns
// false as soon as one byte proves to be part of a longer sequence or gives no single character;
// the table is then partly filled and must not be used. For example, byte 81 in CP932 begins a
// two-byte character, so that code page stays with iconv.
bool TxdDecoder::BuildTable(const QByteArray &converter)
{
    const iconv_t cd = iconv_open("UTF-32LE", converter.constData());
    if (cd == iconv_t(-1))
        return false;
    bool singleByte = true;
    for (int b = 0; b < 256 && singleByte; ++b) {
        // Back to the initial state, so that no byte is judged by what an earlier one left behind.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char byte = char(b);
        char *in = &byte;
        size_t inLeft = 1;
        unsigned char units[16];
        char *o = reinterpret_cast<char *>(units);
        size_t oLeft = sizeof units;
        if (iconv(cd, &in, &inLeft, &o, &oLeft) == size_t(-1)) {
            // EILSEQ: the code page has no character for the byte. Anything else: the byte
            // begins a longer character.
            singleByte = errno == EILSEQ;
            // With EILSEQ the loop goes on: a code page with gaps still qualifies, and DecodeTable
            // turns such a byte into an error.
            FTable[b] = NoCharacter;
            continue;
        }
        // A converter may hold a character back to see whether a mark follows: flush it.
        if (iconv(cd, nullptr, nullptr, &o, &oLeft) == size_t(-1) || sizeof units - oLeft != 4) {
            singleByte = false; // no character or several: not one character per byte
            continue;
        }
        // Put together byte by byte, so the host's byte order does not matter. Byte 80 in CP1252
        // arrives as AC 20 00 00 and is stored as 0x20AC.
        FTable[b] = uint32_t(units[0]) | uint32_t(units[1]) << 8 | uint32_t(units[2]) << 16
                    | uint32_t(units[3]) << 24;
    }
    iconv_close(cd);
    return singleByte;
}

// Prepares for a new input in the same encoding: method, table and open handle stay, while split
// characters and the converter's shift state go.
void TxdDecoder::Reset()
{
    FPending.clear();
    if (FHandle)
        iconv(static_cast<iconv_t>(FHandle), nullptr, nullptr, nullptr, nullptr);
}

// Appends to out and returns the number of U+FFFD inserted for bad input. firstError, if given,
// receives the offset of the first one in UTF-8 bytes, counted from where this call began to
// append. It is also 0 when there was no error, so look at the return value first. Without final,
// an incomplete character at the end is kept for the next call instead of being counted.
int TxdDecoder::Decode(const char *bytes, size_t count, bool final, QByteArray &out,
                       qsizetype *firstError)
{
    FErrors = 0;
    FOutStart = out.size();
    FFirstError = 0;
    switch (FMethod) {
    // The bytes are appended unchecked, so this method reports no errors even for malformed text.
    case dmCopy:
        out.append(bytes, qsizetype(count));
        break;
    case dmUtf16LE:
    case dmUtf16BE:
        DecodeUtf16(bytes, count, final, out);
        break;
    case dmConverter:
        DecodeConverter(bytes, count, final, out);
        break;
    case dmTable:
        DecodeTable(bytes, count, out);
        break;
    }
    if (firstError)
        *firstError = FFirstError;
    return FErrors;
}

// The offset is taken before the replacement is appended, so out must end exactly at the last
// decoded byte. If out held 10 bytes at the start and "ab" was added since, the first error is at
// 2.
void TxdDecoder::AddError(QByteArray &out)
{
    if (FErrors++ == 0)
        FFirstError = out.size() - FOutStart;
    AppendUtf8(out, 0xFFFD);
}

// Each byte is a whole character, so nothing can be split between chunks and final is not needed.
void TxdDecoder::DecodeTable(const char *bytes, size_t count, QByteArray &out)
{
    out.reserve(out.size() + qsizetype(count + count / 2));
    for (size_t i = 0; i < count; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative indexes without the cast.
        const uint32_t c = FTable[static_cast<unsigned char>(bytes[i])];
        if (c == NoCharacter)
            AddError(out);
        else if (c < 0x80)
            out.append(char(c));
        else
            AppendUtf8(out, c);
    }
}

// The bytes of a character that the last chunk ended in, followed by the new ones.
std::string_view TxdDecoder::JoinPending(const char *bytes, size_t count, QByteArray &joined)
{
    // With nothing pending the view points straight at the caller's bytes, without a copy.
    // Otherwise it points into joined, which the caller therefore owns and must keep alive as long
    // as it uses the view.
    if (FPending.isEmpty())
        return {bytes, count};
    joined = FPending + QByteArray(bytes, qsizetype(count));
    FPending.clear();
    return {joined.constData(), size_t(joined.size())};
}

// Reads two-byte units in the order given by FMethod and joins surrogate pairs. A byte-order mark
// gets no special treatment: it comes out as U+FEFF in UTF-8.
void TxdDecoder::DecodeUtf16(const char *chunk, size_t chunkSize, bool final, QByteArray &out)
{
    QByteArray joined;
    const std::string_view input = JoinPending(chunk, chunkSize, joined);
    const char *bytes = input.data();
    const size_t count = input.size();
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    const bool big = FMethod == dmUtf16BE;
    auto unit = [&](size_t i) -> uint32_t {
        return big ? uint32_t(p[i] << 8 | p[i + 1]) : uint32_t(p[i + 1] << 8 | p[i]);
    };
    out.reserve(out.size() + qsizetype(count + count / 2));
    size_t i = 0;
    while (i + 1 < count) {
        const uint32_t u = unit(i);
        if (u < 0xD800 || u > 0xDFFF) {
            AppendUtf8(out, u);
            i += 2;
        } else if (u <= 0xDBFF) {
            // A pair needs four bytes. On the final chunk the lone high half becomes one error,
            // and a single byte after it becomes another below.
            if (i + 3 >= count) {
                if (!final)
                    break; // the low half arrives with the next chunk
                AddError(out);
                i += 2;
                continue;
            }
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 4;
            } else {
                // Only the high half is skipped, so the unit after it is read on its own: D800
                // 0041 gives U+FFFD and then "A".
                AddError(out);
                i += 2;
            }
        } else {
            // A low half with no high half before it.
            AddError(out);
            i += 2;
        }
    }
    // One to three bytes can remain: an odd byte, or a high half with at most one byte after it.
    // On the final chunk it is just the odd byte.
    if (i < count) {
        if (final)
            AddError(out);
        else
            FPending = QByteArray(bytes + i, qsizetype(count - i));
    }
}

// Each iconv call moves in and inLeft past what it has converted, so every round goes on where the
// last one stopped, whether for lack of room or after a bad byte.
void TxdDecoder::DecodeConverter(const char *chunk, size_t chunkSize, bool final, QByteArray &out)
{
    QByteArray joined;
    const std::string_view input = JoinPending(chunk, chunkSize, joined);
    const auto cd = static_cast<iconv_t>(FHandle);
    char *in = const_cast<char *>(input.data());
    size_t inLeft = input.size();
    while (inLeft > 0) {
        const qsizetype start = out.size();
        // An estimate, not a limit: if it is too small, iconv reports E2BIG and the next round
        // makes new room for the remaining input.
        const size_t room = inLeft * 4 + 16;
        out.resize(start + qsizetype(room));
        char *o = out.data() + start;
        size_t oLeft = room;
        const size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        // Cuts off the unused room even after a failure, since the characters before the bad byte
        // are already written and AddError takes its offset from the size of out.
        out.resize(start + qsizetype(room - oLeft));
        if (rc != size_t(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EINVAL means the input ends inside a character. On the final chunk nothing can complete
        // it, so it falls through to the error path.
        if (errno == EINVAL && !final) {
            FPending = QByteArray(in, qsizetype(inLeft)); // a character split by the chunk end
            break;
        }
        // An undecodable byte (or an incomplete character at the very end).
        AddError(out);
        // Skips one byte and tries again from the next. The reset puts a stateful encoding such as
        // ISO-2022-JP back in its initial state.
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // This also runs for a final call with no bytes, so a caller may end the input with an empty
    // chunk.
    if (final && FPending.isEmpty()) {
        // A converter may hold the last character back to see what follows it.
        char rest[32];
        char *o = rest;
        size_t oLeft = sizeof rest;
        if (iconv(cd, nullptr, nullptr, &o, &oLeft) != size_t(-1))
            out.append(rest, qsizetype(sizeof rest - oLeft));
    }
}

// Converts a complete text, keeps no state between calls and writes no byte-order mark. A byte
// that fits no pattern becomes one U+FFFD and reading resumes at the next byte: E2 41 gives U+FFFD
// and "A".
void TxdDecoder::Utf8ToUtf16(std::string_view text, bool bigEndian, QByteArray &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    auto put = [&](uint32_t u) {
        // U+20AC is written as 20 AC in big-endian order and as AC 20 otherwise. The value must
        // fit in 16 bits, hence the split into surrogates below.
        const char pair[2] = {char(bigEndian ? u >> 8 : u & 0xFF), char(bigEndian ? u & 0xFF : u >> 8)};
        out.append(pair, 2);
    };
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        uint32_t c = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            c = uint32_t(b & 0x1F) << 6 | (p[i + 1] & 0x3F);
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n && (p[i + 1] & 0xC0) == 0x80
                   && (p[i + 2] & 0xC0) == 0x80) {
            c = uint32_t(b & 0x0F) << 12 | uint32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
            len = 3;
            // Overlong forms and surrogates have the right bit pattern, so they show up only in
            // the decoded value. len is already 3, so E0 80 80 gives one U+FFFD, not three.
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))
                c = 0xFFFD;
        } else if (b >= 0xF0 && b <= 0xF4 && i + 3 < n && (p[i + 1] & 0xC0) == 0x80
                   && (p[i + 2] & 0xC0) == 0x80 && (p[i + 3] & 0xC0) == 0x80) {
            c = uint32_t(b & 0x07) << 18 | uint32_t(p[i + 1] & 0x3F) << 12
                | uint32_t(p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F);
            len = 4;
            // The same check for four bytes: F0 80 80 80 is overlong and F4 90 80 80 is above the
            // last code point.
            if (c < 0x10000 || c > 0x10FFFF)
                c = 0xFFFD;
        }
        if (c >= 0x10000) {
            // The reverse of the sum in DecodeUtf16: U+1F600 leaves 0xF600, whose upper ten bits
            // 0x3D give D83D and lower ten bits 0x200 give DE00.
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c);
        }
        i += len;
    }
}

} // namespace tolvane
