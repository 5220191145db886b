#pragma once
#include "ssh/ShAlgorithmSupport.h"
#include "ssh/ShCLRSocket.h"
#include "ssh/ShCore.h"

#include <QString>

#include <functional>
#include <memory>

// The cipher and host-key lists a client offers, and what was negotiated with a server: the
// connection information of one SSH connection and the information of each of its channels.

namespace tolvane {

class TShSSHChannel;

// A cipher of a client's list, by its SSH name. Every change of its value tells its list.
class TShSSHCipherItem : public TShCollectionItem
{
public:
    TShSymmetricAlgorithm Algorithm() const { return FAlgorithm; }
    void SetAlgorithm(TShSymmetricAlgorithm value);

    // The name; an unknown number raises "Unknown algorithm %d".
    QString GetAsString() const override;
    // Trimmed and lower-cased, then looked up; an unknown name raises "Unknown algorithm %s".
    void SetAsString(const QString &text) override;
    void Assign(const TShCollectionItem &source) override;

private:
    TShSymmetricAlgorithm FAlgorithm = saTripleDES;
};

// A host-key algorithm: the key kind and the hash its signatures are made with, so that an RSA
// key can be offered as "rsa-sha2-512", "rsa-sha2-256" or "ssh-rsa". Every change of its value
// tells its list.
class TShSSHHostKeyAlgorithmItem : public TShCollectionItem
{
public:
    TShAsymmetricAlgorithm Algorithm() const { return FAlgorithm; }
    TShSignatureHash Hash() const { return FHash; }
    void SetAlgorithm(TShAsymmetricAlgorithm value) { Set(value, FHash); }
    void SetHash(TShSignatureHash value) { Set(FAlgorithm, value); }

    QString GetAsString() const override;
    void SetAsString(const QString &text) override;
    void Assign(const TShCollectionItem &source) override;

private:
    // Both parts at once, so that a new name is one change.
    void Set(TShAsymmetricAlgorithm algorithm, TShSignatureHash hash);
    TShAsymmetricAlgorithm FAlgorithm = aaRSA;
    TShSignatureHash FHash = shSHA1;
};

class TShSSHCiphers : public TShCollection
{
public:
    TShSSHCiphers();
    TShSSHCipherItem &AddCipher(TShSymmetricAlgorithm algorithm);
    TShSSHCipherItem &Cipher(int index) const;
};

class TShSSHHostKeyAlgorithms : public TShCollection
{
public:
    TShSSHHostKeyAlgorithms();
    TShSSHHostKeyAlgorithmItem &AddAlgorithm(TShAsymmetricAlgorithm algorithm,
                                             TShSignatureHash hash = shSHA1);
};

// What one connection negotiated with its server. Written on the connecting thread (and by
// later key exchanges on the receive thread), read by the packet layer; no lock.
class TShSSHConnectionInfo
{
public:
    using TDestroyEvent = std::function<void(TShSSHConnectionInfo &sender)>;

    TShSSHConnectionInfo() = default;
    virtual ~TShSSHConnectionInfo();
    TShSSHConnectionInfo(const TShSSHConnectionInfo &) = delete;
    TShSSHConnectionInfo &operator=(const TShSSHConnectionInfo &) = delete;

    TDestroyEvent OnDestroy;

