#pragma once
#include "platform/UException.h"
#include <QString>
#include <cstdint>
#include <vector>

namespace tolvane {

// Byte data of the SSH library: a resizable array whose length is its size.
using TBytes = std::vector<std::uint8_t>;

// The library's error for protocol, key, storage, negotiation and argument failures.
class EShError : public Exception
{
public:
    explicit EShError(QString message) : Exception(std::move(message)) {}
};

// Raises EShError with a text of the message catalogue (ShConsts.h).
[[noreturn]] inline void ShFail(const char *message)
{
    throw EShError(QString::fromLatin1(message));
}

// Raises EShError with the message unless the count bytes from offset lie within the bytes.
inline void CheckBytesRange(const TBytes &bytes, int offset, int count, const char *message)
{
    if (offset < 0 || count < 0 || std::size_t(offset) + std::size_t(count) > bytes.size())
        ShFail(message);
}

// The SSH library shares this class name with the data layer: its own inline namespace keeps
// the two classes apart for the linker.
inline namespace ssh_runtime {

// A socket failure with the system's error code (0 when there is none).
class SocketException : public Exception
{
public:
    explicit SocketException(QString message, std::int32_t errorCode = 0)
        : Exception(std::move(message)), FErrorCode(errorCode)
    {
    }
    std::int32_t ErrorCode() const noexcept { return FErrorCode; }

private:
    std::int32_t FErrorCode;
};

} // namespace ssh_runtime

// A text of the message catalogue (ShConsts.h) filled in printf style; "%s" takes UTF-8 text.
QString ShFormat(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// A text from the server as an error message shows it: a hostile server's text may be long and
// hold any bytes, so only its start is shown, with control characters escaped.
QString ShownServerText(const QString &text);

// Identification texts and the big-endian byte order of the SSH wire format.
class TSshUtil
{
public:
    // "SSH-2.0-..." for SSH-2, the SSH-1.5 text otherwise.
    static QString ClientVersion(bool ssh2);
    // Store and read a 32-bit value most significant byte first; the four bytes from index must
    // lie inside the array (EShError otherwise).
    static void PutUInt32BE(TBytes &data, std::uint32_t value, int index);
    static std::uint32_t GetUInt32BE(const TBytes &data, int index);
};

} // namespace tolvane
