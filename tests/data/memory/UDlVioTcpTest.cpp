// The TCP transport against a local listening socket: connecting, the socket settings, reads
// and writes, the asynchronous read, and the proxy handshakes against a scripted proxy.
#include "data/memory/UDlVioTcp.h"

#include "data/memory/UDlBase64.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using namespace tolvane;

namespace {

// A listening socket on the loopback address at a free port; Serve runs the script on the
// first connection it accepts, on a thread of its own.
class TLocalServer
{
public:
    // Binding to port 0 lets the system pick a free port, which getsockname then reads back into
    // Port. The socket already listens when the constructor returns, so a client may connect
    // before the thread of Serve reaches accept; the connection waits in the backlog.
    TLocalServer()
    {
        FListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(FListener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        EXPECT_EQ(listen(FListener, 4), 0);
        socklen_t size = sizeof(address);
        getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &size);
        Port = ntohs(address.sin_port);
    }
    // Joins before closing because the thread still uses FListener in accept. The join waits for
    // the script to end, so a test has to connect and then send or close whatever its script is
    // waiting for. A server on which Serve was never called has no thread to join.
    ~TLocalServer()
    {
        if (FThread.joinable())
            FThread.join();
        close(FListener);
    }

    // Call it once per server: assigning to a std::thread that is still joinable ends the program.
    // The script runs beside the test, so what it captures by reference must live until the script
    // has finished with it.
    void Serve(std::function<void(int)> script)
    {
        FThread = std::thread([this, script = std::move(script)] {
            const int peer = accept(FListener, nullptr, nullptr);
            script(peer);
            // Closing once the script returns is what the client sees as the end of the stream, so
            // a script keeps the connection open by not returning.
            close(peer);
        });
    }

    // In host byte order, ready to be passed to a transport.
    int Port = 0;

private:
    int FListener = -1;
    std::thread FThread;
};

// Loops because one recv may bring only part of what was asked for. If the client closes or the
// read fails, the bytes so far are returned, so the result can be shorter than count. Scripts also
// ask for a single byte just to block until the client sends something or closes.
QByteArray ReadExactly(int peer, int count)
{
    QByteArray bytes(count, '\0');
    for (int done = 0; done < count;) {
        const auto n = recv(peer, bytes.data() + done, size_t(count - done), 0);
        if (n <= 0)
            return bytes.left(done);
        done += int(n);
    }
    return bytes;
}

// Everything up to and including the blank line that ends an HTTP request.
QByteArray ReadHeader(int peer)
{
    QByteArray bytes;
    while (!bytes.endsWith("\r\n\r\n")) {
        // Reading one byte at a time stops exactly behind the blank line and leaves any later
        // bytes in the socket. A close or an error ends the loop with the incomplete header.
        char ch;
        if (recv(peer, &ch, 1, 0) != 1)
            break;
        bytes.append(ch);
    }
    return bytes;
}

// MSG_NOSIGNAL keeps a client that has already closed from ending the test program with SIGPIPE.
// The length comes from the array, so zero bytes inside a reply are sent too.
void SendAll(int peer, const QByteArray &bytes)
{
    send(peer, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
}

// Turns the outcome of an action into text, so that a table can hold success and failure in one
// column: "no error" stands for an action that returned. Exceptions not derived from Exception
// pass through and fail the test.
QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.Message();
    }
    return QStringLiteral("no error");
}

// Asks the system what the socket really has set, not what the transport remembers. The answer is
// in whole seconds, and 0 means no limit.
int TimeoutOption(int handle, int option)
{
    timeval value{};
    socklen_t size = sizeof(value);
    getsockopt(handle, SOL_SOCKET, option, &value, &size);
    return int(value.tv_sec);
}

} // namespace

TEST(TBase64, EncodesWithPadding)
{
    // The inputs cover each remainder of the length divided by 3: one byte left over gives "==",
    // two give "=", none gives no padding. In UTF-8 the "ä" takes two bytes, so the last input has
    // 14 bytes: four full groups and two bytes over, which makes 20 characters with one "=".
    const struct { QByteArray in; const char *out; } cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"abcd", "YWJjZA=="},
        {"user:pässword", "dXNlcjpww6Rzc3dvcmQ="}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(TBase64::Encode(c.in), QByteArray(c.out));
    }
    // Offset 2 and count 3 select "foo" from the middle, so the result equals that of "foo" alone.
    EXPECT_EQ(TBase64::Encode("xxfooxx", 2, 3), QByteArray("Zm9v"));
}

