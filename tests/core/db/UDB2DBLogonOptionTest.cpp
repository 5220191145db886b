// The DB2 logon option between its stores: the settings store, session-file sections,
// command-line parameters and the connection component.
#include "core/db/logon/UDB2DBLogonOption.h"

#include "ErrorMessage.h"
#include "core/db/logon/UPasswordCipher.h"
#include "core/db/logon/USSHConnection.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UFileIO.h"
#include "platform/UIniFile.h"
#include "platform/USettingsStore.h"
#include "platform/UStringList.h"

#include <QFile>
#include <QStringPrinter.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tolvane;
using tolvane::test::MessageOf;

namespace {

// Each logon is a subkey of this key, called by its name; the LastServer value sits directly on
// the key.
const QString DB2List = QStringLiteral("Software\\Brenvoll\\DB2List");

// Gives each test a settings store of its own, on a file in a temporary folder. It is installed as
// the default because SaveToRegistry and LoadFromRegistry take only a logon name and no store.
// Tests that need no store use plain TEST.
class TDB2DBLogonOptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A folder that could not be created is reported only here; Path would go on building
        // names without it.
        ASSERT_TRUE(FDir.isValid());
        TSettingsStore::SetDefault(std::make_unique<TSettingsStore>(Path("registry.ini")));
    }
    // Runs before the fixture's members are destroyed, so the store is gone before FDir deletes
    // its file.
    void TearDown() override { TSettingsStore::SetDefault(nullptr); }

    QString Path(const char *name) const { return FDir.filePath(QString::fromLatin1(name)); }
    // The reference holds only between SetUp and TearDown, which replace the default store.
    TSettingsStore &Store() { return TSettingsStore::Default(); }

    // A TCP/IP logon with every field set, through the SSH tunnel.
    static TDB2DBLogonOption FullLogon()
    {
        TDB2DBLogonOption option;
        option.Username = QStringLiteral("db2inst1");
        // The ; and = are characters that also divide entries in connection texts and INI lines,
        // so a way of storing that split on them would show.
        option.Password = QStringLiteral("s3cret;=x");
        option.SavePassword = true;
        option.UseUnicode = QStringLiteral("True");
        option.Database = QStringLiteral("SAMPLE");
        option.Protocol = QStringLiteral("TCPIP");
        option.Hostname = QStringLiteral("db.example.com");
        // This port and the SSH port below differ from the defaults 50000 and 22, so a lost value
        // cannot pass for a kept one.
        option.Port = QStringLiteral("50001");
        option.UseSSH = true;
        option.SSHOption.SSHHost = QStringLiteral("gate.example.com");
        option.SSHOption.SSHPort = 2222;
        option.SSHOption.SSHUserName = QStringLiteral("tunnel");
        option.SSHOption.SSHSavePassword = true;
        option.SSHOption.SSHPassword = QStringLiteral("ssh pw");
        return option;
    }

    // Uses EXPECT throughout, so that one run lists all the fields that differ. A field added to
    // the option needs a line here, or the round trips will not notice its loss.
    static void ExpectSameLogon(const TDB2DBLogonOption &actual, const TDB2DBLogonOption &expected)
    {
        EXPECT_EQ(actual.Username, expected.Username);
        EXPECT_EQ(actual.Password, expected.Password);
        EXPECT_EQ(actual.SavePassword, expected.SavePassword);
        // Required to be true instead of being compared: FullLogon does not set the flag, while a
        // load from either store has to report it.
        EXPECT_TRUE(actual.PasswordEncrypted);
        EXPECT_EQ(actual.UseUnicode, expected.UseUnicode);
        EXPECT_EQ(actual.Database, expected.Database);
        EXPECT_EQ(actual.Protocol, expected.Protocol);
        EXPECT_EQ(actual.Hostname, expected.Hostname);
        EXPECT_EQ(actual.Port, expected.Port);
        EXPECT_EQ(actual.UseSSH, expected.UseSSH);
        EXPECT_EQ(actual.SSHOption.SSHHost, expected.SSHOption.SSHHost);
        EXPECT_EQ(actual.SSHOption.SSHPort, expected.SSHOption.SSHPort);
        EXPECT_EQ(actual.SSHOption.SSHUserName, expected.SSHOption.SSHUserName);
        EXPECT_EQ(actual.SSHOption.SSHSavePassword, expected.SSHOption.SSHSavePassword);
        EXPECT_EQ(actual.SSHOption.SSHPassword, expected.SSHOption.SSHPassword);
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(TDB2DBLogonOptionTest, SettingsStoreKeepsALogonUnderItsNameWithEncipheredPasswords)
{
    TDB2DBLogonOption saved = FullLogon();
    const QString name = QStringLiteral("db2inst1@db.example.com:50001:SAMPLE");
    saved.SaveToRegistry(name);

    const QString key = DB2List + u'\\' + name;
    // The comparison covers order as well as names, so a stored value that is added, renamed or
    // moved has to be changed here too.
    EXPECT_EQ(Store().GetValueNames(key),
              (QStringList{"Save Password", "PasswordEncrypted", "Password", "UseUnicode",
                           "UseSSH", "SSHHost", "SSHPort", "SSHUserName", "SSHSavePassword",
                           "SSHPasswordEncrypted", "SSHPassword", "Hostname", "Port",
                           "Username", "Database", "Protocol"}));
    // Comparing with a fresh EncryptPassword call works only while the cipher gives the same text
    // for the same password each time.
    EXPECT_EQ(Store().ReadString(key, QStringLiteral("Password")),
              EncryptPassword(saved.Password));
    EXPECT_EQ(Store().ReadString(key, QStringLiteral("SSHPassword")),
              EncryptPassword(saved.SSHOption.SSHPassword));

    TDB2DBLogonOption loaded;
    loaded.LoadFromRegistry(name);
    // Loading has to give the passwords back in plain text, as saved holds them.
    ExpectSameLogon(loaded, saved);
}

TEST_F(TDB2DBLogonOptionTest, SettingsStoreWithoutSavePasswordKeepsNoPasswordAndNoSSHWithoutTunnel)
{
    TDB2DBLogonOption option = FullLogon();
    option.SavePassword = false;
    // SSHOption stays filled in; it is this flag alone that must keep SSHHost out of the store.
    option.UseSSH = false;
    option.SaveToRegistry(QStringLiteral("u@h"));
    const QString key = DB2List + QStringLiteral("\\u@h");
    EXPECT_EQ(Store().ReadString(key, QStringLiteral("Password")), QString());
    EXPECT_FALSE(Store().ValueExists(key, QStringLiteral("SSHHost")));

    // A session file gets the password whatever SavePassword says: the command line needs it.
    // The choice itself is kept as it was made, the tunnel's likewise.
    const QString session = Path("orders.xif");
    // Turned on again so that the section gets its SSH fields. SavePassword is still false from
    // above, which makes the password check below meaningful.
    option.UseSSH = true;
    option.SSHOption.SSHSavePassword = false;
    option.SaveToIni(session, QStringLiteral("TargetDB"));
    const TIniFile ini(session);
    const QString section = QStringLiteral("TargetDB");
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Password"), QString()),
              EncryptPassword(option.Password));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("SSHPassword"), QString()),
              EncryptPassword(option.SSHOption.SSHPassword));
    // The session file spells this key without a blank, where the settings store has "Save
    // Password". Both choices are written as 0 even though the passwords stand beside them.
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("SavePassword"), QString()), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("SSHSavePassword"), QString()),
              QStringLiteral("0"));
}

