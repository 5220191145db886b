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
#include "ssh/ShCLRSocket.h"
#include "ssh/ShSSHClient.h"
#include "ssh/ShSSHSocket.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Stands in for a user while the tunnel tests run, so a question raised during the SSH logon gets
// an answer instead of waiting for a window. Both tunnel tests install it with SetPrompter and put
// the previous prompter back at their end.
class TAcceptingPrompter : public IPrompter
{
public:
    // OK to a host key's question, Yes to any other.
    int MessageDlg(const QString &, TMsgDlgType, TMsgDlgButtons buttons) override
    {
        // The bitwise test binds tighter than the conditional: a set with mbOK in it gives mrOk,
        // and a Yes/No set gives mrYes.
        return buttons & mbOK ? mrOk : mrYes;
    }
    // A modal dialog is never opened; its caller is told that it was cancelled.
    int ShowModal(QDialog &) override { return mrCancel; }
};

// Gives the tests the rig's settings and a session file of their own. GoogleTest builds a new
// fixture object for each test, so nothing one test saves is seen by the next.
class TLogonRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the bodies can rely on FRig
        // without checking it again.
        if (!RigLogon(FRig))
            GTEST_SKIP() << RigAbsent;
        TDBObjectFactory::KeepDB2Classes();
        // This just composes the path. The file comes into being when a test calls SaveToIni,
        // which the command-line test does not do before it passes the path as its session.
        FSession = FDir.filePath(QStringLiteral("orders.xif"));
    }

    // The rig's logon as the batch-file creator saves it into a session file.
    TDB2DBLogonOption RigOption() const
    {
        // UseSSH is left alone here; the tunnel tests set it and the SSH fields on their copy.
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
    // Removes the folder when the fixture goes, and with it the session file that holds the rig's
    // logon.
    QTemporaryDir FDir;
    QString FSession;
};

} // namespace

TEST_F(TLogonRigTest, LogonFromTheSessionFileAndLogoff)
{
    // The section name must be the one LogonByIni is given below.
    RigOption().SaveToIni(FSession, QStringLiteral("TargetDB"));
    TDBObjectFactory factory(QStringLiteral("DB2"));
    // Taken by reference from the factory, which therefore has to stay in scope until the last
    // check.
    TDBLogon &logon = factory.GetLogon();
    EXPECT_TRUE(logon.LogonByIni(FSession, QStringLiteral("TargetDB")));
    EXPECT_TRUE(logon.IsConnected());
    EXPECT_TRUE(logon.EnsureConnected());
    // The name is built as user@host:port:database, so user u on host h, port 50000 and database d
    // reads "u@h:50000:d".
    EXPECT_EQ(logon.GetConnectionName(), FRig.User + u'@' + FRig.Server + u':' +
                                             QString::number(FRig.Port) + u':' + FRig.Database);
    logon.Logoff();
    EXPECT_FALSE(logon.IsConnected());
}

TEST_F(TLogonRigTest, LogonFromParametersAndItsErrorText)
{
    TStringList params;
    // The order of these entries matters: counted from 0, the password is entry 5, and the second
    // half of the test replaces it by that index.
    params.Add(QStringLiteral("session=") + FSession);
    params.Add(QStringLiteral("db2_server=") + FRig.Database);
    params.Add(QStringLiteral("db2_hostname=") + FRig.Server);
    params.Add(QStringLiteral("db2_port=") + QString::number(FRig.Port));
    params.Add(QStringLiteral("db2_username=") + FRig.User);
    params.Add(QStringLiteral("db2_password=") + FRig.Password);
    TDBLogon logon(QStringLiteral("DB2"));
    EXPECT_TRUE(logon.LogonByCommandLine(params));
    // Ends the good session first, so that the IsConnected check at the end speaks of the failed
    // attempt.
    logon.Logoff();

    params.Put(5, QStringLiteral("db2_password=wrong"));
    const QString message = MessageOf([&] { logon.LogonByCommandLine(params); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Can not via cmd login database ") +
                                   FRig.Database + QStringLiteral(". ")))
        << message.toStdString();
    // The fixed words take 31 characters before the database name and 2 after it. With a name of 7
    // characters the opening is exactly 40 long, so for names up to that length this proves that a
    // reason follows it.
    EXPECT_GT(message.size(), 40);
    // The password that was tried must not show up in the error text.
    EXPECT_FALSE(message.contains(QStringLiteral("wrong")));
    EXPECT_FALSE(logon.IsConnected());
}

