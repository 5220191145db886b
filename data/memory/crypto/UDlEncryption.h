#pragma once
// Field-value encryption: TDlEncryptor enciphers the values of chosen dataset fields before they
// are written and deciphers them after they are fetched, so the database holds only ciphertext.
// The key comes from the password. Also the unit's process-wide objects: the shared random
// generator that supplies IVs and padding, and the tag that opens every encrypted value.
#include "platform/UException.h"
#include "platform/UFiler.h"
#include "platform/UFreeNotifier.h"
#include "platform/UVariant.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace tolvane {

class TBlob;
struct TBlobPiece;

// The data layer's ciphers, digests and generator. The SSH library has classes of the same
// names of its own, so these live in a namespace apart.
namespace dlcrypto {
class THashAlgorithm;
class THashMD5;
class THashSHA1;
class TShRandom;
class TSymmetricAlgorithm;
} // namespace dlcrypto

// The process-wide generator, created and seeded at the data layer's start-up.
dlcrypto::TShRandom &SharedRandom();
// The 16 bytes that open every tagged encrypted value.
const quint8 *EncryptedDataTag();
constexpr int EncryptedDataTagSize = 16;

class EInvalidEncData : public Exception
{
public:
    using Exception::Exception;
};

class EInvalidHash : public Exception
{
public:
    using Exception::Exception;
};

enum TDlEncDataHeader { ehTagAndHash, ehTag, ehNone };
enum TDlEncryptionAlgorithm
{
    eaTripleDES,
    eaBlowfish,
    eaAES128,
    eaAES192,
    eaAES256,
    eaCast128,
    eaRC4
};
enum TDlHashAlgorithm { haSHA1, haMD5 };
enum TDlInvalidHashAction { ihFail, ihSkipData, ihIgnoreError };

// What DecryptValue found.
enum : quint8 { dsDecrypted = 0, dsNotEncrypted = 1, dsSkipped = 2 };

class TDlEncryptor : public TFreeNotifier
{
public:
    TDlEncryptor();
    virtual ~TDlEncryptor();
    TDlEncryptor(const TDlEncryptor &) = delete;
    TDlEncryptor &operator=(const TDlEncryptor &) = delete;

    TDlEncDataHeader DataHeader = ehTagAndHash;
    TDlHashAlgorithm HashAlgorithm = haSHA1;
    TDlInvalidHashAction InvalidHashAction = ihFail;

    TDlEncryptionAlgorithm EncryptionAlgorithm() const { return FEncryptionAlgorithm; }
    void SetEncryptionAlgorithm(TDlEncryptionAlgorithm algorithm);
    const QString &Password() const { return FPassword; }
    // Derives the key and prepares the cipher at once, so an empty password raises.
    void SetPassword(const QString &password);

    // Encrypts length bytes at data; the result's form depends on the data type (1 and 3 as
    // hexadecimal text, 27 as bytes, 31 and 32 as bytes of hexadecimal text) and length becomes
    // its size.
    void EncryptValue(const void *data, quint16 dataType, Variant &result, qsizetype &length);
    // Decrypts in place: zero-terminated hexadecimal text (1, 3), hexadecimal text of the given
    // length (31, 32; 32 in bytes), bytes (27) or a TBlob (30). A value without the tag comes back
    // unchanged with dsNotEncrypted.
    void DecryptValue(void *data, quint16 dataType, quint8 &status, qsizetype &length);

    // The stored form of the password: its UTF-16LE bytes through EncodePassword as upper-case
    // hexadecimal text; empty when there is no password.
    QString EncryptedPassword() const;
    void SetEncryptedPassword(const QString &text);
    // The stored password: "EncryptedPassword" (written only when there is a password) and the
    // plain "Password" of older stored data (read, never written).
    virtual void DefineProperties(TFiler &filer);

protected:
    // Each byte bit-inverted.
    virtual QByteArray EncodePassword(const QByteArray &bytes) const;
    virtual QByteArray DecodePassword(const QByteArray &bytes) const;

private:
    void PrepareCipher();
    int HashSize() const;
    qsizetype EncryptTagged(const quint8 *value, qsizetype length, QByteArray &out);
    qsizetype DecryptTagged(quint8 *value, qsizetype n, bool trimZeros, quint8 &status);
    void DecryptBlob(TBlob &blob, quint8 &status, qsizetype &length);
    void DecryptBlobTagged(TBlob &blob, quint8 &status, qsizetype &length);
    void DecryptPieces(TBlobPiece *first, qint64 from, qint64 count);
    // Raises for ihFail; answers whether the value is kept (ihIgnoreError) or dropped.
    bool KeepOnHashMismatch(quint8 &status) const;
    // A stored length beyond the enciphered range means the value is corrupt.
    static void CheckPlainLength(quint32 length, qint64 enciphered);

    TDlEncryptionAlgorithm FEncryptionAlgorithm = eaBlowfish;
    QString FPassword;
    std::unique_ptr<dlcrypto::THashSHA1> FSHA1;
    std::unique_ptr<dlcrypto::THashMD5> FMD5;
    dlcrypto::THashAlgorithm *FHash = nullptr;
    std::unique_ptr<dlcrypto::TSymmetricAlgorithm> FCipher;
    QByteArray FKeyMaterial;
    // The first decrypted block, and cipher blocks that straddle two BLOB pieces.
    std::array<quint8, 32> FScratch{};
};

using TDlEncryptProc = std::function<void(const void *, quint16, Variant &, qsizetype &)>;
using TDlDecryptProc = std::function<void(void *, quint16, quint8 &, qsizetype &)>;
// A parameter's value and data type in, the value the parameter sends out.
using TDlParamEncryptProc = std::function<Variant(const Variant &, quint16)>;

// The encryptor's operations as callbacks for the record set, and an encrypted field's
// operation as the callback of a parameter that carries the field's value.
struct TDlEncryptorUtils
{
    static TDlEncryptProc GetEncryptProc(TDlEncryptor &encryptor);
    static TDlDecryptProc GetDecryptProc(TDlEncryptor &encryptor);
    static TDlParamEncryptProc GetParamEncryptProc(TDlEncryptProc encrypt);
};

} // namespace tolvane
