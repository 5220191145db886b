#pragma once
// Base64 with the standard alphabet and "=" padding, for the credentials a transport sends to
// an HTTP proxy.
#include <QByteArray>

namespace tolvane {

class TBase64
{
public:
    static QByteArray Encode(const QByteArray &bytes);
    static QByteArray Encode(const QByteArray &bytes, int offset, int count);
};

} // namespace tolvane
