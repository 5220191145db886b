/*
 * Exercises the field encryptor from end to end: a password is set, a value is encrypted into a
 * Variant, and the stored form is decrypted in place, either in a flat buffer or across the pieces
 * of a BLOB. The helpers below carry that path, so a test mostly picks a cipher, header and hash
 * and then compares bytes, length and status. Other tests change stored bytes to reach the
 * refusals, and pin down the key derivation, the stored form of the password, the shared generator
 * and the wrapper for parameter values. The encryptor needs its password before it encrypts.
 */
#include "data/memory/crypto/UDlEncryption.h"

#include "data/memory/UBlob.h"
#include "data/memory/UDlStartup.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/crypto/UCRRNG.h"
#include "CryptoTestSupport.h"
#include "ErrorMessage.h"
#include "QStringPrinter.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/md5.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>
#include <cstring>

using namespace tolvane;
using namespace tolvane::dlcrypto;
using namespace tolvane::test;

namespace {

// Sets the layout options and then a password, and returns the same encryptor. The password has a
// character outside ASCII, so the way its text is turned into bytes affects the key.
// KeyComesFromThePasswordDigests repeats the literal and has to change together with it.
TDlEncryptor &Configure(TDlEncryptor &encryptor, TDlEncryptionAlgorithm algorithm,
                        TDlEncDataHeader header = ehTagAndHash, TDlHashAlgorithm hash = haSHA1)
{
    encryptor.SetEncryptionAlgorithm(algorithm);
    encryptor.DataHeader = header;
    encryptor.HashAlgorithm = hash;
    encryptor.SetPassword(QStringLiteral("s3cret pässword"));
    return encryptor;
}

// EncryptValue takes the plain size in length and leaves the stored size there, which is checked
// against the bytes it produced.
QByteArray EncryptBytes(TDlEncryptor &encryptor, const QByteArray &plain)
{
    Variant result;
    qsizetype length = plain.size();
    encryptor.EncryptValue(plain.constData(), dtBytes, result, length);
    EXPECT_EQ(length, result.Bytes().size());
    return result.Bytes();
}

// Decrypts a stored value the way the record set hands it over; answers the plain bytes.
QByteArray DecryptStored(TDlEncryptor &encryptor, quint16 dataType, QByteArray stored,
                         qsizetype length, quint8 &status)
{
    // The caller's array is untouched because stored is a parameter by value, which lets a test
    // decrypt the same stored bytes several times. Decryption overwrites this copy and sets length
    // to the plain size, so the front of the buffer is the answer.
    stored.append(QByteArray(4, '\0')); // room for the terminating zero
    encryptor.DecryptValue(stored.data(), dataType, status, length);
    return stored.left(length);
}

// Encrypts a value as the given data type, then decrypts what that type stores.
QByteArray RoundTrip(TDlEncryptor &encryptor, quint16 dataType, const QByteArray &plain,
                     quint8 &status)
{
    Variant result;
    qsizetype length = plain.size();
    // An empty value goes in as a null pointer with length 0, so the encryptor has to accept that
    // pair.
    encryptor.EncryptValue(plain.isEmpty() ? nullptr : plain.constData(), dataType, result,
                           length);
    QByteArray stored;
    switch (dataType) {
    case dtString: stored = result.AsAnsiString(); break;
    case dtWideString: {
        const QString text = result.AsString();
        // The size is in bytes, two for each UTF-16 code unit. This constructor copies, so the
        // array outlives the local text.
        stored = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        break;
    }
    default: stored = result.Bytes(); break;
    }
    return DecryptStored(encryptor, dataType, stored, length, status);
}

// A BLOB whose pieces have the given sizes, the last taking the rest.
TBlob *BlobInPieces(const QByteArray &bytes, const QList<int> &sizes)
{
    // The caller owns the new BLOB and gives it back with Release. Empty input makes a BLOB
    // without pieces.
    auto *blob = new TBlob;
    qsizetype at = 0;
    for (qsizetype i = 0; at < bytes.size(); ++i) {
        // A listed size is cut down to the bytes still left, and once the list runs out one piece
        // takes the remainder. For 13 bytes and sizes {3} the pieces hold 3 and 10 bytes.
        const qsizetype n = i < sizes.size() ? std::min<qsizetype>(sizes[i], bytes.size() - at)
                                             : bytes.size() - at;
        TBlobPiece *piece = TBlob::AllocPiece(n);
        std::memcpy(PieceData(piece), bytes.constData() + at, size_t(n));
        piece->Used = qint32(n);
        blob->AppendPiece(piece);
        at += n;
    }
    return blob;
}

QByteArray DecryptBlob(TDlEncryptor &encryptor, TBlob &blob, quint8 &status)
{
    // For dtBlob the buffer argument is the TBlob itself rather than its bytes. The BLOB is
    // rewritten in place, so its new size has to equal the length that comes back.
    qsizetype length = qsizetype(blob.GetSize());
    encryptor.DecryptValue(&blob, dtBlob, status, length);
    EXPECT_EQ(length, blob.GetSize());
    return blob.GetAsBytes();
}

} // namespace

