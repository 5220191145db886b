#include "core/db/logon/USSHConnection.h"

#include "core/base/ULog.h"
#include "platform/UCleanupLog.h"
#include "platform/UFolders.h"
#include "platform/UPrompter.h"
#include "ssh/ShAlgorithmSupport.h"
#include "ssh/ShCLRSocket.h"
#include "ssh/ShSSHChannel.h"
#include "ssh/ShConsts.h"
#include "ssh/ShSSHClient.h"
#include "ssh/ShSSHUtil.h"
#include "ssh/ShStorage.h"

#include <QFile>

#include <cstring>

namespace tolvane {

namespace {

const char SNoListenPort[] = "Can not use SSH tunneling: bing listen port error.";

} // namespace

TSSHConnection::TSSHConnection() : TSSHConnection(AppDataFolder())
{
}

TSSHConnection::TSSHConnection(const QString &keyFolder)
    : FKeyStore(std::make_unique<TShFileStorage>()), FClient(std::make_unique<TShSSHClient>()),
      FChannel(std::make_unique<TShSSHChannel>())
{
    FKeyStore->SetPath(keyFolder);
    FClient->SetKeyStorage(FKeyStore.get());
    FClient->BeforeConnect = [this](TShSSHClient &) { ConfigureClient(); };
    FClient->OnServerKeyValidate = [this](TShSSHClient &, TShKey &key, bool &accept) {
        ValidateServerKey(key, accept);
    };
    FClient->OnError = [this](TShSSHClient &, const QString &message) {
        ConnectionFailed(message);
    };
    FChannel->SetClient(FClient.get());
    FChannel->OnError = [this](TShSSHChannel &, const std::exception &error) {
        ForwardRefused(error);
    };
    // The local port is the program's own: it listens on the loopback address only.
    FChannel->SetGatewayPorts(false);
    FChannel->SetTimeout(15);
}

TSSHConnection::~TSSHConnection()
{
    try {
        Disconnect();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Closing the SSH tunnel"));
    }
    FChannel.reset();
    FClient.reset();
}

void TSSHConnection::ConfigureClient()
{
    Disconnect();
    // The stored host keys are read again at each connect: a key file the user removed after a
    // refusal, as the refusal advises, is gone from the next one.
    FKeyStore->Invalidate();
    FClient->SetAuthentication(AuthenticationKind == QLatin1String("Password") ? atPassword
                                                                                : atPublicKey);
    FClient->SetHostName(Host);
    FClient->SetHostKeyName(KnownHostName());
    FClient->SetPort(Port);
    FClient->SetUser(User);
    FClient->SetPassword(Password);
}

void TSSHConnection::Connect()
{
    FFailed = false;
    {
        const std::lock_guard lock(FForwardLock);
        FForwardFailure.clear();
    }
    try {
        ConnectClient();
        FindFreeLocalPort();
        FChannel->SetSourcePort(LocalPort);
        FChannel->SetDestPort(DestinationPort);
        FChannel->SetDestHost(Host);
        FChannel->Connect();
    } catch (...) {
        // Half a tunnel serves nobody: an SSH session without its listener is closed too.
        Disconnect();
        throw;
    }
}

// The client's errors name no side; the user is told it is the SSH server's, in the system's
// words for a socket error ("Connection refused").
void TSSHConnection::ConnectClient()
{
    try {
        FClient->Connect();
    } catch (const SocketException &error) {
        const QString reason = error.ErrorCode() != 0
                                   ? QString::fromLocal8Bit(std::strerror(error.ErrorCode()))
                                   : error.Message();
        throw Exception(QStringLiteral("Cannot reach the SSH server %1: %2")
                            .arg(ServerAddress(), reason));
    } catch (const EShError &error) {
        if (error.Message() == QLatin1String(SAuthenticationFailed))
            throw Exception(QStringLiteral("The SSH server %1 refused the logon of user %2: %3")
                                .arg(ServerAddress(), User, error.Message()));
        throw Exception(QStringLiteral("SSH connection to %1 failed: %2")
                            .arg(ServerAddress(), error.Message()));
    }
}

QString TSSHConnection::ServerAddress() const
{
    return Host + u':' + QString::number(Port != 0 ? Port : 22);
}

void TSSHConnection::Disconnect()
{
    FChannel->Disconnect();
    FClient->Disconnect();
}

// The listener alone does not forward: once the SSH connection is gone it has nowhere to go.
bool TSSHConnection::IsForwarding() const
{
    return !FFailed && FClient->GetConnected() && FChannel->GetConnected();
}

// A connection that failed under the tunnel forwards nothing more, also while its socket has
// not closed yet; the reason goes to the log, since no call of the user's is waiting for it.
void TSSHConnection::ConnectionFailed(const QString &message)
{
    FFailed = true;
    TLog::GetGlobalLogger().Error(
        QStringLiteral("SSH tunnel to %1 failed: %2").arg(Host, message));
}

// Runs on the listener's thread, before the local connection it could not forward is closed.
void TSSHConnection::ForwardRefused(const std::exception &error)
{
    const QString text = QStringLiteral("The SSH server %1 did not forward the connection to port "
                                        "%2: %3")
                             .arg(ServerAddress())
                             .arg(DestinationPort)
                             .arg(ErrorMessage(error));
    TLog::GetGlobalLogger().Error(text);
    const std::lock_guard lock(FForwardLock);
    FForwardFailure = text;
}

QString TSSHConnection::ForwardFailure() const
{
    const std::lock_guard lock(FForwardLock);
    return FForwardFailure;
}

QString TSSHConnection::KnownHostName()
{
    const int port = Port != 0 ? Port : 22;
    const QString name = QStringLiteral("[%1]:%2").arg(Host).arg(port);
    TShKeyList &keys = *FKeyStore->GetKeys();
    if (port == 22 && !keys.FindKey(name) && keys.FindKey(Host))
        return Host;
    return name;
}

// A port counts as free when we can bind it ourselves; the search goes on from the port found
// last time.
void TSSHConnection::FindFreeLocalPort()
{
    for (int tried = 0; tried < PortsTried; ++tried, ++LocalPort) {
        try {
            Socket probe;
            probe.Bind(IPEndPoint(IPAddress::Parse("127.0.0.1"), LocalPort));
            return;
        } catch (const Exception &) {
            // taken: try the next one
        }
    }
    --LocalPort;
    throw Exception(QString::fromLatin1(SNoListenPort));
}

void TSSHConnection::ValidateServerKey(TShKey &key, bool &accept)
{
    const QString name = FClient->HostKeyName().isEmpty() ? FClient->HostName()
                                                          : FClient->HostKeyName();
    TShKey *stored = FKeyStore->GetKeys()->FindKey(name);
    if (stored && stored->Ready()) {
        // The server shows another key than the one met before: refused, never asked. The user
        // who knows the server's key was changed removes the file and is asked again.
        throw Exception(QStringLiteral("The host key of the SSH server %1 has changed: the "
                                       "stored key has the fingerprint %2, the server sent %3. "
                                       "The connection is refused. If the server's key was "
                                       "changed on purpose, remove the file %4 and connect "
                                       "again.")
                            .arg(ServerAddress(), stored->GetFingerprint(hashMD5),
                                 key.GetFingerprint(hashMD5),
                                 FKeyStore->FileName(okKey, name)));
    }
    // A first contact, or a stored key that is damaged: the question is the same, and for a
    // damaged key a line before it says which file could not be read.
    const QString damaged =
        stored ? QStringLiteral("The stored host key of the SSH server %1 could not be read (%2).\r\n")
                     .arg(ServerAddress(), FKeyStore->FileName(okKey, name))
               : QString();
    const QString text =
        damaged + QStringLiteral("The authenticity of server can not be verified.\r\n"
                                 "Fingerprint for the key received from server: %1.\r\n"
                                 "Key length: %2 bits.\r\n"
                                 "Are you sure you want to continue connecting?")
                      .arg(key.GetFingerprint(hashMD5))
                      .arg(key.GetBitCount());
    if (Prompter().MessageDlg(text, mtConfirmation, mbOK | mbCancel) != mrOk)
        return;
    if (stored) {
        // An unreadable file under the name gives way to the accepted key.
        FKeyStore->GetKeys()->Remove(stored);
        delete stored;
    }
    // The folder of known host keys is private, also when it was made before with a wider mode.
    const QString folder = FKeyStore->FullPath();
    ForceFolders(folder, 0700);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FAcceptedKey = std::make_unique<TShKey>();
    FAcceptedKey->Assign(key);
    FAcceptedKey->SetKeyName(name);
    FKeyStore->GetKeys()->Add(FAcceptedKey.get());
    accept = true;
}

} // namespace tolvane
