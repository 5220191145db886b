/*
 * Adds the database and SSH parts to a stored logon and carries them between the settings store, a
 * session file and the live connection and tunnel. The store and file methods call the base class
 * first, then handle the Unicode and SSH flags, and touch the SSH settings only when UseSSH is
 * set. The fields particular to a database kind are left to its subclass, through ReadConnection
 * and WriteConnection.
 */
#include "core/db/logon/UDBLogonOption.h"

#include "core/base/UDBUtils.h"
#include "core/db/logon/UPasswordCipher.h"
#include "core/db/logon/USSHConnection.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UIniFile.h"
#include "platform/USettingsStore.h"

namespace tolvane {

int TDBLogonOption::DefaultPort() const
{
    return 0;
}

void TDBLogonOption::LoadFromConnection(TUniConnection &connection, const TSSHConnection &tunnel)
{
    UseSSH = tunnel.IsForwarding();
    SSHOption.LoadFromTunnel(tunnel);
    ReadConnection(connection);
}

void TDBLogonOption::ApplyToConnection(TUniConnection &connection, TSSHConnection &tunnel) const
{
    // The tunnel gets the settings even when UseSSH is false; whether it is opened is the caller's
    // decision.
    SSHOption.ApplyToTunnel(tunnel);
    WriteConnection(connection);
}

void TDBLogonOption::InitConnection(TUniConnection &)
{
}

void TDBLogonOption::AfterConnect(TUniConnection &)
{
}

QString TDBLogonOption::GetConnectionName(const TUniConnection &connection) const
{
    // The address comes from the connection but the suffix from this option, so both have to
    // describe the same logon when this is called.
    return GetConnectionDescriptor({connection.Username(), connection.Server(),
                                    connection.Port(), connection.Database()}) +
           TunnelSuffix();
}

QString TDBLogonOption::TunnelSuffix() const
{
    if (!UseSSH)
        return QString();
    // An unset port is written as the default one, so a logon that leaves it out and one that
    // spells it out get the same name.
    const int port = SSHOption.SSHPort != 0 ? SSHOption.SSHPort : TSSHConnectionOption::DefaultPort;
    return QStringLiteral(" via SSH ") + SSHOption.SSHUserName + u'@' + SSHOption.SSHHost + u':' +
           QString::number(port);
}

QString TDBLogonOption::GetRegistryKey() const
{
    QString kind = GetDBTypeName();
    // These two kinds are stored under another spelling than their type name, giving keys that end
    // in PostgresList and SqlServerList. Changing a spelling would lose sight of the logons
    // already saved under it.
    if (kind == QLatin1String("PostgreSQL"))
        kind = QStringLiteral("Postgres");
    else if (kind == QLatin1String("SQL Server"))
        kind = QStringLiteral("SqlServer");
    return QStringLiteral("Software\\Brenvoll\\") + kind + QStringLiteral("List");
}

QString TDBLogonOption::GetKindName() const
{
    return GetDBTypeName();
}

QString TDBLogonOption::GetDescription() const
{
    return QStringLiteral("DBType: %1, UseSSH: %2, UseUnicode: %3")
        .arg(GetDBTypeName(), UseSSH ? QStringLiteral("-1") : QStringLiteral("0"), UseUnicode);
}

void TDBLogonOption::CheckStorablePasswords(bool onlySaved) const
{
    TLogonOption::CheckStorablePasswords(onlySaved);
    // The result is dropped on purpose: the call matters for the error it raises, for instance on
    // a euro sign (U+20AC), which does not fit in one byte. Without UseSSH the password is not
    // written, so it is not checked.
    if (UseSSH)
        StoredPassword(SSHOption.SSHPassword, SSHOption.SSHSavePassword || !onlySaved);
}

void TDBLogonOption::ReadRegistry(const TSettingsStore &store, const QString &key)
{
    TLogonOption::ReadRegistry(store, key);
    // An absent value becomes "0" here but "False" in ReadIni; ReadTruthText takes both as false,
    // so compare this field through it and not as text.
    UseUnicode = store.ValueExists(key, QStringLiteral("UseUnicode"))
                     ? TruthText(ReadStoreTruth(store, key, QStringLiteral("UseUnicode")))
                     : QStringLiteral("0");
    UseSSH = ReadStoreTruth(store, key, QStringLiteral("UseSSH"));
    // When the flag is off, SSHOption keeps whatever it held before the load.
    if (UseSSH)
        SSHOption.LoadFromRegistry(store, key);
}

void TDBLogonOption::WriteRegistry(TSettingsStore &store, const QString &key) const
{
    TLogonOption::WriteRegistry(store, key);
    // UseUnicode may hold "True", "-1" or "1"; it is reduced to 1 or 0 before it is stored.
    store.WriteInteger(key, QStringLiteral("UseUnicode"), ReadTruthText(UseUnicode));
    store.WriteInteger(key, QStringLiteral("UseSSH"), UseSSH);
    if (UseSSH)
        SSHOption.SaveToRegistry(store, key);
}

void TDBLogonOption::ReadIni(const TIniFile &ini, const QString &section)
{
    TLogonOption::ReadIni(ini, section);
    UseUnicode = TruthText(ini.ReadBool(section, QStringLiteral("UseUnicode"), false));
    UseSSH = ini.ReadBool(section, QStringLiteral("UseSSH"), false);
    if (UseSSH)
        SSHOption.LoadFromIni(ini, section);
}

void TDBLogonOption::WriteIni(TIniFile &ini, const QString &section) const
{
    TLogonOption::WriteIni(ini, section);
    ini.WriteBool(section, QStringLiteral("UseUnicode"), ReadTruthText(UseUnicode));
    ini.WriteBool(section, QStringLiteral("UseSSH"), UseSSH);
    ini.WriteString(section, QStringLiteral("DBType"), GetDBTypeName());
    // Turning SSH off also clears the section's SSH entries, so settings from an earlier save do
    // not linger in the file.
    if (UseSSH)
        SSHOption.SaveToIni(ini, section);
    else
        TSSHConnectionOption::RemoveFromIni(ini, section);
}

} // namespace tolvane
