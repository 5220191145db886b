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

} // namespace tolvane
