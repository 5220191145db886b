/*
 * Supplies low-level helpers for text, bytes and variants: conversion between UTF-8 and UTF-16,
 * trimming, locale-aware comparison, hexadecimal, hashing and zlib compression. Most of the buffer
 * functions work in memory the caller owns and report a count, and the ones that shorten encoded
 * text take care not to split a character. Compression requests pass through CompressBlock and
 * UncompressBlock to replaceable function pointers, which start out at the zlib versions here.
 * Those two pointers and a pair of collators per thread are the state that lasts between calls.
 */
#include "data/memory/UMemUtils.h"

#include "data/memory/UDlStartup.h"
#include "data/memory/URecordSlot.h"

#include <QCollator>
#include <QLocale>
#include <cstring>
#include <zlib.h>

namespace tolvane {

// The source comes first, unlike in memmove. The regions may overlap, and a zero or negative count
// touches neither pointer.
void CopyBuffer(const void *source, void *destination, qsizetype count)
{
    if (count > 0)
        std::memmove(destination, source, size_t(count));
}

// Compares the addresses as integers, since ordering unrelated pointers directly is not defined by
// the language. The difference is not returned because a 64-bit one would not fit an int.
int ComparePointers(const void *a, const void *b)
{
    const auto x = reinterpret_cast<quintptr>(a);
    const auto y = reinterpret_cast<quintptr>(b);
    return x > y ? 1 : (x < y ? -1 : 0);
}

// Without a destination the answer is the byte count of the converted text (no terminator).
// With one, the text and a terminating zero are written and the count including the zero is
// answered; when the text fills the destination exactly, its last character gives way to the
// terminator. A text that does not fit at all answers 0, as the system conversion does.
qsizetype WideToUtf8Buffer(char *destination, qsizetype destinationSize, const char16_t *text,
                           qsizetype count)
{
    if (!text)
        return 0;
    const QByteArray bytes = QStringView(text, count).toUtf8();
    if (!destination)
        return bytes.size();
    const qsizetype length = bytes.size();
    if (length > destinationSize || destinationSize <= 0)
        return 0; // not even the terminator fits
    std::memcpy(destination, bytes.constData(), size_t(length));
    if (length < destinationSize) {
        destination[length] = 0;
        return length + 1;
    }
    // Filled exactly: give up the last (possibly multi-byte) character.
    qsizetype last = length - 1;
    // Continuation bytes have the form 10xxxxxx, so this steps back to the lead byte of the last
    // character. For "ab" and a two-byte C3 A9 in a destination of 4, last goes from 3 to 2, the
    // zero replaces C3 and the answer is 3.
    while (last > 0 && (quint8(destination[last]) & 0xC0) == 0x80)
        --last;
    destination[last] = 0;
    return last + 1;
}

// The counterpart of WideToUtf8Buffer with the same rules for its answers. Destination size and
// result count UTF-16 units, not bytes, hence the doubling in the copy.
qsizetype Utf8ToWideBuffer(char16_t *destination, qsizetype destinationSize, const char *bytes,
                           qsizetype count)
{
    if (!bytes)
        return 0;
    const QString text = QString::fromUtf8(bytes, count);
    if (!destination)
        return text.size();
    const qsizetype length = text.size();
    if (length > destinationSize || destinationSize <= 0)
        return 0; // not even the terminator fits
    std::memcpy(destination, text.utf16(), size_t(length) * 2);
    if (length < destinationSize) {
        destination[length] = 0;
        return length + 1;
    }
    qsizetype last = length - 1;
    // A character made of a surrogate pair gives way as a whole. One letter and a pair in a
    // destination of 3 move last from 2 to 1, and the answer is 2.
    if (last > 0 && QChar::isLowSurrogate(destination[last])
        && QChar::isHighSurrogate(destination[last - 1]))
        --last;
    destination[last] = 0;
    return last + 1;
}

QByteArray WideToUtf8(const QString &text) { return text.toUtf8(); }
QString Utf8ToWide(const QByteArray &bytes) { return QString::fromUtf8(bytes); }
// This and Utf8ToAnsi return the bytes unchanged, so 8-bit text and UTF-8 are one and the same
// encoding here.
QByteArray AnsiToUtf8(const QByteArray &text) { return text; }
QByteArray Utf8ToAnsi(const QByteArray &text) { return text; }

// Tells how many bytes at the end belong to a character that is cut off, or 0 if the last one is
// complete. For 61 E2 82 the walk back passes 82 and finds the lead byte E2, which needs 3 bytes
// where 2 are present, so the answer is 2. An empty input gives 0.
int Utf8IncompleteTail(const char *bytes, qsizetype count)
{
    // Six bytes is the longest sequence known below, so looking further back could not find a
    // matching lead byte.
    const qsizetype stop = count > 6 ? count - 6 : 0;
    for (qsizetype i = count - 1; i >= stop; --i) {
        const quint8 b = quint8(bytes[i]);
        if ((b & 0xC0) == 0x80)
            continue;
        if (b < 0x80)
            return 0;
        // A byte that matches none of the lead patterns (FE or FF) leaves this at 0 and so never
        // counts as incomplete.
        int needed = 0;
        if ((b & 0xE0) == 0xC0)
            needed = 2;
        else if ((b & 0xF0) == 0xE0)
            needed = 3;
        else if ((b & 0xF8) == 0xF0)
            needed = 4;
        else if ((b & 0xFC) == 0xF8)
            needed = 5;
        else if ((b & 0xFE) == 0xFC)
            needed = 6;
        const qsizetype present = count - i;
        return present < needed ? int(present) : 0;
    }
    return 0;
}

bool TryParseInt64(const QString &text, qint64 &value)
{
    // The separate variable is needed because int64_t and qint64 can be different types, which a
    // reference cannot bridge. It also leaves value untouched when the text does not parse.
    int64_t parsed = 0;
    if (!TryStrToInt64(text, parsed))
        return false;
    value = parsed;
    return true;
}

// Gives the longest length within maximum that does not end inside a character. For 61 C3 A9 and a
// maximum of 2, the tail is 1 byte, so 1 is returned.
qsizetype FitUtf8(const char *text, qsizetype length, qsizetype maximum)
{
    if (length <= maximum)
        return length;
    return maximum - Utf8IncompleteTail(text, maximum);
}

// The text may sit unaligned in a record buffer.
qsizetype FitUtf16(const char16_t *text, qsizetype length, qsizetype maximum)
{
    if (length <= maximum)
        return length;
    // A high surrogate as the last unit would lose its partner, so the cut moves one unit forward.
    // The test for a positive maximum prevents a read before the start of the text.
    return maximum > 0 && QChar::isHighSurrogate(Load<char16_t>(text + maximum - 1)) ? maximum - 1
                                                                                   : maximum;
}

qint64 ParseInt64(const QString &text)
{
    qint64 value = 0;
    if (!TryParseInt64(text, value))
        throw EConvertError(QStringLiteral("''%1'' is not a valid integer value").arg(text));
    return value;
}

bool TryParseGuid(const QString &text, QUuid &guid)
{
    // 38 is the 36 characters of the usual form plus two braces. Checking this first rejects the
    // looser spellings that QUuid::fromString accepts, such as one without braces.
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return false;
    const QUuid parsed = QUuid::fromString(text);
    // QUuid::fromString answers a null identifier both for unreadable text and for the all-zero
    // one, so only the text itself can tell the two apart.
    if (parsed.isNull() && text != QStringLiteral("{00000000-0000-0000-0000-000000000000}"))
        return false;
    guid = parsed;
    return true;
}

qsizetype WideStrLength(const char16_t *text)
{
    qsizetype n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

// Copies at most maximum units and then adds a terminator, so the destination needs room for
// maximum + 1. With a maximum of 3, "abcd" becomes "abc" and a zero.
void WideStrCopyMax(char16_t *destination, const char16_t *source, qsizetype maximum)
{
    qsizetype i = 0;
    for (; i < maximum && source[i]; ++i)
        destination[i] = source[i];
    destination[i] = 0;
}

// Overwrites trailing blanks with zeros in place. Zeros met on the way are passed over, so blanks
// in front of them go too: "ab", blank, zero, blank ends as "ab" and three zeros. A negative
// length means the text is zero-terminated and is measured first.
template<typename Char>
static void TrimRightBuffer(Char *buffer, qsizetype length)
{
    if (length < 0) {
        length = 0;
        while (buffer[length])
            ++length;
    }
    for (qsizetype i = length - 1; i >= 0; --i) {
        if (buffer[i] == 0)
            continue;
        if (buffer[i] != ' ')
            break;
        buffer[i] = 0;
    }
}

void TrimRightBufferA(char *buffer, qsizetype length) { TrimRightBuffer(buffer, length); }
void TrimRightBufferW(char16_t *buffer, qsizetype length) { TrimRightBuffer(buffer, length); }

// Leaves the buffer as it is and copies up to the last character that is neither a blank nor a
// zero. When there is none, text is not assigned and keeps what the caller passed in.
void TrimRightToStringA(const char *buffer, qsizetype length, QByteArray &text)
{
    if (length < 0)
        length = qsizetype(std::strlen(buffer));
    for (qsizetype i = length - 1; i >= 0; --i)
        if (buffer[i] != 0 && buffer[i] != ' ') {
            text = QByteArray(buffer, i + 1);
            return;
        }
}

// Unlike the 8-bit version, this one also clears the trailing blanks in the buffer itself, which
// is why the buffer is not const.
void TrimRightToStringW(char16_t *buffer, qsizetype length, QString &text)
{
    if (length < 0)
        length = WideStrLength(buffer);
    for (qsizetype i = length - 1; i >= 0; --i) {
        if (buffer[i] == u' ') {
            buffer[i] = 0;
            continue;
        }
        if (buffer[i] != 0) {
            text = QString(reinterpret_cast<const QChar *>(buffer), i + 1);
            return;
        }
    }
}

static int Sign(int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); }

// Collators are costly to build and one object must not be used by several threads at once, so
// each thread has its own pair. They take the default locale at the thread's first call, and a
// later change of default does not reach them.
static const QCollator &Collator(bool ignoreCase)
{
    thread_local QCollator sensitive = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    thread_local QCollator insensitive = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return ignoreCase ? insensitive : sensitive;
}

int LocaleCompareStrW(const QString &a, const QString &b)
{
    return Sign(Collator(false).compare(a, b));
}

int LocaleCompareTextW(const QString &a, const QString &b)
{
    const int r = Sign(Collator(true).compare(a, b));
    // A collator without case folding of its own (the C locale) still ignores case here.
    if (r != 0 && a.compare(b, Qt::CaseInsensitive) == 0)
        return 0;
    return r;
}

// Compares only the first n UTF-16 units of each text; a shorter text takes part whole.
int LocaleCompareStrCountW(const QString &a, const QString &b, qsizetype n)
{
    return LocaleCompareStrW(a.left(n), b.left(n));
}

int LocaleCompareTextCountW(const QString &a, const QString &b, qsizetype n)
{
    return LocaleCompareTextW(a.left(n), b.left(n));
}

static constexpr char HexDigits[] = "0123456789ABCDEF";

// Writes exactly two characters per byte, high half first, and no terminator, so text needs room
// for 2 * count characters. The byte 0x3F becomes "3F".
void BytesToHexA(const quint8 *bytes, char *text, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        text[2 * i] = HexDigits[bytes[i] >> 4];
        text[2 * i + 1] = HexDigits[bytes[i] & 15];
    }
}

