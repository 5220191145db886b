// Feeds a run of server messages to a key exchange the server started, as the receive thread
// does after the login: the algorithm lists, the Diffie-Hellman reply with its host key and
// signature, and new-keys. A first exchange (the user asked about the key) and a later one (the
// key must be the first one's) read the same bytes. Any refusal is fine; a crash is not.
#include "SshMessages.h"

#include "platform/UException.h"
#include "ssh/ShKeyExchanger.h"
#include "ssh/ShRNG.h"
#include "ssh/ShSSH2Connection.h"

using namespace tolvane;

namespace {

void Exchange(const std::vector<TBytes> &messages, bool later)
{
    TShSSHClientInfo info;
    for (const TShSymmetricAlgorithm cipher : {saAES128CTR, saAES128, saTripleDES}) {
        info.CiphersClient().AddCipher(cipher);
        info.CiphersServer().AddCipher(cipher);
    }
    TSshConnectionParameter parameter;
    parameter.Random = &ShRandom();
    parameter.Info = &info;
    parameter.HostKeyAlgorithms = QStringLiteral("rsa-sha2-512,rsa-sha2-256,ssh-rsa,ssh-dss");
    parameter.CompressionClient = QStringLiteral("none,zlib,zlib@openssh.com");
    parameter.CompressionServer = parameter.CompressionClient;
    parameter.OnServerKeyValidate = [](TShKey &, bool &accept) { accept = true; };
    // Without a socket the connection's answers go nowhere.
    TSsh2Connection connection(parameter, std::make_shared<ISSHConnectionEventReceiver>());
    TKeyExchanger exchanger(connection, later ? TBytes{1, 2, 3} : TBytes());
    try {
        for (const TBytes &message : messages) {
            exchanger.ProcessPacket(*fuzz::Arrived(message));
            if (exchanger.State() == TKeyExchanger::ksFinished)
                break;
        }
    } catch (const Exception &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto messages = fuzz::SplitMessages(data, size);
    Exchange(messages, false);
    Exchange(messages, true);
    return 0;
}
