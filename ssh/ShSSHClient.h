#pragma once
#include "ssh/ShSSHInfo.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The client through which the program holds one SSH-2 connection: its settings, connect and
// disconnect, the host-key decision, and the channel components bound to it. Every setter of
// a connection setting first disconnects when the value changes.

namespace tolvane {

class TShKey;
class TShStorage;
class TShSSHClient;
class TShSSHCustomChannel;
class TSshClientForwarder;

enum TShSSHCompression { csNone, csAllowed, csRequired };

class TShSSHClientOptions
{
public:
    explicit TShSSHClientOptions(TShSSHClient *client) : FClient(client) {}

    const QString &RekeyLimit() const { return FRekeyLimit; }
    // Trimmed and upper-cased; a text that is no number raises and changes nothing.
    void SetRekeyLimit(const QString &value);
    int ServerAliveCountMax() const { return FServerAliveCountMax; }
    void SetServerAliveCountMax(int value);
    int ServerAliveInterval() const { return FServerAliveInterval; }
    void SetServerAliveInterval(int value);
    const QString &BindAddress() const { return FBindAddress; }
    void SetBindAddress(const QString &value);
    bool TCPKeepAlive() const { return FTCPKeepAlive; }
    void SetTCPKeepAlive(bool value);
    const QString &ClientVersion() const { return FClientVersion; }
    void SetClientVersion(const QString &value);
    int MsgIgnoreRate() const { return FMsgIgnoreRate; }
    // Stored as the absolute value modulo 101.
    void SetMsgIgnoreRate(int value);
    // Copies the seven values without touching the target's client.
    void AssignTo(TShSSHClientOptions &target) const;

    // "1.5G", "10M", "512K" or a bare number of kilobytes, in bytes; empty gives 0.
    static std::int64_t ParseRekeyLimit(const QString &text);

private:
    void Changed();

    TShSSHClient *FClient;
    QString FRekeyLimit;
    int FServerAliveCountMax = 3;
    int FServerAliveInterval = 0;
    QString FBindAddress;
    bool FTCPKeepAlive = false;
    QString FClientVersion;
    int FMsgIgnoreRate = 0;
};

class TShSSHClient
{
public:
    using TNotifyEvent = std::function<void(TShSSHClient &sender)>;
    using TBannerEvent = std::function<void(TShSSHClient &sender, const QString &banner)>;
    using TServerKeyValidate =
        std::function<void(TShSSHClient &sender, TShKey &newServerKey, bool &accept)>;
    using TAuthenticationPromptEvent =
        std::function<void(TShSSHClient &sender, const QString &name, const QString &instruction,
                           const QStringList &prompts, QStringList &responses)>;
    // What a bound channel hears of the client: true after a connect, false before a
    // disconnect.
    using TChannelNotify = std::function<void(bool connected)>;
    using TErrorEvent = std::function<void(TShSSHClient &sender, const QString &message)>;

    TShSSHClient();
    virtual ~TShSSHClient();
    TShSSHClient(const TShSSHClient &) = delete;
    TShSSHClient &operator=(const TShSSHClient &) = delete;

    virtual bool GetConnected() const;
    virtual void SetConnected(bool value);
    void Connect() { SetConnected(true); }
    void Disconnect() { SetConnected(false); }

    TShSSHCiphers &CiphersClient() { return FCiphersClient; }
    void SetCiphersClient(const TShSSHCiphers &value);
    TShSSHCiphers &CiphersServer() { return FCiphersServer; }
    void SetCiphersServer(const TShSSHCiphers &value);
    TShSSHCompression CompressionClient() const { return FCompressionClient; }
    void SetCompressionClient(TShSSHCompression value);
    TShSSHCompression CompressionServer() const { return FCompressionServer; }
    void SetCompressionServer(TShSSHCompression value);
    TShSSHHostKeyAlgorithms &HostKeyAlgorithms() { return FHostKeyAlgorithms; }
    void SetHostKeyAlgorithms(const TShSSHHostKeyAlgorithms &value);
    AuthenticationType Authentication() const { return FAuthentication; }
    void SetAuthentication(AuthenticationType value);
    const QString &HostName() const { return FHostName; }
    void SetHostName(const QString &value);
    int Port() const { return FPort; }
    void SetPort(int value);
    const QString &User() const { return FUser; }
    void SetUser(const QString &value);
    const QString &Password() const { return FPassword; }
    void SetPassword(const QString &value);
    int Timeout() const { return FTimeout; }
    void SetTimeout(int seconds);
    TShSSHClientOptions &Options() { return FOptions; }
    void SetOptions(const TShSSHClientOptions &value);
    TShStorage *KeyStorage() const { return FKeyStorage; }
    void SetKeyStorage(TShStorage *value);
    const QString &PrivateKeyName() const { return FPrivateKeyName; }
    void SetPrivateKeyName(const QString &value);
    const QString &HostKeyName() const { return FHostKeyName; }
    void SetHostKeyName(const QString &value);
    TShSSHClientInfo &Info() { return FInfo; }
    void AssignTo(TShSSHClient &target) const;

    TNotifyEvent AfterConnect;
    TNotifyEvent BeforeConnect;
    TNotifyEvent AfterDisconnect;
    TNotifyEvent BeforeDisconnect;
    TBannerEvent OnBanner;
    TServerKeyValidate OnServerKeyValidate;
    TAuthenticationPromptEvent OnAuthenticationPrompt;
    // An error of the connection after the login; it fires on the receive thread.
    TErrorEvent OnError;

protected:
    virtual void DoConnect();
    virtual void DoDisconnect();
    void DoServerKeyValidate(TShKey &newServerKey, bool &accept);

private:
    friend class TShClientUtils;
    struct TChannelEntry
    {
        TShSSHCustomChannel *Channel;
        TChannelNotify Notify;
    };
    void NotifyChannels(bool connected);
    QString CompressionList(TShSSHCompression value) const;

    std::unique_ptr<TSshClientForwarder> FForwarder;
    TShSSHClientInfo FInfo;
    TShSSHCiphers FCiphersClient;
    TShSSHCiphers FCiphersServer;
    TShSSHHostKeyAlgorithms FHostKeyAlgorithms;
    TShSSHCompression FCompressionClient = csAllowed;
    TShSSHCompression FCompressionServer = csAllowed;
    AuthenticationType FAuthentication = atPassword;
    QString FHostName;
    int FPort = 22;
    QString FUser;
    QString FPassword;
    int FTimeout = 15;
    TShSSHClientOptions FOptions;
    TShStorage *FKeyStorage = nullptr;
    QString FPrivateKeyName;
    QString FHostKeyName;
    std::unique_ptr<TShKey> FAcceptedKey;
    bool FKeyAccepted = false;
    std::recursive_mutex FChannelsLock; // listener threads bind channels of their own
    std::vector<TChannelEntry> FChannels;
};

// How channel components reach the client's private parts.
class TShClientUtils
{
public:
    TShClientUtils() = delete;
    static void RegisterChannel(TShSSHClient &client, TShSSHCustomChannel *channel,
                                TShSSHClient::TChannelNotify notify = {});
    static void UnregisterChannel(TShSSHClient &client, TShSSHCustomChannel *channel);
    static TSshClientForwarder *Forwarder(TShSSHClient &client);
};

} // namespace tolvane
