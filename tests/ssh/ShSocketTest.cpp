/*
 * Exercises the socket wrapper and the plain transport on top of it over loopback connections made
 * in the test process. The first tests cover address look-up, connect, bind, accept and socket
 * options with the exact error texts; the later ones cover the receive packet, blocking reads and
 * the receive worker. For the worker, a small framing handler plays the part of the packet layer:
 * it tells the transport how many bytes it still needs and records what it got. Since the handler
 * is called on the worker's thread, the tests learn of its progress through events, atomics and a
 * locked list. Handlers and callbacks are set before the worker starts.
 */
#include "ShLoopback.h"
#include "ShTestUtil.h"

#include "ssh/ShCLRSocket.h"
#include "ssh/ShSSHSocket.h"
#include "ssh/ShUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tolvane {

using namespace test;

namespace {

// Frames of a 4-byte big-endian length and a body, as the packet layer would parse them.
class TFramingHandler : public IByteArrayHandler
{
public:
    // Takes out the complete frames and reports in missing how many more bytes the next one needs,
    // so that the transport knows how much to read. The loop ends only through its two breaks, so
    // missing is above 0 on return: with nothing left over it is 4, the size of the next length
    // field.
    void OnData(TDataPacket &data, int &missing) override
    {
        if (BeforeData)
            BeforeData();
        missing = 0;
        for (;;) {
            const int available = data.WritePos - data.ReadPos;
            if (available < 4) {
                missing = 4 - available;
                break;
            }
            const int length = int(TSshUtil::GetUInt32BE(data.Buffer, data.ReadPos));
            // With 100 bytes of a frame whose body has 5000, the answer is 4 + 5000 - 100 = 4904.
            if (available < 4 + length) {
                missing = 4 + length - available;
                break;
            }
            {
                // The worker appends here while the test thread polls Bodies(), so both take the
                // lock.
                const std::lock_guard lock(FLock);
                FBodies.emplace_back(reinterpret_cast<const char *>(data.Buffer.data()) +
                                         data.ReadPos + 4,
                                     length);
            }
            // The body has been copied out by now; moving ReadPos earlier would shift the range
            // the copy is made from.
            data.ReadPos += 4 + length;
            BodyArrived.SetEvent();
        }
        // Compacting once after the loop is enough. It moves a partial frame to the front of the
        // buffer and leaves room behind it for the rest.
        data.Compact();
    }
    void OnClosed() override
    {
        // The counter goes up before the event is set, because a test that wakes from ClosedEvent
        // reads Closed right away.
        ++Closed;
        ClosedEvent.SetEvent();
    }
    void OnError(const QString &) override {}
    // Returns a copy made under the lock, so the caller can look at it while the worker goes on
    // adding.
    std::vector<std::string> Bodies()
    {
        const std::lock_guard lock(FLock);
        return FBodies;
    }

    // The worker reads this without a lock, so it has to be set before StartAsyncReceive.
    std::function<void()> BeforeData;
    std::atomic<int> Closed{0};
    ManualResetEvent ClosedEvent;
    ManualResetEvent BodyArrived;

private:
    std::mutex FLock;
    std::vector<std::string> FBodies;
};

// Builds what OnData takes apart: "first" becomes 00 00 00 05 and five letters, 9 bytes in all.
std::string Frame(const std::string &body)
{
    TBytes length(4);
    TSshUtil::PutUInt32BE(length, std::uint32_t(body.size()), 0);
    return std::string(length.begin(), length.end()) + body;
}

} // namespace

