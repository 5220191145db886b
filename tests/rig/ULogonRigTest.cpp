// The logon of a database side against the database rig: from a session-file section, from
// command-line parameters and through the SSH tunnel (which also needs the SSH rig). Skips
// without the rigs' environment.
#include "CliTestSupport.h"
#include "ErrorMessage.h"

#include "core/db/logon/UDB2DBLogonOption.h"
#include "core/db/logon/UDBLogon.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/logon/USSHConnection.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UPrompter.h"
#include "platform/UStringList.h"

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

class TLogonRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!RigLogon(FRig))
            GTEST_SKIP() << RigAbsent;
        TDBObjectFactory::KeepDB2Classes();
        FSession = FDir.filePath(QStringLiteral("orders.xif"));
    }

    // The rig's logon as the batch-file creator saves it into a session file.
    TDB2DBLogonOption RigOption() const
    {
        TDB2DBLogonOption option;
        option.Username = FRig.User;
        option.Password = FRig.Password;
        option.Database = FRig.Database;
        option.Protocol = QStringLiteral("TCPIP");
        option.Hostname = FRig.Server;
        option.Port = QString::number(FRig.Port);
        option.UseUnicode = QStringLiteral("True");
        return option;
    }

    TRigLogon FRig;
    QTemporaryDir FDir;
    QString FSession;
};

} // namespace

TEST_F(TLogonRigTest, LogonFromTheSessionFileAndLogoff)
{
    RigOption().SaveToIni(FSession, QStringLiteral("TargetDB"));
    TDBObjectFactory factory(QStringLiteral("DB2"));
    TDBLogon &logon = factory.GetLogon();
    EXPECT_TRUE(logon.LogonByIni(FSession, QStringLiteral("TargetDB")));
    EXPECT_TRUE(logon.IsConnected());
    EXPECT_TRUE(logon.EnsureConnected());
    EXPECT_EQ(logon.GetConnectionName(), FRig.User + u'@' + FRig.Server + u':' +
                                             QString::number(FRig.Port) + u':' + FRig.Database);
    logon.Logoff();
    EXPECT_FALSE(logon.IsConnected());
}

TEST_F(TLogonRigTest, LogonFromParametersAndItsErrorText)
{
    TStringList params;
    params.Add(QStringLiteral("session=") + FSession);
    params.Add(QStringLiteral("db2_server=") + FRig.Database);
    params.Add(QStringLiteral("db2_hostname=") + FRig.Server);
    params.Add(QStringLiteral("db2_port=") + QString::number(FRig.Port));
    params.Add(QStringLiteral("db2_username=") + FRig.User);
    params.Add(QStringLiteral("db2_password=") + FRig.Password);
    TDBLogon logon(QStringLiteral("DB2"));
    EXPECT_TRUE(logon.LogonByCommandLine(params));
    logon.Logoff();

    params.Put(5, QStringLiteral("db2_password=wrong"));
    const QString message = MessageOf([&] { logon.LogonByCommandLine(params); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Can not via cmd login database ") +
                                   FRig.Database + QStringLiteral(". ")))
        << message.toStdString();
    EXPECT_GT(message.size(), 40);
    EXPECT_FALSE(message.contains(QStringLiteral("wrong")));
    EXPECT_FALSE(logon.IsConnected());
}

TEST_F(TLogonRigTest, WrongPasswordInTheSessionFile)
{
    TDB2DBLogonOption option = RigOption();
    option.Password = QStringLiteral("wrong");
    option.SaveToIni(FSession, QStringLiteral("TargetDB"));
    TDBLogon logon(QStringLiteral("DB2"));
    const QString message =
        MessageOf([&] { logon.LogonByIni(FSession, QStringLiteral("TargetDB")); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Can not via ini login database ") +
                                   FRig.Database + QStringLiteral(". ")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("At SSH connect")));
}

TEST_F(TLogonRigTest, LogonThroughTheSSHTunnel)
{
    const QString sshUser = qEnvironmentVariable("TOLVANE_SSH_RIG_USER");
    if (sshUser.isEmpty())
        GTEST_SKIP() << "the SSH rig with its test account is not running (tests/rig/sshd.sh)";
    auto previous = SetPrompter(std::make_unique<TAcceptingPrompter>());
    TDB2DBLogonOption option = RigOption();
    option.UseSSH = true;
    option.SSHOption.SSHHost = QStringLiteral("127.0.0.1");
    option.SSHOption.SSHPort = qEnvironmentVariable("TOLVANE_SSH_RIG_PORT").toInt();
    option.SSHOption.SSHUserName = sshUser;
    option.SSHOption.SSHPassword = qEnvironmentVariable("TOLVANE_SSH_RIG_PASSWORD");
    option.SaveToIni(FSession, QStringLiteral("TargetDB"));

    {
        TDBLogon logon(QStringLiteral("DB2"));
        EXPECT_TRUE(logon.LogonByIni(FSession, QStringLiteral("TargetDB")));
        const TSSHConnection &tunnel = logon.GetSSHConnection();
        EXPECT_TRUE(tunnel.IsForwarding());
        EXPECT_EQ(tunnel.DestinationPort, FRig.Port);
        EXPECT_EQ(logon.GetConnection().Server(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(logon.GetConnection().Port(), tunnel.LocalPort);
        EXPECT_TRUE(logon.EnsureConnected()); // a statement through the tunnel
        // The name is the database's, not the tunnel's.
        EXPECT_EQ(logon.GetConnectionName(), FRig.User + u'@' + FRig.Server + u':' +
                                                 QString::number(FRig.Port) + u':' +
                                                 FRig.Database);
        logon.Logoff();
        EXPECT_FALSE(tunnel.IsForwarding());
    }

    option.SSHOption.SSHPassword = QStringLiteral("wrong");
    option.SaveToIni(FSession, QStringLiteral("TargetDB"));
    TDBLogon logon(QStringLiteral("DB2"));
    EXPECT_EQ(MessageOf([&] { logon.LogonByIni(FSession, QStringLiteral("TargetDB")); }),
              QStringLiteral("Can not via ini login database ") + FRig.Database +
                  QStringLiteral(". At SSH connect: Authentication failed"));
    SetPrompter(std::move(previous));
}