TEST(DlVioTcp, AnEmptyHostConnectsToLocalhostAndMovesBytesBothWays)
{
    TLocalServer server;
    // The script answers only after all 5 bytes have arrived; "echo:" and "hello" make the 10
    // bytes that are read below.
    server.Serve([](int peer) { SendAll(peer, "echo:" + ReadExactly(peer, 5)); });
    TDlVioTcp vio(QString(), 0, server.Port);
    vio.Connect();
    EXPECT_TRUE(vio.GetConnected());
    EXPECT_EQ(vio.Write("hello", 0, 5), 5);
    char buffer[16] = {};
    ASSERT_TRUE(vio.WaitForData(-1));
    EXPECT_EQ(vio.Read(buffer, 0, 10), 10);
    EXPECT_EQ(QByteArray(buffer, 10), QByteArray("echo:hello"));
    vio.Close();
    EXPECT_FALSE(vio.GetConnected());
    // Writing after the close does not raise: it answers 0 and leaves the reason in LastError.
    EXPECT_EQ(vio.Write("x", 0, 1), 0);
    EXPECT_EQ(vio.LastError(),
              QStringLiteral("Error on data writing to the connection: Invalid socket"));
}

TEST(DlVioTcp, StoredSettingsApplyToTheNewSocket)
{
    const struct { int receive, send; int receiveApplied, sendApplied; } cases[] = {
        {0, 0, 0, 0},   // a receive time-out of 0 is applied (no limit); a send one of 0 is not
        {7, 3, 7, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.receive);
        TLocalServer server;
        // Holds the connection open while the options are checked; the one-byte write at the end
        // of the loop lets the script return.
        server.Serve([](int peer) { ReadExactly(peer, 1); });
        TDlVioTcp vio(QStringLiteral("127.0.0.1"), 0, server.Port);
        vio.SetReceiveTimeout(c.receive);
        vio.SetSendTimeout(c.send);
        vio.Connect();
        EXPECT_EQ(TimeoutOption(vio.GetSocketHandle(), SO_RCVTIMEO), c.receiveApplied);
        EXPECT_EQ(TimeoutOption(vio.GetSocketHandle(), SO_SNDTIMEO), c.sendApplied);
        vio.SetReceiveTimeout(c.receive + 1); // a change reaches the open socket
        EXPECT_EQ(TimeoutOption(vio.GetSocketHandle(), SO_RCVTIMEO), c.receive + 1);
        vio.Write("x", 0, 1);
    }
}

TEST(DlVioTcp, HostAndPortAreFixedWhileConnected)
{
    TLocalServer server;
    server.Serve([](int peer) { ReadExactly(peer, 1); });
    TDlVioTcp vio(QStringLiteral("127.0.0.1"), 0, server.Port);
    vio.Connect();
    EXPECT_EQ(ErrorOf([&] { vio.SetTargetHost(QStringLiteral("other")); }),
              QStringLiteral("Cannot change host for the active connection"));
    EXPECT_EQ(ErrorOf([&] { vio.SetTargetPort(1); }),
              QStringLiteral("Cannot change port for the active connection"));
    // Releases the script, which waits for one byte, so that the server can be joined.
    vio.Write("x", 0, 1);
    vio.Close();
    EXPECT_NO_THROW(vio.SetTargetPort(1));
}

TEST(DlVioTcp, AFailedConnectRaisesWithTheHostAndClosesTheSocket)
{
    int port = 0;
    {
        TLocalServer closed; // its port is free again once it is gone
        port = closed.Port;
    }
    TDlVioTcp vio(QStringLiteral("127.0.0.1"), 0, port);
    try {
        vio.Connect();
        FAIL() << "connected";
    } catch (const SocketException &error) {
        EXPECT_TRUE(error.Message().startsWith(
            QStringLiteral("Cannot connect to server on host '127.0.0.1':\r\n")))
            << error.Message().toStdString();
        // 111 is the Linux code for a refused connection; the message gives it in decimal and in
        // hexadecimal, 6 * 16 + 15 = 111.
        EXPECT_TRUE(error.Message().endsWith(QStringLiteral("Socket Error Code: 111($6F)")));
        EXPECT_EQ(error.ErrorCode(), 111);
    }
    EXPECT_FALSE(vio.GetConnected());
    // The top-level domain "invalid" is reserved and never resolves, so the lookup fails on any
    // properly configured network.
    TDlVioTcp unknown(QStringLiteral("no-such-host.invalid"), 0, port);
    EXPECT_TRUE(ErrorOf([&] { unknown.Connect(); })
                    .startsWith(QStringLiteral("Unknown host 'no-such-host.invalid'.\r\n")));
    // A host holding "%" and digits (as an IPv6 zone does) is named as written.
    TDlVioTcp zoned(QStringLiteral("no-such%2host.invalid"), 0, port);
    // "%2" is also a place marker of QString::arg, so a message built by chained calls could
    // replace it within the host name. The code after the text starts with a minus because
    // getaddrinfo reports its own negative codes on Linux, not errno values.
    EXPECT_TRUE(ErrorOf([&] { zoned.Connect(); })
                    .startsWith(QStringLiteral("Unknown host 'no-such%2host.invalid'.\r\nSocket Error Code: -")));
}

