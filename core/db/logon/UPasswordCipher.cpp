#include "core/db/logon/UPasswordCipher.h"

#include "data/memory/crypto/UDlCipher.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>

namespace tolvane {

namespace {

constexpr int BlockSize = 8;

// The MD5 of the pass phrase's first bytes in UTF-16 (as many bytes as it has characters),
// written in upper-case hexadecimal; the key is the first eight digits.
QByteArray CipherKey()
{
    const QString phrase = QStringLiteral("83026");
    const QByteArray utf16(reinterpret_cast<const char *>(phrase.utf16()),
                           phrase.size() * qsizetype(sizeof(char16_t)));
    const QByteArray digest =
        QCryptographicHash::hash(utf16.left(phrase.size()), QCryptographicHash::Md5);
    return digest.toHex().toUpper().left(BlockSize);
}

void Crypt(QByteArray &bytes, bool encrypt)
{
    dlcrypto::TCipher1DES des;
    des.SetMode(dlcrypto::cmECB);
    des.SetKey(CipherKey());
    auto *data = reinterpret_cast<quint8 *>(bytes.data());
    if (encrypt)
        des.EncryptInPlace(data, bytes.size());
    else
        des.DecryptInPlace(data, bytes.size());
}

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

QString EncryptPassword(const QString &plain)
{
    if (plain.isEmpty())
        return QString();
    if (plain.endsWith(QChar(0)))
        throw EPasswordCipherError(QStringLiteral("Error: the last char is NULL char."));
    QByteArray bytes;
    bytes.reserve(plain.size() + BlockSize);
    for (const QChar c : plain) {
        if (c.unicode() > 0xFF)
            throw EPasswordCipherError(
                QStringLiteral("The password cannot be stored: it holds a character that is "
                               "not in the Latin-1 range (U+0000 to U+00FF)."));
        bytes.append(char(c.unicode()));
    }
    bytes.append((BlockSize - bytes.size() % BlockSize) % BlockSize, '\0');
    Crypt(bytes, true);
    return QString::fromLatin1(bytes.toHex());
}

QString DecryptPassword(const QString &hex)
{
    // A digit without its pair is refused like any other stray character.
    if (hex.size() % 2 != 0 || !std::all_of(hex.begin(), hex.end(), IsHexDigit))
        throw EPasswordCipherError(QStringLiteral("Error: not a Hex String"));
    QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    bytes.truncate(bytes.size() - bytes.size() % BlockSize); // whole blocks only
    Crypt(bytes, false);
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return QString::fromLatin1(bytes);
}

} // namespace tolvane
