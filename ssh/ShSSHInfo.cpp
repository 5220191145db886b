/*
 * Turns the cipher and host-key entries of a client's lists into SSH names and back through
 * CipherFactory, and fills the records of what a connection and its channels use. An item calls
 * Changed() when its value really changes. The fields of the connection record are private: other
 * units write them through the static functions of its friend TShSSHConnectionInfoUtils and read
 * them through the accessors. Both records call OnDestroy from their destructor, so that a holder
 * of a pointer can let go of it.
 */
#include "ssh/ShSSHInfo.h"
#include "ssh/ShConsts.h"

namespace tolvane {

// --- list items ---

void TShSSHCipherItem::SetAlgorithm(TShSymmetricAlgorithm value)
{
    if (value == FAlgorithm)
        return;
    FAlgorithm = value;
    Changed();
}

QString TShSSHCipherItem::GetAsString() const
{
    return CipherFactory::CipherToName(FAlgorithm);
}

void TShSSHCipherItem::SetAsString(const QString &text)
{
    // An unknown name raises in the look-up, before SetAlgorithm runs, so the item keeps its old
    // value.
    SetAlgorithm(CipherFactory::NameToCipher(text.trimmed().toLower()));
}

void TShSSHCipherItem::Assign(const TShCollectionItem &source)
{
    // The pointer form of dynamic_cast gives null for another item type, so such a source is
    // ignored instead of raising.
    if (const auto *item = dynamic_cast<const TShSSHCipherItem *>(&source))
        SetAlgorithm(item->FAlgorithm);
}

void TShSSHHostKeyAlgorithmItem::Set(TShAsymmetricAlgorithm algorithm, TShSignatureHash hash)
{
    if (algorithm == FAlgorithm && hash == FHash)
        return;
    // Both fields are stored before Changed(), so whoever it informs sees a matching pair.
    FAlgorithm = algorithm;
    FHash = hash;
    Changed();
}

QString TShSSHHostKeyAlgorithmItem::GetAsString() const
{
    // The hash decides the name just for RSA; RSA with SHA-1 and other key kinds, whatever their
    // hash, fall through to HostKeyToName.
    if (FAlgorithm == aaRSA && FHash == shSHA256)
        return QString::fromLatin1(SRsaSha256);
    if (FAlgorithm == aaRSA && FHash == shSHA512)
        return QString::fromLatin1(SRsaSha512);
    return CipherFactory::HostKeyToName(FAlgorithm);
}

void TShSSHHostKeyAlgorithmItem::SetAsString(const QString &text)
{
    const QString name = text.trimmed().toLower();
    Set(CipherFactory::NameToHostKey(name), CipherFactory::NameToSignatureHash(name));
}

void TShSSHHostKeyAlgorithmItem::Assign(const TShCollectionItem &source)
{
    if (const auto *item = dynamic_cast<const TShSSHHostKeyAlgorithmItem *>(&source))
        Set(item->FAlgorithm, item->FHash);
}

// --- lists ---

TShSSHCiphers::TShSSHCiphers()
    : TShCollection([] { return std::make_unique<TShSSHCipherItem>(); })
{
}

TShSSHCipherItem &TShSSHCiphers::AddCipher(TShSymmetricAlgorithm algorithm)
{
    auto item = std::make_unique<TShSSHCipherItem>();
    item->SetAlgorithm(algorithm);
    return static_cast<TShSSHCipherItem &>(Insert(std::move(item)));
}

TShSSHCipherItem &TShSSHCiphers::Cipher(int index) const
{
    // The unchecked cast relies on the list holding TShSSHCipherItem objects, which is what its
    // factory and AddCipher make.
    return static_cast<TShSSHCipherItem &>(Items(index));
}

TShSSHHostKeyAlgorithms::TShSSHHostKeyAlgorithms()
    : TShCollection([] { return std::make_unique<TShSSHHostKeyAlgorithmItem>(); })
{
}

TShSSHHostKeyAlgorithmItem &TShSSHHostKeyAlgorithms::AddAlgorithm(TShAsymmetricAlgorithm algorithm,
                                                                  TShSignatureHash hash)
{
    auto item = std::make_unique<TShSSHHostKeyAlgorithmItem>();
    // A new item starts as aaRSA with shSHA1, so for (aaRSA, shSHA256) this setter returns early
    // and the next makes the one change.
    item->SetAlgorithm(algorithm);
    item->SetHash(hash);
    return static_cast<TShSSHHostKeyAlgorithmItem &>(Insert(std::move(item)));
}

// --- connection and channel information ---

TShSSHConnectionInfo::~TShSSHConnectionInfo()
{
    // A derived part is already gone here, but the fields of this class can still be read. An
    // exception from the handler would end the program, as destructors are noexcept.
    if (OnDestroy)
        OnDestroy(*this);
}

void TShSSHConnectionInfoUtils::SetServerVersion(TShSSHConnectionInfo &info, const QString &value)
{
    info.FServerVersion = value;
}

void TShSSHConnectionInfoUtils::SetUser(TShSSHConnectionInfo &info, const QString &value)
{
    info.FUser = value;
}

QString TShSSHConnectionInfoUtils::GetUserInformation(const TShSSHConnectionInfo &info)
{
    return info.FUserInformation;
}

void TShSSHConnectionInfoUtils::SetRemoteAddress(TShSSHConnectionInfo &info,
                                                 const sockaddr_in &value)
{
    info.FRemoteAddress = value;
}

void TShSSHConnectionInfoUtils::SetHostKeyAlgorithm(TShSSHConnectionInfo &info,
                                                    const QString &value)
{
    info.FHostKeyAlgorithm = value;
}

void TShSSHConnectionInfoUtils::SetCiphersClient(TShSSHConnectionInfo &info,
                                                 const TShSSHCiphers &value)
{
    // The member list is refilled, not replaced, so a reference obtained from CiphersClient()
    // stays valid.
    info.FCiphersClient.Assign(value);
}

void TShSSHConnectionInfoUtils::SetCiphersServer(TShSSHConnectionInfo &info,
                                                 const TShSSHCiphers &value)
{
    info.FCiphersServer.Assign(value);
}

void TShSSHConnectionInfoUtils::SetCipherClient(TShSSHConnectionInfo &info,
                                                TShSymmetricAlgorithm value)
{
    info.FCipherClient = value;
}

void TShSSHConnectionInfoUtils::SetCipherServer(TShSSHConnectionInfo &info,
                                                TShSymmetricAlgorithm value)
{
    info.FCipherServer = value;
}

void TShSSHConnectionInfoUtils::SetMACClient(TShSSHConnectionInfo &info, int value)
{
    info.FMACClient = value;
}

void TShSSHConnectionInfoUtils::SetMACServer(TShSSHConnectionInfo &info, int value)
{
    info.FMACServer = value;
}

void TShSSHConnectionInfoUtils::SetCompressionClient(TShSSHConnectionInfo &info, int value)
{
    info.FCompressionClient = value;
}

void TShSSHConnectionInfoUtils::SetCompressionServer(TShSSHConnectionInfo &info, int value)
{
    info.FCompressionServer = value;
}

// The connection is kept as a bare pointer and not owned. The flags and the channel start as false
// and null and are set later through TShSSHChannelInfoUtils.
TShSSHChannelInfo::TShSSHChannelInfo(TShSSHConnectionInfo *connection, int destPort,
                                     const QString &destHost)
    : FConnection(connection), FDestHost(destHost), FDestPort(destPort)
{
}

TShSSHChannelInfo::~TShSSHChannelInfo()
{
    if (OnDestroy)
        OnDestroy(*this);
}

} // namespace tolvane
