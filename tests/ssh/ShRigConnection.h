#pragma once
// Connections to the SSH rig of tests/rig/sshd.sh for the protocol tests; the tests skip
// without the rig's environment or its test account.
#include "ssh/ShCLRSocket.h"
#include "ssh/ShCore.h"
#include "ssh/ShSSH2Connection.h"

#include <QString>

#include <memory>

namespace tolvane::test {

// The rig's variable, or empty.
QString RigValue(const char *name);
int RigPort(const char *name);
// Why a rig test cannot run here, or empty.
QString RigMissing();

// A parameter with the modern algorithms first and the legacy ones behind them, as the
// client component offers them; password login as the rig's account.
std::unique_ptr<TSshConnectionParameter> RigParameter(TShSSHClientInfo &info);

// The key in the rig's ".pub" file of a host key ("rsa", "dsa").
void RigHostKey(const QString &type, TShKey &key);

// A socket and a logged-in connection to a rig port.
struct TRigConnection
{
    TRigConnection(int port, const TSshConnectionParameter &parameter,
                   std::shared_ptr<ISSHConnectionEventReceiver> receiver =
                       std::make_shared<ISSHConnectionEventReceiver>());
    ~TRigConnection();
    Socket Sock;
    std::unique_ptr<TSsh2Connection> Connection;
};

} // namespace tolvane::test