TEST(FieldEncryptor, EncryptedValueSizes)
{
    // The header is 24 bytes, a 16-byte tag and an 8-byte IV, for AES as well. After it come 8
    // bytes of marker and length, the value, padding and the hash, filled up to whole blocks. A
    // sum that already fits gains a further block: AES-256 with 20 bytes gives 8 + 20 + 20 = 48,
    // stored as 64, so 88 in all. Blowfish with an empty value and SHA-1 gives 28, stored as 32.
    // With ehNone nothing is added and 13 bytes stay 13.
    const struct
    {
        TDlEncryptionAlgorithm algorithm;
        TDlEncDataHeader header;
        TDlHashAlgorithm hash;
        int plain, encrypted;
    } cases[] = {
        {eaBlowfish, ehTagAndHash, haSHA1, 0, 24 + 32}, {eaAES128, ehTagAndHash, haMD5, 0, 24 + 32},
        {eaBlowfish, ehTag, haSHA1, 0, 24 + 16},        {eaAES256, ehTagAndHash, haSHA1, 20, 88},
        {eaRC4, ehTag, haSHA1, 30, 24 + 64},            {eaTripleDES, ehNone, haSHA1, 13, 13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.algorithm);
        TDlEncryptor encryptor;
        Configure(encryptor, c.algorithm, c.header, c.hash);
        const QByteArray encrypted = EncryptBytes(encryptor, SampleBytes(c.plain, 1));
        EXPECT_EQ(encrypted.size(), c.encrypted);
        // With ehNone the value starts directly with enciphered bytes, so there is no tag to
        // compare.
        if (c.header != ehNone) {
            EXPECT_EQ(encrypted.left(16),
                      QByteArray(reinterpret_cast<const char *>(EncryptedDataTag()), 16));
        }
    }
}

TEST(FieldEncryptor, EveryTypeRoundTripsWithEveryCipherAndLayout)
{
    // Combines each cipher with the three layouts and both hashes. The lengths include 0, both
    // sides of the 8-byte block (7 and 8), and odd sizes that end inside a block.
    const TDlEncryptionAlgorithm algorithms[] = {eaTripleDES, eaBlowfish, eaAES128, eaAES192,
                                                 eaAES256,    eaCast128,  eaRC4};
    for (const auto algorithm : algorithms)
        for (const auto header : {ehTagAndHash, ehTag, ehNone})
            for (const auto hash : {haSHA1, haMD5}) {
                TDlEncryptor encryptor;
                Configure(encryptor, algorithm, header, hash);
                for (const quint16 type : {dtString, dtWideString, dtBytes, dtMemo, dtWideMemo})
                    for (const int length : {0, 1, 7, 8, 20, 33, 100}) {
                        SCOPED_TRACE(testing::Message() << "algorithm " << algorithm << " header "
                                                        << header << " hash " << hash << " type "
                                                        << type << " length " << length);
                        // Zero-terminated text types carry no zero byte in their value.
                        QByteArray plain = SampleBytes(length, quint32(length + type));
                        plain.replace('\0', 'z');
                        // 99 is a start value that differs from the expected status, so the check
                        // fails if DecryptValue leaves status alone.
                        quint8 status = 99;
                        EXPECT_EQ(RoundTrip(encryptor, type, plain, status), plain);
                        EXPECT_EQ(status, dsDecrypted);
                    }
            }
}

