// The universal connection and transaction components: settings, connection text and macros
// without a server, and connecting, transactions and errors on the recording fake and on the
// PostgreSQL rig alike. The rig's cases skip when its environment is absent.
#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "ScriptedLogonPrompter.h"

#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniConnectionString.h"
#include "data/access/providers/UDB2Classes.h"
#include "platform/UFiler.h"
#include "platform/UPrompter.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDatabaseError.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>

using namespace tolvane;
using namespace tolvane::test;

TEST(TUniConnection, ProviderNameIsTrimmedAndLookedUpWithoutRegardToCase)
{
    TUniConnection connection;
    connection.SetProviderName(QStringLiteral(" DB2 "));
    EXPECT_EQ(connection.ProviderName(), QStringLiteral("DB2"));
    // The addresses are compared, so the connection must use the registered provider object itself
    // and not another of the same name. Setting db2 next gives back the registered spelling, DB2.
    EXPECT_EQ(&connection.EnsureProvider(), UniProviders().GetProvider(QStringLiteral("DB2")));
    connection.SetProviderName(QStringLiteral("db2"));
    EXPECT_EQ(connection.ProviderName(), QStringLiteral("DB2"));

    // Three different failures: no name at all, a name nobody knows, and a known name whose
    // provider is not registered. Each is reported at Connect, since setting the name alone raises
    // nothing here.
    const struct
    {
        const char *Name, *Message;
    } cases[] = {{"", "Provider is not defined"},
                 {"Nonesuch", "Nonesuch is not a valid provider name"},
                 {"Oracle", "Oracle provider is not registered. You should add the "
                            "OracleUniProvider unit to the uses clause of any unit in your "
                            "project or place the TOracleUniProvider component on the form."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TUniConnection other;
        // With the prompt off no logon is asked for, so the error must come from looking up the
        // provider.
        other.LoginPrompt = false;
        other.SetProviderName(QString::fromUtf8(c.Name));
        EXPECT_EQ(MessageOf([&] { other.Connect(); }), QString::fromUtf8(c.Message));
        EXPECT_FALSE(other.Connected());
    }
}

TEST(TUniConnection, ConnectionTextNamesTheProviderFirst)
{
    TUniConnection connection;
    // Without a provider there is nothing to describe, so the text is empty instead of an error.
    EXPECT_EQ(connection.GetConnectString(), QString());
    // Keys are matched by their text names and aliases, so PWD fills the password and Use Unicode
    // becomes the option UseUnicode. The blanks around SAMPLE are trimmed. Schema and Use Unicode
    // are options of the provider, which is why the provider has to be known before they are read.
    connection.SetConnectString(
        QStringLiteral("Provider Name=DB2;Host=db.example;Port=50001;Database= SAMPLE ;"
                       "User ID=db2inst1;PWD=secret;Use Unicode=True;Schema=APP"));
    EXPECT_EQ(connection.ProviderName(), QStringLiteral("DB2"));
    EXPECT_EQ(connection.Server(), QStringLiteral("db.example"));
    EXPECT_EQ(connection.Port(), 50001);
    EXPECT_EQ(connection.Database(), QStringLiteral("SAMPLE"));
    EXPECT_EQ(connection.Username(), QStringLiteral("db2inst1"));
    EXPECT_EQ(connection.Password(), QStringLiteral("secret"));
    EXPECT_EQ(connection.SpecificOptions().GetValue(QStringLiteral("UseUnicode")),
              QStringLiteral("True"));
    EXPECT_EQ(connection.SpecificOptions().GetValue(QStringLiteral("Schema")),
              QStringLiteral("APP"));
    const QString text = connection.GetConnectString();
    // The provider has to lead the text: read back, the keys that follow can only be understood
    // once it is set.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Provider Name=DB2;"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Use Unicode=True"))) << text.toStdString();

    // Without the provider key the provider is cleared first: a DB2 key is unknown then.
    EXPECT_EQ(MessageOf([&] { connection.SetConnectString(QStringLiteral("Schema=APP")); }),
              QStringLiteral("Connection parameter name is unknown: Schema"));
    // The failed assignment cleared the provider on its way, so this checks that the old one is
    // put back after the error.
    EXPECT_EQ(connection.ProviderName(), QStringLiteral("DB2"));
    EXPECT_EQ(MessageOf([&] {
                  connection.SetConnectString(QStringLiteral("Provider Name=Nonesuch"));
              }),
              QStringLiteral("Nonesuch is not a valid provider name"));
    // A bad provider name must not cost the other settings either: the database from the first
    // text is still there.
    EXPECT_EQ(connection.Database(), QStringLiteral("SAMPLE"));
}

TEST(TUniConnection, OptionCodesReadTheLineOrTheDefault)
{
    TUniConnection connection;
    connection.SetProviderName(QStringLiteral("DB2"));
    // No option line exists yet, so the values come from the option's default: False here and 15
    // for the timeout.
    EXPECT_FALSE(connection.GetConnectionStringParam(prUseUnicode).AsBoolean());
    EXPECT_EQ(connection.GetConnectionStringParam(prConnectionTimeout).AsInteger(), 15);
    connection.SetConnectionStringParam(prUseUnicode, true);
    // Setting a value by its code writes an ordinary option line, prefixed with the provider name.
    // Reading by code then finds that line before the default.
    EXPECT_EQ(connection.SpecificOptions()[0], QStringLiteral("DB2.UseUnicode=True"));
    EXPECT_TRUE(connection.GetConnectionStringParam(prUseUnicode).AsBoolean());
    EXPECT_EQ(MessageOf([&] { connection.GetConnectionStringParam(9999); }),
              QStringLiteral("Connection parameter is unknown"));
}

TEST(TUniConnection, MacrosWithConditions)
{
    TUniConnection connection;
    connection.SetProviderName(QStringLiteral("DB2"));
    TUniMacros &macros = connection.Macros();
    const std::uint32_t generation = connection.MacroGeneration();
    // Names ignore case, so a and A compete. A condition can name the provider or another macro:
    // second wins over first because db2 matches the provider, and of the two unconditional B
    // macros the earlier one is used. C expands to nothing since ODBC is not the provider. E holds
    // because B exists, and D holds because E does.
    macros.Add(QStringLiteral("a"), QStringLiteral("first"));
    macros.Add(QStringLiteral("A"), QStringLiteral("second"), QStringLiteral("db2"));
    macros.Add(QStringLiteral("B"), QStringLiteral("one"));
    macros.Add(QStringLiteral("B"), QStringLiteral("two"));
    macros.Add(QStringLiteral("C"), QStringLiteral("never"), QStringLiteral("ODBC"));
    macros.Add(QStringLiteral("D"), QStringLiteral("chained"), QStringLiteral("E"));
    macros.Add(QStringLiteral("E"), QStringLiteral("e"), QStringLiteral("B"));
    // The generation grows when macros change, which lets a holder of expanded text notice that it
    // is out of date.
    EXPECT_GT(connection.MacroGeneration(), generation);
    QString sql = QStringLiteral("{A} {B} {C}{D} {if E}e{endif}");
    connection.ExpandMacros(sql);
    EXPECT_EQ(sql, QStringLiteral("second one chained e"));

    // X needs Y and Y needs X. Evaluating either condition would never end, so expansion reports
    // the cycle as an error.
    macros.Add(QStringLiteral("X"), QStringLiteral("x"), QStringLiteral("Y"));
    macros.Add(QStringLiteral("Y"), QStringLiteral("y"), QStringLiteral("X"));
    sql = QStringLiteral("{X}");
    EXPECT_EQ(MessageOf([&] { connection.ExpandMacros(sql); }),
              QStringLiteral("Cyclic macros conditions"));
}

TEST(TUniConnection, PasswordsInFormsAreInvertedHex)
{
    // Each UTF-16 unit becomes four hexadecimal digits with its bits inverted and the low byte
    // first. The letter A is 0041, inverted FFBE, written BEFF. An empty password gives empty
    // text.
    EXPECT_EQ(TCustomDAConnection::EncryptPasswordToHex(QString()), QString());
    EXPECT_EQ(TCustomDAConnection::EncryptPasswordToHex(QStringLiteral("A")),
              QStringLiteral("BEFF"));
    const QString password = QStringLiteral("pässwörd€");
    const QString hex = TCustomDAConnection::EncryptPasswordToHex(password);
    // The size is counted in UTF-16 units, so the accented letters and the euro sign take four
    // digits each, just as ASCII letters do.
    EXPECT_EQ(hex.size(), 4 * password.size());
    EXPECT_EQ(TCustomDAConnection::DecryptPasswordFromHex(hex), password);
    // Reading ends at the first group that is not hexadecimal: BEFF gives A, and zz41 adds nothing
    // and raises no error.
    EXPECT_EQ(TCustomDAConnection::DecryptPasswordFromHex(QStringLiteral("BEFFzz41")),
              QStringLiteral("A"));
}

namespace {

using TStoredValues = std::vector<std::pair<QString, Variant>>;

// A connection as stored component data keeps it: the published values these tests set, then
// the properties the connection defines itself.
TStoredValues StreamOut(TUniConnection &connection)
{
    TStoredValues values{{QStringLiteral("ProviderName"), connection.ProviderName()},
                         {QStringLiteral("Database"), connection.Database()},
                         {QStringLiteral("Username"), connection.Username()},
                         {QStringLiteral("LoginPrompt"), connection.LoginPrompt}};
    // An entry is written only when the connection wants Connected stored, so its absence in the
    // list means false.
    if (connection.IsConnectedStored())
        values.emplace_back(QStringLiteral("Connected"), true);
    TPropertyWriter writer;
    // DefineProperties serves both directions: given a writer it hands out its properties, and
    // given a reader, as in ReadStored, it takes the one value the reader carries.
    connection.DefineProperties(writer);
    // These entries go last. The password test relies on that order when it takes the encrypted
    // password from the end of the list.
    values.insert(values.end(), writer.Properties().begin(), writer.Properties().end());
    return values;
}

// Reads stored values into a connection made for loading.
void ReadStored(TUniConnection &connection, const TStoredValues &values)
{
    for (const auto &[name, value] : values) {
        if (name == u"ProviderName")
            connection.SetProviderName(value.AsString());
        else if (name == u"Database")
            connection.SetDatabase(value.AsString());
        else if (name == u"Username")
            connection.SetUsername(value.AsString());
        else if (name == u"LoginPrompt")
            connection.LoginPrompt = value.AsBoolean();
        else if (name == u"Connected")
            connection.SetConnected(value.AsBoolean());
        else {
            // One reader carries one name and value. Found tells whether the connection recognized
            // the name, so a property that is written but cannot be read back fails here.
            TPropertyReader reader(name, value);
            connection.DefineProperties(reader);
            EXPECT_TRUE(reader.Found()) << name.toStdString();
        }
    }
}

// Reads stored values into a connection made for loading, then ends the loading.
void StreamIn(TUniConnection &connection, const TStoredValues &values)
{
    // Reading and Loaded are separate steps so that a test can also stop between them and look at
    // a connection that is still loading.
    ReadStored(connection, values);
    connection.Loaded();
}

QStringList Names(const TStoredValues &values)
{
    QStringList names;
    for (const auto &value : values)
        names << value.first;
    return names;
}

} // namespace

TEST(TUniConnection, StoredDataKeepsThePasswordInvertedAndNeverInPlainText)
{
    const struct
    {
        const char16_t *Password;
        const char16_t *Stored; // the hexadecimal text when the case fixes it
    } cases[] = {{u"", nullptr}, {u"A", u"BEFF"}, {u"s\u00e9cr\u20acte", nullptr}};
    for (const auto &c : cases) {
        const QString password = QString::fromUtf16(c.Password);
        SCOPED_TRACE(password.toStdString());
        TUniConnection connection;
        SetFakeLogon(connection);
        connection.SetPassword(password);
        const TStoredValues stored = StreamOut(connection);
        EXPECT_FALSE(Names(stored).contains(QStringLiteral("Password")));
        // An empty password leaves no entry at all, so a reader cannot tell it from one that was
        // never set.
        EXPECT_EQ(Names(stored).contains(QStringLiteral("EncryptedPassword")),
                  !password.isEmpty());
        if (!password.isEmpty()) {
            const QString hex = stored.back().second.AsString();
            EXPECT_EQ(hex.size(), 4 * password.size());
            if (c.Stored)
                EXPECT_EQ(hex, QString::fromUtf16(c.Stored));
        }
        // The argument true makes a connection that starts out loading. It stays so until Loaded
        // is called, which StreamIn does at the end.
        TUniConnection read(true);
        StreamIn(read, stored);
        EXPECT_EQ(read.Password(), password);
    }

    // Older stored data kept the password in plain text: it is read, and written the new way.
    TUniConnection older(true);
    StreamIn(older, {{QStringLiteral("Password"), QStringLiteral("old")}});
    EXPECT_EQ(older.Password(), QStringLiteral("old"));
    // The filter matches parts of names, so it would return both Password and EncryptedPassword.
    // Exactly one result proves that the plain entry is not written again.
    EXPECT_EQ(Names(StreamOut(older)).filter(QStringLiteral("Password")),
              QStringList{QStringLiteral("EncryptedPassword")});
    // A name the connection does not define is left alone: no error is raised, and only Found
    // shows that nobody took the value.
    TPropertyReader unknown(QStringLiteral("Passwort"), QStringLiteral("x"));
    older.DefineProperties(unknown);
    EXPECT_FALSE(unknown.Found());
}

TEST(TUniConnection, AConnectionStoredAsConnectedConnectsWhenLoaded)
{
    // The fake is declared before the connections, so it is destroyed after them and still answers
    // the calls they make while closing.
    TFakeCli fake;
    TUniConnection connection;
    SetFakeUserLogon(connection);
    EXPECT_FALSE(Names(StreamOut(connection)).contains(QStringLiteral("Connected")));
    connection.Connect();
    // This snapshot is taken while the connection is open, so it carries Connected together with
    // the encrypted password. Both rows below read the same data.
    const TStoredValues stored = StreamOut(connection);
    EXPECT_TRUE(Names(stored).contains(QStringLiteral("Connected")));

    const struct
    {
        const char *Name;
        bool KeepDesignConnected;
        bool Connected;
    } cases[] = {{"kept connected", true, true}, {"not kept", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        fake.ClearLog();
        TUniConnection read(true);
        // The option must be set before Loaded, since that is where the stored Connected is acted
        // on or dropped.
        read.Options().KeepDesignConnected = c.KeepDesignConnected;
        int connects = 0;
        read.AfterConnect = [&](TCustomConnection &) { ++connects; };
        ReadStored(read, stored);
        EXPECT_FALSE(read.Connected()); // not before the loading ends
        // The driver log confirms that SetConnected was only remembered: not one connect call was
        // made while values were still arriving in any order.
        EXPECT_TRUE(fake.Calls(QStringLiteral("SQLDriverConnectW")).isEmpty());
        read.Loaded();
        EXPECT_EQ(read.Connected(), c.Connected);
        EXPECT_EQ(connects, c.Connected ? 1 : 0);
        EXPECT_EQ(read.ConnectCount(), c.Connected ? 1 : 0);
        if (c.Connected) {
            const QStringList connectCalls = fake.Calls(QStringLiteral("SQLDriverConnectW"));
            ASSERT_EQ(connectCalls.size(), 1);
            // The password was stored inverted, so finding it in the driver's connect text shows
            // that it was decoded before the delayed connect ran.
            EXPECT_TRUE(connectCalls[0].contains(QStringLiteral("uid=db2inst1;pwd=secret")))
                << connectCalls[0].toStdString();
        }
    }

    // Disconnected mode closes the connection between operations: Connected is not stored.
    connection.Disconnect();
    connection.Options().SetDisconnectedMode(true);
    connection.Connect();
    EXPECT_TRUE(connection.Connected());
    EXPECT_FALSE(connection.IsConnectedStored());
}

TEST(TUniConnection, AConnectOfStoredDataThatFailsRaisesFromLoaded)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeUserLogon(connection);
    connection.Connect();
    // The data is captured from a connection that succeeded, and only then is the driver scripted
    // to fail, so the error can come only from the second connection.
    const TStoredValues stored = StreamOut(connection);
    fake.Script("SQLDriverConnectW", 0, -1, "08001", -30081, "no server");
    TUniConnection read(true);
    EXPECT_THROW(StreamIn(read, stored), EUniError);
    EXPECT_FALSE(read.Connected());
    // Loading must end even though Loaded raised, and the failed attempt must leave no connect
    // counted.
    EXPECT_FALSE(read.Loading());
    EXPECT_EQ(read.ConnectCount(), 0);
}

TEST(TUniConnection, ARefusedLogonForStoredDataCannotConnect)
{
    TFakeCli fake;
    auto prompter = std::make_unique<TScriptedLogonPrompter>();
    // The prompter is handed over on the next line, so the test keeps a reference to read its
    // counter. The reference stays valid until the scope guard puts the previous prompter back.
    const TScriptedLogonPrompter &prompted = *prompter;
    std::unique_ptr<IPrompter> previous = SetPrompter(std::move(prompter));
    SetUniConnectDialogClass([] { return std::make_unique<TCustomConnectDialog>(); });
    // The dialog class and the prompter are global. The guard restores them even when an assertion
    // leaves the test early, and it runs after the connections declared below it are gone.
    TScopeExit restore([&] {
        SetUniConnectDialogClass(nullptr);
        SetPrompter(std::move(previous));
    });
    const TStoredValues stored{{QStringLiteral("ProviderName"), QStringLiteral("DB2")},
                               {QStringLiteral("Database"), QStringLiteral("SAMPLE")},
                               {QStringLiteral("Connected"), true}};

    TUniConnection read(true);
    ReadStored(read, stored);
    try {
        // Connected comes from the stored data, so no user is waiting for a connect that can be
        // cancelled. The refusal is therefore raised as a database error here and not as EAbort.
        read.Loaded();
        ADD_FAILURE() << "a refused logon connected";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Cannot connect to database"));
    }
    EXPECT_EQ(prompted.Asked, 1);
    EXPECT_FALSE(read.Connected());
    EXPECT_EQ(read.ConnectCount(), 0);
    // Once loaded, a refused logon ends a connect quietly.
    EXPECT_THROW(read.Connect(), EAbort);
    // The counter goes up by one for each attempt: once from Loaded and once from the explicit
    // Connect. A refusal is not remembered, so the user is asked again.
    EXPECT_EQ(prompted.Asked, 2);

    // A connection that is not to be kept connected asks nothing while it loads, and its
    // stored Connected is gone afterwards.
    TUniConnection notKept(true);
    notKept.Options().KeepDesignConnected = false;
    StreamIn(notKept, stored);
    EXPECT_EQ(prompted.Asked, 2);
    EXPECT_FALSE(notKept.Connected());
    EXPECT_THROW(notKept.Connect(), EAbort);
    EXPECT_EQ(prompted.Asked, 3);
}

TEST(TUniConnection, LoginEventGetsAndSetsTheLogonValues)
{
    TFakeCli fake;
    TUniConnection connection;
    connection.SetProviderName(QStringLiteral("DB2"));
    connection.SetDatabase(QStringLiteral("SAMPLE"));
    connection.SetUsername(QStringLiteral("nobody"));
    QStringList seen;
    // The event receives the values as name=value lines and may change them. What it leaves there
    // is used for the connect and written back to the connection, replacing nobody with db2inst1.
    connection.OnLogin = [&](TCustomDAConnection &, TStringList &params) {
        seen = params.ToQStringList();
        params.SetValue(QStringLiteral("USERNAME"), QStringLiteral("db2inst1"));
        params.SetValue(QStringLiteral("PASSWORD"), QStringLiteral("secret"));
    };
    connection.Connect();
    // The handler sees the settings as they were before its own changes, with a line for the
    // server and the password even though both are empty.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("SERVER="), QStringLiteral("USERNAME=nobody"),
                                 QStringLiteral("PASSWORD=")}));
    EXPECT_EQ(connection.Username(), QStringLiteral("db2inst1"));
    const QStringList connects = fake.Calls(QStringLiteral("SQLDriverConnectW"));
    ASSERT_EQ(connects.size(), 1);
    EXPECT_TRUE(connects[0].contains(QStringLiteral("uid=db2inst1;pwd=secret")))
        << connects[0].toStdString();
}

