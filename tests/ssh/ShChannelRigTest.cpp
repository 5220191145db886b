// Data through "direct-tcpip" channels to the rig's echo server, with and without re-keying,
// and the refusals of a channel open.
#include "ShRigConnection.h"
#include "ShTestUtil.h"

#include "ssh/ShConsts.h"
#include "ssh/ShHashAlgorithm.h"
#include "ssh/ShSSH2Channel.h"

#include <gtest/gtest.h>

#include <thread>

namespace tolvane {

using namespace test;

namespace {

// How long a send may wait for the server's window and a read for data. The server that re-keys
// every 64 KiB takes in at most that much of the client's data per key exchange, so the window it
// gave (some megabytes) comes back only after dozens of exchanges: in a sanitizer build on a
// loaded machine that is well over a quarter of a minute. A stalled channel still fails.
constexpr int Patience = 90000;

class TShChannelRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = RigMissing();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        FParameter = RigParameter(FInfo);
    }

    // An open channel to the echo server, or the open's error text.
    std::unique_ptr<TSsh2Channel> OpenEcho(TSsh2Connection &connection,
                                           std::shared_ptr<TStreamEventHandler> &handler,
                                           std::string &error)
    {
        handler = std::make_shared<TStreamEventHandler>();
        std::unique_ptr<TSsh2Channel> channel(connection.OpenDirectTcpip(
            handler, QStringLiteral("127.0.0.1"), RigPort("TOLVANE_SSH_RIG_ECHO_PORT"),
            QStringLiteral("localhost"), 4000));
        channel->SetTimeout(Patience);
        EXPECT_TRUE(handler->WaitForOpen(Patience));
        error = handler->IsOpened() ? "(no error)" : handler->ErrorText().toStdString();
        return channel;
    }

    // Sends `size` bytes through the echo channel while reading them back; the SHA-1 of what
    // came back.
    static TBytes EchoThrough(TSsh2Channel &channel, TStreamEventHandler &handler, int size,
                              TBytes &sentHash)
    {
        TBytes data(static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = std::uint8_t(i * 131 + i / 7919);
        sentHash = TSHA1CryptoServiceProvider().ComputeHash(data);
        int sent = 0;
        std::thread writer([&] {
            try {
                sent = channel.SendData(data.data(), size);
            } catch (const Exception &error) {
                ADD_FAILURE() << error.Message().toStdString();
            }
        });
        TSHA1CryptoServiceProvider received;
        TBytes block(65536);
        int total = 0;
        while (total < size) {
            if (ManualResetEvent *event = handler.ReceiveBuffer()->WaitEvent(1))
                if (!event->WaitOne(Patience))
                    break;
            const int n = handler.ReceiveBuffer()->Read(block, 0, int(block.size()));
            if (n == 0 && handler.ReceiveBuffer()->IsClosed())
                break;
            received.TransformBlock(block, 0, n, block, 0);
            total += n;
            // The reader's progress gives the server its window back.
            channel.TopUpWindow();
        }
        writer.join();
        EXPECT_EQ(sent, size);
        EXPECT_EQ(total, size);
        received.TransformFinalBlock(block, 0, 0);
        return received.Hash();
    }

    TShSSHClientInfo FInfo;
    std::unique_ptr<TSshConnectionParameter> FParameter;
};

} // namespace

TEST_F(TShChannelRigTest, TenMegabytesEachWayKeepTheirChecksum)
{
    // The 64 KiB cases re-key some three hundred times: they use the cheaper group.
    const struct
    {
        const char *name;
        const char *port;
        std::int64_t clientRekeyLimit;
        const char *kex;
    } cases[] = {
        {"plain", "TOLVANE_SSH_RIG_PORT", 0, "diffie-hellman-group14-sha256"},
        {"server re-keys every 64 KiB", "TOLVANE_SSH_RIG_REKEY_PORT", 0,
         "diffie-hellman-group1-sha1"},
        {"client re-keys every 64 KiB", "TOLVANE_SSH_RIG_PORT", 65536,
         "diffie-hellman-group1-sha1"},
        {"client re-keys every MiB", "TOLVANE_SSH_RIG_PORT", 1048576,
         "diffie-hellman-group14-sha256"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FParameter->RekeyLimit = c.clientRekeyLimit;
        FParameter->KexAlgorithms = QString::fromLatin1(c.kex);
        TRigConnection rig(RigPort(c.port), *FParameter);
        std::shared_ptr<TStreamEventHandler> handler;
        std::string error;
        auto channel = OpenEcho(*rig.Connection, handler, error);
        ASSERT_EQ(error, "(no error)");
        TBytes sentHash;
        const TBytes echoedHash = EchoThrough(*channel, *handler, 10 * 1024 * 1024, sentHash);
        EXPECT_EQ(ToHex(echoedHash), ToHex(sentHash));
        channel->Close();
        EXPECT_FALSE(rig.Connection->IsClosed());
    }
}

TEST_F(TShChannelRigTest, RefusedDestinationGivesTheServersReason)
{
    TRigConnection rig(RigPort("TOLVANE_SSH_RIG_REFUSE_PORT"), *FParameter);
    std::shared_ptr<TStreamEventHandler> handler;
    std::string error;
    auto channel = OpenEcho(*rig.Connection, handler, error);
    EXPECT_NE(error, "(no error)");
    EXPECT_TRUE(channel->IsClosed());
    // The connection stays usable for the next channel.
    EXPECT_FALSE(rig.Connection->IsClosed());
}

TEST_F(TShChannelRigTest, ServerClosingTheChannelClosesTheReader)
{
    TRigConnection rig(RigPort("TOLVANE_SSH_RIG_PORT"), *FParameter);
    std::shared_ptr<TStreamEventHandler> handler;
    std::string error;
    auto channel = OpenEcho(*rig.Connection, handler, error);
    ASSERT_EQ(error, "(no error)");
    // End of data makes the echo server close its side; the server then closes the channel.
    const TBytes hello = Text("hello");
    EXPECT_EQ(channel->SendData(hello.data(), int(hello.size())), 5);
    channel->SendEof();
    TBytes block(16);
    int total = 0;
    while (!handler->ReceiveBuffer()->IsClosed() || handler->ReceiveBuffer()->Available() > 0) {
        if (ManualResetEvent *event = handler->ReceiveBuffer()->WaitEvent(1)) {
            ASSERT_TRUE(event->WaitOne(Patience));
        }
        total += handler->ReceiveBuffer()->Read(block, total, int(block.size()) - total);
    }
    EXPECT_EQ(total, 5);
    for (int i = 0; i < 100 && !channel->IsClosed(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(channel->IsClosed());
}

} // namespace tolvane
