#pragma once
// A loopback TCP pair for tests: the client socket our code uses and the server side the test
// drives.
#include "ShTestUtil.h"

#include "ssh/ShCLRSocket.h"
#include "ssh/ShSSHSocket.h"

#include <gtest/gtest.h>

#include <memory>

namespace tolvane::test {

constexpr int Patience = 10000;

// A listening socket on a free loopback port.
struct TListener
{
    TListener(int backlog = 8)
    {
        Listener.Bind(IPEndPoint(IPAddress::Parse("127.0.0.1"), 0));
        Listener.Listen(backlog);
    }
    int Port() const { return Listener.LocalEndPoint()->Port(); }
    Socket Listener;
};

struct TConnection
{
    TConnection()
    {
        TPlainSocket::ConnectWithTimeout(Client, "127.0.0.1", Server.Port(), Patience);
        Peer = Server.Listener.Accept();
    }
    void SendFromPeer(const char *text)
    {
        const TBytes bytes = Text(text);
        ASSERT_EQ(Peer->Send(bytes, 0, 0, int(bytes.size())), int(bytes.size()));
    }
    TListener Server;
    Socket Client;
    std::unique_ptr<Socket> Peer;
};

} // namespace tolvane::test