void BytesToHexW(const quint8 *bytes, char16_t *text, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        text[2 * i] = char16_t(HexDigits[bytes[i] >> 4]);
        text[2 * i + 1] = char16_t(HexDigits[bytes[i] & 15]);
    }
}

// Characters "0" to "f" (48 to 102) are taken; those that are no hexadecimal digit count as 0.
static int HexValue(unsigned c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    return 0;
}

// Turns up to count pairs of characters into bytes and returns how many it wrote, stopping at the
// first pair with a character outside the accepted range. "4Az9" gives the byte 4A and the answer
// 1. "4AG1" gives 4A and 01, because G lies within the range but counts as 0.
template<typename Char>
static qsizetype HexToBytes(const Char *text, quint8 *bytes, qsizetype count)
{
    qsizetype n = 0;
    for (; n < count; ++n) {
        const unsigned hi = unsigned(text[2 * n]);
        if (hi < 48 || hi > 102)
            break;
        const unsigned lo = unsigned(text[2 * n + 1]);
        if (lo < 48 || lo > 102)
            break;
        bytes[n] = quint8(HexValue(hi) << 4 | HexValue(lo));
    }
    return n;
}

qsizetype HexAToBytes(const char *text, quint8 *bytes, qsizetype count)
{
    return HexToBytes(reinterpret_cast<const unsigned char *>(text), bytes, count);
}

