/*
 * Converts between strings and byte arrays in UTF-8, UTF-16 of either byte order and numbered code
 * pages, and adds a text buffer and raw memory helpers. Encoders that write into a caller's array
 * produce the complete result first and pass it to PutBytes, which checks the room; decoders cut
 * their range with ByteRange. Code pages go through UTF-16 and iconv, and their encodings live in
 * a cache under one lock, whose references last until the cache is cleared.
 */
#include "data/memory/UDlEncoding.h"

#include "common/src/xml/xdEncodings.h"
#include "data/memory/UDlStartup.h"
#include "data/memory/UMemUtils.h"
#include "platform/UException.h"
#include "platform/UScopeGuard.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace tolvane {

static Exception InvalidBufferLength()
{
    return Exception(QStringLiteral("Invalid buffer length"));
}

// Writes encoded bytes into a caller's array at an offset; a range that does not fit raises
// instead of writing past the array.
static qsizetype PutBytes(const QByteArray &encoded, QByteArray &bytes, qsizetype byteIndex)
{
    // Nothing to write means no range check, so an empty result is accepted at whatever offset was
    // given.
    if (encoded.isEmpty())
        return 0;
    if (byteIndex < 0 || byteIndex + encoded.size() > bytes.size())
        throw InvalidBufferLength();
    // data() detaches an array that shares its contents, so other copies of it keep their bytes.
    std::memcpy(bytes.data() + byteIndex, encoded.constData(), size_t(encoded.size()));
    return encoded.size();
}

// A byte range that lies (partly) outside the array is cut to the array.
static QByteArray ByteRange(const QByteArray &bytes, qsizetype index, qsizetype count)
{
    // Only the tail is cut: of 10 bytes, index 8 and count 5 give the last 2, while a negative
    // index gives nothing.
    if (count <= 0 || index < 0 || index >= bytes.size())
        return {};
    return bytes.mid(index, count);
}

QByteArray Encoding::GetAnsiString(const QByteArray &bytes) const
{
    return GetAnsiString(bytes, 0, bytes.size());
}

QString Encoding::GetWideString(const QByteArray &bytes) const
{
    return GetWideString(bytes, 0, bytes.size());
}

// Builds the shared encodings at start-up and drops cached code pages, which are then made again
// on request.
void CLRClassesInitialization()
{
    Encoding::Default();
    Encoding::Unicode();
    Encoding::BigEndianUnicode();
    Encoding::UTF8();
    CodePageEncoding::ClearCache();
}

void CLRClassesFinalization() { CodePageEncoding::ClearCache(); }

// The local static is built on the first call, which C++ makes thread-safe, and later calls answer
// the same object. It has no state to change, so threads can share it.
const Encoding &Encoding::Default()
{
    static const ANSIEncoding encoding;
    return encoding;
}

const Encoding &Encoding::Unicode()
{
    static const UnicodeEncoding encoding;
    return encoding;
}

const Encoding &Encoding::BigEndianUnicode()
{
    static const BigEndianUnicodeEncoding encoding;
    return encoding;
}

const Encoding &Encoding::UTF8()
{
    static const UTF8Encoding encoding;
    return encoding;
}

// ANSI -----------------------------------------------------------------------------------------

QByteArray ANSIEncoding::GetBytes(const QByteArray &ansi) const { return ansi; }

qsizetype ANSIEncoding::GetBytes(const QByteArray &ansi, qsizetype index, qsizetype count,
                                 QByteArray &bytes, qsizetype byteIndex) const
{
    // Index and count are bytes of the ANSI string here, so a range can split a character of
    // several bytes.
    return PutBytes(ansi.mid(index - 1, count), bytes, byteIndex);
}

QByteArray ANSIEncoding::GetBytes(const QString &text) const { return text.toUtf8(); }

qsizetype ANSIEncoding::GetBytes(const QString &text, qsizetype index, qsizetype count,
                                 QByteArray &bytes, qsizetype byteIndex) const
{
    // Here they count UTF-16 units, and the answer counts bytes: one "é" is one unit but two bytes
    // written.
    return PutBytes(text.mid(index - 1, count).toUtf8(), bytes, byteIndex);
}

QByteArray ANSIEncoding::GetAnsiString(const QByteArray &bytes, qsizetype index,
                                       qsizetype count) const
{
    return ByteRange(bytes, index, count);
}