TEST(FieldEncryptor, RandomIvAndPaddingMakeEachEncryptionDifferent)
{
    // The two results may differ and still decrypt alike because each stored value carries its own
    // IV in the header.
    TDlEncryptor encryptor;
    Configure(encryptor, eaAES256);
    const QByteArray plain("the same value");
    const QByteArray first = EncryptBytes(encryptor, plain);
    const QByteArray second = EncryptBytes(encryptor, plain);
    EXPECT_NE(first, second);
    for (const QByteArray &stored : {first, second}) {
        quint8 status = 99;
        EXPECT_EQ(DecryptStored(encryptor, dtBytes, stored, stored.size(), status), plain);
    }
}

TEST(FieldEncryptor, HexTextIsUpperCaseAndReadInEitherCase)
{
    TDlEncryptor encryptor;
    Configure(encryptor, eaBlowfish);
    const QByteArray plain("Customer 42");
    Variant result;
    qsizetype length = plain.size();
    encryptor.EncryptValue(plain.constData(), dtString, result, length);
    const QByteArray text = result.AsAnsiString();
    EXPECT_EQ(length, text.size());
    // 8 bytes of marker and length, 11 of text and 20 of SHA-1 make 39, filled up to 40. With the
    // 24-byte header that is 64 bytes, or 128 hex characters.
    EXPECT_EQ(text.size(), 2 * (24 + 40));
    EXPECT_EQ(text, text.toUpper());
    EXPECT_EQ(QByteArray::fromHex(text).left(16),
              QByteArray(reinterpret_cast<const char *>(EncryptedDataTag()), 16));
    quint8 status = 99;
    // The length passed is 0, so the end of the text has to be found from the terminating zero
    // that DecryptStored appends.
    EXPECT_EQ(DecryptStored(encryptor, dtString, text.toLower(), 0, status), plain);
}

TEST(FieldEncryptor, ValuesWithoutTheTagComeBackUnchanged)
{
    TDlEncryptor encryptor;
    Configure(encryptor, eaBlowfish);
    // Two cases stop just short of a tag: 15 of its 16 bytes, and 31 of the 32 hex characters it
    // takes as text. Neither may be taken for an encrypted value.
    const struct
    {
        quint16 type;
        QByteArray stored;
    } cases[] = {
        {dtBytes, QByteArray("plain bytes of a column")},
        {dtBytes, QByteArray(reinterpret_cast<const char *>(EncryptedDataTag()), 15)},
        {dtString, QByteArray("C544E5292C9C42A5B94FE2791270290")}, // 31 characters
        {dtMemo, QByteArray("just a memo")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.constData());
        // DecryptValue is called directly because the length it leaves and the whole buffer are
        // both checked; DecryptStored takes its length by value and would hide it.
        QByteArray stored = c.stored + QByteArray(4, '\0');
        qsizetype length = c.stored.size();
        quint8 status = 99;
        encryptor.DecryptValue(stored.data(), c.type, status, length);
        EXPECT_EQ(status, dsNotEncrypted);
        EXPECT_EQ(length, c.stored.size());
        EXPECT_EQ(stored.left(c.stored.size()), c.stored);
    }
    auto blob = std::unique_ptr<TBlob, void (*)(TBlob *)>(BlobInPieces("not encrypted", {3}),
                                                          [](TBlob *b) { b->Release(); });
    quint8 status = 99;
    EXPECT_EQ(DecryptBlob(encryptor, *blob, status), QByteArray("not encrypted"));
    EXPECT_EQ(status, dsNotEncrypted);
}

