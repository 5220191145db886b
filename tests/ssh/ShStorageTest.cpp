/*
 * Tests the file storage that keeps keys, users and certificates as one file per object in a
 * folder. Most tests put objects in through the storage's lists or write files by hand, then make
 * a storage read them again and compare values, file contents or error texts. Objects load lazily:
 * a list knows the names from the folder, and a key's file is read when its values are needed.
 * Tests that change a file or a password therefore call Invalidate or use a second storage, so
 * that values in memory cannot hide what is on disk. The generated test keys are shared by the
 * suite, while each test has its own temporary folder.
 */
#include "ShKeyFiles.h"
#include "ShTestUtil.h"
#include "ssh/ShBase64.h"
#include "ssh/ShStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tolvane {

using test::ErrorOf;

namespace {

// A file that cannot be opened reads as empty, so a check of its first characters fails instead of
// crashing.
QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, not the calling test, which goes on with the failure
// recorded. Truncating matters when a shorter text replaces a longer one.
void WriteAll(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

int Mode(const QString &path)
{
    // The structure starts zeroed, so a path that cannot be examined gives mode 0 and fails the
    // comparison. The mask drops the file type and keeps the permission bits: 0100600 becomes
    // 0600.
    struct stat info{};
    ::stat(QFile::encodeName(path).constData(), &info);
    return int(info.st_mode & 0777);
}

} // namespace

// One RSA and one DSA key from ssh-keygen for the suite; each test stores copies in a folder
// of its own.
class TShFileStorageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The pointer lives until TearDownTestSuite, where deleting it also removes the folder
        // with the key files that RsaPem and DsaPem point to.
        Keys = new QTemporaryDir;
        RsaPem = test::GenerateOpenSshKey(Keys->path(), QStringLiteral("rsa"), 1024);
        DsaPem = test::GenerateOpenSshKey(Keys->path(), QStringLiteral("dsa"), 1024);
    }
    static void TearDownTestSuite()
    {
        delete Keys;
    }
    void SetUp() override
    {
        // The "keys" folder does not exist yet. Adding an object through the storage creates it;
        // tests that write files by hand first make it themselves.
        FStorage.SetPath(FFolder.filePath(QStringLiteral("keys")));
    }
    // A free-standing copy of the test key, private or public.
    static void MakeKey(TShKey &key, bool isPrivate, const QString &pem = RsaPem)
    {
        if (isPrivate) {
            // The storage form of a private key starts with these two bytes, which the helper's
            // result does not include, so they go in front of it.
            TBytes blob{1, 1};
            const TBytes body = test::PrivateBlobFromPem(pem);
            blob.insert(blob.end(), body.begin(), body.end());
            key.LoadFromStorageBlob(blob);
        } else {
            test::ImportOpenSshPublicKey(pem + QStringLiteral(".pub"), key);
        }
    }
    QString KeyFile(const QString &name) const { return FStorage.FileName(okKey, name); }
    // Adds a copy of the key under name, the way the host-key confirmation does.
    void AddKey(const QString &name, bool isPrivate)
    {
        // This key is gone when the method returns. What the tests find afterwards is the name in
        // the list and the file behind it.
        TShKey key;
        MakeKey(key, isPrivate);
        // The name has to be set before Add, which refuses a key without one and uses the name for
        // the file.
        key.SetKeyName(name);
        FStorage.GetKeys()->Add(&key);
    }

    static inline QTemporaryDir *Keys = nullptr;
    static inline QString RsaPem, DsaPem;
    // Declared before the storage and so destroyed after it: the folder is still there when the
    // storage is freed.
    QTemporaryDir FFolder;
    TShFileStorage FStorage;
};

