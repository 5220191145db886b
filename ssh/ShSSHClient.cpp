/*
 * Keeps the settings of one SSH-2 connection and opens, retries and closes it. SetConnected is the
 * way in: it fires the events around a change of state, tells the registered channels, and leaves
 * the work to DoConnect, which packs the settings into a TSshConnectionParameter and hands that to
 * a new TSshClientForwarder. GetConnected judges by FForwarder, which is filled only once Connect
 * has returned without raising. The setters close an open connection before they store a changed
 * value, so a live connection keeps the settings it was opened with. The channel list has a lock
 * of its own because other threads register channels too.
 */
#include "ssh/ShSSHClient.h"
#include "ssh/ShClient.h"
#include "ssh/ShConsts.h"
#include "ssh/ShRNG.h"
#include "ssh/ShSSH2Connection.h"
#include "ssh/ShSSHChannel.h"
#include "ssh/ShStorage.h"

#include "platform/UCleanupLog.h"
#include "platform/UFormatSettings.h"

#include <QLocale>

#include <climits>
#include <cmath>
#include <cstdlib>

namespace tolvane {

// --- options ---

std::int64_t TShSSHClientOptions::ParseRekeyLimit(const QString &text)
{
    // Zero stands for "no limit given"; without this test an empty text would fail as a number
    // below.
    if (text.isEmpty())
        return 0;
    const QString upper = text.toUpper();
    // A number without a unit counts kilobytes: "512" gives 512 * 1024 = 524288.
    std::int64_t factor = 1024;
    int letter = -1;
    const struct
    {
        QChar letter;
        std::int64_t factor;
    } units[] = {{QLatin1Char('G'), 1073741824}, {QLatin1Char('M'), 1048576},
                 {QLatin1Char('K'), 1024}};
    // The first unit found wins and whatever follows its letter is dropped, so "10MB" reads as 10
    // with factor 1048576. For "1.5G" the letter is at index 3, the number is "1.5" and the result
    // 1610612736.
    for (const auto &unit : units) {
        letter = upper.indexOf(unit.letter);
        if (letter >= 0) {
            factor = unit.factor;
            break;
        }
    }
    const QString number = (letter >= 0 ? upper.left(letter) : upper).trimmed();
    bool ok = false;
    double value = number.toDouble(&ok);
    if (!ok)
        value = QLocale::system().toDouble(number, &ok);
    // An infinity, a NaN or a count beyond 64 bits is no limit at all.
    const double bytes = value * double(factor);
    constexpr double Range = 9223372036854775808.0; // 2^63
    // Written as a negated "inside the range" because a NaN fails both comparisons and so lands in
    // the error branch. The bounds are exclusive: 2^63 itself no longer fits the 64-bit result of
    // llround.
    if (!ok || !(bytes > -Range && bytes < Range))
        throw EConvertError(InvalidTextMessage(number, "floating point value"));
    return std::llround(bytes);
}

// Called before the new value is stored, so handlers that run during the disconnect still see the
// old one. Options without a client have nothing to close.
void TShSSHClientOptions::Changed()
{
    if (FClient)
        FClient->Disconnect();
}

void TShSSHClientOptions::SetRekeyLimit(const QString &value)
{
    if (value == FRekeyLimit)
        return;
    const QString text = value.trimmed().toUpper();
    // Parsed only for its exception: a bad text must raise before Changed closes the connection.
    // The number is worked out again from the stored text at each connect.
    ParseRekeyLimit(text);
    Changed();
    FRekeyLimit = text;
}

void TShSSHClientOptions::SetServerAliveCountMax(int value)
{
    if (value != FServerAliveCountMax) {
        Changed();
        FServerAliveCountMax = value;
    }
}

void TShSSHClientOptions::SetServerAliveInterval(int value)
{
    if (value != FServerAliveInterval) {
        Changed();
        FServerAliveInterval = value;
    }
}

void TShSSHClientOptions::SetBindAddress(const QString &value)
{
    if (value != FBindAddress) {
        Changed();
        FBindAddress = value.trimmed();
    }
}

void TShSSHClientOptions::SetTCPKeepAlive(bool value)
{
    if (value != FTCPKeepAlive) {
        Changed();
        FTCPKeepAlive = value;
    }
}

void TShSSHClientOptions::SetClientVersion(const QString &value)
{
    if (value != FClientVersion) {
        Changed();
        FClientVersion = value;
    }
}

void TShSSHClientOptions::SetMsgIgnoreRate(int value)
{
    // The result lies in 0 to 100: 150 becomes 49, -30 becomes 30 and 101 becomes 0. The
    // comparison below uses the reduced rate, so passing 150 again does not disconnect.
    const int rate = int(std::abs(std::int64_t(value)) % 101); // wide: -2^31 has no int opposite
    if (rate != FMsgIgnoreRate) {
        Changed();
        FMsgIgnoreRate = rate;
    }
}

// Goes through the target's setters, so the first value that differs closes the connection of the
// target's client, and equal options leave it open.
void TShSSHClientOptions::AssignTo(TShSSHClientOptions &target) const
{
    target.SetRekeyLimit(FRekeyLimit);
    target.SetServerAliveCountMax(FServerAliveCountMax);
    target.SetServerAliveInterval(FServerAliveInterval);
    target.SetBindAddress(FBindAddress);
    target.SetTCPKeepAlive(FTCPKeepAlive);
    target.SetClientVersion(FClientVersion);
    target.SetMsgIgnoreRate(FMsgIgnoreRate);
}

// --- the client ---

TShSSHClient::TShSSHClient() : FOptions(this)
{
    // This setter calls Disconnect on the client under construction, which returns at once because
    // FForwarder is still null.
    FOptions.SetClientVersion(QString::fromLatin1(SClientVersion2));
    // Current servers first: counter mode and SHA-2 signatures; the older names behind them.
    for (const TShSymmetricAlgorithm cipher :
         {saAES128CTR, saAES256CTR, saBlowfish, saCast128, saAES128, saTripleDES}) {
        FCiphersClient.AddCipher(cipher);
        FCiphersServer.AddCipher(cipher);
    }
    FHostKeyAlgorithms.AddAlgorithm(aaRSA, shSHA512);
    FHostKeyAlgorithms.AddAlgorithm(aaRSA, shSHA256);
    FHostKeyAlgorithms.AddAlgorithm(aaRSA, shSHA1);
    // Attached after the defaults are filled in. Editing a list in place, through the reference
    // its getter returns, closes the connection just as the setters do.
    const auto changed = [this](TShCollection &) { Disconnect(); };
    FCiphersClient.OnChange = changed;
    FCiphersServer.OnChange = changed;
    FHostKeyAlgorithms.OnChange = changed;
}

TShSSHClient::~TShSSHClient()
{
    try {
        // Each turn relies on SetClient(nullptr) taking the channel out of FChannels; if the entry
        // stayed, the loop would not end.
        for (;;) {
            TShSSHCustomChannel *channel;
            {
                const std::lock_guard lock(FChannelsLock);
                if (FChannels.empty())
                    break;
                channel = FChannels.back().Channel;
            }
            // Called with the lock released: the disconnect inside may have to wait for listener
            // threads, and those need the same lock to register or unregister their channels.
            channel->SetClient(nullptr);
        }
        DoDisconnect();
        // The storage can outlive the client, and its notification captures this client, so it has
        // to be withdrawn here.
        if (FKeyStorage)
            FKeyStorage->RemoveFreeNotification(this);
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Closing an SSH client"));
    }
}

bool TShSSHClient::GetConnected() const
{
    return FForwarder && FForwarder->Connection() && !FForwarder->Connection()->IsClosed();
}

// Copies the callbacks under the lock and calls them after releasing it, so a callback may change
// the list or wait for another thread that does. The channel registered last hears first.
void TShSSHClient::NotifyChannels(bool connected)
{
    std::vector<TChannelNotify> notifications;
    {
        const std::lock_guard lock(FChannelsLock);
        for (auto it = FChannels.rbegin(); it != FChannels.rend(); ++it)
            if (it->Notify)
                notifications.push_back(it->Notify);
    }
    for (const auto &notify : notifications)
        notify(connected);
}

void TShSSHClient::SetConnected(bool value)
{
    // A connection that has closed by itself already counts as disconnected, so Disconnect then
    // returns here without events; its forwarder stays until the next DoConnect or the destructor.
    if (value == GetConnected())
        return;
    if (!value) {
        if (BeforeDisconnect)
            BeforeDisconnect(*this);
        // Channels are told while FForwarder still exists, so they can close over the live
        // connection.
        NotifyChannels(false);
        DoDisconnect();
        return;
    }
    if (BeforeConnect)
        BeforeConnect(*this);
    // Forgets the acceptance of an earlier connect; only a key accepted during this call may
    // trigger the retry.
    FKeyAccepted = false;
    try {
        DoConnect();
    } catch (const Exception &error) {
        // A key the user just accepted deserves one more attempt, unless the login itself
        // was refused.
        if (GetConnected() || !FKeyAccepted
            || error.Message() == QLatin1String(SAuthenticationFailed))
            throw;
        // This time DoConnect passes FAcceptedKey as the known host key. A second failure goes to
        // the caller, so there is one retry at most.
        DoConnect();
    }
    NotifyChannels(true);
    if (AfterConnect)
        AfterConnect(*this);
}

// SSH negotiation takes the client's first name that the server also offers. With csAllowed,
// "none" comes first, so compression is used only if the server does not offer "none"; csRequired
// leaves it out, and a server without zlib then fails the negotiation.
QString TShSSHClient::CompressionList(TShSSHCompression value) const
{
    switch (value) {
    case csNone:
        return QString::fromLatin1(SNone);
    case csRequired:
        return QStringLiteral("zlib,zlib@openssh.com");
    case csAllowed:
    default:
        return QStringLiteral("none,zlib,zlib@openssh.com");
    }
}

void TShSSHClient::DoConnect()
{
    if (FPort == 0)
        FPort = 22;
    // Needed even for a password login, because the host key is looked up in the storage as well.
    if (!FKeyStorage)
        throw EShError(QString::fromLatin1(SStorageNotSet));
    TSshConnectionParameter parameter;
    parameter.Random = &ShRandom();
    // The cipher lists go into FInfo, which the parameter carries as a pointer.
    TShSSHConnectionInfoUtils::SetCiphersClient(FInfo, FCiphersClient);
    TShSSHConnectionInfoUtils::SetCiphersServer(FInfo, FCiphersServer);
    parameter.HostKeyAlgorithms = FHostKeyAlgorithms.AsString();
    parameter.CompressionClient = CompressionList(FCompressionClient);
    parameter.CompressionServer = CompressionList(FCompressionServer);
    parameter.Authentication = FAuthentication;
    parameter.User = FUser;
    parameter.Password = FPassword;
    // On the retry the accepted key takes the place of the stored one. Otherwise the key is looked
    // up by its configured name, or by the host name if that is empty; the private key falls back
    // to the user name in the same way.
    if (FKeyAccepted && FAcceptedKey)
        parameter.HostKey = FAcceptedKey.get();
    else
        parameter.HostKey = FKeyStorage->GetKeys()->FindKey(FHostKeyName.isEmpty() ? FHostName : FHostKeyName);
    parameter.PrivateKey =
        FKeyStorage->GetKeys()->FindKey(FPrivateKeyName.isEmpty() ? FUser : FPrivateKeyName);
    parameter.RekeyLimit = TShSSHClientOptions::ParseRekeyLimit(FOptions.RekeyLimit());
    parameter.ServerAliveCountMax = FOptions.ServerAliveCountMax();
    parameter.ServerAliveInterval = FOptions.ServerAliveInterval();
    parameter.BindAddress = FOptions.BindAddress();
    parameter.TCPKeepAlive = FOptions.TCPKeepAlive();
    parameter.ClientVersion = FOptions.ClientVersion();
    parameter.MsgIgnoreRate = FOptions.MsgIgnoreRate();
    // The lambdas look at the event members when they fire, not now, so a handler set or replaced
    // after the connect still takes effect. They capture this client, which therefore has to
    // outlive the connection.
    parameter.OnBanner = [this](const QString &banner) {
        if (OnBanner)
            OnBanner(*this, banner);
    };
    parameter.OnServerKeyValidate = [this](TShKey &key, bool &accept) { DoServerKeyValidate(key, accept); };
    parameter.OnDisconnect = [this] {
        if (AfterDisconnect)
            AfterDisconnect(*this);
    };
    parameter.OnAuthenticationPrompt = [this](const QString &name, const QString &instruction,
                                              const QStringList &prompts, QStringList &responses) {
        if (OnAuthenticationPrompt)
            OnAuthenticationPrompt(*this, name, instruction, prompts, responses);
    };
    parameter.OnError = [this](const QString &message) {
        if (OnError)
            OnError(*this, message);
    };
    parameter.Info = &FInfo;
    // Seconds to milliseconds in 64 bits, capped at the int range: 15 gives 15000, while 3000000
    // would give 3000000000 and becomes 2147483647.
    parameter.Timeout = int(std::min<std::int64_t>(std::int64_t(FTimeout) * 1000, INT_MAX));
    // The old connection goes before the new one starts. The new forwarder stays in a local
    // variable until Connect succeeds, so after a failure GetConnected answers false, which the
    // retry in SetConnected tests.
    FForwarder.reset();
    auto forwarder = std::make_unique<TSshClientForwarder>(FHostName.toLatin1(), FPort);
    forwarder->Connect(parameter);
    FForwarder = std::move(forwarder);
}

void TShSSHClient::DoDisconnect()
{
    FForwarder.reset();
}

void TShSSHClient::DoServerKeyValidate(TShKey &newServerKey, bool &accept)
{
    // Without a handler, the value the caller put into accept decides.
    if (OnServerKeyValidate)
        OnServerKeyValidate(*this, newServerKey, accept);
    if (!accept)
        return;
    FKeyAccepted = true;
    if (!FAcceptedKey)
        FAcceptedKey = std::make_unique<TShKey>();
    // A copy, because the retry needs the key after the connection that delivered it has failed.
    FAcceptedKey->Assign(newServerKey);
}

// --- settings: each one closes an open connection when it changes ---

void TShSSHClient::SetCiphersClient(const TShSSHCiphers &value)
{
    // Passing the client's own list back changes nothing. Any other list disconnects, even one
    // with equal contents, since they are not compared.
    if (&value == &FCiphersClient)
        return;
    Disconnect();
    FCiphersClient.Assign(value);
}

void TShSSHClient::SetCiphersServer(const TShSSHCiphers &value)
{
    if (&value == &FCiphersServer)
        return;
    Disconnect();
    FCiphersServer.Assign(value);
}

void TShSSHClient::SetHostKeyAlgorithms(const TShSSHHostKeyAlgorithms &value)
{
    if (&value == &FHostKeyAlgorithms)
        return;
    Disconnect();
    FHostKeyAlgorithms.Assign(value);
}

void TShSSHClient::SetCompressionClient(TShSSHCompression value)
{
    if (value != FCompressionClient) {
        Disconnect();
        FCompressionClient = value;
    }
}

void TShSSHClient::SetCompressionServer(TShSSHCompression value)
{
    if (value != FCompressionServer) {
        Disconnect();
        FCompressionServer = value;
    }
}

void TShSSHClient::SetAuthentication(AuthenticationType value)
{
    if (value != FAuthentication) {
        Disconnect();
        FAuthentication = value;
    }
}

void TShSSHClient::SetHostName(const QString &value)
{
    if (value != FHostName) {
        Disconnect();
        FHostName = value.trimmed();
    }
}

void TShSSHClient::SetPort(int value)
{
    if (value != FPort) {
        Disconnect();
        FPort = value;
    }
}

void TShSSHClient::SetUser(const QString &value)
{
    if (value != FUser) {
        Disconnect();
        FUser = value.trimmed();
    }
}

// Stored as given: blanks at either end belong to a password.
void TShSSHClient::SetPassword(const QString &value)
{
    if (value != FPassword) {
        Disconnect();
        FPassword = value;
    }
}

void TShSSHClient::SetTimeout(int seconds)
{
    if (seconds != FTimeout) {
        Disconnect();
        FTimeout = seconds;
    }
}

void TShSSHClient::SetOptions(const TShSSHClientOptions &value)
{
    if (&value == &FOptions)
        return;
    Disconnect();
    // Copies values only, so FOptions keeps pointing at this client.
    value.AssignTo(FOptions);
}

void TShSSHClient::SetKeyStorage(TShStorage *value)
{
    if (value == FKeyStorage)
        return;
    Disconnect();
    // The old storage's notification clears FKeyStorage whatever it points to; left registered, it
    // would wipe the pointer to the new storage when the old one is freed.
    if (FKeyStorage)
        FKeyStorage->RemoveFreeNotification(this);
    FKeyStorage = value;
    // A storage freed before the client leaves no dangling pointer: a later connect then
    // fails as one without storage.
    if (FKeyStorage)
        FKeyStorage->FreeNotification(this, [this] { FKeyStorage = nullptr; });
}

void TShSSHClient::SetPrivateKeyName(const QString &value)
{
    if (value != FPrivateKeyName) {
        Disconnect();
        FPrivateKeyName = value;
    }
}

void TShSSHClient::SetHostKeyName(const QString &value)
{
    if (value != FHostKeyName) {
        Disconnect();
        FHostKeyName = value;
    }
}

// Each setter disconnects the target if its value differs. The storage is not copied: both clients
// then use the same object, and each registers its own notification.
void TShSSHClient::AssignTo(TShSSHClient &target) const
{
    target.SetCiphersClient(FCiphersClient);
    target.SetCiphersServer(FCiphersServer);
    target.SetHostKeyAlgorithms(FHostKeyAlgorithms);
    target.SetAuthentication(FAuthentication);
    target.SetOptions(FOptions);
    target.SetHostName(FHostName);
    target.SetPort(FPort);
    target.SetUser(FUser);
    target.SetTimeout(FTimeout);
    target.SetKeyStorage(FKeyStorage);
    target.SetPrivateKeyName(FPrivateKeyName);
    target.SetHostKeyName(FHostKeyName);
}

// --- channel components ---

void TShClientUtils::RegisterChannel(TShSSHClient &client, TShSSHCustomChannel *channel,
                                     TShSSHClient::TChannelNotify notify)
{
    const std::lock_guard lock(client.FChannelsLock);
    // The list does not own the channel, so a channel must be unregistered before it is destroyed.
    // An empty notify is allowed; NotifyChannels skips it.
    client.FChannels.push_back({channel, std::move(notify)});
}

void TShClientUtils::UnregisterChannel(TShSSHClient &client, TShSSHCustomChannel *channel)
{
    const std::lock_guard lock(client.FChannelsLock);
    // Removes each entry of the channel and does nothing for one that is not listed.
    std::erase_if(client.FChannels, [channel](const auto &entry) { return entry.Channel == channel; });
}

TSshClientForwarder *TShClientUtils::Forwarder(TShSSHClient &client)
{
    // Null until a connect has succeeded and after a disconnect. The client keeps ownership, so
    // the pointer must not be held across either.
    return client.FForwarder.get();
}

} // namespace tolvane