QString ANSIEncoding::GetWideString(const QByteArray &bytes, qsizetype index,
                                    qsizetype count) const
{
    // fromUtf8 puts U+FFFD in place of malformed bytes, so a range that cuts through a character
    // still decodes without an error.
    return QString::fromUtf8(ByteRange(bytes, index, count));
}

// UTF-16 ---------------------------------------------------------------------------------------

static QByteArray WideBytes(const QString &text, bool bigEndian)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    // Each unit is split by shifts, so the result does not depend on the machine's byte order:
    // U+20AC becomes AC 20 in little-endian and 20 AC in big-endian form.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        bytes[2 * i + (bigEndian ? 1 : 0)] = char(c & 0xFF);
        bytes[2 * i + (bigEndian ? 0 : 1)] = char(c >> 8);
    }
    return bytes;
}

QByteArray UnicodeEncoding::GetBytes(const QByteArray &ansi) const
{
    // The virtual BigEndian() is all that separates the two UTF-16 encodings; the conversions are
    // shared.
    return WideBytes(QString::fromUtf8(ansi), BigEndian());
}

qsizetype UnicodeEncoding::GetBytes(const QByteArray &ansi, qsizetype index, qsizetype count,
                                    QByteArray &bytes, qsizetype byteIndex) const
{
    // The slice is taken from the UTF-8 bytes before decoding, so index and count are bytes, not
    // characters.
    return PutBytes(WideBytes(QString::fromUtf8(ansi.mid(index - 1, count)), BigEndian()), bytes,
                    byteIndex);
}

QByteArray UnicodeEncoding::GetBytes(const QString &text) const
{
    return WideBytes(text, BigEndian());
}

qsizetype UnicodeEncoding::GetBytes(const QString &text, qsizetype index, qsizetype count,
                                    QByteArray &bytes, qsizetype byteIndex) const
{
    return PutBytes(WideBytes(text.mid(index - 1, count), BigEndian()), bytes, byteIndex);
}

QByteArray UnicodeEncoding::GetAnsiString(const QByteArray &bytes, qsizetype index,
                                          qsizetype count) const
{
    return GetWideString(bytes, index, count).toUtf8();
}

QString UnicodeEncoding::GetWideString(const QByteArray &bytes, qsizetype index,
                                       qsizetype count) const
{
    const QByteArray range = ByteRange(bytes, index, count);
    // Halving drops an odd last byte: 5 bytes give 2 units.
    QString text(range.size() / 2, Qt::Uninitialized);
    const bool bigEndian = BigEndian();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint8 first = quint8(range[2 * i]);
        const quint8 second = quint8(range[2 * i + 1]);
        text[i] = QChar(bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first));
    }
    return text;
}

// UTF-8 ----------------------------------------------------------------------------------------

QByteArray UTF8Encoding::GetBytes(const QByteArray &ansi) const { return ansi; }

qsizetype UTF8Encoding::GetBytes(const QByteArray &ansi, qsizetype index, qsizetype count,
                                 QByteArray &bytes, qsizetype byteIndex) const
{
    // Decodes first, so index and count are UTF-16 units of the text, unlike the ANSI encoding,
    // which slices the bytes.
    return GetBytes(QString::fromUtf8(ansi), index, count, bytes, byteIndex);
}

QByteArray UTF8Encoding::GetBytes(const QString &text) const { return text.toUtf8(); }

qsizetype UTF8Encoding::GetBytes(const QString &text, qsizetype index, qsizetype count,
                                 QByteArray &bytes, qsizetype byteIndex) const
{
    return PutBytes(text.mid(index - 1, count).toUtf8(), bytes, byteIndex);
}

QByteArray UTF8Encoding::GetAnsiString(const QByteArray &bytes, qsizetype index,
                                       qsizetype count) const
{
    // The way through UTF-16 replaces malformed sequences, whereas the ANSI encoding hands the
    // bytes back unchanged.
    return GetWideString(bytes, index, count).toUtf8();
}

QString UTF8Encoding::GetWideString(const QByteArray &bytes, qsizetype index,
                                    qsizetype count) const
{
    return QString::fromUtf8(ByteRange(bytes, index, count));
}

// Code pages -----------------------------------------------------------------------------------

