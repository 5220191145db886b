// The database rig reached through the SSH tunnel: the CLI binding connects to 127.0.0.1 at the
// tunnel's local port and runs a query. Skips unless both rigs (postgres.sh and sshd.sh) run.
#include "CliTestSupport.h"

#include "core/db/USSHConnection.h"
#include "platform/UPrompter.h"
#include "ssh/ShClient.h"
#include "ssh/ShSSH2Connection.h"
#include "ssh/ShSSHClient.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class TAcceptingPrompter : public IPrompter
{
public:
    int MessageDlg(const QString &, TMsgDlgType, TMsgDlgButtons) override { return mrYes; }
    int ShowModal(QDialog &) override { return mrCancel; }
};

} // namespace

TEST(TTunnelRigTest, QueryThroughTheTunnelReachesTheDatabase)
{
    TRigLogon logon;
    if (!RigLogon(logon) || qEnvironmentVariable("TOLVANE_SSH_RIG_USER").isEmpty())
        GTEST_SKIP() << "the database rig and the SSH rig must both run (tests/rig/*.sh)";
    auto previous = SetPrompter(std::make_unique<TAcceptingPrompter>());
    QTemporaryDir keys;
    TSSHConnection tunnel(keys.path());
    tunnel.Host = QStringLiteral("127.0.0.1");
    tunnel.Port = qEnvironmentVariable("TOLVANE_SSH_RIG_PORT").toInt();
    tunnel.User = qEnvironmentVariable("TOLVANE_SSH_RIG_USER");
    tunnel.Password = qEnvironmentVariable("TOLVANE_SSH_RIG_PASSWORD");
    tunnel.DestinationPort = logon.Port;
    tunnel.Connect();
    SetPrompter(std::move(previous));
    ASSERT_TRUE(tunnel.IsForwarding());

    auto connection = NewConnection(logon.Database, QStringLiteral("127.0.0.1"), tunnel.LocalPort,
                                    logon.User, logon.Password);
    connection->Connect(QString());
    auto recordSet = OpenAsText(*connection, QStringLiteral("SELECT current_database(), 6 * 7"));
    EXPECT_EQ(FieldText(*recordSet, 0, 0), logon.Database);
    EXPECT_EQ(FieldText(*recordSet, 0, 1), QStringLiteral("42"));
    recordSet.reset();
    connection->Disconnect();
    tunnel.Disconnect();
    EXPECT_FALSE(tunnel.IsForwarding());
}

TEST(TTunnelRigTest, ATunnelWhoseServerIsGoneNoLongerForwards)
{
    if (qEnvironmentVariable("TOLVANE_SSH_RIG_USER").isEmpty())
        GTEST_SKIP() << "the SSH rig must run (tests/rig/sshd.sh)";
    auto previous = SetPrompter(std::make_unique<TAcceptingPrompter>());
    QTemporaryDir keys;
    // A folder made before with the usual mode becomes private once a key is kept in it.
    QFile::setPermissions(keys.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           | QFile::ReadGroup | QFile::ExeGroup
                                           | QFile::ReadOther | QFile::ExeOther);
    TSSHConnection tunnel(keys.path());
    tunnel.Host = QStringLiteral("127.0.0.1");
    tunnel.Port = qEnvironmentVariable("TOLVANE_SSH_RIG_PORT").toInt();
    tunnel.User = qEnvironmentVariable("TOLVANE_SSH_RIG_USER");
    tunnel.Password = qEnvironmentVariable("TOLVANE_SSH_RIG_PASSWORD");
    tunnel.DestinationPort = tunnel.Port + 4; // the rig's echo server
    tunnel.Connect();
    SetPrompter(std::move(previous));
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                        | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFile::permissions(keys.path()) & others);
    ASSERT_TRUE(tunnel.IsForwarding());
    // The transport ends under the tunnel, as when the server goes away.
    TShClientUtils::Forwarder(tunnel.Client())->Connection()->Disconnect(QStringLiteral("gone"));
    EXPECT_FALSE(tunnel.IsForwarding());
}