    const QString &ServerVersion() const { return FServerVersion; }
    const QString &User() const { return FUser; }
    const QString &UserInformation() const { return FUserInformation; }
    const sockaddr_in &RemoteAddress() const { return FRemoteAddress; }
    QString HostKeyAlgorithm() const { return FHostKeyAlgorithm; }
    TShSSHCiphers &CiphersClient() { return FCiphersClient; }
    TShSSHCiphers &CiphersServer() { return FCiphersServer; }
    TShSymmetricAlgorithm CipherClient() const { return FCipherClient; }
    TShSymmetricAlgorithm CipherServer() const { return FCipherServer; }
    int MACClient() const { return FMACClient; }
    int MACServer() const { return FMACServer; }
    int CompressionClient() const { return FCompressionClient; }
    int CompressionServer() const { return FCompressionServer; }

private:
    friend class TShSSHConnectionInfoUtils;
    QString FServerVersion;
    QString FUser;
    QString FUserInformation;
    sockaddr_in FRemoteAddress{};
    QString FHostKeyAlgorithm; // the negotiated name: "ssh-rsa", "rsa-sha2-256", ...
    TShSSHCiphers FCiphersClient;
    TShSSHCiphers FCiphersServer;
    TShSymmetricAlgorithm FCipherClient = saTripleDES;
    TShSymmetricAlgorithm FCipherServer = saTripleDES;
    int FMACClient = macHmacSha1;
    int FMACServer = macHmacSha1;
    int FCompressionClient = compNone;
    int FCompressionServer = compNone;
};

class TShSSHClientInfo : public TShSSHConnectionInfo
{
};

// The only writers of the information fields from other units.
class TShSSHConnectionInfoUtils
{
public:
    TShSSHConnectionInfoUtils() = delete;
    static void SetServerVersion(TShSSHConnectionInfo &info, const QString &value);
    static void SetUser(TShSSHConnectionInfo &info, const QString &value);
    static QString GetUserInformation(const TShSSHConnectionInfo &info);
    static void SetRemoteAddress(TShSSHConnectionInfo &info, const sockaddr_in &value);
    static void SetHostKeyAlgorithm(TShSSHConnectionInfo &info, const QString &value);
    static void SetCiphersClient(TShSSHConnectionInfo &info, const TShSSHCiphers &value);
    static void SetCiphersServer(TShSSHConnectionInfo &info, const TShSSHCiphers &value);
    static void SetCipherClient(TShSSHConnectionInfo &info, TShSymmetricAlgorithm value);
    static void SetCipherServer(TShSSHConnectionInfo &info, TShSymmetricAlgorithm value);
    static void SetMACClient(TShSSHConnectionInfo &info, int value);
    static void SetMACServer(TShSSHConnectionInfo &info, int value);
    static void SetCompressionClient(TShSSHConnectionInfo &info, int value);
    static void SetCompressionServer(TShSSHConnectionInfo &info, int value);
};

// One channel: where it leads, and the component that carries it.
class TShSSHChannelInfo
{
public:
    using TDestroyEvent = std::function<void(TShSSHChannelInfo &sender)>;

    TShSSHChannelInfo(TShSSHConnectionInfo *connection, int destPort, const QString &destHost);
    ~TShSSHChannelInfo();
    TShSSHChannelInfo(const TShSSHChannelInfo &) = delete;
    TShSSHChannelInfo &operator=(const TShSSHChannelInfo &) = delete;

    TDestroyEvent OnDestroy;

    TShSSHConnectionInfo *Connection() const { return FConnection; }
    bool Remote() const { return FRemote; }
    bool Direct() const { return FDirect; }
    const QString &DestHost() const { return FDestHost; }
    int DestPort() const { return FDestPort; }
    TShSSHChannel *Channel() const { return FChannel; }
    bool ServerSide() const { return FServerSide; }

private:
    friend class TShSSHChannelInfoUtils;
    TShSSHConnectionInfo *FConnection;
    bool FRemote = false;
    bool FDirect = false;
    QString FDestHost;
    int FDestPort;
    TShSSHChannel *FChannel = nullptr;
    bool FServerSide = false;
};

class TShSSHChannelInfoUtils
{
public:
    TShSSHChannelInfoUtils() = delete;
    static void SetRemote(TShSSHChannelInfo &info, bool value) { info.FRemote = value; }
    static void SetDirect(TShSSHChannelInfo &info, bool value) { info.FDirect = value; }
    static void SetChannel(TShSSHChannelInfo &info, TShSSHChannel *value) { info.FChannel = value; }
    static void SetServerSide(TShSSHChannelInfo &info, bool value) { info.FServerSide = value; }
};

} // namespace tolvane