TEST_F(TShFileStorageTest, AddedHostKeyIsAPrivateFileInAPrivateFolder)
{
    AddKey(QStringLiteral("srv"), false);
    const QString fileName = KeyFile(QStringLiteral("srv"));
    const QByteArray text = ReadAll(fileName);
    // The tag tells how the rest is stored: SBP2 for plain content, SBE2 for encrypted content.
    EXPECT_TRUE(text.startsWith("SBP2"));
    // Lines of 64 characters, each ended by one line feed; the last one shorter.
    const QList<QByteArray> lines = text.split('\n');
    // The final line feed makes split return an empty last element, so the last line of text is
    // the one before it. With three elements, only the first has to be 64 characters long.
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.last().isEmpty());
    for (qsizetype i = 0; i + 2 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 64) << i;
    EXPECT_LE(lines[lines.size() - 2].size(), 64);
    EXPECT_FALSE(text.contains('\r'));
    // Only the owner may read the file or enter the folder. Looser modes would expose private
    // keys, which are stored through the same path.
    EXPECT_EQ(Mode(fileName), 0600);
    EXPECT_EQ(Mode(FStorage.FullPath()), 0700);

    // A new storage on the folder finds it, without regard to case, and loads it on demand.
    TShFileStorage other;
    other.SetPath(FStorage.Path());
    TShKey *stored = other.GetKeys()->FindKey(QStringLiteral("SRV"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Name(), QStringLiteral("srv"));
    // FindKey has only matched the name. The comparison below needs the values and so triggers the
    // load, after which the key is ready.
    EXPECT_FALSE(stored->Ready());
    TShKey original;
    MakeKey(original, false);
    EXPECT_TRUE(stored->IsEqual(original));
    EXPECT_TRUE(stored->Ready());
    EXPECT_EQ(other.GetKeys()->FindKey(QStringLiteral("nobody")), nullptr);
}

TEST_F(TShFileStorageTest, PasswordEncryptsOnlyPrivateObjects)
{
    for (const TShSymmetricAlgorithm algorithm : {saTripleDES, saBlowfish, saAES128, saAES192, saAES256, saCast128}) {
        SCOPED_TRACE(algorithm);
        // A new storage and folder for each algorithm keep the files of one round from being read
        // in the next.
        TShFileStorage storage;
        QTemporaryDir folder;
        storage.SetPath(folder.path());
        // The non-ASCII letter makes the result depend on how the password is turned into bytes,
        // which has to be the same for writing and reading.
        storage.SetPassword(QStringLiteral("pässword"));
        storage.SetAlgorithm(algorithm);
        TShKey publicKey, privateKey;
        MakeKey(publicKey, false);
        MakeKey(privateKey, true);
        publicKey.SetKeyName(QStringLiteral("host"));
        privateKey.SetKeyName(QStringLiteral("mine"));
        storage.GetKeys()->Add(&publicKey);
        storage.GetKeys()->Add(&privateKey);
        // The host key stays plain although a password is set, so it can be read without one; only
        // the private key is encrypted.
        EXPECT_TRUE(ReadAll(storage.FileName(okKey, QStringLiteral("host"))).startsWith("SBP2"));
        EXPECT_TRUE(ReadAll(storage.FileName(okKey, QStringLiteral("mine"))).startsWith("SBE2"));

        TShFileStorage reader;
        // Assign takes over the settings needed to open the same folder, password included, but
        // the key below is loaded from its file.
        reader.Assign(storage);
        TShKey *mine = reader.GetKeys()->FindKey(QStringLiteral("mine"));
        ASSERT_NE(mine, nullptr);
        EXPECT_TRUE(mine->IsEqual(privateKey));
        EXPECT_TRUE(mine->GetIsPrivate());
        // A missing password and a wrong one end in the same error, so the message does not tell
        // which it was.
        for (const QString &password : {QString(), QStringLiteral("wrong")}) {
            reader.SetPassword(password);
            // Without this the key would still hold the values loaded with the right password. The
            // list is searched again afterwards instead of using the earlier pointer.
            reader.Invalidate();
            EXPECT_EQ(ErrorOf([&] { reader.GetKeys()->FindKey(QStringLiteral("mine"))->CheckReady(); }),
                      "Wrong data format");
            EXPECT_NO_THROW(reader.GetKeys()->FindKey(QStringLiteral("host"))->CheckReady());
        }
    }
}