qsizetype HexWToBytes(const char16_t *text, quint8 *bytes, qsizetype count)
{
    return HexToBytes(text, bytes, count);
}

static bool IsWide(const Variant &v)
{
    // The by-reference flag is masked off so that a reference to a wide string counts as wide too.
    const TVarType t = v.VarType() & ~varByRef;
    return t == varOleStr || t == varUString;
}

// The order of the tests matters: each settles a kind of value that must not reach the general
// comparison below.
bool VariantsEqual(const Variant &a, const Variant &b)
{
    // With a wide string on one side and any string on the other, both are compared as text, so
    // the storage form makes no difference.
    if ((IsWide(a) && b.IsStr()) || (IsWide(b) && a.IsStr()))
        return a.AsString() == b.AsString();
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    // An empty string equals only another empty string. Settling that here keeps it out of the
    // general comparison with numbers and other types.
    if (a.IsStr() && a.AsAnsiString().isEmpty())
        return b.IsStr() && b.AsAnsiString().isEmpty();
    if (b.IsStr() && b.AsAnsiString().isEmpty())
        return false;
    if (!a.IsByteArray() && !b.IsByteArray())
        return a == b;
    // Byte arrays compare by content, and an array never equals a value that is not one.
    return a.IsByteArray() && b.IsByteArray() && a.Bytes() == b.Bytes();
}