TEST(ShSocketTest, HostTextsAndPortsResolveOrFailClearly)
{
    // A row with an address must resolve, and a row without one must fail with the given text.
    // 65535 is the highest valid port, and 65536 and -1 lie just outside the range.
    const struct { const char *host; int port; const char *address; const char *error; } cases[] = {
        {"10.0.0.1", 22, "10.0.0.1", nullptr},
        {"localhost", 65535, "127.0.0.1", nullptr},
        {"999.1.1.1", 22, nullptr, "999.1.1.1 is not a valid IP address"},
        {"255.255.255.255", 22, nullptr, "255.255.255.255 is not a valid IP address"},
        {"1.2.3", 22, nullptr, "1.2.3 is not a valid IP address"},
        {"10.0.0.1", 65536, nullptr, "Port was out of the range of valid values"},
        {"10.0.0.1", -1, nullptr, "Port was out of the range of valid values"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        if (c.address) {
            const IPEndPoint endPoint = THostNameResolver::Resolve(c.host, c.port);
            EXPECT_EQ(endPoint.Address().ToString(), QString::fromLatin1(c.address));
            EXPECT_EQ(endPoint.Port(), c.port);
        } else {
            try {
                THostNameResolver::Resolve(c.host, c.port);
                ADD_FAILURE() << "no error";
            } catch (const Exception &error) {
                EXPECT_EQ(error.Message(), QString::fromLatin1(c.error));
            }
        }
    }
}

TEST(ShSocketTest, ANameThatDoesNotResolveFailsInTheCaller)
{
    // A label longer than 63 characters is refused by the resolver without asking a server.
    const QByteArray name = QByteArray(70, 'x') + "1";
    Socket socket;
    try {
        TPlainSocket::ConnectWithTimeout(socket, name, 22, Patience);
        FAIL() << "connected";
    } catch (const SocketException &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Wrong host name"));
        // The caller shows a system error's text for a non-zero code: the resolver's own codes
        // are no such number.
        EXPECT_EQ(error.ErrorCode(), 0);
    }
}

TEST(ShSocketTest, ARefusedConnectReportsTheSystemErrorAndClosesTheSocket)
{
    // The listener closes at the end of the inner block, which leaves a port number that was free
    // a moment ago and has nobody listening.
    int port;
    {
        TListener closed;
        port = closed.Port();
    }
    Socket socket;
    try {
        TPlainSocket::ConnectWithTimeout(socket, "127.0.0.1", port, Patience);
        FAIL() << "connected";
    } catch (const SocketException &error) {
        EXPECT_EQ(error.ErrorCode(), ECONNREFUSED);
        // Only the start is compared, since the system's own description follows the line break.
        // 111 is ECONNREFUSED on Linux, and $6F is the same number in hexadecimal.
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral(
            "Socket error on connecting. WSAGetLastError return 111($6F)\r\n")))
            << error.Message().toStdString();
        EXPECT_EQ(socket.LastErrorText(), error.Message());
    }
    // A failed connect leaves the socket closed, so a later receive raises instead of waiting for
    // data.
    EXPECT_FALSE(socket.IsOpen());
    TBytes buffer(1);
    EXPECT_THROW(socket.Receive(buffer, 0, 0, 1), SocketException);
}

TEST(ShSocketTest, AConnectThatGetsNoAnswerTimesOutAndFreesTheCaller)
{
    // A listener that never accepts and whose queue is full drops further connection
    // requests, so a connect to it gets no answer.
    TListener server(0);
    // The sockets are kept until the test ends, because closing them could free places in the
    // queue. Errors are ignored here: once the queue is full, these attempts run into their own
    // time-out.
    std::vector<std::unique_ptr<Socket>> queued;
    for (int i = 0; i < 4; ++i) {
        auto socket = std::make_unique<Socket>();
        try {
            socket->Connect(IPEndPoint(IPAddress::Parse("127.0.0.1"), server.Port()), 200);
        } catch (const SocketException &) {
        }
        queued.push_back(std::move(socket));
    }
    Socket socket;
    try {
        TPlainSocket::ConnectWithTimeout(socket, "127.0.0.1", server.Port(), 300);
        FAIL() << "connected";
    } catch (const SocketException &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Connection timeout expired"));
        // The time-out comes from the wrapper and not from a system call, so the code is -1 and
        // not an errno value.
        EXPECT_EQ(error.ErrorCode(), -1);
    }
    EXPECT_FALSE(socket.IsOpen());
}

TEST(ShSocketTest, AnAbandonedLookUpNeverTouchesTheSocketItWasFor)
{
    int port;
    {
        TListener closed;
        port = closed.Port();
    }
    // With no time at all the caller gives up before the look-up ends, frees the socket at
    // once, and the look-up finishes later on its own.
    for (int i = 0; i < 20; ++i) {
        auto socket = std::make_unique<Socket>();
        EXPECT_THROW(TPlainSocket::ConnectWithTimeout(*socket, "localhost", port, 0),
                     SocketException);
        socket.reset();
    }
    usleep(200000); // give the late look-ups time to finish while the test still runs
}

