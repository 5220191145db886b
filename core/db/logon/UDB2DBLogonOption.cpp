/*
 * Holds the logon data of a DB2 connection and carries it between the places it can live: command
 * parameters, a connection component, the settings store and an ini file. Each load method
 * overwrites the fields it covers, and the matching write method passes them on. Most values stay
 * text throughout; the port becomes a number and the Unicode flag is brought to one spelling only
 * when a connection is written. The logon name is composed from the same fields, so it reflects
 * whatever was loaded last.
 */
#include "core/db/logon/UDB2DBLogonOption.h"

#include "core/base/URttiUtil.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UFormatSettings.h"
#include "platform/UIniFile.h"
#include "platform/USettingsStore.h"
#include "platform/UStringList.h"

#include <utility>

namespace tolvane {

namespace {

const QString StandardProtocol = QStringLiteral("Standard");
const QString UseUnicodeOption = QStringLiteral("UseUnicode");

// The value of a "db2_" parameter, or of the same name without the prefix when that is empty.
QString DB2Param(const TStringList &params, const QString &name)
{
    // The prefixed name wins: with both db2_port and port given, db2_port is used. An empty
    // prefixed value counts as missing and lets the plain name through.
    const QString value = ParamValue(params, QStringLiteral("db2_") + name);
    return value.isEmpty() ? ParamValue(params, name) : value;
}

} // namespace

void TDB2DBLogonOption::KeepClass()
{
    TRttiUtil::KeepClass<TDB2DBLogonOption>(QualifiedName);
}

bool TDB2DBLogonOption::Validate()
{
    // The order decides which message appears, since the first empty field ends the check. The
    // pairs refer to the fields without copying them. Host name and port are not checked here and
    // may stay empty.
    const std::pair<const QString &, const char *> checks[] = {
        {Username, "Please enter Username."},
        {Password, "Please enter Password."},
        {Database, "Please choose/enter Server."}};
    for (const auto &[value, message] : checks) {
        if (value.isEmpty()) {
            ErrorMessage = QString::fromLatin1(message);
            return false;
        }
    }
    return true;
}

void TDB2DBLogonOption::LoadFromParams(const TStringList &params)
{
    Username = DB2Param(params, QStringLiteral("username"));
    Password = DB2Param(params, QStringLiteral("password"));
    Database = DB2Param(params, QStringLiteral("server"));
    Protocol = DB2Param(params, QStringLiteral("protocol"));
    Hostname = DB2Param(params, QStringLiteral("hostname"));
    Port = DB2Param(params, QStringLiteral("port"));
    // Only the prefixed name is read here, so a plain "unicode" parameter has no effect on this
    // option.
    UseUnicode = ParamValue(params, QStringLiteral("db2_unicode")).toLower();
    if (UseUnicode.isEmpty())
        UseUnicode = QStringLiteral("False");
    if (Protocol.isEmpty())
        Protocol = StandardProtocol;
}

QString TDB2DBLogonOption::GetParamsText() const
{
    const std::pair<const char *, const QString &> params[] = {
        {"db2_username", Username}, {"db2_password", Password}, {"db2_server", Database},
        {"db2_protocol", Protocol}, {"db2_hostname", Hostname}, {"db2_port", Port},
        {"db2_unicode", UseUnicode}};
    QString text;
    // Each entry starts with a blank, so the text can be appended directly to a command line: user
    // ann gives db2_username="ann" after that blank. Empty values are written too, as an empty
    // pair of quotes.
    for (const auto &[name, value] : params)
        text += u' ' + QLatin1String(name) + QStringLiteral("=\"") + value + u'"';
    return text;
}

void TDB2DBLogonOption::ReadConnection(TUniConnection &connection)
{
    Username = connection.Username();
    Password = connection.Password();
    UseUnicode = connection.SpecificOptions().GetValue(UseUnicodeOption);
    TStringList server;
    server.SetDelimiter(u';');
    // The server text is split at semicolons alone; without the strict setting blanks would
    // separate entries as well. From "Database=SALES;Port=50000" the fields get SALES and 50000,
    // and entries not present leave their fields empty.
    server.SetStrictDelimiter(true);
    server.SetDelimitedText(connection.Server());
    Database = server.Values(QStringLiteral("Database"));
    Protocol = server.Values(QStringLiteral("Protocol"));
    Hostname = server.Values(QStringLiteral("Hostname"));
    Port = server.Values(QStringLiteral("Port"));
}

void TDB2DBLogonOption::WriteConnection(TUniConnection &connection) const
{
    // An empty port is left to the connection, which takes DB2's default for 0.
    const int port = Port.trimmed().isEmpty() ? 0 : StrToInt(Port);
    connection.SetServer(Hostname);
    connection.SetPort(port);
    connection.SetDatabase(Database);
    connection.SetUsername(Username);
    connection.SetPassword(Password);
    // Reading the flag and writing it again gives the option one spelling, whatever case the field
    // holds, such as "true" from the parameters.
    connection.SpecificOptions().SetValue(UseUnicodeOption, TruthText(ReadTruthText(UseUnicode)));
}

QString TDB2DBLogonOption::GetDBTypeName() const
{
    return QStringLiteral("DB2");
}

int TDB2DBLogonOption::DefaultPort() const
{
    return DB2DefaultPort;
}

QString TDB2DBLogonOption::GetConnectionName(const TUniConnection &) const
{
    // The connection is not consulted: the name comes from the option's own fields.
    return GetLogonName();
}

QString TDB2DBLogonOption::GetLogonName() const
{
    // With the standard protocol host and port are left out, giving ann@SALES; another protocol
    // gives ann@host:50000:SALES. The comparison is case-sensitive, and the tunnel suffix ends
    // both forms.
    if (Protocol == StandardProtocol)
        return Username + u'@' + Database + TunnelSuffix();
    return Username + u'@' + Hostname + u':' + Port + u':' + Database + TunnelSuffix();
}

void TDB2DBLogonOption::ReadRegistry(const TSettingsStore &store, const QString &key)
{
    TDBLogonOption::ReadRegistry(store, key);
    Hostname = store.ReadString(key, QStringLiteral("Hostname"));
    Port = store.ReadString(key, QStringLiteral("Port"));
    Username = store.ReadString(key, QStringLiteral("Username"));
    Database = store.ReadString(key, QStringLiteral("Database"));
    // An entry that has no "Database" value may hold it under "Server". WriteRegistry writes only
    // "Database", which takes precedence on the next read.
    if (Database.isEmpty())
        Database = store.ReadString(key, QStringLiteral("Server"));
    Protocol = store.ReadString(key, QStringLiteral("Protocol"));
}

void TDB2DBLogonOption::WriteRegistry(TSettingsStore &store, const QString &key) const
{
    TDBLogonOption::WriteRegistry(store, key);
    store.WriteString(key, QStringLiteral("Hostname"), Hostname);
    store.WriteString(key, QStringLiteral("Port"), Port);
    store.WriteString(key, QStringLiteral("Username"), Username);
    store.WriteString(key, QStringLiteral("Database"), Database);
    store.WriteString(key, QStringLiteral("Protocol"), Protocol);
}

void TDB2DBLogonOption::ReadIni(const TIniFile &ini, const QString &section)
{
    TDBLogonOption::ReadIni(ini, section);
    // The empty defaults matter: a key absent from the section clears the field and does not leave
    // the value of an earlier load.
    Hostname = ini.ReadString(section, QStringLiteral("Hostname"), QString());
    // A section without a port names none: DB2's default applies, as for the settings store.
    Port = ini.ReadString(section, QStringLiteral("Port"), QString());
    Username = ini.ReadString(section, QStringLiteral("Username"), QString());
    Database = ini.ReadString(section, QStringLiteral("Database"), QString());
    Protocol = ini.ReadString(section, QStringLiteral("Protocol"), QString());
}

void TDB2DBLogonOption::WriteIni(TIniFile &ini, const QString &section) const
{
    // The base class writes its share to the same section first. The keys below have to stay the
    // same as in ReadIni, or a saved value would come back empty.
    TDBLogonOption::WriteIni(ini, section);
    ini.WriteString(section, QStringLiteral("Hostname"), Hostname);
    ini.WriteString(section, QStringLiteral("Port"), Port);
    ini.WriteString(section, QStringLiteral("Username"), Username);
    ini.WriteString(section, QStringLiteral("Database"), Database);
    ini.WriteString(section, QStringLiteral("Protocol"), Protocol);
}

} // namespace tolvane
