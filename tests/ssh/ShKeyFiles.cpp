/*
 * Makes test keys with ssh-keygen and turns them into the forms the key classes read. A generated
 * PEM file is read through OpenSSL, its numbers are laid out as a private-key blob, and that blob
 * is loaded into a TShKey and put into a file storage. Public keys and fingerprints take a shorter
 * way, from the ".pub" file or from the program's printed output. The ssh-keygen program must be
 * found on the search path.
 */
#include "ShKeyFiles.h"
#include "ssh/ShBase64.h"
#include "ssh/ShReaderWriter.h"
#include "ssh/ShStorage.h"

#include <QFile>
#include <QProcess>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace tolvane::test {

namespace {

std::string Run(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ssh-keygen"), arguments);
    // waitForFinished returns false both when the program could not be started and when 60 seconds
    // have passed, so either case raises, as does a nonzero exit code.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        throw std::runtime_error("ssh-keygen failed: "
                                 + process.readAllStandardError().toStdString());
    return process.readAllStandardOutput().toStdString();
}

TBigInteger Param(EVP_PKEY *key, const char *name)
{
    // The null pointer makes OpenSSL allocate the number, which the caller then has to free.
    // BN_clear_free also wipes it, since it may be a private value.
    BIGNUM *value = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &value) != 1)
        throw std::runtime_error(std::string("missing key parameter ") + name);
    TBytes bytes(std::size_t(BN_num_bytes(value)));
    BN_bn2bin(value, bytes.data());
    BN_clear_free(value);
    return TBigInteger::CreateFromBytes(bytes);
}

} // namespace

QString GenerateOpenSshKey(const QString &folder, const QString &type, int bits)
{
    const QString file = folder + u'/' + type + QString::number(bits);
    // ssh-keygen asks before it overwrites an existing key file, and nobody would answer here, so
    // leftovers under the same name go first.
    QFile::remove(file);
    QFile::remove(file + QStringLiteral(".pub"));
    // The PEM option matters: without it newer ssh-keygen versions write OpenSSH's own private-key
    // format, which PEM_read_PrivateKey does not read.
    Run({QStringLiteral("-q"), QStringLiteral("-t"), type, QStringLiteral("-b"), QString::number(bits),
         QStringLiteral("-m"), QStringLiteral("PEM"), QStringLiteral("-N"), QString(),
         QStringLiteral("-C"), QStringLiteral("test"), QStringLiteral("-f"), file});
    return file;
}

TBytes PrivateBlobFromPem(const QString &pemFile)
{
    FILE *file = std::fopen(QFile::encodeName(pemFile).constData(), "rb");
    if (!file)
        throw std::runtime_error("cannot open " + pemFile.toStdString());
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_PrivateKey(file, nullptr, nullptr, nullptr), &EVP_PKEY_free);
    // The file is closed before the key is checked, so the raise below leaves no open file behind.
    std::fclose(file);
    if (!key)
        throw std::runtime_error("not a PEM private key: " + pemFile.toStdString());
    // The blob's layout: magic, total length, key type, cipher "none", key data.
    TSSH2DataStream data;
    // Holds the place of the length, which is filled in once all values are written.
    data.WriteInt32(0);
    // The values carry no names and are told apart by position alone, so the order must stay. The
    // coefficient is the inverse of the second factor modulo the first, which also fixes the order
    // of the two factors.
    if (EVP_PKEY_is_a(key.get(), "RSA")) {
        for (const char *name : {OSSL_PKEY_PARAM_RSA_E, OSSL_PKEY_PARAM_RSA_D, OSSL_PKEY_PARAM_RSA_N,
                                 OSSL_PKEY_PARAM_RSA_COEFFICIENT1, OSSL_PKEY_PARAM_RSA_FACTOR1,
                                 OSSL_PKEY_PARAM_RSA_FACTOR2})
            data.WriteBitCountInteger(Param(key.get(), name));
    } else {
        data.WriteInt32(0);
        for (const char *name : {OSSL_PKEY_PARAM_FFC_P, OSSL_PKEY_PARAM_FFC_G, OSSL_PKEY_PARAM_FFC_Q,
                                 OSSL_PKEY_PARAM_PUB_KEY, OSSL_PKEY_PARAM_PRIV_KEY})
            data.WriteBitCountInteger(Param(key.get(), name));
    }
    TBytes keyData = data.ToBytes();
    // This length does not count its own 4 bytes. It is stored with the high byte first: 600
    // becomes 00 00 02 58.
    const std::uint32_t length = std::uint32_t(keyData.size() - 4);
    for (int i = 0; i < 4; ++i)
        keyData[std::size_t(i)] = std::uint8_t(length >> (24 - 8 * i));
    TSSH2DataStream blob;
    blob.WriteInt32(0x3F6FF9EBu);
    blob.WriteInt32(0);
    blob.WriteAString(EVP_PKEY_is_a(key.get(), "RSA")
                          ? QByteArrayLiteral("if-modn{sign{rsa-pkcs1-sha1},encrypt{rsa-pkcs1v2-oaep}}")
                          : QByteArrayLiteral("dl-modp{sign{dsa-nist-sha1},dh{plain}}"));
    blob.WriteAString(QByteArrayLiteral("none"));
    blob.WriteString(keyData);
    TBytes bytes = blob.ToBytes();
    // Unlike the inner length, the total counts the whole blob, magic and length field included.
    // It goes to offset 4, right behind the magic.
    const std::uint32_t total = std::uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes[std::size_t(4 + i)] = std::uint8_t(total >> (24 - 8 * i));
    return bytes;
}

QString ConvertPemToStorage(const QString &pemFile, const QString &folder, const QString &name,
                            const QString &password)
{
    TBytes storageBlob{1, 1};
    const TBytes blob = PrivateBlobFromPem(pemFile);
    storageBlob.insert(storageBlob.end(), blob.begin(), blob.end());
    // Declared before storage, the key is destroyed after it, so the pointer handed to Add stays
    // valid as long as storage exists.
    TShKey key;
    key.LoadFromStorageBlob(storageBlob);
    key.SetKeyName(name);
    TShFileStorage storage;
    storage.SetPath(folder);
    storage.SetPassword(password);
    storage.GetKeys()->Add(&key);
    return storage.FileName(okKey, name);
}

void ImportOpenSshPublicKey(const QString &pubFile, TShKey &key)
{
    QFile file(pubFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + pubFile.toStdString());
    // A ".pub" line consists of type, Base64 data and comment, separated by spaces; the second
    // field is the blob. A file without one yields an empty field.
    const QByteArray field = file.readAll().split(' ').value(1);
    TShKeyUtils::ImportPublicBlob(key, TBase64::Decode(TBytes(field.begin(), field.end())));
}

QString SshKeygenFingerprint(const QString &keyFile, const QString &hash)
{
    // "2048 MD5:ab:cd:... comment (RSA)"
    const QString line = QString::fromStdString(
        Run({QStringLiteral("-l"), QStringLiteral("-E"), hash, QStringLiteral("-f"), keyFile}));
    const QString field = line.split(u' ').value(1);
    // Cuts at the first colon only, so "MD5:ab:cd" gives "ab:cd". Without a colon indexOf returns
    // -1 and the whole field stays.
    return field.mid(field.indexOf(u':') + 1);
}

} // namespace tolvane::test
