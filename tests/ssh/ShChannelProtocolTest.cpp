// A connection fed server messages directly, as the receive thread dispatches them: what a
// hostile or failing server can do to a channel, and what may arrive while keys are renewed.
#include "ShTestUtil.h"

#include "ssh/ShCLRSocket.h"
#include "ssh/ShConsts.h"
#include "ssh/ShReaderWriter.h"
#include "ssh/ShSSH2Channel.h"
#include "ssh/ShSSH2Connection.h"
#include "ssh/ShSSH2Packet.h"
#include "ssh/ShSSHSocket.h"

#include <gtest/gtest.h>

#include <functional>

namespace tolvane {

using namespace test;

namespace {

class TRecordingReceiver : public ISSHConnectionEventReceiver
{
public:
    void OnError(TSshConnection &, const std::exception &error) override
    {
        Errors << QString::fromUtf8(error.what());
    }
    void OnUnhandledMessage(std::uint8_t type, const TBytes &) override { Unhandled << type; }
    QStringList Errors;
    QList<int> Unhandled;
};

// A connection past its login, with no socket under it: what it sends goes nowhere.
class TFedConnection : public TSsh2Connection
{
public:
    TFedConnection(const TSshConnectionParameter &parameter,
                   std::shared_ptr<ISSHConnectionEventReceiver> receiver)
        : TSsh2Connection(parameter, std::move(receiver))
    {
        FClosed = false;
    }
    // One message from the server.
    void Receive(const std::function<void(TSSH2DataStream &)> &write)
    {
        TSSH2DataStream stream;
        write(stream);
        TSsh2Packet wire;
        const TBytes payload = stream.ToBytes();
        wire.Build(payload, 0, int(payload.size()), nullptr, nullptr, 0, 8);
        TSsh2Packet packet;
        packet.Parse(wire.Bytes(), 4, wire.PacketLength());
        Dispatch(packet);
    }
    using TSsh2Connection::OnAliveTimer;
};

class TChannelProtocolTest : public ::testing::Test
{
protected:
    TChannelProtocolTest()
    {
        Parameter.WindowSize = Window;
        Connection = std::make_unique<TFedConnection>(Parameter, Receiver);
        Handler = std::make_shared<TStreamEventHandler>();
        Channel.reset(Connection->OpenDirectTcpip(Handler, QStringLiteral("db"), 50000,
                                                  QStringLiteral("localhost"), 4000));
    }
    void Confirm(std::uint32_t maxPacket = 32768)
    {
        Connection->Receive([&](TSSH2DataStream &s) {
            s.WriteMessageType(91);
            s.WriteInt32(std::uint32_t(Channel->LocalNumber()));
            s.WriteInt32(7);
            s.WriteInt32(1 << 20);
            s.WriteInt32(maxPacket);
        });
    }
    void SendData(int count)
    {
        Connection->Receive([&](TSSH2DataStream &s) {
            s.WriteMessageType(94);
            s.WriteInt32(std::uint32_t(Channel->LocalNumber()));
            s.WriteString(TBytes(std::size_t(count), 0x5A));
        });
    }

