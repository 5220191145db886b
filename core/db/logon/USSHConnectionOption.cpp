/*
 * Copies the SSH settings of a logon between this object, a tunnel, a key of the settings store
 * and a section of an ini file. Both loads read the encryption flag before the password, because
 * PasswordFromStore takes that flag to interpret the stored text. Both saves pass the password
 * through StoredPassword and set the flag to 1.
 */
#include "core/db/logon/USSHConnectionOption.h"

#include "core/db/logon/ULogonOption.h"
#include "core/db/logon/USSHConnection.h"
#include "platform/UIniFile.h"
#include "platform/USettingsStore.h"

namespace tolvane {

// The tunnel's authentication kind, local port and destination port keep their values. Apply the
// settings before the tunnel connects, since it hands them to its SSH client at that point.
void TSSHConnectionOption::ApplyToTunnel(TSSHConnection &tunnel) const
{
    tunnel.Host = SSHHost;
    tunnel.Port = SSHPort;
    tunnel.User = SSHUserName;
    tunnel.Password = SSHPassword;
}

// SSHSavePassword and SSHPasswordEncrypted have no counterpart in the tunnel and stay as they
// were.
void TSSHConnectionOption::LoadFromTunnel(const TSSHConnection &tunnel)
{
    SSHHost = tunnel.Host;
    SSHPort = tunnel.Port;
    SSHUserName = tunnel.User;
    SSHPassword = tunnel.Password;
}

void TSSHConnectionOption::LoadFromRegistry(const TSettingsStore &store, const QString &key)
{
    SSHHost = store.ReadString(key, QStringLiteral("SSHHost"));
    SSHPort = store.ReadInteger(key, QStringLiteral("SSHPort"));
    SSHUserName = store.ReadString(key, QStringLiteral("SSHUserName"));
    SSHSavePassword = ReadStoreTruth(store, key, QStringLiteral("SSHSavePassword"));
    SSHPasswordEncrypted = ReadStoreTruth(store, key, QStringLiteral("SSHPasswordEncrypted"));
    SSHPassword = PasswordFromStore(store.ReadString(key, QStringLiteral("SSHPassword")),
                                    SSHPasswordEncrypted);
}

void TSSHConnectionOption::SaveToRegistry(TSettingsStore &store, const QString &key) const
{
    store.WriteString(key, QStringLiteral("SSHHost"), SSHHost);
    store.WriteInteger(key, QStringLiteral("SSHPort"), SSHPort);
    store.WriteString(key, QStringLiteral("SSHUserName"), SSHUserName);
    store.WriteInteger(key, QStringLiteral("SSHSavePassword"), SSHSavePassword);
    // The flag describes the text written below, not the member: an entry loaded with 0 is marked
    // 1 once it is saved.
    store.WriteInteger(key, QStringLiteral("SSHPasswordEncrypted"), 1);
    store.WriteString(key, QStringLiteral("SSHPassword"),
                      StoredPassword(SSHPassword, SSHSavePassword));
}

void TSSHConnectionOption::LoadFromIni(const TIniFile &ini, const QString &section)
{
    SSHHost = ini.ReadString(section, QStringLiteral("SSHHost"), QString());
    // A missing key gives 22, while a stored 0 stays 0, which the tunnel's ServerAddress shows as
    // 22.
    SSHPort = ini.ReadInteger(section, QStringLiteral("SSHPort"), DefaultPort);
    SSHUserName = ini.ReadString(section, QStringLiteral("SSHUserName"), QString());
    SSHSavePassword = ini.ReadBool(section, QStringLiteral("SSHSavePassword"), false);
    SSHPasswordEncrypted = ini.ReadBool(section, QStringLiteral("SSHPasswordEncrypted"), false);
    SSHPassword =
        PasswordFromStore(ini.ReadString(section, QStringLiteral("SSHPassword"), QString()),
                          SSHPasswordEncrypted);
}

void TSSHConnectionOption::SaveToIni(TIniFile &ini, const QString &section) const
{
    ini.WriteString(section, QStringLiteral("SSHHost"), SSHHost);
    ini.WriteInteger(section, QStringLiteral("SSHPort"), SSHPort);
    ini.WriteString(section, QStringLiteral("SSHUserName"), SSHUserName);
    ini.WriteBool(section, QStringLiteral("SSHSavePassword"), SSHSavePassword);
    ini.WriteString(section, QStringLiteral("SSHPasswordEncrypted"), QStringLiteral("1"));
    ini.WriteString(section, QStringLiteral("SSHPassword"), StoredPassword(SSHPassword, true));
}

void TSSHConnectionOption::RemoveFromIni(TIniFile &ini, const QString &section)
{
    // These are the keys SaveToIni writes; one added there must be added here too, or it stays
    // behind in the section.
    for (const char *key : {"SSHHost", "SSHPort", "SSHUserName", "SSHSavePassword",
                            "SSHPasswordEncrypted", "SSHPassword"})
        ini.DeleteKey(section, QLatin1String(key));
}

} // namespace tolvane