TEST(TUniConnection, ImplicitConnectsCloseADisconnectedModeConnectionAtTheLastRelease)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    EXPECT_EQ(connection.PushOperation(clExecute, true), 0); // no local failover: no stack
    EXPECT_EQ(connection.PopOperation(), clUnknown);
    connection.Options().SetDisconnectedMode(true);
    // Each InternalConnect counts as one user of the connection. Two of them need two
    // InternalDisconnects: after the first, one user is left and the link stays open; the second
    // brings the count to 0 and closes it.
    connection.InternalConnect();
    connection.InternalConnect();
    EXPECT_TRUE(connection.Connected());
    connection.InternalDisconnect();
    EXPECT_TRUE(connection.Connected());
    connection.InternalDisconnect();
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(connection.ConnectCount(), 0);
}

// A connection's option lines close it before they change; a transaction's change only while
// it is inactive.
TEST(TUniConnection, OptionLinesChangeOnlyWhereTheirComponentAllowsIt)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    connection.Connect();
    // No explicit disconnect is needed before an option is changed. The connection closes itself,
    // and the new value takes effect at the next connect.
    connection.SpecificOptions().SetValue(QStringLiteral("UseUnicode"), QStringLiteral("True"));
    EXPECT_FALSE(connection.Connected());

    connection.Connect();
    TUniTransaction transaction;
    transaction.SetDefaultConnection(&connection);
    transaction.StartTransaction();
    EXPECT_EQ(MessageOf([&] { transaction.SpecificOptions().Add(QString()); }),
              QStringLiteral("Can't perform operation on active transaction"));
    // The refusal comes before the change, so the list is still empty. After the commit the same
    // call succeeds, and even an empty line counts as one.
    EXPECT_EQ(transaction.SpecificOptions().Count(), 0);
    transaction.Commit();
    transaction.SpecificOptions().Add(QString());
    EXPECT_EQ(transaction.SpecificOptions().Count(), 1);
}