TEST_F(TShFileStorageTest, AnyLineLayoutReadsTheSame)
{
    AddKey(QStringLiteral("srv"), true);
    const QString fileName = KeyFile(QStringLiteral("srv"));
    // Taking out the line feeds also joins the tag with the text. The new lines have 76 characters
    // and end in CR LF, so the reader must not rely on the 64 it writes itself.
    const QByteArray text = ReadAll(fileName).replace("\n", "");
    QByteArray wrapped;
    for (qsizetype i = 0; i < text.size(); i += 76)
        wrapped += text.mid(i, 76) + "\r\n";
    WriteAll(fileName, wrapped);
    FStorage.Invalidate();
    TShKey original;
    MakeKey(original, true);
    EXPECT_TRUE(FStorage.GetKeys()->FindKey(QStringLiteral("srv"))->IsEqual(original));
}

TEST_F(TShFileStorageTest, DamagedFilesAreWrongDataFormat)
{
    AddKey(QStringLiteral("srv"), false);
    const QString fileName = KeyFile(QStringLiteral("srv"));
    const QByteArray good = ReadAll(fileName);
    QByteArray flipped = good;
    // Index 40 lies behind the four-character tag. One valid base64 letter replaces another, so
    // the text still decodes and only the check value can reveal the change.
    flipped[40] = flipped[40] == 'A' ? 'B' : 'A';
    // An empty file counts as no object at all and gets the same message as a missing one. In the
    // short case the four letters behind the tag decode to just three bytes.
    const struct { const char *name; QByteArray content; const char *message; } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + good, "Wrong data format"},
        {"lower-case tag", "sbp2" + good.mid(4), "Wrong data format"},
        {"unknown tag", "SBX2" + good.mid(4), "Wrong data format"},
        {"check value", flipped, "Wrong data format"},
        {"short", "SBP2AAAA", "Wrong data format"},
        {"tag only", "SBP2", "Wrong data format"},
        {"empty", "", "Object not found"},
        {"truncated", good.left(good.size() / 2), "Wrong data format"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(fileName, c.content);
        FStorage.Invalidate();
        // The damaged file is still listed, because the list goes by file names. The error comes
        // when the key is loaded.
        TShKey *key = FStorage.GetKeys()->FindKey(QStringLiteral("srv"));
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(ErrorOf([&] { key->CheckReady(); }), c.message);
        EXPECT_FALSE(key->Ready());
    }
    // The list is not invalidated this time: the name is still known, but the key is not ready and
    // finds no file to load.
    QFile::remove(fileName);
    TShKey *gone = FStorage.GetKeys()->FindKey(QStringLiteral("srv"));
    EXPECT_EQ(ErrorOf([&] { gone->CheckReady(); }), "Object not found");
}

// A version 1 file checks the stored payload; an "SBE1" file read without password is not
// decrypted and then fails as key data.
TEST_F(TShFileStorageTest, VersionOneFilesCheckTheStoredPayload)
{
    // Two storages share the folder, one with a password and one without, so the same file can be
    // read both ways.
    TShFileStorage encrypting;
    encrypting.SetPath(FStorage.Path());
    encrypting.SetPassword(QStringLiteral("pw"));
    TShKey key;
    MakeKey(key, true);
    TBytes payload = key.SaveToStorageBlob();
    TCipher3DES cipher;
    // SHA-1 gives 20 bytes and the cipher needs 24, so the last four are filled with zeros. This
    // has to match how the storage derives its key, or the file could not be decrypted.
    TBytes cipherKey = TSHA1CryptoServiceProvider().ComputeHash(test::Text("pw"));
    cipherKey.resize(24, 0);
    cipher.SetKey(cipherKey);
    cipher.EncryptBuffer(payload.data(), int(payload.size()));
    TBytes body = payload;
    // The payload was encrypted in place above, so this hash covers the encrypted bytes. Hashing
    // before the encryption would make a file that the storage refuses.
    const TBytes check = TSHA1CryptoServiceProvider().ComputeHash(payload);
    // The 20 check bytes go behind the payload, and both are encoded together.
    body.insert(body.end(), check.begin(), check.end());
    const TBytes encoded = TBase64::Encode(body);
    QDir().mkpath(FStorage.FullPath());
    WriteAll(KeyFile(QStringLiteral("old")), "SBE1" + QByteArray(reinterpret_cast<const char *>(encoded.data()), qsizetype(encoded.size())));
    TShKey *withPassword = encrypting.GetKeys()->FindKey(QStringLiteral("old"));
    ASSERT_NE(withPassword, nullptr);
    withPassword->CheckReady();
    EXPECT_TRUE(withPassword->IsEqual(key));
    TShKey *without = FStorage.GetKeys()->FindKey(QStringLiteral("old"));
    EXPECT_THROW(without->CheckReady(), EShError);
    EXPECT_FALSE(without->Ready());
}

