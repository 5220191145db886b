#pragma once
#include "platform/UException.h"

#include <QChar>

#include <cstdint>

namespace tolvane {

// Base of the errors raised by the support units under the widget set.
class ESuError : public Exception
{
public:
    using Exception::Exception;
};

// A support unit could not set itself up.
class ESuInternalError : public ESuError
{
public:
    using ESuError::ESuError;
};

// A system call failed: keeps the system's error number and its text. The message is
// "Win32 error: <text> (<code>)" followed by a line break and the caller's text when it gives one.
class ESuWin32Error : public ESuError
{
public:
    // Takes errno as the failed call left it.
    explicit ESuWin32Error(const QString &text);
    ESuWin32Error(uint32_t lastError, const QString &text);
    uint32_t LastError() const noexcept { return FLastError; }
    const QString &LastErrorMsg() const noexcept { return FLastErrorMsg; }

private:
    uint32_t FLastError;
    QString FLastErrorMsg;
};

class ESuMutexError : public ESuWin32Error
{
public:
    using ESuWin32Error::ESuWin32Error;
};

class ESharedMemError : public ESuError
{
public:
    using ESuError::ESuError;
};

// "Argument out of range", raised by the string builder.
class ArgumentOutOfRangeException : public ESuError
{
public:
    ArgumentOutOfRangeException();
};

// The character that stands for one the 8-bit code page cannot hold. Texts are UTF-8 here, whose
// decoder puts U+FFFD for what it cannot read; an 8-bit text written out gets "?".
QChar AnsiReplacementChar();

} // namespace tolvane