TEST(ShSocketTest, BindingATakenPortFails)
{
    // The listener holds its port for the whole test, so a second bind to the same address and
    // port gets EADDRINUSE, 98 on Linux and $62 in hexadecimal.
    TListener taken;
    Socket socket;
    try {
        TPlainSocket::BindWithTimeout(socket, "127.0.0.1", taken.Port(), Patience);
        FAIL() << "bound";
    } catch (const SocketException &error) {
        EXPECT_EQ(error.ErrorCode(), EADDRINUSE);
        EXPECT_TRUE(error.Message().startsWith(
            QStringLiteral("Socket error on binding. WSAGetLastError return 98($62)\r\n")));
    }
    EXPECT_FALSE(socket.IsOpen());
}

TEST(ShSocketTest, OperationsWithoutAConnectionRaise)
{
    Socket socket;
    TBytes buffer(4);
    EXPECT_THROW(socket.RemoteEndPoint(), SocketException);
    // Offset 2 plus 4 bytes passes the end of the 4-byte buffer. This raises EShError, whereas the
    // fitting range in the table below gets as far as the missing connection.
    EXPECT_THROW(socket.Receive(buffer, 2, 0, 4), EShError); // outside the buffer
    socket.Close();
    socket.Close(); // twice is harmless
    // Sending and receiving name the missing connection, while the other two calls report the
    // general text.
    const struct { const char *name; std::function<void()> call; const char *message; } cases[] = {
        {"receive", [&] { socket.Receive(buffer, 0, 0, 4); }, "Socket not connected"},
        {"send", [&] { socket.Send(buffer, 0, 0, 4); }, "Socket not connected"},
        {"wait", [&] { socket.WaitForData(0); }, "Socket error"},
        {"end receive", [&] { socket.EndReceive(); }, "Socket error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const SocketException &error) {
            EXPECT_EQ(error.Message(), QString::fromLatin1(c.message));
        }
    }
}

TEST(ShSocketTest, ClosingAListenerWakesItsAccept)
{
    TListener server;
    std::atomic<bool> failed{false};
    std::thread acceptor([&] {
        try {
            server.Listener.Accept();
        } catch (const SocketException &) {
            failed = true;
        }
    });
    server.Listener.WaitForData(50); // give the acceptor time to block; not required
    // Closing from this thread has to end the Accept of the other one, or the join below would
    // hang. Should the close come first, Accept finds a closed listener and raises as well, so the
    // result does not depend on timing.
    server.Listener.Close();
    acceptor.join();
    EXPECT_TRUE(failed);
}

