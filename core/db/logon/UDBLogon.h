#pragma once
#include <QObject>
#include <QString>

#include <memory>

namespace tolvane {

class IDBLogonForm;
class TDBLogonOption;
class TSSHConnection;
class TStringList;
class TUniConnection;

// One database side's connection with all it takes to open it: the connection component, the
// SSH tunnel, the logon option and, when the logon is made in the window, the logon form. It
// logs on from a session-file section, from command-line parameters or through the form, and
// logs off again. The connection stays closed until a logon succeeds.
class TDBLogon
{
public:
    // The connection, tunnel and option of the kind. The form is made on the first logon
    // through it: the command line runs without a display and never needs one.
    explicit TDBLogon(const QString &dbType);
    ~TDBLogon();
    TDBLogon(const TDBLogon &) = delete;
    TDBLogon &operator=(const TDBLogon &) = delete;

    TDBLogonOption &GetLogonOption() const { return *FLogonOption; }
    TUniConnection &GetConnection() const { return *FConnection; }
    TSSHConnection &GetSSHConnection() const { return *FSSHConnection; }

    // The logon of a session-file section, through the SSH tunnel when it asks for one.
    // Raises "Can not via ini login database " + database + ". " (+ "At SSH connect: ") and
    // the reason.
    bool LogonByIni(const QString &fileName, const QString &section);
    // The logon of command-line parameters, never through a tunnel. Raises "Can not via cmd
    // login database " + database + ". " and the reason.
    bool LogonByCommandLine(const TStringList &params);
    // Shows the kind's logon form, which connects; answers whether it did.
    bool LogonByForm();
    // The connection first, then the tunnel it may run through.
    void Logoff();
    bool IsConnected() const;
    // Whether the connection answers its test statement; when it does not it is opened again,
    // and a failure of that is shown to the user. Never raises.
    bool EnsureConnected();
    QString GetConnectionName() const;

private:
    // The connection's state after a logon, once the option's after-connect hook ran.
    bool FinishLogon();
    bool ConnectionAnswers();
    IDBLogonForm &LogonForm();

    QString FDBType;
    std::unique_ptr<TUniConnection> FConnection;
    std::unique_ptr<TSSHConnection> FSSHConnection;
    std::unique_ptr<TDBLogonOption> FLogonOption;
    std::unique_ptr<QObject> FLogonFormObject;
    IDBLogonForm *FLogonForm = nullptr;
};

// Opens the SSH tunnel to the connection's database port (defaultPort when it names none) and
// points the connection at the tunnel's local port.
void OpenTunnel(TUniConnection &connection, TSSHConnection &tunnel, int defaultPort);
// Opens the connection through the open tunnel. A connection that does not open closes the
// tunnel: no local port is left forwarding to the database for whoever comes next. One the
// SSH server would not forward fails with the server's reason, not as a closed connection.
void ConnectThroughTunnel(TUniConnection &connection, TSSHConnection &tunnel);

} // namespace tolvane
