#pragma once
#include "ssh/ShCore.h"

#include "platform/UFreeNotifier.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class TShSSHClientInfo;
class TShStorage;

// The names of one kind of stored object, each with an object once it has been reached. Names
// are found without regard to case. The list owns the objects it creates until they leave it
// (SetList, Remove): then they are the caller's to free. Objects added from outside stay their
// creator's and leave the list when they are destroyed.
class TShObjList
{
public:
    TShObjList(TShStorage *storage, TShObjectKind kind);
    virtual ~TShObjList();
    TShObjList(const TShObjList &) = delete;
    TShObjList &operator=(const TShObjList &) = delete;

    TShObjectKind ItemKind() const { return FKind; }
    TShStorage *Storage() const { return FStorage; }
    int Count() const { return int(FEntries.size()); }
    QString Name(int index) const { return FEntries[std::size_t(index)].Name; }
    int IndexOf(const QString &name) const;

    // Checks the name, saves the (ready) object and lists it.
    void Add(TShStoredObject *object);
    // Deletes the object's file and its entry; the object itself stays.
    void Remove(TShStoredObject *object);
    // Removes every entry, deleting every file of the kind.
    void Clear();
    // Frees the created objects and reads the names again.
    void Refresh();
    void CheckReadOnly() const;

protected:
    TShStoredObject *ObjectAt(int index);
    bool HasObject(int index) const { return FEntries.at(std::size_t(index)).Object != nullptr; }

private:
    friend class TShStoredObject;
    struct TEntry
    {
        QString Name;
        TShStoredObject *Object = nullptr;
        bool Owned = false;
    };
    void CheckNewName(const QString &name) const;
    void RenameEntry(TShStoredObject *object, const QString &name);
    void Detach(TShStoredObject *object);
    void DropEntries();

    TShStorage *FStorage;
    TShObjectKind FKind;
    std::vector<TEntry> FEntries;
};

class TShKeyList : public TShObjList
{
public:
    explicit TShKeyList(TShStorage *storage) : TShObjList(storage, okKey) {}
    // Created on first access with the entry's name, not loaded.
    TShKey *GetKey(int index) { return static_cast<TShKey *>(ObjectAt(index)); }
    TShKey *FindKey(const QString &name);
};

class TShUserList : public TShObjList
{
public:
    explicit TShUserList(TShStorage *storage) : TShObjList(storage, okUser) {}
    TShUser *GetUser(int index); // loaded at once
    TShUser *FindUser(const QString &name);
};

class TShCertificateList : public TShObjList
{
public:
    explicit TShCertificateList(TShStorage *storage) : TShObjList(storage, okCertificate) {}
    TShCertificate *GetCertificate(int index) { return static_cast<TShCertificate *>(ObjectAt(index)); }
    TShCertificate *FindCertificate(const QString &name);
};

// Keeps named keys, users and certificates and hands them out as lists read lazily. It defines
// the stored form of one object ("SBP2"/"SBE2" tag, Base64 of payload and SHA-1 check value);
// where the objects live is the subclass's business. A client that uses it hears when it goes.
class TShStorage : public TFreeNotifier
{
public:
    TShStorage();
    virtual ~TShStorage();
    TShStorage(const TShStorage &) = delete;
    TShStorage &operator=(const TShStorage &) = delete;

    TShKeyList *GetKeys();
    TShUserList *GetUsers();
    TShCertificateList *GetCertificates();
    // Frees the lists and every object they created; the next access reads the names again.
    void Invalidate();

    virtual void LoadObject(TShStoredObject &object) = 0;
    virtual void SaveObject(TShStoredObject &object) = 0;
    virtual void DeleteObject(TShStoredObject &object) = 0;
    virtual void RenameObject(TShStoredObject &object, const QString &newName) = 0;
    virtual QStringList GetNames(TShObjectKind kind) = 0;
    virtual void DeleteStorage() = 0;
    void CheckReadOnly() const;

    // Stored bytes into the object, and back. The password encrypts private objects.
    static void DecodeObject(TShStoredObject &object, const TBytes &bytes, const QString &password,
                             TShSymmetricAlgorithm algorithm);
    static TBytes EncodeObject(TShStoredObject &object, TShSymmetricAlgorithm algorithm,
                               const QString &password);
    // The certificate store behind certificates. There is none: every operation fails.
    static void *CreateCertificateContext(const TBytes &encoded, const QString &password);
    static void *DuplicateCertificateContext(void *context);
    static TBytes GetCertificateEncoded(void *context);
    static void SetCertificatePrivateKey(void *context, const TShKey &key);

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    bool StoreUserPassword() const { return FStoreUserPassword; }
    void SetStoreUserPassword(bool value) { FStoreUserPassword = value; }

    // Checks of a user's password and key for a server role; the client raises neither.
    std::function<void(TShStorage &sender, TShSSHClientInfo &clientInfo, const QString &password,
                       bool &accept)>
        OnCheckUserPass;
    std::function<void(TShStorage &sender, TShSSHClientInfo &clientInfo, TShKey &key, bool &accept)>
        OnCheckUserKey;

private:
    std::unique_ptr<TShKeyList> FKeys;
    std::unique_ptr<TShUserList> FUsers;
    std::unique_ptr<TShCertificateList> FCertificates;
    bool FReadOnly = false;
    bool FStoreUserPassword = true;
};

// One file per object in a folder: <Path>/<name>.key, .usr or .crt. Files are written with mode
// 0600 (through a temporary file and a rename), new folders with mode 0700. Names that could
// leave the folder ("/", "\", NUL, "." or "..") are refused.
class TShFileStorage : public TShStorage
{
public:
    TShFileStorage();

    const QString &Path() const { return FPath; }
    void SetPath(const QString &value);
    const QString &Password() const { return FPassword; }
    void SetPassword(const QString &value) { FPassword = value; }
    TShSymmetricAlgorithm Algorithm() const { return FAlgorithm; }
    void SetAlgorithm(TShSymmetricAlgorithm value) { FAlgorithm = value; }
    void Assign(const TShFileStorage &source);

    void LoadObject(TShStoredObject &object) override;
    void SaveObject(TShStoredObject &object) override;
    void DeleteObject(TShStoredObject &object) override;
    void RenameObject(TShStoredObject &object, const QString &newName) override;
    QStringList GetNames(TShObjectKind kind) override;
    void DeleteStorage() override;

    // The folder: Path, with a Path that starts with "." taken below the directory that was
    // current when the library started.
    QString FullPath() const;
    QString FileName(TShObjectKind kind, const QString &name) const;

private:
    QString FPath = QStringLiteral(".");
    QString FPassword;
    TShSymmetricAlgorithm FAlgorithm = saTripleDES;
};

} // namespace tolvane