TEST_F(TShFileStorageTest, ListsOnlyItsOwnExtension)
{
    QDir().mkpath(FStorage.FullPath());
    // Only "a.key" qualifies: the others have something behind the extension, another case,
    // another type's extension or no name in front of it. The match is case-sensitive because file
    // names on Linux are.
    for (const char *name : {"a.key", "A.KEY.bak", "b.keyx", "c.KEY", "u.usr", ".key"})
        WriteAll(FStorage.FullPath() + u'/' + QString::fromLatin1(name), "x");
    // A folder with a fitting name must not be listed as a key either.
    QDir().mkpath(FStorage.FullPath() + QStringLiteral("/d.key"));
    QStringList names = FStorage.GetNames(okKey);
    // The order of a folder listing is not part of what is tested, so the names are sorted before
    // the comparison.
    names.sort();
    EXPECT_EQ(names, QStringList{QStringLiteral("a")}); // c.KEY would not load as "c"
    for (const QString &name : names)
        EXPECT_TRUE(QFileInfo::exists(FStorage.FileName(okKey, name)));
    EXPECT_EQ(FStorage.GetNames(okUser), QStringList{QStringLiteral("u")});
    // Deleting the object "d" leaves the folder d.key alone.
    TShKey folderNamed;
    folderNamed.SetKeyName(QStringLiteral("d"));
    EXPECT_THROW(FStorage.DeleteObject(folderNamed), Exception);
    EXPECT_TRUE(QFileInfo(FStorage.FullPath() + QStringLiteral("/d.key")).isDir());
    // A folder that does not exist counts as an empty storage and raises no error.
    TShFileStorage missing;
    missing.SetPath(FFolder.filePath(QStringLiteral("nowhere")));
    EXPECT_EQ(missing.GetKeys()->Count(), 0);
}

TEST_F(TShFileStorageTest, DuplicateAndEmptyNamesWriteNothing)
{
    AddKey(QStringLiteral("srv"), false);
    const QByteArray before = ReadAll(KeyFile(QStringLiteral("srv")));
    TShKey other;
    // A key of another kind is used so that an overwritten file would differ from the bytes saved
    // before.
    MakeKey(other, false, DsaPem);
    other.SetKeyName(QStringLiteral("SRV"));
    // Names are compared without regard to case, so "SRV" collides with "srv" even where the file
    // system would keep both. The refusal comes before anything is written.
    EXPECT_EQ(ErrorOf([&] { FStorage.GetKeys()->Add(&other); }), "Key name SRV is duplicated");
    EXPECT_EQ(ReadAll(KeyFile(QStringLiteral("srv"))), before);
    EXPECT_EQ(FStorage.GetKeys()->Count(), 1);
    TShKey unnamed;
    MakeKey(unnamed, false);
    EXPECT_EQ(ErrorOf([&] { FStorage.GetKeys()->Add(&unnamed); }), "Key name missing");
    // This key has a name but no values, so the name check passes and the missing values are what
    // Add reports.
    TShKey notReady;
    notReady.SetKeyName(QStringLiteral("x"));
    EXPECT_EQ(ErrorOf([&] { FStorage.GetKeys()->Add(&notReady); }), "Key is not ready - Storage is no set");
    EXPECT_EQ(FStorage.GetKeys()->Count(), 1);
}

TEST_F(TShFileStorageTest, NamesThatLeaveTheFolderAreRefused)
{
    // The names cover a step to the parent folder, both kinds of slash, the two special folder
    // names and an embedded zero character, which would end the path early in system calls.
    const QString names[] = {QStringLiteral("../escape"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                             QStringLiteral("."), QStringLiteral(".."), QString(QChar(0)) + u'x'};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        TShKey key;
        MakeKey(key, false);
        key.SetKeyName(name);
        // The refusal must also leave the list unchanged, or a name without a file would remain in
        // it.
        EXPECT_THROW(FStorage.GetKeys()->Add(&key), EShError);
        EXPECT_EQ(FStorage.GetKeys()->Count(), 0);
    }
    // From the "keys" folder, "../escape" would have ended up here, one level higher.
    EXPECT_FALSE(QFileInfo::exists(FFolder.filePath(QStringLiteral("escape.key"))));
    EXPECT_EQ(ErrorOf([&] { FStorage.FileName(okKey, QString()); }), "Name cannot be empty");
}

