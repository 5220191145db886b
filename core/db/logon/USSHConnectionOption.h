#pragma once
#include <QString>

namespace tolvane {

class TIniFile;
class TSSHConnection;
class TSettingsStore;

// The SSH tunnel settings of a database logon. They are stored with the logon (settings store
// and session file) only while the logon uses the tunnel; the password is stored enciphered.
class TSSHConnectionOption
{
public:
    static constexpr int DefaultPort = 22;

    QString SSHHost;
    int SSHPort = 0;
    QString SSHUserName;
    bool SSHSavePassword = false;
    QString SSHPassword;
    bool SSHPasswordEncrypted = false;

    // Host, port, user and password into the tunnel, and back.
    void ApplyToTunnel(TSSHConnection &tunnel) const;
    void LoadFromTunnel(const TSSHConnection &tunnel);

    // The SSH values of a logon key or session-file section.
    void LoadFromRegistry(const TSettingsStore &store, const QString &key);
    void SaveToRegistry(TSettingsStore &store, const QString &key) const;
    void LoadFromIni(const TIniFile &ini, const QString &section);
    void SaveToIni(TIniFile &ini, const QString &section) const;
    // Takes the tunnel's keys, its password with them, out of a section a logon without one is
    // written into.
    static void RemoveFromIni(TIniFile &ini, const QString &section);
};

} // namespace tolvane