TEST(TDATransaction, StatementsUseTheTransactionImplicitly)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    connection.Connect();
    TUniTransaction transaction;
    transaction.SetDefaultConnection(&connection);

    // A statement in auto-commit style commits what it started.
    transaction.AcquireForUse();
    EXPECT_TRUE(transaction.GetActive());
    EXPECT_EQ(transaction.UseCount(), 1);
    // The argument true means auto-commit: accounting for the statement commits, lets the
    // transaction go and drops the use, so no ReleaseAfterUse follows here.
    transaction.AccountStatement(true);
    EXPECT_FALSE(transaction.GetActive());
    EXPECT_FALSE(transaction.Prepared());
    EXPECT_EQ(transaction.UseCount(), 0);

    // Without auto-commit the transaction stays open after the statement.
    transaction.AcquireForUse();
    transaction.AccountStatement(false);
    transaction.ReleaseAfterUse();
    EXPECT_TRUE(transaction.GetActive());
    // The statement itself has released the transaction, yet a use is still counted while its work
    // is uncommitted. This keeps the transaction open until it is ended explicitly.
    EXPECT_EQ(transaction.UseCount(), 1);
    EXPECT_EQ(transaction.UncommittedStatements(), 1);

    // Adding a second connection to the running transaction rolls it back first.
    TUniConnection second;
    SetFakeLogon(second);
    second.Connect();
    fake.ClearLog();
    transaction.AddConnection(&second);
    EXPECT_FALSE(transaction.GetActive());
    const QStringList ends = fake.Calls(QStringLiteral("SQLEndTran"));
    ASSERT_EQ(ends.size(), 1);
    // The last argument of SQLEndTran is the completion type, where 1 is SQL_ROLLBACK and 0 would
    // be SQL_COMMIT.
    EXPECT_TRUE(ends[0].endsWith(QStringLiteral(", 1)"))) << ends[0].toStdString();
    EXPECT_EQ(transaction.ConnectionsCount(), 2);
    // The second connection lists its own built-in transaction and the one it was just added to.
    EXPECT_EQ(second.GetTransactionCount(), 2);
}