TEST_F(TDB2DBLogonOptionTest, SettingsStoreReadsOldAndMissingValues)
{
    const QString key = DB2List + QStringLiteral("\\old");
    // Only Server is written and no Database, so the load has to take the database name from the
    // older value.
    Store().WriteString(key, QStringLiteral("Server"), QStringLiteral("OLDDB"));
    Store().WriteString(key, QStringLiteral("UseSSH"), QStringLiteral("True"));
    Store().WriteString(key, QStringLiteral("SSHHost"), QStringLiteral("gate"));

    TDB2DBLogonOption option;
    option.LoadFromRegistry(QStringLiteral("old"));
    EXPECT_EQ(option.Database, QStringLiteral("OLDDB"));
    EXPECT_EQ(option.Port, QString()); // no port: the connection takes 50000
    // A missing value reads as "0" from the settings store, but as "False" from a session section
    // or from parameters.
    EXPECT_EQ(option.UseUnicode, QStringLiteral("0"));
    EXPECT_TRUE(option.UseSSH);
    EXPECT_EQ(option.SSHOption.SSHHost, QStringLiteral("gate"));

    // A name never saved reads as empty values and leaves its key behind.
    option.LoadFromRegistry(QStringLiteral("never"));
    // The option still held OLDDB from the load before, so a load must also overwrite fields that
    // have no stored value.
    EXPECT_EQ(option.Database, QString());
    EXPECT_TRUE(Store().KeyExists(DB2List + QStringLiteral("\\never")));
}

