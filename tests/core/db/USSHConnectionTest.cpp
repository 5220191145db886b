// The SSH tunnel against the rig of tests/rig/sshd.sh: host-key questions, a changed key, the
// free-port search, and data through the tunnel to the echo server.
#include "core/db/logon/USSHConnection.h"

#include "platform/UPrompter.h"
#include "ssh/ShCLRSocket.h"
#include "ssh/ShSSHClient.h"
#include "ssh/ShSSHSocket.h"
#include "ssh/ShStorage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tolvane {

namespace {

QString Rig(const char *name)
{
    const char *value = std::getenv(name);
    return value ? QString::fromUtf8(value) : QString();
}

// Answers every question as told and keeps the questions.
class TScriptedPrompter : public IPrompter
{
public:
    int MessageDlg(const QString &text, TMsgDlgType, TMsgDlgButtons buttons) override
    {
        Questions << text;
        Buttons = buttons;
        return Answer ? mrOk : mrCancel;
    }
    TMsgDlgButtons Buttons = 0;
    int ShowModal(QDialog &) override { return mrCancel; }
    QStringList Questions;
    bool Answer = true;
};

class TSSHConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (Rig("TOLVANE_SSH_RIG_USER").isEmpty())
            GTEST_SKIP() << "the SSH rig with its test account is not running (tests/rig/sshd.sh)";
        auto prompter = std::make_unique<TScriptedPrompter>();
        FPrompter = prompter.get();
        FPrevious = SetPrompter(std::move(prompter));
    }
    void TearDown() override
    {
        if (FPrevious)
            SetPrompter(std::move(FPrevious));
    }

    std::unique_ptr<TSSHConnection> Tunnel(const char *portVariable = "TOLVANE_SSH_RIG_PORT")
    {
        auto tunnel = std::make_unique<TSSHConnection>(FKeys.path());
        tunnel->Host = QStringLiteral("127.0.0.1");
        tunnel->Port = Rig(portVariable).toInt();
        tunnel->User = Rig("TOLVANE_SSH_RIG_USER");
        tunnel->Password = Rig("TOLVANE_SSH_RIG_PASSWORD");
        tunnel->DestinationPort = Rig("TOLVANE_SSH_RIG_ECHO_PORT").toInt();
        return tunnel;
    }

    QTemporaryDir FKeys;
    TScriptedPrompter *FPrompter = nullptr; // owned by the prompter slot while the test runs
    std::unique_ptr<IPrompter> FPrevious;
};

// A key of the rig's ".pub" files, as the server would send it.
void ReadPublicKey(const QString &file, TShKey &key)
{
    QFile publicFile(Rig("TOLVANE_SSH_RIG_DIR") + QLatin1Char('/') + file);
    ASSERT_TRUE(publicFile.open(QIODevice::ReadOnly));
    const QByteArray blob = QByteArray::fromBase64(publicFile.readAll().split(' ').value(1));
    TShKeyUtils::ImportPublicBlob(key, TBytes(blob.begin(), blob.end()));
}

QByteArray EchoThrough(int port, const QByteArray &text)
{
    Socket socket;
    TPlainSocket::ConnectWithTimeout(socket, "127.0.0.1", port, 15000);
    const TBytes data(text.begin(), text.end());
    socket.Send(data, 0, 0, int(data.size()));
    TBytes back(data.size());
    int total = 0;
    while (total < int(back.size()) && socket.WaitForData(15000)) {
        const int n = socket.Receive(back, total, 0, int(back.size()) - total);
        if (n <= 0)
            break;
        total += n;
    }
    return QByteArray(reinterpret_cast<const char *>(back.data()), total);
}

} // namespace