TEST(FieldEncryptor, StoredHashMismatchFollowsTheAction)
{
    TDlEncryptor encryptor;
    Configure(encryptor, eaCast128);
    const QByteArray plain("amount=1000");
    QByteArray stored = EncryptBytes(encryptor, plain);
    // The hash takes the last 20 bytes, so this change spoils the check without touching the
    // value. That is why ihIgnoreError can still return the full plain text below.
    stored[stored.size() - 1] = char(stored[stored.size() - 1] ^ 0x40); // the hash's last byte

    quint8 status = 99;
    encryptor.InvalidHashAction = ihSkipData;
    EXPECT_EQ(DecryptStored(encryptor, dtBytes, stored, stored.size(), status), QByteArray());
    EXPECT_EQ(status, dsSkipped);
    encryptor.InvalidHashAction = ihIgnoreError;
    EXPECT_EQ(DecryptStored(encryptor, dtBytes, stored, stored.size(), status), plain);
    EXPECT_EQ(status, dsDecrypted);
    encryptor.InvalidHashAction = ihFail;
    // The inner handler checks the message and rethrows, since EXPECT_THROW sees the type alone
    // and needs the exception to reach it.
    EXPECT_THROW(
        {
            try {
                DecryptStored(encryptor, dtBytes, stored, stored.size(), status);
            } catch (const EInvalidHash &e) {
                EXPECT_EQ(e.Message(), u"Encrypted data is corrupt - Invalid hash");
                throw;
            }
        },
        EInvalidHash);
}

TEST(FieldEncryptor, TamperedOrTruncatedValuesAreRefused)
{
    TDlEncryptor encryptor;
    Configure(encryptor, eaAES128);
    const QByteArray plain = SampleBytes(40, 5), stored = EncryptBytes(encryptor, plain);
    quint8 status = 99;
    // A memo is stored as hex text, so the bytes are changed first and turned into hex afterwards.
    // MessageOf gives the message of the exception raised, which the checks compare.
    const auto decrypt = [&](const QByteArray &value, quint16 type = dtMemo) {
        QByteArray text = value.toHex().toUpper();
        return MessageOf([&] { DecryptStored(encryptor, type, text, text.size(), status); });
    };
    // Cut anywhere: a size that no encryption makes, or a length that no longer fits.
    for (const int cut : {1, 5, 16, 32, int(stored.size()) - 40}) {
        SCOPED_TRACE(cut);
        const QString message = decrypt(stored.left(stored.size() - cut));
        EXPECT_TRUE(message == u"Invalid encrypted data size"
                    || message == u"Encrypted data is corrupt"
                    || message == u"Encrypted data is corrupt - Invalid hash")
            << message.toStdString();
    }
    // 30 bytes leave 6 after the header, less than one block.
    EXPECT_EQ(decrypt(stored.left(30)), u"Invalid encrypted data size");
    // A changed enciphered byte of the marker, length or value spoils the length or the hash.
    // (The random padding is not covered: changing it leaves the value intact.)
    for (const int at : {24, 27, 40, 60, 71}) {
        SCOPED_TRACE(at);
        QByteArray tampered = stored;
        tampered[at] = char(tampered[at] ^ 1);
        const QString message = decrypt(tampered);
        EXPECT_TRUE(message == u"Encrypted data is corrupt"
                    || message == u"Encrypted data is corrupt - Invalid hash")
            << message.toStdString();
    }
    // A binary value that lost its last bytes is not read past its end, and one whose zeros
    // leave no room for the length and the hash is refused.
    const QByteArray truncated = stored.left(stored.size() - 3);
    // The 64 zeros are four whole AES blocks, so their size alone does not give them away.
    const QByteArray zeros = stored.left(24) + QByteArray(64, '\0');
    for (const QByteArray &value : {truncated, zeros}) {
        const auto decryptBytes = [&] {
            DecryptStored(encryptor, dtBytes, value, value.size(), status);
        };
        EXPECT_EQ(MessageOf(decryptBytes), u"Invalid encrypted data size");
    }
}