// k must lie between 1 and 31, because at 0 the right shift would be by the full 32 bits, which is
// undefined.
static inline quint32 Rot(quint32 x, int k) { return (x << k) | (x >> (32 - k)); }

// Hashes in the manner of the public lookup3 function: three 32-bit words take in 12 bytes per
// round. Words are put together byte by byte, so the result depends on neither alignment nor the
// machine's byte order. Changing the start value, a rotation or the order of steps changes the
// hash of the same bytes.
quint32 HashBytes(const void *bytes, qsizetype length, quint32 seed)
{
    const auto *k = static_cast<const quint8 *>(bytes);
    quint32 a, b, c;
    a = b = c = 0xDEADBEEFu + 4u * quint32(length) + seed;
    auto mix = [&] {
        a -= c; a ^= Rot(c, 4); c += b;
        b -= a; b ^= Rot(a, 6); a += c;
        c -= b; c ^= Rot(b, 8); b += a;
        a -= c; a ^= Rot(c, 16); c += b;
        b -= a; b ^= Rot(a, 19); a += c;
        c -= b; c ^= Rot(b, 4); b += a;
    };
    auto final = [&] {
        c ^= b; c -= Rot(b, 14);
        a ^= c; a -= Rot(c, 11);
        b ^= a; b -= Rot(a, 25);
        c ^= b; c -= Rot(b, 16);
        a ^= c; a -= Rot(c, 4);
        b ^= a; b -= Rot(a, 14);
        c ^= b; c -= Rot(b, 24);
    };
    // Strictly greater, so that the last 1 to 12 bytes are left for the switch and the final
    // mixing. 24 bytes take one round here and leave 12; 12 bytes take none.
    while (length > 12) {
        a += k[0] + (quint32(k[1]) << 8) + (quint32(k[2]) << 16) + (quint32(k[3]) << 24);
        b += k[4] + (quint32(k[5]) << 8) + (quint32(k[6]) << 16) + (quint32(k[7]) << 24);
        c += k[8] + (quint32(k[9]) << 8) + (quint32(k[10]) << 16) + (quint32(k[11]) << 24);
        mix();
        length -= 12;
        k += 12;
    }
    // Each case adds its byte and falls through to the lower ones. With 5 left, k[4] goes into b
    // and k[3] to k[0] into a.
    switch (length) {
    case 12: c += quint32(k[11]) << 24; [[fallthrough]];
    case 11: c += quint32(k[10]) << 16; [[fallthrough]];
    case 10: c += quint32(k[9]) << 8; [[fallthrough]];
    case 9: c += k[8]; [[fallthrough]];
    case 8: b += quint32(k[7]) << 24; [[fallthrough]];
    case 7: b += quint32(k[6]) << 16; [[fallthrough]];
    case 6: b += quint32(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += quint32(k[3]) << 24; [[fallthrough]];
    case 3: a += quint32(k[2]) << 16; [[fallthrough]];
    case 2: a += quint32(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    // Reached only for empty input, which returns the start value without the final mixing.
    case 0: return c;
    }
    final();
    return c;
}

// zlib ------------------------------------------------------------------------------------------

static const QString BufferTooSmall = QStringLiteral("ZLib error: target buffer may be too small");

// destinationSize is the room available on entry and the compressed size on return; it is changed
// only on success.
void ZCompressBlock(void *destination, qsizetype &destinationSize, const void *source,
                    qsizetype sourceSize)
{
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) < 0)
        throw EZCompressionError(QStringLiteral("Error"));
    stream.next_in = static_cast<Bytef *>(const_cast<void *>(source));
    stream.avail_in = uInt(sourceSize);
    stream.next_out = static_cast<Bytef *>(destination);
    stream.avail_out = uInt(destinationSize);
    // The whole block has to go through in this single call, so anything but Z_STREAM_END is a
    // failure.
    const int rc = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    // The stream is closed before any error is raised, so zlib's working memory is released on
    // those paths too.
    const int end = deflateEnd(&stream);
    if (rc != Z_STREAM_END) {
        // Z_OK and Z_BUF_ERROR mean that the output ran out of room and are reported as a target
        // that is too small; other negative codes are failures of the compressor itself.
        if (rc < 0 && rc != Z_BUF_ERROR)
            throw EZCompressionError(QStringLiteral("Error"));
        throw EZlibError(BufferTooSmall);
    }
    if (end < 0)
        throw EZCompressionError(QStringLiteral("Error"));
    destinationSize = qsizetype(written);
}