TEST_F(TSSHConnectionTest, NewServerIsAskedOnceThenKnown)
{
    FPrompter->Answer = false;
    auto tunnel = Tunnel();
    EXPECT_THROW(tunnel->Connect(), Exception);
    EXPECT_FALSE(tunnel->IsForwarding());
    ASSERT_EQ(FPrompter->Questions.size(), 1);
    EXPECT_TRUE(FPrompter->Questions[0].startsWith(
        QStringLiteral("The authenticity of server can not be verified.\r\n"
                       "Fingerprint for the key received from server: ")));
    EXPECT_TRUE(FPrompter->Questions[0].endsWith(
        QStringLiteral(" bits.\r\nAre you sure you want to continue connecting?")));
    EXPECT_EQ(FPrompter->Buttons, mbOK | mbCancel);

    FPrompter->Answer = true;
    tunnel->Connect();
    EXPECT_TRUE(tunnel->IsForwarding());
    EXPECT_EQ(FPrompter->Questions.size(), 2);
    EXPECT_EQ(EchoThrough(tunnel->LocalPort, "through the tunnel"), "through the tunnel");
    tunnel->Disconnect();
    EXPECT_FALSE(tunnel->IsForwarding());
    tunnel->Disconnect(); // a closed tunnel stays closed

    // A new tunnel object reads the stored key and asks nothing.
    auto again = Tunnel();
    again->Connect();
    EXPECT_EQ(FPrompter->Questions.size(), 2);
}

TEST_F(TSSHConnectionTest, ChangedHostKeyIsRefusedWithBothFingerprints)
{
    // Another server's key stored under the rig's name: the rig's DSA host key.
    TShKey stranger;
    TShKey presented;
    ReadPublicKey(QStringLiteral("host_dsa_key.pub"), stranger);
    ReadPublicKey(QStringLiteral("host_rsa_key.pub"), presented);
    stranger.SetKeyName(Tunnel()->KnownHostName());
    {
        TShFileStorage storage;
        storage.SetPath(FKeys.path());
        storage.GetKeys()->Add(&stranger);
    }
    auto tunnel = Tunnel();
    try {
        tunnel->Connect();
        FAIL() << "a changed host key was accepted";
    } catch (const Exception &error) {
        const QString message = error.Message();
        EXPECT_TRUE(message.contains(QStringLiteral("127.0.0.1:") + Rig("TOLVANE_SSH_RIG_PORT")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(stranger.GetFingerprint(1))) << message.toStdString();
        EXPECT_TRUE(message.contains(presented.GetFingerprint(1))) << message.toStdString();
        // The way forward: the file to remove.
        const QString file = FKeys.path() + QStringLiteral("/[127.0.0.1]:") +
                             Rig("TOLVANE_SSH_RIG_PORT") + QStringLiteral(".key");
        EXPECT_TRUE(message.contains(QStringLiteral("remove the file ") + file))
            << message.toStdString();
        EXPECT_TRUE(QFile::exists(file));
    }
    EXPECT_TRUE(FPrompter->Questions.isEmpty());
    EXPECT_FALSE(tunnel->IsForwarding());
    EXPECT_FALSE(tunnel->Client().GetConnected());
}

// A stored key for the server that cannot be read is said as such, naming its file, before the
// question of a first contact; the key the user then accepts takes its place.
TEST_F(TSSHConnectionTest, ADamagedStoredKeyIsSaidAsSuch)
{
    const QString address = QStringLiteral("127.0.0.1:") + Rig("TOLVANE_SSH_RIG_PORT");
    const QString file = FKeys.path() + QStringLiteral("/[") + QStringLiteral("127.0.0.1]:") +
                         Rig("TOLVANE_SSH_RIG_PORT") + QStringLiteral(".key");
    {
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a key");
    }
    FPrompter->Answer = false;
    auto tunnel = Tunnel();
    EXPECT_THROW(tunnel->Connect(), Exception);
    ASSERT_EQ(FPrompter->Questions.size(), 1);
    const QString question = FPrompter->Questions[0];
    EXPECT_TRUE(question.startsWith(QStringLiteral("The stored host key of the SSH server ") +
                                    address + QStringLiteral(" could not be read (") + file))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral(".key).\r\nThe authenticity of server can not be "
                                                 "verified.\r\nFingerprint for the key received "
                                                 "from server: ")))
        << question.toStdString();
    EXPECT_TRUE(question.endsWith(QStringLiteral("Are you sure you want to continue connecting?")));

    FPrompter->Answer = true;
    tunnel->Connect();
    EXPECT_TRUE(tunnel->IsForwarding());
    tunnel->Disconnect();
    auto again = Tunnel();
    again->Connect();
    EXPECT_EQ(FPrompter->Questions.size(), 2);
}

