#pragma once
// Helpers of the crypto tests: hexadecimal fixtures and byte pointers of QByteArrays.
#include <QByteArray>
#include <QRandomGenerator>

namespace tolvane::test {

inline QByteArray Hex(const char *text) { return QByteArray::fromHex(text); }
inline QByteArray ToHex(const QByteArray &bytes) { return bytes.toHex(); }
inline quint8 *Data(QByteArray &bytes) { return reinterpret_cast<quint8 *>(bytes.data()); }
inline const quint8 *Data(const QByteArray &bytes)
{
    return reinterpret_cast<const quint8 *>(bytes.constData());
}
// Reproducible bytes for differential tests.
inline QByteArray SampleBytes(qsizetype count, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

} // namespace tolvane::test