TEST(TUniConnection, ConnectionOptionsReachTheProviderConnectionByCode)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    // One line has no prefix and the other names the provider. Both forms must reach the provider
    // connection.
    connection.SpecificOptions().Add(QStringLiteral("Schema=APP"));
    connection.SpecificOptions().Add(QStringLiteral("DB2.ConnectionTimeout=9"));
    connection.Connect();
    const QString log = fake.Log().join(u'\n');
    // The schema is applied by a statement after the connect, so it is looked for in the whole
    // driver log and not in the connect text.
    EXPECT_TRUE(log.contains(QStringLiteral("SET SCHEMA APP"))) << log.toStdString();
    Variant value;
    connection.GetIConnection()->GetProp(prConnectionTimeout, value);
    EXPECT_EQ(value.AsInteger(), 9);
    connection.GetIConnection()->GetProp(prAutoCommit, value);
    EXPECT_TRUE(value.AsBoolean());
}

TEST(TUniConnection, TransactionListAndLifetimes)
{
    TFakeCli fake;
    auto transaction = std::make_unique<TUniTransaction>();
    {
        TUniConnection connection;
        SetFakeLogon(connection);
        connection.SetDefaultTransaction(transaction.get());
        // The transaction is already listed through SetDefaultTransaction, so adding it again
        // changes nothing: the count stays at 2, the built-in one and this one.
        connection.AddTransaction(transaction.get());
        EXPECT_EQ(connection.GetTransactionCount(), 2);
        EXPECT_EQ(connection.GetDefaultTransaction(), transaction.get());
        EXPECT_EQ(transaction->DefaultConnection(), &connection);
        connection.Connect();
        // The default transaction of a connection that runs one transaction at a time is the
        // provider connection's own.
        connection.StartTransaction();
        EXPECT_TRUE(transaction->GetActive());
        connection.Rollback();
        // Removing the default transaction must not leave the connection without one. It falls
        // back to another, which is all the list then holds.
        connection.RemoveTransaction(transaction.get());
        EXPECT_NE(connection.GetDefaultTransaction(), transaction.get());
        EXPECT_EQ(connection.GetTransactionCount(), 1);
        connection.SetDefaultTransaction(transaction.get());
        // The transaction is left open on purpose: leaving the block destroys the connection in
        // the middle of it.
        connection.StartTransaction();
    } // the connection goes first: the open transaction ends and forgets it
    EXPECT_EQ(transaction->ConnectionsCount(), 0);
    EXPECT_EQ(transaction->DefaultConnection(), nullptr);
    EXPECT_FALSE(transaction->GetActive());

    TUniConnection connection;
    connection.SetProviderName(QStringLiteral("DB2"));
    {
        // The opposite order: the transaction dies first and must take itself off the connection's
        // list, or the connection would keep a pointer to a destroyed object.
        TUniTransaction local;
        local.SetDefaultConnection(&connection);
        EXPECT_EQ(connection.GetTransactionCount(), 2);
    } // the transaction goes first
    EXPECT_EQ(connection.GetTransactionCount(), 1);
}