TEST_F(TLogonRigTest, WrongPasswordInTheSessionFile)
{
    TDB2DBLogonOption option = RigOption();
    // Everything else stays as in the logon that works, so the password is what makes this one
    // fail.
    option.Password = QStringLiteral("wrong");
    option.SaveToIni(FSession, QStringLiteral("TargetDB"));
    TDBLogon logon(QStringLiteral("DB2"));
    const QString message =
        MessageOf([&] { logon.LogonByIni(FSession, QStringLiteral("TargetDB")); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Can not via ini login database ") +
                                   FRig.Database + QStringLiteral(". ")))
        << message.toStdString();
    // Those words introduce a failure of the SSH logon, as the tunnel test expects them; a direct
    // logon must not carry them.
    EXPECT_FALSE(message.contains(QStringLiteral("At SSH connect")));
}

TEST_F(TLogonRigTest, LogonThroughTheSSHTunnel)
{
    const QString sshUser = qEnvironmentVariable("TOLVANE_SSH_RIG_USER");
    if (sshUser.isEmpty())
        GTEST_SKIP() << "the SSH rig with its test account is not running (tests/rig/sshd.sh)";
    // Comes after the skip, which returns from the test, so a skipped run has no prompter to
    // restore.
    auto previous = SetPrompter(std::make_unique<TAcceptingPrompter>());
    TDB2DBLogonOption option = RigOption();
    option.UseSSH = true;
    option.SSHOption.SSHHost = QStringLiteral("127.0.0.1");
    option.SSHOption.SSHPort = qEnvironmentVariable("TOLVANE_SSH_RIG_PORT").toInt();
    option.SSHOption.SSHUserName = sshUser;
    option.SSHOption.SSHPassword = qEnvironmentVariable("TOLVANE_SSH_RIG_PASSWORD");
    option.SaveToIni(FSession, QStringLiteral("TargetDB"));

    {
        // The scope ends this logon and its tunnel before the attempt with the wrong SSH password
        // begins.
        TDBLogon logon(QStringLiteral("DB2"));
        EXPECT_TRUE(logon.LogonByIni(FSession, QStringLiteral("TargetDB")));
        // A reference, not a copy, so the check after Logoff sees the state of the same tunnel.
        const TSSHConnection &tunnel = logon.GetSSHConnection();
        EXPECT_TRUE(tunnel.IsForwarding());
        EXPECT_EQ(tunnel.DestinationPort, FRig.Port);
        // The database connection itself goes to the tunnel's local end, while the tunnel holds
        // the real database port as its destination.
        EXPECT_EQ(logon.GetConnection().Server(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(logon.GetConnection().Port(), tunnel.LocalPort);
        EXPECT_TRUE(logon.EnsureConnected()); // a statement through the tunnel
        // The name is the database's, with the SSH server it is reached through.
        EXPECT_EQ(logon.GetConnectionName(), FRig.User + u'@' + FRig.Server + u':' +
                                                 QString::number(FRig.Port) + u':' +
                                                 FRig.Database + QStringLiteral(" via SSH ") +
                                                 sshUser + QStringLiteral("@127.0.0.1:") +
                                                 QString::number(option.SSHOption.SSHPort));
        logon.Logoff();
        EXPECT_FALSE(tunnel.IsForwarding());
    }

    // The database password is still the right one, so the failure comes from the SSH logon, and
    // its whole text can be compared.
    option.SSHOption.SSHPassword = QStringLiteral("wrong");
    option.SaveToIni(FSession, QStringLiteral("TargetDB"));
    TDBLogon logon(QStringLiteral("DB2"));
    EXPECT_EQ(MessageOf([&] { logon.LogonByIni(FSession, QStringLiteral("TargetDB")); }),
              QStringLiteral("Can not via ini login database ") + FRig.Database +
                  QStringLiteral(". At SSH connect: The SSH server 127.0.0.1:") +
                  QString::number(option.SSHOption.SSHPort) +
                  QStringLiteral(" refused the logon of user ") + sshUser +
                  QStringLiteral(": Authentication failed"));
    SetPrompter(std::move(previous));
}

// A database logon that fails behind an open tunnel closes the tunnel: no local port is left
// forwarding to the database. A database port the SSH server cannot reach is reported as the
// SSH server's refusal, not as the database closing the connection.
TEST_F(TLogonRigTest, AFailedLogonThroughTheSSHTunnelClosesIt)
{
    const QString sshUser = qEnvironmentVariable("TOLVANE_SSH_RIG_USER");
    if (sshUser.isEmpty())
        GTEST_SKIP() << "the SSH rig with its test account is not running (tests/rig/sshd.sh)";
    auto previous = SetPrompter(std::make_unique<TAcceptingPrompter>());
    int closedPort = 0;
    {
        Socket probe;
        // Port 0 lets the system pick a free port. It is read while the probe is still bound, and
        // the probe never listens on it.
        probe.Bind(IPEndPoint(IPAddress::Parse("127.0.0.1"), 0));
        closedPort = probe.LocalEndPoint()->Port();
    }
    const QString sshPort = qEnvironmentVariable("TOLVANE_SSH_RIG_PORT");
    // The rig's variant that refuses every forward.
    const QString refusingPort = qEnvironmentVariable("TOLVANE_SSH_RIG_REFUSE_PORT");
    const auto refused = [&](const QString &server, int port) {
        return QStringLiteral(". The SSH server 127.0.0.1:%1 did not forward the connection to "
                              "port %2: ")
            .arg(server)
            .arg(port);
    };
    const struct
    {
        const char *name;
        QString password;
        QString sshPort;
        int port;
        // What must follow the database name in the error. Empty marks the case where the tunnel
        // works and the database itself refuses, which selects the extra checks in the loop.
        QString message;
    } cases[] = {
        {"wrong database password", QStringLiteral("wrong"), sshPort, FRig.Port, QString()},
        {"database port closed", FRig.Password, sshPort, closedPort, refused(sshPort, closedPort)},
        {"forwarding refused", FRig.Password, refusingPort, FRig.Port,
         refused(refusingPort, FRig.Port)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts afresh from the rig's logon in every round, so no case inherits a changed
        // password or port; the section in the session file is then written over.
        TDB2DBLogonOption option = RigOption();
        option.Password = c.password;
        option.Port = QString::number(c.port);
        // The tunnel forwards to the database port of the SSH host; the host the logon names
        // plays no part and is not where the database was sought.
        option.Hostname = QStringLiteral("db.invalid");
        option.UseSSH = true;
        option.SSHOption.SSHHost = QStringLiteral("127.0.0.1");
        option.SSHOption.SSHPort = c.sshPort.toInt();
        option.SSHOption.SSHUserName = sshUser;
        option.SSHOption.SSHPassword = qEnvironmentVariable("TOLVANE_SSH_RIG_PASSWORD");
        option.SaveToIni(FSession, QStringLiteral("TargetDB"));
        TDBLogon logon(QStringLiteral("DB2"));
        const QString message =
            MessageOf([&] { logon.LogonByIni(FSession, QStringLiteral("TargetDB")); });
        const QString prefix = QStringLiteral("Can not via ini login database ") + FRig.Database;
        // With an empty expected message this checks just the common opening.
        EXPECT_TRUE(message.startsWith(prefix + c.message)) << message.toStdString();
        TSSHConnection &tunnel = logon.GetSSHConnection();
        if (c.message.isEmpty()) {
            // the database refused: named by the host and port the tunnel reached it at and
            // the tunnel, not the tunnel's local end
            EXPECT_TRUE(message.contains(QStringLiteral("the database at 127.0.0.1, port %1, "
                                                        "through the SSH tunnel to 127.0.0.1:%2")
                                             .arg(c.port)
                                             .arg(c.sshPort)))
                << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral("port %1").arg(tunnel.LocalPort)))
                << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral("db.invalid"))) << message.toStdString();
        }
        // The failed logon has to end the forwarding and the SSH session beneath it.
        EXPECT_FALSE(tunnel.IsForwarding());
        EXPECT_FALSE(tunnel.Client().GetConnected());
        Socket local;
        // Tries the port itself instead of relying on the tunnel's own flags: a connection that
        // succeeds means something still listens there.
        EXPECT_THROW(TPlainSocket::ConnectWithTimeout(local, "127.0.0.1", tunnel.LocalPort, 5000),
                     SocketException)
            << "the local port still listens";
    }
    SetPrompter(std::move(previous));
}