TEST_F(TShFileStorageTest, RenameRemoveAndReadOnly)
{
    AddKey(QStringLiteral("one"), false);
    AddKey(QStringLiteral("two"), false);
    TShKey *one = FStorage.GetKeys()->FindKey(QStringLiteral("one"));
    one->CheckReady();
    // A refused rename changes neither the name nor the file.
    EXPECT_EQ(ErrorOf([&] { one->SetKeyName(QStringLiteral("TWO")); }), "Key name TWO is duplicated");
    EXPECT_EQ(one->Name(), QStringLiteral("one"));
    EXPECT_TRUE(QFileInfo::exists(KeyFile(QStringLiteral("one"))));
    // Renaming a listed key also moves its file: the old one disappears, the new one is there, and
    // the key is found at index 0 under its new name.
    one->SetKeyName(QStringLiteral("three"));
    EXPECT_FALSE(QFileInfo::exists(KeyFile(QStringLiteral("one"))));
    EXPECT_TRUE(QFileInfo::exists(KeyFile(QStringLiteral("three"))));
    EXPECT_EQ(FStorage.GetKeys()->IndexOf(QStringLiteral("three")), 0);

    FStorage.SetReadOnly(true);
    TShKey key;
    MakeKey(key, false);
    key.SetKeyName(QStringLiteral("four"));
    // The read-only check comes before any change, so the count stays at 2 and no file appears.
    EXPECT_EQ(ErrorOf([&] { FStorage.GetKeys()->Add(&key); }), "Cannot change read-only storage");
    EXPECT_EQ(FStorage.GetKeys()->Count(), 2);
    EXPECT_FALSE(QFileInfo::exists(KeyFile(QStringLiteral("four"))));
    EXPECT_THROW(FStorage.DeleteStorage(), EShError);
    FStorage.SetReadOnly(false);

    TShKey *three = FStorage.GetKeys()->FindKey(QStringLiteral("three"));
    // Remove deletes the file as well as the list entry, unlike freeing the whole storage further
    // down.
    FStorage.GetKeys()->Remove(three);
    delete three; // it left the list: it is ours now
    EXPECT_FALSE(QFileInfo::exists(KeyFile(QStringLiteral("three"))));
    EXPECT_EQ(FStorage.GetKeys()->Count(), 1);
    {
        TShFileStorage transient;
        transient.SetPath(FStorage.Path());
        transient.GetKeys()->GetKey(0)->CheckReady();
    } // freeing a storage deletes nothing
    EXPECT_TRUE(QFileInfo::exists(KeyFile(QStringLiteral("two"))));
    // With the remaining key file the folder goes too, not just its contents.
    FStorage.DeleteStorage();
    EXPECT_FALSE(QFileInfo::exists(FStorage.FullPath()));
}

TEST_F(TShFileStorageTest, CopyingIntoAListedKeyRewritesItsFile)
{
    AddKey(QStringLiteral("srv"), false);
    TShKey *stored = FStorage.GetKeys()->FindKey(QStringLiteral("srv"));
    TShKey replacement;
    MakeKey(replacement, false, DsaPem);
    // Assigning to a key in a list writes its file at once. Invalidate then drops what is in
    // memory, so the comparison below can only succeed with the new values from disk.
    stored->Assign(replacement);
    FStorage.Invalidate();
    TShKey *reloaded = FStorage.GetKeys()->FindKey(QStringLiteral("srv"));
    EXPECT_TRUE(reloaded->IsEqual(replacement));
    EXPECT_EQ(reloaded->GetAlgorithm(), aaDSA);

    // Not ready again, it reloads from its file.
    reloaded->SetReady(false);
    QFile::remove(KeyFile(QStringLiteral("srv")));
    EXPECT_EQ(ErrorOf([&] { reloaded->CheckReady(); }), "Object not found");
}

