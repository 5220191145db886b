// The login as a server answers it: the run of messages arrives in clear on a socket whose far
// end then closes, and the client logs in by password and by keyboard-interactive (whose
// prompts a handler answers). Banners, info requests, failures and unexpected messages are
// read; any refusal is fine, a crash or a hang is not.
#include "SshMessages.h"

#include "platform/UException.h"
#include "ssh/ShCLRSocket.h"
#include "ssh/ShRNG.h"
#include "ssh/ShSSH2Connection.h"

#include <sys/socket.h>
#include <unistd.h>

using namespace tolvane;

namespace {

void Login(const std::vector<TBytes> &messages, AuthenticationType method)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return;
    // Written before the login starts and then closed: the client reads all and then the end.
    TBytes wire;
    for (const TBytes &message : messages) {
        const TBytes packet = fuzz::Wire(message);
        wire.insert(wire.end(), packet.begin(), packet.end());
    }
    for (std::size_t at = 0; at < wire.size();) {
        const ssize_t written = ::send(ends[1], wire.data() + at, wire.size() - at, MSG_NOSIGNAL);
        if (written <= 0)
            break;
        at += std::size_t(written);
    }
    ::shutdown(ends[1], SHUT_WR);
    const auto socket = Socket::CreateFromHandle(AF_UNIX, ends[0], 0, SOCK_STREAM);
    TSshConnectionParameter parameter;
    parameter.Random = &ShRandom();
    parameter.User = QStringLiteral("someone");
    parameter.Password = QStringLiteral("secret");
    parameter.Authentication = method;
    parameter.OnBanner = [](const QString &) {};
    auto receiver = std::make_shared<ISSHConnectionEventReceiver>();
    {
        TSsh2Connection connection(parameter, receiver);
        try {
            connection.OpenTransport(*socket);
            connection.Authenticate();
        } catch (const Exception &) {
        }
    }
    ::close(ends[1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // What the socket holds at once stays well inside its buffer.
    if (size > 65536)
        return 0;
    const auto messages = fuzz::SplitMessages(data, size);
    Login(messages, atPassword);
    Login(messages, atKeyboardInteractive);
    return 0;
}
