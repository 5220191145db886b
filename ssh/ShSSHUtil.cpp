/*
 * Formats messages, shortens server text for display, and stores and reads big-endian 32-bit
 * values with a bounds check.
 */
#include "ssh/ShSSHUtil.h"

#include "ssh/ShConsts.h"

#include "platform/UFileIO.h"

#include <cstdarg>

namespace tolvane {

QString ShFormat(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    QString text = QString::vasprintf(format, args);
    va_end(args);
    return text;
}

QString ShownServerText(const QString &text)
{
    constexpr int MaxShown = 80;
    // Cut before escaping, so that no escape sequence is split; the result can therefore be longer
    // than 83 characters. A text of 100 characters keeps 80 and gains the dots.
    QString shown = text.left(MaxShown);
    if (text.size() > MaxShown)
        shown += QStringLiteral("...");
    return EscapeControlChars(shown);
}

QString TSshUtil::ClientVersion(bool ssh2)
{
    return QString::fromLatin1(ssh2 ? SClientVersion2 : SClientVersion1);
}

namespace {

void CheckWord(const TBytes &data, int index)
{
    // In 8 bytes, index 4 is the last that fits (4 + 4 = 8). The sum is made in size_t, where a
    // large index cannot overflow an int.
    if (index < 0 || static_cast<std::size_t>(index) + 4 > data.size())
        throw EShError(QString::fromLatin1(SInvalidInputArgs));
}

} // namespace

void TSshUtil::PutUInt32BE(TBytes &data, std::uint32_t value, int index)
{
    CheckWord(data, index);
    // 0x01020304 is stored as the bytes 01 02 03 04.
    data[index] = static_cast<std::uint8_t>(value >> 24);
    data[index + 1] = static_cast<std::uint8_t>(value >> 16);
    data[index + 2] = static_cast<std::uint8_t>(value >> 8);
    data[index + 3] = static_cast<std::uint8_t>(value);
}

std::uint32_t TSshUtil::GetUInt32BE(const TBytes &data, int index)
{
    CheckWord(data, index);
    return (std::uint32_t(data[index]) << 24) | (std::uint32_t(data[index + 1]) << 16) |
           (std::uint32_t(data[index + 2]) << 8) | std::uint32_t(data[index + 3]);
}

} // namespace tolvane
