/*
 * Moves text and bytes between the forms the SSH library uses, and supplies its growable buffers
 * and its wait handle. Wide text is the pivot of the conversions: the derived encodings widen
 * 8-bit input to a QString before encoding it, and decode bytes to a QString before narrowing the
 * result, while the base class passes 8-bit text through. Copies to and from arrays pass a range
 * check before memory is touched. The builders and the stream hold more storage than content, and
 * their FLength marks where the content ends. The event is a kernel counter that setting raises,
 * resetting drains and waiting merely polls.
 */
#include "ssh/ShCLRClasses.h"

#include "ssh/ShConsts.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <iconv.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tolvane {

// The runtime shares class names with the data layer's own runtime; its own namespace keeps
// the two apart in a program that links both.
inline namespace ssh_runtime {

namespace {

[[noreturn]] void RaiseInvalidArguments()
{
    throw EShError(QString::fromLatin1(SInvalidInputArgs));
}

// A range of `count` items from `index` must lie inside `size` items.
void CheckRange(qsizetype size, qint64 index, qint64 count)
{
    // The sum is formed in 64 bits, so two large ints cannot wrap round and pass. An empty range
    // at the very end is accepted: with size 5, index 5 and count 0 pass, index 5 and count 1
    // raise.
    if (index < 0 || count < 0 || index + count > size)
        RaiseInvalidArguments();
}

QByteArray Narrow(const QString &text)
{
    return text.toUtf8();
}

// Bytes that are not valid UTF-8 come out as U+FFFD, so widening and then narrowing gives back the
// same bytes for valid UTF-8 only.
QString Widen(const QByteArray &text)
{
    return QString::fromUtf8(text);
}

QByteArray ToByteArray(const TBytes &bytes, int index, int count)
{
    // The check has to come before the constructor, because QByteArray reads a negative size as
    // "up to the terminating zero" and would run past the array.
    CheckRange(static_cast<qsizetype>(bytes.size()), index, count);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()) + index, count);
}

TBytes ToBytes(const char *data, qsizetype size)
{
    return TBytes(reinterpret_cast<const std::uint8_t *>(data),
                  reinterpret_cast<const std::uint8_t *>(data) + size);
}

// Copies `size` bytes into `dest` at `index`, which must have the room.
int PutBytes(const char *data, qsizetype size, TBytes &dest, int index)
{
    CheckRange(static_cast<qsizetype>(dest.size()), index, size);
    if (size > 0)
        std::memcpy(dest.data() + index, data, size);
    return static_cast<int>(size);
}

QString SubText(const QString &text, int charIndex, int charCount)
{
    // QString::mid quietly clips a range that leaves the text and takes a negative count as "the
    // rest"; this check is what turns both into an error.
    CheckRange(text.size(), charIndex, charCount);
    return text.mid(charIndex, charCount);
}

// Being marked noreturn lets functions that must return a value end with this call and have no
// return statement.
[[noreturn]] void RaiseNotImplemented()
{
    throw EShError(QStringLiteral("not implemented"));
}

} // namespace

// --- Encoding: the system code page ---

TBytes Encoding::GetBytes(const QByteArray &text) const
{
    return ToBytes(text.constData(), text.size());
}

int Encoding::GetBytes(const QByteArray &text, int charIndex, int charCount, TBytes &bytes,
                       int byteIndex) const
{
    CheckRange(text.size(), charIndex, charCount);
    return PutBytes(text.constData() + charIndex, charCount, bytes, byteIndex);
}

TBytes Encoding::GetBytes(const QString &text) const
{
    return GetBytes(Narrow(text));
}

int Encoding::GetBytes(const QString &text, int charIndex, int charCount, TBytes &bytes,
                       int byteIndex) const
{
    // The range counts UTF-16 units of the wide text, while the result counts UTF-8 bytes, so the
    // two can differ: one "é" asked for gives 2 bytes written.
    const QByteArray narrow = Narrow(SubText(text, charIndex, charCount));
    // The text is already in its final bytes here, so the call names the base class and bypasses
    // virtual dispatch to a form that might encode it again.
    return Encoding::GetBytes(narrow, 0, static_cast<int>(narrow.size()), bytes, byteIndex);
}

