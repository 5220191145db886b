// The database rig reached through the SSH tunnel: the CLI binding connects to 127.0.0.1 at the
// tunnel's local port and runs a query. Skips unless both rigs (postgres.sh and sshd.sh) run.
#include "CliTestSupport.h"

#include "core/base/ULog.h"
#include "core/db/logon/USSHConnection.h"
#include "platform/UPrompter.h"
#include "ssh/ShClient.h"
#include "ssh/ShSSH2Connection.h"
#include "ssh/ShSSHClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Installed through SetPrompter around each Connect() so that the login runs with nobody at the
// screen. The answers depend only on the buttons offered, never on the text of the question.
class TAcceptingPrompter : public IPrompter
{
public:
    // OK to a host key's question, Yes to any other.
    int MessageDlg(const QString &, TMsgDlgType, TMsgDlgButtons buttons) override
    {
        return buttons & mbOK ? mrOk : mrYes;
    }
    // A modal dialog counts as cancelled at once, so a test cannot hang on one; the login has to
    // work from the User and Password set on the tunnel.
    int ShowModal(QDialog &) override { return mrCancel; }
};

// Stands between the client and the SSH server on a loopback port of its own and passes one
// connection through, until Reset() drops it with a TCP reset, as a server that goes away does.
class TResettingRelay
{
public:
    explicit TResettingRelay(int serverPort) : FServerPort(serverPort)
    {
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 lets the system pick a free port. getsockname() then writes the chosen one back
        // into address, where FPort is read from.
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof(address);
        if (::bind(FListener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
            || ::listen(FListener, 1) != 0
            || ::getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("relay: no listening port");
        FPort = ntohs(address.sin_port);
        // Started last, once the socket listens and FPort is known: the thread uses the listener
        // from its first step, and a client may connect as soon as the constructor returns.
        FThread = std::thread([this] { Run(); });
    }
    // The thread is joined before the listener is closed, since Run() may still be polling it.
    // While the thread waits in a poll, it sees the flag within about 100 ms.
    ~TResettingRelay()
    {
        FStop = true;
        FThread.join();
        ::close(FListener);
    }
    int Port() const { return FPort; }
    // Only raises a flag. The relay's thread drops the connection later, at its next look at the
    // flag, so a caller has to wait for the effect.
    void Reset() { FReset = true; }

private:
    static sockaddr_in Loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    // Bounded by the stop flag: every wait is a short poll.
    void Run()
    {
        pollfd waiting{FListener, POLLIN, 0};
        // A timeout (0) and an error (-1) both go round again; only a waiting connection or the
        // stop flag ends the loop.
        while (!FStop && ::poll(&waiting, 1, 100) <= 0) {
        }
        if (FStop)
            return;
        // Accepts once. When this connection ends, the thread ends too, and later clients are not
        // served.
        const int client = ::accept(FListener, nullptr, nullptr);
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = Loopback(FServerPort);
        if (::connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0)
            Pump(client, server);
        if (FReset) {
            // Lingering switched on with a time of 0 makes close() send a reset instead of the
            // usual orderly end. It is set on the client's side only, and not when the relay
            // merely stops or an end closes by itself.
            const linger hard{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
        }
        ::close(client);
        ::close(server);
    }
    void Pump(int client, int server)
    {
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[16384];
        while (!FStop && !FReset) {
            // The 100 ms limit brings an idle connection back to the two flags.
            if (::poll(ends, 2, 100) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                // POLLHUP and POLLERR are reported without being asked for. They lead to recv() as
                // well, whose result of 0 or -1 then ends the pump.
                if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(ends[i].fd, buffer, sizeof(buffer), 0);
                // 1 - i is the opposite end: what client (0) sends goes to server (1), and the
                // reverse. MSG_NOSIGNAL turns a write to a closed peer into an error return;
                // otherwise SIGPIPE would end the whole test program.
                if (n <= 0 || ::send(ends[1 - i].fd, buffer, size_t(n), MSG_NOSIGNAL) != n)
                    return;
            }
        }
    }

    int FServerPort;
    int FListener = -1;
    int FPort = 0;
    // Both flags are set by the test's thread and read by the relay's, hence atomic.
    std::atomic<bool> FStop = false;
    std::atomic<bool> FReset = false;
    std::thread FThread;
};

} // namespace

TEST(TTunnelRigTest, QueryThroughTheTunnelReachesTheDatabase)
{
    TRigLogon logon;
    if (!RigLogon(logon) || qEnvironmentVariable("TOLVANE_SSH_RIG_USER").isEmpty())
        GTEST_SKIP() << "the database rig and the SSH rig must both run (tests/rig/*.sh)";
    auto previous = SetPrompter(std::make_unique<TAcceptingPrompter>());
    QTemporaryDir keys;
    TSSHConnection tunnel(keys.path());
    tunnel.Host = QStringLiteral("127.0.0.1");
    tunnel.Port = qEnvironmentVariable("TOLVANE_SSH_RIG_PORT").toInt();
    tunnel.User = qEnvironmentVariable("TOLVANE_SSH_RIG_USER");
    tunnel.Password = qEnvironmentVariable("TOLVANE_SSH_RIG_PASSWORD");
    tunnel.DestinationPort = logon.Port;
    tunnel.Connect();
    SetPrompter(std::move(previous));
    ASSERT_TRUE(tunnel.IsForwarding());

    // Uses the tunnel's local port, not logon.Port, so the query cannot reach the database around
    // the tunnel. LocalPort is read after Connect().
    auto connection = NewConnection(logon.Database, QStringLiteral("127.0.0.1"), tunnel.LocalPort,
                                    logon.User, logon.Password);
    connection->Connect(QString());
    auto recordSet = OpenAsText(*connection, QStringLiteral("SELECT current_database(), 6 * 7"));
    EXPECT_EQ(FieldText(*recordSet, 0, 0), logon.Database);
    EXPECT_EQ(FieldText(*recordSet, 0, 1), QStringLiteral("42"));
    // Taken down from the inside out: the record set before its connection, the connection before
    // the tunnel that carries it.
    recordSet.reset();
    connection->Disconnect();
    tunnel.Disconnect();
    EXPECT_FALSE(tunnel.IsForwarding());
}

TEST(TTunnelRigTest, ATunnelWhoseServerIsGoneNoLongerForwards)
{
    if (qEnvironmentVariable("TOLVANE_SSH_RIG_USER").isEmpty())
        GTEST_SKIP() << "the SSH rig must run (tests/rig/sshd.sh)";
    auto previous = SetPrompter(std::make_unique<TAcceptingPrompter>());
    QTemporaryDir keys;
    // A folder made before with the usual mode becomes private once a key is kept in it.
    QFile::setPermissions(keys.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           | QFile::ReadGroup | QFile::ExeGroup
                                           | QFile::ReadOther | QFile::ExeOther);
    TSSHConnection tunnel(keys.path());
    tunnel.Host = QStringLiteral("127.0.0.1");
    tunnel.Port = qEnvironmentVariable("TOLVANE_SSH_RIG_PORT").toInt();
    tunnel.User = qEnvironmentVariable("TOLVANE_SSH_RIG_USER");
    tunnel.Password = qEnvironmentVariable("TOLVANE_SSH_RIG_PASSWORD");
    tunnel.DestinationPort = tunnel.Port + 4; // the rig's echo server
    tunnel.Connect();
    SetPrompter(std::move(previous));
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                        | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFile::permissions(keys.path()) & others);
    ASSERT_TRUE(tunnel.IsForwarding());
    // The transport ends under the tunnel, as when the server goes away.
    TShClientUtils::Forwarder(tunnel.Client())->Connection()->Disconnect(QStringLiteral("gone"));
    // tunnel.Disconnect() was not called, so the tunnel has to notice the loss of its transport
    // itself.
    EXPECT_FALSE(tunnel.IsForwarding());
}

TEST(TTunnelRigTest, AnErrorAfterTheLoginIsLoggedAndEndsTheForwarding)
{
    if (qEnvironmentVariable("TOLVANE_SSH_RIG_USER").isEmpty())
        GTEST_SKIP() << "the SSH rig must run (tests/rig/sshd.sh)";
    const int serverPort = qEnvironmentVariable("TOLVANE_SSH_RIG_PORT").toInt();
    // Declared before the tunnel and so destroyed after it: the relay outlives the connection it
    // carries.
    TResettingRelay relay(serverPort);
    auto previous = SetPrompter(std::make_unique<TAcceptingPrompter>());
    QTemporaryDir keys;
    TSSHConnection tunnel(keys.path());
    tunnel.Host = QStringLiteral("127.0.0.1");
    tunnel.Port = relay.Port();
    tunnel.User = qEnvironmentVariable("TOLVANE_SSH_RIG_USER");
    tunnel.Password = qEnvironmentVariable("TOLVANE_SSH_RIG_PASSWORD");
    // Counted from the server's own port; the relay's port, which the tunnel connects to, is an
    // arbitrary one.
    tunnel.DestinationPort = serverPort + 4; // the rig's echo server
    tunnel.Connect();
    SetPrompter(std::move(previous));
    ASSERT_TRUE(tunnel.IsForwarding());
    // Emptied after the login, so a match found below was logged after it.
    TDebugHelper::ClearLog();

    relay.Reset();
    const QString logged = QStringLiteral("SSH tunnel to 127.0.0.1 failed: ");
    QElapsedTimer waited;
    waited.start();
    // The reset arrives through other threads, so the log is polled every 20 ms for at most 10
    // seconds. On a timeout the check below fails and prints the whole log.
    while (!TDebugHelper::GetLogText().contains(logged) && waited.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_TRUE(TDebugHelper::GetLogText().contains(logged))
        << TDebugHelper::GetLogText().toStdString();
    EXPECT_FALSE(tunnel.IsForwarding());
}
