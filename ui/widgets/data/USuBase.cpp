/*
 * Builds the messages of the support units' exceptions. System errors combine the number, its text
 * and the caller's text before the base class is constructed.
 */
#include "ui/widgets/data/USuBase.h"

#include <cerrno>
#include <cstring>

namespace tolvane {

namespace {

// The code is looked up as an errno value.
QString SystemMessage(uint32_t code)
{
    return QString::fromLocal8Bit(std::strerror(static_cast<int>(code)));
}

QString Win32Message(uint32_t code, const QString &text)
{
    QString message = QStringLiteral("Win32 error: %1 (%2)").arg(SystemMessage(code)).arg(code);
    if (!text.isEmpty())
        message += u'\n' + text;
    return message;
}

} // namespace

// errno is read before any message is built; construct this directly after the failed call, before
// another call can overwrite it.
ESuWin32Error::ESuWin32Error(const QString &text)
    : ESuWin32Error(static_cast<uint32_t>(errno), text)
{
}

ESuWin32Error::ESuWin32Error(uint32_t lastError, const QString &text)
    : ESuError(Win32Message(lastError, text)), FLastError(lastError),
      FLastErrorMsg(SystemMessage(lastError))
{
}

ArgumentOutOfRangeException::ArgumentOutOfRangeException()
    : ESuError(QStringLiteral("Argument out of range"))
{
}

QChar AnsiReplacementChar()
{
    return u'?';
}

} // namespace tolvane
