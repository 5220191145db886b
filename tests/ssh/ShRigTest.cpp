// The socket layer against the SSH rig of tests/rig/sshd.sh; skipped without its environment.
#include "ssh/ShCLRClasses.h"
#include "ssh/ShCLRSocket.h"
#include "ssh/ShSSHSocket.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tolvane {

namespace {

constexpr int Patience = 15000;

int RigPort(const char *variable)
{
    // An unset or empty variable gives 0, and so does text that does not start with a number, as
    // atoi works. The tests take 0 as a missing rig and skip.
    const char *value = std::getenv(variable);
    return value && *value ? std::atoi(value) : 0;
}

QByteArray RigHost()
{
    const char *host = std::getenv("TOLVANE_SSH_RIG_HOST");
    return host && *host ? QByteArray(host) : QByteArray("127.0.0.1");
}

} // namespace

TEST(ShRigTest, TheServerIdentifiesItselfAsSsh2)
{
    const int port = RigPort("TOLVANE_SSH_RIG_PORT");
    if (!port)
        GTEST_SKIP() << "the SSH rig is not running (tests/rig/sshd.sh)";
    Socket socket;
    TPlainSocket::ConnectWithTimeout(socket, RigHost(), port, Patience);
    // There is no handler because this test reads only through ReadBlocking and does not start the
    // receive worker.
    TPlainSocket transport(socket, nullptr);
    // The identification line may come in pieces; read until its line end.
    QByteArray received;
    // PosExBytes counts from 1 and gives 0 for no match. The size limit ends the loop if a peer
    // sends text without a line end.
    while (PosExBytes("\r\n", received) == 0 && received.size() < 255) {
        TDataPacket &packet = transport.ReadBlocking(0);
        received.append(reinterpret_cast<const char *>(packet.Buffer.data()) + packet.ReadPos,
                        packet.WritePos - packet.ReadPos);
        // The bytes must be marked as read before the next call, or the loop would append the same
        // ones again.
        packet.ReadPos = packet.WritePos;
        packet.Compact();
    }
    EXPECT_TRUE(received.startsWith("SSH-2.0-")) << received.toStdString();
    // The client's identification is accepted without a reply of its own until key exchange.
    const TBytes hello = Encoding::Default().GetBytes(QByteArray("SSH-2.0-Varnock-1.1\r\n"));
    transport.Write(hello, 0, int(hello.size()));
    transport.Close();
    EXPECT_TRUE(transport.IsClosed());
}

TEST(ShRigTest, TheEchoServerSendsBackWhatItGets)
{
    const int port = RigPort("TOLVANE_SSH_RIG_ECHO_PORT");
    if (!port)
        GTEST_SKIP() << "the SSH rig is not running (tests/rig/sshd.sh)";
    Socket socket;
    TPlainSocket::ConnectWithTimeout(socket, RigHost(), port, Patience);
    TPlainSocket transport(socket, nullptr);
    TBytes data(100000);
    // The cast keeps the low 8 bits, so index 37 gives 259 - 256 = 3. As 7 is odd, the pattern
    // repeats only after 256 bytes, and a smaller shift in the echo shows up.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    transport.Write(data, 0, int(data.size()));
    // Asking for the full size makes the call gather the echo over many reads, and the packet has
    // to grow past its initial 35840 bytes.
    TDataPacket &packet = transport.ReadBlocking(int(data.size()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), packet.Buffer.begin() + packet.ReadPos));
}

} // namespace tolvane
