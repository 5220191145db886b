/*
 * Keeps named keys, users and certificates in lists backed by a storage, here a folder with one
 * file per object. A storage builds a list on first request from the stored names; objects are
 * created when an entry is asked for. Adding, removing and renaming go through the list, which
 * calls the storage first and changes its entry after that succeeded. EncodeObject and
 * DecodeObject define the file content: a four-character tag, then base64 of the payload and its
 * SHA-1 digest, while certificates keep their own encoding. Changing the path or the read-only
 * state discards the lists.
 */
#include "ssh/ShStorage.h"
#include "ssh/ShBase64.h"
#include "ssh/ShConsts.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tolvane {

namespace {

// The directory that was current when the library started: a Path starting with "." is taken
// below it, whatever the current directory is later.
const QString StartupDirectory = QDir::currentPath();

const char *MissingName(TShObjectKind kind)
{
    return kind == okKey ? SKeyNameMissing
                         : kind == okUser ? SUserNameMissing : SCertNameMissing;
}

const char *DuplicatedName(TShObjectKind kind)
{
    return kind == okKey ? SKeyNameDuplicated
                         : kind == okUser ? SUserNameDuplicated : SCertNameDuplicated;
}

QString Extension(TShObjectKind kind)
{
    return kind == okKey ? QStringLiteral("key")
                         : kind == okUser ? QStringLiteral("usr") : QStringLiteral("crt");
}

const char *Tag(bool encrypted)
{
    // DecodeObject reads the third character as encrypted (E) or plain (P) and the fourth as the
    // format version.
    return encrypted ? "SBE2" : "SBP2";
}

// The cipher of encrypted objects: the key is the SHA-1 digest of the password, cut or
// zero-filled to the cipher's key size; the IV is zero.
std::unique_ptr<TSymmetricAlgorithm> PasswordCipher(const QString &password,
                                                    TShSymmetricAlgorithm algorithm)
{
    const QByteArray text = password.toUtf8();
    TBytes digest = TSHA1CryptoServiceProvider().ComputeHash(TBytes(text.begin(), text.end()));
    TBytes key(std::size_t(CipherFactory::GetKeySize(algorithm)), 0);
    // A SHA-1 digest has 20 bytes: a 24-byte key ends in four zero bytes, and a 16-byte key leaves
    // out the last four of the digest.
    std::copy_n(digest.begin(), std::min(digest.size(), key.size()), key.begin());
    auto cipher = CipherFactory::CreateCipher(
        true, algorithm, TBytes(std::size_t(CipherFactory::GetBlockSize(algorithm)), 0), key);
    // A plain memset just before the memory is released could be optimised away; OPENSSL_cleanse
    // is not.
    OPENSSL_cleanse(digest.data(), digest.size());
    OPENSSL_cleanse(key.data(), key.size());
    return cipher;
}

// Decides what a password encrypts: users in any case, keys when they hold the private part. A
// public key is written plain even when a password is set.
bool IsPrivateObject(TShStoredObject &object)
{
    return object.Kind() == okUser
           || (object.Kind() == okKey && static_cast<TShKey &>(object).GetIsPrivate());
}

} // namespace

TShObjList::TShObjList(TShStorage *storage, TShObjectKind kind)
    : FStorage(storage), FKind(kind)
{
    // The other methods use FStorage without a check, so a null storage is refused here.
    if (!FStorage)
        ShFail(SStorageNotSet);
}

TShObjList::~TShObjList()
{
    DropEntries();
}

// Objects from outside stay alive and leave the list; those the list created are freed.
void TShObjList::DropEntries()
{
    std::vector<TEntry> entries;
    // The entries are moved out and every link to this list is cut before the first delete, so
    // that nothing reached from a destructor finds a half-freed list.
    entries.swap(FEntries);
    for (const TEntry &entry : entries)
        if (entry.Object && entry.Object->FList == this)
            entry.Object->FList = nullptr;
    for (const TEntry &entry : entries)
        if (entry.Owned)
            delete entry.Object;
}