namespace {

enum TBackend { bkFake, bkRig };

class TUniConnectionBackendTest : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        // FFake is filled only for the fake backend, so the tests use it afterwards as the flag
        // that tells which backend they run on.
        if (GetParam() == bkFake) {
            FFake.emplace();
            FLogon = {QString(), QStringLiteral("SAMPLE"), QStringLiteral("db2inst1"),
                      QStringLiteral("secret"), 0};
        } else if (!RigLogon(FLogon)) {
            GTEST_SKIP() << RigAbsent;
        }
    }

    // A DB2 connection set up as the application's logon sets it up.
    std::unique_ptr<TUniConnection> NewUniConnection()
    {
        auto connection = std::make_unique<TUniConnection>();
        SetRigLogon(*connection, FLogon);
        connection->SpecificOptions().SetValue(QStringLiteral("UseUnicode"),
                                               QStringLiteral("True"));
        return connection;
    }

    int Calls(const char *function) const
    {
        // The rig has no call log, so the count is 0 there. Expectations on it have to allow for
        // that, as in FFake ? 2 : 0.
        return FFake ? int(FFake->Calls(QString::fromLatin1(function)).size()) : 0;
    }

    // As a member of the fixture the fake outlives the connections that a test body creates, so
    // they can still close through it.
    std::optional<TFakeCli> FFake;
    TRigLogon FLogon;
};

} // namespace