// Mirrors ZCompressBlock, with destinationSize again going from room available to bytes written.
void ZUncompressBlock(void *destination, qsizetype &destinationSize, const void *source,
                      qsizetype sourceSize)
{
    z_stream stream{};
    if (inflateInit(&stream) < 0)
        throw EZDecompressionError(QStringLiteral("Error"));
    stream.next_in = static_cast<Bytef *>(const_cast<void *>(source));
    stream.avail_in = uInt(sourceSize);
    stream.next_out = static_cast<Bytef *>(destination);
    stream.avail_out = uInt(destinationSize);
    const int rc = inflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    const int end = inflateEnd(&stream);
    if (rc != Z_STREAM_END) {
        // zlib answers Z_BUF_ERROR for a source that ends early as well as for a full target, so
        // both lead to the message about the buffer.
        if (rc < 0 && rc != Z_BUF_ERROR)
            throw EZDecompressionError(QStringLiteral("Error"));
        throw EZlibError(BufferTooSmall);
    }
    if (end < 0)
        throw EZDecompressionError(QStringLiteral("Error"));
    // Callers that know the size ignore this; the BLOB data checks it against the stored size.
    destinationSize = qsizetype(written);
}

// Puts both zlib functions in place again, replacing whatever had been assigned.
void MemUtilsInitialization()
{
    CompressProc() = ZCompressBlock;
    UncompressProc() = ZUncompressBlock;
}

// Returns a reference so that a caller can assign another function, or null to unlink compression.
// As a local static, the pointer is set up on first use and is valid even during the start-up of
// other statics.
TCompressProc &CompressProc()
{
    static TCompressProc proc = ZCompressBlock;
    return proc;
}

TCompressProc &UncompressProc()
{
    static TCompressProc proc = ZUncompressBlock;
    return proc;
}

// Lets a caller find out that either direction is missing before it starts work that needs both.
void CheckCompressionLinked()
{
    if (!CompressProc())
        throw Exception(QStringLiteral("Compressor function is not linked"));
    if (!UncompressProc())
        throw Exception(QStringLiteral("Uncompressor function is not linked"));
}

void CompressBlock(void *destination, qsizetype &destinationSize, const void *source,
                   qsizetype sourceSize)
{
    // Tested on each call because the pointer can be reassigned at any time; an unlinked function
    // then raises an exception instead of being called through null.
    if (!CompressProc())
        throw Exception(QStringLiteral("Compressor function is not linked"));
    CompressProc()(destination, destinationSize, source, sourceSize);
}

void UncompressBlock(void *destination, qsizetype &destinationSize, const void *source,
                     qsizetype sourceSize)
{
    if (!UncompressProc())
        throw Exception(QStringLiteral("Uncompressor function is not linked"));
    UncompressProc()(destination, destinationSize, source, sourceSize);
}

} // namespace tolvane