// Names differing in case are the same entry: "Alice" is found as "alice". Answers -1 when there
// is none.
int TShObjList::IndexOf(const QString &name) const
{
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (QString::compare(FEntries[i].Name, name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TShObjList::CheckReadOnly() const
{
    FStorage->CheckReadOnly();
}

void TShObjList::CheckNewName(const QString &name) const
{
    if (name.isEmpty())
        ShFail(MissingName(FKind));
    if (IndexOf(name) >= 0)
        throw EShError(QString::asprintf(DuplicatedName(FKind), qPrintable(name)));
}

// Creates the object on first access and keeps it in the entry, owned by the list. It gets its
// name but no content; loading is up to the caller, as in GetUser. An index out of range, negative
// ones included, raises std::out_of_range from at().
TShStoredObject *TShObjList::ObjectAt(int index)
{
    TEntry &entry = FEntries.at(std::size_t(index));
    if (entry.Object)
        return entry.Object;
    std::unique_ptr<TShStoredObject> object;
    switch (FKind) {
    case okKey:
        object = std::make_unique<TShKey>(static_cast<TShKeyList *>(this));
        break;
    case okUser:
        object = std::make_unique<TShUser>(this);
        break;
    case okCertificate:
        object = std::make_unique<TShCertificate>(this);
        break;
    }
    object->FName = entry.Name;
    entry.Object = object.release();
    entry.Owned = true;
    return entry.Object;
}

void TShObjList::Add(TShStoredObject *object)
{
    Q_ASSERT(object && object->Kind() == FKind);
    CheckNewName(object->Name());
    if (object->Kind() == okKey)
        static_cast<TShKey *>(object)->CheckReady();
    else if (object->Kind() == okCertificate)
        static_cast<TShCertificate *>(object)->SetReady(true);
    // An object belongs to one list at a time, so it leaves its former one before it joins this
    // one.
    if (object->FList)
        object->FList->Detach(object);
    object->FList = nullptr;
    // Saved before the entry is made: when saving fails, the list does not show an object that was
    // not stored.
    FStorage->SaveObject(*object);
    object->FList = this;
    // Not owned: the object stays the caller's to free.
    FEntries.push_back(TEntry{object->Name(), object, false});
}

// Takes the object away but keeps the entry and the stored data. A later ObjectAt for that name
// creates a fresh object.
void TShObjList::Detach(TShStoredObject *object)
{
    for (TEntry &entry : FEntries)
        if (entry.Object == object) {
            if (entry.Owned) // the object outlives its entry; its owner is now who took it
                entry.Owned = false;
            entry.Object = nullptr;
        }
    if (object->FList == this)
        object->FList = nullptr;
}

// Deletes the stored data first, so a failure leaves the entry in place. The object itself is not
// freed, even if the list created it; Clear does that for its own.
void TShObjList::Remove(TShStoredObject *object)
{
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Object == object) {
            FStorage->DeleteObject(*object);
            FEntries.erase(FEntries.begin() + std::ptrdiff_t(i));
            break;
        }
    if (object->FList == this)
        object->FList = nullptr;
}

void TShObjList::Clear()
{
    while (!FEntries.empty()) {
        const int last = int(FEntries.size()) - 1;
        // DeleteObject needs an object for its kind and name, so an entry not used so far gets one
        // here, without its content being loaded.
        TShStoredObject *object = ObjectAt(last);
        // Read before Remove, which erases the entry holding this flag.
        const bool owned = FEntries.back().Owned;
        Remove(object);
        if (owned)
            delete object;
    }
}

// Frees the objects the list created, so pointers obtained from it earlier become invalid. The new
// entries hold names alone.
void TShObjList::Refresh()
{
    DropEntries();
    for (const QString &name : FStorage->GetNames(FKind))
        FEntries.push_back(TEntry{name, nullptr, false});
}

void TShObjList::RenameEntry(TShStoredObject *object, const QString &name)
{
    CheckNewName(name);
    for (TEntry &entry : FEntries)
        if (entry.Object == object) {
            // The storage finds the old file by the object's current name, so FName must still
            // hold the old one here. An object that is not ready has nothing stored to rename.
            if (object->Ready())
                FStorage->RenameObject(*object, name);
            entry.Name = name;
            return;
        }
    if (object->Ready()) {
        const QString old = object->FName;
        // SaveObject takes the file name from the object, so the new name is set before saving and
        // put back if that fails.
        object->FName = name;
        try {
            FStorage->SaveObject(*object);
        } catch (...) {
            object->FName = old;
            throw;
        }
    }
    FEntries.push_back(TEntry{name, object, false});
}

TShKey *TShKeyList::FindKey(const QString &name)
{
    const int index = IndexOf(name);
    return index < 0 ? nullptr : GetKey(index);
}

TShUser *TShUserList::GetUser(int index)
{
    // Must be asked before ObjectAt, which fills the entry; otherwise the content would not be
    // loaded.
    const bool created = !HasObject(index);
    auto *user = static_cast<TShUser *>(ObjectAt(index));
    if (created)
        Storage()->LoadObject(*user);
    return user;
}

TShUser *TShUserList::FindUser(const QString &name)
{
    const int index = IndexOf(name);
    return index < 0 ? nullptr : GetUser(index);
}

TShCertificate *TShCertificateList::FindCertificate(const QString &name)
{
    const int index = IndexOf(name);
    return index < 0 ? nullptr : GetCertificate(index);
}

TShStorage::TShStorage() = default;

TShStorage::~TShStorage()
{
    Invalidate();
}

// Reads the stored names once, on the first call. Objects stored later by other means show up
// after a Refresh or Invalidate.
TShKeyList *TShStorage::GetKeys()
{
    if (!FKeys) {
        FKeys = std::make_unique<TShKeyList>(this);
        FKeys->Refresh();
    }
    return FKeys.get();
}

TShUserList *TShStorage::GetUsers()
{
    if (!FUsers) {
        FUsers = std::make_unique<TShUserList>(this);
        FUsers->Refresh();
    }
    return FUsers.get();
}

TShCertificateList *TShStorage::GetCertificates()
{
    if (!FCertificates) {
        FCertificates = std::make_unique<TShCertificateList>(this);
        FCertificates->Refresh();
    }
    return FCertificates.get();
}

// Destroys the lists and the objects they created: pointers from GetKeys, GetUsers or
// GetCertificates must not be used afterwards.
void TShStorage::Invalidate()
{
    FKeys.reset();
    FUsers.reset();
    FCertificates.reset();
}

void TShStorage::CheckReadOnly() const
{
    if (FReadOnly)
        ShFail(SReadOnlyStorage);
}

void TShStorage::SetReadOnly(bool value)
{
    if (value == FReadOnly)
        return;
    FReadOnly = value;
    Invalidate();
}

// The certificate operations raise here instead of being pure virtual, so a storage without
// certificate support need not implement them.
void *TShStorage::CreateCertificateContext(const TBytes &, const QString &)
{
    ShFail(SMethodNotOverridden);
}

void *TShStorage::DuplicateCertificateContext(void *)
{
    ShFail(SMethodNotOverridden);
}

TBytes TShStorage::GetCertificateEncoded(void *)
{
    ShFail(SMethodNotOverridden);
}

void TShStorage::SetCertificatePrivateKey(void *, const TShKey &)
{
    ShFail(SMethodNotOverridden);
}

TBytes TShStorage::EncodeObject(TShStoredObject &object, TShSymmetricAlgorithm algorithm,
                                const QString &password)
{
    if (object.Kind() == okCertificate)
        return static_cast<TShCertificate &>(object).GetEncoded();
    TBytes payload = object.Kind() == okKey ? static_cast<TShKey &>(object).SaveToStorageBlob()
                                            : static_cast<TShUser &>(object).SaveToStorageBlob();
    // Taken over the plain payload before encryption, so that reading with a wrong password is
    // noticed.
    const TBytes check = TSHA1CryptoServiceProvider().ComputeHash(payload);
    const bool encrypted = !password.isEmpty() && IsPrivateObject(object);
    if (encrypted)
        PasswordCipher(password, algorithm)->EncryptBuffer(payload.data(), int(payload.size()));
    // The digest follows the payload unencrypted; base64 then covers both, while the tag stays
    // readable in front.
    payload.insert(payload.end(), check.begin(), check.end());
    const TBytes body = TBase64::Encode(payload);
    OPENSSL_cleanse(payload.data(), payload.size());
    const char *tag = Tag(encrypted);
    TBytes result(tag, tag + 4);
    result.insert(result.end(), body.begin(), body.end());
    return result;
}

void TShStorage::DecodeObject(TShStoredObject &object, const TBytes &bytes, const QString &password,
                              TShSymmetricAlgorithm algorithm)
{
    // There must be at least one byte after the tag; the test applies to certificates too, though
    // they carry no tag.
    if (bytes.size() <= 4)
        ShFail(SWrongDataFormat);
    if (object.Kind() == okCertificate) {
        static_cast<TShCertificate &>(object).Import(bytes, password);
        return;
    }
    TBytes decoded;
    TBase64::Decode(bytes, 4, int(bytes.size()) - 4, decoded);
    const std::string tag(bytes.begin(), bytes.begin() + 4);
    // The last 20 bytes are the digest, so the shortest accepted data, 25 bytes, has a payload of
    // 5.
    if (decoded.size() <= 24 || (tag != "SBE1" && tag != "SBP1" && tag != "SBE2" && tag != "SBP2"))
        ShFail(SWrongDataFormat);
    TBytes payload(decoded.begin(), decoded.end() - 20);
    const TBytes check(decoded.end() - 20, decoded.end());
    const bool version1 = tag[3] == '1';
    TSHA1CryptoServiceProvider sha1;
    // Version 1 has its digest over the payload as stored, version 2 over the decrypted one; hence
    // one test before and one after decryption. EncodeObject writes version 2.
    if (version1 && !ConstantTimeEquals(sha1.ComputeHash(payload), check))
        ShFail(SWrongDataFormat);
    if (!password.isEmpty() && tag[2] == 'E')
        PasswordCipher(password, algorithm)->DecryptBuffer(payload.data(), int(payload.size()));
    if (!version1 && !ConstantTimeEquals(sha1.ComputeHash(payload), check))
        ShFail(SWrongDataFormat); // also a wrong or missing password
    if (object.Kind() == okKey)
        static_cast<TShKey &>(object).LoadFromStorageBlob(payload);
    else
        static_cast<TShUser &>(object).LoadFromStorageBlob(payload);
    OPENSSL_cleanse(payload.data(), payload.size());
}

TShFileStorage::TShFileStorage() = default;

void TShFileStorage::SetPath(const QString &value)
{
    if (value == FPath)
        return;
    // The lists describe the old folder, so they are dropped and read anew on the next request.
    FPath = value.trimmed();
    Invalidate();
}

void TShFileStorage::Assign(const TShFileStorage &source)
{
    SetReadOnly(source.ReadOnly());
    FAlgorithm = source.FAlgorithm;
    FPassword = source.FPassword;
    SetPath(source.FPath);
}

QString TShFileStorage::FullPath() const
{
    // With "/srv" as the startup directory, "./keys" becomes "/srv/./keys" and ".store" becomes
    // "/srv/.store".
    if (FPath.startsWith(u'.'))
        return StartupDirectory + u'/' + FPath;
    return FPath;
}

// A name becomes a file name in the folder: one that could name another place is refused.
QString TShFileStorage::FileName(TShObjectKind kind, const QString &name) const
{
    if (name.isEmpty())
        ShFail(SEmptyName);
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0))
        || name == QStringLiteral(".") || name == QStringLiteral(".."))
        throw EShError(QString::asprintf(SInvalidObjectName, qPrintable(name)));
    return FullPath() + u'/' + name + u'.' + Extension(kind);
}

