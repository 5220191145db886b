// The messages of the connection protocol after the login, dispatched as the receive thread
// does: to a session channel and a direct channel that this side opened (numbers 1 and 2),
// channel opens and global requests of the server, disconnects. The channels' data is read
// back as a reader would. Any refusal is fine; a crash is not.
#include "SshMessages.h"

#include "platform/UException.h"
#include "ssh/ShClient.h"
#include "ssh/ShRNG.h"
#include "ssh/ShSSH2Channel.h"
#include "ssh/ShSSH2Connection.h"

using namespace tolvane;

namespace {

// A connection past its login with no socket under it: its answers go nowhere.
class TOpenConnection : public TSsh2Connection
{
public:
    using TSsh2Connection::TSsh2Connection;
    void SetOpen() { FClosed = false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto messages = fuzz::SplitMessages(data, size);
    TSshConnectionParameter parameter;
    parameter.Random = &ShRandom();
    parameter.WindowSize = 65536;
    auto receiver = std::make_shared<TConnEventHandler>(parameter);
    TOpenConnection connection(parameter, receiver);
    connection.SetOpen();
    auto sessionHandler = std::make_shared<TStreamEventHandler>();
    auto directHandler = std::make_shared<TStreamEventHandler>();
    std::unique_ptr<TSsh2Channel> session(connection.OpenSession(sessionHandler));
    std::unique_ptr<TSsh2Channel> direct(connection.OpenDirectTcpip(
        directHandler, QStringLiteral("db"), 50000, QStringLiteral("localhost"), 4000));
    TBytes sink(4096);
    for (const TBytes &message : messages) {
        try {
            connection.Dispatch(*fuzz::Arrived(message));
        } catch (const Exception &) {
        }
        for (const auto &handler : {sessionHandler, directHandler})
            while (handler->ReceiveBuffer()->Read(sink, 0, int(sink.size())) > 0) {
            }
        session->TopUpWindow();
        direct->TopUpWindow();
    }
    return 0;
}