TEST(FieldEncryptor, BinaryValuePaddedWithZerosDecrypts)
{
    TDlEncryptor encryptor;
    Configure(encryptor, eaBlowfish, ehTag);
    // 8 + 19 = 27 is filled up to 32, so the stored value has 56 bytes and 77 with the zeros. The
    // 53 bytes after the header are then no multiple of the 8-byte block, so the added zeros have
    // to be set aside before the size is judged. A fixed-length binary column pads its values in
    // this way.
    const QByteArray plain = SampleBytes(19, 6);
    const QByteArray stored = EncryptBytes(encryptor, plain) + QByteArray(21, '\0');
    quint8 status = 99;
    EXPECT_EQ(DecryptStored(encryptor, dtBytes, stored, stored.size(), status), plain);
    EXPECT_EQ(status, dsDecrypted);
}

TEST(FieldEncryptor, BlobPiecesSplitAnywhereDecryptLikeOnePiece)
{
    // The sizes describe the stored bytes, so the first 24 of them are the header when there is
    // one. With ehNone the same cuts fall in enciphered data, and an empty value gives a BLOB
    // without pieces.
    const QList<QList<int>> splits = {
        {},                    // one piece
        {10, 6, 8, 1, 3, 50},  // the tag, the IV and the first block split
        {24, 8, 8, 13, 100},   // the first block alone
        {31, 17, 5, 5, 5, 5},  // blocks straddling pieces
        QList<int>(66, 1),     // byte by byte
    };
    for (const auto algorithm : {eaBlowfish, eaAES256, eaRC4})
        for (const auto header : {ehTagAndHash, ehTag, ehNone})
            for (const int length : {0, 5, 40, 150}) {
                TDlEncryptor encryptor;
                Configure(encryptor, algorithm, header, haMD5);
                const QByteArray plain = SampleBytes(length, quint32(length) + 3);
                const QByteArray stored = EncryptBytes(encryptor, plain);
                for (qsizetype s = 0; s < splits.size(); ++s) {
                    SCOPED_TRACE(testing::Message() << "algorithm " << algorithm << " header "
                                                    << header << " length " << length
                                                    << " split " << s);
                    // Each split gets a fresh BLOB because decryption rewrites it; the deleter
                    // releases it even when a check fails.
                    std::unique_ptr<TBlob, void (*)(TBlob *)> blob(
                        BlobInPieces(stored, splits[s]), [](TBlob *b) { b->Release(); });
                    quint8 status = 99;
                    EXPECT_EQ(DecryptBlob(encryptor, *blob, status), plain);
                    EXPECT_EQ(status, dsDecrypted);
                }
            }
    // The hash split over two pieces is checked too.
    TDlEncryptor encryptor;
    Configure(encryptor, eaBlowfish);
    QByteArray stored = EncryptBytes(encryptor, "blob value");
    // 8 + 10 + 20 = 38 is filled up to 40, so the value has 64 bytes and the hash fills offsets 44
    // to 63. The pieces hold 54, 5 and 5 bytes, and the changed byte at 62 lies in the last one.
    stored[stored.size() - 2] = char(stored[stored.size() - 2] ^ 1);
    encryptor.InvalidHashAction = ihSkipData;
    std::unique_ptr<TBlob, void (*)(TBlob *)> blob(
        BlobInPieces(stored, {int(stored.size()) - 10, 5}), [](TBlob *b) { b->Release(); });
    quint8 status = 99;
    EXPECT_EQ(DecryptBlob(encryptor, *blob, status), QByteArray());
    EXPECT_EQ(status, dsSkipped);
}

