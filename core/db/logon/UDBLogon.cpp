/*
 * Logs one database side on and off and keeps its connection usable in between. A logon first
 * fills the option from a session file or command line, then copies it into the connection and the
 * tunnel, then connects; the form does its own connecting on the same three objects. Each of these
 * routes ends in FinishLogon. With SSH, OpenTunnel has to run before ConnectThroughTunnel, because
 * it replaces the connection's server and port with the tunnel's local end.
 */
#include "core/db/logon/UDBLogon.h"

#include "core/base/UDBUtils.h"
#include "core/base/URttiUtil.h"
#include "core/db/dialect/UDBHelper.h"
#include "core/db/logon/UDBLogonForm.h"
#include "core/db/logon/UDBLogonOption.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/logon/USSHConnection.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniSQL.h"
#include "platform/UCleanupLog.h"
#include "platform/UPrompter.h"

namespace tolvane {

namespace {

// ConnectThroughTunnel also looks for this text in the driver's message, so the address given to
// the connection and the one searched for have to stay the same.
const QString TunnelAddress = QStringLiteral("127.0.0.1");

// Runs step and raises its error again as prefix + its message.
template <class F> void Wrapped(const QString &prefix, F step)
{
    try {
        step();
    } catch (const std::exception &error) {
        // The new error is a plain Exception whatever type step raised, so callers can tell
        // failures apart by text only. A tunnel failure for database SALES reads "Can not via ini
        // login database SALES. At SSH connect: " and then the reason.
        throw Exception(prefix + ErrorMessage(error));
    }
}

} // namespace

TDBLogon::TDBLogon(const QString &dbType)
    : FDBType(dbType), FConnection(TDBObjectFactory::CreateConnection(dbType)),
      FSSHConnection(std::make_unique<TSSHConnection>()),
      FLogonOption(TDBObjectFactory::CreateLogonOption(dbType))
{
    // The data-access layer holds the kind's provider; a kind without one cannot log on.
    FConnection->EnsureProvider();
    // The kind's hook runs last, when the connection already has its provider.
    FLogonOption->InitConnection(*FConnection);
}

TDBLogon::~TDBLogon()
{
    // The form goes before the logoff and before the members are destroyed, since it holds plain
    // pointers to the connection, the tunnel and the option.
    FLogonForm = nullptr;
    FLogonFormObject.reset();
    try {
        // An error leaving a destructor would end the program, so a failed logoff is only logged.
        Logoff();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Logging off the database"));
    }
}

bool TDBLogon::LogonByIni(const QString &fileName, const QString &section)
{
    FLogonOption->LoadFromIni(fileName, section);
    FLogonOption->ApplyToConnection(*FConnection, *FSSHConnection);
    // The database name is known to the connection only after ApplyToConnection, so the prefix
    // cannot be built earlier.
    const QString prefix = QStringLiteral("Can not via ini login database ") + FConnection->Database();
    if (FLogonOption->UseSSH) {
        Wrapped(prefix + QStringLiteral(". At SSH connect: "), [this] {
            OpenTunnel(*FConnection, *FSSHConnection, FLogonOption->DefaultPort());
        });
        Wrapped(prefix + QStringLiteral(". "),
                [this] { ConnectThroughTunnel(*FConnection, *FSSHConnection); });
    } else {
        Wrapped(prefix + QStringLiteral(". "), [this] { FConnection->Connect(); });
    }
    return FinishLogon();
}

bool TDBLogon::LogonByCommandLine(const TStringList &params)
{
    FLogonOption->LoadFromParams(params);
    // This hands the SSH settings to the tunnel too, but nothing here opens it: UseSSH is not
    // consulted on this route.
    FLogonOption->ApplyToConnection(*FConnection, *FSSHConnection);
    Wrapped(QStringLiteral("Can not via cmd login database ") + FConnection->Database() + QStringLiteral(". "),
            [this] { FConnection->Connect(); });
    return FinishLogon();
}

bool TDBLogon::LogonByForm()
{
    IDBLogonForm &form = LogonForm();
    // The connection and the mode are set before each showing, while LogonForm hands over the
    // tunnel and the option once.
    form.SetConnection(FConnection.get());
    form.SetFormUseMode(fumSingleLogon);
    form.ShowModal();
    return FinishLogon();
}

bool TDBLogon::FinishLogon()
{
    // The state is taken before the hook runs, so the answer tells how the logon ended whatever
    // the hook does to the connection. The hook also runs when the form was closed without
    // connecting.
    const bool connected = IsConnected();
    FLogonOption->AfterConnect(*FConnection);
    return connected;
}

void TDBLogon::Logoff()
{
    FConnection->Disconnect();
    FSSHConnection->Disconnect();
}

bool TDBLogon::IsConnected() const
{
    return FConnection->Connected();
}

bool TDBLogon::EnsureConnected()
{
    if (ConnectionAnswers())
        return true;
    try {
        // A connection can still report itself connected when its test statement fails, so it is
        // closed before it is opened again.
        FConnection->Disconnect();
        FConnection->Connect();
    } catch (const std::exception &error) {
        Prompter().MessageDlg(ErrorMessage(error), mtError, mbOK);
    }
    return IsConnected();
}

bool TDBLogon::ConnectionAnswers()
{
    try {
        const auto helper =
            TDBObjectFactory::CreateDBHelper(NormalizeDBTypeName(FConnection->ProviderName()));
        // A kind without a test statement leaves the component's own state as the only evidence.
        const QString testSql = helper->GetTestSql();
        if (testSql.isEmpty())
            return IsConnected();
        if (!IsConnected())
            return false;
        TUniSQL query;
        query.SetConnection(FConnection.get());
        query.SetSQL(testSql);
        query.Execute();
        return true;
    } catch (const std::exception &) {
        // Any standard error, from finding the helper to running the statement, counts as no
        // answer and makes EnsureConnected reconnect.
        return false;
    }
}

QString TDBLogon::GetConnectionName() const
{
    return FLogonOption->GetConnectionName(*FConnection);
}

// The tunnel forwards a local port to the database port on the SSH host; the connection then
// goes to that local port.
void OpenTunnel(TUniConnection &connection, TSSHConnection &tunnel, int defaultPort)
{
    // The database port has to be read before SetPort overwrites it below. With port 0 and a
    // default of 50000 the tunnel's destination becomes 50000.
    const int port = connection.Port();
    tunnel.DestinationPort = port != 0 ? port : defaultPort;
    tunnel.Connect();
    // The connection is redirected only once the tunnel is open: LocalPort is read after Connect,
    // and a tunnel that raises leaves the connection's server and port as they were.
    connection.SetServer(TunnelAddress);
    connection.SetPort(tunnel.LocalPort);
}

void ConnectThroughTunnel(TUniConnection &connection, TSSHConnection &tunnel)
{
    try {
        connection.Connect();
    } catch (const std::exception &error) {
        // The SSH server's refusal is fetched before the tunnel is closed and takes precedence
        // over the driver's message.
        const QString refused = tunnel.ForwardFailure();
        tunnel.Disconnect();
        if (!refused.isEmpty())
            throw Exception(refused);
        // The driver names the tunnel's local end, which the user never typed: the port the
        // tunnel forwards to on the SSH host, where the database was sought, is named instead.
        QString reason = ErrorMessage(error);
        reason.replace(QStringLiteral("\"%1\", port %2").arg(TunnelAddress).arg(tunnel.LocalPort),
                       QStringLiteral("\"%1\", port %2").arg(tunnel.Host).arg(tunnel.DestinationPort));
        // The reason is filled in last, because arg() searches the whole text for markers and a
        // "%1" inside the driver's message would otherwise take a later value.
        throw Exception(QStringLiteral("The logon failed at the database at %1, port %2, through "
                                       "the SSH tunnel to %3:%4: %5")
                            .arg(tunnel.Host)
                            .arg(tunnel.DestinationPort)
                            .arg(tunnel.Host)
                            .arg(tunnel.Port)
                            .arg(reason));
    }
    // Covers a Connect that returns without an error and yet leaves the connection closed.
    if (!connection.Connected())
        tunnel.Disconnect();
}

IDBLogonForm &TDBLogon::LogonForm()
{
    if (!FLogonForm) {
        FLogonFormObject = TDBObjectFactory::CreateLogonForm(FDBType);
        // FLogonForm is only a second view of the object that FLogonFormObject owns, so the two
        // have to be set and cleared together.
        FLogonForm = TRttiUtil::CastTo<IDBLogonForm>(FLogonFormObject.get());
        FLogonForm->SetSSHConnection(FSSHConnection.get());
        FLogonForm->SetDBLogonOption(FLogonOption.get());
    }
    return *FLogonForm;
}

} // namespace tolvane
