#pragma once
// The base of the data layer's message digests.
#include <QByteArray>

namespace tolvane::dlcrypto {

class THashAlgorithm
{
public:
    virtual ~THashAlgorithm() = default;
    THashAlgorithm(const THashAlgorithm &) = delete;
    THashAlgorithm &operator=(const THashAlgorithm &) = delete;

    virtual void AddBytes(const quint8 *buffer, qsizetype count) = 0;
    virtual QByteArray FinishDigest() = 0;
    virtual void StartDigest() = 0;
    virtual int DigestSize() const = 0;
    int GetDigestSize() const { return DigestSize(); }

    // Adds a part of a message and copies it to the output when the two differ.
    qsizetype HashPart(const quint8 *input, qsizetype inputOffset, qsizetype count,
                       quint8 *output, qsizetype outputOffset);
    // Adds the last part and keeps the digest in LastDigest; no new digest is started.
    void HashLastPart(const quint8 *input, qsizetype inputOffset, qsizetype count);
    // The digest of the bytes; the object is ready for the next message afterwards.
    QByteArray DigestOf(const QByteArray &bytes);
    QByteArray DigestOf(const quint8 *buffer, qsizetype offset, qsizetype count);

    bool Busy() const { return FBusy; }
    const QByteArray &LastDigest() const { return FLastDigest; }

protected:
    THashAlgorithm() = default;

private:
    bool FBusy = false;
    QByteArray FLastDigest;
};

} // namespace tolvane::dlcrypto