TEST(FieldEncryptor, KeyComesFromThePasswordDigests)
{
    // Without a header the value is plain CBC from a zero IV, keyed with the first 32 bytes of
    // SHA-1 and MD5 of the password's UTF-16LE bytes.
    TDlEncryptor encryptor;
    Configure(encryptor, eaBlowfish, ehNone);
    const QString password = QStringLiteral("s3cret pässword");
    const QByteArray utf16(reinterpret_cast<const char *>(password.utf16()), password.size() * 2);
    // 20 bytes of SHA-1 followed by 16 of MD5. The cipher takes 32 of these 36, which is the whole
    // SHA-1 digest and the first 12 bytes of the MD5 digest.
    QByteArray material(36, '\0');
    SHA1(Data(utf16), size_t(utf16.size()), Data(material));
    MD5(Data(utf16), size_t(utf16.size()), Data(material) + 20);
    BF_KEY key;
    BF_set_key(&key, 32, Data(material));
    // 24 bytes are three whole Blowfish blocks, so the comparison with OpenSSL involves no shorter
    // tail.
    const QByteArray plain = SampleBytes(24, 8);
    QByteArray expected(24, '\0'), iv(8, '\0');
    BF_cbc_encrypt(Data(plain), Data(expected), 24, &key, Data(iv), BF_ENCRYPT);
    EXPECT_EQ(ToHex(EncryptBytes(encryptor, plain)), ToHex(expected));
}

TEST(FieldEncryptor, PasswordAndDataTypeErrors)
{
    TDlEncryptor encryptor;
    QByteArray value("x");
    Variant result;
    qsizetype length = 1;
    const auto encrypt = [&](quint16 type) {
        encryptor.EncryptValue(value.constData(), type, result, length);
    };
    EXPECT_EQ(MessageOf([&] { encrypt(dtBytes); }),
              u"Key is invalid. Set Key or Password first");
    // A key has to exist before a null password is refused, otherwise the message could come from
    // the state the encryptor started in.
    encryptor.SetPassword(QStringLiteral("pw"));
    EXPECT_EQ(MessageOf([&] { encryptor.SetPassword(QString()); }),
              u"Key is invalid. Set Key or Password first");
    // Set again after the refused call, so that the message below can come from the data type and
    // not from a missing key.
    encryptor.SetPassword(QStringLiteral("pw"));
    EXPECT_EQ(MessageOf([&] { encrypt(dtInt32); }),
              QStringLiteral("Data type cannot be encrypted: %1").arg(dtInt32));
    quint8 status = 0;
    EXPECT_EQ(MessageOf([&] { encryptor.DecryptValue(value.data(), dtFloat, status, length); }),
              QStringLiteral("Data type cannot be encrypted: %1").arg(dtFloat));
}

TEST(FieldEncryptor, PasswordIsStoredInvertedAsHexText)
{
    TDlEncryptor encryptor;
    EXPECT_EQ(encryptor.EncryptedPassword(), QString());
    // Each UTF-16 code unit is written low byte first with its bits inverted: 'b' is 62 00 and
    // becomes 9D FF, and the last character is E4 00 and becomes 1B FF.
    encryptor.SetPassword(QStringLiteral("Ab\u00e4"));
    // 'A' is 41 00, inverted BE FF.
    EXPECT_EQ(encryptor.EncryptedPassword(), QStringLiteral("BEFF9DFF1BFF"));
    // Inverting twice restores the text, so a second encryptor recovers the password from the
    // stored form alone.
    TDlEncryptor other;
    other.SetEncryptedPassword(encryptor.EncryptedPassword());
    EXPECT_EQ(other.Password(), QStringLiteral("Ab\u00e4"));
}

