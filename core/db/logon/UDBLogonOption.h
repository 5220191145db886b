#pragma once
#include "core/db/logon/ULogonOption.h"
#include "core/db/logon/USSHConnectionOption.h"

namespace tolvane {

class TSSHConnection;
class TUniConnection;

// The logon of a database side: the user, the kind's connection fields (in the subclass of
// each kind, created by qualified name) and the optional SSH tunnel settings.
class TDBLogonOption : public TLogonOption
{
public:
    bool UseSSH = false;
    TSSHConnectionOption SSHOption;
    QString Username;

    // The kind's fields between the option and the connection component.
    virtual void ReadConnection(TUniConnection &connection) = 0;
    virtual void WriteConnection(TUniConnection &connection) const = 0;
    virtual QString GetDBTypeName() const = 0;
    // The port the kind's server listens on when the logon names none; 0 when there is none.
    virtual int DefaultPort() const;
    // UseSSH from the tunnel's forwarding, the SSH settings from the tunnel, then the fields
    // from the connection.
    void LoadFromConnection(TUniConnection &connection, const TSSHConnection &tunnel);
    // The SSH settings into the tunnel, then the fields into the connection.
    void ApplyToConnection(TUniConnection &connection, TSSHConnection &tunnel) const;
    // Hooks of a kind, when the logon is built and after every logon.
    virtual void InitConnection(TUniConnection &connection);
    virtual void AfterConnect(TUniConnection &connection);
    // The name the logon is remembered under: user@server:port:database, and through a tunnel
    // TunnelSuffix() after it, so that a direct logon and logons through different SSH servers
    // to one database are remembered apart. Never the password.
    virtual QString GetConnectionName(const TUniConnection &connection) const;
    // The same from the option's own values, as a user recognises the logon.
    virtual QString GetLogonName() const = 0;

    QString GetRegistryKey() const override;
    QString GetKindName() const override;
    QString GetDescription() const override;

protected:
    // " via SSH user@host:port" while the logon uses the tunnel, else empty.
    QString TunnelSuffix() const;
    void CheckStorablePasswords(bool onlySaved) const override;
    void ReadRegistry(const TSettingsStore &store, const QString &key) override;
    void WriteRegistry(TSettingsStore &store, const QString &key) const override;
    void ReadIni(const TIniFile &ini, const QString &section) override;
    void WriteIni(TIniFile &ini, const QString &section) const override;
};

} // namespace tolvane
