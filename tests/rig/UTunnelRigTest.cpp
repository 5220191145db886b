// The database rig reached through the SSH tunnel: the CLI binding connects to 127.0.0.1 at the
// tunnel's local port and runs a query. Skips unless both rigs (postgres.sh and sshd.sh) run.
#include "CliTestSupport.h"

#include "core/db/USSHConnection.h"
#include "platform/UPrompter.h"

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
