/*
 * Connects tests to a real SSH server described by environment variables. RigMissing gives the
 * reason why the rig cannot be used, or an empty string if it can. RigParameter turns the
 * variables into connection settings, which a test may change before it builds a TRigConnection
 * from them.
 */
#include "ShRigConnection.h"
#include "ShKeyFiles.h"

#include "ssh/ShRNG.h"
#include "ssh/ShSSHSocket.h"

#include <cstdlib>

namespace tolvane::test {

QString RigValue(const char *name)
{
    const char *value = std::getenv(name);
    return value ? QString::fromUtf8(value) : QString();
}

int RigPort(const char *name)
{
    // An unset or non-numeric variable gives 0, which RigMissing takes to mean that no rig is
    // running.
    return RigValue(name).toInt();
}

QString RigMissing()
{
    if (!RigPort("TOLVANE_SSH_RIG_PORT"))
        return QStringLiteral("the SSH rig is not running (tests/rig/sshd.sh)");
    if (RigValue("TOLVANE_SSH_RIG_USER").isEmpty())
        return QStringLiteral("the SSH rig has no test account (not started as root)");
    return {};
}

std::unique_ptr<TSshConnectionParameter> RigParameter(TShSSHClientInfo &info)
{
    auto parameter = std::make_unique<TSshConnectionParameter>();
    parameter->Random = &ShRandom();
    parameter->HostKeyAlgorithms = QStringLiteral("rsa-sha2-512,rsa-sha2-256,ssh-rsa");
    parameter->CompressionClient = QStringLiteral("none,zlib,zlib@openssh.com");
    parameter->CompressionServer = parameter->CompressionClient;
    parameter->User = RigValue("TOLVANE_SSH_RIG_USER");
    parameter->Password = RigValue("TOLVANE_SSH_RIG_PASSWORD");
    parameter->ClientVersion = QStringLiteral("SSH-2.0-Varnock-1.1");
    parameter->Timeout = 15000;
    // Only the address is stored, so info must outlive every use of the parameter.
    parameter->Info = &info;
    for (const TShSymmetricAlgorithm cipher : {saAES128CTR, saAES256CTR, saBlowfish, saCast128,
                                              saAES128, saTripleDES}) {
        info.CiphersClient().AddCipher(cipher);
        info.CiphersServer().AddCipher(cipher);
    }
    // Every host key the rig knows is accepted unless a test says otherwise.
    parameter->OnServerKeyValidate = [](TShKey &, bool &accept) { accept = true; };
    return parameter;
}

void RigHostKey(const QString &type, TShKey &key)
{
    // A type of "rsa" reads host_rsa_key.pub from the rig's directory.
    ImportOpenSshPublicKey(RigValue("TOLVANE_SSH_RIG_DIR") + QStringLiteral("/host_") + type
                               + QStringLiteral("_key.pub"),
                           key);
}

TRigConnection::TRigConnection(int port, const TSshConnectionParameter &parameter,
                               std::shared_ptr<ISSHConnectionEventReceiver> receiver)
{
    // The SSH connection runs over Sock, so the TCP connection has to stand before Connect is
    // called.
    TPlainSocket::ConnectWithTimeout(Sock, "127.0.0.1", port, parameter.Timeout);
    Connection = std::make_unique<TSsh2Connection>(parameter, std::move(receiver));
    Connection->Connect(Sock);
}

TRigConnection::~TRigConnection()
{
    // The connection was given Sock, so it is destroyed first, while the socket is still open.
    Connection.reset();
    Sock.Close();
}

} // namespace tolvane::test