TEST(FieldEncryptor, StoredPasswordGoesThroughTheFiler)
{
    // Without a password no property is written at all, not even an empty one.
    TDlEncryptor empty;
    TPropertyWriter none;
    empty.DefineProperties(none);
    EXPECT_TRUE(none.Properties().empty());

    TDlEncryptor encryptor;
    encryptor.SetPassword(QStringLiteral("Ab\u00e4"));
    TPropertyWriter writer;
    encryptor.DefineProperties(writer);
    ASSERT_EQ(writer.Properties().size(), 1u);
    EXPECT_EQ(writer.Properties()[0].first, QStringLiteral("EncryptedPassword"));
    EXPECT_EQ(writer.Properties()[0].second.AsString(), QStringLiteral("BEFF9DFF1BFF"));

    // Read back, and an older stored plain password.
    for (const auto &[name, value] :
         {std::pair{QStringLiteral("EncryptedPassword"), QStringLiteral("BEFF9DFF1BFF")},
          std::pair{QStringLiteral("Password"), QStringLiteral("Ab\u00e4")}}) {
        // Each reader offers a single property under one name, so both names have to be understood
        // by DefineProperties, and both must lead to the same password.
        TDlEncryptor loaded;
        TPropertyReader reader(name, Variant(value));
        loaded.DefineProperties(reader);
        EXPECT_TRUE(reader.Found()) << name.toStdString();
        EXPECT_EQ(loaded.Password(), QStringLiteral("Ab\u00e4")) << name.toStdString();
    }
}

TEST(FieldEncryptor, StartUpCreatesTheSharedGenerator)
{
    InitializeDataLayer();
    TShRandom *before = &SharedRandom();
    EXPECT_EQ(before->RegisterBits(), 128);
    // The tag is written out because stored values are recognised by it. If it changed, values
    // that carry the old one would come back as not encrypted, still enciphered.
    EXPECT_EQ(ToHex(QByteArray(reinterpret_cast<const char *>(EncryptedDataTag()), 16)),
              QByteArray("c544e5292c9c42a5b94fe27912702901"));
    FinalizeDataLayer();
    // The next use starts the layer again with a generator of its own.
    TDlEncryptor encryptor;
    // No InitializeDataLayer call comes before this, so the encryption itself has to bring the
    // generator back for its random IV and padding.
    Configure(encryptor, eaBlowfish);
    quint8 status = 99;
    EXPECT_EQ(RoundTrip(encryptor, dtBytes, "after restart", status), QByteArray("after restart"));
}

// A parameter's value is enciphered as the text or bytes its type holds, fixed-length texts
// included; a type that cannot be is refused, never sent in the clear.
TEST(FieldEncryptor, ParameterValuesAreEncipheredByTheirTypeOrRefused)
{
    QList<quint16> passed;
    // The callback stands in for the encryptor: it records the type it is given and returns a
    // fixed text, so the test sees the choice of type and not any cipher work.
    const TDlParamEncryptProc encrypt = TDlEncryptorUtils::GetParamEncryptProc(
        [&](const void *, quint16 type, Variant &result, qsizetype &) {
            passed << type;
            result = Variant(QStringLiteral("enciphered"));
        });
    const struct
    {
        quint16 type;
        quint16 passedAs;
    } cases[] = {{1, 1}, {2, 1}, {5, 1}, {3, 3}, {4, 3}, {6, 3}};
    // Types 1, 2 and 5 reach the callback as 1, and 3, 4 and 6 as 3. Comparing the whole list also
    // proves that the callback ran exactly once for each case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        passed.clear();
        EXPECT_EQ(encrypt(Variant(QStringLiteral("secret")), c.type).AsString(),
                  QStringLiteral("enciphered"));
        EXPECT_EQ(passed, QList<quint16>{c.passedAs});
    }
    try {
        // The refusal must be an exception. If the value came back instead, the caller would go on
        // to send it unenciphered.
        encrypt(Variant(7), 9);
        ADD_FAILURE() << "an integer was passed";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Data type cannot be encrypted: 9"));
    }
    // An empty value stays empty even with type 9, which was refused above for a value that holds
    // something.
    EXPECT_TRUE(encrypt(Variant(), 9).IsEmpty());
}