TEST_P(TUniConnectionBackendTest, ConnectsWithItsOptionsAndRunsEachEventOnce)
{
    auto connection = NewUniConnection();
    std::map<QString, int> events;
    connection->BeforeConnect = [&](TCustomConnection &) { ++events[QStringLiteral("BC")]; };
    connection->AfterConnect = [&](TCustomConnection &) { ++events[QStringLiteral("AC")]; };
    connection->BeforeDisconnect = [&](TCustomConnection &) { ++events[QStringLiteral("BD")]; };
    connection->AfterDisconnect = [&](TCustomConnection &) { ++events[QStringLiteral("AD")]; };

    connection->Connect();
    ASSERT_TRUE(connection->Connected());
    // Connecting an open connection does nothing, and neither does the second Disconnect below.
    // The event counts of 1 depend on both.
    connection->Connect();
    // The cast reaches the provider's own connection, to check that the component's options
    // arrived there and were not just stored as lines.
    auto *provider = dynamic_cast<TDB2Connection *>(connection->GetIConnection());
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(provider->UseUnicode());
    Variant timeout;
    provider->GetProp(prConnectionTimeout, timeout);
    EXPECT_EQ(timeout.AsInteger(), 15); // the option's default reached the provider
    const QString serverVersion = connection->GetServerNameAndVersion();
    if (FFake)
        EXPECT_EQ(serverVersion, QStringLiteral("FAKE 11.05.0000"));
    else
        EXPECT_FALSE(serverVersion.trimmed().isEmpty());

    connection->Disconnect();
    connection->Disconnect();
    EXPECT_FALSE(connection->Connected());
    // The whole map is compared, so an event that never ran fails the test as surely as one that
    // ran twice.
    EXPECT_EQ(events, (std::map<QString, int>{{QStringLiteral("AC"), 1}, {QStringLiteral("AD"), 1},
                                              {QStringLiteral("BC"), 1},
                                              {QStringLiteral("BD"), 1}}));
    EXPECT_EQ(MessageOf([&] { connection->GetServerNameAndVersion(); }),
              QStringLiteral("Connection is not connected"));
}

TEST_P(TUniConnectionBackendTest, SettingsOfAnOpenConnection)
{
    auto connection = NewUniConnection();
    connection->Connect();
    // Unlike other settings, the provider cannot change by closing the connection silently: the
    // change is refused and the connection stays open.
    EXPECT_EQ(MessageOf([&] { connection->SetProviderName(QStringLiteral("ODBC")); }),
              QStringLiteral("This operation is not allowed on active connection"));
    EXPECT_TRUE(connection->Connected());
    connection->SetUsername(FLogon.User); // the same value keeps it open
    EXPECT_TRUE(connection->Connected());
    // The connection text starts by clearing the provider, which an open connection refuses.
    EXPECT_EQ(MessageOf([&] {
                  connection->SetConnectString(QStringLiteral("Provider Name=ODBC"));
              }),
              QStringLiteral("This operation is not allowed on active connection"));
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(connection->ProviderName(), QStringLiteral("DB2"));
    // A changed setting closes the connection, because the open link no longer matches it. The
    // next lines put the real port back, since the connect that follows needs it.
    connection->SetPort(connection->Port() + 1);
    EXPECT_FALSE(connection->Connected());
    connection->SetPort(FLogon.Port);
    connection->Connect();
    connection->SpecificOptions().SetValue(QStringLiteral("UseUnicode"), QStringLiteral("False"));
    EXPECT_FALSE(connection->Connected());
    connection->Connect();
    // The provider connection is fetched again after the reconnect, so that the check reads the
    // one made with the new option value.
    auto *provider = dynamic_cast<TDB2Connection *>(connection->GetIConnection());
    EXPECT_FALSE(provider->UseUnicode());
}

