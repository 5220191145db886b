/*
 * Keeps SSH keys, users and certificates as named objects that a storage can load and save, and
 * adds padding, byte-order and item-list helpers. A listed object reaches its storage through its
 * list: a key that is asked to become ready is loaded that way, and a change is written back if
 * the object is ready, listed and named. New key values are saved first, then pass to the attached
 * users and certificates. Storage blobs are read in exactly the order in which they are written,
 * so both sides must change together. The item lists stand apart from storage and report changes
 * through a callback.
 */
#include "ssh/ShCore.h"
#include "ssh/ShBase64.h"
#include "ssh/ShBigInteger.h"
#include "ssh/ShConsts.h"
#include "ssh/ShReaderWriter.h"
#include "ssh/ShStorage.h"
#include "ssh/ShUtils.h"

#include <QStringList>

#include <algorithm>

namespace tolvane {


namespace {

[[noreturn]] void NotReadyWithoutStorage(const char *notReady)
{
    throw EShError(QString::fromLatin1(notReady) + QStringLiteral(" - ")
                   + QString::fromLatin1(SStorageNotSet));
}

} // namespace

// The derived part is already destroyed when this runs, so Detach must not call Kind or Ready on
// the object: both are pure virtual at this level.
TShStoredObject::~TShStoredObject()
{
    if (FList)
        FList->Detach(this);
}

void TShStoredObject::Rename(const QString &name)
{
    if (name == FName)
        return;
    if (FList)
        FList->RenameEntry(this, name);
    // Set only after the list has accepted the new name; if RenameEntry throws, the object keeps
    // its old one.
    FName = name;
}

void TShStoredObject::MoveToList(TShObjList *list)
{
    if (list == FList)
        return;
    if (FList)
        FList->Detach(this);
    // Cleared before Add, so the object does not keep pointing at the list it has just left when
    // the new list is null.
    FList = nullptr;
    if (list)
        list->Add(this);
}

void TShStoredObject::SaveIfListed()
{
    if (Ready() && FList && !FName.isEmpty())
        FList->Storage()->SaveObject(*this);
}

TShKey::TShKey(TShKeyList *list)
    : TShStoredObject(list)
{
}

TShKey::~TShKey() = default;

// Clearing the flag leaves the key values in place; a later true goes back to the storage and
// loads them again. A key without a list cannot be loaded and throws.
void TShKey::SetReady(bool value)
{
    if (value == FReady)
        return;
    if (!value) {
        FReady = false;
        return;
    }
    if (!FList)
        NotReadyWithoutStorage(SKeyNotReady);
    FList->Storage()->LoadObject(*this);
}

void TShKey::CheckReady()
{
    // LoadObject may return without having made the key ready, hence the second look at the flag.
    SetReady(true);
    if (!FReady)
        ShFail(SKeyNotReady);
}

bool TShKey::GetIsPrivate() const
{
    return FReady && !(FAlgorithm == aaRSA ? FRsa.d : FDsa.x).empty();
}

int TShKey::GetBitCount() const
{
    if (!FReady)
        return 0;
    // Counts whole bytes, not significant bits: a modulus of 1021 bits fills 128 bytes and is
    // reported as 1024.
    return 8 * int((FAlgorithm == aaRSA ? FRsa.n : FDsa.p).size());
}

void TShKey::SetList(TShKeyList *list)
{
    if (list == FList)
        return;
    // A key with attached certificates is tied to its storage. Setting the list it already has
    // passes, because that test comes first.
    if (!FCertificates.empty())
        ShFail(SCertKeyStorageCannotBeChanged);
    MoveToList(list);
}

void TShKey::ClearValues()
{
    FRsa = TRsaValues();
    FDsa = TDsaValues();
}

// Expects FReady to be set already, since SaveIfListed skips a key that is not ready. Certificates
// come last, and ReplaceKey throws for a key without its private value, so callers must expect an
// exception after the users were told.
void TShKey::SaveAndNotify()
{
    SaveIfListed();
    for (TShUser *user : FUsers)
        user->Changed();
    for (TShCertificate *certificate : FCertificates)
        certificate->ReplaceKey(*this);
}

// A certificate that refuses the new values leaves the key as it was.
void TShKey::Assign(const TShKey &source)
{
    if (&source == this)
        return;
    // Full copies of the old state, needed because the fields are overwritten before any
    // certificate has had its say.
    const TShAsymmetricAlgorithm algorithm = FAlgorithm;
    TRsaValues rsa = FRsa;
    TDsaValues dsa = FDsa;
    const bool ready = FReady;
    FReady = false;
    FAlgorithm = source.FAlgorithm;
    FRsa = source.FRsa;
    FDsa = source.FDsa;
    // Must precede SaveAndNotify: both the saving and the private-key test in ReplaceKey depend on
    // this flag.
    FReady = source.FReady;
    try {
        SaveAndNotify();
    } catch (...) {
        FAlgorithm = algorithm;
        FRsa = std::move(rsa);
        FDsa = std::move(dsa);
        FReady = ready;
        throw;
    }
}

// Private values count only when both keys have them, so a public key equals the private key it
// belongs to. Either key may be loaded from its storage by the call, and one that cannot be made
// ready throws instead of comparing unequal.
bool TShKey::IsEqual(TShKey &other)
{
    CheckReady();
    other.CheckReady();
    if (FAlgorithm != other.FAlgorithm)
        return false;
    const bool bothPrivate = GetIsPrivate() && other.GetIsPrivate();
    if (FAlgorithm == aaRSA)
        return FRsa.e == other.FRsa.e && FRsa.n == other.FRsa.n
               && (!bothPrivate
                   || (FRsa.d == other.FRsa.d && FRsa.u == other.FRsa.u && FRsa.p == other.FRsa.p
                       && FRsa.q == other.FRsa.q));
    return FDsa.g == other.FDsa.g && FDsa.p == other.FDsa.p && FDsa.q == other.FDsa.q
           && FDsa.y == other.FDsa.y && (!bothPrivate || FDsa.x == other.FDsa.x);
}

// Writes the algorithm name, then e, n for RSA or p, q, g, y for DSA. Fingerprints hash these
// bytes and ReadPublicBlob expects this order, so a change here alters both. Readiness is left to
// the callers to check.
TBytes TShKey::PublicBlob() const
{
    TSSH2DataStream stream;
    stream.WriteAString(CipherFactory::HostKeyToName(FAlgorithm).toLatin1());
    if (FAlgorithm == aaRSA) {
        stream.WriteMPIntBytes(FRsa.e);
        stream.WriteMPIntBytes(FRsa.n);
    } else {
        stream.WriteMPIntBytes(FDsa.p);
        stream.WriteMPIntBytes(FDsa.q);
        stream.WriteMPIntBytes(FDsa.g);
        stream.WriteMPIntBytes(FDsa.y);
    }
    return stream.ToBytes();
}

// Leaves the reader just after the last value, so each caller decides what trailing bytes mean,
// and does not touch FReady. With keepReceivedBytes the values stay as the reader returned them,
// which lets ImportPublicBlob test their form.
void TShKey::ReadPublicBlob(TSSH2DataReader &reader, bool keepReceivedBytes)
{
    const TBytes nameBytes = reader.ReadString();
    const QString name = QString::fromLatin1(reinterpret_cast<const char *>(nameBytes.data()),
                                             qsizetype(nameBytes.size()));
    TShAsymmetricAlgorithm algorithm;
    if (name == QLatin1String(SSshRsa))
        algorithm = aaRSA;
    else if (name == QLatin1String(SSshDss))
        algorithm = aaDSA;
    else
        throw EShError(QString::asprintf(SUnknownAlgorithmName, qPrintable(name)));
    auto read = [&] {
        const TBytes value = reader.ReadMPIntBytes();
        return keepReceivedBytes ? value : Normalized(value);
    };
    // Done only once the name is known, so an unknown algorithm leaves the old values alone; it
    // also removes private values that would not match the new public ones.
    ClearValues();
    FAlgorithm = algorithm;
    if (algorithm == aaRSA) {
        FRsa.e = read();
        FRsa.n = read();
    } else {
        FDsa.p = read();
        FDsa.q = read();
        FDsa.g = read();
        FDsa.y = read();
    }
}

TBytes TShKey::GetFingerprintBytes(int hash)
{
    CheckReady();
    if (hash != hashSHA1 && hash != hashMD5 && hash != hashSHA256)
        throw EShError(QString::asprintf(SUnknownAlgorithmCode, hash));
    return CipherFactory::CreateHash(hash)->ComputeHash(PublicBlob());
}

QString TShKey::GetFingerprint(int hash)
{
    return BytesToHex(GetFingerprintBytes(hash), QStringLiteral(":"));
}

// Layout: version byte 1, a private flag, then the key body. A public key thus starts with the
// bytes 1, 0 and a private one with 1, 1. Unlike CheckReady, this never tries to load the key
// first.
TBytes TShKey::SaveToStorageBlob()
{
    if (!FReady)
        ShFail(SKeyNotReady);
    const bool isPrivate = GetIsPrivate();
    TBytes blob{1, std::uint8_t(isPrivate ? 1 : 0)};
    const TBytes body = isPrivate ? ExportPrivateBlob(QString()) : PublicBlob();
    blob.insert(blob.end(), body.begin(), body.end());
    return blob;
}

void TShKey::LoadFromStorageBlob(const TBytes &bytes)
{
    // Dropped first and set again only at the end, so a blob that fails halfway leaves the key not
    // ready.
    FReady = false;
    TSSH2DataReader reader(bytes);
    if (reader.ReadByte() != 1)
        ShFail(SWrongDataFormat);
    const bool isPrivate = reader.ReadBoolean();
    const TBytes rest = reader.ReadRest();
    if (isPrivate) {
        if (!ImportPrivateBlob(rest, QString()))
            ShFail(SKeyBroken);
    } else {
        TSSH2DataReader blob(rest);
        ReadPublicBlob(blob, false); // bytes after the last value are ignored
    }
    FReady = true;
}

// Holds a plain pointer without owning it, so the user must stay alive for as long as this key can
// change. Null is ignored; a user added twice is notified twice.
void TShKey::AddUser(TShUser *user)
{
    if (user)
        FUsers.push_back(user);
}

void TShKey::AddCertificate(TShCertificate *certificate)
{
    if (certificate)
        FCertificates.push_back(certificate);
}

void TShKeyUtils::ImportPublicBlob(TShKey &key, const TBytes &bytes)
{
    key.FReady = false;
    TSSH2DataReader reader(bytes);
    key.ReadPublicBlob(reader, true);
    if (reader.Rest() > 0)
        ShFail(SKeyBroken);
    const auto &values = key.FAlgorithm == aaRSA
                             ? std::vector<const TBytes *>{&key.FRsa.e, &key.FRsa.n}
                             : std::vector<const TBytes *>{&key.FDsa.p, &key.FDsa.q, &key.FDsa.g,
                                                           &key.FDsa.y};
    // Values must be canonical mpints (no spare leading zero, not zero): otherwise the key
    // would never equal its stored copy, whose values are normalised.
    for (const TBytes *value : values)
        if (value->size() > std::size_t(TShKey::MaxValueBytes) || *value != Normalized(*value))
            ShFail(SKeyBroken);
    // Counts significant bits, unlike GetBitCount: a modulus of 1023 bits fills 128 bytes, yet is
    // refused here.
    if (key.FAlgorithm == aaRSA) {
        const int bits = TBigInteger::BitCount(TBigInteger::CreateFromBytes(key.FRsa.n));
        if (bits < TShKey::MinRsaBits)
            throw EShError(QString::asprintf(SRsaKeyTooSmall, bits));
    }
    // Set after every check has passed and before SaveAndNotify, which would not save the key
    // otherwise.
    key.FReady = true;
    key.SaveAndNotify();
}

TBytes TShKeyUtils::GetPublicBlob(TShKey &key)
{
    key.CheckReady();
    return key.PublicBlob();
}

TShUser::TShUser(TShObjList *list)
    : TShStoredObject(list)
{
}

TShUser::~TShUser() = default;

// Saving is held back inside BeginUpdate and EndUpdate and while a blob is being loaded.
void TShUser::Changed()
{
    if (FUpdateCount == 0 && !FLoading)
        SaveIfListed();
}

// Pairs may nest: after two BeginUpdate calls the first EndUpdate brings the count to 1 and does
// nothing, the second reaches 0 and saves. A surplus call at 0 has no effect.
void TShUser::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TShUser::SetList(TShUserList *list)
{
    MoveToList(list);
}

void TShUser::SetUserName(const QString &name)
{
    if (name == FName)
        return;
    Rename(name);
    Changed();
}

void TShUser::SetAttribute(const QString &attribute)
{
    if (attribute == FAttribute)
        return;
    FAttribute = attribute;
    Changed();
}

// Keeps FKey present exactly while the atPublicKey bit is set. Going from 1 to 3 keeps the
// existing key, going from 3 to 2 destroys it, so pointers obtained from Key() end there. A new
// key has no list; its values travel inside the user's blob.
void TShUser::SetAuthentications(int authentications)
{
    if (authentications == FAuthentications)
        return;
    FAuthentications = authentications;
    if (authentications & atPublicKey) {
        if (!FKey)
            FKey = std::make_unique<TShKey>();
    } else {
        FKey.reset();
    }
    Changed();
}

void TShUser::SetPassword(const QString &password)
{
    if (password == FPassword)
        return;
    FPassword = password;
    // The digest follows the password: 40 hexadecimal digits of the SHA-1 over its UTF-8 bytes, or
    // empty for an empty password.
    FPasswordDigest.clear();
    if (!password.isEmpty()) {
        const QByteArray utf8 = password.toUtf8();
        const TBytes digest = TSHA1CryptoServiceProvider().ComputeHash(TBytes(utf8.begin(), utf8.end()));
        FPasswordDigest = BytesToHex(digest, QString());
    }
    Changed();
}

void TShUser::AssignTo(TShUser &target) const
{
    target.SetUserName(FName);
    // Comes before the key copy because it creates or removes the target's key.
    target.SetAuthentications(FAuthentications);
    target.FAttribute = FAttribute;
    target.FPassword = FPassword;
    // Copied, not recomputed, since a user loaded from storage can have a digest but no password
    // text.
    target.FPasswordDigest = FPasswordDigest;
    if (target.FKey && FKey)
        target.FKey->Assign(*FKey);
}

TBytes TShUser::SaveToStorageBlob()
{
    TSSH2DataStream stream;
    stream.WriteByte(2);
    stream.WriteWString(FName);
    stream.WriteBoolean(FAuthentications & atPublicKey);
    stream.WriteBoolean(FAuthentications & atPassword);
    stream.WriteBoolean(FAuthentications & atKeyboardInteractive);
    stream.WriteWString(FAttribute);
    // A user without a list has no storage to ask and includes the password. The digest is written
    // either way.
    const bool storePassword = !FList || FList->Storage()->StoreUserPassword();
    stream.WriteWString(storePassword ? FPassword : QString());
    stream.WriteAString(FPasswordDigest.toLatin1());
    // A user may allow public-key login before its key has values; the flag then tells the loader
    // that no key blob follows.
    const bool hasKey = (FAuthentications & atPublicKey) && FKey && FKey->Ready();
    stream.WriteBoolean(hasKey);
    if (hasKey)
        stream.WriteString(FKey->SaveToStorageBlob());
    return stream.ToBytes();
}

void TShUser::LoadFromStorageBlob(const TBytes &bytes)
{
    BeginUpdate();
    FLoading = true;
    // Runs on every way out, exceptions included. EndUpdate comes while FLoading is still set, so
    // its call to Changed does not write the user back in the middle of being read.
    struct TEnd
    {
        TShUser *User;
        ~TEnd()
        {
            User->EndUpdate();
            User->FLoading = false;
        }
    } end{this};
    TSSH2DataReader reader(bytes);
    const int version = reader.ReadByte();
    if (version != 1 && version != 2)
        ShFail(SWrongDataFormat);
    const auto readText = [&] {
        const TBytes text = reader.ReadString();
        return QString::fromUtf8(reinterpret_cast<const char *>(text.data()), qsizetype(text.size()));
    };
    // The blob carries the name it was saved under; one that belongs to another user is refused
    // before any field is changed.
    if (readText() != FName)
        ShFail(SWrongDataFormat);
    int authentications = 0;
    if (reader.ReadBoolean())
        authentications |= atPublicKey;
    if (reader.ReadBoolean())
        authentications |= atPassword;
    if (reader.ReadBoolean())
        authentications |= atKeyboardInteractive;
    // Also creates the key object that the last step loads into.
    SetAuthentications(authentications);
    if (version == 2)
        FAttribute = readText();
    SetPassword(readText());
    // Replaces the digest that SetPassword has just derived, because the stored password may be
    // empty while its digest is not. Version 1 has neither attribute nor digest, so there the
    // derived one stands.
    if (version == 2) {
        const TBytes digest = reader.ReadString();
        FPasswordDigest = QString::fromLatin1(reinterpret_cast<const char *>(digest.data()),
                                              qsizetype(digest.size()));
    }
    // Without atPublicKey the key flag stays unread, which does no harm because it is the last
    // item.
    if ((authentications & atPublicKey) && reader.ReadBoolean())
        FKey->LoadFromStorageBlob(reader.ReadString());
}

TShCertificate::TShCertificate(TShObjList *list)
    : TShStoredObject(list)
{
}

TShCertificate::~TShCertificate() = default;

void TShCertificate::SetReady(bool value)
{
    if (value == FReady)
        return;
    if (!value) {
        FReady = false;
        return;
    }
    if (!FList)
        NotReadyWithoutStorage(SCertNotReady);
    FList->Storage()->LoadObject(*this);
}

void TShCertificate::SetList(TShCertificateList *list)
{
    MoveToList(list);
}

// Accepts PEM text or raw encoded bytes: if no complete BEGIN and END pair is found for either
// label, the input is passed on unchanged. FReady is cleared first, so a failed import leaves the
// certificate not ready.
void TShCertificate::Import(const TBytes &bytes, const QString &password)
{
    FReady = false;
    const QByteArray text(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    TBytes encoded = bytes;
    for (const char *label : {"CERTIFICATE", "X509 CERTIFICATE"}) {
        const QByteArray begin = QByteArray("-----BEGIN ") + label + "-----";
        const QByteArray end = QByteArray("-----END ") + label + "-----";
        const qsizetype from = text.indexOf(begin);
        // The END line is searched for only after the BEGIN line, so the length computed below
        // cannot be negative.
        const qsizetype to = from < 0 ? -1 : text.indexOf(end, from + begin.size());
        if (to >= 0) {
            const QByteArray body = text.mid(from + begin.size(), to - from - begin.size()).trimmed();
            encoded = TBase64::Decode(TBytes(body.begin(), body.end()));
            break;
        }
    }
    // The library-wide certificate class is the storage base, which has no certificate store.
    if (!TShStorage::CreateCertificateContext(encoded, password))
        ShFail(SWrongCertContext);
    FReady = true;
}

TBytes TShCertificate::GetEncoded() const
{
    if (!FReady)
        ShFail(SCertNotReady);
    if (!FContext)
        ShFail(SNoCertificate);
    return TShStorage::GetCertificateEncoded(FContext);
}

void TShCertificate::Assign(const TShCertificate &source)
{
    if (&source == this)
        return;
    FContext = TShStorage::DuplicateCertificateContext(source.FContext);
    FReady = source.FReady;
    SaveIfListed();
}

// The exception for a key without a private value is what makes TShKey::Assign restore its old
// values.
void TShCertificate::ReplaceKey(TShKey &key)
{
    if (!key.GetIsPrivate())
        ShFail(SCertKeyCannotBeChanged);
    TShStorage::SetCertificatePrivateKey(FContext, key);
}

// For block type 1, the bytes 00 01 FF FF 00 30 31 give 30 31. Leading zeros are optional, so a
// value that lost them as an integer works too. Type 1 requires FF as filler, type 2 takes any
// nonzero byte; a block with nothing after the filler throws.
TBytes TRSAUtil::RemovePKCS1Padding(const TBytes &value, int blockType)
{
    std::size_t i = 0;
    while (i < value.size() && value[i] == 0)
        ++i;
    if (i >= value.size() || value[i] != blockType)
        throw EShError(QString::fromLatin1(SInvalidPKCS1Padding) + QString::number(blockType));
    ++i;
    for (; i < value.size() && value[i] != 0; ++i)
        if (blockType == 1 && value[i] != 0xFF)
            ShFail(SPKCS1PaddingCorrupted);
    while (i < value.size() && value[i] == 0)
        ++i;
    if (i >= value.size())
        ShFail(SPKCS1PaddingCorrupted);
    return TBytes(value.begin() + std::ptrdiff_t(i), value.end());
}

// With width 4, the value 00 01 02 03 is written as 03 02 01 00. Leading zeros are dropped before
// the length is compared with the width, and all ranges are checked before the first write, so a
// failure leaves the buffer unchanged.
void TFormat::WriteReversed(TBytes &buffer, int offset, const TBytes &value, int width)
{
    std::size_t start = 0;
    while (start < value.size() && value[start] == 0)
        ++start;
    const std::size_t length = value.size() - start;
    if (offset < 0 || width < 0 || length > std::size_t(width)
        || std::size_t(offset) + std::size_t(width) > buffer.size())
        ShFail(SKeyBroken);
    for (int i = 0; i < width; ++i)
        buffer[std::size_t(offset + i)] =
            std::size_t(i) < length ? value[value.size() - 1 - std::size_t(i)] : 0;
}


TShCollectionItem &TShCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EShError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *FItems[static_cast<std::size_t>(index)];
}

void TShCollectionItem::Changed()
{
    if (FCollection)
        FCollection->Update();
}

TShCollectionItem &TShCollection::Add()
{
    return Insert(FFactory());
}

// The owner is set before the notification, so a handler sees an item that already belongs to this
// list.
TShCollectionItem &TShCollection::Insert(std::unique_ptr<TShCollectionItem> item)
{
    item->FCollection = this;
    FItems.push_back(std::move(item));
    Update();
    return *FItems.back();
}

void TShCollection::Delete(int index)
{
    // Called only for its range check, which throws before erase could get an invalid position.
    Items(index);
    FItems.erase(FItems.begin() + index);
    Update();
}

// Clearing an empty list sends no notification.
void TShCollection::Clear()
{
    if (FItems.empty())
        return;
    FItems.clear();
    Update();
}

void TShCollection::Assign(const TShCollection &source)
{
    if (&source == this)
        return;
    // The copies join the list only when all are made: one notification for the whole copy.
    std::vector<std::unique_ptr<TShCollectionItem>> items;
    for (const auto &item : source.FItems) {
        items.push_back(FFactory());
        // Copied before the item gets its owner, so a Changed call from within Assign reaches no
        // list. If a copy throws, the present items are still untouched.
        items.back()->Assign(*item);
        items.back()->FCollection = this;
    }
    FItems = std::move(items);
    Update();
}

QString TShCollection::AsString() const
{
    QStringList names;
    for (const auto &item : FItems)
        names << item->GetAsString();
    return names.join(QLatin1Char(','));
}

void TShCollection::Update()
{
    if (OnChange)
        OnChange(*this);
}

} // namespace tolvane