void TShFileStorage::LoadObject(TShStoredObject &object)
{
    const QString fileName = FileName(object.Kind(), object.Name());
    QByteArray bytes;
    try {
        bytes = ReadFileBytes(fileName);
    } catch (const Exception &) {
        // Any failure to read the file is reported as a missing object, and so is an empty file
        // below.
        ShFail(SObjectNotFound);
    }
    if (bytes.isEmpty())
        ShFail(SObjectNotFound);
    DecodeObject(object, TBytes(bytes.begin(), bytes.end()), FPassword, FAlgorithm);
}

void TShFileStorage::SaveObject(TShStoredObject &object)
{
    CheckReadOnly();
    const QString fileName = FileName(object.Kind(), object.Name());
    ForceFolders(FullPath(), 0700);
    // Encoding is finished before the file is touched, so an object that cannot be encoded leaves
    // the old file alone.
    const TBytes encoded = EncodeObject(object, FAlgorithm, FPassword);
    QByteArray content;
    if (object.Kind() == okCertificate) {
        content = QByteArray(reinterpret_cast<const char *>(encoded.data()), qsizetype(encoded.size()));
    } else {
        // Text objects are cut into lines of 64 characters, the tag counted in the first: 164
        // characters give lines of 64, 64 and 36. LoadObject hands the line breaks on to the
        // base64 decoder.
        for (std::size_t i = 0; i < encoded.size(); i += 64) {
            const std::size_t n = std::min<std::size_t>(64, encoded.size() - i);
            content.append(reinterpret_cast<const char *>(encoded.data() + i), qsizetype(n));
            content.append('\n');
        }
    }
    // Written whole through a temporary file: a failed write leaves the old file as it was.
    WriteFileAtomic(fileName, content, 0600);
}

