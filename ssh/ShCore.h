#pragma once
#include "ssh/ShAlgorithmSupport.h"
#include "ssh/ShSSHUtil.h"
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {


class TShObjList;
class TShKeyList;
class TShUserList;
class TShCertificateList;
class TShUser;
class TShCertificate;

enum TShObjectKind { okKey, okUser, okCertificate };

// A named object that a storage keeps: a key, a user or a certificate. It belongs to at most one
// list of a storage; leaving the list (or being destroyed) takes it out of the list's entry.
class TShStoredObject
{
public:
    TShStoredObject(const TShStoredObject &) = delete;
    TShStoredObject &operator=(const TShStoredObject &) = delete;
    virtual ~TShStoredObject();
    virtual TShObjectKind Kind() const = 0;
    virtual bool Ready() const = 0;
    const QString &Name() const { return FName; }
    TShObjList *List() const { return FList; }

protected:
    explicit TShStoredObject(TShObjList *list) : FList(list) {}
    // Sets the name: inside a list the list renames the entry and the stored object first.
    void Rename(const QString &name);
    // Moves the object between lists; the entry in the old list keeps its name, not the object.
    void MoveToList(TShObjList *list);
    // Saves the object through its list's storage when it is ready, listed and named.
    void SaveIfListed();

    QString FName;
    TShObjList *FList = nullptr;
    friend class TShObjList;
};

// An RSA or DSA key with a name: a server's host key, a known host key of a storage or the
// client's private key. Values are unsigned big-endian byte strings; a key is private when its
// private value (RSA d, DSA x) is present.
class TShKey : public TShStoredObject
{
public:
    explicit TShKey(TShKeyList *list = nullptr);
    ~TShKey() override;

    TShObjectKind Kind() const override { return okKey; }
    bool Ready() const override { return FReady; }
    TShAsymmetricAlgorithm GetAlgorithm() const { return FAlgorithm; }
    // Setting it loads the key through its list's storage.
    void SetReady(bool value);
    void CheckReady();
    bool GetIsPrivate() const;
    int GetBitCount() const; // 8 times the bytes of n (RSA) or p (DSA); 0 when not ready
    void SetKeyName(const QString &name) { Rename(name); }
    void SetList(TShKeyList *list);
    void Assign(const TShKey &source);
    bool IsEqual(TShKey &other);
    // Hash 0 SHA-1, 1 MD5 (also 2 SHA-256) of the SSH public-key blob; the text form is the
    // lower-case hexadecimal bytes joined by ":".
    TBytes GetFingerprintBytes(int hash);
    QString GetFingerprint(int hash);
    TBytes SaveToStorageBlob();
    void LoadFromStorageBlob(const TBytes &bytes);
    void AddUser(TShUser *user);
    void AddCertificate(TShCertificate *certificate);

    // Signatures (SHA-1 for "ssh-rsa" and "ssh-dss", SHA-2 for "rsa-sha2-256/512"); the RSA
    // result is the bare integer, the DSA result r and s of 20 bytes each.
    TBytes Sign(const TBytes &data, TShSignatureHash hash = shSHA1);
    bool Verify(const TBytes &data, const TBytes &signature, TShSignatureHash hash = shSHA1);
    TBytes ExportPrivateBlob(const QString &passphrase);
    bool ImportPrivateBlob(const TBytes &bytes, const QString &passphrase);
    TBytes ExportCryptoApiBlob();
    static TBytes DeriveKey(const TBytes &passphrase, const TBytes &salt, bool passphraseFirst,
                            int iterations, int length);

    struct TRsaValues
    {
        TBytes d, u, p, q, e, n;
    };
    struct TDsaValues
    {
        TBytes x, g, p, q, y;
    };
    const TRsaValues &Rsa() const { return FRsa; }
    const TDsaValues &Dsa() const { return FDsa; }

    // RSA moduli below this many significant bits are refused for signing and verification.
    static constexpr int MinRsaBits = 1024;
    // Values above this many bytes are refused from the network: their arithmetic would take
    // minutes.
    static constexpr int MaxValueBytes = 2048;

private:
    friend class TShKeyUtils;
    void ClearValues();
    void SaveAndNotify();
    TBytes PublicBlob() const;
    void ReadPublicBlob(class TSSH2DataReader &reader, bool keepReceivedBytes);
    TBytes SignRsa(const TBytes &digest, TShSignatureHash hash);
    TBytes SignDsa(const TBytes &digest);
    bool VerifyRsa(const TBytes &digest, const TBytes &signature, TShSignatureHash hash);
    bool VerifyDsa(const TBytes &digest, const TBytes &signature);

    TShAsymmetricAlgorithm FAlgorithm = aaRSA;
    bool FReady = false;
    TRsaValues FRsa;
    TDsaValues FDsa;
    std::vector<TShUser *> FUsers;
    std::vector<TShCertificate *> FCertificates;
};

class TShKeyUtils
{
public:
    TShKeyUtils() = delete;
    // A key received from a server: "ssh-rsa" or "ssh-dss" and the values; bytes after the
    // last value, RSA moduli under 1024 bits and oversized values are refused.
    static void ImportPublicBlob(TShKey &key, const TBytes &bytes);
    static TBytes GetPublicBlob(TShKey &key);
};

enum AuthenticationType { atPublicKey = 1, atPassword = 2, atKeyboardInteractive = 4 };

// A stored user with allowed authentications, password and key. Every change made through a
// setter saves a listed user.
class TShUser : public TShStoredObject
{
public:
    explicit TShUser(TShObjList *list = nullptr);
    ~TShUser() override;

    TShObjectKind Kind() const override { return okUser; }
    bool Ready() const override { return true; }
    void SetUserName(const QString &name);
    void SetList(TShUserList *list);
    const QString &Attribute() const { return FAttribute; }
    void SetAttribute(const QString &attribute);
    int Authentications() const { return FAuthentications; }
    void SetAuthentications(int authentications);
    const QString &Password() const { return FPassword; }
    void SetPassword(const QString &password);
    const QString &PasswordDigest() const { return FPasswordDigest; }
    TShKey *Key() const { return FKey.get(); }
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void AssignTo(TShUser &target) const;
    TBytes SaveToStorageBlob();
    void LoadFromStorageBlob(const TBytes &bytes);
    void Changed();

private:
    QString FAttribute, FPassword, FPasswordDigest;
    int FAuthentications = 0;
    std::unique_ptr<TShKey> FKey;
    int FUpdateCount = 0;
    bool FLoading = false;
};

// A certificate would need a platform certificate store, which this system does not have: its
// contexts are never created, so a certificate never becomes ready.
class TShCertificate : public TShStoredObject
{
public:
    explicit TShCertificate(TShObjList *list = nullptr);
    ~TShCertificate() override;
    TShObjectKind Kind() const override { return okCertificate; }
    bool Ready() const override { return FReady; }
    void SetReady(bool value);
    void SetList(TShCertificateList *list);
    void Import(const TBytes &bytes, const QString &password);
    TBytes GetEncoded() const;
    // Takes the other certificate's context (a duplicate) and ready state; a listed, named
    // certificate is saved.
    void Assign(const TShCertificate &source);
    // Hands the certificate's own key, now with its private parts, to the certificate store.
    void ReplaceKey(TShKey &key);

private:
    bool FReady = false;
    void *FContext = nullptr; // the certificate store's, never the library's to free
};

class TRSAUtil
{
public:
    TRSAUtil() = delete;
    // Removes PKCS #1 v1.5 padding of block type 1 or 2.
    static TBytes RemovePKCS1Padding(const TBytes &value, int blockType);
};

class TFormat
{
public:
    TFormat() = delete;
    // Writes a big-endian value little-endian at offset, zero-filled up to width.
    static void WriteReversed(TBytes &buffer, int offset, const TBytes &value, int width);
};

// Small configuration types shared by the SSH client and its connection: ordered lists of
// algorithm names (the order is the preference sent to the server) and the terminal settings
// of a session channel.

class TShCollection;

// One entry of an algorithm list; subclasses map their value to and from its protocol name.
// A change of its value is a change of the list that holds it.
class TShCollectionItem
{
public:
    TShCollectionItem() = default;
    virtual ~TShCollectionItem() = default;
    TShCollectionItem(const TShCollectionItem &) = delete;
    TShCollectionItem &operator=(const TShCollectionItem &) = delete;

    virtual QString GetAsString() const { return {}; }
    virtual void SetAsString(const QString &) {}
    // Copies the value of an item of the same class; other items leave it unchanged.
    virtual void Assign(const TShCollectionItem &) {}

protected:
    // Tells the list that holds the item, if any, that its value changed.
    void Changed();

private:
    friend class TShCollection;
    TShCollection *FCollection = nullptr;
};

// An owned, ordered list of items of one class, with a notification on every change.
class TShCollection
{
public:
    using TItemFactory = std::function<std::unique_ptr<TShCollectionItem>()>;
    using TChangeEvent = std::function<void(TShCollection &sender)>;

    explicit TShCollection(TItemFactory factory) : FFactory(std::move(factory)) {}
    virtual ~TShCollection() = default;
    TShCollection(const TShCollection &) = delete;
    TShCollection &operator=(const TShCollection &) = delete;

    TChangeEvent OnChange;

    int Count() const { return static_cast<int>(FItems.size()); }
    TShCollectionItem &Items(int index) const;
    TShCollectionItem &Add();
    void Delete(int index);
    void Clear();
    // The source's items recreated in order; assigning a list to itself does nothing.
    void Assign(const TShCollection &source);
    // The items' names in order, joined by "," without blanks.
    QString AsString() const;
    // Fires the change notification.
    void Update();

protected:
    // Appends an item made and set up by the caller, with one notification.
    TShCollectionItem &Insert(std::unique_ptr<TShCollectionItem> item);

private:
    TItemFactory FFactory;
    std::vector<std::unique_ptr<TShCollectionItem>> FItems;
};

// The terminal of a session channel: size in characters and pixels, and its type.
class TShTerminalInfo
{
public:
    int Cols = 80;
    int Rows = 25;
    int Height = 480;
    int Width = 640;
    QString TerminalType = QStringLiteral("vt100");

    void Assign(const TShTerminalInfo &source) { *this = source; }
    // Whether the type must be stored with the owner's settings: only when not the default.
    bool IsTerminalTypeStored() const { return TerminalType != QLatin1String("vt100"); }
};

} // namespace tolvane
