#pragma once
// Helpers the SSH library's tests share.
#include "ssh/ShSSHUtil.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <string>

namespace tolvane::test {

inline TBytes Hex(const char *hex)
{
    const QByteArray bytes = QByteArray::fromHex(QByteArray(hex));
    return TBytes(bytes.begin(), bytes.end());
}

inline std::string ToHex(const TBytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()))
        .toHex()
        .toStdString();
}

inline TBytes Text(const char *text)
{
    return TBytes(text, text + std::char_traits<char>::length(text));
}

// The message of the EShError the action raises, or "(no error)".
inline std::string ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.Message().toStdString();
    }
    return "(no error)";
}

} // namespace tolvane::test