QByteArray Encoding::GetAnsiString(const TBytes &bytes) const
{
    return GetAnsiStringRange(bytes, 0, static_cast<int>(bytes.size()));
}

QByteArray Encoding::GetAnsiStringRange(const TBytes &bytes, int index, int count) const
{
    return ToByteArray(bytes, index, count);
}

QString Encoding::GetString(const TBytes &bytes) const
{
    return Widen(GetAnsiString(bytes));
}

QString Encoding::GetStringRange(const TBytes &bytes, int index, int count) const
{
    return Widen(GetAnsiStringRange(bytes, index, count));
}

int Encoding::GetMaxByteCount(int charCount) const
{
    return charCount;
}

// Made on first use and kept for the life of the process: every thread shares them and they
// hold no state.
const Encoding &Encoding::Default()
{
    static const Encoding instance;
    return instance;
}

const Encoding &Encoding::Unicode()
{
    static const UnicodeEncoding instance;
    return instance;
}

const Encoding &Encoding::UTF8()
{
    static const UTF8Encoding instance;
    return instance;
}

// --- UnicodeEncoding: UTF-16LE ---

TBytes UnicodeEncoding::GetBytes(const QByteArray &text) const
{
    return GetBytes(Widen(text));
}

int UnicodeEncoding::GetBytes(const QByteArray &text, int charIndex, int charCount,
                              TBytes &bytes, int byteIndex) const
{
    // The range is applied after widening, so charIndex and charCount count UTF-16 units and not
    // bytes of the 8-bit input. For "éa", three bytes long, index 1 is the "a".
    return GetBytes(Widen(text), charIndex, charCount, bytes, byteIndex);
}

TBytes UnicodeEncoding::GetBytes(const QString &text) const
{
    // The array gets its full size first because the ranged form writes into existing room and
    // never enlarges its destination.
    TBytes bytes(static_cast<std::size_t>(text.size()) * 2);
    if (!text.isEmpty())
        GetBytes(text, 0, static_cast<int>(text.size()), bytes, 0);
    return bytes;
}

