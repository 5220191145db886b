#pragma once
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

// The SSH tunnel of a database logon: an SSH connection to the database's host, and a local
// port on 127.0.0.1 whose every connection is forwarded to the database port on that host. The
// database connection is then made to 127.0.0.1 and LocalPort().

namespace tolvane {

class TShFileStorage;
class TShKey;
class TShSSHChannel;
class TShSSHClient;

class TSSHConnection
{
public:
    static constexpr int FirstLocalPort = 4217;
    static constexpr int PortsTried = 20;

    // Known host keys are kept in the program's data folder.
    TSSHConnection();
    // With known host keys in the given folder.
    explicit TSSHConnection(const QString &keyFolder);
    ~TSSHConnection();
    TSSHConnection(const TSSHConnection &) = delete;
    TSSHConnection &operator=(const TSSHConnection &) = delete;

    // Logs on to the SSH server and starts forwarding from a free local port. A failure closes
    // what was opened and says which side failed: the SSH server that cannot be reached, or
    // that refused the logon.
    void Connect();
    // The channel first, then the client; harmless on a closed tunnel.
    void Disconnect();
    // False once the SSH connection has failed or closed since the last Connect.
    bool IsForwarding() const;
    // The name the SSH server's host key is filed under: the host and the port, as
    // "[host]:port". For port 22 a key filed under the host alone, as before, is still read.
    QString KnownHostName();
    // Why the SSH server refused to forward the last local connection it refused since
    // Connect, naming the server and the port; empty when it refused none.
    QString ForwardFailure() const;

    QString Host;
    int Port = 0;
    QString User;
    QString Password;
    // "Password" logs on by password; any other text by public key.
    QString AuthenticationKind = QStringLiteral("Password");
    int LocalPort = FirstLocalPort;
    int DestinationPort = 0;

    TShSSHClient &Client() { return *FClient; }
    TShFileStorage &KeyStore() { return *FKeyStore; }

private:
    void ConfigureClient();
    void ValidateServerKey(TShKey &key, bool &accept);
    void FindFreeLocalPort();
    void ConnectionFailed(const QString &message);
    void ForwardRefused(const std::exception &error);
    void ConnectClient();
    QString ServerAddress() const;

    std::unique_ptr<TShFileStorage> FKeyStore;
    std::unique_ptr<TShSSHClient> FClient;
    std::unique_ptr<TShSSHChannel> FChannel;
    std::unique_ptr<TShKey> FAcceptedKey;
    std::atomic<bool> FFailed = false; // set on the client's receive thread
    mutable std::mutex FForwardLock; // the listener's thread sets the failure
    QString FForwardFailure;
};

} // namespace tolvane