TEST(ShSocketTest, NewAndAcceptedSocketsCarryTheirOptions)
{
    TConnection connection;
    // Both ends are checked because an accepted socket is made by another path than a new one. The
    // idle time and the interval are in seconds, as Linux defines these options.
    const struct { const char *name; Socket *socket; int level, option, expected; } cases[] = {
        {"client keep-alive", &connection.Client, SOL_SOCKET, SO_KEEPALIVE, 1},
        {"client idle", &connection.Client, IPPROTO_TCP, TCP_KEEPIDLE, 15},
        {"client interval", &connection.Client, IPPROTO_TCP, TCP_KEEPINTVL, 1},
        {"client no delay", &connection.Client, IPPROTO_TCP, TCP_NODELAY, 1},
        {"accepted no delay", connection.Peer.get(), IPPROTO_TCP, TCP_NODELAY, 1},
        {"accepted keep-alive", connection.Peer.get(), SOL_SOCKET, SO_KEEPALIVE, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.socket->GetOption(c.level, c.option), c.expected);
    }
    EXPECT_EQ(connection.Peer->RemoteEndPoint().Address().ToString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(connection.Client.RemoteEndPoint().Port(), connection.Server.Port());
    try {
        // No option has the number -1, so the system answers ENOPROTOOPT, 92 on Linux and $5C in
        // hexadecimal.
        connection.Client.SetOption(SOL_SOCKET, -1, 1);
        FAIL() << "set";
    } catch (const SocketException &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Socket error. WSAGetLastError return 92($5C)"));
    }
}

TEST(ShSocketTest, AReceiveWithoutDataEndsAfterTheReceiveTimeOut)
{
    TConnection connection;
    connection.Client.SetReceiveTimeout(1);
    TBytes buffer(8);
    try {
        connection.Client.Receive(buffer, 0, 0, 8);
        FAIL() << "received";
    } catch (const SocketException &error) {
        // Linux reports an expired receive time-out as EAGAIN, the same code as for a non-blocking
        // read without data. The text shows it as $B, without a leading zero.
        EXPECT_EQ(error.ErrorCode(), EAGAIN);
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Socket error on reading. WSAGetLastError return 11($B)"));
    }
}

TEST(ShDataPacketTest, RoomAndCompaction)
{
    TDataPacket packet;
    EXPECT_EQ(packet.Buffer.size(), 35840u);
    EXPECT_FALSE(packet.HasData());
    // 35000 + 840 is exactly the 35840 bytes there are, so nothing grows; with 2000 the buffer
    // becomes 37000, just what is needed.
    packet.WritePos = 35000;
    packet.EnsureRoom(840); // fits exactly
    EXPECT_EQ(packet.Buffer.size(), 35840u);
    packet.EnsureRoom(2000);
    EXPECT_EQ(packet.Buffer.size(), 37000u);
    packet.Buffer[34998] = 'x';
    packet.Buffer[34999] = 'y';
    // Two bytes are unread. Compacting moves them to index 4 and not to 0, so the first four bytes
    // of the buffer stay free and WritePos becomes 4 + 2 = 6.
    packet.ReadPos = 34998;
    packet.Compact();
    EXPECT_EQ(packet.ReadPos, 4);
    EXPECT_EQ(packet.WritePos, 6);
    EXPECT_EQ(packet.Buffer[4], 'x');
    EXPECT_EQ(packet.Buffer[5], 'y');
    EXPECT_TRUE(packet.HasData());
    packet.EnsureRoom(1);
    EXPECT_EQ(packet.Buffer.size(), 37000u); // never shrinks
}

TEST(ShPlainSocketTest, BlockingReadsTakeExactlyWhatIsAsked)
{
    TConnection connection;
    TPlainSocket transport(connection.Client, nullptr);
    // The two sends make 11 bytes. A blocking read of 8 has to join them and leave the last 3 in
    // the socket.
    connection.SendFromPeer("SSH-2.");
    connection.SendFromPeer("0-x\r\n");
    TDataPacket &packet = transport.ReadBlocking(8);
    EXPECT_EQ(packet.WritePos - packet.ReadPos, 8);
    EXPECT_EQ(std::string(packet.Buffer.begin() + 4, packet.Buffer.begin() + 12), "SSH-2.0-");
    // Unread bytes are there: a read of "whatever comes" takes nothing new.
    EXPECT_EQ(transport.ReadBlocking(0).WritePos, 12);
    // Once the bytes count as read, a request for 0 waits for new data. The packet has not been
    // compacted, so the new bytes land behind the old ones, from index 12.
    packet.ReadPos = packet.WritePos;
    transport.ReadBlocking(0);
    EXPECT_EQ(std::string(packet.Buffer.begin() + 12, packet.Buffer.begin() + packet.WritePos),
              "x\r\n");

    // All data has been read, so the next read meets the end of the stream and must raise rather
    // than return fewer bytes than asked for.
    connection.Peer->Close();
    try {
        transport.ReadBlocking(1);
        FAIL() << "read";
    } catch (const EShError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Socket closed. Cannot receive data"));
    }
}

TEST(ShPlainSocketTest, TheReceiveWorkerCompletesPacketsAndClosesOnce)
{
    TConnection connection;
    auto handler = std::make_shared<TFramingHandler>();
    TPlainSocket transport(connection.Client, handler);
    // Atomic because the callback can run on the worker while this thread polls the value.
    std::atomic<int> closeEvents{0};
    transport.OnClose = [&](TPlainSocket &) { ++closeEvents; };
    transport.StartAsyncReceive();

    // One packet whole, a second cut after part of its body: the worker reads the rest.
    const std::string big(5000, 'b');
    const std::string stream = Frame("first") + Frame(big);
    const TBytes bytes(stream.begin(), stream.end());
    // The first 9 bytes are the whole "first" frame. The other 100 are the length field and 96
    // bytes of the big body, so the handler has to ask for the rest.
    connection.Peer->Send(bytes, 0, 0, 9 + 100);
    connection.Peer->WaitForData(50); // let the first part arrive alone; not required
    ASSERT_EQ(connection.Peer->Send(bytes, 109, 0, int(bytes.size()) - 109),
              int(bytes.size()) - 109);
    // Polls for up to 1000 times 10 ms and goes on as soon as both bodies are there; the check
    // after the loop reports a time-out.
    for (int i = 0; i < 1000 && handler->Bodies().size() < 2; ++i)
        usleep(10000);
    const std::vector<std::string> bodies = handler->Bodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], "first");
    EXPECT_TRUE(bodies[1] == big) << bodies[1].size() << " bytes";

    connection.Peer->Close(); // the server closes: both notices come once
    ASSERT_TRUE(handler->ClosedEvent.WaitOne(Patience));
    // ClosedEvent tells only of the handler's notice, so the transport's own OnClose is waited for
    // separately.
    for (int i = 0; i < 1000 && closeEvents == 0; ++i)
        usleep(10000);
    EXPECT_EQ(handler->Closed, 1);
    EXPECT_EQ(closeEvents, 1);
    EXPECT_TRUE(transport.IsClosed());
    // The transport has already closed itself, and a further Close must not send the notice again.
    transport.Close();
    EXPECT_EQ(handler->Closed, 1);
}

