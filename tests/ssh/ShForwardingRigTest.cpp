// The client component and local port forwarding against the rig: connections through the
// local port to the echo server, the limit of 32, and a disconnect while data flows.
#include "ShKeyFiles.h"
#include "ShRigConnection.h"
#include "ShTestUtil.h"

#include "ssh/ShCLRSocket.h"
#include "ssh/ShClient.h"
#include "ssh/ShConsts.h"
#include "ssh/ShSSH2Connection.h"
#include "ssh/ShSSHChannel.h"
#include "ssh/ShSSHClient.h"
#include "ssh/ShSSHSocket.h"
#include "ssh/ShStorage.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace tolvane {

using namespace test;

namespace {

constexpr int Patience = 15000;

// A destination that never takes a connection: a listener whose accept queue is full drops
// further attempts, so the server's connect to it, and with it the channel's open, hangs.
class TFullListener
{
public:
    TFullListener()
    {
        FListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(FListener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            listen(FListener, 0) != 0 ||
            getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            ADD_FAILURE() << "no listener";
        FPort = ntohs(address.sin_port);
        for (int &filler : FFillers) {
            filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
        }
    }
    ~TFullListener()
    {
        for (int filler : FFillers)
            close(filler);
        close(FListener);
    }
    int Port() const { return FPort; }

private:
    int FListener = -1;
    int FFillers[3] = {-1, -1, -1};
    int FPort = 0;
};

class TShForwardingRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = RigMissing();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        FStorage.SetPath(FFolder.path());
        FClient.SetKeyStorage(&FStorage);
        FClient.SetHostName(QStringLiteral("127.0.0.1"));
        FClient.SetPort(RigPort("TOLVANE_SSH_RIG_PORT"));
        FClient.SetUser(RigValue("TOLVANE_SSH_RIG_USER"));
        FClient.SetPassword(RigValue("TOLVANE_SSH_RIG_PASSWORD"));
        FClient.OnServerKeyValidate = [this](TShSSHClient &, TShKey &, bool &accept) {
            ++FAsked;
            accept = FAccept;
        };
        FChannel.SetClient(&FClient);
        FChannel.SetDestHost(QStringLiteral("127.0.0.1"));
        FChannel.SetDestPort(RigPort("TOLVANE_SSH_RIG_ECHO_PORT"));
        FChannel.SetTimeout(15);
        FChannel.OnSocketDisconnect = [this](TShSSHChannel &, const sockaddr_in &) { ++FSocketsClosed; };
    }

    // A local connection to the forwarded port.
    std::unique_ptr<Socket> Dial()
    {
        auto socket = std::make_unique<Socket>();
        TPlainSocket::ConnectWithTimeout(*socket, "127.0.0.1", FChannel.ListeningPort(), Patience);
        return socket;
    }

    static void Send(Socket &socket, const QByteArray &text)
    {
        const TBytes data(text.begin(), text.end());
        socket.Send(data, 0, 0, int(data.size()));
    }

    // Up to size bytes; fewer when the far end closed or went quiet.
    static QByteArray Read(Socket &socket, qsizetype size)
    {
        TBytes back(std::size_t(size), 0);
        int total = 0;
        while (total < int(back.size()) && socket.WaitForData(Patience)) {
            const int n = socket.Receive(back, total, 0, int(back.size()) - total);
            if (n <= 0)
                break;
            total += n;
        }
        return QByteArray(reinterpret_cast<const char *>(back.data()), total);
    }

    // Sends the text and reads it back; the text read (short when the far end closed).
    static QByteArray Echo(Socket &socket, const QByteArray &text)
    {
        Send(socket, text);
        return Read(socket, text.size());
    }

    QTemporaryDir FFolder;
    TShFileStorage FStorage;
    TShSSHClient FClient;
    TShSSHChannel FChannel;
    std::unique_ptr<TShKey> FStoredKey; // the storage lists it; it leaves the list first
    std::atomic<int> FAsked{0};
    bool FAccept = true;
    std::atomic<int> FSocketsClosed{0};
};

} // namespace

TEST_F(TShForwardingRigTest, HostKeyIsAskedUntilTheStorageKnowsIt)
{
    FAccept = false;
    EXPECT_EQ(ErrorOf([&] { FClient.Connect(); }), SHostKeyNotVerified);
    EXPECT_EQ(FAsked, 1);
    EXPECT_FALSE(FClient.GetConnected());

    // Accepted once: the handler stores it, and the next connect does not ask.
    FAccept = true;
    FClient.OnServerKeyValidate = [this](TShSSHClient &client, TShKey &key, bool &accept) {
        ++FAsked;
        FStoredKey = std::make_unique<TShKey>();
        FStoredKey->Assign(key);
        FStoredKey->SetKeyName(client.HostName());
        FStorage.GetKeys()->Add(FStoredKey.get());
        accept = true;
    };
    FClient.Connect();
    EXPECT_TRUE(FClient.GetConnected());
    EXPECT_EQ(FAsked, 2);
    FClient.Disconnect();
    FClient.Connect();
    EXPECT_EQ(FAsked, 2);
    // Setting a value it already has keeps the connection; another value closes it.
    FClient.SetPort(FClient.Port());
    EXPECT_TRUE(FClient.GetConnected());
    FClient.SetUser(QStringLiteral("nobody"));
    EXPECT_FALSE(FClient.GetConnected());
}