namespace {

// A function-local static exists from its first use, so the lock does not depend on the order in
// which static objects are initialised.
std::mutex &CodePageLock()
{
    static std::mutex lock;
    return lock;
}

std::map<int, std::unique_ptr<CodePageEncoding>> &CodePageCache()
{
    static std::map<int, std::unique_ptr<CodePageEncoding>> cache;
    return cache;
}

Exception SystemError(int error)
{
    return Exception(QString::fromLocal8Bit(std::strerror(error)));
}

// Converts the whole input in one go; the converter is opened per call, so encodings shared
// between threads hold no conversion state.
QByteArray Convert(const char *to, const char *from, const QByteArray &input)
{
    // iconv_open takes the target first. A failure raises before the guard below exists, so an
    // invalid handle is never closed.
    const iconv_t converter = iconv_open(to, from);
    if (converter == iconv_t(-1))
        throw SystemError(errno);
    const TScopeExit close([&] { iconv_close(converter); });
    // Four bytes per input byte hold every result between UTF-16 and a code page.
    QByteArray output(input.size() * 4 + 4, Qt::Uninitialized);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    char *out = output.data();
    size_t outLeft = size_t(output.size());
    // The second call, without input, writes what a stateful encoding needs to return to its
    // initial shift state. Invalid or incomplete input fails the first call. errno is read while
    // the exception is built, before unwinding runs iconv_close, which might change it.
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == size_t(-1)
        || iconv(converter, nullptr, nullptr, &out, &outLeft) == size_t(-1))
        throw SystemError(errno);
    // iconv has moved out past the last byte written, so the distance from the start is the true
    // length.
    output.truncate(out - output.data());
    return output;
}

// Copies the units as they lie in memory; the callers name them "UTF-16LE", which holds on a
// little-endian machine. Naming the order also keeps a byte order mark out of the conversion.
QByteArray Utf16Bytes(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

} // namespace

const CodePageEncoding &CodePageEncoding::Get(int codePage)
{
    // Held over both look-up and creation, so two threads asking for the same new page get one
    // object.
    const std::lock_guard<std::mutex> guard(CodePageLock());
    // A new number gets a null entry, which the test below fills. The object sits behind a
    // pointer, so adding other pages does not move it.
    auto &entry = CodePageCache()[codePage];
    if (!entry)
        entry = std::make_unique<CodePageEncoding>(codePage);
    return *entry;
}

// Destroys the encodings that Get handed out, so no caller may still hold a reference to one.
void CodePageEncoding::ClearCache()
{
    const std::lock_guard<std::mutex> guard(CodePageLock());
    CodePageCache().clear();
}

// The converter's name for the code page; a number the table does not know is tried as the
// converter's "CPnnn".
QByteArray CodePageEncoding::ConverterName() const
{
    const char *name = ConverterOfCodePage(FCodePage);
    return *name ? QByteArray(name) : "CP" + QByteArray::number(FCodePage);
}

QByteArray CodePageEncoding::GetBytes(const QByteArray &ansi) const
{
    return GetBytes(QString::fromUtf8(ansi));
}

qsizetype CodePageEncoding::GetBytes(const QByteArray &ansi, qsizetype index, qsizetype count,
                                     QByteArray &bytes, qsizetype byteIndex) const
{
    return GetBytes(QString::fromUtf8(ansi), index, count, bytes, byteIndex);
}

QByteArray CodePageEncoding::GetBytes(const QString &text) const
{
    // Empty text opens no converter, so it raises nothing even for a page number iconv does not
    // know.
    if (text.isEmpty())
        return {};
    return Convert(ConverterName().constData(), "UTF-16LE", Utf16Bytes(text));
}

qsizetype CodePageEncoding::GetBytes(const QString &text, qsizetype index, qsizetype count,
                                     QByteArray &bytes, qsizetype byteIndex) const
{
    // The conversion finishes before the array is touched: text the page cannot hold raises and
    // leaves bytes as they were.
    return PutBytes(GetBytes(text.mid(index - 1, count)), bytes, byteIndex);
}

QByteArray CodePageEncoding::GetAnsiString(const QByteArray &bytes, qsizetype index,
                                           qsizetype count) const
{
    return GetWideString(bytes, index, count).toUtf8();
}

QString CodePageEncoding::GetWideString(const QByteArray &bytes, qsizetype index,
                                        qsizetype count) const
{
    const QByteArray range = ByteRange(bytes, index, count);
    if (range.isEmpty())
        return {};
    const QByteArray units = Convert("UTF-16LE", ConverterName().constData(), range);
    // Two bytes make one QChar; the string copies them, as units ends with this call.
    return QString(reinterpret_cast<const QChar *>(units.constData()), units.size() / 2);
}

// Builder --------------------------------------------------------------------------------------

WideStringBuilder::WideStringBuilder(qsizetype capacity) { Grow(capacity); }

