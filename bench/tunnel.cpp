// Driver of the tunnel benchmark. Two modes:
//   tunnel <ssh port> <user> <password> <destination port>
//       opens our local forwarding (aes128-ctr, hmac-sha2-256) to 127.0.0.1:<destination port>
//       through the SSH server on 127.0.0.1, prints "port=<local port>" and keeps the tunnel
//       open until standard input closes;
//   pump <port> <bytes>
//       sends that many bytes to 127.0.0.1:<port> while reading the echo back, and prints
//       "seconds=<wall time> ok=<1 when every byte came back unchanged>".
#include "ssh/ShCLRSocket.h"
#include "ssh/ShSSHChannel.h"
#include "ssh/ShSSHClient.h"
#include "ssh/ShSSHSocket.h"
#include "ssh/ShStorage.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace tolvane;

namespace {

int Tunnel(int sshPort, const char *user, const char *password, int destPort)
{
    // Declared before the storage and the client, so it is destroyed after them and the key
    // directory outlasts both.
    QTemporaryDir keys;
    TShFileStorage storage;
    storage.SetPath(keys.path());
    TShSSHClient client;
    client.SetKeyStorage(&storage);
    client.SetHostName(QStringLiteral("127.0.0.1"));
    client.SetPort(sshPort);
    client.SetUser(QString::fromUtf8(user));
    client.SetPassword(QString::fromUtf8(password));
    client.OnServerKeyValidate = [](TShSSHClient &, TShKey &, bool &accept) { accept = true; };
    TShSSHCiphers ciphers;
    ciphers.AddCipher(saAES128CTR);
    client.SetCiphersClient(ciphers);
    client.SetCiphersServer(ciphers);
    TShSSHChannel channel;
    channel.SetClient(&client);
    channel.SetDestHost(QStringLiteral("127.0.0.1"));
    channel.SetDestPort(destPort);
    channel.SetTimeout(60);
    channel.Connect();
    std::printf("port=%d\n", channel.ListeningPort());
    // Standard output to a pipe is block-buffered, so without the flush a script waiting for the
    // port would get nothing while this process sits in the read below.
    std::fflush(stdout);
    char line[16];
    // What is read is discarded; only end of input or a read error ends the loop.
    while (std::fgets(line, sizeof line, stdin)) {
    }
    channel.Disconnect();
    client.Disconnect();
    return 0;
}

// Sends on a second thread and checks the echo on this one. Sending everything first could fill
// the buffers in both directions and stall both ends. The clock starts after the connect, so
// connection setup is not timed.
int Pump(int port, long long bytes)
{
    Socket socket;
    TPlainSocket::ConnectWithTimeout(socket, "127.0.0.1", port, 15000);
    const auto start = std::chrono::steady_clock::now();
    std::thread writer([&] {
        TBytes block(65536);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = std::uint8_t(i * 7);
        for (long long sent = 0; sent < bytes;) {
            // For 100000 bytes the counts are 65536 and then 34464. Every block restarts the
            // pattern, so a byte's value follows from its stream position alone.
            const int count = int(std::min<long long>(bytes - sent, static_cast<long long>(block.size())));
            int offset = 0;
            // A send may take only part of the block; the rest goes out from the new offset.
            while (offset < count)
                offset += socket.Send(block, offset, 0, count - offset);
            sent += count;
        }
    });
    TBytes back(65536);
    long long received = 0;
    bool ok = true;
    while (received < bytes && socket.WaitForData(60000)) {
        const int n = socket.Receive(back, 0, 0, int(back.size()));
        if (n <= 0)
            break;
        // Stream position 65540 is index 4 of the second block, so 28 is expected there. After a
        // mismatch the comparing stops but the reading goes on, which lets the writer finish.
        for (int i = 0; i < n && ok; ++i)
            ok = back[std::size_t(i)] == std::uint8_t(((received + i) % 65536) * 7);
        received += n;
    }
    // The thread uses this function's locals by reference and must end before they do.
    writer.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An echo that ends early leaves ok true, hence the count check. A failed comparison shows
    // only in this output, as the return value stays 0.
    std::printf("seconds=%.3f ok=%d\n", seconds, ok && received == bytes ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        if (argc == 6 && std::string(argv[1]) == "tunnel")
            return Tunnel(std::atoi(argv[2]), argv[3], argv[4], std::atoi(argv[5]));
        if (argc == 4 && std::string(argv[1]) == "pump")
            return Pump(std::atoi(argv[2]), std::atoll(argv[3]));
    } catch (const Exception &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    }
    std::fprintf(stderr, "usage: tunnel <ssh port> <user> <password> <dest port> | pump <port> <bytes>\n");
    return 2;
}