TEST_F(TDB2DBLogonOptionTest, LogonNamesWithBackslashesAndTheLastServer)
{
    TDB2DBLogonOption option = FullLogon();
    option.SaveToRegistry(QStringLiteral("u@WINHOST\\INST:50000:D"));
    option.SaveToRegistry(QStringLiteral("u@D"));
    // A subkey of the list that is not a logon; GetSavedLogonNames has to leave it out.
    Store().CreateKey(DB2List + QStringLiteral("\\LastTime"));
    // A second spelling of the backslash, which is read back but is not the one SaveToRegistry
    // writes.
    Store().CreateKey(DB2List + QStringLiteral("\\u@a_$slash$_b"));

    // A backslash separates keys, so this name would otherwise end up as a key within a key. It is
    // stored with // instead and turned back when the names are listed.
    EXPECT_TRUE(Store().KeyExists(DB2List + QStringLiteral("\\u@WINHOST//INST:50000:D")));
    // The names come in the order their keys were made, not sorted.
    EXPECT_EQ(option.GetSavedLogonNames(),
              (QStringList{"u@WINHOST\\INST:50000:D", "u@D", "u@a\\b"}));

    EXPECT_EQ(option.GetLastServer(QString()), QString());
    // Saving a logon does not make it the last server; that takes this call.
    option.SetLastServer(QStringLiteral("u@D"), QString());
    EXPECT_EQ(Store().ReadString(DB2List, QStringLiteral("LastServer")), QStringLiteral("u@D"));
    EXPECT_EQ(option.GetLastServer(QString()), QStringLiteral("u@D"));
}

TEST_F(TDB2DBLogonOptionTest, SessionSectionKeepsItsKeysInOrderAndTheFilePrivate)
{
    const QString session = Path("orders.xif");
    // Starts out readable by everyone and with a foreign section. Saving has to narrow the mode to
    // 0600, since the file now holds passwords, and keep the section.
    WriteFileAtomic(session, "[Convert]\nConvertType=XmlToTable\n", 0644);
    TDB2DBLogonOption saved = FullLogon();
    saved.SaveToIni(session, QStringLiteral("TargetDB"));

    // st_mode also carries the file type, so only its permission bits are compared.
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(session).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    TIniFile ini(session);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Convert"), QStringLiteral("ConvertType"), QString()),
              QStringLiteral("XmlToTable"));
    TStringList keys;
    ini.ReadSection(QStringLiteral("TargetDB"), keys);
    // The order of the keys is part of the check. DBType, which the settings store does not have,
    // stands between UseSSH and the SSH fields.
    EXPECT_EQ(keys.Text(), QStringLiteral("SavePassword\nPasswordEncrypted\nPassword\nUseUnicode\n"
                                          "UseSSH\nDBType\nSSHHost\nSSHPort\nSSHUserName\n"
                                          "SSHSavePassword\nSSHPasswordEncrypted\nSSHPassword\n"
                                          "Hostname\nPort\nUsername\nDatabase\nProtocol\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("TargetDB"), QStringLiteral("DBType"), QString()),
              QStringLiteral("DB2"));

    TDB2DBLogonOption loaded;
    loaded.LoadFromIni(session, QStringLiteral("TargetDB"));
    ExpectSameLogon(loaded, saved);
}

TEST_F(TDB2DBLogonOptionTest, SessionSectionDefaults)
{
    const QString session = Path("defaults.xif");
    // The section turns the tunnel on but gives no SSHPort, so the port has to become 22. Without
    // a Password line the password stays empty and nothing is raised.
    WriteFileAtomic(session, "[TargetDB]\nUsername=u\nDatabase=D\nUseSSH=1\n");
    TDB2DBLogonOption option;
    option.LoadFromIni(session, QStringLiteral("TargetDB"));
    EXPECT_EQ(option.Port, QString()); // never another database's port
    EXPECT_EQ(option.UseUnicode, QStringLiteral("False"));
    EXPECT_EQ(option.SSHOption.SSHPort, 22);
    EXPECT_EQ(option.Password, QString());
}