TEST_P(TUniConnectionBackendTest, TransactionsThroughTheConnectionAndATransactionComponent)
{
    auto connection = NewUniConnection();
    connection->Connect();
    // Every connection brings one transaction of its own, which StartTransaction, Commit and
    // Rollback on the connection act on while no other is set as default.
    ASSERT_EQ(connection->GetTransactionCount(), 1);
    TUniTransaction *own = connection->GetTransaction(0);
    EXPECT_FALSE(own->GetActive());
    EXPECT_EQ(MessageOf([&] { connection->Commit(); }),
              QStringLiteral("Can't perform operation on inactive transaction"));

    connection->StartTransaction();
    EXPECT_TRUE(own->GetActive());
    EXPECT_TRUE(connection->GetInTransaction());
    EXPECT_EQ(MessageOf([&] { own->SetReadOnly(true); }),
              QStringLiteral("Can't perform operation on active transaction"));
    // The order matters: rolling back to a savepoint keeps it defined, so it can still be released
    // afterwards. None of the three calls ends the transaction.
    connection->Savepoint(QStringLiteral("SP1"));
    connection->RollbackToSavepoint(QStringLiteral("SP1"));
    connection->ReleaseSavepoint(QStringLiteral("SP1"));
    // The unsupported call must leave the transaction as it was, since the plain Commit that
    // follows needs it to be still active.
    EXPECT_EQ(MessageOf([&] { connection->CommitRetaining(); }),
              QStringLiteral("Operation is not supported by the database"));
    connection->Commit();
    EXPECT_FALSE(connection->GetInTransaction());
    connection->StartTransaction();
    connection->Rollback();
    EXPECT_FALSE(own->GetActive());
    // Two ends are expected, one commit and one rollback. The savepoint calls and the refused
    // CommitRetaining must not have ended anything at the driver.
    EXPECT_EQ(Calls("SQLEndTran"), FFake ? 2 : 0);

    TUniTransaction transaction;
    int started = 0, committed = 0, rolledBack = 0;
    transaction.OnStart = [&](TDATransaction &) { ++started; };
    transaction.OnCommit = [&](TDATransaction &) { ++committed; };
    transaction.OnRollback = [&](TDATransaction &) { ++rolledBack; };
    transaction.SetDefaultConnection(connection.get());
    EXPECT_EQ(connection->GetTransactionCount(), 2);
    transaction.StartTransaction();
    EXPECT_TRUE(transaction.GetActive());
    // The component's transaction is running on this connection, and the connection's own would be
    // a second one at the same time, which the database cannot do.
    EXPECT_EQ(MessageOf([&] { connection->StartTransaction(); }),
              QStringLiteral("Multiple transactions are not supported by the database"));
    transaction.Commit();
    transaction.StartTransaction();
    transaction.Rollback();
    EXPECT_FALSE(transaction.GetActive());
    // The counters are read before the third start below, so they cover two starts, one commit and
    // one rollback. The refused StartTransaction above ran no event of this component.
    EXPECT_EQ(started, 2);
    EXPECT_EQ(committed, 1);
    EXPECT_EQ(rolledBack, 1);

    // A transaction open at disconnect ends by its default close action.
    transaction.StartTransaction();
    connection->Disconnect();
    EXPECT_FALSE(transaction.GetActive());
}

TEST_P(TUniConnectionBackendTest, ProviderErrorsArriveAsUniErrorsWithTheirState)
{
    auto connection = NewUniConnection();
    // Both backends are made to refuse the logon, the fake by a scripted driver error and the rig
    // by a wrong password, so that the same checks can follow.
    if (FFake)
        FFake->Script("SQLDriverConnectW", 1, -1, "28000", -30082, "password invalid");
    else
        connection->SetPassword(FLogon.Password + QStringLiteral("-wrong"));
    int errors = 0;
    bool wrapped = false;
    connection->OnError = [&](TCustomDAConnection &, EDAError &error, bool &) {
        ++errors;
        // The handler must already see the wrapped error, the same kind that the caller catches
        // afterwards, and not the provider's own.
        wrapped = dynamic_cast<EUniError *>(&error) != nullptr;
    };
    try {
        connection->Connect();
        FAIL() << "connected";
    } catch (const EUniError &error) {
        // The driver's error stays reachable as the inner error. Its SQLSTATE has five characters
        // on either backend, while the exact text is known only for the fake.
        auto *inner = dynamic_cast<EODBCError *>(error.InnerError());
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->State().size(), 5);
        if (FFake) {
            EXPECT_EQ(inner->State(), QStringLiteral("28000"));
            EXPECT_EQ(error.Message(), QStringLiteral("password invalid"));
        }
        // ErrorCode is -1 on both backends, not the native code -30082 that the fake was given.
        EXPECT_EQ(error.ErrorCode(), -1);
        EXPECT_FALSE(error.IsKeyViolation());
    }
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(wrapped);
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(connection->ConnectCount(), 0);

    // Settings the provider refuses before it asks the driver come as they are.
    auto noDatabase = NewUniConnection();
    // A name of blanks counts as no database. The check runs before the driver is asked, so the
    // message is the provider's own and needs no server.
    noDatabase->SetDatabase(QStringLiteral("  "));
    EXPECT_EQ(MessageOf([&] { noDatabase->Connect(); }),
              QStringLiteral("Database is not specified"));
    EXPECT_FALSE(noDatabase->Connected());
}