// A changed host key is refused, naming the file to remove; once the user removes it, the next
// connect of the same window asks about the server's key as on a first contact.
TEST_F(TSSHConnectionTest, ARemovedKeyFileIsForgottenByTheNextConnect)
{
    const QString name = QStringLiteral("[127.0.0.1]:") + Rig("TOLVANE_SSH_RIG_PORT");
    TShKey stranger;
    ReadPublicKey(QStringLiteral("host_dsa_key.pub"), stranger);
    stranger.SetKeyName(name);
    {
        TShFileStorage storage;
        storage.SetPath(FKeys.path());
        storage.GetKeys()->Add(&stranger);
    }
    const QString file = FKeys.path() + u'/' + name + QStringLiteral(".key");
    auto tunnel = Tunnel();
    try {
        tunnel->Connect();
        ADD_FAILURE() << "a changed key was taken";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("has changed"))) << error.Message().toStdString();
        EXPECT_TRUE(error.Message().contains(file)) << error.Message().toStdString();
    }
    EXPECT_TRUE(FPrompter->Questions.isEmpty());
    ASSERT_TRUE(QFile::remove(file));
    FPrompter->Answer = true;
    tunnel->Connect();
    EXPECT_TRUE(tunnel->IsForwarding());
    ASSERT_EQ(FPrompter->Questions.size(), 1);
    EXPECT_TRUE(FPrompter->Questions[0].startsWith(
        QStringLiteral("The authenticity of server can not be verified.")));
    tunnel->Disconnect();
}

// Two SSH servers on one host each have their own known key: the key of the server on another
// port, filed under the host alone as before, is not taken for this one's.
TEST_F(TSSHConnectionTest, HostKeysAreKnownByHostAndPort)
{
    TShKey stranger;
    ReadPublicKey(QStringLiteral("host_dsa_key.pub"), stranger);
    stranger.SetKeyName(QStringLiteral("127.0.0.1"));
    {
        TShFileStorage storage;
        storage.SetPath(FKeys.path());
        storage.GetKeys()->Add(&stranger);
    }
    auto tunnel = Tunnel();
    tunnel->Connect();
    EXPECT_TRUE(tunnel->IsForwarding());
    EXPECT_EQ(FPrompter->Questions.size(), 1); // a new server: asked, not refused
    EXPECT_TRUE(QFile::exists(FKeys.path() + QStringLiteral("/[127.0.0.1]:") +
                              Rig("TOLVANE_SSH_RIG_PORT") + QStringLiteral(".key")));
    EXPECT_TRUE(QFile::exists(FKeys.filePath(QStringLiteral("127.0.0.1.key"))));
}