TEST_F(TDB2DBLogonOptionTest, PasswordThatCannotBeStoredIsRefusedAndNothingWritten)
{
    const QString session = Path("orders.xif");
    // Known content that must survive both rounds byte for byte.
    WriteFileAtomic(session, "[TargetDB]\nPassword=kept\n");
    for (const bool inSSH : {false, true}) {
        SCOPED_TRACE(inSSH ? "SSH password" : "database password");
        // A new option for each round, so that only one of its two passwords is beyond what the
        // cipher takes.
        TDB2DBLogonOption option = FullLogon();
        (inSSH ? option.SSHOption.SSHPassword : option.Password) = QStringLiteral("\u043f\u0430");
        EXPECT_THROW(option.SaveToIni(session, QStringLiteral("TargetDB")), EPasswordCipherError);
        // Both passwords have to be enciphered before anything is written. In the second round the
        // database password is fine and comes first in the section, so enciphering while writing
        // would leave half a logon behind.
        EXPECT_EQ(ReadFileBytes(session), QByteArray("[TargetDB]\nPassword=kept\n"));
        EXPECT_THROW(option.SaveToRegistry(QStringLiteral("u@D")), EPasswordCipherError);
        // Not even an empty key may remain, or the refused logon would appear among the saved
        // names.
        EXPECT_FALSE(Store().KeyExists(DB2List + QStringLiteral("\\u@D")));
    }
}

TEST_F(TDB2DBLogonOptionTest, StoredPasswordThatIsNotHexStopsTheLoad)
{
    const QString session = Path("broken.xif");
    WriteFileAtomic(session, "[TargetDB]\nPasswordEncrypted=1\nPassword=plain\n");
    TDB2DBLogonOption option;
    // PasswordEncrypted=1 says that Password holds hex digits, which "plain" does not. The load
    // has to stop with an error and not take the text as the password.
    EXPECT_EQ(MessageOf([&] { option.LoadFromIni(session, QStringLiteral("TargetDB")); }),
              QStringLiteral("Error: not a Hex String"));
}

TEST(TDB2DBLogonOption, ParametersWithAndWithoutThePrefix)
{
    TStringList params;
    // Names match in any case, with or without db2_, and the first one with a value wins: the
    // empty DB2_USERNAME is passed over, " u " is trimmed to "u", and "second" comes too late.
    // Blanks inside a value stay, as in "p w". The server parameter fills Database.
    params.SetText(QStringLiteral("session=a.xif\nDB2_USERNAME=\nusername= u \nUsername=second\n"
                                  "db2_password=p w\ndb2_server=D\nhostname=H\ndb2_port=50001\n"
                                  "db2_unicode= TRUE "));
    TDB2DBLogonOption option;
    option.LoadFromParams(params);
    EXPECT_EQ(option.Username, QStringLiteral("u"));
    EXPECT_EQ(option.Password, QStringLiteral("p w"));
    EXPECT_EQ(option.Database, QStringLiteral("D"));
    EXPECT_EQ(option.Hostname, QStringLiteral("H"));
    EXPECT_EQ(option.Port, QStringLiteral("50001"));
    EXPECT_EQ(option.Protocol, QStringLiteral("Standard"));
    EXPECT_EQ(option.UseUnicode, QStringLiteral("true"));
    // The text begins with a blank, so it can be appended to a command line as it is. The prefix
    // is written for every parameter, including hostname, which was read without it, and the
    // protocol that was filled in by default.
    EXPECT_EQ(option.GetParamsText(),
              QStringLiteral(" db2_username=\"u\" db2_password=\"p w\" db2_server=\"D\" "
                             "db2_protocol=\"Standard\" db2_hostname=\"H\" db2_port=\"50001\" "
                             "db2_unicode=\"true\""));

    // The option still holds "true" from the load before; an empty list has to reset it to the
    // default.
    option.LoadFromParams(TStringList());
    EXPECT_EQ(option.UseUnicode, QStringLiteral("False"));
}