int UnicodeEncoding::GetBytes(const QString &text, int charIndex, int charCount, TBytes &bytes,
                              int byteIndex) const
{
    CheckRange(text.size(), charIndex, charCount);
    // The count is doubled in 64 bits so that a large charCount cannot overflow before it is
    // compared. Both checks run ahead of the loop, so a refused call leaves the destination
    // unchanged.
    CheckRange(static_cast<qsizetype>(bytes.size()), byteIndex, qint64(charCount) * 2);
    for (int i = 0; i < charCount; ++i) {
        // Shifts fix the byte order whatever the machine's own order is: U+20AC is stored as AC
        // 20. Surrogates are copied as single units, with no test that they are paired.
        const char16_t unit = text.at(charIndex + i).unicode();
        bytes[byteIndex + 2 * i] = static_cast<std::uint8_t>(unit & 0xFF);
        bytes[byteIndex + 2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
    return charCount * 2;
}

QByteArray UnicodeEncoding::GetAnsiString(const TBytes &bytes) const
{
    return Narrow(GetString(bytes));
}

QByteArray UnicodeEncoding::GetAnsiStringRange(const TBytes &bytes, int index, int count) const
{
    return Narrow(GetStringRange(bytes, index, count));
}

QString UnicodeEncoding::GetString(const TBytes &bytes) const
{
    return GetStringRange(bytes, 0, static_cast<int>(bytes.size()));
}

QString UnicodeEncoding::GetStringRange(const TBytes &bytes, int index, int count) const
{
    CheckRange(static_cast<qsizetype>(bytes.size()), index, count);
    // An odd count leaves its last byte out: it cannot make a code unit.
    QString text(count / 2, Qt::Uninitialized);
    // The low byte comes first, so AC 20 gives 0x20AC. A count of 5 runs the loop twice and yields
    // two units.
    for (int i = 0; i < count / 2; ++i)
        text[i] = QChar(char16_t(bytes[index + 2 * i] | (bytes[index + 2 * i + 1] << 8)));
    return text;
}

int UnicodeEncoding::GetMaxByteCount(int charCount) const
{
    return 2 * charCount;
}

// --- UTF8Encoding ---

TBytes UTF8Encoding::GetBytes(const QByteArray &text) const
{
    return GetBytes(Widen(text));
}

int UTF8Encoding::GetBytes(const QByteArray &, int, int, TBytes &, int) const
{
    RaiseNotImplemented();
}

TBytes UTF8Encoding::GetBytes(const QString &text) const
{
    const QByteArray utf8 = text.toUtf8();
    return ToBytes(utf8.constData(), utf8.size());
}

int UTF8Encoding::GetBytes(const QString &, int, int, TBytes &, int) const
{
    RaiseNotImplemented();
}

QByteArray UTF8Encoding::GetAnsiString(const TBytes &bytes) const
{
    return GetAnsiStringRange(bytes, 0, static_cast<int>(bytes.size()));
}

QByteArray UTF8Encoding::GetAnsiStringRange(const TBytes &bytes, int index, int count) const
{
    return Narrow(GetStringRange(bytes, index, count));
}

QString UTF8Encoding::GetString(const TBytes &bytes) const
{
    return GetStringRange(bytes, 0, static_cast<int>(bytes.size()));
}

QString UTF8Encoding::GetStringRange(const TBytes &bytes, int index, int count) const
{
    // Unlike the iconv route of the code page class, malformed input does not raise here: Qt puts
    // U+FFFD in its place. A range that cuts a character in half is treated the same way.
    return QString::fromUtf8(ToByteArray(bytes, index, count));
}

int UTF8Encoding::GetMaxByteCount(int charCount) const
{
    // One UTF-16 unit needs at most three bytes in UTF-8. The four-byte characters take two units,
    // so they stay below the bound of six.
    return 3 * charCount;
}

// --- CodePageEncoding ---

QByteArray CodePageEncoding::IconvName() const
{
    // These numbers have iconv names that the rules further down cannot build. The UTF-16 names
    // spell out the byte order, so that the conversion neither expects nor writes a byte order
    // mark.
    switch (FCodePage) {
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 20127:
        return "ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 65001:
        return "UTF-8";
    default:
        break;
    }
    // The ISO 8859 parts are numbered in sequence from 28591, so 28592 gives ISO-8859-2. Part 15
    // lies outside that run and has its own test.
    if (FCodePage >= 28591 && FCodePage <= 28599)
        return "ISO-8859-" + QByteArray::number(FCodePage - 28590);
    if (FCodePage == 28605)
        return "ISO-8859-15";
    // The remaining numbers are passed on by name, as 1252 becomes CP1252. Whether such a name is
    // known is found out when iconv_open is called, not here.
    return "CP" + QByteArray::number(FCodePage);
}

// Converts a whole buffer in one iconv call, with a descriptor opened and closed each time, so no
// conversion state is carried from one call to the next. Both directions of the class come through
// here, with UTF-16LE at one end and the code page at the other.
QByteArray CodePageEncoding::Convert(const QByteArray &input, const char *from,
                                     const char *to) const
{
    // Empty input returns before the descriptor is opened, so an unknown code page goes unnoticed
    // until there is text to convert.
    if (input.isEmpty())
        return {};
    const iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) {
        // The code is saved at once because building the message calls other functions that may
        // change errno.
        const int error = errno;
        throw EShError(QStringLiteral("System Error. Code: %1.\n%2")
                           .arg(error)
                           .arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    // Four bytes out for each byte in covers every pair of encodings iconv converts between.
    QByteArray output(input.size() * 4 + 4, Qt::Uninitialized);
    // iconv takes a non-const pointer but only moves it along and does not write to the input,
    // which is what makes the cast acceptable.
    char *in = const_cast<char *>(input.constData());
    std::size_t inLeft = static_cast<std::size_t>(input.size());
    char *out = output.data();
    std::size_t outLeft = static_cast<std::size_t>(output.size());
    const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    // errno is read before iconv_close, which could overwrite it, and the descriptor is closed
    // before the test, so the throwing path does not leak it.
    const int error = errno;
    iconv_close(cd);
    // iconv returns -1 for a failure and otherwise the number of characters it converted
    // irreversibly, so a positive result is not an error.
    if (result == std::size_t(-1) || inLeft != 0) {
        throw EShError(QStringLiteral("System Error. Code: %1.\n%2")
                           .arg(error)
                           .arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    // iconv has lowered outLeft by what it wrote. Three input bytes get a buffer of 16; if 6 are
    // written, 10 are left and the text is cut to 6.
    output.truncate(output.size() - static_cast<qsizetype>(outLeft));
    return output;
}

namespace {

QByteArray Utf16LE(const QString &text)
{
    // The temporary array lives until the end of the full expression, and QByteArray copies from
    // it before that, so the pointer does not outlast its bytes.
    return QByteArray(reinterpret_cast<const char *>(Encoding::Unicode().GetBytes(text).data()),
                      text.size() * 2);
}

} // namespace

TBytes CodePageEncoding::GetBytes(const QByteArray &text) const
{
    return GetBytes(Widen(text));
}

int CodePageEncoding::GetBytes(const QByteArray &text, int charIndex, int charCount,
                               TBytes &bytes, int byteIndex) const
{
    return GetBytes(Widen(text), charIndex, charCount, bytes, byteIndex);
}

TBytes CodePageEncoding::GetBytes(const QString &text) const
{
    const QByteArray converted = Convert(Utf16LE(text), "UTF-16LE", IconvName().constData());
    return ToBytes(converted.constData(), converted.size());
}

int CodePageEncoding::GetBytes(const QString &text, int charIndex, int charCount, TBytes &bytes,
                               int byteIndex) const
{
    // The conversion finishes before the destination is touched, so text that cannot be converted,
    // or a result too long for the room, leaves the array as it was.
    const QByteArray converted =
        Convert(Utf16LE(SubText(text, charIndex, charCount)), "UTF-16LE", IconvName().constData());
    return PutBytes(converted.constData(), converted.size(), bytes, byteIndex);
}

QByteArray CodePageEncoding::GetAnsiString(const TBytes &bytes) const
{
    return Narrow(GetString(bytes));
}

QByteArray CodePageEncoding::GetAnsiStringRange(const TBytes &bytes, int index, int count) const
{
    return Narrow(GetStringRange(bytes, index, count));
}

QString CodePageEncoding::GetString(const TBytes &bytes) const
{
    return GetStringRange(bytes, 0, static_cast<int>(bytes.size()));
}

// The range is in bytes and must hold whole characters: iconv reports a multibyte character cut
// off at the end as an error, which is raised.
QString CodePageEncoding::GetStringRange(const TBytes &bytes, int index, int count) const
{
    const QByteArray utf16 = Convert(ToByteArray(bytes, index, count), IconvName().constData(),
                                     "UTF-16LE");
    // Two bytes make one QChar, hence the halved size. The bytes are taken as they lie, which fits
    // the requested UTF-16LE on a little-endian machine.
    return QString(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
}

int CodePageEncoding::GetMaxByteCount(int charCount) const
{
    return FCodePage == 1201 ? 2 * charCount : charCount;
}

// --- String builders ---

AnsiStringBuilder::AnsiStringBuilder(int capacity) : FData(std::max(capacity, 0), '\0')
{
}

void AnsiStringBuilder::Append(const QByteArray &text)
{
    const int n = static_cast<int>(text.size());
    // Growth covers the new text plus half the old capacity, so that repeated appends do not
    // reallocate each time. With capacity 16, length 10 and 20 new bytes, the array becomes 20 +
    // 10 + 8 = 38.
    if (Capacity() - FLength < n)
        FData.resize(n + FLength + Capacity() / 2);
    std::memcpy(FData.data() + FLength, text.constData(), n);
    FLength += n;
}

void AnsiStringBuilder::AppendChar(char c)
{
    // The extra one matters for a capacity of 0 or 1, where half is 0 and the array would
    // otherwise not grow. From 16 it goes to 25.
    if (FLength == Capacity())
        FData.resize(FLength + Capacity() / 2 + 1);
    FData[FLength++] = c;
}

QByteArray AnsiStringBuilder::ToString() const
{
    // Only the first FLength bytes are text; the rest of the array is spare room and must not
    // reach the caller.
    return FData.left(FLength);
}

WideStringBuilder::WideStringBuilder(int capacity) : FData(std::max(capacity, 0), QChar())
{
}

void WideStringBuilder::Append(const QString &text)
{
    const int n = static_cast<int>(text.size());
    // The same growth rule as the 8-bit builder, counted here in UTF-16 units.
    if (Capacity() - FLength < n)
        FData.resize(n + FLength + Capacity() / 2);
    std::copy(text.cbegin(), text.cend(), FData.begin() + FLength);
    FLength += n;
}

QString WideStringBuilder::ToString() const
{
    return FData.left(FLength);
}

// --- Buffer and Marshal ---

void Buffer::BlockCopy(const TBytes &source, int sourceOffset, TBytes &dest, int destOffset,
                       int count)
{
    CheckRange(static_cast<qsizetype>(source.size()), sourceOffset, count);
    CheckRange(static_cast<qsizetype>(dest.size()), destOffset, count);
    // memmove, and not memcpy, because source and destination may be the same array with
    // overlapping ranges.
    if (count > 0)
        std::memmove(dest.data() + destOffset, source.data() + sourceOffset, count);
}

void Buffer::BlockCopy(const std::vector<std::uint16_t> &source, int sourceOffset,
                       std::vector<std::uint16_t> &dest, int destOffset, int count)
{
    // Offsets and count are bytes although the elements are 16 bits wide, so the limit is twice
    // the element count. In arrays of 4 elements, offset 2 and count 4 cover elements 1 and 2.
    CheckRange(static_cast<qsizetype>(source.size() * 2), sourceOffset, count);
    CheckRange(static_cast<qsizetype>(dest.size() * 2), destOffset, count);
    if (count > 0) {
        std::memmove(reinterpret_cast<char *>(dest.data()) + destOffset,
                     reinterpret_cast<const char *>(source.data()) + sourceOffset, count);
    }
}

void Buffer::BlockCopy(const void *source, int sourceOffset, void *dest, int destOffset,
                       int count)
{
    // Raw blocks carry no size, so the caller answers for both ranges. A zero or negative count
    // does nothing, even with null pointers, whereas the array forms raise on a negative count.
    if (count <= 0)
        return;
    if (!source || !dest)
        RaiseInvalidArguments();
    std::memmove(static_cast<char *>(dest) + destOffset,
                 static_cast<const char *>(source) + sourceOffset, count);
}

void Buffer::SetByte(TBytes &array, int index, std::uint8_t value)
{
    CheckRange(static_cast<qsizetype>(array.size()), index, 1);
    array[index] = value;
}

void *Marshal::AllocHGlobal(std::size_t size)
{
    // malloc(0) is allowed to return null, so at least one byte is requested; null then means a
    // real lack of memory. The block has to be released with FreeHGlobal.
    void *block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void Marshal::FreeHGlobal(void *block) noexcept
{
    std::free(block);
}

void Marshal::Copy(const void *block, int offset, TBytes &dest, int index, int count)
{
    // A zero count returns before anything is checked, so a null block or an index outside the
    // array is accepted with it. A negative count goes on and fails the range check.
    if (count == 0)
        return;
    if (!block)
        RaiseInvalidArguments();
    CheckRange(static_cast<qsizetype>(dest.size()), index, count);
    std::memmove(dest.data() + index, static_cast<const char *>(block) + offset, count);
}

void Marshal::Copy(const TBytes &source, int index, void *block, int offset, int count)
{
    if (count == 0)
        return;
    if (!block)
        RaiseInvalidArguments();
    // Only the array side can be checked. The caller must know that the block has room for offset
    // + count bytes.
    CheckRange(static_cast<qsizetype>(source.size()), index, count);
    std::memmove(static_cast<char *>(block) + offset, source.data() + index, count);
}

// --- MemoryStream ---

MemoryStream::MemoryStream(int capacity) : FData(static_cast<std::size_t>(std::max(capacity, 0)))
{
}

void MemoryStream::SetLength(int length)
{
    if (length < 0)
        RaiseInvalidArguments();
    // Storage grows to the larger of the length asked for and one and a half times the present
    // capacity, computed in 64 bits and held to the int limit. From 100, a length of 101 gives 150
    // and a length of 400 gives 400. Shortening keeps the storage, so the capacity never falls.
    if (Capacity() < length)
        FData.resize(static_cast<std::size_t>(std::min<qint64>(
            std::max<qint64>(length, qint64(Capacity()) * 3 / 2), std::numeric_limits<int>::max())));
    FLength = length;
}

void MemoryStream::SetPosition(int position)
{
    if (position < 0)
        RaiseInvalidArguments();
    // Moving past the end lengthens the stream first, so the new position is not beyond the
    // length.
    if (position > FLength)
        SetLength(position);
    FPosition = position;
}

void MemoryStream::Write(const TBytes &bytes, int offset, int count)
{
    if (count < 1 || FPosition < 0)
        return;
    CheckRange(static_cast<qsizetype>(bytes.size()), offset, count);
    // The stream's length is an int: a write that would end beyond it is refused, not wrapped.
    if (qint64(FPosition) + count > std::numeric_limits<int>::max())
        RaiseInvalidArguments();
    // Writing inside the existing content overwrites it and leaves the length alone; only the part
    // past the end extends it. At position 8 of 10, writing 5 bytes makes the length 13.
    if (FPosition + count > FLength)
        SetLength(FPosition + count);
    // The pointer is taken after SetLength, which may have moved the storage.
    std::memcpy(FData.data() + FPosition, bytes.data() + offset, count);
    FPosition += count;
}

TBytes MemoryStream::ToArray() const
{
    return TBytes(FData.begin(), FData.begin() + FLength);
}

// --- ManualResetEvent ---

ManualResetEvent::ManualResetEvent(bool initiallySignalled)
{
    // The non-blocking flag lets Reset read a zero counter without hanging, and the close-on-exec
    // flag keeps the descriptor out of programs the process starts.
    FHandle = eventfd(initiallySignalled ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
    // When the constructor throws, the destructor does not run; there is no descriptor to close in
    // that case.
    if (FHandle < 0)
        throw Exception(ShFormat(SCannotCreateEvent, ""));
}

ManualResetEvent::~ManualResetEvent()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

void ManualResetEvent::SetEvent()
{
    // Each write adds one to the counter, so setting the event several times still needs only one
    // Reset to clear it.
    const std::uint64_t one = 1;
    // A full counter (never reached in practice) still reads as signalled, so a failed write
    // loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(FHandle, &one, sizeof one);
}

void ManualResetEvent::Reset()
{
    std::uint64_t value = 0;
    // One read takes the counter back to zero; EAGAIN means it was zero already.
    [[maybe_unused]] const ssize_t read = ::read(FHandle, &value, sizeof value);
}

bool ManualResetEvent::IsSet() const
{
    pollfd fd{FHandle, POLLIN, 0};
    // A zero timeout makes poll answer at once, and polling does not read the counter, so asking
    // does not change the state.
    return ::poll(&fd, 1, 0) == 1;
}

void ManualResetEvent::WaitOne()
{
    WaitOne(-1);
}

// Waits by polling and never reads the counter, so the event stays signalled after a successful
// wait and releases every waiter until Reset is called.
bool ManualResetEvent::WaitOne(int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    // The end time is fixed once, on a clock that does not jump, so that interruptions by signals
    // cannot stretch the total wait. For a negative time it is not used.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    int timeout = milliseconds < 0 ? -1 : milliseconds;
    for (;;) {
        pollfd fd{FHandle, POLLIN, 0};
        const int result = ::poll(&fd, 1, timeout);
        if (result > 0)
            return true;
        if (result == 0)
            return false;
        // A signal handler can break off poll with EINTR, which is no failure of the wait, so the
        // loop goes round again.
        if (errno != EINTR)
            throw Exception(QString::fromLatin1(SWaitError));
        if (milliseconds >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now());
            // Only the time that is left is waited for: a 500 ms wait interrupted after 200 ms
            // goes on with about 300. The floor of 0 matters because a negative timeout would make
            // poll wait without limit.
            timeout = static_cast<int>(std::max<long long>(left.count(), 0));
        }
    }
}

// --- Free functions ---

int PosExBytes(const QByteArray &needle, const QByteArray &haystack, int start)
{
    if (needle.isEmpty() || start < 1 || start > haystack.size())
        return 0;
    // indexOf counts from 0 and answers -1 when nothing is found, so adding 1 gives both the
    // 1-based position and the 0 for "none". Looking for "b" in "abcb" from 3 searches from offset
    // 2, finds 3 and returns 4.
    return static_cast<int>(haystack.indexOf(needle, start - 1)) + 1;
}

namespace {

// UTF-8 length of the code point at `i`, and the code point itself; an unpaired surrogate
// becomes U+FFFD.
char32_t NextCodePoint(const char16_t *source, int count, int &i)
{
    // The index moves on by one here and by one more for a valid pair, so the caller's loop always
    // advances.
    const char16_t unit = source[i++];
    // The count is tested before the next unit is read, so a high surrogate at the very end is not
    // paired with memory beyond the buffer. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    if (unit >= 0xD800 && unit < 0xDC00 && i < count && source[i] >= 0xDC00 &&
        source[i] < 0xE000)
        return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (source[i++] - 0xDC00);
    if (unit >= 0xD800 && unit < 0xE000)
        return 0xFFFD;
    return unit;
}

// Writes one to four bytes, without a terminating zero, so out must have room for four. The top
// bits go into the lead byte and each following byte carries six: U+20AC becomes E2 82 AC.
int EncodeUtf8(char32_t cp, char *out)
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

} // namespace

int UnicodeToUtf8(char *dest, int maxBytes, const char16_t *source, int charCount)
{
    // A missing source answers 0, while an empty text answers 1 for its terminating zero, so
    // callers can tell the two apart.
    if (!source || charCount < 0)
        return 0;
    int written = 0;
    char sequence[4];
    for (int i = 0; i < charCount;) {
        // Each character is encoded into a scratch array first, so its length is known before any
        // of it reaches the destination, and the sizing call runs the same path.
        const int length = EncodeUtf8(NextCodePoint(source, charCount, i), sequence);
        if (dest) {
            // The last place belongs to the terminating zero; a sequence that does not fit
            // before it is left out whole.
            if (written + length > maxBytes - 1)
                break;
            std::memcpy(dest + written, sequence, length);
        }
        written += length;
    }
    if (!dest)
        return written + 1;
    // With no room even for the terminating zero nothing may be written. The loop has stored
    // nothing either, since no sequence fits in that case.
    if (maxBytes <= 0)
        return 0;
    dest[written] = '\0';
    return written + 1;
}

int Utf8ToUnicode(char16_t *dest, int maxChars, const char *source, int byteCount)
{
    if (!source || byteCount < 0)
        return 0;
    // The whole source is decoded before any output, so malformed bytes already count as U+FFFD in
    // both the size answer and the copy.
    const QString text = QString::fromUtf8(source, byteCount);
    if (!dest)
        return static_cast<int>(text.size()) + 1;
    if (maxChars <= 0)
        return 0;
    int written = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is handled as one step of two units. With room for 3 and a text of "a"
        // plus a pair, the pair would need places 1 and 2, but 2 is kept for the zero, so the
        // result is "a" and the answer 2.
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        if (written + length > maxChars - 1)
            break;
        for (int k = 0; k < length; ++k)
            dest[written++] = text.at(i + k).unicode();
        i += length;
    }
    dest[written] = u'\0';
    return written + 1;
}

QByteArray Utf8Encode(const QString &text)
{
    return text.toUtf8();
}

QString Utf8Decode(const QByteArray &utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray AnsiToUtf8(const QByteArray &ansi)
{
    // Both sides are UTF-8 here, so valid text comes back unchanged; the trip through wide text
    // replaces malformed bytes with the encoding of U+FFFD.
    return Widen(ansi).toUtf8();
}

QByteArray Utf8ToAnsi(const QByteArray &utf8)
{
    return Narrow(QString::fromUtf8(utf8));
}

} // namespace ssh_runtime

} // namespace tolvane