    static constexpr int Window = 65536;
    TSshConnectionParameter Parameter;
    std::shared_ptr<TRecordingReceiver> Receiver = std::make_shared<TRecordingReceiver>();
    std::unique_ptr<TFedConnection> Connection;
    std::shared_ptr<TStreamEventHandler> Handler;
    std::unique_ptr<TSsh2Channel> Channel;
};

// Connects the client to the listener on the loopback: answers the listener's end.
auto ConnectOnLoopback(Socket &listener, Socket &client)
{
    listener.Bind(IPEndPoint(IPAddress::Parse("127.0.0.1"), 0));
    listener.Listen(1);
    TPlainSocket::ConnectWithTimeout(client, "127.0.0.1", listener.LocalEndPoint()->Port(), 10000);
    return listener.Accept();
}

} // namespace

TEST_F(TChannelProtocolTest, DataBeyondTheReceiveWindowClosesTheChannelWithAnError)
{
    Confirm();
    ASSERT_TRUE(Handler->IsOpened());
    for (int i = 0; i < 2; ++i)
        SendData(Window / 2); // the whole window, never read
    EXPECT_TRUE(Receiver->Errors.isEmpty());
    // A server that goes on pushing is stopped at the window, however much it sends.
    for (int i = 0; i < 64; ++i)
        SendData(32768);
    EXPECT_EQ(Handler->ReceiveBuffer()->Available(), Window);
    EXPECT_TRUE(Channel->IsClosed());
    EXPECT_EQ(Connection->ChannelCount(), 0);
    ASSERT_EQ(Receiver->Errors.size(), 1);
    EXPECT_EQ(Receiver->Errors[0].toStdString(),
              ShFormat(SDataBeyondWindow, 32768, 0).toStdString());
}

// A server that takes packets of no size gets nothing: a send fails instead of sending empty
// messages for ever (and holding the connection's send lock while it does).
TEST_F(TChannelProtocolTest, APacketSizeOfNothingFailsTheSend)
{
    // A socket under the connection, so that sends go out.
    Socket listener, client;
    const auto peer = ConnectOnLoopback(listener, client);
    Connection->OpenTransport(client);
    Confirm(0);
    ASSERT_TRUE(Handler->IsOpened());
    const std::uint8_t data[10] = {};
    try {
        Channel->SendData(data, 10);
        ADD_FAILURE() << "sent";
    } catch (const EShError &error) {
        EXPECT_STREQ(error.what(), SNoPacketRoom);
    }
    // The connection goes before the sockets under it.
    Channel.reset();
    Connection.reset();
}

TEST_F(TChannelProtocolTest, AnOpenEndedByTheConnectionWakesItsWaiterWithTheCause)
{
    const struct
    {
        const char *name;
        std::function<void(TFedConnection &)> end;
        std::string cause;
    } cases[] = {
        {"socket error",
         [](TFedConnection &c) {
             TCallbackSsh2PacketHandler handler(c);
             handler.OnError(QStringLiteral("Connection reset by peer"));
             handler.OnClosed();
         },
         "Connection reset by peer"},
        {"socket closed", [](TFedConnection &c) { TCallbackSsh2PacketHandler(c).OnClosed(); },
         SSocketClosed},
        {"server disconnect",
         [](TFedConnection &c) {
             c.Receive([](TSSH2DataStream &s) {
                 s.WriteMessageType(1);
                 s.WriteInt32(11);
                 s.WriteWString(QStringLiteral("shutting down\x1b[2J"));
                 s.WriteAString(QByteArray());
             });
         },
         "shutting down\\x1B[2J"},
        {"closed here", [](TFedConnection &c) { c.Close(); }, SChannelOpenAborted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        Connection = std::make_unique<TFedConnection>(Parameter, Receiver);
        Handler = std::make_shared<TStreamEventHandler>();
        Channel.reset(Connection->OpenDirectTcpip(Handler, QStringLiteral("db"), 50000,
                                                  QStringLiteral("localhost"), 4000));
        c.end(*Connection);
        // Answered at once: the wait does not run into its time-out.
        ASSERT_TRUE(Handler->WaitForOpen(20000));
        EXPECT_FALSE(Handler->IsOpened());
        EXPECT_EQ(Handler->ErrorText().toStdString(), c.cause);
    }
}

TEST_F(TChannelProtocolTest, ARefusedOpenKeepsTheServersReason)
{
    Connection->Receive([&](TSSH2DataStream &s) {
        s.WriteMessageType(92);
        s.WriteInt32(std::uint32_t(Channel->LocalNumber()));
        s.WriteInt32(2);
        s.WriteWString(QString());
        s.WriteAString(QByteArray());
    });
    ASSERT_TRUE(Handler->WaitForOpen(0));
    EXPECT_EQ(Handler->ErrorText(), ShFormat(SOpeningChannelFailedCode, 2));
    EXPECT_TRUE(Channel->IsClosed());
}

namespace {

// A connection that has begun renewing its keys: its key-exchange-init went out, the server's
// has not come yet, so the server may still send anything.
class TRekeyTest : public ::testing::Test
{
protected:
    TRekeyTest()
    {
        Info.CiphersClient().AddCipher(saAES128CTR);
        Info.CiphersServer().AddCipher(saAES128CTR);
        Parameter.Info = &Info;
        Parameter.HostKeyAlgorithms = QStringLiteral("ssh-rsa");
        Parameter.CompressionClient = Parameter.CompressionServer = QStringLiteral("none");
        Parameter.ServerAliveCountMax = 1;
        Connection = std::make_unique<TFedConnection>(Parameter, Receiver);
    }
    void ReceiveRequestAnswer(std::uint8_t type)
    {
        Connection->Receive([&](TSSH2DataStream &s) { s.WriteMessageType(type); });
    }

    TShSSHClientInfo Info;
    TSshConnectionParameter Parameter;
    std::shared_ptr<TRecordingReceiver> Receiver = std::make_shared<TRecordingReceiver>();
    std::unique_ptr<TFedConnection> Connection;
};

// The payloads of the unencrypted packets in bytes.
QList<TBytes> Payloads(const TBytes &bytes)
{
    QList<TBytes> payloads;
    for (std::size_t at = 0; at + 5 <= bytes.size();) {
        const std::size_t length = std::size_t(bytes[at]) << 24 | std::size_t(bytes[at + 1]) << 16
                                   | std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        if (at + 4 + length > bytes.size())
            break;
        const std::size_t padding = bytes[at + 4];
        payloads << TBytes(bytes.begin() + long(at) + 5,
                           bytes.begin() + long(at + 4 + length - padding));
        at += 4 + length;
    }
    return payloads;
}

} // namespace

// Answers to requests sent before the exchange began, and the messages a server may send at any
// time, are no part of the exchange: they are handled as always and the exchange goes on.
TEST_F(TRekeyTest, MessagesOutsideTheExchangeArrivingDuringItAreHandledAsAlways)
{
    Connection->StartRekey();
    const struct { const char *name; std::function<void(TSSH2DataStream &)> write; int type; } cases[] = {
        {"request succeeded", [](TSSH2DataStream &s) { s.WriteMessageType(81); }, 81},
        {"request failed", [](TSSH2DataStream &s) { s.WriteMessageType(82); }, 82},
        {"debug",
         [](TSSH2DataStream &s) {
             s.WriteMessageType(4);
             s.WriteBoolean(false);
             s.WriteWString(QStringLiteral("rekeying"));
             s.WriteAString(QByteArray());
         },
         4},
        {"unimplemented",
         [](TSSH2DataStream &s) {
             s.WriteMessageType(3);
             s.WriteInt32(7);
         },
         3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Connection->Receive(c.write);
        EXPECT_TRUE(Receiver->Errors.isEmpty()) << Receiver->Errors.join(u'|').toStdString();
        ASSERT_FALSE(Receiver->Unhandled.isEmpty());
        EXPECT_EQ(Receiver->Unhandled.takeLast(), c.type);
        EXPECT_TRUE(Connection->IsKeyExchangeActive());
    }
    // A message of the exchange itself still goes to it, and a wrong one ends the exchange.
    Connection->Receive([](TSSH2DataStream &s) { s.WriteMessageType(30); });
    ASSERT_EQ(Receiver->Errors.size(), 1);
    EXPECT_EQ(Receiver->Errors[0], ShFormat(SNotKexInit, 30));
    EXPECT_FALSE(Connection->IsKeyExchangeActive());
}

// Keep-alive requests of the exchange's time wait for its new keys, like every message of the
// connection layer; an answer that arrives meanwhile still counts as the server being alive.
TEST_F(TRekeyTest, KeepAlivesDuringTheExchangeWaitForItsEnd)
{
    Socket listener, client;
    const auto peer = ConnectOnLoopback(listener, client);
    Connection->OpenTransport(client);

    Connection->StartRekey();
    Connection->OnAliveTimer();
    ReceiveRequestAnswer(82);
    Connection->OnAliveTimer(); // the second tick without the answer would end the connection
    EXPECT_FALSE(Connection->IsClosed());
    EXPECT_TRUE(Receiver->Errors.isEmpty()) << Receiver->Errors.join(u'|').toStdString();
    Connection->SendNewKeys(nullptr, nullptr, 8, nullptr, false);

    TBytes received;
    QList<TBytes> payloads;
    while (payloads.size() < 4 && peer->WaitForData(5000)) {
        TBytes chunk(4096);
        chunk.resize(std::size_t(peer->Receive(chunk, 0, 0, int(chunk.size()))));
        if (chunk.empty())
            break;
        received.insert(received.end(), chunk.begin(), chunk.end());
        payloads = Payloads(received);
    }
    QList<int> types;
    for (const TBytes &payload : payloads)
        types << payload.at(0);
    EXPECT_EQ(types, (QList<int>{20, 21, 80, 80}));
    if (types.size() == 4) {
        TSSH2DataReader reader(payloads[2]);
        reader.ReadByte();
        EXPECT_EQ(reader.ReadAString(), QByteArray(SKeepAlive));
        EXPECT_TRUE(reader.ReadBoolean());
    }
    Connection.reset(); // the connection goes before the sockets under it
}

} // namespace tolvane