TEST(ShPlainSocketTest, APacketOverTheLimitIsAnErrorThatClosesTheTransport)
{
    TConnection connection;
    auto handler = std::make_shared<TFramingHandler>();
    TPlainSocket transport(connection.Client, handler);
    QString reported;
    // The worker writes this plain string and the test reads it after ClosedEvent, so the error
    // has to be reported before the close.
    transport.OnError = [&](TPlainSocket &, const std::exception &error) {
        reported = ErrorMessage(error);
    };
    transport.StartAsyncReceive();
    // 0x9C40 is 40000. No body follows: the handler answers that 4 + 40000 - 4 = 40000 bytes are
    // missing, and the transport refuses that number before reading them.
    const TBytes header{0x00, 0x00, 0x9c, 0x40}; // a body of 40000 bytes announced
    connection.Peer->Send(header, 0, 0, 4);
    ASSERT_TRUE(handler->ClosedEvent.WaitOne(Patience));
    EXPECT_EQ(reported, QStringLiteral("Packet size 40000 is invalid"));
}

TEST(ShPlainSocketTest, ClosingWhileTheWorkerWaitsReturnsAtOnce)
{
    TConnection connection;
    auto handler = std::make_shared<TFramingHandler>();
    {
        // The inner block adds the destructor as a third close after the two explicit ones, and
        // the count is still 1 behind it.
        TPlainSocket transport(connection.Client, handler);
        transport.StartAsyncReceive();
        transport.Close(); // the worker waits for data that never comes
        EXPECT_EQ(handler->Closed, 1);
        EXPECT_FALSE(connection.Client.IsOpen());
        transport.Close();
    }
    EXPECT_EQ(handler->Closed, 1);
}

TEST(ShPlainSocketTest, TheWorkerMayCloseTheTransportItFeeds)
{
    TConnection connection;
    auto handler = std::make_shared<TFramingHandler>();
    // The transport is held by pointer so that the test can choose the moment of its destruction;
    // the lambda below reaches it through the same variable.
    auto transport = std::make_unique<TPlainSocket>(connection.Client, handler);
    handler->BeforeData = [&] { transport->Close(); }; // runs on the receive worker
    transport->StartAsyncReceive();
    // One byte is too short for a frame but enough to call OnData, which closes the transport from
    // inside its own worker. A close there cannot wait for the worker to end, as it would wait for
    // itself.
    connection.SendFromPeer("x");
    ASSERT_TRUE(handler->ClosedEvent.WaitOne(Patience));
    transport.reset(); // the owner finishes the close: stops the worker, frees the socket
    EXPECT_EQ(handler->Closed, 1);
    // The Socket object belongs to the test and outlives the transport, but its handle has been
    // released.
    EXPECT_EQ(connection.Client.Handle(), -1);
}

} // namespace tolvane