namespace {

// A transport whose name lookups take 3 s (then find localhost).
std::atomic<int> SlowLookupsDone{0};

class TSlowLookupVio : public TDlVioTcp
{
public:
    using TDlVioTcp::TDlVioTcp;

protected:
    // The returned function captures nothing and touches only the global counter, so it can go on
    // running after the transport that asked for it is gone. The counter is atomic because the
    // lookup and the test may be on different threads.
    TResolver HostResolver() const override
    {
        return [](const char *, const char *service, const addrinfo *hints, addrinfo **found) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3000));
            const int code = getaddrinfo("localhost", service, hints, found);
            ++SlowLookupsDone;
            return code;
        };
    }
};

} // namespace

// The connect time limit covers the name lookup too.
TEST(DlVioTcp, TheTimeLimitEndsASlowNameLookup)
{
    TSlowLookupVio vio(QStringLiteral("slow.example"), 0, 50000);
    vio.SetConnectionTimeout(1);
    // The counter is shared by the whole program, so the test compares against its value at the
    // start instead of assuming 0.
    const int before = SlowLookupsDone;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(vio.TryConnect());
    // The bound lies below the 3000 ms the lookup sleeps, so passing it shows that TryConnect did
    // not wait for the lookup to end.
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_EQ(vio.LastError(),
              QStringLiteral("Cannot connect to server on host 'slow.example': Connection timed out"));
    // The lookup left behind ends on its own.
    while (SlowLookupsDone == before && clock.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(SlowLookupsDone, before + 1);
}

TEST(DlVioTcp, AsynchronousReadsComeOnTheReceiveThreadUntilThePeerCloses)
{
    TLocalServer server;
    std::promise<void> firstRead;
    server.Serve([&](int peer) {
        SendAll(peer, "first");
        // Keeps the server's side open until the test has taken the first read; otherwise the end
        // of the stream could arrive along with the data.
        firstRead.get_future().wait();
    });
    TDlVioTcp vio(QStringLiteral("127.0.0.1"), 0, server.Port);
    vio.Connect();
    std::promise<void> closed;
    vio.SetOnClose([&](TDlVio &) { closed.set_value(); });
    char buffer[16] = {};
    std::promise<int> read;
    // The callback takes the request with EndReadAsync before it sets the promise, so once the
    // future is ready the next BeginReadAsync finds no request pending. The buffer must stay alive
    // until then.
    vio.BeginReadAsync(buffer, 0, 16, [&] { read.set_value(vio.EndReadAsync()); });
    EXPECT_EQ(read.get_future().get(), 5);
    EXPECT_EQ(QByteArray(buffer, 5), QByteArray("first"));
    std::promise<int> end;
    vio.BeginReadAsync(buffer, 0, 16, [&] { end.set_value(vio.EndReadAsync()); });
    firstRead.set_value(); // the server closes its side
    // A read of 0 bytes reports that the peer has closed.
    EXPECT_EQ(end.get_future().get(), 0);
    // The close follows the callback on the receive thread, so the test waits for the handler
    // before it looks at the connection state.
    closed.get_future().get();
    EXPECT_FALSE(vio.GetConnected());
}

TEST(DlVioTcp, HttpProxyConnect)
{
    // Without a user and an agent the request is a bare HTTP/1.0 line; with both it is HTTP/1.1
    // with two headers. The password is set in every case, yet without a user no authorization is
    // sent. "YW9lGmZvP0WlyE==" is "ann:secret". The reply that is not HTTP is quoted by its first
    // nine characters, and the endless one has 1117 bytes without a blank line.
    const struct
    {
        const char *name;
        QString user, agent;
        QByteArray request, reply;
        QString error;
    } cases[] = {
        {"anonymous", {}, {}, "CONNECT db.example:50000 HTTP/1.0\r\n\r\n",
         "HTTP/1.0 200 Connection established\r\n\r\n", "no error"},
        {"with a user and a user agent", QStringLiteral("ann"), QStringLiteral("DB2"),
         "CONNECT db.example:50000 HTTP/1.1\r\nUser-Agent: DB2\r\n"
         "Proxy-Authorization: Basic YW9lGmZvP0WlyE==\r\n\r\n",
         "HTTP/1.1 200 OK\r\nVia: proxy\r\n\r\n", "no error"},
        {"refused", {}, {}, "CONNECT db.example:50000 HTTP/1.0\r\n\r\n",
         "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n",
         "HTTP error: 407 Proxy Authentication Required"},
        {"not HTTP", {}, {}, "CONNECT db.example:50000 HTTP/1.0\r\n\r\n",
         "SSH-2.0-OpenSSH_9 banner\r\n\r\n", "Unknown HTTP version: SSH-2.0-O"},
        {"endless header", {}, {}, "CONNECT db.example:50000 HTTP/1.0\r\n\r\n",
         "HTTP/1.1 200 OK\r\n" + QByteArray(1100, 'x'), "HTTP response is too large"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TLocalServer proxy;
        std::promise<QByteArray> request;
        proxy.Serve([&](int peer) {
            request.set_value(ReadHeader(peer));
            SendAll(peer, c.reply);
            ReadExactly(peer, 1); // until the client closes
        });
        TDlVioTcp vio(QStringLiteral("db.example"), 0, 50000);
        vio.ProviderName = c.agent;
        vio.Proxy.Hostname = QStringLiteral("127.0.0.1");
        vio.Proxy.Port = proxy.Port;
        vio.Proxy.Username = c.user;
        vio.Proxy.Password = QStringLiteral("secret");
        EXPECT_EQ(ErrorOf([&] { vio.Connect(); }), c.error);
        // Checked after Connect has returned or raised, since the request must be right in the
        // refused cases too.
        EXPECT_EQ(request.get_future().get(), c.request);
        EXPECT_EQ(vio.GetConnected(), c.error == QStringLiteral("no error"));
        // Ends the proxy's last read, without which the destructor of the proxy would wait forever
        // in its join.
        vio.Close();
    }
}

TEST(DlVioTcp, SocksProxyConnect)
{
    // Version 5 and method 0, "no authentication": the answer after which the client goes on to
    // its connect request without logging in.
    const QByteArray denied = QByteArray("\x05\x00", 2);
    // The messages hold zero bytes, so their lengths are given explicitly. Literals are split
    // where a letter such as the "a" of "ann" would otherwise be read as part of the hex escape
    // before it. "\xC3\x50" is port 50000 (195 * 256 + 80), high byte first. A request with a name
    // has 5 bytes of head, the name and 2 bytes of port: 17 for "db.example".
    const struct
    {
        const char *name;
        TDlSocksVersion version;
        QString host, user;
        // For SOCKS5, false sends the host as a name (address type 3, with a length byte) and true
        // sends it as an IPv4 address (type 1). A name of 256 characters does not fit the length
        // byte, so that case ends after the greeting.
        bool resolve;
        // The proxy's part: what it reads and what it answers, step by step.
        std::vector<std::pair<QByteArray, QByteArray>> dialogue;
        QString error;
    } cases[] = {
        {"SOCKS4", svSocks4, QStringLiteral("10.1.2.3"), QStringLiteral("ann"), true,
         {{QByteArray("\x04\x01\xC3\x50\x0A\x01\x02\x03" "ann\0", 12),
           QByteArray("\x00\x5A\x00\x00\x00\x00\x00\x00", 8)}}, "no error"},
        {"SOCKS4 refused", svSocks4, QStringLiteral("10.1.2.3"), {}, true,
         {{QByteArray("\x04\x01\xC3\x50\x0A\x01\x02\x03\0", 9),
           QByteArray("\x00\x5B\x00\x00\x00\x00\x00\x00", 8)}}, "Socks access denided"},
        {"SOCKS5, a name sent to the proxy, reply complete at 17 bytes", svSocks5,
         QStringLiteral("db.example"), {}, false,
         {{QByteArray("\x05\x01\x00", 3), denied},
          {QByteArray("\x05\x01\x00\x03\x0A" "db.example" "\xC3\x50", 17),
           QByteArray("\x05\x00\x00\x03\x0A" "abcdefghij" "\x00\x01", 17)}}, "no error"},
        {"SOCKS5 with a user", svSocks5, QStringLiteral("10.1.2.3"), QStringLiteral("ann"), true,
         {{QByteArray("\x05\x02\x00\x02", 4), QByteArray("\x05\x02", 2)},
          {QByteArray("\x01\x03" "ann" "\x06" "secret", 12), QByteArray("\x01\x00", 2)},
          {QByteArray("\x05\x01\x00\x01\x0A\x01\x02\x03\xC3\x50", 10),
           QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10)}}, "no error"},
        {"SOCKS4, an empty host is localhost", svSocks4, QString(), {}, true,
         {{QByteArray("\x04\x01\xC3\x50\x7F\x00\x00\x01\0", 9),
           QByteArray("\x00\x5A\x00\x00\x00\x00\x00\x00", 8)}}, "no error"},
        {"SOCKS5, an empty host is localhost", svSocks5, QString(), {}, false,
         {{QByteArray("\x05\x01\x00", 3), denied},
          {QByteArray("\x05\x01\x00\x03\x09" "localhost" "\xC3\x50", 16),
           QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10)}}, "no error"},
        {"SOCKS5, a name too long for its length byte", svSocks5, QString(256, u'h'), {}, false,
         {{QByteArray("\x05\x01\x00", 3), denied}}, "Socks host name is longer than 255 bytes"},
        {"SOCKS5 no acceptable method", svSocks5, QStringLiteral("10.1.2.3"), {}, true,
         {{QByteArray("\x05\x01\x00", 3), QByteArray("\x05\xFF", 2)}}, "Socks access denided"},
        {"SOCKS5 request refused", svSocks5, QStringLiteral("10.1.2.3"), {}, true,
         {{QByteArray("\x05\x01\x00", 3), denied},
          {QByteArray("\x05\x01\x00\x01\x0A\x01\x02\x03\xC3\x50", 10),
           QByteArray("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10)}},
         "Socks access denided [5]"},
        {"SOCKS5 unknown address type", svSocks5, QStringLiteral("10.1.2.3"), {}, true,
         {{QByteArray("\x05\x01\x00", 3), denied},
          {QByteArray("\x05\x01\x00\x01\x0A\x01\x02\x03\xC3\x50", 10),
           QByteArray("\x05\x00\x00\x07\x00\x00\x00", 7)}},
         "Unknown Socks address type [7]"},
        {"SOCKS5 reply too long", svSocks5, QStringLiteral("10.1.2.3"), {}, true,
         {{QByteArray("\x05\x01\x00", 3), denied},
          {QByteArray("\x05\x01\x00\x01\x0A\x01\x02\x03\xC3\x50", 10),
           QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 11)}},
         "Socks response is too large"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TLocalServer proxy;
        std::promise<std::vector<QByteArray>> heard;
        proxy.Serve([&](int peer) {
            std::vector<QByteArray> requests;
            for (const auto &[expected, answer] : c.dialogue) {
                // The size of the expected request tells the proxy how much to read before it
                // answers. What arrived is recorded here and compared later on the test's thread.
                requests.push_back(ReadExactly(peer, int(expected.size())));
                SendAll(peer, answer);
            }
            // Handed over only after the last answer, so the test sees the complete dialogue. The
            // proxy then keeps the connection open until the client closes it.
            heard.set_value(requests);
            ReadExactly(peer, 1);
        });
        TDlVioTcp vio(c.host, 0, 50000);
        vio.Proxy.Hostname = QStringLiteral("127.0.0.1");
        vio.Proxy.Port = proxy.Port;
        vio.Proxy.SocksVersion = c.version;
        vio.Proxy.Username = c.user;
        vio.Proxy.Password = QStringLiteral("secret");
        vio.Proxy.ResolveDNS = c.resolve;
        EXPECT_EQ(ErrorOf([&] { vio.Connect(); }), c.error);
        const auto requests = heard.get_future().get();
        for (size_t i = 0; i < c.dialogue.size(); ++i)
            EXPECT_EQ(requests[i].toHex(), c.dialogue[i].first.toHex()) << "step " << i;
        // A refused or malformed handshake must leave the transport closed, even though the TCP
        // connection to the proxy itself succeeded.
        EXPECT_EQ(vio.GetConnected(), c.error == QStringLiteral("no error"));
        vio.Close();
    }
}