WideStringBuilder::WideStringBuilder(const QString &text, qsizetype capacity)
{
    Grow(capacity);
    Append(text);
}

void WideStringBuilder::Append(const QString &text) { Append(text.constData(), text.size()); }

void WideStringBuilder::Append(const QChar *text, qsizetype count)
{
    if (count <= 0)
        return;
    // Grows only when the free room is too small: with capacity 16 and length 10, adding 10 units
    // asks for 10 + 10 + 8 = 28.
    if (Capacity() - FLength < count)
        Grow(count + FLength + Capacity() / 2);
    std::copy(text, text + count, FBuffer.begin() + FLength);
    FLength += count;
}

void WideStringBuilder::AppendChar(QChar c)
{
    // The added 1 matters for a builder of capacity 0, where half the capacity is nothing.
    if (Capacity() - FLength < 1)
        Grow(FLength + Capacity() / 2 + 1);
    FBuffer[size_t(FLength++)] = c;
}

void WideStringBuilder::SetLength(qsizetype n)
{
    if (Capacity() - FLength < n)
        Grow(n + FLength + Capacity() / 2);
    // Lengthening clears nothing: the added units hold what the buffer had there, nulls if fresh
    // or text left from before a shortening.
    FLength = n;
}

void WideStringBuilder::Insert(qsizetype index, const QString &text)
{
    if (text.isEmpty())
        return;
    if (Capacity() - FLength < text.size())
        Grow(text.size() + FLength + Capacity() / 2);
    // The tail moves right within the same buffer, so it is copied from its end; a forward copy
    // could overwrite units not yet moved. "XY" put into "abcd" at 1 gives "aXYbcd". The index
    // must lie between 0 and Length().
    std::copy_backward(FBuffer.begin() + index, FBuffer.begin() + FLength,
                       FBuffer.begin() + FLength + text.size());
    std::copy(text.begin(), text.end(), FBuffer.begin() + index);
    FLength += text.size();
}

void WideStringBuilder::Replace(const QString &oldText, const QString &newText)
{
    // An empty search text would match at every position, so it changes nothing.
    if (oldText.isEmpty())
        return;
    QString text = ToString();
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(oldText, from);
        if (at < 0)
            break;
        text.replace(at, oldText.size(), newText);
        // Goes on behind the inserted text, so a replacement that contains the search text is not
        // searched again: "a" to "aa" turns "aba" into "aabaa" and ends.
        from = at + newText.size();
    }
    // Only the length is reset; the buffer keeps its capacity and Append grows it if the new text
    // is longer.
    FLength = 0;
    Append(text);
}

// Raw memory -----------------------------------------------------------------------------------

void *Marshal::AllocHGlobal(qsizetype size)
{
    // malloc may answer null for a size of 0, so at least one byte is requested and null can only
    // mean failure.
    void *block = std::malloc(size_t(size > 0 ? size : 1));
    if (!block)
        throw std::bad_alloc();
    return block;
}

void *Marshal::ReAllocHGlobal(void *block, qsizetype size)
{
    // When this fails, the old block stays valid and still belongs to the caller. After success
    // only the new address may be used.
    void *moved = std::realloc(block, size_t(size > 0 ? size : 1));
    if (!moved)
        throw std::bad_alloc();
    return moved;
}

void Marshal::FreeHGlobal(void *block) { std::free(block); }

void Marshal::Copy(const void *address, QByteArray &bytes, qsizetype startIndex, qsizetype count)
{
    if (count <= 0)
        return;
    // Checks the destination only; the caller must know that count bytes can be read at address.
    if (startIndex < 0 || startIndex + count > bytes.size())
        throw InvalidBufferLength();
    std::memcpy(bytes.data() + startIndex, address, size_t(count));
}

// Knows neither block's size, so the caller answers for both ranges. memmove allows them to
// overlap.
void Marshal::Copy(const void *address, qsizetype offset, void *destination, qsizetype count)
{
    if (count > 0)
        std::memmove(destination, static_cast<const char *>(address) + offset, size_t(count));
}

// Both offsets are in bytes whatever the blocks hold, and a count of zero or less copies nothing.
void Buffer::BlockCopy(const void *source, qsizetype sourceOffset, void *destination,
                       qsizetype destinationOffset, qsizetype count)
{
    if (count > 0)
        std::memmove(static_cast<char *>(destination) + destinationOffset,
                     static_cast<const char *>(source) + sourceOffset, size_t(count));
}

} // namespace tolvane
