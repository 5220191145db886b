// The channel component in direct mode against the rig's echo server: blocking use through the
// stream form, and non-blocking use with its reading and writing threads.
#include "ShRigConnection.h"
#include "ShTestUtil.h"

#include "ssh/ShConsts.h"
#include "ssh/ShSSH2Channel.h"
#include "ssh/ShSSHChannel.h"
#include "ssh/ShSSHClient.h"
#include "ssh/ShStorage.h"
#include "ssh/ShThread.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

namespace tolvane {

using namespace test;

namespace {

constexpr int Patience = 15000;

// Waits (in steps, up to the patience) until the condition holds.
bool Eventually(const std::function<bool()> &condition)
{
    for (int waited = 0; waited < Patience && !condition(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

class TShDirectChannelRigTest : public ::testing::Test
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
        FClient.OnServerKeyValidate = [](TShSSHClient &, TShKey &, bool &accept) { accept = true; };
        FChannel.SetClient(&FClient);
        FChannel.SetDirect(true);
        FChannel.SetDestHost(QStringLiteral("127.0.0.1"));
        FChannel.SetDestPort(RigPort("TOLVANE_SSH_RIG_ECHO_PORT"));
        FChannel.SetTimeout(15);
    }

    // Collects what arrives while the channel is non-blocking, as its handler reads it.
    void CollectAsync()
    {
        FChannel.OnAsyncReceive = [this](TShSSHCustomChannel &sender) {
            TBytes block(65536);
            const int count = sender.ReadNoWaitBuffer(block, int(block.size()));
            const std::lock_guard lock(FReceivedLock);
            FReceived.insert(FReceived.end(), block.begin(), block.begin() + count);
        };
        FChannel.OnAsyncError = [this](TShSSHCustomChannel &, const std::exception &error) {
            const std::lock_guard lock(FReceivedLock);
            FAsyncErrors.push_back(ErrorMessage(error).toStdString());
        };
    }

    std::size_t ReceivedSize()
    {
        const std::lock_guard lock(FReceivedLock);
        return FReceived.size();
    }

    QTemporaryDir FFolder;
    TShFileStorage FStorage;
    TShSSHClient FClient;
    TShSSHChannel FChannel;
    std::mutex FReceivedLock;
    TBytes FReceived;
    std::vector<std::string> FAsyncErrors;
};

} // namespace

TEST_F(TShDirectChannelRigTest, StreamFormWritesAndReadsThroughTheChannel)
{
    FChannel.Connect();
    ASSERT_TRUE(FChannel.GetConnected());
    // The channel's information knows the component that opened it.
    ASSERT_NE(FChannel.SshChannel()->Info(), nullptr);
    EXPECT_EQ(FChannel.SshChannel()->Info()->Channel(), &FChannel);
    ISequentialStream &stream = FChannel;
    const char text[] = "through the stream";
    std::uint32_t written = 0;
    EXPECT_EQ(stream.Write(text, sizeof text - 1, &written), 0);
    EXPECT_EQ(written, sizeof text - 1);
    // A read waits for the whole count it asks for, up to the channel's time-out.
    char back[64] = {};
    std::uint32_t read = 0;
    EXPECT_EQ(stream.Read(back, written, &read), 0);
    EXPECT_EQ(read, written);
    EXPECT_STREQ(back, text);
    // Without the count pointers the calls still move the bytes.
    EXPECT_EQ(stream.Write(text, 4, nullptr), 0);
    char again[5] = {};
    EXPECT_EQ(stream.Read(again, 4, nullptr), 0);
    EXPECT_STREQ(again, "thro");
}

TEST_F(TShDirectChannelRigTest, NonBlockingChannelKeepsAMegabyteEachWay)
{
    FClient.Connect(); // its socket's receive worker stays
    const int wrappersBefore = TDlThreadWrapper::LiveWrappers();
    FChannel.SetNonBlocking(true);
    CollectAsync();
    FChannel.Connect();
    ASSERT_TRUE(FChannel.GetConnected());
    TBytes data(1 << 20);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 7 + i / 251);
    // Written in pieces: each returns at once with its whole count.
    for (std::size_t offset = 0; offset < data.size(); offset += 100000) {
        const int count = int(std::min<std::size_t>(100000, data.size() - offset));
        EXPECT_EQ(FChannel.Write(data, int(offset), count), count);
    }
    EXPECT_TRUE(Eventually([&] { return ReceivedSize() >= data.size(); }));
    EXPECT_EQ(FChannel.GetOutCount(), 0);
    {
        const std::lock_guard lock(FReceivedLock);
        EXPECT_TRUE(FReceived == data);
        EXPECT_TRUE(FAsyncErrors.empty());
    }
    FChannel.Disconnect();
    EXPECT_FALSE(FChannel.GetConnected());
    // The sender's wrapper frees itself when its processing ends, on its own thread.
    EXPECT_TRUE(Eventually([&] { return TDlThreadWrapper::LiveWrappers() == wrappersBefore; }));
    EXPECT_EQ(FChannel.Write(data, 0, 16), 0); // no send buffer once disconnected
    EXPECT_TRUE(FClient.GetConnected());
}

TEST_F(TShDirectChannelRigTest, NonBlockingWriteToAClosedChannelReportsTheFailure)
{
    FChannel.SetNonBlocking(true);
    CollectAsync();
    FChannel.Connect();
    // End of data makes the echo server close; the server then closes the channel.
    FChannel.SshChannel()->SendEof();
    ASSERT_TRUE(Eventually([&] { return FChannel.SshChannel()->IsClosed(); }));
    const TBytes data = Text("too late");
    FChannel.Write(data, 0, int(data.size()));
    ASSERT_TRUE(Eventually([&] {
        const std::lock_guard lock(FReceivedLock);
        return !FAsyncErrors.empty();
    }));
    {
        const std::lock_guard lock(FReceivedLock);
        EXPECT_EQ(FAsyncErrors.front(), SCannotSendData);
    }
    // Nothing would send it now: the write takes nothing.
    EXPECT_EQ(FChannel.Write(data, 0, int(data.size())), 0);
}

TEST_F(TShDirectChannelRigTest, RefusedDestinationRaisesTheServersReasonAndStaysDisconnected)
{
    FClient.SetPort(RigPort("TOLVANE_SSH_RIG_REFUSE_PORT"));
    FChannel.SetClient(&FClient);
    const std::string error = ErrorOf([&] { FChannel.Connect(); });
    EXPECT_NE(error, "(no error)");
    EXPECT_NE(error, SConnectionTimeout);
    EXPECT_FALSE(FChannel.GetConnected());
    EXPECT_TRUE(FClient.GetConnected());
}

// A destination the server cannot reach in time (a listener whose queue of connections is
// full, so the server's connect waits): the open times out and the component is not connected.
TEST_F(TShDirectChannelRigTest, AnOpenTheServerNeverAnswersLeavesItDisconnected)
{
    Socket full;
    full.Bind(IPEndPoint(IPAddress::Parse("127.0.0.1"), 0));
    full.Listen(0);
    const int port = full.LocalEndPoint()->Port();
    std::vector<std::unique_ptr<Socket>> queued;
    for (int i = 0; i < 3; ++i) { // never accepted: the queue fills, later connects wait
        auto socket = std::make_unique<Socket>();
        try {
            socket->Connect(IPEndPoint(IPAddress::Parse("127.0.0.1"), port), 300);
        } catch (const SocketException &) {
        }
        queued.push_back(std::move(socket));
    }
    FChannel.SetDestPort(port);
    FChannel.SetTimeout(1);
    EXPECT_EQ(ErrorOf([&] { FChannel.Connect(); }), SConnectionTimeout);
    EXPECT_FALSE(FChannel.GetConnected());
    EXPECT_TRUE(FClient.GetConnected());
}

TEST_F(TShDirectChannelRigTest, AssignedChannelConnectsToTheSameDestination)
{
    FChannel.Connect();
    TShSSHChannel copy;
    copy.SetClient(&FClient);
    FChannel.AssignTo(copy);
    EXPECT_TRUE(copy.Direct());
    EXPECT_TRUE(copy.GetConnected());
    const TBytes hello = Text("copy");
    EXPECT_EQ(copy.WriteBuffer(hello, 4), 4);
    TBytes back(4);
    EXPECT_EQ(copy.ReadBuffer(back, 4), 4);
    EXPECT_TRUE(back == hello);
}

} // namespace tolvane