// The connection's own statements run through a command without owner: its errors name that
// command, not the connection.
TEST_P(TUniConnectionBackendTest, AFailingStatementOfTheConnectionNamesItsOwnCommand)
{
    auto connection = NewUniConnection();
    connection->Connect();
    if (FFake) {
        FFake->ClearLog();
        // Direct and prepared execution are both scripted to fail, so the test does not depend on
        // which of them ExecSQL uses.
        FFake->Script("SQLExecDirectW", 1, -1, "42601", -104, "syntax error");
        FFake->Script("SQLExecute", 1, -1, "42601", -104, "syntax error");
    }
    const void *named = nullptr;
    connection->OnError = [&](TCustomDAConnection &, EDAError &error, bool &) {
        // Only the address is kept. The command belongs to the failing statement and may be gone
        // once the error has passed, so the pointer is compared and never followed.
        named = error.Component();
    };
    EXPECT_THROW(connection->ExecSQL(QStringLiteral("SELEC 1")), EDAError);
    EXPECT_NE(named, nullptr);
    EXPECT_NE(named, connection.get());
}

INSTANTIATE_TEST_SUITE_P(Backends, TUniConnectionBackendTest, ::testing::Values(bkFake, bkRig),
                         [](const auto &info) {
                             // The returned text becomes part of the test name, so a failure shows
                             // which backend it came from.
                             return std::string(info.param == bkFake ? "Fake" : "Rig");
                         });

namespace {

// What only a real server shows: the rows a commit keeps and a rollback discards.
class TUniConnectionRigTest : public TUniConnectionBackendTest
{
protected:
    // The base SetUp is not called: it reads GetParam, which has a value only in parameterized
    // tests, and this fixture is used with TEST_F. FFake therefore stays empty.
    void SetUp() override
    {
        if (!RigLogon(FLogon))
            GTEST_SKIP() << RigAbsent;
        FConnection = NewUniConnection();
        FConnection->Connect();
        // Process ids come round again, so a table left behind by an aborted run could bear the
        // same name.
        Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(FTable));
        Execute(QStringLiteral("CREATE TABLE %1 (id INTEGER)").arg(FTable));
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp skipped the test, and then there is no connection to use.
        if (FConnection && FConnection->Connected())
            Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(FTable));
    }

    void Execute(const QString &sql) { FConnection->GetIConnection()->ExecuteSQL(sql); }

    // The rows as another session sees them.
    QString Rows()
    {
        // The rows are read through a second connection, because the first would also see its own
        // uncommitted changes and prove nothing about the commit.
        auto other = NewUniConnection();
        other->Connect();
        TDlConnection &provider = *other->GetIConnection();
        auto recordSet = OpenAsText(
            provider,
            QStringLiteral("SELECT COALESCE(string_agg(id::text, ',' ORDER BY id), '') FROM %1")
                .arg(FTable));
        return FieldText(*recordSet, 0, 0);
    }

    std::unique_ptr<TUniConnection> FConnection;
    // CTest runs the tests in parallel processes: each has a table of its own.
    const QString FTable = QStringLiteral("uni_rows_%1").arg(QCoreApplication::applicationPid());
};

} // namespace

TEST_F(TUniConnectionRigTest, CommitKeepsAndRollbackDiscards)
{
    FConnection->StartTransaction();
    Execute(QStringLiteral("INSERT INTO %1 VALUES (1)").arg(FTable));
    // The row is inserted but not committed, so the other session still finds the table empty.
    EXPECT_EQ(Rows(), QString());
    FConnection->Commit();
    EXPECT_EQ(Rows(), QStringLiteral("1"));

    TUniTransaction transaction;
    transaction.SetDefaultConnection(FConnection.get());
    transaction.StartTransaction();
    // Execute goes to the provider connection and never mentions the transaction. The row still
    // belongs to it, because the connection runs just one transaction at a time.
    Execute(QStringLiteral("INSERT INTO %1 VALUES (2)").arg(FTable));
    transaction.Rollback();
    EXPECT_EQ(Rows(), QStringLiteral("1"));
    transaction.StartTransaction();
    Execute(QStringLiteral("INSERT INTO %1 VALUES (3)").arg(FTable));
    transaction.Commit();
    // Row 3 is added to row 1, and row 2 is missing for good: a new transaction does not bring
    // back what the rollback discarded.
    EXPECT_EQ(Rows(), QStringLiteral("1,3"));

    Execute(QStringLiteral("INSERT INTO %1 VALUES (4)").arg(FTable));
    EXPECT_EQ(Rows(), QStringLiteral("1,3,4")); // autocommit is back on
}