TEST_F(TShForwardingRigTest, ConnectionsThroughTheLocalPortReachTheEchoServer)
{
    FChannel.Connect();
    ASSERT_TRUE(FChannel.GetConnected());
    ASSERT_GT(FChannel.ListeningPort(), 0);
    for (int round = 0; round < 3; ++round) {
        auto socket = Dial();
        EXPECT_EQ(Echo(*socket, "hello through the tunnel " + QByteArray::number(round)),
                  "hello through the tunnel " + QByteArray::number(round));
    }
    // A program that connects and leaves at once leaves no pumps behind. Its flow only counts
    // once the channel behind it is open, so the wait is for all four closes to be told first.
    Dial().reset();
    for (int i = 0; i < 200 && (FSocketsClosed < 4 || FChannel.ActiveFlows() > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(FSocketsClosed, 4);
    EXPECT_EQ(FChannel.ActiveFlows(), 0);
    FChannel.Disconnect();
    EXPECT_FALSE(FChannel.GetConnected());
    EXPECT_TRUE(FClient.GetConnected());
}

TEST_F(TShForwardingRigTest, ChannelsOpenWithTheDefaultWindowAndCarryManyWindowsOfData)
{
    FChannel.Connect();
    ASSERT_TRUE(FChannel.GetConnected());
    const TSsh2Connection *connection = TShClientUtils::Forwarder(FClient)->Connection();
    EXPECT_EQ(connection->Parameter().WindowSize, 131072);

    // Eight windows each way: the server goes on as the reader gives the window back.
    QByteArray text(8 * 131072, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = char('a' + i % 26);
    auto socket = Dial();
    std::thread sender([&] { Send(*socket, text); });
    const QByteArray back = Read(*socket, text.size());
    sender.join();
    EXPECT_EQ(back, text);
}

TEST_F(TShForwardingRigTest, TheThirtyThirdConnectionIsRefused)
{
    FChannel.Connect();
    std::vector<std::unique_ptr<Socket>> open;
    for (int i = 0; i < TShSSHChannel::MaxFlows; ++i) {
        open.push_back(Dial());
        ASSERT_EQ(Echo(*open.back(), "x"), "x") << i;
    }
    EXPECT_EQ(FChannel.ActiveFlows(), TShSSHChannel::MaxFlows);
    const int closedBefore = FSocketsClosed;
    auto refused = Dial();
    EXPECT_EQ(Echo(*refused, "y"), "");
    EXPECT_GT(FSocketsClosed, closedBefore);
    // One ends, and a new one is served again.
    open.front().reset();
    for (int i = 0; i < 200 && FChannel.ActiveFlows() >= TShSSHChannel::MaxFlows; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    auto next = Dial();
    EXPECT_EQ(Echo(*next, "z"), "z");
}

TEST_F(TShForwardingRigTest, DisconnectWithRunningPumpsLeavesNoThreadOrSocket)
{
    FClient.Connect(); // its socket's receive worker stays
    const int wrappersBefore = TDlThreadWrapper::LiveWrappers();
    FChannel.Connect();
    std::vector<std::unique_ptr<Socket>> open;
    std::atomic<bool> stop{false};
    std::vector<std::thread> talkers;
    for (int i = 0; i < 4; ++i) {
        open.push_back(Dial());
        Socket *socket = open.back().get();
        // Keeps data flowing both ways until the tunnel goes away under it.
        talkers.emplace_back([socket, &stop] {
            const TBytes block(8192, 0x61);
            TBytes back(8192);
            try {
                while (!stop && socket->Send(block, 0, 0, int(block.size())) >= 0)
                    if (socket->WaitForData(100) && socket->Receive(back, 0, 0, int(back.size())) <= 0)
                        break;
            } catch (const Exception &) {
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    FChannel.Disconnect();
    EXPECT_EQ(FChannel.ActiveFlows(), 0);
    EXPECT_EQ(TDlThreadWrapper::LiveWrappers(), wrappersBefore);
    FClient.Disconnect();
    stop = true;
    for (auto &talker : talkers)
        talker.join();
    // The local ends see the tunnel's sockets closed: nothing comes back, or the send fails.
    for (auto &socket : open) {
        QByteArray back;
        try {
            back = Echo(*socket, "after");
        } catch (const SocketException &) {
        }
        EXPECT_EQ(back, "");
    }
}

// Logging off while a forwarded connection waits for the server to open its channel: the open
// is given up at once, not after the channel's time-out, and it is no error of the forwarding.
TEST_F(TShForwardingRigTest, LogoffDuringAWaitingChannelOpenReturnsAtOnce)
{
    TFullListener destination;
    FChannel.SetDestPort(destination.Port());
    FChannel.SetTimeout(30);
    QStringList errors;
    std::mutex errorsLock;
    FChannel.OnError = [&](TShSSHChannel &, const std::exception &error) {
        const std::lock_guard lock(errorsLock);
        errors << ErrorMessage(error);
    };
    FClient.Connect();
    FChannel.Connect();
    auto local = Dial();
    TSsh2Connection *connection = TShClientUtils::Forwarder(FClient)->Connection();
    for (int i = 0; i < 600 && connection->ChannelCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_EQ(connection->ChannelCount(), 1); // the open is under way and unanswered
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(connection->ChannelCount(), 1);

    QElapsedTimer clock;
    clock.start();
    FChannel.Disconnect(); // the tunnel's logoff: the forwarding first, then the client
    FClient.Disconnect();
    EXPECT_LT(clock.elapsed(), 10000); // the open waits up to 30 seconds
    EXPECT_FALSE(FChannel.GetConnected());
    EXPECT_FALSE(FClient.GetConnected());
    const std::lock_guard lock(errorsLock);
    EXPECT_FALSE(errors.contains(QString::fromLatin1(SConnectionTimeout)));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    // The local end of the given-up connection is closed.
    QByteArray back;
    try {
        back = Echo(*local, "after");
    } catch (const SocketException &) {
    }
    EXPECT_EQ(back, "");
}

} // namespace tolvane