TEST(TDB2DBLogonOption, ValidateNamesTheFirstMissingField)
{
    // Each row fills in one field more than the row before, which fixes the order of the checks.
    // The message about the Server is raised for an empty Database.
    const struct { const char *user, *password, *database, *message; } cases[] = {
        {"", "", "", "Please enter Username."},
        {"u", "", "", "Please enter Password."},
        {"u", "p", "", "Please choose/enter Server."},
        {"u", "p", "D", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TDB2DBLogonOption option;
        option.Username = QString::fromLatin1(c.user);
        option.Password = QString::fromLatin1(c.password);
        option.Database = QString::fromLatin1(c.database);
        // The first character of an empty message is 0, so Validate must return true for the last
        // row only.
        EXPECT_EQ(option.Validate(), *c.message == 0);
        EXPECT_EQ(option.ErrorMessage, QString::fromLatin1(c.message));
    }
}

TEST(TDB2DBLogonOption, ConnectionNameAndDescriptionLeaveThePasswordOut)
{
    TDB2DBLogonOption option;
    option.Username = QStringLiteral("U");
    option.Password = QStringLiteral("pw");
    option.Hostname = QStringLiteral("H");
    option.Port = QStringLiteral("50000");
    option.Database = QStringLiteral("D");
    option.Protocol = QStringLiteral("TCPIP");
    option.UseUnicode = QStringLiteral("True");
    TUniConnection connection;
    // The connection has no fields set, so all parts of the name come from the option: user, host,
    // port and database.
    EXPECT_EQ(option.GetConnectionName(connection), QStringLiteral("U@H:50000:D"));
    option.Protocol = QStringLiteral("Standard");
    // Hostname and Port are still set, but under the Standard protocol they stay out of the name.
    EXPECT_EQ(option.GetConnectionName(connection), QStringLiteral("U@D"));
    EXPECT_EQ(option.GetDescription(),
              QStringLiteral("DBType: DB2, UseSSH: 0, UseUnicode: True"));
    // The flag is shown as a number, 0 for false and -1 for true.
    option.UseSSH = true;
    EXPECT_EQ(option.GetDescription(),
              QStringLiteral("DBType: DB2, UseSSH: -1, UseUnicode: True"));
}

// A logon through an SSH server is remembered apart from the direct one to the same database,
// and from one through another SSH server; a logon remembered before under the database's name
// alone still loads with its tunnel.
TEST_F(TDB2DBLogonOptionTest, LogonsThroughDifferentTunnelsAreRememberedApart)
{
    TUniConnection connection;
    TDB2DBLogonOption direct = FullLogon();
    direct.UseSSH = false;
    TDB2DBLogonOption gate = FullLogon();
    TDB2DBLogonOption other = FullLogon();
    other.SSHOption.SSHHost = QStringLiteral("other.example.com");
    // A port of 0 is named as 22, so the same server gets one name whether its default port is
    // left out or given.
    other.SSHOption.SSHPort = 0; // the SSH default
    EXPECT_EQ(direct.GetConnectionName(connection),
              QStringLiteral("db2inst1@db.example.com:50001:SAMPLE"));
    EXPECT_EQ(gate.GetConnectionName(connection),
              QStringLiteral("db2inst1@db.example.com:50001:SAMPLE via SSH "
                             "tunnel@gate.example.com:2222"));
    EXPECT_EQ(other.GetConnectionName(connection),
              QStringLiteral("db2inst1@db.example.com:50001:SAMPLE via SSH "
                             "tunnel@other.example.com:22"));
    // The order matters: the names are listed as they were saved, so names[0] below is the gate
    // logon and names[1] the direct one.
    for (TDB2DBLogonOption *option : {&gate, &direct, &other})
        option->SaveToRegistry(option->GetConnectionName(connection));
    const QStringList names = direct.GetSavedLogonNames();
    // Stops the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(names.size(), 3) << names.join(u'|').toStdString();
    TDB2DBLogonOption loaded;
    loaded.LoadFromRegistry(names[0]);
    ExpectSameLogon(loaded, gate);
    // loaded still has UseSSH set from the gate logon, so this load has to clear it.
    loaded.LoadFromRegistry(names[1]);
    EXPECT_FALSE(loaded.UseSSH);

    // The name says nothing of a tunnel although the logon has one. The load must find it in the
    // stored values, not in the name.
    const QString oldName = QStringLiteral("db2inst1@db.example.com:50001:OLD");
    gate.SaveToRegistry(oldName);
    TDB2DBLogonOption old;
    old.LoadFromRegistry(oldName);
    ExpectSameLogon(old, gate);
}

TEST(TDB2DBLogonOption, ConnectionFieldsBothWays)
{
    TUniConnection connection;
    connection.SetProviderName(QStringLiteral("DB2"));
    TDB2DBLogonOption option;
    option.Username = QStringLiteral("U");
    option.Password = QStringLiteral("pw");
    option.Hostname = QStringLiteral("H");
    option.Database = QStringLiteral("D");
    option.UseUnicode = QStringLiteral("1");
    option.WriteConnection(connection);
    EXPECT_EQ(connection.Server(), QStringLiteral("H"));
    EXPECT_EQ(connection.Port(), 0); // no port: DB2's default
    EXPECT_EQ(connection.Database(), QStringLiteral("D"));
    EXPECT_EQ(connection.Username(), QStringLiteral("U"));
    EXPECT_EQ(connection.Password(), QStringLiteral("pw"));
    // The option holds "1"; the connection gets the one spelling "True", which is also what
    // ReadConnection gives back below.
    EXPECT_EQ(connection.SpecificOptions().GetValue(QStringLiteral("UseUnicode")),
              QStringLiteral("True"));

    option.Port = QStringLiteral("50001");
    option.WriteConnection(connection);
    EXPECT_EQ(connection.Port(), 50001);
    // The whole text has to be a number; the leading 5 must not be taken as the port.
    option.Port = QStringLiteral("5x");
    EXPECT_EQ(MessageOf([&] { option.WriteConnection(connection); }),
              QStringLiteral("'5x' is not a valid integer value"));

    // The server text carries its own database and port. They must win over D and 50001, which the
    // connection still holds from the writes above, while the user and password come from the
    // connection's own fields.
    connection.SetServer(QStringLiteral("Database=SAMPLE;Protocol=TCPIP;Hostname=h2;Port=50002"));
    TDB2DBLogonOption read;
    read.ReadConnection(connection);
    EXPECT_EQ(read.Username, QStringLiteral("U"));
    EXPECT_EQ(read.Password, QStringLiteral("pw"));
    EXPECT_EQ(read.UseUnicode, QStringLiteral("True"));
    EXPECT_EQ(read.Database, QStringLiteral("SAMPLE"));
    EXPECT_EQ(read.Protocol, QStringLiteral("TCPIP"));
    EXPECT_EQ(read.Hostname, QStringLiteral("h2"));
    EXPECT_EQ(read.Port, QStringLiteral("50002"));
}

TEST(TDB2DBLogonOption, TunnelSettingsGoWithTheConnection)
{
    QTemporaryDir keys;
    // Declared after keys and therefore destroyed before it, so the folder outlives the tunnel
    // that was given its path.
    TSSHConnection tunnel(keys.path());
    TUniConnection connection;
    connection.SetProviderName(QStringLiteral("DB2"));
    TDB2DBLogonOption option;
    option.Database = QStringLiteral("D");
    option.UseSSH = true;
    option.SSHOption.SSHHost = QStringLiteral("gate");
    option.SSHOption.SSHPort = 2222;
    option.SSHOption.SSHUserName = QStringLiteral("tunnel");
    option.SSHOption.SSHPassword = QStringLiteral("pw");
    option.ApplyToConnection(connection, tunnel);
    EXPECT_EQ(tunnel.Host, QStringLiteral("gate"));
    EXPECT_EQ(tunnel.Port, 2222);
    EXPECT_EQ(tunnel.User, QStringLiteral("tunnel"));
    EXPECT_EQ(tunnel.Password, QStringLiteral("pw"));
    EXPECT_EQ(connection.Database(), QStringLiteral("D"));

    TDB2DBLogonOption read;
    // Set beforehand so that the false checked below can only come from the load.
    read.UseSSH = true;
    read.LoadFromConnection(connection, tunnel);
    EXPECT_FALSE(read.UseSSH); // the tunnel does not forward
    // The SSH fields are read from the tunnel even though UseSSH came back as false.
    EXPECT_EQ(read.SSHOption.SSHHost, QStringLiteral("gate"));
    EXPECT_EQ(read.SSHOption.SSHPort, 2222);
    EXPECT_EQ(read.SSHOption.SSHPassword, QStringLiteral("pw"));
}