// A file that is already gone counts as deleted, so the list can still drop its entry.
void TShFileStorage::DeleteObject(TShStoredObject &object)
{
    CheckReadOnly();
    const QString fileName = FileName(object.Kind(), object.Name());
    // unlink, not remove: an empty folder of that name is no stored object.
    if (::unlink(QFile::encodeName(fileName).constData()) != 0 && errno != ENOENT)
        throw EInOutError(errno);
}

void TShFileStorage::RenameObject(TShStoredObject &object, const QString &newName)
{
    CheckReadOnly();
    if (object.Name().isEmpty() || newName.isEmpty())
        ShFail(SEmptyName);
    const QString from = FileName(object.Kind(), object.Name());
    const QString to = FileName(object.Kind(), newName);
    if (!QFileInfo::exists(from))
        ShFail(SObjectNotFound);
    // Names differing only in case are one entry of the list but two files here.
    if (QFileInfo::exists(to) && from != to)
        throw EShError(QString::asprintf(SObjectExists, qPrintable(newName)));
    // rename() silently replaces an existing target, which is why the target is tested first.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw EInOutError(errno);
}

QStringList TShFileStorage::GetNames(TShObjectKind kind)
{
    QStringList names;
    const QDir folder(FullPath());
    if (!folder.exists())
        return names;
    const QString suffix = u'.' + Extension(kind);
    // Hidden files are included because an object named ".x" is stored as ".x.key".
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        // Only a name whose file loads: the extension as the storage writes it.
        if (entry.size() <= suffix.size() || !entry.endsWith(suffix))
            continue;
        const QString name = entry.left(entry.size() - suffix.size());
        // The list treats names differing in case as one, so of "Work.key" and "work.key" the
        // first in sort order gives the name.
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

void TShFileStorage::DeleteStorage()
{
    CheckReadOnly();
    GetKeys()->Clear();
    GetUsers()->Clear();
    GetCertificates()->Clear();
    // Comes after the lists are cleared, as rmdir removes an empty folder alone: with other files
    // in it the folder stays, and no error is raised.
    QDir().rmdir(FullPath());
}

} // namespace tolvane