// Each failure names the side that failed in the system's words: the SSH server that cannot be
// reached, the SSH server that refused the user, the SSH server that would not forward to the
// database port. A failed connect leaves nothing open.
TEST_F(TSSHConnectionTest, FailuresNameTheSideThatFailed)
{
    const QString server = QStringLiteral("127.0.0.1:") + Rig("TOLVANE_SSH_RIG_PORT");
    int closedPort = 0;
    {
        Socket probe;
        probe.Bind(IPEndPoint(IPAddress::Parse("127.0.0.1"), 0));
        closedPort = probe.LocalEndPoint()->Port();
    }
    const auto failure = [](TSSHConnection &tunnel) {
        try {
            tunnel.Connect();
        } catch (const Exception &error) {
            EXPECT_FALSE(tunnel.IsForwarding());
            EXPECT_FALSE(tunnel.Client().GetConnected());
            return error.Message();
        }
        return QStringLiteral("connected");
    };
    auto wrongPassword = Tunnel();
    wrongPassword->Password = QStringLiteral("wrong");
    EXPECT_EQ(failure(*wrongPassword),
              QStringLiteral("The SSH server ") + server + QStringLiteral(" refused the logon of user ") +
                  Rig("TOLVANE_SSH_RIG_USER") + QStringLiteral(": Authentication failed"));
    auto down = Tunnel();
    down->Port = closedPort;
    EXPECT_EQ(failure(*down), QStringLiteral("Cannot reach the SSH server 127.0.0.1:%1: "
                                             "Connection refused")
                                  .arg(closedPort));

    auto refusing = Tunnel();
    refusing->DestinationPort = closedPort;
    refusing->Connect();
    EXPECT_TRUE(refusing->ForwardFailure().isEmpty());
    Socket local;
    TPlainSocket::ConnectWithTimeout(local, "127.0.0.1", refusing->LocalPort, 15000);
    TBytes byte(1);
    // The server's refusal closes the local connection, and is known by then.
    EXPECT_TRUE(local.WaitForData(15000));
    int received = 1;
    try {
        received = local.Receive(byte, 0, 0, 1);
    } catch (const Exception &) {
        received = -1; // reset rather than closed
    }
    EXPECT_LE(received, 0);
    const QString refused = refusing->ForwardFailure();
    EXPECT_TRUE(refused.startsWith(QStringLiteral("The SSH server ") + server +
                                   QStringLiteral(" did not forward the connection to port ") +
                                   QString::number(closedPort) + QStringLiteral(": ")))
        << refused.toStdString();
}

// Keys filed before under the host alone are still read for the standard port.
TEST(TSSHConnectionKeys, KnownHostNameKeepsTheOldNameForPort22)
{
    QTemporaryDir keys;
    const struct
    {
        int port;
        bool oldFile;
        const char *name;
    } cases[] = {
        {22, false, "[gate.example.com]:22"},
        {0, false, "[gate.example.com]:22"},
        {2222, false, "[gate.example.com]:2222"},
        {2222, true, "[gate.example.com]:2222"},
        {22, true, "gate.example.com"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.oldFile) {
            QFile old(keys.filePath(QStringLiteral("gate.example.com.key")));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        }
        TSSHConnection probe(keys.path());
        probe.Host = QStringLiteral("gate.example.com");
        probe.Port = c.port;
        EXPECT_EQ(probe.KnownHostName(), QLatin1String(c.name));
    }
}

TEST_F(TSSHConnectionTest, TakenPortsAreSkipped)
{
    // Two adjacent ports of our own below the ephemeral range, away from the ports the tunnels
    // of tests running beside this one take from FirstLocalPort on.
    const auto localhost = IPAddress::Parse("127.0.0.1");
    std::unique_ptr<Socket> first;
    std::unique_ptr<Socket> second;
    int base = 21000;
    for (;; base += 3) {
        ASSERT_LT(base, 32000) << "no two adjacent free ports";
        try {
            first = std::make_unique<Socket>();
            first->Bind(IPEndPoint(localhost, base));
            second = std::make_unique<Socket>();
            second->Bind(IPEndPoint(localhost, base + 1));
            break;
        } catch (const Exception &) {
            // taken by somebody else: try further on
        }
    }
    first->Listen(1);
    second->Listen(1);
    auto tunnel = Tunnel();
    tunnel->LocalPort = base;
    tunnel->Connect();
    EXPECT_EQ(tunnel->LocalPort, base + 2);
    EXPECT_EQ(EchoThrough(tunnel->LocalPort, "skip"), "skip");
}

} // namespace tolvane