TEST_F(TShFileStorageTest, SetPathTrimsAndRereads)
{
    AddKey(QStringLiteral("srv"), false);
    EXPECT_EQ(FStorage.GetKeys()->Count(), 1);
    const QString other = FFolder.filePath(QStringLiteral("other"));
    // The blanks around the path are cut off. The new path also discards the old list, so the
    // count is 0 for a folder that does not exist yet.
    FStorage.SetPath(QStringLiteral("  ") + other + u' ');
    EXPECT_EQ(FStorage.Path(), other);
    EXPECT_EQ(FStorage.GetKeys()->Count(), 0);
    // A relative Path starting with "." lies below the directory current at start-up.
    FStorage.SetPath(QStringLiteral("./keys"));
    // The parts are joined without being normalized, so the "./" stays in the middle of the
    // result.
    EXPECT_EQ(FStorage.FullPath(), QDir::currentPath() + QStringLiteral("/./keys"));
    // A storage without a path set works in the current folder, as if "." had been given.
    TShFileStorage plain;
    EXPECT_EQ(plain.FileName(okKey, QStringLiteral("srv")), QDir::currentPath() + QStringLiteral("/./srv.key"));
}

TEST_F(TShFileStorageTest, UsersKeepTheirFieldsAndKey)
{
    FStorage.SetPassword(QStringLiteral("pw"));
    TShUser user;
    user.BeginUpdate();
    user.SetUserName(QStringLiteral("jörg"));
    user.SetAuthentications(atPublicKey | atPassword);
    user.SetAttribute(QStringLiteral("note"));
    user.SetPassword(QStringLiteral("secret"));
    // The user owns its key object, so the key is filled in place and not handed over.
    MakeKey(*user.Key(), true);
    user.EndUpdate();
    // The digest is available as soon as the password is set, before the user belongs to any
    // storage.
    EXPECT_EQ(user.PasswordDigest(), QStringLiteral("e53e230f35ee1f058832fec639bce320e95a6ebf"));
    FStorage.GetUsers()->Add(&user);
    EXPECT_TRUE(ReadAll(FStorage.FileName(okUser, QStringLiteral("jörg"))).startsWith("SBE2"));

    TShFileStorage reader;
    reader.Assign(FStorage);
    // The search ignores case for letters outside ASCII too: the capital Ö finds the small one,
    // while the name keeps its stored spelling.
    TShUser *loaded = reader.GetUsers()->FindUser(QStringLiteral("JÖRG"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Name(), QStringLiteral("jörg"));
    EXPECT_EQ(loaded->Authentications(), atPublicKey | atPassword);
    EXPECT_EQ(loaded->Attribute(), QStringLiteral("note"));
    EXPECT_EQ(loaded->Password(), QStringLiteral("secret"));
    ASSERT_NE(loaded->Key(), nullptr);
    EXPECT_TRUE(loaded->Key()->IsEqual(*user.Key()));

    // Without stored passwords the text stays out of the file, the digest stays in.
    FStorage.SetStoreUserPassword(false);
    // The user still belongs to the list, so this change rewrites its file, now under the new
    // setting.
    user.SetPassword(QStringLiteral("other"));
    // The reader still holds the user with the old password and has to read the file again. It
    // then gets no password text, but the digest of the new one.
    reader.Invalidate();
    loaded = reader.GetUsers()->FindUser(QStringLiteral("jörg"));
    EXPECT_TRUE(loaded->Password().isEmpty());
    EXPECT_EQ(loaded->PasswordDigest(), user.PasswordDigest());
    // Moving a user into a list stores it; leaving the list keeps the name listed and the file.
    TShUser ann;
    ann.SetUserName(QStringLiteral("ann"));
    ann.SetList(FStorage.GetUsers());
    EXPECT_TRUE(QFileInfo::exists(FStorage.FileName(okUser, QStringLiteral("ann"))));
    ann.SetList(nullptr);
    EXPECT_GE(FStorage.GetUsers()->IndexOf(QStringLiteral("ann")), 0);
    EXPECT_TRUE(QFileInfo::exists(FStorage.FileName(okUser, QStringLiteral("ann"))));
    // A file whose user name differs is refused.
    QFile::copy(FStorage.FileName(okUser, QStringLiteral("jörg")), FStorage.FileName(okUser, QStringLiteral("x")));
    reader.Invalidate();
    // The copied file still contains the name "jörg". FindUser raises by itself here, because a
    // user is loaded when it is looked up, whereas a key waits until its values are needed.
    EXPECT_EQ(ErrorOf([&] { reader.GetUsers()->FindUser(QStringLiteral("x")); }), "Wrong data format");
}

TEST_F(TShFileStorageTest, CertificatesCannotBeLoaded)
{
    QDir().mkpath(FStorage.FullPath());
    WriteAll(FStorage.FileName(okCertificate, QStringLiteral("c")),
             "-----BEGIN CERTIFICATE-----\nAAEC\n-----END CERTIFICATE-----\n");
    // The certificate is found by its file name alone; its content is not needed until it is made
    // ready.
    TShCertificate *certificate = FStorage.GetCertificates()->FindCertificate(QStringLiteral("c"));
    ASSERT_NE(certificate, nullptr);
    // With a storage behind it, the certificate starts to load and stops at a method that has no
    // implementation. The loose one below fails earlier, as it has no storage to load from.
    EXPECT_EQ(ErrorOf([&] { certificate->SetReady(true); }), "Method is not overridden in the inherited class");
    EXPECT_EQ(ErrorOf([&] { certificate->GetEncoded(); }), "Certificate is not ready");
    TShCertificate loose;
    EXPECT_EQ(ErrorOf([&] { loose.SetReady(true); }), "Certificate is not ready - Storage is no set");
    EXPECT_EQ(ErrorOf([&] { loose.Assign(*certificate); }), "Method is not overridden in the inherited class");
}

// A key that certificates use hands new values to them; without a certificate store that fails,
// and the key keeps the values it had.
TEST_F(TShFileStorageTest, KeyOfACertificateKeepsItsValuesWhenTheStoreRefuses)
{
    TShKey publicKey, privateKey, dsaKey;
    MakeKey(publicKey, false);
    MakeKey(privateKey, true);
    MakeKey(dsaKey, true, DsaPem);
    const struct
    {
        // The public key is turned down because it lacks the private half that the present key
        // has. The private one is passed on to the certificate, where the call fails.
        const TShKey *source;
        const char *error;
    } cases[] = {{&publicKey, "Certificate key cannot be changed"},
                 {&privateKey, "Method is not overridden in the inherited class"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        TShKey key;
        // The key starts with private DSA values, which differ from both replacements, so a
        // partial change would show in the comparison after the failure.
        key.Assign(dsaKey);
        TShCertificate certificate;
        // From here on the key has a certificate to tell about new values, which is what makes the
        // Assign below fail.
        key.AddCertificate(&certificate);
        EXPECT_EQ(ErrorOf([&] { key.Assign(*c.source); }), c.error);
        EXPECT_TRUE(key.IsEqual(dsaKey));
    }
}

// The test helper's conversion of an OpenSSH key gives a file the storage reads back.
TEST_F(TShFileStorageTest, ConvertedOpenSshKeyLoads)
{
    const QString fileName = test::ConvertPemToStorage(RsaPem, FStorage.FullPath(), QStringLiteral("client"));
    // The tag is the plain one although the key is private, since no password is involved in the
    // conversion.
    EXPECT_TRUE(ReadAll(fileName).startsWith("SBP2"));
    TShKey *client = FStorage.GetKeys()->FindKey(QStringLiteral("client"));
    ASSERT_NE(client, nullptr);
    client->CheckReady();
    EXPECT_TRUE(client->GetIsPrivate());
    // The expected value comes from ssh-keygen, so an error in how the key was converted cannot
    // cancel itself out.
    EXPECT_EQ(client->GetFingerprint(hashMD5), test::SshKeygenFingerprint(RsaPem, QStringLiteral("md5")));
    const TBytes signature = client->Sign(test::Text("data"), shSHA256);
    TShKey server;
    // The verifying side has only the public key, read from its own file, so the check also proves
    // that the converted private key belongs to it.
    MakeKey(server, false);
    EXPECT_TRUE(server.Verify(test::Text("data"), signature, shSHA256));
}

} // namespace tolvane
