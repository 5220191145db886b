#pragma once
#include "ssh/ShCore.h"
#include "ssh/ShSSHInfo.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

// Every setting and callback of one SSH-2 connection. The client fills one per connect; the
// connection, its event handler and each key exchange keep their own copy.

namespace tolvane {

class TShRandom;

class TSshConnectionParameter
{
public:
    using TBannerEvent = std::function<void(const QString &banner)>;
    using TServerKeyValidate = std::function<void(TShKey &key, bool &accept)>;
    using TNotifyEvent = std::function<void()>;
    using TErrorEvent = std::function<void(const QString &message)>;
    using TAuthenticationPrompt =
        std::function<void(const QString &name, const QString &instruction,
                           const QStringList &prompts, QStringList &responses)>;

    TSshConnectionParameter();
    TSshConnectionParameter(const TSshConnectionParameter &source);
    TSshConnectionParameter &operator=(const TSshConnectionParameter &) = delete;
    ~TSshConnectionParameter();

    // Copies every field: the cipher list by value, keys, generator and information as
    // references.
    void Assign(const TSshConnectionParameter &source);

    TShRandom *Random = nullptr; // padding and ignore-message decisions; not owned
    bool IsSSH2 = true;
    // Key-exchange methods offered, best first; every one must be a group the key exchange
    // knows.
    QString KexAlgorithms;
    QString HostKeyAlgorithms;
    QString CompressionClient;
    QString CompressionServer;
    AuthenticationType Authentication = atPassword;
    QString BindAddress;
    QString User;
    QString Password;
    QString TerminalType = QStringLiteral("vt100");
    int TerminalColumns = 80;
    int TerminalRows = 25;
    int TerminalWidth = 640;
    int TerminalHeight = 480;
    bool VerifyIncomingMAC = true;
    int WindowSize = 131072;
    int MaxPacketSize = 32768;
    std::int64_t RekeyLimit = 1073741824;
    int ServerAliveCountMax = 3;
    int ServerAliveInterval = 0; // seconds; 0 disables
    bool TCPKeepAlive = false;
    int Timeout = 1000; // milliseconds
    TBannerEvent OnBanner;
    TServerKeyValidate OnServerKeyValidate;
    TShKey *PrivateKey = nullptr;
    TShKey *HostKey = nullptr;
    QString ClientVersion;
    TNotifyEvent OnDisconnect;
    TShSSHClientInfo *Info = nullptr;
    TAuthenticationPrompt OnAuthenticationPrompt;
    // An error of the established connection (the socket, a packet); called on the receive
    // thread.
    TErrorEvent OnError;
    int MsgIgnoreRate = 0;

    TShSSHCiphers &Ciphers() { return *FCiphers; }
    const TShSSHCiphers &Ciphers() const { return *FCiphers; }

private:
    std::unique_ptr<TShSSHCiphers> FCiphers;
};

} // namespace tolvane
