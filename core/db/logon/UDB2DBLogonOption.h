#pragma once
#include "core/db/logon/UDBLogonOption.h"

#include <QLatin1String>

namespace tolvane {

// The logon of a DB2 database: by TCP/IP to a host and port, or ("Standard") to a database
// catalogued on this machine, which needs neither.
class TDB2DBLogonOption : public TDBLogonOption
{
public:
    static constexpr QLatin1String QualifiedName{"UDB2DBLogonOption.TDB2DBLogonOption"};
    // The port a DB2 server listens on when the logon names none.
    static constexpr int DB2DefaultPort = 50000;
    // Makes the class known for creation by its qualified name.
    static void KeepClass();

    QString Database;
    // "TCPIP" or "Standard".
    QString Protocol;
    QString Hostname;
    // Empty when the logon names no port: the connection then takes DB2's default.
    QString Port;

    bool Validate() override;
    void LoadFromParams(const TStringList &params) override;
    QString GetParamsText() const override;
    void ReadConnection(TUniConnection &connection) override;
    // Raises the conversion error for a port that is not a whole number.
    void WriteConnection(TUniConnection &connection) const override;
    QString GetDBTypeName() const override;
    int DefaultPort() const override;
    // user@database for a catalogued database, else user@host:port:database.
    QString GetLogonName() const override;
    QString GetConnectionName(const TUniConnection &connection) const override;

protected:
    void ReadRegistry(const TSettingsStore &store, const QString &key) override;
    void WriteRegistry(TSettingsStore &store, const QString &key) const override;
    void ReadIni(const TIniFile &ini, const QString &section) override;
    void WriteIni(TIniFile &ini, const QString &section) const override;
};

} // namespace tolvane
